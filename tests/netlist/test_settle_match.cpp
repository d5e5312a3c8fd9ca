// The settle memory's match: a settle whose first response moved every unknown as a
// remembered one's did (within 10 mV plus 0.5 % of the larger move) goes on from that one.
// The verdicts at the bounds, and the 256-bit path (where the processor has AVX) against the
// plain loop at every length, with the one unknown that decides anywhere in a block or in
// the rest.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "netlist/analog/engine_impl.h"

namespace {

struct moves {
  std::vector<double> x, p, m0, m1;  // this settle's first iterate and start, the remembered start and first iterate
};

moves alike(const std::vector<double> &a, const std::vector<double> &b) {
  moves v;
  for (std::size_t i = 0; i < a.size(); ++i) {
    v.p.push_back(1.0 + 0.25 * static_cast<double>(i));
    v.x.push_back(v.p.back() + a[i]);
    v.m0.push_back(-3.0 + 0.5 * static_cast<double>(i));
    v.m1.push_back(v.m0.back() + b[i]);
  }
  return v;
}

TEST(SettleMatch, MovesAgreeWithinTenMillivoltsAndHalfAPercent) {
  struct {
    double a, b;
    bool match;
  } cases[] = {
      {0.0, 0.0, true},     {0.0, 0.009, true},  {0.0, 0.011, false}, {10.0, 10.055, true},
      {10.0, 10.065, false}, {-10.0, -9.945, true}, {-10.0, 10.0, false}, {2.0, 1.985, true},
  };
  for (const auto &c : cases) {
    for (bool wide : {false, true}) {
      if (wide && !netlist::wide_ratio_available()) continue;
      // The deciding unknown in the first block of four and in the rest after it.
      for (std::size_t at : {1u, 5u}) {
        std::vector<double> a(6, 0.3), b(6, 0.3);
        a[at] = c.a;
        b[at] = c.b;
        const moves v = alike(a, b);
        EXPECT_EQ(netlist::moved_alike(v.x.data(), v.p.data(), v.m0.data(), v.m1.data(), 6, wide), c.match)
            << c.a << " against " << c.b << (wide ? " wide" : " narrow") << " at " << at;
      }
    }
  }
}

TEST(SettleMatch, WidePathGivesThePlainVerdictAtEveryLength) {
  if (!netlist::wide_ratio_available()) GTEST_SKIP() << "no AVX";
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> move(-12.0, 12.0), slack(0.0, 2.0);
  for (std::size_t n = 0; n <= 13; ++n) {
    for (int round = 0; round < 100; ++round) {
      std::vector<double> a(n), b(n);
      for (std::size_t i = 0; i < n; ++i) {
        a[i] = move(rng);
        b[i] = a[i] + (rng() & 1 ? 0.5 : -0.5) * 0.01;
      }
      // One unknown somewhere moved by up to twice its bound apart.
      if (n > 0) {
        const std::size_t i = rng() % n;
        b[i] = a[i] + slack(rng) * (0.01 + 5e-3 * std::fabs(a[i]));
      }
      const moves v = alike(a, b);
      EXPECT_EQ(netlist::moved_alike(v.x.data(), v.p.data(), v.m0.data(), v.m1.data(), n, true),
                netlist::moved_alike(v.x.data(), v.p.data(), v.m0.data(), v.m1.data(), n, false))
          << "n " << n;
    }
  }
}

}  // namespace
