// Group steps on their own time lines: step control within the solver bounds, the crossing
// limiter that lands steps just past a detector's predicted crossing, crossings found inside
// a step (accepted at its end, back-dated to the interpolated time when no group or logic
// device it can reach has moved past that time, or else counted late), settling after
// jumps, and the coupling of groups through functions, frontier copies and fixed nets
// (continuous changes of functions force a step at their time, frontier copies are read at
// the far group's own steps; jumps first bring consumers up to it).
#include <algorithm>
#include <cmath>
#include <x86intrin.h>

#include "netlist/analog/engine_impl.h"
#include "netlist/plib/pfmt.h"
#include "netlist/runtime/nl_logs.h"
#include "netlist/setup/errors.h"

namespace netlist::inline VLD_ENGINE_NS {

namespace {

// A restart after a jump steps below the shortest step for at most this many shortest
// steps' time. Without a limit a group whose error never allowed the shortest step again
// (one of Space Fury's, at 10 us for good) stayed at a quarter of it once it had jumped.
constexpr netlist_time k_restart_span = 4;

// A restart's first step at the floor is not tested: its estimate (first_step_error, two
// substitutions and their scans) only decides whether the second step may be longer, which
// takes an estimate under one tolerance, and whether a first step longer than the floor is
// worth trying next time. Where it came to k_first_fail tolerances or more (the groups
// that live in restarts: Eliminator's 47 unknowns at a median of 300, Borderline's timer
// stage at 180, Space Fury's noise filters at 4.5 to 1000), the first steps at the floor
// of the next k_first_skips restarts take none, and are counted at k_first_fail; every
// such answer (the second step at the floor, no learnt first step) is the one any
// estimate above two tolerances gives, and the next estimate taken corrects it.
constexpr double k_first_fail = 4.0;
constexpr std::uint8_t k_first_skips = 7;

// A step at the shortest length is never rejected: its estimate only decides whether the
// next may be longer, which takes one under 0.75 tolerances. A group whose estimate there
// came to k_floor_fail or more (its own error asks for shorter steps than the solver allows:
// Space Fury's 43-unknown tone group steps at the shortest length for good) takes none at
// its next k_floor_skips steps there, which stay at that length as the estimate would have
// kept them; the one after takes it again.
constexpr double k_floor_fail = 1.5;
constexpr std::uint8_t k_floor_skips = 3;

// A second pass of the error filter that keeps less than this share of the first shows
// the largest estimate to be a fast mode's (fast_residual).
constexpr double k_fast_share = 0.03;

// A group that an input's jump finds behind by at most this share of each of its last two
// steps is brought to the jump's time on its curve rather than by a step (sync_for_jump).
constexpr double k_jump_reach = 8;

// A jump this soon after a timer fired (gate delays on the way) is taken to follow from it.
constexpr netlist_time k_timer_window = 10000;  // 1 us

// The factor from an accepted step's error ratio to the next proposed length,
// 0.9 / err^(1/2) under a backward-Euler estimate and 0.9 / err^(1/3) under BDF2, within
// [0.3, 2] (the root only where the bounds do not already decide it).
double step_factor(double err, bool be) {
  if (be) return err <= 0.2025 ? 2.0 : err >= 9.0 ? 0.3 : 0.9 / std::sqrt(err);
  return err <= 0.091125 ? 2.0 : err >= 27.0 ? 0.3 : 0.9 / std::cbrt(err);
}

bool moved(double a, double b) { return std::fabs(a - b) > 1e-12 + 1e-9 * std::fabs(b); }

// A value a settled producer passes on jumped by more than a step's error tolerance: its
// consumers treat it as a jump (sync, settle, restart). A smaller move is passed on as a
// continuous change: restarting a consumer's steps for it (and the consumers of that
// consumer) gains nothing the steps could resolve. A noise sample of 0.1 mV jumping the
// noise amplifier's group would otherwise restart every group downstream of it.
bool big_jump(double a, double b) { return std::fabs(a - b) > 1e-4 + 1e-4 * std::fabs(b); }

// The weights of a group's last three solutions x1, x2, x3 (h1 and h2 the steps between
// them, newest first) in the quadratic through them, read s past the newest.
struct curve_weights {
  double w0, w1, w2;
};
inline curve_weights quadratic_weights(double s, double h1, double h2) {
  return {(s + h1) * (s + h1 + h2) / (h1 * (h1 + h2)), -s * (s + h1 + h2) / (h1 * h2),
          s * (s + h1) / ((h1 + h2) * h2)};
}

}  // namespace

void engine_impl::schedule(int gi, netlist_time t, bool forced) {
  group &g = groups[gi];
  ++g.version;
  g.t_next = t;
  g.next_forced = forced;
  heap.push(t, 1, g.rank, evk::step, gi, g.version);  // replaces its entry: the storage never grows
}

// After a jump of an input (and at reset): a backward-Euler step of a quarter of the shortest
// step, then BDF2 steps under error control (down to half the shortest step) until they reach
// the shortest step. Starting at the shortest step itself leaves a first-order error of
// (h/tau)^2/2 in every time constant near it, which the following steps keep; the BDF2 steps
// after the first err to the third order, and at a quarter they took most of the noise-driven
// boards' steps for filter transients far slower than the step.
void engine_impl::discontinuity(int gi) {
  group &g = groups[gi];
  if (g.on_demand) return;  // never stepped
  g.history = 1;
  g.restart = true;
  g.kept_jump = false;
  g.t_restart = g.t_last;
  g.pass_err = 0;
  g.h_grow = 0;
  if (profiling) ++prof[gi].restarts;
  g.h_next = g.h_first > 0 ? std::min(g.h_first, h_min_ticks) : restart_floor();
  schedule(gi, g.t_last + crossing_limit(gi, g.h_next, g.aimed), false);
}

// A step of h ticks that would end a little short of the time group g expects its next
// jump (the next firing of the timer its last jump followed, plus that jump's delay)
// reaches that time instead, when the last accepted step's error predicts it to pass and
// the length at most doubles. The jump then finds the group there: without it the group
// took a step of its own and then a short one to the jump (a noise edge every 41.7 us
// against 10 us restart steps: five steps where four reach it).
netlist_time engine_impl::onto_jump(const group &g, netlist_time h) const {
  if (g.jump_timer < 0 || g.aimed >= 0) return h;
  const netlist_time rem = ldevs[g.jump_timer].next_fire + g.jump_delay - g.t_last;
  if (rem <= h || 2 * rem > 3 * h || rem > h_max_ticks || (g.h1 > 0 && ticks_to_seconds(rem) > k_bdf2_ratio * g.h1)) return h;
  if (g.pass_err > 0) {
    const double r = static_cast<double>(rem) / static_cast<double>(g.pass_h);
    if (g.pass_err * r * r * (g.pass_be ? 1.0 : r) > 2.0) return h;
  }
  return rem;
}

// The inputs group g holds from other groups, at time t (extrapolated past their latest
// value), and back to their latest values (demanded: the on-demand functions were last
// solved at the group's present time, which is where they stay).
// A step that ends where its producers' latest points are (a step forced at their time)
// extrapolates nothing: every value stays its latest, bit for bit, and the restore after it
// is skipped (held_off).
void engine_impl::extrapolate_held(group &g, netlist_time t) {
  auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
  bool off = false;
  for (int ai : g.ext_afuncs) {
    afunc_state &a = afuncs[ai];
    if (a.producer >= 0) {
      v[a.out_node] = demand(ai, t);
      off = true;
    } else {
      double x = a.hold.at(t);
      if (ai == g.edge_ai && g.edge_pending())  // a deferred jump inside the step: its share before the jump
        x += (g.edge_old - x) * std::clamp(ticks_to_seconds(g.edge_t - g.t_last) / ticks_to_seconds(t - g.t_last), 0.0, 1.0);
      off |= bits(x) != bits(a.hold.latest());
      v[a.out_node] = x;
    }
  }
  for (int fi : g.ext_frontiers) {
    const double x = frontiers[fi].hold.at(t);
    off |= bits(x) != bits(frontiers[fi].hold.latest());
    g.el[frontiers[fi].elem_index].p[1] = x;
  }
  g.held_off = off;
}

void engine_impl::restore_held(group &g, bool demanded) {
  if (!g.held_off) return;
  for (int ai : g.ext_afuncs) {
    if (afuncs[ai].producer < 0) v[afuncs[ai].out_node] = afuncs[ai].hold.latest();
    else if (!demanded) v[afuncs[ai].out_node] = demand(ai, g.t_last);
  }
  for (int fi : g.ext_frontiers) g.el[frontiers[fi].elem_index].p[1] = frontiers[fi].hold.latest();
}

// Function ai of an on-demand group at t: the group solved with its inputs at t (frontier
// copies read as a stepped group reads them at its step ends), then the function.
double engine_impl::demand(int ai, netlist_time t) {
  afunc_state &a = afuncs[ai];
  group &m = groups[a.producer];
  extrapolate_inputs(m, t);
  double alpha[3] = {1, 1, 0};
  solve_group(m, 1e-10, alpha, true);
  restore_inputs(m);
  for (std::size_t i = 0; i < m.nodes.size(); ++i) v[m.nodes[i]] = m.x[i];
  const netlist_time saved = now;
  now = t;
  double out;
  eval_afunc(a, out);
  now = saved;
  return out;
}

// The on-demand functions group g reads, at t (before a settle at t).
void engine_impl::demand_inputs(group &g, netlist_time t) {
  for (int ai : g.ext_afuncs)
    if (afuncs[ai].producer >= 0) v[afuncs[ai].out_node] = demand(ai, t);
}

// Nearly every call (from emit) is a continuous change of an output that only groups read:
// then the held point, the stored value and the consumers are all it does, and the
// callbacks are checked only where the emitting group holds a callback's node (observed).
// Every other change of a callback's node is checked right after it is made (commits,
// settles and function outputs that a callback watches, through change_fixed), so with
// neither there is nothing new for the check to see.
[[gnu::always_inline]] inline void engine_impl::set_afunc_output(int ai, double value, netlist_time t, bool jump,
                                                                 bool observed) {
  if (jump) [[unlikely]] {
    jump_afunc(ai, value, t);
    return;
  }
  afunc_state &a = afuncs[ai];
  a.hold.set(value, t, false);
  if (node_flags[a.out_node]) [[unlikely]] {
    change_fixed(a.out_node, value, t, false);
  } else {
    v[a.out_node] = value;
    if (observed) check_callbacks(t);
  }
  keep_consumers(ai, t);
}

// A jump of function ai's output at t: the consumers reach t with the old value first (or
// weigh it in, sync_stampers), then the hold and the node take the new one.
void engine_impl::jump_afunc(int ai, double value, netlist_time t) {
  const std::uint64_t deferred = sync_stampers(afuncs[ai].out_node, t, ai);
  afuncs[ai].hold.set(value, t, true);
  change_fixed(afuncs[ai].out_node, value, t, true, &deferred);
}

// A function output's consumers that feed back into the function step at every change
// (a loop run on lagged values drifts). The others read it at their own steps, between its
// held points, under their own error control; one that lags so far behind that the next
// point would push the part it still has to read out of the hold steps to t now. Forcing a
// step at every change made an output mixer step at the union of its producers' steps (a
// noise amplifier's 100 000 steps a second).
// Inline (called only here, about twice per function output change), through the
// function's own consumer list rather than the node's list and a parallel flag vector.
inline void engine_impl::keep_consumers(int ai, netlist_time t) {
  const afunc_state &a = afuncs[ai];
  const netlist_time keep = a.hold.window_start();
  for (const afunc_state::consumer &c : a.consumers)
    if (c.group < 0) force(~c.group, t);
    else if (*c.t_last < keep) force(c.group, t);
}

void engine_impl::commit(int gi, netlist_time hs) {
  group &g = groups[gi];
  const double h = ticks_to_seconds(hs);
  // The solution becomes the latest point; g.x keeps the oldest's storage (the next solve
  // starts from a copy of g.x1).
  std::swap(g.x3, g.x2);
  std::swap(g.x2, g.x1);
  std::swap(g.x1, g.x);
  // Only the voltages read outside the group's solves go to v (the others are read from x1
  // by net_voltage until a settle writes them all); through local pointers, as a store
  // through v's storage may otherwise be taken to move the vectors' own pointers.
  const double *x1 = g.x1.data();
  double *vv = v.data();
  const int *nodes = g.nodes.data();
  for (const int *o = g.out_loc.data(), *oe = o + g.out_loc.size(); o != oe; ++o) vv[nodes[*o]] = x1[*o];
  g.v_behind = g.out_loc.size() < g.nodes.size();
  // The capacitors' voltages: those the error test took at this solution, or else from it.
  double *const *cs = g.cap_s.data();
  const std::size_t nc = g.cap_s.size();
  if (g.cap_v_ok) {
    const double *cv = g.cap_v.data();
    for (std::size_t c = 0; c < nc; ++c) {
      double *s = cs[c];
      s[2] = s[1];
      s[1] = s[0];
      s[0] = cv[c];
    }
  } else {
    const int *loc = g.cap_loc.data(), *cn = g.cap_node.data();
    const std::size_t n = g.nodes.size();
    for (std::size_t c = 0; c < nc; ++c) {
      const std::size_t l0 = static_cast<std::size_t>(loc[2 * c]), l1 = static_cast<std::size_t>(loc[2 * c + 1]);
      double *s = cs[c];
      s[2] = s[1];
      s[1] = s[0];
      s[0] = (l0 < n ? x1[l0] : vv[cn[2 * c]]) - (l1 < n ? x1[l1] : vv[cn[2 * c + 1]]);
    }
  }
  g.cap_v_ok = false;
  g.h2 = g.h1;
  g.h1 = h;
  ++g.history;
  g.t_last += hs;
  ++st.steps;
  if (profiling) {
    group_profile &p = prof[static_cast<std::size_t>(&g - groups.data())];
    ++p.steps;
    p.ticks += hs;
    if (g.restart) ++p.restart_steps;
  }
  for (int k : g.probe_ids) probes[k].second->push_back({g.t_last, v[probes[k].first]});
  for (int k : g.log_ids) logs[k].second->push(g.t_last, v[logs[k].first]);
}

// After a commit of group gi: detectors that crossed flip at t_flip; every detector of the
// group records its value for the slope the crossing limiter uses.
[[gnu::always_inline]] inline void engine_impl::det_commit_group(int gi, netlist_time t_flip, netlist_time hs) {
  group &g = groups[gi];
  const double h = ticks_to_seconds(hs);
  for (int di : g.dets) {
    detector &d = dets[di];
    double on, off, f;
    if (g.dets_cand && d.own) {
      f = d.f_cand;
      on = d.th_on = d.on_cand;
      off = d.th_off = d.off_cand;
    } else {
      f = det_read(d, &g, on, off);
    }
    d.f_prev = d.f_last;
    d.f_last = f;
    d.h_last = h;
    if (d.state ? f < off : f > on) {
      d.state ^= 1;
      set_signal(d.signal, d.state, t_flip);
    }
  }
  g.dets_cand = false;
}

// After a settle (a jump at t): crossings happen at t; slopes start afresh.
void engine_impl::det_settle_group(int gi, netlist_time t) {
  group &g = groups[gi];
  for (int di : g.dets) {
    detector &d = dets[di];
    double on, off;
    double f = det_read(d, &g, on, off);
    d.f_prev = d.f_last = f;
    d.h_last = 0;
    if (d.state ? f < off : f > on) {
      d.state ^= 1;
      set_signal(d.signal, d.state, t);
    }
  }
}

// Detectors on a fixed node that changed at t.
void engine_impl::det_fixed(int node, netlist_time t) {
  for (int di : fixed_dets[node]) {
    detector &d = dets[di];
    double on, off;
    double f = det_read(d, nullptr, on, off);
    d.f_prev = d.f_last = f;
    if (d.state ? f < off : f > on) {
      d.state ^= 1;
      set_signal(d.signal, d.state, t);
    }
  }
}

// The crossing limiter: a detector approaching its threshold (from the slope of its last
// two values) caps the step at the predicted crossing plus a small margin, so the step
// ends just past it. Returns the step length; aimed names the limiting detector.
// The slope's sign is that of the last change (over a positive step), so the division is
// taken only for a detector moving towards its threshold (and the sign checked again on the
// quotient, which a tiny change could leave at zero).
[[gnu::always_inline]] inline netlist_time engine_impl::crossing_limit(int gi, netlist_time h, int &aimed) const {
  aimed = -1;
  const group &g = groups[gi];
  for (int di : g.dets) {
    const detector &d = dets[di];
    if (d.h_last <= 0) continue;
    double on = d.th_on, off = d.th_off;
    if (!d.span_kept) det_value(d, &g, false, on, off);
    const double df = d.f_last - d.f_prev;
    double th;
    if (d.state == 0) {
      if (!(df > 0 && d.f_last < on)) continue;
      th = on;
    } else {
      if (!(df < 0 && d.f_last > off)) continue;
      th = off;
    }
    const double slope = df / d.h_last;
    if (d.state == 0 ? !(slope > 0) : !(slope < 0)) continue;
    if (d.latch >= 0 && latch_holds(d.latch, 1u << d.latch_in)) continue;
    const double dt = (th - d.f_last) / slope;
    const double margin = std::max(ticks_to_seconds(k_min_ticks), 1e-3 * dt);
    if (dt + margin > ticks_to_seconds(h)) continue;
    netlist_time hh = std::max<netlist_time>(k_min_ticks, seconds_to_ticks(dt + margin));
    if (hh < h) {
      h = hh;
      aimed = di;
    }
  }
  return h;
}

// A 555's comparators are read by its latch alone: a crossing that leaves the latch as it
// is (the threshold comparator letting go just after the latch reset and the capacitor
// turned, the trigger's just after it set) moves nothing outside the comparator itself, so
// no step need end on it; it flips where the step it falls in ends. flips: the latch's
// inputs that cross together (bit k for input k).
bool engine_impl::latch_holds(int ld, unsigned flips) const {
  const ldevice &L = ldevs[ld];
  if (L.dirty) return false;
  auto in = [&](int k) { return (dets[L.det_begin + k].state ^ ((flips >> k) & 1u)) != 0; };
  return ne555_latch(in(0), in(1), in(2), L.st[0]) == L.st[0];
}

// A crossing at tc in group gi may be back-dated when nothing it can reach through logic
// has moved past tc.
bool engine_impl::causal(int gi, netlist_time tc) const {
  const group &g = groups[gi];
  for (int x : g.infl_groups)
    if (groups[x].t_last > tc) return false;
  for (int ld : g.infl_ldevs)
    if (ldevs[ld].last_event > tc) return false;
  return true;
}

// Steps group gi towards t_end and returns the time reached. A scheduled step ends where it
// is accepted (earlier after a rejection or a back-dated crossing); a forced step reaches
// t_end, in several steps where the error test asks for them (a long sync must not jump
// over a corner such as an amplifier entering its clamp), unless a crossing is back-dated.
netlist_time engine_impl::step_group(int gi, netlist_time t_end, bool forced, bool may_backdate) {
  group &g = groups[gi];
  netlist_time cap = t_end - g.t_last;  // after a rejection, forced steps grow back from there
  // One solve over hs ticks (Newton iterations counted per group when profiling).
  auto try_step = [&](netlist_time hs, bool check, double &err) {
    const std::uint64_t n0 = st.newton, f0 = st.factorisations, c0 = profiling ? __rdtsc() : 0;
    const bool ok = attempt(g, hs, check, err);
    if (profiling) {
      prof[gi].solve_tsc += __rdtsc() - c0;
      prof[gi].newton += st.newton - n0;
      prof[gi].factorisations += st.factorisations - f0;
    }
    return ok;
  };
  while (g.t_last < t_end) {
    netlist_time hs = std::min(t_end - g.t_last, cap);
    // A length the last accepted step predicts to fail the error test is not tried (a sync
    // over a long stretch, or a doubling after a restart's first step, was rejected first).
    // (The length found is never below the floor: a step already at it needs no root.)
    const netlist_time hs_floor = step_floor(g);
    if (g.pass_err > 0 && hs > hs_floor) {
      const double r = static_cast<double>(hs) / static_cast<double>(g.pass_h);
      if (g.pass_err * r * r * (g.pass_be ? 1.0 : r) > 2.0) {
        const double f = g.pass_be ? std::sqrt(2.0 / g.pass_err) : std::cbrt(2.0 / g.pass_err);
        const netlist_time pass = static_cast<netlist_time>(static_cast<double>(g.pass_h) * f);
        hs = std::min(hs, std::max(hs_floor, std::max<netlist_time>(1, pass)));
      }
    }
    if (g.h_grow > 0) hs = std::min(hs, g.h_grow);
    netlist_time newton_cut = 0;  // a length at which Newton failed in this step
    double err = 0;
    bool unestimated = false;  // a step at the shortest length that took no estimate
    for (;;) {
      unestimated = g.floor_skip > 0 && hs == h_min_ticks && !g.restart && g.history >= 3;
      if (!try_step(hs, !unestimated, err)) {
        ++st.rejected;
        if (profiling) ++prof[gi].rejected_newton;
        if (hs > k_min_ticks) {
          newton_cut = hs;
          hs = std::max<netlist_time>(k_min_ticks, hs / 2);
          continue;
        }
        ++st.nonconverged;
        if (!newton_warned)
          mc->log(log_level::warning,
                  plib::pfmt(msg::NEWTON_FAIL, std::to_string(gi), plib::num_text(ticks_to_seconds(g.t_last + hs))));
        newton_warned = true;
        err = 0;
        break;
      }
      const netlist_time floor = step_floor(g);
      // A restart's first step above the floor (a length learnt from the last restarts) is
      // tested by its estimate from the settle's slopes.
      if (g.history == 1) {
        if (hs == floor && g.first_skip > 0) {  // the last restarts' estimates failed by far
          --g.first_skip;
          err = k_first_fail;
          break;
        }
        err = first_step_error(g, hs);
        if (hs == floor) g.first_skip = err >= k_first_fail ? k_first_skips : 0;
        if (err > 2.0 && hs > floor) {
          ++st.rejected;
          if (profiling) ++prof[gi].rejected_err;
          hs = std::max<netlist_time>(floor, static_cast<netlist_time>(static_cast<double>(hs) * step_factor(err, true)));
          cap = 2 * hs;
          continue;
        }
        break;
      }
      if (unestimated) {
        --g.floor_skip;
        err = g.pass_err;
        break;
      }
      if (err > 2.0 && hs > floor) {
        ++st.rejected;
        if (profiling) ++prof[gi].rejected_err;
        if (g.defer_count > 0) g.defer_streak = 0;  // after a deferred jump: the next one settles and is tested again
        hs = std::max<netlist_time>(floor, seconds_to_ticks(ticks_to_seconds(hs) * (err >= 27.0 ? 0.3 : 0.9 / std::cbrt(err))));
        cap = 2 * hs;
        continue;
      }
      break;
    }
    // In a restart, a step whose largest estimate is a fast mode's proposes the next length
    // from that estimate as a third pass of the filter would leave it (fast_residual).
    // Only the proposal changes: the next step is tested as any other.
    if (g.restart && g.history >= 2 && static_cast<float>(err) == g.err_second && fast_residual(g)) err *= g.err_second / g.err_first;
    if (!unestimated) g.floor_skip = hs == h_min_ticks && !g.restart && g.history >= 3 && err >= k_floor_fail ? k_floor_skips : 0;
    g.pass_err = err;
    g.pass_h = hs;
    g.pass_be = be_only || g.history < 3 || g.third_be;
    // After a Newton failure the steps grow back from the length that converged, at most
    // doubling, below the shortest step too (going back to it failed again). A restart's
    // first step starts at the length that converged the last time, creeping back up.
    const bool from_first = g.history == 1 && !forced && g.h_first > 0;
    if (g.history == 1) {
      if (newton_cut) {
        g.h_first = hs;
      } else if (g.h_first > 0 && g.h_first < restart_floor()) {
        g.h_first = g.h_first + g.h_first / 4 >= restart_floor() ? 0 : g.h_first + g.h_first / 4;
      } else {
        // The next restart's first step: the length this one's estimate predicts to pass,
        // between the floor and the shortest step.
        const netlist_time next = static_cast<netlist_time>(static_cast<double>(hs) * step_factor(err, true));
        g.h_first = next > restart_floor() ? std::min(next, h_min_ticks) : 0;
      }
    }
    g.h_grow = (newton_cut || from_first || g.h_grow > 0) && hs < h_min_ticks ? 2 * hs : 0;
    // Crossings inside the step: the earliest, by linear interpolation. Those of one 555's
    // comparators count only if together they change its latch (latch_holds).
    netlist_time tc = -1, tc_latch = -1;
    int latch = -1;
    unsigned latch_flips = 0;
    for (int di : g.dets) {
      detector &d = dets[di];
      double on, off;
      double f = det_value(d, &g, true, on, off);
      if (d.own) {
        d.f_cand = f;
        d.on_cand = on;
        d.off_cand = off;
      }
      if (!(d.state ? f < off : f > on)) continue;
      const double th = d.state ? off : on;
      double frac = d.f_last != f ? (d.f_last - th) / (d.f_last - f) : 1.0;
      frac = std::clamp(frac, 0.0, 1.0);
      netlist_time c = g.t_last + std::clamp<netlist_time>(static_cast<netlist_time>(std::llround(frac * static_cast<double>(hs))), 1, hs);
      if (d.latch >= 0 && (latch < 0 || latch == d.latch)) {
        latch = d.latch;
        latch_flips |= 1u << d.latch_in;
        if (tc_latch < 0 || c < tc_latch) tc_latch = c;
        continue;
      }
      if (tc < 0 || c < tc) tc = c;
    }
    if (latch >= 0 && (tc < 0 || tc_latch < tc) && !latch_holds(latch, latch_flips)) tc = tc_latch;
    const netlist_time t = g.t_last + hs;
    bool backdated = false;
    g.dets_cand = true;
    if (tc >= 0 && t - tc > std::max<netlist_time>(k_min_ticks, hs / 1000)) {
      g.dets_cand = false;  // solved again below
      // Back-dated, the step ends the shortest step past the interpolated crossing (still
      // before t), as the crossing limiter aims past its prediction: ended on it, the step
      // fell short of the threshold by a hair about half the time, and a step of the
      // shortest length followed only to flip the detector.
      const netlist_time tb = tc + k_min_ticks;
      if (may_backdate && causal(gi, tb)) {
        double err2 = 0;
        if (try_step(tb - g.t_last, false, err2)) {
          hs = tb - g.t_last;
          backdated = true;
          ++st.backdated;
        } else {
          try_step(hs, false, err2);  // keep the step as it was
          ++st.late_crossings;
        }
      } else {
        ++st.late_crossings;
      }
    }
    if (profiling && forced) ++prof[gi].forced_steps;
    g.kept_jump = false;
    commit(gi, hs);
    // The on-demand functions were solved at the step's end, now the group's time.
    if (!g.ext_afuncs.empty() || !g.ext_frontiers.empty()) restore_inputs(g, true);
    det_commit_group(gi, g.t_last, hs);
    // Most groups feed no function and no frontier copy: then an emit only checks the
    // callbacks, which only a group holding a callback's node can have moved.
    if (!g.afuncs.empty() || !g.frontier_src.empty()) emit(gi, g.t_last, false, g.afuncs_tested);
    else if (g.observed && depth <= 16) check_callbacks(g.t_last);
    if (!dirty_list.empty() || !jumped_list.empty()) flush(g.t_last);  // most steps wake nothing
    if (backdated) {
      g.h_next = std::clamp<netlist_time>(std::max(hs, g.h_next), h_min_ticks, h_max_ticks);
      break;
    }
    if (!forced) {
      netlist_time base = g.aimed >= 0 ? std::max(hs, g.h_next) : hs;  // a limited step keeps the proposal
      // A restart ends when the steps are back at the shortest, or after the time of
      // k_restart_span shortest steps: a group whose own error keeps its steps below the
      // shortest then steps at the shortest, as a group that never jumped does.
      if (hs >= h_min_ticks || g.t_last - g.t_restart >= k_restart_span * h_min_ticks) g.restart = false;
      // Below the shortest step only while growing back from a discontinuity.
      const netlist_time lo = step_floor(g);  // after the commit: history >= 2
      // A step at or below the floor whose error allows no growth (a factor below 0.991, well
      // clear of the rounding of the root) stays at the floor: the root is not taken. The
      // root follows the estimate the step was tested with (pass_be): a restart's second
      // step has a backward-Euler estimate, growing as h^2, though it is a BDF2 step.
      const bool be = g.pass_be;
      if (base <= lo && err >= (be ? 0.83 : 0.75)) g.h_next = lo;
      else g.h_next = std::clamp<netlist_time>(seconds_to_ticks(ticks_to_seconds(base) * step_factor(err, be)), lo, h_max_ticks);
      if (g.h_grow > 0) g.h_next = std::min(g.h_next, g.h_grow);
      break;
    }
  }
  schedule(gi, g.t_last + onto_jump(g, std::max(crossing_limit(gi, g.h_next, g.aimed), k_min_ticks)), false);
  return g.t_last;
}

// The error of a restart's first (backward-Euler) step over hs ticks, as a ratio to the step
// tolerance, from the capacitors: their slope right after the jump comes from the settle (a
// one-tick backward-Euler solve from the voltages before it, now in g.x1), and a
// backward-Euler step errs by half its length times the change of slope across it; the
// estimates are filtered through the step's matrix as a tested step's are.
double engine_impl::first_step_error(group &g, netlist_time hs) {
  const double h = ticks_to_seconds(hs), tick = ticks_to_seconds(1);
  std::fill(g.err_y.begin(), g.err_y.end(), 0.0);
  double *tols = g.err_tol.data(), *cv = g.cap_v.data(), *rhs = g.err_y.data();
  const int *loc = g.cap_loc.data(), *cn = g.cap_node.data();
  const double *x0 = g.x1.data(), *x = g.x.data(), *vv = v.data();
  const std::size_t n = g.nodes.size();
  for (std::size_t c = 0; c < g.cap_el.size(); ++c) {
    const std::size_t l0 = static_cast<std::size_t>(loc[2 * c]), l1 = static_cast<std::size_t>(loc[2 * c + 1]);
    const double o0 = l0 < n ? 0.0 : vv[cn[2 * c]], o1 = l1 < n ? 0.0 : vv[cn[2 * c + 1]];  // outside terminals
    const double v0 = (l0 < n ? x0[l0] : o0) - (l1 < n ? x0[l1] : o1), v1 = (l0 < n ? x[l0] : o0) - (l1 < n ? x[l1] : o1);
    cv[c] = v1;
    tols[c] = lte_tol(v1);
    const double cur = (g.cap_c[c] / h) * (h / 2) * ((v1 - v0) / h - (v0 - g.cap_s[c][0]) / tick);
    rhs[l0] += cur;  // rhs[n] takes the currents into terminals outside the group
    rhs[l1] -= cur;
  }
  g.cap_v_ok = true;
  return filtered_ratio(g, 1 / h);
}

// Whether the largest estimate of the step group g just took is a fast mode's residual left
// from the jump: each pass of the filter keeps about tau / h of a mode's estimate (nearly
// all of a slow mode's), so a second pass that kept less than 3 % of the first shows a mode
// thirty times faster than the step at least, and a third pass would keep as small a share
// of the second again. Such a residual (an amplifier settling after its slew across the
// jump) is what the damped steps leave of the mode's transient, and a longer step damps it
// more: it must not hold a restart's steps at the floor, as the steps' growth from it did
// after every noise edge into Eliminator's and Zektor's noise follower.
bool engine_impl::fast_residual(const group &g) const {
  return g.err_second > 0 && g.err_second < k_fast_share * g.err_first;
}

// Brings group gi to time t with its present inputs (sync, then apply); crossings inside are
// accepted at t.
bool engine_impl::sync_group(int gi, netlist_time t) {
  if (groups[gi].on_demand) {  // its value at t is read at the consumers' steps: they reach t
    for (int ai : groups[gi].afuncs)
      for (int c : fixed_groups[afuncs[ai].out_node]) sync_group(c, t);
    return true;
  }
  if (groups[gi].t_last < t) step_group(gi, t, true, false);
  return groups[gi].t_last >= t;
}

// Brings group gi to t, where one of its inputs jumps: it settles there next. A gap of at
// most a k_jump_reach-th of each of its last two steps is not stepped but read on the
// quadratic through its last three points (as observe reads it), which errs there by
// about that share of what the error test admitted for the last step: a forced step of a
// few gate delays (a timer's comparator flips, and the timer's outputs come back into the
// group 100 ns later) took a Newton solve on a step length of its own, whose factors no
// other step reuses, only to be restarted from. The point is committed as a step's would
// be (its detectors, functions and callbacks at t); any longer gap is stepped.
void engine_impl::sync_for_jump(int gi, netlist_time t) {
  group &g = groups[gi];
  const netlist_time gap = t - g.t_last;
  if (!dynamic_ts || g.on_demand || gap <= 0 || g.history < 3 || g.h2 <= 0 || g.edge_pending() ||
      k_jump_reach * ticks_to_seconds(gap) > std::min(g.h1, g.h2)) {
    sync_group(gi, t);
    return;
  }
  const auto [w0, w1, w2] = quadratic_weights(ticks_to_seconds(gap), g.h1, g.h2);
  for (std::size_t i = 0; i < g.nodes.size(); ++i) g.x[i] = w0 * g.x1[i] + w1 * g.x2[i] + w2 * g.x3[i];
  if (profiling) ++prof[gi].forced_steps;
  g.kept_jump = false;
  commit(gi, gap);
  det_commit_group(gi, g.t_last, gap);
  if (!g.afuncs.empty() || !g.frontier_src.empty()) emit(gi, g.t_last, false);
  else if (g.observed && depth <= 16) check_callbacks(g.t_last);
  if (!dirty_list.empty() || !jumped_list.empty()) flush(g.t_last);
  schedule(gi, g.t_last + onto_jump(g, std::max(crossing_limit(gi, g.h_next, g.aimed), k_min_ticks)), false);
}

// The callbacks on group gi's nodes see them at t, the end of a run_to. Under variable
// steps the group is not stepped to t for that: each node is read on the curve through the
// group's last three points (two after a restart's first step, one after a settle), the
// quadratic BDF2's error test measures its next step against, so what it reports errs
// by about what that test admits at the step's end. A step forced at every sample time
// (22050 a second) had made Borderline's output stage take twice the steps its own error
// and its inputs asked for (busy), and step at every sample while the board was quiet. A
// callback is called only where the value moved by more than its threshold from the last
// one it was called with; the steps' own changes are reported as before, at their times.
void engine_impl::observe(int gi, netlist_time t) {
  group &g = groups[gi];
  if (!dynamic_ts || g.t_last >= t || g.history < 1) {
    sync_group(gi, t);
    return;
  }
  const double s = ticks_to_seconds(t - g.t_last), h1 = g.h1, h2 = g.h2;
  // The weights of x1, x2 and x3 at s past the latest point.
  double w0 = 1, w1 = 0, w2 = 0;
  if (g.history >= 3 && h1 > 0 && h2 > 0) {
    const curve_weights q = quadratic_weights(s, h1, h2);
    w0 = q.w0;
    w1 = q.w1;
    w2 = q.w2;
  } else if (g.history == 2 && h1 > 0) {
    w0 = 1 + s / h1;
    w1 = -s / h1;
  }
  for (callback_state &cb : callbacks) {
    if (cb.node < 0 || node_group[cb.node] != gi) continue;
    const std::size_t l = static_cast<std::size_t>(node_loc[cb.node]);
    double val = w0 * g.x1[l];
    if (w1 != 0) val += w1 * g.x2[l];
    if (w2 != 0) val += w2 * g.x3[l];
    if (std::fabs(val - cb.shown) > cb.threshold) {
      cb.shown = val;
      ++st.callbacks;
      if (cb.fn) cb.fn(cb.ctx, val, t);
    }
  }
}

// Re-solves group gi at its present time with capacitors holding their voltages: the state
// right after a jump of one of its inputs.
void engine_impl::settle_group(int gi, netlist_time t) {
  group &g = groups[gi];
  if (profiling) ++prof[gi].settles;
  if (g.on_demand) g.t_last = std::max(g.t_last, t);
  demand_inputs(g, std::max(t, g.t_last));
  double alpha[3] = {1, 1, 0};
  const std::uint64_t c0 = profiling ? __rdtsc() : 0;
  solve_group(g, 1e-10, alpha, true);
  if (profiling) prof[gi].solve_tsc += __rdtsc() - c0;
  g.x1 = g.x;
  for (std::size_t i = 0; i < g.nodes.size(); ++i) v[g.nodes[i]] = g.x[i];
  for (int k : g.probe_ids) probes[k].second->push_back({g.t_last, v[probes[k].first]});
  for (int k : g.log_ids) logs[k].second->push(g.t_last, v[logs[k].first]);
  const netlist_time te = std::max(t, g.t_last);
  det_settle_group(gi, te);
  emit(gi, te, true);
}

void engine_impl::record_probes_node(int node, netlist_time t) {
  for (auto &[n, out] : probes)
    if (n == node) out->push_back({t, v[n]});
  for (auto &[n, w] : logs)
    if (n == node) w->push(t, v[n]);
}

// Inline: run after every change that can move a callback's node (the emits and steps of
// the groups holding one, fixed nodes' changes): hundreds of thousands of calls a simulated
// second for one or two callbacks.
inline void engine_impl::check_callbacks(netlist_time t) {
  for (auto &cb : callbacks) {
    double val = v[cb.node];
    if (std::fabs(val - cb.last) > cb.threshold) {
      cb.last = cb.shown = val;
      ++st.callbacks;
      if (cb.fn) cb.fn(cb.ctx, val, t);
    }
  }
}

// A function that gave no finite value keeps its output; the first time says so.
[[gnu::cold]] [[gnu::noinline]] void engine_impl::warn_nonfinite(afunc_state &a) const {
  if (!a.warned) mc->log(log_level::warning, plib::pfmt(msg::NONFINITE, nl->devices[a.dev].name));
  a.warned = true;
}

// A frontier's copy of its source takes a new value at t: its far group steps to t with
// the old copy first when the source jumped. A continuous change forces no step: the far
// group reads the copy, interpolated between the source's solutions, at the ends of its own
// steps, whose error control follows the copy (a frontier is one-way, so nothing on the far
// side feeds back into the source). Forcing a step at every source step made a mixer fed by
// four frontiers step at the union of its sources' steps: 3 to 10 times more often than
// its own error asked.
// Inline in emit, its only caller, at every step of the source's group.
[[gnu::always_inline]] inline void engine_impl::set_frontier_copy(int fi, double value, netlist_time t, bool jump) {
  frontier_link &f = frontiers[fi];
  if (jump) [[unlikely]]
    sync_for_jump(f.elem_group, t);
  f.hold.set(value, t, jump);
  groups[f.elem_group].el[f.elem_index].p[1] = value;
  if (jump) [[unlikely]]
    mark_jumped(f.elem_group, jump_cause::frontier);
}

// After a solution of group gi at t: functions and frontier copies it feeds, callbacks
// (where the group holds a callback's node: a function output a callback watches is checked
// where it changes, in change_fixed, and a frontier copy moves no node voltage).
// jump: the solution jumped (an input changed at once), so consumers first catch up.
// tested: the functions (bits by position in the group's list) whose last evaluation was
// the error test's at this solution (group::afuncs_tested), taken as they are.
void engine_impl::emit(int gi, netlist_time t, bool jump, std::uint64_t tested) {
  if (depth > 16) return;  // a lagged cycle: the rest waits for the next step
  ++depth;
  group &g = groups[gi];
  netlist_time saved = now;
  now = t;
  // A value that did not move is still recorded, so consumers stop extrapolating along the
  // slope it had before.
  for (std::size_t k = 0; k < g.afuncs.size(); ++k) {
    const int ai = g.afuncs[k];
    double nv;
    if (k < 64 && (tested >> k & 1)) nv = afuncs[ai].memo_v;
    else eval_afunc(afuncs[ai], nv);
    const double old = v[afuncs[ai].out_node];
    if (moved(nv, old)) {
      passed_jump |= jump && big_jump(nv, old);
      set_afunc_output(ai, nv, t, jump && big_jump(nv, old), g.observed);
    } else {
      afuncs[ai].hold.set(old, t, false);
      keep_consumers(ai, t);
    }
  }
  for (int fi : g.frontier_src) {
    frontier_link &f = frontiers[fi];
    if (f.elem_group < 0) continue;
    double nv = v[f.in_node] - v[f.g_node];
    const double old = f.hold.latest();
    if (moved(nv, old)) {
      passed_jump |= jump && big_jump(nv, old);
      set_frontier_copy(fi, nv, t, jump && big_jump(nv, old));
    } else {
      f.hold.set(old, t, false);
    }
  }
  now = saved;
  if (g.observed) check_callbacks(t);
  --depth;
}

// Before a jump of fixed node `node` at t: every stamping group brought up to t with the
// old value, and those that take it as a continuous change (bits by position; defers_jump).
// For a jump of function ai (before its hold takes the new value), a group that takes it so
// while still behind t is not brought there: it reads the function through the hold at its
// steps' ends, and the step over t weighs the value before the jump in by the share of the
// step before t (extrapolate_held), so the charge the input moves stays that of the edge at
// its time.
std::uint64_t engine_impl::sync_stampers(int node, netlist_time t, int ai) {
  const std::vector<int> &stampers = fixed_groups[node];
  std::uint64_t deferred = 0;
  for (std::size_t k = 0; k < stampers.size(); ++k) {
    group &g = groups[stampers[k]];
    if (ai >= 0 && k < 64 && !g.edge_pending() && g.t_last < t && !g.on_demand && defers_jump(g, node)) {
      deferred |= std::uint64_t{1} << k;
      g.edge_ai = ai;
      g.edge_t = t;
      g.edge_old = afuncs[ai].hold.at(t);
      continue;
    }
    sync_for_jump(stampers[k], t);
    if (k < 64 && defers_jump(g, node)) deferred |= std::uint64_t{1} << k;
  }
  return deferred;
}

// A fixed node takes a new value at t: the groups stamping on it, functions and detectors
// reading it follow. A jump first brings the stamping groups up to t with the old value.
void engine_impl::change_fixed(int node, double value, netlist_time t, bool jump, const std::uint64_t *synced) {
  const std::vector<int> &stampers = fixed_groups[node];
  std::uint64_t deferred = 0;  // the stamping groups (bits by position) that take it as a continuous change
  if (jump) deferred = synced ? *synced : sync_stampers(node, t);
  v[node] = value;
  for (int di : span_dets[node]) {
    double on, off;
    det_read(dets[di], nullptr, on, off);
  }
  if (node_flags[node] & k_node_watched) record_probes_node(node, t);
  if (jump)
    for (std::size_t k = 0; k < stampers.size(); ++k) {
      if (k < 64 && (deferred >> k & 1)) {
        ++st.deferred_jumps;
        if (profiling) ++prof[stampers[k]].deferred;
      } else {
        mark_jumped(stampers[k], jump_cause::fixed, node);
      }
    }
  netlist_time saved = now;
  now = t;
  if (depth <= 16) {
    ++depth;
    for (int ai : fixed_afuncs[node]) {
      double nv;
      eval_afunc(afuncs[ai], nv);
      if (moved(nv, v[afuncs[ai].out_node])) {
        set_afunc_output(ai, nv, t, jump, true);
      } else {
        afuncs[ai].hold.set(v[afuncs[ai].out_node], t, jump);
        if (!jump) keep_consumers(ai, t);
      }
    }
    --depth;
  }
  now = saved;
  if (!fixed_dets[node].empty()) det_fixed(node, t);
  check_callbacks(t);
}

// A continuous input of group gi changed at t: it steps at t (keeping its step length).
void engine_impl::force(int gi, netlist_time t) {
  group &g = groups[gi];
  if (g.t_last < t) {
    if (t < g.t_next || (t == g.t_next && !g.next_forced)) schedule(gi, t, true);
  } else {
    // Already past t: the new value enters at its present time.
    group &gg = groups[gi];
    if (profiling) ++prof[gi].late_settles;
    demand_inputs(gg, gg.t_last);
    double alpha[3] = {1, 1, 0};
    solve_group(gg, 1e-10, alpha, true);
    gg.x1 = gg.x;
    for (std::size_t i = 0; i < gg.nodes.size(); ++i) v[gg.nodes[i]] = gg.x[i];
    det_settle_group(gi, gg.t_last);
    emit(gi, gg.t_last, false);
  }
}

// Group gi settles at the present time (in flush) and restarts its steps: an input jumped.
void engine_impl::mark_jumped(int gi, jump_cause why, int node) {
  if (profiling) ++prof[gi].jumps[static_cast<int>(why)];
  group &g = groups[gi];
  g.jump_node = g.jumped || node < 0 ? -2 : node;
  const bool from_timer = fired_timer >= 0 && now >= fired_at && now - fired_at <= k_timer_window;
  g.jump_timer = from_timer ? fired_timer : -1;
  g.jump_delay = from_timer ? now - fired_at : 0;
  if (g.jumped) return;
  g.jumped = true;
  jumped_list.push_back(gi);
}

// Evaluates the logic devices woken at t and settles the groups whose inputs jumped at t,
// until nothing more happens at t.
void engine_impl::flush_pending(netlist_time t) {
  netlist_time saved = now;
  now = t;
  while (!dirty_list.empty() || !jumped_list.empty()) {
    while (!dirty_list.empty()) {
      int ld = dirty_list.back();
      dirty_list.pop_back();
      ldevs[ld].dirty = false;
      evaluate(ld, t);
    }
    if (!jumped_list.empty()) {
      int gi = jumped_list.back();
      jumped_list.pop_back();
      group &g = groups[gi];
      g.jumped = false;
      const bool keep = dynamic_ts && g.history >= 3 && g.h1 > 0;
      if (keep) g.x_jump = g.x1;
      passed_jump = false;
      settle_group(gi, t);
      g.jump_kink = HUGE_VALF;
      const bool kept = keep && keep_history(gi);
      if (!kept) discontinuity(gi);
      note_jump(g, kept);
    }
  }
  now = saved;
}

// After the settle of a jump at the group's present time: whether the steps can go on
// from the history as it was. The capacitor voltages are continuous across the jump, but
// their slopes change; a BDF2 step across that kink errs by about a third of the change of
// slope times the step. Where that stays under half the step tolerance on every capacitor
// (an input that hardly reaches the group's storage: a noise edge behind a closed gate, a
// clock into an amplifier that is switched off), the history is kept, with the jump of each
// node carried into its earlier points, and the scheduled step stands. Where it stays under
// half the tolerance only for a shorter step, no shorter than a restart's first, the history
// is kept too and the next step shortened to that (unless it serves a forced time): a noise
// edge every 50 to 150 us no longer restarts a group that was about to take 20 us steps
// anyway. Otherwise the group restarts. (The settle is a backward-Euler solve of one tick,
// so a capacitor's voltage in it has moved by one tick of its new slope.) A group still
// growing back from an earlier restart keeps its history the same way once it has three
// points.
bool engine_impl::keep_history(int gi) {
  group &g = groups[gi];
  // A jump passed on to a function or frontier copy restarts this group too: its consumers
  // restart, and they read this group's values at its own steps (a loop through functions
  // drifts if the group it runs through keeps long steps across the jump).
  if (passed_jump) return false;
  const double h = ticks_to_seconds(g.h_next), tick = ticks_to_seconds(1);
  double worst = 0;  // the largest kink error over half the tolerance
  // An amplifier's compensation capacitor counts only while the amplifier slews (its input
  // stage saturated after the settle: |tanh argument| > 1): then its output moves at the
  // slew rate for real. Otherwise its kink is the settling of a closed loop far faster than
  // the step, which the step damps; taken raw here (the step's own error estimates are
  // filtered), it vetoed the history of every group an edge reached through an amplifier.
  for (std::size_t k = 0; k < g.cap_el.size(); ++k) {
    const element &e = g.el[g.cap_el[k]];
    if (g.cap_amp[k] >= 0 && std::fabs(opamp_arg(g, g.cap_amp[k])) <= 1) continue;
    const double vc = across(e, g.x);
    // The slope before the jump: of the parabola through the last three points.
    const double h2 = g.h2 > 0 ? g.h2 : g.h1;
    const double d1 = (e.s[0] - e.s[1]) / g.h1, d2 = (e.s[1] - e.s[2]) / h2;
    const double kink = std::fabs((vc - e.s[0]) / tick - (d1 + g.h1 * (d1 - d2) / (g.h1 + h2)));
    worst = std::max(worst, kink * h / 3 / (0.5 * (1e-4 + 1e-4 * std::fabs(e.s[0]))));
    // The worst so far already restarts the group (the length below only shrinks as it grows).
    if (worst > 1 && (g.next_forced || static_cast<netlist_time>(static_cast<double>(g.h_next) / worst) < restart_floor()))
      return false;
  }
  g.jump_kink = static_cast<float>(worst);
  netlist_time h_keep = g.h_next;
  if (worst > 1) {  // the next step shortened to keep the kink's error in bounds
    h_keep = static_cast<netlist_time>(static_cast<double>(g.h_next) / worst);
    if (h_keep < restart_floor() || g.next_forced) return false;
  }
  for (std::size_t i = 0; i < g.nodes.size(); ++i) {
    const double d = g.x[i] - g.x_jump[i];
    g.x2[i] += d;
    g.x3[i] += d;
  }
  if (h_keep < g.h_next) {
    g.h_next = h_keep;
    if (g.t_next > g.t_last + h_keep) schedule(gi, g.t_last + std::max(crossing_limit(gi, h_keep, g.aimed), k_min_ticks), false);
  }
  if (profiling) ++prof[gi].kept;
  g.kept_jump = true;
  return true;
}

// A jump of a fixed input whose last k_defer_streak settled jumps into group g were all kept,
// the last with a kink under k_defer_kink (keep_history's measure: the kink's error over the
// next step, in halves of the step tolerance), is taken as a continuous change: the group is
// neither settled nor tested, and keeps its history, as across a kept jump, whose error over
// the next step is the kink's measure (under a quarter of the tolerance). A function's jump
// does not bring such a group to its time either: the step over it takes the old value for
// its share of the step before the jump (sync_stampers); any other input's jump brings the
// group there with the old value first. (Left at its last point to take the new value from
// there, the group met every edge up to a step early, and a square's edges moved by
// different amounts stood biased: a 1 kHz square through 1 Mohm onto 10 uF lost as much of
// its mean as if it were not there.) A noise edge into Space Fury's CA3080 stage
// (through 100 kohm onto a capacitor that holds the junction) kinks its capacitors by two
// to three tenths of the tolerance over a step, 10 000 times a second, and each settle
// cost about half a step. Every k_defer_settle-th such jump settles and is tested again,
// and a step rejected for its error makes the next one do so: the kink scales with the
// state around it (the stage's gain). Groups with detectors settle every jump (a crossing
// at the jump is found there).
constexpr std::uint8_t k_defer_streak = 4, k_defer_settle = 8;
constexpr float k_defer_kink = 0.5F;

bool engine_impl::defers_jump(group &g, int node) {
  if (g.defer_node != node || g.defer_streak < k_defer_streak || !(g.jump_kink <= k_defer_kink) || g.restart || g.jumped || g.history < 3 ||
      !g.dets.empty())
    return false;
  return ++g.defer_count < k_defer_settle;
}

// After a jump's settle: the run of kept jumps of one fixed input alone (a jump with another
// at the same time, or of another kind, ends it).
void engine_impl::note_jump(group &g, bool kept) {
  if (!kept || g.jump_node < 0) g.defer_streak = 0;
  else if (g.jump_node == g.defer_node) g.defer_streak = static_cast<std::uint8_t>(std::min(g.defer_streak + 1, 255));
  else g.defer_streak = 1;
  g.defer_node = g.defer_streak > 0 ? g.jump_node : -1;
  g.defer_count = 0;
  g.jump_node = -1;
}

}  // namespace netlist::VLD_ENGINE_NS
