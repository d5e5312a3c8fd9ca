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

// Behavioural transconductance amplifier: the bias current into pin 5 flows through RIABC
// (1 ohm) to pin 4, so A3 - A2 is that current; the output current at pin 6 is
// 19.2 x bias x V(pin 2), limited to +-0.5 mA. Pins 3 and 7 take part in no term.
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

// Transistor-level transconductance amplifier: Q1/Q4 mirror the bias current into the
// tail of the input pair Q5 (pin 3) / Q10 (pin 2); Q5's collector current sources into
// pin 6 through the PNP mirror Q8, Q9, Q6, Q7 with D2, Q10's sinks from it through the
// PNP mirror Q15, Q14, Q2, Q3 with D1 and the NPN mirror Q12, Q11, Q13.
#define CA3080_NPN "NPN(IS=21.48f XTI=3 EG=1.11 VAF=80 BF=550 ISE=50f NE=1.5 IKF=10m XTB=1.5 BR=.1 ISC=10f NC=2 IKR=3m RC=10 CJC=800f MJC=.3333 VJC=.75 FC=.5 CJE=1.3p MJE=.3333 VJE=.75 TR=30n TF=400P ITF=30m XTF=1 VTF=10 CJS=5.8P MJS=.3333 VJS=.75)"
#define CA3080_PNP "PNP(IS=50f XTI=3 EG=1.11 VAF=80 BF=100 ISE=130f NE=1.5 IKF=1m XTB=1.5 BR=1 ISC=0 NC=2 IKR=0 RC=0 CJC=4p MJC=.3333 VJC=.75 FC=.5 CJE=1.4p MJE=.3333 VJE=.75 TR=500n TF=23n ITF=.1 XTF=1 VTF=10 CJS=5.5P MJS=.3333 VJS=.75)"
void circuit_model_ca3080_slow_dip(netlist::builder &setup) {
    DIODE(D1, "D(IS=2p RS=5 BV=40 CJO=3p TT=6n)")
    DIODE(D2, "D(IS=2p RS=5 BV=40 CJO=3p TT=6n)")
    QBJT_EB(Q1, CA3080_NPN)
    QBJT_EB(Q2, CA3080_PNP)
    QBJT_EB(Q3, CA3080_PNP)
    QBJT_EB(Q4, CA3080_NPN)
    QBJT_EB(Q5, CA3080_NPN)
    QBJT_EB(Q6, CA3080_PNP)
    QBJT_EB(Q7, CA3080_PNP)
    QBJT_EB(Q8, CA3080_PNP)
    QBJT_EB(Q9, CA3080_PNP)
    QBJT_EB(Q10, CA3080_NPN)
    QBJT_EB(Q11, CA3080_NPN)
    QBJT_EB(Q12, CA3080_NPN)
    QBJT_EB(Q13, CA3080_NPN)
    QBJT_EB(Q14, CA3080_PNP)
    QBJT_EB(Q15, CA3080_PNP)
    ALIAS(2, Q10.B)
    ALIAS(3, Q5.B)
    ALIAS(4, Q1.E)
    ALIAS(5, Q1.B)
    ALIAS(6, Q6.C)
    ALIAS(7, Q8.E)
    NET_C(Q8.E, Q9.E, Q14.E, Q15.E)
    NET_C(Q1.B, Q1.C, Q4.B)
    NET_C(Q1.E, Q4.E, Q11.E, Q12.E)
    NET_C(Q6.C, Q7.C, Q13.C)
    NET_C(Q3.B, Q10.C, Q14.C, D1.A)
    NET_C(Q2.E, Q14.B, Q15.C, Q15.B)
    NET_C(Q2.B, Q3.E, D1.K)
    NET_C(Q2.C, Q3.C, Q11.C, Q13.B)
    NET_C(Q5.C, Q6.B, Q9.C, D2.A)
    NET_C(Q6.E, Q7.B, D2.K)
    NET_C(Q7.E, Q8.C, Q8.B, Q9.B)
    NET_C(Q4.C, Q5.E, Q10.E)
    NET_C(Q11.B, Q12.C, Q12.B, Q13.E)
}
