// elim.h — the Eliminator and Zektor sound boards as circuit procedures. The two boards are
// one board with a few part changes, so one description serves both.
//
// Inputs (TTL_INPUT, parameter IN, all registered at 0; a 0 starts or enables a sound):
//   I_LO_D1..I_LO_D7  fireball, explosions 1-3, bounce, torpedoes 1-2
//   I_HI_D0..I_HI_D7  thrust low/hi/lsb/msb, skitter, enemy ship, background lsb/msb
// Sound-generator resistors R_PSG_1..R_PSG_3 (parameter R, 1 kohm from 5 V; the Zektor
// wrapper drives them from its generator model, the Eliminator leaves them alone).
// Output: the mixer junction OUTPUT.
//
// Differences of the Eliminator: R9 33k, R71 270k, R122 220k, R132 220k, C9 0.01u, C46
// 0.022u, and R79 (2 Mohm) from WBN into the bounce amplifier; the Zektor has R9 12k, R71
// 100k, R122 390k, R132 100k, C9 0.0047u, C46 0.047u and no R79.
//
// Not here: the wrapper's sound-generator model and its gains (src/gvnet48).
#pragma once

namespace netlist {
class builder;
}

void circuit_elim(netlist::builder &setup);
void circuit_zektor(netlist::builder &setup);

// The three stretches of the description, in statement order; zektor selects the variant.
void elim_frame_and_parts(netlist::builder &setup, bool zektor);
void elim_running_sounds(netlist::builder &setup, bool zektor);
void elim_triggered_sounds_and_mixer(netlist::builder &setup, bool zektor);
