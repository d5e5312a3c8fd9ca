// brdrline.h — the Borderline sound board as a circuit procedure for the circuit simulator.
//
// Eight channels, each started by one sound-latch bit (inputs I_SOUND_0..I_SOUND_7,
// parameter IN, all 1 at start; a channel fires when its bit falls to 0, the jeep runs
// while bit 6 is 0): bit 0 animal, 1 cry, 2 walk, 3 emar, 4 hit, 5 point, 6 jeep, 7 gun.
// Each channel ends on its net GUN_SOUND .. CRY_SOUND; the output mixer sums the eight
// through level shifters and trimmers into OUTPUT (10 uF into 1 kOhm, so it rests at 0 V).
// A power-on one-shot holds the 555 timers of five channels in reset (net RST) for its
// one pulse at the start of the run.
//
// Public: circuit_brdrline (registers its local sources "_MB4391", "_MB4391_DIP",
// "brdrline_schematics" and "brdrline_sound_out", then builds the board).
// Not modelled beyond the simulator's devices: component tolerances, supply ripple.
#pragma once

namespace netlist {
class builder;
}

void circuit_brdrline(netlist::builder &setup);
