// Helpers shared by the circuit-simulator tests: a log collector, setting a parameter of
// any numeric kind by name, and building a machine from statement text.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "netlist/runtime/machine.h"

namespace nltest {

struct log_capture {
  std::vector<std::pair<netlist::log_level, std::string>> lines;
  static void fn(void *ctx, netlist::log_level l, std::string_view t) {
    static_cast<log_capture *>(ctx)->lines.push_back({l, std::string(t)});
  }
  bool has(netlist::log_level l, const std::string &t) const {
    for (const auto &x : lines)
      if (x.first == l && x.second == t) return true;
    return false;
  }
};

inline void set_param(netlist::machine &m, const std::string &name, double v) {
  netlist::param_t &p = m.find_param(name);
  if (auto *d = netlist::param_cast<double>(p)) d->set(v);
  else if (auto *b = netlist::param_cast<bool>(p)) b->set(v != 0);
}

// Parses text into a new machine and prepares it; a refused text fails the test with its
// message and rethrows.
inline std::unique_ptr<netlist::machine> build_text(const std::string &text, log_capture *log = nullptr) {
  auto m = std::make_unique<netlist::machine>("t", log ? &log_capture::fn : nullptr, log);
  try {
    netlist::parse_nl_text(m->setup(), text);
    m->prepare();
  } catch (const netlist::nl_exception &e) {
    ADD_FAILURE() << e.what() << "\n" << text;
    throw;
  }
  return m;
}

}  // namespace nltest
