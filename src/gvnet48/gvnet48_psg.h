// gvnet48_psg.h — the small programmable-sound-generator model inside the analog-circuit
// wrapper: three tone channels, a noise register and an envelope, stepped at 241695 Hz
// (1933560 / 8), whose three output levels (0..15) the wrapper turns into the resistances
// of the circuit's R_PSG_1..R_PSG_3 through gvnet48_psg_resistance.
//
// Public: Gvnet48Psg (state), gvnet48_psg_reset, gvnet48_psg_write_select,
// gvnet48_psg_write_data, gvnet48_psg_tick, gvnet48_psg_level, gvnet48_psg_resistance.
// Not modelled: register reads, I/O ports, any output other than the three levels.
#pragma once

#include <cstdint>

inline constexpr int32_t GVNET48_PSG_RATE = 241695;  // ticks per second

struct Gvnet48Psg {
    int32_t regs[16];        // register values (low 8 bits); 13 is the envelope shape
    int32_t selected;        // 0..15
    int32_t tone_counter[3];
    int32_t tone_output[3];  // output bit per channel A, B, C
    int32_t noise_counter;
    int32_t noise_toggle;
    int32_t noise_shift;     // 17-bit shift register, starts at 1
    int32_t env_counter;
    int32_t env_attack;      // attack mask: 0 or 15
    int32_t env_hold;
    int32_t env_alternate;
    int32_t env_holding;
    int32_t env_step;        // 15 down to 0
    int32_t prev_level[3];   // last level applied per channel, -1 before the first
    uint64_t ticks;          // ticks run so far
};

// Start state: registers 0, noise register 1, hold 1, step 15, previous levels -1.
void gvnet48_psg_reset(Gvnet48Psg &p);
// An even port: selects register value & 15.
void gvnet48_psg_write_select(Gvnet48Psg &p, int32_t value);
// An odd port: stores value & 255 into the selected register; register 13 restarts the envelope.
void gvnet48_psg_write_data(Gvnet48Psg &p, int32_t value);
// One tick; true when any channel's level now differs from its previous level.
bool gvnet48_psg_tick(Gvnet48Psg &p);
// Current level 0..15 of channel 0..2.
int32_t gvnet48_psg_level(const Gvnet48Psg &p, int ch);
// Resistance in ohms that output level 0..15 presents to the circuit.
double gvnet48_psg_resistance(int level);
