// The 68000 disassembler: every instruction family and operand mode in a table of
// exact texts, the column layout of whole lines, and the register lists.
#include <cstdio>
#include <string>

#include "cpu68k/m68k_test_util.h"
#include "frontend/disasm68k.h"

namespace {

// Assembles opcode words into the flat test memory and runs the disassembler on them. The two
// helpers share the globals mon_disasm_address, which is both the start address and the result,
// and dis68k_text, which the last call leaves behind. line() returns what was printed, while
// text() calls line() for its effects and returns the instruction part alone.
class Disasm : public M68kFlat {
 protected:
  // The line for the words placed at address at.
  static std::string line(std::initializer_list<uint32_t> words, uint32_t at = 0x1000) {
    // The default address 0x1000 is built into the expected texts of the tables: branch targets
    // and the DBcc lines are worked out from it, so changing it changes those strings.
    code(words, at);
    mon_disasm_address = at;
    char* buf = nullptr;
    size_t size = 0;
    // open_memstream sets buf and size reliably only after a flush or close, and the buffer
    // belongs to the caller. Hence the order below: close, copy into the string, then free.
    FILE* f = open_memstream(&buf, &size);
    mon_disassemble_one(f);
    fclose(f);
    std::string s(buf, size);
    free(buf);
    return s;
  }
  // The instruction text alone, after checking every word was consumed.
  static std::string text(std::initializer_list<uint32_t> words, uint32_t at = 0x1000) {
    // The returned line is dropped; the call is made for the text and the end address it leaves in
    // the globals.
    line(words, at);
    // Each word is two bytes, so a two-word case at 0x1000 must end at 0x1004. This catches an
    // operand word that was skipped or read twice even when the text happens to match.
    EXPECT_EQ(mon_disasm_address, at + 2 * words.size()) << dis68k_text;
    return dis68k_text;
  }
};

// An initializer_list does not own its elements. The tables below are named local arrays, which
// keep the words alive until the test ends; a Case copied out of its table would be left pointing
// at dead storage.
struct Case {
  std::initializer_list<uint32_t> words;
  const char* text;
};

// The columns are fixed: eight characters of address, then five slots of five characters for the
// words, 8 + 25 = 33, and then the text.
TEST_F(Disasm, LineLayout) {
  EXPECT_EQ(line({0x4E75}, 0x400), "000400: 4E75                     rts\n");
  // Two words fill two of the five slots, so the other three are printed as 15 blanks.
  EXPECT_EQ(line({0x3029, 0x0008}), "001000: 3029 0008                move    +$0008(a1),d0\n");
  // Five words: no blank block; the text still starts at column 33.
  EXPECT_EQ(line({0x23FC, 0x1234, 0x5678, 0x00FF, 0x0000}),
            "001000: 23FC 1234 5678 00FF 0000 move.l  #$12345678,($FF0000)\n");
  // Illegal forms print as their fields read: an immediate "destination" takes its
  // words, an unknown mode none.
  EXPECT_EQ(line({0x29FC, 0x1111, 0x2222, 0x3333, 0x4444}, 0x2000),
            "002000: 29FC 1111 2222 3333 4444 move.l  #$11112222,#$33334444\n");
  // The destination field here is mode 7, register 5, which the 68000 does not define. Only the
  // two words of the source immediate are taken, so the line shows three words in all.
  EXPECT_EQ(line({0x2BFC, 0x1111, 0x2222}, 0x2000),
            "002000: 2BFC 1111 2222           move.l  #$11112222,*** UNKNOWN EA MODE ***\n");
}

TEST_F(Disasm, OperandModes) {
  // Most rows are a word move to d0 in which only the low six bits, the source mode and register,
  // change. In an index extension word the top bit picks a or d, the next three bits the register,
  // bit 11 the .l size and the low byte the displacement: 0x80FE is a0.w with -2.
  const Case cases[] = {
      {{0x3001}, "move    d1,d0"},
      {{0x3009}, "move    a1,d0"},
      {{0x3011}, "move    (a1),d0"},
      {{0x3019}, "move    (a1)+,d0"},
      {{0x3021}, "move    -(a1),d0"},
      {{0x3029, 0x8000}, "move    -$8000(a1),d0"},  // sign and magnitude
      {{0x3029, 0xFFFE}, "move    -$0002(a1),d0"},
      {{0x3030, 0x80FE}, "move    -$02(a0,a0.w),d0"},
      {{0x3030, 0x0002}, "move    +$02(a0,d0.w),d0"},
      {{0x3030, 0x8802}, "move    +$02(a0,a0.l),d0"},
      {{0x3030, 0x0080}, "move    -$80(a0,d0.w),d0"},
      {{0x3038, 0x9234}, "move    ($9234),d0"},     // absolute word, unsigned
      {{0x3039, 0x0012, 0x3456}, "move    ($123456),d0"},
      {{0x303A, 0xFFFE}, "move    -$0002(pc),d0"},
      {{0x303B, 0x1004}, "move    +$04(pc,d1),d0"},
      {{0x303B, 0xA0FC}, "move    -$04(pc,a2),d0"},
      {{0x303C, 0x1234}, "move    #$1234,d0"},
      {{0x103C, 0x0012}, "move.b  #$12,d0"},
      {{0x203C, 0x1234, 0x5678}, "move.l  #$12345678,d0"},
      {{0x303D}, "move    *** UNKNOWN EA MODE ***,d0"},
      {{0x3240}, "move    d0,a1"},                 // MOVEA prints as move
      {{0x2340, 0x0010}, "move.l  d0,+$0010(a1)"},
      {{0x33C0, 0x00FF, 0x8000}, "move    d0,($FF8000)"},
  };
  // A mismatch does not stop the loop, so one run reports every bad row, each marked with its
  // opcode in hex.
  for (const Case& c : cases) EXPECT_EQ(text(c.words), c.text) << std::hex << *c.words.begin();
}

TEST_F(Disasm, LineZero) {
  // For or, and and eor, the operand field 0x3C names ccr at byte size and sr at word size, and
  // leaves the operand empty at long size. In the bit operations, bit 8 selects a bit number held
  // in a register, and address register mode turns the same pattern into movep.
  const Case cases[] = {
      {{0x003C, 0x0012}, "or.b    #$12,ccr"},
      {{0x027C, 0x1234}, "and     #$1234,sr"},
      {{0x0ABC, 0x1234, 0x5678}, "eor.l   #$12345678,"},
      {{0x007C, 0x2700}, "or      #$2700,sr"},
      {{0x0080, 0x1234, 0x5678}, "or.l    #$12345678,d0"},
      {{0x0010, 0x00A5}, "or.b    #$A5,(a0)"},
      {{0x047C, 0x0001}, "sub     #$0001,"},            // SUBI, ADDI, CMPI: nothing for 0x3C
      {{0x063C, 0x0001}, "add.b   #$01,"},
      {{0x0C00, 0x0012}, "cmp.b   #$12,d0"},
      {{0x0C79, 0x1234, 0x00FF, 0x0000}, "cmp     #$1234,($FF0000)"},
      {{0x0804, 0x0003}, "btst    #$03,d4"},
      {{0x08D0, 0x0107}, "bset    #$07,(a0)"},          // the low byte of the word
      {{0x0304}, "btst    d1,d4"},
      {{0x0F50}, "bchg    d7,(a0)"},
      {{0x03CA, 0x0004}, "movep.l d1,+$0004(a2)"},
      {{0x010A, 0xFFFC}, "movep   -$0004(a2),d0"},
      {{0x00C0}, "unrecognized"},
      {{0x0E00}, "unrecognized"},
      {{0x0CC0}, "unrecognized"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.words), c.text) << std::hex << *c.words.begin();
}

TEST_F(Disasm, LineFour) {
  // A movem mask is listed from bit 0 upward. Bit 0 is d0 in general but a7 for the predecrement
  // form, so 0x8001 gives a7/d0 there. An empty mask leaves an empty list. Undecoded opcodes have
  // two different texts, and the table fixes which one each gets.
  const Case cases[] = {
      {{0x4080}, "negx.l  d0"},
      {{0x40C0}, "move    sr,d0"},
      {{0x4580}, "chk     d0,d2"},
      {{0x41F9, 0x0001, 0x2345}, "lea     ($012345),a0"},
      {{0x43FA, 0x0010}, "lea     +$0010(pc),a1"},
      {{0x4200}, "clr.b   d0"},
      {{0x4268, 0x0002}, "clr     +$0002(a0)"},
      {{0x42C0}, "move.b  ccr,d0"},
      {{0x4480}, "neg.l   d0"},
      {{0x44FC, 0x0012}, "move.b  #$12,ccr"},
      {{0x4640}, "not     d0"},
      {{0x46FC, 0x2700}, "move    #$2700,sr"},
      {{0x4800}, "nbcd.b  d0"},
      {{0x4841}, "swap    d1"},
      {{0x4850}, "pea     (a0)"},
      {{0x4881}, "ext     d1"},
      {{0x48C1}, "ext.l   d1"},
      {{0x4890, 0x0003}, "movem   d0/d1,(a0)"},
      {{0x48D0, 0x0000}, "movem.l ,(a0)"},
      {{0x48E7, 0x8001}, "movem.l a7/d0,-(a7)"},
      {{0x48E7, 0xC0C0}, "movem.l a1/a0/d1/d0,-(a7)"},
      {{0x4CDF, 0x7FFF}, "movem.l (a7)+,d0/d1/d2/d3/d4/d5/d6/d7/a0/a1/a2/a3/a4/a5/a6"},
      {{0x4C98, 0x0101}, "movem   (a0)+,d0/a0"},
      {{0x4A40}, "tst     d0"},
      {{0x4AC0}, "tas     d0"},
      {{0x4AFC}, "illegal"},
      {{0x4E41}, "trap    #1"},
      {{0x4E4F}, "trap    #15"},
      {{0x4E56, 0xFFF8}, "link    a6,-#$0008"},
      {{0x4E5E}, "unlk    a6"},
      {{0x4E60}, "move.l  a0,usp"},
      {{0x4E6B}, "move.l  usp,a3"},
      {{0x4E70}, "reset"},
      {{0x4E71}, "nop"},
      {{0x4E72, 0x2700}, "stop    #$2700"},
      {{0x4E73}, "rte"},
      {{0x4E74, 0x0004}, "rtd     +#$0004"},
      {{0x4E75}, "rts"},
      {{0x4E76}, "*** NOT RECOGNIZED ***"},
      {{0x4E77}, "rtr"},
      {{0x4E78}, "unrecognized"},
      {{0x4E7A}, "*** NOT RECOGNIZED ***"},
      {{0x4E7C}, "unrecognized"},
      {{0x4E90}, "jsr     (a0)"},
      {{0x4EF9, 0x0000, 0x0400}, "jmp     ($000400)"},
      {{0x4100}, "unrecognized"},
      {{0x4C00}, "unrecognized"},
      {{0x4E00}, "unrecognized"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.words), c.text) << std::hex << *c.words.begin();
}

TEST_F(Disasm, BranchesLoopsAndQuickForms) {
  // Branch displacements count from the address after the opcode word, 0x1002 here: 0x67FE adds -2
  // and gives 0x1000, and the word 0xF000 subtracts 0x1000 and gives 0x000002.
  const Case cases[] = {
      {{0x5040}, "add     #8,d0"},         // count field 0 is 8, in decimal
      {{0x5B80}, "sub.l   #5,d0"},
      {{0x5648}, "add     #3,a0"},
      {{0x57C0}, "seq     d0"},
      {{0x50C0}, "st      d0"},
      {{0x51D0}, "sf      (a0)"},
      {{0x6010}, "bra     ($001012)"},
      {{0x6000, 0x0100}, "bra     ($001102)"},  // zero low byte: a displacement word
      {{0x67FE}, "beq     ($001000)"},
      {{0x6100, 0xF000}, "bsr     ($000002)"},
      {{0x70FF}, "moveq   #$FF,d0"},           // not sign-extended
      {{0x7E01}, "moveq   #$01,d7"},
      {{0x7100}, "unrecognized"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.words), c.text) << std::hex << *c.words.begin();
  // A DBRA whose displacement word is at 0x001002, displacement 0xFFFC.
  EXPECT_EQ(text({0x51C8, 0xFFFC}), "dbra    d0,($000FFE)");
  // Address register mode is what separates this from the st row above: 0x50C0 is st d0, 0x50C9 is
  // dbt d1. The target is 0x1002 + 0x10.
  EXPECT_EQ(text({0x50C9, 0x0010}), "dbt     d1,($001012)");
  // A zero displacement points at the displacement word itself, and that word must still be
  // consumed.
  EXPECT_EQ(text({0x5FCF, 0x0000}), "dble    d7,($001002)");
}

TEST_F(Disasm, ArithmeticLogicAndShifts) {
  // Bit 8 mostly gives the direction, with the register as source when set. As a
  // register-to-register form would then be redundant, those encodings hold sbcd, subx, cmpm
  // (printed as cmp), abcd, exg and addx. A shift count field of 0 means 8, printed in hex here,
  // unlike the decimal count of addq and subq.
  const Case cases[] = {
      {{0x8041}, "or      d1,d0"},
      {{0x80C1}, "divu    d1,d0"},
      {{0x81C1}, "divs    d1,d0"},
      {{0x8101}, "sbcd  d1,d0"},
      {{0x8109}, "sbcd    -(a1),-(a0)"},
      {{0x8110}, "or.b    d0,(a0)"},
      {{0x8150}, "or      d0,(a0)"},
      {{0x8141}, "*** NOT RECOGNIZED ***"},
      {{0x8189}, "*** NOT RECOGNIZED ***"},
      {{0x807C, 0x0F0F}, "or      #$0F0F,d0"},
      {{0x9041}, "sub     d1,d0"},
      {{0x90C1}, "sub     d1,a0"},
      {{0x91C1}, "sub.l   d1,a0"},
      {{0x9101}, "subx.b  d1,d0"},
      {{0x9149}, "subx    -(a1),-(a0)"},
      {{0x9190}, "sub.l   d0,(a0)"},
      {{0x91FC, 0x0001, 0x0000}, "sub.l   #$00010000,a0"},
      {{0xB041}, "cmp     d1,d0"},
      {{0xB0C1}, "cmp     d1,a0"},
      {{0xB1C1}, "cmp.l   d1,a0"},
      {{0xB109}, "cmp.b   (a1)+,(a0)+"},
      {{0xB101}, "eor.b   d0,d1"},
      {{0xB3D0}, "cmp.l   (a0),a1"},
      {{0xC041}, "and     d1,d0"},
      {{0xC0C1}, "mulu    d1,d0"},
      {{0xC1C1}, "muls    d1,d0"},
      {{0xC101}, "abcd  d1,d0"},
      {{0xC109}, "abcd    -(a1),-(a0)"},
      {{0xC141}, "exg     d0,d1"},
      {{0xC149}, "exg     a0,a1"},
      {{0xC189}, "exg     d0,a1"},
      {{0xC181}, "and.l   d0,d1"},
      {{0xC150}, "and     d0,(a0)"},
      {{0xD041}, "add     d1,d0"},
      {{0xD0FC, 0x0010}, "add     #$0010,a0"},
      {{0xD389}, "addx.l  -(a1),-(a1)"},
      {{0xE148}, "lsl     #$08,d0"},
      {{0xE2A1}, "asr.l   d1,d1"},
      {{0xE018}, "ror.b   #$08,d0"},
      {{0xE5B9}, "rol.l   d2,d1"},
      {{0xE351}, "roxl    #$01,d1"},
      {{0xE0D0}, "asr     (a0)"},
      {{0xE7D0}, "rol     (a0)"},
      {{0xE4F8, 0x1234}, "roxr    ($1234)"},
      {{0xE8C0}, "unrecognized"},
      {{0xEFC0}, "unrecognized"},
      {{0xA000}, "unrecognized"},
      {{0xF000}, "unrecognized"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.words), c.text) << std::hex << *c.words.begin();
}

TEST(DisasmTables, ImmediateSizes) {
  // This test has no fixture, so it must fill the size table itself before reading it.
  dis68k_init();
  // The size is in bytes, 0 where the table gives none.
  struct Size {
    uint32_t opcode;
    uint8_t size;
  };
  // In many groups bits 7-6 choose 1, 2 or 4 bytes, as in the first three rows, but move encodes
  // its size in the top digit: 1 is byte, 2 long and 3 word.
  const Size cases[] = {
      {0x0000, 1}, {0x0040, 2}, {0x0080, 4}, {0x00C0, 0}, {0x0A80, 4}, {0x0800, 0}, {0x0100, 0}, {0x0E00, 0},
      {0x1000, 1}, {0x2000, 4}, {0x3000, 2}, {0x4000, 1}, {0x4A80, 4}, {0x40C0, 2}, {0x42C0, 1}, {0x44C0, 1},
      {0x46C0, 2}, {0x4AC0, 1}, {0x4800, 1}, {0x4840, 4}, {0x4880, 2}, {0x48C0, 4}, {0x4C80, 2}, {0x4CC0, 4},
      {0x4E40, 2}, {0x4180, 2}, {0x41C0, 4}, {0x4100, 0}, {0x4E80, 0}, {0x5000, 1}, {0x5080, 4}, {0x50C0, 0},
      {0x6000, 0}, {0x7000, 4}, {0x7100, 0}, {0x8000, 1}, {0x80C0, 2}, {0x8180, 4}, {0x81C0, 2}, {0x9000, 1},
      {0x91C0, 4}, {0xB1C0, 4}, {0xC1C0, 2}, {0xD1C0, 4}, {0xE000, 1}, {0xE080, 4}, {0xE0C0, 2}, {0xE8C0, 0},
      {0xA000, 0}, {0xF000, 0},
  };
  // The index is the top ten bits of the opcode, so all 64 operand fields share one entry: 0x4A80
  // reads entry 0x12A.
  for (const Size& s : cases) EXPECT_EQ(dis68k_size_table[s.opcode >> 6], s.size) << std::hex << s.opcode;
}

}  // namespace
