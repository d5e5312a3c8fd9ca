// Circuit simulator speed: simulated seconds per host second (the real-time factor) for a
// 200-node linear RC ladder and a 20-transistor switching chain, sampled the way the
// analog-circuit wrapper samples a board (run_to every 1/22050 s, SOLVER 1000 Hz with a
// 20 us shortest step, an output callback on the last node), with the input toggled every
// 5 ms so the circuit never rests.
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

void BM_rc_ladder_200(benchmark::State &state) { run_circuit(state, rc_ladder(200), "R200.2", 5.0); }
void BM_transistor_chain_20(benchmark::State &state) { run_circuit(state, transistor_chain(20), "Q20.C", 5.0); }

}  // namespace

BENCHMARK(BM_rc_ladder_200)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_transistor_chain_20)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
