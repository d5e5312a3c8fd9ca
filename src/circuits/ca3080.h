// ca3080.h — the CA3080 transconductance amplifier (8-pin DIP) as a local model for the
// circuit simulator, shared by every board that places one.
//
// circuit_model_ca3080_fast_dip ("_CA3080_FAST_DIP"): behavioural. The bias current into
// pin 5 flows through RIABC (1 ohm) to pin 4, so V(5) - V(4) in volts is that current in
// amperes; the function F gives 19.2 x bias x V(pin 2) limited to +-0.5 mA, and the
// current source VO delivers it at pin 6 whatever the load. Pin 3 only loads pin 2
// through RI (26 kohm); pin 7 enters no term. Pins 1 and 8 have no terminal.
//
// circuit_model_ca3080_slow_dip ("_CA3080_SLOW_DIP"): the amplifier's transistor circuit
// (15 transistors, 2 diodes) with its own inline NPN and PNP cards; pins 2 to 7 as above.
#pragma once

namespace netlist {
class builder;
}

void circuit_model_ca3080_fast_dip(netlist::builder &setup);
void circuit_model_ca3080_slow_dip(netlist::builder &setup);
