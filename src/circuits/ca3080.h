// ca3080.h — the CA3080 transconductance amplifier (8-pin DIP) as a local model for the
// circuit simulator, shared by every board that places one.
//
// circuit_model_ca3080_fast_dip ("_CA3080_FAST_DIP"): behavioural. The bias current into
// pin 5 flows through RIABC (1 ohm) to pin 4, so V(5) - V(4) in volts is that current in
// amperes; the function F gives 19.2 x bias x V(pin 2) limited to +-0.5 mA, and the
// current source VO delivers it at pin 6 whatever the load. Pin 3 only loads pin 2
// through RI (26 kohm); pin 7 enters no term. Pins 1 and 8 have no terminal.
//
// Not here: the transistor-level form of the amplifier.
#pragma once

namespace netlist {
class builder;
}

void circuit_model_ca3080_fast_dip(netlist::builder &setup);
