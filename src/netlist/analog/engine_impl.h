// analog/engine_impl.h — the state of the transient engine, shared by its source files
// (build.cpp: elements, groups and orderings; solve.cpp: stamps, Newton, integration;
// step.cpp: group steps, detectors and crossings, coupling between groups; engine.cpp:
// reset, the event loop and the public calls; digital/logic.cpp: logic devices).
// Everything is allocated at build; the run loop only reads and writes these arrays.
// Not a public interface: include analog/engine.h outside the engine.
#pragma once
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "netlist/analog/engine.h"
#include "netlist/analog/engine_copy.h"
#include "netlist/analog/lu.h"
#include "netlist/prepare/prepare.h"
#include "netlist/runtime/event_queue.h"

namespace netlist {
class net_log_writer;
}

namespace netlist::inline VLD_ENGINE_NS {

// Local truncation error per step: 0.1 mV + 1e-4 of the value. At ten times more, the
// errors of the boards' long steps add up along a ramp: a 555 astable at 1 ms / 20 us
// steps ran 0.65 % fast against ngspice (0.2 % at this tolerance, for about 20 % more steps).
constexpr double k_lte_abs = 1e-4;
constexpr double k_lte_rel = 1e-4;
inline double lte_tol(double x) { return k_lte_abs + k_lte_rel * std::fabs(x); }
// The unknowns' share of the error test (filtered_ratio, solve.cpp): the largest of err and
// the ratios |y[i]| / lte_tol(x[i]), i < n, each a ratio the division gives. wide: eight at a
// time in 256-bit registers first (only where wide_ratio_available(), which the test
// takes): the same operations on more lanes, so the same result to the bit. y holds one
// entry past n (a group's err_y does), which a last odd unknown's pair load reads; x does not.
double unknowns_ratio(double err, const double *y, const double *x, std::size_t n, bool wide);
bool wide_ratio_available();
// The convergence pass of a Newton iteration (solve.cpp): the new iterate xn (n values) moves
// into x; false when one of its values is not finite; conv, when set, stays set only if every
// value moved by at most 1e-6 + 1e-3 of the larger of its old and new sizes. wide: four at a
// time in 256-bit registers first (only where wide_ratio_available()): the same comparisons.
bool take_iterate(double *x, const double *xn, int n, bool &conv, bool wide);
// The settle memory's match (solve.cpp, settle_start): whether the moves x - p and m1 - m0
// (n values each) agree at every unknown within 10 mV plus 0.5 % of the larger; wide: four at
// a time first (only where wide_ratio_available()), the same verdict.
bool moved_alike(const double *x, const double *p, const double *m0, const double *m1, std::size_t n, bool wide);

constexpr double k_vt = 1.380649e-23 * 300.15 / 1.602176634e-19;  // 0.025865 V at 27 °C
constexpr double k_gmin = 1e-12;
constexpr netlist_time k_min_ticks = 10;
// The longest step, as a multiple of the one before it, that takes BDF2 (a longer one takes
// backward Euler). Variable-step BDF2 stays zero-stable below 1 + sqrt(2); the step control
// grows a step at most twofold, and the steps that land on a group's next expected jump
// (onto_jump, step.cpp) may stretch to this.
constexpr double k_bdf2_ratio = 2.25;
constexpr double k_off_conductance = 1e-9;  // an open analog switch (1 GOhm)

// Terminal map of one stamping element: up to 6 nodes.
struct tmap {
  int k = 0;
  int node[6];   // node ids
  int loc[6];    // local unknown index or -1 (fixed)
  int slot[36];  // slot (i, j) or -1
};

// Element kinds. cond: conductance p[0] (switches change it); norton: a Thevenin level
// between node 0 and reference terminal p[4] (1 or 2) through 1/p[0], offset p[1]; an
// open-collector output (p[2]) at level 1 (p[3]) stamps nothing.
enum class ek : std::uint8_t { cond, cap, vccs, diode, bjt, mos, opamp, norton };

// Kinds stamped anew at every Newton iteration; the others stamp once per solve.
inline bool is_nonlinear(ek k) { return k == ek::diode || k == ek::bjt || k == ek::mos || k == ek::opamp; }

// Whether an element of kind k can stamp entry (i, j) of its terminals: only these get
// matrix slots (an entry no stamp writes would be a zero the LU carries and fills from).
inline bool stamps_entry(ek k, int i, int j) {
  switch (k) {
    case ek::vccs: return i >= 2 && j < 2;                 // output rows, input columns
    case ek::norton: return i == 0 || j == 0 || i == j;    // node and either rail
    case ek::bjt: return true;
    case ek::mos: return i != 1;                            // no gate current
    case ek::opamp:                                         // 0 +, 1 -, 2 out, 3 V+, 4 V-, 5 n
      if (i == 2) return j == 2 || j == 5;                  // output Norton from n
      if (i == 3 || i == 4) return j <= 1 || j == i || j == 5;  // input stage and clamp returns
      if (i == 5) return j != 2;                            // input stage and clamps
      return false;                                         // no input current
    default: return i < 2 && j < 2;                         // two-terminal elements
  }
}

// How a linear element stamps (compile_stamps): a resistor or capacitor with both
// terminals in its group, only terminal 0, only terminal 1; anything else through its kind.
enum class lin_case : std::uint8_t { cond_both, cond_0, cond_1, cap_both, cap_0, cap_1, other };

struct element {
  ek kind;
  tmap t;
  int dev = -1;       // prepared device
  double p[16] = {};  // parameters by kind
  double s[6] = {};   // state: capacitor histories (s[0..2]), junction voltages (op-amp: input argument) of the last iteration
  double bp[8] = {};  // Newton bypass: the last evaluated junction point and its companion
  double k[9] = {};   // junction kinds: reciprocals of their model card's values and the voltages below which a junction is off (compile_stamps)
  bool retaken = false;  // bp changed since its stamp values were last computed (in g.nl_retaken)
  int nl_at = -1;        // nonlinear: where its companion values start in g.nl_val
  int hot = -1;          // nonlinear: its record in its kind's list (group::hot_*)
};

// What eval_nonlinear reads of a junction, transistor or op-amp at every Newton iteration,
// packed per kind in the group's lists (compile_stamps): where each terminal's voltage is
// read, the last iterate (s: the point limiting moves from), the companion's point (bp:
// the voltages its bypass test measures from), whether it has one, and the constants the
// test reads, copied from the model card. Most visits end at that test, and read one or
// two cache lines of these instead of five of the element (its parameters, state, companion
// and pointers lie hundreds of bytes apart). The element keeps the model card and the
// companion's values stamp_nonlinear reads (its bp), written with these at each new one.
struct hot_diode {  // terminals 0 anode, 1 cathode
  const double *tv[2];
  double s, bp, off;  // off: the voltage below which the junction is off (k[1])
  int ei;
  bool valid;
};
struct hot_bjt {  // terminals 0 B, 1 C, 2 E; s and bp: (vbe, vbc)
  const double *tv[3];
  double sign, s[2], bp[2];
  int ei;
  bool valid;
  double off, ivaf;  // k[8] (the collector junction off), p[6] (1 / VAF)
};
struct hot_mos {  // terminals 0 D, 1 G, 2 S; s and bp: (vgs, vds)
  const double *tv[3];
  double sign, s[2], bp[2], vth, lambda;  // vth = p[0] p[1], lambda = p[3]
  int ei;
  bool valid, vgs_fixed;  // vgs_fixed: gate and source outside the group
};
// tv: terminals +, -, V+, V-, n; s: the input voltage (V+ - V-) of the last iterate; bp:
// (vdiff, vn, vp, vm). The rest serves eval_opamp's short test (k0 = k[0] = gm / imax).
struct alignas(64) hot_opamp {
  const double *tv[5];
  double s, bp[4];
  double k0, near_hi, near_lo, short_dvd, short_vd;
  int ei;
  bool valid;
};

// A comparator on analog voltages: f = V(a) - V(b) against a rising threshold
// off + hyst/2 + frac_on * (V(hi) - V(lo)) and a falling one off - hyst/2 + frac_off * (...).
// Its state drives a logic signal. A/D proxies, 555 comparators and 74123 timing use it.
struct detector {
  int group = -1;      // owning group; -1: every node is fixed (evaluated on fixed changes)
  int node[4] = {-1, -1, -1, -1};  // a, b, hi, lo (-1: 0 V)
  int loc[4] = {-1, -1, -1, -1};   // local index in the group or -1
  // Where each node's committed voltage is read: its entry of v, or a constant 0 V for -1
  // (find_own_detectors; v never moves once built).
  const double *at[4] = {};
  double off = 0, hyst = 0, frac_on = 0, frac_off = 0;
  double fixed_span = 0;  // supply span used when hi is -1
  // off + hyst/2 and off - hyst/2, and with a fixed span the thresholds themselves, taken
  // once (find_own_detectors) with the operations det_value would do.
  double on_base = 0, off_base = 0, on_fixed = 0, off_fixed = 0;
  int signal = -1;
  std::uint8_t state = 0;
  double f_last = 0, f_prev = 0, h_last = 0;  // committed values and the step between them
  // The thresholds at the last read of the committed voltages (det_read), kept for the
  // crossing limiter when they follow no other group (span_kept: a fixed span, or hi and lo
  // each in the owning group, whose detectors are read again wherever its committed
  // voltages change, or fixed, read again by change_fixed through span_dets).
  double th_on = 0, th_off = 0;
  bool span_kept = false;
  // Every node it reads is in the owning group, 0 V, or a fixed node no function drives
  // (find_own_detectors): its value at a step's solution is its value once that solution is
  // committed, so the commit takes the value and thresholds the crossing search found at
  // the step's end (f_cand, on_cand, off_cand).
  bool own = false;
  double f_cand = 0, on_cand = 0, off_cand = 0;
  // A 555's comparator: the logic device whose latch alone reads it, and which of the
  // latch's inputs it is (0 trigger, 1 threshold, 2 reset); -1 for every other detector.
  int latch = -1;
  int latch_in = 0;
};

// An element of kind k for device dev over the given nodes with leading parameters.
inline element make_element(ek k, int dev, std::initializer_list<int> nodes, std::initializer_list<double> params = {}) {
  element e;
  e.kind = k;
  e.dev = dev;
  e.t.k = static_cast<int>(nodes.size());
  int i = 0;
  for (int n : nodes) e.t.node[i++] = n;
  i = 0;
  for (double p : params) e.p[i++] = p;
  return e;
}

constexpr int k_settle_mem = 4, k_restart_steps = 6;

struct group {
  std::vector<int> nodes;  // node ids of the unknowns
  std::vector<element> el;
  lu_solver lu;
  bool nonlinear = false;
  bool keeps = false;  // it keeps the point of its last solve that ended with nothing moved (kept_point)
  std::vector<double> a, rhs, x, x1, x2, x3;  // x1..x3: the last three solutions
  // The filtered error estimate (filtered_ratio), one longer than the unknowns: the
  // capacitors' estimates go in as currents (the last entry takes those into terminals
  // outside the group) and are solved in place; in the solution the last entry is 0, the
  // value cap_loc gives a terminal outside the group.
  std::vector<double> err_y;
  // The error test's tolerances of the step being checked, per cap_el (attempt,
  // first_step_error), and one more; both passes of filtered_ratio read them.
  std::vector<double> err_tol;
  // The capacitors' voltages at the solution the error test just checked (per cap_el), which
  // the commit takes when that solution is the one committed (cap_v_ok).
  std::vector<double> cap_v;
  bool cap_v_ok = false;
  std::vector<double> x_jump;  // the solution before a jump's settle (step.cpp)
  // The last k_settle_mem settles of a nonlinear group and the restarts after them
  // (solve_group, settle_entry), the oldest overwritten first.
  std::vector<double> settle_mem;
  int settle_mem_n = 0, settle_mem_next = 0;
  // The entry the last settle went on from, or -1 (its restart predicts this one's steps,
  // which take their place there), and the time of that settle.
  int restart_pred = -1;
  // Settles in a row recorded without going on from a remembered one (up to
  // k_settle_misses), a count of the settles since the group stopped searching every one,
  // and whether the present settle searches and records the memory (solve_group); in the
  // padding before restart_at.
  std::uint16_t settle_misses = 0;
  std::uint8_t settle_skipped = 0;
  bool settle_rec = true;
  netlist_time restart_at = -1;
  std::vector<double> rhs_lin;  // nonlinear groups: the linear elements' right-hand side of this solve
  std::vector<int> nl_el;              // nonlinear groups: their junction and op-amp elements
  std::vector<int> lin_el, cap_el;     // the other elements; the capacitors among them
  std::vector<int> cap_amp;            // per cap_el: the op-amp element it compensates, or -1
  std::vector<int> cap_loc;            // per cap_el: its two terminals' unknowns (outside: the unknown count), then one pair outside
  std::vector<int> cap_node;           // per cap_el: its two terminals' nodes (read from v where outside)
  // Per cap_el: its element's history s (voltages across it at the last three solutions,
  // newest first), reached without the element's index.
  std::vector<double *> cap_s;
  std::vector<double> cap_c;           // per cap_el: its capacitance (no parameter changes one)
  // Compiled stamps of nl_el (build.cpp, stamp_nonlinear): each element's companion values
  // (its kind's entries, then its currents) from nl_val[its nl_at], and where they go, element
  // by element: pairs (slot, value index) for entries between unknowns in nl_a, triples
  // (rhs row, value index, fixed node; node -1: the value itself) in nl_b.
  std::vector<double> nl_val;
  std::uint64_t nl_version = 0;  // a new one at every change of nl_val (lu_solver::factor_tail_stamped)
  std::vector<int> nl_a, nl_b;
  // nl_el by kind, each visited in its own loop (eval_nonlinear), and the elements that took
  // a new companion since stamp_nonlinear last computed their values (the only ones it visits).
  std::vector<hot_diode> hot_diodes;
  std::vector<hot_bjt> hot_bjts;
  std::vector<hot_mos> hot_moss;
  std::vector<hot_opamp> hot_opamps;
  std::vector<int> nl_retaken;
  const double *tv_x = nullptr, *tv_v = nullptr;  // the arrays the records' tv point into
  lu_solver::kernel_fn kernel = nullptr;  // the compiled program of this pattern and stamps, if any
  lu_solver::kernel_fn kernel_rhs = nullptr;  // its linear stamps' right-hand side alone
  std::vector<std::uint8_t> lin_cases;  // per lin_el: its lin_case
  // For the compiled linear stamps: per lin_el its parameters and state (p, s), and what
  // its code depends on (case, kind, terminals, nodes, slots).
  std::vector<const double *> lin_ptr;
  std::vector<int> lin_sig;
  int rank = 0;
  netlist_time t_last = 0;   // time of the last solution
  netlist_time t_next = 0;   // scheduled step end
  bool dets_cand = false;    // the own detectors' candidate values are those of the step committed next
  bool next_forced = false;  // the scheduled step serves a forced time (no error test)
  // The largest ratios of the last filtered estimate after its first pass and after its
  // second (0: none taken), which a restart's next proposal compares (filtered_ratio,
  // fast_residual); floats, in the padding here and after aimed.
  float err_second = 0;
  netlist_time h_next = 0;   // proposed step length (ticks)
  double pass_err = 0;       // error ratio of the last accepted step (0: unknown), over
  netlist_time pass_h = 0;   // its length, with a backward-Euler (h^2) or BDF2 (h^3) estimate:
  bool pass_be = false;      // the longest step expected to pass the error test follows
  bool third_be = false;     // the last tested step, a restart's third, took the backward-Euler estimate (attempt)
  netlist_time h_grow = 0;   // growing back from a Newton failure: the longest next step (0: none)
  netlist_time t_restart = 0;  // time of the last discontinuity
  netlist_time h_first = 0;  // a restart's first step, learnt from Newton failures (0: the floor)
  int aimed = -1;            // detector the scheduled step was aimed at, or -1
  float err_first = 0;
  double h1 = 0;             // last step length (s)
  double h2 = 0;             // the step before it (s): between the capacitors' s[1] and s[2]
  int history = 0;           // accepted points since the last discontinuity
  bool restart = false;      // growing back from a discontinuity (steps below the shortest)
  bool kept_jump = false;    // kept its history across a jump, no step accepted since
  std::uint8_t first_skip = 0;  // restarts whose first step at the floor takes no estimate
  // Jumps of one fixed input taken as continuous changes (defers_jump): the node of the
  // pending jump (-1 none; -2 several, or a jump of another kind), the input whose last
  // settled jumps were kept (-1 none), how many in a row, the jumps taken so since the last
  // settled one and that one's kink (keep_history's measure; infinite where not kept).
  int jump_node = -1;
  int defer_node = -1;
  std::uint8_t defer_streak = 0;
  std::uint8_t defer_count = 0;
  float jump_kink = 0;
  // A function's jump taken so before the group reached it: the function, the jump's time
  // and the value before it, which the group's steps over that time weigh in (extrapolate_held);
  // done once the group's time reaches edge_t (edge_pending).
  int edge_ai = -1;
  netlist_time edge_t = 0;
  double edge_old = 0;
  bool edge_pending() const { return edge_ai >= 0 && edge_t > t_last; }
  std::uint8_t floor_skip = 0;  // steps at the shortest length that take no estimate
  std::uint32_t version = 0; // invalidates older heap entries
  bool observed = false;     // holds a callback input: steps to every run_to time
  bool loop_input = false;   // reads a function output that its own nodes feed (a loop)
  bool jumped = false;       // an input jumped at the present time: settle before stepping on
  // Changes of its linear elements' matrix parameters (a switch's or a proxy's conductance,
  // a resistor's value), counted by every writer: part of the key its factors are kept under.
  std::uint64_t lin_version = 0;
  // The key its factors are kept under names the values of those parameters, not the
  // count: a switch that goes back to a state it had finds that state's factors by key
  // (param_key). lin_seen: the lin_version lin_key was taken at; lin_var: the elements
  // whose parameters the writers change (a proxy: true, a switch, resistor or potentiometer:
  // false); lin_states: the last k_param_states sets of what of those parameters reaches
  // the matrix, each with its key in lin_state_key (0: none; keys are never given twice)
  // and when it was last met.
  std::uint64_t lin_seen = ~0ull, lin_key = 0, lin_next_key = 0, lin_clock = 0;
  std::vector<std::pair<const element *, bool>> lin_var;
  std::vector<double> lin_states;
  std::vector<std::uint64_t> lin_state_key, lin_state_used;
  // The timer (logic device) whose firing the last jump followed, and how long after it
  // the jump came (gate delays), or -1: step ends near its next firing are moved onto it.
  int jump_timer = -1;
  netlist_time jump_delay = 0;
  // Solved when a consumer reads it instead of stepped (find_on_demand): no capacitors, linear,
  // nothing observing it, only functions reading it. Such a group has no state, so its
  // solution is a function of its inputs at a time: its functions' consumers evaluate it at
  // their own step ends (demand) rather than read held values between steps of its own.
  bool on_demand = false;
  // The last extrapolation of its held inputs left one off its latest value (or solved an
  // on-demand group): restore_held has work to do. (In the padding after on_demand.)
  bool held_off = false;
  std::vector<int> afuncs;        // functions reading a node of this group
  // Bit k: the last attempt's error test evaluated afuncs[k] (k < 64) at its solution, and
  // the function reads no other function's output, so its value there is its value once
  // that solution is committed (the emit after the commit takes it without reading again).
  std::uint64_t afuncs_tested = 0;
  std::vector<int> frontier_src;  // frontier copies sourced here
  std::vector<int> probe_ids, log_ids;
  std::vector<int> ext_afuncs;    // functions whose outputs this group stamps on
  std::vector<int> ext_frontiers; // frontier copies this group stamps
  std::vector<int> dets;          // detectors reading this group
  // The unknowns whose voltages something outside the group's own solves reads from v
  // (functions, frontier copies, detectors, logic inputs, callbacks, probes, logs): the
  // commit copies only these into v; the others' v lags until a settle writes them all
  // (v_behind), and net_voltage reads them from x1.
  std::vector<int> out_loc;
  bool v_behind = false;
  std::vector<int> infl_groups;   // groups a crossing here can jump (through logic), itself excluded
  std::vector<int> infl_ldevs;    // logic devices a crossing here can reach
};

// A value one group produces for another (a function output, a frontier copy), held
// between the producer's solutions: its last k_held values with their times, newest first.
// A consumer reads it at the ends of its own steps, which may lie several producer steps
// back (piecewise-linear between the held points) or past the latest (extrapolated along
// the last two for at most one producer step, which keeps coupled loops and fast consumers
// second-order); a jump restarts the history.
constexpr int k_held = 8;

// The points sit in arrays twice that long, newest first from position p: a new point goes
// one place earlier, and only when p has reached the start are the k_held - 1 newest moved
// to the far end (once every k_held points), so a point costs a store rather than a shift
// of the whole window, and readers still find the window in one piece (values, times).
struct held_value {
  double vb[2 * k_held] = {};
  netlist_time tb[2 * k_held] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int p = k_held;
  const double *values() const { return vb + p; }
  const netlist_time *times() const { return tb + p; }
  void set(double nv, netlist_time at, bool jump) {
    if (jump) {
      p = k_held;
      for (int i = 0; i < k_held; ++i) {
        vb[k_held + i] = nv;
        tb[k_held + i] = at;
      }
      return;
    }
    if (at > tb[p]) {
      if (p == 0) [[unlikely]] {
        std::memcpy(vb + k_held + 1, vb, (k_held - 1) * sizeof vb[0]);
        std::memcpy(tb + k_held + 1, tb, (k_held - 1) * sizeof tb[0]);
        p = k_held + 1;
      }
      --p;
    }
    vb[p] = nv;
    tb[p] = at;
  }
  double latest() const { return vb[p]; }
  // The oldest time a consumer can still read exactly after the next point arrives.
  netlist_time window_start() const { return tb[p + k_held - 2]; }
  double at(netlist_time when) const {
    const double *v = values();
    const netlist_time *t = times();
    if (t[1] < 0 || t[0] <= t[1] || when == t[0]) return v[0];
    if (when > t[0]) {
      const netlist_time d = std::min(when - t[0], t[0] - t[1]);
      return v[0] + (v[0] - v[1]) * static_cast<double>(d) / static_cast<double>(t[0] - t[1]);
    }
    for (int i = 1; i < k_held; ++i) {
      if (t[i] < 0 || t[i] >= t[i - 1]) return v[i - 1];  // no older distinct point
      if (when >= t[i])
        return v[i] + (v[i - 1] - v[i]) * static_cast<double>(when - t[i]) / static_cast<double>(t[i - 1] - t[i]);
    }
    return v[k_held - 1];
  }
};

struct frontier_link {
  int dev, in_node, g_node, elem_group, elem_index;  // Q norton element
  held_value hold;
};

struct afunc_state {
  int dev;
  std::vector<int> in_nodes;
  int out_node;
  std::vector<double> inbuf;
  bool warned = false;
  held_value hold;
  // Per consumer (fixed_groups of out_node): it feeds back into this function's inputs, so
  // it steps with every change (a loop must not run on lagged values).
  std::vector<std::uint8_t> in_loop;
  // The same consumers in the same order for keep_consumers: a group index, or its
  // complement (~gi) for one in the loop, with where that group's time is read (the
  // groups never move once built).
  struct consumer {
    int group;
    const netlist_time *t_last;
  };
  std::vector<consumer> consumers;
  int producer = -1;  // the on-demand group its inputs are in, or -1
  // An input is another function's output: a group's extrapolated value of it during a
  // step's error test is put back before the commit (group::afuncs_tested).
  bool reads_output = false;
  // Its inputs lie in two groups or more, which each add points to its held values: a step's
  // error test follows it along the group's own points instead (engine_impl::attempt).
  bool spans_groups = false;
  // The last evaluation (afunc_value): its inputs are inbuf; its time (compared only when
  // the function reads T) and value.
  bool memo_ok = false, timed = false;
  // The inputs the function reads that have a net, set at the first evaluation: an unread
  // input can not change the value, one without a net reads 0 V. Each with its place in
  // inbuf and where it is read: its node's committed voltage (v never moves once built),
  // and its node's group and unknown there (-1 and -1 for a fixed node), for a step's error
  // test, which reads its own group's candidate solution.
  struct input {
    const double *at;
    int pos, group, loc;
  };
  std::vector<input> reads;
  // The inputs at a group's earlier points, for a step's error test (engine_impl::attempt), as
  // long as inbuf.
  std::vector<double> errbuf;
  netlist_time memo_t = -1;
  double memo_v = 0;
  const expr_program *prog = nullptr;  // the device's program, set at the first evaluation
};

struct callback_state {
  int dev, node;
  double threshold, last;  // last: the node's value the callback was last called with at a change
  void (*fn)(void *, double, netlist_time);
  void *ctx;
  // The last value it was called with at all: an observation may report a value on its
  // group's curve between two steps (engine_impl::observe).
  double shown = 0;
};

// ---- logic side -------------------------------------------------------------------------

// A logic value that inputs read: a digital net, an A/D detector or a device-internal
// comparator. prev is the value held before the changes of the tick `changed`.
struct lsignal {
  std::uint8_t value = 0, prev = 0;
  netlist_time changed = -1;
  int fan_begin = 0, fan_end = 0;   // logic devices woken by a change (into fan)
  int drv_begin = 0, drv_end = 0;   // digital net: its driving outputs (into drivers)
  int net = -1;                     // digital net, for logs
  bool watched = false;             // has NL_LOGS writers or probes (in sig_watch)
};

// An observer of a digital net: an NL_LOGS writer or a test probe.
struct sig_watch {
  int signal;
  net_log_writer *w;
  std::vector<std::pair<netlist_time, double>> *probe;
};

enum class outk : std::uint8_t { none, digital, da, trivial, sw };

// A logic output with inertial delay: a pending change is cancelled when the device
// asks for the present value again before it takes effect.
struct loutput {
  int ldev = -1;
  outk kind = outk::none;
  std::uint8_t cur = 0, pend = 0;
  bool has_pend = false;
  netlist_time pend_t = 0;
  netlist_time delay = 0;
  std::uint32_t version = 0;
  int signal = -1;           // digital: the net's signal
  int net = -1;              // trivial: the fixed net
  int group = -1, elem = -1; // da / sw: the element
  int hi = -1, lo = -1;      // trivial: rail nodes of the driving device
  double g_on = 0, g_off = 0;  // sw: conductance at 1 and at 0
  double lvl_off[2] = {0, 0};  // trivial: offset from the rail at 0 (lo) and 1 (hi)
};

// A 555's latch after its inputs (trigger active, threshold active, not reset) from its
// present state: reset wins, then the trigger.
constexpr std::uint32_t ne555_latch(bool trigger, bool threshold, bool running, std::uint32_t latch) {
  return !running ? 0u : trigger ? 1u : threshold ? 0u : latch;
}

struct ldevice {
  dev_kind kind;
  int dev;                    // prepared device
  int in_begin = 0, n_in = 0; // signals read (into ins)
  int out_begin = 0, n_out = 0;  // outputs (into outs)
  int det_begin = 0, n_det = 0;  // detectors owned (555, 74123)
  netlist_time delay = 0;
  netlist_time last_event = -1;
  netlist_time next_fire = -1;  // clocks and noise: the time their timer fires next
  std::uint32_t timer_version = 0;
  netlist_time period = 0;    // CLOCK half period, MM5837 shift period
  std::uint32_t st[4] = {};   // state (flip-flop bits, counter, latch, shift register)
  bool dirty = false;
  int aux = -1;               // noise: index into noise states; varclock: expr inputs
  std::vector<int> analog_in; // VARCLOCK input nodes
  std::vector<double> inbuf;
  int elem_group = -1, elem_index = -1;  // noise source element
  bool warned = false;
};

struct noise_state {
  std::mt19937 rng;
  std::uint32_t seed = 0;
  double sigma = 0;
  double spare = 0;
  bool has_spare = false;
};

// Why a group was settled and restarted at a time (profile counts).
enum class jump_cause : std::uint8_t { da, sw, noise, fixed, frontier, param, count };

// Per-group counts of where the simulator spends its steps, kept when the environment
// variable VLD_NETLIST_PROFILE is set and printed when the engine is destroyed.
// The point where a nonlinear group's last solve ended with no element taking a new
// companion (solve.cpp, keep_point): the values its nonlinear elements read and those
// values then, kept as every unknown of the group (one copy and one comparison; the unknowns
// the elements do not read come from the same solution) and the fixed nodes they read
// (read_ids: ~ the node; reads: pointers to them, bound with the elements' terminal
// pointers). A solve that starts there finds every element where it left it. Only groups of
// k_keep_elements nonlinear elements or more keep it. Kept beside the groups, one per group.
struct kept_point {
  std::vector<int> read_ids;
  std::vector<const double *> reads;
  std::vector<double> v;  // the unknowns, then the fixed nodes read
  bool on = false;
};

struct group_profile {
  std::uint64_t steps = 0, forced_steps = 0, restart_steps = 0, rejected_err = 0, rejected_newton = 0;
  std::uint64_t settles = 0, late_settles = 0, restarts = 0, kept = 0, deferred = 0, newton = 0, factorisations = 0;
  std::uint64_t jumps[static_cast<int>(jump_cause::count)] = {};
  netlist_time ticks = 0;  // summed accepted step lengths
  // Host time-stamp counter ticks spent in the group's solves (its steps' attempts, with their
  // error tests, and its settles): where a board's time goes, group by group.
  std::uint64_t solve_tsc = 0;
};

struct engine_impl {
  machine *mc = nullptr;
  const prepared_netlist *nl = nullptr;
  netlist_time now = 0;
  stats st;
  int n_nets = 0;
  std::vector<double> v;        // voltage per node (nets, then internal nodes)
  std::vector<int> node_group;  // -1 fixed
  std::vector<int> node_loc;
  std::vector<group> groups;
  std::vector<int> task_kind, task_index;  // groups (0), functions (1), frontier copies (2) in order
  std::vector<afunc_state> afuncs;
  std::vector<frontier_link> frontiers;
  std::vector<callback_state> callbacks;
  std::vector<std::pair<int, std::vector<std::pair<netlist_time, double>> *>> probes;
  std::vector<std::pair<int, net_log_writer *>> logs;
  std::vector<std::vector<std::pair<int, int>>> dev_elems;  // device -> (group, element)
  std::vector<int> fixed_source_node;                       // ANALOG_INPUT device -> node
  std::vector<std::vector<int>> fixed_groups, fixed_afuncs, fixed_dets;  // consumers of fixed nodes
  std::vector<std::vector<int>> span_dets;  // fixed node -> detectors whose kept thresholds read it
  // Per node, what its change as a fixed node does besides storing it (change_fixed):
  // k_node_watched, a probe or log records it; k_node_read, functions or detectors read it;
  // k_node_callback, a callback watches it.
  static constexpr std::uint8_t k_node_watched = 1, k_node_read = 2, k_node_callback = 4;
  std::vector<std::uint8_t> node_flags;
  std::vector<int> observed_groups;         // the groups with observed set, in task order
  event_queue heap;
  double h_max = 1.0 / 48000, h_min = 1.0 / 48000;
  netlist_time h_min_ticks = 10, h_max_ticks = 10;
  int depth = 0;                 // propagation depth guard (lagged cycles)
  bool dense = false;
  bool be_only = false;
  bool dynamic_ts = false;
  bool newton_warned = false;
  bool settling = false;         // reset's zero-delay fixed point
  int settle_changes = 0;
  bool passed_jump = false;          // a settle passed a jump on (step.cpp)
  int fired_timer = -1;              // the logic device whose timer fired last, and when
  netlist_time fired_at = -1;
  bool profiling = false;            // VLD_NETLIST_PROFILE set: prof counts
  std::vector<group_profile> prof;
  std::uint64_t prof_events[5] = {};  // by evk, and stale entries popped

  // Logic side.
  std::vector<detector> dets;
  std::vector<lsignal> sigs;
  std::vector<int> fan, drivers, ins, outs_idx;
  std::vector<loutput> outs;
  std::vector<ldevice> ldevs;
  std::vector<int> dev_ldev;      // prepared device -> logic device or -1
  std::vector<noise_state> noise;
  std::vector<int> dirty_list;    // logic devices to evaluate at the present time
  std::vector<int> jumped_list;   // groups to settle at the present time
  std::vector<sig_watch> sig_watch_list;
  std::vector<int> net_signal;    // digital net -> signal, -1 otherwise
  std::vector<kept_point> kept;   // per group

  int new_node() {
    v.push_back(0.0);
    node_group.push_back(-1);
    node_loc.push_back(-1);
    return static_cast<int>(v.size()) - 1;
  }
  int net_node(int term) const { return nl->terms[term].net; }

  // build.cpp
  void build();
  void proxy_rails(int dev, int &hi_node, int &lo_node) const;
  void proxy_params(const logic_family &f, bool level, double *p) const;
  // digital/build.cpp
  void build_logic(std::vector<element> &pending, std::vector<std::pair<int, int>> &joins,
                   std::vector<int> &pending_out);
  void finish_logic(const std::vector<std::pair<int, int>> &placed, const std::vector<int> &pending_out);
  void build_influence();

  // solve.cpp
  bool solve_group(group &g, double h, double alpha[3], bool settle);
  // Linear elements (with gmin) into (A, b); the nonlinear ones' companions at g.x (true when
  // any element took a new companion, i.e. moved past the acceptance distance), then into (A, b).
  void stamp_linear(group &g, double h, double alpha[3], bool settle, double *A, double *b, bool rhs_only = false);
  bool eval_nonlinear(group &g, bool &limited);
  bool take_kept_point(const group &g);
  void keep_point(const group &g);
  bool settle_start(group &g);  // true: x holds a remembered settle's solution moved to this start
  bool junction_cut(const group &g, const double *x, const double *from) const;
  int restart_step(const group &g) const;
  std::uint64_t param_key(group &g);
  double *settle_entry(group &g, int e) const;
  void take_start(group &g);
  void reset_nonlinear(group &g);  // no companions, every last iterate 0 V (engine reset)
  // An op-amp element's tanh argument at its last iterate (from hot_opamp::s).
  static double opamp_arg(const group &g, int ei) {
    const element &e = g.el[ei];
    return e.p[0] * g.hot_opamps[static_cast<std::size_t>(e.hot)].s / e.p[1];
  }
  void stamp_nonlinear(group &g, double *A, double *b);
  void compile_stamps(group &g);  // g.nl_at and its lists, after g.lu.finish()
  // The compiled program's name (the LU program and the compiled stamps) and the stamps'
  // straight-line code (its part what 3: A in v, b in y).
  std::string kernel_name(const group &g) const { return g.lu.kernel_name({&g.nl_a, &g.nl_b, &g.lin_sig}); }
  // The compiled stamps (what 3, 4) of a group's program; rhs_only: the body of its
  // right-hand-side function (kernel_rhs, named kernel_name + "_r").
  std::string stamps_code(const group &g, bool rhs_only = false) const;
  // The voltage across a two-terminal element (a capacitor): its terminals in the group
  // from x (the group's unknowns, in its numbering), the others from v.
  double across(const element &e, const std::vector<double> &x) const {
    return (e.t.loc[0] >= 0 ? x[e.t.loc[0]] : v[e.t.node[0]]) - (e.t.loc[1] >= 0 ? x[e.t.loc[1]] : v[e.t.node[1]]);
  }
  // filtered_ratio reads the capacitors' tolerances from g.err_tol.
  double filtered_ratio(group &g, double k);
  bool attempt(group &g, netlist_time hs, bool check, double &err);

  // step.cpp
  void commit(int gi, netlist_time hs);
  netlist_time step_group(int gi, netlist_time t_end, bool forced, bool may_backdate);
  double first_step_error(group &g, netlist_time hs);
  bool fast_residual(const group &g) const;
  void settle_group(int gi, netlist_time t);
  bool sync_group(int gi, netlist_time t);
  void sync_for_jump(int gi, netlist_time t);
  void observe(int gi, netlist_time t);
  void emit(int gi, netlist_time t, bool jump, std::uint64_t tested = 0);
  // synced: the deferral verdicts where the caller already took them (sync_stampers for a
  // function's jump, whose hold takes the new value after them and before this).
  void change_fixed(int node, double value, netlist_time t, bool jump, const std::uint64_t *synced = nullptr);
  std::uint64_t sync_stampers(int node, netlist_time t, int ai = -1);
  void jump_afunc(int ai, double value, netlist_time t);
  void force(int gi, netlist_time t);
  void schedule(int gi, netlist_time t, bool forced);
  void discontinuity(int gi);
  netlist_time onto_jump(const group &g, netlist_time h) const;
  // Inline: most groups hold no value from another group, and both run at every step.
  void extrapolate_inputs(group &g, netlist_time t) {
    if (!g.ext_afuncs.empty() || !g.ext_frontiers.empty()) extrapolate_held(g, t);
  }
  void restore_inputs(group &g, bool demanded = false) {
    if (!g.ext_afuncs.empty() || !g.ext_frontiers.empty()) restore_held(g, demanded);
  }
  void extrapolate_held(group &g, netlist_time t);
  void restore_held(group &g, bool demanded);
  inline void set_afunc_output(int ai, double value, netlist_time t, bool jump, bool observed);
  inline void keep_consumers(int ai, netlist_time t);
  void find_function_loops();
  void find_on_demand();
  void find_amplifier_caps();
  void find_own_detectors();
  void find_exported_nodes();
  // A probe or log records node n: its group's commit exports it, and a change of it as a
  // fixed node is recorded.
  void watch_record(int n) {
    export_node(n);
    if (n >= 0) node_flags[n] |= k_node_watched;
  }
  // Node n is read from v outside its group's solves (see group::out_loc).
  void export_node(int n) {
    if (n < 0 || node_group[n] < 0) return;
    std::vector<int> &o = groups[node_group[n]].out_loc;
    if (std::find(o.begin(), o.end(), node_loc[n]) == o.end()) o.push_back(node_loc[n]);
  }
  void leave_on_demand(int gi);
  // A probe or log is added on node n: the on-demand group holding it or feeding it steps.
  void watch_node(int n) {
    if (n < 0) return;
    if (node_group[n] >= 0) leave_on_demand(node_group[n]);
    for (const afunc_state &a : afuncs)
      if (a.out_node == n && a.producer >= 0) leave_on_demand(a.producer);
  }
  double demand(int ai, netlist_time t);
  void demand_inputs(group &g, netlist_time t);
  bool keep_history(int gi);
  double step_error(group &g, netlist_time hs, double k, bool be_est);
  bool defers_jump(group &g, int node);
  void note_jump(group &g, bool kept);
  inline void set_frontier_copy(int fi, double value, netlist_time t, bool jump);
  // Fixed steps (no DYNAMIC_TS) stay fixed after a discontinuity too.
  // A restart's first (backward-Euler) step: a quarter of the shortest step.
  netlist_time restart_floor() const { return dynamic_ts ? std::max(k_min_ticks, h_min_ticks / 4) : h_min_ticks; }
  // The BDF2 steps after it: down to half the shortest step.
  netlist_time restart_step_floor() const { return dynamic_ts ? std::max(k_min_ticks, h_min_ticks / 2) : h_min_ticks; }
  // The shortest length of group g's next step: the shortest step, or in a restart the floor
  // of its first step or of the steps after it.
  netlist_time step_floor(const group &g) const {
    return g.restart ? (g.history >= 2 ? restart_step_floor() : restart_floor()) : h_min_ticks;
  }
  // Function a at the present time from the voltages in v; a value that is not finite
  // leaves the output as it is (warn_nonfinite says so once). Inline: evaluated after
  // every step of the group feeding it.
  void eval_afunc(afunc_state &a, double &out) const {
    const double r = afunc_value(a, now, [](const afunc_state::input &in) { return *in.at; });
    if (std::isfinite(r)) [[likely]] {
      out = r;
      return;
    }
    warn_nonfinite(a);
    out = v[a.out_node];
  }
  void warn_nonfinite(afunc_state &a) const;
  // The first evaluation of a: its program, the inputs it reads (into inbuf) and the error
  // test's buffer.
  template <class Read>
  [[gnu::noinline]] [[gnu::cold]] void first_reads(afunc_state &a, Read read) const {
    a.prog = &nl->devices[a.dev].func;
    a.errbuf.assign(a.inbuf.size(), 0.0);
    double *buf = a.inbuf.data();
    for (std::size_t i = 0; i < a.in_nodes.size(); ++i)
      if (i >= 32 || (a.prog->inputs_read >> i & 1)) {
        const int node = a.in_nodes[i];
        buf[i] = 0.0;
        if (node < 0) continue;
        a.reads.push_back({&v[static_cast<std::size_t>(node)], static_cast<int>(i), node_group[node], node_loc[node]});
        buf[i] = read(a.reads.back());
      }
  }
  // Function a at time t, its inputs read through read(input) (a connected node) into
  // a.inbuf: the last evaluation again when the inputs are bit-identical (and t too, for a
  // function of T). A step's error test evaluates the functions its group feeds at the
  // candidate solution, and the emit after the commit at the same values; a function of
  // slow inputs keeps its value across steps.
  template <class Read>
  double afunc_value(afunc_state &a, netlist_time t, Read read) const {
    double *buf = a.inbuf.data();
    std::uint64_t diff = 0;
    for (const afunc_state::input &in : a.reads) {
      const double x = read(in);
      diff |= std::bit_cast<std::uint64_t>(x) ^ std::bit_cast<std::uint64_t>(buf[in.pos]);
      buf[in.pos] = x;
    }
    if (a.memo_ok && diff == 0 && (!a.timed || a.memo_t == t)) [[likely]]
      return a.memo_v;
    if (!a.memo_ok) [[unlikely]]
      first_reads(a, read);
    a.memo_ok = true;
    a.timed = a.prog->uses_time;
    a.memo_t = t;
    a.memo_v = a.prog->evaluate(buf, ticks_to_seconds(t));
    return a.memo_v;
  }
  void record_probes_node(int node, netlist_time t);
  inline void check_callbacks(netlist_time t);
  // f of a detector and its two thresholds; candidate: nodes of g read from its unaccepted
  // solution g->x, others from the committed voltages. Inline: read at every step of its group.
  [[gnu::always_inline]] double det_value(const detector &d, const group *g, bool candidate, double &th_on, double &th_off) const {
    const double *x = candidate ? g->x.data() : nullptr;
    auto V = [&](int i) { return candidate && d.loc[i] >= 0 ? x[d.loc[i]] : *d.at[i]; };
    if (d.node[2] >= 0) {
      const double span = V(2) - V(3);
      th_on = d.on_base + d.frac_on * span;
      th_off = d.off_base + d.frac_off * span;
    } else {
      th_on = d.on_fixed;
      th_off = d.off_fixed;
    }
    return V(0) - V(1);
  }
  // det_value at the committed voltages, keeping the thresholds for the crossing limiter.
  double det_read(detector &d, const group *g, double &th_on, double &th_off) const {
    const double f = det_value(d, g, false, th_on, th_off);
    d.th_on = th_on;
    d.th_off = th_off;
    return f;
  }
  inline void det_commit_group(int gi, netlist_time t_flip, netlist_time hs);
  void det_settle_group(int gi, netlist_time t);
  void det_fixed(int node, netlist_time t);
  inline netlist_time crossing_limit(int gi, netlist_time h, int &aimed) const;
  bool latch_holds(int ld, unsigned flips) const;
  bool causal(int gi, netlist_time tc) const;
  // Inline: run after every step, and mostly with nothing to do.
  void flush(netlist_time t) {
    if (!dirty_list.empty() || !jumped_list.empty()) flush_pending(t);
  }
  void flush_pending(netlist_time t);
  void mark_jumped(int gi, jump_cause why, int node = -1);
  void print_profile() const;

  // digital/logic.cpp
  void set_signal(int s, std::uint8_t v, netlist_time t);
  void watch_signal(int s, netlist_time t);
  void set_output(int o, std::uint8_t v, netlist_time t);
  bool apply_output(int o, netlist_time t);
  void evaluate(int ld, netlist_time t);
  void fire_timer(int ld, netlist_time t);
  void schedule_timer(int ld, netlist_time t);
  void logic_reset();
  void logic_start();
  void logic_settle();
  void settle_follow(int o);
  void element_level(int gi, int ei, const logic_family &f, bool level);
  std::uint8_t digital_net_value(const lsignal &s) const;
  double noise_sample(noise_state &n);

  // engine.cpp
  void push(netlist_time t, std::uint8_t phase, int rank, evk kind, int index, std::uint32_t version);
  bool stale(const event &e) const;
  void settle_now(int passes);
  void apply_param(int dev, netlist_time t);
  void run_to(netlist_time t);
};

// The engine's calls on one engine_impl (engine.cpp; solver_sources in build.cpp).
class engine_front final : public analog_engine {
 public:
  explicit engine_front(machine &mc);
  ~engine_front() override;
  void reset() override;
  void run_to(netlist_time t) override;
  void solve_all_now() override;
  void param_changed(param_t &p) override;
  netlist_time time() const override;
  double net_voltage(int net) const override;
  int net_logic(int net) const override;
  const stats &statistics() const override;
  void add_probe(int net, std::vector<std::pair<netlist_time, double>> *out) override;
  void clear_probes() override;
  void add_log(int net, net_log_writer *w) override;
  int group_count() const override;
  int group_of_net(int net) const override;
  std::string describe_groups() const override;
  std::vector<plib::source_code> solver_sources() const override;
  bool avx2() const override;

 private:
  std::unique_ptr<engine_impl> m;
};

// This copy's engine of a prepared machine: the one entry into the copy (make_analog_engine
// calls it; the AVX2 copy's object exports nothing else).
std::unique_ptr<analog_engine> new_engine(machine &mc);

}  // namespace netlist::VLD_ENGINE_NS
