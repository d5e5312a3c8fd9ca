/*
 * Splits and cleans log names, and runs the thread that empties the ring filled by push(); the two
 * threads coordinate through the head, tail and stop atomics.
 */
#include "netlist/runtime/nl_logs.h"

#include <cctype>
#include <chrono>

namespace netlist {

std::vector<std::string> split_nl_logs(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  // The added ':' flushes the last name; "a::b" gives a and b.
  for (char c : std::string(text) + ":") {
    if (c == ':' || c == ',' || std::isspace(static_cast<unsigned char>(c))) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

std::string sanitize_log_name(std::string_view name) {
  std::string s(name);
  for (char &c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-')) c = '_';
  if (!s.empty() && s[0] == '.') s[0] = '_';
  return s;
}

net_log_writer::net_log_writer(const std::string &path) : m_ring(65536) {
  m_file = std::fopen(path.c_str(), "w");
  if (!m_file) throw nl_exception("NL_LOGS: cannot write " + path);
  m_thread = std::thread([this] { run(); });
}

net_log_writer::~net_log_writer() {
  m_stop.store(true, std::memory_order_release);
  if (m_thread.joinable()) m_thread.join();
  if (m_file) std::fclose(m_file);
}

void net_log_writer::run() {
  for (;;) {
    // Stop is read before head: once stop is seen, head covers all pushes made before it, so an
    // empty ring really is the end.
    bool stopping = m_stop.load(std::memory_order_acquire);
    std::size_t t = m_tail.load(std::memory_order_relaxed);
    std::size_t h = m_head.load(std::memory_order_acquire);
    if (t == h) {
      if (stopping) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    for (; t != h; ++t) {
      const rec &r = m_ring[t & (m_ring.size() - 1)];
      std::fprintf(m_file, "%.10f %.9g\n", ticks_to_seconds(r.t), r.v);
    }
    // Published after the lines are written, because push() may reuse the slots from then on.
    m_tail.store(t, std::memory_order_release);
  }
  std::fflush(m_file);
}

}  // namespace netlist
