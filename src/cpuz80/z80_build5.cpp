// Build 5 (z80e_, game-data-packet boards): build 4 with the interrupt and NMI pushes
// and the IM 2 vector also through the board word handlers, and an exact R register
// (counted from the M1 fetches, halted time one M1 per 4 T-states) while z80e_r_exact
// is non-zero; jumps check the PC watch (type 25 runs code from shared RAM).
#include "cpuz80/z80_build.h"

namespace {
struct Build5Options : Z80PlainOptions {
  static constexpr bool opspace = true;
  static constexpr uint32_t jpcc_extra = 0;
  static constexpr uint32_t jr_extra = 5;
  static constexpr z80engine::StackMode stack = z80engine::STACK_WORDS_AND_INT;
  static constexpr bool iff_always = true;
  static constexpr bool stepwise_blocks = true;
  static constexpr z80engine::RMode r_mode = z80engine::R_SWITCHED;
  static constexpr uint32_t halt_m1_div = 4;
  static constexpr bool pc_watch = true;
};
}  // namespace

VLD_Z80_DEFINE_BUILD(z80e_, Build5Options)
int32_t& z80e_opcode_offset = z80e_instance.opcode_offset;
uint32_t& z80e_m1_count = z80e_instance.m1_count;
uint32_t& z80e_prefix_len = z80e_instance.prefix_len;
uint32_t& z80e_r_exact = z80e_instance.r_exact;
uint32_t& z80e_r_base = z80e_instance.r_base;
Z80ReadWordFn& z80e_read_word = z80e_instance.read_word;
Z80WriteWordFn& z80e_write_word = z80e_instance.write_word;
