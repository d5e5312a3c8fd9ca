// The Z80 engine: one interpreter, a template over build options (see z80.h for the
// six builds). Internal to src/cpuz80; each build's .cpp instantiates it once over its
// own options and instance record.
//
// Run model: z80_exec-style calls hold A, F, B, C, H, L, PC, the memory base and the
// counters (cycles left, elapsed, M1) in locals; every other register lives in the
// context. Before every board callback (memory or port list handler) the locals are
// written to the context and the instance (AF in the in-run order: A low, F high) and
// taken back afterwards, so a handler sees and may change the whole state. The board
// word handlers of builds 4-6 are called without that (only the counters are current).
//
// Every instruction charges its base cost first: when fewer cycles are left than the
// cost, the run ends before anything of the instruction is done (PC back on its first
// byte, its M1 counts taken back). Dispatch is one loop over a switch.
#pragma once

#include <cstring>

#include "cpuz80/z80.h"
#include "cpuz80/z80_costs.h"

namespace z80engine {

enum StackMode { STACK_IMAGE, STACK_WORDS, STACK_WORDS_AND_INT };
enum RMode { R_PSEUDO, R_SWITCHED, R_EXACT };

// Build options. Each build defines a struct with these static constexpr members.
//   opspace          opcodes from the opcode space, M1 counted
//   wait             wait-state cost family
//   jpcc_extra       added to elapsed when a JP cc is taken
//   jr_extra         added to elapsed by JR e (which always jumps)
//   jr_cost          base cost of JR e (0: the family table's)
//   callcc_extra, retcc_extra, jrcc_extra, djnz_extra: taken extras
//   extras_off_budget taken extras also leave the budget (held at 0)
//   stack            where calls, returns, restarts, EX (SP) and interrupts go
//   iff_always       int/nmi clear the flip-flops and RETN/RETI copy IFF2 always
//                    (false: only while z80_road_iff is set)
//   stepwise_blocks  LDIR, LDDR, CPIR, CPDR one iteration per execution
//   r_mode           refresh register form
//   publish_ld_nn_a  LD (nn),A publishes its address to its write handler
//   halt_m1_div      halted time counts one M1 per this many T-states (0: none)
//   halt_m1_carry    keep the remainder of that division for the next halted run
//   pc_watch         jumps landing at or above the instance's pc_watch call its hook

template <class O, Z80Instance* S>
struct Engine {
  static constexpr const z80costs::Table& MAIN = O::wait ? z80costs::wait_main : z80costs::plain_main;
  static constexpr const z80costs::Table& CBT = O::wait ? z80costs::wait_cb : z80costs::plain_cb;
  static constexpr const z80costs::Table& EDT = O::wait ? z80costs::wait_ed : z80costs::plain_ed;
  static constexpr const z80costs::Table& DDT = O::wait ? z80costs::wait_dd : z80costs::plain_dd;
  static constexpr const z80costs::Table& DDCBT = O::wait ? z80costs::wait_ddcb : z80costs::plain_ddcb;

  static bool iff_rule() {
    if constexpr (O::iff_always) return true;
    else return z80_road_iff != 0;
  }
  static bool r_exact() {
    if constexpr (O::r_mode == R_EXACT) return true;
    else if constexpr (O::r_mode == R_SWITCHED) return S->r_exact != 0;
    else return false;
  }
  static uint8_t r_visible(uint32_t m1) {
    const Z80Context& c = S->context;
    return uint8_t((c.r & 0x80) | ((c.r + (m1 - S->r_base)) & 0x7F));
  }

  // Word access straight in the data image, wrapping at 64 KB.
  static uint32_t image_word(uint32_t a) {
    const uint8_t* m = S->context.mem_base;
    return m[a & 0xFFFF] | (m[(a + 1) & 0xFFFF] << 8);
  }
  static void image_put_word(uint32_t a, uint32_t v) {
    uint8_t* m = S->context.mem_base;
    m[(a + 1) & 0xFFFF] = uint8_t(v >> 8);
    m[a & 0xFFFF] = uint8_t(v);
  }
  static uint32_t board_read_word(uint32_t a) {
    return S->read_word ? (S->read_word(a & 0xFFFF) & 0xFFFF) : image_word(a);
  }
  static void board_write_word(uint32_t a, uint32_t v) {
    if (S->write_word) S->write_word(a & 0xFFFF, v & 0xFFFF);
    else image_put_word(a, v);
  }

  static uint32_t int_(uint32_t data) {
    Z80Context& c = S->context;
    if (r_exact()) S->m1_count++;
    if (iff_rule()) { c.iff1 = 0; S->iff2 = 0; }
    c.halted = 0;
    c.int_count++;
    c.sp = uint16_t(c.sp - 2);
    if constexpr (O::stack == STACK_WORDS_AND_INT) board_write_word(c.sp, c.pc);
    else image_put_word(c.sp, c.pc);
    if (c.int_mode >= 2) {
      uint32_t v = (uint32_t(c.i) << 8) | (data & 0xFF);
      if constexpr (O::stack == STACK_WORDS_AND_INT) c.pc = uint16_t(board_read_word(v));
      else c.pc = uint16_t(image_word(v));
    } else {
      c.pc = c.im01_addr;
    }
    return 0;
  }

  static uint32_t nmi() {
    Z80Context& c = S->context;
    if (r_exact()) S->m1_count++;
    if (iff_rule()) c.iff1 = 0;
    c.halted = 0;
    c.sp = uint16_t(c.sp - 2);
    if constexpr (O::stack == STACK_WORDS_AND_INT) board_write_word(c.sp, c.pc);
    else image_put_word(c.sp, c.pc);
    c.pc = c.nmi_addr;
    return 0;
  }

  static uint32_t reset() {
    Z80Context& c = S->context;
    S->r_base = S->m1_count;
    c.af = c.bc = c.de = c.hl = 0;
    c.af2 = c.bc2 = c.de2 = c.hl2 = 0;
    c.ix = c.iy = 0xFFFF;
    c.sp = c.pc = 0;
    c.i = c.r = 0;
    c.int_mode = 0;
    c.iff1 = 0;
    S->iff2 = 0;
    c.halted = 0;
    c.int_count = 0;
    c.nmi_addr = 0x66;
    c.im01_addr = 0x38;
    return 0;
  }

  static void* get_context(void* buf) {
    if (r_exact()) {
      S->context.r = r_visible(S->m1_count);
      S->r_base = S->m1_count;
    }
    std::memcpy(buf, &S->context, sizeof(Z80Context));
    return buf;
  }
  static const void* set_context(const void* buf) {
    S->r_base = S->m1_count;
    std::memcpy(&S->context, buf, sizeof(Z80Context));
    return buf;
  }
  static uint32_t get_elapsed_ticks(uint32_t reset_flag) {
    uint32_t v = S->elapsed;
    if (reset_flag) S->elapsed = 0;
    return v;
  }
  static void release_timeslice() { S->cycles_left = 1; }

  // Start state: everything zero (no lists, no word handlers, offset 0, counters 0),
  // the publication cell at -1, registers as after reset, and the build's own
  // run-time switches back to their defaults.
  static void init() {
    std::memset(S, 0, sizeof(Z80Instance));
    S->ld_nn_a_pc = -1;
    S->pc_watch = 0x10000;
    if constexpr (requires { O::on_init(); }) O::on_init();
    reset();
  }

  // A halted CPU given `budget` cycles spends them all (and counts its M1 cycles
  // where R is exact).
  static void halted_run(uint32_t budget) {
    if constexpr (O::halt_m1_div != 0) {
      if (r_exact()) {
        if constexpr (O::halt_m1_carry) {
          uint32_t n = budget + S->halt_m1_carry;
          S->m1_count += n / O::halt_m1_div;
          S->halt_m1_carry = n % O::halt_m1_div;
        } else {
          S->m1_count += budget / O::halt_m1_div;
        }
      }
    }
  }

  static uint32_t exec(int32_t budget);
  // P_exec: one run, never continued into further quanta (a board callback may run
  // another CPU's quantum run on this instance and put the record back).
  static uint32_t run(int32_t budget) {
    S->quanta_left = 0;
    return exec(budget);
  }

  // See z80.h. The quanta after the first that a running CPU reaches are started
  // inside exec (at its out-of-cycles exit); this loop serves the quanta that offer
  // no cycles, a halted CPU and the stop condition between those runs.
  static uint32_t exec_quanta(uint32_t* quanta_io, uint32_t quantum, int32_t* remainder, uint32_t stop_on_iff1) {
    uint32_t quanta = *quanta_io;
    int32_t r = *remainder;
    uint32_t total = 0, result = Z80_OUT_OF_CYCLES;
    S->quantum = quantum;
    S->quantum_stop = stop_on_iff1;
    while (quanta) {
      const int32_t b = int32_t(quantum) - r;
      if (b <= 0) {
        r = -b;
        quanta--;
        continue;
      }
      if (stop_on_iff1 && S->context.iff1) break;
      quanta--;
      if (S->context.halted) {
        halted_run(uint32_t(b));
        total += uint32_t(b);
        r = 0;
        continue;
      }
      S->quanta_left = quanta;
      result = exec(b);
      total += S->elapsed;
      r = S->quantum_rem;
      quanta = S->quanta_left;
      if (result != Z80_OUT_OF_CYCLES) break;
    }
    S->quanta_left = 0;
    S->quantum = 0;
    S->elapsed = total;
    *quanta_io = quanta;
    *remainder = r;
    return result;
  }
};

// Flag helpers shared by every build.
enum : uint8_t { FC = 0x01, FN = 0x02, FP = 0x04, FH = 0x10, FZ = 0x40, FS = 0x80 };

struct FlagTables {
  uint8_t szp[256];  // S, Z and even parity of a byte
  uint8_t sz[256];
  constexpr FlagTables() : szp(), sz() {
    for (int i = 0; i < 256; ++i) {
      int p = 0;
      for (int b = 0; b < 8; ++b) p ^= (i >> b) & 1;
      uint8_t s = uint8_t((i & 0x80) | (i == 0 ? FZ : 0));
      sz[i] = s;
      szp[i] = uint8_t(s | (p ? 0 : FP));
    }
  }
};
inline constexpr FlagTables FT{};

}  // namespace z80engine

#include "cpuz80/z80_exec.inc"
