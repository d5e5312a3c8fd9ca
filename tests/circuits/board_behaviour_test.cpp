// The two boards in the simulator: strict preparation, the wrapper's view of them, and
// the behaviours their schematics promise (the Space Wars output switch, the Frogs jump
// one-shot, the unused Frogs bits).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "circuits/circuits.h"
#include "gvnet48/gvnet48.h"
#include "netlist/runtime/machine.h"

namespace {

// The log callback fills this through its context pointer, so it has to outlive the machine; the
// tests declare it first for that reason.
struct LogCount {
    int errors = 0;
    std::string texts;
};

// The comparison relies on log levels rising with severity; anything below error is dropped.
void count_log(void *ctx, netlist::log_level l, std::string_view text) {
    auto *c = static_cast<LogCount *>(ctx);
    if (l >= netlist::log_level::error) {
        c->errors++;
        c->texts += std::string(text) + "\n";
    }
}

// A machine with every described board registered and `board` included.
std::unique_ptr<netlist::machine> build(const char *board, LogCount &log) {
    auto m = std::make_unique<netlist::machine>("gv", &count_log, &log);
    // The table ends at the entry with a null name. Boards are registered before the include,
    // which asks for one by name.
    for (const CircuitEntry *e = circuits_table; e->name; ++e) m->setup().local_source(e->name, e->proc);
    m->setup().include(board);
    return m;
}

TEST(Boards, PrepareStrictlyWithoutErrors) {
    for (const char *board : {"spacewar", "frogs"}) {
        SCOPED_TRACE(board);
        LogCount log;
        auto m = build(board, log);
        // Open inputs must be refused by default, or an error-free prepare would prove less about
        // the wiring.
        EXPECT_FALSE(m->options().allow_open_inputs);
        ASSERT_NO_THROW(m->prepare());
        EXPECT_EQ(log.errors, 0) << log.texts;
    }
}

// Samples of the wrapper's output volts for `seconds`, with writes (seconds, value) on port 0.
std::vector<double> run_board(int game, double seconds, const std::vector<std::pair<double, int>> &writes) {
    // Sample i stands for i / 22050 seconds, the same rate peak() uses to turn times into indexes.
    EXPECT_EQ(gvnet48_init(game, 22050), 1);
    gvnet48 *g = gvnet48_instance();
    // All writes are queued before the first sample, each stamped with its time in write-clock
    // ticks, cut to a whole tick.
    for (const auto &[t, v] : writes) gvnet48_write(static_cast<uint32_t>(t * g->write_clock), 0, v);
    std::vector<double> out;
    const int n = static_cast<int>(seconds * 22050);
    for (int i = 0; i < n; i++) {
        gvnet48_sample();
        out.push_back(g->output);
    }
    gvnet48_shutdown();
    return out;
}

// Largest magnitude in [from, to), cut off at the end of the samples; a window with no samples
// gives 0.
double peak(const std::vector<double> &v, double from, double to) {
    double p = 0;
    for (int i = static_cast<int>(from * 22050); i < static_cast<int>(to * 22050) && i < static_cast<int>(v.size()); i++)
        p = std::max(p, std::fabs(v[i]));
    return p;
}

TEST(SpaceWarsBoard, OutputSwitchOffDecaysBelowOneMillivoltWithin50ms) {
    const double t0 = 0.4;
    // The run ends 60 ms after the write, so the second check looks at the last 10 ms, about 220
    // samples.
    const auto out = run_board(5, t0 + 0.06, {{t0, 0x10}});
    EXPECT_GT(peak(out, t0 - 0.1, t0), 0.01) << "the board should sound before the switch opens";
    EXPECT_LT(peak(out, t0 + 0.05, t0 + 0.06), 1e-3);
}

TEST(FrogsBoard, BitsFiveAndSixLeaveTheOutputUnchanged) {
    const auto plain = run_board(3, 0.3, {{0.05, 0x02}, {0.06, 0x00}});
    // 0x20 is bit 5 and 0x40 is bit 6, so 0x62 is both plus the jump bit 0x02. Bit 1 rises at 0.05
    // s and falls at 0.06 s in both runs, and the samples must match exactly, not just closely.
    const auto with56 = run_board(3, 0.3, {{0.01, 0x20}, {0.05, 0x62}, {0.06, 0x40}, {0.2, 0x00}});
    ASSERT_EQ(plain.size(), with56.size());
    EXPECT_GT(peak(plain, 0.05, 0.3), 1e-3) << "the jump should sound";
    for (std::size_t i = 0; i < plain.size(); i++) ASSERT_EQ(plain[i], with56[i]) << "sample " << i;
}

// Times at which a probed net crosses a level, from an output device on it.
struct Probe {
    double level = 0;
    double last = 0;
    std::vector<double> rises, falls;
};

// A value equal to the level counts as high. Comparing with the previous value records only
// changes of side, and since that starts at 0, a first value at or above the level is a rise.
void probe_cb(void *ctx, double v, netlist::netlist_time t) {
    auto *p = static_cast<Probe *>(ctx);
    if (p->last < p->level && v >= p->level) p->rises.push_back(netlist::ticks_to_seconds(t));
    if (p->last >= p->level && v < p->level) p->falls.push_back(netlist::ticks_to_seconds(t));
    p->last = v;
}

TEST(FrogsBoard, JumpOneShotLastsOnePointOneRC) {
    LogCount log;
    auto m = build("frogs", log);
    Probe p;
    p.level = 6.0;  // U6's output swings between about 0.1 V and 10.3 V on 12 V
    m->register_analog_callback_type("PROBE", 1e-3, &probe_cb, &p);
    // The device type has to be registered before a device of it is made, and both the device and
    // its link must exist before prepare().
    m->setup().register_dev("PROBE", "P");
    m->setup().link("P.IN", "U6.3");
    m->prepare();
    auto *jump = netlist::param_cast<bool>(m->find_param("I_SOUND_1.IN"));
    ASSERT_NE(jump, nullptr);
    const double t0 = 0.05, step = 10e-6;
    for (double t = step; t < 0.1; t += step) {
        // t is a running sum and may miss t0 by rounding, so half a step of tolerance picks one
        // step. The machine still stands at the previous step here, so the press lands about 10 us
        // before t0, within the 50 us allowed below.
        if (std::fabs(t - t0) < step / 2) jump->set(true);
        // The input is released after 2 ms, far sooner than the 16.5 ms pulse, so the width
        // measured is the one-shot's and not the press's.
        if (std::fabs(t - (t0 + 0.002)) < step / 2) jump->set(false);  // a short press
        m->run_to(netlist::seconds_to_ticks(t));
    }
    // Exactly one pulse, which also makes the [0] indexing below valid.
    ASSERT_EQ(p.rises.size(), 1u);
    ASSERT_EQ(p.falls.size(), 1u);
    const double width = p.falls[0] - p.rises[0];
    const double want = 1.1 * 150e3 * 0.1e-6;  // 16.5 ms
    EXPECT_NEAR(width, want, 0.05 * want);
    EXPECT_NEAR(p.rises[0], t0, 50e-6);
}

TEST(Boards, ReferenceSolverGivesTheSameSamples) {
    for (int game : {3, 5}) {
        SCOPED_TRACE(game);
        // 0x9F sets every bit except 5 and 6, which the Frogs board ignores.
        const std::vector<std::pair<double, int>> w = {{0.02, game == 3 ? 0x9F : 0x03}, {0.08, 0x00}};
        const auto fast = run_board(game, 0.15, w);
        setenv("VLD_NETLIST_REFERENCE48", "1", 1);
        const auto ref = run_board(game, 0.15, w);
        // Unset before the assertions, because a failing ASSERT returns from the test and would
        // leave the variable set for later ones.
        unsetenv("VLD_NETLIST_REFERENCE48");
        ASSERT_EQ(fast.size(), ref.size());
        for (std::size_t i = 0; i < fast.size(); i++) ASSERT_EQ(fast[i], ref[i]) << "sample " << i;
    }
}

}  // namespace
