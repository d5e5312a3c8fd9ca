// Which build of the engine a machine gets (engine_copy.h): the one built for AVX2 where the
// program has it and the processor has AVX2, else the baseline. This file is built once,
// as written: it must run on any x86-64, and it calls into the AVX2 build only after the
// processor has been found to have AVX2.
#include <cstdlib>

#include "netlist/analog/engine.h"

namespace netlist {

namespace base {
std::unique_ptr<analog_engine> new_engine(machine &mc);  // engine.cpp, as every source
}  // namespace base
#ifdef VLD_HAVE_ENGINE_AVX2
namespace avx2 {
std::unique_ptr<analog_engine> new_engine(machine &mc);  // engine.cpp in vld_netlist_avx2
}  // namespace avx2
#endif

analog_engine::~analog_engine() = default;

bool avx2_chosen() {
#ifdef VLD_HAVE_ENGINE_AVX2
  static const bool has_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  const char *off = std::getenv("VLD_NETLIST_BASELINE");
  return has_avx2 && !(off && *off && *off != '0');
#else
  return false;
#endif
}

std::unique_ptr<analog_engine> make_analog_engine(machine &mc) {
#ifdef VLD_HAVE_ENGINE_AVX2
  if (avx2_chosen()) return avx2::new_engine(mc);
#endif
  return base::new_engine(mc);
}

}  // namespace netlist
