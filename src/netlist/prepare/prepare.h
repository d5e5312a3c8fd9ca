// prepare/prepare.h — turns a recorded setup into a prepared netlist: devices with their
// terminals and parameters, names resolved (alias chains, "DEV.PIN", a bare device name
// meaning its Q), nets joined by union-find, models and families looked up (a junction
// model with IS, N, BF, BR, NF, NR, NE or NC at 0 or below is refused), the checks
// with the system's texts (open terminals, unused hints, D/A proxy power), net classes.
// Calls: prepare_netlist, prepared_netlist::resolve / find_net / find_param.
// Not done here: analog groups and their solver programs (analog/), logic scheduling.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "netlist/expr/expr.h"
#include "netlist/library/library.h"
#include "netlist/nl_base.h"
#include "netlist/setup/builder.h"

namespace netlist {

enum class net_class : std::uint8_t { fixed, analog, digital };
const char *net_class_name(net_class c);

struct pterm {
  int device;      // owning device
  int pin;         // index in the device's terminal list
  std::string name;  // "DEV.PIN"
  pin_kind kind;
  int net = -1;
  bool linked = false;  // reached by a link
};

struct pdevice {
  std::string name;
  const device_type *type = nullptr;
  int first_term = 0;  // terminals first_term .. first_term + n_terms - 1
  int n_terms = 0;
  int n_inputs = 0;    // AFUNC / VARCLOCK inputs
  std::vector<param_t *> params;  // in the type's order
  model_card model;               // DIODE, QBJT_EB, MOSFET
  logic_family family;            // logic devices
  std::string family_name;
  expr_program func;              // AFUNC, VARCLOCK
  int term(int pin) const { return first_term + pin; }
};

struct pnet {
  std::string name;               // display name: first alias, else lowest terminal name
  std::vector<int> terms;
  std::vector<std::string> aliases;
  net_class cls = net_class::analog;
  bool trivial = false;           // one totem-pole D/A proxy, otherwise only inputs
  int driver = -1;                // ideal driver terminal (fixed nets)
  int group = -1;                 // analog group (set by the analog engine)
};

struct prepare_options {
  bool allow_open_inputs = false;  // test-only: open must-connect terminals become warnings
};

struct prepared_netlist {
  std::vector<pdevice> devices;
  std::unordered_map<std::string, int> device_index;
  std::vector<pterm> terms;
  std::unordered_map<std::string, int> term_index;
  std::vector<pnet> nets;
  std::unordered_map<std::string, std::string> aliases;  // name -> target
  std::vector<std::unique_ptr<param_t>> param_store;
  int gnd_net = -1;
  int solver = -1;  // SOLVER device or -1
  std::vector<int> open_tied_to_gnd;  // terminals tied to GND by allow_open_inputs

  // Resolves a name to a terminal; returns -1 and sets last to the last name reached.
  int resolve(std::string_view name, std::string *last = nullptr) const;
  int find_net(std::string_view name) const;  // -1 when unknown
  param_t *find_param(std::string_view full, std::string *looked_up = nullptr) const;
  double param_value(int dev, int idx) const;
  const std::string &param_text(int dev, int idx) const;
};

// The supply terminals a logic device's proxies refer to, as pin indices of its type:
// {high, low}, -1 when it has none. The noise generator's output is high at VSS.
std::pair<int, int> supply_pins(const device_type &t);

// Builds `out` from the recorded setup; logs through b; throws nl_exception.
void prepare_netlist(prepared_netlist &out, const builder &b, machine *owner, const prepare_options &opt);

}  // namespace netlist
