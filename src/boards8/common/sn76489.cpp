/*
 * Keeps the chip's registers from CPU writes and produces its square waves and noise one output
 * sample at a time. Writes change the registers at once; sn76489_step then advances the phases and
 * levels, and sn76489_mix reads them without changing them.
 */
#include "boards8/common/sn76489.h"

#include <cstring>

const int32_t sn76489_atten_sega[16] = {1500, 1192, 947, 752, 597, 474, 377, 299,
                                        238,  189,  150, 119, 95,  75,  60,  0};

void sn76489_reset(Sn76489State& s, uint32_t noise_reset) {
    std::memset(&s, 0, sizeof s);
    // Attenuation 15 selects the table's last entry, which is 0 here, so the chip starts silent.
    s.reg[1] = s.reg[3] = s.reg[5] = s.reg[7] = 15;
    s.lfsr = noise_reset;
}

void sn76489_write(Sn76489State& s, uint32_t v, uint32_t noise_reset) {
    uint32_t r;
    if (v & 0x80) {
        r = (v >> 4) & 7;
        s.latch = r;
        s.reg[r] = (s.reg[r] & 0x3F0) | (v & 0x0F);
    } else {
        r = s.latch;
        // Tone example: 0x8E then 0x0F leaves 0x0FE, a period of 254.
        if (r == 0 || r == 2 || r == 4) s.reg[r] = (s.reg[r] & 0x0F) | ((v & 0x3F) << 4);
        else s.reg[r] = v & 0x0F;
    }
    if (r == 6) {
        s.reg[6] &= 7;
        s.lfsr = noise_reset;
    }
}

namespace {

inline uint32_t tone_period(uint32_t reg, const Sn76489Config& c) {
    uint32_t p = reg & 0x3FF;
    return p ? p : c.zero_period;
}

inline uint32_t noise_period(const Sn76489State& s, const Sn76489Config& c) {
    uint32_t rate = s.reg[6] & 3;
    if (rate != 3) return 32u << rate;
    // The two forms differ at register 0: with zero_period 1024 this one gives 2048, the masked
    // one 1024.
    if (!c.noise3_masked) return 2 * tone_period(s.reg[4], c);
    uint32_t p = (s.reg[4] * 2) & 0x7FE;
    return p ? p : c.zero_period;
}

}  // namespace

void sn76489_step(Sn76489State& s, const Sn76489Config& c) {
    for (int ch = 0; ch < 3; ch++) {
        // With a 3579545 Hz clock and period 254 the limit is 89611200, so the level flips about
        // every 25 samples. The period must not be 0, because the limit is a divisor.
        uint32_t limit = tone_period(s.reg[2 * ch], c) * SN76489_PHASE_UNIT;
        uint32_t ph = s.phase[ch] + c.clock;
        if (ph >= limit) {
            uint32_t n = ph / limit;  // whole periods passed: the level flips n times
            ph -= n * limit;
            s.level[ch] ^= n & 1;
        }
        s.phase[ch] = ph;
    }
    uint32_t limit = noise_period(s, c) * SN76489_PHASE_UNIT;
    uint32_t ph = s.phase[3] + c.clock;
    if (ph >= limit) {
        const uint32_t white = (s.reg[6] >> 2) & 1;
        uint32_t r = s.lfsr;
        // The shifts run one by one, since each feedback bit depends on the shift before it;
        // parity is not enough as it is for the tones.
        do {
            ph -= limit;
            s.level[3] ^= 1;
            uint32_t bit = ((r >> c.lfsr_tap) ^ (white ? r >> 3 : 0)) & 1;
            r = (bit << c.lfsr_top) | (r >> 1);
        } while (ph >= limit);
        s.lfsr = r;
    }
    s.phase[3] = ph;
}

int32_t sn76489_mix(const Sn76489State& s, const int32_t* atten, int32_t num, int32_t den) {
    int32_t sum = 0;
    for (int ch = 0; ch < 4; ch++) {
        int32_t a = atten[s.reg[2 * ch + 1] & 15] * num / den;
        // The noise channel sounds the register's bit 0, not level[3].
        uint32_t out = ch < 3 ? s.level[ch] : (s.lfsr & 1);
        sum += out ? a : -a;
    }
    return sum;
}

int32_t sn76489_sample(Sn76489State& s, const Sn76489Config& c) {
    sn76489_step(s, c);
    return sn76489_mix(s, c.atten, 1, 1);
}
