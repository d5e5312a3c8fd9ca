// spacfury.h — the Space Fury sound board as a circuit procedure, in three stretches.
//
// circuit_spacfury (declared in circuits.h) registers the solver settings, the CMOS family,
// both CA3080 models as local sources (only "_CA3080_SLOW_DIP" is placed, as U7 and U12),
// the eleven latch inputs and every part, then the two stretches below. Inputs (TTL_INPUT,
// parameter IN, registered at 0; a 0 starts or enables a sound): I_LO_D0 crafts scale,
// I_LO_D1 moving, I_LO_D2 thrust, I_LO_D6 star spin, I_LO_D7 partial warship, I_HI_D0
// crafts joining, I_HI_D1 shoot, I_HI_D2 fireball, I_HI_D3 small and I_HI_D4 large
// explosion, I_HI_D5 docking bang. Sound-generator resistors R_PSG_1..3 (1 kohm, left
// alone on this board). Output: the mixer junction OUTPUT.
// Not here: the wrapper's gain (2.0) and latch handling (src/gvnet48).
#pragma once

namespace netlist {
class builder;
}

// Moving, partial warship, star-spin sweep and filter, fireball and the two noise sources.
void spacfury_oscillator_sounds(netlist::builder &setup);
// Explosions, sound-generator input, thrust, crafts joining, docking bang, shoot, crafts
// scale, the output mixer, the idle amplifiers and the solver frontiers.
void spacfury_triggered_sounds(netlist::builder &setup);
