// The analog engine against ngspice on small decks, and against worked figures.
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
#include <tuple>

#include "netlist/analog/engine.h"
#include "netlist/runtime/machine.h"
#include "netlist/tools/dump.h"
#include "netlist/nl_test_util.h"

using namespace netlist;

namespace {

using trace = std::vector<std::pair<double, double>>;  // (seconds, volts)

struct change {
  double t;
  std::string param;
  double value;
};

struct deck {
  std::string name;
  std::string nl;
  double tstop;
  std::vector<change> changes;
  std::map<std::string, std::string> spice_sources;  // ANALOG_INPUT -> ngspice source
  std::vector<std::string> probes;
  double cross_level = NAN;  // crossing of probes[0]
  double t_ref = 0;          // crossings counted after this time, timing error relative to it
  double spice_tstep = 1e-6;  // ngspice output grid and largest internal step
  double spice_tmax = 1e-7;
  double t_from = 0;         // waveforms compared from here (skips the power-up instant of
                             // decks whose reference has junction capacitances we leave out)
};

const char *k_tight = "SOLVER(Solver, 100000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 1e-6)\n";
const char *k_board = "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 2e-5)\n";

using nltest::set_param;

std::vector<trace> run_ours(const deck &d, const char *solver, bool reference, stats *st = nullptr) {
  machine m("deck", nullptr, nullptr);
  m.use_reference_path(reference);
  parse_nl_text(m.setup(), std::string(solver) + d.nl, d.name);
  m.prepare();
  std::vector<std::vector<std::pair<netlist_time, double>>> raw(d.probes.size());
  for (std::size_t k = 0; k < d.probes.size(); ++k) m.engine()->add_probe(m.netlist().find_net(d.probes[k]), &raw[k]);
  m.reset();
  for (const auto &c : d.changes) {
    m.run_to(seconds_to_ticks(c.t));
    set_param(m, c.param, c.value);
  }
  m.run_to(seconds_to_ticks(d.tstop));
  if (st) *st = m.statistics();
  std::vector<trace> out(raw.size());
  for (std::size_t k = 0; k < raw.size(); ++k)
    for (auto [t, v] : raw[k]) out[k].push_back({ticks_to_seconds(t), v});
  return out;
}

bool have_ngspice() { return std::system("command -v ngspice > /dev/null 2>&1") == 0; }

std::vector<trace> run_ngspice(const deck &d) {
  machine m("deck", nullptr, nullptr);
  parse_nl_text(m.setup(), std::string(k_tight) + d.nl, d.name);
  m.prepare();
  std::filesystem::path dir = std::filesystem::path(VLD_TEST_BINARY_DIR) / "decks";
  std::filesystem::create_directories(dir);
  std::string base = (dir / d.name).string();
  std::ofstream(base + ".cir") << dump_ngspice(m, d.spice_tstep, d.tstop, d.probes, base + ".txt", d.spice_sources, d.spice_tmax);
  std::string cmd = "ngspice -b " + base + ".cir > " + base + ".log 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream in(base + ".txt");
  std::vector<trace> out(d.probes.size());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    for (std::size_t k = 0; k < d.probes.size(); ++k) {
      double t, v;
      if (!(ls >> t >> v)) break;
      out[k].push_back({t, v});
    }
  }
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

struct compare_result {
  double worst = 0;       // max |dv| / range over all probes
  double cross_err = 0;   // relative crossing-time error
  double worst_t = 0;     // where the worst deviation lies
};

compare_result compare(const deck &d, const std::vector<trace> &ours, const std::vector<trace> &ref) {
  compare_result r;
  for (std::size_t k = 0; k < ref.size(); ++k) {
    double lo = 1e300, hi = -1e300;
    for (auto [t, v] : ref[k]) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    double range = std::max(hi - lo, 1e-9);
    for (auto [t, v] : ref[k]) {
      if (t < d.t_from) continue;
      double e = std::fabs(interp(ours[k], t) - v) / range;
      if (e > r.worst) {
        if (std::getenv("NL_DECK_DEBUG"))
          std::printf("  probe %zu t %.7f ours %.6f ref %.6f range %.4f\n", k, t, interp(ours[k], t), v, range);
        r.worst = e;
        r.worst_t = t;
      }
    }
  }
  if (!std::isnan(d.cross_level)) {
    double a = crossing(ours[0], d.cross_level, d.t_ref), b = crossing(ref[0], d.cross_level, d.t_ref);
    r.cross_err = std::isnan(a) || std::isnan(b) ? 1.0 : std::fabs(a - b) / (b - d.t_ref);
  }
  return r;
}

std::string pwl(double v0, const std::vector<std::pair<double, double>> &steps) {
  std::ostringstream o;
  o.precision(12);
  o << "PWL(0 " << v0;
  double v = v0;
  for (auto [t, nv] : steps) {
    o << ' ' << t - 1e-9 << ' ' << v << ' ' << t << ' ' << nv;
    v = nv;
  }
  o << ")";
  return o.str();
}

// A source stepping through values at times: scripted changes and the matching ngspice PWL.
void add_steps(deck &d, const std::string &dev, double v0, const std::vector<std::pair<double, double>> &steps) {
  for (auto [t, v] : steps) d.changes.push_back({t, dev + ".IN", v});
  std::sort(d.changes.begin(), d.changes.end(), [](const change &a, const change &b) { return a.t < b.t; });
  d.spice_sources[dev] = pwl(v0, steps);
}

const char *k_ca3080 =
    "SOURCE _CA3080_FAST_DIP\nALIAS(2, F.A0)\nALIAS(3, F.A1)\nALIAS(4, F.A2)\nALIAS(5, RIABC.1)\nALIAS(6, VO.OP)\n"
    "ALIAS(7, F.A4)\nRES(RI, 26000)\nNET_C(RI.1, F.A0)\nNET_C(RI.2, F.A1)\n"
    "AFUNC(F, 5, \"max(-0.5e-3, min(0.5e-3, 19.2 * (A3 - A2) * A0))\")\nRES(RIABC, 1)\nNET_C(RIABC.2, F.A2)\n"
    "NET_C(RIABC.1, F.A3)\nVCCS(VO, 1)\nANALOG_INPUT(XGND, 0)\nNET_C(XGND, VO.IN, VO.ON)\nNET_C(F.Q, VO.IP)\nEND\n";

const char *k_ca3080_slow =
    "SOURCE _CA3080_SLOW_DIP\n"
    "DIODE(D1, \"D(IS=2p RS=5 BV=40 CJO=3p TT=6n)\")\nDIODE(D2, \"D(IS=2p RS=5 BV=40 CJO=3p TT=6n)\")\n"
    "NET_MODEL(\"_NPN3080 NPN(IS=21.48f XTI=3 EG=1.11 VAF=80 BF=550 ISE=50f NE=1.5 IKF=10m XTB=1.5 BR=.1 ISC=10f NC=2 "
    "IKR=3m RC=10 CJC=800f MJC=.3333 VJC=.75 FC=.5 CJE=1.3p MJE=.3333 VJE=.75 TR=30n TF=400P ITF=30m XTF=1 VTF=10 "
    "CJS=5.8P MJS=.3333 VJS=.75)\")\n"
    "NET_MODEL(\"_PNP3080 PNP(IS=50f XTI=3 EG=1.11 VAF=80 BF=100 ISE=130f NE=1.5 IKF=1m XTB=1.5 BR=1 ISC=0 NC=2 IKR=0 "
    "RC=0 CJC=4p MJC=.3333 VJC=.75 FC=.5 CJE=1.4p MJE=.3333 VJE=.75 TR=500n TF=23n ITF=.1 XTF=1 VTF=10 CJS=5.5P "
    "MJS=.3333 VJS=.75)\")\n"
    "QBJT_EB(Q1, _NPN3080)\nQBJT_EB(Q2, _PNP3080)\nQBJT_EB(Q3, _PNP3080)\nQBJT_EB(Q4, _NPN3080)\n"
    "QBJT_EB(Q5, _NPN3080)\nQBJT_EB(Q6, _PNP3080)\nQBJT_EB(Q7, _PNP3080)\nQBJT_EB(Q8, _PNP3080)\n"
    "QBJT_EB(Q9, _PNP3080)\nQBJT_EB(Q10, _NPN3080)\nQBJT_EB(Q11, _NPN3080)\nQBJT_EB(Q12, _NPN3080)\n"
    "QBJT_EB(Q13, _NPN3080)\nQBJT_EB(Q14, _PNP3080)\nQBJT_EB(Q15, _PNP3080)\n"
    "ALIAS(2, Q10.B)\nALIAS(3, Q5.B)\nALIAS(4, Q1.E)\nALIAS(5, Q1.B)\nALIAS(6, Q6.C)\nALIAS(7, Q8.E)\n"
    "NET_C(Q8.E, Q9.E, Q14.E, Q15.E)\nNET_C(Q1.B, Q1.C, Q4.B)\nNET_C(Q1.E, Q4.E, Q11.E, Q12.E)\n"
    "NET_C(Q6.C, Q7.C, Q13.C)\nNET_C(Q3.B, Q10.C, Q14.C, D1.A)\nNET_C(Q2.E, Q14.B, Q15.C, Q15.B)\n"
    "NET_C(Q2.B, Q3.E, D1.K)\nNET_C(Q2.C, Q3.C, Q11.C, Q13.B)\nNET_C(Q5.C, Q6.B, Q9.C, D2.A)\n"
    "NET_C(Q6.E, Q7.B, D2.K)\nNET_C(Q7.E, Q8.C, Q8.B, Q9.B)\nNET_C(Q4.C, Q5.E, Q10.E)\n"
    "NET_C(Q11.B, Q12.C, Q12.B, Q13.E)\nEND\n";

std::vector<deck> decks() {
  std::vector<deck> v;
  {
    deck d{"01_rc_step",
           "ANALOG_INPUT(V1, 5)\nRES(R1, \"((1) * 1e3)\")\nCAP(C1, \"((1) * 1e-6)\")\nNET_C(V1, R1.1)\n"
           "NET_C(R1.2, C1.1)\nNET_C(C1.2, GND)\nALIAS(OUT, C1.1)\n",
           5e-3, {}, {}, {}};
    d.probes = {"OUT"};
    d.cross_level = 5 * (1 - std::exp(-1.0));
    v.push_back(d);
  }
  {
    deck d{"02_diode_clamp",
           "ANALOG_INPUT(VIN, 0)\nRES(R1, 1000)\nDIODE(D1, \"1N914\")\nDIODE(D2, \"1N914\")\n"
           "CAP(C1, \"((0.1) * 1e-6)\")\nNET_C(VIN, R1.1)\nNET_C(R1.2, D1.A, D2.K, C1.1)\n"
           "NET_C(D1.K, D2.A, C1.2, GND)\nALIAS(OUT, R1.2)\n",
           3.5e-3, {}, {}, {}};
    add_steps(d, "VIN", 0, {{0.5e-3, 5}, {1.5e-3, -5}, {2.5e-3, 0}});
    d.probes = {"OUT"};
    d.cross_level = -0.3;
    d.t_ref = 1.5e-3;
    v.push_back(d);
  }
  {
    deck d{"03_npn_switch",
           "ANALOG_INPUT(V12, 12)\nANALOG_INPUT(VIN, 0)\nRES(RB, \"((10) * 1e3)\")\nRES(RC, \"((4.7) * 1e3)\")\n"
           "CAP(CI, \"((0.1) * 1e-6)\")\nQBJT_EB(Q1, NPN)\nNET_C(VIN, RB.1)\nNET_C(RB.2, Q1.B)\n"
           "NET_C(V12, RC.1)\nNET_C(RC.2, Q1.C, CI.1)\nNET_C(Q1.E, CI.2, GND)\nALIAS(OUT, Q1.C)\n",
           4e-3, {}, {}, {}};
    add_steps(d, "VIN", 0, {{1e-3, 5}, {2e-3, 0}});
    d.probes = {"OUT"};
    d.cross_level = 6;
    d.t_ref = 2e-3;
    v.push_back(d);
  }
  {
    deck d{"04_pnp_charger",
           "ANALOG_INPUT(VIN, 0)\nANALOG_INPUT(VM12, -12)\nRES(R1, \"((2.2) * 1e3)\")\nQBJT_EB(Q1, \"2N4403\")\n"
           "CAP(C1, \"((10) * 1e-6)\")\nRES(R2, \"((33) * 1e3)\")\nRES(R3, 1)\nNET_C(VIN, R1.1)\n"
           "NET_C(R1.2, Q1.E)\nNET_C(Q1.B, GND)\nNET_C(Q1.C, C1.1, R2.1)\nNET_C(C1.2, VM12, R3.2)\n"
           "NET_C(R2.2, R3.1)\nALIAS(OUT, Q1.C)\nALIAS(BIAS, R3.1)\n",
           0.1, {}, {}, {}};
    add_steps(d, "VIN", 0, {{1e-3, 12}, {41e-3, 0}});
    d.probes = {"OUT", "BIAS"};
    d.cross_level = -6;
    d.t_ref = 1e-3;
    v.push_back(d);
  }
  {
    deck d{"05_opamp_integrator",
           "ANALOG_INPUT(V12, 12)\nANALOG_INPUT(V6, 6)\nANALOG_INPUT(VIN, 0)\nLM324_DIP(U1)\n"
           "RES(R1, \"((100) * 1e3)\")\nCAP(C1, \"((10) * 1e-9)\")\nNET_C(V12, U1.4)\nNET_C(GND, U1.11)\n"
           "NET_C(VIN, R1.1)\nNET_C(R1.2, U1.2, C1.1)\nNET_C(C1.2, U1.1)\nNET_C(V6, U1.3)\n"
           "NET_C(GND, U1.5, U1.6, U1.10, U1.9, U1.12, U1.13)\nALIAS(OUT, U1.1)\n",
           5e-3, {}, {}, {}};
    add_steps(d, "VIN", 0, {{2e-3, 12}});
    d.probes = {"OUT"};
    d.cross_level = 6;
    d.t_ref = 2e-3;
    v.push_back(d);
  }
  {
    deck d{"07_ca3080_fast",
           std::string(k_ca3080) +
               "ANALOG_INPUT(V12, 12)\nANALOG_INPUT(VM12, -12)\nANALOG_INPUT(VB, 12)\nANALOG_INPUT(VSIG, 0.01)\n"
               "RES(RB, 239999)\nRES(RL, \"((33) * 1e3)\")\nSUBMODEL(_CA3080_FAST_DIP, U1)\nNET_C(U1.4, VM12)\n"
               "NET_C(U1.7, V12)\nNET_C(VB, RB.1)\nNET_C(RB.2, U1.5)\nNET_C(VSIG, U1.2)\nNET_C(U1.3, GND)\n"
               "NET_C(U1.6, RL.1)\nNET_C(RL.2, GND)\nALIAS(OUT, U1.6)\n",
           1e-3, {}, {}, {}};
    add_steps(d, "VSIG", 0.01, {{0.5e-3, -0.01}});
    d.probes = {"OUT"};
    v.push_back(d);
  }
  {
    // Level functions: the MB4391 gain law on a control voltage charging through 1 ms, and
    // the +-2.5 V level shifter of a clock output, each into an RC load. 3.0 V in at CON
    // 2.5 V gives 0.5 V. (Functions are evaluated after the steps of their input groups, so a
    // threshold inside a function on a slow analog input switches on the step grid.)
    deck d{"07b_level_functions",
           "ANALOG_INPUT(VIN, 3.0)\nANALOG_INPUT(V5, 5)\nANALOG_INPUT(VCON, 2.5)\nRES(RC1, \"((10) * 1e3)\")\n"
           "CAP(CC1, \"((0.1) * 1e-6)\")\nNET_C(VCON, RC1.1)\nNET_C(RC1.2, CC1.1)\nNET_C(CC1.2, GND)\n"
           "AFUNC(MB, 3, \"(A0-(A2/2)) * pow((min(1, max(0, -(A1 - 4.759384) / (4.759384 - 2.839579))), 2))\")\n"
           "NET_C(VIN, MB.A0)\nNET_C(RC1.2, MB.A1)\nNET_C(V5, MB.A2)\nRES(RL, 1000)\nCAP(CL, \"((0.1) * 1e-6)\")\n"
           "NET_C(MB.Q, RL.1)\nNET_C(RL.2, CL.1)\nNET_C(CL.2, GND)\n"
           "ANALOG_INPUT(VCLK, 0)\nAFUNC(SQ, 1, \"if(A0>2.5,2.5,-2.5)\")\nNET_C(SQ.A0, VCLK)\nRES(RS, 1000)\nCAP(CS, \"((0.1) * 1e-6)\")\n"
           "NET_C(SQ.Q, RS.1)\nNET_C(RS.2, CS.1)\nNET_C(CS.2, GND)\nALIAS(OUT, RL.2)\nALIAS(OUT2, RS.2)\nALIAS(CON, RC1.2)\n",
           10e-3, {}, {}, {}};
    add_steps(d, "VCON", 2.5, {{1e-3, 5.0}, {6e-3, 2.5}});
    add_steps(d, "VCLK", 0, {{0.5e-3, 4.6}, {2.5e-3, 0.1}, {4.5e-3, 4.6}, {7.5e-3, 0.1}});
    d.probes = {"OUT", "OUT2", "CON"};
    d.cross_level = 0.25;
    d.t_ref = 1e-3;
    v.push_back(d);
  }
  {
    // Transistor-level CA3080, 100 uA bias, V3 - V2 stepped from -100 mV to +100 mV through a
    // 100 us RC (edges slower than the device capacitances we leave out), output into 1 kOhm.
    deck d{"13_ca3080_slow",
           std::string(k_ca3080_slow) +
               "ANALOG_INPUT(V12, 12)\nANALOG_INPUT(VM12, -12)\nANALOG_INPUT(VIABC, 100e-6)\nANALOG_INPUT(VIN, -0.1)\n"
               "VCCS(GB, 1)\nRES(RL, 1000)\nSUBMODEL(_CA3080_SLOW_DIP, U1)\nNET_C(U1.4, VM12)\nNET_C(U1.7, V12)\n"
               "NET_C(VIABC, GB.IP)\nNET_C(GB.IN, GB.ON, GND)\nNET_C(GB.OP, U1.5)\nNET_C(U1.2, GND)\n"
               "RES(RF, \"((10) * 1e3)\")\nCAP(CF, \"((10) * 1e-9)\")\nNET_C(VIN, RF.1)\nNET_C(RF.2, CF.1, U1.3)\n"
               "NET_C(CF.2, GND)\nNET_C(U1.6, RL.1)\nNET_C(RL.2, GND)\nALIAS(OUT, U1.6)\n",
           5.5e-3, {}, {}, {}};
    std::vector<std::pair<double, double>> steps;
    for (int k = 1; k <= 10; ++k) steps.push_back({k * 0.5e-3, -0.1 + 0.02 * k});
    add_steps(d, "VIN", -0.1, steps);
    d.probes = {"OUT"};
    d.t_from = 20e-6;
    v.push_back(d);
  }
  {
    // Torpedo charge pump: a +-11.1 V square (500 Hz) through 22 kOhm onto 15 kOhm + 22 nF,
    // then 1 MOhm, the "1N914" clamp and charge diodes into the 0.1 uF control capacitor.
    deck d{"09_torpedo_pump",
           "ANALOG_INPUT(VSQ, 11.1)\nRES(R146, \"((22) * 1e3)\")\nRES(R90, \"((15) * 1e3)\")\n"
           "CAP(C46, \"((0.022) * 1e-6)\")\nRES(R91, \"((1) * 1e6)\")\nDIODE(D2, \"1N914\")\nDIODE(D3, \"1N914\")\n"
           "CAP(C39, \"((0.1) * 1e-6)\")\nNET_C(VSQ, R146.1)\nNET_C(R146.2, R90.1, R91.1)\nNET_C(R90.2, C46.1)\n"
           "NET_C(C46.2, GND)\nNET_C(R91.2, D2.A, D3.K)\nNET_C(D3.A, GND)\nNET_C(D2.K, C39.1)\nNET_C(C39.2, GND)\n"
           "ALIAS(CTRL, C39.1)\nALIAS(FB, R146.2)\n",
           40e-3, {}, {}, {}};
    std::vector<std::pair<double, double>> steps;
    for (int k = 1; k < 40; ++k) steps.push_back({k * 1e-3, (k % 2) ? -11.1 : 11.1});
    add_steps(d, "VSQ", 11.1, steps);
    d.probes = {"CTRL", "FB"};
    d.cross_level = 0.5;
    v.push_back(d);
  }
  {
    deck d{"08_frontier",
           "ANALOG_INPUT(V1, 0)\nANALOG_INPUT(V2, 0)\nRES(R1, 1000)\nRES(R2, 1000)\nRES(R3, 1000)\n"
           "CAP(C1, \"((1) * 1e-6)\")\nRES(R4, 1000)\nNET_C(V1, R1.1)\nNET_C(R1.2, R2.1, R3.1)\nNET_C(R2.2, GND)\n"
           "OPTIMIZE_FRONTIER(R3.1, \"((1) * 1e6)\", 50)\nNET_C(R3.2, C1.1, R4.1)\nNET_C(C1.2, GND)\n"
           "NET_C(R4.2, V2)\nALIAS(A, R1.2)\nALIAS(B, R3.2)\n",
           5e-3, {}, {}, {}};
    add_steps(d, "V1", 0, {{1e-3, 5}});
    add_steps(d, "V2", 0, {{3e-3, 5}});
    d.probes = {"B", "A"};
    d.cross_level = 1.0;
    d.t_ref = 1e-3;
    v.push_back(d);
  }
  {
    deck d{"12_mosfet_switch",
           "ANALOG_INPUT(V12, 12)\nANALOG_INPUT(VG, 0)\nRES(RD, \"((100) * 1e3)\")\nRES(RS, 51)\n"
           "CAP(CD, \"((10) * 1e-9)\")\nMOSFET(M1, \"NMOS(VTO=-1 CAPMOD=0)\")\nNET_C(V12, RD.1)\n"
           "NET_C(RD.2, M1.D, CD.1)\nNET_C(M1.S, RS.1)\nNET_C(RS.2, CD.2, GND)\nNET_C(VG, M1.G)\nALIAS(OUT, M1.D)\n",
           6e-3, {}, {}, {}};
    add_steps(d, "VG", 0, {{3e-3, 4}});
    d.probes = {"OUT"};
    d.cross_level = 6;
    d.t_ref = 3e-3;
    v.push_back(d);
  }
  return v;
}

const char *k_sallen_key =
    "ANALOG_INPUT(V12, 12)\nANALOG_INPUT(V6, 6)\nANALOG_INPUT(VIN, 6)\nLM324_DIP(U1)\n"
    "RES(R1, \"((15) * 1e3)\")\nRES(R2, \"((15) * 1e3)\")\nCAP(C1, \"((0.01) * 1e-6)\")\nCAP(C2, \"((0.01) * 1e-6)\")\n"
    "RES(RF, \"((15) * 1e3)\")\nRES(RG, \"((10) * 1e3)\")\nNET_C(V12, U1.4)\nNET_C(GND, U1.11)\n"
    "NET_C(VIN, R1.1)\nNET_C(R1.2, R2.1, C1.1)\nNET_C(R2.2, C2.1, U1.3)\nNET_C(C2.2, V6)\nNET_C(C1.2, U1.1, RF.1)\n"
    "NET_C(RF.2, RG.1, U1.2)\nNET_C(RG.2, V6)\nNET_C(GND, U1.5, U1.6, U1.10, U1.9, U1.12, U1.13)\nALIAS(OUT, U1.1)\n";

double amplitude(const trace &tr, double from, double to) {
  double lo = 1e300, hi = -1e300;
  for (auto [t, v] : tr)
    if (t >= from && t <= to) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  return (hi - lo) / 2;
}

}  // namespace

TEST(netlist_analog, decks_against_ngspice) {
  if (!have_ngspice()) GTEST_SKIP() << "ngspice is not installed: the analog decks are not compared";
  std::printf("%-22s %-6s %13s %10s %10s %8s\n", "deck", "mode", "worst|dv|/rng", "at (s)", "cross err", "steps");
  for (const deck &d : decks()) {
    std::vector<trace> ref = run_ngspice(d);
    ASSERT_EQ(ref.size(), d.probes.size()) << d.name;
    ASSERT_GT(ref[0].size(), 10u) << d.name << ": ngspice produced no data";
    for (int mode = 0; mode < 2; ++mode) {
      stats st;
      std::vector<trace> ours = run_ours(d, mode == 0 ? k_tight : k_board, false, &st);
      compare_result r = compare(d, ours, ref);
      std::printf("%-22s %-6s %13.6f %10.6f %10.6f %8llu\n", d.name.c_str(), mode == 0 ? "tight" : "board", r.worst,
                  r.worst_t, r.cross_err, static_cast<unsigned long long>(st.steps));
      if (mode == 0) {
        EXPECT_LT(r.worst, 0.01) << d.name;
        EXPECT_LT(r.cross_err, 0.005) << d.name;
      }
    }
  }
}

TEST(netlist_analog, sallen_key_gain_against_ngspice) {
  if (!have_ngspice()) GTEST_SKIP() << "ngspice is not installed: the Sallen-Key deck is not compared";
  const double ideal[] = {2.69, 5.16, 0.350};
  const double freqs[] = {300, 1000, 3000};
  for (int i = 0; i < 3; ++i) {
    double f = freqs[i];
    deck d{"06_sallen_key_" + std::to_string(static_cast<int>(f)), k_sallen_key, 10.0 / f + 4e-3, {}, {}, {}};
    const double amp = 0.02, dt = 0.25e-6;
    for (double t = dt; t < d.tstop; t += dt)
      d.changes.push_back({t, "VIN.IN", 6 + amp * std::sin(2 * std::numbers::pi * f * t)});
    d.spice_sources["VIN"] = "SIN(6 " + std::to_string(amp) + " " + std::to_string(f) + ")";
    d.probes = {"OUT"};
    std::vector<trace> ref = run_ngspice(d);
    ASSERT_EQ(ref.size(), 1u);
    std::vector<trace> ours = run_ours(d, k_tight, false);
    double from = d.tstop - 2.0 / f;
    double g_ref = amplitude(ref[0], from, d.tstop) / amp, g_ours = amplitude(ours[0], from, d.tstop) / amp;
    std::printf("06_sallen_key %5.0f Hz: gain ours %.4f ngspice %.4f ideal %.3f (diff %.3f %%)\n", f, g_ours, g_ref,
                ideal[i], 100 * std::fabs(g_ours - g_ref) / g_ref);
    EXPECT_NEAR(g_ours, g_ref, 0.01 * g_ref) << f;
    EXPECT_NEAR(g_ours, ideal[i], 0.05 * ideal[i]) << f;
  }
}

TEST(netlist_analog, worked_figures) {
  auto ds = decks();
  auto find = [&](const std::string &n) {
    for (auto &d : ds)
      if (d.name == n) return d;
    return deck{};
  };
  // RC step: 5 (1 - e^-1) at t = RC.
  std::vector<trace> rc = run_ours(find("01_rc_step"), k_tight, false);
  EXPECT_NEAR(interp(rc[0], 1e-3), 3.1606, 3.1606 * 1e-3);
  // CA3080: 19.2 x 100 uA x 10 mV x 33 kOhm.
  std::vector<trace> ca = run_ours(find("07_ca3080_fast"), k_tight, false);
  EXPECT_NEAR(interp(ca[0], 0.4e-3), 0.6336, 0.6336 * 1e-6);
  EXPECT_NEAR(interp(ca[0], 0.9e-3), -0.6336, 0.6336 * 1e-6);
  // MB4391 law: 3.0 V in, CON 2.5 V (gain 1), half the 5 V supply off: 0.5 V.
  std::vector<trace> mb = run_ours(find("07b_level_functions"), k_tight, false);
  EXPECT_NEAR(interp(mb[0], 0.95e-3), 0.5, 0.5 * 1e-3);
  EXPECT_NEAR(interp(mb[0], 5.9e-3), 0.0, 1e-4);  // CON near 5 V: gain 0
  // Frontier: a step on the far side leaves the source side exactly unchanged.
  std::vector<trace> fr = run_ours(find("08_frontier"), k_tight, false);
  EXPECT_EQ(interp(fr[1], 2.99e-3), interp(fr[1], 4.9e-3));
  EXPECT_NEAR(interp(fr[1], 2.99e-3), 2.5 * 1e6 / (1e6 + 500), 1e-3);  // 1 kOhm || RIN load
  EXPECT_GT(interp(fr[0], 4.9e-3), interp(fr[0], 2.99e-3) + 0.5);
  // PNP charger: saturated collector near 0.73 V, bias current about 386 uA.
  std::vector<trace> pnp = run_ours(find("04_pnp_charger"), k_tight, false);
  double peak = -1e9;
  for (auto [t, v] : pnp[0]) peak = std::max(peak, v);
  EXPECT_NEAR(peak, 0.73, 0.1);
  double bias = 0;
  for (auto [t, v] : pnp[1]) bias = std::max(bias, v - (-12.0));
  EXPECT_NEAR(bias / 1.0, 386e-6, 386e-6 * 0.03);
}

TEST(netlist_analog, dense_reference_matches_prepared_path) {
  for (const deck &d : decks()) {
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

TEST(netlist_analog, explosion_rest_leak) {
  // The explosion charger of deck 4 with its gate resting low: the PNP leaks bias current.
  auto bias_at = [](double vin, std::vector<trace> *ref) {
    deck d{"11_rest_leak",
           "ANALOG_INPUT(VIN, " + std::to_string(vin) +
               ")\nANALOG_INPUT(VM12, -12)\nRES(R1, \"((2.2) * 1e3)\")\nQBJT_EB(Q1, \"2N4403\")\n"
               "CAP(C1, \"((10) * 1e-6)\")\nRES(R2, \"((33) * 1e3)\")\nRES(R3, 1)\nNET_C(VIN, R1.1)\n"
               "NET_C(R1.2, Q1.E)\nNET_C(Q1.B, GND)\nNET_C(Q1.C, C1.1, R2.1)\nNET_C(C1.2, VM12, R3.2)\n"
               "NET_C(R2.2, R3.1)\nALIAS(COL, Q1.C)\nALIAS(BIAS, R3.1)\n",
           3.0, {}, {}, {}};
    d.probes = {"COL", "BIAS"};
    d.spice_tstep = d.spice_tmax = 1e-3;  // a slow settling: coarse steps are enough
    std::vector<trace> ours = run_ours(d, k_board, false);
    if (ref) *ref = run_ngspice(d);
    return (ours[0].back().second - ours[1].back().second) / 33e3;
  };
  std::vector<trace> ref;
  double i06 = bias_at(0.6, have_ngspice() ? &ref : nullptr);
  std::printf("rest leak: 0.6 V -> %.4g A", i06);
  if (!ref.empty() && !ref[0].empty()) {
    double i_ref = (ref[0].back().second - ref[1].back().second) / 33e3;
    std::printf(" (ngspice %.4g A)", i_ref);
    EXPECT_NEAR(i06, i_ref, 0.05 * i_ref);
  }
  EXPECT_NEAR(i06, 5.0e-6, 0.1 * 5.0e-6);
  double i03 = bias_at(0.3, nullptr), i005 = bias_at(0.05, nullptr);
  std::printf(", 0.3 V -> %.3g A, 0.05 V -> %.3g A\n", i03, i005);
  EXPECT_LT(i03, 1e-9);
  EXPECT_LT(i005, 1e-9);
}
