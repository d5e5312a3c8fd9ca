// Circuit simulator speed: simulated seconds per host second (the real-time factor) for a
// 200-node linear RC ladder and a 20-transistor switching chain, sampled the way the
// analog-circuit wrapper samples a board (run_to every 1/22050 s, SOLVER 1000 Hz with a
// 20 us shortest step, an output callback on the last node), with the input toggled every
// 5 ms so the circuit never rests. The logic side: logic events per second on a purely
// digital circuit (clocks into counters, flip-flops and gates), and a mixed one (555s
// clocking counters into resistor sums, a noise register, one-shots), with the cost of
// one logic event against one analog group step.
#include <benchmark/benchmark.h>

#include <string>

#include "netlist/runtime/machine.h"

using namespace netlist;

namespace {

const char *k_solver = "SOLVER(Solver, 1000)\nPARAM(Solver.DYNAMIC_TS, 1)\nPARAM(Solver.DYNAMIC_MIN_TIMESTEP, 2e-5)\n";

std::string rc_ladder(int n) {
  std::string s = std::string(k_solver) + "ANALOG_INPUT(VIN, 0)\n";
  for (int i = 1; i <= n; ++i) {
    s += "RES(R" + std::to_string(i) + ", 1000)\nCAP(C" + std::to_string(i) + ", \"((10) * 1e-9)\")\n";
    s += "NET_C(" + (i == 1 ? std::string("VIN") : "R" + std::to_string(i - 1) + ".2") + ", R" + std::to_string(i) + ".1)\n";
    s += "NET_C(R" + std::to_string(i) + ".2, C" + std::to_string(i) + ".1)\nNET_C(C" + std::to_string(i) + ".2, GND)\n";
  }
  return s;
}

std::string transistor_chain(int n) {
  std::string s = std::string(k_solver) + "ANALOG_INPUT(VIN, 0)\nANALOG_INPUT(V5, 5)\n";
  for (int i = 1; i <= n; ++i) {
    std::string k = std::to_string(i);
    s += "QBJT_EB(Q" + k + ", \"2N3904\")\nRES(RB" + k + ", \"((47) * 1e3)\")\nRES(RC" + k + ", \"((4.7) * 1e3)\")\n";
    s += "CAP(C" + k + ", \"((10) * 1e-9)\")\n";
    s += "NET_C(" + (i == 1 ? std::string("VIN") : "Q" + std::to_string(i - 1) + ".C") + ", RB" + k + ".1)\n";
    s += "NET_C(RB" + k + ".2, Q" + k + ".B)\nNET_C(V5, RC" + k + ".1)\nNET_C(RC" + k + ".2, Q" + k + ".C, C" + k + ".1)\n";
    s += "NET_C(Q" + k + ".E, C" + k + ".2, GND)\n";
  }
  return s;
}

void store(void *ctx, double v, netlist_time) { *static_cast<double *>(ctx) = v; }

void run_circuit(benchmark::State &state, const std::string &text, const char *out_net, double vin_high) {
  machine m("bench", nullptr, nullptr);
  m.use_reference_path(state.range(0) != 0);
  double out = 0;
  // The wrapper's output device: its group is solved at every sample time.
  m.register_analog_callback_type("GVOUT", 1e-9, &store, &out);
  parse_nl_text(m.setup(), text);
  m.setup().register_dev("GVOUT", "GVOUT");
  m.setup().link("GVOUT.IN", out_net);
  m.prepare();
  auto *vin = param_cast<double>(m.find_param("VIN.IN"));
  const double rate = 22050;
  long long sample = 0;
  double simulated = 0;
  for (auto _ : state) {
    // One 20 ms block of 441 samples per iteration.
    for (int i = 0; i < 441; ++i, ++sample) {
      double t = sample / rate;
      if (static_cast<long long>(t / 5e-3) % 2 != static_cast<long long>((sample - 1) / rate / 5e-3) % 2)
        vin->set(vin->operator()() != 0 ? 0.0 : vin_high);
      m.run_to(seconds_to_ticks(t));
    }
    simulated += 441 / rate;
  }
  state.counters["sim_s_per_host_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["steps"] = static_cast<double>(m.statistics().steps);
  state.SetLabel(m.reference_path() ? "dense reference" : "prepared");
}

// Clocks at 24 kHz, 7 kHz and 1 kHz into three 4024 counters whose outputs clock 7474
// dividers and feed NAND gates: every net digital, no analog group.
std::string logic_only() {
  std::string s = std::string(k_solver) + "ANALOG_INPUT(V5, 5)\nANALOG_INPUT(V12, 12)\n";
  const char *freq[] = {"24000", "7000", "1000"};
  for (int i = 0; i < 3; ++i) {
    std::string k = std::to_string(i);
    s += "CLOCK(CK" + k + ", " + freq[i] + ")\nNET_C(V5, CK" + k + ".VCC)\nNET_C(GND, CK" + k + ".GND)\n";
    s += "CD4024_DIP(C" + k + ")\nNET_C(V12, C" + k + ".14)\nNET_C(GND, C" + k + ".7, C" + k + ".2)\nNET_C(CK" + k +
         ", C" + k + ".1)\n";
    s += "TTL_7474_DIP(F" + k + ")\nNET_C(V5, F" + k + ".14, F" + k + ".1, F" + k + ".4, F" + k + ".13, F" + k + ".10)\n";
    s += "NET_C(GND, F" + k + ".7)\nNET_C(C" + k + ".12, F" + k + ".3)\nNET_C(F" + k + ".6, F" + k + ".2, F" + k + ".11)\n";
    s += "NET_C(F" + k + ".8, F" + k + ".12)\n";
    s += "CD4011_DIP(G" + k + ")\nNET_C(V12, G" + k + ".14)\nNET_C(GND, G" + k + ".7)\nNET_C(C" + k + ".11, G" + k + ".1)\n";
    s += "NET_C(C" + k + ".9, G" + k + ".2, G" + k + ".5)\nNET_C(G" + k + ".3, G" + k + ".6)\nNET_C(F" + k + ".5, G" + k +
         ".8, G" + k + ".9, G" + k + ".12, G" + k + ".13)\n";
    for (const char *p : {".6", ".5", ".4", ".3"}) s += "HINT(C" + k + p + ", NC)\n";
    s += "HINT(F" + k + ".9, NC)\nHINT(G" + k + ".4, NC)\nHINT(G" + k + ".10, NC)\nHINT(G" + k + ".11, NC)\n";
  }
  return s;
}

// Two 555 astables (about 7 kHz and 1 kHz) clocking counters whose outputs sum through
// resistors into filters, a noise register at 24 kHz into an RC, a one-shot retriggered
// from a clock: logic events and the analog groups they jump.
std::string mixed() {
  std::string s = std::string(k_solver) + "ANALOG_INPUT(V5, 5)\nANALOG_INPUT(V12, 12)\n";
  const char *r2[] = {"1000", "6800"};
  for (int i = 0; i < 2; ++i) {
    std::string k = std::to_string(i);
    s += "NE555_DIP(T" + k + ")\nRES(RA" + k + ", 1000)\nRES(RB" + k + ", " + r2[i] + ")\nCAP(CT" + k +
         ", \"((0.1) * 1e-6)\")\nNET_C(V5, T" + k + ".8, T" + k + ".4, RA" + k + ".1)\nNET_C(RA" + k + ".2, T" + k +
         ".7, RB" + k + ".1)\nNET_C(RB" + k + ".2, T" + k + ".6, T" + k + ".2, CT" + k + ".1)\nNET_C(CT" + k + ".2, T" + k +
         ".1, GND)\nHINT(T" + k + ".5, NC)\n";
    s += "CD4024_DIP(C" + k + ")\nNET_C(V12, C" + k + ".14)\nNET_C(GND, C" + k + ".7, C" + k + ".2)\nNET_C(T" + k +
         ".3, C" + k + ".1)\n";
    const char *pins[] = {".12", ".11", ".9", ".6"};
    const char *rs[] = {"10000", "20000", "40000", "80000"};
    for (int j = 0; j < 4; ++j)
      s += "RES(RS" + k + std::to_string(j) + ", " + rs[j] + ")\nNET_C(C" + k + pins[j] + ", RS" + k + std::to_string(j) +
           ".1)\nNET_C(RS" + k + std::to_string(j) + ".2, SUM" + k + ".1)\n";
    s += "RES(SUM" + k + ", 4700)\nCAP(CS" + k + ", \"((10) * 1e-9)\")\nNET_C(SUM" + k + ".1, CS" + k + ".1)\nNET_C(SUM" + k +
         ".2, CS" + k + ".2, GND)\n";
    for (const char *p : {".5", ".4", ".3"}) s += "HINT(C" + k + p + ", NC)\n";
  }
  s += "MM5837_DIP(NZ)\nPARAM(NZ.FREQ, 24000)\nNET_C(GND, NZ.1, NZ.2)\nNET_C(V12, NZ.4)\nRES(RN, 47000)\nCAP(CN, "
       "\"((10) * 1e-9)\")\nNET_C(NZ.3, RN.1)\nNET_C(RN.2, CN.1)\nNET_C(CN.2, GND)\n";
  s += "CLOCK(CK, 50)\nNET_C(V5, CK.VCC)\nNET_C(GND, CK.GND)\nTTL_74123_DIP(OS)\nRES(ROS, \"((47) * 1e3)\")\n"
       "CAP(COS, \"((0.1) * 1e-6)\")\nNET_C(V5, OS.16, ROS.1, OS.2, OS.3)\nNET_C(GND, OS.8, OS.9, OS.11, OS.6, OS.7)\n"
       "NET_C(V5, OS.10)\nNET_C(ROS.2, OS.15, COS.1)\nNET_C(COS.2, OS.14)\nNET_C(CK, OS.1)\nRES(RO, 10000)\n"
       "NET_C(OS.13, RO.1)\nNET_C(RO.2, SUM0.1)\nHINT(OS.4, NC)\nHINT(OS.12, NC)\nHINT(OS.5, NC)\n";
  s += "RES(RMIX0, 10000)\nRES(RMIX1, 10000)\nRES(RMIX2, 10000)\nCAP(CMIX, \"((10) * 1e-9)\")\n"
       "NET_C(SUM0.1, RMIX0.1)\nNET_C(SUM1.1, RMIX1.1)\nNET_C(RN.2, RMIX2.1)\nNET_C(RMIX0.2, RMIX1.2, RMIX2.2, CMIX.1)\n"
       "NET_C(CMIX.2, GND)\nALIAS(MIX, CMIX.1)\n";
  return s;
}

// Runs a circuit in 20 ms blocks sampled at 22050 Hz; counts events and group steps.
void run_events(benchmark::State &state, const std::string &text, const char *out_net) {
  machine m("bench", nullptr, nullptr);
  double out = 0;
  m.register_analog_callback_type("GVOUT", 1e-9, &store, &out);
  parse_nl_text(m.setup(), text);
  if (out_net) {
    m.setup().register_dev("GVOUT", "GVOUT");
    m.setup().link("GVOUT.IN", out_net);
  }
  m.prepare();
  long long sample = 0;
  double simulated = 0;
  for (auto _ : state) {
    for (int i = 0; i < 441; ++i, ++sample) m.run_to(seconds_to_ticks(sample / 22050.0));
    simulated += 441 / 22050.0;
  }
  const stats &st = m.statistics();
  const double events = static_cast<double>(st.events_output + st.events_timer);
  state.counters["sim_s_per_host_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["events_per_s"] = benchmark::Counter(events, benchmark::Counter::kIsRate);
  state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(st.steps), benchmark::Counter::kIsRate);
  state.counters["events_per_sim_s"] = events / simulated;
  state.counters["steps_per_sim_s"] = static_cast<double>(st.steps) / simulated;
}

void BM_logic_events(benchmark::State &state) { run_events(state, logic_only(), nullptr); }
void BM_mixed_logic_and_analog(benchmark::State &state) { run_events(state, mixed(), "MIX"); }

// The cost of one group step of a small linear group (an RC stepping at its shortest step
// under a 24 kHz square input: every step is a settle or a short step), for comparison with
// the cost of a logic event.
void BM_small_group_steps(benchmark::State &state) {
  run_events(state,
             std::string(k_solver) + "ANALOG_INPUT(V5, 5)\nCLOCK(CK, 24000)\nNET_C(V5, CK.VCC)\nNET_C(GND, CK.GND)\n"
                                     "RES(R1, 10000)\nCAP(C1, \"((10) * 1e-9)\")\nNET_C(CK, R1.1)\nNET_C(R1.2, C1.1)\n"
                                     "NET_C(C1.2, GND)\n",
             nullptr);
}

void BM_rc_ladder_200(benchmark::State &state) { run_circuit(state, rc_ladder(200), "R200.2", 5.0); }
void BM_transistor_chain_20(benchmark::State &state) { run_circuit(state, transistor_chain(20), "Q20.C", 5.0); }

}  // namespace

BENCHMARK(BM_rc_ladder_200)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_transistor_chain_20)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_logic_events)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mixed_logic_and_analog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_small_group_steps)->Unit(benchmark::kMillisecond);
