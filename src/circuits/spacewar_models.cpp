// The six local models the Space Wars board registers: dual timer, dual analog switch,
// Darlington, quad Norton amplifier and two transconductance amplifiers (a behavioural
// one and a transistor-level one with the same pins). Space Wars places only the switch
// and the Darlington; the others are registered beside them for boards that place them.
#include "circuits/circuits.h"
#include "netlist/nl_macros.h"

// Two 555 timers in one 14-pin package.
void circuit_model_ne556_dip(netlist::builder &setup) {
    NET_REGISTER_DEV(NE555, A)
    NET_REGISTER_DEV(NE555, B)
    NET_C(A.GND, B.GND)
    NET_C(A.VCC, B.VCC)
    DIPPINS(A.DISCH, A.VCC, A.THRESH, B.DISCH, A.CONT, B.THRESH, A.RESET, B.CONT, A.OUT, B.RESET, A.TRIG, B.OUT, A.GND, B.TRIG)
}

// Two analog switches (270 ohms on) each driven through an open-collector inverter, so a
// switch conducts while its control pin is at logic 0. VR is the only load between the
// analog supply pins 6 and 9; the four unused pins share one no-connection terminal.
void circuit_model_tl182_dip(netlist::builder &setup) {
    NET_REGISTER_DEV(CD4066_GATE, A)
    NET_REGISTER_DEV(CD4066_GATE, B)
    NET_C(A.VDD, B.VDD)
    NET_C(A.VSS, B.VSS)
    PARAM(A.BASER, 270.0)
    PARAM(B.BASER, 270.0)
    RES(VR, 100)
    NC_PIN(NC)
    NET_REGISTER_DEV(TTL_7406_GATE, AINV)
    NET_REGISTER_DEV(TTL_7406_GATE, BINV)
    NET_C(AINV.VCC, BINV.VCC, A.VDD)
    NET_C(AINV.GND, BINV.GND, A.VSS)
    NET_C(AINV.Y, A.CTL)
    NET_C(BINV.Y, B.CTL)
    DIPPINS(A.R.1, B.R.1, A.R.2, B.R.2, NC.I, NC.I, NC.I, NC.I, AINV.A, BINV.A, VR.1, VR.2, A.VDD, A.VSS)
}

// Darlington pair of two generic NPN transistors: base B, common collector C, emitter E.
void circuit_model_q_2n6426(netlist::builder &setup) {
    QBJT_EB(Q1, "NPN")
    QBJT_EB(Q2, "NPN")
    ALIAS(B, Q1.B)
    ALIAS(C, Q1.C)
    ALIAS(E, Q2.E)
    NET_C(Q1.C, Q2.C)
    NET_C(Q1.E, Q2.B)
}

// Four Norton amplifiers in one 14-pin package.
void circuit_model_lm3900_dip(netlist::builder &setup) {
    NET_REGISTER_DEV(LM3900, A)
    NET_REGISTER_DEV(LM3900, B)
    NET_REGISTER_DEV(LM3900, C)
    NET_REGISTER_DEV(LM3900, D)
    NET_C(A.VCC, B.VCC, C.VCC, D.VCC)
    NET_C(A.GND, B.GND, C.GND, D.GND)
    DIPPINS(A.PLUS, A.VCC, B.PLUS, C.PLUS, B.MINUS, D.PLUS, B.OUT, D.MINUS, A.OUT, D.OUT, A.MINUS, C.OUT, A.GND, C.MINUS)
}
