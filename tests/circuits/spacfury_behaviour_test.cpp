// The Space Fury board running: the shoot clock's law, the moving band-pass and the crafts
// scale, and silence with every latch bit at 1. The inputs start at 0 as the wrapper builds
// them (every sound starts at power-on) and the runs write 1 at once, as a game's first
// latch writes do; a board run takes many seconds of host time (its two amplifiers are
// simulated transistor by transistor), so those tests are labelled long.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "board_run.h"
#include "circuits/circuits.h"
#include "netlist/setup/builder.h"

using namespace board_run;

namespace {

// Inputs by number: 0..7 the first latch's bits, 8..15 the second's.
std::string input_name(int n) { return std::string(n < 8 ? "I_LO_D" : "I_HI_D") + std::to_string(n % 8); }
const int k_bits[] = {0, 1, 2, 6, 7, 8, 9, 10, 11, 12, 13};

// Every input written to 1 at `t`, except those listed.
std::vector<Write> all_high_but(const std::vector<int> &low, double t = 0) {
    std::vector<Write> w;
    for (int b : k_bits)
        if (std::find(low.begin(), low.end(), b) == low.end()) w.push_back({t, b, 1});
    return w;
}

std::unique_ptr<netlist::machine> running_board(Log &log) {
    auto m = build_board(log, "spacfury", &circuit_spacfury);
    m->prepare();
    m->reset();
    return m;
}

// The board's shoot-clock statement: its parameter texts as the board passes them.
std::vector<std::string> shoot_clock_params() {
    netlist::builder b(nullptr, nullptr);
    b.local_source("spacfury", &circuit_spacfury);
    b.include("spacfury");
    for (const netlist::statement_rec &s : b.recorded().statements)
        if (s.kind == "NET_REGISTER_DEV" && s.args.at(1) == "SHOOTCLK") return {s.args.begin() + 2, s.args.end()};
    return {};
}

}  // namespace

// The shoot clock's half period as a function of its control voltage, with the board's own
// expression on a fixed control voltage: the polynomial's sample points and both limits.
TEST(SpacfuryShootClock, HalfPeriodFollowsTheControlVoltage) {
    const std::vector<std::string> params = shoot_clock_params();
    ASSERT_EQ(params.size(), 2u);
    struct Case {
        double volts, half_period;
    };
    const Case cases[] = {{0.6, 71.2e-6}, {1.0, 118e-6}, {5.0, 1.87e-3}, {10.0, 13.8e-3}, {0.01, 1e-6}, {25.0, 0.1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.volts);
        Log log;
        netlist::machine m("shootclk", nullptr, nullptr);
        netlist::builder &setup = m.setup();
        setup.register_dev("ANALOG_INPUT", "V5", {"5"});
        setup.register_dev("ANALOG_INPUT", "CV", {std::to_string(c.volts)});
        setup.register_dev("VARCLOCK", "SHOOTCLK", params);
        setup.net_c("SHOOTCLK.GND, GND");
        setup.net_c("SHOOTCLK.VCC, V5");
        setup.net_c("SHOOTCLK.A0, CV");
        m.prepare();
        m.reset();
        const Trace q = run_board(m, 12 * c.half_period, {}, {"SHOOTCLK.Q"}).at(0);
        const std::vector<double> edges = q.rising(0.5, 0, 12 * c.half_period);  // a logic net: 0 and 1
        ASSERT_GE(edges.size(), 4u);
        const double half = (edges.back() - edges.front()) / (edges.size() - 1) / 2;
        EXPECT_NEAR(half, c.half_period, c.half_period * 0.01);
    }
}

// Moving: while its bit is 0 the three ~106 Hz square waves reach MOVING_SUM through the
// band-pass chain, whose strongest harmonics lie near 2 kHz and whose low harmonics are
// gone. Crafts scale: the timer starts with its control pin high (slow), passes 312 Hz as
// the pin crosses two thirds of the supply, and keeps rising. While the bit is 1, R132
// and D11 hold the pin near 10.07 V, so the first full cycle runs near 220 Hz, not 312 Hz;
// ngspice gives the same on this stretch of the board (tests/netlist deck 23_scale_timer).
// (The first period after the reset is released, which charges C52 from 0 V, is longer
// still: about 170 Hz.)
TEST(SpacfuryBoardRun, MovingBandPassAndCraftsScale) {
    Log log;
    auto m = running_board(log);
    std::vector<Write> w = all_high_but({});
    w.push_back({0.5, 1, 0});  // moving
    w.push_back({0.5, 0, 0});  // crafts scale
    const std::vector<Trace> tr = run_board(*m, 1.5, w, {"MOVING_SUM", "U17.3", "U17.5"}, &input_name);
    EXPECT_EQ(log.errors, 0) << log.texts;
    const Trace &moving = tr[0];
    EXPECT_LT(moving.rms_ac(0.3, 0.5), 2e-3);  // held by U31 (its low output leaks a trace)
    EXPECT_GT(moving.rms_ac(0.6, 1.0), 0.2);
    int strongest = 0;
    double best = 0, low = 0;
    for (int h = 1; h <= 29; h += 2) {
        const double p = moving.tone_power(h * 105.8, 0.6, 1.0);
        if (p > best) best = p, strongest = h;
        if (h * 105.8 < 1000) low = std::max(low, p);
    }
    EXPECT_GT(strongest * 105.8, 1500);
    EXPECT_LT(strongest * 105.8, 2500);
    EXPECT_LT(low, best / 100);

    const Trace &out = tr[1], &cv = tr[2];
    EXPECT_TRUE(out.rising(6.0, 0.1, 0.5).empty());  // held in reset
    const std::vector<double> e = out.rising(6.0, 0.5, 1.5);
    ASSERT_GT(e.size(), 100u);
    auto freq = [&](std::size_t i) { return 1 / (e[i] - e[i - 1]); };
    EXPECT_LT(freq(2), 312.0 * 0.9);
    EXPECT_GT(cv.at(e[1]), 8.5);
    // The period at which the control pin crosses 8 V.
    std::size_t at8 = 1;
    while (at8 < e.size() && cv.at(e[at8]) > 8.0) at8++;
    ASSERT_LT(at8, e.size());
    EXPECT_NEAR(freq(at8), 312.0, 312.0 * 0.03);
    EXPECT_GT(freq(e.size() - 1), 1.2 * 312.0);
    for (std::size_t i = 3; i < e.size(); i += 10) EXPECT_GE(freq(i), freq(i - 2) * 0.995) << e[i];
}

// With every bit at 1 each triggered block falls silent once its power-on sound has decayed
// (the large explosion's envelope is the slowest, about a second); a short 0 pulse on the
// small explosion and the shoot bits then sounds both again, and the shot stops as soon as
// its one-shot ends, the counter back in reset.
TEST(SpacfuryBoardRun, SilentWithEveryBitAtOne) {
    Log log;
    auto m = running_board(log);
    std::vector<Write> w = all_high_but({});
    for (int b : {11, 9}) {
        w.push_back({5.5, b, 0});
        w.push_back({5.51, b, 1});
    }
    const std::vector<std::string> blocks = {"EXPL_SUM", "FIREBALL_SUM", "JOINING_SUM", "BANG_SUM", "SHOOT_SUM", "SCALE_SUM"};
    const std::vector<Trace> tr = run_board(*m, 6.0, w, blocks, &input_name);
    EXPECT_EQ(log.errors, 0) << log.texts;
    for (std::size_t i = 0; i < blocks.size(); i++) EXPECT_LT(tr[i].rms_ac(5.0, 5.5), 1e-3) << blocks[i];
    EXPECT_GT(tr[0].rms_ac(5.5, 5.6), 10e-3);  // EXPL_SUM
    EXPECT_GT(tr[4].rms_ac(5.5, 5.6), 0.1);    // SHOOT_SUM
    EXPECT_LT(tr[4].rms_ac(5.85, 6.0), 1e-3);
}
