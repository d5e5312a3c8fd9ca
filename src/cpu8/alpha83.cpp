// The ALPHA83 executor: fetch through the polynomial program counter, the page-set
// rule, interrupt entry, the timer prescaler and one switch over the opcode ranges.
#include "cpu8/alpha83.h"

#include <cstring>
#include <utility>

Alpha83State alpha83_state;
Alpha83Bus alpha83_bus;
uint16_t alpha83_rom[4096];

namespace {

Alpha83State& s = alpha83_state;

uint8_t open_read(uint32_t) { return 0xFF; }
void open_write(uint32_t, uint8_t) {}

// Nibbles in ROM words are stored bit-reversed: 1 becomes 8, 2 becomes 4.
inline uint32_t reverse4(uint32_t v) { return (v & 1) << 3 | (v & 2) << 1 | (v & 4) >> 1 | (v & 8) >> 3; }

// RAM cell of X:Y; the upper half folds onto its first row of each quarter.
inline uint8_t& cell(uint32_t address) {
  // Clearing bits 4 and 5 sends 0x93 to 0x83 and 0xF5 to 0xC5.
  address &= 0xFF;
  return s.ram[address >= 0x80 ? address & 0xCF : address];
}
inline uint8_t& M() { return cell(static_cast<uint32_t>(s.X) << 4 | s.Y); }

// Three levels deep: a fourth nested push drops the oldest return address.
void push(uint16_t pc) {
  s.stack[2] = s.stack[1];
  s.stack[1] = s.stack[0];
  s.stack[0] = pc & 0x7FF;
}

// One prescaler step; its wrap clocks the timer, whose wrap raises request B.
void prescale() {
  // Runs once per budget unit spent, so the timer moves every 64 units. The prescaler keeps
  // counting during hold, but a wrap that falls in it is lost to the timer.
  s.prescaler = (s.prescaler + 1) & 63;
  if (s.prescaler != 0 || s.hold) return;
  s.timer = (s.timer + 1) & 15;
  // Setting the mask along with the request keeps later wraps silent until opcode 0x2A5 clears it.
  if (s.timer == 0 && !s.mask_b) s.req_b = s.mask_b = 1;
}

// Bit 0 of the opcode swaps X with SPX, bit 1 Y with SPY.
void swaps(uint32_t op) {
  if (op & 1) std::swap(s.X, s.SPX);
  if (op & 2) std::swap(s.Y, s.SPY);
}

// With D low bits 2, R[2] = 5 and R[3] = 12 the offset is 0x25C.
uint32_t shared_offset() { return (s.D & 3u) << 8 | (s.R[2] & 15u) << 4 | (s.R[3] & 15u); }

// Ports 0 and 1 are the high and low nibble of a shared byte, each fetched by its own bus read,
// and give 0 while D bit 2 is set. Higher ports give 15, so the caller's AND returns the R latch
// itself.
uint8_t input(uint32_t t) {
  if (t >= 2) return 0xF;
  if (!s.bus || (s.D & 4)) return 0;
  const uint8_t byte = alpha83_bus.read_shared(shared_offset());
  return t == 0 ? byte >> 4 : byte & 15;
}

void set_d(uint32_t bit, bool on) {
  if (on) s.D = static_cast<uint16_t>(s.D | 1u << (bit & 15));
  else s.D = static_cast<uint16_t>(s.D & ~(1u << (bit & 15)));
  // Strobes even if the bit did not change. With D bits 2 and 3 set, altering bit 0 or 1 writes at
  // the new offset.
  alpha83_write_strobe();
}

// Ten-bit index of the table jump and the pattern read.
uint32_t table_index(uint32_t op) { return ((op & 1) << 9 | uint32_t(s.CA) << 8 | uint32_t(s.B) << 4 | s.A); }

// Costs a second budget unit and prescaler step. The index is ORed with the page bits, not added:
// page 0x400 with op 0x369, CA = 1, B = 2 and A = 3 reads word 0x723.
void pattern_read(uint32_t op) {
  s.budget--;
  prescale();
  const uint16_t word = alpha83_rom[((s.pc & 0x7C0u) | (table_index(op) & 0xFFF)) & 0xFFF];
  if (word & 0x100) {
    s.A = static_cast<uint8_t>(reverse4(word & 15));
    s.B = (word >> 4) & 15;
  }
  if (word & 0x200) {
    s.R[2] = static_cast<uint8_t>(reverse4((word >> 4) & 15));
    // With the write gate open, this writes at the new R[2] and the old R[3] before the second
    // strobe uses the final offset.
    alpha83_write_strobe();
    s.R[3] = static_cast<uint8_t>(reverse4(word & 15));
    alpha83_write_strobe();
  }
}

// A handled opcode returns; a break leads to the error count at the end, so a new case has to
// return. ST is the condition for branches, calls and page sets.
void execute(uint32_t op, uint32_t imm) {
  const uint32_t b = op & 3, t = op & 7;
  uint32_t v;
  switch (op >> 4) {
  case 0x00:
    if (op <= 0x003) swaps(op);
    else if (op <= 0x007) M() |= static_cast<uint8_t>(1u << b);
    else if (op <= 0x00B) {
      s.A = M();
      swaps(op);
    } else break;
    return;
  case 0x01:
    M() = static_cast<uint8_t>(imm);
    s.ST = s.Y != 15;
    s.Y = (s.Y + 1) & 15;
    return;
  case 0x02:
    if (op <= 0x023) {
      s.B = M();
      swaps(op);
      return;
    }
    if (op == 0x024) {
      s.ST = M() >= s.B;
      return;
    }
    break;
  case 0x03:
    if (op == 0x030 || op == 0x034) {
      v = s.A + M() + (op == 0x030 ? s.CA : 0u);
      s.A = v & 15;
      s.ST = v > 15;
      if (op == 0x030) s.CA = s.ST;
      return;
    }
    if (op == 0x03C) {
      s.timer = s.A;
      // Restarting the prescaler makes the first tick a full 64 steps: a load of 15 wraps after 64
      // steps, a load of 0 after 1024.
      s.prescaler = 0;
      return;
    }
    break;
  case 0x04:
    switch (op) {
    case 0x040: s.X = s.A; return;
    case 0x045:
      // Decimal correction after a subtraction, where CA = 1 means no borrow: 3 - 5 leaves A = 14
      // and CA = 0, and adding 10 gives 8.
      if (!(s.A < 10 && s.CA)) {
        s.A = (s.A + 10) & 15;
        s.CA = 0;
      }
      return;
    case 0x046:
      // Decimal correction after an addition: 7 + 5 = 12 becomes 2 with CA = 1.
      if (s.CA || s.A >= 10) {
        s.A = (s.A + 6) & 15;
        s.CA = 1;
      }
      return;
    case 0x04C: s.CA = 0; return;
    case 0x04F: s.CA = 1; return;
    default: break;
    }
    break;
  case 0x05:
    switch (op) {
    case 0x050: s.Y = s.A; return;
    case 0x054:
      s.Y = (s.Y + 1) & 15;
      s.ST = s.Y != 0;
      return;
    case 0x058:
      v = s.Y + s.A;
      s.Y = v & 15;
      s.ST = v > 15;
      return;
    default: break;
    }
    break;
  case 0x06:
    if (op == 0x060) {
      s.B = s.A;
      return;
    }
    if (op == 0x064) {
      s.B = (s.B + 1) & 15;
      s.ST = s.B != 0;
      return;
    }
    break;
  case 0x07: s.A = static_cast<uint8_t>(imm); return;
  case 0x08:
    v = s.A + imm;
    s.A = v & 15;
    s.ST = v > 15;
    return;
  case 0x09:
    if (op == 0x090) {
      set_d(s.Y, true);
      return;
    }
    if (op == 0x094) {
      s.ST = (s.D >> s.Y) & 1;
      return;
    }
    break;
  case 0x0A:
    switch (op) {
    case 0x0A0: s.F0 = 1; return;
    case 0x0A1: s.hold = 1; return;
    case 0x0A2: s.F2 = 1; return;
    case 0x0A4: s.IE = 1; return;
    case 0x0A5: s.mask_b = 1; return;
    default: break;
    }
    break;
  case 0x0C:
    if (op <= 0x0C7) {
      // The store opcodes reach only R[0] to R[5], so ports 6 and 7 return the 15 set at reset.
      s.A = input(t) & s.R[t];
      return;
    }
    break;
  case 0x0D:
    if (op <= 0x0D3) {
      set_d(b, true);
      return;
    }
    break;
  case 0x0E:
    if (op <= 0x0E7) {
      s.B = input(t) & s.R[t];
      return;
    }
    break;
  case 0x0F: std::swap(s.A, cell(0xC0 + (op & 15))); return;
  case 0x11:
    switch (op) {
    case 0x110: case 0x111:
      M() = s.A;
      s.Y = (s.Y + 1) & 15;
      s.ST = s.Y != 0;
      swaps(op & 1);
      return;
    case 0x114: case 0x115:
      M() = s.A;
      // Taken before the decrement: stepping down from Y = 0 wraps to 15 and clears ST.
      s.ST = s.Y != 0;
      s.Y = (s.Y - 1) & 15;
      swaps(op & 1);
      return;
    case 0x118: s.A = s.Y; return;
    default: break;
    }
    break;
  case 0x12:
    if (op == 0x120) {
      s.A |= s.B;
      return;
    }
    if (op == 0x124) {
      s.ST = M() != s.A;
      return;
    }
    break;
  case 0x14: s.X = static_cast<uint8_t>(imm); return;
  case 0x15: s.Y = static_cast<uint8_t>(imm); return;
  case 0x16: s.B = static_cast<uint8_t>(imm); return;
  case 0x17:
    s.timer = static_cast<uint8_t>(imm);
    s.prescaler = 0;
    return;
  case 0x1A:
    switch (op) {
    case 0x1A0: s.ST = s.F0; return;
    case 0x1A1: s.ST = s.I1; return;
    case 0x1A2: s.ST = s.F2; return;
    case 0x1A3: s.ST = s.I3; return;
    case 0x1A5: s.ST = s.mask_b; return;
    default: break;
    }
    break;
  case 0x1C: case 0x1D: case 0x1E: case 0x1F:   // branch within the page
    // A branch not taken sets ST back to 1, so a failed test suppresses one branch only.
    if (s.ST) {
      s.pc = static_cast<uint16_t>((s.pc & 0x7C0) | (op & 0x3F));
      s.mark = 1;
    } else {
      s.ST = 1;
    }
    return;
  case 0x20:
    if (op <= 0x203) s.ST = (M() >> b) & 1;
    else if (op <= 0x207) M() &= static_cast<uint8_t>(~(1u << b));
    else if (op <= 0x20B) {
      std::swap(s.A, M());
      swaps(op);
    } else break;
    return;
  case 0x21: s.ST = imm != M(); return;
  case 0x22:
    if (op <= 0x223) {
      std::swap(s.B, M());
      swaps(op);
      return;
    }
    if (op == 0x224) {
      v = s.A;
      s.A = static_cast<uint8_t>(v >> 1 | uint32_t(s.CA) << 3);
      s.CA = v & 1;
      return;
    }
    if (op == 0x225) {
      v = s.A;
      s.A = static_cast<uint8_t>((v << 1 | s.CA) & 15);
      s.CA = (v >> 3) & 1;
      return;
    }
    break;
  case 0x23:
    switch (op) {
    case 0x230:
      // Unsigned arithmetic wraps on a borrow, so v exceeds 15: 3 - 5 with CA = 1 leaves A = 14
      // and CA = ST = 0.
      v = M() - s.A - (1u - s.CA);
      s.A = v & 15;
      s.CA = s.ST = v <= 15;   // no borrow
      return;
    case 0x234: s.ST = M() >= s.A; return;
    case 0x23C: s.A = s.timer; return;
    default: break;
    }
    break;
  case 0x24:
    switch (op) {
    case 0x240: s.A = s.SPX; return;
    case 0x244: s.A = (16 - s.A) & 15; return;
    case 0x24F: s.ST = s.CA; return;
    default: break;
    }
    break;
  case 0x25:
    switch (op) {
    case 0x250: s.A = s.SPY; return;
    case 0x254:
      s.ST = s.Y != 0;
      s.Y = (s.Y - 1) & 15;
      return;
    case 0x258:
      v = s.Y - s.A;
      s.Y = v & 15;
      s.ST = v <= 15;
      return;
    default: break;
    }
    break;
  case 0x26:
    if (op == 0x260) {
      s.A = s.B;
      return;
    }
    if (op == 0x267) {
      s.ST = s.B != 0;
      s.B = (s.B - 1) & 15;
      return;
    }
    break;
  case 0x27: s.ST = imm >= s.A; return;
  case 0x28: s.ST = imm != s.Y; return;
  case 0x29:
    if (op == 0x290) {
      set_d(s.Y, false);
      return;
    }
    break;
  case 0x2A:
    switch (op) {
    case 0x2A0: s.F0 = 0; return;
    case 0x2A1: s.hold = 0; return;
    case 0x2A2: s.F2 = 0; return;
    case 0x2A4: s.IE = 0; return;
    case 0x2A5: s.mask_b = 0; return;
    default: break;
    }
    break;
  case 0x2C: case 0x2E:
    if (t <= 5 && (op & 8) == 0) {
      s.R[t] = (op & 0x20) == 0 ? s.A : s.B;   // 0x2C0: A, 0x2E0: B
      // R[0] to R[3] hold the shared byte and its offset, so each store can trigger a write with
      // the other nibbles as they stand.
      if (t <= 3) alpha83_write_strobe();
      return;
    }
    break;
  case 0x2D:
    if (op <= 0x2D3) {
      set_d(b, false);
      return;
    }
    break;
  case 0x32:
    if (op == 0x320) {
      s.B ^= 15;
      return;
    }
    if (op == 0x324) {
      s.ST = M() != s.B;
      return;
    }
    break;
  case 0x34: case 0x35:   // page set for the next branch or call
    // ST is left alone, so the branch or call that follows makes the same decision.
    if (s.ST) {
      s.page_latch = op & 0x1F;
      s.mark = 1;
      s.page_armed[0] = 1;
    }
    return;
  case 0x36:
    if (op <= 0x367) {
      s.pc = static_cast<uint16_t>((s.pc & 0x7C0) | (table_index(op) & 0x7FF));
      return;
    }
    pattern_read(op);
    return;
  case 0x3A:
    if (op == 0x3A4 || op == 0x3A7) {
      if (op == 0x3A4) s.IE = 1;
      // stack[2] keeps its value, so surplus returns repeat the deepest address. After 0x3A4 a
      // pending request can enter before the instruction returned to.
      s.pc = s.stack[0];
      s.stack[0] = s.stack[1];
      s.stack[1] = s.stack[2];
      return;
    }
    break;
  case 0x3C: case 0x3D: case 0x3E: case 0x3F:   // call into page 0 (or the page set)
    if (s.ST) {
      // pc has already advanced, so this is the return address. A page set moves the target at the
      // next fetch: 0x345 then 0x3C3 lands at 0x143.
      push(s.pc);
      s.pc = op & 0x3F;
      s.mark = 1;
    } else {
      s.ST = 1;
    }
    return;
  default: break;
  }
  s.errors++;
}

}  // namespace

// Steps the six-bit position through all 64 values: 0, 1, 3, 7, 0x0F, 0x1F, 0x3F, 0x3E and on. The
// new low bit is 1 when bits 5 and 4 are equal; the two exceptions splice in 0x3F, which would
// otherwise map to itself and never be reached.
uint32_t alpha83_next_position(uint32_t p) {
  p &= 0x3F;
  const bool f = (p == 0x3F || (((p >> 5) ^ (p >> 4)) & 1)) && p != 0x1F;
  return ((p << 1) & 0x3F) | (f ? 0u : 1u);
}

void alpha83_init() {
  s = Alpha83State{};
  alpha83_bus = Alpha83Bus{open_read, open_write};
  std::memset(alpha83_rom, 0, sizeof alpha83_rom);
}

// Keeps the halted flag and instruction total; the other fields, s.bus included, return to their
// defaults before the start values are set. Execution begins at position 0x3F of page 31.
void alpha83_reset() {
  const uint32_t halted = s.halted;
  const uint64_t instructions = s.instructions;
  s = Alpha83State{};
  s.halted = halted;
  s.instructions = instructions;
  s.pc = 0x7FF;
  s.ST = s.mask_b = s.F2 = s.I1 = 1;
  s.D = 0xFFFF;
  std::memset(s.R, 0xF, sizeof s.R);
}

// A null handler is replaced by its open version, so the callers need no check. Transfers also
// need s.bus, which this leaves alone.
void alpha83_set_bus(const Alpha83Bus& bus) {
  alpha83_bus.read_shared = bus.read_shared ? bus.read_shared : open_read;
  alpha83_bus.write_shared = bus.write_shared ? bus.write_shared : open_write;
}

// Words are low byte first. An odd last byte and data past 4096 words are ignored; words not
// supplied stay 0, which executes as a no-op.
void alpha83_load(const uint8_t* data, uint32_t size) {
  std::memset(alpha83_rom, 0, sizeof alpha83_rom);
  for (uint32_t i = 0; i < 4096 && 2 * i + 1 < size; i++) alpha83_rom[i] = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
}

// Tests levels, not edges: each call with D bits 2 and 3 set writes the byte again, R[0] in the
// high nibble.
void alpha83_write_strobe() {
  if (!s.bus || (s.D & 0x0C) != 0x0C) return;
  alpha83_bus.write_shared(shared_offset(), static_cast<uint8_t>((s.R[0] & 15) << 4 | (s.R[1] & 15)));
  s.writes++;
}

// The budget is checked once per pass, and a pass can cost three units: interrupt entry, the
// instruction and a pattern read. Page and mark state lives in s, so a run may stop between a page
// set and its branch.
void alpha83_run() {
  if (s.halted) {
    s.budget = 0;
    return;
  }
  while (s.budget > 0) {
    // Replaces the page of wherever the branch or call went. This precedes the interrupt check so
    // that the pushed pc has its final page.
    if (s.page_armed[1]) s.pc = static_cast<uint16_t>(uint32_t(s.page_latch) << 6 | (s.pc & 0x3F));
    // mark blocks entry right after a page set; otherwise the armed page would redirect the
    // handler.
    if (s.IE && (s.req_a || s.req_b) && !s.mark) {
      push(s.pc);
      s.IE = 0;
      // Request A wins; B stays pending until IE is set again.
      if (s.req_a) {
        s.pc = 0x7F;
        s.req_a = 0;
      } else {
        s.pc = 0x3F;
        s.req_b = 0;
      }
      s.budget--;
      prescale();
    }
    s.mark = 0;
    const uint16_t word = alpha83_rom[s.pc & 0x7FF];
    s.prev_op = s.op;
    s.op = word & 0x3FF;
    // A page set fills slot 0 in execute(); this moves it to slot 1 for the next instruction, and
    // the pass after that applies it.
    s.page_armed[1] = s.page_armed[0];
    s.page_armed[0] = 0;
    const uint32_t imm = reverse4(word & 15);
    // Advancing before execution lets branches overwrite the result and calls push the following
    // position. The page bits stay, so code runs round its 64-word page until something jumps.
    s.pc = static_cast<uint16_t>((s.pc & 0x7C0) | alpha83_next_position(s.pc));
    s.budget--;
    prescale();
    s.instructions++;
    execute(s.op, imm);
  }
}
