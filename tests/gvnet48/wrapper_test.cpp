// The analog-circuit wrapper against a recording fake circuit: when writes and samples
// reach the simulation (in ticks), late writes, the 32-bit cycle counter's wrap, the input
// masks, the sound-generator model and its resistors, and the fault paths; then the real
// circuits through gvnet48_init.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "circuits/circuits.h"
#include "gvnet48/gvnet48.h"
#include "netlist/analog/engine.h"
#include "netlist/runtime/machine.h"
#include "netlist/plib/pdynlib.h"

const plib::static_library::symbol *gvnet48_solver_table_plain();  // gvnet48_solvers.cpp
const plib::static_library::symbol *gvnet48_solver_table_avx2();   // gvnet48_solvers_avx2.cpp
const plib::static_library::symbol *gvnet48_solver_table();        // gvnet48_solvers.cpp

namespace {

using netlist::netlist_time;

// Records every call the wrapper makes, with the simulation time it was made at.
struct FakeCircuit : gvnet48_circuit {
    struct Call {
        std::string what;  // "run", "in", "r"
        netlist_time at;   // simulation time when called
        int64_t a;         // run target, slot or channel
        double v;          // value set
    };
    std::vector<Call> calls;
    netlist_time now = 0;
    uint8_t mask[2] = {0xFF, 0};
    bool psg = false;
    bool inputs[16] = {};
    double r[3] = {0, 0, 0};
    uint64_t gave_up = 0;
    // Hooks run inside run_to: simulate outputs, failures.
    std::function<void(FakeCircuit &, netlist_time)> on_run;
    gvnet48 *owner = nullptr;

    netlist_time time() const override { return now; }
    void run_to(netlist_time t) override {
        calls.push_back({"run", now, t, 0});
        if (on_run) on_run(*this, t);
        now = t;
    }
    bool input_bound(int slot) const override { return (mask[slot / 8] >> (slot % 8)) & 1; }
    void set_input(int slot, bool v) override {
        if (inputs[slot] == v) return;
        inputs[slot] = v;
        calls.push_back({"in", now, slot, v ? 1.0 : 0.0});
    }
    bool psg_bound(int) const override { return psg; }
    double psg_resistance(int ch) const override { return r[ch]; }
    void set_psg_resistance(int ch, double ohms) override {
        r[ch] = ohms;
        calls.push_back({"r", now, ch, ohms});
    }
    uint64_t nonconverged() const override { return gave_up; }
    bool reference() const override { return false; }

    std::vector<Call> only(const std::string &what) const {
        std::vector<Call> out;
        for (const Call &c : calls)
            if (c.what == what) out.push_back(c);
        return out;
    }
};

// A wrapper for `game` with a fake circuit that binds the game's masks.
struct Rig {
    gvnet48 *g;
    FakeCircuit *c;
    explicit Rig(int game, int rate = 22050) {
        const Gvnet48Board *b = gvnet48_find_board(game);
        auto w = std::make_unique<gvnet48>(*b, rate);
        auto f = std::make_unique<FakeCircuit>();
        f->mask[0] = b->port_mask[0];
        f->mask[1] = b->port_mask[1];
        f->psg = b->psg;
        f->owner = w.get();
        c = f.get();
        g = w.get();
        w->attach(std::move(f));
        gvnet48_install(std::move(w));
    }
    ~Rig() { gvnet48_shutdown(); }
};

netlist_time ticks(double s) { return static_cast<netlist_time>(std::floor(s * 1e10 + 0.5)); }

TEST(Gvnet48Psg, ResistanceOfEveryLevel) {
    const double want[16] = {5.577189e+08, 5.450222e+05, 3.933285e+05, 2.737748e+05, 1.930282e+05, 1.352176e+05,
                             9.636337e+04, 6.349059e+04, 5.445777e+04, 3.649125e+04, 2.816886e+04, 2.375538e+04,
                             1.958934e+04, 1.653062e+04, 1.424561e+04, 1.241989e+04};
    for (int k = 0; k < 16; k++) EXPECT_NEAR(gvnet48_psg_resistance(k) / want[k], 1.0, 2e-6) << "level " << k;
}

TEST(Gvnet48Timing, CycleCounterWrapAndWindow) {
    struct Case {
        uint32_t first, second;
        uint64_t second_base;  // added to the second stamp
    };
    const Case cases[] = {
        {4294967040u, 256u, 1ull << 32},            // wrapped
        {1000u, 900u, 0},                            // a small step back is not a wrap
        {0x80000001u + 5u, 5u, 1ull << 32},          // back by exactly 2^31 + 1: wrap
        {0x80000000u + 5u, 5u, 0},                   // back by 2^31: no wrap
    };
    for (const Case &k : cases) {
        Rig r(5);
        const double clock = gvnet48_find_board(5)->write_clock;
        gvnet48_write(k.first, 0, 1);
        gvnet48_write(k.second, 0, 0);
        ASSERT_EQ(r.g->queue.size(), 2u);
        EXPECT_DOUBLE_EQ(r.g->queue[0].time, k.first / clock);
        EXPECT_DOUBLE_EQ(r.g->queue[1].time, static_cast<double>(k.second_base + k.second) / clock) << k.first;
    }
}

TEST(Gvnet48Timing, WritesTakeEffectAtTheirTickBeforeTheNextSample) {
    Rig r(3);  // frogs: 1933560 Hz stamps, port 0 bits 0-7
    const double clock = 1933560.0;
    // Between sample 10 (t = 10/22050) and sample 11.
    const uint32_t cycles = static_cast<uint32_t>(10.5 / 22050 * clock);
    gvnet48_write(cycles, 0, 0x02);
    for (int i = 0; i <= 11; i++) gvnet48_sample();
    const auto in = r.c->only("in");
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].a, 1);
    EXPECT_EQ(in[0].at, ticks(cycles / clock));           // the simulation stood at the write's time
    const auto runs = r.c->only("run");
    EXPECT_EQ(runs.back().a, ticks(11.0 / 22050));          // then advanced to sample 11
    for (std::size_t i = 1; i < runs.size(); i++) EXPECT_GT(runs[i].a, runs[i - 1].a);  // never backward
    EXPECT_EQ(r.g->writes, 1u);
    EXPECT_EQ(r.g->late, 0u);
    EXPECT_EQ(r.g->samples, 12u);
}

TEST(Gvnet48Timing, LateWritesAreCountedAndAppliedNow) {
    Rig r(3);
    for (int i = 0; i < 100; i++) gvnet48_sample();        // simulation at sample 99
    gvnet48_write(1000, 0, 0x01);                           // stamped at about 0.5 ms: long past
    gvnet48_write(static_cast<uint32_t>(98.5 / 22050 * 1933560.0), 0, 0x00);  // also past
    gvnet48_sample();
    EXPECT_EQ(r.g->late, 2u);
    EXPECT_EQ(r.g->writes, 2u);
    const auto in = r.c->only("in");
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0].at, ticks(99.0 / 22050));              // at the current time, not before it
    EXPECT_EQ(r.c->now, ticks(100.0 / 22050));
}

TEST(Gvnet48Inputs, MasksAndPortsBindOnlyTheirBits) {
    {
        Rig r(5);  // spacewar: port 0 bits 0-4
        r.g->apply(0, 0xFF);
        r.g->apply(1, 0xFF);
        const auto in = r.c->only("in");
        ASSERT_EQ(in.size(), 5u);
        for (int b = 0; b < 5; b++) EXPECT_EQ(in[b].a, b);
        r.g->apply(0, 0xE0 | 0x1F);  // bits above the mask change nothing; the rest are unchanged
        EXPECT_EQ(r.c->only("in").size(), 5u);
        EXPECT_EQ(r.g->writes, 3u);
    }
    {
        Rig r(1);  // spacfury: 0xC7 and 0x3F
        r.g->apply(0, 0xFF);
        r.g->apply(1, 0xFF);
        std::vector<int64_t> slots;
        for (const auto &c : r.c->only("in")) slots.push_back(c.a);
        EXPECT_EQ(slots, (std::vector<int64_t>{0, 1, 2, 6, 7, 8, 9, 10, 11, 12, 13}));
    }
}

TEST(Gvnet48Psg, EnvelopeShapeAndPortTwoOnlyOnZektor) {
    {
        Rig r(2);  // zektor
        r.g->psg.env_step = 3;
        r.g->psg.env_holding = 1;
        r.g->apply(2, 13);
        r.g->apply(3, 0x0E);
        EXPECT_EQ(r.g->psg.regs[13], 0x0E);
        EXPECT_EQ(r.g->psg.env_attack, 15);
        EXPECT_EQ(r.g->psg.env_hold, 0);
        EXPECT_EQ(r.g->psg.env_alternate, 1);
        EXPECT_EQ(r.g->psg.env_step, 15);
        EXPECT_EQ(r.g->psg.env_holding, 0);
        r.g->apply(3, 0x04);  // no continue: hold, alternate = attack
        EXPECT_EQ(r.g->psg.env_hold, 1);
        EXPECT_EQ(r.g->psg.env_alternate, 15);
    }
    for (int game : {0, 1, 3, 4, 5}) {
        Rig r(game);
        r.g->apply(2, 8);
        r.g->apply(3, 0x0F);
        r.g->apply(2, 13);
        r.g->apply(3, 0x0E);
        for (int i = 0; i < 16; i++) EXPECT_EQ(r.g->psg.regs[i], 0) << "game " << game;
        EXPECT_EQ(r.g->psg.selected, 0);
        EXPECT_TRUE(r.c->calls.empty());
    }
}

TEST(Gvnet48Psg, ToneLevelsDriveResistorsAtTheirTicks) {
    Rig r(2);
    // Channel A: tone period 10 ticks, fixed level 15; noise off; B and C silent.
    for (auto [reg, v] : {std::pair{0, 10}, {1, 0}, {7, 0x3E}, {8, 15}}) {
        r.g->apply(2, reg);
        r.g->apply(3, v);
    }
    for (int i = 0; i < 3; i++) gvnet48_sample();  // 2 samples: about 22 ticks
    const auto rs = r.c->only("r");
    // First tick: A's level (0, tone bit low) and B, C (0) leave -1 -> all three set to level 0;
    // tick 10: A goes to 15; tick 20: back to 0.
    ASSERT_GE(rs.size(), 5u);
    const double r0 = gvnet48_psg_resistance(0), r15 = gvnet48_psg_resistance(15);
    EXPECT_EQ(rs[0].a, 0);
    EXPECT_DOUBLE_EQ(rs[0].v, r0);
    EXPECT_EQ(rs[0].at, ticks(1.0 / GVNET48_PSG_RATE));
    EXPECT_EQ(rs[3].a, 0);
    EXPECT_DOUBLE_EQ(rs[3].v, r15);
    EXPECT_EQ(rs[3].at, ticks(10.0 / GVNET48_PSG_RATE));
    EXPECT_DOUBLE_EQ(rs[4].v, r0);
    EXPECT_EQ(rs[4].at, ticks(20.0 / GVNET48_PSG_RATE));
    EXPECT_EQ(r.g->psg.ticks, static_cast<uint64_t>(std::floor(GVNET48_PSG_RATE * 2.0 / 22050 + 1e-9)));
}

TEST(Gvnet48Faults, NoInstanceIsSilent) {
    gvnet48_shutdown();
    EXPECT_EQ(gvnet48_sample(), 0.0f);
    gvnet48_write(5, 0, 1);
    gvnet48_apply_now(0, 1);
    testing::internal::CaptureStderr();
    gvnet48_print_stats();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Gvnet48Faults, StatisticsLineAndReferenceSwitch) {
    Rig r(5);
    gvnet48_write(0, 0, 1);
    gvnet48_write(4000000000u, 0, 0);
    gvnet48_sample();
    for (int ref : {0, 1}) {
        if (ref) setenv("VLD_NETLIST_REFERENCE48", "", 1);
        testing::internal::CaptureStderr();
        gvnet48_print_stats();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "GVNET48 writes=1 late=0 pending=1 samples=1 reference=" + std::to_string(ref) + "\n");
    }
    unsetenv("VLD_NETLIST_REFERENCE48");
}

TEST(Gvnet48Faults, NonConvergenceHoldsTheLastOutputAndLogsOnce) {
    Rig r(5);
    r.c->on_run = [](FakeCircuit &c, netlist_time t) {
        c.owner->on_output(t < ticks(3.0 / 22050) ? 0.5 : 7.0);
        if (t >= ticks(3.0 / 22050)) c.gave_up++;
    };
    testing::internal::CaptureStderr();
    std::vector<float> out;
    for (int i = 0; i < 6; i++) out.push_back(gvnet48_sample());
    const std::string err = testing::internal::GetCapturedStderr();
    for (int i = 1; i < 6; i++) EXPECT_FLOAT_EQ(out[i], 0.5f * 4.5f) << i;
    EXPECT_EQ(err.find("GVNET: circuit spacewar did not converge"), 0u) << err;
    EXPECT_EQ(err.find("GVNET", 1), std::string::npos) << "logged more than once: " << err;
    // A non-finite output never reaches the samples.
    r.c->on_run = [](FakeCircuit &c, netlist_time) { c.owner->on_output(std::nan("")); };
    EXPECT_FLOAT_EQ(gvnet48_sample(), 0.5f * 4.5f);
}

TEST(Gvnet48Faults, AnErrorWhileRunningHoldsTheOutputAndStopsTheCircuit) {
    Rig r(3);
    r.g->on_output(0.25);
    r.c->on_run = [](FakeCircuit &c, netlist_time t) {
        c.owner->on_output(0.25);
        if (t > ticks(2.0 / 22050)) throw std::runtime_error("solver exploded");
    };
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; i++) EXPECT_FLOAT_EQ(gvnet48_sample(), 0.25f);
    gvnet48_write(0, 0, 1);
    gvnet48_sample();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "GVNET: solver exploded; the circuit holds its last output\n");
    EXPECT_TRUE(r.g->failed);
    EXPECT_TRUE(r.g->queue.empty());
    EXPECT_EQ(r.c->only("run").size(), 3u);  // nothing ran after the failure
}

TEST(Gvnet48Init, UnknownGamesAreRefused) {
    struct Case {
        int game;
        const char *message;
    };
    const Case cases[] = {
        {9, "GVNET INIT: no analog sound circuit for game 9\n"},
        {-1, "GVNET INIT: no analog sound circuit for game -1\n"},
    };
    for (const Case &k : cases) {
        ASSERT_EQ(gvnet48_init(5, 22050), 1);  // a live instance is replaced by nothing
        testing::internal::CaptureStderr();
        EXPECT_EQ(gvnet48_init(k.game, 22050), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), k.message);
        EXPECT_EQ(gvnet48_instance(), nullptr);
        EXPECT_EQ(gvnet48_sample(), 0.0f);
    }
}

TEST(Gvnet48Init, DescribedBoardsBuildAndRun) {
    for (int game : {1, 3, 4, 5}) {
        SCOPED_TRACE(game);
        testing::internal::CaptureStderr();
        ASSERT_EQ(gvnet48_init(game, 22050), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        gvnet48 *g = gvnet48_instance();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->write_clock, gvnet48_find_board(game)->write_clock);
        EXPECT_EQ(g->gain, gvnet48_find_board(game)->gain);
        for (int i = 0; i < 2205; i++) ASSERT_TRUE(std::isfinite(gvnet48_sample()));
        EXPECT_EQ(g->samples, 2205u);
    }
    gvnet48_shutdown();
}

TEST(Gvnet48Init, GeneratedSolverTableMatchesTheCompiledOne) {
    const std::string path = std::string(VLD_TEST_BINARY_DIR) + "/gvnet48_symbols.inc";
    ASSERT_EQ(gvnet48_generate_solvers(path.c_str()), 1);
    auto slurp = [](const std::string &p) {
        std::FILE *f = std::fopen(p.c_str(), "rb");
        std::string s;
        if (!f) return s;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
        return s;
    };
    // The table holds every board group's compiled solver program: a change to a circuit,
    // the grouping, the ordering or the stamp lists changes it (the engine then runs the
    // interpreted program for the changed groups, correct but slower).
    EXPECT_TRUE(slurp(path) == slurp(std::string(VLD_SOURCE_DIR) + "/src/gvnet48/gvnet48_symbols.inc"))
        << "the compiled solver table is out of date: copy " << path << " over src/gvnet48/gvnet48_symbols.inc";
    EXPECT_EQ(gvnet48_generate_solvers("/nonexistent-dir/x.inc"), 0);
}

// A quarter second of a board's output at 22050 Hz with its solver table, each of its bound
// inputs falling in turn every 20 ms (the one before rising again); avx2 (when set): whether
// the engine must be the AVX2 build.
std::vector<double> board_samples(int game, const plib::static_library::symbol *table, int avx2 = -1) {
    struct out_t {
        double v = 0;
        static void fn(void *ctx, double v, netlist::netlist_time) { static_cast<out_t *>(ctx)->v = v; }
    } out;
    const Gvnet48Board *b = gvnet48_find_board(game);
    netlist::machine m("gv", nullptr, nullptr);
    m.set_static_solver_library(std::make_unique<plib::static_library>(table));
    for (const CircuitEntry *e = circuits_table; e->name; ++e) m.setup().local_source(e->name, e->proc);
    m.register_analog_callback_type("GVOUT", 1e-9, &out_t::fn, &out);
    m.setup().include(b->circuit);
    m.setup().register_dev("GVOUT", "GVOUT");
    m.setup().link("GVOUT.IN", "OUTPUT");
    m.prepare();
    m.reset();
    if (avx2 >= 0) {
        EXPECT_EQ(m.engine()->avx2(), avx2 == 1) << b->circuit;
    }
    std::vector<netlist::param_num_t<bool> *> in;
    for (int i = 0; i < 16; ++i)
        if ((b->port_mask[i / 8] >> (i % 8)) & 1) {
            char name[64];
            if (b->names == Gvnet48Names::lo_hi)
                std::snprintf(name, sizeof name, b->input_format, i < 8 ? "LO" : "HI", i % 8);
            else
                std::snprintf(name, sizeof name, b->input_format, i);
            auto *p = netlist::param_cast<bool>(m.find_param(name));
            EXPECT_NE(p, nullptr) << name;
            if (p) in.push_back(p);
        }
    for (auto *p : in) p->set(true);
    std::vector<double> samples;
    for (int s = 1; s <= 5513; ++s) {
        if (s % 441 == 0) {
            const std::size_t k = static_cast<std::size_t>(s / 441);
            in[(k - 1) % in.size()]->set(true);
            in[k % in.size()]->set(false);
        }
        m.run_to(netlist::seconds_to_ticks(s / 22050.0));
        samples.push_back(out.v);
    }
    return samples;
}

void expect_same_bits(const std::vector<double> &a, const std::vector<double> &b) {
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
    EXPECT_NE(*std::max_element(a.begin(), a.end()), *std::min_element(a.begin(), a.end()));
}

TEST(Gvnet48Init, PlainAndAvx2SolverTablesGiveTheSameSamples) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "the processor has no AVX2";
    // Space Fury: the longest compiled programs, a tail eliminated at every Newton iteration.
    expect_same_bits(board_samples(1, gvnet48_solver_table_plain()), board_samples(1, gvnet48_solver_table_avx2()));
}

// The engine and the solver table built for AVX2 against the baseline builds, which
// VLD_NETLIST_BASELINE chooses: every sample to the bit. Space Fury for its transistor
// amplifiers and long compiled programs, Borderline for its logic and comparators.
TEST(Gvnet48Init, BaselineAndAvx2EnginesGiveTheSameSamples) {
    if (!netlist::avx2_chosen()) GTEST_SKIP() << "no AVX2 build of the engine in this program, or no AVX2";
    for (int game : {1, 4}) {
        setenv("VLD_NETLIST_BASELINE", "1", 1);
        ASSERT_FALSE(netlist::avx2_chosen());
        const std::vector<double> base = board_samples(game, gvnet48_solver_table(), 0);
        unsetenv("VLD_NETLIST_BASELINE");
        expect_same_bits(base, board_samples(game, gvnet48_solver_table(), 1));
    }
}

}  // namespace
