// 8080: the cycle table, budgets and overshoot, HLT and the interrupt, the EI delay,
// the board's stop request, the aliases, 64 KB wrap and access order, and the
// equivalence of page-table reads with handler reads.
#include <array>
#include <memory>
#include <random>

#include "cpu8/i80_harness.h"

using namespace i80test;

namespace {

// Base cycles of every opcode as the processor's timing table gives them.
constexpr uint8_t kCycles[256] = {
    4, 10, 7,  5,  5,  5,  7,  4,  4, 10, 7,  5,  5,  5,  7, 4,   //
    4, 10, 7,  5,  5,  5,  7,  4,  4, 10, 7,  5,  5,  5,  7, 4,   //
    4, 10, 16, 5,  5,  5,  7,  4,  4, 10, 16, 5,  5,  5,  7, 4,   //
    4, 10, 13, 5,  10, 10, 10, 4,  4, 10, 13, 5,  5,  5,  7, 4,   //
    5, 5,  5,  5,  5,  5,  7,  5,  5, 5,  5,  5,  5,  5,  7, 5,   //
    5, 5,  5,  5,  5,  5,  7,  5,  5, 5,  5,  5,  5,  5,  7, 5,   //
    5, 5,  5,  5,  5,  5,  7,  5,  5, 5,  5,  5,  5,  5,  7, 5,   //
    7, 7,  7,  7,  7,  7,  7,  7,  5, 5,  5,  5,  5,  5,  7, 5,   //
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,   //
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,   //
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,   //
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,   //
    5, 10, 10, 10, 11, 11, 7,  11, 5, 10, 10, 10, 11, 11, 7, 11,  //
    5, 10, 10, 10, 11, 11, 7,  11, 5, 10, 10, 10, 11, 11, 7, 11,  //
    5, 10, 10, 18, 11, 11, 7,  11, 5, 5,  10, 4,  11, 11, 7, 11,  //
    5, 10, 10, 4,  11, 11, 7,  11, 5, 5,  10, 4,  11, 11, 7, 11,  //
};

TEST(I8080, EveryOpcodeCostsItsTableEntryPlusTakenExtras) {
  for (uint8_t f : {uint8_t(0x00), uint8_t(0xFF)}) {
    for (int op = 0; op < 256; op++) {
      start_8080();
      mem[0x4000] = uint8_t(op);
      i8080_state.PC = 0x4000;
      i8080_state.SP = 0x8000;
      i8080_state.F = f;
      int32_t want = kCycles[op];
      bool conditional_ret = (op & 0xC7) == 0xC0, conditional_call = (op & 0xC7) == 0xC4;
      if ((conditional_ret || conditional_call) && holds(uint8_t(op), f)) want += 6;
      if (op == 0xCD || op == 0xDD || op == 0xED || op == 0xFD) want += 6;
      EXPECT_EQ(i8080_run(1), want) << std::hex << "opcode " << op << " F " << int(f);
      EXPECT_EQ(i8080_state.instructions, 1u) << std::hex << "opcode " << op;
    }
  }
}

TEST(I8080, BudgetsAndOvershoot) {
  start_8080();
  poke(0x0000, {0xC3, 0x00, 0x10});  // JMP 1000h
  poke(0x1000, {0xCD, 0x00, 0x20});  // CALL 2000h
  EXPECT_EQ(i8080_run(0), 0);
  EXPECT_EQ(i8080_run(-3), 0);
  EXPECT_EQ(i8080_state.instructions, 0u);
  EXPECT_EQ(i8080_run(1), 10);  // exactly one instruction
  EXPECT_EQ(i8080_get_pc(), 0x1000);
  EXPECT_EQ(i8080_run(1), 17);  // the overshoot is part of the result
  EXPECT_EQ(i8080_state.cycles_left, -16);
  EXPECT_EQ(i8080_get_pc(), 0x2000);
  EXPECT_EQ(i8080_state.instructions, 2u);
}

TEST(I8080, AliasesOfTheUndocumentedOpcodes) {
  start_8080();
  i8080_state.SP = 0x8000;
  poke(0x0000, {0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38});  // seven NOPs
  poke(0x0007, {0xDD, 0x00, 0x30});                          // CALL 3000h
  poke(0x3000, {0xCB, 0x00, 0x31});                          // JMP 3100h
  poke(0x3100, {0xD9});                                      // RET
  poke(0x000A, {0xED, 0x00, 0x32, 0xFD, 0x00, 0x33});        // CALL 3200h, CALL 3300h
  poke(0x3200, {0xC9});
  EXPECT_EQ(i8080_run(7 * 4), 28);
  EXPECT_EQ(i8080_get_pc(), 0x0007);
  EXPECT_EQ(i8080_state.A | i8080_state.F | i8080_state.BC | i8080_state.DE | i8080_state.HL, 0);
  EXPECT_EQ(i8080_run(1), 17);
  EXPECT_EQ(i8080_get_pc(), 0x3000);
  EXPECT_EQ(peek16(0x7FFE), 0x000A);
  EXPECT_EQ(i8080_run(1), 10);
  EXPECT_EQ(i8080_get_pc(), 0x3100);
  EXPECT_EQ(i8080_run(1), 10);
  EXPECT_EQ(i8080_get_pc(), 0x000A);
  EXPECT_EQ(i8080_run(17 + 10), 27);  // 0xED calls, RET returns
  EXPECT_EQ(i8080_get_pc(), 0x000D);
  EXPECT_EQ(i8080_run(1), 17);  // 0xFD calls
  EXPECT_EQ(i8080_get_pc(), 0x3300);
}

TEST(I8080, HaltRunsReturnTheirBudgetUntilTheInterrupt) {
  start_8080();
  i8080_state.SP = 0x8000;
  poke(0x0FFF, {0xFB, 0x76});  // EI; HLT at 1000h
  i8080_state.PC = 0x0FFF;
  EXPECT_EQ(i8080_run(100), 100);
  EXPECT_EQ(i8080_state.halted, 1);
  EXPECT_EQ(i8080_get_pc(), 0x1000);
  EXPECT_EQ(i8080_run(30), 30);
  EXPECT_EQ(i8080_state.instructions, 2u);
  EXPECT_EQ(i8080_interrupt(), 11);
  EXPECT_EQ(i8080_state.halted, 0);
  EXPECT_EQ(i8080_get_pc(), 0x0038);
  EXPECT_EQ(peek16(0x7FFE), 0x1001);
  EXPECT_EQ(i8080_state.cycles_left, -11);
  EXPECT_EQ(i8080_state.int_state, 0);
  EXPECT_EQ(i8080_interrupt(), 0);  // disabled by the acceptance

  // HLT with interrupts disabled stays halted.
  start_8080();
  poke(0x0000, {0x76});
  EXPECT_EQ(i8080_run(50), 50);
  EXPECT_EQ(i8080_interrupt(), 0);
  EXPECT_EQ(i8080_run(50), 50);
  EXPECT_EQ(i8080_get_pc(), 0x0000);
}

TEST(I8080, InterruptWaitsOneInstructionAfterEI) {
  start_8080();
  i8080_state.SP = 0x8000;
  poke(0x0000, {0xFB, 0x00, 0x00, 0xF3, 0xFB, 0x00});  // EI; NOP; NOP; DI; EI; NOP
  i8080_run(1);                                        // EI
  EXPECT_EQ(i8080_interrupt(), 0);
  EXPECT_EQ(i8080_get_pc(), 0x0001);
  i8080_run(1);  // the instruction after EI
  EXPECT_EQ(i8080_interrupt(), 11);
  EXPECT_EQ(peek16(0x7FFE), 0x0002);

  // Within one run the delay counts instructions, not runs.
  start_8080();
  i8080_state.SP = 0x8000;
  poke(0x0000, {0xFB, 0x00, 0x00, 0xF3});
  i8080_run(8);  // EI, NOP
  EXPECT_EQ(i8080_state.ei_delay, 0);
  EXPECT_EQ(i8080_interrupt(), 11);
  start_8080();
  poke(0x0000, {0xFB, 0x00, 0x00, 0xF3});
  i8080_run(12);  // EI, NOP, NOP
  i8080_run(4);   // DI
  EXPECT_EQ(i8080_interrupt(), 0);
}

TEST(I8080, PushPswRewritesTheFlagByte) {
  for (auto [f, pushed] : {std::pair{0x00, 0x02}, std::pair{0xFF, 0xD7}}) {
    start_8080();
    i8080_state.SP = 0x8000;
    i8080_state.A = 0x12;
    i8080_state.F = uint8_t(f);
    poke(0x0000, {0xF5, 0xF1});  // PUSH PSW; POP PSW
    i8080_run(1);
    EXPECT_EQ(mem[0x7FFE], pushed);
    EXPECT_EQ(mem[0x7FFF], 0x12);
    EXPECT_EQ(i8080_state.F, pushed);
    mem[0x7FFE] = 0x28;  // POP PSW loads the byte unchanged
    i8080_run(1);
    EXPECT_EQ(i8080_state.F, 0x28);
  }
}

TEST(I8080, PortsGoThroughTheBoard) {
  start_8080();
  poke(0x0000, {0xDB, 0x34, 0xD3, 0x56});  // IN 34h; OUT 56h
  port_value = 0xA7;
  i8080_run(20);
  EXPECT_EQ(i8080_state.A, 0xA7);
  EXPECT_EQ(bus_log, (std::vector<Access>{{'i', 0x34, 0xA7}, {'o', 0x56, 0xA7}}));
}

TEST(I8080, StopRequestEndsTheRunAfterTheWritingInstruction) {
  start_8080();
  stop_address = 0x8000;
  poke(0x0000, {0x3E, 0x01, 0x32, 0x00, 0x80, 0x00});  // MVI A,1; STA 8000h; NOP
  EXPECT_EQ(i8080_run(100), 100);  // stopped with budget left: all of it counts
  EXPECT_EQ(i8080_get_pc(), 0x0005);
  EXPECT_EQ(i8080_state.cycles_left, 0);
  EXPECT_EQ(i8080_state.instructions, 2u);
  EXPECT_EQ(i8080_run(50), 50);  // nothing runs while the request stands
  EXPECT_EQ(i8080_state.instructions, 2u);
  stop_word = 0;  // the board clears it
  EXPECT_EQ(i8080_run(4), 4);
  EXPECT_EQ(i8080_get_pc(), 0x0006);

  // A stop raised by the instruction that ends the budget: the overshoot counts.
  start_8080();
  stop_address = 0x8000;
  poke(0x0000, {0x3E, 0x01, 0x32, 0x00, 0x80});
  EXPECT_EQ(i8080_run(15), 20);
  EXPECT_EQ(i8080_state.cycles_left, -5);
  EXPECT_EQ(stop_word, 1);
  i8080_reset();  // clears the request
  EXPECT_EQ(stop_word, 0);
  EXPECT_EQ(i8080_get_pc(), 0x0000);
}

TEST(I8080, WordsWrapAt64KAndNeverReadPastAPage) {
  for (bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "page table" : "handler");
    start_8080(fast);
    // Page FF lives in a buffer of exactly 256 bytes: a read past it would leave it.
    auto top = std::make_unique<uint8_t[]>(256);
    if (fast) i8080_set_page(0xFF, top.get());
    auto put = [&](uint16_t a, uint8_t v) { (a >= 0xFF00 && fast ? top[a & 0xFF] : mem[a]) = v; };
    put(0xFFFE, 0x01);  // LXI B,: operand bytes at FFFF and 0000
    put(0xFFFF, 0x34);
    mem[0x0000] = 0x12;
    mem[0x0001] = 0x2A;  // LHLD FFFFh
    mem[0x0002] = 0xFF;
    mem[0x0003] = 0xFF;
    mem[0x0004] = 0x22;  // SHLD FFFFh
    mem[0x0005] = 0xFF;
    mem[0x0006] = 0xFF;
    mem[0x0007] = 0xE3;  // XTHL with SP = 0xFFFF
    i8080_state.PC = 0xFFFE;
    i8080_run(1);
    EXPECT_EQ(i8080_state.BC, 0x1234);
    EXPECT_EQ(i8080_get_pc(), 0x0001);
    i8080_run(1);
    EXPECT_EQ(i8080_state.HL, 0x1234);  // L from FFFF, H from 0000
    bus_log.clear();
    i8080_run(1);
    EXPECT_EQ(bus_log, (std::vector<Access>{{'w', 0xFFFF, 0x34}, {'w', 0x0000, 0x12}}));
    i8080_state.SP = 0xFFFF;
    i8080_state.HL = 0xBEEF;
    bus_log.clear();
    i8080_run(1);  // XTHL: reads FFFF and 0000, writes H at 0000 first, then L at FFFF
    EXPECT_EQ(i8080_state.HL, 0x1234);
    EXPECT_EQ(i8080_state.SP, 0xFFFF);
    EXPECT_EQ(bus_log, (std::vector<Access>{{'w', 0x0000, 0xBE}, {'w', 0xFFFF, 0xEF}}));
    // PUSH at SP = 1 writes the high byte at 0000, then the low byte at FFFF.
    mem[0x0008] = 0xC5;
    i8080_state.SP = 0x0001;
    i8080_state.BC = 0xA1B2;
    bus_log.clear();
    i8080_run(1);
    EXPECT_EQ(bus_log, (std::vector<Access>{{'w', 0x0000, 0xA1}, {'w', 0xFFFF, 0xB2}}));
    EXPECT_EQ(i8080_state.SP, 0xFFFF);
  }
}

TEST(I8080, WithFastReadOffEveryReadReachesTheHandler) {
  start_8080(false);
  poke(0x0000, {0x00, 0x21, 0x00, 0x20, 0x7E, 0xC5, 0xC1});  // NOP; LXI H; MOV A,M; PUSH B; POP B
  i8080_state.SP = 0x8000;
  i8080_run(4 + 10 + 7 + 11 + 10);
  EXPECT_EQ(handler_reads, 1u + 3u + 2u + 1u + 3u);
  start_8080(true);
  poke(0x0000, {0x00, 0x21, 0x00, 0x20, 0x7E});
  i8080_run(21);
  EXPECT_EQ(handler_reads, 0u);
  i8080_set_page(0x20, nullptr);  // an unmapped page goes to the handler
  i8080_state.PC = 0x0004;
  i8080_run(1);
  EXPECT_EQ(handler_reads, 1u);
}

// Random bytes as a program (every opcode, ports, stack, HLT woken by interrupts) run
// three ways: all pages direct, every other page direct, fast reads off. Registers,
// memory, the write and port bus_log, cycles and instruction counts must all agree.
TEST(I8080, FastReadsAndHandlerReadsGiveTheSameRun) {
  struct Outcome {
    I8080State state;
    std::vector<Access> bus_log;
    std::vector<int32_t> results;
    std::array<uint8_t, 65536> memory;
  };
  for (uint32_t seed : {1u, 2u, 3u}) {
    auto run = [seed](int mode) {
      start_8080(mode != 2);
      if (mode == 1)
        for (uint32_t p = 1; p < 256; p += 2) i8080_set_page(p, nullptr);
      std::mt19937 rng(seed);
      for (uint8_t& b : mem) b = uint8_t(rng());
      i8080_state.SP = 0x8000;
      auto out = std::make_unique<Outcome>();
      for (int i = 0; i < 3000; i++) {
        out->results.push_back(i8080_run(int32_t(rng() % 200)));
        // A HLT with interrupts disabled would end the program: enable them to wake it.
        if (i8080_state.halted) i8080_state.int_state = 8;
        if (i8080_state.halted || rng() % 4 == 0) out->results.push_back(i8080_interrupt());
      }
      out->state = i8080_state;
      out->bus_log = bus_log;
      std::copy(std::begin(mem), std::end(mem), out->memory.begin());
      return out;
    };
    auto direct = run(0), mixed = run(1), plain = run(2);
    for (const Outcome* o : {mixed.get(), plain.get()}) {
      EXPECT_EQ(o->results, direct->results);
      EXPECT_EQ(o->bus_log, direct->bus_log);
      EXPECT_EQ(o->memory, direct->memory);
      EXPECT_EQ(o->state.instructions, direct->state.instructions);
      EXPECT_EQ(o->state.PC, direct->state.PC);
      EXPECT_EQ(o->state.SP, direct->state.SP);
      EXPECT_EQ(o->state.A << 8 | o->state.F, direct->state.A << 8 | direct->state.F);
      EXPECT_EQ(o->state.BC, direct->state.BC);
      EXPECT_EQ(o->state.DE, direct->state.DE);
      EXPECT_EQ(o->state.HL, direct->state.HL);
    }
    EXPECT_GT(direct->state.instructions, 30000u);
    EXPECT_GT(direct->bus_log.size(), 1000u);
  }
}

TEST(I8080, SnapshotBytes) {
  start_8080();
  I8080State& s = i8080_state;
  s.PC = 0x1234;
  s.SP = 0xFEDC;
  s.A = 0xAB;
  s.F = 0x57;
  s.BC = 0x0102;
  s.DE = 0x0304;
  s.HL = 0x0506;
  s.halted = 1;
  s.instructions = 0x1'2345'6789ull;
  I8080Snapshot snap;
  i8080_snapshot(snap);
  uint8_t bytes[I8080_SNAPSHOT_BYTES];
  i8080_snapshot_bytes(snap, bytes);
  const uint8_t want[32] = {0x34, 0x12, 0, 0, 0xDC, 0xFE, 0, 0, 0x57, 0xAB, 0, 0, 0x02, 0x01, 0, 0,
                            0x04, 0x03, 0,    0, 0x06, 0x05, 0, 0, 1,    0,    0, 0, 0x89, 0x67, 0x45, 0x23};
  EXPECT_EQ(0, std::memcmp(bytes, want, sizeof want));
}

TEST(I8080, ResetKeepsTheDataRegisters) {
  start_8080();
  I8080State& s = i8080_state;
  s.A = 1, s.F = 2, s.BC = 3, s.DE = 4, s.HL = 5, s.SP = 6, s.PC = 7, s.int_state = 8, s.ei_delay = 1;
  s.halted = 1;
  i8080_reset();
  EXPECT_EQ(s.A + s.F + s.BC + s.DE + s.HL + s.SP, 1 + 2 + 3 + 4 + 5 + 6);
  EXPECT_EQ(s.PC + s.int_state + s.ei_delay + s.halted, 0);
}

}  // namespace
