// Building the engine from a prepared netlist: stamping elements per device, unknowns and
// their groups, element placement and sparsity patterns, the order of groups, functions and
// frontier copies, and the consumers of every fixed node.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "netlist/analog/engine_impl.h"

namespace netlist::inline VLD_ENGINE_NS {

namespace {

void add_element(std::vector<element> &pending, ek kind, int dev, std::initializer_list<int> nodes,
                 std::initializer_list<double> params) {
  pending.push_back(make_element(kind, dev, nodes, params));
}

template <class T>
void add_unique(std::vector<T> &v, T x) {
  if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}

}  // namespace

// Rails of a logic device's outputs: {high, low} nodes (GND when the device has none).
void engine_impl::proxy_rails(int dev, int &hi_node, int &lo_node) const {
  const pdevice &d = nl->devices[dev];
  auto [hi, lo] = supply_pins(*d.type);
  hi_node = hi >= 0 ? net_node(d.term(d.n_inputs + hi)) : nl->gnd_net;
  lo_node = lo >= 0 ? net_node(d.term(d.n_inputs + lo)) : nl->gnd_net;
  if (hi_node < 0) hi_node = nl->gnd_net;
  if (lo_node < 0) lo_node = nl->gnd_net;
}

// Thevenin of a logic output at a level: conductance and offset from its rail
// (high: V(VCC) - OVH through ORH; low: V(GND) + OVL through ORL).
void engine_impl::proxy_params(const logic_family &f, bool level, double *p) const {
  p[0] = level ? 1.0 / f.orh : 1.0 / f.orl;
  p[1] = level ? -f.ovh : f.ovl;
  p[3] = level ? 1.0 : 0.0;
  p[4] = level ? 1.0 : 2.0;  // reference: terminal 1 (high rail) or 2 (low rail)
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
    dynamic_ts = dyn;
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
        double is = d.model.get("IS", 1e-14), n = d.model.get("N", 1.0), rs = d.model.get("RS", 0.0);
        // The series resistance matters where a diode carries large currents (a clamp
        // emptying a capacitor into a logic output): an inner node carries the junction.
        int a = pn(d, 0);
        if (rs > 0) {
          int j = new_node();
          add_element(pending, ek::cond, dv, {a, j}, {1.0 / rs});
          a = j;
        }
        add_element(pending, ek::diode, dv, {a, pn(d, 1)}, {is, n, n * k_vt * std::log(n * k_vt / (std::sqrt(2.0) * is))});
        break;
      }
      case dev_kind::qbjt: {
        const model_card &m = d.model;
        auto inf0 = [&](const char *k) {
          double x = m.get(k, 0.0);
          return x == 0.0 ? 0.0 : 1.0 / x;  // 0 means infinite
        };
        double sign = m.base == model_base::PNP ? -1.0 : 1.0;
        // The base resistance sets the saturation voltage of a transistor driven hard (a
        // charger's collector peak moves by RB times a base current of milliamps): an inner
        // node carries the junctions. RC and RE (ohms at most, at lower currents) are left out.
        int b = pn(d, 0);
        if (m.get("RB", 0.0) > 0) {
          int bi = new_node();
          add_element(pending, ek::cond, dv, {b, bi}, {1.0 / m.get("RB", 0.0)});
          b = bi;
        }
        add_element(pending, ek::bjt, dv, {b, pn(d, 1), pn(d, 2)},
                    {sign, m.get("IS", 1e-16), m.get("BF", 100), m.get("BR", 1), m.get("NF", 1), m.get("NR", 1),
                     inf0("VAF"), inf0("VAR")});
        element &q = pending.back();
        q.p[8] = m.get("ISE", 0);
        q.p[9] = m.get("NE", 1.5);
        q.p[10] = m.get("ISC", 0);
        q.p[11] = m.get("NC", 2);
        q.p[12] = m.get("IKF", 0);
        q.p[13] = m.get("IKR", 0);
        const double nfv = q.p[4] * k_vt, nrv = q.p[5] * k_vt;
        q.p[14] = nfv * std::log(nfv / (std::sqrt(2.0) * q.p[1]));  // critical voltages
        q.p[15] = nrv * std::log(nrv / (std::sqrt(2.0) * q.p[1]));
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
        frontiers.push_back({dv, pn(d, 0), pn(d, 1), -1, -1, {}});
        break;
      }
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
      default: break;
    }
  }
  // A terminal tied to GND by the test-only open-input option: gmin to ground.
  for (int t : nl->open_tied_to_gnd)
    if (nl->terms[t].net >= 0 && nl->terms[t].net != nl->gnd_net)
      add_element(pending, ek::cond, -1, {nl->terms[t].net, nl->gnd_net}, {k_gmin});

  // Logic devices: their outputs' elements, timer and switch elements, grouping joins.
  std::vector<std::pair<int, int>> joins;
  std::vector<int> pending_out(0);
  build_logic(pending, joins, pending_out);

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
    // A frontier's output Norton couples only its own node (the copy is read, not solved).
    for (int i = 0; i < e.t.k; ++i) {
      int n = e.t.node[i];
      if (n < 0 || !unknown[n]) continue;
      if (e.kind == ek::norton && e.dev >= 0 && nl->devices[e.dev].type->kind == dev_kind::frontier && i > 0) continue;
      if (first < 0) first = n;
      else parent[find(n)] = find(first);
    }
  }
  // Comparators read their nets in one group, so each detector lives in one group.
  for (auto [a, b] : joins)
    if (a >= 0 && b >= 0 && unknown[a] && unknown[b]) parent[find(a)] = find(b);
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
  // An element lives in the group of its first unknown terminal (-1: every terminal is
  // fixed, it is dropped); its local indices and its entries in the group's pattern.
  auto group_of = [&](const element &e) {
    for (int i = 0; i < e.t.k; ++i)
      if (e.t.node[i] >= 0 && node_group[e.t.node[i]] >= 0) return node_group[e.t.node[i]];
    return -1;
  };
  auto locate = [&](element &e, int gi, lu_solver &lu) {
    for (int i = 0; i < e.t.k; ++i) {
      int n = e.t.node[i];
      e.t.loc[i] = (n >= 0 && node_group[n] == gi) ? node_loc[n] : -1;
    }
    for (int i = 0; i < e.t.k; ++i)
      for (int j = 0; j < e.t.k; ++j)
        e.t.slot[i * 6 + j] = (e.t.loc[i] >= 0 && e.t.loc[j] >= 0 && stamps_entry(e.kind, i, j))
                                  ? lu.add_entry(e.t.loc[i], e.t.loc[j])
                                  : -1;
    if (is_nonlinear(e.kind))
      for (int i = 0; i < e.t.k; ++i)
        if (e.t.loc[i] >= 0) lu.set_tail(e.t.loc[i]);
  };
  // Unknowns in elimination order: a trial ordering of each group's pattern, then the
  // unknowns renumbered in it. The ordering breaks ties by number, so the renumbered
  // pattern nearly always orders to the identity and the substitutions need no
  // permutation; where ties broken by the new numbers find another order, it is renumbered
  // again until the order found is the identity (a second round on the boards, eight at
  // most).
  for (int round = 0; round < 8; ++round) {
    std::vector<lu_solver> trial(groups.size());
    for (std::size_t gi = 0; gi < groups.size(); ++gi) trial[gi].init(static_cast<int>(groups[gi].nodes.size()));
    for (element e : pending)
      if (const int gi = group_of(e); gi >= 0) locate(e, gi, trial[gi]);
    bool moved = false;
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
      trial[gi].finish();
      group &g = groups[gi];
      const std::vector<int> old = g.nodes;
      for (std::size_t k = 0; k < old.size(); ++k) {
        g.nodes[k] = old[trial[gi].order()[k]];
        node_loc[g.nodes[k]] = static_cast<int>(k);
        moved = moved || trial[gi].order()[k] != static_cast<int>(k);
      }
    }
    if (!moved) break;
  }
  for (auto &g : groups) g.lu.init(static_cast<int>(g.nodes.size()));
  // Place elements.
  std::vector<std::pair<int, int>> placed(pending.size(), {-1, -1});
  for (std::size_t pi = 0; pi < pending.size(); ++pi) {
    element &e = pending[pi];
    const int gi = group_of(e);
    if (gi < 0) continue;
    group &g = groups[gi];
    locate(e, gi, g.lu);
    if (is_nonlinear(e.kind)) g.nonlinear = true;
    placed[pi] = {gi, static_cast<int>(g.el.size())};
    if (e.dev >= 0) dev_elems[e.dev].push_back(placed[pi]);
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
    for (element &e : g.el)
      for (int i = 0; i < e.t.k; ++i)
        for (int j = 0; j < e.t.k; ++j)
          if (int &s = e.t.slot[i * 6 + j]; s >= 0) s = g.lu.renumbered(s);
    std::size_t ns = g.lu.slot_count(), n = g.nodes.size();
    g.a.assign(ns, 0.0);
    g.rhs.assign(n, 0.0);
    g.x.assign(n, 0.0);
    g.err_y.assign(n, 0.0);
    g.x1.assign(n, 0.0);
    g.x2.assign(n, 0.0);
    g.x3.assign(n, 0.0);
    if (g.nonlinear) g.rhs_lin.assign(n, 0.0);
    for (std::size_t ei = 0; ei < g.el.size(); ++ei) {
      const int i = static_cast<int>(ei);
      if (is_nonlinear(g.el[ei].kind)) g.nl_el.push_back(i);
      else g.lin_el.push_back(i);
      if (g.el[ei].kind == ek::cap) g.cap_el.push_back(i);
    }
    compile_stamps(g);
    // The factor cache compares a few capacitor diagonals before the whole matrix.
    std::vector<int> probes;
    for (std::size_t m = 0; m < g.lin_el.size() && probes.size() < 4; ++m) {
      const lin_case lc = static_cast<lin_case>(g.lin_cases[m]);
      if (lc < lin_case::cap_both || lc > lin_case::cap_1) continue;
      const int sl = g.el[g.lin_el[m]].t.slot[lc == lin_case::cap_1 ? 7 : 0];
      if (std::find(probes.begin(), probes.end(), sl) == probes.end()) probes.push_back(sl);
    }
    g.lu.set_probe_slots(probes);
    // The pattern's compiled program, when the machine's static-solver library has it.
    if (!dense)
      if (void *f = mc->static_solver(kernel_name(g))) {
        g.kernel = reinterpret_cast<lu_solver::kernel_fn>(f);
        g.lu.set_kernel(g.kernel);
        g.kernel_rhs = reinterpret_cast<lu_solver::kernel_fn>(mc->static_solver(kernel_name(g) + "_r"));
      }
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
  std::vector<bool> placed_task(nt, false);
  task_kind.clear();
  task_index.clear();
  while (static_cast<int>(task_kind.size()) < nt) {
    int pick = -1;
    for (int i = 0; i < nt && pick < 0; ++i)
      if (!placed_task[i] && indeg[i] == 0) pick = i;
    if (pick < 0)  // a cycle: the first unplaced task goes with lagged inputs
      for (int i = 0; i < nt && pick < 0; ++i)
        if (!placed_task[i]) pick = i;
    placed_task[pick] = true;
    for (int s : succ[pick]) --indeg[s];
    task_kind.push_back(pick < ng ? 0 : pick < ng + na ? 1 : 2);
    task_index.push_back(pick < ng ? pick : pick < ng + na ? pick - ng : pick - ng - na);
    if (pick < ng) groups[pick].rank = static_cast<int>(task_kind.size()) - 1;
  }
  fixed_groups.assign(nn, {});
  fixed_afuncs.assign(nn, {});
  fixed_dets.assign(nn, {});
  for (int n = 0; n < nn; ++n)
    for (int gi : node_readers[n]) add_unique(fixed_groups[n], gi);
  for (int ai = 0; ai < na; ++ai)
    for (int n : afuncs[ai].in_nodes) {
      if (n < 0) continue;
      if (node_group[n] >= 0) add_unique(groups[node_group[n]].afuncs, ai);
      else add_unique(fixed_afuncs[n], ai);
    }
  for (int fi = 0; fi < nf; ++fi)
    for (int n : {frontiers[fi].in_node, frontiers[fi].g_node})
      if (n >= 0 && node_group[n] >= 0) add_unique(groups[node_group[n]].frontier_src, fi);
  for (int ai = 0; ai < na; ++ai)
    for (int c : fixed_groups[afuncs[ai].out_node]) add_unique(groups[c].ext_afuncs, ai);
  for (int fi = 0; fi < nf; ++fi)
    if (frontiers[fi].elem_group >= 0) add_unique(groups[frontiers[fi].elem_group].ext_frontiers, fi);
  for (const auto &cb : callbacks)
    if (cb.node >= 0 && node_group[cb.node] >= 0) groups[node_group[cb.node]].observed = true;
  h_min_ticks = std::max<netlist_time>(k_min_ticks, seconds_to_ticks(h_min));
  h_max_ticks = std::max<netlist_time>(h_min_ticks, seconds_to_ticks(h_max));

  finish_logic(placed, pending_out);
  build_influence();

  heap.reserve(4096 + 8 * (groups.size() + outs.size() + ldevs.size()));
  dirty_list.reserve(ldevs.size() + 1);
  jumped_list.reserve(groups.size() + 1);
}

// The compiled programs of every group's pattern (each distinct pattern once), for the
// static-solver library.
std::vector<plib::source_code> engine_front::solver_sources() const {
  std::vector<plib::source_code> out;
  for (const group &g : m->groups) {
    const std::string name = m->kernel_name(g);
    bool known = false;
    for (const auto &s : out) known = known || s.name == name;
    if (known) continue;
    out.push_back({name, g.lu.kernel_code(name, m->stamps_code(g), &g.nl_a)});
    out.push_back({name + "_r", lu_solver::function_code(name + "_r", m->stamps_code(g, true))});
  }
  return out;
}

}  // namespace netlist::VLD_ENGINE_NS
