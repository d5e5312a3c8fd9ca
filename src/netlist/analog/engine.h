// analog/engine.h — the mixed-signal transient engine of a prepared netlist. Analog side:
// per-group modified nodal analysis over node voltages, Newton iteration with junction
// limiting and gmin for the semiconductors, variable-step BDF2 (BE after discontinuities)
// within the SOLVER bounds, a sparse LU with a prepared elimination order and a dense
// reference LU; groups step on their own time lines and are coupled through functions and
// frontier copies (zero-order holds). Logic side: an event queue in ticks of 1e-10 s with
// logic events before group steps at each time; gates, flip-flops, counters, one-shots, the
// 555 latch, clocks, VARCLOCK, noise sources and analog switches; A/D detectors with
// hysteresis whose crossings are located inside a step (and back-dated when causal); D/A
// levels from the driving device's rails; a jump of an input first brings a group up to its
// time (sync, then apply). Groups holding an output callback are solved at every run_to
// time; the others keep their last solution (net_voltage reads it).
// Calls: analog_engine(machine&), reset, run_to, param_changed, net_voltage, net_logic,
// add_probe, add_log, describe_groups.
// Not emulated: propagation delays beyond one fixed delay per device kind, analog effects
// inside logic packages (input currents, output slopes).
#pragma once
#include <memory>
#include <vector>

#include "netlist/nl_base.h"
#include "netlist/runtime/machine.h"

namespace netlist {

struct engine_impl;

class analog_engine {
 public:
  explicit analog_engine(machine &m);
  ~analog_engine();
  void reset();
  void run_to(netlist_time t);
  // Brings every group to the present time (as observation steps do for callback groups):
  // tools and tests that read internal nets at a time.
  void solve_all_now();
  void param_changed(param_t &p);
  netlist_time time() const;
  double net_voltage(int net) const;
  int net_logic(int net) const;  // value of a digital net, -1 for other nets
  const stats &statistics() const;
  // Records (time, voltage) of a net after every accepted step; of a digital net, (time,
  // value) at every change.
  void add_probe(int net, std::vector<std::pair<netlist_time, double>> *out);
  void clear_probes();
  // Net logging: every solution of the net's group (analog), every change of a fixed or
  // digital net is pushed.
  void add_log(int net, class net_log_writer *w);
  int group_count() const;
  int group_of_net(int net) const;
  std::string describe_groups() const;  // unknowns, fill and rank per group
  // Each distinct group pattern's compiled elimination and substitutions, as C++ text.
  std::vector<plib::source_code> solver_sources() const;

 private:
  std::unique_ptr<engine_impl> m;
};

}  // namespace netlist
