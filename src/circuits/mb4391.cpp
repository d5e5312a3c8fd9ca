// The MB4391 amplifier models (see mb4391.h).
#include "circuits/mb4391.h"

#include "netlist/nl_macros.h"

void circuit_model_mb4391(netlist::builder &setup) {
    // Gain g^2 falls along a parabola from 1 at 2.839579 V to exactly 0 at 4.759384 V.
    AFUNC(fx, 5, "(A0-(A2/2)) * pow((min(1, max(0, -(A1 - 4.759384) / (4.759384 - 2.839579))), 2))")
    RES(R1, RES_K(10))  // bias divider: VCC to IN
    RES(R2, RES_K(10))  //               IN to GND
    RES(Rout, RES_K(1)) // output resistance
    NET_C(VCC, R1.1)
    NET_C(IN, R1.2, R2.1)
    NET_C(GND, R2.2)
    NET_C(fx.Q, Rout.1)
    ALIAS(IN, fx.A0)
    ALIAS(CON, fx.A1)
    ALIAS(VCC, fx.A2)
    ALIAS(GND, fx.A3)
    ALIAS(RO, fx.A4)
    ALIAS(OUT, Rout.2)
}

void circuit_model_mb4391_dip(netlist::builder &setup) {
    SUBMODEL(_MB4391, A)
    SUBMODEL(_MB4391, B)
    NC_PIN(NC)
    // Pairs across the package: pins 1 and 16, 2 and 15, ... 8 and 9.
    DIPPINS(A.IN, A.VCC, A.CON, A.OUT, A.GND, A.RO, NC.I, NC.I,
            B.IN, B.VCC, B.CON, B.OUT, B.GND, B.RO, NC.I, NC.I)
}
