// Building the logic side: one logic device per gate package, flip-flop, counter,
// one-shot, timer, clock, noise generator and analog switch; the signal every logic input
// reads (a digital net, or an A/D detector at the receiving device's thresholds when the
// net is analog or fixed); every output's way into the circuit (a digital net, a D/A
// Norton in an analog group, a trivial fixed net, or a switched conductance); the
// comparators of the 555 and the 74123 with the nets they join into one group; fan-out
// lists; and per group the influence sets the crossing rule checks.
#include <algorithm>
#include <cmath>

#include "netlist/analog/engine_impl.h"

namespace netlist::inline VLD_ENGINE_NS {

namespace {

constexpr netlist_time k_ttl_input_delay = 10;   // 1 ns
constexpr netlist_time k_ttl_gate_delay = 100;   // 10 ns
constexpr netlist_time k_ttl_ff_delay = 200;     // 20 ns (7474, 74123)
constexpr netlist_time k_cmos_gate_delay = 600;  // 60 ns (4011, 4069, 4066 control)
constexpr netlist_time k_counter_delay = 1000;   // 100 ns (4024, all outputs together)
constexpr netlist_time k_timer_delay = 1000;     // 100 ns (555 latch to OUT and DISCH)
constexpr double k_cmp_hyst = 1e-3;              // 555 and 74123 comparators
// 555 discharge switch on: the transistor saturates near 0.05 V at the 5 mA of a 1 kOhm
// charge resistor on 5 V (data sheets give 0.06-0.15 V at 5-8 mA), so the astable keeps
// within 1.5 % of 1/(ln 2 (R1 + 2 R2) C) even with the smallest charge resistors.
constexpr double k_disch_on = 10.0;

std::uint32_t fnv1a(const std::string &s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

}  // namespace

void engine_impl::build_logic(std::vector<element> &pending, std::vector<std::pair<int, int>> &joins,
                              std::vector<int> &pending_out) {
  dev_ldev.assign(nl->devices.size(), -1);
  net_signal.assign(n_nets, -1);
  std::vector<std::vector<int>> drv_lists;  // per signal: driving outputs
  auto new_signal = [&]() {
    sigs.emplace_back();
    drv_lists.emplace_back();
    return static_cast<int>(sigs.size()) - 1;
  };
  auto net_sig = [&](int net) {
    if (net_signal[net] < 0) {
      net_signal[net] = new_signal();
      sigs[net_signal[net]].net = net;
    }
    return net_signal[net];
  };
  auto add_det = [&](detector d) {
    d.signal = new_signal();
    dets.push_back(d);
    return d.signal;
  };
  // The signal a logic input terminal reads.
  auto input_sig = [&](int dev, int term) {
    int net = nl->terms[term].net;
    if (net < 0) return new_signal();
    if (nl->nets[net].cls == net_class::digital) return net_sig(net);
    const pdevice &d = nl->devices[dev];
    detector dt;
    int hi, lo;
    auto [hp, lp] = supply_pins(*d.type);
    proxy_rails(dev, hi, lo);
    dt.node[0] = net;
    dt.node[1] = lo;
    dt.node[2] = hp >= 0 ? hi : -1;
    dt.node[3] = hp >= 0 ? lo : -1;
    if (lp < 0) dt.node[1] = nl->gnd_net;
    dt.fixed_span = 5.0;  // devices without supply pins read TTL levels on 5 V
    dt.frac_on = d.family.ivh;
    dt.frac_off = d.family.ivl;
    return add_det(dt);
  };
  auto add_out = [&](int ld, netlist_time delay) {
    outs.emplace_back();
    pending_out.push_back(-1);
    loutput &o = outs.back();
    o.ldev = ld;
    o.delay = delay;
    return static_cast<int>(outs.size()) - 1;
  };
  // An output on a terminal: digital net, D/A Norton, trivial net or inert.
  auto term_out = [&](int ld, int dev, int term, netlist_time delay) {
    int o = add_out(ld, delay);
    int net = nl->terms[term].net;
    if (net < 0) return o;
    const pnet &n = nl->nets[net];
    const pdevice &d = nl->devices[dev];
    bool oc = nl->terms[term].kind == pin_kind::OC;
    if (n.cls == net_class::digital) {
      outs[o].kind = outk::digital;
      outs[o].signal = net_sig(net);
      drv_lists[outs[o].signal].push_back(o);
    } else if (n.trivial) {
      outs[o].kind = outk::trivial;
      outs[o].net = net;
      proxy_rails(dev, outs[o].hi, outs[o].lo);
      outs[o].lvl_off[0] = d.family.ovl;
      outs[o].lvl_off[1] = -d.family.ovh;
    } else if (n.cls == net_class::analog) {
      int hi, lo;
      proxy_rails(dev, hi, lo);
      element e = make_element(ek::norton, dev, {net, hi, lo});
      proxy_params(d.family, false, e.p);
      e.p[2] = oc ? 1.0 : 0.0;
      pending_out[o] = static_cast<int>(pending.size());
      pending.push_back(e);
      outs[o].kind = outk::da;
    }
    return o;
  };
  // A switched conductance between two nets.
  auto switch_out = [&](int ld, int dev, int na, int nb, double g_on, double g_off, netlist_time delay) {
    int o = add_out(ld, delay);
    outs[o].kind = outk::sw;
    outs[o].g_on = g_on;
    outs[o].g_off = g_off;
    pending_out[o] = static_cast<int>(pending.size());
    pending.push_back(make_element(ek::cond, dev, {na, nb}, {g_off}));
    return o;
  };
  auto cond = [&](int dev, int a, int b, double g) { pending.push_back(make_element(ek::cond, dev, {a, b}, {g})); };

  std::vector<int> ins_tmp, outs_tmp;
  for (std::size_t di = 0; di < nl->devices.size(); ++di) {
    const pdevice &d = nl->devices[di];
    const int dv = static_cast<int>(di);
    const dev_kind k = d.type->kind;
    bool logic = k == dev_kind::ttl_input || k == dev_kind::clock || k == dev_kind::varclock || k == dev_kind::gate ||
                 k == dev_kind::dff7474 || k == dev_kind::counter4024 || k == dev_kind::mono74123 ||
                 k == dev_kind::ne555 || k == dev_kind::mm5837 || k == dev_kind::sys_noise || k == dev_kind::cd4066;
    if (!logic) continue;
    const int ld = static_cast<int>(ldevs.size());
    dev_ldev[di] = ld;
    ldevs.emplace_back();
    ldevs.back().kind = k;
    ldevs.back().dev = dv;
    ldevice &L = ldevs.back();
    ins_tmp.clear();
    outs_tmp.clear();
    auto T = [&](int pin) { return d.term(d.n_inputs + pin); };
    auto N = [&](int pin) { return net_node(T(pin)); };
    L.det_begin = static_cast<int>(dets.size());
    switch (k) {
      case dev_kind::ttl_input:
        L.delay = k_ttl_input_delay;
        outs_tmp.push_back(term_out(ld, dv, T(0), L.delay));
        break;
      case dev_kind::clock:
        L.period = std::max<netlist_time>(1, seconds_to_ticks(1.0 / (2.0 * nl->param_value(dv, 0))));
        outs_tmp.push_back(term_out(ld, dv, T(0), 0));
        break;
      case dev_kind::varclock:
        for (int i = 0; i < d.n_inputs; ++i) L.analog_in.push_back(net_node(d.term(i)));
        L.inbuf.assign(d.n_inputs, 0.0);
        outs_tmp.push_back(term_out(ld, dv, T(0), 0));
        break;
      case dev_kind::gate: {
        bool ttl = !d.family.cmos;
        L.delay = ttl ? k_ttl_gate_delay : k_cmos_gate_delay;
        for (const auto &u : d.type->units) {
          ins_tmp.push_back(input_sig(dv, T(u[0])));
          ins_tmp.push_back(u[1] >= 0 ? input_sig(dv, T(u[1])) : -1);
          outs_tmp.push_back(term_out(ld, dv, T(u[2]), L.delay));
        }
        break;
      }
      case dev_kind::dff7474:
        L.delay = k_ttl_ff_delay;
        for (const auto &u : d.type->units) {
          for (int i = 0; i < 4; ++i) ins_tmp.push_back(input_sig(dv, T(u[i])));  // CLRQ, D, CLK, PREQ
          outs_tmp.push_back(term_out(ld, dv, T(u[4]), L.delay));               // Q
          outs_tmp.push_back(term_out(ld, dv, T(u[5]), L.delay));               // QQ
        }
        break;
      case dev_kind::counter4024: {
        L.delay = k_counter_delay;
        const auto &u = d.type->units[0];  // CLK, RST, Q1..Q7
        ins_tmp.push_back(input_sig(dv, T(u[0])));
        ins_tmp.push_back(input_sig(dv, T(u[1])));
        for (int i = 2; i < 9; ++i) outs_tmp.push_back(term_out(ld, dv, T(u[i]), L.delay));
        break;
      }
      case dev_kind::mono74123: {
        L.delay = k_ttl_ff_delay;
        const int vcc = N(d.type->vplus), gnd = N(d.type->vminus);
        for (const auto &u : d.type->units) {  // A, B, CLRQ, QQ, Q, C, RC
          const int c = N(u[5]), rc = N(u[6]);
          for (int i = 0; i < 3; ++i) ins_tmp.push_back(input_sig(dv, T(u[i])));
          detector dd;  // end of discharge: V(RC) - V(C) below 0.05 V
          dd.node[0] = rc;
          dd.node[1] = c;
          dd.off = 0.05;
          dd.hyst = k_cmp_hyst;
          ins_tmp.push_back(add_det(dd));
          detector dp;  // end of pulse: V(RC) - V(C) above 0.2442 of the supply
          dp.node[0] = rc;
          dp.node[1] = c;
          dp.node[2] = vcc;
          dp.node[3] = gnd;
          dp.frac_on = dp.frac_off = 0.2442;
          dp.hyst = k_cmp_hyst;
          ins_tmp.push_back(add_det(dp));
          outs_tmp.push_back(term_out(ld, dv, T(u[4]), L.delay));  // Q
          outs_tmp.push_back(term_out(ld, dv, T(u[3]), L.delay));  // QQ
          outs_tmp.push_back(switch_out(ld, dv, rc, gnd, 1.0 / 10.0, 0.0, L.delay));
          cond(dv, c, gnd, 1.0);  // the C pin is tied to GND inside through 1 ohm
          joins.push_back({rc, c});
        }
        break;
      }
      case dev_kind::ne555: {
        L.delay = k_timer_delay;
        const int gnd = N(0), trig = N(1), out = N(2), reset = N(3), cont = N(4), thresh = N(5), disch = N(6),
                  vcc = N(7);
        const int ref = new_node();
        cond(dv, vcc, cont, 1.0 / 5000);
        cond(dv, cont, ref, 1.0 / 5000);
        cond(dv, ref, gnd, 1.0 / 5000);
        detector trg;  // trigger comparator: active while TRIG is below REF
        trg.node[0] = ref;
        trg.node[1] = trig;
        trg.hyst = k_cmp_hyst;
        ins_tmp.push_back(add_det(trg));
        detector thr;  // threshold comparator: active while THRESH is above CONT
        thr.node[0] = thresh;
        thr.node[1] = cont;
        thr.hyst = k_cmp_hyst;
        ins_tmp.push_back(add_det(thr));
        detector rst;  // reset: inactive while RESET is 0.7 V above GND
        rst.node[0] = reset;
        rst.node[1] = gnd;
        rst.off = 0.7;
        rst.hyst = k_cmp_hyst;
        ins_tmp.push_back(add_det(rst));
        for (int k = 0; k < 3; ++k) {
          dets[L.det_begin + k].latch = ld;
          dets[L.det_begin + k].latch_in = k;
        }
        outs_tmp.push_back(term_out(ld, dv, T(2), L.delay));
        outs_tmp.push_back(switch_out(ld, dv, disch, gnd, 1.0 / k_disch_on, k_gmin, L.delay));
        for (int n : {trig, out, reset, cont, thresh, disch}) joins.push_back({n, ref});
        break;
      }
      case dev_kind::mm5837:
        L.period = std::max<netlist_time>(1, seconds_to_ticks(1.0 / nl->param_value(dv, 0)));
        outs_tmp.push_back(term_out(ld, dv, T(d.type->find_pin("OUT")), 0));
        break;
      case dev_kind::sys_noise: {
        ins_tmp.push_back(input_sig(dv, T(0)));
        noise_state ns;
        ns.seed = fnv1a(d.name);
        ns.sigma = nl->param_value(dv, 0);
        L.aux = static_cast<int>(noise.size());
        noise.push_back(ns);
        // A voltage between 2 (+) and 1 through 1 ohm: a Norton level referred to pin 1.
        L.elem_index = static_cast<int>(pending.size());
        pending.push_back(make_element(ek::norton, dv, {N(2), N(1), N(1)}, {1.0, 0.0, 0.0, 0.0, 1.0}));
        break;
      }
      case dev_kind::cd4066:
        L.delay = k_cmos_gate_delay;
        ins_tmp.push_back(input_sig(dv, T(2)));
        outs_tmp.push_back(switch_out(ld, dv, N(0), N(1), 1.0 / std::max(nl->param_value(dv, 0), 1e-3),
                                      k_off_conductance, L.delay));
        break;
      default: break;
    }
    ldevice &L2 = ldevs[ld];  // (ldevs did not grow since L was taken)
    L2.in_begin = static_cast<int>(ins.size());
    L2.n_in = static_cast<int>(ins_tmp.size());
    ins.insert(ins.end(), ins_tmp.begin(), ins_tmp.end());
    L2.out_begin = static_cast<int>(outs_idx.size());
    L2.n_out = static_cast<int>(outs_tmp.size());
    outs_idx.insert(outs_idx.end(), outs_tmp.begin(), outs_tmp.end());
    L2.n_det = static_cast<int>(dets.size()) - L2.det_begin;
  }
  // Digital nets: their drivers; fan-out of every signal.
  std::vector<std::vector<int>> fan_lists(sigs.size());
  for (std::size_t ld = 0; ld < ldevs.size(); ++ld)
    for (int i = 0; i < ldevs[ld].n_in; ++i) {
      int s = ins[ldevs[ld].in_begin + i];
      if (s >= 0 && std::find(fan_lists[s].begin(), fan_lists[s].end(), static_cast<int>(ld)) == fan_lists[s].end())
        fan_lists[s].push_back(static_cast<int>(ld));
    }
  for (std::size_t s = 0; s < sigs.size(); ++s) {
    sigs[s].fan_begin = static_cast<int>(fan.size());
    fan.insert(fan.end(), fan_lists[s].begin(), fan_lists[s].end());
    sigs[s].fan_end = static_cast<int>(fan.size());
    sigs[s].drv_begin = static_cast<int>(drivers.size());
    drivers.insert(drivers.end(), drv_lists[s].begin(), drv_lists[s].end());
    sigs[s].drv_end = static_cast<int>(drivers.size());
  }
}

// After element placement: outputs and noise sources find their elements, detectors their
// groups and local indices; fixed nodes learn which detectors read them.
void engine_impl::finish_logic(const std::vector<std::pair<int, int>> &placed, const std::vector<int> &pending_out) {
  for (std::size_t o = 0; o < outs.size(); ++o) {
    if (pending_out[o] < 0) continue;
    auto [gi, ei] = placed[pending_out[o]];
    outs[o].group = gi;
    outs[o].elem = ei;
    if (gi < 0 && (outs[o].kind == outk::da || outs[o].kind == outk::sw)) outs[o].kind = outk::none;
  }
  for (auto &L : ldevs)
    if (L.kind == dev_kind::sys_noise && L.elem_index >= 0) {
      auto [gi, ei] = placed[L.elem_index];
      L.elem_group = gi;
      L.elem_index = ei;
    }
  span_dets.assign(v.size(), {});
  for (std::size_t di = 0; di < dets.size(); ++di) {
    detector &d = dets[di];
    d.group = -1;
    for (int i = 0; i < 2 && d.group < 0; ++i)
      if (d.node[i] >= 0 && node_group[d.node[i]] >= 0) d.group = node_group[d.node[i]];
    for (int i = 0; i < 4; ++i) d.loc[i] = (d.node[i] >= 0 && d.group >= 0 && node_group[d.node[i]] == d.group) ? node_loc[d.node[i]] : -1;
    if (d.group >= 0) groups[d.group].dets.push_back(static_cast<int>(di));
    // Thresholds following a fixed span or nodes that are read again when they change.
    d.span_kept = true;
    for (int i = 2; i < 4 && d.node[2] >= 0; ++i) {
      const int n = d.node[i];
      if (n < 0 || d.loc[i] >= 0) continue;
      if (node_group[n] >= 0) d.span_kept = false;  // another group's node
      else if (std::find(span_dets[n].begin(), span_dets[n].end(), static_cast<int>(di)) == span_dets[n].end())
        span_dets[n].push_back(static_cast<int>(di));
    }
    for (int i = 0; i < 2; ++i)
      if (d.node[i] >= 0 && node_group[d.node[i]] < 0 &&
          std::find(fixed_dets[d.node[i]].begin(), fixed_dets[d.node[i]].end(), static_cast<int>(di)) ==
              fixed_dets[d.node[i]].end())
        fixed_dets[d.node[i]].push_back(static_cast<int>(di));
  }
}

// For each group X: the groups and logic devices a crossing in X can reach through logic
// (detector -> signal -> devices -> outputs -> D/A levels, switches, trivial nets and the
// groups and detectors behind them). Functions and frontiers reading a group hold its
// latest solution, so they do not join the set: their consumers lag by design.
void engine_impl::build_influence() {
  const int ng = static_cast<int>(groups.size());
  std::vector<int> sig_dets(sigs.size(), -1);
  for (std::size_t di = 0; di < dets.size(); ++di) sig_dets[dets[di].signal] = static_cast<int>(di);
  std::vector<char> seen_g(ng), seen_d(ldevs.size()), seen_s(sigs.size());
  std::vector<int> queue_s;
  for (int gi = 0; gi < ng; ++gi) {
    std::fill(seen_g.begin(), seen_g.end(), 0);
    std::fill(seen_d.begin(), seen_d.end(), 0);
    std::fill(seen_s.begin(), seen_s.end(), 0);
    queue_s.clear();
    seen_g[gi] = 1;
    std::vector<int> gq = {gi};
    auto reach_group = [&](int g) {
      if (g >= 0 && !seen_g[g]) {
        seen_g[g] = 1;
        gq.push_back(g);
      }
    };
    auto reach_fixed = [&](int node) {
      for (int c : fixed_groups[node]) reach_group(c);
      for (int d : fixed_dets[node])
        if (!seen_s[dets[d].signal]) {
          seen_s[dets[d].signal] = 1;
          queue_s.push_back(dets[d].signal);
        }
      for (int a : fixed_afuncs[node])
        for (int c : fixed_groups[afuncs[a].out_node]) reach_group(c);
    };
    for (std::size_t qi = 0; qi < gq.size() || !queue_s.empty();) {
      if (qi < gq.size()) {
        for (int d : groups[gq[qi]].dets)
          if (!seen_s[dets[d].signal]) {
            seen_s[dets[d].signal] = 1;
            queue_s.push_back(dets[d].signal);
          }
        ++qi;
        continue;
      }
      int s = queue_s.back();
      queue_s.pop_back();
      for (int f = sigs[s].fan_begin; f < sigs[s].fan_end; ++f) {
        int ld = fan[f];
        if (seen_d[ld]) continue;
        seen_d[ld] = 1;
        const ldevice &L = ldevs[ld];
        reach_group(L.elem_group);
        for (int k = 0; k < L.n_out; ++k) {
          const loutput &o = outs[outs_idx[L.out_begin + k]];
          if (o.kind == outk::digital && !seen_s[o.signal]) {
            seen_s[o.signal] = 1;
            queue_s.push_back(o.signal);
          } else if (o.kind == outk::da || o.kind == outk::sw) {
            reach_group(o.group);
          } else if (o.kind == outk::trivial) {
            reach_fixed(o.net);
          }
        }
      }
    }
    group &g = groups[gi];
    for (int x = 0; x < ng; ++x)
      if (seen_g[x] && x != gi) g.infl_groups.push_back(x);
    for (std::size_t d = 0; d < ldevs.size(); ++d)
      if (seen_d[d]) g.infl_ldevs.push_back(static_cast<int>(d));
  }
}

}  // namespace netlist::VLD_ENGINE_NS
