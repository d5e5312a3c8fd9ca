// A settle after an input jump may go on from a remembered settle's move: the Borderline
// circuit's triangle oscillator (its comparator timer flipping a discharge transistor)
// meets the same first response from states whose transistor was on in one and off in the
// other, and a guess taken there left the group at a point no solve reaches; the steps after
// it failed at any length from 2.7 s on. Its power-on stretch, sampled as the board samples
// it, must run without one solve that gives up.
#include <gtest/gtest.h>

#include <cstdint>

#include "gvnet48/gvnet48.h"

TEST(netlist_settle_guess, borderline_power_on_converges_throughout) {
  constexpr int k_rate = 22050;
  ASSERT_NE(gvnet48_init(4, k_rate), 0) << "the Borderline circuit did not build";
  const gvnet48 *g = gvnet48_instance();
  ASSERT_STREQ(g->board.circuit, "brdrline");
  for (int s = 0; s < k_rate * 29 / 10; ++s) gvnet48_sample();
  EXPECT_EQ(g->circuit->nonconverged(), 0u);
  EXPECT_FALSE(g->warned);
  EXPECT_FALSE(g->failed);
  gvnet48_shutdown();
}
