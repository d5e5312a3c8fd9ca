// SN76489-type tone chip shared by every 8-bit family: the register file with its
// latch/data write protocol, and a model that advances the chip by one output sample
// at a time, each channel keeping a phase accumulator in units of (chip clock x 16 x
// output rate), so no resampling is needed.
//
// The families differ only in constants, so each board describes its chips with an
// Sn76489Config: clock, the amplitude of each attenuation step, the value the noise
// shift register restarts from, how the noise register shifts (tap and top bit),
// what a period of 0 counts as, and how noise rate 3 follows tone 2.
//
// Public calls: sn76489_reset, sn76489_write, sn76489_step, sn76489_mix,
// sn76489_sample; the attenuation table sn76489_atten_sega (1500 ... 60, 0).
//
// Not emulated: the chip's analogue output stage (each channel is a clean +A / -A
// square), the READY line and write timing (a write takes effect at once).
#pragma once

#include <cstdint>

// Phase units per chip-clock tick of a period of 1 at the 22050 Hz output rate.
inline constexpr uint32_t SN76489_PHASE_UNIT = 16u * 22050u;  // 352800

struct Sn76489State {
    uint32_t reg[8];    // 0, 2, 4 tone periods (10 bits); 1, 3, 5, 7 attenuations (4 bits);
                        // 6 noise control (bits 0-1 rate, bit 2 white noise)
    uint32_t latch;     // register number selected by the last latch byte
    uint32_t lfsr;      // noise shift register, output = bit 0
    uint32_t phase[4];  // per channel, in SN76489_PHASE_UNIT x clock units
    uint32_t level[4];  // per channel square level, 0 or 1
};

struct Sn76489Config {
    uint32_t clock;          // chip clock in Hz
    const int32_t* atten;    // 16 amplitudes, entry 15 normally 0
    uint32_t noise_reset;    // shift register value after reset or a noise-control write
    uint8_t lfsr_tap;        // the tap always fed back (2, or 0); white noise adds bit 3
    uint8_t lfsr_top;        // bit the feedback enters (16, or 15)
    uint16_t zero_period;    // what a period of 0 counts as (1024, or 1)
    uint8_t noise3_masked;   // rate 3: 1 = (2 x reg 4) AND 0x7FE, then the zero rule;
                             //         0 = 2 x (tone 2's period after the zero rule)
};

extern const int32_t sn76489_atten_sega[16];  // 1500, 1192, ... 75, 60, 0

// Registers 0, lfsr = noise_reset, attenuations 15, phases and levels 0.
void sn76489_reset(Sn76489State& s, uint32_t noise_reset);

// One byte from the CPU. Bit 7 set: latch register (v >> 4) & 7 and replace its bits
// 0-3; bit 7 clear: bits 4-9 of a latched tone period, or the whole of any other
// latched register (low 4 bits). A write that lands in register 6 keeps its bits 0-2
// and restarts the shift register from noise_reset.
void sn76489_write(Sn76489State& s, uint32_t v, uint32_t noise_reset);

// Advances the four channels by one output sample.
void sn76489_step(Sn76489State& s, const Sn76489Config& c);

// The channels' sum: each adds +(A x num) / den when its output is 1 and
// -(A x num) / den when 0 (quotient truncated toward zero), A = atten[att & 15].
int32_t sn76489_mix(const Sn76489State& s, const int32_t* atten, int32_t num, int32_t den);

// sn76489_step, then sn76489_mix with weight 1.
int32_t sn76489_sample(Sn76489State& s, const Sn76489Config& c);
