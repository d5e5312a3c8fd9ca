// 8085: its cycle table and taken extras, TRAP, RST 7.5 and INTR with RIM/SIM, halted
// steps and the timer, the undocumented instructions, PUSH PSW and reset.
#include "cpu8/i80_harness.h"

using namespace i80test;

namespace {

constexpr uint8_t kCycles[256] = {
    4, 10, 7,  6,  4,  4,  7,  4,  10, 10, 7,  6,  4, 4,  7, 4,   //
    7, 10, 7,  6,  4,  4,  7,  4,  10, 10, 7,  6,  4, 4,  7, 4,   //
    4, 10, 16, 6,  4,  4,  7,  4,  10, 10, 16, 6,  4, 4,  7, 4,   //
    4, 10, 13, 6,  10, 10, 10, 4,  10, 10, 13, 6,  4, 4,  7, 4,   //
    4, 4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4, 4,  7, 4,   //
    4, 4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4, 4,  7, 4,   //
    4, 4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4, 4,  7, 4,   //
    7, 7,  7,  7,  7,  7,  5,  7,  4,  4,  4,  4,  4, 4,  7, 4,   //
    4, 4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4, 4,  7, 4,   //
    4, 4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4, 4,  7, 4,   //
    4, 4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4, 4,  7, 4,   //
    4, 4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4, 4,  7, 4,   //
    6, 10, 7,  7,  9,  12, 7,  12, 6,  10, 7,  6,  9, 9,  7, 12,  //
    6, 10, 7,  10, 9,  12, 7,  12, 6,  10, 7,  10, 9, 7,  7, 12,  //
    6, 10, 7,  16, 9,  12, 7,  12, 6,  6,  7,  4,  9, 10, 7, 12,  //
    6, 10, 7,  4,  9,  12, 7,  12, 6,  6,  7,  4,  9, 7,  7, 12,  //
};


void start_at(uint16_t pc) {
  start_8085();
  i8085_state.PC = pc;
  i8085_state.SP = 0x8000;
}

TEST(I8085, EveryOpcodeCostsItsTableEntryPlusTakenExtras) {
  for (uint8_t f : {uint8_t(0x00), uint8_t(0xFF)}) {
    for (int op = 0; op < 256; op++) {
      start_at(0x4000);
      mem[0x4000] = uint8_t(op);
      i8085_state.F = f;
      int32_t want = kCycles[op];
      uint8_t kind = op & 0xC7;
      if ((kind == 0xC2 && holds(uint8_t(op), f)) || op == 0xC3) want += 3;
      if ((kind == 0xC4 && holds(uint8_t(op), f)) || op == 0xCD) want += 9;
      if (kind == 0xC0 && holds(uint8_t(op), f)) want += 6;
      if (op == 0xCB && (f & 0x02)) want += 6;                          // RSTV
      if ((op == 0xDD && !(f & 0x20)) || (op == 0xFD && (f & 0x20))) want += 3;  // JNK, JK
      EXPECT_EQ(i8085_run(1), want) << std::hex << "opcode " << op << " F " << int(f);
      EXPECT_EQ(timer_calls, std::vector<int32_t>{want}) << std::hex << "opcode " << op;
    }
  }
}

TEST(I8085, TrapIsAnEdgeTakenWhateverTheEnableAndDelay) {
  start_at(0x1000);
  i8085_state.ei_delay = 2;  // as just after EI, but with interrupts disabled
  i8085_set_line(4, 1);
  EXPECT_EQ(i8085_run(1), 11 + 4);  // the entry, then the NOP at 0x24 in the same step
  EXPECT_EQ(i8085_get_pc(), 0x0025);
  EXPECT_EQ(peek16(0x7FFE), 0x1000);
  EXPECT_EQ(timer_calls, std::vector<int32_t>{15});
  i8085_set_line(4, 1);  // still high: no new edge
  i8085_run(1);
  EXPECT_EQ(i8085_get_pc(), 0x0026);
  i8085_set_line(4, 0);
  i8085_set_line(4, 1);
  i8085_run(1);
  EXPECT_EQ(i8085_get_pc(), 0x0025);
  EXPECT_EQ(i8085_state.SP, 0x7FFC);
}

TEST(I8085, RimAfterTrapReportsTheEnableFromBeforeIt) {
  start_at(0x1000);
  poke(0x1000, {0x3E, 0x0D, 0x30, 0xFB, 0x00, 0x00});  // MVI A,0Dh; SIM; EI; NOP; NOP
  poke(0x0024, {0x20, 0x47, 0x20});                    // RIM; MOV B,A; RIM
  i8085_run(7 + 4 + 4 + 4);
  EXPECT_EQ(i8085_state.mask_state, 0x0D);  // masks 5.5 and 7.5, interrupts enabled
  i8085_set_line(4, 1);
  i8085_run(11 + 4 + 4 + 4);
  EXPECT_EQ(i8085_state.BC >> 8, 0x0D);  // first RIM: IE as it was
  EXPECT_EQ(i8085_state.A, 0x05);        // second RIM: IE now clear
  EXPECT_EQ(i8085_state.trap_saved, 0);
}

TEST(I8085, Rst75LatchWaitsForSimToUnmaskIt) {
  start_at(0x1000);
  // EI; NOP; NOP; MVI A,0Bh (masks 5.5 and 6.5, unmasks 7.5); SIM
  poke(0x1000, {0xFB, 0x00, 0x00, 0x3E, 0x0B, 0x30, 0x00});
  i8085_set_line(3, 1);
  i8085_run(4 + 4 + 4 + 7);
  EXPECT_EQ(i8085_state.mask_state, 0x4F);  // latched, masked, enabled
  EXPECT_EQ(i8085_run(4), 4 + 11);          // SIM takes it at once
  EXPECT_EQ(i8085_get_pc(), 0x003C);
  EXPECT_EQ(peek16(0x7FFE), 0x1006);
  EXPECT_EQ(i8085_state.mask_state, 0x03);  // latch and IE cleared

  // SIM with bit 4 drops the latch: unmasking later takes nothing.
  start_at(0x1000);
  poke(0x1000, {0xFB, 0x3E, 0x10, 0x30, 0x3E, 0x08, 0x30, 0x20});  // EI; SIM 10h; SIM 08h; RIM
  i8085_set_line(3, 1);
  i8085_run(4 + 7 + 4 + 7 + 4 + 4);
  EXPECT_EQ(i8085_get_pc(), 0x1008);
  EXPECT_EQ(i8085_state.A, 0x08);
}

TEST(I8085, IntrIsConsumedWhenTaken) {
  start_at(0x1000);
  poke(0x1000, {0xFB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});  // EI; NOPs
  poke(0x0038, {0x04, 0xFB, 0xC9});                                // INR B; EI; RET
  i8085_run(8);  // EI, NOP
  i8085_set_line(0, 1);
  EXPECT_EQ(i8085_run(1), 12 + 4);  // entry, then INR B
  EXPECT_EQ(peek16(0x7FFE), 0x1002);
  i8085_run(100);
  EXPECT_EQ(i8085_state.BC >> 8, 1);  // entered exactly once
  EXPECT_EQ(i8085_state.line_level[0], 0);
  // Lines 1 and 2 only record their level; other lines are ignored.
  i8085_set_line(1, 1);
  i8085_set_line(2, 1);
  i8085_set_line(5, 1);
  i8085_set_line(-1, 1);
  i8085_state.PC = 0x1002;
  i8085_run(20);
  EXPECT_EQ(i8085_state.BC >> 8, 1);
  EXPECT_EQ(i8085_state.line_level[1], 1);
  EXPECT_EQ(i8085_state.line_level[2], 1);
}

TEST(I8085, HaltedStepsConsumeFourCyclesAndRunTheTimer) {
  start_at(0x1000);
  poke(0x1000, {0x76});
  i8085_run(1);  // HLT: 5 cycles
  EXPECT_EQ(i8085_state.halted, 1);
  EXPECT_EQ(i8085_get_pc(), 0x1000);
  timer_calls.clear();
  EXPECT_EQ(i8085_run(10), 12);
  EXPECT_EQ(timer_calls, (std::vector<int32_t>{4, 4, 4}));
  // TRAP wakes it; the pushed address is past the HLT.
  i8085_set_line(4, 1);
  i8085_run(1);
  EXPECT_EQ(i8085_state.halted, 0);
  EXPECT_EQ(peek16(0x7FFE), 0x1001);
  EXPECT_EQ(i8085_get_pc(), 0x0025);
}

struct Extra {
  const char* name;
  std::vector<uint8_t> code;  // at 0x1000
  uint8_t f;
  uint16_t bc, de, hl;
  uint16_t want_pc;
  uint8_t want_f;
  uint16_t want_de, want_hl;
};

TEST(I8085, UndocumentedInstructions) {
  const Extra cases[] = {
      {"DSUB overflow", {0x08}, 0x00, 0x0001, 0, 0x8000, 0x1001, 0x14, 0, 0x7FFF},
      {"DSUB equal", {0x08}, 0xFF, 0x1234, 0, 0x1234, 0x1001, 0x40, 0, 0x0000},
      {"DSUB borrow", {0x08}, 0x00, 0x0001, 0, 0x0000, 0x1001, 0x91, 0, 0xFFFF},
      {"ARHL keeps bit 15", {0x10}, 0xD6, 0, 0, 0x8001, 0x1001, 0xD7, 0, 0xC000},
      {"RDEL sets V when bits 15 and 14 differ", {0x18}, 0xD5, 0, 0x4000, 0, 0x1001, 0xD6, 0x8001, 0},
      {"RDEL carry out", {0x18}, 0x00, 0, 0x8000, 0, 0x1001, 0x03, 0x0000, 0},
      {"LDHI wraps", {0x28, 0x10}, 0x00, 0, 0, 0xFFF8, 0x1002, 0x00, 0x0008, 0xFFF8},
      {"LDSI", {0x38, 0x02}, 0x00, 0, 0, 0, 0x1002, 0x00, 0x8002, 0},
      {"LHLX", {0xED}, 0x00, 0, 0x2000, 0, 0x1001, 0x00, 0x2000, 0xBBAA},
      {"JNK taken", {0xDD, 0x00, 0x30}, 0x00, 0, 0, 0, 0x3000, 0x00, 0, 0},
      {"JNK not taken", {0xDD, 0x00, 0x30}, 0x20, 0, 0, 0, 0x1003, 0x20, 0, 0},
      {"JK taken", {0xFD, 0x00, 0x30}, 0x20, 0, 0, 0, 0x3000, 0x20, 0, 0},
      {"RSTV without V", {0xCB}, 0x00, 0, 0, 0, 0x1001, 0x00, 0, 0},
      {"RSTV with V", {0xCB}, 0x02, 0, 0, 0, 0x0040, 0x02, 0, 0},
  };
  for (const Extra& c : cases) {
    SCOPED_TRACE(c.name);
    start_at(0x1000);
    for (size_t i = 0; i < c.code.size(); i++) mem[0x1000 + i] = c.code[i];
    mem[0x2000] = 0xAA;
    mem[0x2001] = 0xBB;
    I8085State& s = i8085_state;
    s.F = c.f, s.BC = c.bc, s.DE = c.de, s.HL = c.hl;
    i8085_run(1);
    EXPECT_EQ(s.PC, c.want_pc);
    EXPECT_EQ(s.F, c.want_f) << std::hex << int(s.F);
    EXPECT_EQ(s.DE, c.want_de);
    EXPECT_EQ(s.HL, c.want_hl);
  }
}

TEST(I8085, KFlagChainsAndOverflowCallsAfterCompare) {
  // INX H from FFFF sets K, so JK jumps.
  start_at(0x1000);
  poke(0x1000, {0x21, 0xFF, 0xFF, 0x23, 0xFD, 0x00, 0x30});  // LXI H,FFFFh; INX H; JK 3000h
  i8085_run(10 + 6 + 10);
  EXPECT_EQ(i8085_get_pc(), 0x3000);
  // CMP sets bit 1, so RSTV right after it calls 0x0040.
  start_at(0x1000);
  poke(0x1000, {0xB8, 0xCB});  // CMP B; RSTV
  i8085_run(4 + 12);
  EXPECT_EQ(i8085_get_pc(), 0x0040);
  EXPECT_EQ(peek16(0x7FFE), 0x1002);
  // SHLX stores L at DE and H at DE + 1 (wrapping).
  start_at(0x1000);
  poke(0x1000, {0xD9});
  i8085_state.DE = 0xFFFF;
  i8085_state.HL = 0x1234;
  i8085_run(1);
  EXPECT_EQ(bus_log, (std::vector<Access>{{'w', 0xFFFF, 0x34}, {'w', 0x0000, 0x12}}));
}

TEST(I8085, PushPswClearsOnlyBit3) {
  start_at(0x1000);
  poke(0x1000, {0xF5});
  i8085_state.F = 0xFF;
  i8085_state.A = 0x42;
  i8085_run(1);
  EXPECT_EQ(i8085_state.F, 0xF7);
  EXPECT_EQ(peek16(0x7FFE), 0x42F7);
}

TEST(I8085, ResetKeepsTheInstructionCount) {
  start_at(0x1000);
  i8085_run(40);
  uint32_t n = i8085_state.instructions;
  EXPECT_EQ(n, 10u);
  i8085_state.A = 9;
  i8085_state.mask_state = 0x48;
  i8085_set_line(4, 1);
  i8085_reset();
  EXPECT_EQ(i8085_state.instructions, n);
  EXPECT_EQ(i8085_state.A, 0);
  EXPECT_EQ(i8085_state.PC, 0);
  EXPECT_EQ(i8085_state.mask_state, 7);
  EXPECT_EQ(i8085_state.trap_pending, 0);
  EXPECT_EQ(i8085_state.trap_level, 0);
  EXPECT_EQ(i8085_state.sz_parity[0], 0x44);
  EXPECT_EQ(i8085_state.sz_only[0x80], 0x80);
}

}  // namespace
