/*
 * Supplies the netlist with its fixed data: a table of device types, and a parser that turns model
 * texts into cards of numeric values. The table is built on the first call of library_types and
 * then stays unchanged, so find_library_type can hand out pointers into it; small builders turn
 * package pin numbers, counted from 1, into terminal indices, counted from 0. Model texts take a
 * separate path: parse_model resolves the base name through the definitions it is given, recursing
 * for inherited cards, then lays the text's own KEY=value pairs over the result. family_from_model
 * turns such a card into logic levels. Errors in a model text leave as nl_exception, while failed
 * lookups in the table return -1 or null.
 */
#include "netlist/library/library.h"

#include <cctype>

#include "netlist/expr/expr.h"
#include "netlist/plib/pfmt.h"
#include "netlist/setup/errors.h"

namespace netlist {

const char *pin_kind_name(pin_kind k) {
  switch (k) {
    case pin_kind::P: return "P";
    case pin_kind::PS: return "P*";
    case pin_kind::AI: return "AI";
    case pin_kind::AO: return "AO";
    case pin_kind::AOI: return "AO!";
    case pin_kind::LI: return "LI";
    case pin_kind::LO: return "LO";
    case pin_kind::OC: return "OC";
    case pin_kind::PW: return "PW";
    case pin_kind::NC: return "NC";
  }
  // Reached only for a value outside the enumeration, since each enumerator returns above.
  return "?";
}

// Written as the list of kinds that must be connected, so a kind added to the enumeration may stay
// open unless it is named here. PW passes as open; packages whose supplies must be wired declare
// them as P.
bool pin_may_stay_open(pin_kind k) {
  return !(k == pin_kind::P || k == pin_kind::AI || k == pin_kind::LI);
}

// The match is exact and case-sensitive, and canonical names win over the further ones. On
// TTL_7400_DIP, "3" matches a terminal and "A.Q" matches a further name, and both give index 2.
// The A0..A(N-1) inputs of variable_inputs types are not in terms, so they give -1.
int device_type::find_pin(std::string_view pin) const {
  for (std::size_t i = 0; i < terms.size(); ++i)
    if (terms[i].name == pin) return static_cast<int>(i);
  for (const auto &pn : pin_names)
    if (pn.first == pin) return pn.second;
  return -1;
}

// The index is the parameter's place in params, which is also its positional order in a
// description.
int device_type::find_param(std::string_view p) const {
  for (std::size_t i = 0; i < params.size(); ++i)
    if (params[i].name == p) return static_cast<int>(i);
  return -1;
}

namespace {

using K = pin_kind;
// Short names that keep the parameter rows of the table below on one line.
constexpr auto FL = param_t::floating;
constexpr auto LG = param_t::logic;
constexpr auto IN = param_t::integer;
constexpr auto TX = param_t::text;

// Fields not passed keep their defaults: vplus and vminus are -1, gate is none and opamp is lm324.
// That last default means kind, not opamp, tells whether a type is an op-amp.
device_type mk(std::string name, dev_kind k, std::vector<term_def> terms, std::vector<param_def> params = {},
               std::string family = "") {
  device_type t;
  t.name = std::move(name);
  t.kind = k;
  t.terms = std::move(terms);
  t.params = std::move(params);
  t.family = std::move(family);
  return t;
}

// A DIP package with numbered pins 1..n; kinds[i] is the kind of pin i+1.
device_type dip(std::string name, dev_kind k, const std::vector<K> &kinds, std::string family = "") {
  std::vector<term_def> terms;
  // Terminal i is named by its pin number i+1, so a package pin p has index p-1 wherever indices
  // are stored.
  for (std::size_t i = 0; i < kinds.size(); ++i) terms.push_back({std::to_string(i + 1), kinds[i]});
  return mk(std::move(name), k, std::move(terms), {}, std::move(family));
}

// Names the pins of one unit and records their terminal indices in the order of names, which is
// how a unit's roles are told apart. pins must be as long as names. Unit "A" with PLUS, MINUS, OUT
// on pins 3, 2, 1 adds A.PLUS=2, A.MINUS=1, A.OUT=0 and the unit {2, 1, 0}.
void unit_names(device_type &t, const std::string &unit, const std::vector<std::string> &names,
                const std::vector<int> &pins) {
  std::vector<int> u;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (pins[i] < 0) {
      // An absent pin gets no name but still takes its place, so the roles after it keep their
      // positions.
      u.push_back(-1);
      continue;
    }
    t.pin_names.push_back({unit + "." + names[i], pins[i] - 1});
    u.push_back(pins[i] - 1);
  }
  t.units.push_back(u);
}

// Gate packages: each unit {in1, in2 or 0, out}, pins numbered from 1.
device_type gate_pkg(std::string name, gate_fn fn, K out, const std::vector<std::array<int, 3>> &units,
                     std::string family, const char *vcc_name, const char *gnd_name) {
  // A 14-pin package is assumed; pins that no unit uses remain NC.
  std::vector<K> kinds(14, K::NC);
  for (const auto &u : units) {
    kinds[u[0] - 1] = K::LI;
    if (u[1]) kinds[u[1] - 1] = K::LI;
    kinds[u[2] - 1] = out;
  }
  // Indices 6 and 13 are pins 7 and 14, the same terminals that vminus and vplus name below.
  kinds[6] = K::PW;
  kinds[13] = K::PW;
  device_type t = dip(std::move(name), dev_kind::gate, kinds, std::move(family));
  t.gate = fn;
  // Six letters limit a package to six units, which the hex packages use in full.
  const char *letters[] = {"A", "B", "C", "D", "E", "F"};
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto &u = units[i];
    if (u[1]) {
      unit_names(t, letters[i], {"A", "B", "Q"}, {u[0], u[1], u[2]});
    } else {
      // A unit with one input is first recorded with two entries. For pins {1, 0, 2} that is {0,
      // 1}, which the next line replaces with {0, -1, 1}, leaving the names A.A and A.Q as they
      // are.
      unit_names(t, letters[i], {"A", "Q"}, {u[0], u[2]});
      t.units.back() = {u[0] - 1, -1, u[2] - 1};  // every gate unit is {in1, in2 or -1, out}
    }
  }
  t.vplus = 13;
  t.vminus = 6;
  t.pin_names.push_back({vcc_name, 13});
  t.pin_names.push_back({gnd_name, 6});
  return t;
}

// Each parameter row gives name, kind, default text and whether it may be set while running. Rows
// of terminals fix the indices that vplus, vminus, units and pin_names refer to, so reordering a
// row means changing those too.
std::vector<device_type> build_types() {
  std::vector<device_type> v;
  v.push_back(mk("GND", dev_kind::ground, {{"Q", K::AOI}}));
  v.push_back(mk("SOLVER", dev_kind::solver, {},
                 {{"FREQ", FL, "48000", false}, {"DYNAMIC_TS", LG, "0", false},
                  {"DYNAMIC_MIN_TIMESTEP", FL, "1e-6", false}}));
  v.push_back(mk("ANALOG_INPUT", dev_kind::analog_input, {{"Q", K::AOI}}, {{"IN", FL, "0", true}}));
  v.push_back(mk("TTL_INPUT", dev_kind::ttl_input, {{"Q", K::LO}, {"VCC", K::PW}, {"GND", K::PW}},
                 {{"IN", LG, "0", true}}, "TTL_DEFAULT"));
  v.push_back(mk("RES", dev_kind::res, {{"1", K::P}, {"2", K::P}}, {{"R", FL, "1000", true}}));
  v.push_back(mk("CAP", dev_kind::cap, {{"1", K::P}, {"2", K::P}}, {{"C", FL, "1e-6", false}}));
  v.push_back(mk("POT", dev_kind::pot, {{"1", K::P}, {"2", K::PS}, {"3", K::P}},
                 {{"R", FL, "10000", false}, {"DIAL", FL, "0.5", true}}));
  v.push_back(mk("DIODE", dev_kind::diode, {{"A", K::P}, {"K", K::P}}, {{"MODEL", TX, "D", false}}));
  v.push_back(mk("QBJT_EB", dev_kind::qbjt, {{"B", K::PS}, {"C", K::PS}, {"E", K::PS}},
                 {{"MODEL", TX, "NPN", false}}));
  v.push_back(mk("MOSFET", dev_kind::mosfet, {{"D", K::PS}, {"G", K::PS}, {"S", K::PS}},
                 {{"MODEL", TX, "NMOS", false}}));
  v.push_back(mk("VCCS", dev_kind::vccs, {{"IP", K::AI}, {"IN", K::AI}, {"OP", K::P}, {"ON", K::P}},
                 {{"G", FL, "1", false}}));
  {
    // Only Q is a fixed terminal here; the inputs depend on N of each device. find_pin("Q")
    // therefore gives 0, which does not count the inputs placed before it.
    device_type t = mk("AFUNC", dev_kind::afunc, {{"Q", K::AOI}}, {{"N", IN, "1", false}, {"FUNC", TX, "A0", false}});
    t.variable_inputs = true;
    v.push_back(t);
  }
  v.push_back(mk("CLOCK", dev_kind::clock, {{"Q", K::LO}, {"VCC", K::PW}, {"GND", K::PW}},
                 {{"FREQ", FL, "7159000.0", false}}, "TTL_DEFAULT"));
  {
    device_type t = mk("VARCLOCK", dev_kind::varclock, {{"Q", K::LO}, {"VCC", K::PW}, {"GND", K::PW}},
                       {{"N", IN, "1", false}, {"FUNC", TX, "A0", false}}, "TTL_DEFAULT");
    t.variable_inputs = true;
    v.push_back(t);
  }
  {
    device_type t = mk("NE555", dev_kind::ne555,
                       {{"GND", K::P}, {"TRIG", K::AI}, {"OUT", K::AO}, {"RESET", K::AI}, {"CONT", K::AO},
                        {"THRESH", K::AI}, {"DISCH", K::AO}, {"VCC", K::P}});
    t.vplus = 7;
    t.vminus = 0;
    v.push_back(t);
    device_type d = dip("NE555_DIP", dev_kind::ne555, {K::P, K::AI, K::AO, K::AI, K::AO, K::AI, K::AO, K::P});
    const char *names[] = {"GND", "TRIG", "OUT", "RESET", "CONT", "THRESH", "DISCH", "VCC"};
    // The terminals of NE555 are listed in package pin order, so name i belongs to index i in both
    // forms and they share vplus 7 and vminus 0. A change of order in one has to be made in the
    // other.
    for (int i = 0; i < 8; ++i) d.pin_names.push_back({names[i], i});
    d.vplus = 7;
    d.vminus = 0;
    v.push_back(d);
  }
  v.push_back(mk("MM5837", dev_kind::mm5837, {{"VDD", K::PW}, {"VGG", K::PW}, {"VSS", K::PW}, {"OUT", K::LO}},
                 {{"FREQ", FL, "48000", false}}));
  {
    device_type d = dip("MM5837_DIP", dev_kind::mm5837, {K::PW, K::PW, K::LO, K::PW});
    // dip takes no parameters, so they are filled in afterwards.
    d.params = {{"FREQ", FL, "48000", false}};
    d.pin_names = {{"VDD", 0}, {"VGG", 1}, {"OUT", 2}, {"VSS", 3}};
    // Terminal order differs from MM5837; the engine reads them through these names.
    v.push_back(d);
  }
  v.push_back(mk("SYS_NOISE_MT_N", dev_kind::sys_noise, {{"I", K::LI}, {"1", K::P}, {"2", K::P}},
                 {{"SIGMA", FL, "0", false}}, "TTL_DEFAULT"));
  {
    // LM324: 4 V+, 11 GND.
    std::vector<K> k(14, K::AI);
    // All pins start as inputs, then the outputs and the two supplies are overwritten. The
    // supplies are P rather than PW, so pin_may_stay_open refuses to leave them open.
    for (int o : {1, 7, 8, 14}) k[o - 1] = K::AO;
    k[3] = K::P;
    k[10] = K::P;
    device_type t = dip("LM324_DIP", dev_kind::opamp, k);
    unit_names(t, "A", {"PLUS", "MINUS", "OUT"}, {3, 2, 1});
    unit_names(t, "B", {"PLUS", "MINUS", "OUT"}, {5, 6, 7});
    unit_names(t, "C", {"PLUS", "MINUS", "OUT"}, {10, 9, 8});
    unit_names(t, "D", {"PLUS", "MINUS", "OUT"}, {12, 13, 14});
    t.vplus = 3;
    t.vminus = 10;
    t.opamp = opamp_model::lm324;
    v.push_back(t);
  }
  // These two share one pinout and differ only in name and op-amp model.
  for (const char *nm : {"TL081_DIP", "UA741_DIP8"}) {
    device_type t = dip(nm, dev_kind::opamp, {K::NC, K::AI, K::AI, K::P, K::NC, K::AO, K::P, K::NC});
    unit_names(t, "A", {"PLUS", "MINUS", "OUT"}, {3, 2, 6});
    t.vplus = 6;
    t.vminus = 3;
    // The conversion to std::string makes this compare characters; two plain char pointers would
    // be compared by address.
    t.opamp = std::string(nm) == "TL081_DIP" ? opamp_model::tl08x : opamp_model::ua741;
    v.push_back(t);
  }
  {
    // The dual package has its positive supply on pin 8, not on pin 7 as the single ones above,
    // hence vplus 7 instead of 6.
    device_type t = dip("TL082_DIP", dev_kind::opamp, {K::AO, K::AI, K::AI, K::P, K::AI, K::AI, K::AO, K::P});
    unit_names(t, "A", {"PLUS", "MINUS", "OUT"}, {3, 2, 1});
    unit_names(t, "B", {"PLUS", "MINUS", "OUT"}, {5, 6, 7});
    t.vplus = 7;
    t.vminus = 3;
    t.opamp = opamp_model::tl08x;
    v.push_back(t);
  }
  // Pin triples are {in1, in2, out} in package numbers. The third and fourth gates have their
  // output on the lowest pin of the three, so the order cannot be derived from the numbers.
  const std::vector<std::array<int, 3>> nand74 = {{1, 2, 3}, {4, 5, 6}, {9, 10, 8}, {12, 13, 11}};
  // A 0 in the middle marks a gate with one input; gate_pkg tests for it, as real pins start at 1.
  const std::vector<std::array<int, 3>> hex = {{1, 0, 2}, {3, 0, 4}, {5, 0, 6}, {9, 0, 8}, {11, 0, 10}, {13, 0, 12}};
  v.push_back(gate_pkg("TTL_7400_DIP", gate_fn::nand, K::LO, nand74, "TTL_DEFAULT", "VCC", "GND"));
  v.push_back(gate_pkg("TTL_7408_DIP", gate_fn::and_, K::LO, nand74, "TTL_DEFAULT", "VCC", "GND"));
  v.push_back(gate_pkg("TTL_7406_DIP", gate_fn::inv, K::OC, hex, "TTL_DEFAULT", "VCC", "GND"));
  v.push_back(gate_pkg("TTL_7416_DIP", gate_fn::inv, K::OC, hex, "TTL_DEFAULT", "VCC", "GND"));
  v.push_back(gate_pkg("TTL_7407_DIP", gate_fn::buf, K::OC, hex, "TTL_DEFAULT", "VCC", "GND"));
  // The middle two gates have other pins than nand74: the outputs are on 4 and 10 instead of 6 and
  // 8. The package therefore needs its own list.
  v.push_back(gate_pkg("CD4011_DIP", gate_fn::nand, K::LO, {{1, 2, 3}, {5, 6, 4}, {8, 9, 10}, {12, 13, 11}}, "CD4XXX",
                       "VDD", "VSS"));
  v.push_back(gate_pkg("CD4069_DIP", gate_fn::inv, K::LO, hex, "CD4XXX", "VDD", "VSS"));
  {
    device_type t = mk("TTL_7406_GATE", dev_kind::gate, {{"A", K::LI}, {"Y", K::OC}, {"VCC", K::PW}, {"GND", K::PW}},
                       {}, "TTL_DEFAULT");
    t.gate = gate_fn::inv;
    // Written directly as terminal indices, not pin numbers: input A is 0, there is no second
    // input, and output Y is 1.
    t.units = {{0, -1, 1}};
    t.vplus = 2;
    t.vminus = 3;
    v.push_back(t);
  }
  {
    std::vector<K> k = {K::LI, K::LI, K::LI, K::LI, K::LO, K::LO, K::PW, K::LO, K::LO, K::LI, K::LI, K::LI, K::LI, K::PW};
    device_type t = dip("TTL_7474_DIP", dev_kind::dff7474, k, "TTL_DEFAULT");
    unit_names(t, "A", {"CLRQ", "D", "CLK", "PREQ", "Q", "QQ"}, {1, 2, 3, 4, 5, 6});
    // The second flip-flop runs down the other side of the package, so its pins descend while the
    // roles keep the order of unit A, giving {12, 11, 10, 9, 8, 7}.
    unit_names(t, "B", {"CLRQ", "D", "CLK", "PREQ", "Q", "QQ"}, {13, 12, 11, 10, 9, 8});
    t.vplus = 13;
    t.vminus = 6;
    t.pin_names.push_back({"VCC", 13});
    t.pin_names.push_back({"GND", 6});
    v.push_back(t);
  }
  {
    // Starting from P leaves the C and RC pins of both units, and the supplies on pins 8 and 16,
    // as passive terminals that must be connected.
    std::vector<K> k(16, K::P);
    for (int p : {1, 2, 3, 9, 10, 11}) k[p - 1] = K::LI;
    for (int p : {4, 13, 12, 5}) k[p - 1] = K::LO;
    device_type t = dip("TTL_74123_DIP", dev_kind::mono74123, k, "TTL_DEFAULT");
    unit_names(t, "A", {"A", "B", "CLRQ", "QQ", "Q", "C", "RC"}, {1, 2, 3, 4, 13, 14, 15});
    unit_names(t, "B", {"A", "B", "CLRQ", "QQ", "Q", "C", "RC"}, {9, 10, 11, 12, 5, 6, 7});
    t.vplus = 15;
    t.vminus = 7;
    t.pin_names.push_back({"VCC", 15});
    t.pin_names.push_back({"GND", 7});
    v.push_back(t);
  }
  {
    std::vector<K> k = {K::LI, K::LI, K::LO, K::LO, K::LO, K::LO, K::PW, K::NC, K::LO, K::NC, K::LO, K::LO, K::NC, K::PW};
    device_type t = dip("CD4024_DIP", dev_kind::counter4024, k, "CD4XXX");
    // The outputs are not in pin order: Q1 is on pin 12 and so has index 11, while Q7 is on pin 3
    // with index 2.
    unit_names(t, "A", {"CLK", "RST", "Q1", "Q2", "Q3", "Q4", "Q5", "Q6", "Q7"}, {1, 2, 12, 11, 9, 6, 5, 4, 3});
    // Cuts the two characters "A." from every name present, so it has to run before the supply
    // names are added; after them, "VDD" would be cut to "D".
    for (auto &pn : t.pin_names) pn.first = pn.first.substr(2);  // "CLK", "Q1", ... without a unit prefix
    t.vplus = 13;
    t.vminus = 6;
    t.pin_names.push_back({"VDD", 13});
    t.pin_names.push_back({"VSS", 6});
    v.push_back(t);
  }
  {
    // The dots in "R.1" and "R.2" are part of the terminal names. They match as canonical names,
    // with no unit behind them.
    device_type t = mk("CD4066_GATE", dev_kind::cd4066,
                       {{"R.1", K::P}, {"R.2", K::P}, {"CTL", K::LI}, {"VDD", K::PW}, {"VSS", K::PW}},
                       {{"BASER", FL, "270", false}}, "CD4XXX");
    t.vplus = 3;
    t.vminus = 4;
    v.push_back(t);
  }
  v.push_back(mk("NC_PIN", dev_kind::nc_pin, {{"I", K::NC}}));
  v.push_back(mk("FRONTIER_DEV", dev_kind::frontier, {{"I", K::P}, {"G", K::P}, {"Q", K::AO}},
                 {{"RIN", FL, "1e6", false}, {"ROUT", FL, "50", false}}));
  return v;
}

}  // namespace

const std::vector<device_type> &library_types() {
  // A function-local static is built once, on first use, and C++ makes that initialization
  // thread-safe. Nothing changes the vector afterwards, so pointers to its elements hold until the
  // program ends.
  static const std::vector<device_type> types = build_types();
  return types;
}

// The name must match exactly, including case. Types of kind callback are not in the table, so
// looking one up here gives null.
const device_type *find_library_type(std::string_view name) {
  for (const auto &t : library_types())
    if (t.name == name) return &t;
  return nullptr;
}

// Card texts as published by the manufacturers; only the keys of the accepted lists.
std::map<std::string, std::string> library_model_definitions() {
  // Each call returns a new map, so a caller can add or replace definitions without affecting
  // others. Values use the model number suffixes: BF=4.292K is 4292 and IS=2.52n is 2.52e-9.
  return {
      {"D", "D(IS=1e-14 N=1)"},
      {"1N914", "D(IS=2.52n RS=.568 N=1.752 CJO=4p M=.4 TT=20n)"},
      {"1N4002", "D(IS=14.11n N=1.984 RS=33.89m IKF=94.81 CJO=51.17p M=.2762 TT=4.761u BV=100 IBV=10u)"},
      {"NPN", "NPN(IS=1e-16 BF=100 BR=1 NF=1 NR=1)"},
      {"PNP", "PNP(IS=1e-16 BF=100 BR=1 NF=1 NR=1)"},
      {"2N3904",
       "NPN(IS=6.734f XTI=3 EG=1.11 VAF=74.03 BF=416.4 NE=1.259 ISE=6.734f IKF=66.78m XTB=1.5 BR=.7371 NC=2 "
       "ISC=0 IKR=0 RC=1 CJC=3.638p MJC=.3085 VJC=.75 FC=.5 CJE=4.493p MJE=.2593 VJE=.75 TR=239.5n TF=301.2p "
       "ITF=.4 VTF=4 XTF=2 RB=10)"},
      {"2N4401",
       "NPN(IS=26.03f XTI=3 EG=1.11 VAF=90.7 BF=4.292K NE=1.244 ISE=26.03f IKF=.2061 XTB=1.5 BR=1.01 NC=2 "
       "ISC=0 IKR=0 RC=.5 CJC=11.01p MJC=.3763 VJC=.75 FC=.5 CJE=24.07p MJE=.3641 VJE=.75 TR=233.7n "
       "TF=466.5p ITF=0 VTF=0 XTF=0 RB=10)"},
      {"2N4403",
       "PNP(IS=650.6E-18 XTI=3 EG=1.11 VAF=115.7 BF=216.2 NE=1.829 ISE=58.72f IKF=1.079 XTB=1.5 BR=3.578 "
       "NC=2 ISC=0 IKR=0 RC=.715 CJC=14.76p MJC=.5383 VJC=.75 FC=.5 CJE=19.82p MJE=.3357 VJE=.75 "
       "TR=111.3n TF=603.7p ITF=.65 VTF=5 XTF=1.7 RB=10)"},
      {"NMOS", "NMOS(VTO=0 KP=2e-5 LAMBDA=0)"},
      {"PMOS", "PMOS(VTO=0 KP=2e-5 LAMBDA=0)"},
      {"TTL_DEFAULT", "FAMILY(TYPE=TTL IVL=0.16 IVH=0.4 OVL=0.1 OVH=0.4 ORL=10 ORH=130)"},
      {"CD4XXX", "FAMILY(TYPE=CMOS IVL=0.3 IVH=0.7 OVL=0.05 OVH=0.05 ORL=500 ORH=500)"},
  };
}

namespace {

// Keys a model text may carry. The engine honours, for diodes IS, N and RS; for bipolar
// transistors IS, BF, BR, NF, NR, VAF, VAR, ISE, NE, ISC, NC, IKF, IKR and RB; for MOSFETs
// VTO, KP and LAMBDA. The others are accepted and left out: each deck that uses a card runs
// in ngspice with the full card and stays within its limits (RS and RB are in because the
// skitter reset and the explosion charger did not).
const std::vector<std::string> &accepted_keys(model_base b) {
  // The lists are built once and returned by reference, so the reference stays valid for the whole
  // parse. NPN and PNP share a list, as do NMOS and PMOS.
  static const std::vector<std::string> d = {"IS", "N", "RS", "CJO", "M", "VJ", "FC", "TT", "BV", "IBV",
                                             "ISR", "NR", "IKF", "XTI", "EG"};
  static const std::vector<std::string> q = {"IS", "BF", "BR", "NF", "NR", "VAF", "VAR", "ISE", "NE", "ISC",
                                             "NC", "IKF", "IKR", "RB", "RC", "RE", "CJE", "VJE", "MJE", "CJC",
                                             "VJC", "MJC", "CJS", "VJS", "MJS", "FC", "TF", "TR", "ITF", "XTF",
                                             "VTF", "PTF", "XTB", "XTI", "EG"};
  static const std::vector<std::string> m = {"VTO", "KP", "LAMBDA", "CAPMOD", "GAMMA", "PHI", "RD", "RS", "IS",
                                             "CBD", "CBS", "CGSO", "CGDO", "CGBO", "CJ", "MJ", "TOX"};
  static const std::vector<std::string> f = {"TYPE", "IVL", "IVH", "OVL", "OVH", "ORL", "ORH"};
  switch (b) {
    case model_base::D: return d;
    case model_base::NPN:
    case model_base::PNP: return q;
    case model_base::NMOS:
    case model_base::PMOS: return m;
    case model_base::FAMILY: return f;
  }
  return d;
}

std::string upper(std::string_view s) {
  std::string r(s);
  // std::toupper is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char first.
  for (char &c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// A text of blanks alone gives an empty string, because b then reaches e and the second loop does
// not run.
std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Resolves the base name first, by recursion when it is a defined name, and then applies the pairs
// in parentheses. depth counts the definitions followed so far.
model_card parse_model_depth(std::string_view text0, const std::map<std::string, std::string> &defs, int depth) {
  // Blanks may stand both outside and inside the quotes, so trimming is done before and after
  // unquote.
  std::string text = trim(unquote(trim(text0)));
  auto bad = [&](const std::string &why) -> nl_exception {
    return nl_exception(plib::pfmt(msg::BAD_MODEL, text, why));
  };
  // Stops definitions that lead back to themselves: a name X defined as "X" would recurse without
  // end, but throws here once depth reaches 17.
  if (depth > 16) throw bad("model definitions nest too deeply");
  std::size_t lp = text.find('(');
  std::string base = trim(lp == std::string::npos ? std::string_view(text) : std::string_view(text).substr(0, lp));
  model_card card;
  // Base words match in any case, while defs is searched with the spelling as written. The words
  // must be tested before defs: the definitions hold a "D" whose text is itself "D(...)", and a
  // lookup first would recurse into it until the depth limit. A bare "NPN" thus gives a card with
  // no values, leaving the defaults passed to get.
  std::string ubase = upper(base);
  // Base kinds first, then library / NET_MODEL names (whose values are inherited).
  // Base kinds first (their defaults are the generic cards), then library / NET_MODEL
  // names, whose values are inherited.
  if (ubase == "D") {
    card.base = model_base::D;
  } else if (ubase == "NPN") {
    card.base = model_base::NPN;
  } else if (ubase == "PNP") {
    card.base = model_base::PNP;
  } else if (ubase == "NMOS") {
    card.base = model_base::NMOS;
  } else if (ubase == "PMOS") {
    card.base = model_base::PMOS;
  } else if (ubase == "FAMILY") {
    card.base = model_base::FAMILY;
  } else if (auto defit = defs.find(base); defit != defs.end()) {
    // The whole parent card, with its base kind and values, becomes the starting point.
    // "2N3904(BF=200)" keeps the values of 2N3904 except BF, which changes from 416.4 to 200.
    card = parse_model_depth(defit->second, defs, depth + 1);
  } else {
    throw nl_exception(plib::pfmt(msg::MODEL_UNKNOWN, base));
  }
  if (lp == std::string::npos) return card;
  std::size_t rp = text.rfind(')');
  // Text after the last ')' is reported in the same way as an absent one, so "D(N=1) x" fails too.
  if (rp == std::string::npos || rp < lp || trim(std::string_view(text).substr(rp + 1)) != "")
    throw bad("missing ')'");
  std::string body(text.substr(lp + 1, rp - lp - 1));
  // KEY=value pairs separated by blanks (blanks around '=' allowed).
  std::size_t p = 0;
  // The key list has to be chosen after the base is resolved, since an inherited name settles the
  // kind only then.
  const auto &keys = accepted_keys(card.base);
  // Each round reads one pair. In "IS = 2.52n, N=1" the key ends at the blank, the blanks around
  // '=' are skipped, the value ends at the comma, and the next round skips the comma and blank.
  while (p < body.size()) {
    while (p < body.size() && (std::isspace(static_cast<unsigned char>(body[p])) || body[p] == ',')) ++p;
    // Blanks or commas after the last pair end the loop instead of starting an empty key.
    if (p >= body.size()) break;
    std::size_t k0 = p;
    while (p < body.size() && body[p] != '=' && !std::isspace(static_cast<unsigned char>(body[p]))) ++p;
    std::string key = upper(std::string_view(body).substr(k0, p - k0));
    while (p < body.size() && std::isspace(static_cast<unsigned char>(body[p]))) ++p;
    if (p >= body.size() || body[p] != '=') throw bad("expected '=' after " + key);
    ++p;
    while (p < body.size() && std::isspace(static_cast<unsigned char>(body[p]))) ++p;
    std::size_t v0 = p;
    while (p < body.size() && !std::isspace(static_cast<unsigned char>(body[p])) && body[p] != ',') ++p;
    std::string val = body.substr(v0, p - v0);
    // The key is checked before its value is read, so an unknown key is reported as such even when
    // its value is no number.
    bool ok = false;
    for (const auto &k : keys) ok = ok || k == key;
    if (!ok) throw nl_exception(plib::pfmt(msg::MODEL_KEY, text, key));
    // TYPE is the one key with a word as value; it goes to type_text and skips the number parsing
    // below.
    if (card.base == model_base::FAMILY && key == "TYPE") {
      card.type_text = upper(val);
      if (card.type_text != "TTL" && card.type_text != "CMOS") throw bad("TYPE must be TTL or CMOS");
      continue;
    }
    double num = 0;
    if (!parse_model_number(val, num)) throw bad("bad number " + val + " for " + key);
    // Among the accepted lists only the MOSFET one has CAPMOD, and only the values 0 and 2 pass.
    if (key == "CAPMOD" && num != 0 && num != 2) throw nl_exception(plib::pfmt(msg::CAPMOD, text));
    // Assignment replaces an inherited value, and when a key is given twice the later one counts.
    card.v[key] = num;
  }
  return card;
}

}  // namespace

// Only defs is searched for names, so library cards are found only if the caller has put
// library_model_definitions into it.
model_card parse_model(std::string_view text, const std::map<std::string, std::string> &defs) {
  return parse_model_depth(text, defs, 0);
}

// Keys absent from the card keep the defaults of logic_family. "FAMILY(TYPE=CMOS)" sets cmos but
// leaves ivl at 0.16 and ivh at 0.4, whereas "CD4XXX(ORL=300)" inherits 0.3 and 0.7. Without TYPE,
// cmos is false.
logic_family family_from_model(const model_card &m) {
  logic_family f;
  f.cmos = m.type_text == "CMOS";
  f.ivl = m.get("IVL", f.ivl);
  f.ivh = m.get("IVH", f.ivh);
  f.ovl = m.get("OVL", f.ovl);
  f.ovh = m.get("OVH", f.ovh);
  f.orl = m.get("ORL", f.orl);
  f.orh = m.get("ORH", f.orh);
  return f;
}

// The values are matched to the fields by position: a, gbw, sr, h_lo, h_hi, r_o. Reordering the
// struct would silently change their meaning; for tl08x, 13e6 is sr and the two 1.5 are h_lo and
// h_hi.
opamp_values opamp_params(opamp_model m) {
  switch (m) {
    case opamp_model::lm324: return {1e5, 1e6, 0.5e6, 0.02, 1.5, 50};
    case opamp_model::tl08x: return {2e5, 3e6, 13e6, 1.5, 1.5, 50};
    case opamp_model::ua741: return {2e5, 1e6, 0.5e6, 2.0, 2.0, 75};
  }
  // For a value outside the enumeration the lm324 figures are returned, the same model that
  // device_type has as its default.
  return {1e5, 1e6, 0.5e6, 0.02, 1.5, 50};
}

}  // namespace netlist
