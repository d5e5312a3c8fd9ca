// Build 4 (z80d_, VIC Dual): opcode space with M1 counting, stepwise block
// instructions, flip-flops cleared on every interrupt, flat JP cc, JR e charged 7 with
// 5 more on elapsed, stack words of calls, returns, restarts and EX (SP) through the
// board word handlers (interrupt pushes straight into the data image), pseudo R.
#include "cpuz80/z80_build.h"

namespace {
struct Build4Options : Z80PlainOptions {
  static constexpr bool opspace = true;
  static constexpr uint32_t jpcc_extra = 0;
  static constexpr uint32_t jr_extra = 5;
  static constexpr z80engine::StackMode stack = z80engine::STACK_WORDS;
  static constexpr bool iff_always = true;
  static constexpr bool stepwise_blocks = true;
};
}  // namespace

VLD_Z80_DEFINE_BUILD(z80d_, Build4Options)
int32_t& z80d_opcode_offset = z80d_instance.opcode_offset;
uint32_t& z80d_m1_count = z80d_instance.m1_count;
uint32_t& z80d_prefix_len = z80d_instance.prefix_len;
Z80ReadWordFn& z80d_read_word = z80d_instance.read_word;
Z80WriteWordFn& z80d_write_word = z80d_instance.write_word;
