// Helpers shared by the circuit-simulator tests: a log collector, setting a parameter of
// any numeric kind by name, and building a machine from statement text.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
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

inline bool have_ngspice() { return std::system("command -v ngspice > /dev/null 2>&1") == 0; }

// Runs the reviewed deck tests/netlist/decks/<name>.cir with ngspice and returns the rows
// of its result; a result newer than the .cir is reused. Each run works in a folder of its
// own and renames its result into place, so tests that run at once never read a
// half-written file. Empty when ngspice fails.
inline std::vector<std::vector<double>> ngspice_rows(const std::string &name) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(VLD_TEST_BINARY_DIR) / "decks";
  fs::create_directories(dir);
  fs::path cir = fs::path(VLD_SOURCE_DIR) / "tests" / "netlist" / "decks" / (name + ".cir"), out = dir / (name + ".txt");
  if (!fs::exists(out) || fs::last_write_time(out) < fs::last_write_time(cir)) {
    std::string tmpl = (dir / (name + ".XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) return {};
    fs::path work = tmpl;
    fs::copy_file(cir, work / (name + ".cir"), fs::copy_options::overwrite_existing);
    std::string cmd = "cd " + work.string() + " && ngspice -b " + name + ".cir > " + name + ".log 2>&1";
    int rc = std::system(cmd.c_str());
    std::error_code ec;
    if (rc == 0) fs::rename(work / (name + ".txt"), out, ec);
    fs::remove_all(work, ec);
    if (rc != 0) return {};
  }
  std::ifstream in(out);
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::vector<double> r;
    double x;
    while (ls >> x) r.push_back(x);
    if (!r.empty()) rows.push_back(r);
  }
  return rows;
}

}  // namespace nltest
