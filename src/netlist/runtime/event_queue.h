// runtime/event_queue.h — the simulator's event queue: logic events (output changes, clock,
// VARCLOCK and noise-register timers, parameters) and group steps, ordered by (time, phase,
// rank, sequence). Phase 0 (logic and parameters) comes before phase 1 (group steps) at one
// time, lower dependency ranks before higher ones, then the order of scheduling; the order is
// total, so every run takes its events in the same order. Entries are not removed when they
// are superseded: the engine skips them by a version number (stale), and drop_if clears them
// out before the storage would have to grow.
// A 4-ary heap of 32-byte entries whose phase, rank and sequence are packed into one 64-bit
// key, so an ordering test is two integer comparisons.
// Calls: reserve, clear (with the number of groups), empty, size, capacity, front, push, pop, drop_if.
// Limits: ranks above 65535 share one rank; 2^46 pushes between two clears (about 80 days at
// ten million events a second) before sequence numbers would wrap.
#pragma once
#include <cstdint>
#include <vector>

#include "netlist/nl_base.h"

namespace netlist {

enum class evk : std::uint8_t { output, timer, param, step };

struct event {
  netlist_time t;
  std::uint64_t key;  // phase (2 bits), rank (16 bits), sequence (46 bits)
  int index;
  std::uint32_t version;
  evk kind;
  std::uint8_t phase() const { return static_cast<std::uint8_t>(key >> 62); }
  bool before(const event &o) const { return t != o.t ? t < o.t : key < o.key; }
};

class event_queue {
 public:
  void reserve(std::size_t n) { m_h.reserve(n); }
  // Empties the queue for a run with step entries of groups 0 .. groups-1.
  void clear(std::size_t groups) {
    m_h.clear();
    m_seq = 0;
    m_pos.assign(groups, -1);
  }
  bool empty() const { return m_h.empty(); }
  std::size_t size() const { return m_h.size(); }
  std::size_t capacity() const { return m_h.capacity(); }
  const event &front() const { return m_h.front(); }

  void push(netlist_time t, std::uint8_t phase, int rank, evk kind, int index, std::uint32_t version) {
    const std::uint64_t r = rank < 0 ? 0 : rank > 0xFFFF ? 0xFFFF : static_cast<std::uint64_t>(rank);
    const event e{t, (static_cast<std::uint64_t>(phase) << 62) | (r << 46) | (m_seq++ & k_seq_mask), index, version, kind};
    if (kind == evk::step && m_pos[index] >= 0) {  // the group's entry moves
      const std::size_t i = static_cast<std::size_t>(m_pos[index]);
      if (e.before(m_h[i])) sift_up(i, e);
      else sift_down(i, e);
      return;
    }
    m_h.push_back(e);
    sift_up(m_h.size() - 1, e);
  }

  void pop() {
    if (m_h.front().kind == evk::step) m_pos[m_h.front().index] = -1;
    const event last = m_h.back();
    m_h.pop_back();
    if (!m_h.empty()) sift_down(0, last);
  }

  // Removes every entry for which stale(e) holds and restores the heap order.
  template <class F>
  void drop_if(F stale) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < m_h.size(); ++i)
      if (!stale(m_h[i])) m_h[k++] = m_h[i];
      else if (m_h[i].kind == evk::step) m_pos[m_h[i].index] = -1;
    m_h.resize(k);
    for (std::size_t i = 0; i < k; ++i) place(i, m_h[i]);
    if (k > 1)
      for (std::size_t i = (k - 2) / 4 + 1; i-- > 0;) sift_down(i, m_h[i]);
  }

 private:
  static constexpr std::uint64_t k_seq_mask = (std::uint64_t{1} << 46) - 1;
  std::vector<event> m_h;
  std::vector<int> m_pos;  // per group: the index of its step entry, -1 when it has none
  std::uint64_t m_seq = 0;

  void place(std::size_t i, const event &e) {
    m_h[i] = e;
    if (e.kind == evk::step) m_pos[e.index] = static_cast<int>(i);
  }

  // Places e at hole i or above it.
  void sift_up(std::size_t i, const event e) {
    while (i > 0) {
      const std::size_t p = (i - 1) / 4;
      if (!e.before(m_h[p])) break;
      place(i, m_h[p]);
      i = p;
    }
    place(i, e);
  }

  // Places e at hole i or below it.
  void sift_down(std::size_t i, const event e) {
    const std::size_t n = m_h.size();
    for (;;) {
      const std::size_t c = 4 * i + 1;
      if (c >= n) break;
      std::size_t m = c;
      const std::size_t end = c + 4 < n ? c + 4 : n;
      for (std::size_t j = c + 1; j < end; ++j)
        if (m_h[j].before(m_h[m])) m = j;
      if (!m_h[m].before(e)) break;
      place(i, m_h[m]);
      i = m;
    }
    place(i, e);
  }
};

}  // namespace netlist
