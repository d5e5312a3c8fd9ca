// What the Eliminator and Zektor boards do, measured on their nets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

#include "circuits/elim_board_util.h"

using elimtest::Board;

namespace {

// The background clock follows U16's output (0.33 s glide): codes 00, 01, 10 once it has
// settled, and code 11 closes the gate of U15's bias. The open-collector outputs that hold
// the two level branches off still sink a little (their low level is not 0 V), which moves
// U16's output up by about 60 mV and the speeds down by about 2 %.
TEST(ElimBehaviour, BackgroundSpeedsAndGate) {
    Board b(true, {"BGCLK.Q"});
    const struct { int code; double settle, hz; } speeds[] = {{0, 2.0, 316.40}, {1, 1.5, 226.07}, {2, 1.5, 140.06}};
    double t = 0;
    for (auto s : speeds) {
        b.latch("HI", (s.code & 1) << 6 | (s.code >> 1) << 7);
        b.run_to(t + s.settle + 0.3);
        EXPECT_NEAR(elimtest::frequency(b.traces[0], 2.5, t + s.settle, t + s.settle + 0.3), s.hz, s.hz * 0.05) << "code " << s.code;
        EXPECT_GT(b.bias("U15"), 1e-6) << "code " << s.code;
        t += s.settle + 0.3;
    }
    b.latch("HI", 0xC0);
    b.run_to(t + 0.05);
    EXPECT_LT(std::abs(b.bias("U15")), 1e-9);
}

// Skitter (U5) rests near 1.46 kHz on the Zektor; the enemy ship (U13) near 683 Hz, its pitch
// stepping with the 10.58 Hz and 121.12 Hz clocks on its control pin.
TEST(ElimBehaviour, SkitterAndEnemyShipTimers) {
    Board b(true, {"U5.3", "U13.3"});
    // Clocks start low and toggle every half period: the level of one at time t.
    auto level = [](double t, double hz) { return static_cast<int>(std::floor(t * 2 * hz)) & 1; };
    b.latch("HI", 0x20);  // enemy ship held in reset while the skitter envelope settles
    b.run_to(1.0);
    // The skitter pitch alternates at 45 Hz; in the clock's high halves Q2 is off and, with
    // C21 charged, Q3 too: the resting pitch. Periods wholly inside those halves count.
    std::vector<double> r = elimtest::rising(b.traces[0], 6, 0.8, 1.0);
    double sum = 0;
    int n = 0;
    for (std::size_t i = 2; i < r.size(); ++i)
        if (level(r[i - 2], 45) && level(r[i - 1], 45) && level(r[i], 45)) sum += r[i] - r[i - 1], ++n;
    ASSERT_GT(n, 10);
    EXPECT_NEAR(n / sum, 1460, 1460 * 0.1);
    EXPECT_TRUE(elimtest::rising(b.traces[1], 6, 0.05, 1.0).empty()) << "enemy ship held in reset";

    b.latch("HI", 0x10);  // skitter off, enemy ship on
    b.run_to(2.0);
    EXPECT_NEAR(elimtest::frequency(b.traces[1], 6, 1.05, 2.0), 683, 683 * 0.1);
    // Periods grouped by the two clock levels.
    std::map<int, std::pair<double, int>> by_state;
    std::vector<double> e = elimtest::rising(b.traces[1], 6, 1.05, 2.0);
    for (std::size_t i = 1; i < e.size(); ++i) {
        int s0 = level(e[i - 1], 10.58) * 2 + level(e[i - 1], 121.12);
        int s1 = level(e[i], 10.58) * 2 + level(e[i], 121.12);
        if (s0 != s1) continue;
        by_state[s0].first += e[i] - e[i - 1];
        by_state[s0].second++;
    }
    ASSERT_EQ(by_state.size(), 4u);
    double p[4];
    for (auto &[s, acc] : by_state) p[s] = acc.first / acc.second;
    // A higher control voltage lengthens the period; 121.12 Hz (68 k) pulls harder than 10.58 Hz (100 k).
    EXPECT_LT(p[0], p[2]);
    EXPECT_LT(p[2], p[1]);
    EXPECT_LT(p[1], p[3]);
    EXPECT_TRUE(elimtest::rising(b.traces[0], 6, 1.05, 2.0).empty()) << "skitter held in reset";
}

// Thrust: two bits per channel; the bias order is off < weaker < stronger < both (a grounded
// branch takes a little back from the emitter, so the levels are below 12 V over the branch).
TEST(ElimBehaviour, ThrustBiasLevels) {
    for (bool zektor : {false, true}) {
        SCOPED_TRACE(zektor ? "zektor" : "elim");
        Board b(zektor);
        double t = 0, ch1[4], ch2[4];
        // Bits 0/1 (LOW, HI) for channel 1, bits 2/3 (LSB, MSB) for channel 2; 1 = branch off.
        const int codes[4] = {0x3, 0x2, 0x1, 0x0};  // off, weaker only, stronger only, both
        for (int i = 0; i < 4; ++i) {
            b.latch("HI", codes[i] | codes[i] << 2);
            t += 0.01;
            b.run_to(t);
            ch1[i] = b.bias("U10");
            ch2[i] = b.bias("U11");
        }
        EXPECT_LT(std::abs(ch1[0]), 1e-9);
        EXPECT_LT(std::abs(ch2[0]), 1e-9);
        for (int i = 1; i < 4; ++i) {
            EXPECT_LT(ch1[i - 1], ch1[i]);
            EXPECT_LT(ch2[i - 1], ch2[i]);
        }
    }
}

// Explosion 1 bias decays with R66 x C37 = 0.33 s after its bit returns to 1.
TEST(ElimBehaviour, ExplosionDecay) {
    Board b(true);
    b.latch("LO", 0xFF & ~0x04);  // everything idle but explosion 1
    b.run_to(1.0);
    double peak = b.bias("U8");
    EXPECT_GT(peak, 100e-6);
    b.set("I_LO_D2", 1);
    b.run_to(1.2);
    double b1 = b.bias("U8");
    b.run_to(1.8);
    double b2 = b.bias("U8");
    double tau = 0.6 / std::log(b1 / b2);
    EXPECT_NEAR(tau, 0.33, 0.033);
}

// Torpedo 1: a 10 ms low pulse keeps its counter released for about 0.26 s.
TEST(ElimBehaviour, TorpedoPulseLength) {
    Board b(true, {"U23.2"});
    b.latch("LO", 0xFE);
    b.run_to(1.0);
    b.set("I_LO_D6", 0);
    b.run_to(1.01);
    b.set("I_LO_D6", 1);
    b.run_to(1.6);
    const elimtest::Trace &tr = b.traces[0];
    double fall = 0, rise = 0;
    for (std::size_t i = 1; i < tr.size(); ++i) {
        if (tr[i].first < 1.0) continue;
        if (!fall && tr[i].second < 6 && tr[i - 1].second >= 6) fall = tr[i].first;
        if (fall && tr[i].second >= 6 && tr[i - 1].second < 6) {
            rise = tr[i].first;
            break;
        }
    }
    ASSERT_GT(fall, 0);
    EXPECT_NEAR(rise - fall, 0.26, 0.026);
}

// The sound-generator junction with three 1 kohm resistors, and PSG settled flat.
TEST(ElimBehaviour, SoundGeneratorInputRests) {
    Board b(true, {"PSG"});
    b.run_to(0.5);
    EXPECT_NEAR(b.v("R133.2"), 5.0 * 680 / (680 + 1000.0 / 3), 0.002);
    double lo = 1e9, hi = -1e9;
    for (auto [t, v] : b.traces[0])
        if (t >= 0.1) lo = std::min(lo, v), hi = std::max(hi, v);
    EXPECT_LT(hi - lo, 0.005);
    EXPECT_LT(std::abs(b.v("PSG")), 0.001);
}

// Both latches all ones from 1 s: every amplifier loses its bias and the output goes quiet
// (the explosions' envelopes need about 6 s to fall below 1 nA). The Eliminator's part
// changes touch no envelope, so the Zektor stands for both here.
TEST(ElimBehaviour, AllOnesIsSilent) {
    Board b(true);
    b.run_to(1.0);
    b.latch("LO", 0xFE);
    b.latch("HI", 0xFF);
    b.run_to(9.0);
    double sum2 = 0;
    for (int i = 1; i <= 22050; ++i) {
        b.run_to(9.0 + i / 22050.0);
        sum2 += b.v("OUTPUT") * b.v("OUTPUT");
    }
    EXPECT_LT(std::sqrt(sum2 / 22050), 1e-3);
    for (const char *u : {"U6", "U7", "U8", "U9", "U10", "U11", "U14", "U15"}) EXPECT_LT(std::abs(b.bias(u)), 1e-9) << u;
}

// Two runs of the same writes give the same samples.
TEST(ElimBehaviour, RunsRepeat) {
    auto run = [] {
        Board b(true);
        std::uint64_t h = 1469598103934665603ull;
        for (int i = 1; i <= 22050; ++i) {
            if (i == 5000) b.latch("LO", 0xFE), b.latch("HI", 0x0F);
            if (i == 12000) b.latch("LO", 0x80);
            b.run_to(i / 22050.0);
            float f = static_cast<float>(b.v("OUTPUT"));
            std::uint32_t u;
            std::memcpy(&u, &f, 4);
            h = (h ^ u) * 1099511628211ull;
        }
        return h;
    };
    EXPECT_EQ(run(), run());
}

}  // namespace
