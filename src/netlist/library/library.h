// library/library.h — the device library as data: every device type the circuit
// descriptions use (pins with their kinds, parameters with kinds and defaults, package
// pin maps), the model cards ("1N914", "2N4401", ...) with the keys we honour and the
// ones we accept and ignore, and the logic families (TTL_DEFAULT, CD4XXX).
// Calls: find_library_type, library_types, library_model_definitions, parse_model,
// family_from_model, opamp_params.
// Not emulated: model keys outside the accepted lists (rejected), temperature effects.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "netlist/nl_base.h"

namespace netlist {

// Pin kinds: P passive, PS passive that may stay open, AI analog input, AO analog output,
// AOI ideal analog output (fixes its net), LI logic input, LO logic output,
// OC open-collector logic output, PW logic supply, NC no connection.
enum class pin_kind : std::uint8_t { P, PS, AI, AO, AOI, LI, LO, OC, PW, NC };
const char *pin_kind_name(pin_kind k);
bool pin_may_stay_open(pin_kind k);

enum class dev_kind : std::uint8_t {
  ground, solver, analog_input, ttl_input, res, cap, pot, diode, qbjt, mosfet, vccs, afunc, clock,
  varclock, ne555, mm5837, sys_noise, opamp, gate, dff7474, counter4024, mono74123, cd4066, nc_pin,
  frontier, callback
};

enum class gate_fn : std::uint8_t { none, nand, and_, inv, buf };
enum class opamp_model : std::uint8_t { lm324, tl08x, ua741 };

struct term_def {
  std::string name;
  pin_kind kind;
};

struct param_def {
  std::string name;
  param_t::kind_t kind;
  std::string deflt;  // default value text
  bool runtime;       // settable while running
};

struct device_type {
  std::string name;
  dev_kind kind;
  std::vector<term_def> terms;                          // canonical pins
  std::vector<std::pair<std::string, int>> pin_names;   // further names of the same terminals
  std::vector<param_def> params;                        // positional order
  std::string family;                                   // "", "TTL_DEFAULT" or "CD4XXX"
  bool variable_inputs = false;                         // AFUNC, VARCLOCK: A0..A(N-1) come first
  // Package units: op-amps {plus, minus, out}; gates {in1, in2 (or -1), out}; 7474
  // {CLRQ, D, CLK, PREQ, Q, QQ}; 74123 {A, B, CLRQ, QQ, Q, C, RC}. Terminal indices.
  std::vector<std::vector<int>> units;
  int vplus = -1, vminus = -1;  // supply terminals (op-amps, logic packages, 555)
  gate_fn gate = gate_fn::none;
  opamp_model opamp = opamp_model::lm324;
  // Analog-callback types registered by the machine's user.
  double cb_threshold = 0.0;
  void (*cb_fn)(void *, double, netlist_time) = nullptr;
  void *cb_ctx = nullptr;

  int find_pin(std::string_view pin) const;  // terminal index or -1 (fixed terminals only)
  int find_param(std::string_view p) const;  // parameter index or -1
};

const device_type *find_library_type(std::string_view name);
const std::vector<device_type> &library_types();

// Model cards and families -------------------------------------------------------------

enum class model_base : std::uint8_t { D, NPN, PNP, NMOS, PMOS, FAMILY };

struct model_card {
  model_base base = model_base::D;
  std::map<std::string, double> v;  // upper-case key -> value (accepted keys only)
  std::string type_text;            // FAMILY TYPE= (TTL or CMOS)
  double get(const char *key, double dflt) const {
    auto it = v.find(key);
    return it == v.end() ? dflt : it->second;
  }
};

// Library model texts by name, before any NET_MODEL: "1N914", ..., "CD4XXX", "TTL_DEFAULT".
std::map<std::string, std::string> library_model_definitions();

// Parses a MODEL text: a model name (looked up in defs) or BASE(KEY=value ...), where BASE
// may itself be a model name whose values are inherited. Throws nl_exception.
model_card parse_model(std::string_view text, const std::map<std::string, std::string> &defs);

struct logic_family {
  bool cmos = false;
  double ivl = 0.16, ivh = 0.4, ovl = 0.1, ovh = 0.4, orl = 10, orh = 130;
};
logic_family family_from_model(const model_card &m);

struct opamp_values {
  double a, gbw, sr, h_lo, h_hi, r_o;
};
opamp_values opamp_params(opamp_model m);

}  // namespace netlist
