// The logic side at run time: signals and their fan-out, outputs with inertial delay and
// their way into the circuit (digital nets with wired-AND open collectors, D/A levels from
// the driving device's rails, trivial fixed nets, switched conductances), the behaviour of
// every logic device (gates, 7474, 4024, 74123, 555 latch, 4066, clocks, VARCLOCK, MM5837,
// the Gaussian noise source), and their reset states.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "netlist/analog/engine_impl.h"
#include "netlist/plib/pfmt.h"
#include "netlist/runtime/nl_logs.h"
#include "netlist/setup/errors.h"

namespace netlist::inline VLD_ENGINE_NS {

namespace {

constexpr std::uint32_t k_mm5837_mask = 0x1FFFF;  // 17 stages

std::uint32_t mm5837_shift(std::uint32_t r) {
  const std::uint32_t fb = ((r >> 13) ^ (r >> 16)) & 1;  // stage 14 XOR stage 17
  return ((r << 1) | fb) & k_mm5837_mask;
}

// Shifts from register r until the output (stage 17) changes: a shift that leaves the
// output as it was changes nothing outside the register, so it needs no event. Runs of
// equal bits are at most 17 long; about half the shifts are skipped.
std::uint32_t mm5837_shifts_to_change(std::uint32_t r) {
  const std::uint32_t out = (r >> 16) & 1;
  std::uint32_t k = 0;
  do {
    r = mm5837_shift(r);
    ++k;
  } while (((r >> 16) & 1) == out && k < 32);
  return k;
}

}  // namespace

void engine_impl::set_signal(int s, std::uint8_t value, netlist_time t) {
  lsignal &S = sigs[s];
  if (S.value == value) return;
  if (S.changed != t) {
    S.prev = S.value;
    S.changed = t;
  }
  S.value = value;
  ++settle_changes;
  if (S.watched && !settling) watch_signal(s, t);
  for (int f = S.fan_begin; f < S.fan_end; ++f) {
    ldevice &L = ldevs[fan[f]];
    if (!L.dirty) {
      L.dirty = true;
      dirty_list.push_back(fan[f]);
    }
  }
}

void engine_impl::watch_signal(int s, netlist_time t) {
  for (const sig_watch &w : sig_watch_list) {
    if (w.signal != s) continue;
    if (w.w) w.w->push(t, sigs[s].value);
    if (w.probe) w.probe->push_back({t, static_cast<double>(sigs[s].value)});
  }
}

std::uint8_t engine_impl::digital_net_value(const lsignal &s) const {
  if (s.drv_begin == s.drv_end) return 0;
  for (int k = s.drv_begin; k < s.drv_end; ++k)
    if (!outs[drivers[k]].cur) return 0;  // wired AND: one low output pulls the net low
  return 1;
}

void engine_impl::element_level(int gi, int ei, const logic_family &f, bool level) {
  ++groups[gi].lin_version;
  element &e = groups[gi].el[ei];
  double oc = e.p[2];
  proxy_params(f, level, e.p);
  e.p[2] = oc;
}

// Requests the value v for output o at time t; it takes effect after the output's delay
// unless the device asks for the present value again before then (inertial delay). While
// settling at t = 0 the change waits for logic_settle, which applies pending changes one at
// a time.
void engine_impl::set_output(int o, std::uint8_t value, netlist_time t) {
  loutput &O = outs[o];
  if (O.has_pend) {
    if (value == O.pend) return;
    O.has_pend = false;  // back to the present value: the pending change is dropped
    ++O.version;
    return;
  }
  if (value == O.cur) return;
  O.pend = value;
  O.has_pend = true;
  O.pend_t = t + O.delay;
  ++O.version;
  if (O.delay == 0) apply_output(o, t);
  else if (!settling) push(O.pend_t, 0, 0, evk::output, o, O.version);
}

// The pending value of output o becomes its value at t and reaches the circuit.
bool engine_impl::apply_output(int o, netlist_time t) {
  loutput &O = outs[o];
  const bool changed = O.cur != O.pend;
  O.cur = O.pend;
  O.has_pend = false;
  ++O.version;
  if (!changed) return true;
  ++settle_changes;
  ldevs[O.ldev].last_event = t;
  const pdevice &d = nl->devices[ldevs[O.ldev].dev];
  switch (O.kind) {
    case outk::digital: set_signal(O.signal, digital_net_value(sigs[O.signal]), t); break;
    case outk::da:
    case outk::sw: {
      if (!settling) sync_for_jump(O.group, t);
      if (O.kind == outk::da) element_level(O.group, O.elem, d.family, O.cur != 0);
      else {
        groups[O.group].el[O.elem].p[0] = O.cur ? O.g_on : O.g_off;
        ++groups[O.group].lin_version;
      }
      if (!settling) mark_jumped(O.group, O.kind == outk::da ? jump_cause::da : jump_cause::sw);
      break;
    }
    case outk::trivial: {
      double nv = v[O.cur ? O.hi : O.lo] + O.lvl_off[O.cur];
      if (settling) v[O.net] = nv;
      else change_fixed(O.net, nv, t, true);
      break;
    }
    case outk::none: break;
  }
  return true;
}

double engine_impl::noise_sample(noise_state &n) {
  if (n.has_spare) {
    n.has_spare = false;
    return n.spare * n.sigma;
  }
  // Box-Muller on two uniforms in (0, 1): the same numbers on every standard library.
  const double u1 = (static_cast<double>(n.rng()) + 0.5) / 4294967296.0;
  const double u2 = (static_cast<double>(n.rng()) + 0.5) / 4294967296.0;
  const double r = std::sqrt(-2.0 * std::log(u1));
  n.spare = r * std::sin(2.0 * std::numbers::pi * u2);
  n.has_spare = true;
  return r * std::cos(2.0 * std::numbers::pi * u2) * n.sigma;
}

void engine_impl::evaluate(int ld, netlist_time t) {
  ldevice &L = ldevs[ld];
  L.last_event = std::max(L.last_event, t);
  const int *in = ins.data() + L.in_begin;
  const int *out = outs_idx.data() + L.out_begin;
  auto val = [&](int k) -> std::uint8_t { return in[k] >= 0 ? sigs[in[k]].value : 0; };
  // The value an input held before the changes of this tick (edge-sampled inputs).
  auto before = [&](int k) -> std::uint8_t {
    if (in[k] < 0) return 0;
    const lsignal &s = sigs[in[k]];
    return s.changed == t ? s.prev : s.value;
  };
  auto rose = [&](int k) { return !settling && in[k] >= 0 && sigs[in[k]].changed == t && sigs[in[k]].value && !sigs[in[k]].prev; };
  auto fell = [&](int k) { return !settling && in[k] >= 0 && sigs[in[k]].changed == t && !sigs[in[k]].value && sigs[in[k]].prev; };
  switch (L.kind) {
    case dev_kind::gate: {
      const gate_fn fn = nl->devices[L.dev].type->gate;
      for (int u = 0; u < L.n_out; ++u) {
        std::uint8_t a = val(2 * u), b = in[2 * u + 1] >= 0 ? val(2 * u + 1) : 1;
        std::uint8_t y = 0;
        switch (fn) {
          case gate_fn::nand: y = !(a && b); break;
          case gate_fn::and_: y = a && b; break;
          case gate_fn::inv: y = !a; break;
          case gate_fn::buf: y = a; break;
          case gate_fn::none: break;
        }
        set_output(out[u], y, t);
      }
      break;
    }
    case dev_kind::dff7474:
      for (int u = 0; u < L.n_out / 2; ++u) {
        const int b = 4 * u;  // CLRQ, D, CLK, PREQ
        const bool clr = !val(b), pre = !val(b + 3);
        std::uint32_t &q = L.st[u];
        if (pre && !clr) q = 1;
        else if (clr && !pre) q = 0;
        else if (!clr && !pre && rose(b + 2)) q = before(b + 1);
        set_output(out[2 * u], (clr && pre) ? 1 : static_cast<std::uint8_t>(q), t);
        set_output(out[2 * u + 1], (clr && pre) ? 1 : static_cast<std::uint8_t>(!q), t);
      }
      break;
    case dev_kind::counter4024: {
      std::uint32_t &c = L.st[0];
      if (val(1)) c = 0;  // RST high clears and holds
      else if (fell(0)) c = (c + 1) & 0x7F;
      for (int i = 0; i < 7; ++i) set_output(out[i], (c >> i) & 1, t);
      break;
    }
    case dev_kind::mono74123:
      for (int h = 0; h < L.n_out / 3; ++h) {
        const int b = 5 * h;  // A, B, CLRQ, end of discharge (1 = above), end of pulse (1 = above)
        std::uint32_t &s = L.st[h];  // bit 0 pulse, bit 1 discharging, bit 2 trigger condition
        const bool cond = !val(b) && val(b + 1) && val(b + 2);
        const bool fire = cond && !(s & 4);
        s = cond ? (s | 4) : (s & ~4u);
        if (!val(b + 2)) s &= ~3u;  // CLRQ low ends the pulse at once
        else if (fire) s |= 3;
        if ((s & 2) && !val(b + 3)) s &= ~2u;          // discharged: the switch opens
        if ((s & 1) && !(s & 2) && val(b + 4)) s &= ~1u;  // timing voltage reached: the pulse ends
        set_output(out[3 * h], s & 1, t);
        set_output(out[3 * h + 1], !(s & 1), t);
        set_output(out[3 * h + 2], (s >> 1) & 1, t);
      }
      break;
    case dev_kind::ne555: {
      std::uint32_t &latch = L.st[0];
      latch = ne555_latch(val(0), val(1), val(2), latch);
      set_output(out[0], static_cast<std::uint8_t>(latch), t);
      set_output(out[1], static_cast<std::uint8_t>(!latch), t);
      break;
    }
    case dev_kind::cd4066: set_output(out[0], val(0), t); break;
    case dev_kind::sys_noise:
      if (rose(0) && L.elem_group >= 0) {
        element &e = groups[L.elem_group].el[L.elem_index];
        sync_for_jump(L.elem_group, t);
        e.p[1] = noise_sample(noise[L.aux]);
        mark_jumped(L.elem_group, jump_cause::noise);
      }
      break;
    case dev_kind::ttl_input: set_output(out[0], nl->param_value(L.dev, 0) != 0, t); break;
    case dev_kind::clock:
    case dev_kind::varclock:
    case dev_kind::mm5837:
      if (settling) set_output(out[0], static_cast<std::uint8_t>(L.kind == dev_kind::mm5837 ? (L.st[0] >> 16) & 1 : L.st[0]), t);
      break;
    default: break;
  }
}

void engine_impl::schedule_timer(int ld, netlist_time t) {
  ldevice &L = ldevs[ld];
  ++L.timer_version;
  L.next_fire = t;
  push(t, 0, 0, evk::timer, ld, L.timer_version);
}

// A clock toggle or noise-register shift at t, and the next one.
void engine_impl::fire_timer(int ld, netlist_time t) {
  ldevice &L = ldevs[ld];
  L.last_event = t;
  fired_timer = ld;
  fired_at = t;
  const int o = outs_idx[L.out_begin];
  switch (L.kind) {
    case dev_kind::clock:
      L.st[0] ^= 1;
      set_output(o, static_cast<std::uint8_t>(L.st[0]), t);
      schedule_timer(ld, t + L.period);
      break;
    case dev_kind::varclock: {
      L.st[0] ^= 1;
      set_output(o, static_cast<std::uint8_t>(L.st[0]), t);
      for (std::size_t i = 0; i < L.analog_in.size(); ++i) L.inbuf[i] = L.analog_in[i] >= 0 ? v[L.analog_in[i]] : 0.0;
      double s = nl->devices[L.dev].func.evaluate(L.inbuf.data(), ticks_to_seconds(t));
      if (std::isfinite(s)) {
        L.period = std::max<netlist_time>(1, seconds_to_ticks(s));
      } else if (!L.warned) {
        L.warned = true;
        mc->log(log_level::warning, plib::pfmt(msg::NONFINITE, nl->devices[L.dev].name));
      }
      schedule_timer(ld, t + std::max<netlist_time>(1, L.period));
      break;
    }
    case dev_kind::mm5837: {
      // st[0]: the register, st[1]: the shifts this event stands for (the output changes at
      // the last of them).
      std::uint32_t &r = L.st[0];
      for (std::uint32_t k = 0; k < L.st[1]; ++k) r = mm5837_shift(r);
      set_output(o, static_cast<std::uint8_t>((r >> 16) & 1), t);
      L.st[1] = mm5837_shifts_to_change(r);
      schedule_timer(ld, t + L.period * L.st[1]);
      break;
    }
    default: break;
  }
}

// Reset states: every signal and output low, registers and latches cleared, the noise
// register all ones, noise generators reseeded, pending changes dropped.
void engine_impl::logic_reset() {
  for (auto &s : sigs) {
    s.value = s.prev = 0;
    s.changed = -1;
  }
  for (auto &o : outs) {
    o.cur = o.pend = 0;
    o.has_pend = false;
    ++o.version;
    if (o.kind == outk::da) element_level(o.group, o.elem, nl->devices[ldevs[o.ldev].dev].family, false);
    if (o.kind == outk::sw) {
      groups[o.group].el[o.elem].p[0] = o.g_off;
      ++groups[o.group].lin_version;
    }
  }
  for (auto &L : ldevs) {
    std::fill(std::begin(L.st), std::end(L.st), 0u);
    L.dirty = false;
    L.last_event = -1;
    L.next_fire = -1;
    ++L.timer_version;
    L.warned = false;
    if (L.kind == dev_kind::mm5837) L.st[0] = k_mm5837_mask;
    if (L.kind == dev_kind::sys_noise) {
      noise_state &n = noise[L.aux];
      n.rng.seed(n.seed);
      n.has_spare = false;
      if (L.elem_group >= 0) groups[L.elem_group].el[L.elem_index].p[1] = 0.0;
    }
  }
  for (auto &d : dets) {
    d.state = 0;
    d.f_last = d.f_prev = d.h_last = 0;
  }
  dirty_list.clear();
  jumped_list.clear();
  for (auto &g : groups) g.jumped = false;
}

// One pass of zero-delay logic at t = 0. Every device is evaluated, then the pending output
// changes are applied one at a time: each change re-solves the group it drives (capacitors
// held as in the settle) and re-reads that group's detectors before any other change is
// applied, so a device whose inputs moved meanwhile cancels its own pending change. Applying
// them all at once would flip every member of a loop through analog nets together: a
// one-shot of two CMOS gates and a capacitor (a NAND, an inverter, the capacitor from the
// inverter's output back to the NAND) then alternates between two states that are both
// inconsistent, pass after pass, and after the settle its two gates keep toggling each other
// every gate delay forever. One change at a time reaches one of the loop's stable states.
void engine_impl::logic_settle() {
  for (std::size_t ld = 0; ld < ldevs.size(); ++ld) evaluate(static_cast<int>(ld), 0);
  const std::size_t n = outs.size();
  // A ring with an odd number of inversions has no stable state: stop after a while and
  // leave the rest to the settle's passes.
  std::size_t budget = 64 * (n + 1), next = 0;
  for (;;) {
    while (!dirty_list.empty()) {
      const int ld = dirty_list.back();
      dirty_list.pop_back();
      ldevs[ld].dirty = false;
      evaluate(ld, 0);
    }
    std::size_t k = 0;
    while (k < n && !outs[(next + k) % n].has_pend) ++k;
    if (k == n) break;
    const int o = static_cast<int>((next + k) % n);
    next = (next + k + 1) % n;
    apply_output(o, 0);
    if (budget-- == 0) {
      for (std::size_t i = 0; i < n; ++i)
        if (outs[i].has_pend) apply_output(static_cast<int>(i), 0);
      break;
    }
    settle_follow(o);
  }
  for (int ld : dirty_list) ldevs[ld].dirty = false;
  dirty_list.clear();
}

// While settling: the group or fixed net that output o drives follows its new level at once,
// and the detectors reading it take their values (from the middle of their thresholds, as
// the settle reads every detector).
void engine_impl::settle_follow(int o) {
  const loutput &O = outs[o];
  auto read = [&](detector &d) {
    double on, off;
    const double f = det_read(d, nullptr, on, off);
    d.f_last = d.f_prev = f;
    d.state = f >= (on + off) / 2 ? 1 : 0;
    set_signal(d.signal, d.state, 0);
  };
  if (O.kind == outk::da || O.kind == outk::sw) {
    group &g = groups[O.group];
    double alpha[3] = {1, 1, 0};
    solve_group(g, 1e-10, alpha, true);
    g.x1 = g.x;
    for (std::size_t i = 0; i < g.nodes.size(); ++i) v[g.nodes[i]] = g.x[i];
    for (int di : g.dets) read(dets[di]);
  } else if (O.kind == outk::trivial) {
    for (int di : fixed_dets[O.net]) read(dets[di]);
  }
}

// After the settle at t = 0: inputs start from their settled values without edges, and the
// clocks, VARCLOCKs and noise registers take their first steps.
void engine_impl::logic_start() {
  for (auto &s : sigs) {
    s.prev = s.value;
    s.changed = -1;
  }
  for (std::size_t ld = 0; ld < ldevs.size(); ++ld) {
    ldevice &L = ldevs[ld];
    L.last_event = -1;
    switch (L.kind) {
      case dev_kind::clock: schedule_timer(static_cast<int>(ld), L.period); break;
      case dev_kind::mm5837:
        L.st[1] = mm5837_shifts_to_change(L.st[0]);
        schedule_timer(static_cast<int>(ld), L.period * L.st[1]);
        break;
      case dev_kind::varclock: {
        for (std::size_t i = 0; i < L.analog_in.size(); ++i) L.inbuf[i] = L.analog_in[i] >= 0 ? v[L.analog_in[i]] : 0.0;
        double s = nl->devices[L.dev].func.evaluate(L.inbuf.data(), 0.0);
        L.period = std::isfinite(s) ? std::max<netlist_time>(1, seconds_to_ticks(s)) : 1;
        schedule_timer(static_cast<int>(ld), L.period);
        break;
      }
      default: break;
    }
  }
}

}  // namespace netlist::VLD_ENGINE_NS
