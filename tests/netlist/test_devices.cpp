// Device figures of the analog engine (no ngspice needed), the wrapper's way of using the
// machine, and the run loop's allocation count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <numbers>
#include <vector>

#include "netlist/analog/engine.h"
#include "netlist/runtime/machine.h"
#include "netlist/runtime/nl_logs.h"
#include "netlist/tools/run.h"
#include "netlist/nl_test_util.h"
#include "asan_build.h"

using namespace netlist;
using nltest::log_capture;

namespace {

long g_allocs = 0;
bool g_count_allocs = false;

const char *k_tight = "SOLVER(Solver, 100000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 1e-6)\n";

std::unique_ptr<machine> build(const std::string &text, log_capture *log = nullptr) {
  return nltest::build_text(std::string(k_tight) + text, log);
}

void set(machine &m, const char *name, double v) { nltest::set_param(m, name, v); }

double at(machine &m, double seconds, const char *net) {
  m.run_to(seconds_to_ticks(seconds));
  return m.net_voltage(net);
}

// OUT probed from one time to another, with the Newton iterations per step and the
// rejected steps of the stretch; run_to (if given) runs the machine to a time, doing what
// the test does on the way.
struct probed_stretch {
  std::vector<std::pair<netlist_time, double>> tr;
  double steps = 0, newton_per_step = 0, factorisations_per_step = 0;
  std::uint64_t rejected = 0;
};

probed_stretch probe_out(machine &m, double from, double to, const std::function<void(double)> &run_to = {}) {
  auto run = [&](double t) { run_to ? run_to(t) : m.run_to(seconds_to_ticks(t)); };
  run(from);
  probed_stretch r;
  m.engine()->add_probe(m.netlist().find_net("OUT"), &r.tr);
  const stats before = m.statistics();
  run(to);
  m.engine()->clear_probes();
  const stats &after = m.statistics();
  r.steps = static_cast<double>(after.steps - before.steps);
  r.newton_per_step = static_cast<double>(after.newton - before.newton) / r.steps;
  r.factorisations_per_step = static_cast<double>(after.factorisations - before.factorisations) / r.steps;
  r.rejected = after.rejected - before.rejected;
  return r;
}

// The range of a run at tight bounds (t) and the largest distance of a run's points (b)
// from it, read between t's points.
struct tight_comparison {
  double lo, hi, worst;
};
tight_comparison against_tight(const probed_stretch &b, const probed_stretch &t) {
  auto value_at = [](const std::vector<std::pair<netlist_time, double>> &tr, netlist_time when) {
    auto it = std::lower_bound(tr.begin(), tr.end(), when, [](const auto &p, netlist_time w) { return p.first < w; });
    if (it == tr.begin()) return it->second;
    if (it == tr.end()) return tr.back().second;
    const auto &a = *(it - 1), &c = *it;
    return a.second + (c.second - a.second) * static_cast<double>(when - a.first) / static_cast<double>(c.first - a.first);
  };
  tight_comparison r{1e9, -1e9, 0};
  for (auto [when, v] : t.tr) {
    r.lo = std::min(r.lo, v);
    r.hi = std::max(r.hi, v);
  }
  for (auto [when, v] : b.tr) r.worst = std::max(r.worst, std::fabs(v - value_at(t.tr, when)));
  return r;
}

// What an analog output callback was called with, in order.
struct callback_record {
  std::vector<std::pair<double, netlist_time>> calls;
  static void fn(void *ctx, double v, netlist_time t) { static_cast<callback_record *>(ctx)->calls.push_back({v, t}); }
};

}  // namespace

// Counting global allocator (malloc/free underneath; the compiler cannot see the pairing).
// The address sanitizer owns the allocator in its builds: there the count is not taken.
#if !VLD_ASAN_BUILD
#define NL_COUNT_ALLOCS 1
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(std::size_t n) {
  if (g_count_allocs) ++g_allocs;
  void *p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void *operator new[](std::size_t n) { return operator new(n); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
#endif

TEST(netlist_devices, pot_and_vccs_figures) {
  auto m = build("ANALOG_INPUT(V12, 12)\nPOT(P1, \"((20) * 1e3)\")\nNET_C(V12, P1.1)\nNET_C(P1.3, GND)\n"
                 "POT(P2, \"((20) * 1e3)\")\nPARAM(P2.DIAL, 0.000)\nNET_C(V12, P2.1, P2.2)\nRES(R2, 1000)\n"
                 "NET_C(P2.3, R2.1)\nNET_C(R2.2, GND)\nALIAS(W2, R2.1)\n"
                 "ANALOG_INPUT(VC, 1)\nANALOG_INPUT(VL, 3)\nVCCS(G1, 1)\nRES(RL, 10)\nNET_C(VC, G1.IP)\n"
                 "NET_C(G1.IN, G1.ON, GND)\nNET_C(G1.OP, RL.1)\nNET_C(RL.2, VL)\nALIAS(OP, G1.OP)\n");
  EXPECT_NEAR(at(*m, 1e-4, "P1.2"), 6.0, 1e-6);
  EXPECT_NEAR(m->net_voltage("W2"), 12.0 * 1000 / 21000, 1e-6);  // DIAL 0: 0 ohm half skipped
  EXPECT_NEAR(m->net_voltage("OP"), 13.0, 1e-6);                 // 1 A leaves OP whatever its voltage
  set(*m, "VL.IN", -5);
  EXPECT_NEAR(at(*m, 2e-4, "OP"), 5.0, 1e-6);
  set(*m, "P1.DIAL", 0.25);
  EXPECT_NEAR(at(*m, 3e-4, "P1.2"), 9.0, 1e-6);
}

TEST(netlist_devices, diode_at_one_milliamp) {
  auto m = build("ANALOG_INPUT(VI, 1e-3)\nVCCS(G1, 1)\nDIODE(D1, \"1N914\")\nNET_C(VI, G1.IP)\n"
                 "NET_C(G1.IN, G1.ON, D1.K, GND)\nNET_C(G1.OP, D1.A)\n");
  // The junction at 1.752 Vt ln(1e-3 / 2.52e-9 + 1) = 0.5842 V, plus the card's 0.568 ohm.
  const double vt = 1.380649e-23 * 300.15 / 1.602176634e-19;
  EXPECT_NEAR(at(*m, 1e-4, "D1.A"), 1.752 * vt * std::log(1e-3 / 2.52e-9 + 1) + 0.568e-3, 1e-5);
  EXPECT_NEAR(m->net_voltage("D1.A"), 0.5842 + 0.000568, 1e-4);
}

TEST(netlist_devices, opamp_follower_clip_and_integrator_slope) {
  auto m = build("ANALOG_INPUT(V12, 12)\nANALOG_INPUT(VM12, -12)\nANALOG_INPUT(VIN, 1)\nTL081_DIP(U1)\n"
                 "NET_C(V12, U1.7)\nNET_C(VM12, U1.4)\nNET_C(VIN, U1.3)\nNET_C(U1.6, U1.2)\n"
                 "TL081_DIP(U2)\nNET_C(V12, U2.7)\nNET_C(VM12, U2.4)\nNET_C(VIN, U2.3)\nNET_C(U2.2, GND)\n"
                 "ALIAS(FOLLOW, U1.6)\nALIAS(COMP, U2.6)\n");
  EXPECT_NEAR(at(*m, 1e-3, "FOLLOW"), 1.0, 1e-4);
  EXPECT_NEAR(m->net_voltage("COMP"), 12 - 1.5, 0.05);
  set(*m, "VIN.IN", -1);
  EXPECT_NEAR(at(*m, 2e-3, "COMP"), -12 + 1.5, 0.05);
  EXPECT_NEAR(m->net_voltage("FOLLOW"), -1.0, 1e-4);

  // LM324 integrator: 60 uA into 10 nF ramps at 6000 V/s.
  auto i = build("ANALOG_INPUT(V12, 12)\nANALOG_INPUT(V6, 6)\nANALOG_INPUT(VIN, 0)\nLM324_DIP(U1)\n"
                 "RES(R1, \"((100) * 1e3)\")\nCAP(C1, \"((10) * 1e-9)\")\nNET_C(V12, U1.4)\nNET_C(GND, U1.11)\n"
                 "NET_C(VIN, R1.1)\nNET_C(R1.2, U1.2, C1.1)\nNET_C(C1.2, U1.1)\nNET_C(V6, U1.3)\n"
                 "NET_C(GND, U1.5, U1.6, U1.10, U1.9, U1.12, U1.13)\nALIAS(OUT, U1.1)\n");
  std::vector<std::pair<netlist_time, double>> tr;
  i->engine()->add_probe(i->netlist().find_net("OUT"), &tr);
  i->run_to(seconds_to_ticks(2e-3));
  double t7 = -1, t9 = -1;
  for (std::size_t k = 1; k < tr.size(); ++k) {
    auto cross = [&](double lv, double &out) {
      if (out < 0 && tr[k - 1].second < lv && tr[k].second >= lv)
        out = ticks_to_seconds(tr[k - 1].first) + ticks_to_seconds(tr[k].first - tr[k - 1].first) *
                                                        (lv - tr[k - 1].second) / (tr[k].second - tr[k - 1].second);
    };
    cross(7, t7);
    cross(9, t9);
  }
  ASSERT_GT(t9, t7);
  EXPECT_NEAR(2.0 / (t9 - t7), 6000, 6000 * 0.005);
  EXPECT_NEAR(i->net_voltage("OUT"), 12 - 1.5, 0.05);  // clipped high
}

TEST(netlist_devices, ttl_input_delay_and_levels) {
  auto m = build("ANALOG_INPUT(V5, 5)\nTTL_INPUT(I1, 0)\nRES(R1, 1000)\nNET_C(V5, I1.VCC)\nNET_C(GND, I1.GND)\n"
                 "NET_C(I1, R1.1)\nNET_C(R1.2, GND)\nALIAS(OUT, R1.1)\n");
  EXPECT_NEAR(at(*m, 1e-4, "OUT"), 0.1 * 1000 / 1010, 1e-6);
  auto *in = param_cast<bool>(m->find_param("I1.IN"));
  ASSERT_NE(in, nullptr);
  in->set(true);
  netlist_time t0 = m->time();
  m->run_to(t0 + 9);
  EXPECT_NEAR(m->net_voltage("OUT"), 0.1 * 1000 / 1010, 1e-6);
  m->run_to(t0 + 10);
  EXPECT_NEAR(m->net_voltage("OUT"), 4.6 * 1000 / 1130, 1e-6);
}

TEST(netlist_devices, callback_fires_on_changes_above_threshold_and_once_at_reset) {
  callback_record r;
  machine m("gv", nullptr, nullptr);
  m.register_analog_callback_type("GVOUT", 1e-9, &callback_record::fn, &r);
  m.setup().local_source("board", [](builder &b) {
    parse_nl_text(b, std::string(k_tight) + "ANALOG_INPUT(VIN, 2)\nRES(R1, 1000)\nRES(R2, 1000)\n"
                                           "NET_C(VIN, R1.1)\nNET_C(R1.2, R2.1)\nNET_C(R2.2, GND)\nALIAS(OUTPUT, R1.2)\n");
  });
  m.setup().include("board");
  m.setup().register_dev("GVOUT", "GVOUT");
  m.setup().link("GVOUT.IN", "OUTPUT");
  EXPECT_THROW(m.setup().register_dev("GVOUT", "GVOUT"), nl_exception);
  m.prepare();
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_NEAR(r.calls[0].first, 1.0, 1e-8);
  m.run_to(seconds_to_ticks(1e-3));
  EXPECT_EQ(r.calls.size(), 1u);  // no change, no call
  param_cast<double>(m.find_param("VIN.IN"))->set(4);
  m.run_to(seconds_to_ticks(2e-3));
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_NEAR(r.calls[1].first, 2.0, 1e-8);
  EXPECT_EQ(r.calls[1].second, seconds_to_ticks(1e-3));
  m.reset();
  EXPECT_EQ(r.calls.size(), 3u);
  EXPECT_EQ(m.time(), 0);
}

// Under variable steps a callback sees its node at each run_to time on the curve through its
// group's last points, without a step forced there: an RC charging (tau 1 ms) sampled at
// 22050 Hz follows the exponential within 1e-3 of its 5 V swing at every sample (about
// what its steps themselves err by, 4 mV), while the group takes fewer steps than there
// are samples, and each call carries its sample time.
TEST(netlist_devices, callback_reads_between_steps_without_forcing_them) {
  callback_record r;
  machine m("gv", nullptr, nullptr);
  m.register_analog_callback_type("GVOUT", 1e-9, &callback_record::fn, &r);
  m.setup().local_source("board", [](builder &b) {
    parse_nl_text(b, "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 2e-5)\n"
                     "ANALOG_INPUT(VIN, 0)\nRES(R1, 1000)\nCAP(C1, 1e-6)\nNET_C(VIN, R1.1)\nNET_C(R1.2, C1.1)\n"
                     "NET_C(C1.2, GND)\nALIAS(OUTPUT, R1.2)\n");
  });
  m.setup().include("board");
  m.setup().register_dev("GVOUT", "GVOUT");
  m.setup().link("GVOUT.IN", "OUTPUT");
  m.prepare();
  m.run_to(seconds_to_ticks(1e-3));
  param_cast<double>(m.find_param("VIN.IN"))->set(5);
  const netlist_time t0 = m.time();
  const std::uint64_t steps0 = m.statistics().steps;
  const int samples = 22050 * 6 / 1000;
  double worst = 0;
  for (int i = 1; i <= samples; ++i) {
    const netlist_time t = t0 + seconds_to_ticks(i / 22050.0);
    m.run_to(t);
    ASSERT_FALSE(r.calls.empty());
    EXPECT_EQ(r.calls.back().second, t) << i;
    const double want = 5 * (1 - std::exp(-ticks_to_seconds(t - t0) / 1e-3));
    worst = std::max(worst, std::fabs(r.calls.back().first - want));
  }
  EXPECT_LT(worst, 5e-3);
  EXPECT_LT(m.statistics().steps - steps0, static_cast<std::uint64_t>(samples) / 2);
}

TEST(netlist_devices, jump_a_sliver_after_a_step_syncs_on_the_curve) {
  // An RC of 1 ms charging from 5 V at a board's step bounds; its input drops to 0 V a
  // sliver after one of the group's steps (a microsecond against steps of fifty or more, as
  // a timer's output follows the step that crossed its threshold). The group reaches the
  // jump on the curve through its last points instead of by a solve: the capacitor holds
  // what a solved step there gives it, to a fiftieth of the step tolerance, and the only
  // solve at the jump is the settle.
  struct at_jump {
    netlist_time t = 0;
    double v = 0;
    std::uint64_t steps = 0, newton = 0;
  };
  auto run = [](bool solve_first) {
    auto m = nltest::build_text(
        "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 2e-5)\n"
        "ANALOG_INPUT(VIN, 5)\nRES(R1, 1000)\nCAP(C1, 1e-6)\nNET_C(VIN, R1.1)\nNET_C(R1.2, C1.1)\nNET_C(C1.2, GND)\n"
        "ALIAS(OUT, C1.1)\n");
    std::vector<std::pair<netlist_time, double>> tr;
    m->engine()->add_probe(m->netlist().find_net("OUT"), &tr);
    m->run_to(seconds_to_ticks(3e-3));
    const std::size_t seen = tr.size();
    netlist_time t = m->time();
    while (tr.size() == seen) m->run_to(t += seconds_to_ticks(1e-6));
    EXPECT_GT(tr.back().first - tr[tr.size() - 2].first, seconds_to_ticks(50e-6));
    EXPECT_GT(tr[tr.size() - 2].first - tr[tr.size() - 3].first, seconds_to_ticks(50e-6));
    if (solve_first) m->engine()->solve_all_now();
    at_jump r;
    r.t = t;
    const stats before = m->statistics();
    nltest::set_param(*m, "VIN.IN", 0);
    m->run_to(t + 1);
    r.v = m->net_voltage("OUT");
    r.steps = m->statistics().steps - before.steps;
    r.newton = m->statistics().newton - before.newton;
    return r;
  };
  const at_jump curve = run(false), solved = run(true);
  ASSERT_EQ(curve.t, solved.t);
  EXPECT_NEAR(curve.v, solved.v, 2e-6);
  EXPECT_EQ(curve.steps, 1u);   // the sync, on the curve
  EXPECT_EQ(curve.newton, 1u);  // the settle
  EXPECT_EQ(solved.steps, 0u);
}

TEST(netlist_devices, afunc_non_finite_keeps_value_and_fixed_params_refuse) {
  log_capture log;
  auto m = build("ANALOG_INPUT(VA, 1)\nANALOG_INPUT(VB, 2)\nAFUNC(F, 2, \"A0 / A1\")\nNET_C(VA, F.A0)\n"
                 "NET_C(VB, F.A1)\nRES(R1, 1000)\nNET_C(F.Q, R1.1)\nNET_C(R1.2, GND)\nCAP(C1, 1e-6)\nNET_C(C1.1, C1.2, GND)\n",
                 &log);
  EXPECT_NEAR(at(*m, 1e-4, "F.Q"), 0.5, 1e-12);
  set(*m, "VB.IN", 0);
  set(*m, "VA.IN", 3);
  EXPECT_NEAR(at(*m, 2e-4, "F.Q"), 0.5, 1e-12);
  int warnings = 0;
  for (const auto &l : log.lines) warnings += l.first == log_level::warning;
  EXPECT_EQ(warnings, 1);
  try {
    set(*m, "C1.C", 2e-6);
    FAIL() << "a fixed parameter was set";
  } catch (const nl_exception &e) {
    EXPECT_STREQ(e.what(), "Parameter C1.C cannot be changed while the netlist runs");
  }
  EXPECT_EQ(param_cast<double>(m->find_param("C1.C"))->operator()(), 1e-6);
}

// The function's memo compares only the inputs its expression reads: a change on a read
// input (the first and the last, around an unread one) is seen, one on the unread input
// moves nothing.
TEST(netlist_devices, afunc_follows_read_inputs_only) {
  auto m = build("ANALOG_INPUT(VA, 1)\nANALOG_INPUT(VB, 2)\nANALOG_INPUT(VC, 3)\nAFUNC(F, 3, \"A0 + 10 * A2\")\n"
                 "NET_C(VA, F.A0)\nNET_C(VB, F.A1)\nNET_C(VC, F.A2)\nRES(R1, 1000)\nNET_C(F.Q, R1.1)\nNET_C(R1.2, GND)\n"
                 "CAP(C1, 1e-6)\nNET_C(C1.1, C1.2, GND)\n");
  EXPECT_EQ(at(*m, 1e-4, "F.Q"), 31.0);
  set(*m, "VB.IN", 7);
  EXPECT_EQ(at(*m, 2e-4, "F.Q"), 31.0);
  set(*m, "VC.IN", 4);
  EXPECT_EQ(at(*m, 3e-4, "F.Q"), 41.0);
  set(*m, "VA.IN", 0.5);
  EXPECT_EQ(at(*m, 4e-4, "F.Q"), 40.5);
}

TEST(netlist_devices, mm5837_frequency_warning_at_reset) {
  log_capture log;
  auto m = build("ANALOG_INPUT(V12, 12)\nANALOG_INPUT(VM12, -12)\nMM5837_DIP(U1)\nPARAM(U1.FREQ, 24000)\n"
                 "NET_C(U1.1, GND)\nNET_C(U1.2, VM12)\nNET_C(U1.4, V12)\nHINT(U1.3, NC)\n",
                 &log);
  bool found = false;
  for (const auto &l : log.lines) found = found || (l.first == log_level::warning && l.second == "MM5837: Frequency outside of specs: 24000");
  EXPECT_TRUE(found);
}

// A clock or noise source of 0 Hz (or one too slow for the tick count) has a period
// that saturates instead of wrapping to one tick, so it stays still; so does any span.
TEST(netlist_devices, zero_frequency_periods_saturate) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double s;
    netlist_time ticks;
  } cases[] = {{1.0, ticks_per_second}, {-1.5e-10, -2}, {inf, max_ticks}, {1e300, max_ticks},
               {-inf, -max_ticks}, {std::nan(""), 0}, {1e7, max_ticks}};
  for (const auto &c : cases) EXPECT_EQ(seconds_to_ticks(c.s), c.ticks) << c.s;

  log_capture log;
  auto m = build("ANALOG_INPUT(V5, 5)\nCLOCK(CK, 0)\nNET_C(V5, CK.VCC)\nNET_C(GND, CK.GND)\n"
                 "ANALOG_INPUT(V12, 12)\nANALOG_INPUT(VM12, -12)\nMM5837_DIP(U1)\nPARAM(U1.FREQ, 0)\n"
                 "NET_C(U1.1, GND)\nNET_C(U1.2, VM12)\nNET_C(U1.4, V12)\nHINT(U1.3, NC)\n"
                 "TTL_7406_GATE(G)\nNET_C(V5, G.VCC)\nNET_C(GND, G.GND)\nNET_C(CK, G.A)\nHINT(G.Y, NC)\n",
                 &log);
  m->run_to(seconds_to_ticks(1e-3));
}

TEST(netlist_devices, run_loop_allocates_nothing) {
#ifndef NL_COUNT_ALLOCS
  GTEST_SKIP() << "allocations are not counted under the address sanitizer";
#endif
  auto m = build("ANALOG_INPUT(V12, 12)\nANALOG_INPUT(VM12, -12)\nANALOG_INPUT(V5, 5)\nTTL_INPUT(I1, 0)\n"
                 "NET_C(V5, I1.VCC)\nNET_C(GND, I1.GND)\nRES(R1, 10000)\nCAP(C1, 1e-7)\nDIODE(D1, \"1N914\")\n"
                 "NET_C(I1, R1.1)\nNET_C(R1.2, D1.A)\nNET_C(D1.K, C1.1)\nNET_C(C1.2, GND)\nTL081_DIP(U1)\n"
                 "NET_C(V12, U1.7)\nNET_C(VM12, U1.4)\nNET_C(D1.K, U1.3)\nNET_C(U1.6, U1.2)\n"
                 "AFUNC(F, 1, \"if(A0>2.5,2.5,-2.5)\")\nNET_C(U1.6, F.A0)\nRES(R2, 1000)\nNET_C(F.Q, R2.1)\n"
                 "RES(R3, 1000)\nNET_C(R2.2, R3.1)\nOPTIMIZE_FRONTIER(R3.1, \"((1) * 1e6)\", 50)\nNET_C(R3.2, GND)\n"
                 // The logic side: a 555 clocking a counter, a clock, a noise register into an
                 // RC, a one-shot retriggered by the input, a noise voltage, an analog switch.
                 "NE555_DIP(T)\nRES(RA, 1000)\nRES(RB, 10000)\nCAP(CT, 1e-8)\nNET_C(V5, T.8, T.4, RA.1)\n"
                 "NET_C(RA.2, T.7, RB.1)\nNET_C(RB.2, T.6, T.2, CT.1)\nNET_C(CT.2, T.1, GND)\nHINT(T.5, NC)\n"
                 "CD4024_DIP(CNT)\nNET_C(V12, CNT.14)\nNET_C(GND, CNT.7, CNT.2)\nNET_C(T.3, CNT.1)\nRES(RQ, 10000)\n"
                 "NET_C(CNT.12, RQ.1)\nNET_C(RQ.2, GND)\nCLOCK(CK, 3000)\nNET_C(V5, CK.VCC)\nNET_C(GND, CK.GND)\n"
                 "MM5837_DIP(NZ)\nNET_C(GND, NZ.1, NZ.2)\nNET_C(V12, NZ.4)\nRES(RN, 10000)\nCAP(CN, 1e-8)\n"
                 "NET_C(NZ.3, RN.1)\nNET_C(RN.2, CN.1)\nNET_C(CN.2, GND)\nTTL_74123_DIP(OS)\nRES(ROS, 10000)\n"
                 "CAP(COS, 1e-7)\nNET_C(V5, OS.16, ROS.1, OS.2, OS.3)\nNET_C(GND, OS.8, OS.9, OS.11, OS.6, OS.7)\n"
                 "NET_C(V5, OS.10)\nNET_C(ROS.2, OS.15, COS.1)\nNET_C(COS.2, OS.14)\nNET_C(I1, OS.1)\nRES(RO, 1000)\n"
                 "NET_C(OS.4, RO.1)\nNET_C(RO.2, GND)\nSYS_NOISE_MT_N(SN, 0.01)\nNET_C(CK, SN.I)\nNET_C(SN.1, GND)\n"
                 "RES(RS, 1000)\nNET_C(SN.2, RS.1)\nCD4066_GATE(SW)\nNET_C(V12, SW.VDD)\nNET_C(GND, SW.VSS)\n"
                 "NET_C(CK, SW.CTL)\nNET_C(RS.2, SW.R.1)\nRES(RW, 1000)\nNET_C(SW.R.2, RW.1)\nNET_C(RW.2, GND)\n");
  auto *in = param_cast<bool>(m->find_param("I1.IN"));
  auto *r = param_cast<double>(m->find_param("R1.R"));
  long long sample = 0;
  auto run = [&](double seconds) {
    for (long long end = sample + static_cast<long long>(seconds * 22050); sample < end; ++sample) {
      if (sample % 200 == 0) in->set(!in->operator()());
      if (sample % 333 == 0) r->set(r->operator()() == 10000 ? 4700 : 10000);
      m->run_to(seconds_to_ticks(sample / 22050.0));
    }
  };
  run(1.0);
  g_allocs = 0;
  g_count_allocs = true;
  run(0.5);
  g_count_allocs = false;
  EXPECT_EQ(g_allocs, 0);
}

TEST(netlist_devices, circuit_run_writes_samples_and_csv) {
  std::string dir = VLD_TEST_BINARY_DIR;
  std::string nl = dir + "/run_rc.nl", writes = dir + "/run_rc.txt", out = dir + "/run_rc.f32", csv = dir + "/run_rc.csv";
  {
    std::FILE *f = std::fopen(nl.c_str(), "w");
    std::fputs("SOLVER(Solver, 48000)\nANALOG_INPUT(V1, 0)\nRES(R1, 1000)\nCAP(C1, 1e-6)\nNET_C(V1, R1.1)\n"
               "NET_C(R1.2, C1.1)\nNET_C(C1.2, GND)\nALIAS(OUTPUT, C1.1)\n", f);
    std::fclose(f);
    f = std::fopen(writes.c_str(), "w");
    std::fputs("0.001 V1.IN 5\n", f);
    std::fclose(f);
  }
  std::vector<std::string> args = {"circuit_run", "--nl", nl, "--seconds", "0.01", "--writes", writes, "--rate", "10000",
                                   "--out", out, "--log", "OUTPUT", "--csv", csv};
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  ASSERT_EQ(circuit_run_main(static_cast<int>(argv.size()), argv.data()), 0);
  std::FILE *f = std::fopen(out.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<float> s(200);
  std::size_t n = std::fread(s.data(), sizeof(float), s.size(), f);
  std::fclose(f);
  ASSERT_EQ(n, 100u);
  EXPECT_NEAR(s[10], 0.0f, 1e-5);                                   // the write acts at 1 ms
  EXPECT_NEAR(s[20], 5 * (1 - std::exp(-1.0)), 5e-3);              // one time constant later
  std::vector<std::string> bad = {"circuit_run", "--nl", dir + "/missing.nl", "--seconds", "1"};
  std::vector<char *> bargv;
  for (auto &a : bad) bargv.push_back(a.data());
  EXPECT_EQ(circuit_run_main(static_cast<int>(bargv.size()), bargv.data()), 1);
}

TEST(netlist_devices, opamp_inverting_stage_bandwidth) {
  // -10 inverting stage on an LM324 (GBW 1 MHz): -3 dB near GBW / 11.
  auto m = build("ANALOG_INPUT(V12, 12)\nANALOG_INPUT(VM12, -12)\nANALOG_INPUT(VIN, 0)\nLM324_DIP(U1)\n"
                 "RES(RI, \"((10) * 1e3)\")\nRES(RF, \"((100) * 1e3)\")\nNET_C(V12, U1.4)\nNET_C(VM12, U1.11)\n"
                 "NET_C(VIN, RI.1)\nNET_C(RI.2, RF.1, U1.2)\nNET_C(RF.2, U1.1)\nNET_C(U1.3, GND)\n"
                 "NET_C(GND, U1.5, U1.6, U1.10, U1.9, U1.12, U1.13)\nALIAS(OUT, U1.1)\n");
  auto gain_at = [&](double f) {
    m->reset();
    std::vector<std::pair<netlist_time, double>> tr;
    m->engine()->add_probe(m->netlist().find_net("OUT"), &tr);
    auto *vin = param_cast<double>(m->find_param("VIN.IN"));
    const double amp = 0.01, dt = 1.0 / (f * 200), tstop = 30.0 / f;
    for (double t = dt; t < tstop; t += dt) {
      m->run_to(seconds_to_ticks(t));
      vin->set(amp * std::sin(2 * std::numbers::pi * f * t));
    }
    m->engine()->clear_probes();
    double lo = 1e9, hi = -1e9;
    for (auto [t, v] : tr)
      if (ticks_to_seconds(t) > tstop - 2.0 / f) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    return (hi - lo) / 2 / amp;
  };
  EXPECT_NEAR(gain_at(1000), 10.0 * 1e5 / (1e5 + 11), 0.02);
  const double f3 = 1e6 / 11;
  EXPECT_NEAR(gain_at(f3), 10.0 / std::sqrt(2.0), 10.0 / std::sqrt(2.0) * 0.10);
}

TEST(netlist_devices, opamp_stage_converges_through_square_edges) {
  // A square wave through a coupling capacitor into an inverting stage (gain -0.1 about 6 V,
  // the Borderline noise attenuator) at a board's step bounds: each edge throws the input
  // stage into slew for a moment. Newton must not swing it from one saturated side to the
  // other until it gives up and halves the step.
  auto m = nltest::build_text(
      "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 4e-5)\n"
      "ANALOG_INPUT(V12, 12)\nANALOG_INPUT(V6, 6)\nCLOCK(CLK, 3000)\nNET_C(V12, CLK.VCC)\nNET_C(GND, CLK.GND)\n"
      "CAP(C1, \"((2.2) * 1e-6)\")\nRES(RI, \"((220) * 1e3)\")\nRES(RF, \"((22) * 1e3)\")\nLM324_DIP(U1)\n"
      "NET_C(V12, U1.4)\nNET_C(GND, U1.11)\nNET_C(CLK.Q, C1.1)\nNET_C(C1.2, RI.1)\nNET_C(RI.2, RF.1, U1.2)\n"
      "NET_C(RF.2, U1.1)\nNET_C(V6, U1.3)\nNET_C(GND, U1.5, U1.6, U1.10, U1.9, U1.12, U1.13)\nALIAS(OUT, U1.1)\n");
  const probed_stretch run = probe_out(*m, 0.25, 0.3);
  const auto &tr = run.tr;
  EXPECT_LT(run.newton_per_step, 4.0);
  EXPECT_LT(static_cast<double>(run.rejected) / run.steps, 0.2);
  // The output swings 1.15 V (a tenth of the 11.5 V square) about 6 V.
  double lo = 1e9, hi = -1e9;
  for (auto [t, v] : tr) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_NEAR(hi - lo, 1.15, 0.03);
  EXPECT_NEAR((hi + lo) / 2, 6.0, 0.05);
}

TEST(netlist_devices, restarts_learn_their_first_step) {
  // A 1 kHz square wave into an RC of 1 ms at a board's step bounds (shortest step 20 us).
  // A jump restarts the group at a quarter of the shortest step only until its restarts
  // show that a longer first step passes: then each edge starts with a step of more than
  // half the shortest (at most the shortest), and the response stays as exact as at tight
  // bounds.
  const std::string body =
      "ANALOG_INPUT(V5, 5)\nCLOCK(CLK, 1000)\nNET_C(V5, CLK.VCC)\nNET_C(GND, CLK.GND)\n"
      "RES(R1, 100000)\nCAP(C1, 1e-8)\nNET_C(CLK.Q, R1.1)\nNET_C(R1.2, C1.1)\nNET_C(C1.2, GND)\nALIAS(OUT, C1.1)\n";
  auto board = nltest::build_text(
      "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 2e-5)\n" + body);
  auto tight = build(body);
  const probed_stretch b = probe_out(*board, 0.02, 0.03), t = probe_out(*tight, 0.02, 0.03);
  // Edges every 500 us.
  const netlist_time half = seconds_to_ticks(500e-6), h_min = seconds_to_ticks(20e-6);
  int edges = 0;
  for (std::size_t i = 1; i < b.tr.size(); ++i)
    if (b.tr[i - 1].first % half == 0 && b.tr[i].first > b.tr[i - 1].first) {
      ++edges;
      EXPECT_GT(b.tr[i].first - b.tr[i - 1].first, h_min / 2) << ticks_to_seconds(b.tr[i - 1].first);
      EXPECT_LE(b.tr[i].first - b.tr[i - 1].first, h_min) << ticks_to_seconds(b.tr[i - 1].first);
    }
  EXPECT_GE(edges, 19);
  const auto [lo, hi, worst] = against_tight(b, t);
  EXPECT_GT(hi - lo, 1.0);
  EXPECT_LT(worst / (hi - lo), 0.005);
}

TEST(netlist_devices, restart_steps_after_the_first_stay_at_half_the_shortest) {
  // A 1 kHz square wave into an RC of 10 us at a board's step bounds (shortest step 20 us):
  // every edge's transient wants steps shorter than the shortest. Only the restart's first
  // step, backward Euler, goes down to a quarter of it (5 us); the BDF2 steps after it stop
  // at half (10 us), except where one ends on the next edge.
  auto m = nltest::build_text(
      "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 2e-5)\n"
      "ANALOG_INPUT(V5, 5)\nCLOCK(CLK, 1000)\nNET_C(V5, CLK.VCC)\nNET_C(GND, CLK.GND)\n"
      "RES(R1, 10000)\nCAP(C1, 1e-9)\nNET_C(CLK.Q, R1.1)\nNET_C(R1.2, C1.1)\nNET_C(C1.2, GND)\nALIAS(OUT, C1.1)\n");
  const probed_stretch run = probe_out(*m, 0.02, 0.03);
  const netlist_time half = seconds_to_ticks(500e-6), h_min = seconds_to_ticks(20e-6);
  int edges = 0, first_at_quarter = 0, later = 0;
  netlist_time edge = -1;
  for (std::size_t i = 1; i < run.tr.size(); ++i) {
    const netlist_time t0 = run.tr[i - 1].first, t1 = run.tr[i].first, h = t1 - t0;
    if (h <= 0) continue;
    if (t0 % half == 0) {  // the settle at an edge, then the restart's first step
      ++edges;
      edge = t0;
      first_at_quarter += h == h_min / 4;
      continue;
    }
    // The restart's later steps (below the shortest step for at most four of its lengths).
    if (edge >= 0 && t1 - edge <= 4 * h_min && t1 % half != 0) {
      ++later;
      EXPECT_GE(h, h_min / 2) << ticks_to_seconds(t0);
    }
  }
  EXPECT_GE(edges, 19);
  EXPECT_GE(first_at_quarter, edges - 1);
  EXPECT_GE(later, 2 * edges);
  // Each half period settles to the clock's level (its output swings about 4.6 V).
  double lo = 1e9, hi = -1e9;
  for (auto [t, v] : run.tr) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GT(hi - lo, 4.4);
}

TEST(netlist_devices, small_kinks_of_one_input_are_taken_as_continuous_changes) {
  // A 1 kHz square of 0/1 V (a function of a clock: a fixed input that jumps) through R1 onto
  // 10 uF held at 5 V through 10 kohm. Through 1 Mohm each edge kinks the capacitor by
  // 0.1 V/s, a third of the step tolerance over a step: after four kept jumps the next
  // ones are taken as continuous changes, every eighth still settled. Through 10 kohm the
  // kink is a hundred times that: every edge settles and restarts. Either way the mean
  // level is where the square's mean (0.5 V) puts it: 4.95 mV above 5 V R1 / (R1 + R2)
  // through 1 Mohm, half way through 10 kohm; an input the steps lost would stand 5 mV off.
  // The function's jumps are weighed into the steps over them (the old value for the share
  // of the step before the edge); the same square from an analog input the program sets (a
  // source) meets the rule on another path, where the group is brought to each edge's time
  // and only not settled. (Taken from the group's last point on either path, the edges
  // stood biased by the steps: 2.5 mV for the function, 5 mV for the source.)
  struct coupling {
    double r1, mean;
    bool defers, source;
  };
  for (const coupling c : {coupling{1e6, (5 * 1e6 + 0.5 * 1e4) / (1e6 + 1e4), true, false},
                           coupling{1e4, 2.75, false, false},
                           coupling{1e6, (5 * 1e6 + 0.5 * 1e4) / (1e6 + 1e4), true, true}}) {
    SCOPED_TRACE(c.r1);
    SCOPED_TRACE(c.source ? "source" : "function");
    const std::string input = c.source ? "ANALOG_INPUT(VIN, 0)\nALIAS(SQ, VIN)\n"
                                       : "CLOCK(CLK, 1000)\nNET_C(V5, CLK.VCC)\nNET_C(GND, CLK.GND)\n"
                                         "AFUNC(F, 1, \"if(A0>2.5,1,0)\")\nNET_C(CLK.Q, F.A0)\nALIAS(SQ, F.Q)\n";
    auto m = nltest::build_text(
        "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 4e-5)\n"
        "ANALOG_INPUT(V5, 5)\n" + input + "RES(R1, " + std::to_string(c.r1) + ")\n"
        "RES(R2, 10000)\nCAP(C1, 1e-5)\nNET_C(SQ, R1.1)\nNET_C(V5, R2.1)\nNET_C(R1.2, R2.2, C1.1)\n"
        "NET_C(C1.2, GND)\nALIAS(OUT, C1.1)\n");
    // Runs to t, the source toggled every half millisecond on the way (as the clock does).
    int half = 0;
    std::function<void(double)> run_to;
    if (c.source)
      run_to = [&](double t) {
        for (; (half + 1) * 0.5e-3 <= t + 1e-12; ++half) {
          m->run_to(seconds_to_ticks((half + 1) * 0.5e-3));
          nltest::set_param(*m, "VIN.IN", (half + 1) % 2 ? 1.0 : 0.0);
        }
      };
    if (run_to) run_to(1.5);  // 15 time constants
    else m->run_to(seconds_to_ticks(1.5));
    const std::uint64_t before = m->statistics().deferred_jumps;
    const probed_stretch run = probe_out(*m, 1.5, 2.0, run_to);  // 1000 edges
    const std::uint64_t deferred = m->statistics().deferred_jumps - before;
    if (c.defers) {
      EXPECT_GE(deferred, 800u);  // seven in eight
      EXPECT_LE(deferred, 7 * 1000u / 8 + 1);
    } else {
      EXPECT_EQ(deferred, 0u);
    }
    // The mean over whole periods, weighted by time.
    double area = 0;
    for (std::size_t i = 1; i < run.tr.size(); ++i)
      area += 0.5 * (run.tr[i].second + run.tr[i - 1].second) * ticks_to_seconds(run.tr[i].first - run.tr[i - 1].first);
    const double span = ticks_to_seconds(run.tr.back().first - run.tr.front().first);
    EXPECT_NEAR(area / span, c.mean, 2e-4);
  }
}

TEST(netlist_devices, third_step_after_a_short_first_reads_past_its_transient) {
  // A 2 kHz clock through 1 kohm onto 0.5 nF (0.5 us) and a gate input there, and on through
  // 10 kohm onto 1 uF (10 ms), at a board's step bounds (shortest step 40 us). Each edge's
  // first step ends at the gate's crossing, a few tenths of a microsecond in, so the third
  // step's Milne estimate would read the jump's own point through the fast transient on a
  // quadratic over points that short step apart (tens of tolerances, a rejection at every
  // edge); it takes the backward-Euler estimate of the points after the first step. The
  // slow node stays where tight bounds put it.
  const std::string body =
      "ANALOG_INPUT(V5, 5)\nCLOCK(CLK, 2000)\nNET_C(V5, CLK.VCC)\nNET_C(GND, CLK.GND)\n"
      "RES(R1, 1000)\nCAP(C1, 5e-10)\nRES(R2, 10000)\nCAP(C2, 1e-6)\nNET_C(CLK.Q, R1.1)\n"
      "NET_C(R1.2, C1.1, R2.1)\nNET_C(C1.2, GND)\nNET_C(R2.2, C2.1)\nNET_C(C2.2, GND)\nTTL_7406_GATE(G)\n"
      "NET_C(V5, G.VCC)\nNET_C(GND, G.GND)\nNET_C(R1.2, G.A)\nHINT(G.Y, NC)\nALIAS(OUT, C2.1)\n";
  auto board = nltest::build_text(
      "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 4e-5)\n" + body);
  auto tight = build(body);
  const probed_stretch b = probe_out(*board, 0.05, 0.1), t = probe_out(*tight, 0.05, 0.1);  // 200 edges
  EXPECT_EQ(b.rejected, 0u);  // one at every edge
  EXPECT_LE(b.steps, 1500);   // 1700 with the Milne estimate
  const auto [lo, hi, worst] = against_tight(b, t);
  EXPECT_GT(hi - lo, 0.07);  // the ripple of the slow node
  EXPECT_LT(worst, 1e-4 + 1e-4 * hi);  // within one step tolerance of the tight run
}

TEST(netlist_devices, groups_step_on_their_own) {
  // Two RC groups joined by a function: the quiet one rests, the driven one steps; a change
  // upstream reaches downstream at once.
  auto m = build("ANALOG_INPUT(V1, 0)\nRES(R1, 1000)\nCAP(C1, 1e-6)\nNET_C(V1, R1.1)\nNET_C(R1.2, C1.1)\n"
                 "NET_C(C1.2, GND)\nAFUNC(F, 1, \"2 * A0\")\nNET_C(F.A0, C1.1)\nRES(R2, 1000)\nCAP(C2, 1e-9)\n"
                 "NET_C(F.Q, R2.1)\nNET_C(R2.2, C2.1)\nNET_C(C2.2, GND)\n"
                 "ANALOG_INPUT(V3, 1)\nRES(R3, 1000)\nCAP(C3, 1e-6)\nNET_C(V3, R3.1)\nNET_C(R3.2, C3.1)\nNET_C(C3.2, GND)\n");
  EXPECT_EQ(m->engine()->group_count(), 3);
  m->run_to(seconds_to_ticks(20e-3));
  std::uint64_t steps = m->statistics().steps;
  param_cast<double>(m->find_param("V1.IN"))->set(1);
  m->run_to(seconds_to_ticks(21e-3));
  EXPECT_NEAR(m->net_voltage("C2.1"), 2 * m->net_voltage("C1.1"), 0.05);
  EXPECT_GT(m->net_voltage("C1.1"), 0.5);
  // The quiet third group took the longest steps (10 us) the whole time.
  EXPECT_LT(m->statistics().steps - steps, 3000u);
  EXPECT_NEAR(m->net_voltage("C3.1"), 1.0, 1e-3);
}

TEST(netlist_devices, function_of_two_groups_is_tested_along_each_groups_own_points) {
  // F reads an RC charged by a square wave and an RC resting at 1 V, which steps far less
  // often: the points it adds to F's held values lie far behind the driven group's. The
  // driven group's steps must follow its own input as they do when F's second input is the
  // 1 V source itself; read off F's held curve, every point from the resting group was a
  // bend that held the driven group at its shortest step.
  auto run = [](const char *second) {
    auto m = nltest::build_text(
        std::string("SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 4e-5)\n"
                    "ANALOG_INPUT(V5, 5)\nTTL_INPUT(I1, 0)\nNET_C(V5, I1.VCC)\nNET_C(GND, I1.GND)\nRES(R1, 10000)\n"
                    "CAP(C1, 1e-7)\nNET_C(I1, R1.1)\nNET_C(R1.2, C1.1)\nNET_C(C1.2, GND)\nANALOG_INPUT(V2, 1)\n"
                    "RES(R2, 1000)\nCAP(C2, 1e-8)\nNET_C(V2, R2.1)\nNET_C(R2.2, C2.1)\nNET_C(C2.2, GND)\n"
                    "AFUNC(F, 2, \"A0 * A1\")\nNET_C(F.A0, C1.1)\nNET_C(F.A1, ") +
        second + ")\nRES(R3, 1000)\nCAP(C3, 1e-8)\nNET_C(F.Q, R3.1)\nNET_C(R3.2, C3.1)\nNET_C(C3.2, GND)\n");
    auto *in = param_cast<bool>(m->find_param("I1.IN"));
    m->run_to(seconds_to_ticks(5e-3));
    const std::uint64_t steps = m->statistics().steps;
    for (int k = 1; k <= 20; ++k) {
      in->set(k % 2 != 0);
      m->run_to(seconds_to_ticks(5e-3 + k * 2e-3));
    }
    const std::uint64_t taken = m->statistics().steps - steps;
    m->run_to(seconds_to_ticks(60e-3));  // the last edge low: both RCs near 0 V
    EXPECT_NEAR(m->net_voltage("C3.1"), m->net_voltage("C1.1"), 1e-3) << second;
    return taken;
  };
  const std::uint64_t alone = run("V2"), with_group = run("C2.1");
  EXPECT_GT(alone, 200u);
  EXPECT_LT(with_group, alone + alone / 10);
}

TEST(netlist_devices, resistive_relay_is_solved_when_read) {
  // A square wave into an RC, copied across a frontier onto a divider (a group without
  // capacitors) that only a function reads, into a second RC. The divider is solved at the
  // second RC's step ends instead of stepping itself; a probe on the function's output makes
  // it step again, and both runs draw the same curve, jumps included.
  const std::string text =
      "ANALOG_INPUT(V5, 5)\nTTL_INPUT(I1, 0)\nNET_C(V5, I1.VCC)\nNET_C(GND, I1.GND)\nRES(R1, 10000)\n"
      "CAP(C1, 1e-8)\nNET_C(I1, R1.1)\nNET_C(R1.2, C1.1)\nNET_C(C1.2, GND)\nRES(RL, 1000)\nNET_C(C1.1, RL.1)\n"
      "RES(RD, 1000)\nNET_C(RL.2, RD.1)\nNET_C(RD.2, GND)\nAFUNC(F, 1, \"A0 * A0 / 5\")\nNET_C(RL.2, F.A0)\n"
      "OPTIMIZE_FRONTIER(RL.1, \"1e6\", 50)\n"
      "RES(R2, 1000)\nCAP(C2, 1e-7)\nNET_C(F.Q, R2.1)\nNET_C(R2.2, C2.1)\nNET_C(C2.2, GND)\nALIAS(OUT, C2.1)\n";
  auto run = [&](bool watch_function, std::uint64_t &steps) {
    auto m = build(text);
    std::vector<std::pair<netlist_time, double>> out, fq;
    m->engine()->add_probe(m->netlist().find_net("OUT"), &out);
    if (watch_function) m->engine()->add_probe(m->netlist().find_net("F.Q"), &fq);
    auto *in = param_cast<bool>(m->find_param("I1.IN"));
    for (int k = 1; k <= 8; ++k) {
      in->set(k % 2 != 0);
      m->run_to(seconds_to_ticks(k * 0.5e-3));
    }
    steps = m->statistics().steps;
    return out;
  };
  std::uint64_t steps_read = 0, steps_stepped = 0;
  const auto read = run(false, steps_read), stepped = run(true, steps_stepped);
  ASSERT_GT(stepped.size(), 10u);
  double worst = 0, hi = 0;
  for (const auto &[t, v] : read) {
    auto it = std::lower_bound(stepped.begin(), stepped.end(), t, [](const auto &p, netlist_time x) { return p.first < x; });
    if (it == stepped.begin() || it == stepped.end()) continue;
    const auto &a = *(it - 1), &b = *it;
    const double w = b.first > a.first ? static_cast<double>(t - a.first) / static_cast<double>(b.first - a.first) : 1.0;
    worst = std::max(worst, std::fabs(v - (a.second + w * (b.second - a.second))));
    hi = std::max(hi, v);
  }
  EXPECT_GT(hi, 0.5);  // the square wave got through
  EXPECT_LT(worst, 0.01 * hi);
  EXPECT_LT(steps_read, steps_stepped);
}

TEST(netlist_devices, function_of_a_function_output_passes_on_its_latest_value) {
  // F reads a node of the slow RC group and the output of G, which that group reads through
  // R3: the group's steps see G extrapolated to their ends, but what F passes on after one
  // of them is F at the committed node and G's latest value. The three probes share one
  // list, so it keeps the order of the changes; their ranges tell them apart.
  auto m = build("ANALOG_INPUT(V5, 5)\nTTL_INPUT(I1, 0)\nNET_C(V5, I1.VCC)\nNET_C(GND, I1.GND)\nRES(R1, 10000)\n"
                 "CAP(C1, 1e-9)\nNET_C(I1, R1.1)\nNET_C(R1.2, C1.1)\nNET_C(C1.2, GND)\nAFUNC(G, 1, \"100 + 3 * A0\")\n"
                 "NET_C(G.A0, C1.1)\nANALOG_INPUT(V2, 1)\nRES(R2, 10000)\nRES(R3, 10000)\nCAP(C2, 1e-7)\n"
                 "NET_C(V2, R2.1)\nNET_C(G.Q, R3.1)\nNET_C(R2.2, R3.2, C2.1)\nNET_C(C2.2, GND)\n"
                 "AFUNC(F, 2, \"1000 + A0 + A1\")\nNET_C(F.A0, C2.1)\nNET_C(F.A1, G.Q)\n");
  std::vector<std::pair<netlist_time, double>> changes;
  for (const char *net : {"F.Q", "G.Q", "C2.1"}) m->engine()->add_probe(m->netlist().find_net(net), &changes);
  auto *in = param_cast<bool>(m->find_param("I1.IN"));
  for (int k = 1; k <= 6; ++k) {
    in->set(k % 2 != 0);
    m->run_to(seconds_to_ticks(k * 50e-6));
  }
  double node = 0, g = 0;  // the node's (below 100 V) and G's (100 to 116 V) latest values
  int node_seen = 0, g_seen = 0, checked = 0;
  for (const auto &[t, v] : changes) {
    if (v < 100) {
      node = v;
      ++node_seen;
    } else if (v < 1000) {
      g = v;
      ++g_seen;
    } else if (node_seen > 0 && g_seen > 0) {
      EXPECT_NEAR(v, 1000 + node + g, 1e-9 * v) << "at " << t;
      ++checked;
    }
  }
  EXPECT_GT(node_seen, 20);
  EXPECT_GT(checked, 20);
}

TEST(netlist_devices, fixed_step_without_dynamic_ts) {
  machine m("t", nullptr, nullptr);
  parse_nl_text(m.setup(), "SOLVER(Solver, 48000)\nANALOG_INPUT(V1, 5)\nRES(R1, 1000)\nCAP(C1, 1e-6)\n"
                           "NET_C(V1, R1.1)\nNET_C(R1.2, C1.1)\nNET_C(C1.2, GND)\n");
  m.prepare();
  m.run_to(seconds_to_ticks(0.1));
  // 1/48000 s steps of 208,333 ticks; without an output callback the group is not pulled to
  // exactly 0.1 s, so it stops at its last whole step (4800 x 208,333 ticks).
  EXPECT_EQ(m.statistics().steps, 4800u);
  EXPECT_NEAR(m.net_voltage("C1.1"), 5.0, 1e-3);
}

TEST(netlist_devices, nl_logs_writes_one_file_per_net) {
  EXPECT_EQ(split_nl_logs("A:B, C  D"), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(sanitize_log_name("../etc/x y"), "_._etc_x_y");
  EXPECT_EQ(sanitize_log_name("IC20.A.fx-1"), "IC20.A.fx-1");
  std::remove("OUT.log");
  log_capture log;
  ::setenv("NL_LOGS", "OUT:NOSUCH", 1);
  {
    auto m = build("ANALOG_INPUT(V1, 5)\nRES(R1, 1000)\nCAP(C1, 1e-6)\nNET_C(V1, R1.1)\nNET_C(R1.2, C1.1)\n"
                   "NET_C(C1.2, GND)\nALIAS(OUT, C1.1)\n",
                   &log);
    ::unsetenv("NL_LOGS");
    m->run_to(seconds_to_ticks(1e-3));
  }  // the writer drains and joins here
  bool warned = false;
  for (const auto &l : log.lines) warned = warned || l.second == "NL_LOGS: net NOSUCH not found";
  EXPECT_TRUE(warned);
  std::FILE *f = std::fopen("OUT.log", "r");
  ASSERT_NE(f, nullptr);
  double t = 0, v = 0, last_t = -1, last_v = 0;
  int lines = 0;
  while (std::fscanf(f, "%lf %lf", &t, &v) == 2) {
    EXPECT_GE(t, last_t);
    last_t = t;
    last_v = v;
    ++lines;
  }
  std::fclose(f);
  EXPECT_GT(lines, 50);
  EXPECT_GT(last_t, 0.95e-3);
  EXPECT_NEAR(last_v, 5 * (1 - std::exp(-last_t / 1e-3)), 1e-3);

  // A digital net is logged at each change: a 1 kHz clock toggling every 0.5 ms.
  std::remove("CK.log");
  ::setenv("NL_LOGS", "CK", 1);
  {
    auto m = build("ANALOG_INPUT(V5, 5)\nCLOCK(CK, 1000)\nNET_C(V5, CK.VCC)\nNET_C(GND, CK.GND)\nTTL_7406_GATE(G)\n"
                   "NET_C(V5, G.VCC)\nNET_C(GND, G.GND)\nNET_C(CK, G.A)\nHINT(G.Y, NC)\n");
    ::unsetenv("NL_LOGS");
    m->run_to(seconds_to_ticks(2.2e-3));
  }
  f = std::fopen("CK.log", "r");
  ASSERT_NE(f, nullptr);
  std::vector<std::pair<double, double>> rec;
  while (std::fscanf(f, "%lf %lf", &t, &v) == 2) rec.push_back({t, v});
  std::fclose(f);
  ASSERT_EQ(rec.size(), 5u);  // the value at reset, then four toggles
  for (std::size_t i = 0; i < rec.size(); ++i) {
    EXPECT_NEAR(rec[i].first, 0.5e-3 * static_cast<double>(i), 1e-9);
    EXPECT_EQ(rec[i].second, i % 2 ? 1.0 : 0.0);
  }
}

TEST(netlist_devices, wrapper_sequence_on_the_board_head_fixture) {
  // The analog-circuit wrapper's order: machine "gv", solver library, board source, output
  // type, include, output device and link, prepare, parameters by full name, run.
  struct out_t {
    double v = 0;
    int calls = 0;
    static void fn(void *ctx, double v, netlist_time) {
      static_cast<out_t *>(ctx)->v = v;
      ++static_cast<out_t *>(ctx)->calls;
    }
  } out;
  for (bool reference : {false, true}) {
    static const plib::static_library::symbol k_symbols[] = {{"netlist_prepared", reinterpret_cast<void *>(&netlist_prepared)},
                                                             {"", nullptr}};
    static const plib::static_library::symbol k_empty[] = {{"", nullptr}};
    machine m("gv", nullptr, nullptr);
    m.set_static_solver_library(std::make_unique<plib::static_library>(reference ? k_empty : k_symbols));
    EXPECT_EQ(m.reference_path(), reference);
    m.setup().local_source("zektor", [](builder &b) {
      load_nl_file(b, std::string(VLD_SOURCE_DIR) + "/tests/netlist/fixtures/zektor_head.nl");
    });
    m.register_analog_callback_type("GVOUT", 1e-9, &out_t::fn, &out);
    m.setup().include("zektor");
    m.setup().register_dev("GVOUT", "GVOUT");
    m.setup().link("GVOUT.IN", "OUTPUT");
    m.prepare();
    auto *fire = param_cast<bool>(m.find_param("I_LO_D1.IN"));
    auto *psg = param_cast<double>(m.find_param("R_PSG_1.R"));
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(psg, nullptr);
    EXPECT_EQ(param_cast<bool>(m.find_param("R_PSG_1.R")), nullptr);  // wrong kind: left unbound
    // Sample at 22050 Hz; the fireball bit raises the amplifier's bias through R_BIAS, then
    // the sound generator's first resistor opens.
    double before = 0, after = 0, last = 0;
    int calls0 = out.calls;
    for (int s = 1; s <= 2205; ++s) {
      if (s == 1000) fire->set(true);
      if (s == 1500) psg->set(557.7e6);
      m.run_to(seconds_to_ticks(s / 22050.0));
      if (s == 999) before = out.v;
      if (s == 1400) after = out.v;
    }
    last = out.v;
    // Output = 19.2 x Iabc x V(pin 2) into 33 kOhm; Iabc from the input's level through
    // R_BIAS + RIABC to -12 V; V(pin 2) is the sound-generator junction, loaded by R10 and
    // by the amplifier's 26 kOhm input resistor to pin 3 (GND).
    auto level = [](double v, double r) { return v * 4.7e6 / (4.7e6 + r) + (-12) * r / (4.7e6 + r); };
    auto expect = [&](double lv, double vpsg) { return 19.2 * ((lv + 12) / (4.7e6 + 1)) * vpsg * 33e3; };
    const double load = 680.0 * 26000 / (680 + 26000);
    const double psg3 = 5.0 * load / (load + 1000.0 / 3), psg2 = 5.0 * load / (load + 500.0);
    EXPECT_NEAR(before, expect(level(0.1, 10), psg3), 1e-3);
    EXPECT_NEAR(after, expect(level(4.6, 130), psg3), 1e-3);
    EXPECT_NEAR(last, expect(level(4.6, 130), psg2), 1e-3);
    EXPECT_GE(out.calls - calls0, 2);
  }
}

TEST(netlist_devices, amplifier_in_its_linear_range_takes_one_factorisation_per_step) {
  // A 2 kHz square, divided to about 0.1 V and rounded by 45 us, into a -10 stage on an
  // LM324 about 6 V: after each edge the output slews at up to 20 kV/s and the input
  // stage's difference moves by tenths of a millivolt per step, but a few millivolts from
  // balance its tanh is straight, so its companion needs no second factorisation (1.4 per
  // step when the difference's move counted as a junction's). The stage still amplifies
  // its input by -10 / (1 + 11 / A), A = 1e5, once the edge has passed.
  auto m = nltest::build_text(
      "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 2e-5)\n"
      "ANALOG_INPUT(V12, 12)\nANALOG_INPUT(V5, 5)\nANALOG_INPUT(V6, 6)\nCLOCK(CLK, 2000)\n"
      "NET_C(V5, CLK.VCC)\nNET_C(GND, CLK.GND)\nRES(RA, \"((49) * 1e3)\")\nRES(RB, \"((1) * 1e3)\")\n"
      "CAP(CR, \"((50) * 1e-9)\")\nRES(RI, \"((10) * 1e3)\")\nRES(RF, \"((100) * 1e3)\")\nLM324_DIP(U1)\n"
      "NET_C(CLK.Q, RA.1)\nNET_C(RA.2, RB.1, CR.1)\nNET_C(RB.2, CR.2, V6)\nNET_C(CR.1, RI.1)\n"
      "NET_C(V12, U1.4)\nNET_C(GND, U1.11)\nNET_C(RI.2, RF.1, U1.2)\nNET_C(RF.2, U1.1)\nNET_C(V6, U1.3)\n"
      "NET_C(GND, U1.5, U1.6, U1.10, U1.9, U1.12, U1.13)\nALIAS(IN, CR.1)\nALIAS(OUT, U1.1)\n");
  std::vector<std::pair<netlist_time, double>> in;
  m->run_to(seconds_to_ticks(0.02));
  m->engine()->add_probe(m->netlist().find_net("IN"), &in);
  const probed_stretch run = probe_out(*m, 0.02, 0.04);  // 80 edges
  EXPECT_LT(run.factorisations_per_step, 1.25);
  EXPECT_EQ(run.rejected, 0u);
  ASSERT_EQ(in.size(), run.tr.size());
  const double gain = -10 / (1 + 11 / 1e5);
  double worst = 0, lo = 1e9, hi = -1e9;
  for (std::size_t k = 0; k < in.size(); ++k) {
    // The last fifth of each half period: the input has settled within 1 %, and the
    // output lags it by 0.3 mV at most (the amplifier's bandwidth).
    const double phase = std::fmod(ticks_to_seconds(in[k].first) - 0.02, 0.25e-3);
    if (phase < 0.2e-3) continue;
    worst = std::max(worst, std::fabs(run.tr[k].second - 6 - gain * (in[k].second - 6)));
    lo = std::min(lo, run.tr[k].second);
    hi = std::max(hi, run.tr[k].second);
  }
  EXPECT_LT(worst, 5e-4);
  EXPECT_GT(hi - lo, 0.75);  // both halves seen
}

TEST(netlist_devices, switched_sign_stage_converges_at_each_edge) {
  // A sign switch on a TL082 (Space Fury's noise switches): a MOSFET on a square wave grounds
  // the + input, turning a follower of 5 V into an inverter of it, so every edge swings the
  // output 10 V within one step. Newton must land on the other side without throwing the
  // internal node from rail to rail until it gives up, and the switch's gate (outside the
  // group) needs no limiting.
  auto m = nltest::build_text(
      "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 4e-5)\n"
      "ANALOG_INPUT(V12, 12)\nANALOG_INPUT(VM12, -12)\nANALOG_INPUT(VENV, 5)\nCLOCK(CLK, 2000)\n"
      "NET_C(V12, CLK.VCC)\nNET_C(GND, CLK.GND)\nMOSFET(Q, \"NMOS(VTO=1 KP=1e-3 CAPMOD=0)\")\n"
      "RES(RP, \"((10) * 1e3)\")\nRES(RI, \"((10) * 1e3)\")\nRES(RF, \"((10) * 1e3)\")\nTL082_DIP(U1)\n"
      "NET_C(V12, U1.8)\nNET_C(VM12, U1.4)\nNET_C(VENV, RP.1, RI.1)\nNET_C(RP.2, U1.3, Q.D)\n"
      "NET_C(Q.G, CLK.Q)\nNET_C(Q.S, GND)\nNET_C(RI.2, RF.1, U1.2)\nNET_C(RF.2, U1.1)\n"
      "NET_C(GND, U1.5, U1.6)\nALIAS(OUT, U1.1)\n");
  const probed_stretch run = probe_out(*m, 0.05, 0.1);  // 200 edges
  const auto &tr = run.tr;
  // Newton iterations per edge (200 edges): a node thrown from rail to rail runs each solve
  // to its iteration limit. Counted per edge, not per step: a step control that takes fewer
  // of the easy steps between edges must not read as slower convergence at them.
  EXPECT_LT(run.newton_per_step * run.steps / 200, 34.0);
  EXPECT_LT(run.rejected, 20u);
  // Settled in the second half of each half period: a follower at +5 V and an inverter at
  // -5 V lifted by the switch's 91 ohm against 10 kohm (-4.906 V).
  double lo = 1e9, hi = -1e9;
  for (auto [t, v] : tr) {
    const double phase = std::fmod(ticks_to_seconds(t) - 0.05, 0.25e-3);
    if (phase < 0.15e-3 || phase > 0.24e-3) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_NEAR(hi, 5.0, 0.005);
  EXPECT_NEAR(lo, -4.906, 0.005);
}

TEST(netlist_devices, square_wave_edges_settle_from_the_last_like_edge) {
  // Space Fury's shoot shaper: a +-11.1 V square (a function of a 1 kHz clock) through
  // 10 kohm onto a clamp diode to ground and a pump diode into 1 uF with a 100 kohm leak.
  // At each edge one diode switches off and the other on while the capacitor is held: six
  // or seven Newton iterations from the state before the edge. The edge of the same
  // direction before met the same jump, and the settle goes on from where that one ended;
  // the steps of the restart after it start from that one's restart's moves.
  auto m = nltest::build_text(
      "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 4e-5)\n"
      "ANALOG_INPUT(V5, 5)\nCLOCK(CLK, 1000)\nNET_C(V5, CLK.VCC)\nNET_C(GND, CLK.GND)\n"
      "AFUNC(F, 1, \"if(A0>2.5,11.1,-11.1)\")\nNET_C(CLK.Q, F.A0)\nRES(R1, 10000)\n"
      "DIODE(D1, \"1N914\")\nDIODE(D2, \"1N914\")\nCAP(C1, 1e-6)\nRES(R2, 100000)\n"
      "NET_C(F.Q, R1.1)\nNET_C(R1.2, D1.K, D2.A)\nNET_C(D1.A, GND)\nNET_C(D2.K, C1.1, R2.1)\n"
      "NET_C(C1.2, R2.2, GND)\nALIAS(OUT, C1.1)\n");
  const probed_stretch run = probe_out(*m, 0.5, 0.55);  // 100 edges
  // The settle's two factorisations and about five over the restart's four steps per edge
  // (10 when each step started from the one before, 14.5 when each settle started from the
  // state before its edge too).
  EXPECT_LE(run.factorisations_per_step * run.steps / 100, 7.5);
  EXPECT_EQ(run.rejected, 0u);
  // The capacitor pumps to where the half period's charge through R1 and D2 (0.5 V at
  // 0.17 mA) meets the leak: 5 (11.1 - 0.5 - V) = V, 8.83 V, with 44 mV of ripple.
  double lo = 1e9, hi = -1e9;
  for (auto [t, v] : run.tr) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_NEAR(0.5 * (lo + hi), 8.83, 0.02);
  EXPECT_NEAR(hi - lo, 0.044, 0.005);
}

TEST(netlist_devices, junctions_off_keep_their_companion) {
  // A common-emitter stage (2N3904, 1 kohm in the emitter, 4.7 kohm to 12 V) on a 0.1 V
  // square rounded by 50 us, its collector clamped by a diode to 9.5 V: the collector swings
  // about half a volt with every edge, the collector junction six volts in reverse and the
  // clamp 1.3 to 1.7 V. There the diode's law is gmin's line (its exponential's slope below
  // 1e-15 S) and the collector current is linear in vbc, so neither move asks for another
  // factorisation (2.06 per step when they counted as junction moves; what is left is vbe's
  // move at the edges).
  auto m = nltest::build_text(
      "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 2e-5)\n"
      "ANALOG_INPUT(V12, 12)\nANALOG_INPUT(V15, 9.5)\nANALOG_INPUT(V5, 5)\nANALOG_INPUT(VB, 1.5)\n"
      "CLOCK(CLK, 2000)\nNET_C(V5, CLK.VCC)\nNET_C(GND, CLK.GND)\nRES(RA, 49000)\nRES(RB, 1000)\n"
      "CAP(CR, 50e-9)\nQBJT_EB(Q1, \"2N3904\")\nRES(RE, 1000)\nRES(RC, 4700)\nDIODE(D1, \"1N914\")\n"
      "NET_C(CLK.Q, RA.1)\nNET_C(RA.2, RB.1, CR.1, Q1.B)\nNET_C(RB.2, CR.2, VB)\nNET_C(Q1.E, RE.1)\n"
      "NET_C(RE.2, GND)\nNET_C(Q1.C, RC.1, D1.A)\nNET_C(RC.2, V12)\nNET_C(D1.K, V15)\n"
      "ALIAS(IN, Q1.B)\nALIAS(OUT, Q1.C)\n");
  std::vector<std::pair<netlist_time, double>> in;
  m->run_to(seconds_to_ticks(0.02));
  m->engine()->add_probe(m->netlist().find_net("IN"), &in);
  const probed_stretch run = probe_out(*m, 0.02, 0.04);  // 80 edges
  EXPECT_LT(run.factorisations_per_step, 1.6);
  EXPECT_EQ(run.rejected, 0u);
  ASSERT_EQ(in.size(), run.tr.size());
  // The stage's gain: -RC / (RE + re), re = Vt / Ic at about 0.83 mA (31 ohm), -4.56.
  double in_lo = 1e9, in_hi = -1e9, lo = 1e9, hi = -1e9;
  for (std::size_t k = 0; k < in.size(); ++k) {
    in_lo = std::min(in_lo, in[k].second);
    in_hi = std::max(in_hi, in[k].second);
    lo = std::min(lo, run.tr[k].second);
    hi = std::max(hi, run.tr[k].second);
  }
  EXPECT_NEAR((hi - lo) / (in_hi - in_lo), 4.56, 0.1);
}

// A MOSFET switch (VTO -1) with its gate on a fixed level at the far end of 10 kohm from a
// clock on a 1 V supply (about half a volt high), rounded by 1 kohm and cap; its drain
// loaded by load ohm (0: none). OUT (the drain) and IN probed from one time to another.
static probed_stretch mosfet_switch(double gate, int clock_hz, double cap, double load, double from, double to,
                                    std::vector<std::pair<netlist_time, double>> &in) {
  char r2[96] = "";
  if (load > 0) std::snprintf(r2, sizeof r2, "RES(R2, %g)\nNET_C(Q1.D, R2.1)\nNET_C(R2.2, GND)\n", load);
  char text[1024];
  std::snprintf(text, sizeof text,
                "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 2e-5)\n"
                "ANALOG_INPUT(VG, %g)\nANALOG_INPUT(V1, 1)\nCLOCK(CLK, %d)\nNET_C(V1, CLK.VCC)\nNET_C(GND, CLK.GND)\n"
                "RES(RA, 1000)\nCAP(CA, %g)\nRES(R1, 10000)\nMOSFET(Q1, \"NMOS(VTO=-1 CAPMOD=0)\")\n"
                "NET_C(CLK.Q, RA.1)\nNET_C(RA.2, CA.1, R1.1)\nNET_C(CA.2, GND)\nNET_C(R1.2, Q1.D)\n"
                "NET_C(Q1.S, GND)\nNET_C(Q1.G, VG)\nALIAS(IN, RA.2)\nALIAS(OUT, Q1.D)\n%s",
                gate, clock_hz, cap, r2);
  auto m = nltest::build_text(text);
  m->run_to(seconds_to_ticks(from));
  m->engine()->add_probe(m->netlist().find_net("IN"), &in);
  return probe_out(*m, from, to);
}

TEST(netlist_devices, mosfet_switch_off_keeps_its_companion) {
  // Held off (gate at -5 V), its drain loaded by 100 kohm, the input rounded by 50 us: the
  // drain swings with the input while the gate stays below threshold from both ends, where
  // the square law is 0, so the switch needs no second factorisation at any step (2.1 per
  // step when its moves counted as a junction's), and passes nothing: the drain is the
  // 100 kohm divider of the input.
  std::vector<std::pair<netlist_time, double>> in;
  const probed_stretch run = mosfet_switch(-5, 2000, 50e-9, 1e5, 0.02, 0.04, in);  // 80 edges
  EXPECT_LT(run.factorisations_per_step, 1.1);
  ASSERT_EQ(in.size(), run.tr.size());
  double worst = 0, top = 0;
  for (std::size_t k = 0; k < in.size(); ++k) {
    worst = std::max(worst, std::fabs(run.tr[k].second - in[k].second * 100.0 / 110.0));
    top = std::max(top, in[k].second);
  }
  EXPECT_LT(worst, 1e-6);
  EXPECT_GT(top, 0.5);  // the input swings
}

TEST(netlist_devices, mosfet_switch_keeps_its_companion_through_small_moves) {
  // Held on (gate at 5 V: 6 V of overdrive), the 50 Hz input rounded by 2 ms: the drain
  // moves by millivolts per step. The square law bends by kp at most, so a move of a few
  // millivolts from the companion's point errs by less than the junctions' bypass admits:
  // 1.8 factorisations per step (2.0 when its moves counted as a junction's). The drain
  // still lies on the law at every step: (IN - v) / 10 kohm = kp (6 v - v^2 / 2), kp = 2e-5.
  std::vector<std::pair<netlist_time, double>> in;
  const probed_stretch run = mosfet_switch(5, 50, 2e-6, 0, 0.1, 0.2, in);  // 10 edges
  EXPECT_LT(run.factorisations_per_step, 1.9);
  ASSERT_EQ(in.size(), run.tr.size());
  double worst = 0, top = 0;
  for (std::size_t k = 0; k < in.size(); ++k) {
    const double x = in[k].second, v = (2.2 - std::sqrt(4.84 - 0.4 * x)) / 0.2;
    worst = std::max(worst, std::fabs(run.tr[k].second - v));
    top = std::max(top, x);
  }
  EXPECT_LT(worst, 2e-5);
  EXPECT_GT(top, 0.5);
}
