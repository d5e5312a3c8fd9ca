/*
 * Renders a circuit as text at several stages: the statements as recorded, the devices and nets
 * once prepared, the analog groups of the engine, and an ngspice deck. For a deck, parse_deck_plan
 * reads the run settings from the comment lines of the circuit file, dump_ngspice_deck turns the
 * timed changes into source waveforms, and dump_ngspice writes the elements and the run commands.
 * Node names in the deck go through spice_node, so elements and probes agree on them.
 * netlist_dump_main ties the steps together; the statement view needs just a loaded file, while
 * the other views need prepare to have run.
 */
#include "netlist/tools/dump.h"

#include <cstdio>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>

#include "netlist/analog/engine.h"
#include "netlist/plib/pfmt.h"

namespace netlist {

// Needs no prepared netlist, since it reads the recorded setup alone. An ALIAS issued as the
// fourth statement outside any procedure prints as 4 -:4 ALIAS("x", "y"), the "-" standing for the
// empty source name. Arguments are quoted but not escaped.
std::string dump_statements(const recorded_setup &rs) {
  std::ostringstream o;
  for (const auto &s : rs.statements) {
    o << s.number << ' ' << (s.source.empty() ? "-" : s.source) << ':' << s.position << ' ' << s.kind << '(';
    for (std::size_t i = 0; i < s.args.size(); ++i) o << (i ? ", " : "") << '"' << s.args[i] << '"';
    o << ")\n";
  }
  // Frontier results follow the statements, as they tell what the rewiring did rather than what
  // was issued.
  for (const auto &f : rs.frontiers)
    o << "frontier " << f.device << " attach " << f.attach << (f.on_alias ? " (alias)" : "") << " moved " << f.moved
      << "\n";
  return o.str();
}

// Values and their names lie in two parallel lists: index i in the device's params is index i in
// its type's params.
std::string dump_devices(const prepared_netlist &nl) {
  std::ostringstream o;
  for (std::size_t d = 0; d < nl.devices.size(); ++d) {
    const pdevice &dv = nl.devices[d];
    o << "device " << dv.name << ' ' << dv.type->name;
    for (std::size_t i = 0; i < dv.params.size(); ++i) {
      o << ' ' << dv.type->params[i].name << '=';
      // Text parameters have no numeric value to fetch, so they take the param_text path and are
      // quoted; the other kinds print as numbers.
      if (dv.params[i]->kind() == param_t::text)
        o << '"' << nl.param_text(static_cast<int>(d), static_cast<int>(i)) << '"';
      else
        o << plib::num_text(nl.param_value(static_cast<int>(d), static_cast<int>(i)));
    }
    if (!dv.family_name.empty()) o << " family=" << dv.family_name;
    o << "\n";
  }
  return o.str();
}

std::string dump_nets(const prepared_netlist &nl) {
  std::ostringstream o;
  for (const auto &n : nl.nets) {
    o << "net " << n.name << ' ' << net_class_name(n.cls) << (n.trivial ? " trivial" : "");
    // A sole alias equal to the net's own name says nothing new, so the list appears only with two
    // or more aliases, or with one that differs.
    if (n.aliases.size() > 1 || (n.aliases.size() == 1 && n.aliases[0] != n.name)) {
      o << " aliases";
      for (const auto &a : n.aliases) o << ' ' << a;
    }
    o << " :";
    // A net holds indices into nl.terms, not the terminals themselves.
    for (int t : n.terms) o << ' ' << nl.terms[t].name << '(' << pin_kind_name(nl.terms[t].kind) << ')';
    o << "\n";
  }
  return o.str();
}

// Without an engine the result is an empty text, not an error.
std::string dump_groups(const machine &m) { return m.engine() ? m.engine()->describe_groups() : ""; }

namespace {

// Maps a net index to a deck node name. Ground must become "0", the node SPICE takes as its
// reference. Other names get "_" for characters outside letters, digits and "_", so "U1.OUT"
// becomes "n_U1_OUT"; the "n_" prefix keeps a net that is itself called "0" apart from ground. The
// index must be valid, as it is used unchecked.
std::string spice_node(const prepared_netlist &nl, int net) {
  if (net == nl.gnd_net) return "0";
  std::string s = nl.nets[net].name;
  for (char &c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) c = '_';
  return "n_" + s;
}

// The compiled function back to infix in ngspice's B-source syntax (if -> ?:).
std::string expr_to_spice(const expr_program &p, const std::vector<std::string> &inputs) {
  // Replays the stack program with texts in place of numbers: each instruction pops its operands
  // and pushes the combined text. Brackets go round each operator result, so precedence never
  // matters. The code "x, y, sub, 2, mul" builds "(x - y)" and then "((x - y) * 2)".
  std::vector<std::string> st;
  auto pop = [&]() {
    std::string x = st.back();
    st.pop_back();
    return x;
  };
  for (const expr_insn &i : p.code) {
    switch (i.op) {
      case expr_op::konst: st.push_back(plib::num_text(p.consts[i.arg])); break;
      case expr_op::input: st.push_back(inputs[i.arg]); break;
      case expr_op::time: st.push_back("time"); break;
      case expr_op::neg: st.back() = "(-" + st.back() + ")"; break;
      case expr_op::if_: {
        // Operands come off in reverse order of pushing: the else value first, then the then
        // value, and the condition last. Popping in another order would swap the branches.
        std::string b = pop(), a = pop(), c = pop();
        st.push_back("((" + c + ") != 0 ? " + a + " : " + b + ")");
        break;
      }
      default: {
        // The right operand is on top. Taking it first keeps sub, div, pow and the comparisons the
        // right way round.
        std::string b = pop(), a = pop();
        // For min, max and pow this chain ends at ">", which does no harm because the branches
        // below handle those three before op is used.
        const char *op = i.op == expr_op::add ? "+" : i.op == expr_op::sub ? "-" : i.op == expr_op::mul ? "*"
                         : i.op == expr_op::div ? "/" : i.op == expr_op::lt ? "<" : ">";
        if (i.op == expr_op::min) st.push_back("min(" + a + ", " + b + ")");
        else if (i.op == expr_op::max) st.push_back("max(" + a + ", " + b + ")");
        else if (i.op == expr_op::pow) st.push_back("pow(" + a + ", " + b + ")");
        else st.push_back("(" + a + " " + op + " " + b + ")");
        break;
      }
    }
  }
  // An empty program becomes the constant 0, so the source that uses it still has an expression.
  return st.empty() ? "0" : st.back();
}

// Writes one .model card under the given name, with the parameters in the order the device's model
// holds them.
std::string model_text_for_spice(const pdevice &d, const std::string &name) {
  const char *base = "D";
  switch (d.model.base) {
    case model_base::D: base = "D"; break;
    case model_base::NPN: base = "NPN"; break;
    case model_base::PNP: base = "PNP"; break;
    case model_base::NMOS: base = "NMOS"; break;
    case model_base::PMOS: base = "PMOS"; break;
    case model_base::FAMILY: base = "D"; break;
  }
  std::string s = ".model " + name + " " + base + "(";
  bool first = true;
  for (const auto &[k, v] : d.model.v) {
    // MOS models go out as LEVEL=1, which has no CAPMOD parameter, so the key is left out.
    if (k == "CAPMOD") continue;
    s += (first ? "" : " ") + k + "=" + plib::num_text(v);
    first = false;
  }
  // The separator depends on first: with no parameter written before it, LEVEL=1 follows the
  // bracket directly.
  if (d.model.base == model_base::NMOS || d.model.base == model_base::PMOS) s += std::string(first ? "" : " ") + "LEVEL=1";
  return s + ")";
}

}  // namespace

namespace {

// Builds a piecewise linear source that holds each value until edge seconds before the next step.
// The steps must be in time order, because v carries the value from one to the next. With v0 = 0,
// one step to 5 at 0.001 and an edge of 1e-9 the result is PWL(0 0 0.000999999 0 0.001 5).
std::string pwl_text(double v0, const std::vector<std::pair<double, double>> &steps, double edge) {
  std::ostringstream o;
  // The default six digits would print 0.499999999 as 0.5, so both corners of an edge at 0.5 s
  // would fall on the same time.
  o.precision(12);
  o << "PWL(0 " << v0;
  double v = v0;
  for (auto [t, nv] : steps) {
    // A step to the value already held needs no corners.
    if (nv == v) continue;
    o << ' ' << t - edge << ' ' << v << ' ' << t << ' ' << nv;  // reaches the new value at t
    v = nv;
  }
  o << ")";
  return o.str();
}

// A logic output as its family's Thevenin, blended by a control between 0 (low level
// through ORL) and 1 (high level through ORH): one smooth current source, no switches.
void logic_output_deck(std::ostringstream &o, const std::string &nm, const std::string &out, const std::string &hi,
                       const std::string &lo, const logic_family &f, const std::string &control) {
  // The current leaving the output is a blended conductance times the distance from a blended
  // target voltage. With c = 0 it is (v(out) - (v(lo) + OVL)) / ORL, with c = 1 it is (v(out) -
  // (v(hi) - OVH)) / ORH. The control must stay within 0 to 1, or the conductance is extrapolated
  // past both levels.
  const std::string c = "v(" + nm + "_ctl)";
  o << "V" << nm << "_ctl " << nm << "_ctl 0 " << control << "\n";
  o << "B" << nm << ' ' << out << " 0 I=((1-" << c << ")*" << plib::num_text(1 / f.orl) << "+" << c << "*"
    << plib::num_text(1 / f.orh) << ")*(v(" << out << ")-((1-" << c << ")*(v(" << lo << ")+" << plib::num_text(f.ovl)
    << ")+" << c << "*(v(" << hi << ")-" << plib::num_text(f.ovh) << ")))\n";
}

}  // namespace

// Reads only lines that start exactly with "# deck:" or "# set:"; the rest of the text is passed
// over. Several deck lines add up, a later key replacing an earlier one, and keys not given keep
// the defaults of deck_plan.
deck_plan parse_deck_plan(const std::string &text) {
  deck_plan d;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("# deck:", 0) == 0) {
      std::istringstream ls(line.substr(7));
      // Pairs are split at blanks, so a probe list must be written without them: "probes=A,B"
      // gives two probes, while in "probes=A, B" the "B" is a token without "=" and is dropped.
      std::string kv;
      while (ls >> kv) {
        std::size_t eq = kv.find('=');
        if (eq == std::string::npos) continue;
        std::string k = kv.substr(0, eq), v = kv.substr(eq + 1);
        if (k == "probes") {
          d.probes = split_names(v);
          continue;
        }
        // Text that isn't a number reads as 0 here, with no message.
        double x = std::strtod(v.c_str(), nullptr);
        if (k == "tstop") d.tstop = x;
        else if (k == "step") d.step = x;
        else if (k == "tmax") d.tmax = x;
        else if (k == "cross") d.cross = x;
        else if (k == "t_ref") d.t_ref = x;
        else if (k == "t_from") d.t_from = x;
        else if (k == "wave_to") d.wave_to = x;
        else if (k == "period") d.period = x != 0;
      }
    } else if (line.rfind("# set:", 0) == 0) {
      std::istringstream ls(line.substr(6));
      deck_change c;
      // A line that lacks one of its three fields, or has a bad number, adds no change.
      if (ls >> c.t >> c.param >> c.value) d.changes.push_back(c);
    }
  }
  // The waveform builder relies on time order. The stable sort keeps changes at equal times in
  // file order.
  std::stable_sort(d.changes.begin(), d.changes.end(), [](const deck_change &a, const deck_change &b) { return a.t < b.t; });
  return d;
}

std::string dump_ngspice_deck(const machine &m, const deck_plan &d, const std::string &out_file) {
  const prepared_netlist &nl = m.netlist();
  std::map<std::string, std::string> sources;
  std::map<std::string, std::vector<std::pair<double, double>>> steps;
  for (const auto &c : d.changes) {
    // Cuts at the last dot, so a device name with dots in it stays whole: "amp.IN1.IN" belongs to
    // device "amp.IN1".
    std::size_t dot = c.param.rfind('.');
    steps[c.param.substr(0, dot)].push_back({c.t, c.value});
  }
  for (auto &[dev, st] : steps) {
    int di = nl.device_index.count(dev) ? nl.device_index.at(dev) : -1;
    // Changes naming an unknown device are passed over without a message.
    if (di < 0) continue;
    const pdevice &pd = nl.devices[di];
    // Parameter 0, at its prepared value, is the level the waveform starts from.
    double v0 = nl.param_value(di, 0);
    if (pd.type->kind == dev_kind::analog_input) {
      sources[dev] = pwl_text(v0, st, 1e-9);
    } else if (pd.type->kind == dev_kind::ttl_input) {
      // Logic levels become 0 or 1, the range the blend control expects. A change at 0.001 s
      // starts its ramp at 0.001 and ends it at 0.001000001.
      std::vector<std::pair<double, double>> lv;
      for (auto [t, v] : st) lv.push_back({t + 1e-9, v != 0 ? 1.0 : 0.0});  // after the input's 1 ns delay
      sources[dev] = pwl_text(v0 != 0 ? 1.0 : 0.0, lv, 1e-9);
    }
  }
  return dump_ngspice(m, d.step, d.tstop, d.probes, out_file, sources, d.tmax);
}

// Walks the devices in netlist order and writes the elements for each, then the options, the
// transient run and the command that saves the probes. A tmax of 0 or less falls back to tstep.
std::string dump_ngspice(const machine &m, double tstep, double tstop, const std::vector<std::string> &probes,
                         const std::string &out_file, const std::map<std::string, std::string> &sources,
                         double tmax) {
  const prepared_netlist &nl = m.netlist();
  std::ostringstream o;
  o << "* " << m.name() << " (generated by netlist_dump --ngspice)\n";
  int models = 0;
  // Op-amp types whose subcircuit is already written, so devices of the same type share one
  // definition.
  std::set<std::string> opamp_defined;
  for (std::size_t di = 0; di < nl.devices.size(); ++di) {
    const pdevice &d = nl.devices[di];
    // Follows pin number to terminal, terminal to net, net to node name.
    auto node = [&](int pin) { return spice_node(nl, nl.terms[d.term(pin)].net); };
    auto pv = [&](const char *p) { return plib::num_text(nl.param_value(static_cast<int>(di), d.type->find_param(p))); };
    // Only the element name is cleaned up. Lookups in sources use d.name, the spelling the
    // caller's map is keyed by.
    std::string nm = d.name;
    for (char &c : nm)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) c = '_';
    switch (d.type->kind) {
      case dev_kind::res: o << "R" << nm << ' ' << node(0) << ' ' << node(1) << ' ' << pv("R") << "\n"; break;
      case dev_kind::cap: o << "C" << nm << ' ' << node(0) << ' ' << node(1) << ' ' << pv("C") << "\n"; break;
      case dev_kind::pot: {
        // The dial splits the track: 10000 ohms at 0.25 gives 2500 between pins 0 and 1 and 7500
        // between pins 1 and 2. The floor of 1e-3 ohm keeps an end position from writing a zero
        // resistance.
        double r = nl.param_value(static_cast<int>(di), 0), dial = nl.param_value(static_cast<int>(di), 1);
        o << "R" << nm << "_a " << node(0) << ' ' << node(1) << ' ' << plib::num_text(std::max(1e-3, r * dial)) << "\n";
        o << "R" << nm << "_b " << node(1) << ' ' << node(2) << ' ' << plib::num_text(std::max(1e-3, r * (1 - dial)))
          << "\n";
        break;
      }
      case dev_kind::analog_input: {
        auto src = sources.find(d.name);
        o << "V" << nm << ' ' << node(0) << " 0 " << (src != sources.end() ? src->second : "DC " + pv("IN")) << "\n";
        break;
      }
      case dev_kind::opamp: {
        // The macro-model of our engine as a subcircuit (same values).
        opamp_values ov = opamp_params(d.type->opamp);
        // Sizes the gain stage from the op-amp figures. The capacitor puts unity gain at gbw, the
        // resistor sets the DC gain, and the current limit sets the slew rate. With gbw = 1e6, a =
        // 1e5 and sr = 1e6 V/s, cn is about 159 pF, rn is 1e8 ohm and imax is about 159 uA.
        const double gm = 1e-3, cn = gm / (2 * std::numbers::pi * ov.gbw), rn = ov.a / gm, imax = ov.sr * cn;
        std::string sub = "oa_" + d.type->name;
        // Each part is split evenly between the two supplies: two sources of imax/2, two resistors
        // of 2*rn and two capacitors of cn/2 add up to imax, rn and cn at node n. B3 and B4 are
        // smooth clamps that hold n between vm + h_lo and vp - h_hi, and G1 makes the output
        // follow n through r_o.
        if (opamp_defined.insert(sub).second) {
          auto nt = [](double x) { return plib::num_text(x); };
          o << ".subckt " << sub << " p m out vp vm\n"
            << "B1 vp n I=" << nt(imax / 2) << "*tanh(" << nt(gm / imax) << "*(v(p)-v(m)))\n"
            << "B2 vm n I=" << nt(imax / 2) << "*tanh(" << nt(gm / imax) << "*(v(p)-v(m)))\n"
            << "R1 n vp " << nt(2 * rn) << "\nR2 n vm " << nt(2 * rn) << "\n"
            << "C1 n vp " << nt(cn / 2) << "\nC2 n vm " << nt(cn / 2) << "\n"
            << "B3 n vp I=0.01*ln(1+exp((v(n)-v(vp)+" << nt(ov.h_hi) << ")/0.01))\n"
            << "B4 vm n I=0.01*ln(1+exp((v(vm)+" << nt(ov.h_lo) << "-v(n))/0.01))\n"
            << "G1 0 out n out " << nt(1.0 / ov.r_o) << "\n"
            << ".ends\n";
        }
        // Each amplifier in the package becomes its own instance, _0, _1 and so on, all on the
        // same supply pins.
        int u = 0;
        for (const auto &un : d.type->units)
          o << "X" << nm << "_" << u++ << ' ' << node(un[0]) << ' ' << node(un[1]) << ' ' << node(un[2]) << ' '
            << node(d.type->vplus) << ' ' << node(d.type->vminus) << ' ' << sub << "\n";
        break;
      }
      case dev_kind::vccs:
        o << "G" << nm << ' ' << node(3) << ' ' << node(2) << ' ' << node(0) << ' ' << node(1) << ' ' << pv("G") << "\n";
        // The controlled source draws no input current, so this large resistor gives the control
        // pins a path between them.
        o << "R" << nm << "_in " << node(0) << ' ' << node(1) << " 1e9\n";
        break;
      case dev_kind::diode:
        // Each diode and transistor gets a model card of its own, m1, m2 and so on, numbered
        // across all three kinds so that no two cards share a name.
        ++models;
        o << "D" << nm << ' ' << node(0) << ' ' << node(1) << " m" << models << "\n"
          << model_text_for_spice(d, "m" + std::to_string(models)) << "\n";
        break;
      case dev_kind::qbjt:
        ++models;
        // SPICE wants collector, base, emitter, while the device has its base at pin 0 and its
        // collector at pin 1, hence the swap.
        o << "Q" << nm << ' ' << node(1) << ' ' << node(0) << ' ' << node(2) << " m" << models << "\n"
          << model_text_for_spice(d, "m" + std::to_string(models)) << "\n";
        break;
      case dev_kind::mosfet:
        ++models;
        // Pin 2 is written twice because SPICE wants a fourth node, the bulk, which is tied to the
        // source here. Equal W and L make the ratio 1, so the model's transconductance isn't
        // scaled.
        o << "M" << nm << ' ' << node(0) << ' ' << node(1) << ' ' << node(2) << ' ' << node(2) << " m" << models
          << " W=1u L=1u\n"
          << model_text_for_spice(d, "m" + std::to_string(models)) << "\n";
        break;
      case dev_kind::afunc: {
        std::vector<std::string> in;
        // Input pins come first; the pin numbered n_inputs is the output.
        for (int i = 0; i < d.n_inputs; ++i) in.push_back("v(" + node(i) + ")");
        o << "B" << nm << ' ' << node(d.n_inputs) << " 0 V=" << expr_to_spice(d.func, in) << "\n";
        break;
      }
      case dev_kind::frontier: {
        // Keeps the two sides apart: the input sees rin only, and a gain-of-one copy of its
        // voltage drives pin 2 through rout, so no current on the output side reaches the input.
        double rin = nl.param_value(static_cast<int>(di), 0), rout = nl.param_value(static_cast<int>(di), 1);
        o << "R" << nm << "_in " << node(0) << ' ' << node(1) << ' ' << plib::num_text(rin) << "\n";
        o << "E" << nm << ' ' << nm << "_e 0 " << node(0) << ' ' << node(1) << " 1\n";
        o << "R" << nm << "_out " << nm << "_e " << node(2) << ' ' << plib::num_text(rout) << "\n";
        break;
      }
      case dev_kind::ttl_input:
      case dev_kind::clock: {
        const int q = nl.terms[d.term(0)].net;
        if (q < 0 || nl.nets[q].cls == net_class::digital) {
          o << "* " << d.name << " drives a digital net\n";
          break;
        }
        // Pins 1 and 2 are the supply terminals from which the output levels are measured.
        int hi = nl.terms[d.term(1)].net, lo = nl.terms[d.term(2)].net;
        std::string control;
        if (d.type->kind == dev_kind::clock) {
          // Low at reset, the first toggle after half a period.
          double half = ticks_to_seconds(seconds_to_ticks(1.0 / (2.0 * nl.param_value(static_cast<int>(di), 0))));
          // The half period goes through ticks and back, so the deck uses the rounded value. The
          // high time is cut by the 1 ns rise so the fall starts one half period after the rise
          // did: 1000 Hz gives a delay of 0.0005, a width of 0.000499999 and a period of 0.001.
          control = "PULSE(0 1 " + plib::num_text(half) + " 1n 1n " + plib::num_text(half - 1e-9) + " " +
                    plib::num_text(2 * half) + ")";
        } else {
          auto src = sources.find(d.name);
          control = src != sources.end() ? src->second : "DC " + std::string(nl.param_value(static_cast<int>(di), 0) != 0 ? "1" : "0");
        }
        logic_output_deck(o, nm, spice_node(nl, q), spice_node(nl, hi), spice_node(nl, lo), d.family, control);
        break;
      }
      case dev_kind::ground:
      case dev_kind::solver:
      case dev_kind::nc_pin:
      case dev_kind::callback: break;
      default: o << "* " << d.name << " (" << d.type->name << ") has no deck form\n"; break;
    }
  }
  // rshunt ties each node to ground through 1e12 ohm, so a node without a DC path doesn't make the
  // matrix singular. interp puts the saved points on the tstep grid.
  o << ".options method=gear maxord=2 rshunt=1e12 interp reltol=1e-4\n";
  // uic starts the run without first solving for an operating point.
  o << ".tran " << plib::num_text(tstep) << ' ' << plib::num_text(tstop) << " 0 " << plib::num_text(tmax > 0 ? tmax : tstep) << " uic\n";
  o << ".control\nrun\nwrdata " << out_file;
  for (const auto &p : probes) o << " v(" << spice_node(nl, nl.find_net(p)) << ")";
  o << "\nquit\n.endc\n.end\n";
  return o.str();
}

// Returns 0 on success, 1 when loading or dumping throws, and 2 when no file is given. A mode that
// isn't recognised gives the default device and net listing.
int netlist_dump_main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: netlist_dump <file.nl> [--statements|--nets|--groups|--ngspice]\n");
    return 2;
  }
  std::string mode = argc > 2 ? argv[2] : "--nets";
  try {
    machine m("dump", nullptr, nullptr);
    load_nl_file(m.setup(), argv[1]);
    // Done before prepare, so the statements can be listed even for a circuit that fails to
    // prepare.
    if (mode == "--statements") {
      std::fputs(dump_statements(m.setup().recorded()).c_str(), stdout);
      return 0;
    }
    m.prepare();
    if (mode == "--groups") std::fputs(dump_groups(m).c_str(), stdout);
    else if (mode == "--ngspice") {
      // A deck file writes its probes to "<name>.txt" beside where ngspice runs.
      std::ifstream f(argv[1]);
      // The file is read a second time because the run settings sit in "#" lines, which are
      // comments to the netlist loader.
      std::stringstream ss;
      ss << f.rdbuf();
      std::string base = argv[1];
      // "decks/amp.nl" becomes "amp.nl" and then "amp". Without a slash, find_last_of gives npos,
      // and npos + 1 wraps to 0, which keeps the whole name.
      base = base.substr(base.find_last_of('/') + 1);
      base = base.substr(0, base.rfind('.'));
      std::fputs(dump_ngspice_deck(m, parse_deck_plan(ss.str()), base + ".txt").c_str(), stdout);
    }
    else std::fputs((dump_devices(m.netlist()) + dump_nets(m.netlist())).c_str(), stdout);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace netlist
