// runtime/machine.h — the circuit simulator's machine: owns the builder, prepares the
// recorded setup, runs the transient simulation forward in ticks of 1e-10 s, and gives
// the wrapper its parameters by full name and its analog-callback output device.
// Calls: machine(name, log, ctx), setup(), register_analog_callback_type, prepare, reset,
// find_param, time, run_to, run_for, statistics, net_voltage (tests and tools).
// NL_LOGS (net names separated by ':') writes "<net>.log" files in the current directory.
// Not provided: running backward in time (run_to never goes back).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "netlist/nl_base.h"
#include "netlist/plib/pdynlib.h"
#include "netlist/prepare/prepare.h"
#include "netlist/setup/builder.h"

namespace plib {
struct source_code {
  std::string name;
  std::string code;
};
}  // namespace plib

namespace netlist {

namespace interface {
using analog_callback_fn = void (*)(void *ctx, double volts, netlist_time t);
}

struct stats {
  std::uint64_t steps = 0;          // accepted group steps
  std::uint64_t rejected = 0;       // steps rejected by the error estimate or Newton
  std::uint64_t newton = 0;         // Newton iterations
  std::uint64_t factorisations = 0;
  std::uint64_t cache_hits = 0;     // linear factorisations reused
  std::uint64_t pivot_fallbacks = 0;
  std::uint64_t callbacks = 0;
  std::uint64_t nonconverged = 0;    // steps accepted with the last iterate of a failed Newton
  std::uint64_t late_crossings = 0;  // crossings accepted at a step end more than a margin late
  std::uint64_t backdated = 0;       // crossings whose step was re-solved to their time
  std::uint64_t deferred_jumps = 0;  // jumps of a fixed input taken as continuous changes
  std::uint64_t events_output = 0;   // logic output changes (gates, flip-flops, inputs, ...)
  std::uint64_t events_timer = 0;    // clock and VARCLOCK toggles, noise-register shifts
  std::uint64_t events_param = 0;    // parameters set while running
};

class analog_engine;
class net_log_writer;

class machine {
 public:
  machine(std::string name, log_fn log, void *ctx);
  ~machine();
  machine(const machine &) = delete;
  machine &operator=(const machine &) = delete;

  void set_static_solver_library(std::unique_ptr<plib::static_library> lib);
  builder &setup() { return m_builder; }
  void register_analog_callback_type(std::string_view type, double threshold, interface::analog_callback_fn fn,
                                     void *ctx);
  void prepare();
  void reset();
  param_t &find_param(std::string_view full_name);
  netlist_time time() const;
  void run_to(netlist_time t);
  void run_for(netlist_time span) { run_to(time() + span); }
  void advance_to(netlist_time t) { run_to(t); }
  std::vector<plib::source_code> static_solver_sources() const;
  // An entry of the installed static-solver library (a group's compiled program), or null.
  void *static_solver(std::string_view name) const { return m_lib ? m_lib->find(name) : nullptr; }
  const stats &statistics() const;

  // Beyond the wrapper's needs: tests, tools, decks.
  const std::string &name() const { return m_name; }
  const prepared_netlist &netlist() const { return m_nl; }
  bool prepared() const { return m_prepared; }
  double net_voltage(std::string_view name) const;  // throws when the name is unknown
  double net_voltage(int net) const;
  int net_logic(std::string_view name) const;  // value of a digital net; -1 for other nets
  void log(log_level l, std::string_view text) const;
  prepare_options &options() { return m_opt; }
  bool reference_path() const;     // dense LU selected
  void use_reference_path(bool on) { m_force_reference = on ? 1 : 0; }
  void use_backward_euler(bool on) { m_be_only = on; }
  bool backward_euler_only() const { return m_be_only; }
  analog_engine *engine() const { return m_engine.get(); }
  void on_param_changed(param_t &p);  // from param_t::notify

 private:
  std::string m_name;
  log_fn m_log;
  void *m_log_ctx;
  builder m_builder;
  prepared_netlist m_nl;
  prepare_options m_opt;
  bool m_prepared = false;
  std::unique_ptr<plib::static_library> m_lib;
  int m_force_reference = -1;  // -1 follow the library / environment, 0 prepared, 1 reference
  bool m_be_only = false;
  std::unique_ptr<analog_engine> m_engine;
  // NL_LOGS writers (destroyed, hence drained and joined, before the engine).
  std::vector<std::pair<std::string, std::unique_ptr<net_log_writer>>> m_logs;
  void start_logs();
  void stop_logs();
  stats m_empty_stats;
};

// The one marker function static_solver_sources() names.
extern "C" void netlist_prepared();

}  // namespace netlist
