// Build 6 (z80f_: G-80 vector): wait-state costs, taken-branch extras also taken off the
// budget (held at 0), JR e charged its standard 12 plus wait states, a flat JP cc, stack
// words and interrupt pushes through the board word handlers, exact R always (halted
// time one M1 per 6 T-states with the remainder carried), stepwise block instructions
// and the LD (nn),A publication in z80f_ld_nn_a_pc.
#include "cpuz80/z80_build.h"

namespace {
struct Build6Options : Z80PlainOptions {
  static constexpr bool opspace = true;
  static constexpr bool wait = true;
  static constexpr uint32_t jpcc_extra = 0;
  static constexpr uint32_t jr_cost = 16;
  static constexpr uint32_t callcc_extra = 11;
  static constexpr uint32_t retcc_extra = 10;
  static constexpr bool extras_off_budget = true;
  static constexpr z80engine::StackMode stack = z80engine::STACK_WORDS_AND_INT;
  static constexpr bool iff_always = true;
  static constexpr bool stepwise_blocks = true;
  static constexpr z80engine::RMode r_mode = z80engine::R_EXACT;
  static constexpr bool publish_ld_nn_a = true;
  static constexpr uint32_t halt_m1_div = 6;
  static constexpr bool halt_m1_carry = true;
};
}  // namespace

VLD_Z80_DEFINE_BUILD(z80f_, Build6Options)
int32_t& z80f_opcode_offset = z80f_instance.opcode_offset;
uint32_t& z80f_m1_count = z80f_instance.m1_count;
uint32_t& z80f_prefix_len = z80f_instance.prefix_len;
int32_t& z80f_ld_nn_a_pc = z80f_instance.ld_nn_a_pc;
uint32_t& z80f_r_base = z80f_instance.r_base;
uint32_t& z80f_halt_m1_carry = z80f_instance.halt_m1_carry;
Z80ReadWordFn& z80f_read_word = z80f_instance.read_word;
Z80WriteWordFn& z80f_write_word = z80f_instance.write_word;
