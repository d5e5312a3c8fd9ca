// The 8080: its cycle table, its bus traits and run loop over the shared engine.
#include "cpu8/i8080.h"

#include "cpu8/cpu8_bytes.h"
#include "cpu8/i8080_engine.h"

namespace {

// Base cycles by opcode. Taken conditional calls and returns add 6; CALL and its
// aliases always add the 6 (17 in all).
constexpr uint8_t kCost8080[256] = {
    4,  10, 7,  5,  5,  5,  7,  4,  4,  10, 7,  5,  5,  5,  7,  4,   // 0_
    4,  10, 7,  5,  5,  5,  7,  4,  4,  10, 7,  5,  5,  5,  7,  4,   // 1_
    4,  10, 16, 5,  5,  5,  7,  4,  4,  10, 16, 5,  5,  5,  7,  4,   // 2_
    4,  10, 13, 5,  10, 10, 10, 4,  4,  10, 13, 5,  5,  5,  7,  4,   // 3_
    5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7,  5,   // 4_
    5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7,  5,   // 5_
    5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7,  5,   // 6_
    7,  7,  7,  7,  7,  7,  7,  7,  5,  5,  5,  5,  5,  5,  7,  5,   // 7_
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 8_
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 9_
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // A_
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // B_
    5,  10, 10, 10, 11, 11, 7,  11, 5,  10, 10, 10, 11, 11, 7,  11,  // C_
    5,  10, 10, 10, 11, 11, 7,  11, 5,  10, 10, 10, 11, 11, 7,  11,  // D_
    5,  10, 10, 18, 11, 11, 7,  11, 5,  5,  10, 4,  11, 11, 7,  11,  // E_
    5,  10, 10, 4,  11, 11, 7,  11, 5,  5,  10, 4,  11, 11, 7,  11,  // F_
};

int32_t no_stop = 0;

constexpr I8080Bus kOpenBus = {i80_open_read, i80_open_write, i80_open_in, i80_open_out, &no_stop};

constexpr I8080State start_state() {
  I8080State s{};
  for (uint32_t v = 0; v < 256; v++) s.sz_parity[v] = i80_sz_parity_entry(v);
  s.fast_read = 1;
  return s;
}

// A run ends early (after the current instruction) when HLT executes or a handler
// raises the board's stop request. The loop itself only tests the budget: an early end
// moves what is left of the budget aside into exit_bias and sets the count to 0, so the
// loop ends after this instruction; the run then knows from exit_forced how to finish.
int32_t exit_bias;
bool exit_forced;
// Instruction count (within the run) at which the EI delay runs out.
uint32_t ei_mark;

VLD_I80_INLINE void force_exit(I80Regs& r) {
  exit_bias += r.left;
  r.left = 0;
  exit_forced = true;
}

template <bool Fast>
struct Cpu8080 {
  static constexpr bool k8085 = false;
  static constexpr const uint8_t* kCost = kCost8080;
  static constexpr int32_t kCallExtra = 6, kJumpExtra = 0, kRetExtra = 6;

  // The stop word can only change inside a handler, so it is tested after each call.
  static VLD_I80_INLINE void after_handler(I80Regs& r) {
    if (__builtin_expect(*i8080_bus.stop != 0, 0)) force_exit(r);
  }
  static VLD_I80_INLINE uint8_t read(I80Regs& r, uint16_t a) {
    if constexpr (Fast) {
      const uint8_t* page = i8080_state.pages[a >> 8];
      if (__builtin_expect(page != nullptr, 1)) return page[a & 0xFF];
    }
    uint8_t v = i8080_bus.read(a);
    after_handler(r);
    return v;
  }
  static VLD_I80_INLINE void write(I80Regs& r, uint16_t a, uint8_t v) {
    i8080_bus.write(a, v);
    after_handler(r);
  }
  static VLD_I80_INLINE uint8_t in(I80Regs& r, uint8_t port) {
    uint8_t v = i8080_bus.port_in(port);
    after_handler(r);
    return v;
  }
  static VLD_I80_INLINE void out(I80Regs& r, uint8_t port, uint8_t v) {
    i8080_bus.port_out(port, v);
    after_handler(r);
  }
  static VLD_I80_INLINE const uint8_t* szp() { return i8080_state.sz_parity; }
  static VLD_I80_INLINE void halt(I80Regs& r) {
    i8080_state.halted = 1;
    force_exit(r);
  }
  static VLD_I80_INLINE void ei(I80Regs& r) {
    i8080_state.int_state = 8;
    ei_mark = r.count + 2;
  }
  static VLD_I80_INLINE void di(I80Regs&) { i8080_state.int_state = 0; }
};

// Loads the registers for a run or a single instruction.
I80Regs begin(const I8080State& s) {
  I80Regs r = i80_load(s);
  ei_mark = uint32_t(s.ei_delay);
  exit_bias = 0;
  exit_forced = false;
  return r;
}

void finish(I8080State& s, const I80Regs& r) {
  i80_store(s, r);
  s.ei_delay = ei_mark > r.count ? int32_t(ei_mark - r.count) : 0;
  s.instructions += r.count;
}

template <bool Fast>
int32_t run(int32_t cycles) {
  using T = Cpu8080<Fast>;
  I8080State& s = i8080_state;
  s.requested = s.cycles_left = cycles;
  if (cycles <= 0) return 0;
  if (*i8080_bus.stop || s.halted) {
    s.cycles_left = 0;
    return cycles;
  }
  I80Regs r = i80_run_threaded<T>(begin(s));
  int32_t consumed;
  if (exit_forced && r.left + exit_bias > 0) {
    // Stopped or halted with budget left: the whole budget counts as consumed.
    r.left = 0;
    consumed = cycles;
  } else {
    r.left += exit_bias;
    consumed = cycles - r.left;
  }
  finish(s, r);
  return consumed;
}

}  // namespace

I8080State i8080_state = start_state();
I8080Bus i8080_bus = kOpenBus;

void i8080_init() {
  i8080_state = start_state();
  i8080_bus = kOpenBus;
}

void i8080_reset() {
  i8080_state.PC = 0;
  i8080_state.int_state = 0;
  i8080_state.ei_delay = 0;
  i8080_state.halted = 0;
  *i8080_bus.stop = 0;
}

void i8080_set_bus(const I8080Bus& bus) {
  i80_install_bus(i8080_bus, bus);
  i8080_bus.stop = bus.stop ? bus.stop : &no_stop;
}

void i8080_set_page(uint32_t page, const uint8_t* base) {
  if (page < 256) i8080_state.pages[page] = base;
}

void i8080_set_fast_read(int32_t on) { i8080_state.fast_read = on; }

int32_t i8080_run(int32_t cycles) { return i8080_state.fast_read ? run<true>(cycles) : run<false>(cycles); }

int32_t i8080_interrupt() {
  I8080State& s = i8080_state;
  if (!(s.int_state & 8) || s.ei_delay != 0) return 0;
  if (s.halted) {
    s.PC = uint16_t(s.PC + 1);  // past the HLT
    s.halted = 0;
  }
  s.int_state = 0;
  I80Regs r = begin(s);
  r.left -= 11;
  i80_push<Cpu8080<false>>(r, r.PC);
  r.PC = 0x0038;
  r.left += exit_bias;
  finish(s, r);
  return 11;
}

void i8080_execute(uint8_t opcode) {
  I80Regs r = begin(i8080_state);
  if (i8080_state.fast_read) i80_exec<Cpu8080<true>>(r, opcode);
  else i80_exec<Cpu8080<false>>(r, opcode);
  r.left += exit_bias;
  finish(i8080_state, r);
}

uint16_t i8080_get_pc() { return i8080_state.PC; }

void i8080_snapshot(I8080Snapshot& out) {
  const I8080State& s = i8080_state;
  out = {s.PC, s.SP, uint32_t(s.A << 8 | s.F), s.BC, s.DE, s.HL, s.halted ? 1u : 0u, uint32_t(s.instructions)};
}

void i8080_snapshot_bytes(const I8080Snapshot& s, uint8_t out[I8080_SNAPSHOT_BYTES]) {
  cpu8_put_u32le(out, {s.PC, s.SP, s.PSW, s.BC, s.DE, s.HL, s.halted, s.instructions});
}
