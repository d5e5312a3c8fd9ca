// Build 3 (z80c_: G-80 raster main CPU): build 2 with wait states (the plain cost plus
// 2 per opcode fetch and memory read or write, folded into the cost constants), a taken
// JP cc adding 7 to elapsed as in the plain build, HALT 6, and z80c_ld_nn_a_pc holding
// the address of an executing LD (nn),A while its write handler runs.
#include "cpuz80/z80_build.h"

namespace {
struct Build3Options : Z80PlainOptions {
  static constexpr bool opspace = true;
  static constexpr bool wait = true;
  static constexpr uint32_t jpcc_extra = 7;
  static constexpr uint32_t callcc_extra = 11;
  static constexpr uint32_t retcc_extra = 10;
  static constexpr bool iff_always = true;
  static constexpr bool stepwise_blocks = true;
  static constexpr bool publish_ld_nn_a = true;
};
}  // namespace

VLD_Z80_DEFINE_BUILD(z80c_, Build3Options)
int32_t& z80c_opcode_offset = z80c_instance.opcode_offset;
uint32_t& z80c_m1_count = z80c_instance.m1_count;
uint32_t& z80c_prefix_len = z80c_instance.prefix_len;
int32_t& z80c_ld_nn_a_pc = z80c_instance.ld_nn_a_pc;
