// The engine against ngspice on the reviewed decks of tests/netlist/decks (each NN_name.nl
// with its NN_name.cir), at tight solver settings and at the boards' own settings, and
// against the worked figures of each deck.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

#include "netlist/analog/engine.h"
#include "netlist/nl_test_util.h"
#include "netlist/runtime/machine.h"
#include "netlist/tools/dump.h"

using namespace netlist;
using nltest::set_param;
namespace fs = std::filesystem;

namespace {

using trace = std::vector<std::pair<double, double>>;  // (seconds, volts)

struct deck {
  std::string name;
  std::string nl;
  deck_plan plan;
};

const char *k_tight = "SOLVER(Solver, 100000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 1e-6)\n";
const char *k_board = "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 2e-5)\n";

const fs::path k_decks = fs::path(VLD_SOURCE_DIR) / "tests" / "netlist" / "decks";

std::string read_file(const fs::path &p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

deck load_deck(const std::string &name) {
  deck d{name, read_file(k_decks / (name + ".nl")), {}};
  d.plan = parse_deck_plan(d.nl);
  return d;
}

// Every transient deck (the Sallen-Key deck is an .ac comparison of its own).
std::vector<deck> transient_decks() {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(k_decks))
    if (e.path().extension() == ".nl" && e.path().stem().string().rfind("06_", 0) != 0)
      names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  std::vector<deck> v;
  for (const auto &n : names) v.push_back(load_deck(n));
  return v;
}

std::vector<trace> run_ours(const deck &d, const char *solver, bool reference, stats *st = nullptr,
                            const std::string &prefix = "") {
  machine m("deck", nullptr, nullptr);
  m.use_reference_path(reference);
  parse_nl_text(m.setup(), std::string(solver) + prefix + d.nl, d.name);
  m.prepare();
  std::vector<std::vector<std::pair<netlist_time, double>>> raw(d.plan.probes.size());
  for (std::size_t k = 0; k < d.plan.probes.size(); ++k) m.engine()->add_probe(m.netlist().find_net(d.plan.probes[k]), &raw[k]);
  m.reset();
  for (const auto &c : d.plan.changes) {
    m.run_to(seconds_to_ticks(c.t));
    set_param(m, c.param, c.value);
  }
  m.run_to(seconds_to_ticks(d.plan.tstop));
  m.engine()->solve_all_now();  // every probe ends with its value at tstop
  if (st) *st = m.statistics();
  std::vector<trace> out(raw.size());
  for (std::size_t k = 0; k < raw.size(); ++k)
    for (auto [t, v] : raw[k]) out[k].push_back({ticks_to_seconds(t), v});
  return out;
}

using nltest::have_ngspice;

std::vector<trace> run_ngspice(const deck &d) {
  std::vector<trace> out(d.plan.probes.size());
  for (const auto &r : nltest::ngspice_rows(d.name))
    for (std::size_t k = 0; k < out.size() && 2 * k + 1 < r.size(); ++k) out[k].push_back({r[2 * k], r[2 * k + 1]});
  return out;
}

// Right-continuous at a jump: times within 1e-12 s count as the same instant.
double interp(const trace &tr, double t) {
  auto it = std::upper_bound(tr.begin(), tr.end(), t + 1e-12, [](double x, const std::pair<double, double> &p) { return x < p.first; });
  if (it == tr.begin()) return tr.front().second;
  if (it == tr.end()) return tr.back().second;
  auto lo = it - 1;
  if (it->first == lo->first) return it->second;
  return lo->second + (it->second - lo->second) * (t - lo->first) / (it->first - lo->first);
}

// Times of the rising crossings through level after a time.
std::vector<double> rising_crossings(const trace &tr, double level, double after) {
  std::vector<double> r;
  for (std::size_t i = 1; i < tr.size(); ++i) {
    double a = tr[i - 1].second - level, b = tr[i].second - level;
    if (tr[i].first > after && a < 0 && b >= 0) r.push_back(tr[i - 1].first + (tr[i].first - tr[i - 1].first) * a / (a - b));
  }
  return r;
}

// Mean period of the rising crossings through level after a time (NAN with fewer than 3).
double mean_period(const trace &tr, double level, double after) {
  std::vector<double> r = rising_crossings(tr, level, after);
  return r.size() < 3 ? NAN : (r.back() - r.front()) / static_cast<double>(r.size() - 1);
}

double crossing(const trace &tr, double level, double after) {
  for (std::size_t i = 1; i < tr.size(); ++i) {
    if (tr[i].first <= after) continue;
    double a = tr[i - 1].second - level, b = tr[i].second - level;
    if ((a < 0 && b >= 0) || (a > 0 && b <= 0)) {
      if (b == a) return tr[i].first;
      return tr[i - 1].first + (tr[i].first - tr[i - 1].first) * a / (a - b);
    }
  }
  return NAN;
}

double range_of(const trace &tr) {
  double lo = 1e300, hi = -1e300;
  for (auto [t, v] : tr) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return std::max(hi - lo, 0.01);  // a steady deck is judged against 10 mV
}

// Content below 2 kHz: a trace on a grid through a zero-phase low pass (second-order
// Butterworth at 2 kHz, forward and backward), from t0 to t1.
trace lowpass(const trace &tr, double t0, double t1, double dt) {
  const double fs = 1 / dt, fc = 2000;
  const double k = std::tan(std::numbers::pi * fc / fs), q = std::sqrt(2.0);
  const double norm = 1 / (1 + k * q + k * k);
  const double b0 = k * k * norm, b1 = 2 * b0, b2 = b0, a1 = 2 * (k * k - 1) * norm, a2 = (1 - k * q + k * k) * norm;
  std::vector<double> x;
  for (double t = t0; t <= t1 + 1e-12; t += dt) x.push_back(interp(tr, t));
  auto pass = [&](std::vector<double> &y) {
    double x1 = y[0], x2 = y[0], y1 = y[0], y2 = y[0];
    for (double &v : y) {
      double out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = v;
      y2 = y1;
      y1 = out;
      v = out;
    }
  };
  pass(x);
  std::reverse(x.begin(), x.end());
  pass(x);
  std::reverse(x.begin(), x.end());
  trace out;
  for (std::size_t i = 0; i < x.size(); ++i) out.push_back({t0 + static_cast<double>(i) * dt, x[i]});
  return out;
}

struct compare_result {
  double worst = 0;      // max |dv| / range over all probes
  double worst_t = 0;    // where it lies
  double cross_err = 0;  // relative crossing-time error of probes[0]
};

// Waveforms on the ngspice output grid (raw), or both through the 2 kHz low pass (filtered).
// Crossing times count relative to the time since t_ref; through the low pass, relative to
// at least 1 ms (content below 2 kHz is placed to 5 us, 1 % of its shortest period).
compare_result compare(const deck &d, const std::vector<trace> &ours, const std::vector<trace> &ref, bool filtered) {
  compare_result r;
  const double dt = std::max(d.plan.step, 1e-6);
  const double t_end = d.plan.wave_to > 0 ? d.plan.wave_to : d.plan.tstop;
  for (std::size_t k = 0; k < ref.size(); ++k) {
    const double range = range_of(ref[k]);
    trace a = filtered ? lowpass(ours[k], d.plan.t_from, d.plan.tstop, dt) : ours[k];
    trace b = filtered ? lowpass(ref[k], d.plan.t_from, d.plan.tstop, dt) : ref[k];
    for (auto [t, v] : b) {
      if (t < d.plan.t_from || t > t_end) continue;
      double e = std::fabs(interp(a, t) - v) / range;
      if (e > r.worst) {
        r.worst = e;
        r.worst_t = t;
      }
    }
    if (k == 0 && d.plan.has_cross()) {
      if (d.plan.period) {
        double pa = mean_period(a, d.plan.cross, d.plan.t_ref), pb = mean_period(b, d.plan.cross, d.plan.t_ref);
        r.cross_err = std::isnan(pa) || std::isnan(pb) ? 1.0 : std::fabs(pa - pb) / pb;
      } else {
        double ca = crossing(a, d.plan.cross, d.plan.t_ref), cb = crossing(b, d.plan.cross, d.plan.t_ref);
        double span = filtered ? std::max(cb - d.plan.t_ref, 1e-3) : cb - d.plan.t_ref;
        r.cross_err = std::isnan(ca) || std::isnan(cb) ? 1.0 : std::fabs(ca - cb) / span;
      }
    }
  }
  return r;
}

#define NEED_NGSPICE() \
  if (!have_ngspice()) GTEST_SKIP() << "ngspice is not installed (Debian package ngspice): the decks are not compared"

void compare_all(const char *solver, bool filtered) {
  std::printf("%-22s %13s %10s %10s %8s\n", "deck", "worst|dv|/rng", "at (s)", "cross err", "steps");
  for (const deck &d : transient_decks()) {
    std::vector<trace> ref = run_ngspice(d);
    ASSERT_EQ(ref.size(), d.plan.probes.size()) << d.name;
    ASSERT_GT(ref[0].size(), 10u) << d.name << ": ngspice produced no data";
    stats st;
    std::vector<trace> ours = run_ours(d, solver, false, &st);
    compare_result r = compare(d, ours, ref, filtered);
    std::printf("%-22s %13.6f %10.6f %10.6f %8llu\n", d.name.c_str(), r.worst, r.worst_t, r.cross_err,
                static_cast<unsigned long long>(st.steps));
    EXPECT_LT(r.worst, 0.01) << d.name;
    EXPECT_LT(r.cross_err, 0.005) << d.name;
  }
}

}  // namespace

// Tight settings (steps of 1 to 10 us): every waveform within 1 % of its range, crossings
// within 0.5 % of their time.
TEST(netlist_decks, tight_against_ngspice) {
  NEED_NGSPICE();
  compare_all(k_tight, false);
}

// The boards' settings (steps of 20 us to 1 ms, functions held between steps): the content
// below 2 kHz within the same limits.
TEST(netlist_decks, board_settings_against_ngspice) {
  NEED_NGSPICE();
  compare_all(k_board, true);
}

// The Sallen-Key gains from a transient sine against ngspice's .ac of the same macro-model.
TEST(netlist_decks, sallen_key_gains) {
  NEED_NGSPICE();
  std::vector<std::vector<double>> ac = nltest::ngspice_rows("06_sallen_key");
  ASSERT_FALSE(ac.empty());
  deck base = load_deck("06_sallen_key");
  const double ideal[] = {2.69, 5.16, 0.350};
  const double freqs[] = {300, 1000, 3000};
  for (int i = 0; i < 3; ++i) {
    const double f = freqs[i], amp = 0.02, dt = 0.25e-6;
    deck d = base;
    d.plan.tstop = 10.0 / f + 4e-3;
    for (double t = dt; t < d.plan.tstop; t += dt) d.plan.changes.push_back({t, "VIN.IN", 6 + amp * std::sin(2 * std::numbers::pi * f * t)});
    std::vector<trace> ours = run_ours(d, k_tight, false);
    double lo = 1e300, hi = -1e300;
    for (auto [t, v] : ours[0])
      if (t >= d.plan.tstop - 2.0 / f) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    const double g_ours = (hi - lo) / 2 / amp;
    double g_ref = 0;
    for (const auto &r : ac)
      if (std::fabs(r[0] - f) < 1e-6) g_ref = r[1];
    std::printf("06_sallen_key %5.0f Hz: gain ours %.4f ngspice %.4f ideal %.3f (diff %.3f %%)\n", f, g_ours, g_ref,
                ideal[i], 100 * std::fabs(g_ours - g_ref) / g_ref);
    EXPECT_NEAR(g_ours, g_ref, 0.01 * g_ref) << f;
    EXPECT_NEAR(g_ours, ideal[i], 0.05 * ideal[i]) << f;
  }
}

// The figures each deck is built to show, from our engine alone.
TEST(netlist_decks, worked_figures) {
  // RC step: 5 (1 - e^-1) at t = RC.
  EXPECT_NEAR(interp(run_ours(load_deck("01_rc_step"), k_tight, false)[0], 1e-3), 3.1606, 3.1606 * 1e-3);
  // Gun envelope: discharge tau R89 C45 = 0.47 ms (the diode's drop aside), recharge tau
  // (R90 + R91) C45 = 0.94 s; at rest C45 sits at 4.98 V with the 4.6 V TTL high level,
  // 4.46 V and 3.98 V with high levels of 4.0 V and 3.5 V.
  {
    deck g = load_deck("02_gun_envelope");
    std::vector<trace> tr = run_ours(g, k_tight, false);
    const double v0 = interp(tr[0], 20e-3), v1 = interp(tr[0], 20.47e-3);
    const double vd = 0.1 + 0.5;  // the discharge settles one diode drop above the low level
    EXPECT_NEAR((v1 - vd) / (v0 - vd), std::exp(-1.0), 0.05);
    const double r0 = interp(tr[0], 40e-3), r1 = interp(tr[0], 60e-3);
    EXPECT_NEAR((r1 - r0) / 20e-3, (5.0 - r0) / 0.94, 0.02 * (5.0 - r0) / 0.94);
    for (auto [ovh, rest] : {std::pair{0.4, 4.98}, std::pair{1.0, 4.46}, std::pair{1.5, 3.98}}) {
      deck lvl = g;
      lvl.plan.tstop = 12.0;
      lvl.plan.changes = {{10e-3, "VPRE.IN", 0}};
      char fam[160];
      std::snprintf(fam, sizeof fam, "NET_MODEL(\"TTL_DEFAULT FAMILY(TYPE=TTL IVL=0.16 IVH=0.4 OVL=0.1 OVH=%g ORL=10 ORH=130)\")\n", ovh);
      std::vector<trace> rest_tr = run_ours(lvl, k_board, false, nullptr, fam);
      EXPECT_NEAR(rest_tr[0].back().second, rest, 0.01) << "high level " << 5 - ovh;
    }
  }
  // CA3080: 19.2 x 100 uA x 10 mV x 33 kOhm.
  std::vector<trace> ca = run_ours(load_deck("07_ca3080_fast"), k_tight, false);
  EXPECT_NEAR(interp(ca[0], 0.4e-3), 0.6336, 0.6336 * 1e-6);
  EXPECT_NEAR(interp(ca[0], 0.9e-3), -0.6336, 0.6336 * 1e-6);
  // MB4391 law: 3.0 V in, CON 2.5 V (gain 1), half the 5 V supply off: 0.5 V; CON near 5 V: 0.
  std::vector<trace> mb = run_ours(load_deck("07b_level_functions"), k_tight, false);
  EXPECT_NEAR(interp(mb[0], 0.95e-3), 0.5, 0.5 * 1e-3);
  EXPECT_NEAR(interp(mb[0], 5.9e-3), 0.0, 1e-4);
  // The elim mixer: the jump of OUTPUT right after a 1 V step of each source is its weight
  // (C44 passes at that instant); the torpedo step leaves the source nets exactly unchanged.
  {
    deck mx = load_deck("08_elim_mixer");
    std::vector<trace> tr = run_ours(mx, k_tight, false);
    struct {
      double t, weight;
    } steps[] = {{1e-3, 0.4151}, {3e-3, 0.4151}, {5e-3, 0.01956}, {7e-3, 0.01956}, {9e-3, 0.1306}};
    for (int k = 0; k < 5; ++k) {
      // The source net's own jump (each source drives its net through 1 kOhm against RIN).
      const auto &s = steps[k];
      double src = k < 4 ? interp(tr[k + 1], s.t + 1e-9) - interp(tr[k + 1], s.t - 1e-9) : 1.0;
      double jump = interp(tr[0], s.t + 1e-9) - interp(tr[0], s.t - 1e-9);
      EXPECT_NEAR(jump / src, s.weight, 1e-4) << s.t;
    }
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(interp(tr[k], 8.99e-3), interp(tr[k], 11.9e-3)) << mx.plan.probes[k];
  }
  // Frontier: a step on the far side leaves the source side exactly unchanged.
  std::vector<trace> fr = run_ours(load_deck("08b_frontier"), k_tight, false);
  EXPECT_EQ(interp(fr[1], 2.99e-3), interp(fr[1], 4.9e-3));
  EXPECT_NEAR(interp(fr[1], 2.99e-3), 2.5 * 1e6 / (1e6 + 500), 1e-3);  // 1 kOhm || RIN load
  EXPECT_GT(interp(fr[0], 4.9e-3), interp(fr[0], 2.99e-3) + 0.5);
  // PNP charger: saturated collector peak and bias current (about 386 uA) within 2 % of
  // ngspice with the full card (the base resistance sets the saturation voltage).
  {
    deck pd = load_deck("04_pnp_charger");
    auto peaks = [](const std::vector<trace> &tr) {
      double peak = -1e9, bias = 0;
      for (auto [t, v] : tr[0]) peak = std::max(peak, v);
      for (auto [t, v] : tr[1]) bias = std::max(bias, v - (-12.0));
      return std::pair{peak, bias / 1.0};
    };
    auto [peak, bias] = peaks(run_ours(pd, k_tight, false));
    std::printf("PNP charger: collector peak %.4f V, bias %.1f uA", peak, bias * 1e6);
    EXPECT_NEAR(bias, 386e-6, 386e-6 * 0.02);
    if (have_ngspice()) {
      auto [rpeak, rbias] = peaks(run_ngspice(pd));
      std::printf(" (ngspice %.4f V, %.1f uA)", rpeak, rbias * 1e6);
      EXPECT_NEAR(peak, rpeak, 0.02 * rpeak);
      EXPECT_NEAR(bias, rbias, 0.02 * rbias);
    }
    std::printf("\n");
  }
  // Switched integrator: slopes V/(R C) of the net input currents, clipped near the rails.
  {
    std::vector<trace> it = run_ours(load_deck("05_integrator_switched"), k_tight, false);
    const double fall = (interp(it[0], 3.0e-3) - interp(it[0], 2.5e-3)) / 0.5e-3;
    const double rise = (interp(it[0], 6.9e-3) - interp(it[0], 6.7e-3)) / 0.2e-3;
    // Net currents into the held inverting input (6 V) with the TTL output high and low.
    const double i_hi = (12 - 6) / 100e3 + (5 - 0.4 - 6) / (47e3 + 130);
    const double i_lo = (12 - 6) / 100e3 + (0.1 - 6) / (47e3 + 10);
    EXPECT_NEAR(fall, -i_hi / 10e-9, 0.005 * std::fabs(i_hi / 10e-9));
    EXPECT_NEAR(rise, -i_lo / 10e-9, 0.005 * std::fabs(i_lo / 10e-9));
    // Clip levels: the rails less the macro-model's headroom (and the soft clamp), against
    // ngspice within 10 mV.
    EXPECT_NEAR(interp(it[0], 1.9e-3), 12 - 1.5, 0.06);
    EXPECT_NEAR(interp(it[0], 6.4e-3), 0.02, 0.06);
    if (have_ngspice()) {
      std::vector<trace> ref = run_ngspice(load_deck("05_integrator_switched"));
      EXPECT_NEAR(interp(it[0], 1.9e-3), interp(ref[0], 1.9e-3), 0.01);
      EXPECT_NEAR(interp(it[0], 6.4e-3), interp(ref[0], 6.4e-3), 0.01);
    }
  }
  // Diode "1N914" at 1 mA: the junction's 1.752 Vt ln(1e-3 / 2.52e-9 + 1) = 0.5842 V plus
  // the card's series 0.568 ohm.
  EXPECT_NEAR(run_ours(load_deck("14_diode_1ma"), k_tight, false)[0].back().second,
              1.752 * (1.380649e-23 * 300.15 / 1.602176634e-19) * std::log(1e-3 / 2.52e-9 + 1) + 0.568e-3, 1e-4);
}

// Two sound-board figures that the board's circuit itself decides, from our engine and
// from ngspice on the same extract of the board (the decks list the parts).
// Borderline's gun: C45 empties only to a diode drop above QQ's low level (0.625 V, not
// 0 V), just under the 0.68 V of full gain, so full gain ends 24.4 ms after the trigger
// (not 0.14 s, which C45 emptied to 0 V would give) and the gain reaches 0 at 2.09 s.
// Space Fury's crafts scale: its control input rests near 10.07 V while the bit is 1, so
// the tone starts near 220 Hz and passes 311 Hz (the two-thirds-of-supply figure) only as
// the control input falls through 8 V, about 0.18 s later.
TEST(netlist_decks, board_figures_against_ngspice) {
  struct gun_figures {
    double floor, unity_end, silent;
  };
  auto gun = [](const std::vector<trace> &tr) {
    const double t_trig = 40e-3;
    double floor = 1e9;
    for (auto [t, v] : tr[0])
      if (t > t_trig) floor = std::min(floor, v);
    return gun_figures{floor, crossing(tr[1], 2.839579, t_trig + 15e-3) - t_trig, crossing(tr[1], 4.759384, 0.1) - t_trig};
  };
  struct scale_figures {
    double first, cont_first, at8;
  };
  auto scale = [](const std::vector<trace> &tr) {
    const std::vector<double> r = rising_crossings(tr[0], 6.0, 1.0);
    scale_figures f{NAN, NAN, NAN};
    if (r.size() < 3) return f;
    f.first = 1 / (r[1] - r[0]);
    f.cont_first = interp(tr[1], r[1]);
    for (std::size_t i = 1; i < r.size() && std::isnan(f.at8); ++i)
      if (interp(tr[1], r[i]) < 8.0) f.at8 = 1 / (r[i] - r[i - 1]);
    return f;
  };
  const deck dg = load_deck("22_gun_gain_window"), ds = load_deck("23_scale_timer");
  const gun_figures g = gun(run_ours(dg, k_tight, false));
  const scale_figures s = scale(run_ours(ds, k_tight, false));
  std::printf("gun: C45 floor %.4f V, full gain to %.2f ms, silent at %.4f s\n", g.floor, g.unity_end * 1e3, g.silent);
  std::printf("scale: first cycle %.2f Hz (control %.3f V), %.2f Hz at 8 V\n", s.first, s.cont_first, s.at8);
  EXPECT_NEAR(g.floor, 0.625, 0.01);
  EXPECT_NEAR(g.unity_end, 24.4e-3, 1e-3);
  EXPECT_NEAR(g.silent, 2.09, 0.02);
  EXPECT_NEAR(s.first, 219, 4);
  EXPECT_NEAR(s.cont_first, 9.97, 0.05);
  EXPECT_NEAR(s.at8, 311, 4);
  NEED_NGSPICE();
  const gun_figures rg = gun(run_ngspice(dg));
  const scale_figures rs = scale(run_ngspice(ds));
  std::printf("ngspice gun: C45 floor %.4f V, full gain to %.2f ms, silent at %.4f s\n", rg.floor, rg.unity_end * 1e3, rg.silent);
  std::printf("ngspice scale: first cycle %.2f Hz (control %.3f V), %.2f Hz at 8 V\n", rs.first, rs.cont_first, rs.at8);
  EXPECT_NEAR(g.floor, rg.floor, 2e-3);
  EXPECT_NEAR(g.unity_end, rg.unity_end, 0.3e-3);
  EXPECT_NEAR(g.silent, rg.silent, 5e-3);
  EXPECT_NEAR(s.first, rs.first, 0.005 * rs.first);
  EXPECT_NEAR(s.cont_first, rs.cont_first, 0.01);
  EXPECT_NEAR(s.at8, rs.at8, 0.005 * rs.at8);
}

TEST(netlist_decks, dense_reference_matches_prepared_path) {
  for (const deck &d : transient_decks()) {
    std::vector<trace> a = run_ours(d, k_tight, false), b = run_ours(d, k_tight, true);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      ASSERT_EQ(a[k].size(), b[k].size()) << d.name;
      for (std::size_t i = 0; i < a[k].size(); ++i)
        ASSERT_NEAR(a[k][i].second, b[k][i].second, 1e-9 * std::max(1.0, std::fabs(b[k][i].second))) << d.name << " " << i;
    }
  }
}

TEST(netlist_analog, run_to_never_goes_backwards_and_res_set_acts_now) {
  machine m("t", nullptr, nullptr);
  parse_nl_text(m.setup(), std::string(k_tight) +
                               "ANALOG_INPUT(V5, 5)\nRES(R_PSG_1, 1000)\nRES(R_PSG_2, 1000)\nRES(R_PSG_3, 1000)\n"
                               "RES(R10, 680)\nNET_C(V5, R_PSG_1.1, R_PSG_2.1, R_PSG_3.1)\n"
                               "NET_C(R_PSG_1.2, R_PSG_2.2, R_PSG_3.2, R10.1)\nNET_C(R10.2, GND)\nALIAS(PSG, R10.1)\n");
  m.prepare();
  m.run_to(seconds_to_ticks(1e-3));
  EXPECT_NEAR(m.net_voltage("PSG"), 5 * 680 / (680 + 1000.0 / 3), 1e-6);
  m.run_to(seconds_to_ticks(0.5e-3));
  EXPECT_EQ(m.time(), seconds_to_ticks(1e-3));
  auto *r = param_cast<double>(m.find_param("R_PSG_1.R"));
  ASSERT_NE(r, nullptr);
  r->set(557.7e6);
  m.run_for(10);
  EXPECT_NEAR(m.net_voltage("PSG"), 5 * 680 / (680 + 500.0), 1e-3);
  EXPECT_THROW(param_cast<double>(m.find_param("R10.R")) ? throw nl_exception("x") : (void)0, nl_exception);
}

// A node that no function, detector, logic input, callback or probe reads is not copied into
// the node voltages at every step: net_voltage reads it from its group's latest solution. It
// reads the same, to the bit, as in a twin whose probe on it has every step copy it, and a
// probe added part-way records it from then on.
TEST(netlist_analog, unread_node_reads_as_a_recorded_one) {
  const std::string text = std::string(k_tight) +
                           "ANALOG_INPUT(V5, 5)\nRES(R1, 1000)\nRES(R2, 2200)\nCAP(C1, 1e-7)\nNET_C(V5, R1.1)\n"
                           "NET_C(R1.2, R2.1)\nNET_C(R2.2, C1.1)\nNET_C(C1.2, GND)\nALIAS(MID, R1.2)\nALIAS(OUT, C1.1)\n";
  machine a("a", nullptr, nullptr), b("b", nullptr, nullptr);
  std::vector<std::pair<netlist_time, double>> recorded, late;
  for (machine *m : {&a, &b}) {
    parse_nl_text(m->setup(), text);
    m->prepare();
  }
  b.engine()->add_probe(b.netlist().find_net("OUT"), &recorded);
  a.reset();
  b.reset();
  for (int k = 1; k <= 40; ++k) {
    const netlist_time t = seconds_to_ticks(k * 17e-6);
    a.run_to(t);
    b.run_to(t);
    for (const char *n : {"MID", "OUT"}) ASSERT_EQ(a.net_voltage(n), b.net_voltage(n)) << n << " at step " << k;
    if (k == 20) a.engine()->add_probe(a.netlist().find_net("MID"), &late);
  }
  a.engine()->solve_all_now();  // the group at the present time, as the probe's last point
  EXPECT_NEAR(a.net_voltage("OUT"), 5 * (1 - std::exp(-40 * 17e-6 / 3.2e-4)), 1e-3);
  ASSERT_FALSE(recorded.empty());
  ASSERT_FALSE(late.empty());
  EXPECT_GT(late.front().first, seconds_to_ticks(20 * 17e-6) - 1);
  EXPECT_EQ(late.back().second, a.net_voltage("MID"));
}

// The explosion charger with its gate resting low: the PNP leaks bias current (5.0 uA at
// 0.6 V, against ngspice), and below 1 nA at 0.3 V and 0.05 V.
TEST(netlist_decks, explosion_rest_leak) {
  deck d = load_deck("11_rest_leak");
  auto bias_at = [&](double vin) {
    char pre[64];
    std::snprintf(pre, sizeof pre, "PARAM(VIN.IN, %g)\n", vin);
    deck v = d;
    v.nl += pre;
    std::vector<trace> ours = run_ours(v, k_board, false);
    return (ours[0].back().second - ours[1].back().second) / 33e3;
  };
  double i06 = bias_at(0.6);
  std::printf("rest leak: 0.6 V -> %.4g A", i06);
  if (have_ngspice()) {
    std::vector<trace> ref = run_ngspice(d);
    ASSERT_FALSE(ref[0].empty());
    double i_ref = (ref[0].back().second - ref[1].back().second) / 33e3;
    std::printf(" (ngspice %.4g A)", i_ref);
    EXPECT_NEAR(i06, i_ref, 0.05 * i_ref);
  }
  EXPECT_NEAR(i06, 5.0e-6, 0.1 * 5.0e-6);
  double i03 = bias_at(0.3), i005 = bias_at(0.05);
  std::printf(", 0.3 V -> %.3g A, 0.05 V -> %.3g A\n", i03, i005);
  EXPECT_LT(i03, 1e-9);
  EXPECT_LT(i005, 1e-9);
}
