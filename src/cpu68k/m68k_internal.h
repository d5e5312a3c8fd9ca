// Shared inline steps of the 68000 interpreter: instruction-stream fetch, memory
// access through the handler tables, flag building, exception entry. Used only by the
// interpreter's own sources.
#pragma once
#include <cstdint>
#include <cstring>

#include "cpu68k/m68k.h"

namespace m68k {

inline M68kContext& C = m68k_ctx;

// ---- Instruction stream -------------------------------------------------------------
inline uint32_t fetch16() {
    uint16_t w;
    std::memcpy(&w, C.fetch, 2);
    C.fetch += 2;
    return w;
}
inline uint32_t fetch32() {
    uint32_t hi = fetch16();
    return (hi << 16) | fetch16();
}
// The 68000 address of the current fetch position.
inline uint32_t cur_pc() { return C.pc + (uint32_t)(C.fetch - C.pc_sync); }

// Re-derives the fetch position from a new PC through the fetch-base table.
inline void jump_to(uint32_t target) {
    C.pc = target;
    C.fetch = m68k_fetch_base[(target >> 16) & 0xFF] + (target & 0xFFFF);
    C.pc_sync = C.fetch;
}
// Commits the PC of the current fetch position.
inline void commit_pc() {
    C.pc = cur_pc();
    C.pc_sync = C.fetch;
}

// ---- Memory -------------------------------------------------------------------------
inline uint32_t rd8(uint32_t a) { return m68k_read_byte_table[a >> 16](a, a >> 16, 0, C.fetch) & 0xFF; }
inline uint32_t rd16(uint32_t a) { return m68k_read_word_table[a >> 16](a, a >> 16, 0, C.fetch) & 0xFFFF; }
inline uint32_t rd32(uint32_t a) { return m68k_read_long_table[a >> 16](a, a >> 16, 0, C.fetch); }
inline void wr8(uint32_t a, uint32_t v) { m68k_write_byte_table[a >> 16](a, a >> 16, v & 0xFF, C.fetch); }
inline void wr16(uint32_t a, uint32_t v) { m68k_write_word_table[a >> 16](a, a >> 16, v & 0xFFFF, C.fetch); }
inline void wr32(uint32_t a, uint32_t v) { m68k_write_long_table[a >> 16](a, a >> 16, v, C.fetch); }

template <int SZ>
inline uint32_t rd(uint32_t a) {
    if constexpr (SZ == 1) return rd8(a);
    else if constexpr (SZ == 2) return rd16(a);
    else return rd32(a);
}
template <int SZ>
inline void wr(uint32_t a, uint32_t v) {
    if constexpr (SZ == 1) wr8(a, v);
    else if constexpr (SZ == 2) wr16(a, v);
    else wr32(a, v);
}

// ---- Sizes and flags ----------------------------------------------------------------
template <int SZ> constexpr uint32_t MASK = SZ == 1 ? 0xFFu : SZ == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int SZ> constexpr uint32_t MSB = SZ == 1 ? 0x80u : SZ == 2 ? 0x8000u : 0x80000000u;
template <int SZ> constexpr int BITS = SZ * 8;

constexpr uint16_t FC = M68K_FLAG_C, FZ = M68K_FLAG_Z, FN = M68K_FLAG_N, FV = M68K_FLAG_V;

// N and Z of a result of size SZ (V = C = 0).
template <int SZ>
inline uint16_t nz(uint32_t r) {
    uint16_t f = (uint16_t)((r >> (BITS<SZ> - 8)) & 0x80);
    if ((r & MASK<SZ>) == 0) f |= FZ;
    return f;
}
template <int SZ>
inline uint16_t add_flags(uint32_t d, uint32_t s, uint32_t r) {
    uint16_t f = nz<SZ>(r);
    if (((s ^ r) & (d ^ r)) & MSB<SZ>) f |= FV;
    if (((s & d) | (~r & (s | d))) & MSB<SZ>) f |= FC;
    return f;
}
template <int SZ>
inline uint16_t sub_flags(uint32_t d, uint32_t s, uint32_t r) {
    uint16_t f = nz<SZ>(r);
    if (((s ^ d) & (r ^ d)) & MSB<SZ>) f |= FV;
    if (((s & ~d) | (r & ~d) | (s & r)) & MSB<SZ>) f |= FC;
    return f;
}
// Replaces the low SZ bytes of a register.
template <int SZ>
inline void set_low(uint32_t& reg, uint32_t v) {
    reg = (reg & ~MASK<SZ>) | (v & MASK<SZ>);
}
template <int SZ>
inline uint32_t sext(uint32_t v) {
    if constexpr (SZ == 1) return (uint32_t)(int32_t)(int8_t)(uint8_t)v;
    else if constexpr (SZ == 2) return (uint32_t)(int32_t)(int16_t)(uint16_t)v;
    else return v;
}

inline uint32_t get_ccr() {
    uint32_t f = C.flags;
    return ((uint32_t)C.x << 4) | ((f >> 4) & 0x0C) | ((f >> 10) & 2) | (f & 1);
}
inline void set_ccr(uint32_t b) {
    uint32_t lo = (b & 0x1F) | ((b << 4) & 0xC0);
    C.flags = (uint16_t)(lo | ((lo << 2) & 0xFF) << 8);
    C.x = (b >> 4) & 1;
}

// Condition tests on the flag word.
inline bool cond(int cc) {
    uint32_t f = C.flags;
    bool c = f & FC, z = f & FZ, n = f & FN, v = f & FV;
    switch (cc & 15) {
    case 0: return true;
    case 1: return false;
    case 2: return !c && !z;
    case 3: return c || z;
    case 4: return !c;
    case 5: return c;
    case 6: return !z;
    case 7: return z;
    case 8: return !v;
    case 9: return v;
    case 10: return !n;
    case 11: return n;
    case 12: return n == v;
    case 13: return n != v;
    case 14: return !z && n == v;
    default: return z || n != v;
    }
}

// Exception entry with the fetch position where the stacked PC must point.
void exception(uint32_t vector);

void build_dispatch();

}  // namespace m68k
