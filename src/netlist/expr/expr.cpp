#include "netlist/expr/expr.h"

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
      if (accept('<')) {
        sum();
        emit(expr_op::lt, 0, -1);
      } else if (accept('>')) {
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
      if (accept('+')) {
        product();
        emit(expr_op::add, 0, -1);
      } else if (accept('-')) {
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
      if (accept('*')) {
        unary();
        emit(expr_op::mul, 0, -1);
      } else if (accept('/')) {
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

}  // namespace

expr_program compile_expr(std::string_view text, int n_inputs, bool allow_time) {
  parser ps{text, 0, n_inputs, allow_time, {}, 0};
  ps.compare();
  ps.skip();
  if (ps.multi) ps.fail("a list used as a value");
  if (ps.p != text.size()) ps.fail("unexpected text at position " + std::to_string(ps.p));
  return std::move(ps.prog);
}

double expr_program::evaluate(const double *in, double t) const {
  double st[stack_limit];
  int sp = 0;
  for (const expr_insn &i : code) {
    switch (i.op) {
      case expr_op::konst: st[sp++] = consts[i.arg]; break;
      case expr_op::input: st[sp++] = in[i.arg]; break;
      case expr_op::time: st[sp++] = t; break;
      case expr_op::add: --sp; st[sp - 1] = st[sp - 1] + st[sp]; break;
      case expr_op::sub: --sp; st[sp - 1] = st[sp - 1] - st[sp]; break;
      case expr_op::mul: --sp; st[sp - 1] = st[sp - 1] * st[sp]; break;
      case expr_op::div: --sp; st[sp - 1] = st[sp - 1] / st[sp]; break;
      case expr_op::neg: st[sp - 1] = -st[sp - 1]; break;
      case expr_op::lt: --sp; st[sp - 1] = st[sp - 1] < st[sp] ? 1.0 : 0.0; break;
      case expr_op::gt: --sp; st[sp - 1] = st[sp - 1] > st[sp] ? 1.0 : 0.0; break;
      case expr_op::min: --sp; st[sp - 1] = std::min(st[sp - 1], st[sp]); break;
      case expr_op::max: --sp; st[sp - 1] = std::max(st[sp - 1], st[sp]); break;
      case expr_op::pow: --sp; st[sp - 1] = std::pow(st[sp - 1], st[sp]); break;
      case expr_op::if_: sp -= 2; st[sp - 1] = st[sp - 1] != 0.0 ? st[sp] : st[sp + 1]; break;
    }
  }
  return st[0];
}

double eval_value_text(std::string_view text, std::string_view param_name) {
  try {
    expr_program prog = compile_expr(text, 0, false);
    return prog.evaluate(nullptr, 0.0);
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
