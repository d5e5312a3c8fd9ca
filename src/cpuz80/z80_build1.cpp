// Build 1, the plain Z80 (z80_): opcodes from the data image, no M1 count, whole-block
// LDDR/CPIR/CPDR (LDIR stepwise on request), IFF changes on interrupts and RETN/RETI
// only while a road board runs, stack words straight in the data image.
#include "cpuz80/z80_build.h"

uint32_t z80_ldir_stepwise = 0;
uint32_t z80_road_iff = 0;

namespace {
struct Build1Options : Z80PlainOptions {
  static void on_init() {
    z80_ldir_stepwise = 0;
    z80_road_iff = 0;
  }
};
}  // namespace

VLD_Z80_DEFINE_BUILD(z80_, Build1Options)
