// runtime/event_queue.h — the simulator's event queue: logic events (output changes, clock,
// VARCLOCK and noise-register timers, parameters) and group steps, ordered by (time, phase,
// rank, sequence). Phase 0 (logic and parameters) comes before phase 1 (group steps) at one
// time, lower dependency ranks before higher ones, then the order of scheduling; the order is
// total, so every run takes its events in the same order.
// Logic entries sit in a 4-ary heap of 32-byte entries whose phase, rank and sequence are
// packed into one 64-bit key, so an ordering test is two integer comparisons. They are not
// removed when they are superseded: the engine skips them by a version number (stale), and
// drop_if clears them out before the storage would have to grow.
// Each group has at most one step entry, scheduled again after nearly every step: those sit
// in a tournament tree over the groups (a leaf per group, each inner node the earlier of its
// two children), where a new schedule replays one leaf-to-root path (one comparison a
// level) instead of sifting a heap entry through four children a level; the front is the
// earlier of the tree's winner and the heap's top.
// Calls: reserve, clear (with the number of groups), empty, size, full, front, push, pop, drop_if.
// Limits: ranks above 65535 share one rank; 2^46 pushes between two clears (about 80 days at
// ten million events a second) before sequence numbers would wrap.
#pragma once
#include <cstdint>
#include <limits>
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
    m_leaves = 1;
    while (m_leaves < groups) m_leaves *= 2;
    m_step.assign(m_leaves, k_none);
    m_t.assign(m_leaves, k_none.t);
    m_k.assign(m_leaves, k_none.key);
    m_win.assign(2 * m_leaves, 0);
    for (std::size_t i = 0; i < m_leaves; ++i) m_win[m_leaves + i] = static_cast<int>(i);
    for (std::size_t j = m_leaves; j-- > 1;) m_win[j] = m_win[2 * j];  // all empty: a leaf below it
    m_steps = 0;
  }
  bool empty() const { return m_h.empty() && m_steps == 0; }
  std::size_t size() const { return m_h.size() + m_steps; }
  // The logic entries' storage is full: the next push would grow it.
  bool full() const { return m_h.size() == m_h.capacity(); }
  const event &front() const {
    const event &s = m_step[static_cast<std::size_t>(m_win[1])];
    return m_h.empty() || s.before(m_h.front()) ? s : m_h.front();
  }

  void push(netlist_time t, std::uint8_t phase, int rank, evk kind, int index, std::uint32_t version) {
    const std::uint64_t r = rank < 0 ? 0 : rank > 0xFFFF ? 0xFFFF : static_cast<std::uint64_t>(rank);
    const event e{t, (static_cast<std::uint64_t>(phase) << 62) | (r << 46) | (m_seq++ & k_seq_mask), index, version, kind};
    if (kind == evk::step) {  // the group's entry moves
      event &s = m_step[static_cast<std::size_t>(index)];
      if (s.kind != evk::step) ++m_steps;
      s = e;
      m_t[static_cast<std::size_t>(index)] = t;
      m_k[static_cast<std::size_t>(index)] = e.key;
      replay(static_cast<std::size_t>(index));
      return;
    }
    m_h.push_back(e);
    sift_up(m_h.size() - 1, e);
  }

  void pop() {
    const std::size_t w = static_cast<std::size_t>(m_win[1]);
    if (m_h.empty() || m_step[w].before(m_h.front())) {
      m_step[w] = k_none;
      m_t[w] = k_none.t;
      m_k[w] = k_none.key;
      --m_steps;
      replay(w);
      return;
    }
    const event last = m_h.back();
    m_h.pop_back();
    if (!m_h.empty()) sift_down(0, last);
  }

  // Removes every logic entry for which stale(e) holds and restores the heap order (step
  // entries are never stale: a group's schedule replaces its entry).
  template <class F>
  void drop_if(F stale) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < m_h.size(); ++i)
      if (!stale(m_h[i])) m_h[k++] = m_h[i];
    m_h.resize(k);
    if (k > 1)
      for (std::size_t i = (k - 2) / 4 + 1; i-- > 0;) sift_down(i, m_h[i]);
  }

 private:
  static constexpr std::uint64_t k_seq_mask = (std::uint64_t{1} << 46) - 1;
  // A leaf without a step: after every entry (its kind marks it empty).
  static constexpr event k_none{std::numeric_limits<netlist_time>::max(), ~std::uint64_t{0}, -1, 0, evk::output};
  std::vector<event> m_h;     // logic entries
  std::vector<event> m_step;  // per group: its step entry, or k_none
  // Tournament tree: node j >= 1 holds the earliest leaf below it; leaf i (group i's entry)
  // is node m_leaves + i. The leaves' times and keys are kept apart as well, so a level of a
  // replay reads one index and one time.
  std::vector<netlist_time> m_t;
  std::vector<std::uint64_t> m_k;
  std::vector<int> m_win;
  std::size_t m_leaves = 1, m_steps = 0;
  std::uint64_t m_seq = 0;

  // Leaf i changed: the winners on its path to the root, carrying the winner so far up.
  void replay(std::size_t i) {
    const netlist_time *tt = m_t.data();
    const std::uint64_t *kk = m_k.data();
    int *w = m_win.data();
    int cur = static_cast<int>(i);
    netlist_time ct = tt[i];
    std::uint64_t ck = kk[i];
    for (std::size_t j = m_leaves + i; j > 1; j /= 2) {
      const int o = w[j ^ 1];
      const netlist_time ot = tt[o];
      if (ot < ct || (ot == ct && kk[o] < ck)) {
        cur = o;
        ct = ot;
        ck = kk[o];
      }
      w[j / 2] = cur;
    }
  }

  // Places e at hole i or above it.
  void sift_up(std::size_t i, const event e) {
    while (i > 0) {
      const std::size_t p = (i - 1) / 4;
      if (!e.before(m_h[p])) break;
      m_h[i] = m_h[p];
      i = p;
    }
    m_h[i] = e;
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
      m_h[i] = m_h[m];
      i = m;
    }
    m_h[i] = e;
  }
};

}  // namespace netlist
