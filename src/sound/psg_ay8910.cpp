// AY-3-8910 sound generator: register model, envelope and the per-sample renderer.
#include "sound/psg_ay8910.h"
#include "sound/fm_opn.h"

#include <algorithm>
#include <climits>
#include <cstring>

// Renders square tones, noise and an envelope from register writes into 8-bit, 16-bit or
// per-channel samples. psg_write turns registers into periods and amplitudes in each chip's
// record, using the step from psg_set_clock and the chip's volume table. The update functions
// differ only in length and destination and share psg_render, which advances counters that persist
// between calls. psg_init has to come first, since it sets the chip count that psg_write checks.
// snd_ym2203_route_write splits a combined register space between this generator and the FM core.
PsgChip psg_chips[PSG_MAX_CHIPS];
int32_t psg_chip_count = 0;
int32_t psg_buffer_length = 0;
uint8_t snd_ym2203_prescaler_latch = 0;

const uint32_t psg_fixed_volume_table[32] = {
    0,    32,   78,   141,  178,  222,  262,  306,  369,  441,   509,   585,   701,   836,   965,   1112,
    1334, 1595, 1853, 2146, 2576, 3081, 3576, 4135, 5000, 6006, 7023, 8155, 9963, 11976, 14132, 16382};

static bool psg_valid(int32_t chip) { return chip >= 0 && chip < psg_chip_count; }

// Builds the 1.5 dB-step table from a top amplitude, every entry capped at 17749.
static void psg_build_volume_table(PsgChip& p, double top) {
    double out = top;
    // The running value is not capped, so a raised top flattens only the loudest entries while
    // quieter ones still grow. Entry 0 stays fully silent.
    for (int i = 31; i > 0; i--) {
        p.vol_table[i] = (uint32_t)std::min(out, 17749.0);
        out /= 1.188502227;
    }
    p.vol_table[0] = 0;
}

// A period of R register steps in units; never below one unit, so rendering always
// advances even on a degenerate clock.
static int32_t psg_units(uint32_t reg, uint32_t step) {
    int64_t v = (int64_t)reg * step;
    // Register value 0 acts like 1.
    if (v == 0) v = step;
    if (v < 1) v = 1;
    if (v > INT32_MAX / 2) v = INT32_MAX / 2;
    return (int32_t)v;
}

// Changes a period without losing the time already elapsed: with period 100 and 40 left, a new
// period of 150 leaves 90. A new period of 50 would leave -10, so the counter becomes 1 and fires
// almost at once.
static void psg_adjust(int32_t& counter, int32_t& period, int32_t np) {
    counter += np - period;
    period = np;
    if (counter < 1) counter = 1;
}

int32_t psg_init(int32_t count, int32_t clock, int32_t rate, int32_t buffer_length, int8_t** buffers) {
    if (count > PSG_MAX_CHIPS) return -1;
    if (count < 0) count = 0;
    psg_chip_count = count;
    psg_buffer_length = buffer_length;
    for (int i = 0; i < count; i++) {
        PsgChip& p = psg_chips[i];
        std::memset(&p, 0, sizeof p);
        p.buffer = buffers ? buffers[i] : nullptr;
        // Order matters: psg_reset writes registers that need both the step and the volume table.
        psg_set_clock(i, clock, rate);
        psg_build_volume_table(p, 17749.0);
        psg_reset(i);
    }
    return 0;
}

// Sets units per register step. At 44100 Hz and a 2 MHz clock the step is 11560, so tone register
// 100 toggles about every 17.6 samples, or 1250 Hz. Periods already stored keep the old step until
// their registers are written again.
void psg_set_clock(int32_t chip, int32_t clock, int32_t rate) {
    if (chip < 0 || chip >= PSG_MAX_CHIPS) return;
    double s = clock > 0 ? (double)rate * 8 * 65536 / clock : 0.0;
    if (s < 0) s = 0;
    if (s > 4294967295.0) s = 4294967295.0;
    psg_chips[chip].step = (uint32_t)s;
}

void psg_reset(int32_t chip) {
    if (chip < 0 || chip >= PSG_MAX_CHIPS) return;
    PsgChip& p = psg_chips[chip];
    // The shift register must start nonzero, because an all-zero state would only shift zeros and
    // produce no noise.
    p.noise_reg = 1;
    p.output[0] = p.output[1] = p.output[2] = 0;
    p.noise_output = 0xFF;
    p.buffer_pos = 0;
    for (int r = 0; r <= 13; r++) psg_write(chip, r, 0);
}

void psg_write(int32_t chip, int32_t reg, int32_t value) {
    if (!psg_valid(chip) || reg < 0 || reg > 15) return;
    PsgChip& p = psg_chips[chip];
    p.regs[reg] = (uint8_t)value;
    switch (reg) {
    case 0: case 1: case 2: case 3: case 4: case 5: {
        int c = reg >> 1;
        p.regs[c * 2 + 1] &= 0x0F;
        uint32_t r = p.regs[c * 2 + 1] * 256u + p.regs[c * 2];
        psg_adjust(p.count[c], p.period[c], psg_units(r, p.step));
        break;
    }
    case 6:
        p.regs[6] &= 0x1F;
        psg_adjust(p.noise_count, p.noise_period, psg_units(p.regs[6], p.step));
        break;
    case 8: case 9: case 10: {
        int c = reg - 8;
        p.regs[reg] &= 0x1F;
        p.env_mode[c] = p.regs[reg] & 0x10;
        if (p.env_mode[c]) p.vol[c] = p.env_volume;
        else {
            uint32_t l = p.regs[reg] & 0x0F;
            // Four-bit levels use the odd entries of the 32-step table: 15 maps to 31 and 1 to 3,
            // while 0 maps to the silent entry.
            p.vol[c] = p.vol_table[l ? l * 2 + 1 : 0];
        }
        break;
    }
    case 11: case 12: {
        uint32_t r = p.regs[12] * 256u + p.regs[11];
        // Unlike tone and noise, envelope period 0 means half a register step.
        int32_t np = r ? psg_units(r, p.step) : (int32_t)std::max<uint32_t>(p.step / 2, 1);
        psg_adjust(p.env_count, p.env_period, np);
        break;
    }
    case 13: {
        p.regs[13] &= 0x0F;
        uint8_t v = p.regs[13];
        p.attack = (v & 4) ? 31 : 0;
        if (v & 8) {
            p.hold = v & 1;
            p.alternate = v & 2;
        } else {
            // With bit 3 clear the envelope runs once and ends silent. A rising shape flips attack
            // back to 0 at its end, so both directions stop on table index 0.
            p.hold = 1;
            p.alternate = p.attack;
        }
        p.env_count = p.env_period;
        p.env_step = 31;
        p.holding = 0;
        // XOR with 31 reverses the direction: a rising envelope starts at index 0, a falling one
        // at 31.
        p.env_volume = p.vol_table[31 ^ p.attack];
        for (int c = 0; c < 3; c++)
            if (p.env_mode[c]) p.vol[c] = p.env_volume;
        break;
    }
    default:
        break;
    }
}

int32_t psg_read(int32_t chip, int32_t reg) {
    if (!psg_valid(chip) || reg < 0 || reg > 15) return 0;
    return psg_chips[chip].regs[reg];
}

// The one renderer. Exactly one of out8 (own buffer from the buffer position), out16
// (given buffer from its start) or levels (one sample, three channel levels) is used.
static void psg_render(PsgChip& p, int32_t n, int8_t* out8, int16_t* out16, int32_t* levels) {
    if (n < 0) return;
    // One unit more than the whole run, so a counter given this value does not expire during it. A
    // disabled tone is thereby held high, and disabled noise does not split the samples.
    int64_t idle64 = (int64_t)n * 65536 + 1;
    int32_t idle = idle64 > INT32_MAX ? INT32_MAX : (int32_t)idle64;
    for (int c = 0; c < 3; c++)
        if (p.regs[7] & (1 << c)) {
            p.count[c] = idle;
            p.output[c] = 1;
        }
    if ((p.regs[7] & 0x38) == 0x38) p.noise_count = idle;
    if (n == 0) return;

    // A channel sounds where its bit 3-5 is set, either by the noise output or by the mixer's
    // noise-disable bit.
    uint32_t gate = p.noise_output | p.regs[7];
    for (int32_t s = 0; s < n; s++) {
        int32_t high[3] = {0, 0, 0};
        int32_t left = 65536;
        int32_t nc = p.noise_count;
        while (left) {
            // Stops at the next noise shift, because the gate may change there.
            int32_t d = std::min(nc, left);
            for (int c = 0; c < 3; c++) {
                int32_t P = p.period[c], C = p.count[c];
                uint8_t O = p.output[c];
                if (gate & (8u << c)) {
                    int32_t h = high[c];
                    if (O) h += C;
                    // Counts units spent high by adding the time to the next toggle up front and
                    // removing the unused rest afterwards. With P = 10, C = 4, O = 1 and d = 20, h
                    // goes 4, 14 and finally 10, which matches 4 high, 10 low and 6 high.
                    C -= d;
                    while (C <= 0) {
                        C += P;
                        if (C > 0) {
                            O ^= 1;
                            if (O) h += P;
                            break;
                        }
                        // Two half-periods passed: the output is back where it was, and exactly
                        // one of them was high.
                        C += P;
                        h += P;
                    }
                    if (O) h -= C;
                    high[c] = h;
                } else {
                    // A gated channel still advances, so it keeps its phase for when the gate
                    // reopens.
                    C -= d;
                    while (C <= 0) {
                        C += P;
                        if (C > 0) {
                            O ^= 1;
                            break;
                        }
                        C += P;
                    }
                }
                p.count[c] = C;
                p.output[c] = O;
            }
            nc -= d;
            if (nc <= 0) {
                // The output flips when the two lowest bits differ. The 0xFF toggle covers the
                // gate bits of all three channels at once.
                if ((p.noise_reg ^ (p.noise_reg >> 1)) & 1) {
                    p.noise_output ^= 0xFF;
                    gate = p.noise_output | p.regs[7];
                }
                if (p.noise_reg & 1) p.noise_reg = (p.noise_reg >> 1) ^ 0x14000;
                else p.noise_reg >>= 1;
                nc += p.noise_period;
            }
            left -= d;
        }
        p.noise_count = nc;

        if (!p.holding) {
            // The envelope moves once per sample, after the tones, and its new amplitude applies
            // to that whole sample. The loop takes several steps when the period is shorter than a
            // sample.
            p.env_count -= 65536;
            if (p.env_count <= 0) {
                uint32_t v = p.env_volume;
                do {
                    p.env_step--;
                    if (p.env_step < 0) {
                        // At the end of a ramp, alternate reverses the direction. With hold as
                        // well, step 0 is then read through the flipped attack, so a falling shape
                        // that alternates holds at index 31.
                        if (p.alternate) p.attack ^= 31;
                        if (p.hold) {
                            p.holding = 1;
                            p.env_step = 0;
                        } else {
                            p.env_step = 31;
                        }
                    }
                    v = p.vol_table[p.env_step ^ p.attack];
                    for (int c = 0; c < 3; c++)
                        if (p.env_mode[c]) p.vol[c] = v;
                    p.env_count += p.env_period;
                } while (p.env_count <= 0 && !p.holding);
                p.env_volume = v;
            }
        }

        if (levels) {
            for (int c = 0; c < 3; c++) levels[c] = (int32_t)((uint64_t)high[c] * p.vol[c] / 8388608);
        } else {
            uint64_t S = (uint64_t)high[0] * p.vol[0] + (uint64_t)high[1] * p.vol[1] + (uint64_t)high[2] * p.vol[2];
            // Three full channels at 17749 give 26623 in 16 bits. In 8 bits one such channel
            // already reaches 138, hence the limit of 127.
            if (out16) out16[s] = (int16_t)(S / 131072);
            else if (out8) out8[p.buffer_pos + s] = (int8_t)(S >= (1ull << 30) ? 127 : S / 8388608);
        }
    }
}

// Renders from buffer_pos up to target, bounded by the buffer length. It does not move buffer_pos;
// psg_update_all sets that back to 0. With a null buffer the chip state still advances.
void psg_update(int32_t chip, int32_t target) {
    if (!psg_valid(chip)) return;
    PsgChip& p = psg_chips[chip];
    psg_render(p, std::min(target, psg_buffer_length) - p.buffer_pos, p.buffer, nullptr, nullptr);
}

void psg_update_to(int32_t chip, int32_t target, int16_t* out) {
    if (!psg_valid(chip)) return;
    PsgChip& p = psg_chips[chip];
    psg_render(p, std::min(target, psg_buffer_length) - p.buffer_pos, nullptr, out, nullptr);
}

void psg_update_all() {
    for (int i = 0; i < psg_chip_count; i++) {
        psg_update(i, psg_buffer_length);
        psg_chips[i].buffer_pos = 0;
    }
}

void psg_step_channels(int32_t chip, int32_t levels[3]) {
    // Cleared first, so an invalid chip or a zero buffer length reports silence.
    levels[0] = levels[1] = levels[2] = 0;
    if (!psg_valid(chip)) return;
    PsgChip& p = psg_chips[chip];
    psg_render(p, std::min(psg_buffer_length, 1) - p.buffer_pos, nullptr, nullptr, levels);
}

void psg_load_fixed_volume_table(int32_t chip) {
    if (chip < 0 || chip >= PSG_MAX_CHIPS) return;
    std::memcpy(psg_chips[chip].vol_table, psg_fixed_volume_table, sizeof psg_fixed_volume_table);
    // Rewriting the volume registers makes the channels look up their amplitudes in the new table.
    if (psg_valid(chip))
        for (int r = 8; r <= 10; r++) psg_write(chip, r, psg_chips[chip].regs[r]);
}

void psg_set_gain(int32_t chip, int32_t gain) {
    if (chip < 0 || chip >= PSG_MAX_CHIPS) return;
    double top = 17749.0;
    // Each gain step is about 0.2 dB and always starts from 17749, so repeated calls do not add
    // up. Gain 10 gives a top near 22345, which caps entries 31 and 30 and leaves entry 29 at
    // 15818.
    for (int i = 0; i < (gain & 0xFF); i++) top *= 1.023292992;
    psg_build_volume_table(psg_chips[chip], top);
}

void psg_zero_buffer_length() { psg_buffer_length = 0; }

void snd_ym2203_route_write(int32_t chip, int32_t reg, int32_t value) {
    if (reg >= 0 && reg <= 15) {
        psg_write(chip, reg, value);
        return;
    }
    if (reg >= 16 && reg <= 32) return;
    if (reg >= 0x2D && reg <= 0x2F) {
        // One latch serves every chip, so a prescaler write to one blocks later ones to all.
        // Neither psg_init nor psg_reset clears it.
        if (snd_ym2203_prescaler_latch) return;
        snd_ym2203_prescaler_latch = (uint8_t)reg;
    }
    fm_ym2203_write(chip, reg, value);
}
