// Fuzz target over the circuit simulator's expressions and numbers: the first byte picks
// the number of inputs (0..16) and whether T is allowed; the rest is the text. It is
// compiled as a function and, when it compiles, evaluated with fixed inputs at two times
// by both interpreters, which must give the same bits; the same text also goes through
// the value-text, model-number and model-card parsers. Expressions come from netlist
// files, which are outside input.
// Built with the other fuzz/ targets when VLD_FUZZ is on; a build without libFuzzer (not
// clang) gets a replay main instead: fuzz_netlist_expr FILE...
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "netlist/expr/expr.h"
#include "netlist/library/library.h"
#include "netlist/nl_base.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const int n_inputs = data[0] % 17;
  const bool allow_time = (data[0] & 0x80) != 0;
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  static const double inputs[16] = {0, 1, -1, 2.5, 5, 12, -12, 1e-6, 1e6, 0.5, 4.759384, 2.839579, 3, 6, 1e-300, 1e300};
  try {
    netlist::expr_program p = netlist::compile_expr(text, n_inputs, allow_time);
    if (p.max_depth > netlist::expr_program::stack_limit || p.inputs_used > n_inputs) __builtin_trap();
    // The fast interpreter and the plain stack one agree to the bit (any NaN with any NaN).
    for (const double t : {0.25, -3.0}) {
      const double fast = p.evaluate(inputs, t), plain = p.evaluate_plain(inputs, t);
      if (!(std::isnan(fast) && std::isnan(plain)) && std::memcmp(&fast, &plain, sizeof fast) != 0) __builtin_trap();
    }
  } catch (const netlist::nl_exception &) {
  }
  try {
    volatile double v = netlist::eval_value_text(text, "X.P");
    (void)v;
  } catch (const netlist::nl_exception &) {
  }
  double num = 0;
  netlist::parse_model_number(text, num);
  static const auto defs = netlist::library_model_definitions();
  try {
    netlist::model_card c = netlist::parse_model(text, defs);
    if (c.base == netlist::model_base::FAMILY) (void)netlist::family_from_model(c);
  } catch (const netlist::nl_exception &) {
  }
  return 0;
}
