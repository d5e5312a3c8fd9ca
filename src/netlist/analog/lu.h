// analog/lu.h — the linear solver of one analog group: a sparsity pattern gathered from
// every stamp position, a minimum-degree elimination order, symbolic fill, and two numeric
// paths over the same order: a prepared elimination program over a flat value array, and a
// plain dense LU (the reference). Both perform the same operations on every nonzero, so they
// give the same results; a tiny pivot falls back to dense LU with partial pivoting. The
// factors keep each pivot's reciprocal in its diagonal place: the multipliers and the back
// substitution multiply by it (a division per multiplier and per unknown, each on the
// critical path of the next pivot, cost more time than one division per pivot).
// Calls: lu_solver::add_entry, finish, factor, solve; factor_cached, factor_head and
// find_key reuse kept factors (by the matrix's values, or by a key the caller names it by).
// Not provided: complex numbers, pivoting in the prepared program itself.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "netlist/analog/engine_copy.h"

namespace netlist::inline VLD_ENGINE_NS {

class lu_solver {
 public:
  void init(int n);
  int add_entry(int r, int c);  // slot of entry (r, c); call before finish()
  void finish();                // ordering, fill, programs; renumbers the slots:
  int renumbered(int s) const { return m_renumber[s]; }  // a slot of add_entry, after finish()
  int n() const { return m_n; }
  int slot_count() const { return static_cast<int>(m_slot_rc.size()); }
  int fill_count() const { return m_fill; }
  // a: values per slot (size slot_count() after finish; fill slots are read as 0). Factorises a copy; returns false
  // when it had to fall back to pivoting.
  bool factor(const double *a, bool dense);
  void solve(const double *b, double *x, bool dense);  // with the last factorisation
  // Prepared path only: reuses one of the last 8 factorisations when the values are
  // bit-identical (linear groups revisit a few step lengths). Returns true on a hit. A
  // program too short for the cache is eliminated in a itself, which is then no longer the
  // matrix; on a tiny pivot there it sets rebuild: the caller assembles the matrix again
  // and factorises it with factor().
  bool factor_cached(double *a, bool dense, bool &fell_back, bool &rebuild);
  // A slot_count() buffer to assemble the next matrix in: given to factor_cached or
  // factor_head, it becomes the cache entry's copy without a copy.
  double *matrix_buffer() { return m_spare.data(); }
  // Keyed factorisations (prepared path): the caller names the matrix it is about to
  // assemble by a key that determines it (equal keys, bit-identical matrices: a step length,
  // a coefficient, a count of parameter changes). find_key: whether an entry holds the
  // factors of a matrix of that key (head: factor_head's result; whole: factor_cached's),
  // which are then used as if that call had hit, without the matrix; otherwise the next
  // factor_head or factor_cached keeps its factors under the key, eliminated in the buffer,
  // which the least recently used entry takes without a copy: that matrix is not looked up
  // by its values, nor kept for such a lookup (a matrix met again under another key, which
  // the lookup would find, was not seen on any board, and the lookup and the copy cost
  // about half as much as the elimination of a long head).
  // A solver whose keys hit less than a tenth of the time over a window stops looking them
  // up for a longer while (a miss costs the lookup), then tries again.
  bool find_key(std::uint64_t k0, std::uint64_t k1, std::uint64_t k2) {
    if (!m_keyed) {
      if (--m_key_count > 0) return false;
      m_keyed = true;
      m_key_count = k_key_window;
      m_key_hits = 0;
    }
    const bool hit = find_tag(k0, k1, k2);
    m_key_hits += hit;
    if (--m_key_count == 0) {
      m_keyed = k_key_min_share * m_key_hits >= k_key_window;
      m_key_count = m_keyed ? k_key_window : k_key_rest;
      m_key_hits = 0;
    }
    return hit;
  }
  // Slots (after finish) whose values tell most factorisations apart (a capacitor's
  // diagonal moves with the step length): compared before the whole matrix.
  void set_probe_slots(std::vector<int> s) { m_probes = std::move(s); }
  const std::vector<int> &order() const { return m_order; }

  // Compiled programs: after finish(), kernel_code gives C++ text of one function that
  // performs this pattern's prepared program as straight-line code (what 0: the head's
  // pivots on v, 1: the tail's, 2: both substitutions of y in elimination order; false on
  // a tiny pivot), the same operations in the same order as the interpreted streams, and
  // the caller's own code for its other parts (text that tests what itself; arguments v, y,
  // val, fixed and ptr as it defines them); kernel_name names it by the program and the
  // caller's extra streams (two 64-bit hashes). A solver given the compiled function
  // (set_kernel) runs it instead of the streams.
  // The generated code's contract (which parts write what): a new one names every program
  // anew, so a table written by an older generator is never bound.
  static constexpr int k_code_version = 8;
  using kernel_fn = bool (*)(int what, double *v, double *y, const double *val, const double *fixed,
                             const double *const *ptr);
  std::string kernel_name(std::initializer_list<const std::vector<int> *> extra) const;
  // tail_stamps (slot, value index pairs, in the order the caller's separate pass adds
  // them): the text also has what 8, those additions of val into v fused with the tail's
  // elimination (factor_tail_stamped).
  std::string kernel_code(const std::string &name, const std::string &more,
                          const std::vector<int> *tail_stamps = nullptr) const;
  // A function of that signature around body (which tests what itself), returning true.
  static std::string function_code(const std::string &name, const std::string &body);
  void set_kernel(kernel_fn f) { m_kernel = f; }

  // Split factorisation of a Newton iteration: rows and columns that only linear elements
  // touch (the head) are ordered first and eliminated once per solve; the rest (the tail,
  // where the nonlinear companions stamp) is eliminated at every iteration.
  // set_tail (before finish): the rows of the tail. factor_head: the head's pivots of
  // matrix a (reused when a is bit-identical to one of the last factorised; false on a
  // tiny pivot; a head the cache does not keep is eliminated in a itself, so a caller that
  // needs the matrix again assembles it again). begin_tail: slot values with the head eliminated, into which the caller
  // adds its tail stamps; factor_tail eliminates the tail (false on a tiny pivot: the
  // caller factorises the whole assembled matrix with factor()).
  // forward_head (after factor_head; compiled programs with a head and a tail): the
  // head's part of the forward substitution on the head's rows, applied to b once per
  // solve (false when it does not apply: the caller solves each iterate whole).
  // solve_tail (after factor_tail): the rest of the solve of x in place, for a right-hand
  // side that started from that b and differs from it only in the tail's rows.
  bool forward_head(double *b, bool dense);
  void solve_tail(double *x);
  void set_tail(int r) { m_tail_rows.push_back(r); }
  int split() const { return m_split; }
  bool factor_head(double *a, bool dense, bool &hit);
  double *begin_tail(bool dense);
  bool factor_tail(bool dense);
  // Prepared path with a compiled program, in place of begin_tail and factor_tail: the
  // tail stamps' values val (as kernel_code's tail_stamps name them) added to the head's
  // result and the tail eliminated in one pass (false on a tiny pivot, as factor_tail). It
  // reads the head's result where factor_head left it and writes only the slots it
  // changes (no copy of the head's result per iteration): the solves read each slot where it is.
  // val_version names the values: the caller gives a new one whenever it changes them. The
  // tail's factors of the last call stand while neither they nor the head's result it read
  // changed (a solve whose companions all stood, on a head kept under its key): the same
  // operations on the same values, not done again.
  bool factor_tail_stamped(const double *val, std::uint64_t val_version) {
    m_pivoted = false;
    if (m_tail_head != m_head || m_tail_val != val_version) {
      m_tail_head = nullptr;
      if (!m_kernel(8, m_lu.data(), nullptr, val, m_head, nullptr)) return false;
      m_tail_head = m_head;
      m_tail_val = val_version;
    }
    m_cur = m_lu.data();
    m_lu_split = true;
    return true;
  }

 private:
  int slot(int r, int c) const;
  bool fallback_factor(const double *a);
  bool factor_into(const double *a, double *v);  // prepared program into v
  // Pivots [k0, k1) of the prepared program / the dense reference; false on a tiny pivot.
  bool eliminate(double *v, int k0, int k1) const;
  bool eliminate_dense(double *d, int k0, int k1) const;
  void load_dense(const double *a);  // a's given slots into m_dense, in elimination order
  void load_given(const double *a, double *v) const;  // a into v, fill slots 0

  int m_n = 0;
  std::unordered_map<std::int64_t, int> m_slot_of;   // (r, c) -> slot
  std::vector<std::pair<int, int>> m_slot_rc;        // slot -> (r, c)
  int m_given = 0;                                   // slots before fill
  int m_fill = 0;
  std::vector<int> m_order, m_pos;                   // elimination order, position of each row
  bool m_identity = false;                           // m_order is 0, 1, 2, ...
  // The same program as flat streams, read front to back by the numeric loops. Slots are
  // numbered (finish) diagonal first, then the pivot rows' entries from the last pivot to the
  // first, then the multipliers pivot by pivot (from m_l_first), so the values too are read
  // front to back: elimination per pivot: pp, nc, nr, its row's first slot, its first
  // multiplier's slot, then per row: nc update slots (m_elim_at: each pivot's start); forward
  // substitution per pivot: nr, then per row its position; back substitution from the last
  // pivot: pp, nc, then per column its position.
  std::vector<int> m_elim, m_elim_at, m_fwd, m_bwd;
  int m_l_first = 0;
  kernel_fn m_kernel = nullptr;
  std::vector<int> m_renumber;                  // slot as added -> slot after finish
  std::vector<int> m_given_slots, m_fill_slots;  // (after finish) slots added / made by fill
  std::vector<double> m_lu;      // factorised values (prepared path)
  const double *m_cur = nullptr; // the factors solve() uses: m_lu or a cache entry's
  // m_lu holds only the slots factor_tail_stamped wrote: the others are m_head's.
  bool m_lu_split = false;
  // Where the compiled solves read the slots of the factors in m_cur the tail did not write.
  const double *cur_head() const { return m_lu_split && m_cur == m_lu.data() ? m_head : m_cur; }
  std::vector<double> m_dense;   // n*n factorised values in elimination order (dense path)
  // Pivoting fallback.
  bool m_pivoted = false;
  std::vector<double> m_pv;      // n*n
  std::vector<int> m_perm;
  std::vector<double> m_tmp;
  struct cache_entry {
    std::vector<double> a, lu;  // allocated at finish(), so the run loop allocates nothing
    bool valid = false;         // a holds the matrix lu was factorised from
  };
  // Per cache entry, apart for a short scan: the key its factors are kept under (all 0:
  // none; a real key's second word, a positive coefficient, is never 0), and when it was
  // last used (0: never), for the least recently used.
  struct entry_tag {
    std::uint64_t key[3] = {};
    std::uint64_t used = 0;
  };
  std::vector<entry_tag> m_tags;
  std::uint64_t m_key[3] = {};  // the key find_key missed, for the next factorisation
  bool m_key_pending = false;
  bool m_keyed = false;         // keys are looked up
  // A third, a quarter and a sixth cost more instructions on the six boards than a tenth.
  static constexpr int k_key_window = 1024, k_key_rest = 16384, k_key_min_share = 10;
  int m_key_count = k_key_window, m_key_hits = 0;  // lookups left in the window (or solves in the rest), hits
  // The factor cache keeps this solver's factors, and a missed key's go to its least
  // recently used entry; else only keep_in_place keeps them, in the entry the key's hash names.
  bool m_cache_kept = false;
  std::size_t m_in_place_at = 0;  // the entry keep_in_place fills for the missed key
  static constexpr std::size_t k_cache_entries = 8;
  bool find_tag(std::uint64_t k0, std::uint64_t k1, std::uint64_t k2);
  std::size_t least_used() const;
  // Entry e now holds factors of the pending key, or of none.
  void tag(std::size_t e) {
    entry_tag &t = m_tags[e];
    for (int i = 0; i < 3; ++i) t.key[i] = m_key_pending ? m_key[i] : 0;
    t.used = m_clock;
    m_key_pending = false;
  }
  // A short program's factors eliminated in a (the matrix buffer), kept under m_key
  // (m_head and m_cur: the entry); false on a tiny pivot (a part-eliminated, nothing kept).
  bool keep_in_place(double *a, int k1);
  std::vector<cache_entry> m_cache;
  std::uint64_t m_clock = 0;
  std::vector<double> m_spare;     // matrix_buffer(): swapped into the entry that keeps it
  std::size_t m_last = 0;        // the entry last hit or filled
  // The entry holding a's factors (hit), else the one to factorise a into; keep: records a
  // in it after a factorisation (ok) or forgets every entry (a pivoting fallback).
  cache_entry *cache_lookup(const double *a, bool dense, bool &hit);
  bool cache_keep(cache_entry &slot, const double *a, bool ok);
  // Whether the cache pays: a lookup costs about as much as a short elimination, so a
  // program whose head (factor_head) or whole (factor_cached) is short is eliminated at
  // every call instead (the factors are the same either way).
  bool m_cache_head = true, m_cache_whole = true;
  int elim_cost(int k0, int k1) const;
  std::vector<int> m_probes;
  bool probes_equal(const double *x, const double *y) const;
  // Split factorisation.
  std::vector<int> m_tail_rows;  // as given to set_tail
  int m_split = 0;               // pivots before the tail
  std::vector<int> m_tail_slots; // slots (r, c) with both in the tail
  std::vector<int> m_slot_dpos;  // slot -> index into m_dense
  const double *m_head = nullptr;      // prepared: head-eliminated values
  // The head's result and the values the tail's factors in m_lu were last eliminated from
  // (factor_tail_stamped; null: none). Every elimination or load other than a kept entry's
  // hit forgets it, so an unchanged m_head names unchanged values.
  const double *m_tail_head = nullptr;
  std::uint64_t m_tail_val = 0;
  std::vector<double> m_dense_head;    // dense: head-eliminated matrix
};

}  // namespace netlist::VLD_ENGINE_NS
