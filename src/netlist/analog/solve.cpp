// The analog solve of one group: stamps of every element kind into the group's matrix
// (companions of capacitors, Newton companions of junctions with limiting and bypass, the
// op-amp macro-model, Norton levels), Newton iteration over the sparse or dense LU, and one
// integration attempt (BE or variable-step BDF2) with its local truncation error.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <immintrin.h>

#include "netlist/analog/engine_impl.h"

namespace netlist::inline VLD_ENGINE_NS {

namespace {

constexpr double k_rel_tol = 1e-3;
constexpr double k_abs_tol = 1e-6;
// Newton iterations before a solve gives up and its step is halved. Solves that converge
// at all converge within a handful of iterations; at 30, the transistor-level amplifiers of
// Space Fury spent most of their time in iterations 13 to 30 of solves that then failed.
constexpr int k_max_newton = 12;
// A solve is accepted when no junction or op-amp input moved more than this from the point
// of the companion its last factorisation used: a junction's tangent taken that far away
// errs by about dv^2 / (2 nVt) in voltage, below 2e-5 V at this distance (a fifth of the
// step's absolute error tolerance), and by (dv / nVt)^2 / 2 of its current, below 0.08 %.
// At 0.3 mV the junctions of Space Fury's transistor-level amplifiers, which move a few
// tenths of a millivolt a step, took 1.64 factorisations a step (1.45 at 1 mV); at 0.1 mV
// the boards took 1 to 5 % more instructions again.
constexpr double k_accept = 1e-3;
// An element whose controlling voltages lie this close to its companion's point keeps the
// companion: the error of the old tangent there is what an accepted solve already admits
// (at 1 uV, the transistor-level amplifiers of Space Fury retook every junction at every
// step, a tenth of the board's instructions, for errors far below any tolerance).
constexpr double k_bypass = k_accept;
// An op-amp's companion error (see eval_nonlinear) at the bypass distance: its bypass test
// compares errors, without a square root per visit.
constexpr double k_bypass_err = k_bypass * k_bypass / (2 * k_vt);
// Op-amp input stage: tanh argument beyond which its Newton steps run free (saturated, the
// input current no longer depends on the argument).
constexpr double k_sat = 3.0;
// A settle goes on from a remembered settle's solution when their first iterates moved
// every unknown alike within this (settle_start).
constexpr double k_settle_match = 0.01, k_settle_rel = 5e-3;
// A group whose last k_settle_misses settles that took more than two factorisations all
// went on without a remembered one meets jumps that do not repeat (a D/A converter's
// levels): it searches and records only one settle in k_settle_retry, until one matches.
constexpr int k_settle_misses = 128, k_settle_retry = 8;
// Groups of at least this many nonlinear elements keep the point where a solve ended with
// nothing moved (keep_point).
constexpr int k_keep_elements = 4;

// e^x for |x| <= 80, inline: the library call cost about 50 instructions plus the spill of
// every live floating-point register around it, in the loop that evaluates the junctions
// of the transistor-level amplifiers (tens of millions of calls a simulated second).
// x = (64 k + j) ln2/64 + r with |r| <= ln2/128 (ln2/64 in two parts, the first with a short
// mantissa so k ln2_hi/64 is exact); e^x = 2^k 2^(j/64) e^r, with e^r by its series to r^5
// (truncation below 4e-17 of the value): within a couple of units in the last place.
// 2^(j/64), j = 0..63: the values std::exp2(j / 64.0) gives, written out so the table is
// constant data (no code runs at start-up to fill it: see engine_copy.h).
struct exp2_table {
  double v[64];
};
constexpr exp2_table k_exp2_64{{
    0x1p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0,
    0x1.0b5586cf9890fp+0, 0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92dep+0,
    0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0, 0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0,
    0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0, 0x1.2d285a6e4030bp+0,
    0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
    0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cdp+0,
    0x1.4bfdad5362a27p+0, 0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0,
    0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0, 0x1.6247eb03a5585p+0, 0x1.6623882552225p+0,
    0x1.6a09e667f3bcdp+0, 0x1.6dfb23c651a2fp+0, 0x1.71f75e8ec5f74p+0, 0x1.75feb564267c9p+0,
    0x1.7a11473eb0187p+0, 0x1.7e2f336cf4e62p+0, 0x1.82589994cce13p+0, 0x1.868d99b4492edp+0,
    0x1.8ace5422aa0dbp+0, 0x1.8f1ae99157736p+0, 0x1.93737b0cdc5e5p+0, 0x1.97d829fde4e5p+0,
    0x1.9c49182a3f09p+0, 0x1.a0c667b5de565p+0, 0x1.a5503b23e255dp+0, 0x1.a9e6b5579fdbfp+0,
    0x1.ae89f995ad3adp+0, 0x1.b33a2b84f15fbp+0, 0x1.b7f76f2fb5e47p+0, 0x1.bcc1e904bc1d2p+0,
    0x1.c199bdd85529cp+0, 0x1.c67f12e57d14bp+0, 0x1.cb720dcef9069p+0, 0x1.d072d4a07897cp+0,
    0x1.d5818dcfba487p+0, 0x1.da9e603db3285p+0, 0x1.dfc97337b9b5fp+0, 0x1.e502ee78b3ff6p+0,
    0x1.ea4afa2a490dap+0, 0x1.efa1bee615a27p+0, 0x1.f50765b6e454p+0, 0x1.fa7c1819e90d8p+0}};

inline double junction_exp(double x) {
  constexpr double inv = 64 * 1.4426950408889634074;
  constexpr double ln2_hi = 6.93147180369123816490e-01 / 64, ln2_lo = 1.90821492927058770002e-10 / 64;
  constexpr double shifter = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
  const double kd = (x * inv + shifter) - shifter;
  const double r = (x - kd * ln2_hi) - kd * ln2_lo;
  const auto k = static_cast<std::int64_t>(kd);
  const double t = k_exp2_64.v[k & 63] * std::bit_cast<double>(static_cast<std::uint64_t>((k >> 6) + 1023) << 52);
  const double r2 = r * r;
  const double q = r + r2 * (0.5 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0))));
  return t + t * q;
}

// exp with a linear continuation above e^80, so no junction overflows, and 0 below e^-50
// (2e-22: 1 - e^x rounds to 1, and times a saturation current it stays below the last bit
// of gmin), which spares the evaluation on every reverse-biased junction. A NaN takes the
// continuation (NaN out), never junction_exp's conversion to an integer.
inline double safe_exp(double x, double &d) {
  if (x < -50.0) {
    d = 0.0;
    return 0.0;
  }
  if (!(x <= 80.0)) {
    const double e = junction_exp(80.0);
    d = e;
    return e * (1.0 + x - 80.0);
  }
  const double e = junction_exp(x);
  d = e;
  return e;
}

// Junction limiting: large forward steps above the critical voltage become logarithmic,
// and so does any rise of more than 2 nVt from a forward-biased point: the junction moves to
// the voltage that carries the current its linearisation gave. Without the second rule a
// diode turned on below the critical voltage overshot and came back down by about nVt per
// iteration (a clamp pair switched by a square wave took 11 iterations per edge).
inline double pnjlim(double vnew, double vold, double vt, double vcrit, bool &limited) {
  if ((vnew > vcrit || (vold > 0 && vnew > vold)) && std::fabs(vnew - vold) > 2.0 * vt) {
    limited = true;
    if (vold > 0) {
      double arg = 1.0 + (vnew - vold) / vt;
      return arg > 0 ? vold + vt * std::log(arg) : vcrit;
    }
    return vt * std::log(vnew / vt);
  }
  return vnew;
}

// The op-amp clamps' soft knee log(1 + e^x) and its slope. Below x = -37 both equal e^x to
// the last bit (one exp instead of three calls); far below (a clamp 7 V away at its 10 mV
// width) both are below 1e-304 and return 0 without the library's underflow path.
inline double knee(double x, double &slope) {
  if (x > 30) {
    slope = 1.0;
    return x;
  }
  if (x < -37) {
    slope = x < -700 ? 0.0 : std::exp(x);
    return slope;
  }
  slope = 1.0 / (1.0 + std::exp(-x));
  return std::log1p(std::exp(x));
}

// The convergence pass of a Newton iteration: the new iterate xn moves into x; false when
// one of its values is not finite. conv (when set) stays set only if every value is within
// k_abs_tol + k_rel_tol of the last iterate (a value is accepted when its move is no larger
// than that). Two unknowns at a time without a branch per unknown; x * 0 is a signed zero
// for a finite x and NaN otherwise, so an OR of those bit patterns is NaN exactly when a
// value is not finite. The comparisons are those of the one-at-a-time test.
inline bool take_iterate_sse(double *x, const double *xn, int n, bool &conv) {
  const __m128d sign = _mm_set1_pd(-0.0), zero = _mm_setzero_pd();
  const __m128d abs_tol = _mm_set1_pd(k_abs_tol), rel_tol = _mm_set1_pd(k_rel_tol);
  __m128d bad = zero, ok = _mm_cmpeq_pd(zero, zero);
  int i = 0;
  if (conv) {
    for (; i + 2 <= n; i += 2) {
      const __m128d a = _mm_loadu_pd(xn + i), b = _mm_loadu_pd(x + i);
      const __m128d d = _mm_andnot_pd(sign, _mm_sub_pd(a, b));
      const __m128d m = _mm_max_pd(_mm_andnot_pd(sign, a), _mm_andnot_pd(sign, b));
      ok = _mm_and_pd(ok, _mm_cmple_pd(d, _mm_add_pd(abs_tol, _mm_mul_pd(rel_tol, m))));
      bad = _mm_or_pd(bad, _mm_mul_pd(a, zero));
      _mm_storeu_pd(x + i, a);
    }
  } else {
    for (; i + 2 <= n; i += 2) {
      const __m128d a = _mm_loadu_pd(xn + i);
      bad = _mm_or_pd(bad, _mm_mul_pd(a, zero));
      _mm_storeu_pd(x + i, a);
    }
  }
  if (i < n) {  // the last of an odd count
    const __m128d a = _mm_load_sd(xn + i), b = _mm_load_sd(x + i);
    const __m128d d = _mm_andnot_pd(sign, _mm_sub_sd(a, b));
    const __m128d m = _mm_max_sd(_mm_andnot_pd(sign, a), _mm_andnot_pd(sign, b));
    const __m128d c = _mm_cmple_sd(d, _mm_add_sd(abs_tol, _mm_mul_sd(rel_tol, m)));
    ok = _mm_and_pd(ok, _mm_unpacklo_pd(c, c));
    bad = _mm_or_pd(bad, _mm_mul_sd(a, zero));
    _mm_store_sd(x + i, a);
  }
  conv = conv && _mm_movemask_pd(ok) == 3;
  return _mm_movemask_pd(_mm_cmpunord_pd(bad, bad)) == 0;
}

// The same pass four unknowns at a time in 256-bit registers, the rest as take_iterate_sse
// (only where the processor has AVX; no fused multiply-add, so every bound rounds as the
// SSE code's does).
[[gnu::target("avx")]] bool take_iterate_avx(double *x, const double *xn, int n, bool &conv) {
  const __m256d sign = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
  const __m256d abs_tol = _mm256_set1_pd(k_abs_tol), rel_tol = _mm256_set1_pd(k_rel_tol);
  __m256d bad = zero, ok = _mm256_cmp_pd(zero, zero, _CMP_EQ_OQ);
  int i = 0;
  if (conv) {
    for (; i + 4 <= n; i += 4) {
      const __m256d a = _mm256_loadu_pd(xn + i), b = _mm256_loadu_pd(x + i);
      const __m256d d = _mm256_andnot_pd(sign, _mm256_sub_pd(a, b));
      const __m256d m = _mm256_max_pd(_mm256_andnot_pd(sign, a), _mm256_andnot_pd(sign, b));
      ok = _mm256_and_pd(ok, _mm256_cmp_pd(d, _mm256_add_pd(abs_tol, _mm256_mul_pd(rel_tol, m)), _CMP_LE_OS));
      bad = _mm256_or_pd(bad, _mm256_mul_pd(a, zero));
      _mm256_storeu_pd(x + i, a);
    }
  } else {
    for (; i + 4 <= n; i += 4) {
      const __m256d a = _mm256_loadu_pd(xn + i);
      bad = _mm256_or_pd(bad, _mm256_mul_pd(a, zero));
      _mm256_storeu_pd(x + i, a);
    }
  }
  conv = conv && _mm256_movemask_pd(ok) == 15;
  const bool finite = _mm256_movemask_pd(_mm256_cmp_pd(bad, bad, _CMP_UNORD_Q)) == 0;
  return take_iterate_sse(x + i, xn + i, n - i, conv) && finite;
}

// An element's Jacobian rows J (6 x 6, k rows used) and currents c into (A, b); columns of
// fixed nodes move to the right-hand side.
inline void apply(const element &e, const double *J, const double *c, double *A, double *b, const double *v) {
  const int k = e.t.k;
  for (int i = 0; i < k; ++i) {
    const int li = e.t.loc[i];
    if (li < 0) continue;
    b[li] -= c[i];
    for (int j = 0; j < k; ++j) {
      const double val = J[i * 6 + j];
      if (val == 0.0) continue;
      const int s = e.t.slot[i * 6 + j];
      if (s >= 0) A[s] += val;
      else b[li] -= val * v[e.t.node[j]];
    }
  }
}

// Conductance gg between terminals p and q with current ieq into the device at p.
inline void stamp2(const element &e, int p, int q, double gg, double ieq, double *A, double *b, const double *v) {
  const int lp = e.t.loc[p], lq = e.t.loc[q];
  if (lp >= 0) {
    A[e.t.slot[p * 6 + p]] += gg;
    b[lp] -= ieq;
    if (lq >= 0) A[e.t.slot[p * 6 + q]] -= gg;
    else b[lp] += gg * v[e.t.node[q]];
  }
  if (lq >= 0) {
    A[e.t.slot[q * 6 + q]] += gg;
    b[lq] += ieq;
    if (lp >= 0) A[e.t.slot[q * 6 + p]] -= gg;
    else b[lq] += gg * v[e.t.node[p]];
  }
}


}  // namespace

bool wide_ratio_available() {
  static const bool avx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
  }();
  return avx;
}

namespace {
#ifdef VLD_ENGINE_AVX2
constexpr bool k_wide_ratio = true;  // this copy runs only where the processor has AVX2
#else
const bool k_wide_ratio = wide_ratio_available();
#endif
}  // namespace

bool take_iterate(double *x, const double *xn, int n, bool &conv, bool wide) {
  return wide ? take_iterate_avx(x, xn, n, conv) : take_iterate_sse(x, xn, n, conv);
}

namespace {

// Whether the moves x - p and m1 - m0 (n values each) agree within k_settle_match plus
// k_settle_rel of the larger at every unknown (settle_start).
bool moved_alike_plain(const double *x, const double *p, const double *m0, const double *m1, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const double a = x[i] - p[i], b = m1[i] - m0[i];
    if (std::fabs(a - b) > k_settle_match + k_settle_rel * std::max(std::fabs(a), std::fabs(b))) return false;
  }
  return true;
}

// The same test four unknowns at a time (where the processor has AVX): the same
// operations, so the same verdict.
[[gnu::target("avx")]] bool moved_alike_avx(const double *x, const double *p, const double *m0, const double *m1,
                                             std::size_t n) {
  const __m256d sign = _mm256_set1_pd(-0.0), abs_tol = _mm256_set1_pd(k_settle_match);
  const __m256d rel_tol = _mm256_set1_pd(k_settle_rel);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d a = _mm256_sub_pd(_mm256_loadu_pd(x + i), _mm256_loadu_pd(p + i));
    const __m256d b = _mm256_sub_pd(_mm256_loadu_pd(m1 + i), _mm256_loadu_pd(m0 + i));
    const __m256d d = _mm256_andnot_pd(sign, _mm256_sub_pd(a, b));
    const __m256d m = _mm256_max_pd(_mm256_andnot_pd(sign, a), _mm256_andnot_pd(sign, b));
    if (_mm256_movemask_pd(_mm256_cmp_pd(d, _mm256_add_pd(abs_tol, _mm256_mul_pd(rel_tol, m)), _CMP_GT_OQ))) return false;
  }
  return moved_alike_plain(x + i, p + i, m0 + i, m1 + i, n - i);
}

// x = a + b and x = a - b over n values, four at a time where the processor has AVX.
[[gnu::target("avx")]] void add_avx(double *__restrict x, const double *__restrict a, const double *__restrict b,
                                    std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) _mm256_storeu_pd(x + i, _mm256_add_pd(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i)));
  for (; i < n; ++i) x[i] = a[i] + b[i];
}
[[gnu::target("avx")]] void sub_avx(double *__restrict x, const double *__restrict a, const double *__restrict b,
                                    std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) _mm256_storeu_pd(x + i, _mm256_sub_pd(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i)));
  for (; i < n; ++i) x[i] = a[i] - b[i];
}
void add_values(double *__restrict x, const double *__restrict a, const double *__restrict b, std::size_t n) {
  if (k_wide_ratio) return add_avx(x, a, b, n);
  for (std::size_t i = 0; i < n; ++i) x[i] = a[i] + b[i];
}
void sub_values(double *__restrict x, const double *__restrict a, const double *__restrict b, std::size_t n) {
  if (k_wide_ratio) return sub_avx(x, a, b, n);
  for (std::size_t i = 0; i < n; ++i) x[i] = a[i] - b[i];
}

}  // namespace

bool moved_alike(const double *x, const double *p, const double *m0, const double *m1, std::size_t n, bool wide) {
  return wide ? moved_alike_avx(x, p, m0, m1, n) : moved_alike_plain(x, p, m0, m1, n);
}

void engine_impl::stamp_linear(group &g, double h, double alpha[3], bool settle, double *A, double *b, bool rhs_only) {
  const int n = static_cast<int>(g.nodes.size());
  const lu_solver::kernel_fn k = rhs_only ? g.kernel_rhs : g.kernel;
  if (k) {  // it writes every entry and row, fills included (kernel_rhs: only the rows)
    const double par[5] = {h, alpha[0], alpha[1], alpha[2], settle ? 1.0 : 0.0};
    k(4, A, b, par, v.data(), g.lin_ptr.data());
    return;
  }
  if (rhs_only) A = g.a.data();  // the loops below assemble both: the matrix goes to scratch
  std::fill(A + n, A + g.a.size(), 0.0);
  std::fill(b, b + n, 0.0);
  for (int i = 0; i < n; ++i) A[i] = k_gmin;  // diagonal slots come first
  double J[36];
  double c[6];
  const double *vv = v.data();
  for (std::size_t m = 0; m < g.lin_el.size(); ++m) {
    const element &e = g.el[g.lin_el[m]];
    const lin_case lc = static_cast<lin_case>(g.lin_cases[m]);
    if (lc <= lin_case::cap_1) {
      // Two-terminal: conductance gg, current ieq into the device at terminal 0 (stamp2 with
      // its terminal tests made at build).
      double gg = e.p[0], ieq = 0.0;
      if (lc >= lin_case::cap_both) {
        // s[0] = v(n-1), s[1] = v(n-2) across the capacitor.
        gg = settle ? e.p[0] / 1e-10 : alpha[0] * e.p[0] / h;
        ieq = settle ? -gg * e.s[0] : (e.p[0] / h) * (-alpha[1] * e.s[0] + alpha[2] * e.s[1]);
      }
      const int l0 = e.t.loc[0], l1 = e.t.loc[1];
      switch (lc) {
        case lin_case::cond_both:
        case lin_case::cap_both:
          A[e.t.slot[0]] += gg;
          b[l0] -= ieq;
          A[e.t.slot[1]] -= gg;
          A[e.t.slot[7]] += gg;
          b[l1] += ieq;
          A[e.t.slot[6]] -= gg;
          break;
        case lin_case::cond_0:
        case lin_case::cap_0:
          A[e.t.slot[0]] += gg;
          b[l0] -= ieq;
          b[l0] += gg * vv[e.t.node[1]];
          break;
        default:  // only terminal 1 in the group
          A[e.t.slot[7]] += gg;
          b[l1] += ieq;
          b[l1] += gg * vv[e.t.node[0]];
          break;
      }
      continue;
    }
    switch (e.kind) {
      case ek::vccs: {
        const double G = e.p[0];
        for (int i = 0; i < 24; ++i) J[i] = 0.0;
        for (int i = 0; i < 4; ++i) c[i] = 0.0;
        // Current G*(V(IP)-V(IN)) leaves OP into its net: into the device at OP it is negative.
        J[2 * 6 + 0] = -G; J[2 * 6 + 1] = G;
        J[3 * 6 + 0] = G;  J[3 * 6 + 1] = -G;
        apply(e, J, c, A, b, v.data());
        break;
      }
      case ek::norton: {
        // Into the device at the node: g*(V(node) - V(ref) - off), a conductance from the node
        // to the reference terminal (1 or 2) with a current; open collector high: nothing.
        const double gg = e.p[0], off = e.p[1];
        if (e.p[2] != 0 && e.p[3] != 0) break;
        stamp2(e, 0, e.p[4] == 2.0 ? 2 : 1, gg, -gg * off, A, b, v.data());
        break;
      }
      default: break;  // a two-terminal element with both ends on one net
    }
  }
}

namespace {

// One nonlinear element's companion at the present iterate, with limiting (limited set when
// a move was cut), or its companion kept within k_bypass of the companion's point: true
// when it took a new companion. Each visit reads its kind's record h (the terminals'
// voltages through its pointers tv); the element e (model card, companion values) only
// past the bypass test.

// A diode (terminals 0 anode, 1 cathode).
inline bool eval_diode(hot_diode &h, element *els, bool &limited) {
  double vd = *h.tv[0] - *h.tv[1];
  // Within k_bypass of the companion's point (the last iterate lies as close), no move
  // is large enough to limit: the companion stands. So it does where both points lie so
  // far in reverse that the law is gmin's line (junction_off): its tangent is the law.
  if (h.valid && (std::fabs(vd - h.bp) < k_bypass || (vd < h.off && h.bp < h.off))) {
    h.s = vd;
    return false;
  }
  // The model card only past the bypass test.
  element &e = els[h.ei];
  const double is = e.p[0], nvt = e.p[1] * k_vt;
  vd = pnjlim(vd, h.s, nvt, e.p[2], limited);
  h.s = vd;
  if (h.valid && std::fabs(vd - h.bp) < k_bypass) return false;
  double ex;
  const double r = e.k[0];  // 1 / nvt
  const double ev = safe_exp(vd * r, ex);
  h.bp = e.bp[0] = vd;
  e.bp[1] = is * (ev - 1.0) + k_gmin * vd;
  e.bp[2] = is * ex * r + k_gmin;
  h.valid = true;
  return true;
}

// The voltage below which a junction law is (e^(v r) - 1) (saturation current is) is off:
// the slope of its exponential, is e^(v r) r, under a thousandth of gmin (or past
// safe_exp's cut). Between two points there the law departs from its tangent by at most
// is e^(v r) (2 + r |dv|), a few 1e-17 A per volt of the move (gmin itself carries 1e-12 A
// a volt), so a companion taken anywhere there stands for any other point there.
inline double junction_off(double is, double r) {
  return std::min(0.0, std::max(-50.0, std::log(1e-3 * k_gmin / (is * r)))) / r;
}

// A bipolar transistor (terminals 0 B, 1 C, 2 E; sign +1 NPN, -1 PNP).
inline bool eval_bjt(hot_bjt &h, element *els, bool &limited) {
  // Both junctions at once: (vbe, vbc) = sign (V(B) - (V(E), V(C))), and s and bp hold
  // them in that order.
  const __m128d vj = _mm_mul_pd(_mm_set1_pd(h.sign),
                                _mm_sub_pd(_mm_set1_pd(*h.tv[0]), _mm_loadh_pd(_mm_load_sd(h.tv[2]), h.tv[1])));
  if (h.valid) {  // as for a diode: close to the companion's point, nothing to limit
    const __m128d d = _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_sub_pd(vj, _mm_loadu_pd(h.bp)));
    const int near = _mm_movemask_pd(_mm_cmplt_pd(d, _mm_set1_pd(k_bypass)));
    // The collector junction off at both points (its laws below junction_off of each,
    // h.off): Ir and the leakage are constants, and the collector current (If - Ir) q1d / h1
    // is linear in vbc (q1d = 1 - vbc / VAF - vbe / VAR, h1 from the knee currents); the
    // tangent then errs only by the cross term If' |dvbe dvbc| / VAF, as a voltage
    // |dvbe dvbc| / VAF, below k_bypass_err when vbe lies within k_bypass.
    if (near == 3 || (near == 1 && _mm_cvtsd_f64(_mm_unpackhi_pd(vj, vj)) < h.off && h.bp[1] < h.off &&
                      _mm_cvtsd_f64(_mm_unpackhi_pd(d, d)) * h.ivaf * k_bypass < k_bypass_err)) {
      _mm_storeu_pd(h.s, vj);
      return false;
    }
  }
  element &e = els[h.ei];
  double vbe = _mm_cvtsd_f64(vj), vbc = _mm_cvtsd_f64(_mm_unpackhi_pd(vj, vj));
  const double nfv = e.p[4] * k_vt, nrv = e.p[5] * k_vt;
  vbe = pnjlim(vbe, h.s[0], nfv, e.p[14], limited);
  vbc = pnjlim(vbc, h.s[1], nrv, e.p[15], limited);
  h.s[0] = vbe;
  h.s[1] = vbc;
  if (h.valid && std::max(std::fabs(vbe - h.bp[0]), std::fabs(vbc - h.bp[1])) < k_bypass) return false;
  // The rest of the model card only past the bypass test.
  const double is = e.p[1], ivaf = e.p[6], ivar = e.p[7];
  const double ise = e.p[8], isc = e.p[10], nc = e.p[11] * k_vt;
  const double ikf = e.p[12], ikr = e.p[13];
  // The exponent and the slope of each junction law share 1/(n Vt).
  const double rf = e.k[0], rr = e.k[1];
  double d1, d2;
  const double ef = safe_exp(vbe * rf, d1), er = safe_exp(vbc * rr, d2);
  const double If = is * (ef - 1), dIf = is * d1 * rf;
  const double Ir = is * (er - 1), dIr = is * d2 * rr;
  // Base charge qb = q1 (1 + sqrt(1 + 4 q2)) / 2: q1 from the Early voltages, q2 from
  // the knee currents; a model card without them leaves qb = 1 and its slopes 0.
  double qb = 1.0, dqb_be = 0, dqb_bc = 0;
  if (ivaf != 0 || ivar != 0 || ikf > 0 || ikr > 0) {
    double q1d = 1.0 - vbc * ivaf - vbe * ivar;
    if (q1d < 1e-3) q1d = 1e-3;
    const double q1 = 1.0 / q1d;
    const double dq1_be = q1 * q1 * ivar, dq1_bc = q1 * q1 * ivaf;
    double q2 = 0, dq2_be = 0, dq2_bc = 0;
    if (ikf > 0) {
      q2 += If * e.k[6];
      dq2_be = dIf * e.k[6];
    }
    if (ikr > 0) {
      q2 += Ir * e.k[7];
      dq2_bc = dIr * e.k[7];
    }
    const double sq = std::sqrt(std::max(1.0 + 4.0 * q2, 1e-12));
    const double h1 = 0.5 * (1.0 + sq), q1s = q1 / sq;
    qb = q1 * h1;
    dqb_be = dq1_be * h1 + q1s * dq2_be;
    dqb_bc = dq1_bc * h1 + q1s * dq2_bc;
  }
  const double rqb = 1.0 / qb;
  const double Ice = (If - Ir) * rqb;
  const double dIce_be = (dIf - Ice * dqb_be) * rqb;
  const double dIce_bc = (-dIr - Ice * dqb_bc) * rqb;
  double d3 = 0, d4 = 0, Ile = 0, dIle = 0, Ilc = 0, dIlc = 0;
  if (ise > 0) {
    const double r = e.k[2];  // 1 / (NE Vt)
    const double x = safe_exp(vbe * r, d3);
    Ile = ise * (x - 1);
    dIle = ise * d3 * r;
  }
  if (isc > 0) {
    const double r = e.k[3];  // 1 / (NC Vt)
    double x;
    // NC = 2 NR (the usual card) and both laws in exp's plain range: the collector
    // leakage's exponential is the root of the transport one's.
    if (nc == 2.0 * nrv && er > 0 && vbc * rr <= 80.0) {
      x = std::sqrt(er);
      d4 = x;
    } else {
      x = safe_exp(vbc * r, d4);
    }
    Ilc = isc * (x - 1);
    dIlc = isc * d4 * r;
  }
  const double rbf = e.k[4], rbr = e.k[5];
  const double Irb = Ir * rbr, dIrb = dIr * rbr;
  h.bp[0] = e.bp[0] = vbe;
  h.bp[1] = e.bp[1] = vbc;
  e.bp[2] = Ice - Irb - Ilc - k_gmin * vbc;                    // Ic
  e.bp[3] = dIce_be;                                           // gc_be
  e.bp[4] = dIce_bc - dIrb - dIlc - k_gmin;                    // gc_bc
  e.bp[5] = If * rbf + Irb + Ile + Ilc + k_gmin * (vbe + vbc);  // Ib
  e.bp[6] = dIf * rbf + dIle + k_gmin;                         // gb_be
  e.bp[7] = dIrb + dIlc + k_gmin;                              // gb_bc
  h.valid = true;
  return true;
}

// A MOSFET (terminals 0 D, 1 G, 2 S).
inline bool eval_mos(hot_mos &h, element *els, bool &limited) {
  const double p = h.sign;
  double vgs = p * (*h.tv[1] - *h.tv[2]);
  double vds = p * (*h.tv[0] - *h.tv[2]);
  // Limit changes per iteration (state: s[0] vgs, s[1] vds of the last iteration). A gate
  // and source both outside the group (a switch driven by a logic level) give the exact
  // vgs at once: nothing to limit.
  if (!h.vgs_fixed && std::fabs(vgs - h.s[0]) > 1.0) {
    vgs = h.s[0] + (vgs > h.s[0] ? 1.0 : -1.0);
    limited = true;
  }
  if (std::fabs(vds - h.s[1]) > 2.0) {
    vds = h.s[1] + (vds > h.s[1] ? 2.0 : -2.0);
    limited = true;
  }
  h.s[0] = vgs;
  h.s[1] = vds;
  if (h.valid) {
    const double dgs = std::fabs(vgs - h.bp[0]), dds = std::fabs(vds - h.bp[1]);
    if (std::max(dgs, dds) < k_bypass) return false;
    // Without channel-length modulation the square law's second derivatives are 0, kp or
    // -kp in each region (and it is smooth across them), so its tangent errs by at most
    // kp (dgs + dds)^2 / 2; over the slope at the companion's point (gm + gds = kp vov in
    // the triode region, gm = kp vov in saturation: at least kp vov / 2) that is a voltage
    // of at most (dgs + dds)^2 / vov, held below the junctions' bypass error. Off (the
    // gate below threshold from both ends) at both points the law is 0 there.
    if (h.lambda == 0) {
      const double vth = h.vth;
      const double vov = std::max(h.bp[0], h.bp[0] - h.bp[1]) - vth;
      const bool off = vov <= 0 && std::max(vgs, vgs - vds) <= vth;
      const double d = dgs + dds;
      if (off || (vov > 0 && d * d < k_bypass_err * vov)) return false;
    }
  }
  element &e = els[h.ei];
  h.bp[0] = e.bp[0] = vgs;
  h.bp[1] = e.bp[1] = vds;
  h.valid = true;
  return true;
}

// The clamps of an op-amp's internal node reach this far (30 of their 10 mV widths) from
// their edges; beyond, they carry nothing.
constexpr double k_clamp_w = 0.01, k_clamp_reach = 30 * k_clamp_w;

// An op-amp macro-model (terminals 0 +, 1 -, 2 out, 3 V+, 4 V-, 5 n).
inline bool eval_opamp(hot_opamp &h, element *els, bool &limited) {
  double vdiff = *h.tv[0] - *h.tv[1];
  double vn = *h.tv[4];
  const double vp = *h.tv[2], vm = *h.tv[3];
  // The short test, for most visits: the rails where the companion was taken, the internal
  // node inside the band where neither clamp reaches (near_lo, near_hi: the full test's
  // bounds at those rails; an empty band when the companion's own point lay outside), an
  // input within short_dvd of the companion's (where the input stage's error is below the
  // bypass error at its largest bend) and an argument move of at most a quarter from the
  // last iterate (the full test's argument move, from the products below, is then within
  // a half: their rounding is below 1e-3 while |vdiff| < short_vd). The full test then
  // keeps the companion and takes the iterate as it stands too.
  if (h.valid && std::fabs(vdiff - h.bp[0]) < h.short_dvd && vp == h.bp[2] && vm == h.bp[3] && vn <= h.near_hi &&
      vn >= h.near_lo && std::fabs(vdiff - h.s) * h.k0 <= 0.25 && std::fabs(vdiff) < h.short_vd) {
    h.s = vdiff;
    return false;
  }
  element &e = els[h.ei];
  const double gm = e.p[0], imax = e.p[1];
  // A saturated input stage has almost no slope, so its Newton step carries the
  // output node a whole slew of the step length and can throw the input into
  // saturation on the other side, back and forth without end. An iterate that
  // crosses from one saturated side to the other restarts at the balanced point,
  // where the slope is full, with both clamps of the internal node taken off (at
  // mid-supply): a clamp companion taken where the throw left the node holds it at a
  // rail with a siemens, the loop stays open and the next step throws it to the other
  // rail (Space Fury's noise-switched gain stages failed 13k solves a second so). An
  // input that moves deeper past the knee (by more than one unit of the tanh argument,
  // from below k_sat) is taken to the argument whose current the last companion
  // predicted, as a junction is: Newton on a tanh overshoots with a growing swing from
  // anywhere past |u| = 1.09 (the tanh argument u0 of the last iteration from its input s).
  // Where that prediction is the stage's whole current or more, the input is taken where
  // it lies: a companion at k_sat (the cut otherwise) errs by a tenth of imax at the
  // argument 14 of a comparator thrown by a step of its input, so the next iteration took
  // it again there (three factorisations a settle).
  const double u = gm * vdiff / imax, u0 = gm * h.s / imax;
  // Both limits ask for a move of the argument by more than 1 (the first by more than 4):
  // a smaller one (most visits) is taken as it stands.
  if (std::fabs(u - u0) <= 0.5) {
  } else if (u * u0 < 0 && std::fabs(u) > 2 && std::fabs(u0) > 2) {
    vdiff = 0;
    vn = 0.5 * (vp + vm);
    limited = true;
  } else if (std::fabs(u) > std::fabs(u0) + 1 && std::fabs(u0) < k_sat) {
    const double t0 = std::tanh(u0);
    const double i_lin = t0 + (1 - t0 * t0) * (u - u0);
    const double ul = std::fabs(i_lin) < std::tanh(k_sat) ? std::atanh(i_lin)
                      : std::fabs(i_lin) >= 1         ? u
                                                      : std::copysign(k_sat, u);
    vdiff = ul * imax / gm;
    limited = true;
  }
  h.s = vdiff;
  // How far the companion taken at bp is from this point, as the move of a junction
  // whose companion errs as much (the measure bypass and acceptance compare): a
  // junction's tangent taken dv away errs by about dv^2 / (2 nVt) (its current error
  // over its slope, in volts), so an error e counts as the move sqrt(2 Vt e): below
  // k_bypass exactly when e is below k_bypass_err.
  if (h.valid) {
    const double dvd = vdiff - h.bp[0], dvn = vn - h.bp[1], dvp = vp - h.bp[2], dvm = vm - h.bp[3];
    // The input stage imax tanh(u), u = vdiff gm / imax: the tangent's remainder over a
    // move du is at most max|tanh''| du^2 / 2, and |tanh''(x)| <= 2|x| (<= 0.77
    // everywhere); over the slope gm that is at most min(|u|, 0.385) du^2 imax / gm. An
    // amplifier working in its linear range (u near 0) hardly bends, whatever its
    // input's move.
    const double s = h.k0;  // gm / imax
    const double um = std::max(std::fabs(vdiff), std::fabs(h.bp[0])) * s;
    double err = std::min(um, 0.385) * s * dvd * dvd;
    // The clamps only near one (at either end of the move): elsewhere they carry
    // nothing. A clamp gc w log(1 + e^x), x = (vn - edge) / w, bends by at most 1/4:
    // over its slope gc the error of a move m of vn against its rail is m^2 / (8 w).
    const double w = k_clamp_w, hi = vp - e.p[3], lo = vm + e.p[2];
    const bool near = std::max(h.bp[1], vn) > hi - k_clamp_reach || std::min(h.bp[1], vn) < lo + k_clamp_reach;
    if (near) err = std::max({err, (dvn - dvp) * (dvn - dvp) / (8 * w), (dvm - dvn) * (dvm - dvn) / (8 * w)});
    if (err < k_bypass_err) return false;
  }
  h.bp[0] = e.bp[0] = vdiff;
  h.bp[1] = e.bp[1] = vn;
  h.bp[2] = e.bp[2] = vp;
  h.bp[3] = e.bp[3] = vm;
  // The short test's band: where the full test finds the clamps out of reach at these rails.
  h.near_hi = (vp - e.p[3]) - k_clamp_reach;
  h.near_lo = (vm + e.p[2]) + k_clamp_reach;
  if (!(vn <= h.near_hi && vn >= h.near_lo)) h.near_hi = -HUGE_VAL;
  h.valid = true;
  return true;
}

}  // namespace

// The companion of every junction, transistor and op-amp at the present iterate, with
// limiting; an element whose controlling voltages moved less than k_bypass keeps its
// companion. Returns whether any element took a new companion: since the bypass distance is
// the acceptance distance, that is exactly "some controlling voltage moved k_accept or more
// from its companion's point" (an op-amp's as the junction move whose companion errs as
// much), and no largest move needs to be kept.
bool engine_impl::eval_nonlinear(group &g, bool &limited) {
  static_assert(k_bypass == k_accept, "the retaken flag stands for the acceptance test");
  bool moved = false;
  // Each terminal reads the group's unknown or the fixed node through a pointer, bound
  // again whenever the solution's storage moved (the commit rotates it): no test per read.
  if (g.tv_x != g.x.data() || g.tv_v != v.data()) {
    g.tv_x = g.x.data();
    g.tv_v = v.data();
    auto bind = [&](const double **tv, const element &e, std::initializer_list<int> terms) {
      for (int i : terms) *tv++ = e.t.loc[i] >= 0 ? g.tv_x + e.t.loc[i] : g.tv_v + e.t.node[i];
    };
    for (hot_diode &h : g.hot_diodes) bind(h.tv, g.el[h.ei], {0, 1});
    for (hot_bjt &h : g.hot_bjts) bind(h.tv, g.el[h.ei], {0, 1, 2});
    for (hot_mos &h : g.hot_moss) bind(h.tv, g.el[h.ei], {0, 1, 2});
    for (hot_opamp &h : g.hot_opamps) bind(h.tv, g.el[h.ei], {0, 1, 3, 4, 5});
    if (g.keeps) {
      kept_point &kp = kept[static_cast<std::size_t>(&g - groups.data())];
      for (std::size_t k = 0; k < kp.reads.size(); ++k) kp.reads[k] = g.tv_v + ~kp.read_ids[k];
    }
  }
  // One loop per kind: no dispatch per element.
  element *els = g.el.data();
  auto visit = [&](auto &list, auto eval) {
    for (auto &h : list) {
      if (!eval(h, els, limited)) continue;
      moved = true;
      element &e = els[h.ei];
      if (!e.retaken) {
        e.retaken = true;
        g.nl_retaken.push_back(h.ei);
      }
    }
  };
  visit(g.hot_diodes, eval_diode);
  visit(g.hot_bjts, eval_bjt);
  visit(g.hot_moss, eval_mos);
  visit(g.hot_opamps, eval_opamp);
  return moved;
}

// Whether the group stands, to the last bit, where its last solve ended with no element
// taking a new companion (keep_point): every element would keep its companion and its
// last iterate there, so the evaluation can be skipped. The kept point is used once.
inline bool engine_impl::take_kept_point(const group &g) {
  kept_point &kp = kept[static_cast<std::size_t>(&g - groups.data())];
  if (!kp.on) return false;
  kp.on = false;
  if (g.tv_x != g.x.data() || g.tv_v != v.data()) return false;
  const std::size_t nu = g.nodes.size();
  const double *kv = kp.v.data();
  if (std::memcmp(g.x.data(), kv, nu * sizeof(double)) != 0) return false;  // to the bit
  const double *const *r = kp.reads.data();
  kv += nu;
  for (std::size_t k = 0, n = kp.reads.size(); k < n; ++k)
    if (std::bit_cast<std::uint64_t>(*r[k]) != std::bit_cast<std::uint64_t>(kv[k])) return false;
  return true;
}

inline void engine_impl::keep_point(const group &g) {
  kept_point &kp = kept[static_cast<std::size_t>(&g - groups.data())];
  kp.on = true;
  const std::size_t nu = g.nodes.size();
  double *kv = std::copy_n(g.x.data(), nu, kp.v.data());
  const double *const *r = kp.reads.data();
  for (std::size_t k = 0, n = kp.reads.size(); k < n; ++k) kv[k] = *r[k];
}

// Every junction's and op-amp's last iterate (the point limiting moves from) at the present x.
void engine_impl::take_start(group &g) {
  for (hot_diode &h : g.hot_diodes) h.s = *h.tv[0] - *h.tv[1];
  for (hot_bjt &h : g.hot_bjts) {
    h.s[0] = h.sign * (*h.tv[0] - *h.tv[2]);
    h.s[1] = h.sign * (*h.tv[0] - *h.tv[1]);
  }
  for (hot_mos &h : g.hot_moss) {
    h.s[0] = h.sign * (*h.tv[1] - *h.tv[2]);
    h.s[1] = h.sign * (*h.tv[0] - *h.tv[2]);
  }
  for (hot_opamp &h : g.hot_opamps) h.s = *h.tv[0] - *h.tv[1];
}

void engine_impl::reset_nonlinear(group &g) {
  for (hot_diode &h : g.hot_diodes) h.s = 0, h.valid = false;
  for (hot_bjt &h : g.hot_bjts) h.s[0] = h.s[1] = 0, h.valid = false;
  for (hot_mos &h : g.hot_moss) h.s[0] = h.s[1] = 0, h.valid = false;
  for (hot_opamp &h : g.hot_opamps) h.s = 0, h.valid = false;
}

namespace {

// The entries (i * 6 + j, row-major) each nonlinear kind's companion can make nonzero, and
// the terminals its currents enter; the companion values are stored in this order.
struct nl_pattern {
  int n_ent;
  int ent[15];
  int n_cur;
  int cur[3];
};
constexpr nl_pattern k_diode_pat{4, {0, 1, 6, 7}, 2, {0, 1}};
constexpr nl_pattern k_bjt_pat{9, {0, 1, 2, 6, 7, 8, 12, 13, 14}, 3, {0, 1, 2}};
constexpr nl_pattern k_mos_pat{6, {0, 1, 2, 12, 13, 14}, 2, {0, 2}};
// Terminals 0 +, 1 -, 2 out, 3 V+, 4 V-, 5 n.
constexpr nl_pattern k_opamp_pat{15, {14, 17, 18, 19, 21, 23, 24, 25, 28, 29, 30, 31, 33, 34, 35}, 3, {3, 4, 5}};

const nl_pattern &pattern_of(ek k) {
  switch (k) {
    case ek::diode: return k_diode_pat;
    case ek::bjt: return k_bjt_pat;
    case ek::mos: return k_mos_pat;
    default: return k_opamp_pat;
  }
}

}  // namespace

// Every nonlinear element's places in the matrix and right-hand side: entries whose row and
// column are unknowns of the group go to their slot; those on a fixed column move to the
// right-hand side times the fixed node's voltage, after the row's current (the order the
// general stamp used). Rows of fixed nodes are dropped.
void engine_impl::compile_stamps(group &g) {
  g.lin_cases.clear();
  g.lin_ptr.clear();
  g.lin_sig.clear();
  for (int ei : g.lin_el) {
    const element &e = g.el[ei];
    lin_case lc = lin_case::other;
    if ((e.kind == ek::cond || e.kind == ek::cap) && e.t.node[0] != e.t.node[1]) {
      const int base = e.kind == ek::cap ? static_cast<int>(lin_case::cap_both) : 0;
      const int where = e.t.loc[0] >= 0 && e.t.loc[1] >= 0 ? 0 : e.t.loc[0] >= 0 ? 1 : 2;
      lc = static_cast<lin_case>(base + where);
    }
    g.lin_cases.push_back(static_cast<std::uint8_t>(lc));
    g.lin_ptr.insert(g.lin_ptr.end(), {e.p, e.s});
    g.lin_sig.insert(g.lin_sig.end(), {static_cast<int>(lc), static_cast<int>(e.kind), e.t.k});
    for (int i = 0; i < e.t.k; ++i) g.lin_sig.insert(g.lin_sig.end(), {e.t.loc[i], e.t.node[i]});
    for (int i = 0; i < e.t.k; ++i)
      for (int j = 0; j < e.t.k; ++j) g.lin_sig.push_back(e.t.slot[i * 6 + j]);
  }
  // The reciprocals the junction laws use, once (the divisions cost more than the rest of
  // an evaluation's arithmetic).
  for (int ei : g.nl_el) {
    element &e = g.el[ei];
    if (e.kind == ek::diode) {
      e.k[0] = 1.0 / (e.p[1] * k_vt);
      e.k[1] = junction_off(e.p[0], e.k[0]);
    } else if (e.kind == ek::bjt) {
      e.k[0] = 1.0 / (e.p[4] * k_vt);
      e.k[1] = 1.0 / (e.p[5] * k_vt);
      e.k[2] = 1.0 / (e.p[9] * k_vt);
      e.k[3] = 1.0 / (e.p[11] * k_vt);
      e.k[4] = 1.0 / e.p[2];
      e.k[5] = 1.0 / e.p[3];
      e.k[6] = e.p[12] > 0 ? 1.0 / e.p[12] : 0.0;
      e.k[7] = e.p[13] > 0 ? 1.0 / e.p[13] : 0.0;
      e.k[8] = junction_off(e.p[1], e.k[1]);
      if (e.p[10] > 0) e.k[8] = std::min(e.k[8], junction_off(e.p[10], e.k[3]));
    } else if (e.kind == ek::opamp) {
      e.k[0] = e.p[0] / e.p[1];
    }
  }
  // The fixed nodes the nonlinear elements read, once each (~node); the unknowns are kept
  // whole. A group of fewer elements (one or two op-amps) spends about as much keeping the
  // point as its evaluation would.
  if (kept.size() != groups.size()) kept.resize(groups.size());
  kept_point &kp = kept[static_cast<std::size_t>(&g - groups.data())];
  kp.read_ids.clear();
  g.keeps = g.nl_el.size() >= static_cast<std::size_t>(k_keep_elements);
  if (g.keeps)
    for (int ei : g.nl_el) {
      const element &e = g.el[ei];
      for (int i = 0; i < e.t.k; ++i) {
        if (e.t.loc[i] >= 0) continue;
        const int id = ~e.t.node[i];
        if (std::find(kp.read_ids.begin(), kp.read_ids.end(), id) == kp.read_ids.end()) kp.read_ids.push_back(id);
      }
    }
  kp.reads.assign(kp.read_ids.size(), nullptr);
  kp.v.assign(g.keeps ? g.nodes.size() + kp.read_ids.size() : 0, 0.0);
  kp.on = false;
  g.tv_x = g.tv_v = nullptr;  // the pointers are bound at the next evaluation
  g.nl_val.clear();
  ++g.nl_version;
  g.nl_a.clear();
  g.nl_b.clear();
  g.hot_diodes.clear();
  g.hot_bjts.clear();
  g.hot_moss.clear();
  g.hot_opamps.clear();
  g.nl_retaken.clear();
  g.nl_retaken.reserve(g.nl_el.size());
  for (int ei : g.nl_el) {
    element &e = g.el[ei];
    e.retaken = false;
    switch (e.kind) {
      case ek::diode:
        e.hot = static_cast<int>(g.hot_diodes.size());
        g.hot_diodes.push_back({{}, e.s[0], 0, e.k[1], ei, false});
        break;
      case ek::bjt:
        e.hot = static_cast<int>(g.hot_bjts.size());
        g.hot_bjts.push_back({{}, e.p[0], {e.s[0], e.s[1]}, {}, ei, false, e.k[8], e.p[6]});
        break;
      case ek::mos:
        e.hot = static_cast<int>(g.hot_moss.size());
        g.hot_moss.push_back({{}, e.p[0], {e.s[0], e.s[1]}, {}, e.p[0] * e.p[1], e.p[3], ei, false, e.t.loc[1] < 0 && e.t.loc[2] < 0});
        break;
      default:
        e.hot = static_cast<int>(g.hot_opamps.size());
        // The short test's input bound: the input stage's error at its largest bend,
        // 0.385 k0 dvd^2 (rounded up by a few parts in 1e16), stays below k_bypass_err.
        g.hot_opamps.push_back({{}, 0.0, {}, e.k[0], 0.0, 0.0,
                                std::sqrt(k_bypass_err / (0.385 * e.k[0])) * (1 - 1e-9), 1e12 / e.k[0], ei, false});
        break;
    }
    const nl_pattern &pat = pattern_of(e.kind);
    const int val = static_cast<int>(g.nl_val.size());
    e.nl_at = val;
    g.nl_val.resize(g.nl_val.size() + pat.n_ent + pat.n_cur, 0.0);
    for (int q = 0; q < pat.n_ent; ++q) {
      const int i = pat.ent[q] / 6, j = pat.ent[q] % 6;
      const int s = e.t.slot[i * 6 + j];
      if (s < 0) continue;
      g.nl_a.push_back(s);
      g.nl_a.push_back(val + q);
    }
    for (int i = 0; i < e.t.k; ++i) {
      const int li = e.t.loc[i];
      if (li < 0) continue;
      for (int q = 0; q < pat.n_cur; ++q)
        if (pat.cur[q] == i) g.nl_b.insert(g.nl_b.end(), {li, val + pat.n_ent + q, -1});
      for (int q = 0; q < pat.n_ent; ++q) {
        const int j = pat.ent[q] % 6;
        if (pat.ent[q] / 6 != i || e.t.loc[j] >= 0 || e.t.node[j] < 0) continue;
        g.nl_b.insert(g.nl_b.end(), {li, val + q, e.t.node[j]});
      }
    }
  }
}

// The companions of eval_nonlinear into (A, b), through the compiled stamps. A null A (a
// compiled program only): b alone, the matrix's part is left to factor_tail_stamped.
void engine_impl::stamp_nonlinear(group &g, double *A, double *b) {
  const int *ap = g.nl_a.data();
  const int *bp = g.nl_b.data();
  const double *vv = v.data();
  // A bypassed element's values stand: only those retaken are computed again.
  if (!g.nl_retaken.empty()) ++g.nl_version;
  for (int ei : g.nl_retaken) {
    element &e = g.el[ei];
    e.retaken = false;
    double *J = g.nl_val.data() + e.nl_at;  // kind entries, then currents
    switch (e.kind) {
      case ek::diode: {
        const double vd = e.bp[0], id = e.bp[1], gd = e.bp[2];
        J[0] = gd; J[1] = -gd; J[2] = -gd; J[3] = gd;
        J[4] = id - gd * vd;
        J[5] = -J[4];
        break;
      }
      case ek::bjt: {
        const double p = e.p[0];
        const double vbe = e.bp[0], vbc = e.bp[1];
        const double Ic = e.bp[2], gc_be = e.bp[3], gc_bc = e.bp[4];
        const double Ib = e.bp[5], gb_be = e.bp[6], gb_bc = e.bp[7];
        // Terminals 0 B, 1 C, 2 E. vbe = p(Vb - Ve), vbc = p(Vb - Vc); currents into the device.
        J[3] = gc_be + gc_bc; J[4] = -gc_bc; J[5] = -gc_be;
        J[0] = gb_be + gb_bc; J[1] = -gb_bc; J[2] = -gb_be;
        for (int j = 0; j < 3; ++j) J[6 + j] = -(J[j] + J[3 + j]);
        J[10] = p * (Ic - gc_be * vbe - gc_bc * vbc);
        J[9] = p * (Ib - gb_be * vbe - gb_bc * vbc);
        J[11] = -(J[9] + J[10]);
        break;
      }
      case ek::mos: {
        const double p = e.p[0], vth = p * e.p[1], kp = e.p[2], lambda = e.p[3];
        const double vgs = e.bp[0], vds = e.bp[1];
        const bool rev = vds < 0;
        const double vg = rev ? vgs - vds : vgs;  // gate to the effective source
        const double vd = rev ? -vds : vds;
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
        // Terminals 0 D, 1 G, 2 S (rows 0 and 2 stored). Current id flows from the
        // effective drain to the effective source.
        double *rd = rev ? J + 3 : J, *rs = rev ? J : J + 3;
        const int dd = rev ? 2 : 0, ss = rev ? 0 : 2;
        rd[0] = rd[2] = 0.0;
        rd[1] = gm; rd[dd] = gds; rd[ss] = -gm - gds;
        for (int j = 0; j < 3; ++j) rs[j] = -rd[j];
        J[rev ? 7 : 6] = p * (id - gm * vg - gds * vd);
        J[rev ? 6 : 7] = -J[rev ? 7 : 6];
        break;
      }
      case ek::opamp: {
        // Entries (2,2) (2,5) (3,0) (3,1) (3,3) (3,5) (4,0) (4,1) (4,4) (4,5) (5,0) (5,1)
        // (5,3) (5,4) (5,5), currents into 3, 4, 5.
        const double gm = e.p[0], imax = e.p[1], hlo = e.p[2], hhi = e.p[3], go = e.p[4];
        const double w = 0.01, gc = 1.0;
        const double vdiff = e.bp[0];
        const double th = std::tanh(gm * vdiff / imax);
        const double iin = imax * th, gin = gm * (1 - th * th);
        // Input current into n, returned half through each rail.
        const double ci = iin - gin * vdiff;
        // Clamps.
        const double vn = e.bp[1], vp = e.bp[2], vm = e.bp[3];
        const double xh = (vn - (vp - hhi)) / w;
        double gh;
        const double ih = gc * w * knee(xh, gh);
        gh *= gc;
        const double ch = ih - gh * (vn - vp);
        const double xl = ((vm + hlo) - vn) / w;
        double gl;
        const double il = gc * w * knee(xl, gl);
        gl *= gc;
        const double cl = il - gl * (vm - vn);
        // Output Norton, one-sided: n is not loaded.
        J[0] = go; J[1] = -go;
        J[2] = gin / 2; J[3] = -gin / 2; J[4] = gh; J[5] = -gh;
        J[6] = gin / 2; J[7] = -gin / 2; J[8] = gl; J[9] = -gl;
        J[10] = -gin; J[11] = gin; J[12] = -gh; J[13] = -gl; J[14] = gh + gl;
        J[15] = ci / 2 - ch;
        J[16] = ci / 2 + cl;
        J[17] = -ci + ch - cl;
        break;
      }
      default: break;
    }
  }
  g.nl_retaken.clear();
  // Element by element, in the order the lists were compiled.
  const double *val = g.nl_val.data();
  if (g.kernel) {
    g.kernel(A ? 3 : 7, A, b, val, vv, nullptr);
    return;
  }
  for (std::size_t a = 0, na = g.nl_a.size(); a < na; a += 2) A[ap[a]] += val[ap[a + 1]];
  for (std::size_t q = 0, nb = g.nl_b.size(); q < nb; q += 3) {
    const double x = val[bp[q + 1]];
    b[bp[q]] -= bp[q + 2] < 0 ? x : x * vv[bp[q + 2]];
  }
}

// The compiled stamps, the same operations in the same order as the loops they replace:
// what 3 the companions' lists (stamp_nonlinear: A in v, b in y, values val, voltages
// fixed; what 7 only the part in b: lu_solver's what 8 adds the part in A), what 4 the linear elements with the fills (stamp_linear: A in v, b in y, val
// {h, alpha0, alpha1, alpha2, settle}, voltages fixed, per element ptr p and s).
std::string engine_impl::stamps_code(const group &g, bool rhs_only) const {
  std::string o;
  char buf[160];
  auto put = [&](const char *fmt, auto... a) {
    std::snprintf(buf, sizeof buf, fmt, a...);
    o += buf;
  };
  if (!rhs_only && (!g.nl_a.empty() || !g.nl_b.empty())) {
    // what 7: the right-hand side's part alone.
    o += "if(what==3||what==7){\nif(what==3){\n";
    for (std::size_t a = 0; a < g.nl_a.size(); a += 2) put("v[%d]+=val[%d];\n", g.nl_a[a], g.nl_a[a + 1]);
    o += "}\n";
    for (std::size_t q = 0; q < g.nl_b.size(); q += 3) {
      if (g.nl_b[q + 2] < 0) put("y[%d]-=val[%d];\n", g.nl_b[q], g.nl_b[q + 1]);
      else put("y[%d]-=val[%d]*fixed[%d];\n", g.nl_b[q], g.nl_b[q + 1], g.nl_b[q + 2]);
    }
    o += "return true;}\n";
  }
  // what 4: the matrix and the rows; rhs_only: the rows alone, the same operations on them
  // (a function of their own: in the same one, they cost the compiler's code for the others).
  if (rhs_only) o += "(void)what;(void)v;\n";
  {
    o += rhs_only ? "{\n" : "if(what==4){\n";
    o += "const double h=val[0],a0=val[1],a1=val[2],a2=val[3];const bool st=val[4]!=0.0;\n";
    o += "(void)h;(void)a0;(void)a1;(void)a2;(void)st;\n";
    // Entries start at gmin (diagonal) or 0 and rows at 0, as stamp_linear's fills leave
    // them: an entry's first stamp stores its starting value combined with the stamp (no
    // fill, no load); one a conditional stamp adds to first gets its starting value at the
    // top; the entries and rows no stamp writes get theirs at the end.
    const int ns = g.lu.slot_count(), nu = static_cast<int>(g.nodes.size());
    std::vector<char> v_set(ns, 0), y_set(nu, 0);
    std::snprintf(buf, sizeof buf, "%.17g", k_gmin);
    const std::string gmin = buf;
    auto start_of = [&](bool is_v, int i) { return is_v && i < nu ? gmin : std::string("0.0"); };
    std::string top;
    bool cond = false;  // emitting a conditional stamp
    auto add = [&](bool is_v, int i, char op, const std::string &x) {
      if (is_v && rhs_only) return;
      std::vector<char> &set = is_v ? v_set : y_set;
      const std::string lhs = std::string(is_v ? "v[" : "y[") + std::to_string(i) + "]";
      if (set[i] || cond) {
        if (!set[i]) top += lhs + "=" + start_of(is_v, i) + ";";
        o += lhs + op + "=" + x + ";";
      } else {
        o += lhs + "=" + start_of(is_v, i) + op + x + ";";
      }
      set[i] = 1;
    };
    auto fixed = [](int node) { return "gg*fixed[" + std::to_string(node) + "]"; };
    const std::size_t body_at = o.size();
    // stamp2 of terminals p, q with gg and ieq in scope.
    auto two = [&](const element &e, int p, int q) {
      const int lp = e.t.loc[p], lq = e.t.loc[q];
      if (lp >= 0) {
        add(true, e.t.slot[p * 6 + p], '+', "gg");
        add(false, lp, '-', "ieq");
        if (lq >= 0) add(true, e.t.slot[p * 6 + q], '-', "gg");
        else add(false, lp, '+', fixed(e.t.node[q]));
      }
      if (lq >= 0) {
        add(true, e.t.slot[q * 6 + q], '+', "gg");
        add(false, lq, '+', "ieq");
        if (lp >= 0) add(true, e.t.slot[q * 6 + p], '-', "gg");
        else add(false, lq, '+', fixed(e.t.node[p]));
      }
      o += "\n";
    };
    for (std::size_t m = 0; m < g.lin_el.size(); ++m) {
      const element &e = g.el[g.lin_el[m]];
      const lin_case lc = static_cast<lin_case>(g.lin_cases[m]);
      const int pm = static_cast<int>(2 * m);
      if (lc <= lin_case::cap_1) {
        put("{const double*P=ptr[%d];double gg=P[0],ieq=0.0;\n", pm);
        if (rhs_only) o += "(void)gg;(void)ieq;\n";
        if (lc >= lin_case::cap_both)
          put("{const double*S=ptr[%d];gg=st?P[0]/1e-10:a0*P[0]/h;ieq=st?-gg*S[0]:(P[0]/h)*(-a1*S[0]+a2*S[1]);}\n",
              pm + 1);
        const int l0 = e.t.loc[0], l1 = e.t.loc[1];
        switch (lc) {
          case lin_case::cond_both:
          case lin_case::cap_both:
            add(true, e.t.slot[0], '+', "gg");
            add(false, l0, '-', "ieq");
            add(true, e.t.slot[1], '-', "gg");
            add(true, e.t.slot[7], '+', "gg");
            add(false, l1, '+', "ieq");
            add(true, e.t.slot[6], '-', "gg");
            break;
          case lin_case::cond_0:
          case lin_case::cap_0:
            add(true, e.t.slot[0], '+', "gg");
            add(false, l0, '-', "ieq");
            add(false, l0, '+', fixed(e.t.node[1]));
            break;
          default:
            add(true, e.t.slot[7], '+', "gg");
            add(false, l1, '+', "ieq");
            add(false, l1, '+', fixed(e.t.node[0]));
            break;
        }
        o += "\n}\n";
        continue;
      }
      cond = true;
      switch (e.kind) {
        case ek::vccs:
          // J: (OP, IP) -G, (OP, IN) +G, (ON, IP) +G, (ON, IN) -G; zero entries are skipped.
          put("{const double G=ptr[%d][0];if(G!=0.0){\n", pm);
          for (int i = 2; i < 4; ++i) {
            const int li = e.t.loc[i];
            if (li < 0) continue;
            for (int j = 0; j < 2; ++j) {
              const std::string val = (i == 2) == (j == 0) ? "(-G)" : "G";
              const int sl = e.t.slot[i * 6 + j];
              if (sl >= 0) add(true, sl, '+', val);
              else add(false, li, '-', val + "*fixed[" + std::to_string(e.t.node[j]) + "]");
            }
          }
          o += "\n}}\n";
          break;
        case ek::norton:
          put("{const double*P=ptr[%d];const double gg=P[0],off=P[1];\n", pm);
          o += "if(!(P[2]!=0&&P[3]!=0)){const double ieq=-gg*off;\nif(P[4]==2.0){\n";
          two(e, 0, 2);
          o += "}else{\n";
          two(e, 0, 1);
          o += "}}}\n";
          break;
        default: break;
      }
      cond = false;
    }
    for (int s = 0; s < ns && !rhs_only; ++s)
      if (!v_set[s]) o += "v[" + std::to_string(s) + "]=" + start_of(true, s) + ";\n";
    for (int i = 0; i < nu; ++i)
      if (!y_set[i]) o += "y[" + std::to_string(i) + "]=0.0;\n";
    o.insert(body_at, top.empty() ? top : top + "\n");
    o += "return true;}\n";
  }
  return o;
}

// The step of a restart this solve takes (1 its first), when the restart began at the
// group's last settle and that step is one the memory keeps; else 0. A restart after a
// jump like one remembered steps the same lengths from a nearby state: the remembered
// step's move, added to this step's start, is where Newton starts from when the length is
// the same (a start that close keeps the companions it is solved with: one factorisation
// instead of two, where the junctions swing across the restart's first steps).
inline int engine_impl::restart_step(const group &g) const {
  if (!g.restart || g.t_restart != g.restart_at || g.history < 1 || g.history > k_restart_steps) return 0;
  return g.history;
}

// Entry e of g.settle_mem (k_settle_mem: the spare one, holding the first iterate and the
// guess of the present settle): its start, first iterate and solution (n values each), then
// per step k = 1 .. k_restart_steps of the restart after it that step's length h (0: none)
// and its move (n values).
[[gnu::always_inline]] inline double *engine_impl::settle_entry(group &g, int e) const {
  const std::size_t n = g.nodes.size(), stride = 3 * n + k_restart_steps * (n + 1);
  if (g.settle_mem.empty()) g.settle_mem.assign((k_settle_mem + 1) * stride, 0.0);
  return g.settle_mem.data() + e * stride;
}

// The key of the group's present matrix parameters: the one given to the same matrix
// values when they were last met among the k_param_states kept, else a new one. Only the
// parameters a writer that counts lin_version changes are looked at (the elements gathered
// at the first call: the outputs' proxies and switches, the resistors and potentiometers),
// and of a proxy only what stamp_linear puts in the matrix: whether it stamps (an open
// collector high does not), its conductance, and which reference terminal only where one is
// an unknown (with both rails fixed, a proxy's level moves only the right-hand side).
std::uint64_t engine_impl::param_key(group &g) {
  constexpr std::size_t k_param_states = 8;
  if (g.lin_state_key.empty()) {
    const int gi = static_cast<int>(&g - groups.data());
    for (const loutput &o : outs)
      if (o.group == gi && (o.kind == outk::da || o.kind == outk::sw)) g.lin_var.push_back({&g.el[o.elem], o.kind == outk::da});
    for (std::size_t dv = 0; dv < dev_elems.size(); ++dv) {
      const dev_kind k = nl->devices[dv].type->kind;
      if (k != dev_kind::res && k != dev_kind::pot) continue;
      for (auto [e_gi, ei] : dev_elems[dv])
        if (e_gi == gi) g.lin_var.push_back({&g.el[ei], false});
    }
    std::size_t nv = 0;
    for (auto [e, proxy] : g.lin_var) nv += proxy ? 3 : 1;
    g.lin_states.assign((k_param_states + 1) * nv, 0.0);
    g.lin_state_key.assign(k_param_states, 0);
    g.lin_state_used.assign(k_param_states, 0);
  }
  const std::size_t nv = g.lin_states.size() / (k_param_states + 1);
  double *now = g.lin_states.data() + k_param_states * nv;  // the present values
  double *w = now;
  for (auto [e, proxy] : g.lin_var) {
    if (!proxy) {
      *w++ = e->p[0];
      continue;
    }
    const bool off = e->p[2] != 0 && e->p[3] != 0;
    const bool ref_in = e->t.loc[1] >= 0 || e->t.loc[2] >= 0;
    *w++ = off ? 1.0 : 0.0;
    *w++ = off ? 0.0 : e->p[0];
    *w++ = off || !ref_in ? 0.0 : e->p[4] == 2.0 ? 2.0 : 1.0;
  }
  ++g.lin_clock;
  std::size_t oldest = 0;
  for (std::size_t k = 0; k < k_param_states; ++k) {
    const double *st = g.lin_states.data() + k * nv;
    if (g.lin_state_key[k] != 0 && std::memcmp(st, now, nv * sizeof(double)) == 0) {
      g.lin_state_used[k] = g.lin_clock;
      return g.lin_state_key[k];
    }
    if (g.lin_state_used[k] < g.lin_state_used[oldest]) oldest = k;
  }
  std::copy_n(now, nv, g.lin_states.data() + oldest * nv);
  g.lin_state_used[oldest] = g.lin_clock;
  return g.lin_state_key[oldest] = ++g.lin_next_key;
}

bool engine_impl::solve_group(group &g, double h, double alpha[3], bool settle) {
  const int n = static_cast<int>(g.nodes.size());
  // The linear elements' matrix is a function of the step length, the leading coefficient,
  // the settle flag and their parameters (named by param_key): factors kept under that key
  // are found without assembling it, and only the right-hand side is.
  if (!dense && g.lin_seen != g.lin_version) {
    g.lin_seen = g.lin_version;
    g.lin_key = param_key(g);
  }
  const bool known = !dense && g.lu.find_key(std::bit_cast<std::uint64_t>(h), std::bit_cast<std::uint64_t>(alpha[0]),
                                             2 * g.lin_key + (settle ? 1 : 0));
  if (!g.nonlinear) {
    // The right-hand side is assembled in x and solved in place: nothing reads x before.
    double *a = g.lu.matrix_buffer();
    stamp_linear(g, h, alpha, settle, a, g.x.data(), known);
    ++st.newton;
    bool fell_back = false, rebuild = false;
    if (known || g.lu.factor_cached(a, dense, fell_back, rebuild)) ++st.cache_hits;
    else ++st.factorisations;
    if (rebuild) {
      stamp_linear(g, h, alpha, settle, g.a.data(), g.x.data());
      fell_back = !g.lu.factor(g.a.data(), dense);
    }
    if (fell_back) ++st.pivot_fallbacks;
    g.lu.solve(g.x.data(), g.x.data(), dense);
    return true;
  }
  // The iterate stays in the storage the junctions' terminal pointers are bound to
  // (eval_nonlinear): the commit rotated it into x1, so it is swapped back and takes x1's
  // values, instead of every pointer being bound anew to a new g.x.
  if (g.x1.data() == g.tv_x) {
    std::swap(g.x, g.x1);
    std::copy(g.x.begin(), g.x.end(), g.x1.begin());
  } else {
    std::copy(g.x1.begin(), g.x1.end(), g.x.begin());
  }
  // The linear elements stamp once per solve; each iteration adds the junctions and op-amps
  // to a copy. Junction state starts from the previous solution. The linear stamps go into
  // the solver's buffer, which its factor cache keeps without a copy.
  stamp_linear(g, h, alpha, settle, g.lu.matrix_buffer(), g.rhs_lin.data(), known);
  bool head_hit = known;  // a kept head was eliminated without a tiny pivot
  const bool split = known || g.lu.factor_head(g.lu.matrix_buffer(), dense, head_hit);
  // The companions stamp only the tail's rows: the head's rows of the forward substitution
  // are the same for every iterate, done once here.
  const bool head_forward = split && g.lu.forward_head(g.rhs_lin.data(), dense);
  if (head_hit) ++st.cache_hits;
  // The whole matrix at once: the linear stamps (assembled again, factor_head may have
  // eliminated them in place), then the companions (a tiny pivot).
  auto factor_whole = [&] {
    stamp_linear(g, h, alpha, settle, g.a.data(), g.rhs.data());
    stamp_nonlinear(g, g.a.data(), g.rhs.data());
    if (!g.lu.factor(g.a.data(), dense)) ++st.pivot_fallbacks;
  };
  // A settle is remembered when it converges (its start x1, first iterate and solution),
  // if it went on from a remembered one (it takes that one's place) or took more than two
  // factorisations (in the oldest place; one that converges at once has nothing to gain
  // from the memory). A restart after a settle that went on from a remembered one is
  // predicted by the restart remembered with that one, and takes its place (restart_step).
  const std::size_t nu = static_cast<std::size_t>(n);
  bool guessed = false, retried = false;  // retried: the settle goes again without the memory
  const int k_step = settle ? 0 : restart_step(g);
  if (settle) {
    g.restart_pred = -1;
    g.restart_at = g.t_last;
    g.settle_rec = g.settle_misses < k_settle_misses || ++g.settle_skipped % k_settle_retry == 0;  // 256 is a multiple of k_settle_retry
  } else if (k_step > 0 && g.restart_pred >= 0) {
    const double *tr = settle_entry(g, g.restart_pred) + 3 * nu + (k_step - 1) * (nu + 1);
    if (tr[0] == h) {
      add_values(g.x.data(), g.x1.data(), tr + 1, nu);
      take_start(g);
    }
  }
  auto done = [&](int factorised) {
    if (!settle) {
      if (k_step > 0 && g.restart_pred >= 0) {
        double *tr = settle_entry(g, g.restart_pred) + 3 * nu + (k_step - 1) * (nu + 1);
        tr[0] = h;
        sub_values(tr + 1, g.x.data(), g.x1.data(), nu);
      }
      return true;
    }
    if (!g.settle_rec || (!guessed && factorised <= 2)) return true;
    if (guessed) g.settle_misses = 0;
    else if (g.settle_misses < k_settle_misses) ++g.settle_misses;
    int slot = g.restart_pred;
    if (slot < 0) {
      slot = g.settle_mem_next;
      g.settle_mem_next = (g.settle_mem_next + 1) % k_settle_mem;
      g.settle_mem_n = std::min(g.settle_mem_n + 1, k_settle_mem);
    }
    double *m = settle_entry(g, slot);
    std::copy(g.x1.begin(), g.x1.end(), m);
    std::copy_n(settle_entry(g, k_settle_mem) + nu, nu, m + nu);  // the first iterate, kept in the spare entry
    std::copy(g.x.begin(), g.x.end(), m + 2 * nu);
    if (slot != g.restart_pred || retried)  // a new place (or a settle unlike it): no restart of its own yet
      for (int k = 0; k < k_restart_steps; ++k) m[3 * nu + k * (nu + 1)] = 0.0;
    return true;
  };
  // The first iteration at the point where the last solve ended with nothing moved (a step
  // after one accepted so, inputs unchanged) would find nothing to do.
  bool at_kept = g.keeps && take_kept_point(g);
  // A second pass only when a settle guessed from the memory and failed.
  for (;;) {
    for (int it = 0; it < k_max_newton; ++it) {
      bool limited = false;
      const bool moved = !(it == 0 && at_kept) && eval_nonlinear(g, limited);
      ++st.newton;
      // Every junction and op-amp input within k_accept of the point its companion was taken
      // at: the last solve already used companions as good as the next would be.
      if (it > 0 && !limited && !moved) {
        if (g.keeps) keep_point(g);
        return done(it);
      }
      bool whole = !split;  // the whole matrix factorised, from a right-hand side assembled anew
      if (split) {
        std::copy(g.rhs_lin.begin(), g.rhs_lin.end(), g.rhs.begin());
        if (g.kernel) {  // the companions' matrix values go in with the tail's elimination
          stamp_nonlinear(g, nullptr, g.rhs.data());
          if (!g.lu.factor_tail_stamped(g.nl_val.data(), g.nl_version)) whole = true;
        } else {
          stamp_nonlinear(g, g.lu.begin_tail(dense), g.rhs.data());
          if (!g.lu.factor_tail(dense)) whole = true;
        }
      }
      if (whole) factor_whole();
      ++st.factorisations;
      // Solved in place in rhs, so x still holds the last iterate for the test below.
      if (head_forward && !whole) g.lu.solve_tail(g.rhs.data());
      else g.lu.solve(g.rhs.data(), g.rhs.data(), dense);
      // One pass that also moves the solution into x: a non-finite unknown fails the solve;
      // from the second solve on, every unknown within k_abs_tol + k_rel_tol of the last
      // iterate accepts it.
      bool conv = !limited && it > 0;
      if (!take_iterate(g.x.data(), g.rhs.data(), n, conv, k_wide_ratio)) break;
      if (conv) return done(it + 1);
      if (settle && it == 0 && g.settle_rec && !retried) guessed = settle_start(g);
    }
    if (!guessed) break;
    // A remembered settle's move led Newton astray (it failed from there): the settle goes
    // again from its own start, without the memory. Left where it failed, the group went on
    // from a point no solve had reached and stalled at the shortest step. The settle it
    // then reaches takes the misleading one's place, without that one's restart.
    guessed = false;
    retried = true;
    at_kept = false;
    std::copy(g.x1.begin(), g.x1.end(), g.x.begin());
    take_start(g);
  }
  return false;
}

// A settle's first iterate is the linear response to the jump from the companions at the
// start. A remembered settle whose first iterate moved every unknown by the same amount
// within k_settle_match met the same jump from a nearby state: its solution's move from
// its start, added to this start, is where Newton goes on from (a group driven by a square
// wave or a noise bit meets the same two jumps again and again, and its junctions took
// five to seven iterations to swing across from the start). The junctions' last iterates
// are taken there, so no limiting holds them back from it; where that guess is no better
// than the first iterate (it lies within k_accept of it), or where it would take a junction
// further forward than the remembered solution had it by a move limiting cuts
// (junction_cut), Newton goes on from the first.
bool engine_impl::settle_start(group &g) {
  const std::size_t n = g.nodes.size();
  double *spare = settle_entry(g, k_settle_mem);
  const double *x = g.x.data(), *p = g.x1.data();
  std::copy_n(x, n, spare + n);
  // The newest that matches.
  int best = -1;
  for (int j = 1; j <= g.settle_mem_n && best < 0; ++j) {
    const int k = (g.settle_mem_next + k_settle_mem - j) % k_settle_mem;
    const double *m = settle_entry(g, k);
    if (moved_alike(x, p, m, m + n, n, k_wide_ratio)) best = k;
  }
  if (best < 0) return false;
  const double *m = settle_entry(g, best);
  double *guess = spare + 2 * n;
  double far = 0;
  for (std::size_t i = 0; i < n; ++i) {
    guess[i] = p[i] + (m[2 * n + i] - m[i]);
    far = std::max(far, std::fabs(guess[i] - x[i]));
  }
  if (far < k_settle_match || junction_cut(g, guess, m + 2 * n)) return false;
  std::copy_n(guess, n, g.x.data());
  take_start(g);
  g.restart_pred = best;
  return true;
}

// Whether junction limiting would cut some junction's move from its voltage at from to its
// voltage at x (both full solutions of g; fixed nodes at their present voltages). A move
// is only a guess where it keeps every junction's state: a remembered settle moved by the
// same jump from another state can put a junction volts further forward than its law ever
// carries (Borderline's triangle oscillator met its discharge transistor's collector, on
// at 0.75 V in the remembered settle, guessed 2 V forward). Newton from there falls by
// about nVt an iteration, less than the relative tolerance of nodes it has pulled to tens
// of volts, and accepted a point no solve reaches: the next steps failed at any length.
bool engine_impl::junction_cut(const group &g, const double *x, const double *from) const {
  auto at = [&](const element &e, int i, const double *xs) { return e.t.loc[i] >= 0 ? xs[e.t.loc[i]] : v[e.t.node[i]]; };
  auto cut = [](double to, double fr, double nvt, double vcrit) {
    bool limited = false;
    pnjlim(to, fr, nvt, vcrit, limited);
    return limited;
  };
  for (const hot_diode &h : g.hot_diodes) {
    const element &e = g.el[h.ei];
    if (cut(at(e, 0, x) - at(e, 1, x), at(e, 0, from) - at(e, 1, from), e.p[1] * k_vt, e.p[2])) return true;
  }
  for (const hot_bjt &h : g.hot_bjts) {
    const element &e = g.el[h.ei];
    const double bx = at(e, 0, x), bf = at(e, 0, from);
    if (cut(e.p[0] * (bx - at(e, 2, x)), e.p[0] * (bf - at(e, 2, from)), e.p[4] * k_vt, e.p[14]) ||
        cut(e.p[0] * (bx - at(e, 1, x)), e.p[0] * (bf - at(e, 1, from)), e.p[5] * k_vt, e.p[15]))
      return true;
  }
  return false;
}

namespace {

// Local truncation error of a value now at the step end, from its three previous points
// (s0 latest; h1 the last step, h2 the one before): for BE (h/2)|change of slope|, for BDF2
// the Milne estimate against the quadratic extrapolation. The extrapolation weights are
// computed once for the values of one step that share h2.
struct lte_estimator {
  double h, h1, h2 = -1, l0 = 0, l1 = 0, l2 = 0;
  double r;  // h / (2 h1)
  bool be;
  lte_estimator(double h_, double h1_, bool be_) : h(h_), h1(h1_), r(h_ / (2 * h1_)), be(be_) {}
  // The signed estimate; operator() its size.
  double signed_err(double now, double s0, double s1, double s2, double h2_) {
    if (be) return be_err(now, s0, s1);
    weights(h2_);
    return bdf_err(now, s0, s1, s2);
  }
  double be_err(double now, double s0, double s1) const { return 0.5 * (now - s0) - r * (s0 - s1); }
  double bdf_err(double now, double s0, double s1, double s2) const {
    return (2.0 / 11.0) * (now - (l0 * s0 + l1 * s1 + l2 * s2));
  }
  // The extrapolation weights for a step h2 before the last one.
  void weights(double h2_) {
    if (h2_ == h2) return;
    h2 = h2_;
    const double t0 = 0, t1 = -h1, t2 = -h1 - h2, tx = h;
    l0 = (tx - t1) * (tx - t2) / ((t0 - t1) * (t0 - t2));
    l1 = (tx - t0) * (tx - t2) / ((t1 - t0) * (t1 - t2));
    l2 = (tx - t0) * (tx - t1) / ((t2 - t0) * (t2 - t1));
  }
  double operator()(double now, double s0, double s1, double s2, double h2_) {
    return std::fabs(signed_err(now, s0, s1, s2, h2_));
  }
};

double lte_of(double now, double s0, double s1, double s2, double h, double h1, double h2, bool be) {
  return lte_estimator(h, h1, be)(now, s0, s1, s2, h2);
}

// The error ratio of function a (f at the step's solution, time t) along group g's (index
// gi) own last two or three points, through the step's estimator: its inputs in g from those
// solutions, the others as they are now (engine_impl::attempt).
double own_points_ratio(const group &g, int gi, afunc_state &a, double f, netlist_time t, lte_estimator &lte) {
  const double *const xs[3] = {g.x1.data(), g.x2.data(), g.x3.data()};
  double *at = a.errbuf.data(), past[3] = {0, 0, 0};
  std::copy(a.inbuf.begin(), a.inbuf.end(), at);
  for (int j = 0; j < (lte.be ? 2 : 3); ++j) {
    for (const afunc_state::input &in : a.reads)
      if (in.group == gi) at[in.pos] = xs[j][in.loc];
    past[j] = a.prog->evaluate(at, ticks_to_seconds(t));
  }
  return lte(f, past[0], past[1], past[2], g.h2 > 0 ? g.h2 : g.h1) / lte_tol(f);
}

}  // namespace

// The largest ratio of |d| to t over n pairs (d of pair i from d_of(i), t from t_of(i)),
// starting from err; four at a time, then two: a block where none beats the largest so far
// (the usual case) costs one test, and the others are taken one by one in order, so the
// result is the scalar loop's to the bit. The division only where a ratio beats the
// largest so far.
static double beat_ratio(double err, __m128d d, __m128d t, int count) {
  double dd[2], tt[2];
  _mm_storeu_pd(dd, d);
  _mm_storeu_pd(tt, t);
  for (int j = 0; j < count; ++j)
    if (dd[j] > err * tt[j]) err = dd[j] / tt[j];
  return err;
}

template <class D, class T>
[[gnu::always_inline]] static inline double largest_ratio(double err, std::size_t n, D d_of, T t_of) {
  const __m128d sign = _mm_set1_pd(-0.0);
  __m128d ev = _mm_set1_pd(err);
  std::size_t i = 0;
  for (; i + 3 < n; i += 4) {
    const __m128d d0 = _mm_andnot_pd(sign, d_of(i)), t0 = t_of(i);
    const __m128d d1 = _mm_andnot_pd(sign, d_of(i + 2)), t1 = t_of(i + 2);
    const __m128d over = _mm_or_pd(_mm_cmpgt_pd(d0, _mm_mul_pd(ev, t0)), _mm_cmpgt_pd(d1, _mm_mul_pd(ev, t1)));
    if (!_mm_movemask_pd(over)) [[likely]]
      continue;
    err = beat_ratio(beat_ratio(err, d0, t0, 2), d1, t1, 2);
    ev = _mm_set1_pd(err);
  }
  if (i + 1 < n) {
    const __m128d d = _mm_andnot_pd(sign, d_of(i)), t = t_of(i);
    if (_mm_movemask_pd(_mm_cmpgt_pd(d, _mm_mul_pd(ev, t)))) err = beat_ratio(err, d, t, 2);
    i += 2;
  }
  if (i < n) err = beat_ratio(err, _mm_andnot_pd(sign, d_of(i)), t_of(i), 1);
  return err;
}

// The SSE part of unknowns_ratio: two and four at a time. x is read only below n; y up to
// y[n] (a last odd unknown's pair load; its second ratio is not taken).
[[gnu::always_inline]] static inline double unknowns_ratio_sse(double err, const double *y, const double *x, std::size_t n) {
  const __m128d abs_tol = _mm_set1_pd(k_lte_abs), rel_tol = _mm_set1_pd(k_lte_rel), sign = _mm_set1_pd(-0.0);
  return largest_ratio(
      err, n, [&](std::size_t i) { return _mm_loadu_pd(y + i); },
      [&](std::size_t i) {
        const __m128d xi = i + 1 < n ? _mm_loadu_pd(x + i) : _mm_set_pd(0.0, x[i]);
        return _mm_add_pd(abs_tol, _mm_mul_pd(rel_tol, _mm_andnot_pd(sign, xi)));
      });
}

// Eight at a time in 256-bit registers, then the rest as unknowns_ratio_sse. Only where the
// processor has AVX (wide_ratio_available); no fused multiply-add, so every product and sum
// rounds as the SSE code's do.
[[gnu::target("avx")]] static double unknowns_ratio_avx(double err, const double *y, const double *x, std::size_t n) {
  const __m256d abs_tol = _mm256_set1_pd(k_lte_abs), rel_tol = _mm256_set1_pd(k_lte_rel), sign = _mm256_set1_pd(-0.0);
  __m256d ev = _mm256_set1_pd(err);
  std::size_t i = 0;
  for (; i + 7 < n; i += 8) {
    const __m256d d0 = _mm256_andnot_pd(sign, _mm256_loadu_pd(y + i)), d1 = _mm256_andnot_pd(sign, _mm256_loadu_pd(y + i + 4));
    const __m256d t0 = _mm256_add_pd(abs_tol, _mm256_mul_pd(rel_tol, _mm256_andnot_pd(sign, _mm256_loadu_pd(x + i))));
    const __m256d t1 = _mm256_add_pd(abs_tol, _mm256_mul_pd(rel_tol, _mm256_andnot_pd(sign, _mm256_loadu_pd(x + i + 4))));
    const __m256d over = _mm256_or_pd(_mm256_cmp_pd(d0, _mm256_mul_pd(ev, t0), _CMP_GT_OS),
                                      _mm256_cmp_pd(d1, _mm256_mul_pd(ev, t1), _CMP_GT_OS));
    if (!_mm256_movemask_pd(over)) [[likely]]
      continue;
    double dd[8], tt[8];
    _mm256_storeu_pd(dd, d0);
    _mm256_storeu_pd(dd + 4, d1);
    _mm256_storeu_pd(tt, t0);
    _mm256_storeu_pd(tt + 4, t1);
    for (int j = 0; j < 8; ++j)
      if (dd[j] > err * tt[j]) err = dd[j] / tt[j];
    ev = _mm256_set1_pd(err);
  }
  return unknowns_ratio_sse(err, y + i, x + i, n - i);
}

double unknowns_ratio(double err, const double *y, const double *x, std::size_t n, bool wide) {
  return wide ? unknowns_ratio_avx(err, y, x, n) : unknowns_ratio_sse(err, y, x, n);
}

// The largest ratio of error to tolerance over the capacitors and unknowns of group g, from
// the capacitors' estimates put into g.err_y as currents (companion conductance times the
// error; err_y[n] takes those into terminals outside the group): solved in place with the
// factors of the step just taken.
// A mode of the group slow against the step keeps its estimate; a fast one keeps about
// tau / h of it, which is what a damped step leaves of it (an amplifier's compensation
// node after a noise edge was estimated at thousands of tolerances for six steps after the
// edge, while what it left was already below one). k: the capacitors' companion factor of
// the step (alpha0 / h).
//
// While a group grows back from a jump, or takes its first step across a jump it kept its
// history through, an estimate above the tolerance is filtered a second time (the filtered
// errors, as capacitor currents k C y, through the same factors):
// a slow mode still keeps nearly all of it, a fast one only (tau / h)^2. An amplifier that
// slews across a noise edge within the restart's first step leaves its compensation node
// far from the smooth curve the first two or three estimates assume, which held every such
// restart at its shortest steps for an error the damped steps no longer carried. So do the
// steps after a jump whose estimates still read the restart's first step (the first four,
// group::history <= 4) when the restart has already ended (its steps reached the shortest):
// a sign switch's restart that reached the shortest step in three steps had its doubled
// fourth rejected twice per edge.
double engine_impl::filtered_ratio(group &g, double k) {
  double *y = g.err_y.data();
  const std::size_t nc = g.cap_el.size(), n = g.nodes.size();
  g.lu.solve(y, y, dense);
  y[n] = 0;  // from here a terminal outside the group
  const int *loc = g.cap_loc.data();
  const double *tol = g.err_tol.data(), *x = g.x.data();
  auto across_y = [&](std::size_t c) { return y[loc[2 * c]] - y[loc[2 * c + 1]]; };
  // A last odd pair reads one past the end (only its first ratio is taken): the capacitors'
  // terminals, their tolerances and y each hold one more entry; x does not.
  auto ratio = [&] {
    const double err = largest_ratio(
        0.0, nc, [&](std::size_t c) { return _mm_set_pd(across_y(c + 1), across_y(c)); },
        [&](std::size_t c) { return _mm_loadu_pd(tol + c); });
    return k_wide_ratio ? unknowns_ratio_avx(err, y, x, n) : unknowns_ratio_sse(err, y, x, n);
  };
  double err = ratio();
  g.err_second = 0;
  g.err_first = static_cast<float>(err);
  if (err > 1 && (g.restart || g.kept_jump || g.history <= 4)) {
    std::fill(g.rhs.begin(), g.rhs.end(), 0.0);
    double *rhs = g.rhs.data();  // rhs[n]: the currents into terminals outside the group, unread
    for (std::size_t c = 0; c < nc; ++c) {
      const double cur = k * g.cap_c[c] * across_y(c);
      rhs[loc[2 * c]] += cur;
      rhs[loc[2 * c + 1]] -= cur;
    }
    g.lu.solve(g.rhs.data(), y, dense);
    err = ratio();
    g.err_second = static_cast<float>(err);
  }
  return err;
}

// The error ratio (LTE / tolerance) of the step group g just solved over hs ticks (k: its
// leading coefficient over the step), with backward-Euler estimates (be_est) or Milne's for
// BDF2: every capacitor's estimate filtered through the step's matrix (filtered_ratio), on
// every capacitor voltage and on every unknown (a transistor's collector moves with its base
// through a steep law, so a small error in a slow capacitor shows at the node, and the
// filter carries it there); the nodes' of a group in a loop; the functions it feeds.
[[gnu::always_inline]] inline double engine_impl::step_error(group &g, netlist_time hs, double k, bool be_est) {
  const double h = ticks_to_seconds(hs);
  double err = 0.0;
  const auto tol = lte_tol;
  lte_estimator lte(h, g.h1, be_est);
  std::fill(g.err_y.begin(), g.err_y.end(), 0.0);
  double *tols = g.err_tol.data(), *cv = g.cap_v.data(), *rhs = g.err_y.data();
  const std::size_t nc = g.cap_el.size(), n = g.nodes.size();
  const int *loc = g.cap_loc.data(), *cn = g.cap_node.data();
  const double *cap_c = g.cap_c.data();
  double *const *cs = g.cap_s.data();
  // h2, the length of the step before the last one, is the same for every capacitor's history.
  const double h2 = g.h2 > 0 ? g.h2 : g.h1;
  // The weights are the same for every capacitor: taken once, into a local copy, and the
  // voltages read through local pointers, which the stores below cannot be taken to move.
  if (!be_est) lte.weights(h2);
  const lte_estimator w = lte;
  const double *const xv = g.x.data(), *const vv = v.data();
  for (std::size_t c = 0; c < nc; ++c) {
    const std::size_t l0 = static_cast<std::size_t>(loc[2 * c]), l1 = static_cast<std::size_t>(loc[2 * c + 1]);
    const double vc = (l0 < n ? xv[l0] : vv[cn[2 * c]]) - (l1 < n ? xv[l1] : vv[cn[2 * c + 1]]);
    const double *s = cs[c];
    cv[c] = vc;
    tols[c] = tol(vc);
    // The estimate as a current into both terminals (rhs[n] takes those outside the group).
    const double se = be_est ? w.be_err(vc, s[0], s[1]) : w.bdf_err(vc, s[0], s[1], s[2]);
    const double cur = k * cap_c[c] * se;
    rhs[l0] += cur;
    rhs[l1] -= cur;
  }
  g.cap_v_ok = true;
  err = filtered_ratio(g, k);
  // A group in a loop through a function reads the function's output extrapolated from its
  // last values: the error of that lag shows at the nodes themselves, which the filter
  // (capacitors only) does not see (the OTA filter deck drifted by a third of its limit
  // without this).
  if (g.loop_input) {
    const double h2n = g.h2 > 0 ? g.h2 : g.h1;
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
      const double l = lte(g.x[i], g.x1[i], g.x2[i], g.x3[i], h2n), t = tol(g.x[i]);
      if (l > err * t) err = l / t;
    }
  }
  // Functions this group feeds: their outputs reach other groups as held values, so a step
  // must resolve them as well as its own nodes (a steep law on a slow capacitor). The estimate
  // extrapolates the function's held values, as a capacitor's. Not while the held points
  // the estimate reads reach back to the group's restart: their slopes straddle the jump and
  // whatever fast transient its first step took (an amplifier settling onto a timer's new
  // output level), which the estimate, unfiltered, charged to the second and third steps at
  // hundreds of tolerances. A function whose inputs lie in other groups too holds points from
  // each of them (an amplifier's input here, its control voltage in a slower group), and its
  // held curve bends wherever the other group's point lands, which this step can not
  // resolve: where that estimate would fail the step, the function is followed along this
  // group's own points instead (its inputs here at the last two or three solutions, the
  // others as they are now), once the group has those points since its restart.
  const netlist_time t = g.t_last + hs;
  const int gi = static_cast<int>(&g - groups.data());
  const double *xx = g.x.data();
  for (std::size_t k = 0; k < g.afuncs.size(); ++k) {
    afunc_state &a = afuncs[g.afuncs[k]];
    const netlist_time *ht = a.hold.times();
    if (ht[1] < 0 || !(ht[0] > ht[1]) || t <= ht[0]) continue;
    const bool quad = !be_est && ht[2] >= 0 && ht[1] > ht[2];
    if (g.restart && (quad ? ht[2] : ht[1]) <= g.t_restart) continue;
    const double f = afunc_value(a, t, [=](const afunc_state::input &in) { return in.group == gi ? xx[in.loc] : *in.at; });
    if (!std::isfinite(f)) continue;
    if (k < 64 && !a.reads_output) g.afuncs_tested |= std::uint64_t{1} << k;
    const double *hv = a.hold.values();
    const double h0 = ticks_to_seconds(t - ht[0]), h1 = ticks_to_seconds(ht[0] - ht[1]);
    const double h2 = quad ? ticks_to_seconds(ht[1] - ht[2]) : h1;
    double e = lte_of(f, hv[0], hv[1], hv[2], h0, h1, h2, !quad) / tol(f);
    if (e > err && a.spans_groups && !(g.restart && g.history <= (be_est ? 2 : 3))) e = own_points_ratio(g, gi, a, f, t, lte);
    err = std::max(err, e);
  }
  return err;
}

// A restart's first step shorter than this fraction of its second (1 / k_short_first) makes
// the third step take the backward-Euler estimate (attempt).
constexpr double k_short_first = 4.0;

// One solve of group g over hs ticks from its last solution; err = LTE / tolerance (when
// check is set and the history allows: step_error).
bool engine_impl::attempt(group &g, netlist_time hs, bool check, double &err) {
  const double h = ticks_to_seconds(hs);
  bool be = be_only || g.history < 2 || (g.h1 > 0 && h / g.h1 > k_bdf2_ratio);
  double alpha[3] = {1.0, 1.0, 0.0};
  if (!be) {
    double w = h / g.h1;
    alpha[0] = (1 + 2 * w) / (1 + w);
    alpha[1] = 1 + w;
    alpha[2] = w * w / (1 + w);
  }
  err = 0.0;
  g.cap_v_ok = false;
  g.afuncs_tested = 0;
  if (!g.ext_afuncs.empty() || !g.ext_frontiers.empty()) extrapolate_inputs(g, g.t_last + hs);
  if (check) g.third_be = false;
  if (!solve_group(g, h, alpha, false)) return false;
  if (!check || g.history < 2) return true;
  // A restart's third step after a first step far shorter than its second: its Milne
  // estimate would read the jump's own point on a quadratic through points that short step
  // apart, so whatever the first step's fast transient bent there is extrapolated over the
  // whole step (Borderline's timer groups: a first step of 0.9 us, ended at a comparator's
  // crossing after a 555's edge, then 40 us, and 20 to 80 tolerances at the third step
  // where the fourth's estimate, past that point, finds 0.06). It takes the backward-Euler
  // estimate of the points after the first step instead, as the second step does.
  g.third_be = !be && g.history == 3 && k_short_first * g.h2 < g.h1;
  const bool be_est = be || g.history < 3 || g.third_be;
  err = step_error(g, hs, alpha[0] / h, be_est);
  return true;
}

}  // namespace netlist::VLD_ENGINE_NS
