// Line 4 (single-operand, status moves, CHK, LEA/PEA, MOVEM, control) and lines 5-7
// (quick arithmetic, Scc, DBcc, branches, MOVEQ).
#include "instr_util.h"

namespace {

using Line4 = M68kInsn;
using Quick = M68kInsn;

// Keeps only X, N, Z, V and C, so a case can compare all five flags at once without regard to the
// processor mode.
uint32_t ccr_now() { return m68k_get_sr() & 0x1F; }

// Cases that enter user mode clear the status field directly, which does not exchange the stack
// pointers: A7 is still 0x8000 when MOVE USP,A1 reads it. MOVE to SR does exchange them, so
// setting S there brings in 0x9000.
TEST_F(Line4, EdgeCases) {
    // NEGX and NBCD may clear Z but must not set it, so the zero-result cases set Z first. NEGX.B
    // of 0 with X set is 0 - 0 - 1 = 0xFF with a borrow. CHK traps through the vector at 0x18; its
    // frame holds SR at A7 and the return address at A7 + 2, here 0x1004, past the immediate word.
    // LINK with A7 at 0x3000 pushes at 0x2FFC, copies that address to A6, then adds -8 to give
    // 0x2FF4.
    run_cases({
        {"NEGX.B 0 with X clear keeps Z", {0x4000}, [] { set_ccr(Z_); },
         [] { EXPECT_EQ(R().d[0], 0u); EXPECT_EQ(ccr_now(), Z_); }},
        {"NEGX.B 0 with X set", {0x4000}, [] { set_ccr(X_ | Z_); },
         [] { EXPECT_EQ(R().d[0], 0xFFu); EXPECT_EQ(ccr_now(), X_ | N_ | C_); }},
        {"NBCD 0x01", {0x4800}, [] { R().d[0] = 1; },
         [] { EXPECT_EQ(R().d[0], 0x99u); EXPECT_EQ(ccr_now() & (X_ | C_), X_ | C_); }},
        {"NBCD 0 keeps Z", {0x4800}, [] { set_ccr(Z_); },
         [] { EXPECT_EQ(R().d[0], 0u); EXPECT_EQ(ccr_now(), Z_); }},
        {"NEG.W 0x8000", {0x4440}, [] { R().d[0] = 0x8000; },
         [] { EXPECT_EQ(R().d[0], 0x8000u); EXPECT_EQ(ccr_now(), X_ | N_ | V_ | C_); }},
        {"CLR.L keeps X", {0x4280}, [] { R().d[0] = 5, set_ccr(X_ | N_ | C_); },
         [] { EXPECT_EQ(R().d[0], 0u); EXPECT_EQ(ccr_now(), X_ | Z_); }},
        {"CHK below zero traps with N", {0x41BC, 100}, [] { R().d[0] = 0xFFFF, poke32(0x18, 0x3000); },
         [] { EXPECT_EQ(R().pc, 0x3000u); EXPECT_EQ(ccr_now() & N_, N_); EXPECT_EQ(peek32(R().a[7] + 2), 0x1004u); }},
        {"CHK above bound traps without N", {0x41BC, 100}, [] { R().d[0] = 101, poke32(0x18, 0x3000); },
         [] { EXPECT_EQ(R().pc, 0x3000u); EXPECT_EQ(ccr_now() & N_, 0u); }},
        {"CHK in bounds", {0x41BC, 100}, [] { R().d[0] = 50, set_ccr(X_ | 0xF); },
         [] { EXPECT_EQ(R().pc, 0x1004u); EXPECT_EQ(ccr_now(), X_); }},
        {"MOVE (A0)+,CCR", {0x44D8}, [] { R().a[0] = 0x2000, poke16(0x2000, 0xFFFF); },
         [] { EXPECT_EQ(ccr_now(), 0x1Fu); EXPECT_EQ(R().a[0], 0x2002u); }},
        {"MOVEM.L D0-D1/A0,-(A0)", {0x48E0, 0xC080},
         [] { R().a[0] = 0x3000, R().d[0] = 0xD0, R().d[1] = 0xD1; },
         [] {
             // The predecrement form reads its mask in reverse: in 0xC080, bits 15 and 14 are D0
             // and D1, and bit 7 is A0. Registers are stored from A0 down to D0, and A0 is written
             // with the value it had before the instruction, 0x3000.
             EXPECT_EQ(peek32(0x2FFC), 0x3000u);
             EXPECT_EQ(peek32(0x2FF8), 0xD1u);
             EXPECT_EQ(peek32(0x2FF4), 0xD0u);
             // Three longs below the start: 0x3000 - 12 = 0x2FF4.
             EXPECT_EQ(R().a[0], 0x2FF4u);
         }},
        {"MOVEM.W (A0)+,D0/A0", {0x4C98, 0x0101},
         [] { R().a[0] = 0x2000, poke16(0x2000, 0x8001), poke16(0x2002, 0x1234); },
         [] { EXPECT_EQ(R().d[0], 0xFFFF8001u); EXPECT_EQ(R().a[0], 0x2004u); }},
        {"LINK A6,#-8 then UNLK A6", {0x4E56, 0xFFF8, 0x4E5E},
         [] { R().a[7] = 0x3000, R().a[6] = 0x12345678; },
         [] {
             // The old A6 saved by LINK is still in memory, since UNLK reads it without erasing
             // it.
             EXPECT_EQ(peek32(0x2FFC), 0x12345678u);
             EXPECT_EQ(R().a[6], 0x12345678u);
             // UNLK takes A7 from A6 (0x2FFC) and pops one long, so the 8 bytes of local space
             // vanish without being counted.
             EXPECT_EQ(R().a[7], 0x3000u);
         },
         2},
        {"LINK A6 alone", {0x4E56, 0xFFF8}, [] { R().a[7] = 0x1000 + 0x2000; },
         [] { EXPECT_EQ(R().a[6], 0x2FFCu); EXPECT_EQ(R().a[7], 0x2FF4u); }},
        {"LINK A7 writes the decremented A7", {0x4E57, 0x0000}, [] { R().a[7] = 0x3000; },
         [] { EXPECT_EQ(peek32(0x2FFC), 0x2FFCu); EXPECT_EQ(R().a[7], 0x2FFCu); }},
        {"UNLK A7 keeps the long read", {0x4E5F}, [] { R().a[7] = 0x3000, poke32(0x3000, 0x4444); },
         [] { EXPECT_EQ(R().a[7], 0x4444u); }},
        {"EXT.W", {0x4880}, [] { R().d[0] = 0x12340080; },
         [] { EXPECT_EQ(R().d[0], 0x1234FF80u); EXPECT_EQ(ccr_now(), N_); }},
        {"EXT.L", {0x48C0}, [] { R().d[0] = 0x00008000; },
         [] { EXPECT_EQ(R().d[0], 0xFFFF8000u); EXPECT_EQ(ccr_now(), N_); }},
        {"SWAP", {0x4840}, [] { R().d[0] = 0x12348765; },
         [] { EXPECT_EQ(R().d[0], 0x87651234u); EXPECT_EQ(ccr_now(), N_); }},
        {"TAS 0", {0x4AC0}, nullptr, [] { EXPECT_EQ(R().d[0], 0x80u); EXPECT_EQ(ccr_now(), Z_); }},
        {"TAS 0x80", {0x4AC0}, [] { R().d[0] = 0x80; },
         [] { EXPECT_EQ(R().d[0], 0x80u); EXPECT_EQ(ccr_now(), N_); }},
        {"JSR (A0) then RTS", {0x4E90}, [] { R().a[0] = 0x2000, poke16(0x2000, 0x4E75); },
         [] { EXPECT_EQ(R().pc, 0x1002u); EXPECT_EQ(R().a[7], 0x8000u); }, 2},
        {"JSR pushes the next address", {0x4EB9, 0x0000, 0x2000}, nullptr,
         [] { EXPECT_EQ(R().pc, 0x2000u); EXPECT_EQ(peek32(0x7FFC), 0x1006u); }},
        {"RTR restores the CCR", {0x4E77},
         [] { R().a[7] = 0x7FFA, poke16(0x7FFA, 0x0015), poke32(0x7FFC, 0x2222); },
         [] { EXPECT_EQ(ccr_now(), 0x15u); EXPECT_EQ(R().pc, 0x2222u); EXPECT_EQ(R().a[7], 0x8000u); }},
        {"MOVE A0,USP in supervisor mode", {0x4E60}, [] { R().a[0] = 0x5555; },
         [] { EXPECT_EQ(R().inactive_sp, 0x5555u); EXPECT_EQ(R().a[7], 0x8000u); }},
        {"MOVE USP,A1 in user mode reads A7", {0x4E69}, [] { R().status = 0; },
         [] { EXPECT_EQ(R().a[1], 0x8000u); }},
        {"PEA (d16,A0)", {0x4868, 0x0010}, [] { R().a[0] = 0x2000; },
         [] { EXPECT_EQ(peek32(0x7FFC), 0x2010u); EXPECT_EQ(R().a[7], 0x7FFCu); }},
        {"MOVE from CCR to memory writes one byte", {0x42D0}, [] { R().a[0] = 0x2001, set_ccr(0x1B); },
         [] { EXPECT_EQ(peek8(0x2001), 0x1Bu); EXPECT_EQ(peek8(0x2000), 0u); }},
        {"MOVE to SR in user mode sets S (no privilege check)", {0x46FC, 0x2000}, [] { R().status = 0; },
         [] { EXPECT_EQ(R().status, M68K_STATUS_S); EXPECT_EQ(R().a[7], 0x9000u); }},
    });
}

// The cases rely on the zeroed registers from SetUp: SUBQ.L has no setup step and needs D0 to be 0
// to wrap to 0xFFFFFFFF. For the backwards BEQ, the setup step moves PC past the NOP, so that a
// single instruction reaches the branch.
TEST_F(Quick, EdgeCases) {
    // Branch displacements count from the opcode address plus 2 in both sizes, so BSR.S and BSR.W
    // with 0x10 both reach 0x1012 and differ only in the return address. BEQ.S at 0x1002 gives
    // 0x1004 - 4 = 0x1000. DBF counts in the low word only: 0x10000 becomes 0x1FFFF, and the
    // word's 0xFFFF ends the loop. ADDQ.W to an address register works on all 32 bits and leaves
    // the flags alone, so 0xFFFF + 8 = 0x10007.
    run_cases({
        {"ADDQ.W #8,A0 carries into the upper word", {0x5048}, [] { R().a[0] = 0xFFFF, set_ccr(0x15); },
         [] { EXPECT_EQ(R().a[0], 0x10007u); EXPECT_EQ(ccr_now(), 0x15u); }},
        {"SUBQ.L #1 from 0", {0x5380}, nullptr,
         [] { EXPECT_EQ(R().d[0], 0xFFFFFFFFu); EXPECT_EQ(ccr_now(), X_ | N_ | C_); }},
        {"DBF at 0 falls through", {0x51C8, 0x0010}, [] { R().d[0] = 0x10000; },
         [] { EXPECT_EQ(R().d[0], 0x1FFFFu); EXPECT_EQ(R().pc, 0x1004u); }},
        {"DBF at 1 branches", {0x51C8, 0x0010}, [] { R().d[0] = 1; },
         [] { EXPECT_EQ(R().d[0], 0u); EXPECT_EQ(R().pc, 0x1012u); }},
        {"DBEQ with Z set falls through", {0x57C9, 0x0010}, [] { R().d[1] = 5, set_ccr(Z_); },
         [] { EXPECT_EQ(R().d[1], 5u); EXPECT_EQ(R().pc, 0x1004u); }},
        {"BRA.S -2 to itself", {0x60FE}, nullptr, [] { EXPECT_EQ(R().pc, 0x1000u); }},
        {"BSR.W pushes opcode + 4", {0x6100, 0x0010}, nullptr,
         [] { EXPECT_EQ(peek32(0x7FFC), 0x1004u); EXPECT_EQ(R().pc, 0x1012u); }},
        {"BSR.S pushes opcode + 2", {0x6110}, nullptr,
         [] { EXPECT_EQ(peek32(0x7FFC), 0x1002u); EXPECT_EQ(R().pc, 0x1012u); }},
        {"BNE.W not taken skips the word", {0x6600, 0x0010}, [] { set_ccr(Z_); },
         [] { EXPECT_EQ(R().pc, 0x1004u); }},
        {"BEQ.S backwards taken", {0x4E71, 0x67FC}, [] { set_ccr(Z_), R().pc = 0x1002; },
         [] { EXPECT_EQ(R().pc, 0x1000u); }},
        {"MOVEQ #$80", {0x7680}, [] { R().d[3] = 0x1234; },
         [] { EXPECT_EQ(R().d[3], 0xFFFFFF80u); EXPECT_EQ(ccr_now(), N_); }},
        {"MOVEQ #0 keeps X", {0x7600}, [] { R().d[3] = 0x1234, set_ccr(X_); },
         [] { EXPECT_EQ(R().d[3], 0u); EXPECT_EQ(ccr_now(), X_ | Z_); }},
        {"ADDQ.L #1 to memory", {0x5290}, [] { R().a[0] = 0x2000, poke32(0x2000, 0xFFFFFFFF); },
         [] { EXPECT_EQ(peek32(0x2000), 0u); EXPECT_EQ(ccr_now(), X_ | Z_ | C_); }},
    });
}

}  // namespace
