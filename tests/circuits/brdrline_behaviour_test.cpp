// The Borderline board running: the power-on reset, silence at rest, and what each channel
// does when the program fires it. One scripted run serves the channel checks (a run takes
// several seconds, so they share it in one test): no writes for five seconds, then gun,
// point, hit, emar, cry and walk fired and the jeep started at 5 s, the jeep stopped at
// 6 s. The animal channel needs its own, longer run.
#include <gtest/gtest.h>

#include <cmath>

#include "board_run.h"

using namespace board_run;

namespace {

// The MB4391 control voltages of unity and zero gain.
constexpr double k_unity_con = 2.839579;
constexpr double k_silent_con = 4.759384;

const std::vector<std::string> k_channels = {"GUN_SOUND",    "JEEP_SOUND", "POINT_SOUND", "HIT_SOUND",
                                             "ANIMAL_SOUND", "EMAR_SOUND", "WALK_SOUND",  "CRY_SOUND"};

struct ChannelRun {
    std::vector<std::string> nets = k_channels;
    std::vector<Trace> traces;
    const Trace &operator()(const std::string &name) const {
        for (std::size_t i = 0; i < nets.size(); i++)
            if (nets[i] == name) return traces[i];
        throw std::runtime_error("not recorded: " + name);
    }
};

ChannelRun channels_run() {
    ChannelRun r;
    Log log;
    auto m = build_board(log);
    m->prepare();
    m->reset();
    for (const char *n : {"OUTPUT", "IC20.A.CON", "IC31.OUT", "IC32.6", "IC32.8", "IC30.8"}) r.nets.push_back(n);
    std::vector<Write> w;
    for (int bit : {7, 5, 4, 3, 1, 2, 6}) w.push_back({5.0, bit, 0});
    w.push_back({5.001, 7, 1});  // the gun's trigger falls and rises again at once
    w.push_back({5.010, 2, 1});  // released well inside the walk pulse
    for (int bit : {5, 4, 3, 1}) w.push_back({5.020, bit, 1});
    w.push_back({6.0, 6, 1});
    r.traces = run_board(*m, 7.6, w, r.nets);
    EXPECT_EQ(log.errors, 0) << log.texts;
    return r;
}

// After the power-on transients (every envelope capacitor starts empty, so every channel
// sounds for a moment) the board is silent: each channel net and OUTPUT.
void silent_at_rest(const ChannelRun &tr) {
    for (const std::string &n : k_channels) EXPECT_LT(tr(n).rms_ac(4.0, 5.0), 1e-6) << n;
    EXPECT_LT(tr("OUTPUT").rms_ac(4.0, 5.0), 1e-6);
    EXPECT_LT(std::fabs(tr("OUTPUT").mean(4.0, 5.0)), 1e-6);
}

// The gun's one-shot opens the amplifier fully at once; the gain then falls as C45
// recharges and reaches exactly 0 a little over two seconds after the trigger. Full gain
// lasts about 24 ms, not 0.14 s: D1 empties C45 only to a diode drop above QQ's low level
// (about 0.63 V), just under the 0.68 V at which the gain is 1, and ngspice gives the same
// on this stretch of the board (tests/netlist deck 22_gun_gain_window).
void gun_opens_at_once_and_fades_out(const ChannelRun &tr) {
    const Trace &con = tr("IC20.A.CON");
    const Trace &gun = tr("GUN_SOUND");
    EXPECT_GT(con.at(4.999), k_silent_con);
    EXPECT_LE(con.min(5.0, 5.005), k_unity_con);  // full gain within 5 ms
    // Full gain lasts past the 13 ms pulse, then the control voltage climbs steadily.
    EXPECT_LE(con.at(5.014), k_unity_con);
    double last = con.at(5.1);
    for (double t = 5.3; t < 7.0; t += 0.2) {
        EXPECT_GT(con.at(t), last) << t;
        last = con.at(t);
    }
    EXPECT_GT(gun.rms_ac(5.0, 5.05), 0.3);
    double prev = gun.rms_ac(5.0, 5.05);
    for (double t : {5.5, 6.0, 6.5, 7.0}) {
        const double r = gun.rms_ac(t, t + 0.05);
        EXPECT_LT(r, prev) << t;
        prev = r;
    }
    EXPECT_GE(con.min(7.3, 7.6), k_silent_con);
    EXPECT_LT(gun.rms_ac(7.3, 7.6), 1e-6);
}

// The jeep's clock runs at about 215 Hz while bit 6 is 0; the three dividers put their
// square waves at a half, a third and a quarter of it on JEEP_SOUND.
void jeep_sums_clock_by_two_three_four(const ChannelRun &tr) {
    const std::vector<double> edges = tr("IC31.OUT").rising(2.0, 5.1, 6.0);
    ASSERT_GT(edges.size(), 100u);
    const double f = (edges.size() - 1) / (edges.back() - edges.front());
    EXPECT_NEAR(f, 215.3, 215.3 * 0.02);
    const Trace &jeep = tr("JEEP_SOUND");
    double off = 0;
    for (double k : {0.29, 0.41, 0.58, 0.9}) off = std::max(off, jeep.tone_power(f * k, 5.1, 6.0));
    for (double d : {2.0, 3.0, 4.0}) EXPECT_GT(jeep.tone_power(f / d, 5.1, 6.0), 100 * off) << "f/" << d;
    // Each divider output really runs at its rate.
    EXPECT_NEAR(tr("IC32.6").rising(2.0, 5.1, 6.0).size(), (edges.size()) / 2.0, 2);
    EXPECT_NEAR(tr("IC30.8").rising(2.0, 5.1, 6.0).size(), (edges.size()) / 3.0, 2);
    EXPECT_NEAR(tr("IC32.8").rising(2.0, 5.1, 6.0).size(), (edges.size()) / 4.0, 2);
}

// Writing 1 stops the clock; no flip-flop is cleared, so the dividers hold their states.
void jeep_stop_freezes_dividers(const ChannelRun &tr) {
    EXPECT_TRUE(tr("IC31.OUT").rising(2.0, 6.001, 7.6).empty());
    for (const char *n : {"IC32.6", "IC32.8", "IC30.8"}) {
        SCOPED_TRACE(n);
        EXPECT_LT(tr(n).max(6.001, 7.6) - tr(n).min(6.001, 7.6), 1e-3);
        EXPECT_LT(tr(n).max(4.0, 4.999) - tr(n).min(4.0, 4.999), 1e-3);  // frozen before the start too
    }
}

// The walk one-shot gives one excursion at each edge of its 1.1 R137 C77 pulse, the first
// downward (the amplifier inverts), the second upward; releasing the bit early changes
// nothing.
void walk_two_opposite_excursions(const ChannelRun &tr) {
    const Trace &walk = tr("WALK_SOUND");
    const double base = walk.at(4.999);
    EXPECT_LT(walk.min(5.0, 5.2), base - 1.0);
    EXPECT_GT(walk.max(5.0, 5.2), base + 1.0);
    const double apart = walk.time_of_max(5.0, 5.2) - walk.time_of_min(5.0, 5.2);
    EXPECT_NEAR(apart, 1.1 * 22e3 * 2.2e-6, 0.003);
}

// The tone channels sound within 50 ms of their falling trigger and fall silent again as
// their envelopes close; OUTPUT carries the mix.
void tones_sound_at_once_and_close(const ChannelRun &tr) {
    for (const char *n : {"POINT_SOUND", "HIT_SOUND", "EMAR_SOUND", "CRY_SOUND"}) {
        SCOPED_TRACE(n);
        const Trace &ch = tr(n);
        EXPECT_GT(ch.rms_ac(5.0, 5.05), 0.02);
        // A tone: it crosses its mean again and again within those 50 ms.
        const double m = ch.mean(5.0, 5.05);
        EXPECT_GE(ch.rising(m, 5.0, 5.05).size(), 3u);
        EXPECT_LT(ch.rms_ac(7.4, 7.6), 1e-6);
    }
    EXPECT_GT(tr("OUTPUT").rms_ac(5.0, 5.05), 0.01);
}

}  // namespace

TEST(BrdrlineChannels, FiredAfterFiveQuietSeconds) {
    const ChannelRun r = channels_run();
    {
        SCOPED_TRACE("rest");
        silent_at_rest(r);
    }
    {
        SCOPED_TRACE("gun");
        gun_opens_at_once_and_fades_out(r);
    }
    {
        SCOPED_TRACE("jeep");
        jeep_sums_clock_by_two_three_four(r);
    }
    {
        SCOPED_TRACE("jeep stop");
        jeep_stop_freezes_dividers(r);
    }
    {
        SCOPED_TRACE("walk");
        walk_two_opposite_excursions(r);
    }
    {
        SCOPED_TRACE("tones");
        tones_sound_at_once_and_close(r);
    }
}

// RST is low from the start for the power-on pulse (0.28 R171 C78 in the one-shot model)
// and then high for good, whatever the program writes, during the pulse or after it.
TEST(BrdrlineReset, LowOnceAtPowerOnWhateverIsWritten) {
    Log log;
    auto m = build_board(log);
    m->prepare();
    m->reset();
    std::vector<Write> w;
    for (double t : {0.2, 0.7, 1.0})
        for (int bit = 0; bit < 8; bit++) {
            w.push_back({t, bit, 0});
            w.push_back({t + 0.05, bit, 1});
        }
    const std::vector<Trace> rst = run_board(*m, 1.3, w, {"RST"});
    const Trace &r = rst[0];
    EXPECT_LT(r.at(0.0), 0.8);
    const std::vector<double> up = r.rising(2.0, 0.0, 1.3);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_NEAR(up[0], 0.28 * 47e3 * 47e-6, 0.28 * 47e3 * 47e-6 * 0.05);
    EXPECT_GT(r.min(up[0] + 1e-6, 1.3), 2.0);
}

// The animal channel. Its pitch integrator (IC9 B, 100 uF) starts with C24 empty, so its
// output begins at 6 V and ramps down at 0.06 V/s until TR15 catches it at its starting
// point, about 28 s after power-on: only then does a trigger start the pitch where the
// board means it to start. Fired at 29.5 s: both one-shots fire, the burst sounds at once,
// the pitch control (IC9 pin 1) rises for the long pulse (0.28 R143 94 uF) and returns
// to its starting point afterwards.
TEST(BrdrlineAnimal, PitchRisesDuringItsLongPulse) {
    Log log;
    auto m = build_board(log);
    m->prepare();
    m->reset();
    const double t0 = 29.5;
    const std::vector<Trace> r =
        run_board(*m, t0 + 2.6, {{t0, 0, 0}, {t0 + 0.02, 0, 1}}, {"ANIMAL_SOUND", "IC9.1", "IC9.14", "IC34.13"});
    const Trace &sound = r[0], &pitch = r[1], &saw = r[2], &longq = r[3];
    EXPECT_LT(sound.rms_ac(t0 - 0.5, t0), 1e-6);
    EXPECT_GT(sound.rms_ac(t0, t0 + 0.05), 0.02);
    EXPECT_GE(sound.rising(sound.mean(t0, t0 + 0.05), t0, t0 + 0.05).size(), 3u);

    const std::vector<double> up = longq.rising(2.0, t0, t0 + 0.01);
    ASSERT_EQ(up.size(), 1u);
    double end = t0 + 2.6;
    for (const auto &p : longq.pts)
        if (p.first > up[0] && p.second < 0.8) {
            end = p.first;
            break;
        }
    const double pulse = 0.28 * 47e3 * 94e-6;
    EXPECT_NEAR(end - up[0], pulse, pulse * 0.05);

    // The control rises at R40's 6 uA into C24 (0.06 V/s) while the pulse runs.
    const double rise = pitch.at(end - 0.01) - pitch.at(t0 + 0.05);
    EXPECT_NEAR(rise, 0.06 * (end - 0.01 - t0 - 0.05), 0.015);
    EXPECT_NEAR(pitch.at(t0 + 2.6), pitch.at(t0 - 0.01), 0.01);

    // And the sawtooth follows: faster at the end of the pulse than before it and after it.
    auto freq = [&](double a, double b) {
        const double level = (saw.min(a, b) + saw.max(a, b)) / 2;
        const std::vector<double> e = saw.rising(level, a, b);
        return e.size() < 2 ? 0.0 : (e.size() - 1) / (e.back() - e.front());
    };
    const double before = freq(t0 - 0.6, t0), during = freq(end - 0.6, end), after = freq(t0 + 2.0, t0 + 2.6);
    EXPECT_GT(during, before * 1.03);
    EXPECT_GT(during, after * 1.03);
    EXPECT_NEAR(after, before, before * 0.02);
}
