#include "netlist/analog/engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>
#include <sstream>

#include "netlist/analog/lu.h"
#include "netlist/plib/pfmt.h"
#include "netlist/runtime/nl_logs.h"
#include "netlist/setup/errors.h"

namespace netlist {

namespace {

constexpr double k_vt = 1.380649e-23 * 300.15 / 1.602176634e-19;  // 0.025865 V at 27 °C
constexpr double k_gmin = 1e-12;
constexpr double k_rel_tol = 1e-3;
constexpr double k_abs_tol = 1e-6;
constexpr int k_max_newton = 30;
constexpr double k_lte_abs = 1e-3;
constexpr double k_lte_rel = 1e-3;
constexpr netlist_time k_min_ticks = 10;
constexpr double k_bypass = 1e-6;  // junction moved less: reuse its companion

// exp with a linear continuation above e^80, so no junction overflows.
inline double safe_exp(double x, double &d) {
  if (x > 80.0) {
    double e = std::exp(80.0);
    d = e;
    return e * (1.0 + x - 80.0);
  }
  double e = std::exp(x);
  d = e;
  return e;
}

// Standard junction limiting: large forward steps become logarithmic.
inline double pnjlim(double vnew, double vold, double vt, double vcrit, bool &limited) {
  if (vnew > vcrit && std::fabs(vnew - vold) > 2.0 * vt) {
    limited = true;
    if (vold > 0) {
      double arg = 1.0 + (vnew - vold) / vt;
      return arg > 0 ? vold + vt * std::log(arg) : vcrit;
    }
    return vt * std::log(vnew / vt);
  }
  return vnew;
}

inline double softplus(double x) { return x > 30 ? x : std::log1p(std::exp(x)); }
inline double sigmoid(double x) { return x > 30 ? 1.0 : 1.0 / (1.0 + std::exp(-x)); }

// Terminal map of one stamping element: up to 6 nodes.
struct tmap {
  int k = 0;
  int node[6];   // node ids
  int loc[6];    // local unknown index or -1 (fixed)
  int slot[36];  // slot (i, j) or -1
};

enum class ek : std::uint8_t { cond, cap, vccs, diode, bjt, mos, opamp, norton };

struct element {
  ek kind;
  tmap t;
  int dev = -1;     // prepared device
  double p[16] = {}; // parameters by kind (see build)
  // State: cap histories, junction voltages of the last iteration.
  double s[6] = {};
  // Newton bypass: the last evaluated junction point and its companion values.
  double bp[8] = {};
  bool bp_valid = false;
};

struct group {
  std::vector<int> nodes;          // node ids of the unknowns
  std::vector<element> el;
  lu_solver lu;
  bool nonlinear = false;
  std::vector<double> a, a_last, rhs, x, x_prev, x1;
  bool factored = false;
  int rank = 0;
  // Own time line (groups step independently).
  netlist_time t_last = 0;      // time of the last solution
  netlist_time t_next = 0;      // scheduled step end
  bool next_forced = false;     // the scheduled step serves a forced time (no error test)
  netlist_time h_next = 0;      // proposed step length (ticks)
  double h1 = 0;                // last step length (s)
  int history = 0;              // accepted points since the last discontinuity
  std::uint32_t version = 0;    // invalidates older heap entries
  bool observed = false;        // holds a callback input: steps to every run_to time
  std::vector<int> afuncs;      // functions reading a node of this group
  std::vector<int> frontier_src;  // frontier copies sourced here
  std::vector<int> probe_ids;   // probes on nodes of this group
  std::vector<int> log_ids;     // NL_LOGS writers on nodes of this group
};

struct heap_entry {
  netlist_time t;
  int rank;
  int group;
  std::uint32_t version;
  bool operator>(const heap_entry &o) const { return t != o.t ? t > o.t : rank > o.rank; }
};

struct task {
  int kind;  // 0 group, 1 afunc, 2 frontier copy
  int index;
};

struct frontier_link {
  int dev, in_node, g_node, elem_group, elem_index;  // Q norton element
};

struct afunc_state {
  int dev;
  std::vector<int> in_nodes;
  int out_node;
  std::vector<double> inbuf;
  bool warned = false;
};

struct callback_state {
  int dev, node;
  double threshold, last;
  void (*fn)(void *, double, netlist_time);
  void *ctx;
};

struct ttl_input_state {
  int dev;
  bool level;               // current output level
  netlist_time pending = -1;
  bool pending_level = false;
};

}  // namespace

struct engine_impl {
  machine *mc;
  const prepared_netlist *nl;
  netlist_time now = 0;
  stats st;
  int n_nets = 0;
  std::vector<double> v;       // voltage per node (nets, then internal nodes)
  std::vector<int> node_group; // -1 fixed
  std::vector<int> node_loc;
  std::vector<group> groups;
  std::vector<task> tasks;
  std::vector<afunc_state> afuncs;
  std::vector<frontier_link> frontiers;
  std::vector<callback_state> callbacks;
  std::vector<ttl_input_state> ttl_inputs;
  std::vector<std::pair<int, std::vector<std::pair<netlist_time, double>> *>> probes;
  std::vector<std::pair<int, net_log_writer *>> logs;
  // Elements a device owns: (group, element index).
  std::vector<std::vector<std::pair<int, int>>> dev_elems;
  std::vector<int> fixed_source_node;  // per device: node of ANALOG_INPUT etc., -1
  // Consumers of fixed nodes: groups stamping on them, functions reading them.
  std::vector<std::vector<int>> fixed_groups, fixed_afuncs;
  std::vector<heap_entry> heap;
  // Step bounds.
  double h_max = 1.0 / 48000, h_min = 1.0 / 48000;
  netlist_time h_min_ticks = 10, h_max_ticks = 10;
  int depth = 0;                  // propagation depth guard (lagged cycles)
  std::vector<int> touched;       // scratch, sized at build (the run loop allocates nothing)
  std::vector<double> before;     // scratch
  bool dense = false;
  bool be_only = false;
  bool newton_warned = false;

  int new_node() {
    v.push_back(0.0);
    node_group.push_back(-1);
    node_loc.push_back(-1);
    return static_cast<int>(v.size()) - 1;
  }
  int net_node(int term) const { return nl->terms[term].net; }

  void build();
  void add_element(std::vector<element> &pending, ek kind, int dev, std::initializer_list<int> nodes,
                   std::initializer_list<double> params);
  void proxy_rails(int dev, int &hi_node, int &lo_node) const;
  void proxy_params(int dev, bool level, double *p) const;
  void update_fixed_sources();
  bool solve_group(group &g, double h, bool be, double alpha[3], bool settle);
  void stamp_group(group &g, double h, double alpha[3], bool settle, bool &limited);
  void eval_afunc(afunc_state &a);
  bool attempt(group &g, netlist_time hs, bool forced, double &err);
  void commit(int gi, netlist_time hs);
  void step_group(int gi, netlist_time t_end, bool forced);
  void settle_group(int gi, netlist_time t);
  void sync_group(int gi, netlist_time t) {
    if (groups[gi].t_last < t) step_group(gi, t, true);
  }
  // Before a jump at t: every group catches up with the old inputs (sync, then apply), in
  // dependency order, so nothing downstream sees the new value before t.
  void sync_all(netlist_time t) {
    for (const task &tk : tasks)
      if (tk.kind == 0) sync_group(tk.index, t);
  }
  void emit(int gi, netlist_time t);
  void propagate_fixed(int node, netlist_time t);
  void force(int gi, netlist_time t);
  void schedule(int gi, netlist_time t, bool forced);
  void record_probes_node(int node, netlist_time t);
  void check_callbacks(netlist_time t);
  void settle_now(int passes);
  void discontinuity(int gi) {
    groups[gi].history = 1;
    groups[gi].h_next = h_min_ticks;
    schedule(gi, groups[gi].t_last + h_min_ticks, false);
  }
};

void engine_impl::add_element(std::vector<element> &pending, ek kind, int dev, std::initializer_list<int> nodes,
                              std::initializer_list<double> params) {
  element e;
  e.kind = kind;
  e.dev = dev;
  e.t.k = static_cast<int>(nodes.size());
  int i = 0;
  for (int n : nodes) e.t.node[i++] = n;
  i = 0;
  for (double p : params) e.p[i++] = p;
  pending.push_back(e);
}

// Rails of a logic device's outputs: {high, low} nodes (GND when the device has none).
void engine_impl::proxy_rails(int dev, int &hi_node, int &lo_node) const {
  const pdevice &d = nl->devices[dev];
  const device_type &t = *d.type;
  int hi = -1, lo = -1;
  if (t.vplus >= 0) {
    hi = t.vplus;
    lo = t.vminus;
  } else if (t.kind == dev_kind::mm5837) {
    hi = t.find_pin("VSS");
    lo = t.find_pin("VDD");
  } else {
    hi = t.find_pin("VCC");
    lo = t.find_pin("GND");
    if (hi < 0) hi = t.find_pin("VDD");
    if (lo < 0) lo = t.find_pin("VSS");
  }
  hi_node = hi >= 0 ? net_node(d.term(d.n_inputs + hi)) : nl->gnd_net;
  lo_node = lo >= 0 ? net_node(d.term(d.n_inputs + lo)) : nl->gnd_net;
  if (hi_node < 0) hi_node = nl->gnd_net;
  if (lo_node < 0) lo_node = nl->gnd_net;
}

// Thevenin of a logic output at a level: conductance and offset from its rail
// (high: V(VCC) - OVH through ORH; low: V(GND) + OVL through ORL).
void engine_impl::proxy_params(int dev, bool level, double *p) const {
  const logic_family &f = nl->devices[dev].family;
  p[0] = level ? 1.0 / f.orh : 1.0 / f.orl;
  p[1] = level ? -f.ovh : f.ovl;
  p[3] = level ? 1.0 : 0.0;
  p[4] = level ? 1.0 : 0.0;  // reference: terminal 1 (high rail) or 2 (low rail)
}

void engine_impl::build() {
  nl = &mc->netlist();
  n_nets = static_cast<int>(nl->nets.size());
  v.assign(n_nets, 0.0);
  node_group.assign(n_nets, -1);
  node_loc.assign(n_nets, -1);
  dev_elems.assign(nl->devices.size(), {});
  fixed_source_node.assign(nl->devices.size(), -1);
  if (nl->solver >= 0) {
    double freq = nl->param_value(nl->solver, 0);
    bool dyn = nl->param_value(nl->solver, 1) != 0;
    double mints = nl->param_value(nl->solver, 2);
    h_max = 1.0 / freq;
    h_min = dyn ? std::min(mints, h_max) : h_max;
  }
  dense = mc->reference_path();
  be_only = mc->backward_euler_only();

  std::vector<element> pending;
  auto pn = [&](const pdevice &d, int pin_index) { return net_node(d.term(d.n_inputs + pin_index)); };
  for (std::size_t di = 0; di < nl->devices.size(); ++di) {
    const pdevice &d = nl->devices[di];
    const int dv = static_cast<int>(di);
    auto pv = [&](int i) { return nl->param_value(dv, i); };
    switch (d.type->kind) {
      case dev_kind::res: add_element(pending, ek::cond, dv, {pn(d, 0), pn(d, 1)}, {1.0 / std::max(pv(0), 1e-3)}); break;
      case dev_kind::cap: add_element(pending, ek::cap, dv, {pn(d, 0), pn(d, 1)}, {pv(0)}); break;
      case dev_kind::pot: {
        double r = pv(0), dial = std::clamp(pv(1), 0.0, 1.0);
        add_element(pending, ek::cond, dv, {pn(d, 0), pn(d, 1)}, {1.0 / std::max(r * dial, 1e-3)});
        add_element(pending, ek::cond, dv, {pn(d, 1), pn(d, 2)}, {1.0 / std::max(r * (1 - dial), 1e-3)});
        break;
      }
      case dev_kind::vccs:
        add_element(pending, ek::vccs, dv, {pn(d, 0), pn(d, 1), pn(d, 2), pn(d, 3)}, {pv(0)});
        add_element(pending, ek::cond, dv, {pn(d, 0), pn(d, 1)}, {1e-9});
        break;
      case dev_kind::diode: {
        double is = d.model.get("IS", 1e-14), n = d.model.get("N", 1.0);
        add_element(pending, ek::diode, dv, {pn(d, 0), pn(d, 1)},
                    {is, n, n * k_vt * std::log(n * k_vt / (std::sqrt(2.0) * is))});
        break;
      }
      case dev_kind::qbjt: {
        const model_card &m = d.model;
        auto inf0 = [&](const char *k) {
          double x = m.get(k, 0.0);
          return x == 0.0 ? 0.0 : 1.0 / x;  // 0 means infinite
        };
        double sign = m.base == model_base::PNP ? -1.0 : 1.0;
        add_element(pending, ek::bjt, dv, {pn(d, 0), pn(d, 1), pn(d, 2)},
                    {sign, m.get("IS", 1e-16), m.get("BF", 100), m.get("BR", 1), m.get("NF", 1), m.get("NR", 1),
                     inf0("VAF"), inf0("VAR")});
        element &b = pending.back();
        b.p[8] = m.get("ISE", 0);
        b.p[9] = m.get("NE", 1.5);
        b.p[10] = m.get("ISC", 0);
        b.p[11] = m.get("NC", 2);
        b.p[12] = m.get("IKF", 0);
        b.p[13] = m.get("IKR", 0);
        const double nfv = b.p[4] * k_vt, nrv = b.p[5] * k_vt;
        b.p[14] = nfv * std::log(nfv / (std::sqrt(2.0) * b.p[1]));  // critical voltages
        b.p[15] = nrv * std::log(nrv / (std::sqrt(2.0) * b.p[1]));
        break;
      }
      case dev_kind::mosfet: {
        const model_card &m = d.model;
        double sign = m.base == model_base::PMOS ? -1.0 : 1.0;
        add_element(pending, ek::mos, dv, {pn(d, 0), pn(d, 1), pn(d, 2)},
                    {sign, m.get("VTO", 0), m.get("KP", 2e-5), m.get("LAMBDA", 0)});
        add_element(pending, ek::cond, dv, {pn(d, 0), pn(d, 2)}, {k_gmin});
        break;
      }
      case dev_kind::opamp: {
        opamp_values ov = opamp_params(d.type->opamp);
        int vp = pn(d, d.type->vplus), vm = pn(d, d.type->vminus);
        const double gm = 1e-3;
        const double cn = gm / (2 * std::numbers::pi * ov.gbw);
        const double rn = ov.a / gm;
        for (const auto &u : d.type->units) {
          int nn = new_node();
          // R_n and C_n to the supply midpoint: halves to each rail.
          add_element(pending, ek::cond, dv, {nn, vp}, {0.5 / rn});
          add_element(pending, ek::cond, dv, {nn, vm}, {0.5 / rn});
          add_element(pending, ek::cap, dv, {nn, vp}, {cn / 2});
          add_element(pending, ek::cap, dv, {nn, vm}, {cn / 2});
          add_element(pending, ek::opamp, dv, {pn(d, u[0]), pn(d, u[1]), pn(d, u[2]), vp, vm, nn},
                      {gm, ov.sr * cn, ov.h_lo, ov.h_hi, 1.0 / ov.r_o});
        }
        break;
      }
      case dev_kind::frontier: {
        double rin = pv(0), rout = pv(1);
        add_element(pending, ek::cond, dv, {pn(d, 0), pn(d, 1)}, {1.0 / rin});
        add_element(pending, ek::norton, dv, {pn(d, 2), nl->gnd_net, nl->gnd_net}, {1.0 / rout, 0.0, 0.0, 0.0, 0.0});
        frontiers.push_back({dv, pn(d, 0), pn(d, 1), -1, -1});
        break;
      }
      case dev_kind::cd4066:
        add_element(pending, ek::cond, dv, {pn(d, 0), pn(d, 1)}, {1e-9});
        break;
      case dev_kind::analog_input: fixed_source_node[di] = pn(d, 0); break;
      case dev_kind::afunc: {
        afunc_state a;
        a.dev = dv;
        for (int i = 0; i < d.n_inputs; ++i) a.in_nodes.push_back(net_node(d.term(i)));
        a.out_node = net_node(d.term(d.n_inputs));
        a.inbuf.assign(d.n_inputs, 0.0);
        afuncs.push_back(a);
        break;
      }
      case dev_kind::callback:
        callbacks.push_back({dv, pn(d, 0), d.type->cb_threshold, 0.0, d.type->cb_fn, d.type->cb_ctx});
        break;
      case dev_kind::ttl_input: ttl_inputs.push_back({dv, nl->param_value(dv, 0) != 0}); break;
      default: break;
    }
    // Logic outputs on analog nets become D/A proxies (constant levels unless TTL_INPUT).
    for (int ti = d.first_term; ti < d.first_term + d.n_terms; ++ti) {
      const pterm &t = nl->terms[ti];
      if ((t.kind != pin_kind::LO && t.kind != pin_kind::OC) || t.net < 0) continue;
      if (nl->nets[t.net].cls != net_class::analog) continue;
      bool level = d.type->kind == dev_kind::ttl_input ? nl->param_value(dv, 0) != 0 : false;
      int hi, lo;
      proxy_rails(dv, hi, lo);
      add_element(pending, ek::norton, dv, {t.net, hi, lo}, {});
      proxy_params(dv, level, pending.back().p);
      pending.back().p[2] = t.kind == pin_kind::OC ? 1.0 : 0.0;
    }
  }
  // Unknown nodes: analog nets and internal nodes. Groups by union over element terminals.
  const int nn = static_cast<int>(v.size());
  std::vector<bool> unknown(nn, false);
  for (int i = 0; i < n_nets; ++i) unknown[i] = nl->nets[i].cls == net_class::analog;
  for (int i = n_nets; i < nn; ++i) unknown[i] = true;
  std::vector<int> parent(nn);
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (const element &e : pending) {
    int first = -1;
    // A Norton couples only its own node; its reference is read, not solved with it,
    // unless the reference is an unknown (a rail inside the group).
    for (int i = 0; i < e.t.k; ++i) {
      int n = e.t.node[i];
      if (n < 0 || !unknown[n]) continue;
      if (e.kind == ek::norton && e.dev >= 0 && nl->devices[e.dev].type->kind == dev_kind::frontier && i > 0) continue;
      if (first < 0) first = n;
      else parent[find(n)] = find(first);
    }
  }
  std::vector<int> root_group(nn, -1);
  for (int n = 0; n < nn; ++n) {
    if (!unknown[n]) continue;
    int r = find(n);
    if (root_group[r] < 0) {
      root_group[r] = static_cast<int>(groups.size());
      groups.emplace_back();
    }
    group &g = groups[root_group[r]];
    node_group[n] = root_group[r];
    node_loc[n] = static_cast<int>(g.nodes.size());
    g.nodes.push_back(n);
  }
  for (auto &g : groups) g.lu.init(static_cast<int>(g.nodes.size()));
  // Place elements: the group of their first unknown terminal; fully fixed ones are dropped.
  for (element &e : pending) {
    int gi = -1;
    for (int i = 0; i < e.t.k && gi < 0; ++i)
      if (e.t.node[i] >= 0 && node_group[e.t.node[i]] >= 0) gi = node_group[e.t.node[i]];
    if (gi < 0) continue;
    group &g = groups[gi];
    for (int i = 0; i < e.t.k; ++i) {
      int n = e.t.node[i];
      e.t.loc[i] = (n >= 0 && node_group[n] == gi) ? node_loc[n] : -1;
    }
    for (int i = 0; i < e.t.k; ++i)
      for (int j = 0; j < e.t.k; ++j)
        e.t.slot[i * 6 + j] = (e.t.loc[i] >= 0 && e.t.loc[j] >= 0) ? g.lu.add_entry(e.t.loc[i], e.t.loc[j]) : -1;
    if (e.kind == ek::diode || e.kind == ek::bjt || e.kind == ek::mos || e.kind == ek::opamp) g.nonlinear = true;
    if (e.dev >= 0) dev_elems[e.dev].push_back({gi, static_cast<int>(g.el.size())});
    if (e.kind == ek::norton && e.dev >= 0 && nl->devices[e.dev].type->kind == dev_kind::frontier)
      for (auto &f : frontiers)
        if (f.dev == e.dev) {
          f.elem_group = gi;
          f.elem_index = static_cast<int>(g.el.size());
        }
    g.el.push_back(e);
  }
  for (auto &g : groups) {
    g.lu.finish();
    std::size_t ns = g.lu.slot_count(), n = g.nodes.size();
    g.a.assign(ns, 0.0);
    g.a_last.assign(ns, 0.0);
    g.rhs.assign(n, 0.0);
    g.x.assign(n, 0.0);
    g.x_prev.assign(n, 0.0);
    g.x1.assign(n, 0.0);
  }
  // Task order: groups, functions and frontier copies in dependency order.
  const int ng = static_cast<int>(groups.size());
  const int na = static_cast<int>(afuncs.size());
  const int nf = static_cast<int>(frontiers.size());
  const int nt = ng + na + nf;
  std::vector<std::vector<int>> succ(nt);
  std::vector<std::vector<int>> node_readers(nn);  // fixed node -> groups stamping on it
  for (int gi = 0; gi < ng; ++gi)
    for (const element &e : groups[gi].el)
      for (int i = 0; i < e.t.k; ++i)
        if (e.t.node[i] >= 0 && e.t.loc[i] < 0) node_readers[e.t.node[i]].push_back(gi);
  for (int ai = 0; ai < na; ++ai) {
    for (int n : afuncs[ai].in_nodes)
      if (node_group[n] >= 0) succ[node_group[n]].push_back(ng + ai);
    for (int r : node_readers[afuncs[ai].out_node]) succ[ng + ai].push_back(r);
    for (int bj = 0; bj < na; ++bj)
      for (int n : afuncs[bj].in_nodes)
        if (n == afuncs[ai].out_node) succ[ng + ai].push_back(ng + bj);
  }
  for (int fi = 0; fi < nf; ++fi) {
    if (node_group[frontiers[fi].in_node] >= 0) succ[node_group[frontiers[fi].in_node]].push_back(ng + na + fi);
    if (node_group[frontiers[fi].g_node] >= 0) succ[node_group[frontiers[fi].g_node]].push_back(ng + na + fi);
    if (frontiers[fi].elem_group >= 0) succ[ng + na + fi].push_back(frontiers[fi].elem_group);
  }
  std::vector<int> indeg(nt, 0);
  for (int i = 0; i < nt; ++i)
    for (int s : succ[i]) ++indeg[s];
  std::vector<bool> placed(nt, false);
  tasks.clear();
  while (static_cast<int>(tasks.size()) < nt) {
    int pick = -1;
    for (int i = 0; i < nt && pick < 0; ++i)
      if (!placed[i] && indeg[i] == 0) pick = i;
    if (pick < 0)  // a cycle: the first unplaced task goes with lagged inputs
      for (int i = 0; i < nt && pick < 0; ++i)
        if (!placed[i]) pick = i;
    placed[pick] = true;
    for (int s : succ[pick]) --indeg[s];
    tasks.push_back({pick < ng ? 0 : pick < ng + na ? 1 : 2, pick < ng ? pick : pick < ng + na ? pick - ng : pick - ng - na});
    if (pick < ng) groups[pick].rank = static_cast<int>(tasks.size()) - 1;
  }
  fixed_groups.assign(nn, {});
  fixed_afuncs.assign(nn, {});
  for (int n = 0; n < nn; ++n)
    for (int gi : node_readers[n])
      if (std::find(fixed_groups[n].begin(), fixed_groups[n].end(), gi) == fixed_groups[n].end())
        fixed_groups[n].push_back(gi);
  for (int ai = 0; ai < na; ++ai)
    for (int n : afuncs[ai].in_nodes) {
      if (n < 0) continue;
      if (node_group[n] >= 0) {
        auto &l = groups[node_group[n]].afuncs;
        if (std::find(l.begin(), l.end(), ai) == l.end()) l.push_back(ai);
      } else if (std::find(fixed_afuncs[n].begin(), fixed_afuncs[n].end(), ai) == fixed_afuncs[n].end()) {
        fixed_afuncs[n].push_back(ai);
      }
    }
  for (int fi = 0; fi < nf; ++fi)
    for (int n : {frontiers[fi].in_node, frontiers[fi].g_node})
      if (n >= 0 && node_group[n] >= 0) {
        auto &l = groups[node_group[n]].frontier_src;
        if (std::find(l.begin(), l.end(), fi) == l.end()) l.push_back(fi);
      }
  for (const auto &cb : callbacks)
    if (cb.node >= 0 && node_group[cb.node] >= 0) groups[node_group[cb.node]].observed = true;
  h_min_ticks = std::max<netlist_time>(k_min_ticks, seconds_to_ticks(h_min));
  h_max_ticks = std::max<netlist_time>(h_min_ticks, seconds_to_ticks(h_max));
  heap.reserve(4 * groups.size() + 64);
  touched.reserve(groups.size() + 1);
  before.assign(n_nets, 0.0);
}

void engine_impl::update_fixed_sources() {
  for (std::size_t di = 0; di < fixed_source_node.size(); ++di)
    if (fixed_source_node[di] >= 0) v[fixed_source_node[di]] = nl->param_value(static_cast<int>(di), 0);
  // Trivial nets: the one totem-pole output's open-circuit level.
  for (int n = 0; n < n_nets; ++n) {
    const pnet &net = nl->nets[n];
    if (!net.trivial) continue;
    for (int t : net.terms) {
      const pterm &pt = nl->terms[t];
      if (pt.kind != pin_kind::LO) continue;
      bool level = false;
      for (const auto &ti : ttl_inputs)
        if (ti.dev == pt.device) level = ti.level;
      int hi, lo;
      proxy_rails(pt.device, hi, lo);
      double p[5];
      proxy_params(pt.device, level, p);
      v[n] = v[level ? hi : lo] + p[1];
    }
  }
}

void engine_impl::eval_afunc(afunc_state &a) {
  for (std::size_t i = 0; i < a.in_nodes.size(); ++i) a.inbuf[i] = a.in_nodes[i] >= 0 ? v[a.in_nodes[i]] : 0.0;
  double r = nl->devices[a.dev].func.evaluate(a.inbuf.data(), ticks_to_seconds(now));
  if (!std::isfinite(r)) {
    if (!a.warned) mc->log(log_level::warning, plib::pfmt(msg::NONFINITE, nl->devices[a.dev].name));
    a.warned = true;
    return;
  }
  v[a.out_node] = r;
}

void engine_impl::stamp_group(group &g, double h, double alpha[3], bool settle, bool &limited) {
  std::fill(g.a.begin(), g.a.end(), 0.0);
  std::fill(g.rhs.begin(), g.rhs.end(), 0.0);
  double *A = g.a.data();
  double *b = g.rhs.data();
  const int n = static_cast<int>(g.nodes.size());
  for (int i = 0; i < n; ++i) A[i] += k_gmin;  // diagonal slots come first
  double J[36];
  double c[6];
  auto V = [&](const element &e, int i) { return e.t.loc[i] >= 0 ? g.x[e.t.loc[i]] : v[e.t.node[i]]; };
  auto apply = [&](const element &e) {
    const int k = e.t.k;
    for (int i = 0; i < k; ++i) {
      int li = e.t.loc[i];
      if (li < 0) continue;
      b[li] -= c[i];
      for (int j = 0; j < k; ++j) {
        double val = J[i * 6 + j];
        if (val == 0.0) continue;
        int s = e.t.slot[i * 6 + j];
        if (s >= 0) A[s] += val;
        else b[li] -= val * v[e.t.node[j]];
      }
    }
  };
  // Two-terminal conductance gg with current ieq into the device at terminal 0.
  auto stamp2 = [&](const element &e, double gg, double ieq) {
    if (e.t.node[0] == e.t.node[1]) return;  // both ends on one net (a pot half of 0 ohm)
    int l0 = e.t.loc[0], l1 = e.t.loc[1];
    if (l0 >= 0) {
      A[e.t.slot[0]] += gg;
      b[l0] -= ieq;
      if (l1 >= 0) A[e.t.slot[1]] -= gg;
      else b[l0] += gg * v[e.t.node[1]];
    }
    if (l1 >= 0) {
      A[e.t.slot[7]] += gg;
      b[l1] += ieq;
      if (l0 >= 0) A[e.t.slot[6]] -= gg;
      else b[l1] += gg * v[e.t.node[0]];
    }
  };
  for (element &e : g.el) {
    if (e.kind != ek::cond && e.kind != ek::cap) {
      std::fill(J, J + 36, 0.0);
      std::fill(c, c + 6, 0.0);
    }
    switch (e.kind) {
      case ek::cond: {
        stamp2(e, e.p[0], 0.0);
        continue;
      }
      case ek::cap: {
        // s[0] = v(n-1), s[1] = v(n-2) across the capacitor.
        double geq = settle ? e.p[0] / 1e-10 : alpha[0] * e.p[0] / h;
        double ieq = settle ? -geq * e.s[0] : (e.p[0] / h) * (-alpha[1] * e.s[0] + alpha[2] * e.s[1]);
        stamp2(e, geq, ieq);
        continue;
      }
      case ek::vccs: {
        double G = e.p[0];
        // Current G*(V(IP)-V(IN)) leaves OP into its net: into the device at OP it is negative.
        J[2 * 6 + 0] = -G; J[2 * 6 + 1] = G;
        J[3 * 6 + 0] = G;  J[3 * 6 + 1] = -G;
        break;
      }
      case ek::diode: {
        double is = e.p[0], nvt = e.p[1] * k_vt;
        double vd = V(e, 0) - V(e, 1);
        vd = pnjlim(vd, e.s[0], nvt, e.p[2], limited);
        e.s[0] = vd;
        if (!(e.bp_valid && std::fabs(vd - e.bp[0]) < k_bypass)) {
          double ex;
          double ev = safe_exp(vd / nvt, ex);
          e.bp[0] = vd;
          e.bp[1] = is * (ev - 1.0) + k_gmin * vd;
          e.bp[2] = is * ex / nvt + k_gmin;
          e.bp_valid = true;
        }
        vd = e.bp[0];
        double id = e.bp[1], gd = e.bp[2];
        J[0] = gd; J[1] = -gd; J[6] = -gd; J[7] = gd;
        c[0] = id - gd * vd;
        c[1] = -c[0];
        break;
      }
      case ek::bjt: {
        const double p = e.p[0], is = e.p[1], bf = e.p[2], br = e.p[3];
        const double nfv = e.p[4] * k_vt, nrv = e.p[5] * k_vt, ivaf = e.p[6], ivar = e.p[7];
        const double ise = e.p[8], ne = e.p[9] * k_vt, isc = e.p[10], nc = e.p[11] * k_vt;
        const double ikf = e.p[12], ikr = e.p[13];
        double vbe = p * (V(e, 0) - V(e, 2));
        double vbc = p * (V(e, 0) - V(e, 1));
        vbe = pnjlim(vbe, e.s[0], nfv, e.p[14], limited);
        vbc = pnjlim(vbc, e.s[1], nrv, e.p[15], limited);
        e.s[0] = vbe;
        e.s[1] = vbc;
        if (!(e.bp_valid && std::fabs(vbe - e.bp[0]) < k_bypass && std::fabs(vbc - e.bp[1]) < k_bypass)) {
          double d1, d2;
          double ef = safe_exp(vbe / nfv, d1), er = safe_exp(vbc / nrv, d2);
          double If = is * (ef - 1), dIf = is * d1 / nfv;
          double Ir = is * (er - 1), dIr = is * d2 / nrv;
          double q1d = 1.0 - vbc * ivaf - vbe * ivar;
          if (q1d < 1e-3) q1d = 1e-3;
          double q1 = 1.0 / q1d;
          double dq1_be = q1 * q1 * ivar, dq1_bc = q1 * q1 * ivaf;
          double q2 = 0, dq2_be = 0, dq2_bc = 0;
          if (ikf > 0) {
            q2 += If / ikf;
            dq2_be = dIf / ikf;
          }
          if (ikr > 0) {
            q2 += Ir / ikr;
            dq2_bc = dIr / ikr;
          }
          double sq = std::sqrt(std::max(1.0 + 4.0 * q2, 1e-12));
          double qb = q1 * (1.0 + sq) / 2.0;
          double dqb_be = dq1_be * (1.0 + sq) / 2.0 + q1 * dq2_be / sq;
          double dqb_bc = dq1_bc * (1.0 + sq) / 2.0 + q1 * dq2_bc / sq;
          double Ice = (If - Ir) / qb;
          double dIce_be = (dIf - Ice * dqb_be) / qb;
          double dIce_bc = (-dIr - Ice * dqb_bc) / qb;
          double d3 = 0, d4 = 0, Ile = 0, dIle = 0, Ilc = 0, dIlc = 0;
          if (ise > 0) {
            double x = safe_exp(vbe / ne, d3);
            Ile = ise * (x - 1);
            dIle = ise * d3 / ne;
          }
          if (isc > 0) {
            double x = safe_exp(vbc / nc, d4);
            Ilc = isc * (x - 1);
            dIlc = isc * d4 / nc;
          }
          double Ic = Ice - Ir / br - Ilc - k_gmin * vbc;
          double gc_be = dIce_be;
          double gc_bc = dIce_bc - dIr / br - dIlc - k_gmin;
          double Ib = If / bf + Ir / br + Ile + Ilc + k_gmin * (vbe + vbc);
          double gb_be = dIf / bf + dIle + k_gmin;
          double gb_bc = dIr / br + dIlc + k_gmin;
          e.bp[0] = vbe;
          e.bp[1] = vbc;
          e.bp[2] = Ic;
          e.bp[3] = gc_be;
          e.bp[4] = gc_bc;
          e.bp[5] = Ib;
          e.bp[6] = gb_be;
          e.bp[7] = gb_bc;
          e.bp_valid = true;
        }
        vbe = e.bp[0];
        vbc = e.bp[1];
        const double Ic = e.bp[2], gc_be = e.bp[3], gc_bc = e.bp[4];
        const double Ib = e.bp[5], gb_be = e.bp[6], gb_bc = e.bp[7];
        // Terminals 0 B, 1 C, 2 E. vbe = p(Vb - Ve), vbc = p(Vb - Vc); currents into the device.
        J[1 * 6 + 0] = gc_be + gc_bc; J[1 * 6 + 1] = -gc_bc; J[1 * 6 + 2] = -gc_be;
        J[0 * 6 + 0] = gb_be + gb_bc; J[0 * 6 + 1] = -gb_bc; J[0 * 6 + 2] = -gb_be;
        for (int j = 0; j < 3; ++j) J[2 * 6 + j] = -(J[0 * 6 + j] + J[1 * 6 + j]);
        c[1] = p * (Ic - gc_be * vbe - gc_bc * vbc);
        c[0] = p * (Ib - gb_be * vbe - gb_bc * vbc);
        c[2] = -(c[0] + c[1]);
        break;
      }
      case ek::mos: {
        const double p = e.p[0], vth = p * e.p[1], kp = e.p[2], lambda = e.p[3];
        double vgs = p * (V(e, 1) - V(e, 2));
        double vds = p * (V(e, 0) - V(e, 2));
        // Limit changes per iteration (state: s[0] vgs, s[1] vds of the last iteration).
        if (std::fabs(vgs - e.s[0]) > 1.0) {
          vgs = e.s[0] + (vgs > e.s[0] ? 1.0 : -1.0);
          limited = true;
        }
        if (std::fabs(vds - e.s[1]) > 2.0) {
          vds = e.s[1] + (vds > e.s[1] ? 2.0 : -2.0);
          limited = true;
        }
        e.s[0] = vgs;
        e.s[1] = vds;
        bool rev = vds < 0;
        double vg = rev ? vgs - vds : vgs;  // gate to the effective source
        double vd = rev ? -vds : vds;
        double vov = vg - vth, id = 0, gm = 0, gds = 0;
        if (vov > 0) {
          double cl = 1 + lambda * vd;
          if (vd < vov) {
            id = kp * (vov * vd - vd * vd / 2) * cl;
            gm = kp * vd * cl;
            gds = kp * (vov - vd) * cl + kp * (vov * vd - vd * vd / 2) * lambda;
          } else {
            id = kp / 2 * vov * vov * cl;
            gm = kp * vov * cl;
            gds = kp / 2 * vov * vov * lambda;
          }
        }
        // Terminals 0 D, 1 G, 2 S. Current id flows from the effective drain to the effective source.
        int dd = rev ? 2 : 0, ss = rev ? 0 : 2;
        J[dd * 6 + 1] = gm; J[dd * 6 + dd] = gds; J[dd * 6 + ss] = -gm - gds;
        for (int j = 0; j < 3; ++j) J[ss * 6 + j] = -J[dd * 6 + j];
        c[dd] = p * (id - gm * vg - gds * vd);
        c[ss] = -c[dd];
        break;
      }
      case ek::opamp: {
        // Terminals 0 +, 1 -, 2 out, 3 V+, 4 V-, 5 n.
        const double gm = e.p[0], imax = e.p[1], hlo = e.p[2], hhi = e.p[3], go = e.p[4];
        const double w = 0.01, gc = 1.0;
        double vdiff = V(e, 0) - V(e, 1);
        double th = std::tanh(gm * vdiff / imax);
        double iin = imax * th, gin = gm * (1 - th * th);
        // Input current into n, returned half through each rail.
        J[5 * 6 + 0] = -gin; J[5 * 6 + 1] = gin;
        J[3 * 6 + 0] = gin / 2; J[3 * 6 + 1] = -gin / 2;
        J[4 * 6 + 0] = gin / 2; J[4 * 6 + 1] = -gin / 2;
        double ci = iin - gin * vdiff;
        c[5] -= ci;
        c[3] += ci / 2;
        c[4] += ci / 2;
        // Clamps.
        double vn = V(e, 5);
        double xh = (vn - (V(e, 3) - hhi)) / w;
        double ih = gc * w * softplus(xh), gh = gc * sigmoid(xh);
        J[5 * 6 + 5] += gh; J[5 * 6 + 3] -= gh;
        J[3 * 6 + 5] -= gh; J[3 * 6 + 3] += gh;
        double ch = ih - gh * (vn - V(e, 3));
        c[5] += ch;
        c[3] -= ch;
        double xl = ((V(e, 4) + hlo) - vn) / w;
        double il = gc * w * softplus(xl), gl = gc * sigmoid(xl);
        J[4 * 6 + 4] += gl; J[4 * 6 + 5] -= gl;
        J[5 * 6 + 4] -= gl; J[5 * 6 + 5] += gl;
        double cl = il - gl * (V(e, 4) - vn);
        c[4] += cl;
        c[5] -= cl;
        // Output Norton, one-sided: n is not loaded.
        J[2 * 6 + 2] = go; J[2 * 6 + 5] = -go;
        break;
      }
      case ek::norton: {
        // Into the device at the node: g*(V(node) - V(ref) - off); open collector high: nothing.
        double gg = e.p[0], off = e.p[1];
        if (e.p[2] != 0 && e.p[3] != 0) break;
        int r = e.p[4] != 0 ? 1 : 2;
        J[0] = gg; J[r] = -gg; J[r * 6] = -gg; J[r * 6 + r] = gg;
        c[0] = -gg * off;
        c[r] = gg * off;
        break;
      }
    }
    apply(e);
  }
}

bool engine_impl::solve_group(group &g, double h, bool, double alpha[3], bool settle) {
  const int n = static_cast<int>(g.nodes.size());
  g.x = g.x1;
  // Junction state starts from the previous solution.
  for (int it = 0; it < (g.nonlinear ? k_max_newton : 1); ++it) {
    bool limited = false;
    stamp_group(g, h, alpha, settle, limited);
    ++st.newton;
    if (!g.nonlinear) {
      bool fell_back = false;
      if (!g.lu.factor_cached(g.a.data(), dense, fell_back)) ++st.factorisations;
      else ++st.cache_hits;
      if (fell_back) ++st.pivot_fallbacks;
    } else {
      if (!g.lu.factor(g.a.data(), dense)) ++st.pivot_fallbacks;
      ++st.factorisations;
    }
    g.x_prev = g.x;
    g.lu.solve(g.rhs.data(), g.x.data(), dense);
    if (!g.nonlinear) return true;
    bool conv = !limited;
    for (int i = 0; i < n && conv; ++i) {
      double tol = k_abs_tol + k_rel_tol * std::max(std::fabs(g.x[i]), std::fabs(g.x_prev[i]));
      if (!(std::fabs(g.x[i] - g.x_prev[i]) <= tol)) conv = false;
    }
    for (int i = 0; i < n; ++i)
      if (!std::isfinite(g.x[i])) return false;
    if (conv && it > 0) return true;
  }
  return false;
}

void engine_impl::schedule(int gi, netlist_time t, bool forced) {
  group &g = groups[gi];
  ++g.version;
  g.t_next = t;
  g.next_forced = forced;
  heap.push_back({t, g.rank, gi, g.version});
  std::push_heap(heap.begin(), heap.end(), std::greater<heap_entry>());
}

// One solve of group g over hs ticks from its last solution; err = LTE / tolerance.
bool engine_impl::attempt(group &g, netlist_time hs, bool forced, double &err) {
  const double h = ticks_to_seconds(hs);
  bool be = be_only || g.history < 2 || (g.h1 > 0 && h / g.h1 > 2.0);
  double alpha[3] = {1.0, 1.0, 0.0};
  if (!be) {
    double w = h / g.h1;
    alpha[0] = (1 + 2 * w) / (1 + w);
    alpha[1] = 1 + w;
    alpha[2] = w * w / (1 + w);
  }
  err = 0.0;
  if (!solve_group(g, h, be, alpha, false)) return false;
  if (forced || g.history < 2) return true;
  for (const element &e : g.el) {
    if (e.kind != ek::cap) continue;
    double vc = (e.t.loc[0] >= 0 ? g.x[e.t.loc[0]] : v[e.t.node[0]]) - (e.t.loc[1] >= 0 ? g.x[e.t.loc[1]] : v[e.t.node[1]]);
    double lte;
    if (be || g.history < 3) {
      // e.s[3] holds the length of the step before the last one.
      lte = (h / 2) * std::fabs((vc - e.s[0]) / h - (e.s[0] - e.s[1]) / g.h1);
    } else {
      // Quadratic extrapolation through the three previous points, evaluated at t.
      double h2 = e.s[3] > 0 ? e.s[3] : g.h1;
      double t0 = 0, t1 = -g.h1, t2 = -g.h1 - h2, tx = h;
      double l0 = (tx - t1) * (tx - t2) / ((t0 - t1) * (t0 - t2));
      double l1 = (tx - t0) * (tx - t2) / ((t1 - t0) * (t1 - t2));
      double l2 = (tx - t0) * (tx - t1) / ((t2 - t0) * (t2 - t1));
      double pred = l0 * e.s[0] + l1 * e.s[1] + l2 * e.s[2];
      lte = (2.0 / 11.0) * std::fabs(vc - pred);
    }
    err = std::max(err, lte / (k_lte_abs + k_lte_rel * std::fabs(vc)));
  }
  return true;
}

void engine_impl::commit(int gi, netlist_time hs) {
  group &g = groups[gi];
  const double h = ticks_to_seconds(hs);
  g.x1 = g.x;
  for (std::size_t i = 0; i < g.nodes.size(); ++i) v[g.nodes[i]] = g.x[i];
  for (element &e : g.el) {
    if (e.kind != ek::cap) continue;
    double vc = (e.t.loc[0] >= 0 ? g.x[e.t.loc[0]] : v[e.t.node[0]]) - (e.t.loc[1] >= 0 ? g.x[e.t.loc[1]] : v[e.t.node[1]]);
    e.s[2] = e.s[1];
    e.s[1] = e.s[0];
    e.s[0] = vc;
    e.s[3] = g.h1;  // step length between s[1] and s[2] after this shift
  }
  g.h1 = h;
  ++g.history;
  g.t_last += hs;
  ++st.steps;
  for (int k : g.probe_ids) probes[k].second->push_back({g.t_last, v[probes[k].first]});
  for (int k : g.log_ids) logs[k].second->push(g.t_last, v[logs[k].first]);
}

// Steps group gi towards t_end. A scheduled step ends where it is accepted (possibly
// earlier, after a rejection); a forced step reaches t_end exactly.
void engine_impl::step_group(int gi, netlist_time t_end, bool forced) {
  group &g = groups[gi];
  while (g.t_last < t_end) {
    netlist_time hs = t_end - g.t_last;
    double err = 0;
    for (;;) {
      if (!attempt(g, hs, forced, err)) {
        ++st.rejected;
        if (hs > k_min_ticks) {
          hs = std::max<netlist_time>(k_min_ticks, hs / 2);
          continue;
        }
        if (!newton_warned)
          mc->log(log_level::warning,
                  plib::pfmt(msg::NEWTON_FAIL, std::to_string(gi), plib::num_text(ticks_to_seconds(g.t_last + hs))));
        newton_warned = true;
        err = 0;
        break;
      }
      if (!forced && err > 2.0 && hs > h_min_ticks) {
        ++st.rejected;
        hs = std::max<netlist_time>(h_min_ticks, seconds_to_ticks(ticks_to_seconds(hs) * std::max(0.3, 0.9 * std::pow(err, -1.0 / 3.0))));
        continue;
      }
      break;
    }
    commit(gi, hs);
    emit(gi, g.t_last);
    if (!forced) {
      double factor = err > 0 ? std::min(2.0, std::max(0.3, 0.9 * std::pow(err, g.history < 3 ? -0.5 : -1.0 / 3.0))) : 2.0;
      g.h_next = std::clamp<netlist_time>(seconds_to_ticks(ticks_to_seconds(hs) * factor), h_min_ticks, h_max_ticks);
      break;
    }
  }
  schedule(gi, g.t_last + std::max<netlist_time>(g.h_next, k_min_ticks), false);
}

// Re-solves group gi at its present time with capacitors holding their voltages: the state
// right after a jump of one of its inputs.
void engine_impl::settle_group(int gi, netlist_time t) {
  group &g = groups[gi];
  double alpha[3] = {1, 1, 0};
  solve_group(g, 1e-10, true, alpha, true);
  g.x1 = g.x;
  for (std::size_t i = 0; i < g.nodes.size(); ++i) v[g.nodes[i]] = g.x[i];
  for (int k : g.probe_ids) probes[k].second->push_back({g.t_last, v[probes[k].first]});
  for (int k : g.log_ids) logs[k].second->push(g.t_last, v[logs[k].first]);
  emit(gi, std::max(t, g.t_last));
}

void engine_impl::record_probes_node(int node, netlist_time t) {
  for (auto &[n, out] : probes)
    if (n == node) out->push_back({t, v[n]});
  for (auto &[n, w] : logs)
    if (n == node) w->push(t, v[n]);
}

void engine_impl::check_callbacks(netlist_time t) {
  for (auto &cb : callbacks) {
    double val = v[cb.node];
    if (std::fabs(val - cb.last) > cb.threshold) {
      cb.last = val;
      ++st.callbacks;
      if (cb.fn) cb.fn(cb.ctx, val, t);
    }
  }
}

static bool moved(double a, double b) { return std::fabs(a - b) > 1e-12 + 1e-9 * std::fabs(b); }

// After a solution of group gi at t: functions and frontier copies it feeds, callbacks.
void engine_impl::emit(int gi, netlist_time t) {
  if (depth > 16) return;  // a lagged cycle: the rest waits for the next step
  ++depth;
  group &g = groups[gi];
  netlist_time saved = now;
  now = t;
  for (int ai : g.afuncs) {
    double old = v[afuncs[ai].out_node];
    eval_afunc(afuncs[ai]);
    if (moved(v[afuncs[ai].out_node], old)) propagate_fixed(afuncs[ai].out_node, t);
  }
  for (int fi : g.frontier_src) {
    frontier_link &f = frontiers[fi];
    if (f.elem_group < 0) continue;
    double &copy = groups[f.elem_group].el[f.elem_index].p[1];
    double nv = v[f.in_node] - v[f.g_node];
    if (moved(nv, copy)) {
      copy = nv;
      force(f.elem_group, t);
    }
  }
  now = saved;
  check_callbacks(t);
  --depth;
}

void engine_impl::propagate_fixed(int node, netlist_time t) {
  record_probes_node(node, t);
  for (int c : fixed_groups[node]) force(c, t);
  netlist_time saved = now;
  now = t;
  for (int ai : fixed_afuncs[node]) {
    double old = v[afuncs[ai].out_node];
    eval_afunc(afuncs[ai]);
    if (moved(v[afuncs[ai].out_node], old) && depth <= 16) {
      ++depth;
      propagate_fixed(afuncs[ai].out_node, t);
      --depth;
    }
  }
  now = saved;
  check_callbacks(t);
}

// A continuous input of group gi changed at t: it steps at t (keeping its step length).
void engine_impl::force(int gi, netlist_time t) {
  group &g = groups[gi];
  if (g.t_last < t) {
    if (t < g.t_next || (t == g.t_next && !g.next_forced)) schedule(gi, t, true);
  } else {
    settle_group(gi, g.t_last);
  }
}

// Solves every group at t = 0 with capacitors holding their voltages (a BE step of one
// tick), then functions and frontier copies, in dependency order.
void engine_impl::settle_now(int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    for (const task &tk : tasks) {
      if (tk.kind == 0) {
        group &g = groups[tk.index];
        double alpha[3] = {1, 1, 0};
        solve_group(g, 1e-10, true, alpha, true);
        g.x1 = g.x;
        for (std::size_t i = 0; i < g.nodes.size(); ++i) v[g.nodes[i]] = g.x[i];
      } else if (tk.kind == 1) {
        eval_afunc(afuncs[tk.index]);
      } else {
        frontier_link &f = frontiers[tk.index];
        if (f.elem_group >= 0) groups[f.elem_group].el[f.elem_index].p[1] = v[f.in_node] - v[f.g_node];
      }
    }
  }
}

analog_engine::analog_engine(machine &mc) : m(std::make_unique<engine_impl>()) {
  m->mc = &mc;
  m->build();
}

analog_engine::~analog_engine() = default;

void analog_engine::reset() {
  engine_impl &e = *m;
  e.now = 0;
  e.st = stats{};
  e.heap.clear();
  std::fill(e.v.begin(), e.v.end(), 0.0);
  for (auto &ti : e.ttl_inputs) {
    ti.level = e.nl->param_value(ti.dev, 0) != 0;
    ti.pending = -1;
  }
  for (auto &g : e.groups) {
    std::fill(g.x.begin(), g.x.end(), 0.0);
    std::fill(g.x1.begin(), g.x1.end(), 0.0);
    g.factored = false;
    g.t_last = 0;
    g.h1 = 0;
    g.history = 0;
    for (auto &el : g.el) {
      if (el.kind == ek::cap || el.kind == ek::diode || el.kind == ek::mos) std::fill(el.s, el.s + 4, 0.0);
      if (el.kind == ek::bjt) std::fill(el.s, el.s + 6, 0.0);
      el.bp_valid = false;
      if (el.kind == ek::norton && el.dev >= 0 && e.nl->devices[el.dev].type->kind == dev_kind::ttl_input)
        e.proxy_params(el.dev, e.nl->param_value(el.dev, 0) != 0, el.p);
    }
  }
  e.update_fixed_sources();
  // Settle at t = 0: resistive paths settle, capacitors stay uncharged (one-tick BE solve).
  e.settle_now(3);
  for (auto &g : e.groups)
    for (auto &el : g.el)
      if (el.kind == ek::cap) {
        double vc = (el.t.loc[0] >= 0 ? g.x[el.t.loc[0]] : e.v[el.t.node[0]]) -
                    (el.t.loc[1] >= 0 ? g.x[el.t.loc[1]] : e.v[el.t.node[1]]);
        el.s[0] = el.s[1] = el.s[2] = vc;
        el.s[3] = 0;
      }
  // Noise generators clocked outside their data-sheet range run anyway, with a warning.
  for (std::size_t di = 0; di < e.nl->devices.size(); ++di)
    if (e.nl->devices[di].type->kind == dev_kind::mm5837) {
      double f = e.nl->param_value(static_cast<int>(di), 0);
      if (f < 48000 || f > 112000) e.mc->log(log_level::warning, plib::pfmt(msg::MM5837_FREQ, plib::num_text(f)));
    }
  for (auto &cb : e.callbacks) {
    cb.last = e.v[cb.node];
    ++e.st.callbacks;
    if (cb.fn) cb.fn(cb.ctx, cb.last, 0);
  }
  for (auto &[node, out] : e.probes) out->push_back({0, e.v[node]});
  for (auto &[node, w] : e.logs) w->push(0, e.v[node]);
  for (std::size_t gi = 0; gi < e.groups.size(); ++gi) e.discontinuity(static_cast<int>(gi));
}

void analog_engine::run_to(netlist_time t) {
  engine_impl &e = *m;
  if (t <= e.now) return;
  for (;;) {
    netlist_time te = INT64_MAX;
    for (const auto &ti : e.ttl_inputs)
      if (ti.pending >= 0 && ti.pending < te) te = ti.pending;
    while (!e.heap.empty() && e.heap.front().version != e.groups[e.heap.front().group].version) {
      std::pop_heap(e.heap.begin(), e.heap.end(), std::greater<heap_entry>());
      e.heap.pop_back();
    }
    netlist_time tg = e.heap.empty() ? INT64_MAX : e.heap.front().t;
    if (std::min(te, tg) > t) break;
    if (te <= tg) {
      // A logic input changes: its groups catch up with the old level, then jump.
      e.now = te;
      e.sync_all(te);
      for (auto &ti : e.ttl_inputs) {
        if (ti.pending != te) continue;
        ti.level = ti.pending_level;
        ti.pending = -1;
        std::vector<int> &touched = e.touched;
        touched.clear();
        for (auto [gi, ei] : e.dev_elems[ti.dev]) {
          e.sync_group(gi, te);
          element &el = e.groups[gi].el[ei];
          if (el.kind == ek::norton) e.proxy_params(ti.dev, ti.level, el.p);
          if (std::find(touched.begin(), touched.end(), gi) == touched.end()) touched.push_back(gi);
        }
        for (int gi : touched) {
          e.settle_group(gi, te);
          e.discontinuity(gi);
        }
        // Trivial nets driven by this input.
        std::vector<double> &before = e.before;
        std::copy(e.v.begin(), e.v.begin() + e.n_nets, before.begin());
        e.update_fixed_sources();
        for (int n = 0; n < e.n_nets; ++n)
          if (e.v[n] != before[n]) {
            double nv = e.v[n];
            e.v[n] = before[n];
            for (int c : e.fixed_groups[n]) e.sync_group(c, te);
            e.v[n] = nv;
            for (int c : e.fixed_groups[n]) {
              e.settle_group(c, te);
              e.discontinuity(c);
            }
            e.propagate_fixed(n, te);
          }
      }
      continue;
    }
    heap_entry he = e.heap.front();
    std::pop_heap(e.heap.begin(), e.heap.end(), std::greater<heap_entry>());
    e.heap.pop_back();
    e.now = he.t;
    group &g = e.groups[he.group];
    if (g.t_last >= he.t) {
      e.schedule(he.group, g.t_last + g.h_next, false);
      continue;
    }
    e.step_group(he.group, he.t, g.next_forced);
  }
  e.now = t;
  // Observation: groups feeding a callback are solved at exactly t.
  for (const task &tk : e.tasks)
    if (tk.kind == 0 && e.groups[tk.index].observed) e.sync_group(tk.index, t);
}

void analog_engine::param_changed(param_t &p) {
  engine_impl &e = *m;
  const pdevice &d = e.nl->devices[p.device()];
  const int dv = p.device();
  const netlist_time t = e.now;
  if (d.type->kind == dev_kind::ttl_input) {
    for (auto &ti : e.ttl_inputs)
      if (ti.dev == dv) {
        ti.pending = t + 10;  // 1 ns
        ti.pending_level = e.nl->param_value(dv, 0) != 0;
      }
    return;
  }
  e.sync_all(t);  // sync, then apply
  if (d.type->kind == dev_kind::analog_input) {
    int n = e.fixed_source_node[dv];
    if (n < 0) return;
    e.v[n] = e.nl->param_value(dv, 0);
    for (int c : e.fixed_groups[n]) {
      e.settle_group(c, t);
      e.discontinuity(c);
    }
    e.propagate_fixed(n, t);
    return;
  }
  // Resistances: the owning groups catch up, take the new value and jump.
  std::vector<int> &touched = e.touched;
  touched.clear();
  for (auto [gi, ei] : e.dev_elems[dv])
    if (std::find(touched.begin(), touched.end(), gi) == touched.end()) touched.push_back(gi);
  for (int gi : touched) e.sync_group(gi, t);
  if (d.type->kind == dev_kind::res) {
    for (auto [gi, ei] : e.dev_elems[dv]) e.groups[gi].el[ei].p[0] = 1.0 / std::max(e.nl->param_value(dv, 0), 1e-3);
  } else if (d.type->kind == dev_kind::pot) {
    double r = e.nl->param_value(dv, 0), dial = std::clamp(e.nl->param_value(dv, 1), 0.0, 1.0);
    int k = 0;
    for (auto [gi, ei] : e.dev_elems[dv])
      e.groups[gi].el[ei].p[0] = 1.0 / std::max(k++ == 0 ? r * dial : r * (1 - dial), 1e-3);
  }
  for (int gi : touched) {
    e.settle_group(gi, t);
    e.discontinuity(gi);
  }
}

netlist_time analog_engine::time() const { return m->now; }
double analog_engine::net_voltage(int net) const { return net >= 0 && net < m->n_nets ? m->v[net] : 0.0; }
const stats &analog_engine::statistics() const { return m->st; }
void analog_engine::add_probe(int net, std::vector<std::pair<netlist_time, double>> *out) {
  m->probes.push_back({net, out});
  if (net >= 0 && m->node_group[net] >= 0) m->groups[m->node_group[net]].probe_ids.push_back(static_cast<int>(m->probes.size()) - 1);
}
void analog_engine::add_log(int net, net_log_writer *w) {
  m->logs.push_back({net, w});
  if (net >= 0 && m->node_group[net] >= 0) m->groups[m->node_group[net]].log_ids.push_back(static_cast<int>(m->logs.size()) - 1);
}

void analog_engine::clear_probes() {
  m->probes.clear();
  for (auto &g : m->groups) g.probe_ids.clear();
}

int analog_engine::group_count() const { return static_cast<int>(m->groups.size()); }
int analog_engine::group_of_net(int net) const { return net >= 0 && net < m->n_nets ? m->node_group[net] : -1; }

std::string analog_engine::describe_groups() const {
  std::ostringstream o;
  for (std::size_t gi = 0; gi < m->groups.size(); ++gi) {
    const group &g = m->groups[gi];
    o << "group " << gi << " rank " << g.rank << " unknowns " << g.nodes.size() << " entries "
      << g.lu.slot_count() << " fill " << g.lu.fill_count() << (g.nonlinear ? " nonlinear" : " linear") << " :";
    for (int n : g.nodes) o << ' ' << (n < m->n_nets ? m->nl->nets[n].name : "(internal)");
    o << "\n";
  }
  return o.str();
}

}  // namespace netlist
