// Defines one build of the Z80 engine: its instance record, the references that give
// its state the system's names, and its call interface (internal to src/cpuz80).
#pragma once

#include "cpuz80/z80_engine.h"

// Base options: the plain build. Each build derives and overrides what it changes.
struct Z80PlainOptions {
  // A derived struct changes an option by redeclaring its name, which hides this one; the engine
  // gets the derived type as a template argument, so the choice is fixed at compile time.
  static constexpr bool opspace = false;
  static constexpr bool wait = false;
  static constexpr uint32_t jpcc_extra = 7;
  static constexpr uint32_t jr_extra = 0;
  static constexpr uint32_t jr_cost = 0;
  // Z80 timing: JR cc takes 7 cycles, or 12 when taken. Likewise DJNZ is 8 or 13, CALL cc 10 or
  // 17, RET cc 5 or 11.
  static constexpr uint32_t jrcc_extra = 5;
  static constexpr uint32_t djnz_extra = 5;
  static constexpr uint32_t callcc_extra = 7;
  static constexpr uint32_t retcc_extra = 6;
  static constexpr bool extras_off_budget = false;
  static constexpr z80engine::StackMode stack = z80engine::STACK_IMAGE;
  static constexpr bool iff_always = false;
  static constexpr bool stepwise_blocks = false;
  static constexpr z80engine::RMode r_mode = z80engine::R_PSEUDO;
  static constexpr bool publish_ld_nn_a = false;
  static constexpr uint32_t halt_m1_div = 0;
  static constexpr bool halt_m1_carry = false;
  static constexpr bool pc_watch = false;
};

// Expand once per prefix, in a single source file, since it defines ordinary objects and
// functions. The instance comes first because the engine type takes its address as a template
// argument; the references after it alias its fields, so the prefixed names and the engine share
// one state. Two start values cannot be zero: ld_nn_a_pc is -1 because 0 is a real address, and
// pc_watch is 0x10000, one above the highest 16-bit PC. References that only some builds have,
// such as the opcode offset, are not defined here.
#define VLD_Z80_DEFINE_BUILD(P, OPTS)                                               \
  Z80Instance P##instance = [] { Z80Instance s{}; s.ld_nn_a_pc = -1; s.pc_watch = 0x10000; \
                                 s.context.ix = s.context.iy = 0xFFFF;              \
                                 s.context.nmi_addr = 0x66; s.context.im01_addr = 0x38; \
                                 return s; }();                                     \
  using P##engine = z80engine::Engine<OPTS, &P##instance>;                          \
  Z80Context& P##context = P##instance.context;                                     \
  uint32_t* const P##iff2_ptr = &P##instance.iff2;                                  \
  uint32_t& P##elapsed = P##instance.elapsed;                                       \
  uint32_t& P##cycles_left = P##instance.cycles_left;                               \
  uint16_t& P##index_address = P##instance.index_address;                           \
  uint32_t P##exec(int32_t cycles) { return P##engine::run(cycles); }              \
  uint32_t P##exec_quanta(uint32_t* n, uint32_t q, int32_t* r, uint32_t stop) {       \
    return P##engine::exec_quanta(n, q, r, stop); }                                 \
  uint32_t P##int(uint32_t data) { return P##engine::int_(data); }                  \
  uint32_t P##nmi() { return P##engine::nmi(); }                                    \
  uint32_t P##reset() { return P##engine::reset(); }                                \
  void* P##get_context(void* b) { return P##engine::get_context(b); }               \
  const void* P##set_context(const void* b) { return P##engine::set_context(b); }   \
  uint32_t P##get_context_size() { return uint32_t(sizeof(Z80Context)); }           \
  uint32_t P##get_elapsed_ticks(uint32_t r) { return P##engine::get_elapsed_ticks(r); } \
  void P##release_timeslice() { P##engine::release_timeslice(); }                   \
  void P##init() { P##engine::init(); }
