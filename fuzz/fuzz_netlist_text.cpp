// Fuzz target over the circuit simulator's statement text: the input is a .nl file. It is
// parsed statement by statement (local sources, includes, submodels, frontiers, models),
// then the netlist is prepared (names, checks, net classes, proxies, analog groups) and
// reset (the settle at t = 0). Netlist files are outside input: every refusal must be an
// nl_exception, never a crash, an out-of-bounds read or unbounded work.
// Built with the other fuzz/ targets when VLD_FUZZ is on; a build without libFuzzer (not
// clang) gets a replay main instead: fuzz_netlist_text FILE...
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "netlist/runtime/machine.h"
#include "netlist/setup/builder.h"

namespace {
void ignore_log(void *, netlist::log_level, std::string_view) {}
void ignore_output(void *, double, netlist::netlist_time) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 16384) return 0;  // board descriptions are a few hundred statements
  std::string text(reinterpret_cast<const char *>(data), size);
  netlist::machine m("fuzz", &ignore_log, nullptr);
  m.register_analog_callback_type("GVOUT", 1e-9, &ignore_output, nullptr);
  try {
    netlist::parse_nl_text(m.setup(), text, "fuzz.nl");
    m.prepare();
  } catch (const netlist::nl_exception &) {
  }
  return 0;
}
