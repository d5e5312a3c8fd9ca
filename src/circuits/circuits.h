// circuits.h — the analog sound boards as circuit procedures for the circuit simulator,
// and the table through which the analog-circuit wrapper finds them by name.
//
// Each procedure only issues statements on the builder it is given (devices, parameters,
// connections, aliases, package pins, local models, submodels, frontiers); it computes
// nothing and checks nothing, and a statement the simulator refuses throws through it.
//
// Public: circuit_spacewar, circuit_frogs, circuit_brdrline, circuit_elim, circuit_zektor,
// circuit_spacfury (the boards), the six local models that circuit_spacewar registers (circuit_model_*; the
// MB4391 models that circuit_brdrline registers are in mb4391.h), circuits_table /
// circuits_find.
// Adding a board: write its procedure in its own file and add one row to circuits_table.
#pragma once

#include <string_view>

namespace netlist {
class builder;
}

// Space Wars sound board: inputs I_OUT_0..I_OUT_4 (parameter IN), output alias OUTPUT.
void circuit_spacewar(netlist::builder &setup);
// Frogs sound board: inputs I_SOUND_0..I_SOUND_7 (parameter IN), output alias OUTPUT.
void circuit_frogs(netlist::builder &setup);
// Borderline sound board: inputs I_SOUND_0..I_SOUND_7 (parameter IN, all 1 at start; a
// channel fires when its bit falls to 0), output alias OUTPUT (brdrline.cpp).
void circuit_brdrline(netlist::builder &setup);
// Eliminator and Zektor sound boards (circuits/elim.h): inputs I_LO_D1..7, I_HI_D0..7,
// sound-generator resistors R_PSG_1..3, output alias OUTPUT.
void circuit_elim(netlist::builder &setup);
void circuit_zektor(netlist::builder &setup);
// Space Fury sound board (circuits/spacfury.h): inputs I_LO_D0..2, 6, 7 and I_HI_D0..5,
// sound-generator resistors R_PSG_1..3 (left at 1 kohm), output alias OUTPUT.
void circuit_spacfury(netlist::builder &setup);

// Local models registered by circuit_spacewar before it builds its board.
void circuit_model_ne556_dip(netlist::builder &setup);       // "_NE556_DIP" dual timer
void circuit_model_tl182_dip(netlist::builder &setup);       // "_TL182_DIP" dual analog switch
void circuit_model_q_2n6426(netlist::builder &setup);        // "_Q_2N6426" Darlington
void circuit_model_lm3900_dip(netlist::builder &setup);      // "_LM3900_DIP" quad Norton amplifier
// "_CA3080_FAST_DIP" and "_CA3080_SLOW_DIP", shared with the boards that place CA3080s.
#include "circuits/ca3080.h"

struct CircuitEntry {
    const char *name;                        // source name the wrapper includes
    void (*proc)(netlist::builder &setup);
};

// Every board procedure, ended by {nullptr, nullptr}.
extern const CircuitEntry circuits_table[];
// The row of a name, or nullptr.
const CircuitEntry *circuits_find(std::string_view name);
