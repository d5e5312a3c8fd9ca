// The sample generators of the dedicated boards whose main sample goes through the
// shared DC stage: the three-voice waveform-PROM synthesizer (types 2, 18), the two
// SN76489-type models (stepped: types 3-7; exact-area: type 19), the 4-bit ADPCM
// streams (types 6/7 at 6000 Hz, type 26 at 8000 Hz), the AY-3-8910 and YM2203 mixes
// (with selectable one-pole low-passes on types 1, 21, 23), the DAC mix (type 24) and
// the eight wavetable voices of type 25; the own-stage sound of type 28 (g80v.h).
//
// Public calls: boardd_generate_sample (the per-type dispatch: one main sample),
// boardd_ay_sample, boardd_fm_sample, boardd_adpcm_decode, boardd_sn_stepped,
// boardd_sn_exact_area, boardd_soundgen_init. Type 27's voices are the DJBOY board's
// (djboy.h).
// Analog-circuit sound (the gvnet48 wrapper): type 14 variant 1 (Frogs), variants 17
// and 20 (Borderline) and type 31 (Space Wars) start their circuit at set-up
// (boardd_netlist_setup) and take its output per sample;
// a circuit that cannot start ends the program with exit code 1 on the VIC Dual and
// G-80 vector boards, and leaves the SS50 board silent. The G-80 vector board's
// circuits are its own (g80v.h).
//
// The other own-stage generators are their boards': types 12, 15, 16
// (turbo_family.h), 27 (djboy.h), 29 (board8080.h) and 32 (eq50_sound.h).
#pragma once

#include <cstdint>

#include "boards8/common/sn76489.h"

// One main sample of the loaded board type (generator, then the DC stage).
int8_t boardd_generate_sample();

// One new signed 8-bit sample of AY chip `chip` (or a YM2203's SSG part) and of a
// YM2203's FM part; 0 for a chip that is not set up.
int32_t boardd_ay_sample(int32_t chip);
int32_t boardd_fm_sample(int32_t chip);

// 1 while the wrapper runs the board's circuit (types 14 and 31).
extern uint8_t boardd_netlist_active;
// Starts the analog circuit of the loaded board, when it has one.
void boardd_netlist_setup(int32_t type);
// What starts a circuit (gvnet48_init; tests put a failing start in its place).
extern int (*boardd_circuit_start)(int32_t game, int32_t rate);

// The Dialogic/OKI 4-bit ADPCM decoder state and one nibble's step.
struct BoarddAdpcm {
    int32_t signal;   // -2048..2047
    int32_t index;    // 0..48
};
void boardd_adpcm_decode(BoarddAdpcm& s, uint32_t nibble);

extern const int32_t boardd_sn_attenuation[16];   // 1024, 813, ... 41, 0
extern uint32_t boardd_sn_clock[4];               // tone chip clocks (sound-chip set-up)

// One output sample of a tone chip: the stepped model (each channel's counter gains
// the clock and toggles per 16 x period chip clocks) and the exact-area model (the
// time each output spends high or low within the sample).
int32_t boardd_sn_stepped(Sn76489State& s, uint32_t clock);
int32_t boardd_sn_exact_area(Sn76489State& s, uint32_t clock);

void boardd_soundgen_init();
