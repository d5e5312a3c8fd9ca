#include "netlist/analog/lu.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <set>

namespace netlist::inline VLD_ENGINE_NS {

namespace {
// Eliminations estimated below this many instructions are not looked up in the factor
// cache (its lookup compares probe slots of every entry, then the whole matrix).
constexpr int k_cache_min_cost = 300;

// The pivot guard: a pivot is used when it is above 1e-13 times the largest magnitude in
// the rest of its row (so 0 never is). One comparison: the pivot itself need not enter the
// row's largest magnitude, a pivot at least that large passes either way.
inline bool pivot_ok(double piv, double rowmax) { return std::fabs(piv) > 1e-13 * rowmax; }
}  // namespace

void lu_solver::init(int n) {
  *this = lu_solver{};
  m_n = n;
  for (int i = 0; i < n; ++i) add_entry(i, i);
}

int lu_solver::add_entry(int r, int c) {
  std::int64_t key = static_cast<std::int64_t>(r) * 1000003 + c;
  auto it = m_slot_of.find(key);
  if (it != m_slot_of.end()) return it->second;
  int s = static_cast<int>(m_slot_rc.size());
  m_slot_of[key] = s;
  m_slot_rc.push_back({r, c});
  return s;
}

int lu_solver::slot(int r, int c) const {
  auto it = m_slot_of.find(static_cast<std::int64_t>(r) * 1000003 + c);
  return it == m_slot_of.end() ? -1 : it->second;
}

namespace {

// Minimum degree on the symmetric pattern; constrained: the rows not in tail first.
std::vector<int> min_degree(int n, const std::vector<std::pair<int, int>> &rc, const std::vector<bool> &tail,
                            bool constrained) {
  std::vector<std::set<int>> adj(n);
  for (auto [r, c] : rc)
    if (r != c) {
      adj[r].insert(c);
      adj[c].insert(r);
    }
  const int heads = constrained ? n - static_cast<int>(std::count(tail.begin(), tail.end(), true)) : 0;
  std::vector<bool> done(n, false);
  std::vector<int> order;
  for (int step = 0; step < n; ++step) {
    int best = -1;
    const bool in_tail = step >= heads;
    for (int i = 0; i < n; ++i)
      if (!done[i] && (!constrained || tail[i] == in_tail) && (best < 0 || adj[i].size() < adj[best].size()))
        best = i;
    done[best] = true;
    order.push_back(best);
    std::vector<int> nb(adj[best].begin(), adj[best].end());
    for (int a : nb) adj[a].erase(best);
    for (std::size_t x = 0; x < nb.size(); ++x)
      for (std::size_t y = x + 1; y < nb.size(); ++y) {
        adj[nb[x]].insert(nb[y]);
        adj[nb[y]].insert(nb[x]);
      }
  }
  return order;
}

// Pivots before the first tail row of an order.
int head_length(const std::vector<int> &order, const std::vector<bool> &tail) {
  int k = 0;
  while (k < static_cast<int>(order.size()) && !tail[order[k]]) ++k;
  return k;
}

// Multiply-adds of one solve over an order: the head's once, the tail's at each of about
// three Newton iterations.
double solve_cost(int n, const std::vector<std::pair<int, int>> &rc, const std::vector<int> &order, int split) {
  std::vector<int> pos(n);
  for (int k = 0; k < n; ++k) pos[order[k]] = k;
  std::vector<std::set<int>> rows(n), cols(n);  // in positions
  for (auto [r, c] : rc) {
    rows[pos[r]].insert(pos[c]);
    cols[pos[c]].insert(pos[r]);
  }
  double cost = 0;
  for (int k = 0; k < n; ++k) {
    std::vector<int> pc, pr;
    for (int c : rows[k])
      if (c > k) pc.push_back(c);
    for (int r : cols[k])
      if (r > k) pr.push_back(r);
    for (int r : pr)
      for (int c : pc) {
        rows[r].insert(c);
        cols[c].insert(r);
      }
    cost += static_cast<double>(pr.size() * (pc.size() + 1) + pc.size() + pr.size()) * (k < split ? 1.0 : 3.0);
  }
  return cost;
}

}  // namespace

void lu_solver::finish() {
  const int n = m_n;
  m_given = static_cast<int>(m_slot_rc.size());
  // Two orderings: minimum degree over all rows, and minimum degree over the head rows
  // (only linear elements) before the tail. The head of an order is its pivots before the
  // first tail row; the one that costs less per solve wins (the constrained one can fill more).
  std::vector<bool> tail(n, false);
  for (int r : m_tail_rows) tail[r] = true;
  m_order = min_degree(n, m_slot_rc, tail, false);
  m_split = head_length(m_order, tail);
  if (!m_tail_rows.empty()) {
    std::vector<int> constrained = min_degree(n, m_slot_rc, tail, true);
    const int split = head_length(constrained, tail);
    if (solve_cost(n, m_slot_rc, constrained, split) < solve_cost(n, m_slot_rc, m_order, m_split)) {
      m_order = constrained;
      m_split = split;
    }
  }
  m_pos.assign(n, 0);
  m_identity = true;
  for (int k = 0; k < n; ++k) {
    m_pos[m_order[k]] = k;
    m_identity = m_identity && m_order[k] == k;
  }
  // Symbolic elimination on the (unsymmetric) pattern: rows below with an entry in the pivot
  // column receive the pivot row's columns.
  std::vector<std::set<int>> rows(n);  // per row: columns present
  std::vector<std::set<int>> cols(n);  // per column: rows present
  for (auto [r, c] : m_slot_rc) {
    rows[r].insert(c);
    cols[c].insert(r);
  }
  // The program, pivot by pivot: rows below with their l-slots, pivot-row slots, update
  // slots; laid out below as the flat streams the numeric loops read.
  struct pivot_ops {
    int pp;                      // slot (p, p)
    int row_begin, row_end;      // into row_list
    int col_begin, col_end;      // into col_slots: slots (p, j), j after p in order
  };
  struct row_op {
    int ip;                      // slot (i, p)
    int i;                       // row
    int ipos;                    // position of row i in elimination order
    int upd_begin;               // into upd_slots: one slot (i, j) per pivot-row column
  };
  std::vector<pivot_ops> piv_list;
  std::vector<row_op> row_list;
  std::vector<int> col_slots, upd_slots;
  std::vector<int> col_pos;      // position in elimination order of each col_slots entry's column
  for (int k = 0; k < n; ++k) {
    int p = m_order[k];
    pivot_ops po;
    po.pp = slot(p, p);
    // Pivot-row columns after p, in elimination order.
    std::vector<int> pc;
    for (int c : rows[p])
      if (m_pos[c] > k) pc.push_back(c);
    std::sort(pc.begin(), pc.end(), [&](int a, int b) { return m_pos[a] < m_pos[b]; });
    std::vector<int> pr;
    for (int r : cols[p])
      if (m_pos[r] > k) pr.push_back(r);
    std::sort(pr.begin(), pr.end(), [&](int a, int b) { return m_pos[a] < m_pos[b]; });
    po.col_begin = static_cast<int>(col_slots.size());
    for (int c : pc) {
      col_slots.push_back(slot(p, c));
      col_pos.push_back(m_pos[c]);
    }
    po.col_end = static_cast<int>(col_slots.size());
    po.row_begin = static_cast<int>(row_list.size());
    for (int r : pr) {
      row_op ro;
      ro.ip = slot(r, p);
      ro.i = r;
      ro.ipos = m_pos[r];
      ro.upd_begin = static_cast<int>(upd_slots.size());
      for (int c : pc) {
        int s = slot(r, c);
        if (s < 0) {
          s = add_entry(r, c);
          rows[r].insert(c);
          cols[c].insert(r);
        }
        upd_slots.push_back(s);
      }
      row_list.push_back(ro);
    }
    po.row_end = static_cast<int>(row_list.size());
    piv_list.push_back(po);
  }
  m_fill = static_cast<int>(m_slot_rc.size()) - m_given;
  // Slots renumbered in the order the numeric loops read them: the diagonal first (as
  // given), then the pivot rows' entries from the last pivot to the first (back
  // substitution), then the multipliers pivot by pivot (elimination and forward
  // substitution), so each loop walks its values front to back.
  const int total = static_cast<int>(m_slot_rc.size());
  m_renumber.assign(total, -1);
  int next = n;
  for (int i = 0; i < n; ++i) m_renumber[i] = i;
  for (int k = n - 1; k >= 0; --k)
    for (int c = piv_list[k].col_begin; c < piv_list[k].col_end; ++c) m_renumber[col_slots[c]] = next++;
  const int l_first = next;
  for (const row_op &ro : row_list) m_renumber[ro.ip] = next++;
  std::vector<std::pair<int, int>> rc(total);
  for (int s = 0; s < total; ++s) rc[m_renumber[s]] = m_slot_rc[s];
  m_slot_rc = rc;
  m_slot_of.clear();
  for (int s = 0; s < total; ++s)
    m_slot_of[static_cast<std::int64_t>(rc[s].first) * 1000003 + rc[s].second] = s;
  m_fill_slots.clear();
  m_given_slots.clear();
  for (int s = 0; s < total; ++s) (s < m_given ? m_given_slots : m_fill_slots).push_back(m_renumber[s]);
  auto re = [&](int s) { return m_renumber[s]; };
  m_elim.clear();
  m_elim_at.clear();
  m_fwd.clear();
  m_bwd.clear();
  int l_at = l_first;
  for (int k = 0; k < n; ++k) {
    const pivot_ops &po = piv_list[k];
    const int nc = po.col_end - po.col_begin, nr = po.row_end - po.row_begin;
    m_elim_at.push_back(static_cast<int>(m_elim.size()));
    m_elim.insert(m_elim.end(), {re(po.pp), nc, nr, nc ? re(col_slots[po.col_begin]) : 0, l_at});
    l_at += nr;
    m_fwd.push_back(nr);
    for (int r = po.row_begin; r < po.row_end; ++r) {
      for (int u = 0; u < nc; ++u) m_elim.push_back(re(upd_slots[row_list[r].upd_begin + u]));
      m_fwd.push_back(row_list[r].ipos);
    }
  }
  m_elim_at.push_back(static_cast<int>(m_elim.size()));
  m_l_first = l_first;
  for (int k = n - 1; k >= 0; --k) {
    const pivot_ops &po = piv_list[k];
    m_bwd.insert(m_bwd.end(), {re(po.pp), po.col_end - po.col_begin});
    for (int c = po.col_begin; c < po.col_end; ++c) m_bwd.push_back(col_pos[c]);
  }
  m_tail_slots.clear();
  m_slot_dpos.assign(m_slot_rc.size(), 0);
  for (std::size_t s = 0; s < m_slot_rc.size(); ++s) {
    const int pr = m_pos[m_slot_rc[s].first], pc = m_pos[m_slot_rc[s].second];
    m_slot_dpos[s] = pr * n + pc;
    if (pr >= m_split && pc >= m_split) m_tail_slots.push_back(static_cast<int>(s));
  }
  m_dense_head.assign(static_cast<std::size_t>(n) * n, 0.0);
  m_lu.assign(m_slot_rc.size(), 0.0);
  m_tail_head = nullptr;
  m_dense.assign(static_cast<std::size_t>(n) * n, 0.0);
  m_pv.assign(static_cast<std::size_t>(n) * n, 0.0);
  m_perm.assign(n, 0);
  m_tmp.assign(n, 0.0);
  m_cache.assign(k_cache_entries, cache_entry{});
  m_tags.assign(m_cache.size(), entry_tag{});
  for (auto &c : m_cache) {
    c.a.assign(m_slot_rc.size(), 0.0);
    c.lu.assign(m_slot_rc.size(), 0.0);
  }
  m_spare.assign(m_slot_rc.size(), 0.0);
  m_cache_head = elim_cost(0, m_split) >= k_cache_min_cost;
  m_cache_whole = elim_cost(0, n) >= k_cache_min_cost;
  m_keyed = true;
  m_key_count = k_key_window;
  m_key_hits = 0;
  m_cache_kept = m_tail_rows.empty() ? m_cache_whole : m_cache_head;
}

int lu_solver::elim_cost(int k0, int k1) const {
  // Instructions, roughly: the pivot test reads the pivot row, each multiplier costs a
  // division and each update a multiply-add, as eliminate() and its compiled form do.
  int cost = 0;
  for (int k = k0; k < k1; ++k) {
    const int *op = m_elim.data() + m_elim_at[k];
    const int nc = op[1], nr = op[2];
    cost += 8 + 3 * nc + nr * (4 + 4 * nc);
  }
  return cost;
}

bool lu_solver::fallback_factor(const double *a) {
  const int n = m_n;
  std::fill(m_pv.begin(), m_pv.end(), 0.0);
  for (int s : m_given_slots) m_pv[static_cast<std::size_t>(m_slot_rc[s].first) * n + m_slot_rc[s].second] = a[s];
  for (int i = 0; i < n; ++i) m_perm[i] = i;
  for (int k = 0; k < n; ++k) {
    int best = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(m_pv[i * n + k]) > std::fabs(m_pv[best * n + k])) best = i;
    if (best != k) {
      for (int j = 0; j < n; ++j) std::swap(m_pv[k * n + j], m_pv[best * n + j]);
      std::swap(m_perm[k], m_perm[best]);
    }
    double piv = m_pv[k * n + k];
    if (piv == 0.0) piv = m_pv[k * n + k] = 1e-300;
    for (int i = k + 1; i < n; ++i) {
      double l = m_pv[i * n + k] / piv;
      m_pv[i * n + k] = l;
      if (l != 0.0)
        for (int j = k + 1; j < n; ++j) m_pv[i * n + j] -= l * m_pv[k * n + j];
    }
  }
  m_pivoted = true;
  return false;
}

bool lu_solver::eliminate(double *v, int k0, int k1) const {
  if (m_kernel) {
    if (k0 == 0 && !m_kernel(0, v, nullptr, nullptr, nullptr, nullptr)) return false;
    return k1 == m_split || m_kernel(1, v, nullptr, nullptr, nullptr, nullptr);
  }
  const int *op = m_elim.data() + m_elim_at[k0];
  const int *end = m_elim.data() + m_elim_at[k1];
  while (op < end) {
    double &diag = v[op[0]];  // the pivot, then its reciprocal
    const double piv = diag;
    const int nc = op[1], nr = op[2];
    const double *prow = v + op[3];  // the pivot row's entries, consecutive
    double *l = v + op[4];           // its multipliers, consecutive
    op += 5;
    double rowmax = 0.0;
    for (int c = 0; c < nc; ++c) rowmax = std::max(rowmax, std::fabs(prow[c]));
    if (!pivot_ok(piv, rowmax)) return false;
    const double rp = diag = 1.0 / piv;
    for (int r = 0; r < nr; ++r, ++l) {
      const double lr = *l * rp;
      *l = lr;
      for (int c = 0; c < nc; ++c) v[op[c]] -= lr * prow[c];
      op += nc;
    }
  }
  return true;
}

bool lu_solver::eliminate_dense(double *d, int k0, int k1) const {
  const int n = m_n;
  for (int k = k0; k < k1; ++k) {
    const double piv = d[k * n + k];
    double rowmax = 0.0;
    for (int j = k + 1; j < n; ++j) rowmax = std::max(rowmax, std::fabs(d[k * n + j]));
    if (!pivot_ok(piv, rowmax)) return false;
    const double rp = 1.0 / piv;
    d[k * n + k] = rp;
    for (int i = k + 1; i < n; ++i) {
      const double l = d[i * n + k] * rp;
      d[i * n + k] = l;
      for (int j = k + 1; j < n; ++j) d[i * n + j] -= l * d[k * n + j];
    }
  }
  return true;
}

void lu_solver::load_given(const double *a, double *v) const {
  std::copy(a, a + m_slot_rc.size(), v);
  for (int s : m_fill_slots) v[s] = 0.0;
}

void lu_solver::load_dense(const double *a) {
  std::fill(m_dense.begin(), m_dense.end(), 0.0);
  for (int s : m_given_slots) m_dense[m_slot_dpos[s]] = a[s];
}

bool lu_solver::factor_into(const double *a, double *v) {
  m_lu_split = false;
  load_given(a, v);
  if (!eliminate(v, 0, m_n)) return fallback_factor(a);
  m_cur = v;
  return true;
}

bool lu_solver::factor(const double *a, bool dense) {
  m_pivoted = false;
  m_tail_head = nullptr;
  if (!dense) return factor_into(a, m_lu.data());
  // Dense reference: the full matrix in elimination order, every product performed.
  load_dense(a);
  if (!eliminate_dense(m_dense.data(), 0, m_n)) return fallback_factor(a);
  return true;
}

bool lu_solver::probes_equal(const double *x, const double *y) const {
  for (int s : m_probes)
    if (std::bit_cast<std::uint64_t>(x[s]) != std::bit_cast<std::uint64_t>(y[s])) return false;
  return true;
}

lu_solver::cache_entry *lu_solver::cache_lookup(const double *a, bool dense, bool &hit) {
  const std::size_t bytes = m_slot_rc.size() * sizeof(double);
  ++m_clock;
  const std::size_t entries = dense ? 1 : m_cache.size();
  hit = false;
  // The entry used last first: a run of equal steps hits it again. Valid entries never hold
  // equal values, so the order of the search does not change which one hits.
  const std::size_t first = m_last < entries ? m_last : 0;
  for (std::size_t k = 0; k < entries; ++k) {
    const std::size_t i = k == 0 ? first : k == first ? 0 : k;
    cache_entry &c = m_cache[i];
    if (c.valid && probes_equal(c.a.data(), a) && std::memcmp(c.a.data(), a, bytes) == 0) {
      hit = true;
      m_last = i;
      if (m_key_pending) tag(i);  // a content hit takes the key it was looked up by
      m_tags[i].used = m_clock;
      return &c;
    }
  }
  // The least recently used entry (dense: the only one) receives the new factors.
  const std::size_t i = dense ? 0 : least_used();
  m_cache[i].valid = false;
  m_tags[i] = entry_tag{};
  m_last = i;
  return &m_cache[i];
}

std::size_t lu_solver::least_used() const {
  std::size_t best = 0;
  for (std::size_t i = 1; i < m_tags.size(); ++i)
    if (m_tags[i].used < m_tags[best].used) best = i;
  return best;
}

bool lu_solver::find_tag(std::uint64_t k0, std::uint64_t k1, std::uint64_t k2) {
  const std::uint64_t key[3] = {k0, k1, k2};
  const entry_tag *t = m_tags.data();
  auto found = [&](std::size_t i) {
    return t[i].key[0] == key[0] && t[i].key[1] == key[1] && t[i].key[2] == key[2];
  };
  std::size_t i = 0;
  if (m_cache_kept) {  // the factor cache places entries: any may hold the key
    while (i < m_tags.size() && !found(i)) ++i;
    if (i == m_tags.size()) m_in_place_at = least_used();  // where keep_in_place puts it
  } else {  // keep_in_place places a key's factors in the entry its hash names
    static_assert(k_cache_entries == 8);
    i = ((key[0] ^ (key[1] >> 7) ^ (key[2] * 0x2545F4914F6CDD1Dull)) * 0x9E3779B97F4A7C15ull) >> 61;
    m_in_place_at = i;
    if (!found(i)) i = m_tags.size();
  }
  if (i == m_tags.size()) {
    std::copy(key, key + 3, m_key);
    m_key_pending = true;
    return false;
  }
  m_tags[i].used = ++m_clock;
  m_last = i;
  m_pivoted = false;
  m_key_pending = false;
  m_head = m_cur = m_cache[i].lu.data();
  return true;
}

bool lu_solver::keep_in_place(double *a, int k1) {
  m_tail_head = nullptr;
  if (!eliminate(a, 0, k1)) {
    m_key_pending = false;
    return false;
  }
  const std::size_t i = m_in_place_at;
  cache_entry &slot = m_cache[i];
  if (a == m_spare.data()) slot.lu.swap(m_spare);  // the entry's old buffer is the next spare
  else std::copy(a, a + m_slot_rc.size(), slot.lu.begin());
  slot.valid = false;  // its a is not this matrix: only the key finds it
  ++m_clock;
  tag(i);
  m_last = i;
  m_head = m_cur = slot.lu.data();
  return true;
}

bool lu_solver::cache_keep(cache_entry &slot, const double *a, bool ok) {
  const std::size_t i = static_cast<std::size_t>(&slot - m_cache.data());
  if (!ok) {
    for (auto &c : m_cache) c.valid = false;
    for (auto &t : m_tags) t = entry_tag{};
    m_key_pending = false;
    return false;
  }
  if (a == m_spare.data()) slot.a.swap(m_spare);  // the entry's old buffer is the next spare
  else std::copy(a, a + m_slot_rc.size(), slot.a.begin());
  slot.valid = true;
  tag(i);
  return true;
}

bool lu_solver::factor_head(double *a, bool dense, bool &hit) {
  m_pivoted = false;
  if (!dense && (!m_cache_head || m_key_pending)) {
    hit = false;
    m_tail_head = nullptr;
    // Its fill slots are 0 as the caller assembled it; nothing else reads it afterwards
    // (a missed key: see find_key).
    m_head = a;
    return m_key_pending ? keep_in_place(a, m_split) : eliminate(a, 0, m_split);  // m_head: the entry
  }
  cache_entry *slot = cache_lookup(a, dense, hit);
  if (hit) {
    m_head = slot->lu.data();
    return true;
  }
  m_tail_head = nullptr;
  bool ok;
  if (dense) {
    load_dense(a);
    ok = eliminate_dense(m_dense.data(), 0, m_split);
    if (ok) m_dense_head = m_dense;
  } else {
    double *v = slot->lu.data();
    load_given(a, v);
    ok = eliminate(v, 0, m_split);
    m_head = v;
  }
  return cache_keep(*slot, a, ok);
}

double *lu_solver::begin_tail(bool dense) {
  double *v = m_lu.data();
  m_tail_head = nullptr;
  m_lu_split = false;
  if (!dense) {
    std::copy(m_head, m_head + m_slot_rc.size(), v);
  } else {
    m_dense = m_dense_head;
    for (int s : m_tail_slots) v[s] = m_dense[m_slot_dpos[s]];
  }
  return v;
}

bool lu_solver::factor_tail(bool dense) {
  m_pivoted = false;
  if (!dense) {
    if (!eliminate(m_lu.data(), m_split, m_n)) return false;
    m_cur = m_lu.data();
    return true;
  }
  for (int s : m_tail_slots) m_dense[m_slot_dpos[s]] = m_lu[s];
  return eliminate_dense(m_dense.data(), m_split, m_n);
}

bool lu_solver::factor_cached(double *a, bool dense, bool &fell_back, bool &rebuild) {
  fell_back = rebuild = false;
  m_tail_head = nullptr;
  if (!dense && (!m_cache_whole || m_key_pending)) {
    // A short program, or a matrix whose key missed (see find_key), is eliminated in a
    // itself (its fill slots are 0 as the caller assembled it): no copy. A tiny pivot leaves a part-eliminated; the caller assembles
    // the matrix again for factor(), which falls back to pivoting.
    m_pivoted = false;
    const bool keyed = m_key_pending;
    if (!(keyed ? keep_in_place(a, m_n) : eliminate(a, 0, m_n))) {
      rebuild = true;
      return false;
    }
    if (!keyed) m_cur = a;
    return false;
  }
  bool hit;
  cache_entry *slot = cache_lookup(a, dense, hit);
  if (hit) {
    // Prepared: solve() reads the entry's factors in place. Dense: the factors of the
    // last matrix are still in place.
    if (!dense) m_cur = slot->lu.data();
    m_pivoted = false;
    return true;
  }
  // The prepared program factorises straight into the entry it will be kept in.
  fell_back = dense ? !factor(a, true) : (m_pivoted = false, !factor_into(a, slot->lu.data()));
  cache_keep(*slot, a, !fell_back);
  return false;
}

bool lu_solver::forward_head(double *b, bool dense) {
  if (dense || !m_kernel || !m_identity || m_split == 0 || m_split == m_n) return false;
  m_kernel(5, const_cast<double *>(m_head), b, nullptr, nullptr, nullptr);
  return true;
}

void lu_solver::solve_tail(double *x) { m_kernel(6, const_cast<double *>(m_cur), x, cur_head(), nullptr, nullptr); }

void lu_solver::solve(const double *b, double *x, bool dense) {
  const int n = m_n;
  double *y = m_tmp.data();
  if (m_pivoted) {
    for (int i = 0; i < n; ++i) y[i] = b[m_perm[i]];
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < i; ++k) y[i] -= m_pv[i * n + k] * y[k];
    for (int i = n - 1; i >= 0; --i) {
      double s = y[i];
      for (int j = i + 1; j < n; ++j) s -= m_pv[i * n + j] * y[j];
      y[i] = s / m_pv[i * n + i];
    }
    for (int i = 0; i < n; ++i) x[i] = y[i];
    return;
  }
  // y in elimination order; the unknowns themselves when they are numbered in it.
  if (m_identity) {
    y = x;
    if (b != x) std::copy(b, b + n, x);
  } else {
    for (int k = 0; k < n; ++k) y[k] = b[m_order[k]];
  }
  if (!dense) {
    const double *v = m_cur;
    if (m_kernel) {
      m_kernel(2, const_cast<double *>(v), y, cur_head(), nullptr, nullptr);
      if (!m_identity)
        for (int k = 0; k < n; ++k) x[m_order[k]] = y[k];
      return;
    }
    const int *op = m_fwd.data();
    const double *lv = v + m_l_first;  // multipliers in this order
    for (int k = 0; k < n; ++k) {
      const double yk = y[k];
      const int nr = *op++;
      for (int r = 0; r < nr; ++r) y[*op++] -= *lv++ * yk;
    }
    op = m_bwd.data();
    const double *uv = v + n;  // pivot rows from the last pivot, in this order
    for (int k = n - 1; k >= 0; --k) {
      const double rp = v[op[0]];  // the pivot's reciprocal
      const int nc = op[1];
      op += 2;
      double s = y[k];
      for (int c = 0; c < nc; ++c) s -= *uv++ * y[*op++];
      y[k] = s * rp;
    }
  } else {
    const double *d = m_dense.data();
    for (int k = 0; k < n; ++k)
      for (int i = k + 1; i < n; ++i) y[i] -= d[i * n + k] * y[k];
    for (int k = n - 1; k >= 0; --k) {
      double s = y[k];
      for (int j = k + 1; j < n; ++j) s -= d[k * n + j] * y[j];
      y[k] = s * d[k * n + k];
    }
  }
  if (!m_identity)
    for (int k = 0; k < n; ++k) x[m_order[k]] = y[k];
}

}  // namespace netlist::VLD_ENGINE_NS

namespace netlist::inline VLD_ENGINE_NS {

std::string lu_solver::kernel_name(std::initializer_list<const std::vector<int> *> extra) const {
  // Two FNV-1a hashes (different offsets) over the sizes and every stream.
  std::uint64_t h1 = 1469598103934665603ull, h2 = 1099511628211ull * 7919;
  auto mix = [&](std::int64_t x) {
    for (int b = 0; b < 8; ++b) {
      const std::uint64_t byte = (static_cast<std::uint64_t>(x) >> (8 * b)) & 0xff;
      h1 = (h1 ^ byte) * 1099511628211ull;
      h2 = (h2 ^ (byte + 0x5b)) * 0x100000001b3ull;
    }
  };
  for (int x : {k_code_version, m_n, m_split, m_l_first, static_cast<int>(m_slot_rc.size())}) mix(x);
  auto streams = [&](std::initializer_list<const std::vector<int> *> list) {
    for (const std::vector<int> *s : list) {
      mix(static_cast<std::int64_t>(s->size()));
      for (int x : *s) mix(x);
    }
  };
  streams({&m_elim, &m_elim_at, &m_fwd, &m_bwd});
  streams(extra);
  char buf[48];
  std::snprintf(buf, sizeof buf, "lu_%016llx%016llx", static_cast<unsigned long long>(h1),
                static_cast<unsigned long long>(h2));
  return buf;
}

std::string lu_solver::function_code(const std::string &name, const std::string &body) {
  // The arrays never overlap (factors or matrix, right-hand side or solution, values read):
  // restrict lets the compiler keep what it loaded across the stores. VLD_SOLVER, the
  // function's linkage, is the including file's to define (a table compiled twice, once for
  // another instruction set, makes its second copy static).
  return "#include <algorithm>\n#include <cmath>\nVLD_SOLVER bool " + name +
         "(int what, double *__restrict v, double *__restrict y, const double *__restrict val,\n"
         "const double *__restrict fixed, const double *const *__restrict ptr) {\n(void)val;(void)fixed;(void)ptr;\n" +
         body + "return true;\n}\n";
}

std::string lu_solver::kernel_code(const std::string &name, const std::string &more,
                                   const std::vector<int> *tail_stamps) const {
  std::string o;
  auto line = [&o](const char *fmt, auto... a) {
    if constexpr (sizeof...(a) == 0) {
      o += fmt;
    } else {
      char buf[160];
      std::snprintf(buf, sizeof buf, fmt, a...);
      o += buf;
    }
    o += '\n';
  };
  o += more;
  // Elimination of pivots [k0, k1), as eliminate() reads its stream. With stamps (what 8),
  // each slot's companion values are added to it just before the elimination first reads
  // it: the value it reads is the one the separate pass would have left there. And what 8
  // reads the head-eliminated values from h (its argument fixed) and writes only the slots
  // it changes into v (written): a slot's first write combines its value in h with the
  // operation (the same operation on the same values as on a copy of h).
  std::vector<std::vector<int>> adds(m_slot_rc.size());
  if (tail_stamps)
    for (std::size_t i = 0; i + 1 < tail_stamps->size(); i += 2) adds[(*tail_stamps)[i]].push_back((*tail_stamps)[i + 1]);
  std::vector<char> seen, written;
  const bool from_h = tail_stamps && !m_tail_rows.empty();
  auto rd = [&](int slot) {
    return std::string(!written.empty() && !written[slot] ? "h[" : "v[") + std::to_string(slot) + "]";
  };
  // The start of a write to slot: "v[s]" op=, or "v[s]=h[s]" op on its first write.
  auto wr = [&](int slot, char op) {
    std::string w = "v[" + std::to_string(slot) + "]";
    if (written.empty() || written[slot]) return w + op + "=";
    written[slot] = 1;
    return w + "=h[" + std::to_string(slot) + "]" + op;
  };
  auto first = [&](int slot) {
    if (seen.empty() || seen[slot]) return;
    seen[slot] = 1;
    for (int q : adds[slot]) o += wr(slot, '+') + "val[" + std::to_string(q) + "];\n";
  };
  auto elim = [&](int k0, int k1) {
    const int *op = m_elim.data() + m_elim_at[k0];
    for (int k = k0; k < k1; ++k) {
      const int pp = op[0], nc = op[1], nr = op[2], u0 = op[3], l0 = op[4];
      op += 5;
      first(pp);
      for (int c = 0; c < nc; ++c) first(u0 + c);
      for (int r = 0; r < nr; ++r) {
        first(l0 + r);
        for (int c = 0; c < nc; ++c) first(op[r * nc + c]);
      }
      // The row's largest magnitude from its first entry (from 0 as eliminate() and the dense
      // loop start: the same for every finite value, and one comparison less).
      o += "{const double p=" + rd(pp) + ";double m=" + (nc ? "std::fabs(" + rd(u0) + ")" : std::string("0.0")) + ";\n";
      for (int c = 1; c < nc; ++c) o += "m=std::max(m,std::fabs(" + rd(u0 + c) + "));\n";
      line("if(!(std::fabs(p)>1e-13*m))return false;");
      if (!written.empty()) written[pp] = 1;
      line("const double r=1.0/p;v[%d]=r;", pp);
      for (int r = 0; r < nr; ++r) {
        const std::string l = rd(l0 + r);
        if (!written.empty()) written[l0 + r] = 1;
        o += "{const double l=" + l + "*r;v[" + std::to_string(l0 + r) + "]=l;\n";
        for (int c = 0; c < nc; ++c) o += wr(op[c], '-') + "l*" + rd(u0 + c) + ";\n";
        op += nc;
        line("}");
      }
      line("}");
    }
  };
  line("if(what==0){");
  elim(0, m_split);
  line("return true;}");
  line("if(what==1){");
  elim(m_split, m_n);
  line("return true;}");
  if (from_h) {
    // what 8: the tail's companions (val, in tail_stamps' order) and its elimination in one
    // pass (a stamp outside the elimination's slots, none in practice, goes first).
    line("if(what==8){");
    line("const double*const h=fixed;(void)h;");
    seen.assign(m_slot_rc.size(), 0);
    written.assign(m_slot_rc.size(), 0);
    std::vector<char> used(m_slot_rc.size(), 0);
    for (int k = m_split; k < m_n; ++k) {
      const int *op = m_elim.data() + m_elim_at[k];
      const int nc = op[1], nr = op[2];
      used[op[0]] = 1;
      for (int c = 0; c < nc; ++c) used[op[3] + c] = 1;
      for (int r = 0; r < nr; ++r) {
        used[op[4] + r] = 1;
        for (int c = 0; c < nc; ++c) used[op[5 + r * nc + c]] = 1;
      }
    }
    for (std::size_t i = 0; i + 1 < tail_stamps->size(); i += 2)
      if (!used[(*tail_stamps)[i]]) o += wr((*tail_stamps)[i], '+') + "val[" + std::to_string((*tail_stamps)[i + 1]) + "];\n";
    for (std::size_t i = 0; i < used.size(); ++i)
      if (!used[i]) seen[i] = 1;
    elim(m_split, m_n);
    seen.clear();
    line("return true;}");
  }
  // Forward substitution, then back substitution, as solve() reads its streams. With a
  // head and a tail, what 5 is the head's columns' part on the head's rows (the same for
  // every Newton iterate of a solve: applied once to the linear right-hand side) and what
  // 6 the rest (the head's columns on the tail's rows, the tail's columns, the back
  // substitution); each row receives its updates in the same order either way. Parts 6
  // and 2 read the factors what 8 wrote from v and the others from h (their argument val:
  // v itself for factors not split so).
  auto forward = [&](int part) {  // 0: all
    const int *op = m_fwd.data();
    int l = m_l_first;
    for (int k = 0; k < m_n; ++k) {
      const int nr = *op++;
      std::string body;
      for (int r = 0; r < nr; ++r, ++op, ++l)
        if (part == 0 || (part == 5) == (k < m_split && *op < m_split))
          body += "y[" + std::to_string(*op) + "]-=" + (part == 5 ? "v[" + std::to_string(l) + "]" : rd(l)) + "*t;\n";
      if (!body.empty()) o += "{const double t=y[" + std::to_string(k) + "];\n" + body + "}\n";
    }
  };
  auto backward = [&] {
    const int *op = m_bwd.data();
    int u = m_n;
    for (int k = m_n - 1; k >= 0; --k) {
      const int pp = op[0], nc = op[1];
      op += 2;
      line("{double s=y[%d];", k);
      for (int c = 0; c < nc; ++c, ++u, ++op) o += "s-=" + rd(u) + "*y[" + std::to_string(*op) + "];\n";
      o += "y[" + std::to_string(k) + "]=s*" + rd(pp) + ";}\n";
    }
  };
  // From here on every slot is read from h unless what 8 writes it.
  if (written.empty()) written.assign(m_slot_rc.size(), 0);
  if (m_split > 0 && m_split < m_n) {
    line("if(what==5){");
    forward(5);
    line("return true;}");
    line("if(what==6){");
    line("const double*const h=val;(void)h;");
    forward(6);
    backward();
    line("return true;}");
  }
  line("const double*const h=val;(void)h;");
  forward(0);
  backward();
  return function_code(name, o);
}

}  // namespace netlist::VLD_ENGINE_NS
