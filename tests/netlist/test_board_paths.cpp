// Every analog board in the wrapper's table, run through a short busy stretch (latch writes
// every 10 ms on both ports) once on the prepared solver path and once on the plain
// reference path (VLD_NETLIST_REFERENCE48): the samples must agree within 1e-9. The speed
// work of the prepared path (elimination programs, factor cache, bypass, stamps kept across
// Newton iterations) must never change what a board sounds like.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gvnet48/gvnet48.h"

namespace {

constexpr int k_rate = 22050;

std::vector<float> run_board(int game, bool reference) {
  if (reference) setenv("VLD_NETLIST_REFERENCE48", "1", 1);
  else unsetenv("VLD_NETLIST_REFERENCE48");
  std::vector<float> out;
  const bool built = gvnet48_init(game, k_rate) != 0;
  unsetenv("VLD_NETLIST_REFERENCE48");
  if (!built) return out;
  const gvnet48 *g = gvnet48_instance();
  // 50 ms of power-on, then 150 ms with a write on each port every 10 ms.
  for (int s = 0; s < k_rate / 5; ++s) {
    if (s >= k_rate / 20 && s % (k_rate / 100) == 0) {
      const auto cycles = static_cast<uint32_t>(static_cast<double>(s) / k_rate * g->write_clock);
      const int k = s / (k_rate / 100);
      gvnet48_write(cycles, 0, (k * 37 + 11) & 0xFF);
      gvnet48_write(cycles, 1, (k * 53 + 7) & 0xFF);
    }
    out.push_back(gvnet48_sample());
  }
  gvnet48_shutdown();
  return out;
}

}  // namespace

TEST(netlist_board_paths, reference_path_gives_the_same_samples_on_every_board) {
  for (int b = 0; b < gvnet48_board_count; ++b) {
    const Gvnet48Board &board = gvnet48_boards[b];
    SCOPED_TRACE(board.circuit);
    const std::vector<float> fast = run_board(board.game, false);
    const std::vector<float> ref = run_board(board.game, true);
    ASSERT_FALSE(fast.empty()) << "the board's circuit did not build";
    ASSERT_EQ(fast.size(), ref.size());
    double worst = 0, peak = 0;
    for (std::size_t i = 0; i < fast.size(); ++i) {
      worst = std::max(worst, std::fabs(static_cast<double>(fast[i]) - ref[i]));
      peak = std::max(peak, std::fabs(static_cast<double>(fast[i])));
    }
    std::printf("%-9s worst difference %.3g (peak %.3g)\n", board.circuit, worst, peak);
    EXPECT_LE(worst, 1e-9);
    EXPECT_GT(peak, 0.0) << "the stretch stayed silent: it compares nothing";
  }
}
