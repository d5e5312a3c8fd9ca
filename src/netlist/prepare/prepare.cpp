/*
 * Turns the statements recorded by a builder into index-linked tables of devices, terminals,
 * parameters and nets, and answers name lookups on them. Devices come first, because aliases,
 * links and PARAMs can only be resolved once the terminal and device indexes are filled. Links
 * then merge terminals in a union-find, PARAMs overwrite the initial values, and models and
 * functions are read from the final texts. Open terminals and hints are checked before the merged
 * sets become nets, which are named, classified and checked for supplies last. Errors leave as
 * nl_exception.
 */
#include "netlist/prepare/prepare.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "netlist/plib/pfmt.h"
#include "netlist/setup/errors.h"

namespace netlist {

const char *net_class_name(net_class c) {
  switch (c) {
    case net_class::fixed: return "fixed";
    case net_class::analog: return "analog";
    case net_class::digital: return "digital";
  }
  return "?";
}

// Follows the alias chain to its end, then tries a terminal name before a bare device name. A
// chain without a cycle has at most aliases.size() steps, so the guard trips only when a name
// repeats. On that throw, last is left unset.
int prepared_netlist::resolve(std::string_view name, std::string *last) const {
  std::string cur(name);
  std::size_t guard = 0;
  for (auto it = aliases.find(cur); it != aliases.end(); it = aliases.find(cur)) {
    cur = it->second;
    if (++guard > aliases.size() + 1) throw nl_exception(plib::pfmt(msg::ALIAS_CYCLE, name));
  }
  if (last) *last = cur;
  if (auto t = term_index.find(cur); t != term_index.end()) return t->second;
  if (auto d = device_index.find(cur); d != device_index.end()) {
    // find_pin counts within the type's own terminals, while a variable-input device has its A0..
    // inputs in front of them. Its Q is therefore shifted by n_inputs.
    int q = devices[d->second].type->find_pin("Q");
    if (q >= 0 && !devices[d->second].type->variable_inputs) return devices[d->second].term(q);
    if (q >= 0) return devices[d->second].term(devices[d->second].n_inputs + q);
  }
  return -1;
}

// An alias cycle counts as unknown here instead of throwing. -1 also comes back for a known
// terminal that belongs to no net, such as an unlinked NC pin.
int prepared_netlist::find_net(std::string_view name) const {
  int t = -1;
  try {
    t = resolve(name);
  } catch (const nl_exception &) {
    return -1;
  }
  return t < 0 ? -1 : terms[t].net;
}

// Splits at the last dot, so "SUB.R1.R" means parameter "R" of device "SUB.R1". Without a dot it
// returns nullptr and leaves looked_up untouched; otherwise looked_up receives the name after
// alias resolution, for the error text.
param_t *prepared_netlist::find_param(std::string_view full, std::string *looked_up) const {
  std::size_t dot = full.rfind('.');
  if (dot == std::string_view::npos) return nullptr;
  std::string dev(full.substr(0, dot));
  std::string par(full.substr(dot + 1));
  int di = -1;
  if (auto d = device_index.find(dev); d != device_index.end()) {
    di = d->second;
  } else {
    // The device part may be an alias (of the device or of one of its terminals).
    std::string last;
    int t = -1;
    try {
      t = resolve(dev, &last);
    } catch (const nl_exception &) {
    }
    // The last name reached is tried as a device first, since an alias may lead to a device that
    // has no Q and so resolves to no terminal. Only then does the owner of the resolved terminal
    // count.
    if (auto d2 = device_index.find(last); d2 != device_index.end()) di = d2->second;
    else if (t >= 0) di = terms[t].device;
  }
  if (di < 0) {
    if (looked_up) *looked_up = std::string(full);
    return nullptr;
  }
  if (looked_up) *looked_up = devices[di].name + "." + par;
  int pi = devices[di].type->find_param(par);
  return pi < 0 ? nullptr : devices[di].params[pi];
}

// Reads a numeric parameter as a double, whatever its kind; a text parameter gives 0. The kind tag
// decides the cast, so it must match the class the object was created as.
double prepared_netlist::param_value(int dev, int idx) const {
  param_t *p = devices[dev].params[idx];
  switch (p->kind()) {
    case param_t::logic: return static_cast<param_num_t<bool> *>(p)->operator()() ? 1.0 : 0.0;
    case param_t::integer: return static_cast<param_num_t<int> *>(p)->operator()();
    case param_t::floating: return static_cast<param_num_t<double> *>(p)->operator()();
    case param_t::text: return 0.0;
  }
  return 0.0;
}

// Returns a reference, so a parameter that is not text needs the static empty string to refer to.
const std::string &prepared_netlist::param_text(int dev, int idx) const {
  static const std::string empty;
  param_t *p = devices[dev].params[idx];
  return p->kind() == param_t::text ? static_cast<param_str_t *>(p)->operator()() : empty;
}

namespace {

// Disjoint sets over terminal indices. The smaller root wins each join, so a set's root is its
// lowest terminal index, whatever the order of the links.
struct uf {
  std::vector<int> p;
  explicit uf(std::size_t n) : p(n) { std::iota(p.begin(), p.end(), 0); }
  // Halves the path while walking: each visited node is pointed at its grandparent, which shortens
  // later lookups.
  int find(int x) {
    while (p[x] != x) x = p[x] = p[p[x]];
    return x;
  }
  void join(int a, int b) {
    a = find(a);
    b = find(b);
    if (a != b) p[std::max(a, b)] = std::min(a, b);
  }
};

// Stores a parameter text into a parameter object of its kind.
void assign_param(param_t *p, const std::string &text) {
  // Values go in through init(), not set(), so the owning machine is not notified while the
  // netlist is still being built.
  switch (p->kind()) {
    case param_t::logic:
      static_cast<param_num_t<bool> *>(p)->init(eval_value_text(text, p->name()) != 0.0);
      break;
    case param_t::integer: {
      double v = eval_value_text(text, p->name());
      // Only whole numbers up to 1e9 in magnitude pass, which keeps the cast to int in range:
      // "2000" is stored, "2.5" is refused. NaN fails the first test because it differs from
      // itself, infinity the second.
      if (v != std::floor(v) || std::fabs(v) > 1e9)
        throw nl_exception(plib::pfmt(msg::BAD_VALUE, "\"" + text + "\"", p->name()));
      static_cast<param_num_t<int> *>(p)->init(static_cast<int>(v));
      break;
    }
    case param_t::floating: {
      double v = eval_value_text(text, p->name());
      if (!std::isfinite(v)) throw nl_exception(plib::pfmt(msg::BAD_VALUE, "\"" + text + "\"", p->name()));
      static_cast<param_num_t<double> *>(p)->init(v);
      break;
    }
    case param_t::text:
      static_cast<param_str_t *>(p)->init(unquote(text));
      break;
  }
}

}  // namespace

// Explicit vplus/vminus indices take precedence over pin names. Otherwise each side falls back
// separately, VCC then VDD and GND then VSS, and stays -1 if neither exists. The results count
// within the type's own terminals, so callers add n_inputs.
std::pair<int, int> supply_pins(const device_type &t) {
  if (t.vplus >= 0) return {t.vplus, t.vminus};
  if (t.kind == dev_kind::mm5837) return {t.find_pin("VSS"), t.find_pin("VDD")};
  int hi = t.find_pin("VCC"), lo = t.find_pin("GND");
  if (hi < 0) hi = t.find_pin("VDD");
  if (lo < 0) lo = t.find_pin("VSS");
  return {hi, lo};
}

// Resets out first, which destroys the parameters of an earlier preparation along with it:
// pointers to them must not be kept. A throw leaves out partly filled. The order of the passes
// below matters, as each relies on tables the earlier ones completed.
void prepare_netlist(prepared_netlist &out, const builder &b, machine *owner, const prepare_options &opt) {
  const recorded_setup &rs = b.recorded();
  out = prepared_netlist{};

  // Devices, terminals and their positional parameters.
  for (const device_rec &dr : rs.devices) {
    pdevice d;
    d.name = dr.name;
    d.type = b.find_type(dr.type);
    int di = static_cast<int>(out.devices.size());
    if (d.type->variable_inputs) {
      // The input count decides how many terminals the device gets, so it is needed before the
      // general PARAM pass. The recorded PARAMs are therefore searched here for "DEV.N", and the
      // last match replaces the positional or default text.
      std::string ntext = dr.params.empty() ? d.type->params[0].deflt : dr.params[0];
      for (const auto &pr : rs.params)
        if (pr.full == dr.name + ".N") ntext = pr.value;
      double n = eval_value_text(ntext, dr.name + ".N");
      if (n < 1 || n > 16 || n != std::floor(n)) throw nl_exception(plib::pfmt(msg::BAD_VALUE, ntext, dr.name + ".N"));
      d.n_inputs = static_cast<int>(n);
    }
    d.first_term = static_cast<int>(out.terms.size());
    // Inputs take the first indices and the type's own terminals follow. With first_term 20 and N
    // = 2, A0 and A1 are terminals 20 and 21, and the type's pin 0 is terminal 22.
    for (int i = 0; i < d.n_inputs; ++i) {
      std::string tn = dr.name + ".A" + std::to_string(i);
      out.term_index[tn] = static_cast<int>(out.terms.size());
      out.terms.push_back({di, i, tn, pin_kind::AI});
    }
    for (std::size_t i = 0; i < d.type->terms.size(); ++i) {
      std::string tn = dr.name + "." + d.type->terms[i].name;
      out.term_index[tn] = static_cast<int>(out.terms.size());
      out.terms.push_back({di, static_cast<int>(d.n_inputs + i), tn, d.type->terms[i].kind});
    }
    // Further pin names are only extra index entries for a terminal that already exists; no
    // terminal is added for them.
    for (const auto &pn : d.type->pin_names) out.term_index[dr.name + "." + pn.first] = d.first_term + d.n_inputs + pn.second;
    d.n_terms = static_cast<int>(out.terms.size()) - d.first_term;
    for (std::size_t i = 0; i < d.type->params.size(); ++i) {
      const param_def &pd = d.type->params[i];
      std::string pn = dr.name + "." + pd.name;
      std::unique_ptr<param_t> p;
      int ii = static_cast<int>(i);
      switch (pd.kind) {
        case param_t::logic: p = std::make_unique<param_num_t<bool>>(owner, di, ii, param_t::logic, pn, false); break;
        case param_t::integer: p = std::make_unique<param_num_t<int>>(owner, di, ii, param_t::integer, pn, 0); break;
        case param_t::floating: p = std::make_unique<param_num_t<double>>(owner, di, ii, param_t::floating, pn, 0.0); break;
        case param_t::text: p = std::make_unique<param_str_t>(owner, di, ii, pn, ""); break;
      }
      assign_param(p.get(), i < dr.params.size() ? dr.params[i] : pd.deflt);
      // The device keeps a plain pointer while param_store owns the object. Growing either vector
      // moves only pointers, so the parameter's address stays the same.
      d.params.push_back(p.get());
      out.param_store.push_back(std::move(p));
    }
    if (d.type->kind == dev_kind::solver) out.solver = di;
    out.device_index[d.name] = di;
    out.devices.push_back(std::move(d));
  }
  for (const alias_rec &a : rs.aliases) out.aliases[a.name] = a.target;

  // 1. Names: every link side and alias target resolves to a terminal.
  auto must_resolve = [&](const std::string &name) {
    std::string last;
    int t = out.resolve(name, &last);
    if (t < 0) throw nl_exception(plib::pfmt(msg::ALIAS_UNRESOLVED, name, last));
    return t;
  };
  uf sets(out.terms.size());
  for (const link_rec &l : rs.links) {
    int a = must_resolve(l.a), bb = must_resolve(l.b);
    out.terms[a].linked = out.terms[bb].linked = true;
    sets.join(a, bb);
  }
  // Runs parallel to rs.aliases and is used again when nets collect their aliases. Resolving every
  // alias here also rejects one with a bad target that no link mentions.
  std::vector<int> alias_term;
  for (const alias_rec &a : rs.aliases) alias_term.push_back(must_resolve(a.name));

  // PARAMs in statement order (a later one wins).
  for (const param_rec &pr : rs.params) {
    std::string looked;
    param_t *p = out.find_param(pr.full, &looked);
    if (!p) throw nl_exception(plib::pfmt(msg::PARAM_NOT_FOUND, pr.full, looked));
    assign_param(p, pr.value);
  }

  // Models, families and functions.
  for (auto &d : out.devices) {
    // Runs after the PARAM pass because MODEL and FUNC are parameters too, and a PARAM may have
    // replaced their texts.
    dev_kind k = d.type->kind;
    if (k == dev_kind::diode || k == dev_kind::qbjt || k == dev_kind::mosfet) {
      const std::string &text = out.param_text(static_cast<int>(&d - out.devices.data()), d.type->find_param("MODEL"));
      d.model = parse_model(text, rs.models);
      bool ok = (k == dev_kind::diode && d.model.base == model_base::D) ||
                (k == dev_kind::qbjt && (d.model.base == model_base::NPN || d.model.base == model_base::PNP)) ||
                (k == dev_kind::mosfet && (d.model.base == model_base::NMOS || d.model.base == model_base::PMOS));
      if (!ok)
        throw nl_exception(plib::pfmt(msg::MODEL_BASE, text, d.name,
                                      k == dev_kind::diode ? "D" : k == dev_kind::qbjt ? "NPN or PNP" : "NMOS or PMOS"));
      // The junction laws divide by these values and take logarithms of them: a card with
      // one at 0 or below would give infinities and NaNs in the solver, so it is refused.
      static const std::vector<std::string> diode_keys = {"IS", "N"}, bjt_keys = {"IS", "BF", "BR", "NF", "NR", "NE", "NC"},
                                             no_keys;
      const auto &keys = k == dev_kind::diode ? diode_keys : k == dev_kind::qbjt ? bjt_keys : no_keys;
      // A key missing from the card is accepted; only values present are tested. Writing the test
      // as !(value > 0) refuses NaN as well as 0 and negatives.
      for (const std::string &key : keys)
        if (auto it = d.model.v.find(key); it != d.model.v.end() && !(it->second > 0))
          throw nl_exception(plib::pfmt(msg::BAD_MODEL, text, key + " must be above 0"));
    }
    if (!d.type->family.empty()) {
      auto it = rs.models.find(d.type->family);
      if (it == rs.models.end()) throw nl_exception(plib::pfmt(msg::MODEL_UNKNOWN, d.type->family));
      model_card fc = parse_model(it->second, rs.models);
      if (fc.base != model_base::FAMILY) throw nl_exception(plib::pfmt(msg::MODEL_BASE, it->second, d.name, "FAMILY"));
      d.family = family_from_model(fc);
      d.family_name = d.type->family;
    }
    // Fixed output stages of the timer and the noise generator (not a family of their own).
    if (k == dev_kind::ne555) d.family = {false, 0.0, 0.0, 0.1, 1.7, 10, 10};
    if (k == dev_kind::mm5837) d.family = {true, 0.3, 0.7, 0.0, 0.0, 100, 100};
    if (k == dev_kind::afunc || k == dev_kind::varclock) {
      int di = static_cast<int>(&d - out.devices.data());
      d.func = compile_expr(out.param_text(di, d.type->find_param("FUNC")), d.n_inputs, k == dev_kind::varclock);
    }
  }

  // 2. Open terminals, 3. hints.
  std::unordered_map<std::string, bool> hint_used;
  std::unordered_map<int, std::string> hint_at;
  // Hints are matched by terminal index, so one given through an alias still finds its pin. A hint
  // whose name does not resolve gets no entry here and is reported as unused below.
  for (const hint_rec &h : rs.hints) {
    hint_used[h.term] = false;
    int t = -1;
    try {
      t = out.resolve(h.term);
    } catch (const nl_exception &) {
    }
    if (t >= 0) hint_at[t] = h.term;
  }
  bool open_error = false;
  for (std::size_t i = 0; i < out.terms.size(); ++i) {
    pterm &t = out.terms[i];
    if (t.linked || t.kind == pin_kind::NC) continue;
    // Only an unlinked pin of a kind that may stay open uses up its hint. A hint on a linked
    // terminal therefore stays unused and makes the preparation fail.
    if (pin_may_stay_open(t.kind)) {
      auto h = hint_at.find(static_cast<int>(i));
      if (h != hint_at.end()) {
        hint_used[h->second] = true;
      } else if (t.kind == pin_kind::LO || t.kind == pin_kind::OC) {
        b.log(log_level::info, plib::pfmt(msg::LOGIC_OUT_OPEN, t.name));
      }
      continue;
    }
    if (opt.allow_open_inputs) {
      b.log(log_level::warning, plib::pfmt(msg::TERM_NO_NET, t.name));
      // Only recorded here: the terminal is not joined to the ground set and still gets a net of
      // its own below.
      out.open_tied_to_gnd.push_back(static_cast<int>(i));
      continue;
    }
    b.log(log_level::error, plib::pfmt(msg::TERM_NO_NET, t.name));
    open_error = true;
  }
  // The throw waits until the loop is done, so the log names every open terminal and not just the
  // first.
  if (open_error) throw nl_exception(msg::TERMS_NO_NET);
  int unused = 0;
  for (const hint_rec &h : rs.hints) {
    if (!hint_used[h.term]) {
      b.log(log_level::error, plib::pfmt(msg::HINT_UNUSED, h.term));
      ++unused;
    }
  }
  if (unused) throw nl_exception(plib::pfmt(msg::COUNTED_ERRORS, std::to_string(unused)));

  // Nets.
  std::unordered_map<int, int> root_net;
  // Each set becomes a net when its first terminal is met, so nets are numbered by their lowest
  // terminal and their terms lists ascend. Unlinked NC pins are skipped and keep net -1.
  for (std::size_t i = 0; i < out.terms.size(); ++i) {
    if (out.terms[i].kind == pin_kind::NC && !out.terms[i].linked) continue;
    int r = sets.find(static_cast<int>(i));
    auto it = root_net.find(r);
    int n;
    if (it == root_net.end()) {
      n = static_cast<int>(out.nets.size());
      root_net[r] = n;
      out.nets.emplace_back();
    } else {
      n = it->second;
    }
    out.terms[i].net = n;
    out.nets[n].terms.push_back(static_cast<int>(i));
  }
  for (std::size_t i = 0; i < rs.aliases.size(); ++i) {
    int n = out.terms[alias_term[i]].net;
    if (n >= 0) out.nets[n].aliases.push_back(rs.aliases[i].name);
  }
  for (auto &n : out.nets) {
    int ideal = -1;
    for (int t : n.terms)
      if (out.terms[t].kind == pin_kind::AOI && ideal < 0) ideal = t;
    if (!n.aliases.empty()) {
      // Aliases were added in statement order, so the first one recorded names the net.
      n.name = n.aliases.front();
    } else if (ideal >= 0 && out.devices[out.terms[ideal].device].type->kind != dev_kind::afunc) {
      n.name = out.devices[out.terms[ideal].device].name;  // a source names its net, as "I_V5"
    } else {
      n.name = out.terms[n.terms[0]].name;
      // The comparison is by characters, not by number: "R10.1" comes before "R2.1".
      for (int t : n.terms) n.name = std::min(n.name, out.terms[t].name);
    }
  }
  // Ground is the net of the first terminal of the device named "GND"; without such a device
  // gnd_net stays -1.
  if (auto g = out.device_index.find("GND"); g != out.device_index.end())
    out.gnd_net = out.terms[out.devices[g->second].first_term].net;

  // 4./5. Net classes, proxies and their power check, ideal drivers.
  for (auto &n : out.nets) {
    int ideal = 0, analog = 0, lo = 0, oc = 0;
    for (int t : n.terms) {
      switch (out.terms[t].kind) {
        case pin_kind::AOI:
          // The first ideal output has already been stored in driver when a second one is counted,
          // so the message can name both.
          if (++ideal == 2)
            throw nl_exception(plib::pfmt(msg::TWO_DRIVERS, n.name, out.terms[n.driver].name, out.terms[t].name));
          n.driver = t;
          break;
        case pin_kind::P:
        case pin_kind::PS:
        case pin_kind::AO: ++analog; break;
        case pin_kind::AI: break;
        case pin_kind::LO: ++lo; break;
        case pin_kind::OC: ++oc; break;
        default: break;
      }
    }
    bool has_ai = false;
    for (int t : n.terms) has_ai = has_ai || out.terms[t].kind == pin_kind::AI;
    // The order of the tests matters: an ideal driver outranks analog pins, and these outrank
    // logic outputs. With neither present, one LO plus an AI is fixed, one OC plus an AI is
    // analog, LO plus OC is analog even without an AI, and one LO with only LI pins is digital.
    if (ideal) {
      n.cls = net_class::fixed;
    } else if (analog) {
      n.cls = net_class::analog;
    } else if (lo == 1 && oc == 0 && has_ai) {
      n.cls = net_class::fixed;  // trivial: one totem-pole output feeding inputs only
      n.trivial = true;
    } else if (has_ai || (lo >= 1 && lo + oc >= 2)) {
      n.cls = net_class::analog;
    } else {
      n.cls = net_class::digital;
    }
  }
  for (std::size_t i = 0; i < out.terms.size(); ++i) {
    const pterm &t = out.terms[i];
    // Logic pins on a digital net need no conversion. On fixed and analog nets, outputs (LO, OC)
    // and inputs (LI) refer to the device's supply pins, so both of those must be linked.
    if (t.net < 0 || out.nets[t.net].cls == net_class::digital) continue;
    bool da = t.kind == pin_kind::LO || t.kind == pin_kind::OC;
    bool ad = t.kind == pin_kind::LI;
    if (!da && !ad) continue;
    const pdevice &d = out.devices[t.device];
    auto [hi, lo] = supply_pins(*d.type);
    if (hi < 0 || lo < 0) continue;  // devices without supply pins use fixed levels
    if (!out.terms[d.term(d.n_inputs + hi)].linked || !out.terms[d.term(d.n_inputs + lo)].linked)
      throw nl_exception(plib::pfmt(da ? msg::DA_PROXY_POWER : msg::AD_PROXY_POWER, t.name, d.name));
  }
}

}  // namespace netlist
