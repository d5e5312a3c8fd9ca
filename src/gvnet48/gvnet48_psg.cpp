/*
 * Models a three-channel sound generator as plain state that its callers own. Register writes only
 * store values, except that register 13 also restarts the envelope; each tick then reads the
 * registers to advance the tone, noise and envelope counters, and the level function combines
 * these into 0..15. The tick compares levels with prev_level but never stores them, so it keeps
 * returning true until the caller records the new ones.
 */
#include "gvnet48/gvnet48_psg.h"

#include <cmath>
#include <cstring>

void gvnet48_psg_reset(Gvnet48Psg &p) {
    std::memset(&p, 0, sizeof p);
    p.noise_shift = 1;
    p.env_hold = 1;
    p.env_step = 15;
    // No level is negative, so the first tick after a reset reports a change even in silence.
    for (int32_t &l : p.prev_level) l = -1;
}

void gvnet48_psg_write_select(Gvnet48Psg &p, int32_t value) { p.selected = value & 15; }

void gvnet48_psg_write_data(Gvnet48Psg &p, int32_t value) {
    p.regs[p.selected] = value & 255;
    if (p.selected != 13) return;
    p.env_attack = (value & 4) ? 15 : 0;
    if (value & 8) {  // continue
        p.env_hold = value & 1;
        p.env_alternate = (value >> 1) & 1;
    } else {
        // Without the continue bit the envelope runs once and rests at 0: value 4 climbs from 0 to
        // 15, then the alternate flip clears the mask while the step stays 0.
        p.env_hold = 1;
        p.env_alternate = p.env_attack;
    }
    p.env_step = 15;
    p.env_holding = 0;
}

int32_t gvnet48_psg_level(const Gvnet48Psg &p, int ch) {
    const int32_t *r = p.regs;
    // A set bit in register 7 forces its gate open, so a channel with tone and noise both disabled
    // outputs its plain amplitude.
    const int32_t tone_on = (r[7] >> ch) | p.tone_output[ch];
    const int32_t noise_on = (r[7] >> (3 + ch)) | p.noise_shift;
    if (!(tone_on & noise_on & 1)) return 0;
    const int32_t amp = r[8 + ch];
    return (amp & 16) ? (p.env_attack ^ p.env_step) : (amp & 15);
}

bool gvnet48_psg_tick(Gvnet48Psg &p) {
    const int32_t *r = p.regs;
    for (int ch = 0; ch < 3; ch++) {
        int32_t period = r[2 * ch] | (r[2 * ch + 1] & 15) << 8;
        if (period == 0) period = 1;
        int32_t &c = p.tone_counter[ch];
        if (++c >= period) {
            // A period lowered in mid-count can leave several periods in the counter, and only an
            // odd number flips the output: count 7 with period 3 gives 2, no flip, remainder 1.
            p.tone_output[ch] ^= (c / period) & 1;
            c %= period;
        }
    }
    // Period 0 behaves as 1 here, and the register shifts on every second expiry.
    if (++p.noise_counter >= (r[6] & 31)) {
        p.noise_counter = 0;
        const int32_t was = p.noise_toggle;
        p.noise_toggle ^= 1;
        if (was) {
            const int32_t s = p.noise_shift;
            p.noise_shift = (((s ^ (s >> 3)) & 1) << 16) | (s >> 1);
        }
    }
    if (!p.env_holding && ++p.env_counter >= ((r[12] << 9) | (r[11] << 1))) {
        p.env_counter = 0;
        const int32_t before = p.env_step;
        p.env_step -= 1;
        if (before == 0) {
            if (p.env_hold) {
                if (p.env_alternate) p.env_attack ^= 15;
                p.env_holding = 1;
                p.env_step = 0;
            } else {
                // The step is -1 here, so its bit 4 is set, and the mask below wraps it to 15 for
                // the next ramp.
                if (p.env_alternate && (p.env_step & 16)) p.env_attack ^= 15;
                p.env_step &= 15;
            }
        }
    }
    for (int ch = 0; ch < 3; ch++)
        if (gvnet48_psg_level(p, ch) != p.prev_level[ch]) return true;
    return false;
}

double gvnet48_psg_resistance(int level) {
    // Per-level output figures of the generator's output stage, turned into the equivalent
    // resistance from the 5 V supply into the circuit's 10 kOhm load.
    static const double current[16] = {0.00076,  0.80536,  1.13106,  1.65952,  2.42261,  3.60536,
                                       5.34893,  8.96871,  10.97202, 19.3237,  29.01935, 38.82026,
                                       55.50539, 78.44395, 109.49257, 153.72985};
    constexpr double k = 3.4346142220000004;
    const double i = current[level & 15];
    const double x = 1.0 / (2.0 * i * 1e-6 * 10000.0) + k;
    const double y = std::sqrt(x * x - k * k);
    // x - y is the smaller root of V*V - 2xV + k*k = 0, used as the load voltage of a divider from
    // 5 V. Level 15 gives about 2.23 V, hence about 12.4 kOhm.
    return 10000.0 * (5.0 / (x - y) - 1.0);
}
