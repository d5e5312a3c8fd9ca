// The 8085: its cycle table, bus traits, interrupt inputs and run loop over the engine
// it shares with the 8080.
#include "cpu8/i8085.h"

#include "cpu8/i8080_engine.h"

namespace {

// Base cycles by opcode. Taken conditional jumps (JNK and JK included) add 3, taken
// conditional calls 9, taken conditional returns and RSTV 6; JMP and CALL always add
// their 3 and 9.
constexpr uint8_t kCost8085[256] = {
    4,  10, 7,  6,  4,  4,  7,  4,  10, 10, 7,  6,  4,  4,  7,  4,   // 0_
    7,  10, 7,  6,  4,  4,  7,  4,  10, 10, 7,  6,  4,  4,  7,  4,   // 1_
    4,  10, 16, 6,  4,  4,  7,  4,  10, 10, 16, 6,  4,  4,  7,  4,   // 2_
    4,  10, 13, 6,  10, 10, 10, 4,  10, 10, 13, 6,  4,  4,  7,  4,   // 3_
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 4_
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 5_
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 6_
    7,  7,  7,  7,  7,  7,  5,  7,  4,  4,  4,  4,  4,  4,  7,  4,   // 7_
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 8_
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 9_
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // A_
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // B_
    6,  10, 7,  7,  9,  12, 7,  12, 6,  10, 7,  6,  9,  9,  7,  12,  // C_
    6,  10, 7,  10, 9,  12, 7,  12, 6,  10, 7,  10, 9,  7,  7,  12,  // D_
    6,  10, 7,  16, 9,  12, 7,  12, 6,  6,  7,  4,  9,  10, 7,  12,  // E_
    6,  10, 7,  4,  9,  12, 7,  12, 6,  6,  7,  4,  9,  7,  7,  12,  // F_
};

constexpr int32_t kIE = 0x08, kLatch75 = 0x40;

void no_timer(int32_t) {}

constexpr I8085Bus kOpenBus = {i80_open_read, i80_open_write, i80_open_in, i80_open_out, no_timer};

void fill_tables(I8085State& s) {
  for (uint32_t v = 0; v < 256; v++) {
    s.sz_parity[v] = i80_sz_parity_entry(v);
    s.sz_only[v] = i80_sz_entry(v);
  }
}

void check_interrupts(I80Regs& r);

struct Cpu8085 {
  static constexpr bool k8085 = true;
  static constexpr const uint8_t* kCost = kCost8085;
  static constexpr int32_t kCallExtra = 9, kJumpExtra = 3, kRetExtra = 6;

  static VLD_I80_INLINE uint8_t read(I80Regs&, uint16_t a) { return i8085_bus.read(a); }
  static VLD_I80_INLINE void write(I80Regs&, uint16_t a, uint8_t v) { i8085_bus.write(a, v); }
  static VLD_I80_INLINE uint8_t in(I80Regs&, uint8_t port) { return i8085_bus.port_in(port); }
  static VLD_I80_INLINE void out(I80Regs&, uint8_t port, uint8_t v) { i8085_bus.port_out(port, v); }
  static VLD_I80_INLINE const uint8_t* szp() { return i8085_state.sz_parity; }
  static VLD_I80_INLINE const uint8_t* sz_only() { return i8085_state.sz_only; }
  static VLD_I80_INLINE void halt(I80Regs&) { i8085_state.halted = 1; }
  static VLD_I80_INLINE void ei(I80Regs&) {
    i8085_state.mask_state |= kIE;
    // The run loop counts this down after each instruction, EI included: 2 becomes 1 after EI and
    // 0 after the next one, so the loop takes no maskable interrupt between the two.
    i8085_state.ei_delay = 2;
  }
  static VLD_I80_INLINE void di(I80Regs&) { i8085_state.mask_state &= ~kIE; }
  // The first RIM after a TRAP reports the interrupt enable as it was before the TRAP.
  static void rim(I80Regs& r) {
    I8085State& s = i8085_state;
    // Bit 7 marks a saved value as present even when the saved enable was 0. With mask_state 0x0F
    // before TRAP, trap_saved is 0x8F and mask_state becomes 0x07, so the first RIM gives 0x0F and
    // the second 0x07.
    if (s.trap_saved & 0x80) r.A = uint8_t((s.mask_state & 0x47) | (s.trap_saved & 0x08));
    else r.A = uint8_t(s.mask_state & 0x4F);
    s.trap_saved = 0;
  }
  static void sim(I80Regs& r) {
    I8085State& s = i8085_state;
    // The masks change only when A bit 3 is set: A = 0x0B gives masks 3, which unmasks RST 7.5.
    // The check at the end can then take a latched request before the next opcode is fetched.
    if (r.A & 0x08) s.mask_state = (s.mask_state & ~7) | (r.A & 7);
    if (r.A & 0x10) s.mask_state &= ~kLatch75;
    check_interrupts(r);
  }
};

// Leaves HLT (PC past it), pushes PC and enters the handler.
void enter(I80Regs& r, uint16_t vector, int32_t cost) {
  if (i8085_state.halted) {
    i8085_state.halted = 0;
    r.PC = uint16_t(r.PC + 1);
  }
  i8085_state.mask_state &= ~kIE;
  r.left -= cost;
  i80_push<Cpu8085>(r, r.PC);
  r.PC = vector;
}

void check_interrupts(I80Regs& r) {
  I8085State& s = i8085_state;
  // At most one input is taken per call, in the order of these tests, and TRAP ignores the
  // interrupt enable. Its saved copy has to be made before enter clears that bit.
  if (s.trap_pending) {
    s.trap_saved = s.mask_state | 0x80;
    s.trap_pending = 0;
    enter(r, 0x0024, 11);
  } else if ((s.mask_state & 0x4C) == 0x48) {  // IE set, RST 7.5 latched and unmasked
    // The test accepts 0x4B (0x4B & 0x4C = 0x48) and refuses 0x4F, whose bit 2 masks the input.
    // Clearing the latch makes one request give one interrupt.
    s.mask_state &= ~kLatch75;
    enter(r, 0x003C, 11);
  } else if ((s.mask_state & kIE) && s.line_level[0]) {
    s.line_level[0] = 0;  // the request is consumed
    enter(r, 0x0038, 12);
  }
}

I8085State start_state() {
  I8085State s{};
  fill_tables(s);
  s.mask_state = 7;
  return s;
}

}  // namespace

I8085State i8085_state = start_state();
I8085Bus i8085_bus = kOpenBus;

void i8085_init() {
  i8085_state = start_state();
  i8085_bus = kOpenBus;
}

void i8085_reset() {
  I8085State& s = i8085_state;
  uint32_t instructions = s.instructions;
  // This wipes the whole struct, so the count is carried across in a local and the tables are
  // filled again. The installed bus is untouched, unlike in i8085_init.
  s = I8085State{};
  fill_tables(s);
  s.mask_state = 7;
  s.trap_level = 0;
  s.instructions = instructions;
}

void i8085_set_bus(const I8085Bus& bus) {
  i80_install_bus(i8085_bus, bus);
  i8085_bus.timer_step = bus.timer_step ? bus.timer_step : no_timer;
}

void i8085_set_line(int32_t line, int32_t level) {
  I8085State& s = i8085_state;
  if (line == 4) {
    // Only a change from zero to non-zero latches a request, so a level held high gives one TRAP.
    if (level && !s.trap_level) s.trap_pending = 1;
    s.trap_level = level;
  } else if (line == 3) {
    // A zero level does not withdraw the request; taking the interrupt or SIM with A bit 4 set
    // clears it.
    if (level) s.mask_state |= kLatch75;
  } else if (line >= 0 && line <= 2) {
    s.line_level[line] = level;
  }
}

int32_t i8085_run(int32_t cycles) {
  I8085State& s = i8085_state;
  s.cycles_left = cycles;
  if (cycles <= 0) return 0;
  I80Regs r = i80_load(s);
  do {
    int32_t before = r.left;
    // TRAP gets past the EI delay; the other inputs wait for it to reach 0.
    if (s.ei_delay == 0 || s.trap_pending) check_interrupts(r);
    if (s.halted) {
      r.left -= 4;
    } else {
      uint8_t op = Cpu8085::read(r, r.PC);
      r.PC = uint16_t(r.PC + 1);
      i80_exec<Cpu8085>(r, op);
      ++s.instructions;
      if (s.ei_delay) --s.ei_delay;
    }
    // The difference includes interrupt entry, so a step that takes INTR reports 12 cycles plus
    // those of the instruction that follows it.
    i8085_bus.timer_step(before - r.left);
  } while (r.left > 0);
  i80_store(s, r);
  // The last step may overrun: a CPU that stays halted and is given 10 cycles uses three steps of
  // 4 and returns 12.
  return cycles - r.left;
}

// Runs outside the loop's bookkeeping: no interrupt check beforehand, no timer call, no
// instruction count and no EI countdown.
void i8085_execute(uint8_t opcode) {
  I80Regs r = i80_load(i8085_state);
  i80_exec<Cpu8085>(r, opcode);
  i80_store(i8085_state, r);
}

void i8085_check_interrupts() {
  I80Regs r = i80_load(i8085_state);
  check_interrupts(r);
  i80_store(i8085_state, r);
}

uint16_t i8085_get_pc() { return i8085_state.PC; }
