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
// Calls: make_analog_engine(machine&), reset, run_to, param_changed, net_voltage, net_logic,
// add_probe, add_log, describe_groups.
// Not emulated: propagation delays beyond one fixed delay per device kind, analog effects
// inside logic packages (input currents, output slopes).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "netlist/nl_base.h"
#include "netlist/runtime/machine.h"

namespace netlist {

// The engine's calls. Two builds of the engine implement them (engine_copy.h): the baseline
// and, where the processor has AVX2, one built for it; make_analog_engine chooses.
class analog_engine {
 public:
  virtual ~analog_engine();
  virtual void reset() = 0;
  virtual void run_to(netlist_time t) = 0;
  // Brings every group to the present time (as observation steps do for callback groups):
  // tools and tests that read internal nets at a time.
  virtual void solve_all_now() = 0;
  virtual void param_changed(param_t &p) = 0;
  virtual netlist_time time() const = 0;
  virtual double net_voltage(int net) const = 0;
  virtual int net_logic(int net) const = 0;  // value of a digital net, -1 for other nets
  virtual const stats &statistics() const = 0;
  // Records (time, voltage) of a net after every accepted step; of a digital net, (time,
  // value) at every change.
  virtual void add_probe(int net, std::vector<std::pair<netlist_time, double>> *out) = 0;
  virtual void clear_probes() = 0;
  // Net logging: every solution of the net's group (analog), every change of a fixed or
  // digital net is pushed.
  virtual void add_log(int net, class net_log_writer *w) = 0;
  virtual int group_count() const = 0;
  virtual int group_of_net(int net) const = 0;
  virtual std::string describe_groups() const = 0;  // unknowns, fill and rank per group
  // Each distinct group pattern's compiled elimination and substitutions, as C++ text.
  virtual std::vector<plib::source_code> solver_sources() const = 0;
  // Whether this engine is the build for processors with AVX2.
  virtual bool avx2() const = 0;
};

// Whether the code built for AVX2 is used: the program has the AVX2 build of the engine
// (engine_copy.h), the processor has AVX2 (found once) and VLD_NETLIST_BASELINE is unset,
// empty or "0" (read at each call). Engines are then made of the AVX2 build, and the boards
// take the AVX2 solver table.
bool avx2_chosen();

// The engine of a prepared machine: the AVX2 build where avx2_chosen(), else the baseline.
std::unique_ptr<analog_engine> make_analog_engine(machine &m);

}  // namespace netlist
