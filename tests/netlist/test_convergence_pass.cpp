// The convergence pass of a Newton iteration: the 256-bit path (where the processor has AVX)
// and the SSE path give the one-at-a-time test's verdicts (converged, finite) and move the
// iterate, at every length (blocks of four, two and one) and wherever a value lies just
// inside or just outside its bound or is not finite. (Without AVX only the SSE path is
// compared.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "netlist/analog/engine_impl.h"

namespace {

struct verdict {
  bool finite, conv;
};

verdict plain_pass(std::vector<double> &x, const std::vector<double> &xn, bool conv) {
  bool finite = true;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double d = std::fabs(xn[i] - x[i]), m = std::max(std::fabs(xn[i]), std::fabs(x[i]));
    if (!(d <= 1e-6 + 1e-3 * m)) conv = false;
    if (!std::isfinite(xn[i])) finite = false;
    x[i] = xn[i];
  }
  return {finite, conv};
}

TEST(ConvergencePass, WideAndNarrowPathsGiveTheOneAtATimeVerdicts) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> volt(-15.0, 15.0);
  // Moves in units of the bound: well inside, at its edge from either side, outside.
  const double moves[] = {0.0, 0.5, 0.999999, 1.000001, 3.0};
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  for (int n = 0; n <= 13; ++n) {
    for (int round = 0; round < 200; ++round) {
      std::vector<double> x(n), xn(n);
      for (int i = 0; i < n; ++i) {
        x[i] = rng() % 8 == 0 ? 0.0 : volt(rng);
        const double bound = 1e-6 + 1e-3 * std::fabs(x[i]);
        // Mostly converged values, so that one value outside decides.
        const double k = rng() % 4 == 0 ? moves[rng() % 5] : 0.5;
        xn[i] = x[i] + (rng() & 1 ? k : -k) * bound;
      }
      if (n > 0 && rng() % 5 == 0) xn[rng() % n] = bad[rng() % 3];
      for (bool conv_in : {false, true}) {
        std::vector<double> want_x = x;
        const verdict want = plain_pass(want_x, xn, conv_in);
        for (bool wide : {false, true}) {
          if (wide && !netlist::wide_ratio_available()) continue;
          std::vector<double> got_x = x;
          bool conv = conv_in;
          const bool finite = netlist::take_iterate(got_x.data(), xn.data(), n, conv, wide);
          EXPECT_EQ(finite, want.finite) << (wide ? "wide" : "narrow") << ", n " << n;
          EXPECT_EQ(conv, want.conv) << (wide ? "wide" : "narrow") << ", n " << n;
          for (int i = 0; i < n; ++i)
            if (std::isfinite(xn[i])) EXPECT_EQ(got_x[i], xn[i]) << (wide ? "wide" : "narrow") << ", n " << n;
        }
      }
    }
  }
}

}  // namespace
