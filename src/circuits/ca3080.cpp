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
