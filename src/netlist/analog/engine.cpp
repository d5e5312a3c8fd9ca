#include "netlist/analog/engine.h"

namespace netlist {

struct engine_impl {
  machine *mc;
  netlist_time now = 0;
  stats st;
};

analog_engine::analog_engine(machine &mc) : m(std::make_unique<engine_impl>()) { m->mc = &mc; }
analog_engine::~analog_engine() = default;
void analog_engine::reset() { m->now = 0; }
void analog_engine::run_to(netlist_time t) {
  if (t > m->now) m->now = t;
}
void analog_engine::param_changed(param_t &) {}
netlist_time analog_engine::time() const { return m->now; }
double analog_engine::net_voltage(int) const { return 0.0; }
const stats &analog_engine::statistics() const { return m->st; }
void analog_engine::add_probe(int, std::vector<std::pair<netlist_time, double>> *) {}
int analog_engine::group_count() const { return 0; }
int analog_engine::group_of_net(int) const { return -1; }
std::string analog_engine::describe_groups() const { return ""; }

}  // namespace netlist
