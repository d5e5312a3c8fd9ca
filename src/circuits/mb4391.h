// mb4391.h — the MB4391 voltage-controlled amplifier as two local circuit models.
//
// "_MB4391": one amplifier. Terminals IN, CON, VCC, GND, RO, OUT. A behavioural function
// gives OUT (behind 1 kOhm) = (V(IN) - V(VCC)/2) * g^2, with g = 1 at CON <= 2.839579 V,
// 0 at CON >= 4.759384 V and linear in between; IN is biased at half the supply by two
// 10 kOhm resistors, so a silent input gives 0 V whatever the control voltage.
// "_MB4391_DIP": amplifiers A and B in a 16-pin package: 1 A.IN, 2 A.CON, 3 A.GND,
// 5 B.IN, 6 B.CON, 7 B.GND, 10 B.RO, 11 B.OUT, 12 B.VCC, 14 A.RO, 15 A.OUT, 16 A.VCC;
// pins 4, 8, 9 and 13 are one unconnected terminal. The package joins nothing itself:
// the board ties the supply and ground pins.
//
// Public: circuit_model_mb4391, circuit_model_mb4391_dip (procedures for LOCAL_SOURCE).
// Not modelled: the RO pin and the ground pin (function inputs the gain law ignores), the
// part's own noise, distortion and supply limits.
#pragma once

namespace netlist {
class builder;
}

void circuit_model_mb4391(netlist::builder &setup);      // "_MB4391"
void circuit_model_mb4391_dip(netlist::builder &setup);  // "_MB4391_DIP" (needs "_MB4391")
