// The MCS-48 core: instruction results and flags, address wrapping, the stack and the
// two returns, interrupts, the timer / event counter and the per-board options.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu8/mcs48.h"

namespace {

struct Rig {
  uint8_t program[4096];
  Mcs48Board board{};
  Mcs48Cpu cpu{};
  int32_t counter_level = 1;
  int32_t int_line = 0;
  int32_t ticks = 0;
  std::vector<std::pair<int32_t, uint8_t>> port_writes;

  explicit Rig(bool upd = false) {
    std::memset(program, 0, sizeof program);
    board.unsupported_format = "unsupported %02x at %03x\n";
    board.supported = upd ? mcs48_opcodes_upd7751 : mcs48_opcodes_8035;
    board.pc_mask = upd ? 0x3FF : 0xFFF;
    board.timer = upd ? 0 : 1;
    board.branch_page_next = upd ? 1 : 0;
    board.write_port = [](Mcs48Cpu* c, int32_t port, uint8_t v, uint8_t) {
      static_cast<Rig*>(c->user)->port_writes.push_back({port, v});
    };
    board.tick = [](Mcs48Cpu* c, int32_t n) { static_cast<Rig*>(c->user)->ticks += n; };
    mcs48_init(&cpu, &board, program, this);
  }
  void load(uint32_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t v : bytes) program[at++ & 0xFFF] = v;
  }
  // Runs exactly one instruction (no interrupt pending) and returns its cycles.
  int32_t step() {
    int32_t before = ticks;
    cpu.budget = 0;
    mcs48_run(&cpu, 1);
    return ticks - before;
  }
  void with_pins() {
    board.pin = [](Mcs48Cpu* c, int32_t which) -> int32_t {
      Rig* r = static_cast<Rig*>(c->user);
      if (which == MCS48_PIN_INT) return r->int_line;
      if (which == MCS48_PIN_T0) return 1;
      return r->counter_level;
    };
  }
};

struct AluCase {
  const char* name;
  std::vector<uint8_t> code;
  uint8_t a, psw;          // before
  uint8_t want_a, want_psw;
};

TEST(Mcs48, ArithmeticAndRotatesSetTheDocumentedFlags) {
  const AluCase cases[] = {
      {"ADD carry and aux carry", {0x03, 0x88}, 0x88, 0x00, 0x10, 0xC0},
      {"ADD no carry", {0x03, 0x01}, 0x10, 0xC0, 0x11, 0x00},
      {"ADDC adds the carry", {0x13, 0x0F}, 0x00, 0x80, 0x10, 0x40},
      {"DA A low digit", {0x57}, 0x0A, 0x00, 0x10, 0x00},
      {"DA A after 0x99+1 carries", {0x57}, 0x9A, 0x00, 0x00, 0x80},
      {"DA A with aux carry only", {0x57}, 0x12, 0x40, 0x18, 0x40},
      {"DA A from 250 sets C", {0x57}, 0xFA, 0x00, 0x60, 0x80},
      {"RRC through carry", {0x67}, 0x01, 0x80, 0x80, 0x80},
      {"RLC through carry", {0xF7}, 0x80, 0x00, 0x00, 0x80},
      {"RR", {0x77}, 0x01, 0x00, 0x80, 0x00},
      {"RL", {0xE7}, 0x80, 0x00, 0x01, 0x00},
      {"SWAP", {0x47}, 0x3C, 0x00, 0xC3, 0x00},
      {"CPL C", {0xA7}, 0x00, 0x00, 0x00, 0x80},
      {"MOV A,PSW reads bit 3 as 1", {0xC7}, 0x00, 0x25, 0x2D, 0x25},
      {"MOV PSW,A drops bit 3", {0xD7}, 0xFF, 0x00, 0xFF, 0xF7},
      {"INC A sets no flag", {0x17}, 0xFF, 0x00, 0x00, 0x00},
      {"CPL F0", {0x95}, 0x00, 0x00, 0x00, 0x20},
  };
  for (const AluCase& t : cases) {
    Rig r;
    for (size_t i = 0; i < t.code.size(); i++) r.program[i] = t.code[i];
    r.cpu.a = t.a;
    r.cpu.psw = t.psw;
    r.step();
    EXPECT_EQ(r.cpu.a, t.want_a) << t.name;
    EXPECT_EQ(r.cpu.psw, t.want_psw) << t.name;
  }
}

TEST(Mcs48, RegistersBanksAndIndirectAccess) {
  Rig r;
  // MOV R0,#0x30; MOV @R0,#0x5A; SEL RB1; MOV R0,#0x31; MOV A,#0xA5; XCH A,@R0;
  // XCHD A,@R0; SEL RB0; MOV A,@R0
  r.load(0, {0xB8, 0x30, 0xB0, 0x5A, 0xD5, 0xB8, 0x31, 0x23, 0xA5, 0x20, 0x30, 0xC5, 0xF0});
  for (int i = 0; i < 7; i++) r.step();
  EXPECT_EQ(r.cpu.iram[0], 0x30);
  EXPECT_EQ(r.cpu.iram[24], 0x31);
  EXPECT_EQ(r.cpu.iram[0x30], 0x5A);
  // XCH swapped 0xA5 into 0x31 (A = 0); XCHD swapped the low nibbles back: A = 0x05, (0x31) = 0xA0.
  EXPECT_EQ(r.cpu.iram[0x31], 0xA0);
  EXPECT_EQ(r.cpu.a, 0x05);
  r.step();
  r.step();  // MOV A,@R0 through bank 0's R0
  EXPECT_EQ(r.cpu.a, 0x5A);
  // Indirect addresses keep six bits.
  Rig q;
  q.cpu.iram[0] = 0xFF;  // R0 = 0xFF addresses iram[0x3F]
  q.load(0, {0xB0, 0x77});
  q.step();
  EXPECT_EQ(q.cpu.iram[0x3F], 0x77);
}

TEST(Mcs48, CallAt7FEWrapsWithinTheBankAndPushesBit11) {
  for (uint32_t at : {0x7FEu, 0xFFEu}) {
    Rig r;
    r.load(at, {0x14, 0x40});  // CALL 0x040
    r.cpu.pc = static_cast<int32_t>(at);
    r.cpu.psw = 0xA0;          // C and F0 go onto the stack with the address
    EXPECT_EQ(r.step(), 2);
    EXPECT_EQ(r.cpu.pc, 0x040);
    uint32_t pushed = r.cpu.iram[8] | ((r.cpu.iram[9] & 0x0F) << 8);
    EXPECT_EQ(pushed, at & 0x800) << std::hex << at;
    EXPECT_EQ(r.cpu.iram[9] & 0xF0, 0xA0);
    EXPECT_EQ(r.cpu.psw & 7, 1);
  }
  // SEL MB1 makes JMP land in the upper bank, except inside an interrupt routine.
  Rig r;
  r.load(0, {0xF5, 0x24, 0x10});  // SEL MB1; JMP 0x110
  r.step();
  r.step();
  EXPECT_EQ(r.cpu.pc, 0x910);
  r.cpu.pc = 1;
  r.cpu.in_interrupt = 1;
  r.step();
  EXPECT_EQ(r.cpu.pc, 0x110);
}

TEST(Mcs48, RetInsideAnInterruptKeepsTheLow2KbRetrReturnsAnywhere) {
  for (bool restore : {false, true}) {
    for (bool in_int : {false, true}) {
      Rig r;
      r.program[0] = restore ? 0x93 : 0x83;
      r.cpu.iram[8] = 0x34;
      r.cpu.iram[9] = 0x5A;  // return address 0xA34, saved PSW high nibble 0x5
      r.cpu.psw = 0x81;      // C set, SP 1
      r.cpu.in_interrupt = in_int;
      r.step();
      uint32_t want = (!restore && in_int) ? 0x234 : 0xA34;
      EXPECT_EQ(static_cast<uint32_t>(r.cpu.pc), want) << restore << in_int;
      EXPECT_EQ(r.cpu.psw, restore ? 0x50 : 0x80);
      EXPECT_EQ(r.cpu.in_interrupt, restore ? 0 : (in_int ? 1 : 0));
    }
  }
}

TEST(Mcs48, ConditionalJumpsLandInTheOperandsPageOrTheNextInstructionsPage) {
  // JNZ at 0x1FE: its operand sits at 0x1FF. The 8035 replaces the operand address's
  // low byte (page 1); the uPD7751 type the next instruction's (page 2).
  for (bool upd : {false, true}) {
    Rig r(upd);
    r.load(0x1FE, {0x96, 0x10});
    r.cpu.pc = 0x1FE;
    r.cpu.a = 1;
    r.step();
    EXPECT_EQ(r.cpu.pc, upd ? 0x210 : 0x110);
  }
  // DJNZ counts down and falls through at 0; JB tests the accumulator's bits.
  Rig r;
  r.load(0, {0xB9, 0x02, 0xE9, 0x02, 0x00, 0x72, 0x20});
  r.step();
  r.step();
  EXPECT_EQ(r.cpu.pc, 2);
  r.step();
  EXPECT_EQ(r.cpu.pc, 4);
  r.cpu.a = 0x08;
  r.cpu.pc = 5;
  r.step();  // JB3
  EXPECT_EQ(r.cpu.pc, 0x20);
}

TEST(Mcs48, MovpReadsTheCurrentPageJmppJumpsThroughIt) {
  Rig r;
  r.load(0x3FF, {0xE3});         // MOVP3 at the end of page 3 reads page 3
  r.program[0x305] = 0x77;
  r.load(0x1FF, {0xA3});         // MOVP at 0x1FF reads the page of the next address (2)
  r.program[0x205] = 0x66;
  r.program[0x105] = 0x55;
  r.load(0x500, {0xB3});         // JMPP @A
  r.program[0x505] = 0x42;
  r.cpu.pc = 0x3FF;
  r.cpu.a = 5;
  r.step();
  EXPECT_EQ(r.cpu.a, 0x77);
  r.cpu.pc = 0x1FF;
  r.cpu.a = 5;
  r.step();
  EXPECT_EQ(r.cpu.a, 0x66);
  r.cpu.pc = 0x500;
  r.cpu.a = 5;
  EXPECT_EQ(r.step(), 2);
  EXPECT_EQ(r.cpu.pc, 0x542);
}

TEST(Mcs48, PortsGoThroughTheBoardAfterTheLatchIsStored) {
  Rig r;
  r.load(0, {0x23, 0x81, 0x39, 0x99, 0x0F, 0x8A, 0x40, 0x3A, 0x09, 0x0A});
  for (int i = 0; i < 7; i++) r.step();
  ASSERT_EQ(r.port_writes.size(), 4u);
  EXPECT_EQ(r.port_writes[0], std::make_pair(1, uint8_t{0x81}));
  EXPECT_EQ(r.port_writes[1], std::make_pair(1, uint8_t{0x01}));  // ANL P1,#0x0F
  EXPECT_EQ(r.port_writes[2], std::make_pair(2, uint8_t{0xFF}));  // ORL P2,#0x40 on 0xFF
  EXPECT_EQ(r.port_writes[3], std::make_pair(2, uint8_t{0x81}));  // OUTL P2,A
  EXPECT_EQ(r.cpu.p1, 0x01);
  EXPECT_EQ(r.cpu.a, 0x81);  // IN A,P2 without a hook reads the latch
}

TEST(Mcs48, TimerCountsEvery32CyclesAndOverflowRespectsTheInterruptEnable) {
  Rig r;
  r.load(0, {0x55});  // STRT T, then NOPs
  r.cpu.t = 0xFF;
  r.step();
  // The STRT cycle itself is the first prescaler count.
  mcs48_run(&r.cpu, 30);
  EXPECT_EQ(r.cpu.t, 0xFF);
  EXPECT_EQ(r.cpu.tf, 0);
  mcs48_run(&r.cpu, 1);
  EXPECT_EQ(r.cpu.t, 0x00);
  EXPECT_EQ(r.cpu.tf, 1);
  EXPECT_EQ(r.cpu.tcnti_pending, 0);  // DIS TCNTI: no request
  r.load(r.cpu.pc, {0x25});           // EN TCNTI: the old overflow raises nothing
  mcs48_run(&r.cpu, 3);
  EXPECT_EQ(r.cpu.in_interrupt, 0);
  // With the interrupt enabled the next overflow enters at 7 and costs 2 cycles.
  r.cpu.t = 0xFF;
  r.cpu.prescaler = 31;
  r.program[7] = 0x00;
  int32_t before = r.ticks;
  r.cpu.budget = 0;
  mcs48_run(&r.cpu, 1);  // the NOP that overflows
  EXPECT_EQ(r.cpu.tcnti_pending, 1);
  mcs48_run(&r.cpu, 1);  // entry (2) and the instruction at 7 (1), whatever the budget
  EXPECT_EQ(r.cpu.in_interrupt, 1);
  EXPECT_EQ(r.cpu.pc, 8);
  EXPECT_EQ(r.ticks - before, 4);
  EXPECT_EQ(r.cpu.budget, -2);
  EXPECT_EQ(r.cpu.tcnti_pending, 0);
}

TEST(Mcs48, EventCounterCountsFallingEdgesOnlyAndNotTheStartLevel) {
  struct Case {
    const char* name;
    int32_t before;                    // level while STRT CNT runs
    std::vector<int32_t> levels;       // one per following cycle
    uint8_t want;
  };
  const Case cases[] = {
      {"start low, stays low", 0, {0, 0, 0}, 0},
      {"start high, one fall", 1, {1, 0, 0}, 1},
      {"rising edges do not count", 0, {1, 1, 0, 1, 0}, 2},
      {"start high, immediate fall", 1, {0}, 1},
  };
  for (const Case& t : cases) {
    Rig r;
    r.with_pins();
    r.cpu.t1_prev = 1;  // an earlier high level must not count against a low start
    r.counter_level = t.before;
    r.load(0, {0x45});  // STRT CNT, then NOPs; its own cycle sees the start level: no edge
    r.step();
    for (int32_t level : t.levels) {
      r.counter_level = level;
      r.step();
    }
    EXPECT_EQ(r.cpu.t, t.want) << t.name;
  }
}

TEST(Mcs48, T1ClockAdvancesFiveSixteenthsPerCycleWhileP2Bit7IsLow) {
  Rig r;
  mcs48_timer_step(&r.cpu, 512);  // p2 = 0xFF: the count stands still
  EXPECT_EQ(r.cpu.t1_count, 0u);
  r.cpu.p2 = 0x7F;
  r.cpu.t1_frac = 0;
  mcs48_timer_step(&r.cpu, 512);  // 512 x 5 / 256 = 10 counts
  EXPECT_EQ(r.cpu.t1_count, 10u);
  EXPECT_EQ(r.cpu.t1_frac, 0u);
  EXPECT_EQ(r.ticks, 1024);
}

TEST(Mcs48, ExternalInterruptEntersAt3AndRetrReturns) {
  Rig r;
  r.with_pins();
  r.load(0, {0x05, 0x00, 0x00});  // EN I
  r.load(3, {0x93});              // RETR
  r.step();
  r.int_line = 1;
  r.cpu.psw = 0xC0;
  EXPECT_EQ(r.step(), 4);  // entry (2) + RETR (2)
  EXPECT_EQ(r.cpu.pc, 1);
  EXPECT_EQ(r.cpu.in_interrupt, 0);
  EXPECT_EQ(r.cpu.psw, 0xC0);
  // The line still active: the routine is entered again right after RETR.
  r.step();
  EXPECT_EQ(r.cpu.pc, 1);
  EXPECT_EQ(r.cpu.instructions, 3u);
}

TEST(Mcs48, UnsupportedOpcodeStopsTheProcessorButTheTicksGoOn) {
  for (bool upd : {false, true}) {
    Rig r(upd);
    r.load(0, {0x00, upd ? uint8_t{0x09} : uint8_t{0x3C}});
    testing::internal::CaptureStderr();
    mcs48_run(&r.cpu, 100);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, upd ? "unsupported 09 at 001\n" : "unsupported 3c at 001\n");
    EXPECT_EQ(r.cpu.failed, 1);
    EXPECT_EQ(r.cpu.instructions, 1u);
    EXPECT_EQ(r.ticks, 100);
    EXPECT_EQ(r.cpu.budget, 0);
    mcs48_run(&r.cpu, 50);
    EXPECT_EQ(r.ticks, 150);
  }
}

TEST(Mcs48, Upd7751TypeWrapsAt1KbAndWritesTheExpanderPorts) {
  Rig r(true);
  r.load(0x3FF, {0x23});  // MOV A,# with its operand wrapping to 0
  r.program[0] = 0x9C;
  r.load(1, {0x3F, 0xF4, 0x10});  // MOVD P7,A; CALL 0x710 -> 10 bits: 0x310
  r.cpu.pc = 0x3FF;
  r.step();
  EXPECT_EQ(r.cpu.a, 0x9C);
  EXPECT_EQ(r.cpu.pc, 1);
  r.step();
  ASSERT_EQ(r.port_writes.size(), 1u);
  EXPECT_EQ(r.port_writes[0], std::make_pair(7, uint8_t{0x9C}));
  r.step();
  EXPECT_EQ(r.cpu.pc, 0x310);
  EXPECT_EQ(r.cpu.iram[8], 0x04);
}

TEST(Mcs48, BudgetOverrunIsPaidBackAndHeldProcessorOnlyTicks) {
  Rig r;
  r.load(0, {0x23, 0x01, 0x00});  // a 2-cycle instruction against a 1-cycle budget
  mcs48_run(&r.cpu, 1);
  EXPECT_EQ(r.cpu.budget, -1);
  mcs48_run(&r.cpu, 1);  // pays the debt, runs nothing
  EXPECT_EQ(r.cpu.instructions, 1u);
  EXPECT_EQ(r.cpu.budget, 0);
  r.cpu.held = 1;
  r.cpu.timer_mode = 1;
  mcs48_run(&r.cpu, 64);
  EXPECT_EQ(r.cpu.instructions, 1u);
  EXPECT_EQ(r.cpu.t, 2);  // the timer runs while held
}

TEST(Mcs48, ResetKeepsRamTimerValueAndInterruptEnable) {
  Rig r;
  r.cpu.iram[5] = 9;
  r.cpu.t = 7;
  r.cpu.int_enable = 1;
  r.cpu.a = 3;
  r.cpu.psw = 0xF3;
  r.cpu.pc = 0x123;
  r.cpu.mb = 1;
  r.cpu.tf = 1;
  r.cpu.timer_mode = 2;
  r.cpu.p1 = 0;
  mcs48_reset(&r.cpu);
  EXPECT_EQ(r.cpu.iram[5], 9);
  EXPECT_EQ(r.cpu.t, 7);
  EXPECT_EQ(r.cpu.int_enable, 1);
  EXPECT_EQ(r.cpu.a | r.cpu.psw | r.cpu.pc | r.cpu.mb | r.cpu.tf | r.cpu.timer_mode, 0);
  EXPECT_EQ(r.cpu.p1, 0xFF);
}

TEST(Mcs48, OpcodeSetsMatchTheBoards) {
  for (int i = 0; i < 256; i++) {
    if (mcs48_opcodes_upd7751[i] && !(i >= 0x3C && i <= 0x3F)) {
      EXPECT_TRUE(mcs48_opcodes_8035[i]) << std::hex << i;
    }
  }
  EXPECT_FALSE(mcs48_opcodes_upd7751[0x09]);  // IN A,P1 is not in the subset
  EXPECT_TRUE(mcs48_opcodes_upd7751[0xF4]);   // CALL page 7
}

}  // namespace
