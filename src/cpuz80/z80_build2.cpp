// Build 2 (z80b_: System 1/2, System E, Zaxxon, G-80 sound CPU, dedicated boards): the
// plain build with opcodes from the opcode space and M1 counting, both flip-flops
// cleared on every interrupt (RETN/RETI always copy IFF2), stepwise LDIR, LDDR, CPIR,
// CPDR, and a flat 10 for JP cc.
#include "cpuz80/z80_build.h"

namespace {
struct Build2Options : Z80PlainOptions {
  static constexpr bool opspace = true;
  static constexpr uint32_t jpcc_extra = 0;
  static constexpr bool iff_always = true;
  static constexpr bool stepwise_blocks = true;
};
}  // namespace

VLD_Z80_DEFINE_BUILD(z80b_, Build2Options)
uint32_t& z80b_iff2 = z80b_instance.iff2;
int32_t& z80b_opcode_offset = z80b_instance.opcode_offset;
uint32_t& z80b_m1_count = z80b_instance.m1_count;
uint32_t& z80b_prefix_length = z80b_instance.prefix_len;
