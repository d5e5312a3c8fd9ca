/*
 * Executes MCS-51 machine code against an Mcs51Cpu record, paying for each instruction out of a
 * budget of machine cycles. mcs51_run is the loop: it takes a pending interrupt or fetches and
 * executes one opcode, refreshes the parity flag, then gives the same cycles to the timers, so an
 * overflow is noticed on the next pass. Direct operands go through mcs51_direct_read and
 * mcs51_direct_write, which keep SP, DPTR, PSW, A and B in their own fields and send the other
 * special registers to the board's hooks or the image in direct[]. The interrupt and timer logic
 * works on that image, so TCON, TMOD, IE, IP and SCON must be current there. board and program
 * have to be in place before a run, and mcs51_reset preserves both.
 */
#include "cpu8/mcs51.h"

#include <cstring>

namespace {

// Machine cycles per opcode (0xA5, the undefined one, takes 1).
const uint8_t kCycles[256] = {
    1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x
    2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 1x
    2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 2x
    2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 3x
    2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 4x
    2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 5x
    2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 6x
    2, 2, 2, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 7x
    2, 2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 8x
    2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 9x
    2, 2, 1, 2, 4, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // Ax
    2, 2, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // Bx
    2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // Cx
    2, 2, 1, 1, 1, 2, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2,  // Dx
    2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // Ex
    2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // Fx
};

// Built at compile time: each entry is the XOR of the index's bits, so 0x07 with three ones gives
// 1 and 0x03 gives 0.
struct ParityTable {
    uint8_t v[256];
    constexpr ParityTable() : v() {
        for (int i = 0; i < 256; i++) {
            int p = 0;
            for (int b = i; b; b >>= 1) p ^= b & 1;
            v[i] = static_cast<uint8_t>(p);
        }
    }
};
constexpr ParityTable kParity;

constexpr uint8_t CY = 0x80, AC = 0x40, OV = 0x04;

// The bound keeps a 16-bit address inside the 4 KB image. A program that runs off the end fetches
// 0xFF, which decodes as the one-cycle store of A into R7, so execution goes on until pc wraps to
// 0.
inline uint8_t code(const Mcs51Cpu& c, uint32_t a) { return a < MCS51_PROGRAM_SIZE ? c.program[a] : 0xFF; }
// Leaves pc on the following byte, so after the last operand has been fetched pc is the address of
// the next instruction, the base that relative jumps and calls rely on.
inline uint8_t next(Mcs51Cpu& c) { return code(c, c.pc++); }

// PSW bits 4-3 already equal the bank number times 8, so they serve as the RAM offset unshifted:
// psw 0x10 and n 3 give address 0x13. The reference points into direct[], so a write through it
// changes RAM at once, with no hook.
inline uint8_t& reg(Mcs51Cpu& c, uint32_t n) { return c.direct[(c.psw & 0x18) + n]; }

// The limit matters because direct[] also holds the special-register image from 0x80 up, which
// indirect and stack accesses must not reach.
inline uint8_t iread(Mcs51Cpu& c, uint32_t a) { return a < 0x80 ? c.direct[a] : 0xFF; }
inline void iwrite(Mcs51Cpu& c, uint32_t a, uint32_t v) {
    if (a < 0x80) c.direct[a] = static_cast<uint8_t>(v);
}

// SP moves before the write, so it points at the last byte pushed. Above 0x7F the byte is dropped
// but SP still advances, which keeps pushes and pops paired.
inline void push(Mcs51Cpu& c, uint32_t v) {
    c.sp++;
    iwrite(c, c.sp, v);
}
inline uint8_t pop(Mcs51Cpu& c) { return iread(c, c.sp--); }

inline uint32_t rd(Mcs51Cpu& c, uint32_t a) { return mcs51_direct_read(c, a); }
inline void wr(Mcs51Cpu& c, uint32_t a, uint32_t v) { mcs51_direct_write(c, a, v); }

// Read-modify-write of a direct byte: the port operands read their latches.
template <class F>
inline void rmw_direct(Mcs51Cpu& c, uint32_t a, F f) {
    // The board's hooks receive only an address, so this flag in the record is how they tell a
    // latch read from a pin read. It stays set through the write and is then cleared, not
    // restored, so these sequences must not be nested.
    c.rmw = 1;
    uint32_t v = rd(c, a);
    // The mask makes an increment of 0xFF come out as 0 and a decrement of 0 as 0xFF.
    wr(c, a, f(v) & 0xFF);
    c.rmw = 0;
}

// Bits below 0x80 lie in RAM bytes 0x20-0x2F; the others belong to the special register whose
// address is the bit number with its low three bits cleared. Bit 0x4A is bit 2 of byte 0x29, and
// bit 0x8D is bit 5 of 0x88, TCON.
inline uint32_t bit_byte(uint32_t b) { return b < 0x80 ? 0x20 + (b >> 3) : (b & 0xF8); }

inline uint32_t bit_read(Mcs51Cpu& c, uint32_t b) { return (rd(c, bit_byte(b)) >> (b & 7)) & 1; }

// Rewrites the whole byte, so a write hook sees all eight bits even when one changes. The rmw flag
// makes the other seven come from the port latch and not from the pins.
inline void bit_write(Mcs51Cpu& c, uint32_t b, uint32_t v) {
    c.rmw = 1;
    uint32_t a = bit_byte(b), m = 1u << (b & 7);
    uint32_t x = rd(c, a);
    wr(c, a, v ? (x | m) : (x & ~m));
    c.rmw = 0;
}

inline void set_cy(Mcs51Cpu& c, uint32_t v) { c.psw = static_cast<uint8_t>(v ? (c.psw | CY) : (c.psw & ~CY)); }
inline uint32_t cy(const Mcs51Cpu& c) { return c.psw >> 7; }

// Sets C, AC and OV from the carries out of bits 7, 3 and 6. OV is the signed overflow, true when
// the carries out of bits 6 and 7 differ: 0x7F + 0x01 carries out of bit 6 only, giving 0x80 with
// OV set and C clear.
void add(Mcs51Cpu& c, uint32_t v, uint32_t carry) {
    uint32_t a = c.a;
    uint32_t r = a + v + carry;
    uint32_t low = (a & 0x0F) + (v & 0x0F) + carry;
    uint32_t c6 = ((a & 0x7F) + (v & 0x7F) + carry) >> 7;
    uint32_t c7 = r >> 8;
    c.psw = static_cast<uint8_t>((c.psw & ~(CY | AC | OV)) | (c7 ? CY : 0) | (low > 0x0F ? AC : 0) | ((c6 ^ c7) ? OV : 0));
    c.a = static_cast<uint8_t>(r);
}

// The subtractions are done in 32 unsigned bits, so a borrow wraps and shows up in the high bits:
// bit 8 of r, or bit 31 of the partial differences. 0x00 - 0x01 gives 0xFFFFFFFF, hence A = 0xFF
// with C and AC set and OV clear.
void subb(Mcs51Cpu& c, uint32_t v) {
    uint32_t a = c.a, carry = cy(c);
    uint32_t r = a - v - carry;
    uint32_t b7 = (r >> 8) & 1;
    uint32_t b3 = ((a & 0x0F) - (v & 0x0F) - carry) >> 31;
    uint32_t b6 = ((a & 0x7F) - (v & 0x7F) - carry) >> 31;
    c.psw = static_cast<uint8_t>((c.psw & ~(CY | AC | OV)) | (b7 ? CY : 0) | (b3 ? AC : 0) | ((b6 ^ b7) ? OV : 0));
    c.a = static_cast<uint8_t>(r);
}

// The offset is signed and counts from the next instruction, so call this only after the last
// operand byte is fetched. In a two-byte jump the offset 0xFE, -2, loops on itself.
inline void rel_jump(Mcs51Cpu& c, uint8_t rel) { c.pc = static_cast<uint16_t>(c.pc + static_cast<int8_t>(rel)); }

// The caller fetches the compared operand first, because the offset is the last byte of the
// instruction. The offset must be consumed even when no jump follows, or pc would stop on it.
// Carry is the unsigned x < y; neither operand changes.
void cjne(Mcs51Cpu& c, uint32_t x, uint32_t y) {
    uint8_t rel = next(c);
    set_cy(c, x < y);
    if (x != y) rel_jump(c, rel);
}

uint32_t movx_read(Mcs51Cpu& c, uint32_t a) { return c.board && c.board->movx_read ? c.board->movx_read(a) & 0xFF : 0xFF; }
void movx_write(Mcs51Cpu& c, uint32_t a, uint32_t v) {
    if (c.board && c.board->movx_write) c.board->movx_write(a, v);
}

// A board's timer_step replaces the core's stepping altogether; a hook that still wants timers 0
// and 1 to count has to call mcs51_timer_step itself.
void timers(Mcs51Cpu& c, uint32_t n) {
    if (c.board && c.board->timer_step) c.board->timer_step(n);
    else mcs51_timer_step(c, n);
}

// One count of timer 0 or 1 in the given mode; returns 1 on overflow.
uint32_t count_once(uint8_t& tl, uint8_t& th, uint32_t mode) {
    switch (mode) {
    case 0: {
        // Mode 0 is a 13-bit counter, TH over the low five bits of TL. TH 0xFF with TL 0x1F is
        // 0x1FFF, and the next count overflows to 0. The upper three bits of TL are not part of
        // the count and are kept.
        uint32_t v = ((uint32_t(th) << 5) | (tl & 0x1F)) + 1;
        uint32_t over = v > 0x1FFF;
        v &= 0x1FFF;
        th = static_cast<uint8_t>(v >> 5);
        tl = static_cast<uint8_t>((tl & 0xE0) | (v & 0x1F));
        return over;
    }
    case 1: {
        uint32_t v = ((uint32_t(th) << 8) | tl) + 1;
        th = static_cast<uint8_t>(v >> 8);
        tl = static_cast<uint8_t>(v);
        return v > 0xFFFF;
    }
    case 2:
        // TL alone counts and reloads from TH on overflow: with TH = 0xF0 it overflows every 16
        // counts.
        if (++tl == 0) {
            tl = th;
            return 1;
        }
        return 0;
    // Mode 3 counts TL as a plain 8-bit counter without reload and does not use th.
    default:
        return ++tl == 0;
    }
}

// The interrupt sources requesting, in IE's bit order (INT0, T0, INT1, T1, serial).
inline uint32_t requests(const Mcs51Cpu& c) {
    const uint32_t tcon = c.direct[MCS51_TCON];
    // Moves TCON bits 1, 5, 3 and 7 to bits 0-3, so the result can be ANDed directly with IE. The
    // req array in accept_interrupt lists the same sources in the same order, and the two must
    // stay in step.
    return (tcon >> 1 & 1) | (tcon >> 4 & 2) | (tcon >> 1 & 4) | (tcon >> 4 & 8) | ((c.direct[MCS51_SCON] & 3) ? 16 : 0);
}

// Takes the highest-ranking enabled request, or returns false and changes nothing. The caller has
// already checked the global enable, IE bit 7. The inputs int0 and int1 are not looked at here:
// external requests count only through their TCON flags.
bool accept_interrupt(Mcs51Cpu& c) {
    uint8_t* d = c.direct;
    const uint8_t tcon = d[MCS51_TCON], ie = d[MCS51_IE], ip = d[MCS51_IP];
    const bool req[5] = {(tcon & 0x02) != 0, (tcon & 0x20) != 0, (tcon & 0x08) != 0, (tcon & 0x80) != 0,
                         (d[MCS51_SCON] & 0x03) != 0};
    int32_t pick = -1;
    // High-priority sources are scanned before low ones, and within a level the lowest source
    // number wins. The number s is at once the bit in IE and IP, the index in req and the basis of
    // the vector.
    for (int32_t level = 1; level >= 0 && pick < 0; level--)
        for (int32_t s = 0; s < 5; s++)
            if (req[s] && (ie >> s & 1) && ((ip >> s & 1) == uint32_t(level))) {
                pick = s;
                break;
            }
    if (pick < 0) return false;
    const bool high = (ip >> pick) & 1;
    // A high-priority routine blocks everything, a low-priority one blocks only low requests. A
    // blocked high pick needs no second look at low ones, since they would be blocked as well.
    if ((c.in_service & 2) || (!high && (c.in_service & 1))) return false;
    push(c, c.pc & 0xFF);
    push(c, c.pc >> 8);
    // Vectors are eight bytes apart from 0x0003: timer 0 (pick 1) enters at 0x000B, timer 1 (pick
    // 3) at 0x001B.
    c.pc = static_cast<uint16_t>(8 * pick + 3);
    c.in_service |= high ? 2 : 1;
    // Entry clears the timer flags, and an external flag only in edge mode (TCON bit 0 or 2). In
    // level mode the flag stays until something else drops it, and the serial flags are left to
    // the interrupt routine, which would otherwise be entered again after its RETI.
    switch (pick) {
    case 0: if (tcon & 0x01) d[MCS51_TCON] &= ~0x02; break;
    case 1: d[MCS51_TCON] &= ~0x20; break;
    case 2: if (tcon & 0x04) d[MCS51_TCON] &= ~0x08; break;
    case 3: d[MCS51_TCON] &= ~0x80; break;
    default: break;
    }
    return true;
}

// Runs one instruction whose opcode is already fetched. Operand bytes are read into locals in
// separate statements wherever two are needed, because C++ does not fix the evaluation order of
// function arguments and each fetch moves pc.
void execute(Mcs51Cpu& c, uint8_t op) {
    const uint32_t n = op & 7;
    const uint32_t ri = op & 1;
    switch (op) {
    case 0x00: break;
    case 0x01: case 0x21: case 0x41: case 0x61: case 0x81: case 0xA1: case 0xC1: case 0xE1: {
        uint8_t lo = next(c);
        // The opcode's top three bits are address bits 10-8 and the rest comes from the next
        // instruction's 2 KB page. 0x61 0x34 at 0x07FE has 0x0800 as its next address and so jumps
        // to 0x0B34.
        c.pc = static_cast<uint16_t>((c.pc & 0xF800) | ((op >> 5) << 8) | lo);
        break;
    }
    case 0x11: case 0x31: case 0x51: case 0x71: case 0x91: case 0xB1: case 0xD1: case 0xF1: {
        uint8_t lo = next(c);
        // The return address goes low byte first, so RET, RETI and interrupt entry must all keep
        // to the same order: the high byte is popped first.
        push(c, c.pc & 0xFF);
        push(c, c.pc >> 8);
        c.pc = static_cast<uint16_t>((c.pc & 0xF800) | ((op >> 5) << 8) | lo);
        break;
    }
    case 0x02: { uint8_t h = next(c); uint8_t l = next(c); c.pc = static_cast<uint16_t>(h << 8 | l); break; }
    case 0x12: {
        uint8_t h = next(c);
        uint8_t l = next(c);
        push(c, c.pc & 0xFF);
        push(c, c.pc >> 8);
        c.pc = static_cast<uint16_t>(h << 8 | l);
        break;
    }
    case 0x22: case 0x32: {
        uint8_t h = pop(c);
        uint8_t l = pop(c);
        c.pc = static_cast<uint16_t>(h << 8 | l);
        // RETI ends the innermost routine. With both bits set, a high one has interrupted a low
        // one, so bit 1 goes first and the low routine remains in service.
        if (op == 0x32) c.in_service &= (c.in_service & 2) ? ~2 : ~1;
        break;
    }
    case 0x03: c.a = static_cast<uint8_t>((c.a >> 1) | (c.a << 7)); break;
    case 0x13: { uint32_t o = c.a & 1; c.a = static_cast<uint8_t>((c.a >> 1) | (cy(c) << 7)); set_cy(c, o); break; }
    case 0x23: c.a = static_cast<uint8_t>((c.a << 1) | (c.a >> 7)); break;
    case 0x33: { uint32_t o = c.a >> 7; c.a = static_cast<uint8_t>((c.a << 1) | cy(c)); set_cy(c, o); break; }
    case 0x04: c.a++; break;
    case 0x05: { uint8_t d = next(c); rmw_direct(c, d, [](uint32_t v) { return v + 1; }); break; }
    case 0x06: case 0x07: { uint32_t a = reg(c, ri); iwrite(c, a, iread(c, a) + 1); break; }
    case 0x14: c.a--; break;
    case 0x15: { uint8_t d = next(c); rmw_direct(c, d, [](uint32_t v) { return v - 1; }); break; }
    case 0x16: case 0x17: { uint32_t a = reg(c, ri); iwrite(c, a, iread(c, a) - 1); break; }
    case 0x10: {
        uint8_t b = next(c);
        uint8_t rel = next(c);
        c.rmw = 1;
        uint32_t a = bit_byte(b), m = 1u << (b & 7);
        uint32_t x = rd(c, a);
        // The byte is written back only if the bit was set, so a clear bit causes no write hook
        // call. Like the other bit writes, this runs with rmw set.
        if (x & m) {
            wr(c, a, x & ~m);
            rel_jump(c, rel);
        }
        c.rmw = 0;
        break;
    }
    case 0x20: case 0x30: {
        uint8_t b = next(c);
        uint8_t rel = next(c);
        // Plain bit tests leave rmw at 0, so a port bit is read as an input and not from its
        // latch.
        if (bit_read(c, b) == (op == 0x20 ? 1u : 0u)) rel_jump(c, rel);
        break;
    }
    case 0x40: { uint8_t rel = next(c); if (cy(c)) rel_jump(c, rel); break; }
    case 0x50: { uint8_t rel = next(c); if (!cy(c)) rel_jump(c, rel); break; }
    case 0x60: { uint8_t rel = next(c); if (c.a == 0) rel_jump(c, rel); break; }
    case 0x70: { uint8_t rel = next(c); if (c.a != 0) rel_jump(c, rel); break; }
    case 0x80: { uint8_t rel = next(c); rel_jump(c, rel); break; }
    case 0x73: c.pc = static_cast<uint16_t>(c.a + c.dptr); break;
    case 0x24: add(c, next(c), 0); break;
    case 0x25: add(c, rd(c, next(c)), 0); break;
    case 0x26: case 0x27: add(c, iread(c, reg(c, ri)), 0); break;
    case 0x34: add(c, next(c), cy(c)); break;
    case 0x35: add(c, rd(c, next(c)), cy(c)); break;
    case 0x36: case 0x37: add(c, iread(c, reg(c, ri)), cy(c)); break;
    case 0x94: subb(c, next(c)); break;
    case 0x95: subb(c, rd(c, next(c))); break;
    case 0x96: case 0x97: subb(c, iread(c, reg(c, ri))); break;
    // ORL, ANL, XRL: 0x42-0x4F, 0x52-0x5F, 0x62-0x6F.
    case 0x42: case 0x52: case 0x62: {
        uint8_t d = next(c);
        uint32_t a = c.a;
        if (op == 0x42) rmw_direct(c, d, [a](uint32_t v) { return v | a; });
        else if (op == 0x52) rmw_direct(c, d, [a](uint32_t v) { return v & a; });
        else rmw_direct(c, d, [a](uint32_t v) { return v ^ a; });
        break;
    }
    case 0x43: case 0x53: case 0x63: {
        uint8_t d = next(c);
        uint32_t k = next(c);
        if (op == 0x43) rmw_direct(c, d, [k](uint32_t v) { return v | k; });
        else if (op == 0x53) rmw_direct(c, d, [k](uint32_t v) { return v & k; });
        else rmw_direct(c, d, [k](uint32_t v) { return v ^ k; });
        break;
    }
    case 0x44: c.a |= next(c); break;
    case 0x45: c.a |= static_cast<uint8_t>(rd(c, next(c))); break;
    case 0x46: case 0x47: c.a |= iread(c, reg(c, ri)); break;
    case 0x54: c.a &= next(c); break;
    case 0x55: c.a &= static_cast<uint8_t>(rd(c, next(c))); break;
    case 0x56: case 0x57: c.a &= iread(c, reg(c, ri)); break;
    case 0x64: c.a ^= next(c); break;
    case 0x65: c.a ^= static_cast<uint8_t>(rd(c, next(c))); break;
    case 0x66: case 0x67: c.a ^= iread(c, reg(c, ri)); break;
    case 0x72: set_cy(c, cy(c) | bit_read(c, next(c))); break;
    case 0xA0: set_cy(c, cy(c) | (bit_read(c, next(c)) ^ 1)); break;
    case 0x82: set_cy(c, cy(c) & bit_read(c, next(c))); break;
    case 0xB0: set_cy(c, cy(c) & (bit_read(c, next(c)) ^ 1)); break;
    case 0xA2: set_cy(c, bit_read(c, next(c))); break;
    case 0x92: bit_write(c, next(c), cy(c)); break;
    // The read needs the flag as well, since the value to invert must come from the latch.
    // bit_write then sets and clears the flag for its own read and write.
    case 0xB2: { uint8_t b = next(c); c.rmw = 1; uint32_t v = bit_read(c, b); c.rmw = 0; bit_write(c, b, v ^ 1); break; }
    case 0xC2: bit_write(c, next(c), 0); break;
    case 0xD2: bit_write(c, next(c), 1); break;
    case 0xB3: c.psw ^= CY; break;
    case 0xC3: c.psw &= static_cast<uint8_t>(~CY); break;
    case 0xD3: c.psw |= CY; break;
    case 0x74: c.a = next(c); break;
    case 0x75: { uint8_t d = next(c); uint8_t k = next(c); wr(c, d, k); break; }
    case 0x76: case 0x77: iwrite(c, reg(c, ri), next(c)); break;
    // pc has already passed this one-byte opcode, so the table offset in A counts from the
    // following instruction.
    case 0x83: c.a = code(c, static_cast<uint16_t>(c.a + c.pc)); break;
    case 0x93: c.a = code(c, static_cast<uint16_t>(c.a + c.dptr)); break;
    case 0x84: {
        // Division by zero leaves A and B as they were and reports through OV; carry is cleared
        // either way. Otherwise both results are computed before B is overwritten: 200 / 7 leaves
        // A = 28 and B = 4.
        if (c.b == 0) {
            c.psw = static_cast<uint8_t>((c.psw | OV) & ~CY);
        } else {
            uint8_t q = static_cast<uint8_t>(c.a / c.b), r = static_cast<uint8_t>(c.a % c.b);
            c.a = q;
            c.b = r;
            c.psw &= static_cast<uint8_t>(~(CY | OV));
        }
        break;
    }
    case 0xA4: {
        // A takes the low byte and B the high one, with OV set when B is not zero: 20 * 13 = 260 =
        // 0x104 leaves A = 4, B = 1 and OV set.
        uint32_t p = uint32_t(c.a) * c.b;
        c.a = static_cast<uint8_t>(p);
        c.b = static_cast<uint8_t>(p >> 8);
        c.psw = static_cast<uint8_t>((c.psw & ~(CY | OV)) | (p > 0xFF ? OV : 0));
        break;
    }
    // The source address is encoded before the destination, the reverse of the assembler's operand
    // order.
    case 0x85: { uint8_t s = next(c); uint8_t d = next(c); wr(c, d, rd(c, s)); break; }
    case 0x86: case 0x87: { uint8_t d = next(c); wr(c, d, iread(c, reg(c, ri))); break; }
    case 0x90: { uint8_t h = next(c); uint8_t l = next(c); c.dptr = static_cast<uint16_t>(h << 8 | l); break; }
    case 0xA3: c.dptr++; break;
    case 0xA5: c.illegal++; break;
    case 0xA6: case 0xA7: iwrite(c, reg(c, ri), rd(c, next(c))); break;
    case 0xB4: { uint32_t k = next(c); cjne(c, c.a, k); break; }
    case 0xB5: { uint32_t v = rd(c, next(c)); cjne(c, c.a, v); break; }
    case 0xB6: case 0xB7: { uint32_t k = next(c); cjne(c, iread(c, reg(c, ri)), k); break; }
    case 0xC0: push(c, rd(c, next(c))); break;
    // The pop lowers SP before the write, so popping into SP itself leaves the popped value there.
    case 0xD0: { uint8_t d = next(c); wr(c, d, pop(c)); break; }
    case 0xC4: c.a = static_cast<uint8_t>((c.a << 4) | (c.a >> 4)); break;
    case 0xC5: { uint8_t d = next(c); uint8_t t = static_cast<uint8_t>(rd(c, d)); wr(c, d, c.a); c.a = t; break; }
    case 0xC6: case 0xC7: { uint32_t a = reg(c, ri); uint8_t t = iread(c, a); iwrite(c, a, c.a); c.a = t; break; }
    case 0xD4: {
        // Corrects A after adding two packed BCD numbers. 0x59 + 0x68 leaves 0xC1 with AC set;
        // adding 6 gives 0xC7, and adding 0x60 gives 0x127, so A = 0x27 with carry, for 127. Carry
        // can be set here but is not cleared, which keeps a carry from the addition for the next
        // digit pair.
        uint32_t a = c.a;
        if ((a & 0x0F) > 9 || (c.psw & AC)) {
            a += 6;
            if (a > 0xFF) c.psw |= CY;
        }
        if ((a & 0x1F0) > 0x90 || (c.psw & CY)) {
            a += 0x60;
            if (a > 0xFF) c.psw |= CY;
        }
        c.a = static_cast<uint8_t>(a);
        break;
    }
    case 0xD5: {
        uint8_t d = next(c);
        uint8_t rel = next(c);
        uint32_t v = 0;
        // The lambda also hands the new value out through v, so the test does not read the operand
        // again; a second read of a port could differ. Starting from 0 the byte becomes 0xFF and
        // the jump is taken, so such a loop runs 256 times.
        rmw_direct(c, d, [&v](uint32_t x) { v = (x - 1) & 0xFF; return v; });
        if (v) rel_jump(c, rel);
        break;
    }
    case 0xD6: case 0xD7: {
        uint32_t a = reg(c, ri);
        uint8_t m = iread(c, a);
        // Only the low nibbles are exchanged; m keeps the old memory byte so that A can still take
        // its nibble after the write.
        iwrite(c, a, (m & 0xF0) | (c.a & 0x0F));
        c.a = static_cast<uint8_t>((c.a & 0xF0) | (m & 0x0F));
        break;
    }
    case 0xE0: c.a = static_cast<uint8_t>(movx_read(c, c.dptr)); break;
    // The short form has only eight address bits in Ri, so the port 2 latch supplies the upper
    // ones: P2 0x12 and R0 0x34 address 0x1234.
    case 0xE2: case 0xE3: c.a = static_cast<uint8_t>(movx_read(c, uint32_t(c.p2) << 8 | reg(c, ri))); break;
    case 0xF0: movx_write(c, c.dptr, c.a); break;
    case 0xF2: case 0xF3: movx_write(c, uint32_t(c.p2) << 8 | reg(c, ri), c.a); break;
    case 0xE4: c.a = 0; break;
    case 0xE5: c.a = static_cast<uint8_t>(rd(c, next(c))); break;
    case 0xE6: case 0xE7: c.a = iread(c, reg(c, ri)); break;
    case 0xF4: c.a = static_cast<uint8_t>(~c.a); break;
    case 0xF5: wr(c, next(c), c.a); break;
    case 0xF6: case 0xF7: iwrite(c, reg(c, ri), c.a); break;
    default:
        // The register forms, low three bits = Rn (0x08-0x0F in each row).
        switch (op & 0xF8) {
        case 0x08: reg(c, n)++; break;
        case 0x18: reg(c, n)--; break;
        case 0x28: add(c, reg(c, n), 0); break;
        case 0x38: add(c, reg(c, n), cy(c)); break;
        case 0x48: c.a |= reg(c, n); break;
        case 0x58: c.a &= reg(c, n); break;
        case 0x68: c.a ^= reg(c, n); break;
        case 0x78: reg(c, n) = next(c); break;
        case 0x88: wr(c, next(c), reg(c, n)); break;
        case 0x98: subb(c, reg(c, n)); break;
        case 0xA8: reg(c, n) = static_cast<uint8_t>(rd(c, next(c))); break;
        case 0xB8: { uint32_t k = next(c); cjne(c, reg(c, n), k); break; }
        case 0xC8: { uint8_t t = reg(c, n); reg(c, n) = c.a; c.a = t; break; }
        // Decrements before testing, so a register holding 0 wraps to 0xFF and jumps. The offset
        // is fetched first, whether or not it is used.
        case 0xD8: { uint8_t rel = next(c); if (--reg(c, n)) rel_jump(c, rel); break; }
        case 0xE8: c.a = reg(c, n); break;
        case 0xF8: reg(c, n) = c.a; break;
        default: break;
        }
        break;
    }
}

}  // namespace

uint32_t mcs51_parity(uint32_t v) { return kParity.v[v & 0xFF]; }

// The six registers the core keeps in fields must be read from there, because their bytes in
// direct[] hold only the last direct write and miss changes made by instructions. The remaining
// addresses return the hook's answer when there is one, which may differ from the image the
// interrupt and timer logic uses.
uint32_t mcs51_direct_read(Mcs51Cpu& c, uint32_t a) {
    a &= 0xFF;
    if (a < 0x80) return c.direct[a];
    switch (a) {
    case MCS51_SP: return c.sp;
    case MCS51_DPL: return c.dptr & 0xFF;
    case MCS51_DPH: return c.dptr >> 8;
    case MCS51_PSW: return c.psw;
    case MCS51_ACC: return c.a;
    case MCS51_B: return c.b;
    default: return c.board && c.board->sfr_read ? c.board->sfr_read(a) & 0xFF : c.direct[a];
    }
}

void mcs51_direct_write(Mcs51Cpu& c, uint32_t a, uint32_t v) {
    a &= 0xFF;
    v &= 0xFF;
    // The image is stored before the hook runs, so a hook may adjust it afterwards and its change
    // stands.
    c.direct[a] = static_cast<uint8_t>(v);
    if (a < 0x80) return;
    switch (a) {
    case MCS51_SP: c.sp = static_cast<uint8_t>(v); break;
    case MCS51_DPL: c.dptr = static_cast<uint16_t>((c.dptr & 0xFF00) | v); break;
    case MCS51_DPH: c.dptr = static_cast<uint16_t>((c.dptr & 0x00FF) | v << 8); break;
    // Bit 0 does not survive a write by an instruction: mcs51_run recomputes it from A once the
    // instruction ends.
    case MCS51_PSW: c.psw = static_cast<uint8_t>(v); break;
    case MCS51_ACC: c.a = static_cast<uint8_t>(v); break;
    case MCS51_B: c.b = static_cast<uint8_t>(v); break;
    default:
        if (a == MCS51_P2) c.p2 = static_cast<uint8_t>(v);
        if (c.board && c.board->sfr_write) c.board->sfr_write(a, v);
        break;
    }
}

void mcs51_reset(Mcs51Cpu& c) {
    const Mcs51Board* board = c.board;
    // The program lies inside the record that memset clears, so it is saved on the stack, 4 KB of
    // it, and copied back. The RAM, the cycle counters, the debt and the int0 and int1 inputs are
    // lost; a line still asserted must be set again after the reset.
    uint8_t program[MCS51_PROGRAM_SIZE];
    std::memcpy(program, c.program, sizeof program);
    std::memset(&c, 0, sizeof c);
    std::memcpy(c.program, program, sizeof program);
    c.board = board;
    c.sp = 7;
    c.direct[MCS51_SP] = 7;
    c.p2 = 0xFF;
    c.direct[MCS51_P0] = c.direct[MCS51_P1] = c.direct[MCS51_P2] = c.direct[MCS51_P3] = 0xFF;
}

void mcs51_timer_step(Mcs51Cpu& c, uint32_t count) {
    uint8_t* d = c.direct;
    if (!(d[MCS51_TCON] & 0x50)) return;   // TR0 and TR1 both off: nothing counts
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t tcon = d[MCS51_TCON], tmod = d[MCS51_TMOD];
        const uint32_t mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
        // Counts only with TR0 set and the internal clock selected. With the gate bit, TMOD bit 3,
        // the count also stops while int0 is asserted.
        if ((tcon & 0x10) && !(tmod & 0x04) && !((tmod & 0x08) && c.int0))
            if (count_once(d[MCS51_TL0], mode0 == 3 ? d[MCS51_TL0] : d[MCS51_TH0], mode0)) d[MCS51_TCON] |= 0x20;
        // In mode 3 timer 0 splits in two: TL0 keeps TR0 and TF0, while TH0 becomes a separate
        // 8-bit counter that takes over timer 1's run bit and overflow flag.
        if (mode0 == 3) {
            if ((tcon & 0x40) && ++d[MCS51_TH0] == 0) d[MCS51_TCON] |= 0x80;
        } else if ((tcon & 0x40) && !(tmod & 0x40) && !((tmod & 0x80) && c.int1) && mode1 != 3) {
            if (count_once(d[MCS51_TL1], d[MCS51_TH1], mode1)) d[MCS51_TCON] |= 0x80;
        }
    }
}

void mcs51_timer0_count_event(Mcs51Cpu& c) {
    uint8_t* d = c.direct;
    const uint8_t tmod = d[MCS51_TMOD];
    // The conditions mirror mcs51_timer_step with the clock-select bit inverted, so timer 0
    // advances either by machine cycles or by these events, not by both.
    if (!(d[MCS51_TCON] & 0x10) || !(tmod & 0x04) || ((tmod & 0x08) && c.int0)) return;
    uint32_t mode = tmod & 3;
    if (count_once(d[MCS51_TL0], mode == 3 ? d[MCS51_TL0] : d[MCS51_TH0], mode)) d[MCS51_TCON] |= 0x20;
}

void mcs51_run(Mcs51Cpu& c, int32_t n) {
    // An earlier overshoot is paid first. With a debt of 3, a call for 2 cycles runs nothing and
    // leaves a debt of 1; a call for 10 runs 7.
    int64_t budget = int64_t(n) - c.debt;
    if (budget <= 0) {
        c.debt = static_cast<uint32_t>(-budget);
        return;
    }
    while (budget > 0) {
        const uint32_t ie = c.direct[MCS51_IE];
        // The cheap mask test comes first, so the priority scan runs only when an enabled source
        // is requesting. A refused request falls through to the next instruction.
        if ((ie & 0x80) && (ie & requests(c)) && accept_interrupt(c)) {
            timers(c, 2);
            c.cycles += 2;
            budget -= 2;
            continue;
        }
        uint8_t op = next(c);
        // Stored before execution, so a hook called by the instruction already sees its opcode
        // here.
        c.last_op = op;
        execute(c, op);
        // Parity follows A whatever the instruction did, including one that wrote PSW directly. An
        // instruction that reads PSW therefore sees the parity of A as the previous instruction
        // left it.
        c.psw = static_cast<uint8_t>((c.psw & 0xFE) | kParity.v[c.a]);
        uint32_t k = kCycles[op];
        timers(c, k);
        c.instructions++;
        c.cycles += k;
        budget -= k;
    }
    // The budget is zero or negative here. If one cycle was left and a 4-cycle multiply ran, it
    // ends at -3 and the next call starts 3 cycles short.
    c.debt = static_cast<uint32_t>(-budget);
}
