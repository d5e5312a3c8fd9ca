// Operand addressing, condition flags and the stack-byte rule.
#include "instr_util.h"

namespace {

using Addressing = M68kInsn;

// The four LEA cases check addresses without reading the operand. D1 = 0x1FFFF as a word index is
// 0xFFFF, or -1, so with displacement 0x80 (-128) the sum is -0x81; as a long index it gives
// 0x1FFFF - 0x80 = 0x1FF7F.
TEST_F(Addressing, EdgeCases) {
    run_cases({
        {"(d8,A0,D1.W) sign-extends the word index",
         {0x41F0, 0x1080},  // LEA ($80,A0,D1.W),A0
         [] { R().a[0] = 0x10000, R().d[1] = 0x1FFFF; },
         [] { EXPECT_EQ(R().a[0], 0x10000u - 0x81); }},
        {"(d8,A0,D1.L) uses the whole register",
         {0x41F0, 0x1880},
         [] { R().a[0] = 0x10000, R().d[1] = 0x1FFFF; },
         [] { EXPECT_EQ(R().a[0], 0x10000u + 0x1FF7F); }},
        {"(d16,PC) with displacement 0 is the extension word",
         {0x41FA, 0x0000},  // LEA (0,PC),A0
         nullptr,
         [] { EXPECT_EQ(R().a[0], 0x1002u); }},
        {"(d8,PC,Xn) base is the extension word",
         {0x41FB, 0x2004},  // LEA (4,PC,D2.W),A0
         [] { R().d[2] = 0x10; },
         [] { EXPECT_EQ(R().a[0], 0x1002u + 0x14); }},
        {"ADDQ.B #1 to 0x7F",
         {0x5200},
         [] { R().d[0] = 0x7F; },
         [] {
             EXPECT_EQ(R().d[0], 0x80u);
             // 0x7F + 1 turns the byte negative without a carry out, so N and V are set while X
             // and C stay clear.
             EXPECT_EQ(m68k_get_sr() & 0x1F, N_ | V_);
         }},
        {"SUBQ.B #1 from 0",
         {0x5300},
         nullptr,
         [] {
             EXPECT_EQ(R().d[0], 0xFFu);
             // The borrow sets C and X together; V stays clear because -1 fits in a signed byte.
             EXPECT_EQ(m68k_get_sr() & 0x1F, X_ | N_ | C_);
         }},
        {"MOVE to CCR then MOVE from SR",
         {0x44FC, 0x001F, 0x40C0},
         nullptr,
         [] { EXPECT_EQ(R().d[0] & 0xFF, 0x1Fu); },
         2},
    });
}

TEST_F(Addressing, StackByteRule) {
    for (int adjust : {0, 1}) {
        SCOPED_TRACE(adjust);
        SetUp();
        // Set after SetUp, so the value under test holds whatever the fixture leaves there.
        m68k_a7_byte_adjust = adjust;
        R().d[0] = 0xAB;
        code({0x1F00, 0x3217, 0x141F});  // MOVE.B D0,-(A7); MOVE.W (A7),D1; MOVE.B (A7)+,D2
        m68k_execute(1);
        EXPECT_EQ(R().a[7], 0x7FFEu);
        // A byte push moves A7 by 2 to keep it even; the setting picks the half of that word:
        // 0x7FFF for 0, 0x7FFE for 1.
        EXPECT_EQ(peek8(0x7FFE + 1 - adjust), 0xABu);
        m68k_execute(2);
        EXPECT_EQ(R().d[1] & 0xFFFF, adjust ? 0xAB00u : 0x00ABu);
        // The pop must apply the same adjustment as the push, or it would read the other, empty
        // half.
        EXPECT_EQ(R().d[2] & 0xFF, 0xABu);
        EXPECT_EQ(R().a[7], 0x8000u);
    }
    // (A7) and (d16,A7) use the plain address with either setting.
    for (int adjust : {0, 1}) {
        SetUp();
        m68k_a7_byte_adjust = adjust;
        poke8(0x8000, 0x11), poke8(0x8003, 0x33);
        code({0x1017, 0x122F, 0x0003});  // MOVE.B (A7),D0; MOVE.B 3(A7),D1
        m68k_execute(2);
        EXPECT_EQ(R().d[0], 0x11u);
        EXPECT_EQ(R().d[1], 0x33u);
    }
}

TEST_F(Addressing, SeqOnPostincrementA7) {
    set_ccr(Z_);
    code({0x57DF});  // SEQ (A7)+
    m68k_execute(1);
    // The byte goes to the odd address, as with a setting of 0, and A7 still steps by 2.
    EXPECT_EQ(peek8(0x8001), 0xFFu);
    EXPECT_EQ(peek8(0x8000), 0u);
    EXPECT_EQ(R().a[7], 0x8002u);
}

TEST_F(Addressing, ConditionTable) {
    // For each CCR pattern of N Z V C, the 16 conditions through Scc into D0.
    for (uint32_t f = 0; f < 16; f++) {
        bool c = f & 1, v = f & 2, z = f & 4, n = f & 8;
        // Indexed by the 68000 condition code, from T and F up to GT and LE. With f = 9 (N and C
        // set), n != v makes entry 13 (LT) true.
        bool want[16] = {true, false, !c && !z, c || z, !c, c, !z, z,
                         !v,   v,     !n,       n,      n == v, n != v, !z && n == v, z || n != v};
        for (uint32_t cc = 0; cc < 16; cc++) {
            SetUp();
            set_ccr(f);
            // The condition sits in bits 8 to 11: cc = 7 gives 0x57C0, SEQ D0.
            code({(uint16_t)(0x50C0 | (cc << 8))});
            m68k_execute(1);
            EXPECT_EQ(R().d[0] & 0xFF, want[cc] ? 0xFFu : 0u) << "ccr " << f << " cc " << cc;
        }
    }
}

}  // namespace
