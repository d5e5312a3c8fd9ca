// The linear solver's short-program path: a matrix too short for the factor cache is
// eliminated in the caller's buffer, and a tiny pivot there asks the caller to assemble the
// matrix again for the pivoting fallback. Factors kept under a key are found again by it
// without the matrix. A tail's factors stand while nothing they were eliminated from changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "netlist/analog/lu.h"

namespace {

struct small_solver {
  netlist::lu_solver lu;
  int s[2][2];
  small_solver() {
    lu.init(2);
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) s[r][c] = lu.add_entry(r, c);
    lu.finish();
  }
  // The matrix into buf, slot by slot.
  void assemble(double *buf, const double (&m)[2][2]) {
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) buf[lu.renumbered(s[r][c])] = m[r][c];
  }
};

TEST(LuSolver, ShortProgramEliminatesInTheBufferAndAsksForARebuildOnATinyPivot) {
  struct case_t {
    double m[2][2];
    double b[2], x[2];
    bool rebuild;
  };
  // Every order of the second matrix meets a zero pivot first.
  const case_t cases[] = {
      {{{2, 1}, {1, 3}}, {5, 10}, {1, 3}, false},
      {{{0, 1}, {1, 0}}, {2, 3}, {3, 2}, true},
  };
  for (const case_t &k : cases) {
    small_solver t;
    double *buf = t.lu.matrix_buffer();
    t.assemble(buf, k.m);
    bool fell_back = true, rebuild = !k.rebuild;
    EXPECT_FALSE(t.lu.factor_cached(buf, false, fell_back, rebuild));
    EXPECT_EQ(rebuild, k.rebuild);
    EXPECT_FALSE(fell_back);
    if (rebuild) {
      std::vector<double> a(t.lu.slot_count());
      t.assemble(a.data(), k.m);
      EXPECT_FALSE(t.lu.factor(a.data(), false));  // solved by the pivoting fallback
    }
    double x[2] = {k.b[0], k.b[1]};
    t.lu.solve(x, x, false);
    EXPECT_DOUBLE_EQ(x[0], k.x[0]);
    EXPECT_DOUBLE_EQ(x[1], k.x[1]);
  }
}

TEST(LuSolver, KeyedFactorsAreFoundWithoutTheMatrixAndATinyPivotKeepsNone) {
  small_solver t;
  const std::uint64_t k1[3] = {1, 1, 0}, k2[3] = {2, 1, 0}, k3[3] = {3, 1, 0};
  auto factor_under = [&](const std::uint64_t(&k)[3], const double(&m)[2][2]) {
    EXPECT_FALSE(t.lu.find_key(k[0], k[1], k[2]));
    double *buf = t.lu.matrix_buffer();
    t.assemble(buf, m);
    bool fell_back = false, rebuild = false;
    EXPECT_FALSE(t.lu.factor_cached(buf, false, fell_back, rebuild));
    return rebuild;
  };
  auto solve = [&](double b0, double b1, double x0, double x1) {
    double x[2] = {b0, b1};
    t.lu.solve(x, x, false);
    EXPECT_DOUBLE_EQ(x[0], x0);
    EXPECT_DOUBLE_EQ(x[1], x1);
  };
  EXPECT_FALSE(factor_under(k1, {{2, 1}, {1, 3}}));
  // The buffer is overwritten: a hit solves from the kept factors alone.
  std::fill(t.lu.matrix_buffer(), t.lu.matrix_buffer() + t.lu.slot_count(), 0.0);
  ASSERT_TRUE(t.lu.find_key(k1[0], k1[1], k1[2]));
  solve(5, 10, 1, 3);
  EXPECT_FALSE(t.lu.find_key(k2[0], k2[1], k2[2]));                   // never kept
  EXPECT_TRUE(factor_under(k3, {{0, 1}, {1, 0}}));  // a tiny pivot: nothing kept under k3
  EXPECT_FALSE(t.lu.find_key(k3[0], k3[1], k3[2]));
  ASSERT_TRUE(t.lu.find_key(k1[0], k1[1], k1[2]));
  solve(5, 10, 1, 3);
}

// A compiled program that only counts its tail eliminations (what 8): the solver's
// bookkeeping decides when the factors it left can stand.
int g_tail_runs = 0;
bool counting_kernel(int what, double *, double *, const double *, const double *, const double *const *) {
  g_tail_runs += what == 8;
  return true;
}

TEST(LuSolver, TailFactorsStandOnlyWhileTheirStampsAndTheHeadsResultDo) {
  netlist::lu_solver lu;
  lu.init(2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) lu.add_entry(r, c);
  lu.set_tail(1);
  lu.finish();
  ASSERT_EQ(lu.split(), 1);
  lu.set_kernel(&counting_kernel);
  const double val[1] = {0};
  std::uint64_t version = 1;
  g_tail_runs = 0;
  bool hit = false;
  auto new_head = [&] { ASSERT_TRUE(lu.factor_head(lu.matrix_buffer(), false, hit)); };
  // restamped: the companions' values changed (a new version).
  auto tail = [&](bool restamped, int runs) {
    version += restamped;
    ASSERT_TRUE(lu.factor_tail_stamped(val, version));
    EXPECT_EQ(g_tail_runs, runs);
  };
  new_head();
  tail(false, 1);  // nothing stands yet
  tail(false, 1);
  tail(true, 2);   // the companions' values changed
  tail(false, 2);
  new_head();      // the head eliminated again, in the buffer its last result lay in
  tail(false, 3);
  // Kept under a key: the same entry found again holds the same head values.
  EXPECT_FALSE(lu.find_key(1, 1, 0));
  new_head();
  tail(false, 4);
  lu.matrix_buffer();  // handed out again: not the buffer the kept head lies in
  ASSERT_TRUE(lu.find_key(1, 1, 0));
  tail(false, 4);
  EXPECT_FALSE(lu.find_key(2, 1, 0));
  new_head();      // another key's head, in another entry
  tail(false, 5);
  ASSERT_TRUE(lu.find_key(1, 1, 0));
  tail(false, 6);
  // A whole factorisation overwrites the tail's factors.
  std::vector<double> a(lu.slot_count(), 1.0);
  a[0] = a[1] = 2.0;
  EXPECT_TRUE(lu.factor(a.data(), false));
  tail(false, 7);
}

}  // namespace
