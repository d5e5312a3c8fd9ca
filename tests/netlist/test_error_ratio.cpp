// The error test's ratio over a group's unknowns: the 256-bit path (where the processor has
// AVX) and the SSE path give the plain loop's result to the bit, at every length (blocks of
// eight, four, two and one) and from any starting ratio. (Without AVX only the SSE path is
// compared.)
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "netlist/analog/engine_impl.h"

namespace {

double plain_ratio(double err, const double *y, const double *x, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const double d = std::fabs(y[i]), t = netlist::lte_tol(x[i]);
    if (d > err * t) err = d / t;
  }
  return err;
}

TEST(ErrorRatio, WideAndNarrowPathsGiveThePlainLoopsResult) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mag(-9.0, 1.0), volt(-15.0, 15.0);
  for (std::size_t n = 0; n <= 41; ++n) {
    for (int round = 0; round < 50; ++round) {
      // y holds one entry past n, as a group's err_y does (a last odd pair reads it).
      std::vector<double> y(n + 1, 1e300), x(n);
      for (std::size_t i = 0; i < n; ++i) {
        // Errors over ten decades of either sign, some exactly 0 or repeated (ties).
        y[i] = (rng() & 1 ? 1 : -1) * std::pow(10.0, mag(rng));
        if (rng() % 7 == 0) y[i] = 0.0;
        if (i > 0 && rng() % 5 == 0) y[i] = -y[i - 1];
        x[i] = rng() % 6 == 0 ? -0.0 : volt(rng);
      }
      for (double start : {0.0, 1e-3, 1.0, 50.0}) {
        const double want = plain_ratio(start, y.data(), x.data(), n);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(netlist::unknowns_ratio(start, y.data(), x.data(), n, false)),
                  std::bit_cast<std::uint64_t>(want))
            << "narrow, n " << n;
        if (netlist::wide_ratio_available()) {
          EXPECT_EQ(std::bit_cast<std::uint64_t>(netlist::unknowns_ratio(start, y.data(), x.data(), n, true)),
                    std::bit_cast<std::uint64_t>(want))
              << "wide, n " << n;
        }
      }
    }
  }
}

}  // namespace
