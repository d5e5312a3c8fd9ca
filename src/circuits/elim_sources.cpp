// The Eliminator/Zektor sounds that run on their own: noise, thrust, skitter, enemy ship,
// background, the sound-generator input stage and the five low-frequency clocks, with the
// amplifier sum SUM_VCA and its buffer.
#include "circuits/elim.h"

#include <string>

#include "netlist/nl_macros.h"

namespace {

// One CD4069 oscillator replaced by a clock on its net: the clock <net>CLK with its supply,
// its output on the net, the timing resistor and capacitor and the two inverter inputs on
// GND, and the two inverter outputs marked as left open.
void inverter_clock(netlist::builder &setup, const std::string &net, const char *freq, const std::string &r,
                    const std::string &c, const std::string &pkg, int in1, int in2, int out1, int out2) {
    const std::string clk = net + "CLK";
    setup.register_dev("CLOCK", clk, {freq});
    setup.net_c(clk + ".VCC, I_V12");
    setup.net_c(clk + ".GND, GND");
    setup.net_c(net + ", " + clk + ".Q");
    setup.net_c(r + ".1, " + r + ".2, " + c + ".1, " + c + ".2, " + pkg + "." + std::to_string(in1) + ", " + pkg + "." +
                std::to_string(in2) + ", GND");
    setup.hint(pkg + "." + std::to_string(out1), ".HINT_NC");
    setup.hint(pkg + "." + std::to_string(out2), ".HINT_NC");
}

}  // namespace

void elim_running_sounds(netlist::builder &setup, bool) {
    // Amplifier sum SUM_VCA (all eight transconductance outputs into R58) and its x16 buffer.
    NET_C(R58.1, GND)
    NET_C(R58.2, U12.3, U10.6, U11.6, U15.6)
    ALIAS(SUM_VCA, R58.2)
    NET_C(U12.2, R75.1, R76.2)
    NET_C(R76.1, GND)
    NET_C(R75.2, U12.6)
    ALIAS(BUFFER, U12.6)

    // Noise: MM5837 at 24 kHz, AC-coupled into the follower U3 (WBN).
    NET_C(I_V12, U4.4, C75.2)
    NET_C(C75.1, GND)
    NET_C(U4.1, GND)
    NET_C(U4.2, I_VM12, C76.2)
    NET_C(C76.1, GND)
    NET_C(U4.3, C77.1)
    NET_C(C77.2, R27.2, U3.3)
    NET_C(R27.1, GND)
    NET_C(U3.2, U3.6, R28.1, R32.1)
    ALIAS(WBN, U3.6)

    // Thrust: two filtered-noise channels; two bits per channel switch the bias of U10 and U11.
    NET_C(R28.2, C17.2, R29.1)
    NET_C(C17.1, GND)
    NET_C(R29.2, C18.2, R30.1)
    NET_C(C18.1, GND)
    NET_C(R30.2, R31.2, U10.2)
    NET_C(R31.1, GND)
    NET_C(U10.3, R56.2)
    NET_C(R56.1, GND)
    NET_C(I_THRUST_LOW, U24.5)
    NET_C(U24.6, R99.1, R70.1)
    NET_C(R99.2, I_V12)
    NET_C(R70.2, R71.2, Q4.E)
    NET_C(I_THRUST_HI, U24.3)
    NET_C(U24.4, R100.1, R71.1)
    NET_C(R100.2, I_V12)
    NET_C(Q4.B, GND)
    NET_C(Q4.C, R69.1)
    NET_C(R69.2, U10.5)
    NET_C(R32.2, C19.2, R33.1)
    NET_C(C19.1, GND)
    NET_C(R33.2, C20.2, R34.1)
    NET_C(C20.1, GND)
    NET_C(R34.2, R35.2, U11.2)
    NET_C(R35.1, GND)
    NET_C(U11.3, R57.2)
    NET_C(R57.1, GND)
    NET_C(I_THRUST_LSB, U24.1)
    NET_C(U24.2, R77.1, R73.1)
    NET_C(R77.2, I_V12)
    NET_C(R73.2, R74.2, Q5.E)
    NET_C(I_THRUST_MSB, U24.13)
    NET_C(U24.12, R78.1, R74.1)
    NET_C(R78.2, I_V12)
    NET_C(Q5.B, GND)
    NET_C(Q5.C, R72.1)
    NET_C(R72.2, U11.5)

    // Skitter: U5 gated by I_SKITTER, its control voltage pulled by the C21 envelope (Q3) and by
    // the 45 Hz clock (Q2).
    NET_C(I_SKITTER, U24.9)
    NET_C(U24.8, R25.2, D1.K, R17.1)
    NET_C(R17.2, I_V12)
    NET_C(D1.A, C21.1, R26.2, R25.1, Q3.B)
    NET_C(C21.2, GND)
    NET_C(R26.1, GND)
    NET_C(Q3.C, GND, Q2.C)
    NET_C(Q3.E, R23.1)
    NET_C(R23.2, R22.2)
    NET_C(R22.1, Q2.E)
    CLOCK(SKITTERCLK, 45)
    NET_C(SKITTERCLK.GND, GND)
    NET_C(SKITTERCLK.VCC, I_V12)
    AFUNC(SKITTERENV, 1, "if(A0<6,2,18)")
    NET_C(SKITTERENV.A0, SKITTERCLK.Q)
    NET_C(SKITTERENV.Q, Q2.B)
    NET_C(GND, C5.1, C5.2, C47.1, C47.2, R14.1, R14.2, R15.1, R15.2, R16.1, R16.2, R19.1, R19.2, U1.2, U1.3)
    NET_C(C9.2, R21.1)
    NET_C(C9.1, GND)
    NET_C(R21.2, R18.1)
    NET_C(R18.2, I_V12)
    NET_C(I_V12, C8.1)
    NET_C(C8.2, GND)
    NET_C(U5.7, R18.1)
    NET_C(U5.5, R23.2)
    NET_C(U5.4, U24.8)
    NET_C(U5.2, U5.6, R21.1)
    NET_C(U5.8, I_V12)
    NET_C(U5.1, GND)
    NET_C(U5.3, R20.1)
    NET_C(R20.2, C7.2, C6.1)
    NET_C(C7.1, GND)
    ALIAS(SKITTER, C6.2)

    // Enemy ship: U13 gated by I_ENEMY_SHIP, its control voltage pulled by the 10.58 and 121.12 Hz clocks.
    NET_C(I_ENEMY_SHIP, U24.11)
    NET_C(U24.10, R60.1, U13.4)
    NET_C(R60.2, I_V12)
    NET_C(U13.7, R59.1, R61.2)
    NET_C(R59.2, I_V12)
    NET_C(R61.1, U13.2, U13.6, C30.2)
    NET_C(C30.1, GND)
    NET_C(U13.5, R145.1, R144.1)
    ALIAS(_10HZ, R144.2)
    NET_C(U13.1, GND)
    NET_C(U13.8, I_V12, C29.2)
    NET_C(C29.1, GND)
    NET_C(U13.3, C28.1)
    ALIAS(ENEMY_SHIP, C28.2)

    // Background gate and amplitude: four clocks averaged into Q11, the bias of U15; silenced when
    // both background bits are 1.
    ALIAS(_100HZ, R135.1)
    NET_C(R145.2, R135.1)
    ALIAS(_50HZ, R134.1)
    ALIAS(_200HZA, R137.1)
    ALIAS(_200HZB, R138.1)
    NET_C(R138.2, R137.2, R134.2, R135.2, C61.2, R136.1)
    NET_C(C61.1, GND)
    NET_C(R136.2, Q11.E, U27.6)
    NET_C(U27.5, U26.8)
    NET_C(Q11.B, GND)
    NET_C(Q11.C, R131.1)
    NET_C(R131.2, U15.5)
    NET_C(U15.2, R106.2, R83.2)
    NET_C(R83.1, GND)
    NET_C(U15.3, R82.2)
    NET_C(R82.1, GND)

    // Background tone: the two bits set U16's output, which times the background clock BGCLK.
    NET_C(I_BACKGROUND_LSB, U27.1, U26.10)
    NET_C(U27.2, R107.1, R108.1)
    NET_C(R107.2, I_V12)
    NET_C(R108.2, R101.1, U16.6, R109.2)
    NET_C(I_BACKGROUND_MSB, U27.3, U26.9)
    NET_C(U27.4, R110.1, R109.1)
    NET_C(R110.2, I_V12)
    NET_C(U16.5, GND)
    NET_C(U16.7, R101.2, R104.1)
    NET_C(R104.2, U16.2, R105.1, C56.2)
    NET_C(U16.3, R102.2, R103.1)
    NET_C(R103.2, I_V12)
    NET_C(R102.1, GND)
    NET_C(U16.1, R105.2, C56.1, C60.1)
    NET_C(C60.2, R130.1)
    NET_C(R130.2, D8.K, C59.1)
    NET_C(D8.A, I_V12)
    NET_C(C59.2, GND)
    VARCLOCK(BGCLK, 1, "max(0.000001,min(0.1,(0.00000748879*A0*A0*A0*A0) - (0.000189174*A0*A0*A0) + (0.00180942*A0*A0) - (0.00759439*A0) + 0.0124560))")
    NET_C(BGCLK.GND, GND)
    NET_C(BGCLK.VCC, I_V5)
    NET_C(BGCLK.A0, U16.1)
    NET_C(BGCLK.Q, BGENV.A0)
    NET_C(GND, C57.1, C57.2, C58.1, C58.2)
    AFUNC(BGENV, 1, "if(A0>2.5,2.5,-2.5)")
    NET_C(BGENV.Q, R106.1)

    // Sound-generator input: the divider node, AC-coupled into the inverting stage U29 (PSG).
    NET_C(R_PSG_1.2, R_PSG_2.2, R_PSG_3.2, R133.2, C64.1)
    NET_C(R133.1, GND)
    NET_C(C64.2, R132.1)
    NET_C(R132.2, U29.2, R122.1, C63.1)
    NET_C(U29.3, GND)
    NET_C(C63.2, R122.2, U29.6)
    ALIAS(PSG, U29.6)

    // Five clocks in place of the CD4069 oscillators; their timing parts and inverter inputs go to
    // GND and the inverter outputs are left open.
    inverter_clock(setup, "_200HZA", "218.01", "R142", "C68", "U32", 5, 9, 6, 8);
    inverter_clock(setup, "_200HZB", "217.98", "R139", "C65", "U32", 13, 11, 12, 10);
    inverter_clock(setup, "_10HZ", "10.58", "R143", "C69", "U32", 1, 3, 2, 4);
    inverter_clock(setup, "_50HZ", "69.58", "R141", "C67", "U31", 1, 3, 2, 4);
    inverter_clock(setup, "_100HZ", "121.12", "R140", "C66", "U31", 5, 9, 6, 8);
}
