// expr/expr.h — the expression language of AFUNC, VARCLOCK and numeric value texts,
// compiled once to a flat stack bytecode (the program as written, which the netlist dump
// prints back) and from it to an accumulator form that evaluate runs without allocation:
// operands that are constants, inputs or T are folded into the operation that uses them,
// operations on constants alone are done once at compile time, a load and the operation
// after it (or a min and max with constants in a row, a multiply by a constant and then by
// an input, a choice between two constants, and such a last step with the end) run as one
// step, and every other operation is done on the same operands in the same order as the
// stack bytecode, so both give the same bits. A whole program of one of the shapes the
// boards' behavioural models use most (a single operation on constants and inputs, a
// comparison choosing between two constants, a clamped product of a difference, a difference
// times a power of a clamped ramp) runs as one direct function, again the same operations in
// the same order. pow squares by a product where that is the library's value. And the
// suffixed numbers of model texts ("400P", "10m", "1MEG").
// Calls: compile_expr, expr_program::evaluate (accumulator form; only on a compiled
// program), evaluate_plain (stack bytecode), eval_value_text, parse_model_number.
// Not provided: variables other than A0..A15 and T, user functions.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace netlist {

enum class expr_op : std::uint8_t { konst, input, time, add, sub, mul, div, neg, lt, gt, min, max, if_, pow };

struct expr_insn {
  expr_op op;
  std::uint16_t arg;  // constant index or input number
};

// One step of the accumulator form: op (internal to expr.cpp) names the operation and
// where its operand comes from; arg is the operand's constant, input or select index, and
// arg2 a second operand's, for the steps that do two operations at once.
struct expr_step {
  std::uint8_t op;
  std::uint16_t arg;
  std::uint16_t arg2 = 0;
};

struct expr_program {
  std::vector<expr_insn> code;
  std::vector<double> consts;
  std::vector<expr_step> run;         // the accumulator form of code
  std::vector<double> run_consts;     // its constants: consts, then folded values
  std::vector<std::uint16_t> selects; // if operands: kind/index pairs, c a b, 6 per select
  bool run_calls = false;             // run calls a library function (pow)
  int max_depth = 0;     // stack depth the evaluation needs
  int inputs_used = 0;   // highest input number used + 1
  std::uint32_t inputs_read = 0;  // bit i: the program reads input i (all bits: an input past 31)
  bool uses_time = false;
  static constexpr int stack_limit = 64;
  // What evaluate runs (set by compile_expr): the interpreter of run, or a direct form of it.
  double (*run_fn)(const expr_program &, const double *, double) = nullptr;

  double evaluate(const double *inputs, double t) const { return run_fn(*this, inputs, t); }
  double evaluate_plain(const double *inputs, double t) const;
  bool empty() const { return code.empty(); }
};

// Compiles text; inputs A0..A(n_inputs-1); T only when allow_time. Throws nl_exception.
expr_program compile_expr(std::string_view text, int n_inputs, bool allow_time);

// A numeric parameter text: an expression without inputs, evaluated once.
// Throws nl_exception naming the parameter on failure.
double eval_value_text(std::string_view text, std::string_view param_name);

// A model-text number with optional suffix f p n u m k meg g t (case-insensitive).
// Returns false when the text is not a number.
bool parse_model_number(std::string_view text, double &out);

// Removes one pair of enclosing double quotes.
std::string unquote(std::string_view text);

}  // namespace netlist
