// Line E: shifts and rotates at every kind of count.
#include "instr_util.h"

namespace {

using Shift = M68kInsn;

// The low five bits of SR are X, N, Z, V and C. Comparing all five at once also catches a flag
// that should have been left clear.
uint32_t ccr_now() { return m68k_get_sr() & 0x1F; }

// Register counts are taken modulo 64, not modulo the operand size. So 32 moves bit 0 of a long
// out last, into C and X; 33 shifts out a zero after it and clears both; 64 acts as 0, which keeps
// X and the operand but clears C and V. ROXL differs at count 0, where C copies X. ROL and ROR
// leave X alone.
TEST_F(Shift, EdgeCases) {
    // Cases that set no flags, such as ROR.B expecting X clear, rely on run_cases starting them
    // with a clear CCR; the ROXR.B case likewise relies on D0 being 0. ASL sets V if the sign bit
    // changes at any step: 0xE0 goes to 0xC0 and 0x80 and stays negative, while 0x20 goes to 0x40
    // and 0x80 and changes sign. ROXL.W turns 17 bits, the word plus X, so a count of 17 brings
    // both back.
    run_cases({
        {"LSR.B #8 of 0x81", {0xE008}, [] { R().d[0] = 0x81; },
         [] { EXPECT_EQ(R().d[0], 0u); EXPECT_EQ(ccr_now(), X_ | Z_ | C_); }},
        {"LSL.W D1,D0 by 17", {0xE368}, [] { R().d[0] = 0xFFFF; R().d[1] = 17; set_ccr(X_); },
         [] { EXPECT_EQ(R().d[0], 0u); EXPECT_EQ(ccr_now(), Z_); }},
        {"LSL.L by 32", {0xE3A8}, [] { R().d[0] = 0x80000001; R().d[1] = 32; },
         [] { EXPECT_EQ(R().d[0], 0u); EXPECT_EQ(ccr_now(), X_ | Z_ | C_); }},
        {"LSL.L by 33", {0xE3A8}, [] { R().d[0] = 0xFFFFFFFF; R().d[1] = 33; },
         [] { EXPECT_EQ(R().d[0], 0u); EXPECT_EQ(ccr_now(), Z_); }},
        {"LSL.L by 64 is a count of 0", {0xE3A8}, [] { R().d[0] = 0x80000000; R().d[1] = 64; set_ccr(X_ | C_ | V_); },
         [] { EXPECT_EQ(R().d[0], 0x80000000u); EXPECT_EQ(ccr_now(), X_ | N_); }},
        {"ASL.B #1 of 0x40", {0xE300}, [] { R().d[0] = 0x40; },
         [] { EXPECT_EQ(R().d[0], 0x80u); EXPECT_EQ(ccr_now(), N_ | V_); }},
        {"ASL.B #2 of 0xE0", {0xE500}, [] { R().d[0] = 0xE0; },
         [] { EXPECT_EQ(R().d[0], 0x80u); EXPECT_EQ(ccr_now(), X_ | N_ | C_); }},
        {"ASL.B #2 of 0x20", {0xE500}, [] { R().d[0] = 0x20; },
         [] { EXPECT_EQ(R().d[0], 0x80u); EXPECT_EQ(ccr_now(), N_ | V_); }},
        {"ASL.L by 40 of non-zero", {0xE3A0}, [] { R().d[0] = 1; R().d[1] = 40; },
         [] { EXPECT_EQ(R().d[0], 0u); EXPECT_EQ(ccr_now(), Z_ | V_); }},
        {"ASR.W #8 of 0x8000", {0xE040}, [] { R().d[0] = 0x8000; },
         [] { EXPECT_EQ(R().d[0], 0xFF80u); EXPECT_EQ(ccr_now(), N_); }},
        {"ASR.L by 40 of a negative", {0xE2A0}, [] { R().d[0] = 0x80000000; R().d[1] = 40; },
         [] { EXPECT_EQ(R().d[0], 0xFFFFFFFFu); EXPECT_EQ(ccr_now(), X_ | N_ | C_); }},
        {"count 0: ROXL gives C = X", {0xE370}, [] { R().d[0] = 0x1234; R().d[1] = 0; set_ccr(X_); },
         [] { EXPECT_EQ(R().d[0], 0x1234u); EXPECT_EQ(ccr_now(), X_ | C_); }},
        {"ROXR.B #1 of 0 with X", {0xE210}, [] { set_ccr(X_); },
         [] { EXPECT_EQ(R().d[0], 0x80u); EXPECT_EQ(ccr_now(), N_); }},
        {"ROXL.W by 17 is a full turn", {0xE370}, [] { R().d[0] = 0x1234; R().d[1] = 17; set_ccr(X_); },
         [] { EXPECT_EQ(R().d[0], 0x1234u); EXPECT_EQ(ccr_now(), X_ | C_); }},
        {"ROXL.L by 1 through X", {0xE390}, [] { R().d[0] = 0x80000000; set_ccr(X_); },
         [] { EXPECT_EQ(R().d[0], 1u); EXPECT_EQ(ccr_now(), X_ | C_); }},
        {"ROL.W #8 of 0x1234", {0xE158}, [] { R().d[0] = 0x1234; set_ccr(X_); },
         [] { EXPECT_EQ(R().d[0], 0x3412u); EXPECT_EQ(ccr_now(), X_); }},
        {"ROR.B #8", {0xE018}, [] { R().d[0] = 0x81; },
         [] { EXPECT_EQ(R().d[0], 0x81u); EXPECT_EQ(ccr_now(), N_ | C_); }},
        {"ROL.L by 32", {0xE3B8}, [] { R().d[0] = 0x12345679; R().d[1] = 32; },
         [] { EXPECT_EQ(R().d[0], 0x12345679u); EXPECT_EQ(ccr_now(), C_); }},
        {"ROR.L #1 of 1", {0xE298}, [] { R().d[0] = 1; },
         [] { EXPECT_EQ(R().d[0], 0x80000000u); EXPECT_EQ(ccr_now(), N_ | C_); }},
        {"LSR.W (A0)+", {0xE2D8}, [] { R().a[0] = 0x2000; poke16(0x2000, 0x0003); },
         [] { EXPECT_EQ(peek16(0x2000), 1u); EXPECT_EQ(R().a[0], 0x2002u); EXPECT_EQ(ccr_now(), X_ | C_); }},
        {"ASL.B D0,D0 counts from D0 before", {0xE120}, [] { R().d[0] = 0x03; },
         [] { EXPECT_EQ(R().d[0], 0x18u); }},
        {"byte shift keeps the upper bytes", {0xE308}, [] { R().d[0] = 0x123456FF; },
         [] { EXPECT_EQ(R().d[0], 0x123456FEu); }},
    });
}

}  // namespace
