// The one instruction engine of the 8080 and 8085 interpreters (internal to src/cpu8).
//
// i80_exec<T>(regs, opcode) executes one instruction whose opcode has been fetched.
// Each opcode is its own instantiation of i80_op<T, OP>, decoded at compile time; the
// processor-specific parts come from the traits type T:
//   k8085                         false: 8080 aliases and flag rules; true: the 8085's
//   kCost[256]                    base cycles, taken off before the instruction runs
//   kCallExtra, kJumpExtra, kRetExtra   extras of taken calls, jumps and returns
//   read, write, in, out          the bus (T::read decides page table or handler); each
//                                 takes the registers first, so that a board request
//                                 made inside a handler can end the run
//   szp()                         the S/Z/parity flag table of the instance
//   halt(r)                       HLT (PC already back on the opcode)
//   ei(r), di(r)                  interrupt enable and disable
//   rim(r), sim(r)                the 8085's RIM and SIM (never called for the 8080)
// The registers live in an I80Regs the run loop keeps in locals; the instance records
// are loaded into it before a run and stored back after it.
#pragma once

#include <cstdint>

#define VLD_I80_INLINE inline __attribute__((always_inline))

// halted and ei_delay stay in the instance record: they change rarely, and keeping them
// out of the loop's registers leaves room for the ones every instruction uses.
struct I80Regs {
  uint8_t A, F;
  uint16_t BC, DE, HL;
  uint16_t PC, SP;
  int32_t left;      // cycles left in the run
  uint32_t count;    // instructions completed in the run
};

// The S, Z and even-parity flags of every byte value (0x44 for 0).
constexpr uint8_t i80_sz_parity_entry(uint32_t v) {
  uint32_t bits = 0;
  for (uint32_t b = v; b; b >>= 1) bits += b & 1;
  return uint8_t((v & 0x80) | (v == 0 ? 0x40 : 0) | ((bits & 1) ? 0 : 0x04));
}
constexpr uint8_t i80_sz_entry(uint32_t v) { return uint8_t((v & 0x80) | (v == 0 ? 0x40 : 0)); }

// What an unset bus handler does: reads 0xFF, drops writes.
inline uint8_t i80_open_read(uint16_t) { return 0xFF; }
inline void i80_open_write(uint16_t, uint8_t) {}
inline uint8_t i80_open_in(uint8_t) { return 0xFF; }
inline void i80_open_out(uint8_t, uint8_t) {}

// Copies the memory and port handlers of a board's bus, an unset one read as open.
template <class Bus>
void i80_install_bus(Bus& dst, const Bus& src) {
  dst.read = src.read ? src.read : i80_open_read;
  dst.write = src.write ? src.write : i80_open_write;
  dst.port_in = src.port_in ? src.port_in : i80_open_in;
  dst.port_out = src.port_out ? src.port_out : i80_open_out;
}

template <class S>
VLD_I80_INLINE I80Regs i80_load(const S& s) {
  I80Regs r;
  r.A = s.A;
  r.F = s.F;
  r.BC = s.BC;
  r.DE = s.DE;
  r.HL = s.HL;
  r.PC = s.PC;
  r.SP = s.SP;
  r.left = s.cycles_left;
  r.count = 0;
  return r;
}

template <class S>
VLD_I80_INLINE void i80_store(S& s, const I80Regs& r) {
  s.A = r.A;
  s.F = r.F;
  s.BC = r.BC;
  s.DE = r.DE;
  s.HL = r.HL;
  s.PC = r.PC;
  s.SP = r.SP;
  s.cycles_left = r.left;
}

// --- operand access: bytes one at a time, addresses wrapping at 16 bits ---

template <class T>
VLD_I80_INLINE uint8_t i80_imm8(I80Regs& r) {
  uint8_t v = T::read(r, r.PC);
  r.PC = uint16_t(r.PC + 1);
  return v;
}

template <class T>
VLD_I80_INLINE uint16_t i80_imm16(I80Regs& r) {
  uint8_t lo = T::read(r, r.PC);
  uint8_t hi = T::read(r, uint16_t(r.PC + 1));
  r.PC = uint16_t(r.PC + 2);
  return uint16_t(hi << 8 | lo);
}

template <class T>
VLD_I80_INLINE uint16_t i80_read16(I80Regs& r, uint16_t a) {
  uint8_t lo = T::read(r, a);
  return uint16_t(T::read(r, uint16_t(a + 1)) << 8 | lo);
}

template <class T>
VLD_I80_INLINE void i80_push(I80Regs& r, uint16_t v) {
  r.SP = uint16_t(r.SP - 1);
  T::write(r, r.SP, uint8_t(v >> 8));
  r.SP = uint16_t(r.SP - 1);
  T::write(r, r.SP, uint8_t(v));
}

template <class T>
VLD_I80_INLINE uint16_t i80_pop(I80Regs& r) {
  uint16_t v = i80_read16<T>(r, r.SP);
  r.SP = uint16_t(r.SP + 2);
  return v;
}

// Register operand by its 3-bit code: B C D E H L M A (M is the byte at HL).
template <class T, int I>
VLD_I80_INLINE uint8_t i80_get(I80Regs& r) {
  if constexpr (I == 6) return T::read(r, r.HL);
  else if constexpr (I == 7) return r.A;
  else {
    const uint16_t& pair = I < 2 ? r.BC : I < 4 ? r.DE : r.HL;
    return uint8_t((I & 1) ? pair : pair >> 8);
  }
}

template <class T, int I>
VLD_I80_INLINE void i80_set(I80Regs& r, uint8_t v) {
  if constexpr (I == 6) T::write(r, r.HL, v);
  else if constexpr (I == 7) r.A = v;
  else {
    uint16_t& pair = I < 2 ? r.BC : I < 4 ? r.DE : r.HL;
    pair = (I & 1) ? uint16_t((pair & 0xFF00) | v) : uint16_t((pair & 0x00FF) | v << 8);
  }
}

// Register pair by its 2-bit code: BC DE HL SP.
template <int P>
VLD_I80_INLINE uint16_t i80_pair(const I80Regs& r) {
  if constexpr (P == 0) return r.BC;
  else if constexpr (P == 1) return r.DE;
  else if constexpr (P == 2) return r.HL;
  else return r.SP;
}

template <int P>
VLD_I80_INLINE void i80_set_pair(I80Regs& r, uint16_t v) {
  if constexpr (P == 0) r.BC = v;
  else if constexpr (P == 1) r.DE = v;
  else if constexpr (P == 2) r.HL = v;
  else r.SP = v;
}

// Condition by its 3-bit code: NZ Z NC C PO PE P M.
template <int CC>
VLD_I80_INLINE bool i80_cond(uint8_t f) {
  constexpr uint8_t bit = CC < 2 ? 0x40 : CC < 4 ? 0x01 : CC < 6 ? 0x04 : 0x80;
  return (CC & 1) ? (f & bit) != 0 : (f & bit) == 0;
}

// ADD ADC SUB SBB ANA XRA ORA CMP by their 3-bit code.
template <class T, int OP>
VLD_I80_INLINE void i80_alu(I80Regs& r, uint8_t v) {
  const uint8_t* szp = T::szp();
  if constexpr (OP == 0 || OP == 1) {
    uint32_t res = uint32_t(r.A) + v + (OP == 1 ? (r.F & 1u) : 0u);
    r.F = uint8_t(szp[res & 0xFF] | ((r.A ^ v ^ res) & 0x10) | (res >> 8));
    r.A = uint8_t(res);
  } else if constexpr (OP == 2 || OP == 3 || OP == 7) {
    // In 32-bit unsigned arithmetic bit 8 of the result is the borrow; AC is set when no
    // borrow passes from bit 3 to bit 4.
    uint32_t res = uint32_t(r.A) - v - (OP == 3 ? (r.F & 1u) : 0u);
    r.F = uint8_t(szp[res & 0xFF] | (~(r.A ^ v ^ res) & 0x10) | ((res >> 8) & 1) | 0x02);
    if constexpr (OP != 7) r.A = uint8_t(res);
  } else if constexpr (OP == 4) {
    uint8_t res = r.A & v;
    r.F = uint8_t(szp[res] | (T::k8085 ? 0x10 : (((r.A | v) << 1) & 0x10)));
    r.A = res;
  } else if constexpr (OP == 5) {
    r.A ^= v;
    r.F = szp[r.A];
  } else {
    r.A |= v;
    r.F = szp[r.A];
  }
}

template <class T>
VLD_I80_INLINE void i80_daa(I80Regs& r) {
  uint8_t a = r.A;
  uint8_t res = a;
  if ((a & 0x0F) > 9 || (r.F & 0x10)) res = uint8_t(res + 0x06);
  if ((r.F & 0x01) || a >= 0x9A) res = uint8_t(res + 0x60);
  r.F = uint8_t((r.F & 0x23) | (a >= 0x9A ? 1 : 0) | T::szp()[res] | ((a ^ res) & 0x10));
  r.A = res;
}

// The 8085's DSUB: HL -= BC with S, Z, AC, overflow (bit 2) and borrow.
template <class T>
VLD_I80_INLINE void i80_dsub(I80Regs& r) {
  const uint8_t h = uint8_t(r.HL >> 8), l = uint8_t(r.HL), b = uint8_t(r.BC >> 8), c = uint8_t(r.BC);
  int32_t lo = int32_t(l) - c;
  int32_t hi = int32_t(h) - b - (lo < 0 ? 1 : 0);
  uint8_t h8 = uint8_t(hi), l8 = uint8_t(lo);
  r.F = uint8_t((T::sz_only()[h8] & 0x80) | ((h8 | l8) == 0 ? 0x40 : 0) | ((h ^ b ^ h8) & 0x10) |
                ((((b ^ h) & (h8 ^ h)) & 0x80) ? 0x04 : 0) | (hi < 0 ? 1 : 0));
  r.HL = uint16_t(h8 << 8 | l8);
}

template <class T>
VLD_I80_INLINE void i80_call(I80Regs& r, int32_t extra) {
  r.left -= extra;
  uint16_t target = i80_imm16<T>(r);
  i80_push<T>(r, r.PC);
  r.PC = target;
}

template <class T, int OP>
VLD_I80_INLINE void i80_op(I80Regs& r) {
  constexpr int X = OP >> 6, Y = (OP >> 3) & 7, Z = OP & 7, P = Y >> 1;
  constexpr bool k85 = T::k8085;
  r.left -= T::kCost[OP];
  if constexpr (X == 1) {
    if constexpr (OP == 0x76) {  // HLT: PC stays on the opcode
      r.PC = uint16_t(r.PC - 1);
      T::halt(r);
    } else if constexpr (Y != Z) {
      i80_set<T, Y>(r, i80_get<T, Z>(r));
    }
  } else if constexpr (X == 2) {
    i80_alu<T, Y>(r, i80_get<T, Z>(r));
  } else if constexpr (X == 0 && Z == 0) {
    if constexpr (!k85 || Y == 0) {
      // NOP (and the 8080's six undocumented NOPs)
    } else if constexpr (Y == 1) {
      i80_dsub<T>(r);
    } else if constexpr (Y == 2) {  // ARHL
      r.F = uint8_t((r.F & 0xFE) | (r.HL & 1));
      r.HL = uint16_t((r.HL >> 1) | (r.HL & 0x8000));
    } else if constexpr (Y == 3) {  // RDEL
      uint16_t de = r.DE;
      uint8_t cy = uint8_t(de >> 15);
      i80_set_pair<1>(r, uint16_t(de << 1 | (r.F & 1)));
      r.F = uint8_t((r.F & 0xFC) | cy | (((de >> 15) ^ (de >> 14)) & 1 ? 0x02 : 0));
    } else if constexpr (Y == 4) {
      T::rim(r);
    } else if constexpr (Y == 5) {  // LDHI d8
      i80_set_pair<1>(r, uint16_t(i80_pair<2>(r) + i80_imm8<T>(r)));
    } else if constexpr (Y == 6) {
      T::sim(r);
    } else {  // LDSI d8
      i80_set_pair<1>(r, uint16_t(r.SP + i80_imm8<T>(r)));
    }
  } else if constexpr (X == 0 && Z == 1) {
    if constexpr ((Y & 1) == 0) {  // LXI
      i80_set_pair<P>(r, i80_imm16<T>(r));
    } else {  // DAD: only CY changes
      uint32_t sum = uint32_t(i80_pair<2>(r)) + i80_pair<P>(r);
      r.F = uint8_t((r.F & 0xFE) | (sum >> 16));
      i80_set_pair<2>(r, uint16_t(sum));
    }
  } else if constexpr (X == 0 && Z == 2) {
    if constexpr (Y == 0) T::write(r, i80_pair<0>(r), r.A);               // STAX B
    else if constexpr (Y == 1) r.A = T::read(r, i80_pair<0>(r));          // LDAX B
    else if constexpr (Y == 2) T::write(r, i80_pair<1>(r), r.A);          // STAX D
    else if constexpr (Y == 3) r.A = T::read(r, i80_pair<1>(r));          // LDAX D
    else if constexpr (Y == 4) {                                       // SHLD
      uint16_t a = i80_imm16<T>(r);
      T::write(r, a, uint8_t(r.HL));
      T::write(r, uint16_t(a + 1), uint8_t(r.HL >> 8));
    } else if constexpr (Y == 5) {                                     // LHLD
      uint16_t a = i80_imm16<T>(r);
      r.HL = i80_read16<T>(r, a);
    } else if constexpr (Y == 6) T::write(r, i80_imm16<T>(r), r.A);       // STA
    else r.A = T::read(r, i80_imm16<T>(r));                              // LDA
  } else if constexpr (X == 0 && Z == 3) {  // INX, DCX; the 8085 sets K on a wrap
    uint16_t v = i80_pair<P>(r);
    uint16_t res = uint16_t((Y & 1) ? v - 1 : v + 1);
    i80_set_pair<P>(r, res);
    if constexpr (k85) r.F = uint8_t((r.F & ~0x20) | (((Y & 1) ? v : res) == 0 ? 0x20 : 0));
  } else if constexpr (X == 0 && (Z == 4 || Z == 5)) {  // INR, DCR: CY kept
    uint8_t v = i80_get<T, Y>(r);
    uint8_t res = uint8_t(Z == 4 ? v + 1 : v - 1);
    if constexpr (Z == 4)
      r.F = uint8_t((r.F & 0x01) | T::szp()[res] | ((v & 0x0F) == 0x0F ? 0x10 : 0));
    else
      r.F = uint8_t((r.F & 0x01) | T::szp()[res] | ((v & 0x0F) != 0 ? 0x10 : 0) | 0x02);
    i80_set<T, Y>(r, res);
  } else if constexpr (X == 0 && Z == 6) {  // MVI
    i80_set<T, Y>(r, i80_imm8<T>(r));
  } else if constexpr (X == 0) {  // Z == 7
    if constexpr (Y == 0) {  // RLC
      r.A = uint8_t(r.A << 1 | r.A >> 7);
      r.F = uint8_t((r.F & 0xFE) | (r.A & 1));
    } else if constexpr (Y == 1) {  // RRC
      r.F = uint8_t((r.F & 0xFE) | (r.A & 1));
      r.A = uint8_t(r.A >> 1 | r.A << 7);
    } else if constexpr (Y == 2) {  // RAL
      uint8_t cy = r.A >> 7;
      r.A = uint8_t(r.A << 1 | (r.F & 1));
      r.F = uint8_t((r.F & 0xFE) | cy);
    } else if constexpr (Y == 3) {  // RAR
      uint8_t cy = r.A & 1;
      r.A = uint8_t(r.A >> 1 | (r.F & 1) << 7);
      r.F = uint8_t((r.F & 0xFE) | cy);
    } else if constexpr (Y == 4) {
      i80_daa<T>(r);
    } else if constexpr (Y == 5) {  // CMA; the 8085 also sets V
      r.A = uint8_t(~r.A);
      if constexpr (k85) r.F |= 0x02;
    } else if constexpr (Y == 6) {
      r.F |= 0x01;
    } else {
      r.F ^= 0x01;
    }
  } else if constexpr (Z == 0) {  // Rcc
    if (i80_cond<Y>(r.F)) {
      r.left -= T::kRetExtra;
      r.PC = i80_pop<T>(r);
    }
  } else if constexpr (Z == 1) {
    if constexpr ((Y & 1) == 0) {  // POP
      uint16_t v = i80_pop<T>(r);
      if constexpr (P == 3) r.A = uint8_t(v >> 8), r.F = uint8_t(v);
      else i80_set_pair<P>(r, v);
    } else if constexpr (Y == 1 || (Y == 3 && !k85)) {  // RET (0xD9 on the 8080)
      r.PC = i80_pop<T>(r);
    } else if constexpr (Y == 3) {  // SHLX
      uint16_t a = i80_pair<1>(r);
      T::write(r, a, uint8_t(r.HL));
      T::write(r, uint16_t(a + 1), uint8_t(r.HL >> 8));
    } else if constexpr (Y == 5) {  // PCHL
      r.PC = i80_pair<2>(r);
    } else {  // SPHL
      r.SP = i80_pair<2>(r);
    }
  } else if constexpr (Z == 2) {  // Jcc: a jump not taken skips its address
    if (i80_cond<Y>(r.F)) {
      r.left -= T::kJumpExtra;
      r.PC = i80_imm16<T>(r);
    } else {
      r.PC = uint16_t(r.PC + 2);
    }
  } else if constexpr (Z == 3) {
    if constexpr (Y == 0 || (Y == 1 && !k85)) {  // JMP (0xCB on the 8080)
      r.left -= T::kJumpExtra;
      r.PC = i80_imm16<T>(r);
    } else if constexpr (Y == 1) {  // RSTV
      if (r.F & 0x02) {
        r.left -= 6;
        i80_push<T>(r, r.PC);
        r.PC = 0x0040;
      }
    } else if constexpr (Y == 2) {  // OUT
      T::out(r, i80_imm8<T>(r), r.A);
    } else if constexpr (Y == 3) {  // IN
      r.A = T::in(r, i80_imm8<T>(r));
    } else if constexpr (Y == 4) {  // XTHL
      uint16_t v = i80_pop<T>(r);
      i80_push<T>(r, i80_pair<2>(r));
      i80_set_pair<2>(r, v);
    } else if constexpr (Y == 5) {  // XCHG
      uint16_t de = r.DE;
      r.DE = r.HL;
      r.HL = de;
    } else if constexpr (Y == 6) {
      T::di(r);
    } else {
      T::ei(r);
    }
  } else if constexpr (Z == 4) {  // Ccc: a call not taken skips its address
    if (i80_cond<Y>(r.F)) i80_call<T>(r, T::kCallExtra);
    else r.PC = uint16_t(r.PC + 2);
  } else if constexpr (Z == 5) {
    if constexpr ((Y & 1) == 0) {  // PUSH
      if constexpr (P == 3) {
        // The flag byte itself takes the value it is pushed with.
        r.F = k85 ? uint8_t(r.F & ~0x08) : uint8_t((r.F & 0xD5) | 0x02);
        i80_push<T>(r, uint16_t(r.A << 8 | r.F));
      } else {
        i80_push<T>(r, i80_pair<P>(r));
      }
    } else if constexpr (Y == 1 || !k85) {  // CALL (0xDD, 0xED, 0xFD on the 8080)
      i80_call<T>(r, T::kCallExtra);
    } else if constexpr (Y == 5) {  // LHLX
      uint16_t a = i80_pair<1>(r);
      r.HL = i80_read16<T>(r, a);
    } else {  // JNK (0xDD), JK (0xFD): the address is read either way
      uint16_t target = i80_imm16<T>(r);
      bool k = (r.F & 0x20) != 0;
      if (Y == 7 ? k : !k) {
        r.left -= T::kJumpExtra;
        r.PC = target;
      }
    }
  } else if constexpr (Z == 6) {
    i80_alu<T, Y>(r, i80_imm8<T>(r));
  } else {  // RST
    i80_push<T>(r, r.PC);
    r.PC = uint16_t(Y * 8);
  }
}

// Every opcode by its two hex digits: M(h, l) for opcode 0xhl.
#define VLD_I80_ROW(M, h)                                                                  \
  M(h, 0) M(h, 1) M(h, 2) M(h, 3) M(h, 4) M(h, 5) M(h, 6) M(h, 7) M(h, 8) M(h, 9) M(h, A) \
  M(h, B) M(h, C) M(h, D) M(h, E) M(h, F)
#define VLD_I80_ALL(M)                                                                      \
  VLD_I80_ROW(M, 0) VLD_I80_ROW(M, 1) VLD_I80_ROW(M, 2) VLD_I80_ROW(M, 3) VLD_I80_ROW(M, 4) \
  VLD_I80_ROW(M, 5) VLD_I80_ROW(M, 6) VLD_I80_ROW(M, 7) VLD_I80_ROW(M, 8) VLD_I80_ROW(M, 9) \
  VLD_I80_ROW(M, A) VLD_I80_ROW(M, B) VLD_I80_ROW(M, C) VLD_I80_ROW(M, D) VLD_I80_ROW(M, E) \
  VLD_I80_ROW(M, F)

// Single-instruction dispatch (the 8085's step loop, i8080_execute).
#define VLD_I80_CASE(h, l) \
  case 0x##h##l: i80_op<T, 0x##h##l>(r); break;

template <class T>
VLD_I80_INLINE void i80_exec(I80Regs& r, uint8_t op) {
  switch (op) { VLD_I80_ALL(VLD_I80_CASE) }
}

// Runs instructions until the budget is used (at least one): each opcode's code ends in
// its own fetch and dispatch, which the host predicts far better than one shared jump.
// The registers come in and go out by value so that they stay in host registers.
template <class T>
__attribute__((noinline)) I80Regs i80_run_threaded(I80Regs r) {
#define VLD_I80_DISPATCH()                 \
  do {                                     \
    uint8_t op = T::read(r, r.PC);         \
    r.PC = uint16_t(r.PC + 1);             \
    goto* kLabels[op];                     \
  } while (0)
#define VLD_I80_LABEL(h, l) &&op_##h##l,
#define VLD_I80_BODY(h, l)                        \
  op_##h##l : i80_op<T, 0x##h##l>(r);             \
  ++r.count;                                      \
  if (__builtin_expect(r.left <= 0, 0)) return r; \
  VLD_I80_DISPATCH();
  static const void* const kLabels[256] = {VLD_I80_ALL(VLD_I80_LABEL)};
  VLD_I80_DISPATCH();
  VLD_I80_ALL(VLD_I80_BODY)
#undef VLD_I80_BODY
#undef VLD_I80_LABEL
#undef VLD_I80_DISPATCH
}

#undef VLD_I80_CASE
#undef VLD_I80_ALL
#undef VLD_I80_ROW
