// analog/engine.h — the transient engine of a prepared netlist: per-group modified nodal
// analysis over node voltages, Newton iteration with junction limiting and gmin for the
// semiconductors, variable-step BDF2 (BE after discontinuities) within the SOLVER bounds,
// a sparse LU with a prepared elimination order and a dense reference LU. Groups step on
// their own time lines from one event heap; functions and frontiers couple them through
// zero-order holds; a jump of an input first brings every group up to its time (sync, then
// apply); groups holding an output callback are solved at every run_to time, the others
// keep their last solution (net_voltage reads it).
// Calls: analog_engine(machine&), reset, run_to, param_changed, net_voltage, add_probe.
// Not emulated: the logic side (logic outputs drive constant levels from their reset
// state; TTL_INPUT follows its IN parameter), 555 latch, 74123, clocks, noise sources.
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
  void param_changed(param_t &p);
  netlist_time time() const;
  double net_voltage(int net) const;
  const stats &statistics() const;
  // Records (time, voltage) of a net after every accepted step.
  void add_probe(int net, std::vector<std::pair<netlist_time, double>> *out);
  void clear_probes();
  // Net logging: every solution of the net's group (analog) or change (fixed) is pushed.
  void add_log(int net, class net_log_writer *w);
  int group_count() const;
  int group_of_net(int net) const;
  std::string describe_groups() const;  // unknowns, fill and rank per group

 private:
  std::unique_ptr<engine_impl> m;
};

}  // namespace netlist
