// Lines 8, 9, B, C, D: OR/DIV/SBCD, SUB/ADD, CMP/EOR, AND/MUL/ABCD/EXG.
#include "instr_util.h"

namespace {

using Arith = M68kInsn;

// Keeps X, N, Z, V and C and drops the interrupt mask and supervisor bit, so a case can compare
// the flags alone.
uint32_t ccr_now() { return m68k_get_sr() & 0x1F; }

// A division leaves the remainder in the high word and the quotient in the low word: 1234/10 gives
// 4 and 123. The signed remainder takes the sign of the dividend, so -7/2 is -3 with remainder -1.
// When the quotient does not fit in 16 bits, as in 65536/1, D0 keeps its value, V is set and X
// survives. INT_MIN/-1 must be caught before a host division, which would overflow in C++.
TEST_F(Arith, DivisionAndOr) {
    // SBCD subtracts in binary and then takes 6 off for a low-digit borrow and 0x60 for a byte
    // borrow: 0x10 - 0x01 = 0x0F becomes 0x09, and 0 - 1 = 0xFF becomes 0x99 with X and C set. The
    // correction follows the borrow, not the digit's value, so 0x0A - 0 stays 0x0A, while 0x9A -
    // 0x0B = 0x8F becomes 0x89.
    run_cases({
        {"DIVU 1234/10", {0x80FC, 10}, [] { R().d[0] = 1234; set_ccr(0xF); },
         [] { EXPECT_EQ(R().d[0], (4u << 16) | 123); EXPECT_EQ(ccr_now(), 0u); }},
        {"DIVU 5/10 sets Z", {0x80FC, 10}, [] { R().d[0] = 5; },
         [] { EXPECT_EQ(R().d[0], 5u << 16); EXPECT_EQ(ccr_now(), Z_); }},
        {"DIVU overflow", {0x80FC, 1}, [] { R().d[0] = 65536; set_ccr(X_ | N_ | Z_ | C_); },
         [] { EXPECT_EQ(R().d[0], 65536u); EXPECT_EQ(ccr_now(), X_ | V_); }},
        {"DIVS 7/2", {0x81FC, 2}, [] { R().d[0] = 7; }, [] { EXPECT_EQ(R().d[0], 0x00010003u); }},
        {"DIVS 7/-2", {0x81FC, 0xFFFE}, [] { R().d[0] = 7; },
         [] { EXPECT_EQ(R().d[0], 0x0001FFFDu); EXPECT_EQ(ccr_now(), N_); }},
        {"DIVS -7/2", {0x81FC, 2}, [] { R().d[0] = (uint32_t)-7; }, [] { EXPECT_EQ(R().d[0], 0xFFFFFFFDu); }},
        {"DIVS INT_MIN/-1 overflows", {0x81FC, 0xFFFF}, [] { R().d[0] = 0x80000000; },
         [] { EXPECT_EQ(R().d[0], 0x80000000u); EXPECT_EQ(ccr_now() & V_, V_); }},
        {"DIVU by zero through (A0)+", {0x80D8},
         [] { R().a[0] = 0x2000; R().d[0] = 77; poke32(0x14, 0x3000); set_ccr(N_ | C_); },
         [] {
             // The divisor is fetched before it is found to be zero, so the postincrement stands
             // although the division is abandoned.
             EXPECT_EQ(R().a[0], 0x2002u);
             EXPECT_EQ(R().d[0], 77u);
             // Divide by zero is vector 5, at address 5 * 4 = 0x14, where the setup stored this
             // handler.
             EXPECT_EQ(R().pc, 0x3000u);
             // The exception frame has the SR word at A7 and the return address two bytes above
             // it. That address is the instruction after the one-word DIVU, so a handler's RTE
             // does not repeat the division.
             EXPECT_EQ(peek32(R().a[7] + 2), 0x1002u);
             // The stacked flags are those from before the instruction.
             EXPECT_EQ(peek16(R().a[7]) & 0x1F, N_ | C_);
         }},
        {"SBCD 0x45-0x38", {0x8101}, [] { R().d[0] = 0x45; R().d[1] = 0x38; },
         [] { EXPECT_EQ(R().d[0], 0x07u); EXPECT_EQ(ccr_now() & (X_ | C_), 0u); }},
        {"SBCD 0-1", {0x8101}, [] { R().d[1] = 1; },
         [] { EXPECT_EQ(R().d[0], 0x99u); EXPECT_EQ(ccr_now() & (X_ | C_), X_ | C_); }},
        {"SBCD 0x10-0x01", {0x8101}, [] { R().d[0] = 0x10; R().d[1] = 1; },
         [] { EXPECT_EQ(R().d[0], 0x09u); EXPECT_EQ(ccr_now() & C_, 0u); }},
        {"SBCD on bytes that are not decimal digits", {0x8101}, [] { R().d[0] = 0x0A; },
         [] { EXPECT_EQ(R().d[0], 0x0Au); EXPECT_EQ(ccr_now() & (X_ | C_), 0u); }},
        {"SBCD 0x9A-0x0B (low digit not decimal)", {0x8101}, [] { R().d[0] = 0x9A; R().d[1] = 0x0B; },
         [] { EXPECT_EQ(R().d[0], 0x89u); EXPECT_EQ(ccr_now() & (X_ | C_), 0u); }},
        {"SBCD -(A0),-(A0)", {0x8108}, [] { R().a[0] = 0x2002; poke8(0x2001, 0x01); poke8(0x2000, 0x10); },
         [] { EXPECT_EQ(peek8(0x2000), 0x09u); EXPECT_EQ(R().a[0], 0x2000u); }},
        {"OR.W D1,(A7)+", {0x835F}, [] { R().d[1] = 0x0F0F; poke16(0x8000, 0xF000); set_ccr(X_); },
         [] { EXPECT_EQ(peek16(0x8000), 0xFF0Fu); EXPECT_EQ(R().a[7], 0x8002u); EXPECT_EQ(ccr_now(), X_ | N_); }},
    });
}

// ADDX and SUBX only ever clear Z, so after a multi-word sum Z tells whether the whole result was
// zero. 0xFFFFFFFF + 0 + X gives 0 in two cases here, and Z ends as it began in each; the sum 1 +
// 1 + X = 3 clears it.
TEST_F(Arith, AddAndSub) {
    // ADDA.W extends its source to 32 bits and leaves the flags alone: 0x10000 plus 0xFFFF, read
    // as -1, is 0xFFFF. ADDX.B -(A7),-(A7) steps A7 twice by 2 and uses the odd bytes, 0x7FFF for
    // the source and then 0x7FFD for the destination. ADD.W D0,(A7)+ reads and writes one address,
    // so A7 must advance only once.
    run_cases({
        {"ADD.B wraps the low byte only", {0xD001}, [] { R().d[0] = 0x123456FF; R().d[1] = 1; },
         [] { EXPECT_EQ(R().d[0], 0x12345600u); EXPECT_EQ(ccr_now(), X_ | Z_ | C_); }},
        {"ADDA.W #$FFFF", {0xD0FC, 0xFFFF}, [] { R().a[0] = 0x10000; set_ccr(0x15); },
         [] { EXPECT_EQ(R().a[0], 0xFFFFu); EXPECT_EQ(ccr_now(), 0x15u); }},
        {"ADDA.W A1 sign-extends", {0xD0C9}, [] { R().a[1] = 0x0001FFFF; R().a[0] = 5; },
         [] { EXPECT_EQ(R().a[0], 4u); }},
        {"SUB.W 0-1", {0x9041}, [] { R().d[1] = 1; },
         [] { EXPECT_EQ(R().d[0], 0xFFFFu); EXPECT_EQ(ccr_now(), X_ | N_ | C_); }},
        {"ADDX.L with X, zero result keeps Z set", {0xD181}, [] { R().d[0] = 0xFFFFFFFF; set_ccr(X_ | Z_); },
         [] { EXPECT_EQ(R().d[0], 0u); EXPECT_EQ(ccr_now(), X_ | Z_ | C_); }},
        {"ADDX.L zero result keeps Z clear", {0xD181}, [] { R().d[0] = 0xFFFFFFFF; set_ccr(X_); },
         [] { EXPECT_EQ(R().d[0], 0u); EXPECT_EQ(ccr_now(), X_ | C_); }},
        {"ADDX.L non-zero clears Z", {0xD181}, [] { R().d[0] = 1; R().d[1] = 1; set_ccr(X_ | Z_); },
         [] { EXPECT_EQ(R().d[0], 3u); EXPECT_EQ(ccr_now(), 0u); }},
        {"SUBX.B -(A0),-(A0)", {0x9108}, [] { R().a[0] = 0x2002; poke8(0x2001, 1); poke8(0x2000, 5); },
         [] { EXPECT_EQ(peek8(0x2000), 4u); EXPECT_EQ(R().a[0], 0x2000u); }},
        {"ADDX.B -(A7),-(A7) moves A7 by 2 each", {0xDF0F},
         [] { poke8(0x7FFF, 1); poke8(0x7FFD, 2); },
         [] { EXPECT_EQ(R().a[7], 0x7FFCu); EXPECT_EQ(peek8(0x7FFD), 3u); }},
        {"ADD.W D0,(A7)+", {0xD15F}, [] { R().d[0] = 2; poke16(0x8000, 3); },
         [] { EXPECT_EQ(peek16(0x8000), 5u); EXPECT_EQ(R().a[7], 0x8002u); }},
        {"SUB.L #imm", {0x90BC, 0x0001, 0x0000}, [] { R().d[0] = 0x00020000; },
         [] { EXPECT_EQ(R().d[0], 0x00010000u); EXPECT_EQ(R().pc, 0x1006u); }},
        {"ADD.L overflow", {0xD081}, [] { R().d[0] = 0x7FFFFFFF; R().d[1] = 1; },
         [] { EXPECT_EQ(ccr_now(), N_ | V_); }},
    });
}

// Compares set N, Z, V and C from destination minus source, but leave X and the destination as
// they were. 0x80 - 1 is -128 - 1 as signed bytes, which overflows to 0x7F: V is set, N is clear.
TEST_F(Arith, CompareAndEor) {
    // CMPM with one register twice shows the order of the reads: the source is 1 at 0x2000, the
    // destination 2 at 0x2001, and 2 - 1 sets no flag. The reverse order would set N and C. In the
    // mixed byte case A1 moves by 1 but A7 by 2.
    run_cases({
        {"CMP.B #1 with 0x80", {0xB03C, 0x0001}, [] { R().d[0] = 0x80; set_ccr(X_); },
         [] { EXPECT_EQ(R().d[0], 0x80u); EXPECT_EQ(ccr_now(), X_ | V_); }},
        {"CMPA.W #$FFFF against all ones", {0xB0FC, 0xFFFF}, [] { R().a[0] = 0xFFFFFFFF; },
         [] { EXPECT_EQ(ccr_now() & Z_, Z_); }},
        {"CMPM.B (A0)+,(A0)+", {0xB108}, [] { R().a[0] = 0x2000; poke8(0x2000, 1); poke8(0x2001, 2); },
         [] { EXPECT_EQ(R().a[0], 0x2002u); EXPECT_EQ(ccr_now(), 0u); }},
        {"CMPM.W (A7)+,(A7)+", {0xBF4F}, nullptr, [] { EXPECT_EQ(R().a[7], 0x8004u); }},
        {"CMPM.B (A1)+,(A7)+", {0xBF09}, [] { R().a[1] = 0x2000; },
         [] { EXPECT_EQ(R().a[7], 0x8002u); EXPECT_EQ(R().a[1], 0x2001u); }},
        {"EOR.L D0,D0", {0xB180}, [] { R().d[0] = 0x1234; set_ccr(X_ | N_ | V_ | C_); },
         [] { EXPECT_EQ(R().d[0], 0u); EXPECT_EQ(ccr_now(), X_ | Z_); }},
        {"EOR.B D1,(A0)+", {0xB318}, [] { R().a[0] = 0x2000; R().d[1] = 0xFF; poke8(0x2000, 0x0F); },
         [] { EXPECT_EQ(peek8(0x2000), 0xF0u); EXPECT_EQ(R().a[0], 0x2001u); }},
    });
}

// ABCD adds 6 when the low digit passes 9 or carries, and 0x60 when the byte passes 0x99: 0x45 +
// 0x38 = 0x7D becomes 0x83. For 0xFF + 0xFF the binary sum 0x1FE goes through 0x204 to 0x264,
// leaving 0x64 and a carry. As with ADDX, a zero result leaves Z alone. V is set when the
// correction turns bit 7 on, as in 0x7A to 0x80.
TEST_F(Arith, AndMulAbcdExg) {
    // The multiplies use only the low words and replace all 32 bits of D0, so 0xABCD1234 times 0
    // leaves no trace of 0xABCD. N comes from bit 31 of the product: 0xFFFF squared is 0xFFFE0001
    // unsigned, but 1 when both operands are read as -1. EXG swaps whole registers, and naming one
    // register twice must leave it intact.
    run_cases({
        {"ABCD 0x45+0x38", {0xC101}, [] { R().d[0] = 0x45; R().d[1] = 0x38; },
         [] { EXPECT_EQ(R().d[0], 0x83u); EXPECT_EQ(ccr_now() & (X_ | C_), 0u); }},
        {"ABCD 0x45+0x38+X", {0xC101}, [] { R().d[0] = 0x45; R().d[1] = 0x38; set_ccr(X_); },
         [] { EXPECT_EQ(R().d[0], 0x84u); }},
        {"ABCD 0x99+0x01 keeps Z", {0xC101}, [] { R().d[0] = 0x99; R().d[1] = 1; set_ccr(Z_); },
         [] { EXPECT_EQ(R().d[0], 0u); EXPECT_EQ(ccr_now() & (X_ | C_ | Z_), X_ | C_ | Z_); }},
        {"ABCD V when the correction sets bit 7", {0xC101}, [] { R().d[0] = 0x79; R().d[1] = 0x01; },
         [] { EXPECT_EQ(R().d[0], 0x80u); EXPECT_EQ(ccr_now(), N_ | V_); }},
        {"ABCD 0x0F+0", {0xC101}, [] { R().d[0] = 0x0F; },
         [] { EXPECT_EQ(R().d[0], 0x15u); EXPECT_EQ(ccr_now() & C_, 0u); }},
        {"ABCD 0xFF+0xFF", {0xC101}, [] { R().d[0] = 0xFF; R().d[1] = 0xFF; },
         [] { EXPECT_EQ(R().d[0], 0x64u); EXPECT_EQ(ccr_now() & (X_ | C_), X_ | C_); }},
        {"ABCD -(A0),-(A0)", {0xC108}, [] { R().a[0] = 0x2002; poke8(0x2001, 0x01); poke8(0x2000, 0x09); },
         [] { EXPECT_EQ(peek8(0x2000), 0x10u); EXPECT_EQ(R().a[0], 0x2000u); }},
        {"ABCD -(A7),-(A7)", {0xCF0F}, nullptr, [] { EXPECT_EQ(R().a[7], 0x7FFCu); }},
        {"MULU 0xFFFF^2", {0xC0C1}, [] { R().d[0] = 0xFFFF; R().d[1] = 0xFFFF; },
         [] { EXPECT_EQ(R().d[0], 0xFFFE0001u); EXPECT_EQ(ccr_now(), N_); }},
        {"MULS -1*-1", {0xC1C1}, [] { R().d[0] = 0xFFFF; R().d[1] = 0xFFFF; },
         [] { EXPECT_EQ(R().d[0], 1u); EXPECT_EQ(ccr_now(), 0u); }},
        {"MULU by zero", {0xC0C1}, [] { R().d[0] = 0xABCD1234; },
         [] { EXPECT_EQ(R().d[0], 0u); EXPECT_EQ(ccr_now(), Z_); }},
        {"AND.L disjoint", {0xC081}, [] { R().d[0] = 0xF0F0F0F0; R().d[1] = 0x0F0F0F0F; set_ccr(X_ | V_ | C_); },
         [] { EXPECT_EQ(R().d[0], 0u); EXPECT_EQ(ccr_now(), X_ | Z_); }},
        {"EXG D0,A1", {0xC189}, [] { R().d[0] = 1; R().a[1] = 2; },
         [] { EXPECT_EQ(R().d[0], 2u); EXPECT_EQ(R().a[1], 1u); }},
        {"EXG D3,D3", {0xC743}, [] { R().d[3] = 0x33; }, [] { EXPECT_EQ(R().d[3], 0x33u); }},
        {"EXG A0,A1", {0xC149}, [] { R().a[0] = 1; R().a[1] = 2; },
         [] { EXPECT_EQ(R().a[0], 2u); EXPECT_EQ(R().a[1], 1u); }},
    });
}

}  // namespace
