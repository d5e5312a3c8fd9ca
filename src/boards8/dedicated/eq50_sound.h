// EQ50 (dedicated type 32) sound output: one signed 8-bit main sample a call from the
// board's eight-channel tone generator, its AY-3-8910, noise and bongos, and a DC
// tracker. The terms and the board registers that weigh them:
//   - the two tone groups' octave sums (outputs 0-3 and 4-7) under the gain register,
//     the 8155's port A (high nibble group 0, low nibble group 1);
//   - voice 7's two solo outputs (8 and 9, the second while bit 5 is set) under the low
//     nibble of the control register, the 8155's port C;
//   - the noise output (10) under the noise-control byte, the AY's port B (bits 0-1,
//     times the decaying noise level that port's bit 3 restarts), plus the decaying
//     offset its bit 6 sets;
//   - the DAC byte: the AY's own sample, stepped one sample a call;
//   - the two 6-bit tone-group volumes the 8085 writes at 0xC0D0/0xC0E0, as a level
//     ((c1 + c2 - 63) / 180) that moves when they change and that the tracker removes;
//   - the three bongo samples of "EQ50BONG.PCM" at their 2-bit volumes.
//
// Public calls: boardd_eq50_sample (the type's sample of the sound step),
// boardd_eq50_mix_registers (the register values the mix reads, gathered from the
// board's state), boardd_eq50_sound_init.
#pragma once

#include <cstdint>

struct BoarddEq50Mix {
    double tracker;   // the DC tracker
};
extern BoarddEq50Mix boardd_eq50_mix;

struct Eq50MixRegisters {
    uint8_t gain;            // group volumes A (high nibble) and B (low nibble)
    uint8_t control;         // C: solo-output volume (bits 0-3), output 9 on (bit 5)
    uint8_t noise_control;   // N: noise volume (bits 0-1)
    int8_t dac;              // the AY's last sample
    uint8_t c1, c2;          // the 6-bit tone-group volumes
};
Eq50MixRegisters boardd_eq50_mix_registers();

int8_t boardd_eq50_sample();
void boardd_eq50_sound_init();
