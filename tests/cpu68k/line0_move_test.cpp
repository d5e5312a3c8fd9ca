// Line 0 (immediates, CCR/SR forms, bit instructions, MOVEP) and lines 1-3 (MOVE).
#include "instr_util.h"

namespace {

using Line0 = M68kInsn;
using Move = M68kInsn;

// Reads the flags through m68k_get_sr, so cases compare them in the 68000's own bit order. The
// mask drops the S bit and the interrupt mask, which would otherwise show up as 0x2000 or 0x0700.
uint32_t ccr_now() { return m68k_get_sr() & 0x1F; }

// SetUp runs again before each case, so nothing carries over. Unless its setup step says
// otherwise, a case starts in supervisor mode with clear flags, zeroed data registers, A7 at
// 0x8000 and the other stack pointer at 0x9000. A change of the S bit through SR must exchange
// those two, which is why A7 becomes 0x9000.
TEST_F(Line0, EdgeCases) {
    // Bit numbers wrap at 32 for a data register and at 8 for memory: 33 selects bit 1 and 35
    // selects bit 3 (value 8) in D0, while 9 selects bit 1 and 15 selects bit 7 in a byte. Z
    // reports the bit as it was before the change. For EORI to CCR, X and Z are 0x14, and 0x14 ^
    // 0x1F = 0x0B, which is N, V and C.
    run_cases({
        {"SUBI.B #1 from 0", {0x0400, 0x0001}, [] { R().d[0] = 0x12345600; },
         [] { EXPECT_EQ(R().d[0], 0x123456FFu); EXPECT_EQ(ccr_now(), X_ | N_ | C_); }},
        {"CMPI.B #1 on 0 keeps X and the byte", {0x0C00, 0x0001}, [] { R().d[0] = 0x12345600; },
         [] { EXPECT_EQ(R().d[0], 0x12345600u); EXPECT_EQ(ccr_now(), N_ | C_); }},
        {"ADDI.W #1,(A0)+", {0x0658, 0x0001}, [] { R().a[0] = 0x2000; poke16(0x2000, 0x7FFF); },
         [] { EXPECT_EQ(peek16(0x2000), 0x8000u); EXPECT_EQ(R().a[0], 0x2002u); EXPECT_EQ(ccr_now(), N_ | V_); }},
        {"ADDI.L consumes two words", {0x0680, 0x0001, 0x0002}, [] { R().d[0] = 1; },
         [] { EXPECT_EQ(R().d[0], 0x10003u); EXPECT_EQ(R().pc, 0x1006u); }},
        {"ORI.B #$80,-(A7)", {0x0027, 0x0080}, [] { poke16(0x7FFE, 0x0001); },
         [] { EXPECT_EQ(R().a[7], 0x7FFEu); EXPECT_EQ(peek16(0x7FFE), 0x0081u); }},
        {"ORI #$10,CCR", {0x003C, 0x0010}, [] { set_ccr(N_); }, [] { EXPECT_EQ(ccr_now(), X_ | N_); }},
        {"ANDI #$E0,CCR", {0x023C, 0x00E0}, [] { set_ccr(0x1F); }, [] { EXPECT_EQ(ccr_now(), 0u); }},
        {"EORI #$FF,CCR", {0x0A3C, 0x00FF}, [] { set_ccr(X_ | Z_); }, [] { EXPECT_EQ(ccr_now(), N_ | V_ | C_); }},
        {"ANDI #$DFFF,SR leaves supervisor mode", {0x027C, 0xDFFF}, nullptr,
         [] { EXPECT_EQ(R().status, 0); EXPECT_EQ(R().a[7], 0x9000u); EXPECT_EQ(R().inactive_sp, 0x8000u); }},
        {"ORI #$2000,SR from user mode", {0x007C, 0x2000}, [] { R().status = 0; },
         [] { EXPECT_EQ(R().status, M68K_STATUS_S); EXPECT_EQ(R().a[7], 0x9000u); }},
        {"ORI #$8000,SR keeps trace off", {0x007C, 0x8000}, nullptr,
         [] { EXPECT_EQ(m68k_get_sr(), 0x2000u); }},
        {"ORI #$0700,SR then ANDI #$F8FF,SR", {0x007C, 0x0700, 0x027C, 0xF8FF}, nullptr,
         [] { EXPECT_EQ(R().int_mask, 0u); EXPECT_EQ(R().pc, 0x1008u); }, 2},
        {"BTST #33,D0 tests bit 1", {0x0800, 0x0021}, [] { R().d[0] = 2; },
         [] { EXPECT_EQ(ccr_now() & Z_, 0u); }},
        {"BTST #9,(A0) tests bit 1", {0x0810, 0x0009}, [] { R().a[0] = 0x2000; poke8(0x2000, 0xFD); },
         [] { EXPECT_EQ(ccr_now() & Z_, Z_); }},
        {"BSET D1,D0 with 35", {0x03C0}, [] { R().d[1] = 35; },
         [] { EXPECT_EQ(R().d[0], 8u); EXPECT_EQ(ccr_now() & Z_, Z_); }},
        {"BCLR D1,(A0) with 15", {0x0390}, [] { R().d[1] = 15; R().a[0] = 0x2000; poke8(0x2000, 0xFF); },
         [] { EXPECT_EQ(peek8(0x2000), 0x7Fu); EXPECT_EQ(ccr_now() & Z_, 0u); }},
        {"BCHG #0,D0 on even", {0x0840, 0x0000}, [] { R().d[0] = 4; set_ccr(X_ | N_ | V_ | C_); },
         [] { EXPECT_EQ(R().d[0], 5u); EXPECT_EQ(ccr_now(), X_ | N_ | Z_ | V_ | C_); }},
        {"BCHG #0,D0 on odd", {0x0840, 0x0000}, [] { R().d[0] = 5; set_ccr(Z_); },
         [] { EXPECT_EQ(R().d[0], 4u); EXPECT_EQ(ccr_now(), 0u); }},
        {"BTST #2,#4", {0x083C, 0x0002, 0x0004}, [] { set_ccr(Z_); },
         [] { EXPECT_EQ(ccr_now(), 0u); EXPECT_EQ(R().pc, 0x1006u); }},
        {"MOVEP.L D0,(0,A0)", {0x01C8, 0x0000}, [] { R().d[0] = 0x11223344; R().a[0] = 0x2000; },
         [] {
             // MOVEP stores the register from its highest byte down, at every second address.
             EXPECT_EQ(peek8(0x2000), 0x11u); EXPECT_EQ(peek8(0x2002), 0x22u);
             EXPECT_EQ(peek8(0x2004), 0x33u); EXPECT_EQ(peek8(0x2006), 0x44u);
             // The byte in between keeps the zero that SetUp filled in.
             EXPECT_EQ(peek8(0x2001), 0u);
         }},
        {"MOVEP.W (1,A0),D0", {0x0108, 0x0001},
         [] { R().d[0] = 0xAAAAAAAA; R().a[0] = 0x2000; poke8(0x2001, 0x12); poke8(0x2003, 0x34); },
         [] { EXPECT_EQ(R().d[0], 0xAAAA1234u); }},
    });
}

TEST_F(Line0, MovepSplitsAcrossBanks) {
    // Static because the handler table takes plain function pointers, so the lambda cannot capture
    // a local. It must then be cleared by hand in case the test is repeated in one process.
    static std::vector<uint32_t> bank1;
    bank1.clear();
    // Bank 1 starts at 0x10000. Only its byte writer is replaced, and the next SetUp installs the
    // usual one again.
    m68k_write_byte_table[1] = [](uint32_t a, uint32_t, uint32_t v, const uint8_t*) -> uint32_t {
        bank1.push_back(a);
        return v;
    };
    R().a[0] = 0x10000;
    R().d[0] = 0x11223344;
    // The displacement 0xFFFC is -4, so the four bytes go to 0xFFFC, 0xFFFE, 0x10000 and 0x10002.
    // The writer has to be chosen anew for each bank, not once for the whole long.
    code({0x01C8, 0xFFFC});
    m68k_execute(1);
    EXPECT_EQ(peek8(0xFFFC), 0x11u);
    EXPECT_EQ(peek8(0xFFFE), 0x22u);
    EXPECT_EQ(bank1, (std::vector<uint32_t>{0x10000, 0x10002}));
}

TEST_F(Move, EdgeCases) {
    // With (A0)+ on both sides, the source step must finish before the destination address is
    // formed: read at 0x2000, write at 0x2004, end at 0x2008. The indexed source is 0x2000 + 2 + 4
    // = 0x2006. PC-relative addresses count from the extension word, so 0x1002 + 0x10 = 0x1012.
    run_cases({
        {"MOVE.L (A0)+,(A0)+", {0x20D8}, [] { R().a[0] = 0x2000; poke32(0x2000, 0xCAFEBABE); },
         [] { EXPECT_EQ(peek32(0x2004), 0xCAFEBABEu); EXPECT_EQ(R().a[0], 0x2008u); }},
        {"MOVE.W -(A1),-(A1)", {0x3321}, [] { R().a[1] = 0x2004; poke16(0x2002, 0x1234); },
         [] { EXPECT_EQ(peek16(0x2000), 0x1234u); EXPECT_EQ(R().a[1], 0x2000u); }},
        {"MOVE.W (d8,A0,D1.W),(d16,A2): source extension first", {0x3570, 0x1004, 0x0010},
         [] { R().a[0] = 0x2000; R().d[1] = 2; R().a[2] = 0x3000; poke16(0x2006, 0x5A5A); },
         [] { EXPECT_EQ(peek16(0x3010), 0x5A5Au); EXPECT_EQ(R().pc, 0x1006u); }},
        {"MOVE.B D0,D1", {0x1200}, [] { R().d[0] = 0x80; R().d[1] = 0x12345678; set_ccr(X_ | V_ | C_ | Z_); },
         [] { EXPECT_EQ(R().d[1], 0x12345680u); EXPECT_EQ(ccr_now(), X_ | N_); }},
        {"MOVEA.W #$8000,A0", {0x307C, 0x8000}, [] { set_ccr(0x15); },
         [] { EXPECT_EQ(R().a[0], 0xFFFF8000u); EXPECT_EQ(ccr_now(), 0x15u); }},
        {"MOVEA.L D0,A7", {0x2E40}, [] { R().d[0] = 0x4000; }, [] { EXPECT_EQ(R().a[7], 0x4000u); }},
        {"MOVE.L #imm", {0x203C, 0x1234, 0x5678}, nullptr,
         [] { EXPECT_EQ(R().d[0], 0x12345678u); EXPECT_EQ(R().pc, 0x1006u); }},
        {"MOVE.B A3,D0", {0x100B}, [] { R().a[3] = 0x12345600; },
         [] { EXPECT_EQ(R().d[0], 0u); EXPECT_EQ(ccr_now(), Z_); }},
        {"MOVE.L (d16,PC),D0", {0x203A, 0x0010}, [] { poke32(0x1012, 0x0BADF00D); },
         [] { EXPECT_EQ(R().d[0], 0x0BADF00Du); }},
        {"MOVE.W to ROM sets flags from the value", {0x33C0, 0x0000, 0x2000},
         [] {
             R().d[0] = 0x8000;
             // Replaces the RAM writer, so the word at 0x2000 stays 0 while N still comes from
             // 0x8000. The test's own pokes bypass this table.
             m68k_write_word_table[0] = m68k_log_rom_write;
         },
         [] { EXPECT_EQ(peek16(0x2000), 0u); EXPECT_EQ(ccr_now(), N_); }},
    });
}

TEST_F(Move, OddWordAddressGoesToTheHandler) {
    static uint32_t seen;
    // Records the address as passed in, to show that a word write to an odd address arrives
    // neither rounded down to 0x2000 nor turned into an exception.
    m68k_write_word_table[0] = [](uint32_t a, uint32_t, uint32_t v, const uint8_t*) -> uint32_t {
        seen = a;
        return v;
    };
    R().a[0] = 0x2001;
    code({0x3080});  // MOVE.W D0,(A0)
    m68k_execute(1);
    EXPECT_EQ(seen, 0x2001u);
}

}  // namespace
