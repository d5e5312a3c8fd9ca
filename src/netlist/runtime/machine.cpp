/*
 * Ties a recorded setup to a running simulation. The builder collects statements, prepare() turns
 * them into the netlist and makes an engine from it, and calls that read or advance the circuit go
 * to that engine. Until that has happened, reset(), run_to() and find_param() throw, while time(),
 * statistics() and net_voltage(int) return defaults. The log writers are owned here and the engine
 * is handed plain pointers to them, so prepare() replaces both together.
 */
#include "netlist/runtime/machine.h"

#include <cstdlib>

#include "netlist/analog/engine.h"
#include "netlist/runtime/nl_logs.h"
#include "netlist/plib/pfmt.h"
#include "netlist/setup/errors.h"

namespace netlist {

extern "C" void netlist_prepared() {}

void param_t::notify() {
  if (m_owner) m_owner->on_param_changed(*this);
}

machine::machine(std::string name, log_fn log, void *ctx)
    : m_name(std::move(name)), m_log(log), m_log_ctx(ctx), m_builder(log, ctx) {
  // GND belongs to the base netlist, before any source.
  m_builder.register_dev("GND", "GND");
}

machine::~machine() { stop_logs(); }

void machine::stop_logs() {
  for (auto &[name, w] : m_logs) {
    // The count lives in the writer, so it is read before reset() destroys the writer.
    std::uint64_t dropped = w->dropped();
    w.reset();
    log(log_level::info, plib::pfmt("NL_LOGS: {1}: {2} records dropped", name, std::to_string(dropped)));
  }
  m_logs.clear();
}

void machine::start_logs() {
  const char *env = std::getenv("NL_LOGS");
  if (!env) return;
  for (const std::string &name : split_nl_logs(env)) {
    int net = m_nl.find_net(name);
    if (net < 0) {
      log(log_level::warning, plib::pfmt(msg::NL_LOGS_UNKNOWN, name));
      continue;
    }
    auto w = std::make_unique<net_log_writer>(sanitize_log_name(name) + ".log");
    m_engine->add_log(net, w.get());
    m_logs.push_back({name, std::move(w)});
  }
}

void machine::log(log_level l, std::string_view text) const {
  if (m_log) m_log(m_log_ctx, l, text);
}

void machine::set_static_solver_library(std::unique_ptr<plib::static_library> lib) { m_lib = std::move(lib); }

// The first source with an opinion decides: a forced choice, then an installed library (an empty
// one selects the reference path), then the environment variable. Only the variable's presence
// counts, so setting it to 0 still selects the reference path.
bool machine::reference_path() const {
  if (m_force_reference >= 0) return m_force_reference == 1;
  if (m_lib) return m_lib->empty();
  return std::getenv("VLD_NETLIST_REFERENCE48") != nullptr;
}

void machine::register_analog_callback_type(std::string_view type, double threshold,
                                             interface::analog_callback_fn fn, void *ctx) {
  device_type t;
  t.name = std::string(type);
  t.kind = dev_kind::callback;
  t.terms = {{"IN", pin_kind::AI}};
  t.cb_threshold = threshold;
  t.cb_fn = fn;
  t.cb_ctx = ctx;
  m_builder.register_type(std::move(t));
}

// The flag stays false until netlist, engine and logs exist, so an exception partway leaves
// run_to() and reset() refusing to work. It must be true before the final reset(), which would
// throw otherwise.
void machine::prepare() {
  m_prepared = false;
  stop_logs();
  m_engine.reset();
  prepare_netlist(m_nl, m_builder, this, m_opt);
  m_engine = make_analog_engine(*this);
  start_logs();
  m_prepared = true;
  reset();
}

void machine::reset() {
  if (!m_prepared) throw nl_exception(msg::NOT_PREPARED);
  m_engine->reset();
}

param_t &machine::find_param(std::string_view full_name) {
  std::string looked;
  param_t *p = m_prepared ? m_nl.find_param(full_name, &looked) : nullptr;
  if (!p) throw nl_exception(plib::pfmt(msg::PARAM_NOT_FOUND, full_name, looked.empty() ? std::string(full_name) : looked));
  return *p;
}

netlist_time machine::time() const { return m_engine ? m_engine->time() : 0; }

void machine::run_to(netlist_time t) {
  if (!m_prepared) throw nl_exception(msg::NOT_PREPARED);
  m_engine->run_to(t);
}

std::vector<plib::source_code> machine::static_solver_sources() const {
  std::vector<plib::source_code> out{{"netlist_prepared", "extern \"C\" void netlist_prepared();"}};
  if (m_engine)
    for (plib::source_code &s : m_engine->solver_sources()) out.push_back(std::move(s));
  return out;
}

const stats &machine::statistics() const { return m_engine ? m_engine->statistics() : m_empty_stats; }

double machine::net_voltage(std::string_view name) const {
  int n = m_nl.find_net(name);
  if (n < 0) throw nl_exception(plib::pfmt(msg::ALIAS_UNRESOLVED, name, name));
  return net_voltage(n);
}

int machine::net_logic(std::string_view name) const {
  int n = m_nl.find_net(name);
  if (n < 0) throw nl_exception(plib::pfmt(msg::ALIAS_UNRESOLVED, name, name));
  return m_engine ? m_engine->net_logic(n) : -1;
}

double machine::net_voltage(int net) const { return m_engine ? m_engine->net_voltage(net) : 0.0; }

// Changes reported before preparation completes return here without an error. Later ones must
// concern a parameter marked runtime, or this throws before the engine is told.
void machine::on_param_changed(param_t &p) {
  if (!m_prepared) return;
  const pdevice &d = m_nl.devices[p.device()];
  if (!d.type->params[p.index()].runtime) throw nl_exception(plib::pfmt(msg::PARAM_FIXED, p.name()));
  m_engine->param_changed(p);
}

}  // namespace netlist
