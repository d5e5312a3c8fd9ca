// The logic side of the circuit simulator: package truth tables, flip-flops, counters,
// one-shots, clocks, the 555 and the noise sources, the A/D and D/A proxies of each family,
// and the timing figures the boards rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <complex>
#include <map>
#include <numbers>

#include "netlist/analog/engine.h"
#include "netlist/runtime/machine.h"
#include "netlist/nl_test_util.h"

using namespace netlist;
using nltest::log_capture;

namespace {

using trace = std::vector<std::pair<netlist_time, double>>;

const char *k_board = "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 2e-5)\n";
const char *k_rails = "ANALOG_INPUT(V5, 5)\nANALOG_INPUT(V12, 12)\n";

std::unique_ptr<machine> build(const std::string &text, log_capture *log = nullptr) {
  return nltest::build_text(std::string(k_board) + k_rails + text, log);
}

void set(machine &m, const std::string &name, double v) { nltest::set_param(m, name, v); }

// A 7408 gate reading net at pin 1: a logic input that keeps the net digital.
std::string gate_load(const std::string &net) {
  return "TTL_7408_DIP(LOAD)\nNET_C(V5, LOAD.14)\nNET_C(GND, LOAD.7, LOAD.2, LOAD.4, LOAD.5, LOAD.9, LOAD.10, LOAD.12, "
         "LOAD.13)\nNET_C(" + net + ", LOAD.1)\n";
}

// Times at which a digital net changed (after reset), and the value it took.
trace watch(machine &m, const std::string &net, trace &out) {
  m.engine()->add_probe(m.netlist().find_net(net), &out);
  return out;
}

std::vector<netlist_time> rises(const trace &tr) {
  std::vector<netlist_time> r;
  for (std::size_t i = 1; i < tr.size(); ++i)
    if (tr[i].second > 0.5 && tr[i - 1].second < 0.5) r.push_back(tr[i].first);
  return r;
}

// Crossings of an analog probe through a level, rising or falling.
std::vector<double> crossings(const trace &tr, double level, bool rising) {
  std::vector<double> r;
  for (std::size_t i = 1; i < tr.size(); ++i) {
    double a = tr[i - 1].second - level, b = tr[i].second - level;
    if (rising ? (a < 0 && b >= 0) : (a > 0 && b <= 0)) {
      double t0 = ticks_to_seconds(tr[i - 1].first), t1 = ticks_to_seconds(tr[i].first);
      r.push_back(a == b ? t1 : t0 + (t1 - t0) * a / (a - b));
    }
  }
  return r;
}

}  // namespace

// Every unit of every gate package, driven from TTL inputs on digital nets: the output for
// every input combination. Open-collector outputs read 1 on a digital net when released.
TEST(netlist_mixed, truth_tables_of_every_package) {
  struct unit {
    int a, b, y;  // b = 0: one input
  };
  const std::vector<unit> quad = {{1, 2, 3}, {4, 5, 6}, {9, 10, 8}, {12, 13, 11}};
  const std::vector<unit> quad4011 = {{1, 2, 3}, {5, 6, 4}, {8, 9, 10}, {12, 13, 11}};
  const std::vector<unit> hex = {{1, 0, 2}, {3, 0, 4}, {5, 0, 6}, {9, 0, 8}, {11, 0, 10}, {13, 0, 12}};
  struct package {
    const char *type;
    std::vector<unit> units;
    int (*fn)(int, int);
  } packages[] = {
      {"TTL_7400_DIP", quad, [](int a, int b) { return !(a && b) ? 1 : 0; }},
      {"TTL_7408_DIP", quad, [](int a, int b) { return a && b ? 1 : 0; }},
      {"TTL_7406_DIP", hex, [](int a, int) { return !a ? 1 : 0; }},
      {"TTL_7416_DIP", hex, [](int a, int) { return !a ? 1 : 0; }},
      {"TTL_7407_DIP", hex, [](int a, int) { return a; }},
      {"CD4011_DIP", quad4011, [](int a, int b) { return !(a && b) ? 1 : 0; }},
      {"CD4069_DIP", hex, [](int a, int) { return !a ? 1 : 0; }},
  };
  for (const auto &p : packages) {
    std::string nl = std::string(p.type) + "(U)\nNET_C(V5, U.14)\nNET_C(GND, U.7)\n";
    for (const auto &u : p.units)
      for (int pin : {u.a, u.b})
        if (pin) {
          std::string n = "I" + std::to_string(pin);
          nl += "TTL_INPUT(" + n + ", 0)\nNET_C(V5, " + n + ".VCC)\nNET_C(GND, " + n + ".GND)\nNET_C(" + n + ", U." +
                std::to_string(pin) + ")\n";
        }
    auto m = build(nl);
    netlist_time t = 0;
    for (const auto &u : p.units)
      for (int combo = 0; combo < (u.b ? 4 : 2); ++combo) {
        const int a = combo & 1, b = (combo >> 1) & 1;
        set(*m, "I" + std::to_string(u.a) + ".IN", a);
        if (u.b) set(*m, "I" + std::to_string(u.b) + ".IN", b);
        m->run_to(t += seconds_to_ticks(1e-6));
        EXPECT_EQ(m->net_logic("U." + std::to_string(u.y)), p.fn(a, b))
            << p.type << " pin " << u.y << " inputs " << a << b;
      }
  }
  // The single open-collector inverter.
  auto g = build("TTL_7406_GATE(G)\nTTL_INPUT(I, 0)\nNET_C(V5, G.VCC, I.VCC)\nNET_C(GND, G.GND, I.GND)\nNET_C(I, G.A)\n"
                 "TTL_7408_DIP(U)\nNET_C(V5, U.14)\nNET_C(GND, U.7, U.2, U.4, U.5, U.9, U.10, U.12, U.13)\nNET_C(G.Y, U.1)\n");
  EXPECT_EQ(g->net_logic("G.Y"), 1);
  set(*g, "I.IN", 1);
  g->run_to(seconds_to_ticks(1e-6));
  EXPECT_EQ(g->net_logic("G.Y"), 0);
}

// The divide-by-3 of two 7474 halves and an AND gate: (QA, QB) 00 -> 10 -> 01 -> 00, and
// the unused state 11 -> 01. A second package chained as divide-by-2 and divide-by-4.
TEST(netlist_mixed, flip_flop_divider_sequences) {
  auto m = build(
      "TTL_7474_DIP(F)\nTTL_7408_DIP(G)\nNET_C(V5, F.14, G.14)\nNET_C(GND, F.7, G.7, G.4, G.5, G.9, G.10, G.12, G.13)\n"
      "TTL_INPUT(CLK, 0)\nTTL_INPUT(PRE, 1)\nTTL_INPUT(CLR, 1)\nNET_C(V5, CLK.VCC, PRE.VCC, CLR.VCC)\n"
      "NET_C(GND, CLK.GND, PRE.GND, CLR.GND)\nNET_C(CLK, F.3, F.11)\nNET_C(PRE, F.4, F.10)\nNET_C(CLR, F.1, F.13)\n"
      "NET_C(F.6, G.1)\nNET_C(F.8, G.2)\nNET_C(G.3, F.2)\nNET_C(F.5, F.12)\nALIAS(QA, F.5)\nALIAS(QB, F.9)\n");
  netlist_time t = 0;
  auto step = [&](const char *name, int v) {
    set(*m, name, v);
    m->run_to(t += seconds_to_ticks(1e-6));
  };
  auto state = [&]() { return std::to_string(m->net_logic("QA")) + std::to_string(m->net_logic("QB")); };
  EXPECT_EQ(state(), "00");
  const char *seq[] = {"10", "01", "00", "10"};
  for (const char *s : seq) {
    step("CLK.IN", 1);
    EXPECT_EQ(state(), s);
    step("CLK.IN", 0);
    EXPECT_EQ(state(), s);  // falling edges do nothing
  }
  step("PRE.IN", 0);
  EXPECT_EQ(state(), "11");
  step("CLR.IN", 0);  // both asynchronous inputs low: Q and QQ high
  EXPECT_EQ(state(), "11");
  EXPECT_EQ(m->net_logic("F.6"), 1);
  step("CLR.IN", 1);
  step("PRE.IN", 1);
  step("CLK.IN", 1);
  EXPECT_EQ(state(), "01");

  // Ripple chain from a 10 kHz clock: QA at 5 kHz, QB at 2.5 kHz.
  auto c = build("TTL_7474_DIP(F)\nCLOCK(CK, 10000)\nNET_C(V5, F.14, F.1, F.4, F.13, F.10, CK.VCC)\n"
                 "NET_C(GND, F.7, CK.GND)\nNET_C(CK, F.3)\nNET_C(F.6, F.2, F.11)\nNET_C(F.8, F.12)\n");
  trace qa, qb;
  watch(*c, "F.5", qa);
  watch(*c, "F.9", qb);
  c->reset();
  c->run_to(seconds_to_ticks(0.01));
  EXPECT_EQ(rises(qa).size(), 50u);
  EXPECT_EQ(rises(qb).size(), 25u);
}

// The 4024 advances on falling clock edges while RST is low, clears while RST is high, and
// all seven outputs change together, 100 ns after the edge.
TEST(netlist_mixed, counter_counts_falling_edges_and_clears) {
  auto m = build("CD4024_DIP(C)\nTTL_INPUT(CLK, 0)\nTTL_INPUT(RST, 0)\nNET_C(V12, C.14, CLK.VCC, RST.VCC)\n"
                 "NET_C(GND, C.7, CLK.GND, RST.GND)\nNET_C(CLK, C.1)\nNET_C(RST, C.2)\n"
                 "HINT(C.12, NC)\nHINT(C.11, NC)\nHINT(C.9, NC)\nHINT(C.6, NC)\nHINT(C.5, NC)\nHINT(C.4, NC)\nHINT(C.3, NC)\n");
  const int pins[7] = {12, 11, 9, 6, 5, 4, 3};
  auto count = [&]() {
    int c = 0;
    for (int i = 0; i < 7; ++i) c |= m->net_logic("C." + std::to_string(pins[i])) << i;
    return c;
  };
  netlist_time t = 0;
  auto step = [&](const char *name, int v) {
    set(*m, name, v);
    m->run_to(t += seconds_to_ticks(1e-6));
  };
  for (int k = 1; k <= 63; ++k) {
    step("CLK.IN", 1);
    EXPECT_EQ(count(), k - 1);
    step("CLK.IN", 0);
    EXPECT_EQ(count(), k);
  }
  // 63 -> 64 changes all seven outputs in one event, 1000 ticks after the input changes.
  set(*m, "CLK.IN", 1);
  m->run_to(t += 100);
  set(*m, "CLK.IN", 0);
  const netlist_time edge = t + 10;  // TTL_INPUT delay
  m->run_to(edge + 999);
  EXPECT_EQ(count(), 63);
  m->run_to(edge + 1000);
  EXPECT_EQ(count(), 64);
  step("RST.IN", 1);
  EXPECT_EQ(count(), 0);
  step("CLK.IN", 1);
  step("CLK.IN", 0);
  EXPECT_EQ(count(), 0);  // held clear while RST is high
  step("RST.IN", 0);
  step("CLK.IN", 1);
  step("CLK.IN", 0);
  EXPECT_EQ(count(), 1);
}

// 74123 with 47 kOhm and 1 uF: pulses of 0.28 R C = 13.2 ms; a retrigger extends, CLRQ low
// ends at once; a rising CLRQ with A low and B high fires; A on GND fires once at reset.
TEST(netlist_mixed, one_shot_widths_retrigger_clear_and_power_on) {
  const char *base =
      "TTL_74123_DIP(U)\nRES(R1, \"((47) * 1e3)\")\nCAP(C1, \"((1) * 1e-6)\")\nNET_C(V5, U.16, R1.1)\nNET_C(GND, U.8)\n"
      "NET_C(R1.2, U.15, C1.1)\nNET_C(C1.2, U.14)\nNET_C(GND, U.9, U.11, U.6, U.7)\nNET_C(V5, U.10)\nHINT(U.12, NC)\n"
      "HINT(U.5, NC)\nTTL_INPUT(A, 1)\nTTL_INPUT(B, 1)\nTTL_INPUT(CLR, 1)\nNET_C(V5, A.VCC, B.VCC, CLR.VCC)\n"
      "NET_C(GND, A.GND, B.GND, CLR.GND)\nNET_C(A, U.1)\nNET_C(B, U.2)\nNET_C(CLR, U.3)\nHINT(U.4, NC)\n";
  const double width = 0.28 * 47e3 * 1e-6;
  auto run = [&](const std::vector<std::tuple<double, const char *, int>> &script, double until) {
    auto m = build(base);
    trace q;
    watch(*m, "U.13", q);
    m->reset();
    for (auto [t, name, v] : script) {
      m->run_to(seconds_to_ticks(t));
      set(*m, name, v);
    }
    m->run_to(seconds_to_ticks(until));
    return q;
  };
  auto pulses = [](const trace &q) {
    std::vector<std::pair<double, double>> p;
    for (std::size_t i = 1; i < q.size(); ++i)
      if (q[i].second > 0.5 && q[i - 1].second < 0.5) p.push_back({ticks_to_seconds(q[i].first), -1});
      else if (q[i].second < 0.5 && q[i - 1].second > 0.5 && !p.empty()) p.back().second = ticks_to_seconds(q[i].first);
    return p;
  };
  // No trigger at reset with A high. A falls at 5 ms: one pulse (the capacitor is full, so
  // the discharge before the timing adds a few tens of microseconds).
  auto p = pulses(run({{0.005, "A.IN", 0}}, 0.05));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0].first, 0.005, 1e-6);
  EXPECT_NEAR(p[0].second - p[0].first, width, 0.05 * width);
  std::printf("74123 width %.4f ms (0.28 R C = %.4f ms)\n", 1e3 * (p[0].second - p[0].first), 1e3 * width);
  // Retrigger 6 ms into the pulse: it ends about one width after the retrigger.
  p = pulses(run({{0.005, "A.IN", 0}, {0.011, "A.IN", 1}, {0.011001, "A.IN", 0}}, 0.05));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0].second - 0.011, width, 0.05 * width);
  // CLRQ low 4 ms into the pulse ends it at once (20 ns after the input).
  p = pulses(run({{0.005, "A.IN", 0}, {0.009, "CLR.IN", 0}}, 0.05));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0].second, 0.009 + 21e-9, 1e-9);  // 1 ns input delay, 20 ns device delay
  // A rising CLRQ with A low and B high fires.
  p = pulses(run({{0.001, "CLR.IN", 0}, {0.002, "A.IN", 0}, {0.005, "CLR.IN", 1}}, 0.05));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0].first, 0.005, 1e-6);
  // A on GND: the power-on pulse from t = 0, once.
  auto m = build(std::string(base) + "");
  (void)m;
  auto pm = std::make_unique<machine>("t", nullptr, nullptr);
  std::string text = std::string(k_board) + k_rails + base;
  text.replace(text.find("NET_C(A, U.1)"), 13, "NET_C(GND, U.1)\nHINT(A.Q, NC)");
  parse_nl_text(pm->setup(), text);
  pm->prepare();
  trace q;
  watch(*pm, "U.13", q);
  pm->reset();
  EXPECT_EQ(pm->net_logic("U.13"), 1);
  pm->run_to(seconds_to_ticks(0.1));
  ASSERT_EQ(q.size(), 2u);
  EXPECT_NEAR(ticks_to_seconds(q[1].first), width, 0.05 * width);
}

// CLOCK at 218.01 Hz: low at reset, toggles every 22,934,728 ticks exactly.
TEST(netlist_mixed, clock_half_period_in_ticks) {
  auto m = build("CLOCK(CK, 218.01)\nNET_C(V5, CK.VCC)\nNET_C(GND, CK.GND)\n" + gate_load("CK"));
  trace tr;
  watch(*m, "CK", tr);
  m->reset();
  m->run_to(seconds_to_ticks(0.05));
  ASSERT_GE(tr.size(), 5u);
  EXPECT_EQ(tr[0].second, 0.0);
  for (std::size_t i = 1; i < tr.size(); ++i) {
    EXPECT_EQ(tr[i].first, static_cast<netlist_time>(i) * 22934728);
    EXPECT_EQ(tr[i].second, i % 2 ? 1.0 : 0.0);
  }
}

// TTL_INPUT on a digital net: its value at reset without an event, then each change of IN
// 10 ticks after the set.
TEST(netlist_mixed, ttl_input_changes_ten_ticks_after_in) {
  auto m = build("TTL_INPUT(I, 1)\nNET_C(V5, I.VCC)\nNET_C(GND, I.GND)\n" + gate_load("I"));
  trace tr;
  watch(*m, "I", tr);
  m->reset();
  ASSERT_EQ(tr.size(), 1u);
  EXPECT_EQ(tr[0], (std::pair<netlist_time, double>{0, 1.0}));
  m->run_to(12345);
  set(*m, "I.IN", 0);
  m->run_to(12345 + 9);
  EXPECT_EQ(m->net_logic("I"), 1);
  m->run_to(20000);
  ASSERT_EQ(tr.size(), 2u);
  EXPECT_EQ(tr[1], (std::pair<netlist_time, double>{12355, 0.0}));
}

// VARCLOCK: the interval is FUNC of the inputs at each toggle; a change of the input never
// moves a toggle already scheduled. TORP1CLK at A0 = 1 V: 984,394 ticks.
TEST(netlist_mixed, varclock_intervals_and_pending_toggle) {
  auto m = build("ANALOG_INPUT(VC, 1)\nVARCLOCK(VC1, 1, \"max(0.000001,min(0.1,(0.00000342725*A0*A0*A0) + "
                 "(0.000000183693*A0*A0) + (0.000079091*A0) + 0.0000157375))\")\nNET_C(VC, VC1.A0)\nNET_C(V5, VC1.VCC)\n"
                 "NET_C(GND, VC1.GND)\nHINT(VC1.Q, NC)\n");
  trace tr;
  watch(*m, "VC1.Q", tr);
  m->reset();
  m->run_to(3 * 984394 + 5);
  ASSERT_EQ(tr.size(), 4u);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(tr[i].first, i * 984394);
  // Input to 0 V halfway to the next toggle: that toggle stays, the one after is shorter.
  m->run_to(3 * 984394 + 400000);
  set(*m, "VC.IN", 0);
  m->run_to(5 * 984394);
  ASSERT_GE(tr.size(), 6u);
  EXPECT_EQ(tr[4].first, 4 * 984394);
  EXPECT_EQ(tr[5].first, 4 * 984394 + 157375);
}

// A/D proxies switch at the receiving device's thresholds with hysteresis: TTL on 5 V at
// 2.0 V rising and 0.8 V falling; CMOS on 12 V at 8.4 V and 3.6 V. D/A proxies drive the
// family's levels from the driving device's rails through its resistances.
TEST(netlist_mixed, proxies_levels_and_hysteresis) {
  struct {
    const char *gate, *rail;
    double rise, fall;
  } cases[] = {{"TTL_7408_DIP", "V5", 2.0, 0.8}, {"CD4069_DIP", "V12", 8.4, 3.6}};
  for (const auto &c : cases) {
    bool inv = std::string(c.gate) == "CD4069_DIP";
    auto m = build(std::string("ANALOG_INPUT(VIN, 0)\n") + c.gate + "(U)\nNET_C(" + c.rail + ", U.14)\nNET_C(GND, U.7)\n" +
                   "NET_C(VIN, U.1)\nNET_C(" + (inv ? "GND, U.3, U.5, U.9, U.11, U.13" : "V5, U.2)\nNET_C(GND, U.4, U.5, U.9, U.10, U.12, U.13") +
                   ")\nRES(RL, 1e6)\nNET_C(RL.1, U." + (inv ? "2" : "3") + ")\nNET_C(RL.2, GND)\nALIAS(Y, RL.1)\n");
    auto logic_out = [&](double vin, double t) {
      set(*m, "VIN.IN", vin);
      m->run_to(seconds_to_ticks(t));
      bool high = m->net_voltage("Y") > 1.0;
      return inv ? !high : high;
    };
    double t = 0;
    EXPECT_FALSE(logic_out(c.rise - 0.01, t += 1e-4));
    EXPECT_TRUE(logic_out(c.rise + 0.01, t += 1e-4));
    EXPECT_TRUE(logic_out(c.fall + 0.01, t += 1e-4));
    EXPECT_FALSE(logic_out(c.fall - 0.01, t += 1e-4));
  }
  // Output levels through the output resistances into 1 kOhm, before and after the boards'
  // redefinition of CD4XXX.
  struct {
    const char *pre, *type, *rail;
    double vdd, ovl, ovh, orl, orh;
  } lv[] = {{"", "TTL_7400_DIP", "V5", 5, 0.1, 0.4, 10, 130},
            {"", "CD4011_DIP", "V12", 12, 0.05, 0.05, 500, 500},
            {"NET_MODEL(\"CD4XXX FAMILY(TYPE=CMOS IVL=0.3 IVH=0.7 OVL=0.05 OVH=0.05 ORL=384 ORH=384)\")\n", "CD4011_DIP",
             "V12", 12, 0.05, 0.05, 384, 384}};
  for (const auto &l : lv) {
    const std::string y = std::string(l.type) == "CD4011_DIP" ? "3" : "3";
    auto m = build(std::string(l.pre) + l.type + "(U)\nTTL_INPUT(I, 0)\nNET_C(V5, I.VCC)\nNET_C(GND, I.GND)\nNET_C(" +
                   l.rail + ", U.14)\nNET_C(GND, U.7)\nNET_C(I, U.1, U.2)\nNET_C(GND, U.4, U.5, U.9, U.10, U.12, U.13)\n"
                   "NET_C(GND, U.8, U.6, U.11)\nRES(RL, 1000)\nNET_C(RL.1, U." + y + ")\nNET_C(RL.2, GND)\n");
    m->run_to(seconds_to_ticks(1e-4));
    double hi = m->net_voltage("RL.1");
    set(*m, "I.IN", 1);
    m->run_to(seconds_to_ticks(2e-4));
    double lo = m->net_voltage("RL.1");
    EXPECT_NEAR(hi, (l.vdd - l.ovh) * 1000 / (1000 + l.orh), 1e-6) << l.type << l.pre;
    EXPECT_NEAR(lo, l.ovl * 1000 / (1000 + l.orl), 1e-6) << l.type << l.pre;
  }
}

// Open-collector outputs with a 1 kOhm pull-up to 12 V: about 12 V released, 0.1 V through
// 10 ohm when low.
TEST(netlist_mixed, open_collector_pulled_up_to_12_volts) {
  auto m = build("TTL_7406_DIP(U)\nTTL_INPUT(I, 0)\nNET_C(V5, U.14, I.VCC)\nNET_C(GND, U.7, I.GND)\nNET_C(I, U.1)\n"
                 "NET_C(GND, U.3, U.5, U.9, U.11, U.13)\nRES(RP, 1000)\nNET_C(V12, RP.1)\nNET_C(RP.2, U.2)\n");
  m->run_to(seconds_to_ticks(1e-4));
  EXPECT_NEAR(m->net_voltage("U.2"), 12.0 * 1e12 / (1e12 + 1000), 1e-6);
  set(*m, "I.IN", 1);
  m->run_to(seconds_to_ticks(2e-4));
  EXPECT_NEAR(m->net_voltage("U.2"), 0.1 + (12 - 0.1) * 10 / 1010, 1e-6);
}

namespace {

// A 555 astable at 5 V: R1, R2, C; CONT open or pulled by a resistor to GND.
std::string num(double x) {
  char b[32];
  std::snprintf(b, sizeof b, "%.17g", x);
  return b;
}

std::unique_ptr<machine> astable(double r1, double r2, double c, const std::string &cont = "") {
  return build("NE555_DIP(U)\nRES(R1, " + num(r1) + ")\nRES(R2, " + num(r2) + ")\nCAP(C1, " + num(c) + ")\nNET_C(V5, U.8, U.4, R1.1)\nNET_C(R1.2, U.7, R2.1)\nNET_C(R2.2, U.6, U.2, C1.1)\n"
               "NET_C(C1.2, U.1, GND)\n" + (cont.empty() ? "HINT(U.5, NC)\n" : cont) +
               "RES(RL, 10000)\nNET_C(U.3, RL.1)\nNET_C(RL.2, GND)\n");
}

double astable_frequency(machine &m, double seconds) {
  trace out;
  m.engine()->add_probe(m.netlist().find_net("U.3"), &out);
  m.reset();
  m.run_to(seconds_to_ticks(seconds));
  std::vector<double> r = crossings(out, 1.5, true);
  if (r.size() < 3) return 0;
  return (r.size() - 2) / (r.back() - r[1]);
}

}  // namespace

// NE555: astable within 2 % of 1/(ln 2 (R1 + 2 R2) C); CONT pulled lower shortens the
// period; RESET below 0.7 V holds OUT low; monostable within 3 % of 1.1 R C.
TEST(netlist_mixed, ne555_astable_monostable_cont_and_reset) {
  auto m = astable(1000, 33000, 1e-7);
  const double f = astable_frequency(*m, 0.2);
  std::printf("555 astable %.3f Hz (formula %.3f Hz)\n", f, 1 / (std::log(2.0) * 67000 * 1e-7));
  EXPECT_NEAR(f, 1 / (std::log(2.0) * 67000 * 1e-7), 0.02 * 215.3);
  auto pulled = astable(1000, 33000, 1e-7, "RES(RC, 5000)\nNET_C(U.5, RC.1)\nNET_C(RC.2, GND)\n");
  EXPECT_GT(astable_frequency(*pulled, 0.2), 1.3 * f);

  auto r = build("NE555_DIP(U)\nRES(R1, 1000)\nRES(R2, 33000)\nCAP(C1, \"((0.1) * 1e-6)\")\nANALOG_INPUT(VR, 0.6)\n"
                 "NET_C(V5, U.8, R1.1)\nNET_C(VR, U.4)\nNET_C(R1.2, U.7, R2.1)\nNET_C(R2.2, U.6, U.2, C1.1)\n"
                 "NET_C(C1.2, U.1, GND)\nHINT(U.5, NC)\nHINT(U.3, NC)\n");
  for (double t = 1e-3; t < 0.02; t += 1e-3) {
    r->run_to(seconds_to_ticks(t));
    EXPECT_LT(r->net_voltage("U.3"), 0.2) << t;
  }
  set(*r, "VR.IN", 0.8);
  r->run_to(seconds_to_ticks(0.021));
  EXPECT_GT(r->net_voltage("U.3"), 3.0);

  // Monostable: trigger held high by 10 kOhm, pulled low for 10 us by an input.
  auto mono = build("NE555_DIP(U)\nRES(RT, \"((100) * 1e3)\")\nCAP(CT, \"((0.1) * 1e-6)\")\nRES(RP, 10000)\n"
                    "ANALOG_INPUT(VT, 5)\nNET_C(V5, U.8, U.4, RT.1)\nNET_C(RT.2, U.6, U.7, CT.1)\nNET_C(CT.2, U.1, GND)\n"
                    "NET_C(VT, RP.1)\nNET_C(RP.2, U.2)\nHINT(U.5, NC)\nRES(RL, 10000)\nNET_C(U.3, RL.1)\nNET_C(RL.2, GND)\n");
  trace out;
  mono->engine()->add_probe(mono->netlist().find_net("U.3"), &out);
  mono->run_to(seconds_to_ticks(0.005));
  set(*mono, "VT.IN", 0);
  mono->run_to(seconds_to_ticks(0.00501));
  set(*mono, "VT.IN", 5);
  mono->run_to(seconds_to_ticks(0.05));
  auto up = crossings(out, 1.5, true), down = crossings(out, 1.5, false);
  ASSERT_FALSE(up.empty());
  ASSERT_FALSE(down.empty());
  EXPECT_NEAR(down.back() - up.back(), 1.1 * 100e3 * 0.1e-6, 0.03 * 1.1 * 100e3 * 0.1e-6);
  std::printf("555 monostable %.4f ms (1.1 R C = 11 ms)\n", 1e3 * (down.back() - up.back()));
}

// A 555's comparator letting go of its latch's input just after the edge it caused (the
// threshold after the reset, as the capacitor turns; the trigger after the set) changes
// nothing: no step is cut short to end on it, so only the edges themselves are ever
// back-dated. A crossing that does move the latch is still found: the trigger held low past
// the end of the timing, released through an RC at times around the threshold's own
// crossing (in the same step as it or not), ends the pulse at once, where an inert reading
// of the two crossings apart would leave the output high for good.
TEST(netlist_mixed, ne555_comparators_letting_go_cut_no_steps) {
  auto m = astable(1000, 33000, 1e-7);
  trace out;
  m->engine()->add_probe(m->netlist().find_net("U.3"), &out);
  m->reset();
  m->run_to(seconds_to_ticks(0.2));
  const std::size_t edges = crossings(out, 1.5, true).size() + crossings(out, 1.5, false).size();
  ASSERT_GT(edges, 80u);
  const std::uint64_t backdated = m->statistics().backdated;
  std::printf("555 astable: %zu edges, %llu back-dated steps, %llu steps\n", edges,
              static_cast<unsigned long long>(backdated), static_cast<unsigned long long>(m->statistics().steps));
  EXPECT_LT(backdated, edges / 2);  // the comparators letting go would add one per edge

  double natural = 0;
  for (double release = 10.90e-3; release < 11.05e-3; release += 10e-6) {
    auto mono = build("NE555_DIP(U)\nRES(RT, \"((100) * 1e3)\")\nCAP(CT, \"((0.1) * 1e-6)\")\nRES(RP, 10000)\n"
                      "CAP(CP, \"((1) * 1e-9)\")\nANALOG_INPUT(VT, 5)\nNET_C(V5, U.8, U.4, RT.1)\n"
                      "NET_C(RT.2, U.6, U.7, CT.1)\nNET_C(CT.2, U.1, CP.2, GND)\nNET_C(VT, RP.1)\nNET_C(RP.2, U.2, CP.1)\n"
                      "HINT(U.5, NC)\nRES(RL, 10000)\nNET_C(U.3, RL.1)\nNET_C(RL.2, GND)\n");
    trace o;
    mono->engine()->add_probe(mono->netlist().find_net("U.3"), &o);
    mono->run_to(seconds_to_ticks(20e-3));  // past the pulse the power-on trigger fires
    set(*mono, "VT.IN", 0);
    mono->run_to(seconds_to_ticks(20e-3 + release));
    set(*mono, "VT.IN", 5);
    mono->run_to(seconds_to_ticks(40e-3));
    auto up = crossings(o, 1.5, true), down = crossings(o, 1.5, false);
    ASSERT_EQ(up.size(), 1u) << release;
    ASSERT_EQ(down.size(), 2u) << release;
    down.erase(down.begin());
    // The pulse ends at the later of the timing's own end (the first release, well before
    // it, gives that: 1.1 R C within 3 %) and the release, seen RP CP ln 2 = 6.93 us
    // sooner than the fall that started the pulse (from 0 V to 1/3 of the supply against
    // from 5 V down to it).
    const double end = down[0] - up[0];
    if (natural == 0) {
      natural = end;
      EXPECT_NEAR(natural, 1.1 * 100e3 * 0.1e-6, 0.03 * 1.1 * 100e3 * 0.1e-6);
    }
    EXPECT_NEAR(end, std::max(natural, release - 10e3 * 1e-9 * std::log(2.0)), 2e-6) << release;
  }
}

namespace {

// The noise register (package or plain type) on -12 V / 12 V driving a gate input: the
// changes of its output up to `until`.
trace noise_register(bool dip, double freq, netlist_time until) {
  auto m = build(std::string("ANALOG_INPUT(VM12, -12)\n") + (dip ? "MM5837_DIP(N)\n" : "MM5837(N)\n") +
                 "PARAM(N.FREQ, " + std::to_string(static_cast<int>(freq)) + ")\nNET_C(GND, N.VDD)\nNET_C(VM12, N.VGG)\n"
                 "NET_C(V12, N.VSS)\n" + gate_load("N.OUT"));
  trace tr;
  watch(*m, "N.OUT", tr);
  m->reset();
  m->run_to(until);
  return tr;
}

}  // namespace

// MM5837: one shift every round(1e10 / FREQ) ticks, the sequence repeats after 131,071
// shifts, about half the shifts change the output.
TEST(netlist_mixed, mm5837_period_and_shift_rate) {
  const netlist_time shift = 416667;
  trace tr = noise_register(true, 24000, shift * 2 * 131071 + 10);
  ASSERT_GT(tr.size(), 1000u);
  // Every change lies on the shift grid; the pattern of the first period repeats.
  std::vector<netlist_time> first, second;
  for (std::size_t i = 1; i < tr.size(); ++i) {
    ASSERT_EQ(tr[i].first % shift, 0) << i;
    netlist_time k = tr[i].first / shift;
    (k <= 131071 ? first : second).push_back(k);
  }
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i] + 131071, second[i]);
  EXPECT_NEAR(static_cast<double>(first.size()) / 131071, 0.5, 0.01);
}

// The noise register's output spectrum is roughly flat up to half its clock: power in the
// lowest and the highest eighths of [0, FREQ/2] within a factor of two of each other.
TEST(netlist_mixed, mm5837_spectrum_roughly_flat) {
  const int n = 4096;
  const netlist_time shift = seconds_to_ticks(1.0 / 48000);
  trace tr = noise_register(false, 48000, shift * n * 4);
  // One sample per shift, +-1; a plain DFT averaged over four blocks.
  std::vector<double> bins(n / 2, 0.0);
  std::size_t k = 0;
  double val = tr[0].second;
  for (int blk = 0; blk < 4; ++blk) {
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) {
      netlist_time t = (static_cast<netlist_time>(blk) * n + i) * shift + shift / 2;
      while (k + 1 < tr.size() && tr[k + 1].first <= t) val = tr[++k].second;
      x[i] = val > 0.5 ? 1.0 : -1.0;
    }
    for (int f = 1; f < n / 2; f += 8) {
      std::complex<double> s = 0;
      for (int i = 0; i < n; ++i) s += x[i] * std::polar(1.0, -2 * std::numbers::pi * f * i / n);
      bins[f] += std::norm(s);
    }
  }
  double low = 0, high = 0;
  int nl = 0, nh = 0;
  for (int f = 1; f < n / 2; f += 8) {
    if (f < n / 16) low += bins[f], ++nl;
    if (f >= n / 2 - n / 16) high += bins[f], ++nh;
  }
  low /= nl;
  high /= nh;
  EXPECT_GT(high / low, 0.5);
  EXPECT_LT(high / low, 2.0);
}

// SYS_NOISE_MT_N: a new N(0, SIGMA) voltage between pins 2 and 1 at every rising edge of I;
// the same sequence on every run.
TEST(netlist_mixed, gaussian_noise_statistics_and_repeatability) {
  auto run = [](int samples) {
    auto m = build("SYS_NOISE_MT_N(N1, 0.5)\nCLOCK(CK, 100000)\nNET_C(V5, CK.VCC)\nNET_C(GND, CK.GND)\nNET_C(CK, N1.I)\n"
                   "NET_C(N1.1, GND)\nRES(RL, \"((1) * 1e6)\")\nNET_C(N1.2, RL.1)\nNET_C(RL.2, GND)\n");
    std::vector<double> v;
    for (int i = 0; i < samples; ++i) {
      m->run_to(seconds_to_ticks((i + 0.5) * 1e-5));
      v.push_back(m->net_voltage("N1.2") * (1e6 + 1) / 1e6);
    }
    return v;
  };
  const int n = 100000;
  std::vector<double> a = run(n);
  double mean = 0, var = 0;
  for (double x : a) mean += x;
  mean /= n;
  for (double x : a) var += (x - mean) * (x - mean);
  const double sd = std::sqrt(var / (n - 1));
  EXPECT_LT(std::fabs(mean), 3 * 0.5 / std::sqrt(static_cast<double>(n)));
  EXPECT_NEAR(sd, 0.5, 0.02 * 0.5);
  std::vector<double> b = run(1000);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(a[i], b[i]);
  // A new sample per rising edge only: constant over a clock period.
  EXPECT_NE(a[0], a[2]);
}

namespace {

// The samples at OUTPUT of a fifth of a second at 22050 Hz, on the prepared or the dense
// reference path.
std::vector<double> output_samples(const char *text, bool reference) {
  std::vector<double> samples;
  auto m = std::make_unique<machine>("t", nullptr, nullptr);
  m->use_reference_path(reference);
  static double out = 0;
  m->register_analog_callback_type("GVOUT", 1e-9, [](void *, double v, netlist_time) { out = v; }, nullptr);
  parse_nl_text(m->setup(), std::string(k_board) + k_rails + text);
  m->setup().register_dev("GVOUT", "GVOUT");
  m->setup().link("GVOUT.IN", "OUTPUT");
  m->prepare();
  for (int i = 1; i <= 22050 / 5; ++i) {
    m->run_to(seconds_to_ticks(i / 22050.0));
    samples.push_back(out);
  }
  return samples;
}

// Both paths within 1e-9 of each other, on a circuit whose output swings over min_swing.
void expect_reference_samples(const char *text, double min_swing) {
  std::vector<double> a = output_samples(text, false), b = output_samples(text, true);
  ASSERT_EQ(a.size(), b.size());
  double lo = 1e9, hi = -1e9;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_NEAR(a[i], b[i], 1e-9) << i;
    lo = std::min(lo, a[i]);
    hi = std::max(hi, a[i]);
  }
  EXPECT_GT(hi - lo, min_swing);  // the circuit is busy
}

}  // namespace

// The dense reference path gives the samples of the prepared path within 1e-9 on a busy
// mixed circuit: a 555 clocking a counter into a resistor sum, a clock-gated switch, a
// one-shot retriggered from a clock and a noise register into a filter.
TEST(netlist_mixed, reference_path_gives_the_same_samples) {
  const char *text =
      "NE555_DIP(T)\nRES(RA, 1000)\nRES(RB, 4700)\nCAP(CT, \"((0.1) * 1e-6)\")\nNET_C(V5, T.8, T.4, RA.1)\n"
      "NET_C(RA.2, T.7, RB.1)\nNET_C(RB.2, T.6, T.2, CT.1)\nNET_C(CT.2, T.1, GND)\nHINT(T.5, NC)\n"
      "CD4024_DIP(CNT)\nNET_C(V12, CNT.14)\nNET_C(GND, CNT.7, CNT.2)\nNET_C(T.3, CNT.1)\n"
      "RES(R1, 10000)\nRES(R2, 20000)\nRES(R3, 40000)\nNET_C(CNT.12, R1.1)\nNET_C(CNT.11, R2.1)\nNET_C(CNT.9, R3.1)\n"
      "CLOCK(CK, 700)\nNET_C(V5, CK.VCC)\nNET_C(GND, CK.GND)\nCD4066_GATE(SW)\nNET_C(V12, SW.VDD)\nNET_C(GND, SW.VSS)\n"
      "NET_C(CK, SW.CTL)\nNET_C(V5, SW.R.1)\nRES(R4, 10000)\nNET_C(SW.R.2, R4.1)\n"
      "TTL_74123_DIP(OS)\nRES(ROS, 10000)\nCAP(COS, \"((0.1) * 1e-6)\")\nNET_C(V5, OS.16, ROS.1, OS.2, OS.3)\n"
      "NET_C(GND, OS.8, OS.9, OS.11, OS.6, OS.7)\nNET_C(V5, OS.10)\nNET_C(ROS.2, OS.15, COS.1)\nNET_C(COS.2, OS.14)\n"
      "NET_C(CK, OS.1)\nRES(R5, 10000)\nNET_C(OS.13, R5.1)\n"
      "MM5837_DIP(NZ)\nNET_C(GND, NZ.1, NZ.2)\nNET_C(V12, NZ.4)\nRES(R6, 47000)\nNET_C(NZ.3, R6.1)\n"
      "RES(RSUM, 4700)\nCAP(CSUM, \"((10) * 1e-9)\")\nNET_C(R1.2, R2.2, R3.2, R4.2, R5.2, R6.2, RSUM.1, CSUM.1)\n"
      "NET_C(RSUM.2, CSUM.2, GND)\nALIAS(OUTPUT, RSUM.1)\n";
  expect_reference_samples(text, 0.5);
}

// The same where a package's supply pin is an unknown of the group its outputs drive (fed
// through a resistor, held by a capacitor): a proxy's level moves its conductance between
// the output and that pin or GND, so the solver's kept factors must tell the levels apart;
// and an open collector (no conductance while high) pulled up from that rail.
TEST(netlist_mixed, reference_path_with_a_supply_in_the_group) {
  const char *text =
      "CLOCK(CK, 3000)\nNET_C(V5, CK.VCC)\nNET_C(GND, CK.GND)\nRES(RV, 100)\nCAP(CV, \"((1) * 1e-6)\")\n"
      "NET_C(V12, RV.1)\nNET_C(RV.2, CV.1)\nNET_C(CV.2, GND)\n"
      "CD4024_DIP(CNT)\nNET_C(RV.2, CNT.14)\nNET_C(GND, CNT.7, CNT.2)\nNET_C(CK, CNT.1)\n"
      "RES(R1, 1000)\nRES(R2, 2000)\nRES(R3, 4000)\nNET_C(CNT.12, R1.1)\nNET_C(CNT.11, R2.1)\nNET_C(CNT.9, R3.1)\n"
      "TTL_7406_DIP(U)\nNET_C(V5, U.14)\nNET_C(GND, U.7, U.3, U.5, U.9, U.11, U.13)\nNET_C(CNT.12, U.1)\n"
      "RES(RP, 1000)\nNET_C(RV.2, RP.1)\nNET_C(RP.2, U.2)\nRES(R4, 3000)\nNET_C(U.2, R4.1)\n"
      "RES(RSUM, 1000)\nCAP(CSUM, \"((10) * 1e-9)\")\nNET_C(R1.2, R2.2, R3.2, R4.2, RSUM.1, CSUM.1)\n"
      "NET_C(RSUM.2, CSUM.2, GND)\nALIAS(OUTPUT, RSUM.1)\n";
  expect_reference_samples(text, 0.5);
}

// An analog net crossing a logic threshold switches the logic at the crossing's time, not
// at the end of the (long) step that passed it: a 5 V step through 10 kOhm into 1 uF at a
// TTL input crosses 2.0 V at 10 ms x ln(5 / 3) = 5.108 ms; the gate's output follows 10 ns
// later. At the boards' settings the group steps hundreds of microseconds at that point.
TEST(netlist_mixed, crossing_located_inside_a_step) {
  auto m = build("ANALOG_INPUT(VIN, 0)\nRES(R1, \"((10) * 1e3)\")\nCAP(C1, \"((1) * 1e-6)\")\nNET_C(VIN, R1.1)\n"
                 "NET_C(R1.2, C1.1)\nNET_C(C1.2, GND)\nTTL_7408_DIP(U)\nNET_C(V5, U.14, U.2)\n"
                 "NET_C(GND, U.7, U.4, U.5, U.9, U.10, U.12, U.13)\nNET_C(R1.2, U.1)\n" + gate_load("U.3"));
  trace y, rc;
  watch(*m, "U.3", y);
  m->engine()->add_probe(m->netlist().find_net("R1.2"), &rc);
  m->reset();
  m->run_to(seconds_to_ticks(1e-3));
  set(*m, "VIN.IN", 5);
  m->run_to(seconds_to_ticks(20e-3));
  ASSERT_EQ(y.size(), 2u);
  const double t_cross = 1e-3 + 10e-3 * std::log(5.0 / 3.0);
  // Within 0.2 % of the time since the step (the integration error at these steps), and
  // where our own solution crosses 2.0 V, although the steps there are long.
  EXPECT_NEAR(ticks_to_seconds(y[1].first), t_cross + 10e-9, 0.002 * (t_cross - 1e-3));
  std::vector<double> ours = crossings(rc, 2.0, true);
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_NEAR(ticks_to_seconds(y[1].first), ours[0] + 10e-9, 0.2e-6);
  netlist_time longest = 0;
  for (std::size_t i = 1; i < rc.size(); ++i)
    if (ticks_to_seconds(rc[i].first) > t_cross - 2e-3 && ticks_to_seconds(rc[i].first) < t_cross + 2e-3)
      longest = std::max(longest, rc[i].first - rc[i - 1].first);
  EXPECT_GT(ticks_to_seconds(longest), 100e-6);
  EXPECT_EQ(m->statistics().late_crossings, 0u);
  std::printf("crossing at %.7f s (exact %.7f s), %llu steps, %llu back-dated\n", ticks_to_seconds(y[1].first),
              t_cross + 10e-9, static_cast<unsigned long long>(m->statistics().steps),
              static_cast<unsigned long long>(m->statistics().backdated));
}
