// The engine's public calls, reset with the settle at t = 0, parameters changed while
// running, and the event loop: logic events (output changes, clock and noise timers,
// parameters) before group steps at each time, observation steps at the end of run_to.
#include "netlist/analog/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "netlist/analog/engine_impl.h"
#include "netlist/plib/pfmt.h"
#include "netlist/runtime/nl_logs.h"
#include "netlist/setup/errors.h"

namespace netlist::inline VLD_ENGINE_NS {

namespace {

constexpr int k_settle_passes = 10;

}  // namespace

// An entry superseded by a later schedule (or a cancelled output change) no longer fires.
bool engine_impl::stale(const event &e) const {
  switch (e.kind) {
    case evk::step: return e.version != groups[e.index].version;
    case evk::output: return e.version != outs[e.index].version || !outs[e.index].has_pend;
    case evk::timer: return e.version != ldevs[e.index].timer_version;
    case evk::param: return false;
  }
  return false;
}

// For every function and each group its output reaches: whether that group reaches the
// function's inputs again through groups, functions and frontier copies.
void engine_impl::find_function_loops() {
  const int ng = static_cast<int>(groups.size()), na = static_cast<int>(afuncs.size());
  const int nf = static_cast<int>(frontiers.size());
  std::vector<std::vector<int>> succ(ng + na + nf);
  for (int gi = 0; gi < ng; ++gi) {
    for (int ai : groups[gi].afuncs) succ[gi].push_back(ng + ai);
    for (int fi : groups[gi].frontier_src) succ[gi].push_back(ng + na + fi);
  }
  for (int ai = 0; ai < na; ++ai) {
    for (int c : fixed_groups[afuncs[ai].out_node]) succ[ng + ai].push_back(c);
    for (int b : fixed_afuncs[afuncs[ai].out_node]) succ[ng + ai].push_back(ng + b);
  }
  for (int fi = 0; fi < nf; ++fi)
    if (frontiers[fi].elem_group >= 0) succ[ng + na + fi].push_back(frontiers[fi].elem_group);
  std::vector<std::vector<char>> reach(ng);
  for (int gi = 0; gi < ng; ++gi) {
    std::vector<char> &seen = reach[gi];
    seen.assign(succ.size(), 0);
    std::vector<int> todo{gi};
    while (!todo.empty()) {
      const int x = todo.back();
      todo.pop_back();
      for (int y : succ[x])
        if (!seen[y]) {
          seen[y] = 1;
          todo.push_back(y);
        }
    }
  }
  std::vector<char> is_output(v.size(), 0);
  for (const afunc_state &a : afuncs) is_output[a.out_node] = 1;
  for (afunc_state &a : afuncs) {
    const std::uint32_t read = nl->devices[a.dev].func.inputs_read;
    int first = -1;
    for (std::size_t i = 0; i < a.in_nodes.size(); ++i) {
      const int n = a.in_nodes[i];
      a.reads_output = a.reads_output || (n >= 0 && is_output[n]);
      const int gn = n >= 0 && (i >= 32 || (read >> i & 1)) ? node_group[n] : -1;
      if (gn < 0) continue;
      a.spans_groups = a.spans_groups || (first >= 0 && gn != first);
      first = gn;
    }
  }
  for (int ai = 0; ai < na; ++ai) {
    const std::vector<int> &cons = fixed_groups[afuncs[ai].out_node];
    afuncs[ai].in_loop.assign(cons.size(), 0);
    afuncs[ai].consumers.clear();
    for (std::size_t k = 0; k < cons.size(); ++k) {
      afuncs[ai].in_loop[k] = reach[cons[k]][ng + ai];
      if (afuncs[ai].in_loop[k]) groups[cons[k]].loop_input = true;
      afuncs[ai].consumers.push_back({afuncs[ai].in_loop[k] ? ~cons[k] : cons[k], &groups[cons[k]].t_last});
    }
  }
}

// Groups solved on demand (group::on_demand): linear, without capacitors, detectors, logic
// outputs or noise driving them, not observed, read only by functions whose inputs are all
// in the group and whose outputs only groups read, outside any loop.
void engine_impl::find_on_demand() {
  std::vector<char> no(groups.size(), 0);
  for (const loutput &o : outs)
    if ((o.kind == outk::da || o.kind == outk::sw) && o.group >= 0) no[o.group] = 1;
  for (const ldevice &L : ldevs)
    if (L.elem_group >= 0) no[L.elem_group] = 1;
  for (const frontier_link &f : frontiers)
    for (int n : {f.in_node, f.g_node})
      if (n >= 0 && node_group[n] >= 0) no[node_group[n]] = 1;
  auto watched = [&](int n) {
    for (const auto &p : probes)
      if (p.first == n) return true;
    for (const auto &l : logs)
      if (l.first == n) return true;
    for (const auto &cb : callbacks)
      if (cb.node == n) return true;
    return false;
  };
  for (std::size_t gi = 0; gi < groups.size(); ++gi) {
    group &g = groups[gi];
    bool ok = !no[gi] && !g.nonlinear && g.cap_el.empty() && g.dets.empty() && g.frontier_src.empty() && !g.observed &&
              g.ext_afuncs.empty() && !g.afuncs.empty() && g.probe_ids.empty() && g.log_ids.empty();
    for (int ai : g.afuncs) {
      const afunc_state &a = afuncs[ai];
      // Inputs in the group only: every change of the group's inputs first brings the
      // consumers up to its time (sync_group), whereas a function reading a fixed node
      // directly would be read at its new value by that catch-up.
      for (int n : a.in_nodes) ok &= n < 0 || node_group[n] == static_cast<int>(gi);
      ok &= fixed_afuncs[a.out_node].empty() && fixed_dets[a.out_node].empty() && !fixed_groups[a.out_node].empty();
      ok &= !watched(a.out_node) && std::find(a.in_loop.begin(), a.in_loop.end(), 1) == a.in_loop.end();
    }
    if (!ok) continue;
    g.on_demand = true;
    for (int ai : g.afuncs) afuncs[ai].producer = static_cast<int>(gi);
  }
}

// Each group's capacitors that are an op-amp's compensation (on its internal node), with
// that op-amp's element, for the kink test of a kept history (keep_history); and the
// capacitors' terminals as a compact list for the error test (filtered_ratio).
void engine_impl::find_amplifier_caps() {
  for (group &g : groups) {
    const int n = static_cast<int>(g.nodes.size());
    g.cap_amp.assign(g.cap_el.size(), -1);
    g.cap_loc.assign(2 * g.cap_el.size() + 2, n);  // one pair more, outside the group
    g.cap_c.resize(g.cap_el.size());
    g.cap_node.assign(2 * g.cap_el.size(), -1);
    g.cap_s.assign(g.cap_el.size(), nullptr);
    g.err_y.assign(g.nodes.size() + 1, 0.0);
    g.rhs.resize(g.nodes.size() + 1);  // the last entry takes what goes outside the group
    g.err_tol.assign(g.cap_el.size() + 1, 1.0);
    g.cap_v.assign(g.cap_el.size(), 0.0);
    for (std::size_t k = 0; k < g.cap_el.size(); ++k) {
      const element &e = g.el[g.cap_el[k]];
      for (int i = 0; i < 2; ++i) g.cap_loc[2 * k + i] = e.t.loc[i] >= 0 ? e.t.loc[i] : n;
      for (int i = 0; i < 2; ++i) g.cap_node[2 * k + i] = e.t.node[i];
      g.cap_s[k] = g.el[g.cap_el[k]].s;
      g.cap_c[k] = e.p[0];
      if (e.dev < 0 || nl->devices[e.dev].type->kind != dev_kind::opamp) continue;
      for (int ei : g.nl_el)
        if (g.el[ei].kind == ek::opamp && g.el[ei].t.node[5] == e.t.node[0]) g.cap_amp[k] = ei;
    }
  }
}

// Detectors whose value at a step's end stays the same through its commit: between the
// two only the group's own voltages are written (the commit) and the functions' outputs
// (back from their extrapolation, with the on-demand groups behind them). And every
// detector's threshold terms that do not change.
void engine_impl::find_own_detectors() {
  std::vector<char> driven(v.size(), 0);
  for (const afunc_state &a : afuncs)
    if (a.out_node >= 0) driven[a.out_node] = 1;
  for (detector &d : dets) {
    d.on_base = d.off + d.hyst / 2;
    d.off_base = d.off - d.hyst / 2;
    d.on_fixed = d.on_base + d.frac_on * d.fixed_span;
    d.off_fixed = d.off_base + d.frac_off * d.fixed_span;
    d.own = d.group >= 0;
    static constexpr double zero_volts = 0.0;
    for (int i = 0; i < 4; ++i) d.at[i] = d.node[i] >= 0 ? &v[static_cast<std::size_t>(d.node[i])] : &zero_volts;
    for (int i = 0; i < (d.node[2] >= 0 ? 4 : 2); ++i) {
      const int n = d.node[i];
      d.own = d.own && (n < 0 || d.loc[i] >= 0 || (node_group[n] < 0 && !driven[n]));
    }
  }
}

// The unknowns each group's commit copies into v: those read outside its solves.
void engine_impl::find_exported_nodes() {
  for (const afunc_state &a : afuncs)
    for (int n : a.in_nodes) export_node(n);
  for (const frontier_link &f : frontiers) {
    export_node(f.in_node);
    export_node(f.g_node);
  }
  for (const detector &d : dets)
    for (int n : d.node) export_node(n);
  for (const ldevice &L : ldevs)
    for (int n : L.analog_in) export_node(n);
  for (const loutput &o : outs) {
    export_node(o.hi);
    export_node(o.lo);
  }
  for (const callback_state &c : callbacks) export_node(c.node);
  node_flags.assign(v.size(), 0);
  for (std::size_t n = 0; n < v.size(); ++n)
    if (!span_dets[n].empty() || !fixed_afuncs[n].empty() || !fixed_dets[n].empty()) node_flags[n] = k_node_read;
  for (const callback_state &c : callbacks)
    if (c.node >= 0) node_flags[c.node] |= k_node_callback;
  for (const auto &pr : probes) watch_record(pr.first);
  for (const auto &lg : logs) watch_record(lg.first);
  for (group &g : groups) std::sort(g.out_loc.begin(), g.out_loc.end());
  observed_groups.clear();
  for (std::size_t k = 0; k < task_kind.size(); ++k)
    if (task_kind[k] == 0 && groups[task_index[k]].observed) observed_groups.push_back(task_index[k]);
}

// Group gi steps again (a probe or log now watches it or its functions' outputs).
void engine_impl::leave_on_demand(int gi) {
  group &g = groups[gi];
  if (!g.on_demand) return;
  g.on_demand = false;
  for (int ai : g.afuncs) afuncs[ai].producer = -1;
  g.t_last = std::max(g.t_last, now);
  if (!heap.empty()) discontinuity(gi);
}

void engine_impl::push(netlist_time t, std::uint8_t phase, int rank, evk kind, int index, std::uint32_t version) {
  // Drop entries that can no longer fire before the storage would have to grow.
  if (heap.full()) heap.drop_if([&](const event &e) { return stale(e); });
  heap.push(t, phase, rank, kind, index, version);
}

// The zero-delay fixed point at t = 0: groups solved from the all-zero state with their
// capacitors held, functions and trivial nets, A/D values, then logic with zero delay,
// repeated while anything changed.
void engine_impl::settle_now(int passes) {
  settling = true;
  for (int pass = 0; pass < passes; ++pass) {
    settle_changes = 0;
    for (const auto &o : outs)
      if (o.kind == outk::trivial) v[o.net] = v[o.cur ? o.hi : o.lo] + o.lvl_off[o.cur];
    for (std::size_t k = 0; k < task_kind.size(); ++k) {
      const int i = task_index[k];
      if (task_kind[k] == 0) {
        group &g = groups[i];
        double alpha[3] = {1, 1, 0};
        solve_group(g, 1e-10, alpha, true);
        g.x1 = g.x;
        for (std::size_t n = 0; n < g.nodes.size(); ++n) v[g.nodes[n]] = g.x[n];
      } else if (task_kind[k] == 1) {
        double nv;
        eval_afunc(afuncs[i], nv);
        v[afuncs[i].out_node] = nv;
        afuncs[i].hold.set(nv, 0, true);
      } else {
        frontier_link &f = frontiers[i];
        f.hold.set(v[f.in_node] - v[f.g_node], 0, true);
        if (f.elem_group >= 0) groups[f.elem_group].el[f.elem_index].p[1] = f.hold.latest();
      }
    }
    for (auto &d : dets) {
      double on, off;
      double f = det_read(d, nullptr, on, off);
      d.f_last = d.f_prev = f;
      d.h_last = 0;
      std::uint8_t s = f >= (on + off) / 2 ? 1 : 0;  // initial value: the middle of the two thresholds
      d.state = s;
      set_signal(d.signal, s, 0);
    }
    logic_settle();
    if (pass > 0 && settle_changes == 0) break;
  }
  settling = false;
}

// A parameter changed while running: it takes effect at t (sync, then apply).
void engine_impl::apply_param(int dv, netlist_time t) {
  const pdevice &d = nl->devices[dv];
  ++st.events_param;
  switch (d.type->kind) {
    case dev_kind::ttl_input: {
      int ld = dev_ldev[dv];
      if (ld >= 0) set_output(outs_idx[ldevs[ld].out_begin], nl->param_value(dv, 0) != 0, t);
      return;
    }
    case dev_kind::analog_input: {
      int n = fixed_source_node[dv];
      double nv = nl->param_value(dv, 0);
      if (n >= 0 && nv != v[n]) change_fixed(n, nv, t, true);
      return;
    }
    case dev_kind::res:
    case dev_kind::pot: {
      for (auto [gi, ei] : dev_elems[dv]) sync_for_jump(gi, t);
      double r = nl->param_value(dv, 0);
      if (d.type->kind == dev_kind::res) {
        for (auto [gi, ei] : dev_elems[dv]) groups[gi].el[ei].p[0] = 1.0 / std::max(r, 1e-3);
      } else {
        double dial = std::clamp(nl->param_value(dv, 1), 0.0, 1.0);
        int k = 0;
        for (auto [gi, ei] : dev_elems[dv])
          groups[gi].el[ei].p[0] = 1.0 / std::max(k++ == 0 ? r * dial : r * (1 - dial), 1e-3);
      }
      for (auto [gi, ei] : dev_elems[dv]) ++groups[gi].lin_version;
      for (auto [gi, ei] : dev_elems[dv]) mark_jumped(gi, jump_cause::param);
      return;
    }
    default: return;
  }
}

void engine_impl::run_to(netlist_time t) {
  if (t <= now) return;
  // A step entry is never stale (a schedule replaces the group's entry with its new version).
  auto top = [&]() -> const event * {
    while (!heap.empty() && heap.front().kind != evk::step && stale(heap.front())) {
      if (profiling) ++prof_events[4];
      heap.pop();
    }
    return heap.empty() ? nullptr : &heap.front();
  };
  for (;;) {
    const event *tp = top();
    if (!tp || tp->t > t) {
      // Observation: the callbacks see their nodes at exactly t.
      now = t;
      for (int gi : observed_groups) observe(gi, t);
      flush(t);
      tp = top();
      if (tp && tp->t <= t) continue;
      break;
    }
    const event ev = *tp;
    // A group's step entry stays where it is: the step reschedules the group, which moves
    // that entry down the heap in one pass (a pop and a push would sift twice).
    if (ev.kind != evk::step) heap.pop();
    if (profiling) ++prof_events[static_cast<int>(ev.kind)];
    now = ev.t;
    switch (ev.kind) {
      case evk::step: {
        group &g = groups[ev.index];
        if (g.t_last >= ev.t) schedule(ev.index, g.t_last + std::max(g.h_next, k_min_ticks), false);
        else step_group(ev.index, ev.t, g.next_forced, true);
        continue;
      }
      case evk::output:
        ++st.events_output;
        apply_output(ev.index, ev.t);
        break;
      case evk::timer:
        ++st.events_timer;
        fire_timer(ev.index, ev.t);
        break;
      case evk::param: apply_param(ev.index, ev.t); break;
    }
    // Changes at one time are batched: devices and jumped groups settle after the last of them.
    const event *nx = top();
    if (!nx || nx->t != ev.t || nx->phase() != 0) flush(ev.t);
  }
  now = t;
}

engine_front::engine_front(machine &mc) : m(std::make_unique<engine_impl>()) {
  m->mc = &mc;
  m->build();
  m->find_function_loops();
  m->find_on_demand();
  m->find_amplifier_caps();
  m->find_own_detectors();
  m->find_exported_nodes();
  const char *p = std::getenv("VLD_NETLIST_PROFILE");
  m->profiling = p && *p && *p != '0';
  m->prof.assign(m->profiling ? m->groups.size() : 0, group_profile{});
}

engine_front::~engine_front() {
  if (m->profiling) m->print_profile();
  if (m->profiling && std::getenv("VLD_NETLIST_PROFILE")[0] == '2') std::fputs(describe_groups().c_str(), stderr);
}

// Per group, per simulated second: accepted steps (forced ones and those of a restart
// among them), rejections by the error test and by Newton, settles, restarts, jumps kept
// and jumps deferred (taken as continuous changes), the jumps settled by kind, Newton
// iterations and factorisations per step, the mean step length, and the host time of its
// solves (millions of time-stamp counter ticks per simulated second, and its share of all
// the groups' solve time).
void engine_impl::print_profile() const {
  const double secs = std::max(ticks_to_seconds(now), 1e-9);
  auto rate = [&](std::uint64_t x) { return static_cast<double>(x) / secs; };
  std::fprintf(stderr, "netlist profile: %.3f s simulated; events/s output %.0f timer %.0f param %.0f step %.0f stale %.0f\n",
               secs, rate(prof_events[0]), rate(prof_events[1]), rate(prof_events[2]), rate(prof_events[3]),
               rate(prof_events[4]));
  std::fprintf(stderr, "  grp  n nl    steps/s  forced restart  rej_err  rej_nwt  settles late_set restarts     kept    defer | jumps by cause: da sw noise fixed front param | nwt/step fact/step  mean_h_us | Mtsc/s share%%\n");
  std::uint64_t tsc_all = 0;
  for (const group_profile &p : prof) tsc_all += p.solve_tsc;
  for (std::size_t gi = 0; gi < groups.size(); ++gi) {
    const group_profile &p = prof[gi];
    if (!p.steps && !p.settles) continue;
    std::fprintf(stderr, "  %3zu %2zu %2d %10.0f %7.0f %7.0f %8.0f %8.0f %8.0f %8.0f %8.0f %8.0f %8.0f | %6.0f %6.0f %6.0f %6.0f %6.0f %6.0f | %8.2f %9.2f %10.2f | %6.1f %6.1f\n",
                 gi, groups[gi].nodes.size(), groups[gi].nonlinear ? 1 : 0, rate(p.steps), rate(p.forced_steps),
                 rate(p.restart_steps), rate(p.rejected_err), rate(p.rejected_newton), rate(p.settles),
                 rate(p.late_settles), rate(p.restarts), rate(p.kept), rate(p.deferred), rate(p.jumps[0]), rate(p.jumps[1]), rate(p.jumps[2]),
                 rate(p.jumps[3]), rate(p.jumps[4]), rate(p.jumps[5]),
                 p.steps ? static_cast<double>(p.newton) / static_cast<double>(p.steps) : 0.0,
                 p.steps ? static_cast<double>(p.factorisations) / static_cast<double>(p.steps) : 0.0,
                 p.steps ? 1e6 * ticks_to_seconds(p.ticks) / static_cast<double>(p.steps) : 0.0,
                 rate(p.solve_tsc) / 1e6, tsc_all ? 100.0 * static_cast<double>(p.solve_tsc) / static_cast<double>(tsc_all) : 0.0);
  }
}

void engine_front::reset() {
  engine_impl &e = *m;
  e.now = 0;
  e.st = stats{};
  std::fill(e.prof.begin(), e.prof.end(), group_profile{});
  std::fill(std::begin(e.prof_events), std::end(e.prof_events), 0);
  e.heap.clear(e.groups.size());
  e.fired_timer = -1;
  std::fill(e.v.begin(), e.v.end(), 0.0);
  for (auto &k : e.kept) k.on = false;
  for (auto &g : e.groups) {
    std::fill(g.x.begin(), g.x.end(), 0.0);
    std::fill(g.x1.begin(), g.x1.end(), 0.0);
    g.t_last = 0;
    g.h1 = g.h2 = 0;
    g.history = 0;
    g.aimed = -1;
    g.h_first = 0;
    g.first_skip = 0;
    g.floor_skip = 0;
    g.jump_timer = -1;
    g.kept_jump = false;
    g.settle_mem_n = g.settle_mem_next = 0;
    g.settle_misses = g.settle_skipped = 0;
    g.settle_rec = true;
    g.restart_pred = -1;
    for (auto &el : g.el) {
      if (el.kind == ek::cap || el.kind == ek::diode || el.kind == ek::mos || el.kind == ek::opamp) std::fill(el.s, el.s + 4, 0.0);
      if (el.kind == ek::bjt) std::fill(el.s, el.s + 6, 0.0);
    }
    e.reset_nonlinear(g);
  }
  for (std::size_t di = 0; di < e.fixed_source_node.size(); ++di)
    if (e.fixed_source_node[di] >= 0) e.v[e.fixed_source_node[di]] = e.nl->param_value(static_cast<int>(di), 0);
  e.logic_reset();
  // Settle at t = 0: resistive paths settle, capacitors stay uncharged (one-tick BE solve).
  e.settle_now(k_settle_passes);
  for (auto &g : e.groups)
    for (auto &el : g.el)
      if (el.kind == ek::cap) {
        double vc = (el.t.loc[0] >= 0 ? g.x[el.t.loc[0]] : e.v[el.t.node[0]]) -
                    (el.t.loc[1] >= 0 ? g.x[el.t.loc[1]] : e.v[el.t.node[1]]);
        el.s[0] = el.s[1] = el.s[2] = vc;
      }
  // Noise generators clocked outside their data-sheet range run anyway, with a warning.
  for (std::size_t di = 0; di < e.nl->devices.size(); ++di)
    if (e.nl->devices[di].type->kind == dev_kind::mm5837) {
      double f = e.nl->param_value(static_cast<int>(di), 0);
      if (f < 48000 || f > 112000) e.mc->log(log_level::warning, plib::pfmt(msg::MM5837_FREQ, plib::num_text(f)));
    }
  for (auto &cb : e.callbacks) {
    cb.last = cb.shown = e.v[cb.node];
    ++e.st.callbacks;
    if (cb.fn) cb.fn(cb.ctx, cb.last, 0);
  }
  for (auto &[node, out] : e.probes) out->push_back({0, e.v[node]});
  for (auto &[node, w] : e.logs) w->push(0, e.v[node]);
  for (std::size_t s = 0; s < e.sigs.size(); ++s)
    if (e.sigs[s].watched) e.watch_signal(static_cast<int>(s), 0);
  e.logic_start();
  for (std::size_t gi = 0; gi < e.groups.size(); ++gi) e.discontinuity(static_cast<int>(gi));
}

void engine_front::run_to(netlist_time t) { m->run_to(t); }

void engine_front::solve_all_now() {
  engine_impl &e = *m;
  for (std::size_t k = 0; k < e.task_kind.size(); ++k)
    if (e.task_kind[k] == 0) e.sync_group(e.task_index[k], e.now);
  e.flush(e.now);
}

void engine_front::param_changed(param_t &p) {
  // Applied at the present time, before anything else the next run_to processes.
  m->push(m->now, 0, 0, evk::param, p.device(), 0);
}

netlist_time engine_front::time() const { return m->now; }

double engine_front::net_voltage(int net) const {
  if (net < 0 || net >= m->n_nets) return 0.0;
  const int gi = m->node_group[net];
  if (gi >= 0 && m->groups[gi].v_behind) return m->groups[gi].x1[m->node_loc[net]];
  return m->v[net];
}

int engine_front::net_logic(int net) const {
  if (net < 0 || net >= m->n_nets || m->net_signal[net] < 0) return -1;
  return m->sigs[m->net_signal[net]].value;
}

const stats &engine_front::statistics() const { return m->st; }

void engine_front::add_probe(int net, std::vector<std::pair<netlist_time, double>> *out) {
  engine_impl &e = *m;
  if (net >= 0 && net < e.n_nets && e.net_signal[net] >= 0) {  // a digital net: its changes
    e.sig_watch_list.push_back({e.net_signal[net], nullptr, out});
    e.sigs[e.net_signal[net]].watched = true;
    return;
  }
  e.watch_node(net);
  e.watch_record(net);
  e.probes.push_back({net, out});
  if (net >= 0 && e.node_group[net] >= 0) e.groups[e.node_group[net]].probe_ids.push_back(static_cast<int>(e.probes.size()) - 1);
}

void engine_front::add_log(int net, net_log_writer *w) {
  engine_impl &e = *m;
  if (net >= 0 && net < e.n_nets && e.net_signal[net] >= 0) {  // a digital net: its changes
    e.sig_watch_list.push_back({e.net_signal[net], w, nullptr});
    e.sigs[e.net_signal[net]].watched = true;
    return;
  }
  e.watch_node(net);
  e.watch_record(net);
  e.logs.push_back({net, w});
  if (net >= 0 && e.node_group[net] >= 0) e.groups[e.node_group[net]].log_ids.push_back(static_cast<int>(e.logs.size()) - 1);
}

void engine_front::clear_probes() {
  m->probes.clear();
  for (auto &w : m->sig_watch_list) w.probe = nullptr;
  for (auto &g : m->groups) g.probe_ids.clear();
}

int engine_front::group_count() const { return static_cast<int>(m->groups.size()); }
int engine_front::group_of_net(int net) const { return net >= 0 && net < m->n_nets ? m->node_group[net] : -1; }

bool engine_front::avx2() const {
#ifdef VLD_ENGINE_AVX2
  return true;
#else
  return false;
#endif
}

std::unique_ptr<analog_engine> new_engine(machine &mc) { return std::make_unique<engine_front>(mc); }

std::string engine_front::describe_groups() const {
  std::ostringstream o;
  for (std::size_t gi = 0; gi < m->groups.size(); ++gi) {
    const group &g = m->groups[gi];
    o << "group " << gi << " rank " << g.rank << " unknowns " << g.nodes.size() << " entries "
      << g.lu.slot_count() << " fill " << g.lu.fill_count() << (g.nonlinear ? " nonlinear" : " linear")
      << " detectors " << g.dets.size() << " :";
    // In net order: the group's own numbering follows its elimination order.
    std::vector<int> nodes = g.nodes;
    std::sort(nodes.begin(), nodes.end());
    for (int n : nodes) o << ' ' << (n < m->n_nets ? m->nl->nets[n].name : "(internal)");
    o << "\n";
  }
  return o.str();
}

}  // namespace netlist::VLD_ENGINE_NS
