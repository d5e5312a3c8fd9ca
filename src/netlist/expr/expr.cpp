#include "netlist/expr/expr.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "netlist/nl_base.h"
#include "netlist/plib/pfmt.h"
#include "netlist/setup/errors.h"

namespace netlist {

namespace {

struct parser {
  std::string_view s;
  std::size_t p = 0;
  int n_inputs;
  bool allow_time;
  expr_program prog;
  int depth = 0;
  int nest = 0;  // open parentheses, unary signs and calls: bounds the parser's recursion
  static constexpr int nest_limit = 256;

  [[noreturn]] void fail(const std::string &why) const {
    throw nl_exception(plib::pfmt(msg::BAD_EXPR, std::string("\"") + std::string(s) + "\"", why));
  }
  void skip() {
    while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) ++p;
  }
  bool accept(char c) {
    skip();
    if (p < s.size() && s[p] == c) {
      ++p;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!accept(c)) fail(std::string("expected '") + c + "' at position " + std::to_string(p));
  }
  bool multi = false;  // the last operand was a parenthesised list of several values
  // An infix operator after a list is refused at once: its right operand's own argument
  // lists clear multi before the operator itself is emitted.
  bool accept_op(char c) {
    if (!accept(c)) return false;
    if (multi) fail("a list used as a value");
    return true;
  }
  void emit(expr_op op, int arg, int delta) {
    if (multi && op != expr_op::konst && op != expr_op::input && op != expr_op::time) fail("a list used as a value");
    prog.code.push_back({op, static_cast<std::uint16_t>(arg)});
    depth += delta;
    if (depth > prog.max_depth) prog.max_depth = depth;
    if (prog.max_depth > expr_program::stack_limit) fail("too deeply nested");
  }

  struct nest_guard {
    parser &p;
    explicit nest_guard(parser &ps) : p(ps) {
      if (++p.nest > nest_limit) p.fail("too deeply nested");
    }
    ~nest_guard() { --p.nest; }
  };

  void compare() {
    nest_guard g(*this);
    sum();
    for (;;) {
      if (accept_op('<')) {
        sum();
        emit(expr_op::lt, 0, -1);
      } else if (accept_op('>')) {
        sum();
        emit(expr_op::gt, 0, -1);
      } else {
        return;
      }
    }
  }
  void sum() {
    product();
    for (;;) {
      if (accept_op('+')) {
        product();
        emit(expr_op::add, 0, -1);
      } else if (accept_op('-')) {
        product();
        emit(expr_op::sub, 0, -1);
      } else {
        return;
      }
    }
  }
  void product() {
    unary();
    for (;;) {
      if (accept_op('*')) {
        unary();
        emit(expr_op::mul, 0, -1);
      } else if (accept_op('/')) {
        unary();
        emit(expr_op::div, 0, -1);
      } else {
        return;
      }
    }
  }
  void unary() {
    nest_guard g(*this);
    if (accept('-')) {
      unary();
      emit(expr_op::neg, 0, 0);
    } else if (accept('+')) {
      unary();
    } else {
      primary();
    }
  }
  void number() {
    std::size_t b = p;
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
    if (p < s.size() && s[p] == '.') {
      ++p;
      while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
    }
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
      std::size_t q = p + 1;
      if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
      if (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q]))) {
        p = q;
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
      }
    }
    std::string tok(s.substr(b, p - b));
    if (tok == ".") fail("bad number");
    double v = std::strtod(tok.c_str(), nullptr);
    if (prog.consts.size() > 0xFFFF) fail("too many constants");
    prog.consts.push_back(v);
    emit(expr_op::konst, static_cast<int>(prog.consts.size() - 1), 1);
  }
  // Function arguments; a parenthesised list inside supplies several of them, as in
  // "pow((min(...), 2))" where the circuit descriptions rely on it.
  void args(int n) {
    expect('(');
    int before = depth;
    do {
      compare();
      multi = false;
    } while (accept(','));
    expect(')');
    if (depth - before != n) fail("expected " + std::to_string(n) + " arguments");
  }
  void primary() {
    skip();
    if (p >= s.size()) fail("unexpected end");
    char c = s[p];
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      number();
      return;
    }
    if (c == '(') {
      ++p;
      int before = depth;
      compare();
      while (accept(',')) {
        multi = false;
        compare();
      }
      expect(')');
      multi = depth - before > 1;
      return;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t b = p;
      while (p < s.size() && (std::isalnum(static_cast<unsigned char>(s[p])) || s[p] == '_')) ++p;
      std::string_view id = s.substr(b, p - b);
      if (id == "T") {
        if (!allow_time) fail("T is only allowed in VARCLOCK");
        prog.uses_time = true;
        emit(expr_op::time, 0, 1);
        return;
      }
      if (id.size() >= 2 && id[0] == 'A') {
        bool digits = true;
        for (std::size_t i = 1; i < id.size(); ++i) digits = digits && std::isdigit(static_cast<unsigned char>(id[i]));
        if (digits) {
          // Digit by digit with an overflow check: a long index must be refused, never
          // wrap into range.
          int n = 0;
          for (std::size_t i = 1; i < id.size(); ++i) {
            int d = id[i] - '0';
            if (n > (n_inputs - d) / 10) fail("input " + std::string(id) + " out of range");
            n = n * 10 + d;
          }
          if (n >= n_inputs) fail("input " + std::string(id) + " out of range");
          if (n + 1 > prog.inputs_used) prog.inputs_used = n + 1;
          prog.inputs_read |= n < 32 ? std::uint32_t{1} << n : ~std::uint32_t{0};  // past 32: all count as read
          emit(expr_op::input, n, 1);
          return;
        }
      }
      if (id == "min") { args(2); emit(expr_op::min, 0, -1); return; }
      if (id == "max") { args(2); emit(expr_op::max, 0, -1); return; }
      if (id == "pow") { args(2); emit(expr_op::pow, 0, -1); return; }
      if (id == "if") { args(3); emit(expr_op::if_, 0, -2); return; }
      fail("unknown name " + std::string(id));
    }
    fail(std::string("unexpected '") + c + "'");
  }
};


// The binary operations, shared by both evaluators and by folding at compile time, so a
// folded value has the bits the operation would have given at run time.
inline double f_add(double l, double r) { return l + r; }
inline double f_sub(double l, double r) { return l - r; }
inline double f_mul(double l, double r) { return l * r; }
inline double f_div(double l, double r) { return l / r; }
inline double f_lt(double l, double r) { return l < r ? 1.0 : 0.0; }
inline double f_gt(double l, double r) { return l > r ? 1.0 : 0.0; }
inline double f_min(double l, double r) { return std::min(l, r); }
inline double f_max(double l, double r) { return std::max(l, r); }
// Whether l * l (p, rounded) is the value the C library's pow gives l squared. pow's result
// lies within 0.54 units in the last place of the exact square (the bound the library
// states for its pow); p is the exact square rounded to nearest, so where the exact square
// lies within 3/8 of a unit of p, every other value is more than 5/8 of a unit away and
// pow gives p too. The exact square's remainder over p comes from Dekker's product (l split
// into halves of 26 bits, each partial product exact), for bases whose square and partial
// products stay normal; a p that is a power of two (a unit half as wide below it) is left
// to the library.
inline bool square_is_pow(double l, double p) {
  const double a = std::fabs(l);
  if (!(a > 0x1p-450 && a < 0x1p450)) return false;
  const double c = 134217729.0 * l;  // 2^27 + 1
  const double hi = c - (c - l), lo = l - hi;
  const double e = ((hi * hi - p) + 2.0 * hi * lo) + lo * lo;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(p);
  if ((bits & 0x000FFFFFFFFFFFFFull) == 0) return false;
  const double unit = std::bit_cast<double>(bits & 0x7FF0000000000000ull) * 0x1p-52;
  return std::fabs(e) < 0.375 * unit;
}

// A base of exactly 1, and a base of 0 squared, are the values the C library's pow gives
// them (1 whatever the exponent, +0), without the call: an envelope clamped fully open or
// shut squares one of the two (the MB4391's gain law) at every step. A square in between
// is the product where that is pow's value (square_is_pow: three times in four), which
// costs a tenth of the call.
inline double f_pow(double l, double r) {
  if (l == 1.0) return 1.0;
  if (r == 2.0) {
    if (l == 0.0) return 0.0;
    const double p = l * l;
    if (square_is_pow(l, p)) return p;
  }
  return std::pow(l, r);
}

template <expr_op Op>
double apply_op(double l, double r) {
  if constexpr (Op == expr_op::add) return f_add(l, r);
  else if constexpr (Op == expr_op::sub) return f_sub(l, r);
  else if constexpr (Op == expr_op::mul) return f_mul(l, r);
  else if constexpr (Op == expr_op::div) return f_div(l, r);
  else if constexpr (Op == expr_op::lt) return f_lt(l, r);
  else if constexpr (Op == expr_op::gt) return f_gt(l, r);
  else if constexpr (Op == expr_op::min) return f_min(l, r);
  else if constexpr (Op == expr_op::max) return f_max(l, r);
  else return f_pow(l, r);
}

double apply(expr_op op, double l, double r) {
  switch (op) {
    case expr_op::add: return f_add(l, r);
    case expr_op::sub: return f_sub(l, r);
    case expr_op::mul: return f_mul(l, r);
    case expr_op::div: return f_div(l, r);
    case expr_op::lt: return f_lt(l, r);
    case expr_op::gt: return f_gt(l, r);
    case expr_op::min: return f_min(l, r);
    case expr_op::max: return f_max(l, r);
    case expr_op::pow: return f_pow(l, r);
    default: return 0.0;
  }
}

// Where an operand is: a constant, an input, T, the accumulator, or the spill stack.
enum operand_kind : std::uint16_t { kind_k, kind_i, kind_t, kind_acc, kind_stack };

// Accumulator-form operations. A binary operation takes the accumulator as its left
// operand and the named one as its right, or (reversed) the named one as its left.
// Fused steps (fuse_steps) do two steps' work in one: a pair loads a constant or input and
// applies a binary operation with another (acc = a op b), a clamp applies a reversed min
// with one constant and a reversed max with another, or the other way round.
enum run_op : std::uint8_t { r_end, r_load_k, r_load_i, r_load_t, r_spill, r_neg, r_select, r_binary };
constexpr int k_binary_ops = static_cast<int>(expr_op::pow) - static_cast<int>(expr_op::add) + 1;
constexpr int r_pair = r_binary + 8 * k_binary_ops;
constexpr int r_clamp_min_max = r_pair + 4 * k_binary_ops, r_clamp_max_min = r_clamp_min_max + 1;
// A select on the accumulator between two constants, a multiply by a constant then by an
// input (acc = (k * acc) * in), and the steps that also end the program (their _end forms
// return the value: end_form).
constexpr int r_select_kk = r_clamp_max_min + 1, r_mul_k_i = r_select_kk + 1;
constexpr int r_clamp_min_max_end = r_mul_k_i + 1, r_clamp_max_min_end = r_clamp_min_max_end + 1,
              r_select_kk_end = r_clamp_max_min_end + 1;
constexpr int end_form(int op) {
  return op == r_clamp_min_max ? r_clamp_min_max_end
         : op == r_clamp_max_min ? r_clamp_max_min_end
         : op == r_select_kk     ? r_select_kk_end
                                 : -1;
}
constexpr std::uint8_t binary_op(expr_op op, bool reversed, operand_kind kind) {
  return static_cast<std::uint8_t>(r_binary + (static_cast<int>(op) - static_cast<int>(expr_op::add)) * 8 +
                                   (reversed ? 4 : 0) + (kind == kind_stack ? 3 : kind));
}
constexpr std::uint8_t pair_op(expr_op op, bool a_input, bool b_input) {
  return static_cast<std::uint8_t>(r_pair + (static_cast<int>(op) - static_cast<int>(expr_op::add)) * 4 +
                                   (a_input ? 2 : 0) + (b_input ? 1 : 0));
}

// Merges a load of a constant or input with the binary operation after it that takes a
// constant or input (the same operation on the same operands), a reversed min and max
// with constants in a row into a clamp, a reversed multiply by a constant and a multiply
// by an input into one step, and a clamp or constant select into the end after it, so the
// interpreter dispatches once for each.
void fuse_steps(expr_program &p) {
  std::vector<expr_step> out;
  const std::vector<expr_step> &in = p.run;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const expr_step &s = in[i];
    if (i + 1 < in.size() && (s.op == r_load_k || s.op == r_load_i)) {
      const int b = in[i + 1].op - r_binary;
      const int kind = b % 8;  // not reversed, with a constant or input operand
      if (b >= 0 && b < 8 * k_binary_ops && (kind == kind_k || kind == kind_i)) {
        const auto op = static_cast<expr_op>(static_cast<int>(expr_op::add) + b / 8);
        out.push_back({pair_op(op, s.op == r_load_i, kind == kind_i), s.arg, in[i + 1].arg});
        ++i;
        continue;
      }
    }
    if (i + 1 < in.size()) {
      const std::uint8_t min_k = binary_op(expr_op::min, true, kind_k), max_k = binary_op(expr_op::max, true, kind_k);
      if ((s.op == min_k && in[i + 1].op == max_k) || (s.op == max_k && in[i + 1].op == min_k)) {
        out.push_back({static_cast<std::uint8_t>(s.op == min_k ? r_clamp_min_max : r_clamp_max_min), s.arg, in[i + 1].arg});
        ++i;
        continue;
      }
      if (s.op == binary_op(expr_op::mul, true, kind_k) && in[i + 1].op == binary_op(expr_op::mul, false, kind_i)) {
        out.push_back({static_cast<std::uint8_t>(r_mul_k_i), s.arg, in[i + 1].arg});
        ++i;
        continue;
      }
    }
    out.push_back(s);
  }
  if (out.size() >= 2 && end_form(out[out.size() - 2].op) >= 0) {
    out.pop_back();
    out.back().op = static_cast<std::uint8_t>(end_form(out.back().op));
  }
  p.run = std::move(out);
}

// Stack bytecode to accumulator form. The stack is followed symbolically: an entry is a
// constant, input or T not loaded yet, or a computed value; the topmost computed value is
// in the accumulator, the computed values below it on the spill stack in stack order.
void build_run(expr_program &p) {
  struct entry {
    operand_kind kind;
    std::uint16_t idx;
  };
  std::vector<entry> st;
  p.run.clear();
  p.selects.clear();
  p.run_consts = p.consts;
  bool acc_busy = false;
  auto emit = [&](std::uint8_t op, unsigned arg) { p.run.push_back({op, static_cast<std::uint16_t>(arg)}); };
  auto konst = [&](double v) {
    p.run_consts.push_back(v);
    return entry{kind_k, static_cast<std::uint16_t>(p.run_consts.size() - 1)};
  };
  // Loads a not-yet-loaded entry (the top of the stack) into the accumulator.
  auto load = [&](entry &e) {
    if (acc_busy) emit(r_spill, 0);
    emit(e.kind == kind_k ? r_load_k : e.kind == kind_i ? r_load_i : r_load_t, e.idx);
    e = {kind_acc, 0};
    acc_busy = true;
  };
  for (const expr_insn &i : p.code) {
    switch (i.op) {
      case expr_op::konst: st.push_back({kind_k, i.arg}); break;
      case expr_op::input: st.push_back({kind_i, i.arg}); break;
      case expr_op::time: st.push_back({kind_t, 0}); break;
      case expr_op::neg: {
        entry &e = st.back();
        if (e.kind == kind_k) {
          e = konst(-p.run_consts[e.idx]);
          break;
        }
        if (e.kind != kind_acc) load(e);
        emit(r_neg, 0);
        break;
      }
      case expr_op::if_: {
        entry b = st.back();
        st.pop_back();
        entry a = st.back();
        st.pop_back();
        entry c = st.back();
        st.pop_back();
        // A constant condition picks its branch once, unless the other branch was
        // computed already (its value has to come off the accumulator or spill stack).
        if (c.kind == kind_k && (p.run_consts[c.idx] != 0.0 ? b : a).kind != kind_acc) {
          st.push_back(p.run_consts[c.idx] != 0.0 ? a : b);
          break;
        }
        // Computed operands below the accumulator's are on the spill stack; when none of
        // the three is computed, the accumulator holds an entry below them: spill it.
        entry *ops[3] = {&c, &a, &b};
        bool top = true;
        for (int j = 2; j >= 0; --j)
          if (ops[j]->kind == kind_acc) {
            if (!top) ops[j]->kind = kind_stack;
            top = false;
          }
        if (c.kind == kind_acc && a.kind == kind_k && b.kind == kind_k) {
          p.run.push_back({static_cast<std::uint8_t>(r_select_kk), a.idx, b.idx});
          st.push_back({kind_acc, 0});
          break;
        }
        if (top && acc_busy) emit(r_spill, 0);
        emit(r_select, static_cast<unsigned>(p.selects.size()));
        for (entry *e : ops) {
          p.selects.push_back(e->kind);
          p.selects.push_back(e->idx);
        }
        st.push_back({kind_acc, 0});
        acc_busy = true;
        break;
      }
      default: {
        entry b = st.back();
        st.pop_back();
        entry &a = st.back();
        if (a.kind == kind_k && b.kind == kind_k) {
          a = konst(apply(i.op, p.run_consts[a.idx], p.run_consts[b.idx]));
        } else if (b.kind == kind_acc) {  // a is lazy, or computed below on the spill stack
          emit(binary_op(i.op, true, a.kind == kind_acc ? kind_stack : a.kind), a.idx);
          a = {kind_acc, 0};
        } else {  // b is lazy: a into the accumulator, then a op b
          if (a.kind != kind_acc) load(a);
          emit(binary_op(i.op, false, b.kind), b.idx);
        }
        break;
      }
    }
  }
  if (!st.empty() && st.back().kind != kind_acc) load(st.back());
  emit(r_end, 0);
  fuse_steps(p);
  p.run_calls = false;
  for (const expr_step &s : p.run)
    p.run_calls |= (s.op >= binary_op(expr_op::pow, false, kind_k) && s.op <= binary_op(expr_op::pow, true, kind_stack)) ||
                   (s.op >= pair_op(expr_op::pow, false, false) && s.op <= pair_op(expr_op::pow, true, true));
}

}  // namespace

double expr_program::evaluate_plain(const double *in, double t) const {
  double st[stack_limit];
  int sp = 0;
  for (const expr_insn &i : code) {
    switch (i.op) {
      case expr_op::konst: st[sp++] = consts[i.arg]; break;
      case expr_op::input: st[sp++] = in[i.arg]; break;
      case expr_op::time: st[sp++] = t; break;
      case expr_op::neg: st[sp - 1] = -st[sp - 1]; break;
      case expr_op::if_: sp -= 2; st[sp - 1] = st[sp - 1] != 0.0 ? st[sp] : st[sp + 1]; break;
      default: --sp; st[sp - 1] = apply(i.op, st[sp - 1], st[sp]); break;
    }
  }
  return st[0];
}

namespace {

// The accumulator form's interpreter, threaded: each step jumps straight to the next one's
// code. Calls: whether the program may call pow; without it the interpreter calls nothing
// and keeps its state in scratch registers.
template <bool Calls>
double run_steps(const expr_program &p, const double *in, double t) {
  double st[expr_program::stack_limit];
  double *sp = st;
  double acc = 0;
  const double *k = p.run_consts.data();
  const expr_step *s = p.run.data();
#define VLD_EXPR_LABELS(O) &&O##_fk, &&O##_fi, &&O##_ft, &&bad, &&O##_rk, &&O##_ri, &&O##_rt, &&O##_rs,
#define VLD_EXPR_NONE &&bad, &&bad, &&bad, &&bad, &&bad, &&bad, &&bad, &&bad,
#define VLD_EXPR_PAIRS(O) &&O##_kk, &&O##_ki, &&O##_ik, &&O##_ii,
#define VLD_EXPR_NO_PAIRS &&bad, &&bad, &&bad, &&bad,
  static void *const step_code[] = {&&end, &&load_k, &&load_i, &&load_t, &&spill, &&neg, &&select,
                                    VLD_EXPR_LABELS(add) VLD_EXPR_LABELS(sub) VLD_EXPR_LABELS(mul) VLD_EXPR_LABELS(div)
                                    VLD_EXPR_NONE VLD_EXPR_LABELS(lt) VLD_EXPR_LABELS(gt) VLD_EXPR_LABELS(min)
                                    VLD_EXPR_LABELS(max) VLD_EXPR_NONE VLD_EXPR_LABELS(pow)
                                    VLD_EXPR_PAIRS(add) VLD_EXPR_PAIRS(sub) VLD_EXPR_PAIRS(mul) VLD_EXPR_PAIRS(div)
                                    VLD_EXPR_NO_PAIRS VLD_EXPR_PAIRS(lt) VLD_EXPR_PAIRS(gt) VLD_EXPR_PAIRS(min)
                                    VLD_EXPR_PAIRS(max) VLD_EXPR_NO_PAIRS VLD_EXPR_PAIRS(pow)
                                    &&clamp_min_max, &&clamp_max_min, &&select_kk, &&mul_k_i,
                                    &&clamp_min_max_end, &&clamp_max_min_end, &&select_kk_end};
  static_assert(sizeof step_code / sizeof step_code[0] == r_select_kk_end + 1);
#undef VLD_EXPR_LABELS
#undef VLD_EXPR_NONE
#undef VLD_EXPR_PAIRS
#undef VLD_EXPR_NO_PAIRS
#define VLD_NEXT goto *step_code[(++s)->op]
  goto *step_code[s->op];
end:
  return acc;
load_k:
  acc = k[s->arg];
  VLD_NEXT;
load_i:
  acc = in[s->arg];
  VLD_NEXT;
load_t:
  acc = t;
  VLD_NEXT;
spill:
  *sp++ = acc;
  VLD_NEXT;
neg:
  acc = -acc;
  VLD_NEXT;
select: {
  const std::uint16_t *q = &p.selects[s->arg];
  double v[3];
  for (int j = 2; j >= 0; --j) {  // the popped operands come off the top first
    switch (q[2 * j]) {
      case kind_k: v[j] = k[q[2 * j + 1]]; break;
      case kind_i: v[j] = in[q[2 * j + 1]]; break;
      case kind_t: v[j] = t; break;
      case kind_acc: v[j] = acc; break;
      default: v[j] = *--sp; break;
    }
  }
  acc = v[0] != 0.0 ? v[1] : v[2];
  VLD_NEXT;
}
#define VLD_EXPR_CODE(O, ENABLED)                                            \
  O##_fk : if constexpr (ENABLED) acc = f_##O(acc, k[s->arg]); VLD_NEXT;  \
  O##_fi : if constexpr (ENABLED) acc = f_##O(acc, in[s->arg]); VLD_NEXT; \
  O##_ft : if constexpr (ENABLED) acc = f_##O(acc, t); VLD_NEXT;          \
  O##_rk : if constexpr (ENABLED) acc = f_##O(k[s->arg], acc); VLD_NEXT;  \
  O##_ri : if constexpr (ENABLED) acc = f_##O(in[s->arg], acc); VLD_NEXT; \
  O##_rt : if constexpr (ENABLED) acc = f_##O(t, acc); VLD_NEXT;          \
  O##_rs : if constexpr (ENABLED) acc = f_##O(*--sp, acc); VLD_NEXT;
  VLD_EXPR_CODE(add, true)
  VLD_EXPR_CODE(sub, true)
  VLD_EXPR_CODE(mul, true)
  VLD_EXPR_CODE(div, true)
  VLD_EXPR_CODE(lt, true)
  VLD_EXPR_CODE(gt, true)
  VLD_EXPR_CODE(min, true)
  VLD_EXPR_CODE(max, true)
  VLD_EXPR_CODE(pow, Calls)
#undef VLD_EXPR_CODE
#define VLD_EXPR_PAIR_CODE(O, ENABLED)                                                \
  O##_kk : if constexpr (ENABLED) acc = f_##O(k[s->arg], k[s->arg2]); VLD_NEXT;   \
  O##_ki : if constexpr (ENABLED) acc = f_##O(k[s->arg], in[s->arg2]); VLD_NEXT;  \
  O##_ik : if constexpr (ENABLED) acc = f_##O(in[s->arg], k[s->arg2]); VLD_NEXT;  \
  O##_ii : if constexpr (ENABLED) acc = f_##O(in[s->arg], in[s->arg2]); VLD_NEXT;
  VLD_EXPR_PAIR_CODE(add, true)
  VLD_EXPR_PAIR_CODE(sub, true)
  VLD_EXPR_PAIR_CODE(mul, true)
  VLD_EXPR_PAIR_CODE(div, true)
  VLD_EXPR_PAIR_CODE(lt, true)
  VLD_EXPR_PAIR_CODE(gt, true)
  VLD_EXPR_PAIR_CODE(min, true)
  VLD_EXPR_PAIR_CODE(max, true)
  VLD_EXPR_PAIR_CODE(pow, Calls)
#undef VLD_EXPR_PAIR_CODE
clamp_min_max:
  acc = f_max(k[s->arg2], f_min(k[s->arg], acc));
  VLD_NEXT;
clamp_max_min:
  acc = f_min(k[s->arg2], f_max(k[s->arg], acc));
  VLD_NEXT;
select_kk:
  acc = acc != 0.0 ? k[s->arg] : k[s->arg2];
  VLD_NEXT;
mul_k_i:
  acc = f_mul(f_mul(k[s->arg], acc), in[s->arg2]);
  VLD_NEXT;
clamp_min_max_end:
  return f_max(k[s->arg2], f_min(k[s->arg], acc));
clamp_max_min_end:
  return f_min(k[s->arg2], f_max(k[s->arg], acc));
select_kk_end:
  return acc != 0.0 ? k[s->arg] : k[s->arg2];
#undef VLD_NEXT
bad:
  __builtin_unreachable();  // build_run emits only the operations above
}

// Whole programs run as one function each (whole_form): the same operations on the same
// operands in the same order as the steps they stand for, so the same bits. One operation on
// a constant or input and another (a fused pair and the end):
template <expr_op Op, bool AInput, bool BInput>
double form_pair(const expr_program &p, const double *in, double) {
  const expr_step &s = p.run[0];
  const double *k = p.run_consts.data();
  return apply_op<Op>(AInput ? in[s.arg] : k[s.arg], BInput ? in[s.arg2] : k[s.arg2]);
}
// An input as it is:
double form_input(const expr_program &p, const double *in, double) { return in[p.run[0].arg]; }
// A comparison of an input with a constant choosing between two constants (if(A0 > 2.5, 11.1, -11.1)):
template <expr_op Op>
double form_compare_select(const expr_program &p, const double *in, double) {
  const expr_step *s = p.run.data();
  const double *k = p.run_consts.data();
  return apply_op<Op>(in[s[0].arg], k[s[0].arg2]) != 0.0 ? k[s[1].arg] : k[s[1].arg2];
}
// A difference of two inputs times a constant times an input, clamped between two constants
// (an OTA's output current, max(-0.5e-3, min(0.5e-3, 19.2 * (A3 - A2) * A0))):
double form_clamped_product(const expr_program &p, const double *in, double) {
  const expr_step *s = p.run.data();
  const double *k = p.run_consts.data();
  const double acc = f_mul(f_mul(k[s[1].arg], f_sub(in[s[0].arg], in[s[0].arg2])), in[s[1].arg2]);
  return f_max(k[s[2].arg2], f_min(k[s[2].arg], acc));
}

// An input less another over a constant, times a power of a clamped ramp of a third input
// (the MB4391's gain law, (A0 - A2 / 2) * pow(min(1, max(0, -(A1 - 4.76) / 1.92)), 2)):
double form_scaled_power(const expr_program &p, const double *in, double) {
  const expr_step *s = p.run.data();
  const double *k = p.run_consts.data();
  const double l = f_sub(in[s[1].arg], f_div(in[s[0].arg], k[s[0].arg2]));
  const double ramp = f_div(-f_sub(in[s[3].arg], k[s[3].arg2]), k[s[5].arg]);
  return f_mul(l, f_pow(f_min(k[s[6].arg2], f_max(k[s[6].arg], ramp)), k[s[7].arg]));
}

using run_fn_t = double (*)(const expr_program &, const double *, double);
struct whole_form {
  std::uint8_t ops[10];
  int n;
  run_fn_t fn;
};

// The forms, by the step operations they stand for.
std::vector<whole_form> make_whole_forms() {
  std::vector<whole_form> f;
  f.push_back({{r_load_i, r_end}, 2, form_input});
  f.push_back({{pair_op(expr_op::sub, true, true), r_mul_k_i, static_cast<std::uint8_t>(r_clamp_min_max_end)}, 3, form_clamped_product});
  f.push_back({{pair_op(expr_op::gt, true, false), static_cast<std::uint8_t>(r_select_kk_end)}, 2, form_compare_select<expr_op::gt>});
  f.push_back({{pair_op(expr_op::lt, true, false), static_cast<std::uint8_t>(r_select_kk_end)}, 2, form_compare_select<expr_op::lt>});
  f.push_back({{pair_op(expr_op::div, true, false), binary_op(expr_op::sub, true, kind_i), r_spill,
                pair_op(expr_op::sub, true, false), r_neg, binary_op(expr_op::div, false, kind_k),
                static_cast<std::uint8_t>(r_clamp_max_min), binary_op(expr_op::pow, false, kind_k),
                binary_op(expr_op::mul, true, kind_stack), r_end},
               10, form_scaled_power});
  auto pairs = [&]<expr_op Op>() {
    f.push_back({{pair_op(Op, false, true), r_end}, 2, form_pair<Op, false, true>});
    f.push_back({{pair_op(Op, true, false), r_end}, 2, form_pair<Op, true, false>});
    f.push_back({{pair_op(Op, true, true), r_end}, 2, form_pair<Op, true, true>});
  };
  pairs.operator()<expr_op::add>();
  pairs.operator()<expr_op::sub>();
  pairs.operator()<expr_op::mul>();
  pairs.operator()<expr_op::div>();
  pairs.operator()<expr_op::lt>();
  pairs.operator()<expr_op::gt>();
  pairs.operator()<expr_op::min>();
  pairs.operator()<expr_op::max>();
  return f;
}

// The function evaluate runs for p: a whole form whose steps p's are, or the interpreter.
run_fn_t choose_run_fn(const expr_program &p) {
  static const std::vector<whole_form> forms = make_whole_forms();
  for (const whole_form &w : forms) {
    if (static_cast<int>(p.run.size()) != w.n) continue;
    bool same = true;
    for (int i = 0; i < w.n; ++i) same = same && p.run[static_cast<std::size_t>(i)].op == w.ops[i];
    if (same) return w.fn;
  }
  return p.run_calls ? run_steps<true> : run_steps<false>;
}

}  // namespace

expr_program compile_expr(std::string_view text, int n_inputs, bool allow_time) {
  parser ps{text, 0, n_inputs, allow_time, {}, 0};
  ps.compare();
  ps.skip();
  if (ps.multi) ps.fail("a list used as a value");
  if (ps.p != text.size()) ps.fail("unexpected text at position " + std::to_string(ps.p));
  build_run(ps.prog);
  ps.prog.run_fn = choose_run_fn(ps.prog);
  return std::move(ps.prog);
}


double eval_value_text(std::string_view text, std::string_view param_name) {
  try {
    expr_program prog = compile_expr(text, 0, false);
    return prog.evaluate_plain(nullptr, 0.0);
  } catch (const nl_exception &) {
    throw nl_exception(plib::pfmt(msg::BAD_VALUE, std::string("\"") + std::string(text) + "\"", param_name));
  }
}

bool parse_model_number(std::string_view text, double &out) {
  std::string t(text);
  if (t.empty()) return false;
  const char *b = t.c_str();
  char *e = nullptr;
  double v = std::strtod(b, &e);
  if (e == b) return false;
  std::string suf;
  for (const char *q = e; *q; ++q) suf += static_cast<char>(std::tolower(static_cast<unsigned char>(*q)));
  double m = 1.0;
  if (suf.empty()) m = 1.0;
  else if (suf.rfind("meg", 0) == 0) m = 1e6;
  else if (suf[0] == 'f') m = 1e-15;
  else if (suf[0] == 'p') m = 1e-12;
  else if (suf[0] == 'n') m = 1e-9;
  else if (suf[0] == 'u') m = 1e-6;
  else if (suf[0] == 'm') m = 1e-3;
  else if (suf[0] == 'k') m = 1e3;
  else if (suf[0] == 'g') m = 1e9;
  else if (suf[0] == 't') m = 1e12;
  else return false;
  out = v * m;
  return true;
}

std::string unquote(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return std::string(text.substr(1, text.size() - 2));
  return std::string(text);
}

}  // namespace netlist
