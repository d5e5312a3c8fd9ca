#include "circuits/ca3080.h"

#include "netlist/nl_macros.h"

void circuit_model_ca3080_fast_dip(netlist::builder &setup) {
    ALIAS(2, F.A0)
    ALIAS(3, F.A1)
    ALIAS(4, F.A2)
    ALIAS(5, RIABC.1)
    ALIAS(6, VO.OP)
    ALIAS(7, F.A4)
    RES(RI, 26000)
    NET_C(RI.1, F.A0)
    NET_C(RI.2, F.A1)
    AFUNC(F, 5, "max(-0.5e-3, min(0.5e-3, 19.2 * (A3 - A2) * A0))")
    RES(RIABC, 1)
    NET_C(RIABC.2, F.A2)
    NET_C(RIABC.1, F.A3)
    VCCS(VO, 1)
    ANALOG_INPUT(XGND, 0)
    NET_C(XGND, VO.IN, VO.ON)
    NET_C(F.Q, VO.IP)
}
