// MCS-51 core: budget and debt, interrupt priorities, the stack at the top of
// internal RAM, arithmetic edge cases, and an as31-assembled program run to its end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "cpu8/mcs51.h"

namespace {

class Mcs51 : public testing::Test {
protected:
    void SetUp() override {
        std::memset(&cpu, 0, sizeof cpu);
        mcs51_reset(cpu);
    }
    void load(std::initializer_list<uint8_t> bytes, uint32_t at = 0) {
        uint32_t i = at;
        for (uint8_t b : bytes) cpu.program[i++] = b;
    }
    Mcs51Cpu cpu;
};

TEST_F(Mcs51, DebtCarriesAcrossRuns) {
    load({0x00, 0x00, 0xA3, 0xA3, 0xA3});  // NOP NOP, then INC DPTR (2 cycles) x3
    cpu.debt = 5;
    mcs51_run(cpu, 3);  // debt above the budget: nothing runs
    EXPECT_EQ(cpu.instructions, 0u);
    EXPECT_EQ(cpu.debt, 2u);
    mcs51_run(cpu, 5);  // 3 cycles: NOP NOP, then a 2-cycle instruction with 1 left
    EXPECT_EQ(cpu.instructions, 3u);
    EXPECT_EQ(cpu.debt, 1u);
    EXPECT_EQ(cpu.cycles, 4u);
}

TEST_F(Mcs51, SamePriorityRequestsInSourceOrder) {
    load({0x80, 0xFE});  // SJMP $
    for (uint32_t s = 0; s < 4; s++) load({0x32}, 8 * s + 3);  // RETI at each vector
    cpu.direct[MCS51_IE] = 0x8F;
    cpu.direct[MCS51_TCON] = 0x05 | 0x02 | 0x20 | 0x08 | 0x80;  // edge-triggered, all four requests
    std::vector<uint32_t> order;
    for (int i = 0; i < 4; i++) {
        mcs51_run(cpu, 1);  // the entry (2 cycles) leaves a debt; the next run executes RETI
        order.push_back(cpu.pc);
        mcs51_run(cpu, 3);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{0x03, 0x0B, 0x13, 0x1B}));
    EXPECT_EQ(cpu.direct[MCS51_TCON], 0x05);
}

TEST_F(Mcs51, HighPriorityInterruptsALowRoutine) {
    load({0x80, 0xFE});
    load({0x80, 0xFE}, 0x03);  // INT0 routine spins
    load({0x80, 0xFE}, 0x0B);  // timer 0 routine spins
    cpu.direct[MCS51_IE] = 0x83;
    cpu.direct[MCS51_TCON] = 0x02;  // IE0, level-triggered
    mcs51_run(cpu, 4);
    EXPECT_EQ(cpu.pc, 0x03);
    EXPECT_EQ(cpu.direct[MCS51_TCON] & 0x02, 0x02);  // level: accepting leaves IE0 set
    cpu.direct[MCS51_TCON] |= 0x20;                  // TF0, low priority: waits
    mcs51_run(cpu, 4);
    EXPECT_EQ(cpu.pc, 0x03);
    cpu.direct[MCS51_IP] = 0x02;  // now high priority: taken at once
    mcs51_run(cpu, 4);
    EXPECT_EQ(cpu.pc, 0x0B);
    EXPECT_EQ(cpu.in_service, 3);
}

TEST_F(Mcs51, PushAtTheTopOfRamIsLost) {
    load({0x75, 0x81, 0x7F,   // MOV SP,#7Fh
          0x74, 0x5A,         // MOV A,#5Ah
          0xC0, 0xE0,         // PUSH ACC: SP = 80h, byte lost
          0xE4,               // CLR A
          0xD0, 0xE0});       // POP ACC: reads FFh
    mcs51_run(cpu, 1 + 2 + 1 + 2 + 1 + 2 - 1);
    EXPECT_EQ(cpu.sp, 0x7F);
    EXPECT_EQ(cpu.a, 0xFF);
}

TEST_F(Mcs51, MultiplyAndDivide) {
    struct Case { uint8_t op, a, b, ra, rb, ov; };
    for (Case c : {Case{0xA4, 0x10, 0x20, 0x00, 0x02, 1}, Case{0xA4, 0x0F, 0x11, 0xFF, 0x00, 0},
                   Case{0x84, 0xFB, 0x07, 0x23, 0x06, 0}, Case{0x84, 0x55, 0x00, 0x55, 0x00, 1}}) {
        SetUp();
        load({c.op});
        cpu.a = c.a;
        cpu.b = c.b;
        cpu.psw = 0x80;
        mcs51_run(cpu, 4);
        EXPECT_EQ(cpu.a, c.ra);
        EXPECT_EQ(cpu.b, c.rb);
        EXPECT_EQ((cpu.psw >> 2) & 1, c.ov);
        EXPECT_EQ(cpu.psw & 0x80, 0);
        EXPECT_EQ(cpu.cycles, 4u);
    }
}

TEST_F(Mcs51, FlagsOfAddAndSubtract) {
    struct Case { uint8_t op, a, operand, cy_in, result, psw_mask; };
    // psw_mask: CY 0x80, AC 0x40, OV 0x04 after the operation.
    for (Case c : {Case{0x24, 0x7F, 0x01, 0, 0x80, 0x44}, Case{0x24, 0xFF, 0x01, 0, 0x00, 0xC0},
                   Case{0x34, 0x0E, 0x01, 1, 0x10, 0x40}, Case{0x94, 0x00, 0x01, 0, 0xFF, 0xC0},
                   Case{0x94, 0x80, 0x01, 0, 0x7F, 0x44}, Case{0x94, 0x10, 0x0F, 1, 0x00, 0x40}}) {
        SetUp();
        load({c.op, c.operand});
        cpu.a = c.a;
        cpu.psw = static_cast<uint8_t>(c.cy_in << 7);
        mcs51_run(cpu, 1);
        EXPECT_EQ(cpu.a, c.result) << int(c.op) << " " << int(c.a);
        EXPECT_EQ(cpu.psw & 0xC4, c.psw_mask) << int(c.op) << " " << int(c.a);
        EXPECT_EQ(cpu.psw & 1, mcs51_parity(cpu.a));
    }
}

TEST_F(Mcs51, UndefinedOpcodeAndRunawayFetch) {
    load({0xA5});
    cpu.pc = 0;
    mcs51_run(cpu, 1);
    EXPECT_EQ(cpu.illegal, 1u);
    cpu.pc = 0x0FFF;
    cpu.program[0x0FFF] = 0xE4;  // CLR A, then 0xFF (MOV R7,A) beyond the program
    cpu.a = 9;
    mcs51_run(cpu, 3);
    EXPECT_EQ(cpu.direct[7], 0);
    EXPECT_EQ(cpu.pc, 0x1002);
}

TEST_F(Mcs51, TimerModes) {
    // Mode 0: 13 bits, TL0 bits 0-4 below TH0; overflow after 0x1FFF.
    cpu.direct[MCS51_TCON] = 0x10;
    cpu.direct[MCS51_TH0] = 0xFF;
    cpu.direct[MCS51_TL0] = 0x1E;
    mcs51_timer_step(cpu, 1);
    EXPECT_EQ(cpu.direct[MCS51_TCON] & 0x20, 0);
    mcs51_timer_step(cpu, 1);
    EXPECT_EQ(cpu.direct[MCS51_TCON] & 0x20, 0x20);
    EXPECT_EQ(cpu.direct[MCS51_TH0], 0);
    // Mode 2 reloads TL1 from TH1; GATE holds it while INT1 is asserted.
    cpu.direct[MCS51_TMOD] = 0xA0;
    cpu.direct[MCS51_TCON] = 0x40;
    cpu.direct[MCS51_TH1] = 0xF0;
    cpu.direct[MCS51_TL1] = 0xFF;
    cpu.int1 = 1;
    mcs51_timer_step(cpu, 5);
    EXPECT_EQ(cpu.direct[MCS51_TL1], 0xFF);
    cpu.int1 = 0;
    mcs51_timer_step(cpu, 1);
    EXPECT_EQ(cpu.direct[MCS51_TL1], 0xF0);
    EXPECT_EQ(cpu.direct[MCS51_TCON] & 0x80, 0x80);
}

// A port's pins and its latch differ: the board reads pins 0x0F on P1 unless a
// read-modify-write instruction asks, when it gets the latch. Every read-modify-write
// form must compute from the latch; plain reads see the pins.
Mcs51Cpu* rmw_cpu = nullptr;
uint32_t rmw_reads = 0;
uint32_t pins_or_latch(uint32_t a) {
    if (a != MCS51_P1) return rmw_cpu->direct[a];
    rmw_reads += rmw_cpu->rmw;
    return rmw_cpu->rmw ? rmw_cpu->direct[MCS51_P1] : 0x0F;
}
void plain_sfr_write(uint32_t, uint32_t) {}

TEST_F(Mcs51, ReadModifyWriteFormsReadThePortLatch) {
    static const Mcs51Board board = {pins_or_latch, plain_sfr_write, nullptr, nullptr, nullptr};
    struct Case { std::vector<uint8_t> code; uint8_t latch_after; uint16_t pc_after; };
    // Latch 0x41, A = 0x0C, CY = 1; relative jumps of +5 land at 3 + 5 = 8.
    const Case cases[] = {
        {{0x05, 0x90}, 0x42, 2},              // INC P1
        {{0x15, 0x90}, 0x40, 2},              // DEC P1
        {{0x42, 0x90}, 0x4D, 2},              // ORL P1,A
        {{0x43, 0x90, 0x30}, 0x71, 3},        // ORL P1,#30h
        {{0x52, 0x90}, 0x00, 2},              // ANL P1,A
        {{0x53, 0x90, 0xC1}, 0x41, 3},        // ANL P1,#C1h
        {{0x62, 0x90}, 0x4D, 2},              // XRL P1,A
        {{0x63, 0x90, 0xFF}, 0xBE, 3},        // XRL P1,#FFh
        {{0xD5, 0x90, 0x05}, 0x40, 8},        // DJNZ P1,+5
        {{0xB2, 0x90}, 0x40, 2},              // CPL P1.0
        {{0xC2, 0x90}, 0x40, 2},              // CLR P1.0
        {{0xD2, 0x91}, 0x43, 2},              // SETB P1.1
        {{0x92, 0x91}, 0x43, 2},              // MOV P1.1,C
        {{0x10, 0x90, 0x05}, 0x40, 8},        // JBC P1.0,+5
    };
    for (const Case& c : cases) {
        SetUp();
        cpu.board = &board;
        rmw_cpu = &cpu;
        rmw_reads = 0;
        for (size_t i = 0; i < c.code.size(); i++) cpu.program[i] = c.code[i];
        cpu.direct[MCS51_P1] = 0x41;
        cpu.a = 0x0C;
        cpu.psw = 0x80;
        mcs51_run(cpu, 1);
        EXPECT_EQ(cpu.direct[MCS51_P1], c.latch_after) << std::hex << int(c.code[0]);
        EXPECT_EQ(cpu.pc, c.pc_after) << std::hex << int(c.code[0]);
        EXPECT_GE(rmw_reads, 1u) << std::hex << int(c.code[0]);
        EXPECT_EQ(cpu.rmw, 0) << std::hex << int(c.code[0]);
    }
    // Plain reads take the pins: MOV A,P1 ; ORL A,P1 ; JB P1.6 (the latch has bit 6 set)
    SetUp();
    cpu.board = &board;
    rmw_cpu = &cpu;
    load({0xE5, 0x90, 0x45, 0x90, 0x20, 0x96, 0x7B});
    cpu.direct[MCS51_P1] = 0x41;
    mcs51_run(cpu, 4);
    EXPECT_EQ(cpu.a, 0x0F);
    EXPECT_EQ(cpu.pc, 7);  // the jump was not taken: pin 6 reads 0
}

TEST(Mcs51Program, AssembledSortSumAndTimer) {
    std::ifstream in(std::string(VLD_MCS51_PROGRAMS) + "/sort_sum.bin", std::ios::binary);
    if (!in) GTEST_SKIP() << "sort_sum.bin not assembled (as31 missing)";
    std::vector<uint8_t> bin((std::istreambuf_iterator<char>(in)), {});
    static Mcs51Cpu cpu;
    std::memset(&cpu, 0, sizeof cpu);
    std::memcpy(cpu.program, bin.data(), bin.size());
    mcs51_reset(cpu);
    for (int i = 0; i < 100 && cpu.direct[0x58] != 0xA5; i++) mcs51_run(cpu, 100);
    ASSERT_EQ(cpu.direct[0x58], 0xA5);
    EXPECT_EQ(std::vector<uint8_t>(cpu.direct + 0x40, cpu.direct + 0x48),
              (std::vector<uint8_t>{0x01, 0x05, 0x12, 0x37, 0x44, 0x80, 0x99, 0xF0}));
    EXPECT_EQ(cpu.direct[0x50], 0x9C);  // 668 = 0x029C
    EXPECT_EQ(cpu.direct[0x51], 0x02);
    EXPECT_EQ(cpu.direct[0x52], 0x25);  // 58 + 67 = 125 in BCD
    EXPECT_EQ(cpu.direct[0x53], 0x01);
    EXPECT_EQ(cpu.direct[0x54], 0x18);
    EXPECT_EQ(cpu.direct[0x55], 0x60);
    EXPECT_EQ(cpu.direct[0x56], 35);
    EXPECT_EQ(cpu.direct[0x57], 5);
    const uint8_t before = cpu.direct[0x60];
    mcs51_run(cpu, 25600);  // one overflow per 256 cycles
    EXPECT_NEAR(cpu.direct[0x60] - before, 100, 1);
}

}  // namespace
