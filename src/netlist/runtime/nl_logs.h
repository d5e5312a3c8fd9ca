// runtime/nl_logs.h — optional net logging (environment variable NL_LOGS): one writer
// thread and one file "<net>.log" per named net. The simulation thread only pushes
// (tick, value) records into a preallocated single-producer ring (65,536 records; when it
// is full the record is dropped and counted, the simulation never waits); the writer turns
// them into lines "<seconds, 10 decimals> <value %.9g>". Logging observes only.
// Calls: split_nl_logs, sanitize_log_name, net_log_writer (push, dropped).
// Digital nets are logged at each change. Not provided: rotation of files.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "netlist/nl_base.h"

namespace netlist {

// Net names of an NL_LOGS value: separated by ':', ',' or blanks.
std::vector<std::string> split_nl_logs(std::string_view text);
// Characters outside A-Za-z0-9_.- become '_', and so does a leading '.': no path can form.
std::string sanitize_log_name(std::string_view name);

class net_log_writer {
 public:
  explicit net_log_writer(const std::string &path);  // throws nl_exception when it cannot write
  ~net_log_writer();                                   // drains the ring, stops, joins
  net_log_writer(const net_log_writer &) = delete;
  net_log_writer &operator=(const net_log_writer &) = delete;
  void push(netlist_time t, double v) {
    std::size_t h = m_head.load(std::memory_order_relaxed);
    if (h - m_tail.load(std::memory_order_acquire) >= m_ring.size()) {
      ++m_dropped;
      return;
    }
    m_ring[h & (m_ring.size() - 1)] = {t, v};
    m_head.store(h + 1, std::memory_order_release);
  }
  std::uint64_t dropped() const { return m_dropped; }

 private:
  struct rec {
    netlist_time t;
    double v;
  };
  void run();
  std::vector<rec> m_ring;
  std::atomic<std::size_t> m_head{0}, m_tail{0};
  std::atomic<bool> m_stop{false};
  std::uint64_t m_dropped = 0;  // producer side only
  std::FILE *m_file = nullptr;
  std::thread m_thread;
};

}  // namespace netlist
