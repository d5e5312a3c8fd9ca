// The 68000 instruction handlers and the generation of the dispatch table from the
// instruction encodings. Handlers are templates specialised on operation, size and
// addressing mode; only register numbers are taken from the opcode at run time.
#include <climits>

#include "cpu68k/m68k.h"
#include "cpu68k/m68k_internal.h"
#include "cpu68k/m68k_seams.h"

M68kOpHandler m68k_dispatch[65536];
M68kOpHandler m68k_fd1094_saved_cmpi;
M68kOpHandler m68k_fd1094_saved_rte;

namespace m68k {

// Addressing-mode numbers: the eight mode fields, then the five forms of mode 7.
enum : int { DN, AN, AI, PI, PD, DI, IX, AW, AL, PCD, PCX, IMM };

inline uint32_t sx16(uint32_t v) { return (uint32_t)(int32_t)(int16_t)(uint16_t)v; }
inline uint32_t sx8(uint32_t v) { return (uint32_t)(int32_t)(int8_t)(uint8_t)v; }

}  // namespace m68k

using namespace m68k;

// Index part of the two indexed modes: reads the brief extension word.
uint32_t m68k_ea_brief_index() {
    uint32_t w = fetch16();
    uint32_t xr = C.r[w >> 12];
    if (!(w & 0x800)) xr = sx16(xr);
    return sx8(w) + xr;
}

void m68k_flags_nz_byte(uint32_t v) { C.flags = nz<1>(v); }
void m68k_flags_nz_word(uint32_t v) { C.flags = nz<2>(v); }
void m68k_flags_nz_long(uint32_t v) { C.flags = nz<4>(v); }

namespace m68k {

inline uint32_t brief() {
    uint32_t w = fetch16();
    uint32_t xr = C.r[w >> 12];
    if (!(w & 0x800)) xr = sx16(xr);
    return sx8(w) + xr;
}

// Step of (An)+ / -(An) for a size; byte size on A7 moves by 2.
template <int SZ>
inline uint32_t step(uint32_t reg) {
    if constexpr (SZ == 1) return reg == 7 ? 2 : 1;
    else return SZ;
}
// Address of a memory operand; -(An) is decremented here, (An)+ incremented by post().
template <int M, int SZ>
inline uint32_t ea(uint32_t reg) {
    if constexpr (M == AI) {
        return C.a[reg];
    } else if constexpr (M == PI) {
        if constexpr (SZ == 1) {
            if (reg == 7) return C.a[7] + 1 - (uint32_t)m68k_a7_byte_adjust;
        }
        return C.a[reg];
    } else if constexpr (M == PD) {
        C.a[reg] -= step<SZ>(reg);
        if constexpr (SZ == 1) {
            if (reg == 7) return C.a[7] + 1 - (uint32_t)m68k_a7_byte_adjust;
        }
        return C.a[reg];
    } else if constexpr (M == DI) {
        return C.a[reg] + sx16(fetch16());
    } else if constexpr (M == IX) {
        uint32_t base = C.a[reg];
        return base + brief();
    } else if constexpr (M == AW) {
        return sx16(fetch16());
    } else if constexpr (M == AL) {
        return fetch32();
    } else if constexpr (M == PCD) {
        uint32_t base = cur_pc();
        return base + sx16(fetch16());
    } else if constexpr (M == PCX) {
        uint32_t base = cur_pc();
        return base + brief();
    } else {
        return 0;
    }
}
template <int M, int SZ>
inline void post(uint32_t reg) {
    if constexpr (M == PI) C.a[reg] += step<SZ>(reg);
}

// Reads a source operand of size SZ (masked to the size).
template <int M, int SZ>
inline uint32_t src(uint32_t reg) {
    if constexpr (M == DN) {
        return C.d[reg] & MASK<SZ>;
    } else if constexpr (M == AN) {
        return C.a[reg] & MASK<SZ>;
    } else if constexpr (M == IMM) {
        if constexpr (SZ == 4) return fetch32();
        else return fetch16() & MASK<SZ>;
    } else {
        uint32_t a = ea<M, SZ>(reg);
        uint32_t v = rd<SZ>(a);
        post<M, SZ>(reg);
        return v;
    }
}

// Read-modify-write of a destination: f(old) returns the new value and sets flags.
template <int M, int SZ, class F>
inline void rmw(uint32_t reg, F f) {
    if constexpr (M == DN) {
        uint32_t r = f(C.d[reg] & MASK<SZ>);
        set_low<SZ>(C.d[reg], r);
    } else {
        uint32_t a = ea<M, SZ>(reg);
        uint32_t r = f(rd<SZ>(a));
        wr<SZ>(a, r);
        post<M, SZ>(reg);
    }
}

// Write-only destination.
template <int M, int SZ>
inline void dst(uint32_t reg, uint32_t v) {
    if constexpr (M == DN) {
        set_low<SZ>(C.d[reg], v);
    } else if constexpr (M == AN) {
        C.a[reg] = v;
    } else {
        uint32_t a = ea<M, SZ>(reg);
        wr<SZ>(a, v);
        post<M, SZ>(reg);
    }
}

// ---- Arithmetic cores ---------------------------------------------------------------

template <int SZ>
inline uint32_t do_add(uint32_t d, uint32_t s) {
    uint32_t r = (d + s) & MASK<SZ>;
    C.flags = add_flags<SZ>(d, s, r);
    C.x = C.flags & FC;
    return r;
}
template <int SZ>
inline uint32_t do_sub(uint32_t d, uint32_t s) {
    uint32_t r = (d - s) & MASK<SZ>;
    C.flags = sub_flags<SZ>(d, s, r);
    C.x = C.flags & FC;
    return r;
}
template <int SZ>
inline void do_cmp(uint32_t d, uint32_t s) {
    uint32_t r = (d - s) & MASK<SZ>;
    C.flags = sub_flags<SZ>(d, s, r);
}
template <int SZ>
inline uint32_t do_addx(uint32_t d, uint32_t s) {
    uint64_t full = (uint64_t)d + s + C.x;
    uint32_t r = (uint32_t)full & MASK<SZ>;
    uint16_t f = (uint16_t)((r >> (BITS<SZ> - 8)) & 0x80);
    if (((s ^ r) & (d ^ r)) & MSB<SZ>) f |= FV;
    if ((full >> BITS<SZ>) & 1) f |= FC;
    if (r == 0) f |= C.flags & FZ;
    C.flags = f;
    C.x = f & FC;
    return r;
}
template <int SZ>
inline uint32_t do_subx(uint32_t d, uint32_t s) {
    uint64_t full = (uint64_t)d - s - C.x;
    uint32_t r = (uint32_t)full & MASK<SZ>;
    uint16_t f = (uint16_t)((r >> (BITS<SZ> - 8)) & 0x80);
    if (((s ^ d) & (r ^ d)) & MSB<SZ>) f |= FV;
    if ((full >> BITS<SZ>) & 1) f |= FC;
    if (r == 0) f |= C.flags & FZ;
    C.flags = f;
    C.x = f & FC;
    return r;
}
// Decimal addition: the binary sum corrected by 6 per digit that carried or went
// above 9. V is the 68000's: the correction turned bit 7 from 0 to 1.
inline uint32_t do_abcd(uint32_t d, uint32_t s) {
    uint32_t t = d + s + C.x;
    bool c1 = t > 0xFF;
    bool h = (d & 0xF) + (s & 0xF) + C.x > 0xF;
    t &= 0xFF;
    uint32_t r = t;
    if ((t & 0xF) > 9 || h) r += 6;
    bool c = false;
    if (t > 0x99 || c1) {
        r += 0x60;
        c = true;
    }
    uint16_t f = (uint16_t)(r & 0x80);
    if ((~t & r) & 0x80) f |= FV;
    r &= 0xFF;
    if (c) f |= FC;
    if (r == 0) f |= C.flags & FZ;
    C.flags = f;
    C.x = c;
    return r;
}
// Decimal subtraction d - s - X as the 68000 does it: the binary difference corrected
// by 6 per digit that borrowed (only borrows count, so bytes that are not decimal
// digits keep the 68000's results). C is the borrow out of the byte or of the
// correction; V is set when the correction turned bit 7 from 1 to 0.
inline uint32_t do_sbcd(uint32_t d, uint32_t s) {
    uint32_t dd = (d - s - C.x) & 0xFF;
    uint32_t bc = ((~d & s) | (dd & ~d) | (dd & s)) & 0x88;
    uint32_t corf = bc - (bc >> 2);
    uint32_t r = (dd - corf) & 0xFF;
    bool c = ((bc | (~dd & r)) & 0x80) != 0;
    uint16_t f = (uint16_t)(r & 0x80);
    if ((dd & ~r) & 0x80) f |= FV;
    if (c) f |= FC;
    if (r == 0) f |= C.flags & FZ;
    C.flags = f;
    C.x = c;
    return r;
}

// ---- Line 0: immediates, bits, MOVEP ------------------------------------------------

enum : int { OP_OR, OP_AND, OP_SUB, OP_ADD, OP_EOR, OP_CMP };

template <int OP, int SZ>
inline uint32_t alu(uint32_t d, uint32_t s) {
    if constexpr (OP == OP_OR) {
        uint32_t r = d | s;
        C.flags = nz<SZ>(r);
        return r;
    } else if constexpr (OP == OP_AND) {
        uint32_t r = d & s;
        C.flags = nz<SZ>(r);
        return r;
    } else if constexpr (OP == OP_EOR) {
        uint32_t r = d ^ s;
        C.flags = nz<SZ>(r);
        return r;
    } else if constexpr (OP == OP_ADD) {
        return do_add<SZ>(d, s);
    } else {
        return do_sub<SZ>(d, s);
    }
}

template <int OP, int SZ, int M>
void op_imm(uint32_t op) {
    uint32_t imm = src<IMM, SZ>(0);
    uint32_t reg = op & 7;
    if constexpr (OP == OP_CMP) {
        uint32_t v = src<M, SZ>(reg);
        do_cmp<SZ>(v, imm);
    } else {
        rmw<M, SZ>(reg, [imm](uint32_t v) { return alu<OP, SZ>(v, imm); });
    }
}

template <int OP>
void op_imm_ccr(uint32_t) {
    uint32_t imm = fetch16() & 0xFF;
    uint32_t ccr = get_ccr();
    if constexpr (OP == OP_OR) ccr |= imm;
    else if constexpr (OP == OP_AND) ccr &= imm;
    else ccr ^= imm;
    set_ccr(ccr & 0x1F);
}
template <int OP>
void op_imm_sr(uint32_t) {
    uint32_t imm = fetch16();
    uint32_t sr = m68k_get_sr();
    if constexpr (OP == OP_OR) sr |= imm;
    else if constexpr (OP == OP_AND) sr &= imm;
    else sr ^= imm;
    m68k_set_sr(sr);
}

// Bit operations: B 0 BTST, 1 BCHG, 2 BCLR, 3 BSET. DYN: bit number from Dn.
template <int B, bool DYN, int M>
void op_bit(uint32_t op) {
    uint32_t num = DYN ? C.d[(op >> 9) & 7] : fetch16();
    uint32_t reg = op & 7;
    if constexpr (M == DN) {
        uint32_t mask = 1u << (num & 31);
        uint32_t& d = C.d[reg];
        C.flags = (uint16_t)((C.flags & ~FZ) | ((d & mask) ? 0 : FZ));
        if constexpr (B == 1) d ^= mask;
        else if constexpr (B == 2) d &= ~mask;
        else if constexpr (B == 3) d |= mask;
    } else if constexpr (M == IMM) {
        uint32_t v = fetch16() & 0xFF;
        uint32_t mask = 1u << (num & 7);
        C.flags = (uint16_t)((C.flags & ~FZ) | ((v & mask) ? 0 : FZ));
    } else {
        uint32_t mask = 1u << (num & 7);
        uint32_t a = ea<M, 1>(reg);
        uint32_t v = rd8(a);
        C.flags = (uint16_t)((C.flags & ~FZ) | ((v & mask) ? 0 : FZ));
        if constexpr (B != 0) {
            if constexpr (B == 1) v ^= mask;
            else if constexpr (B == 2) v &= ~mask;
            else v |= mask;
            wr8(a, v);
        }
        post<M, 1>(reg);
    }
}

// MOVEP: K 0 .W mem->reg, 1 .L mem->reg, 2 .W reg->mem, 3 .L reg->mem.
template <int K>
void op_movep(uint32_t op) {
    uint32_t a = C.a[op & 7] + sx16(fetch16());
    uint32_t& d = C.d[(op >> 9) & 7];
    if constexpr (K == 0) {
        uint32_t hi = rd8(a);
        uint32_t lo = rd8(a + 2);
        d = (d & 0xFFFF0000u) | (hi << 8) | lo;
    } else if constexpr (K == 1) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < 4; i++) v = (v << 8) | rd8(a + 2 * i);
        d = v;
    } else if constexpr (K == 2) {
        wr8(a, d >> 8);
        wr8(a + 2, d);
    } else {
        for (uint32_t i = 0; i < 4; i++) wr8(a + 2 * i, d >> (24 - 8 * i));
    }
}

// ---- Lines 1-3: MOVE / MOVEA --------------------------------------------------------

template <int SZ, int MD, int MS>
void op_move(uint32_t op) {
    uint32_t v = src<MS, SZ>(op & 7);
    uint32_t dreg = (op >> 9) & 7;
    if constexpr (MD == AN) {
        C.a[dreg] = sext<SZ>(v);
    } else {
        dst<MD, SZ>(dreg, v);
        C.flags = nz<SZ>(v);
    }
}

// ---- Line 4 -------------------------------------------------------------------------

template <int SZ, int M>
void op_negx(uint32_t op) {
    rmw<M, SZ>(op & 7, [](uint32_t v) { return do_subx<SZ>(0, v); });
}
template <int SZ, int M>
void op_neg(uint32_t op) {
    rmw<M, SZ>(op & 7, [](uint32_t v) { return do_sub<SZ>(0, v); });
}
template <int SZ, int M>
void op_not(uint32_t op) {
    rmw<M, SZ>(op & 7, [](uint32_t v) {
        uint32_t r = ~v & MASK<SZ>;
        C.flags = nz<SZ>(r);
        return r;
    });
}
template <int SZ, int M>
void op_clr(uint32_t op) {
    dst<M, SZ>(op & 7, 0);
    C.flags = FZ;
}
template <int SZ, int M>
void op_tst(uint32_t op) {
    C.flags = nz<SZ>(src<M, SZ>(op & 7));
}
template <int M>
void op_tas(uint32_t op) {
    rmw<M, 1>(op & 7, [](uint32_t v) {
        C.flags = nz<1>(v);
        return v | 0x80;
    });
}
template <int M>
void op_nbcd(uint32_t op) {
    rmw<M, 1>(op & 7, [](uint32_t v) { return do_sbcd(0, v); });
}
template <int M>
void op_move_from_sr(uint32_t op) {
    dst<M, 2>(op & 7, m68k_get_sr());
}
template <int M>
void op_move_from_ccr(uint32_t op) {
    dst<M, 1>(op & 7, get_ccr());
}
template <int M>
void op_move_to_ccr(uint32_t op) {
    set_ccr(src<M, 2>(op & 7) & 0x1F);
}
template <int M>
void op_move_to_sr(uint32_t op) {
    m68k_set_sr(src<M, 2>(op & 7));
}
template <int M>
void op_chk(uint32_t op) {
    int32_t bound = (int16_t)(uint16_t)src<M, 2>(op & 7);
    int32_t v = (int16_t)(uint16_t)C.d[(op >> 9) & 7];
    if (v < 0) {
        C.flags = FN;
        exception(6);
    } else if (v > bound) {
        C.flags = 0;
        exception(6);
    } else {
        C.flags = 0;
    }
}
template <int M>
void op_lea(uint32_t op) {
    C.a[(op >> 9) & 7] = ea<M, 4>(op & 7);
}
template <int M>
void op_pea(uint32_t op) {
    uint32_t a = ea<M, 4>(op & 7);
    C.a[7] -= 4;
    wr32(C.a[7], a);
}
void op_swap(uint32_t op) {
    uint32_t& d = C.d[op & 7];
    d = (d >> 16) | (d << 16);
    C.flags = nz<4>(d);
}
void op_ext_w(uint32_t op) {
    uint32_t& d = C.d[op & 7];
    set_low<2>(d, sx8(d));
    C.flags = nz<2>(d);
}
void op_ext_l(uint32_t op) {
    uint32_t& d = C.d[op & 7];
    d = sx16(d);
    C.flags = nz<4>(d);
}

template <int SZ, int M>
void op_movem_to_mem(uint32_t op) {
    uint32_t mask = fetch16();
    uint32_t reg = op & 7;
    if constexpr (M == PD) {
        uint32_t a = C.a[reg];
        uint32_t orig = a;
        for (int i = 0; i < 16; i++) {
            if (!(mask & (1u << i))) continue;
            uint32_t r = 15 - i;  // A7 first, D0 last
            uint32_t v = (r == 8 + reg) ? orig : C.r[r];
            a -= SZ;
            wr<SZ>(a, v);
        }
        C.a[reg] = a;
    } else {
        uint32_t a = ea<M, SZ>(reg);
        for (int i = 0; i < 16; i++) {
            if (!(mask & (1u << i))) continue;
            wr<SZ>(a, C.r[i]);
            a += SZ;
        }
    }
}
template <int SZ, int M>
void op_movem_to_reg(uint32_t op) {
    uint32_t mask = fetch16();
    uint32_t reg = op & 7;
    uint32_t a = (M == PI) ? C.a[reg] : ea<M, SZ>(reg);
    for (int i = 0; i < 16; i++) {
        if (!(mask & (1u << i))) continue;
        C.r[i] = sext<SZ>(rd<SZ>(a));
        a += SZ;
    }
    if constexpr (M == PI) C.a[reg] = a;
}

void op_trap(uint32_t op) { exception(32 + (op & 15)); }
void op_link(uint32_t op) {
    uint32_t reg = op & 7;
    uint32_t disp = sx16(fetch16());
    C.a[7] -= 4;
    wr32(C.a[7], C.a[reg]);
    C.a[reg] = C.a[7];
    C.a[7] += disp;
}
void op_unlk(uint32_t op) {
    uint32_t reg = op & 7;
    uint32_t v = rd32(C.a[reg]);
    C.a[7] = C.a[reg] + 4;
    C.a[reg] = v;
}
void op_move_to_usp(uint32_t op) {
    if (C.status & M68K_STATUS_S) C.inactive_sp = C.a[op & 7];
    else C.a[7] = C.a[op & 7];
}
void op_move_from_usp(uint32_t op) {
    C.a[op & 7] = (C.status & M68K_STATUS_S) ? C.inactive_sp : C.a[7];
}
void op_nop(uint32_t) {}
void op_rts(uint32_t) {
    uint32_t target = rd32(C.a[7]);
    C.a[7] += 4;
    jump_to(target);
}
void op_rtr(uint32_t) {
    uint32_t ccr = rd16(C.a[7]);
    C.a[7] += 2;
    set_ccr(ccr & 0x1F);
    uint32_t target = rd32(C.a[7]);
    C.a[7] += 4;
    jump_to(target);
}
template <int M>
void op_jmp(uint32_t op) {
    jump_to(ea<M, 4>(op & 7));
}
template <int M>
void op_jsr(uint32_t op) {
    uint32_t target = ea<M, 4>(op & 7);
    uint32_t ret = cur_pc();
    C.a[7] -= 4;
    wr32(C.a[7], ret);
    jump_to(target);
}

// ---- Lines 5-7 ----------------------------------------------------------------------

template <bool SUB, int SZ, int M>
void op_quick(uint32_t op) {
    uint32_t q = (((op >> 9) - 1) & 7) + 1;
    uint32_t reg = op & 7;
    if constexpr (M == AN) {
        if constexpr (SUB) C.a[reg] -= q;
        else C.a[reg] += q;
    } else {
        rmw<M, SZ>(reg, [q](uint32_t v) { return SUB ? do_sub<SZ>(v, q) : do_add<SZ>(v, q); });
    }
}
template <int M>
void op_scc(uint32_t op) {
    dst<M, 1>(op & 7, cond((op >> 8) & 15) ? 0xFF : 0x00);
}

// A taken relative branch: moves the fetch position directly while the target stays in
// the bank of the branch's base, otherwise re-derives it through the fetch-base table.
inline void branch_rel(const uint8_t* base, uint32_t disp) {
    uint32_t from = C.pc + (uint32_t)(base - C.pc_sync);
    uint32_t to = from + disp;
    if (((from ^ to) & 0xFFFF0000u) == 0) {
        C.fetch = base + (int32_t)disp;
    } else {
        jump_to(to);
    }
}

void op_dbcc(uint32_t op) {
    const uint8_t* base = C.fetch;
    uint32_t disp = sx16(fetch16());
    if (cond((op >> 8) & 15)) return;
    uint32_t& d = C.d[op & 7];
    uint32_t w = (d - 1) & 0xFFFF;
    d = (d & 0xFFFF0000u) | w;
    if (w != 0xFFFF) branch_rel(base, disp);
}
template <int KIND>  // 0 BRA, 1 BSR, 2 Bcc
void op_branch(uint32_t op) {
    const uint8_t* base = C.fetch;
    uint32_t disp = sx8(op);
    bool word = (op & 0xFF) == 0;
    if (word) disp = sx16(fetch16());
    if constexpr (KIND == 2) {
        if (!cond((op >> 8) & 15)) return;
    }
    if constexpr (KIND == 1) {
        C.a[7] -= 4;
        wr32(C.a[7], cur_pc());
    }
    branch_rel(base, disp);
}
void op_moveq(uint32_t op) {
    uint32_t v = sx8(op);
    C.d[(op >> 9) & 7] = v;
    C.flags = nz<4>(v);
}

// ---- Lines 8, 9, B, C, D ------------------------------------------------------------

// <op> ea,Dx for OR, AND, SUB, ADD, CMP.
template <int OP, int SZ, int M>
void op_ea_to_d(uint32_t op) {
    uint32_t s = src<M, SZ>(op & 7);
    uint32_t& d = C.d[(op >> 9) & 7];
    if constexpr (OP == OP_CMP) {
        do_cmp<SZ>(d & MASK<SZ>, s);
    } else {
        set_low<SZ>(d, alu<OP, SZ>(d & MASK<SZ>, s));
    }
}
// <op> Dx,ea for OR, AND, SUB, ADD, EOR.
template <int OP, int SZ, int M>
void op_d_to_ea(uint32_t op) {
    uint32_t s = C.d[(op >> 9) & 7] & MASK<SZ>;
    rmw<M, SZ>(op & 7, [s](uint32_t v) { return alu<OP, SZ>(v, s); });
}
template <bool SUB, int SZ, int M>
void op_adda(uint32_t op) {
    uint32_t s = sext<SZ>(src<M, SZ>(op & 7));
    uint32_t& a = C.a[(op >> 9) & 7];
    if constexpr (SUB) a -= s;
    else a += s;
}
template <int SZ, int M>
void op_cmpa(uint32_t op) {
    uint32_t s = sext<SZ>(src<M, SZ>(op & 7));
    do_cmp<4>(C.a[(op >> 9) & 7], s);
}
// ADDX/SUBX/ABCD/SBCD: K 0 ADDX, 1 SUBX, 2 ABCD, 3 SBCD; MEM: -(Ay),-(Ax).
template <int K, int SZ>
inline uint32_t xop(uint32_t d, uint32_t s) {
    if constexpr (K == 0) return do_addx<SZ>(d, s);
    else if constexpr (K == 1) return do_subx<SZ>(d, s);
    else if constexpr (K == 2) return do_abcd(d, s);
    else return do_sbcd(d, s);
}
template <int K, int SZ, bool MEM>
void op_xop(uint32_t op) {
    uint32_t ry = op & 7, rx = (op >> 9) & 7;
    if constexpr (!MEM) {
        uint32_t r = xop<K, SZ>(C.d[rx] & MASK<SZ>, C.d[ry] & MASK<SZ>);
        set_low<SZ>(C.d[rx], r);
    } else {
        uint32_t as = ea<PD, SZ>(ry);
        uint32_t s = rd<SZ>(as);
        uint32_t ad = ea<PD, SZ>(rx);
        uint32_t d = rd<SZ>(ad);
        wr<SZ>(ad, xop<K, SZ>(d, s));
    }
}
template <int SZ>
void op_cmpm(uint32_t op) {
    uint32_t ry = op & 7, rx = (op >> 9) & 7;
    uint32_t s = rd<SZ>(ea<PI, SZ>(ry));
    post<PI, SZ>(ry);
    uint32_t d = rd<SZ>(ea<PI, SZ>(rx));
    post<PI, SZ>(rx);
    do_cmp<SZ>(d, s);
}
template <bool SIGNED, int M>
void op_mul(uint32_t op) {
    uint32_t s = src<M, 2>(op & 7);
    uint32_t& d = C.d[(op >> 9) & 7];
    uint32_t r;
    if constexpr (SIGNED) r = (uint32_t)((int32_t)(int16_t)(uint16_t)s * (int32_t)(int16_t)(uint16_t)d);
    else r = (s & 0xFFFF) * (d & 0xFFFF);
    d = r;
    C.flags = nz<4>(r);
}
template <bool SIGNED, int M>
void op_div(uint32_t op) {
    uint32_t s = src<M, 2>(op & 7);
    uint32_t& d = C.d[(op >> 9) & 7];
    if (s == 0) {
        exception(5);
        return;
    }
    if constexpr (!SIGNED) {
        uint32_t q = d / s, r = d % s;
        if (q > 0xFFFF) {
            C.flags = FV;
            return;
        }
        d = (r << 16) | q;
        C.flags = nz<2>(q);
    } else {
        int32_t dv = (int32_t)d;
        int32_t sv = (int16_t)(uint16_t)s;
        if (dv == INT32_MIN && sv == -1) {
            C.flags = FV;
            return;
        }
        int32_t q = dv / sv, r = dv % sv;
        if (q < -32768 || q > 32767) {
            C.flags = FV;
            return;
        }
        d = (((uint32_t)r & 0xFFFF) << 16) | ((uint32_t)q & 0xFFFF);
        C.flags = nz<2>((uint32_t)q);
    }
}
template <int K>  // 0 Dx,Dy; 1 Ax,Ay; 2 Dx,Ay
void op_exg(uint32_t op) {
    uint32_t rx = (op >> 9) & 7, ry = op & 7;
    uint32_t& a = K == 1 ? C.a[rx] : C.d[rx];
    uint32_t& b = K == 0 ? C.d[ry] : C.a[ry];
    uint32_t t = a;
    a = b;
    b = t;
}

// ---- Line E: shifts and rotates -----------------------------------------------------
// T: 0 AS, 1 LS, 2 ROX, 3 RO. LEFT: direction.

template <int T, bool LEFT, int SZ>
inline uint32_t shift(uint32_t v, uint32_t cnt) {
    constexpr uint32_t w = BITS<SZ>;
    v &= MASK<SZ>;
    uint32_t r = v;
    uint16_t f = 0;
    if constexpr (T == 2) {
        uint32_t n = cnt % (w + 1);
        uint32_t x = C.x;
        if (n != 0) {
            uint64_t comb = ((uint64_t)x << w) | v;
            uint64_t m = (1ull << (w + 1)) - 1;
            if constexpr (LEFT) comb = ((comb << n) | (comb >> (w + 1 - n))) & m;
            else comb = ((comb >> n) | (comb << (w + 1 - n))) & m;
            r = (uint32_t)comb & MASK<SZ>;
            x = (uint32_t)(comb >> w) & 1;
            C.x = (uint8_t)x;
        }
        if (x) f |= FC;
    } else if (cnt == 0) {
        // operand unchanged, C = V = 0, X kept
    } else if constexpr (T == 3) {
        uint32_t n = cnt % w;
        if (n) {
            if constexpr (LEFT) r = ((v << n) | (v >> (w - n))) & MASK<SZ>;
            else r = ((v >> n) | (v << (w - n))) & MASK<SZ>;
        }
        if constexpr (LEFT) f |= (r & 1) ? FC : 0;
        else f |= (r & MSB<SZ>) ? FC : 0;
    } else if constexpr (LEFT) {
        uint32_t c;
        if (cnt < w) {
            r = (v << cnt) & MASK<SZ>;
            c = (v >> (w - cnt)) & 1;
            if constexpr (T == 0) {
                uint32_t top = v >> (w - cnt - 1);
                uint32_t ones = (cnt + 1 >= 32) ? 0xFFFFFFFFu : ((1u << (cnt + 1)) - 1);
                if (top != 0 && top != ones) f |= FV;
            }
        } else {
            r = 0;
            c = (cnt == w) ? (v & 1) : 0;
            if constexpr (T == 0) {
                if (v != 0) f |= FV;
            }
        }
        if (c) f |= FC;
        C.x = (uint8_t)c;
    } else {
        uint32_t c;
        if constexpr (T == 0) {
            bool neg = (v & MSB<SZ>) != 0;
            if (cnt < w) {
                r = (uint32_t)(((int64_t)(int32_t)sext<SZ>(v)) >> cnt) & MASK<SZ>;
                c = (v >> (cnt - 1)) & 1;
            } else {
                r = neg ? MASK<SZ> : 0;
                c = neg;
            }
        } else {
            if (cnt < w) {
                r = v >> cnt;
                c = (v >> (cnt - 1)) & 1;
            } else {
                r = 0;
                c = (cnt == w) ? ((v >> (w - 1)) & 1) : 0;
            }
        }
        if (c) f |= FC;
        C.x = (uint8_t)c;
    }
    C.flags = (uint16_t)(f | nz<SZ>(r));
    return r;
}

template <int T, bool LEFT, int SZ, bool REG>
void op_shift_reg(uint32_t op) {
    uint32_t cnt = REG ? (C.d[(op >> 9) & 7] & 63) : ((((op >> 9) - 1) & 7) + 1);
    uint32_t& d = C.d[op & 7];
    set_low<SZ>(d, shift<T, LEFT, SZ>(d, cnt));
}
template <int T, bool LEFT, int M>
void op_shift_mem(uint32_t op) {
    rmw<M, 2>(op & 7, [](uint32_t v) { return shift<T, LEFT, 2>(v, 1); });
}

}  // namespace m68k

// ---- Exceptions and control opcodes with names of their own -------------------------

void m68k_op_illegal(uint32_t opcode) {
    C.fetch -= 2;
    commit_pc();
    C.instr_total = opcode;
    mon_unknown_opcode();
}
void m68k_op_line_a(uint32_t) {
    C.fetch -= 2;
    exception(10);
}
void m68k_op_line_f(uint32_t) {
    C.fetch -= 2;
    // Fell off the end of a fetch region onto its 0xFFFF padding: continue where the
    // fetch-base table says this PC lives instead of taking the exception.
    uint32_t pc = cur_pc();
    const uint8_t* expect = m68k_fetch_base[(pc >> 16) & 0xFF] + (pc & 0xFFFF);
    if (expect != C.fetch) {
        jump_to(pc);
        uint16_t op;
        std::memcpy(&op, C.fetch, 2);
        C.fetch += 2;
        m68k_dispatch[op](op);
        return;
    }
    exception(11);
}
static void op_illegal_insn(uint32_t) {
    C.fetch -= 2;
    exception(4);
}
void m68k_op_trapv(uint32_t) {
    if (C.flags & FV) exception(7);
}
void m68k_op_stop(uint32_t) {
    uint32_t imm = fetch16();
    if (!C.stopped) {
        m68k_set_sr(imm);
        C.stopped = 1;
    }
    if (C.int_taken) {
        C.int_taken = 0;
        C.stopped = 0;
        return;  // continue after the immediate
    }
    C.fetch -= 4;  // execute STOP again
}
void m68k_op_rte(uint32_t) {
    uint32_t sr = rd16(C.a[7]);
    C.a[7] += 2;
    m68k_sync_word ^= 1;
    uint32_t target = rd32(C.a[7]);
    C.a[7] += 4;
    jump_to(target);
    m68k_set_sr(sr);
    if (board16_rte_ack && !C.stopped) C.int_taken = 0;
}
void m68k_op_reset(uint32_t) { emu_reset_other_cpus(); }
void m68k_op_yield_ge(uint32_t) {
    bool n = C.flags & FN, v = C.flags & FV;
    if (n == v) C.remaining_pairs = 1;
}
void m68k_op_wait_signal(uint32_t) {
    if (m68k_sync_word & 2) {
        m68k_sync_word &= ~2u;
        return;
    }
    C.fetch -= 2;
}
void m68k_op_signal(uint32_t) { m68k_sync_word |= 2; }

void m68k_fd1094_notify(uint32_t value) {
    C.fetch = fd1094_pc_change_hook((int32_t)value, const_cast<uint8_t*>(C.fetch));
}
void m68k_fd1094_cmpi_hook(uint32_t opcode) {
    uint32_t imm;
    {
        uint16_t w[2];
        std::memcpy(w, C.fetch, 4);
        imm = ((uint32_t)w[0] << 16) | w[1];
    }
    m68k_fd1094_saved_cmpi(opcode);
    if ((imm & 0xFFFF) == 0xFFFF) m68k_fd1094_notify(imm >> 16);
}
void m68k_fd1094_rte_hook(uint32_t opcode) {
    m68k_fd1094_notify(0x300);
    m68k_fd1094_saved_rte(opcode);
}

// ---- Building the dispatch table ----------------------------------------------------

namespace m68k {
namespace {

using H = M68kOpHandler;

// Handler tables over the twelve modes, for one template.
#define M12(fn, ...)                                                                       \
    {fn<__VA_ARGS__ 0>, fn<__VA_ARGS__ 1>, fn<__VA_ARGS__ 2>,  fn<__VA_ARGS__ 3>,          \
     fn<__VA_ARGS__ 4>, fn<__VA_ARGS__ 5>, fn<__VA_ARGS__ 6>,  fn<__VA_ARGS__ 7>,          \
     fn<__VA_ARGS__ 8>, fn<__VA_ARGS__ 9>, fn<__VA_ARGS__ 10>, fn<__VA_ARGS__ 11>}
#define M12x3(fn, ...) \
    {M12(fn, __VA_ARGS__ 1, ), M12(fn, __VA_ARGS__ 2, ), M12(fn, __VA_ARGS__ 4, )}

// Mode number of an effective-address field, -1 for the unassigned mode-7 forms.
int mode_of(uint32_t op) {
    int m = (op >> 3) & 7, r = op & 7;
    if (m < 7) return m;
    return r <= 4 ? 7 + r : -1;
}
int dst_mode_of(uint32_t op) { return mode_of(((op >> 9) & 7) | ((op >> 3) & 0x38)); }

constexpr uint32_t bit(int m) { return 1u << m; }
constexpr uint32_t ALL = 0xFFF;
constexpr uint32_t DATA = ALL & ~bit(AN);
constexpr uint32_t MEMALT = bit(AI) | bit(PI) | bit(PD) | bit(DI) | bit(IX) | bit(AW) | bit(AL);
constexpr uint32_t DATAALT = MEMALT | bit(DN);
constexpr uint32_t CONTROL = bit(AI) | bit(DI) | bit(IX) | bit(AW) | bit(AL) | bit(PCD) | bit(PCX);
inline bool in(int m, uint32_t set) { return m >= 0 && (set & bit(m)); }
inline int size_idx(uint32_t f) { return (int)f; }  // 0 byte, 1 word, 2 long

H decode_line0(uint32_t op) {
    int m = mode_of(op);
    uint32_t sz = (op >> 6) & 3;
    if (op & 0x100) {
        int b = (int)sz;
        if (((op >> 3) & 7) == 1) {
            static const H movep[4] = {op_movep<0>, op_movep<1>, op_movep<2>, op_movep<3>};
            return movep[b];
        }
        static const H dyn[4][12] = {M12(op_bit, 0, true, ), M12(op_bit, 1, true, ),
                                     M12(op_bit, 2, true, ), M12(op_bit, 3, true, )};
        if (b == 0 ? in(m, DATA) : in(m, DATAALT)) return dyn[b][m];
        return nullptr;
    }
    uint32_t kind = (op >> 9) & 7;
    if (kind == 4) {
        int b = (int)sz;
        static const H st[4][12] = {M12(op_bit, 0, false, ), M12(op_bit, 1, false, ),
                                    M12(op_bit, 2, false, ), M12(op_bit, 3, false, )};
        if (b == 0 ? in(m, DATA) : in(m, DATAALT)) return st[b][m];
        return nullptr;
    }
    if (kind == 7) return nullptr;
    int opn = kind == 0 ? OP_OR : kind == 1 ? OP_AND : kind == 2 ? OP_SUB : kind == 3 ? OP_ADD
            : kind == 5 ? OP_EOR : OP_CMP;
    if (op == 0x003C || op == 0x023C || op == 0x0A3C) {
        return opn == OP_OR ? op_imm_ccr<OP_OR> : opn == OP_AND ? op_imm_ccr<OP_AND> : op_imm_ccr<OP_EOR>;
    }
    if (op == 0x007C || op == 0x027C || op == 0x0A7C) {
        return opn == OP_OR ? op_imm_sr<OP_OR> : opn == OP_AND ? op_imm_sr<OP_AND> : op_imm_sr<OP_EOR>;
    }
    if (sz == 3 || !in(m, DATAALT)) return nullptr;
    static const H t[6][3][12] = {M12x3(op_imm, OP_OR, ), M12x3(op_imm, OP_AND, ),
                                  M12x3(op_imm, OP_SUB, ), M12x3(op_imm, OP_ADD, ),
                                  M12x3(op_imm, OP_EOR, ), M12x3(op_imm, OP_CMP, )};
    return t[opn][size_idx(sz)][m];
}

H decode_move(uint32_t op) {
    uint32_t line = op >> 12;
    int ms = mode_of(op), md = dst_mode_of(op);
    if (ms < 0 || md < 0 || md > AL) return nullptr;
    if (line == 1 && md == AN) return nullptr;
    // [dst mode 0..8][src mode]
    static const H b[9][12] = {M12(op_move, 1, 0, ), M12(op_move, 1, 1, ), M12(op_move, 1, 2, ),
                               M12(op_move, 1, 3, ), M12(op_move, 1, 4, ), M12(op_move, 1, 5, ),
                               M12(op_move, 1, 6, ), M12(op_move, 1, 7, ), M12(op_move, 1, 8, )};
    static const H w[9][12] = {M12(op_move, 2, 0, ), M12(op_move, 2, 1, ), M12(op_move, 2, 2, ),
                               M12(op_move, 2, 3, ), M12(op_move, 2, 4, ), M12(op_move, 2, 5, ),
                               M12(op_move, 2, 6, ), M12(op_move, 2, 7, ), M12(op_move, 2, 8, )};
    static const H l[9][12] = {M12(op_move, 4, 0, ), M12(op_move, 4, 1, ), M12(op_move, 4, 2, ),
                               M12(op_move, 4, 3, ), M12(op_move, 4, 4, ), M12(op_move, 4, 5, ),
                               M12(op_move, 4, 6, ), M12(op_move, 4, 7, ), M12(op_move, 4, 8, )};
    if (line == 1) return b[md][ms];
    if (line == 3) return w[md][ms];
    return l[md][ms];
}

H decode_line4(uint32_t op) {
    int m = mode_of(op);
    uint32_t sz = (op >> 6) & 3;
    static const H negx[3][12] = M12x3(op_negx, );
    static const H clr[3][12] = M12x3(op_clr, );
    static const H neg[3][12] = M12x3(op_neg, );
    static const H notx[3][12] = M12x3(op_not, );
    static const H tst[3][12] = M12x3(op_tst, );
    static const H chk[12] = M12(op_chk, );
    static const H lea[12] = M12(op_lea, );
    static const H pea[12] = M12(op_pea, );
    static const H jsr[12] = M12(op_jsr, );
    static const H jmp[12] = M12(op_jmp, );
    static const H tas[12] = M12(op_tas, );
    static const H nbcd[12] = M12(op_nbcd, );
    static const H fsr[12] = M12(op_move_from_sr, );
    static const H fccr[12] = M12(op_move_from_ccr, );
    static const H tccr[12] = M12(op_move_to_ccr, );
    static const H tsr[12] = M12(op_move_to_sr, );
    static const H mm_w_out[12] = M12(op_movem_to_mem, 2, );
    static const H mm_l_out[12] = M12(op_movem_to_mem, 4, );
    static const H mm_w_in[12] = M12(op_movem_to_reg, 2, );
    static const H mm_l_in[12] = M12(op_movem_to_reg, 4, );

    if (op & 0x100) {
        if (((op >> 6) & 7) == 6) return in(m, DATA) ? chk[m] : nullptr;  // CHK.W
        if (((op >> 6) & 7) == 7) return in(m, CONTROL) ? lea[m] : nullptr;
        return nullptr;
    }
    switch ((op >> 8) & 0xF) {
    case 0x0:
        if (sz == 3) return in(m, DATAALT) ? fsr[m] : nullptr;
        return in(m, DATAALT) ? negx[sz][m] : nullptr;
    case 0x2:
        if (sz == 3) return in(m, DATAALT) ? fccr[m] : nullptr;
        return in(m, DATAALT) ? clr[sz][m] : nullptr;
    case 0x4:
        if (sz == 3) return in(m, DATA) ? tccr[m] : nullptr;
        return in(m, DATAALT) ? neg[sz][m] : nullptr;
    case 0x6:
        if (sz == 3) return in(m, DATA) ? tsr[m] : nullptr;
        return in(m, DATAALT) ? notx[sz][m] : nullptr;
    case 0x8:
        if (sz == 0) return in(m, DATAALT) ? nbcd[m] : nullptr;
        if (sz == 1) {
            if (m == DN) return op_swap;
            return in(m, CONTROL) ? pea[m] : nullptr;
        }
        if (m == DN) return sz == 2 ? op_ext_w : op_ext_l;
        if (in(m, CONTROL & ~(bit(PCD) | bit(PCX))) || m == PD)
            return sz == 2 ? mm_w_out[m] : mm_l_out[m];
        return nullptr;
    case 0xA:
        if (op == 0x4AFC) return op_illegal_insn;
        if (sz == 3) return in(m, DATAALT) ? tas[m] : nullptr;
        return in(m, DATAALT) ? tst[sz][m] : nullptr;
    case 0xC:
        if (sz >= 2 && (in(m, CONTROL) || m == PI)) return sz == 2 ? mm_w_in[m] : mm_l_in[m];
        return nullptr;
    case 0xE:
        if (sz == 1) {
            switch ((op >> 3) & 7) {
            case 0:
            case 1: return op_trap;
            case 2: return op_link;
            case 3: return op_unlk;
            case 4: return op_move_to_usp;
            case 5: return op_move_from_usp;
            default:
                switch (op) {
                case 0x4E70: return m68k_op_reset;
                case 0x4E71: return op_nop;
                case 0x4E72: return m68k_op_stop;
                case 0x4E73: return m68k_op_rte;
                case 0x4E74: return m68k_op_yield_ge;
                case 0x4E75: return op_rts;
                case 0x4E76: return m68k_op_wait_signal;
                case 0x4E77: return op_rtr;
                case 0x4E78: return m68k_op_signal;
                default: return nullptr;
                }
            }
        }
        if (sz == 2) return in(m, CONTROL) ? jsr[m] : nullptr;
        if (sz == 3) return in(m, CONTROL) ? jmp[m] : nullptr;
        return nullptr;
    default: return nullptr;
    }
}

H decode_line5(uint32_t op) {
    int m = mode_of(op);
    uint32_t sz = (op >> 6) & 3;
    if (sz == 3) {
        if (m == AN) {
            if (((op >> 8) & 15) == 0) return nullptr;  // DBT has no handler
            return op_dbcc;
        }
        static const H scc[12] = M12(op_scc, );
        return in(m, DATAALT) ? scc[m] : nullptr;
    }
    static const H addq[3][12] = M12x3(op_quick, false, );
    static const H subq[3][12] = M12x3(op_quick, true, );
    bool ok = in(m, DATAALT) || (m == AN && sz != 0);
    if (!ok) return nullptr;
    return (op & 0x100) ? subq[sz][m] : addq[sz][m];
}

H decode_line6(uint32_t op) {
    uint32_t cc = (op >> 8) & 15;
    return cc == 0 ? op_branch<0> : cc == 1 ? op_branch<1> : op_branch<2>;
}

// Lines 8, 9, B, C, D share a layout: opmode 0-2 ea,Dx; 3 and 7 the word/long
// specials; 4-6 Dx,ea with the register forms in modes 0 and 1.
H decode_arith(uint32_t op) {
    uint32_t line = op >> 12;
    int m = mode_of(op);
    uint32_t opmode = (op >> 6) & 7;
    uint32_t rm = (op >> 3) & 7;
    static const H or_ea[3][12] = M12x3(op_ea_to_d, OP_OR, );
    static const H and_ea[3][12] = M12x3(op_ea_to_d, OP_AND, );
    static const H sub_ea[3][12] = M12x3(op_ea_to_d, OP_SUB, );
    static const H add_ea[3][12] = M12x3(op_ea_to_d, OP_ADD, );
    static const H cmp_ea[3][12] = M12x3(op_ea_to_d, OP_CMP, );
    static const H or_d[3][12] = M12x3(op_d_to_ea, OP_OR, );
    static const H and_d[3][12] = M12x3(op_d_to_ea, OP_AND, );
    static const H sub_d[3][12] = M12x3(op_d_to_ea, OP_SUB, );
    static const H add_d[3][12] = M12x3(op_d_to_ea, OP_ADD, );
    static const H eor_d[3][12] = M12x3(op_d_to_ea, OP_EOR, );
    static const H suba[2][12] = {M12(op_adda, true, 2, ), M12(op_adda, true, 4, )};
    static const H adda[2][12] = {M12(op_adda, false, 2, ), M12(op_adda, false, 4, )};
    static const H cmpa[2][12] = {M12(op_cmpa, 2, ), M12(op_cmpa, 4, )};
    static const H divu[12] = M12(op_div, false, );
    static const H divs[12] = M12(op_div, true, );
    static const H mulu[12] = M12(op_mul, false, );
    static const H muls[12] = M12(op_mul, true, );

    if (m < 0) return nullptr;
    if (opmode <= 2) {
        uint32_t s = opmode;
        bool an_ok = s != 0 && (line == 0x9 || line == 0xD || line == 0xB);
        if (m == AN && !an_ok) return nullptr;
        switch (line) {
        case 0x8: return or_ea[s][m];
        case 0xC: return and_ea[s][m];
        case 0x9: return sub_ea[s][m];
        case 0xD: return add_ea[s][m];
        default: return cmp_ea[s][m];
        }
    }
    if (opmode == 3 || opmode == 7) {
        int wi = opmode == 3 ? 0 : 1;
        switch (line) {
        case 0x8: return m == AN ? nullptr : (wi ? divs[m] : divu[m]);
        case 0xC: return m == AN ? nullptr : (wi ? muls[m] : mulu[m]);
        case 0x9: return suba[wi][m];
        case 0xD: return adda[wi][m];
        default: return cmpa[wi][m];
        }
    }
    uint32_t s = opmode - 4;
    if (line == 0xB) {
        if (rm == 1) {
            static const H cmpm[3] = {op_cmpm<1>, op_cmpm<2>, op_cmpm<4>};
            return cmpm[s];
        }
        return in(m, DATAALT) ? eor_d[s][m] : nullptr;
    }
    if (rm <= 1) {
        bool mem = rm == 1;
        switch (line) {
        case 0x8:
            if (s == 0) return mem ? op_xop<3, 1, true> : op_xop<3, 1, false>;
            return nullptr;
        case 0xC:
            if (s == 0) return mem ? op_xop<2, 1, true> : op_xop<2, 1, false>;
            if (s == 1) return mem ? op_exg<1> : op_exg<0>;
            return mem ? op_exg<2> : nullptr;
        case 0x9: {
            static const H sx[2][3] = {{op_xop<1, 1, false>, op_xop<1, 2, false>, op_xop<1, 4, false>},
                                       {op_xop<1, 1, true>, op_xop<1, 2, true>, op_xop<1, 4, true>}};
            return sx[mem][s];
        }
        default: {
            static const H ax[2][3] = {{op_xop<0, 1, false>, op_xop<0, 2, false>, op_xop<0, 4, false>},
                                       {op_xop<0, 1, true>, op_xop<0, 2, true>, op_xop<0, 4, true>}};
            return ax[mem][s];
        }
        }
    }
    if (!in(m, MEMALT)) return nullptr;
    switch (line) {
    case 0x8: return or_d[s][m];
    case 0xC: return and_d[s][m];
    case 0x9: return sub_d[s][m];
    default: return add_d[s][m];
    }
}

#define SH_REG(T, L)                                                                  \
    {{op_shift_reg<T, L, 1, false>, op_shift_reg<T, L, 1, true>},                      \
     {op_shift_reg<T, L, 2, false>, op_shift_reg<T, L, 2, true>},                      \
     {op_shift_reg<T, L, 4, false>, op_shift_reg<T, L, 4, true>}}

H decode_lineE(uint32_t op) {
    uint32_t sz = (op >> 6) & 3;
    bool left = op & 0x100;
    if (sz == 3) {
        if (op & 0x800) return nullptr;
        int m = mode_of(op);
        if (!in(m, MEMALT)) return nullptr;
        uint32_t t = (op >> 9) & 3;
        static const H mem[4][2][12] = {{M12(op_shift_mem, 0, false, ), M12(op_shift_mem, 0, true, )},
                                        {M12(op_shift_mem, 1, false, ), M12(op_shift_mem, 1, true, )},
                                        {M12(op_shift_mem, 2, false, ), M12(op_shift_mem, 2, true, )},
                                        {M12(op_shift_mem, 3, false, ), M12(op_shift_mem, 3, true, )}};
        return mem[t][left][m];
    }
    uint32_t t = (op >> 3) & 3;
    bool reg = op & 0x20;
    static const H r[4][2][3][2] = {{SH_REG(0, false), SH_REG(0, true)},
                                    {SH_REG(1, false), SH_REG(1, true)},
                                    {SH_REG(2, false), SH_REG(2, true)},
                                    {SH_REG(3, false), SH_REG(3, true)}};
    return r[t][left][sz][reg];
}

H decode(uint32_t op) {
    switch (op >> 12) {
    case 0x0: return decode_line0(op);
    case 0x1:
    case 0x2:
    case 0x3: return decode_move(op);
    case 0x4: return decode_line4(op);
    case 0x5: return decode_line5(op);
    case 0x6: return decode_line6(op);
    case 0x7: return (op & 0x100) ? nullptr : op_moveq;
    case 0xA: return m68k_op_line_a;
    case 0xE: return decode_lineE(op);
    case 0xF: return m68k_op_line_f;
    default: return decode_arith(op);
    }
}

}  // namespace

void build_dispatch() {
    for (uint32_t op = 0; op < 65536; op++) {
        H h = decode(op);
        m68k_dispatch[op] = h ? h : m68k_op_illegal;
    }
}

}  // namespace m68k

void m68k_init() {
    build_dispatch();
    m68k_fd1094_saved_cmpi = nullptr;
    m68k_fd1094_saved_rte = nullptr;
    if (fd1094_enabled) {
        m68k_fd1094_saved_cmpi = m68k_dispatch[0x0C80];
        m68k_dispatch[0x0C80] = m68k_fd1094_cmpi_hook;
        m68k_fd1094_saved_rte = m68k_dispatch[0x4E73];
        m68k_dispatch[0x4E73] = m68k_fd1094_rte_hook;
    }
    if (mp_board_kind) m68k_dispatch[0x4E76] = m68k_op_trapv;
}
