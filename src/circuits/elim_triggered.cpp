// The Eliminator/Zektor sounds started by the low latch (three explosions, fireball, bounce,
// two torpedoes), the output mixer OUTPUT, the spare gate inputs and the mixer frontiers.
#include "circuits/elim.h"

#include <string>

#include "netlist/nl_macros.h"

namespace {

// One explosion channel: WBN through a two-section ladder and a divider into the amplifier's
// pin 2; the latch bit through an open-collector buffer to a CD4011 one-shot (clamped timing
// node); the one-shot output drives a PNP that charges the envelope capacitor (to -12 V),
// which feeds the amplifier's bias through the bias resistor.
struct explosion_parts {
    const char *n;                                // 1, 2, 3
    std::string r1, c1, r2, c2, r3, r_pin2, r_pin3, amp;
    std::string buf;                              // 7407 package
    int buf_in, buf_out;
    std::string pull_up, osc;                     // pull-up to 12 V, CD4011 package
    int trig, timing;                             // one-shot trigger and timing pins
    std::string r_timing, c_timing;
    int inv_out, osc_out, inv_in1, inv_in2;
    std::string r_emitter, q, c_env, r_bias;
};

void explosion(netlist::builder &setup, const explosion_parts &p) {
    auto pin = [](const std::string &dev, int n) { return dev + "." + std::to_string(n); };
    const std::string clamp = std::string("D_EXPLOSION_") + p.n;
    setup.net_c("WBN, " + p.r1 + ".1");
    setup.net_c(p.r1 + ".2, " + p.c1 + ".2, " + p.r2 + ".1");
    setup.net_c(p.c1 + ".1, GND");
    setup.net_c(p.r2 + ".2, " + p.c2 + ".2, " + p.r3 + ".1");
    setup.net_c(p.c2 + ".1, GND");
    setup.net_c(p.r3 + ".2, " + p.r_pin2 + ".2, " + p.amp + ".2");
    setup.net_c(p.r_pin2 + ".1, GND");
    setup.net_c(p.amp + ".3, " + p.r_pin3 + ".2");
    setup.net_c(p.r_pin3 + ".1, GND");
    setup.net_c(p.amp + ".6, SUM_VCA");
    setup.net_c(std::string("I_EXPLOSION_") + p.n + ", " + pin(p.buf, p.buf_in));
    setup.net_c(pin(p.buf, p.buf_out) + ", " + p.pull_up + ".1, " + pin(p.osc, p.trig));
    setup.net_c(p.pull_up + ".2, I_V12");
    setup.net_c(pin(p.osc, p.timing) + ", " + p.r_timing + ".1, " + p.c_timing + ".1");
    setup.register_dev("DIODE", clamp, {"\"1N914\""});
    setup.net_c(clamp + ".A, " + pin(p.osc, p.timing));
    setup.net_c(clamp + ".K, I_V12");
    setup.net_c(p.r_timing + ".2, I_V12");
    setup.net_c(p.c_timing + ".2, " + pin(p.osc, p.inv_out));
    setup.net_c(pin(p.osc, p.osc_out) + ", " + pin(p.osc, p.inv_in1) + ", " + pin(p.osc, p.inv_in2) + ", " + p.r_emitter + ".1");
    setup.net_c(p.r_emitter + ".2, " + p.q + ".E");
    setup.net_c(p.q + ".B, GND");
    setup.net_c(p.q + ".C, " + p.c_env + ".1, " + p.r_bias + ".1");
    setup.net_c(p.c_env + ".2, I_VM12");
    setup.net_c(p.r_bias + ".2, " + p.amp + ".5");
}

}  // namespace

void elim_triggered_sounds_and_mixer(netlist::builder &setup, bool zektor) {
    // Explosions 1 to 3: filtered noise into U8, U9, U6; one-shots U19 A/B, U19 C/D, U18 C/D
    // charge C37, C38, C36 through Q9, Q10, Q8.
    explosion(setup, {"1", "R44", "C13", "R45", "C14", "R46", "R47", "R54", "U8", "U28", 11, 10, "R120", "U19", 6, 5, "R116",
                      "C51", 3, 4, 1, 2, "R87", "Q9", "C37", "R66"});
    explosion(setup, {"2", "R48", "C15", "R49", "C16", "R50", "R51", "R55", "U9", "U28", 9, 8, "R119", "U19", 8, 9, "R117",
                      "C52", 11, 10, 12, 13, "R88", "Q10", "C38", "R68"});
    explosion(setup, {"3", "R37", "C10", "R38", "C11", "R39", "R40", "R52", "U6", "U28", 5, 6, "R118", "U18", 8, 9, "R115",
                      "C50", 11, 10, 12, 13, "R86", "Q8", "C36", "R62"});

    // Fireball: noise and the 69.58 Hz clock into U7; one-shot U18 A/B charges C35 through Q7 and R67.
    NET_C(WBN, R41.1)
    NET_C(R41.2, R43.2, U7.2, R42.2)
    NET_C(R43.1, GND)
    NET_C(R42.1, C12.2)
    NET_C(C12.1, _50HZ)
    NET_C(U7.3, R53.2)
    NET_C(R53.1, GND)
    NET_C(U7.6, SUM_VCA)
    NET_C(I_FIREBALL, U28.13)
    NET_C(U28.12, R111.1, U18.6)
    NET_C(R111.2, I_V12)
    NET_C(U18.5, R112.1, C49.1)
    DIODE(D_FIREBALL, "1N914")
    NET_C(D_FIREBALL.A, U18.5)
    NET_C(D_FIREBALL.K, I_V12)
    NET_C(R112.2, I_V12)
    NET_C(C49.2, U18.3)
    NET_C(U18.4, U18.1, U18.2, R85.1)
    NET_C(R85.2, Q7.E)
    NET_C(Q7.B, GND)
    NET_C(Q7.C, R67.1)
    NET_C(R67.2, C35.1, R64.1)
    NET_C(C35.2, I_VM12)
    NET_C(R64.2, U7.5)

    // Bounce: the 69.58 Hz clock into U14; one-shot U17 C/D (no clamp diode) charges C33 and C34.
    NET_C(_50HZ, C45.1)
    NET_C(C45.2, R81.1)
    NET_C(R81.2, R80.2, U14.2)
    if (!zektor) {
        NET_C(WBN, R79.1)
        NET_C(R79.2, R80.2)
    }
    NET_C(R80.1, GND)
    NET_C(U14.3, R63.2)
    NET_C(R63.1, GND)
    NET_C(U14.6, SUM_VCA)
    NET_C(I_BOUNCE, U28.3)
    NET_C(U28.4, R114.1, U17.8)
    NET_C(R114.2, I_V12)
    NET_C(U17.9, R113.1, C48.1)
    NET_C(R113.2, I_V12)
    NET_C(C48.2, U17.11)
    NET_C(U17.10, U17.13, U17.12, R84.1)
    NET_C(R84.2, Q6.E)
    NET_C(Q6.B, GND)
    NET_C(Q6.C, C34.1, C33.1, R65.1)
    NET_C(C33.2, C34.2, I_VM12)
    NET_C(R65.2, U14.5)

    // Torpedo 1: one-shot U22 C/D releases counter U23 and the control capacitor C39; TORP1CLK slows
    // as C39 charges through the pump D2/D3.
    NET_C(I_TORPEDO_1, U27.9)
    NET_C(U27.8, R125.1, U22.8)
    NET_C(R125.2, I_V12)
    NET_C(U22.9, R124.1, C55.1)
    DIODE(D_TORPEDO_1, "1N914")
    NET_C(D_TORPEDO_1.A, U22.9)
    NET_C(D_TORPEDO_1.K, I_V12)
    NET_C(R124.2, I_V12)
    NET_C(C55.2, U22.11, U23.2)
    NET_C(U22.10, U22.12, U22.13, D4.K)
    NET_C(D4.A, R89.1)
    NET_C(R89.2, C39.2, D2.K)
    NET_C(C39.1, GND)
    VARCLOCK(TORP1CLK, 1, "max(0.000001,min(0.1,(0.00000342725*A0*A0*A0) + (0.000000183693*A0*A0) + (0.000079091*A0) + 0.0000157375))")
    NET_C(TORP1CLK.GND, GND)
    NET_C(TORP1CLK.VCC, I_V5)
    NET_C(TORP1CLK.A0, D2.K)
    NET_C(TORP1CLK.Q, T1ENV.A0)
    AFUNC(T1ENV, 1, "if(A0>2.5,11.1,-11.1)")
    NET_C(T1ENV.Q, U23.1)
    NET_C(D2.A, D3.K, R91.1)
    NET_C(C46.2, R90.1)
    NET_C(R90.2, R91.2, R146.1)
    NET_C(GND, U20.3, U20.2)
    NET_C(D3.A, GND)
    NET_C(C46.1, GND)
    NET_C(R146.2, U23.1)
    NET_C(U23.12, R129.1)
    NET_C(U23.11, R128.1)
    NET_C(U23.9, R126.1)
    NET_C(U23.6, R127.1)
    NET_C(R127.2, R126.2, R128.2, R129.2, C44.1)

    // Noise load.
    NET_C(WBN, R36.1)
    NET_C(R36.2, GND)

    // Torpedo 2: TORP2CLK with its pump D6/D7 into C53, counter U21, one-shot U22 A/B.
    VARCLOCK(TORP2CLK, 1, "max(0.000001,min(0.1,(0.0000104419*A0*A0*A0) - (0.00000603211*A0*A0) + (0.000109865*A0) + 0.0000082421))")
    NET_C(TORP2CLK.GND, GND)
    NET_C(TORP2CLK.VCC, I_V5)
    NET_C(TORP2CLK.A0, D6.K)
    NET_C(TORP2CLK.Q, T2ENV.A0)
    AFUNC(T2ENV, 1, "if(A0>2.5,11.1,-11.1)")
    NET_C(T2ENV.Q, U21.1)
    NET_C(D6.A, D7.K, R93.1)
    NET_C(C43.2, R94.1)
    NET_C(R94.2, R93.2, R92.2)
    NET_C(GND, U20.6, U20.5)
    NET_C(D7.A, GND)
    NET_C(D6.K, C53.2, R147.2)
    NET_C(C53.1, GND)
    NET_C(R147.1, D5.A)
    NET_C(U22.4, U22.1, U22.2, D5.K)
    NET_C(C43.1, GND)
    NET_C(R92.1, U21.1)
    NET_C(I_TORPEDO_2, U27.11)
    NET_C(U27.10, R123.1, U22.6)
    NET_C(R123.2, I_V12)
    NET_C(U22.5, R121.1, C54.1)
    DIODE(D_TORPEDO_2, "1N914")
    NET_C(D_TORPEDO_2.A, U22.5)
    NET_C(D_TORPEDO_2.K, I_V12)
    NET_C(R121.2, I_V12)
    NET_C(C54.2, U22.3, U21.2)
    NET_C(U21.12, R98.1)
    NET_C(U21.11, R97.1)
    NET_C(U21.9, R95.1)
    NET_C(U21.6, R96.1)
    NET_C(R98.2, R97.2, R95.2, R96.2, C44.1)

    // Output mixer.
    NET_C(PSG, R10.1)
    NET_C(ENEMY_SHIP, R7.1)
    NET_C(SKITTER, R6.1)
    NET_C(BUFFER, R8.1)
    NET_C(C44.2, R9.1)
    NET_C(R10.2, R7.2, R6.2, R8.2, R9.2)
    ALIAS(OUTPUT, R9.2)

    // Spare gate inputs.
    NET_C(GND, U17.1, U17.2, U17.5, U17.6)
    NET_C(GND, U26.1, U26.2, U26.4, U26.5, U26.12, U26.13)
    NET_C(GND, U27.13, U28.1)
    NET_C(GND, U31.11, U31.13)

    // Frontiers at the source ends of the mixer resistors.
    OPTIMIZE_FRONTIER(R10.1, RES_K(10), 384)
    OPTIMIZE_FRONTIER(R7.1, RES_K(220), 384)
    OPTIMIZE_FRONTIER(R6.1, RES_K(220), 384)
    OPTIMIZE_FRONTIER(R8.1, RES_K(10), 384)
}
