// The event queue against a plain model of it: entries taken in (time, phase, rank,
// sequence) order, a group's step entry moved (not duplicated) when it is scheduled again,
// and drop_if keeping the order of what stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "netlist/runtime/event_queue.h"

using namespace netlist;

namespace {

struct model_entry {
  netlist_time t;
  int phase, rank;
  std::uint64_t seq;
  evk kind;
  int index;
  bool operator<(const model_entry &o) const {
    if (t != o.t) return t < o.t;
    if (phase != o.phase) return phase < o.phase;
    if (rank != o.rank) return rank < o.rank;
    return seq < o.seq;
  }
};

}  // namespace

TEST(EventQueue, TakesEntriesInOrderAndMovesStepEntries) {
  constexpr int k_groups = 6;
  event_queue q;
  q.reserve(64);
  q.clear(k_groups);
  std::vector<model_entry> model;
  std::uint64_t seq = 0;
  std::mt19937 rng(12345);
  netlist_time now = 0;
  auto check_front = [&] {
    ASSERT_EQ(q.size(), model.size());
    if (model.empty()) return;
    const model_entry &m = *std::min_element(model.begin(), model.end());
    EXPECT_EQ(q.front().t, m.t);
    EXPECT_EQ(q.front().kind, m.kind);
    EXPECT_EQ(q.front().index, m.index);
    EXPECT_EQ(q.front().phase(), m.phase);
  };
  for (int round = 0; round < 20000; ++round) {
    const int what = static_cast<int>(rng() % 8);
    if (what < 3 && !model.empty()) {  // take the first entry
      check_front();
      model.erase(std::min_element(model.begin(), model.end()));
      now = q.front().t;
      q.pop();
    } else if (what < 6) {  // (re)schedule a group's step: one entry per group
      const int g = static_cast<int>(rng() % k_groups), rank = static_cast<int>(rng() % 3);
      const netlist_time t = now + static_cast<netlist_time>(rng() % 50);
      std::erase_if(model, [&](const model_entry &e) { return e.kind == evk::step && e.index == g; });
      model.push_back({t, 1, rank, seq++, evk::step, g});
      q.push(t, 1, rank, evk::step, g, 0);
    } else if (what < 7) {  // a logic event
      const int i = static_cast<int>(rng() % 100);
      const netlist_time t = now + static_cast<netlist_time>(rng() % 50);
      model.push_back({t, 0, 0, seq++, evk::output, i});
      q.push(t, 0, 0, evk::output, i, 0);
    } else {  // drop the logic events of odd index
      std::erase_if(model, [](const model_entry &e) { return e.kind == evk::output && e.index % 2; });
      q.drop_if([](const event &e) { return e.kind == evk::output && e.index % 2; });
    }
    check_front();
    if (HasFatalFailure()) return;
  }
  while (!model.empty()) {  // and the rest comes out in order
    check_front();
    model.erase(std::min_element(model.begin(), model.end()));
    q.pop();
  }
  EXPECT_TRUE(q.empty());
}
