// Builder, names, library and prepare checks of the circuit simulator.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "netlist/expr/expr.h"
#include "netlist/runtime/machine.h"
#include "netlist/tools/dump.h"
#include "netlist/nl_test_util.h"

using namespace netlist;
using nltest::log_capture;

namespace {

// Runs f and returns the text of the nl_exception it throws, or "" when it returns normally, so
// tests can compare success and failure with one EXPECT_EQ. Another exception type is not caught
// here and fails the test as unexpected.
std::string error_of(const std::function<void()> &f) {
  try {
    f();
  } catch (const nl_exception &e) {
    return e.what();
  }
  return "";
}

// Builds text into a fresh machine and prepares it; returns the exception text or "".
std::string prepare_text(const std::string &text, log_capture *log = nullptr, machine **out = nullptr) {
  // The machine is static so that the pointer handed out through out stays usable after the
  // return. It lives only until the next prepare_text call, which replaces it: references taken
  // from m->netlist() must not be used after that, and have to be fetched again from the new
  // machine.
  static std::unique_ptr<machine> keep;
  keep = std::make_unique<machine>("t", log ? &log_capture::fn : nullptr, log);
  // Set before parsing, so the caller gets this call's machine even when the text is refused.
  if (out) *out = keep.get();
  // Parsing and preparing share one error_of, so the returned text does not tell which stage
  // refused the netlist. Tests that need an error to come from parsing alone call parse_nl_text
  // themselves.
  return error_of([&] {
    parse_nl_text(keep->setup(), text);
    keep->prepare();
  });
}

// A file that cannot be opened gives an empty string rather than an error, so a missing golden
// file shows up as a failed comparison.
std::string read_file(const std::string &p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

// The comparisons are exact, not approximate. The 4.7 nF case therefore expects the product 4.7 *
// 1e-9 instead of the literal 4.7e-9, because a rounded multiplication and a directly parsed
// literal may differ in the last bit. The second argument only names the parameter in the error
// text.
TEST(netlist_values, value_texts) {
  EXPECT_EQ(eval_value_text("((47) * 1e3)", "R"), 47000.0);
  EXPECT_EQ(eval_value_text("((2.2) * 1e6)", "R"), 2.2e6);
  EXPECT_EQ(eval_value_text("((0.1) * 1e-6)", "C"), 1e-7);
  EXPECT_EQ(eval_value_text("((680) * 1e-12)", "C"), 6.8e-10);
  EXPECT_EQ(eval_value_text("((4.7) * 1e-9)", "C"), 4.7 * 1e-9);
  EXPECT_EQ(eval_value_text("4e-5", "X"), 4e-5);
  EXPECT_EQ(eval_value_text("0.000", "X"), 0.0);
  EXPECT_EQ(eval_value_text("-12", "X"), -12.0);
  EXPECT_EQ(eval_value_text("218.01", "X"), 218.01);
  EXPECT_EQ(error_of([] { eval_value_text("47k", "R1.R"); }), "Invalid value \"47k\" for parameter R1.R");
}

TEST(netlist_values, model_numbers) {
  struct {
    const char *text;
    double v;
  } cases[] = {{"400P", 4e-10}, {"10m", 0.01}, {"1M", 1e-3},     {"1MEG", 1e6},   {"2.52n", 2.52e-9},
               {".3333", .3333}, {"4.292K", 4292}, {"6.734f", 6.734e-15}, {"650.6E-18", 650.6e-18}, {"3u", 3e-6}};
  for (const auto &c : cases) {
    double v = 0;
    ASSERT_TRUE(parse_model_number(c.text, v)) << c.text;
    EXPECT_DOUBLE_EQ(v, c.v) << c.text;
  }
  // Only the return value counts in these two calls. "1x" is refused as a whole; the parser does
  // not settle for the leading 1 and drop an unknown suffix.
  double v;
  EXPECT_FALSE(parse_model_number("abc", v));
  EXPECT_FALSE(parse_model_number("1x", v));
}

TEST(netlist_expr, board_functions_at_edges) {
  // Compiles f for n inputs with T disallowed and evaluates it once at time 0. The inputs go in as
  // a bare pointer without a length, so each call must supply as many values as the expression
  // reads.
  auto ev = [](const char *f, int n, std::vector<double> in) {
    return compile_expr(f, n, false).evaluate(in.data(), 0);
  };
  // A product clamped to plus or minus 0.5e-3. The first case stays inside: 19.2 * 100e-6 * 0.01
  // is 1.92e-5. With A0 at 1 and A3 at 1e-3 the product is 1.92e-2, so the limit itself must come
  // back exactly, with the sign following A0 or A3 - A2.
  const char *ca = "max(-0.5e-3, min(0.5e-3, 19.2 * (A3 - A2) * A0))";
  EXPECT_DOUBLE_EQ(ev(ca, 5, {0.01, 0, 0, 100e-6, 0}), 19.2 * 100e-6 * 0.01);
  EXPECT_EQ(ev(ca, 5, {1, 0, 0, 1e-3, 0}), 0.5e-3);
  EXPECT_EQ(ev(ca, 5, {-1, 0, 0, 1e-3, 0}), -0.5e-3);
  EXPECT_LT(ev(ca, 5, {0.01, 0, 0, -100e-6, 0}), 0);
  // The gain is a squared ramp in A1: 1 at or below 2.839579 and 0 at or above 4.759384. At
  // 3.7994815, the midpoint, the ramp is 0.5 and the gain 0.25; at 3.40188 the ramp is about
  // 0.7071 and the gain about 0.5. The cases beyond both ends check that min and max hold the ramp
  // within 0 to 1 before it is squared.
  const char *mb = "(A0-(A2/2)) * pow((min(1, max(0, -(A1 - 4.759384) / (4.759384 - 2.839579))), 2))";
  EXPECT_EQ(ev(mb, 3, {1, 2.839579, 0}), 1.0);
  EXPECT_EQ(ev(mb, 3, {1, 1.0, 0}), 1.0);
  EXPECT_NEAR(ev(mb, 3, {1, 3.40188, 0}), 0.5, 1e-5);
  EXPECT_NEAR(ev(mb, 3, {1, 3.7994815, 0}), 0.25, 1e-5);
  EXPECT_EQ(ev(mb, 3, {1, 4.759384, 0}), 0.0);
  EXPECT_EQ(ev(mb, 3, {1, 6, 0}), 0.0);
  EXPECT_EQ(ev(mb, 3, {3.0, 2.5, 0}), 3.0);
  // Comparisons are strict, so an input equal to the threshold takes the last branch: 6 < 6 is
  // false and gives 18, and 2.5 > 2.5 is false and gives -2.5.
  EXPECT_EQ(ev("if(A0<6,2,18)", 1, {6}), 18);
  EXPECT_EQ(ev("if(A0<6,2,18)", 1, {5.999}), 2);
  EXPECT_EQ(ev("if(A0>2.5,2.5,-2.5)", 1, {2.5}), -2.5);
  EXPECT_EQ(ev("if(A0>2.5,11.1,-11.1)", 1, {4.6}), 11.1);
  EXPECT_EQ(ev("5+A0", 1, {1.5}), 6.5);
  EXPECT_EQ(ev("6+A0", 1, {-1}), 5);
  EXPECT_EQ(ev("A0", 1, {0.25}), 0.25);
  EXPECT_EQ(ev("-(2) * -3 + .5", 0, {}), 6.5);
  // Comparisons yield 1 or 0 and group from the left: (1 < 2) > 0 is 1 > 0, which is 1. Grouped
  // from the right it would be 1 < (2 > 0), that is 1 < 1, which is 0.
  EXPECT_EQ(ev("1 < 2 > 0", 0, {}), 1.0);
  EXPECT_EQ(ev("pow(2, 10) / 4 - 1", 0, {}), 255.0);
}

// The expected counts fix both the tick length and the rounding. At A0 = 0 only the constant
// 0.0000157375 s is left and gives 157375 ticks, so a tick is 1e-10 s. At A0 = 2 the sum is
// 202.072272 microseconds, or 2020722.72 ticks, and 2020723 is expected: the conversion rounds to
// nearest and does not truncate.
TEST(netlist_expr, varclock_intervals_in_ticks) {
  const char *torp1 =
      "max(0.000001,min(0.1,(0.00000342725*A0*A0*A0) + (0.000000183693*A0*A0) + (0.000079091*A0) + 0.0000157375))";
  expr_program p = compile_expr(torp1, 1, true);
  struct {
    double a0;
    netlist_time ticks;
  } cases[] = {{0, 157375}, {1, 984394}, {2, 2020723}, {5, 8441911}, {10, 42522668}};
  for (const auto &c : cases) EXPECT_EQ(seconds_to_ticks(p.evaluate(&c.a0, 0)), c.ticks) << c.a0;
  const char *bg =
      "max(0.000001,min(0.1,(0.00000748879*A0*A0*A0*A0) - (0.000189174*A0*A0*A0) + (0.00180942*A0*A0) - "
      "(0.00759439*A0) + 0.0124560))";
  // At 0 each power of A0 vanishes and the last constant remains. It lies between the limits
  // 0.000001 and 0.1, so the clamp must leave it as it is.
  double z = 0;
  EXPECT_DOUBLE_EQ(compile_expr(bg, 1, true).evaluate(&z, 0), 0.0124560);
  // The second argument of evaluate is the time that T reads. An expression without inputs never
  // touches the input pointer, so it may be null.
  EXPECT_EQ(compile_expr("T * 2", 0, true).evaluate(nullptr, 0.25), 0.5);
}

// The accumulator form (constants folded, operands folded into operations, spills, selects)
// against the stack bytecode, bit for bit, over edge inputs: signed zeros, infinities, NaN,
// the smallest subnormal, division by zero, pow of negative bases and huge exponents.
TEST(netlist_expr, accumulator_form_matches_stack_bytecode) {
  const char *exprs[] = {
      "A0", "5+A0", "A0+5", "-A0", "- -A0", "if(A0>2.5,11.1,-11.1)", "if(A0<6,2,18)",
      "max(-0.5e-3, min(0.5e-3, 19.2 * (A3 - A2) * A0))",
      "(A0-(A2/2)) * pow((min(1, max(0, -(A1 - 4.759384) / (4.759384 - 2.839579))), 2))",
      "max(0.000001,min(0.1,(0.00000342725*A0*A0*A0) + (0.000000183693*A0*A0) + (0.000079091*A0) + 0.0000157375))",
      "A0 - A1 * A2 / (A3 - A0)", "(A0 + A1) * (A2 - A3)", "A0 * (A1 * (A2 * (A3 + 1)))",
      "min(A0, A1) - max(A1, A0)", "min(A0, 2) + max(3, A1) + min(-1, A2) + max(A3, -4)",
      "pow(A0, A1)", "pow(-A0, 3)", "pow(A0, 0.5)", "pow(2, A0) / pow(A1, 2)", "A0 / 0", "1 / (A0 - A0)",
      "(A0 < A1) + (A2 > A3)", "if(A0, A1, A2)", "if(A0 - A1, A2 * A3, A1 + A2)", "if(1, 2, A0 + 1)",
      "if(0, A0 * 2, 3)", "if(2 > 1, A0 * A1, A2)", "A0 + if(A1 > A2, A3, A0 * A1)", "if(A1 > A2, 1, 2) * if(A0, A3 - A1, A2)",
      "A3 - if(A0, 1, 2)", "(A0 + 1) * if(A1, 2, 3)", "T * 2 + A0", "T - A0 * T", "if(T > A0, T, -T)",
      "-(2) * -3 + .5", "pow(2, 10) / 4 - 1", "max(A0, min(A1, A2)) + 1 - 2 * 3", "-(A0 + A1)", "-(4.759384 - A2)",
      "min(5, max(-5, A0 * 2)) + max(-1, min(1, A1))", "min(5, max(-5, A0 * 2))", "2 * (A1 - A0) * A2 + 3 * A0 * A1",
      "if(A0 - A1, 2, -3) + if(A2, 0, 1)", "if(A0 < A1, 4, A2)", "(2 < A0) * (A1 > A2) / (A3 / 4) - pow(A2, A3) + pow(3, A1)"};
  const double edge[] = {0.0, -0.0, 1.0, -1.0, 2.5, 6.0, 1e308, -1e308, INFINITY, -INFINITY, NAN, 5e-324, 3.14159, -2.75, 0.5, 1e-300};
  constexpr int n_edge = sizeof edge / sizeof edge[0];
  for (const char *f : exprs) {
    const expr_program p = compile_expr(f, 4, true);
    // The generator restarts from the same seed for each expression, so a failure repeats with the
    // same inputs when expressions are added, removed or reordered.
    std::uint32_t r = 12345;
    for (int k = 0; k < 3000; ++k) {
      double in[4], t;
      for (double &x : in) {
        r = r * 1103515245u + 12345u;
        // The index comes from the upper bits because the low bits of this kind of generator
        // repeat after very few steps; the lowest four alone have a period of 16, which is also
        // the number of edge values.
        x = edge[(r >> 16) % n_edge];
      }
      t = edge[k % n_edge];
      const double fast = p.evaluate(in, t), plain = p.evaluate_plain(in, t);
      // Any NaN matches any other, since sign and payload of a NaN are not part of the promise.
      // Other results are compared as bit patterns, because == would let 0.0 pass for -0.0.
      if (std::isnan(plain)) {
        EXPECT_TRUE(std::isnan(fast)) << f;
      } else {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(plain))
            << f << " at " << in[0] << ", " << in[1] << ", " << in[2] << ", " << in[3] << ", T " << t << ": " << fast
            << " vs " << plain;
      }
    }
  }
  // pow with the bases it answers without the library (1, and 0 squared) gives the library's bits.
  const expr_program pw = compile_expr("pow(A0, A1)", 2, false);
  for (const double b : {1.0, 0.0, -0.0, -1.0, 2.0, 0.5})
    for (const double e : {2.0, 0.0, -2.0, 3.0, 0.5, -1.0, double{INFINITY}, -double{INFINITY}, double{NAN}}) {
      const double in[2] = {b, e};
      const double lib = std::pow(b, e), got = pw.evaluate(in, 0);
      if (std::isnan(lib)) EXPECT_TRUE(std::isnan(got)) << b << " ^ " << e;
      else EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(lib)) << b << " ^ " << e;
    }
  // Squares, which are the product where that is the library's value: the library's bits
  // for bases in [0, 1) (the gain law's), arbitrary bit patterns (huge, tiny, subnormal,
  // NaN), bases whose exact square lies halfway between two doubles (27 significant bits),
  // and the edges of the product's range. The exponent goes through a volatile, or the
  // compiler answers pow(x, 2) with x * x itself, which differs from the library's value in
  // about one square in a thousand.
  volatile double two = 2.0;
  const expr_program sq = compile_expr("pow(A0, 2)", 1, false);
  // State of a xorshift generator. It must not be 0, since shifts and exclusive ors would then
  // give 0 forever.
  std::uint64_t state = 88172645463325252ull;
  std::vector<double> bases = {0x1p-450, 0x1.0000000000001p-450, 0x1.fffffffffffffp449, 0x1p450, 0x1p-1074,
                               -0x1.7985d0e6edf9cp-1, 0x1p-1, 0x1.8p+0, double{INFINITY}, double{NAN}};
  for (int k = 0; k < 200000; ++k) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Odd rounds use the raw state as a double, which reaches huge, tiny, subnormal and NaN bases.
    // Even rounds put the top 52 bits behind the exponent of 1.0, which gives a value in [1, 2),
    // and the next line subtracts 1 to reach [0, 1).
    const std::uint64_t b = k % 2 ? state : (state >> 12) | 0x3FF0000000000000ull;
    bases.push_back(k % 2 ? std::bit_cast<double>(b) : std::bit_cast<double>(b) - 1.0);
    // The shift leaves 27 bits, and the mask sets the highest and the lowest of them, so the
    // integer is odd and has exactly 27 significant bits. When its square needs 54 bits, the last
    // one is a 1 just past the 53 of a double, which is the exact halfway case. The ldexp exponent
    // runs from -31 to -23 and places the bases between 2^-5 and 2^4.
    bases.push_back(std::ldexp(static_cast<double>((state >> 37) | 0x4000001), -27 + static_cast<int>(k % 9) - 4));
  }
  for (const double b : bases) {
    const double lib = std::pow(b, two), got = sq.evaluate(&b, 0);
    // The bit comparison is an ASSERT, unlike those above, so the first wrong square ends the test
    // instead of printing up to 400,000 failures.
    if (std::isnan(lib)) EXPECT_TRUE(std::isnan(got)) << b;
    else ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(lib)) << std::hexfloat << b;
  }
  // Folded constants take the run-time bits: a division by zero, a signed zero, pow.
  const double z = 0;
  EXPECT_EQ(compile_expr("1 / 0", 0, false).evaluate(&z, 0), INFINITY);
  // Negating 0 has to give -0.0, and multiplying by 1 keeps the sign. Folding the negation as 0 -
  // x would give +0.0 and fail here. In the next check 1 / 3 is not exactly a third, so pow of -8
  // is NaN and not -2.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(compile_expr("-(0) * 1", 0, false).evaluate(&z, 0)), std::bit_cast<std::uint64_t>(-0.0));
  EXPECT_TRUE(std::isnan(compile_expr("pow(-8, 1 / 3)", 0, false).evaluate(&z, 0)));
}

TEST(netlist_expr, errors) {
  // Fields are the expression, its number of inputs, whether T is allowed, and the reason that
  // follows the quoted expression in the message. The large indices are picked for what they
  // become in 32 bits: 4294967296 is 2^32 and would wrap to the valid input 0, while 11100195652
  // would wrap to a negative number that a check of the upper limit alone lets through.
  struct {
    const char *f;
    int n;
    bool t;
    const char *why;
  } cases[] = {{"A5 + 1", 5, false, "input A5 out of range"},
               {"T", 1, false, "T is only allowed in VARCLOCK"},
               {"foo(1)", 1, false, "unknown name foo"},
               {"min(1)", 1, false, "expected 2 arguments"}, {"(1, 2) + 3", 1, false, "a list used as a value"}, {"(1, 2)", 1, false, "a list used as a value"},
               // A list on the left of an operator whose right operand has argument lists.
               {"(A0, A2 / 2) * pow((min(1, 2)), 2)", 3, false, "a list used as a value"},
               {"(1, 2) < max(1, 2)", 1, false, "a list used as a value"},
               {"1 +", 1, false, "unexpected end"},
               {"(1", 1, false, "expected ')' at position 2"},
               {"1 2", 1, false, "unexpected text at position 2"},
               // Indices past the int range must not wrap back into range.
               {"A11100195652", 1, false, "input A11100195652 out of range"},
               {"A4294967296 + 1", 16, false, "input A4294967296 out of range"},
               {"A16", 16, false, "input A16 out of range"}};
  for (const auto &c : cases)
    EXPECT_EQ(error_of([&] { compile_expr(c.f, c.n, c.t); }), std::string("Invalid expression \"") + c.f + "\": " + c.why);
  // Leading zeros do not make an index octal: A015 is input 15, not 13. inputs_used is the highest
  // index plus one, hence 16.
  EXPECT_EQ(compile_expr("A015", 16, false).inputs_used, 16);
  // Deep nesting is refused before the parser's recursion can exhaust the stack.
  for (const std::string &deep : {std::string(100000, '(') + "1", std::string(100000, '-') + "1"})
    EXPECT_NE(error_of([&] { compile_expr(deep, 1, false); }).find("too deeply nested"), std::string::npos);
}

TEST(netlist_statements, exact_error_texts) {
  // These errors must come from parsing alone, as prepare is never called. Some depend on
  // statement order: OPTIMIZE_FRONTIER finds no occurrence of R1.1 because no link names it yet,
  // and DIPPINS("a, b") collides with alias 1 because it defines its pins as numbered aliases.
  struct {
    const char *text;
    const char *err;
  } cases[] = {
      {"RES(R1, 100)\nRES(R1, 200)", "Device already exists: R1"},
      {"NET_C(\"R1.1\")", "You must pass at least 2 terminals to NET_C"},
      {"NET_C(\"R1.1, \")", "You must pass at least 2 terminals to NET_C"},
      {"INCLUDE(nothing)", "unable to find nothing in sources collection"},
      {"SUBMODEL(nothing, X1)", "unable to find nothing in sources collection"},
      {"ALIAS(A, R1.1)\nALIAS(A, R1.2)", "Alias already exists: A"},
      {"ALIAS(\"1\", R1.1)\nDIPPINS(\"a, b\")", "Alias already exists: 1"},
      {"HINT(X.Q, NC)\nHINT(X.Q, NC)", "Error adding hint X.Q to hint list"},
      {"RES(R1, 100)\nOPTIMIZE_FRONTIER(R1.1, 1e6, 50)", "Found no occurrence of R1.1"},
      {"DIPPINS(\"a, b, c\")", "DIPPINS needs an even number of terminals: a, b, c"},
      {"NET_REGISTER_DEV(NOSUCH, X1)", "Unknown device type NOSUCH for device X1"},
      {"SOLVER(S1, 1000)\nSOLVER(S2, 1000)", "Only one SOLVER per netlist: S2"},
      {"NET_REGISTER_DEV(GND, GND)", "Device already exists: GND"},
      {"RES(, 100)", "Invalid device name \"\""},
      // A source using itself, directly or through another, is a cycle, not a stack overflow.
      {"SOURCE X\nSUBMODEL(X, I)\nEND\nINCLUDE(X)", "Source X includes itself: X -> X"},
      {"SOURCE A\nSUBMODEL(B, b)\nEND\nSOURCE B\nINCLUDE(A)\nEND\nSUBMODEL(A, top)",
       "Source A includes itself: A -> B -> A"},
  };
  for (const auto &c : cases) {
    machine m("t", nullptr, nullptr);
    EXPECT_EQ(error_of([&] { parse_nl_text(m.setup(), c.text); }), c.err) << c.text;
  }
}

TEST(netlist_statements, source_nesting_is_bounded) {
  // 40 distinct sources, each including the next: refused at the 33rd level.
  std::string text, chain = "S0";
  // Source Si uses S(i+1), and S40 is defined too, so a missing source cannot be what stops the
  // parser. The expected chain runs from S0 to S32, 33 names: the outer INCLUDE counts as the
  // first level and S32 is the one refused.
  for (int i = 0; i < 40; ++i) text += "SOURCE S" + std::to_string(i) + "\nSUBMODEL(S" + std::to_string(i + 1) + ", u)\nEND\n";
  text += "SOURCE S40\nRES(R1, 1)\nEND\nINCLUDE(S0)\n";
  for (int i = 1; i <= 32; ++i) chain += " -> S" + std::to_string(i);
  machine m("t", nullptr, nullptr);
  EXPECT_EQ(error_of([&] { parse_nl_text(m.setup(), text); }), "Sources nest more than 32 deep: " + chain);
  // The same source used twice side by side is no cycle.
  machine m2("t", nullptr, nullptr);
  // The two uses need different names, a and b: each prefixes its devices, so R1 becomes a.R1 and
  // b.R1 and does not clash as a duplicate.
  EXPECT_EQ(error_of([&] { parse_nl_text(m2.setup(), "SOURCE X\nRES(R1, 1)\nEND\nSUBMODEL(X, a)\nSUBMODEL(X, b)\n"); }), "");
}

TEST(netlist_statements, prepare_error_texts) {
  // Most texts tie the terminals of R1 or D1 to GND so that the open-terminal check does not hide
  // the error under test. Name errors quote the name as written and then what it resolved to: with
  // AL standing for R1.1, AL.X is reported as AL.X(R1.X). "1/0" is refused because parameter
  // values are not full expressions.
  struct {
    const char *text;
    const char *err;
  } cases[] = {
      {"RES(R1, 100)\nNET_C(R1.1, GND)\nNET_C(R1.2, NOWHERE)",
       "Alias NOWHERE was resolved to be terminal NOWHERE. Terminal NOWHERE was not found."},
      {"RES(R1, 100)\nALIAS(A, B)\nALIAS(B, R1.9)\nNET_C(R1.1, GND)\nNET_C(R1.2, A)",
       "Alias A was resolved to be terminal R1.9. Terminal R1.9 was not found."},
      {"RES(R1, 100)\nNET_C(R1.1, GND)", "Found terminals without a net"},
      {"RES(R1, 100)\nNET_C(R1.1, R1.2, GND)\nPARAM(R1.X, 5)", "parameter R1.X(R1.X) not found!"},
      {"RES(R1, 100)\nNET_C(R1.1, R1.2, GND)\nALIAS(AL, R1.1)\nPARAM(AL.X, 5)", "parameter AL.X(R1.X) not found!"},
      {"RES(R1, 100)\nNET_C(R1.1, R1.2, GND)\nPARAM(R9.R, 5)", "parameter R9.R(R9.R) not found!"},
      {"RES(R1, 100)\nNET_C(R1.1, R1.2, GND)\nPARAM(R1.R, \"1/0\")", "Invalid value \"1/0\" for parameter R1.R"},
      {"RES(R1, 100)\nNET_C(R1.1, R1.2, GND)\nHINT(R1.1, NC)", "Counted 1 errors which need to be fixed"},
      {"ALIAS(A, B)\nALIAS(B, A)\nNET_C(A, GND)", "Alias A forms a cycle"},
      {"DIODE(D1, \"X(IS=1)\")\nNET_C(D1.A, D1.K, GND)", "Model X not found"},
      {"DIODE(D1, \"D(IS=1 FOO=2)\")\nNET_C(D1.A, D1.K, GND)", "Model D(IS=1 FOO=2): parameter FOO is not supported"},
      {"MOSFET(M1, \"NMOS(VTO=-1 CAPMOD=1)\")", "Model NMOS(VTO=-1 CAPMOD=1): CAPMOD must be 0 or 2"},
      {"DIODE(D1, \"2N4401\")\nNET_C(D1.A, D1.K, GND)", "Model 2N4401 of device D1 is not a D model"},
      {"ANALOG_INPUT(V1, 5)\nNET_C(V1, GND)", "Net GND is driven by two ideal outputs: GND.Q and V1.Q"},
      {"TTL_INPUT(I1, 0)\nRES(R1, 100)\nNET_C(I1, R1.1)\nNET_C(R1.2, GND)",
       "D/A Proxy I1.Q: Found no valid combination of power terminals on device I1"},
  };
  for (const auto &c : cases) EXPECT_EQ(prepare_text(c.text), c.err) << c.text;
}

// Junction models whose laws would divide by 0 or take the logarithm of a value at or
// below 0 (a card with BR=.0 gave NaN voltages in the solver) are refused at prepare
// with the model error; the same values above 0 pass.
TEST(netlist_prepare, junction_models_need_positive_divisors) {
  const struct {
    const char *dev, *card, *err;
  } cases[] = {
      {"QBJT_EB(Q1, \"NPN(BR=.0)\")", "NPN(BR=.0)", "BR must be above 0"},
      {"QBJT_EB(Q1, \"PNP(BF=0 BR=1)\")", "PNP(BF=0 BR=1)", "BF must be above 0"},
      {"QBJT_EB(Q1, \"NPN(IS=-1e-15)\")", "NPN(IS=-1e-15)", "IS must be above 0"},
      {"QBJT_EB(Q1, \"NPN(NF=0)\")", "NPN(NF=0)", "NF must be above 0"},
      {"QBJT_EB(Q1, \"NPN(NR=-1)\")", "NPN(NR=-1)", "NR must be above 0"},
      {"QBJT_EB(Q1, \"NPN(ISE=1f NE=0)\")", "NPN(ISE=1f NE=0)", "NE must be above 0"},
      {"QBJT_EB(Q1, \"NPN(NC=0)\")", "NPN(NC=0)", "NC must be above 0"},
      {"DIODE(Q1, \"D(N=0)\")", "D(N=0)", "N must be above 0"},
      {"DIODE(Q1, \"D(IS=0)\")", "D(IS=0)", "IS must be above 0"},
  };
  for (const auto &c : cases) {
    // The first letter of the statement picks the links, D for a diode with two terminals and
    // otherwise a transistor with three. The diode cases name their device Q1 as well, so both
    // kinds of link line can use that name.
    const std::string nets = c.dev[0] == 'D' ? "\nNET_C(Q1.A, Q1.K, GND)" : "\nNET_C(Q1.B, Q1.C, Q1.E, GND)";
    EXPECT_EQ(prepare_text(std::string(c.dev) + nets), std::string("Invalid model text ") + c.card + ": " + c.err)
        << c.dev;
  }
  // The limit is strictly above 0 with no smallest accepted size: tiny values such as IS=1e-20
  // must still pass.
  EXPECT_EQ(prepare_text("QBJT_EB(Q1, \"NPN(BR=.1 BF=1e-3 NF=.5)\")\nNET_C(Q1.B, Q1.C, Q1.E, GND)"), "");
  EXPECT_EQ(prepare_text("DIODE(D1, \"D(IS=1e-20 N=0.01)\")\nNET_C(D1.A, D1.K, GND)"), "");
}

TEST(netlist_prepare, open_terminal_and_hint_logs) {
  // One log serves all runs of this test and keeps growing, so lines is cleared before a later
  // run; otherwise messages of an earlier circuit could satisfy a check.
  log_capture log;
  EXPECT_EQ(prepare_text("RES(R1, 100)\nCAP(C1, 1e-6)\nNET_C(R1.1, GND)\nNET_C(C1.1, GND)", &log),
            "Found terminals without a net");
  // Both open terminals are logged although prepare throws only once, so the exception comes after
  // the whole scan and the log names each terminal to connect.
  EXPECT_TRUE(log.has(log_level::error, "Found terminal R1.2 without a net"));
  EXPECT_TRUE(log.has(log_level::error, "Found terminal C1.2 without a net"));

  log.lines.clear();
  // A hint counts as unused when its terminal is connected, like R1.1, and also when no such
  // terminal exists, like NOPE.Q. Both are logged before the exception gives the total of 2.
  EXPECT_EQ(prepare_text("RES(R1, 100)\nNET_C(R1.1, R1.2, GND)\nHINT(R1.1, NC)\nHINT(NOPE.Q, NC)", &log),
            "Counted 2 errors which need to be fixed");
  EXPECT_TRUE(log.has(log_level::error, "Error hint R1.1 is not used"));
  EXPECT_TRUE(log.has(log_level::error, "Error hint NOPE.Q is not used"));

  // An open logic output: info without a hint, silent with one.
  log.lines.clear();
  // The inputs and both supply pins are connected, so only outputs are open. Of these, pin 2 has a
  // load, pin 4 gets a hint and pin 6 gets nothing, which covers the silent and the reported case
  // in one run.
  const char *gate = "TTL_7406_DIP(IC1)\nNET_C(GND, IC1.7, IC1.1, IC1.3, IC1.5, IC1.9, IC1.11, IC1.13)\nANALOG_INPUT(V5, 5)\n"
                     "NET_C(V5, IC1.14)\nRES(R1, 1000)\nNET_C(R1.1, V5)\nNET_C(R1.2, IC1.2)\n";
  EXPECT_EQ(prepare_text(std::string(gate) + "HINT(IC1.4, NC)", &log), "");
  EXPECT_FALSE(log.has(log_level::info, "Found logic output IC1.4 without connections"));
  EXPECT_TRUE(log.has(log_level::info, "Found logic output IC1.6 without connections"));
}

TEST(netlist_prepare, open_terminal_kinds) {
  // Exempt: each builds with one terminal open. Not exempt: each gives the error.
  struct {
    // Several parts appear twice, with a different terminal left open. A POT may lack terminal 2
    // but not terminal 3, AFUNC may lack its output but not an input, and the NE555 must have
    // RESET connected while its remaining pins may stay open.
    const char *text;
    bool ok;
  } cases[] = {
      {"NC_PIN(NC)", true},
      {"POT(P1, 1000)\nNET_C(P1.1, P1.3, GND)", true},
      {"QBJT_EB(Q1, NPN)\nNET_C(Q1.C, Q1.E, GND)", true},
      {"MOSFET(M1, \"NMOS(VTO=-1 CAPMOD=0)\")\nNET_C(M1.D, GND)", true},
      {"NE555(T1)\nNET_C(T1.GND, T1.TRIG, T1.THRESH, T1.RESET, GND)\nANALOG_INPUT(V, 5)\nNET_C(V, T1.VCC)", true},
      {"AFUNC(F1, 1, \"A0\")\nNET_C(F1.A0, GND)", true},
      {"TL081_DIP(U1)\nNET_C(U1.2, U1.3, U1.4, GND)\nANALOG_INPUT(V, 5)\nNET_C(V, U1.7)", true},
      {"TTL_INPUT(I1, 1)", true},
      {"POT(P1, 1000)\nNET_C(P1.1, P1.2, GND)", false},
      {"AFUNC(F1, 2, \"A0\")\nNET_C(F1.A0, GND)", false},
      {"VCCS(G1, 1)\nNET_C(G1.IP, G1.OP, G1.ON, GND)", false},
      {"DIODE(D1, D)\nNET_C(D1.A, GND)", false},
      {"TL081_DIP(U1)\nNET_C(U1.2, U1.4, GND)\nANALOG_INPUT(V, 5)\nNET_C(V, U1.7)", false},
      {"NE555(T1)\nNET_C(T1.GND, T1.TRIG, T1.THRESH, GND)\nANALOG_INPUT(V, 5)\nNET_C(V, T1.VCC)", false},
  };
  for (const auto &c : cases) {
    std::string e = prepare_text(c.text);
    if (c.ok) EXPECT_EQ(e, "") << c.text;
    else EXPECT_EQ(e, "Found terminals without a net") << c.text;
  }
}

TEST(netlist_prepare, names_aliases_and_bare_devices) {
  machine *m = nullptr;
  ASSERT_EQ(prepare_text("ANALOG_INPUT(I_V5, 5)\nTTL_INPUT(I_IN, 0)\nALIAS(I_JUMP, I_IN)\nALIAS(J2, I_JUMP)\n"
                         "RES(R1, 100)\nNET_C(I_V5, I_IN.VCC, R1.1)\nNET_C(GND, I_IN.GND)\nNET_C(J2, R1.2)",
                         nullptr, &m),
            "");
  const prepared_netlist &nl = m->netlist();
  // A bare device name stands for its output terminal Q, and alias chains are followed to the end:
  // J2 leads to I_JUMP, then I_IN, then I_IN.Q.
  EXPECT_EQ(nl.resolve("I_V5"), nl.term_index.at("I_V5.Q"));
  EXPECT_EQ(nl.resolve("J2"), nl.term_index.at("I_IN.Q"));
  EXPECT_EQ(nl.find_net("R1.2"), nl.find_net("I_JUMP"));
  // The net is called I_JUMP although NET_C wrote J2 and the terminal behind it is I_IN.Q. A
  // change to how net names are chosen shows up here.
  EXPECT_EQ(nl.nets[nl.find_net("R1.2")].name, "I_JUMP");
  // The wrapper's parameter lookups: by device name and through an alias.
  EXPECT_NE(param_cast<bool>(m->find_param("I_IN.IN")), nullptr);
  // param_cast gives null when the parameter holds another type, so a logic input cannot be
  // mistaken for an analog value. The next check compares addresses: the alias reaches the same
  // parameter object, not a copy.
  EXPECT_EQ(param_cast<double>(m->find_param("I_IN.IN")), nullptr);
  EXPECT_EQ(&m->find_param("I_JUMP.IN"), &m->find_param("I_IN.IN"));
  EXPECT_NE(param_cast<double>(m->find_param("R1.R")), nullptr);
  EXPECT_EQ(error_of([&] { m->find_param("I_SOUND_5.IN"); }), "parameter I_SOUND_5.IN(I_SOUND_5.IN) not found!");
}

TEST(netlist_prepare, submodel_nesting_and_dippins) {
  // DIPPINS takes its 8 terminals in pairs, and pair k becomes pins k and 9 - k. The second pair,
  // A.X2 and NC.I, is thus pins 2 and 7. Pin 2 also crosses both levels of nesting, since X2 is an
  // alias inside _INNER and has to resolve to IC20.A.fx.A1.
  const char *text =
      "SOURCE _INNER\nAFUNC(fx, 3, \"A0 * A1\")\nALIAS(X2, fx.A1)\nEND\n"
      "SOURCE _OUTER\nSUBMODEL(_INNER, A)\nNC_PIN(NC)\nRES(R1, 1)\n"
      "DIPPINS(\"A.fx.A0, A.fx.A2, A.X2, NC.I, R1.1, NC.I, R1.2, NC.I\")\nEND\n"
      "SUBMODEL(_OUTER, IC20)\nNET_C(GND, IC20.1, IC20.2, IC20.3, IC20.8, IC20.A.fx.A2, IC20.4)\n";
  machine *m = nullptr;
  ASSERT_EQ(prepare_text(text, nullptr, &m), "");
  const prepared_netlist &nl = m->netlist();
  EXPECT_EQ(nl.resolve("IC20.2"), nl.term_index.at("IC20.A.fx.A1"));
  EXPECT_EQ(nl.resolve("IC20.8"), nl.term_index.at("IC20.A.fx.A2"));  // pin N+1-k of pair 1
  EXPECT_EQ(nl.resolve("IC20.7"), nl.term_index.at("IC20.NC.I"));
  EXPECT_EQ(nl.resolve("IC20.5"), nl.term_index.at("IC20.NC.I"));
  EXPECT_EQ(nl.resolve("IC20.6"), nl.term_index.at("IC20.NC.I"));
  EXPECT_EQ(nl.resolve("IC20.4"), nl.term_index.at("IC20.R1.2"));
  // Statement records: SUBMODEL takes three numbers; names keep the caller's texts.
  const auto &st = m->setup().recorded().statements;
  ASSERT_GE(st.size(), 4u);
  // The record is searched for by kind and name, so the test does not depend on its position among
  // the statements.
  bool push = false;
  for (const auto &s : st) push = push || (s.kind == "NAMESPACE_PUSH" && s.args[0] == "IC20");
  EXPECT_TRUE(push);
}

TEST(netlist_prepare, frontier_moves_only_earlier_links) {
  const char *text =
      "ANALOG_INPUT(V1, 5)\nRES(R1, 1000)\nRES(R2, 1000)\nRES(R3, 1000)\n"
      "NET_C(V1, R1.1)\nNET_C(R1.2, R2.1)\n"
      "OPTIMIZE_FRONTIER(R2.1, \"((1) * 1e6)\", 50)\n"
      "NET_C(R2.1, R3.1)\nNET_C(R2.2, R3.2, GND)\n";
  machine *m = nullptr;
  ASSERT_EQ(prepare_text(text, nullptr, &m), "");
  const prepared_netlist &nl = m->netlist();
  EXPECT_EQ(nl.find_net("R1.2"), nl.find_net("FRONTIER_1.I"));
  EXPECT_NE(nl.find_net("R1.2"), nl.find_net("R2.1"));
  EXPECT_EQ(nl.find_net("R2.1"), nl.find_net("FRONTIER_1.Q"));
  EXPECT_EQ(nl.find_net("R3.1"), nl.find_net("FRONTIER_1.Q"));  // a later link stays on the terminal
  EXPECT_EQ(nl.find_net("FRONTIER_1.G"), nl.gnd_net);
  EXPECT_EQ(nl.param_value(nl.device_index.at("FRONTIER_1"), 0), 1e6);

  // Attached to an alias: the aliased net stays the source side.
  const char *alias_text =
      "ANALOG_INPUT(V1, 5)\nRES(R1, 1000)\nRES(R2, 1000)\nALIAS(BOING, R1.2)\n"
      "NET_C(V1, R1.1)\nNET_C(BOING, R2.1)\nOPTIMIZE_FRONTIER(BOING, \"((1) * 1e6)\", 192)\nNET_C(R2.2, GND)\n";
  // This call replaces the machine, so nl above is no longer valid and the netlist is read again
  // as n2. The inserted device is FRONTIER_1 once more because its numbering starts over with each
  // machine.
  ASSERT_EQ(prepare_text(alias_text, nullptr, &m), "");
  const prepared_netlist &n2 = m->netlist();
  EXPECT_EQ(n2.find_net("R1.2"), n2.find_net("FRONTIER_1.I"));
  EXPECT_EQ(n2.find_net("R2.1"), n2.find_net("FRONTIER_1.Q"));
}

TEST(netlist_prepare, net_model_redefines_family) {
  log_capture log;
  machine *m = nullptr;
  const char *base = "ANALOG_INPUT(V12, 12)\nCD4069_DIP(U1)\nNET_C(V12, U1.14)\nNET_C(GND, U1.7, U1.1, U1.3, U1.5, U1.9, U1.11, U1.13)\n";
  ASSERT_EQ(prepare_text(base, &log, &m), "");
  EXPECT_EQ(m->netlist().devices[m->netlist().device_index.at("U1")].family.orl, 500);
  // NET_MODEL is appended after the CD4069 statement and still changes U1, which shows that a
  // device's family is looked up at prepare and not when the device is declared.
  const char *def = "FAMILY(TYPE=CMOS IVL=0.3 IVH=0.7 OVL=0.05 OVH=0.05 ORL=384 ORH=384)";
  ASSERT_EQ(prepare_text(std::string(base) + "NET_MODEL(\"CD4XXX " + def + "\")", &log, &m), "");
  EXPECT_TRUE(log.has(log_level::info, std::string("Model already exists, overwriting CD4XXX with ") + def));
  const logic_family &f = m->netlist().devices[m->netlist().device_index.at("U1")].family;
  EXPECT_EQ(f.orl, 384);
  EXPECT_EQ(f.orh, 384);
  EXPECT_EQ(f.ivh, 0.7);
  EXPECT_TRUE(f.cmos);
  // Models: inherited library values and inline cards.
  ASSERT_EQ(prepare_text("NET_MODEL(\"MYD 1N914(N=2)\")\nDIODE(D1, MYD)\nQBJT_EB(Q1, \"2N4401\")\n"
                         "NET_C(D1.A, D1.K, GND)",
                         nullptr, &m),
            "");
  // MYD overrides only N and inherits the rest from 1N914. The second argument of get is the
  // fallback, so asking with 0 makes a lost inherited value show up as 0.
  const auto &d1 = m->netlist().devices[m->netlist().device_index.at("D1")].model;
  EXPECT_EQ(d1.get("IS", 0), 2.52e-9);
  EXPECT_EQ(d1.get("N", 0), 2.0);
  const auto &q1 = m->netlist().devices[m->netlist().device_index.at("Q1")].model;
  EXPECT_EQ(q1.base, model_base::NPN);
  EXPECT_EQ(q1.get("BF", 0), 4292);
}

TEST(netlist_prepare, board_head_fixture_prepares_cleanly) {
  log_capture log;
  machine m("gv", &log_capture::fn, &log);
  load_nl_file(m.setup(), std::string(VLD_SOURCE_DIR) + "/tests/netlist/fixtures/zektor_head.nl");
  ASSERT_NO_THROW(m.prepare());
  // Log levels are ordered by severity, so this accepts info and warnings but fails on any line at
  // error level or above, printing its text.
  for (const auto &l : log.lines) EXPECT_LT(static_cast<int>(l.first), static_cast<int>(log_level::error)) << l.second;
  const prepared_netlist &nl = m.netlist();
  EXPECT_EQ(nl.find_net("U6.2"), nl.find_net("PSG"));
  EXPECT_EQ(nl.find_net("U6.5"), nl.find_net("U6.F.A3"));
  EXPECT_EQ(nl.nets[nl.find_net("U6.F.Q")].cls, net_class::fixed);
  EXPECT_EQ(nl.param_value(nl.solver, 2), 2e-5);
  EXPECT_TRUE(log.has(log_level::info, "Found logic output I_LO_D2.Q without connections") == false);
  EXPECT_NE(param_cast<double>(m.find_param("R_PSG_1.R")), nullptr);
  EXPECT_NE(param_cast<bool>(m.find_param("I_FIREBALL.IN")), nullptr);
}

TEST(netlist_dump, golden_ten_device_fixture) {
  const char *text =
      "SOLVER(Solver, 48000)\nANALOG_INPUT(V5, 5)\nRES(R1, \"((4.7) * 1e3)\")\nCAP(C1, \"((0.1) * 1e-6)\")\n"
      "DIODE(D1, \"1N914\")\nQBJT_EB(Q1, \"2N3904\")\nPOT(VR1, \"((20) * 1e3)\")\nAFUNC(F1, 2, \"max(A0, A1)\")\n"
      "VCCS(G1, 0.001)\nNC_PIN(NC)\n"
      "ALIAS(OUT, Q1.C)\nNET_C(V5, R1.1, VR1.1)\nNET_C(R1.2, Q1.B, D1.A)\nNET_C(D1.K, C1.1, F1.A0)\n"
      "NET_C(VR1.2, F1.A1, G1.IP)\nNET_C(GND, C1.2, Q1.E, VR1.3, G1.IN, G1.ON)\nNET_C(OUT, G1.OP)\n";
  machine *m = nullptr;
  ASSERT_EQ(prepare_text(text, nullptr, &m), "");
  std::string got = dump_statements(m->setup().recorded()) + dump_devices(m->netlist()) + dump_nets(m->netlist()) +
                    dump_groups(*m);
  // Set NL_UPDATE_GOLDEN to rewrite the golden file from the current output. The temporary stream
  // is closed at the end of its statement, so read_file then sees the complete new text and that
  // run compares the output with itself; only runs without the variable check anything.
  std::string golden_path = std::string(VLD_SOURCE_DIR) + "/tests/netlist/fixtures/ten_devices.golden";
  if (std::getenv("NL_UPDATE_GOLDEN")) std::ofstream(golden_path) << got;
  EXPECT_EQ(got, read_file(golden_path));
}
