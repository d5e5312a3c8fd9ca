/*
 * Interprets MCS-48 code for a CPU whose pins, ports, opcode set and program counter width come
 * from a board description. mcs48_init binds a cleared CPU to its board and program and must come
 * before running or stepping it. mcs48_run adds cycles to a budget, then for each instruction
 * takes a due interrupt, fetches, checks the opcode against the board's table, executes it and
 * charges its cycles. The same cycles go through advance, which steps the timer and calls the
 * board's tick hook, so time also passes during interrupt entry and while the CPU is held.
 */
#include "cpu8/mcs48.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// Starts from everything enabled and removes the listed opcodes; the next function works the other
// way round. An opcode enabled without a case in mcs48_run would fall into its default branch and
// pass as a silent no-op.
constexpr std::array<uint8_t, 256> make_8035_set() {
  std::array<uint8_t, 256> s{};
  for (auto& v : s) v = 1;
  const uint8_t off[] = {0x01, 0x06, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x22, 0x33, 0x38, 0x3B, 0x3C, 0x3D,
                         0x3E, 0x3F, 0x63, 0x66, 0x73, 0x82, 0x87, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x9B,
                         0x9C, 0x9D, 0x9E, 0x9F, 0xA2, 0xA6, 0xB7, 0xC0, 0xC1, 0xC2, 0xC3, 0xD6, 0xE0,
                         0xE1, 0xE2, 0xF3};
  for (uint8_t o : off) s[o] = 0;
  return s;
}

constexpr std::array<uint8_t, 256> make_upd7751_set() {
  std::array<uint8_t, 256> s{};
  const uint8_t on[] = {0x00, 0x75, 0x03, 0x13, 0x05, 0x15, 0x07, 0x17, 0x27, 0x37, 0x08, 0x0A, 0x23,
                        0x39, 0x3A, 0x3C, 0x3D, 0x3E, 0x3F, 0x43, 0x53, 0xD3, 0x47, 0x57, 0x83, 0x93,
                        0x96, 0xC6, 0xE6, 0x97, 0xB0, 0xB1, 0xC5, 0xD5, 0xD7, 0xE3, 0xE7};
  for (uint8_t o : on) s[o] = 1;
  for (int r = 0; r < 8; r++) {
    for (int base : {0x18, 0xC8, 0x48, 0x58, 0x68, 0xA8, 0xB8, 0xF8, 0xE8}) s[base + r] = 1;
  }
  for (int page = 0; page < 8; page++) s[page * 32 + 0x04] = s[page * 32 + 0x14] = 1;
  return s;
}

// Machine cycles per opcode: 2 for an operand byte, a jump, a return, a port, MOVX or
// MOVP instruction, 1 for the rest.
constexpr std::array<uint8_t, 256> make_cycles() {
  std::array<uint8_t, 256> c{};
  for (auto& v : c) v = 1;
  const uint8_t two[] = {0x02, 0x03, 0x08, 0x09, 0x0A, 0x13, 0x16, 0x23, 0x26, 0x36, 0x39, 0x3A,
                         0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x0D, 0x0E, 0x0F, 0x43, 0x46, 0x53, 0x56,
                         0x76, 0x80, 0x81, 0x83, 0x86, 0x88, 0x89, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F,
                         0x90, 0x91, 0x93, 0x96, 0x98, 0x99, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F, 0xA3,
                         0xB0, 0xB1, 0xB3, 0xB6, 0xC6, 0xD3, 0xE3, 0xE6, 0xF6};
  for (uint8_t o : two) c[o] = 2;
  for (int r = 0; r < 8; r++) c[0xB8 + r] = c[0xE8 + r] = 2;
  for (int page = 0; page < 8; page++) c[page * 32 + 0x04] = c[page * 32 + 0x14] = c[page * 32 + 0x12] = 2;
  return c;
}

constexpr auto k8035 = make_8035_set();
constexpr auto kUpd7751 = make_upd7751_set();
constexpr auto kCycles = make_cycles();

// A board's pin hook answers for every pin; the defaults apply only without one. For the INT pin
// non-zero means a request, so the default 0 never interrupts.
inline int32_t pin_level(Mcs48Cpu* c, int32_t which) {
  if (c->board->pin) return c->board->pin(c, which);
  switch (which) {
    case MCS48_PIN_T0: return 1;
    case MCS48_PIN_INT: return 0;
    default: return mcs48_t1_clock(c);
  }
}

// One machine cycle of the T1 clock and the timer / event counter.
inline void timer_cycle(Mcs48Cpu* c, bool own_pin) {
  // Adding 5 per cycle against 256 gives 5 counts in 256 cycles: from a zero fraction the first
  // comes on cycle 52, when 260 leaves 4 over. Port 2 bit 7 high stops the count but not the
  // fraction.
  c->t1_frac += 5;
  if (c->t1_frac >= 256) {
    c->t1_frac -= 256;
    if (!(c->p2 & 0x80)) c->t1_count++;
  }
  int32_t level = own_pin ? c->board->pin(c, MCS48_PIN_COUNTER) : mcs48_t1_clock(c);
  int32_t prev = c->t1_prev;
  c->t1_prev = level;
  bool count = false;
  if (c->timer_mode == 1) {
    if (++c->prescaler >= 32) {
      c->prescaler = 0;
      count = true;
    }
  } else if (c->timer_mode == 2) {
    // Counts a fall from exactly 1 to 0, so a pin hook has to return 1, not just any non-zero
    // value, for high.
    count = prev == 1 && level == 0;
  }
  // The increment happens only on a count. A wrap to 0 sets tf whether or not the interrupt is
  // enabled, but a request is latched only while it is enabled.
  if (count && ++c->t == 0) {
    c->tf = 1;
    if (c->tcnti_enable) c->tcnti_pending = 1;
  }
}

inline uint8_t& reg(Mcs48Cpu* c, int n) { return c->iram[((c->psw & 0x10) ? 24 : 0) + n]; }
inline uint8_t& indirect(Mcs48Cpu* c, int i) { return c->iram[reg(c, i) & 0x3F]; }

// The stack is eight two-byte slots from iram[8], and the pointer wraps from 7 to 0. Pushing 0x123
// with PSW 0x90 stores 0x23 and 0x91 and leaves PSW 0x91.
inline void push(Mcs48Cpu* c, uint32_t ret) {
  int sp = c->psw & 7;
  c->iram[8 + 2 * sp] = static_cast<uint8_t>(ret);
  c->iram[9 + 2 * sp] = static_cast<uint8_t>(((ret >> 8) & 0x0F) | (c->psw & 0xF0));
  c->psw = static_cast<uint8_t>((c->psw & 0xF8) | ((sp + 1) & 7));
}

// RET and RETR. A plain return inside an interrupt routine keeps only the low 2 KB.
inline void pop(Mcs48Cpu* c, bool restore) {
  int sp = (c->psw - 1) & 7;
  uint32_t word = c->iram[8 + 2 * sp] | (c->iram[9 + 2 * sp] << 8);
  uint32_t pc = word & 0xFFF;
  if (restore) {
    c->psw = static_cast<uint8_t>((c->psw & 0x0F) | ((word >> 8) & 0xF0));
    // A plain RET leaves this set, so no new interrupt is taken until RETR or a reset clears it.
    c->in_interrupt = 0;
  } else if (c->in_interrupt) {
    pc &= 0x7FF;
  }
  c->psw = static_cast<uint8_t>((c->psw & 0xF0) | sp);
  c->pc = static_cast<int32_t>(pc & c->board->pc_mask);
}

// Carry out of bit 7 moves from sum bit 8 to PSW bit 7, and carry out of bit 3 from low bit 4 to
// PSW bit 6. With a = 0x9C, v = 0x74 and no carry in, the sum is 0x110, so both are set and a
// becomes 0x10.
inline void add(Mcs48Cpu* c, uint8_t v, int carry) {
  uint32_t sum = c->a + v + carry;
  uint32_t low = (c->a & 0x0F) + (v & 0x0F) + carry;
  c->psw = static_cast<uint8_t>((c->psw & 0x3F) | ((sum >> 1) & 0x80) | ((low << 2) & 0x40));
  c->a = static_cast<uint8_t>(sum);
}

// Ports 1 and 2 have latches, updated before the hook runs, so the hook gets the previous value as
// an argument; other ports pass 0 for it.
inline void write_port(Mcs48Cpu* c, int32_t port, uint8_t value) {
  uint8_t old = 0;
  if (port == 1) {
    old = c->p1;
    c->p1 = value;
  } else if (port == 2) {
    old = c->p2;
    c->p2 = value;
  }
  if (c->board->write_port) c->board->write_port(c, port, value, old);
}

inline uint8_t read_port(Mcs48Cpu* c, int32_t port) {
  if (c->board->read_port) return c->board->read_port(c, port);
  return port == 1 ? c->p1 : port == 2 ? c->p2 : 0xFF;
}

// Advances the timer logic and the board's tick hook by n cycles.
inline void advance(Mcs48Cpu* c, int32_t n) {
  const Mcs48Board* b = c->board;
  if (b->timer) {
    bool own = b->pin != nullptr;
    for (int32_t i = 0; i < n; i++) timer_cycle(c, own);
  }
  if (b->tick) b->tick(c, n);
}

// Charges two cycles itself; mcs48_run then executes the first handler instruction in the same
// pass, even if the budget has run out.
inline void interrupt(Mcs48Cpu* c, int32_t vector) {
  push(c, static_cast<uint32_t>(c->pc));
  c->pc = vector;
  c->in_interrupt = 1;
  advance(c, 2);
  c->budget -= 2;
}

}  // namespace

const uint8_t mcs48_opcodes_8035[256] = {
#define X(i) k8035[i]
#define R16(i) X(i), X(i + 1), X(i + 2), X(i + 3), X(i + 4), X(i + 5), X(i + 6), X(i + 7), X(i + 8), \
               X(i + 9), X(i + 10), X(i + 11), X(i + 12), X(i + 13), X(i + 14), X(i + 15)
    R16(0), R16(16), R16(32), R16(48), R16(64), R16(80), R16(96), R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240)
#undef X
};
const uint8_t mcs48_opcodes_upd7751[256] = {
#define X(i) kUpd7751[i]
    R16(0), R16(16), R16(32), R16(48), R16(64), R16(80), R16(96), R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240)
#undef X
#undef R16
};

// Board and program are kept as pointers and must outlive the CPU. The program has to cover
// addresses up to pc_mask, since every fetch address is masked with it.
void mcs48_init(Mcs48Cpu* cpu, const Mcs48Board* board, const uint8_t* program, void* user) {
  std::memset(cpu, 0, sizeof *cpu);
  cpu->p1 = cpu->p2 = 0xFF;
  cpu->held = board->start_held;
  cpu->board = board;
  cpu->program = program;
  cpu->user = user;
}

// Leaves RAM, the budget and held as they were. The port latches are set directly, so the board's
// write_port hook is not told.
void mcs48_reset(Mcs48Cpu* cpu) {
  cpu->tf = cpu->tcnti_pending = cpu->tcnti_enable = cpu->in_interrupt = cpu->f1 = cpu->mb = 0;
  cpu->timer_mode = 0;
  cpu->a = cpu->psw = 0;
  cpu->pc = 0;
  cpu->p1 = cpu->p2 = 0xFF;
}

// Lets time pass for the timer and the tick hook without executing code or using the budget; zero
// and negative counts do nothing.
void mcs48_timer_step(Mcs48Cpu* cpu, int32_t n) {
  if (n > 0) advance(cpu, n);
}

void mcs48_run(Mcs48Cpu* c, int32_t cycles) {
  const Mcs48Board* b = c->board;
  const uint32_t mask = b->pc_mask;
  const uint32_t bank = mask & 0x800;  // the bit that stays when the low 11 bits wrap
  const uint32_t low = mask & 0x7FF;
  // An overrun carries over: a two-cycle instruction started with 1 left ends at -1, so a
  // following call with 10 has 9 to spend.
  c->budget += cycles;
  while (c->budget > 0) {
    if (c->held || c->failed) {
      advance(c, c->budget);
      c->budget = 0;
      break;
    }
    if (!c->in_interrupt) {
      if (c->int_enable && pin_level(c, MCS48_PIN_INT)) {
        interrupt(c, 3);
      } else if (b->timer_irq_from_tf ? (c->tcnti_enable && c->tf) : (c->tcnti_enable && c->tcnti_pending)) {
        // When tf itself is the request it has to be cleared here, or the same overflow would
        // interrupt again after RETR. Otherwise tf stays set for JTF and only the latch is
        // cleared.
        if (b->timer_irq_from_tf) c->tf = 0;
        c->tcnti_pending = 0;
        interrupt(c, 7);
      }
    }
    const uint32_t at = static_cast<uint32_t>(c->pc) & mask;
    // The increment does not carry into bit 11: with a 0xFFF mask, 0x7FF goes to 0x000 and 0xFFF
    // to 0x800.
    auto next = [&](uint32_t p) { return (p & bank) | ((p + 1) & low); };
    const uint8_t op = c->program[at];
    uint32_t pc = next(at);
    if (!b->supported[op]) {
      // The board's format has to take the opcode and then the address. Setting failed makes the
      // next pass spend the rest of the budget idle.
      std::fprintf(stderr, b->unsupported_format, op, at);
      c->failed = 1;
      c->pc = static_cast<int32_t>(pc);
      advance(c, 1);
      c->budget -= 1;
      continue;
    }
    c->instructions++;
    // The operand byte, and the target of a jump within its page.
    auto operand = [&]() {
      // Moves pc on as well, so it must be called exactly once for each operand byte.
      uint8_t v = c->program[pc & mask];
      pc = next(pc);
      return v;
    };
    auto branch = [&](bool taken) {
      const uint32_t operand_at = pc;
      const uint8_t target = c->program[pc & mask];
      pc = next(pc);
      // Matters when the operand is the last byte of a page: at 0x0FF with target 0x20 the jump
      // goes to 0x020, or to 0x120 with branch_page_next.
      const uint32_t page = b->branch_page_next ? pc : operand_at;
      if (taken) pc = ((page & 0xF00) | target) & mask;
    };
    const int n = op & 7;
    switch (op) {
      case 0x00: case 0x75: case 0x02: break;
      case 0x05: c->int_enable = 1; break;
      case 0x15: c->int_enable = 0; break;
      case 0x88: case 0x98: operand(); break;
      case 0x03: add(c, operand(), 0); break;
      case 0x13: add(c, operand(), (c->psw >> 7) & 1); break;
      case 0x07: c->a--; break;
      case 0x17: c->a++; break;
      case 0x27: c->a = 0; break;
      case 0x37: c->a = static_cast<uint8_t>(~c->a); break;
      case 0x08: c->a = read_port(c, 0); break;
      case 0x09: c->a = read_port(c, 1); break;
      case 0x0A: c->a = read_port(c, 2); break;
      case 0x10: case 0x11: indirect(c, op & 1)++; break;
      case 0x18: case 0x19: case 0x1A: case 0x1B: case 0x1C: case 0x1D: case 0x1E: case 0x1F: reg(c, n)++; break;
      case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xCC: case 0xCD: case 0xCE: case 0xCF: reg(c, n)--; break;
      case 0x12: case 0x32: case 0x52: case 0x72: case 0x92: case 0xB2: case 0xD2: case 0xF2:
        branch((c->a >> (op >> 5)) & 1);
        break;
      case 0x16: {
        bool t = c->tf;
        c->tf = 0;
        branch(t);
        break;
      }
      case 0x20: case 0x21: { uint8_t& m = indirect(c, op & 1); uint8_t t = m; m = c->a; c->a = t; break; }
      case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2C: case 0x2D: case 0x2E: case 0x2F: {
        uint8_t& m = reg(c, n); uint8_t t = m; m = c->a; c->a = t; break;
      }
      case 0x23: c->a = operand(); break;
      case 0x25: c->tcnti_enable = 1; break;
      case 0x35: c->tcnti_enable = 0; c->tcnti_pending = 0; break;
      case 0x26: branch(!pin_level(c, MCS48_PIN_T0)); break;
      case 0x36: branch(pin_level(c, MCS48_PIN_T0)); break;
      case 0x46: branch(!pin_level(c, MCS48_PIN_T1)); break;
      case 0x56: branch(pin_level(c, MCS48_PIN_T1)); break;
      case 0x86: branch(pin_level(c, MCS48_PIN_INT)); break;
      case 0x30: case 0x31: {
        uint8_t& m = indirect(c, op & 1);
        uint8_t t = m;
        m = static_cast<uint8_t>((m & 0xF0) | (c->a & 0x0F));
        c->a = static_cast<uint8_t>((c->a & 0xF0) | (t & 0x0F));
        break;
      }
      case 0x39: write_port(c, 1, c->a); break;
      case 0x3A: write_port(c, 2, c->a); break;
      case 0x3C: case 0x3D: case 0x3E: case 0x3F: write_port(c, 4 + (op & 3), c->a); break;
      // This and the next three combine with the latch, not with what read_port would return.
      case 0x89: write_port(c, 1, c->p1 | operand()); break;
      case 0x99: write_port(c, 1, c->p1 & operand()); break;
      case 0x8A: write_port(c, 2, c->p2 | operand()); break;
      case 0x9A: write_port(c, 2, c->p2 & operand()); break;
      case 0x40: case 0x41: c->a |= indirect(c, op & 1); break;
      case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F: c->a |= reg(c, n); break;
      case 0x43: c->a |= operand(); break;
      case 0x50: case 0x51: c->a &= indirect(c, op & 1); break;
      case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F: c->a &= reg(c, n); break;
      case 0x53: c->a &= operand(); break;
      case 0xD0: case 0xD1: c->a ^= indirect(c, op & 1); break;
      case 0xD8: case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: c->a ^= reg(c, n); break;
      case 0xD3: c->a ^= operand(); break;
      case 0x60: case 0x61: add(c, indirect(c, op & 1), 0); break;
      case 0x68: case 0x69: case 0x6A: case 0x6B: case 0x6C: case 0x6D: case 0x6E: case 0x6F: add(c, reg(c, n), 0); break;
      case 0x70: case 0x71: add(c, indirect(c, op & 1), (c->psw >> 7) & 1); break;
      case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F:
        add(c, reg(c, n), (c->psw >> 7) & 1);
        break;
      case 0x42: c->a = c->t; break;
      case 0x62: c->t = c->a; break;
      case 0x45: c->timer_mode = 2; c->t1_prev = pin_level(c, MCS48_PIN_COUNTER); break;
      case 0x55: c->timer_mode = 1; c->prescaler = 0; break;
      case 0x65: c->timer_mode = 0; break;
      case 0x47: c->a = static_cast<uint8_t>((c->a << 4) | (c->a >> 4)); break;
      case 0x57: {
        if ((c->a & 0x0F) > 9 || (c->psw & 0x40)) {
          // Adding 6 to 250 or more overflows the byte, so the carry is noted before the sum is
          // cut. For 0x99 + 0x02 = 0x9B the two steps give 0xA1 and then 0x01 with carry, decimal
          // 101.
          if (c->a >= 250) c->psw |= 0x80;
          c->a = static_cast<uint8_t>(c->a + 6);
        }
        if ((c->a >> 4) > 9 || (c->psw & 0x80)) {
          c->a = static_cast<uint8_t>(c->a + 0x60);
          c->psw |= 0x80;
        }
        break;
      }
      case 0x67: { uint8_t cin = c->psw & 0x80; c->psw = static_cast<uint8_t>((c->psw & 0x7F) | ((c->a & 1) << 7)); c->a = static_cast<uint8_t>((c->a >> 1) | cin); break; }
      case 0x77: c->a = static_cast<uint8_t>((c->a >> 1) | (c->a << 7)); break;
      case 0xE7: c->a = static_cast<uint8_t>((c->a << 1) | (c->a >> 7)); break;
      case 0xF7: { uint8_t cin = (c->psw >> 7) & 1; c->psw = static_cast<uint8_t>((c->psw & 0x7F) | (c->a & 0x80)); c->a = static_cast<uint8_t>((c->a << 1) | cin); break; }
      case 0x76: branch(c->f1); break;
      case 0xB6: branch(c->psw & 0x20); break;
      case 0x80: case 0x81: c->a = b->read_ext ? b->read_ext(c, reg(c, op & 1)) : 0xFF; break;
      case 0x90: case 0x91: if (b->write_ext) b->write_ext(c, reg(c, op & 1), c->a); break;
      // pop leaves the return address in c->pc; without the copy back, the store after the switch
      // would overwrite it.
      case 0x83: c->pc = static_cast<int32_t>(pc); pop(c, false); pc = static_cast<uint32_t>(c->pc); break;
      case 0x93: c->pc = static_cast<int32_t>(pc); pop(c, true); pc = static_cast<uint32_t>(c->pc); break;
      case 0x85: c->psw &= 0xDF; break;
      case 0x95: c->psw ^= 0x20; break;
      case 0xA5: c->f1 = 0; break;
      case 0xB5: c->f1 ^= 1; break;
      case 0x96: branch(c->a != 0); break;
      case 0xC6: branch(c->a == 0); break;
      case 0xE6: branch(!(c->psw & 0x80)); break;
      case 0xF6: branch(c->psw & 0x80); break;
      case 0x97: c->psw &= 0x7F; break;
      case 0xA7: c->psw ^= 0x80; break;
      case 0xA0: case 0xA1: indirect(c, op & 1) = c->a; break;
      case 0xA8: case 0xA9: case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF: reg(c, n) = c->a; break;
      // pc is already past the opcode, so an instruction at 0x1FF reads from page 0x200 if the
      // mask allows that address.
      case 0xA3: c->a = c->program[((pc & 0xF00) | c->a) & mask]; break;
      case 0xB3: pc = ((pc & 0xF00) | c->program[((pc & 0xF00) | c->a) & mask]) & mask; break;
      case 0xB0: case 0xB1: { uint8_t v = operand(); indirect(c, op & 1) = v; break; }
      case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF: reg(c, n) = operand(); break;
      case 0xC5: c->psw &= 0xEF; break;
      case 0xD5: c->psw |= 0x10; break;
      case 0xE5: c->mb = 0; break;
      case 0xF5: c->mb = 1; break;
      // Bit 3 reads as 1 here and is dropped on the way back in, so it stays 0 in the stored PSW.
      case 0xC7: c->a = c->psw | 0x08; break;
      case 0xD7: c->psw = c->a & 0xF7; break;
      case 0xE3: c->a = c->program[(0x300 | c->a) & mask]; break;
      // The decrement comes first, so a register holding 0 wraps to 255 and the loop runs 256
      // times.
      case 0xE8: case 0xE9: case 0xEA: case 0xEB: case 0xEC: case 0xED: case 0xEE: case 0xEF: branch(--reg(c, n) != 0); break;
      case 0xF0: case 0xF1: c->a = indirect(c, op & 1); break;
      case 0xF8: case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFD: case 0xFE: case 0xFF: c->a = reg(c, n); break;
      default:
        if ((op & 0x0F) == 0x04) {  // JMP and CALL: page from the opcode, bit 11 from the bank
          // Opcode 0x64 with operand 0x45 gives 0x345.
          uint32_t target = ((op & 0xE0u) << 3) | operand();
          // Inside an interrupt the bank flag is ignored but kept, so jumps and calls there go to
          // the low 2 KB.
          if (!c->in_interrupt && c->mb) target |= 0x800;
          // The operand has been read by now, so the pushed address is that of the instruction
          // after the CALL.
          if (op & 0x10) push(c, pc);
          pc = target & mask;
        }
        break;
    }
    c->pc = static_cast<int32_t>(pc);
    const int32_t cost = kCycles[op];
    advance(c, cost);
    c->budget -= cost;
  }
}
