/*
 * Runs a circuit file from the command line for a given time and saves what a probed net does.
 * Options are read first; then the circuit is loaded, a callback device is attached to the probe
 * if samples are wanted, and the netlist is prepared. The main loop steps from sample to sample,
 * stopping on the way at the time of each scheduled parameter write. Samples go out as raw floats,
 * logged nets as CSV at the end, and a line of engine counters to stderr.
 */
#include "netlist/tools/run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "netlist/analog/engine.h"
#include "netlist/runtime/machine.h"
#include "netlist/setup/builder.h"
#include "netlist/tools/dump.h"

namespace netlist {

namespace {

// One scheduled change, read from a line such as "0.5 IN1.IN 5": time in seconds, full parameter
// name, new value.
struct write_cmd {
  double t;
  std::string param;
  double value;
};

// The text is a string_view and need not end in a zero byte, so its length is passed to the
// format.
void print_log(void *, log_level l, std::string_view t) {
  if (l >= log_level::warning) std::fprintf(stderr, "%.*s\n", static_cast<int>(t.size()), t.data());
}

// The context must point to a double that outlives the machine's use of it; each call overwrites
// the last value.
void store_value(void *ctx, double v, netlist_time) { *static_cast<double *>(ctx) = v; }

// Finds the parameter's real type by trying bool, double and int in turn. Any nonzero number sets
// a bool to true, and an int loses its fraction, 2.9 becoming 2. Other kinds, such as text, throw.
void set_param(machine &m, const std::string &name, double v) {
  param_t &p = m.find_param(name);
  if (auto *b = param_cast<bool>(p)) b->set(v != 0);
  else if (auto *d = param_cast<double>(p)) d->set(v);
  else if (auto *i = param_cast<int>(p)) i->set(static_cast<int>(v));
  else throw nl_exception("parameter " + name + " cannot be set from a script");
}

}  // namespace

// Returns 0 after a full run, 1 when an exception ends it, and 2 for bad usage.
int circuit_run_main(int argc, char **argv) {
  std::string nl_file, writes_file, probe = "OUTPUT", out_file, csv_file, log_nets;
  double seconds = 1.0;
  int rate = 22050;
  bool reference = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Captures i by reference and advances it, so the loop doesn't take the value for another
    // option.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "circuit_run: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--dump") {
      // circuit_run --dump file.nl [--nets|...]: the netlist_dump program.
      std::vector<char *> args = {argv[0]};
      // Everything after --dump is handed on, with argv[0] kept in front because the dump program
      // expects its file at index 1.
      for (int k = i + 1; k < argc; ++k) args.push_back(argv[k]);
      return netlist_dump_main(static_cast<int>(args.size()), args.data());
    }
    if (a == "--nl") nl_file = next();
    else if (a == "--seconds") seconds = std::atof(next().c_str());
    else if (a == "--writes") writes_file = next();
    else if (a == "--rate") rate = std::atoi(next().c_str());
    else if (a == "--probe") probe = next();
    else if (a == "--out") out_file = next();
    else if (a == "--log") log_nets = next();
    else if (a == "--csv") csv_file = next();
    else if (a == "--reference") reference = true;
    else {
      std::fprintf(stderr, "usage: circuit_run --nl file.nl --seconds S [--writes w.txt] [--rate R] [--probe NET] "
                           "[--out o.f32] [--log A,B --csv nets.csv] [--reference] | --dump file.nl [mode]\n");
      return 2;
    }
  }
  if (nl_file.empty() || rate <= 0) {
    std::fprintf(stderr, "circuit_run: --nl file.nl is required\n");
    return 2;
  }
  try {
    machine m("run", &print_log, nullptr);
    m.use_reference_path(reference);
    // The probe is read through an output callback, as the analog-circuit wrapper reads
    // OUTPUT: its group is then solved at every sample time.
    double probe_value = 0;
    m.register_analog_callback_type("CIRCUIT_RUN_OUT", 0.0, &store_value, &probe_value);
    load_nl_file(m.setup(), nl_file);
    if (!out_file.empty()) {
      // The type was registered above, and both the device and its link have to be in place before
      // prepare, where names are resolved.
      m.setup().register_dev("CIRCUIT_RUN_OUT", "CIRCUIT_RUN_OUT");
      m.setup().link("CIRCUIT_RUN_OUT.IN", probe);
    }
    m.prepare();
    std::vector<write_cmd> writes;
    if (!writes_file.empty()) {
      std::ifstream w(writes_file);
      if (!w) throw nl_exception("cannot open " + writes_file);
      std::string line;
      while (std::getline(w, line)) {
        std::istringstream ls(line);
        write_cmd c;
        if (line.empty() || line[0] == '#') continue;
        if (!(ls >> c.t >> c.param >> c.value)) throw nl_exception("bad write line: " + line);
        writes.push_back(c);
      }
      // Stable, so writes at the same time are applied in file order and the last one wins.
      std::stable_sort(writes.begin(), writes.end(), [](const write_cmd &x, const write_cmd &y) { return x.t < y.t; });
    }
    std::vector<std::string> logged;
    std::vector<std::vector<std::pair<netlist_time, double>>> traces;
    if (!log_nets.empty()) {
      std::string cur;
      // The added comma flushes the last name: "A,B" is read as "A,B," and gives two nets. Empty
      // names are dropped.
      for (char c : log_nets + ",") {
        if (c == ',' || c == ':') {
          if (!cur.empty()) logged.push_back(cur);
          cur.clear();
        } else {
          cur += c;
        }
      }
      // Sized once before the loop, because the engine is given the address of each trace; growing
      // the vector later would leave those pointers dangling.
      traces.resize(logged.size());
      for (std::size_t k = 0; k < logged.size(); ++k) {
        int n = m.netlist().find_net(logged[k]);
        if (n < 0) throw nl_exception("unknown net " + logged[k]);
        m.engine()->add_probe(n, &traces[k]);
      }
    }
    int probe_net = m.netlist().find_net(probe);
    // The probe must exist only when samples are written, so a circuit without the default OUTPUT
    // net can still run for its log or counters.
    if (probe_net < 0 && !out_file.empty()) throw nl_exception("unknown net " + probe);
    std::FILE *out = out_file.empty() ? nullptr : std::fopen(out_file.c_str(), "wb");
    if (!out_file.empty() && !out) throw nl_exception("cannot write " + out_file);
    std::size_t wi = 0;
    // One second at 22050 gives 22050 samples. The loop makes one more pass than that to bring the
    // circuit to the end time, and that pass writes no sample.
    const long long samples = std::llround(seconds * rate);
    for (long long s = 0; s <= samples; ++s) {
      double t = static_cast<double>(s) / rate;
      // Writes due by this sample are applied at their own times, not rounded to the sample grid.
      // At rate 22050 a write at 0.0001 s falls between samples 2 and 3: the circuit runs to
      // 0.0001, the value changes, and the run goes on to sample 3.
      while (wi < writes.size() && writes[wi].t <= t) {
        m.run_to(seconds_to_ticks(writes[wi].t));
        set_param(m, writes[wi].param, writes[wi].value);
        ++wi;
      }
      m.run_to(seconds_to_ticks(t));
      if (out && s < samples) {
        float v = static_cast<float>(probe_value);
        std::fwrite(&v, sizeof v, 1, out);
      }
    }
    if (out) std::fclose(out);
    if (!csv_file.empty()) {
      std::ofstream csv(csv_file);
      // Rows are grouped by net, each holding net, seconds and value, so times start over with
      // each net.
      for (std::size_t k = 0; k < logged.size(); ++k)
        for (const auto &[tt, v] : traces[k]) csv << logged[k] << ',' << ticks_to_seconds(tt) << ',' << v << "\n";
    }
    const stats &st = m.statistics();
    // The casts match the counters to %llu, whatever type uint64_t is on the platform.
    auto u = [](std::uint64_t x) { return static_cast<unsigned long long>(x); };
    std::fprintf(stderr,
                 "circuit_run seconds=%g steps=%llu rejected=%llu newton=%llu factorisations=%llu events=%llu "
                 "late_crossings=%llu backdated=%llu reference=%d\n",
                 seconds, u(st.steps), u(st.rejected), u(st.newton), u(st.factorisations),
                 u(st.events_output + st.events_timer + st.events_param), u(st.late_crossings), u(st.backdated),
                 m.reference_path() ? 1 : 0);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace netlist
