// The ALPHA83 4-bit microcontroller: program counter, timer, interrupts, page set,
// calls, table reads, the shared-RAM strobe and every opcode of its instruction set.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "cpu8/alpha83.h"

namespace {

uint8_t shared[0x400];
uint8_t read_shared(uint32_t o) { return shared[o & 0x3FF]; }
void write_shared(uint32_t o, uint8_t v) { shared[o & 0x3FF] = v; }

// Immediate field of a word: the value with its four bits reversed.
uint16_t imm(uint32_t v) { return static_cast<uint16_t>((v & 1) << 3 | (v & 2) << 1 | (v & 4) >> 1 | (v & 8) >> 3); }

class Alpha83 : public testing::Test {
protected:
    Alpha83State& s = alpha83_state;
    void SetUp() override {
        alpha83_init();
        alpha83_set_bus({read_shared, write_shared});
        alpha83_reset();
        std::memset(shared, 0, sizeof shared);
    }
    // Lays the words out along the counter's positions of `page`, from position 0.
    void program(uint32_t page, std::initializer_list<uint16_t> words, uint32_t position = 0) {
        for (uint16_t w : words) {
            alpha83_rom[page << 6 | position] = w;
            position = alpha83_next_position(position);
        }
    }
    void step(int32_t n = 1) {
        s.budget += n;
        alpha83_run();
    }
};

TEST_F(Alpha83, ProgramCounterFollowsThePolynomialSequence) {
    s.pc = 0;
    std::vector<uint32_t> seen;
    for (int i = 0; i < 4; i++) {
        seen.push_back(s.pc);
        step();
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x00, 0x01, 0x03, 0x07}));
    // f is 1 while bits 5 and 4 agree; 0x1F forces f = 1 and 0x3F forces f = 0.
    EXPECT_EQ(alpha83_next_position(0x1F), 0x3Fu);
    EXPECT_EQ(alpha83_next_position(0x3F), 0x3Eu);
    EXPECT_EQ(alpha83_next_position(0x10), 0x20u);
    // The counter visits all 64 positions and stays within its page.
    uint32_t p = 0, count = 0;
    do {
        p = alpha83_next_position(p);
        count++;
    } while (p != 0 && count < 100);
    EXPECT_EQ(count, 64u);
    s.pc = 0x7FF;
    step();
    EXPECT_EQ(s.pc & 0x7C0, 0x7C0u);
}

TEST_F(Alpha83, TimerCountsEvery64InstructionsAndItsWrapRaisesRequestB) {
    s.pc = 0;
    step(64);
    EXPECT_EQ(s.timer, 1);
    s.hold = 1;
    step(64);
    EXPECT_EQ(s.timer, 1);   // held
    s.hold = 0;
    s.timer = 0;
    s.prescaler = 0;
    s.mask_b = 1;            // masked: no request
    step(1024);
    EXPECT_EQ(s.timer, 0);
    EXPECT_EQ(s.req_b, 0);
    s.mask_b = 0;
    step(1024);
    EXPECT_EQ(s.req_b, 1);
    EXPECT_EQ(s.mask_b, 1);
}

TEST_F(Alpha83, InterruptEntryPushesAndIsHeldOffAfterATakenBranch) {
    // Position 0: branch to 0x05 (taken, ST = 1); there: NOP.
    program(0, {0x1C5});
    s.pc = 0;
    s.IE = 1;
    s.req_b = 1;
    s.mark = 1;   // as after a taken branch: no entry this step
    step();
    EXPECT_EQ(s.pc & 0x3F, 0x05u);
    EXPECT_EQ(s.req_b, 1);
    const int32_t before = s.budget;
    step();       // the branch marked again: still no entry
    EXPECT_EQ(s.req_b, 1);
    s.mark = 0;
    s.budget = before;
    s.pc = 0x12;
    step();       // entry costs one instruction, then the instruction at 0x3F runs
    EXPECT_EQ(s.req_b, 0);
    EXPECT_EQ(s.IE, 0);
    EXPECT_EQ(s.stack[0], 0x12);
    EXPECT_EQ(s.pc, alpha83_next_position(0x3F));
    EXPECT_EQ(s.budget, -1);
    // Request A wins and enters at 0x7F.
    s.budget = 0;
    s.IE = 1;
    s.req_a = s.req_b = 1;
    step();
    EXPECT_EQ(s.req_a, 0);
    EXPECT_EQ(s.req_b, 1);
    EXPECT_EQ(s.pc, 0x40 | alpha83_next_position(0x3F));
}

TEST_F(Alpha83, BranchesAndPageSets) {
    // ST clear: the branch falls through and sets ST, so the next branch is taken.
    program(0, {0x1C9, 0x1CA});
    s.pc = 0;
    s.ST = 0;
    step();
    EXPECT_EQ(s.pc, 1);
    EXPECT_EQ(s.ST, 1);
    step();
    EXPECT_EQ(s.pc, 0x0A);
    // A page set with ST clear leaves the next branch in its page.
    program(4, {0x345, 0x1C9, 0x1CA});
    s.pc = 4 << 6;
    s.ST = 0;
    step(3);
    EXPECT_EQ(s.pc, 4 << 6 | 0x0A);
    step();
    EXPECT_EQ(s.pc & 0x7C0, 4u << 6);
    // With ST set the branch lands on the page set: the page replaces the PC's page
    // before the fetch that follows the branch.
    program(6, {0x345, 0x1C9});
    s.pc = 6 << 6;
    s.ST = 1;
    step(2);
    EXPECT_EQ(s.pc, 6 << 6 | 0x09);
    step();
    EXPECT_EQ(s.pc, (5u << 6) | alpha83_next_position(0x09));
}

TEST_F(Alpha83, CallsReturnsAndTableJumps) {
    program(3, {0x3D0});          // call 0x10 from page 3
    program(0, {0x3A4}, 0x10);    // return and enable interrupts
    s.pc = 3 << 6;
    step();
    EXPECT_EQ(s.pc, 0x10);
    EXPECT_EQ(s.stack[0], 3 << 6 | 1);
    step();
    EXPECT_EQ(s.pc, 3 << 6 | 1);
    EXPECT_EQ(s.IE, 1);
    // A call with ST clear does not call and sets ST.
    program(0, {0x3D0}, 0x21);
    s.pc = 0x21;
    s.ST = 0;
    step();
    EXPECT_EQ(s.pc, alpha83_next_position(0x21));
    EXPECT_EQ(s.ST, 1);
    // Table jump: the page's bits OR (bit 0 << 9 | CA << 8 | B << 4 | A).
    program(2, {0x361});
    s.pc = 2 << 6;
    s.A = 3;
    s.B = 1;
    s.CA = 0;
    step();
    EXPECT_EQ(s.pc, (2u << 6) | 0x213u);
}

TEST_F(Alpha83, PatternReadCostsTwoAndLoadsRegistersWithStrobes) {
    program(0, {0x368});
    alpha83_rom[0x25] = 0x300 | 0x3C;   // bits 8 and 9: A, B, R2, R3
    s.pc = 0;
    s.A = 5;
    s.B = 2;
    s.CA = 0;
    s.bus = 1;
    s.D = 0x000C | 1;                    // strobes write at page 1 of the shared RAM
    s.R[0] = 0xA;
    s.R[1] = 0x5;
    s.budget = 2;
    alpha83_run();
    EXPECT_EQ(s.budget, 0);
    EXPECT_EQ(s.prescaler, 2);
    EXPECT_EQ(s.A, 3);                   // reversed 0xC
    EXPECT_EQ(s.B, 3);
    EXPECT_EQ(s.R[2], 0xC);              // reversed 0x3
    EXPECT_EQ(s.R[3], 3);
    EXPECT_EQ(s.writes, 2u);
    EXPECT_EQ(shared[0x100 | 0xC << 4 | 0xF], 0xA5);   // R2 set, R3 still 0xF
    EXPECT_EQ(shared[0x100 | 0xC << 4 | 3], 0xA5);
}

TEST_F(Alpha83, SharedRamStrobeAndInputsNeedTheBusAndTheDLatch) {
    shared[0x2 << 8 | 0x47] = 0x9C;
    s.R[2] = 4;
    s.R[3] = 7;
    s.D = 0x0002;
    program(0, {0x0C0, 0x0E1, 0x0C3});
    s.pc = 0;
    s.bus = 0;
    step();
    EXPECT_EQ(s.A, 0);                   // no bus: the nibble reads 0
    s.bus = 1;
    s.pc = 1;
    step();
    EXPECT_EQ(s.B, 0xC);                 // low nibble, masked with R1 = 0xF
    step();
    EXPECT_EQ(s.A, 7);                   // other inputs read 0xF, masked with R3
    s.D |= 4;                            // D bit 2 blocks the read
    s.pc = 0;
    step();
    EXPECT_EQ(s.A, 0);
    // A strobe needs D bits 2 and 3 and the bus.
    s.D = 0x0008 | 2;
    alpha83_write_strobe();
    EXPECT_EQ(s.writes, 0u);
    s.D = 0x000C | 2;
    s.R[0] = 1;
    s.R[1] = 2;
    alpha83_write_strobe();
    EXPECT_EQ(shared[0x247], 0x12);
    EXPECT_EQ(s.writes, 1u);
    s.bus = 0;
    alpha83_write_strobe();
    EXPECT_EQ(s.writes, 1u);
}

TEST_F(Alpha83, HaltedProcessorSpendsNothing) {
    s.halted = 1;
    s.budget = 5;
    const uint16_t pc = s.pc;
    alpha83_run();
    EXPECT_EQ(s.budget, 0);
    EXPECT_EQ(s.pc, pc);
}

// A straight program that runs every opcode of the set once or more (the control
// transfers have their own tests above); each step checks what the opcode changed.
TEST_F(Alpha83, EveryOpcodeOnAStraightProgram) {
    struct Step {
        uint16_t word;
        std::function<void(Alpha83State&)> check;
    };
    auto M = [](Alpha83State& st) { return st.ram[st.X << 4 | st.Y]; };
    const std::vector<Step> steps = {
        {uint16_t(0x070 | imm(5)), [](auto& st) { EXPECT_EQ(st.A, 5); }},
        {0x040, [](auto& st) { EXPECT_EQ(st.X, 5); }},
        {uint16_t(0x150 | imm(3)), [](auto& st) { EXPECT_EQ(st.Y, 3); }},
        {uint16_t(0x010 | imm(9)), [](auto& st) { EXPECT_EQ(st.ram[0x53], 9); EXPECT_EQ(st.Y, 4); EXPECT_EQ(st.ST, 1); }},
        {0x254, [](auto& st) { EXPECT_EQ(st.Y, 3); EXPECT_EQ(st.ST, 1); }},
        {0x008, [](auto& st) { EXPECT_EQ(st.A, 9); }},
        {0x006, [&](auto& st) { EXPECT_EQ(M(st), 13); }},
        {0x204, [&](auto& st) { EXPECT_EQ(M(st), 12); }},
        {0x202, [](auto& st) { EXPECT_EQ(st.ST, 1); }},
        {0x201, [](auto& st) { EXPECT_EQ(st.ST, 0); }},
        {0x020, [](auto& st) { EXPECT_EQ(st.B, 12); }},
        {0x024, [](auto& st) { EXPECT_EQ(st.ST, 1); }},
        {uint16_t(0x160 | imm(7)), [](auto& st) { EXPECT_EQ(st.B, 7); }},
        {0x04F, [](auto& st) { EXPECT_EQ(st.CA, 1); }},
        {0x030, [](auto& st) { EXPECT_EQ(st.A, 6); EXPECT_EQ(st.CA, 1); EXPECT_EQ(st.ST, 1); }},   // 9 + 12 + 1
        {0x034, [](auto& st) { EXPECT_EQ(st.A, 2); EXPECT_EQ(st.ST, 1); }},                      // 6 + 12
        {0x04C, [](auto& st) { EXPECT_EQ(st.CA, 0); }},
        {uint16_t(0x080 | imm(15)), [](auto& st) { EXPECT_EQ(st.A, 1); EXPECT_EQ(st.ST, 1); }},
        {0x03C, [](auto& st) { EXPECT_EQ(st.timer, 1); EXPECT_EQ(st.prescaler, 0); }},
        {uint16_t(0x170 | imm(4)), [](auto& st) { EXPECT_EQ(st.timer, 4); EXPECT_EQ(st.prescaler, 0); }},
        {0x23C, [](auto& st) { EXPECT_EQ(st.A, 4); }},
        {0x050, [](auto& st) { EXPECT_EQ(st.Y, 4); }},
        {0x054, [](auto& st) { EXPECT_EQ(st.Y, 5); EXPECT_EQ(st.ST, 1); }},
        {0x058, [](auto& st) { EXPECT_EQ(st.Y, 9); EXPECT_EQ(st.ST, 0); }},
        {0x060, [](auto& st) { EXPECT_EQ(st.B, 4); }},
        {0x064, [](auto& st) { EXPECT_EQ(st.B, 5); EXPECT_EQ(st.ST, 1); }},
        {0x267, [](auto& st) { EXPECT_EQ(st.B, 4); EXPECT_EQ(st.ST, 1); }},
        {0x260, [](auto& st) { EXPECT_EQ(st.A, 4); }},
        {0x118, [](auto& st) { EXPECT_EQ(st.A, 9); }},
        {0x120, [](auto& st) { EXPECT_EQ(st.A, 13); }},
        {0x244, [](auto& st) { EXPECT_EQ(st.A, 3); }},
        {0x045, [](auto& st) { EXPECT_EQ(st.A, 13); EXPECT_EQ(st.CA, 0); }},   // no carry: + 10
        {0x046, [](auto& st) { EXPECT_EQ(st.A, 3); EXPECT_EQ(st.CA, 1); }},    // 13 >= 10: + 6, carry
        {0x24F, [](auto& st) { EXPECT_EQ(st.ST, 1); }},
        {0x224, [](auto& st) { EXPECT_EQ(st.A, 9); EXPECT_EQ(st.CA, 1); }},    // 0011 -> 1001, carry out 1
        {0x225, [](auto& st) { EXPECT_EQ(st.A, 3); EXPECT_EQ(st.CA, 1); }},
        {uint16_t(0x140 | imm(2)), [](auto& st) { EXPECT_EQ(st.X, 2); }},
        {0x110, [](auto& st) { EXPECT_EQ(st.ram[0x29], 3); EXPECT_EQ(st.Y, 10); EXPECT_EQ(st.ST, 1); }},
        {0x114, [](auto& st) { EXPECT_EQ(st.ram[0x2A], 3); EXPECT_EQ(st.Y, 9); EXPECT_EQ(st.ST, 1); }},
        {0x124, [](auto& st) { EXPECT_EQ(st.ST, 0); }},
        {0x324, [](auto& st) { EXPECT_EQ(st.ST, 1); }},
        {0x320, [](auto& st) { EXPECT_EQ(st.B, 11); }},
        {0x234, [](auto& st) { EXPECT_EQ(st.ST, 1); }},
        {0x230, [](auto& st) { EXPECT_EQ(st.A, 0); EXPECT_EQ(st.CA, 1); EXPECT_EQ(st.ST, 1); }},   // 3 - 3 - 0
        {uint16_t(0x210 | imm(3)), [](auto& st) { EXPECT_EQ(st.ST, 0); }},
        {uint16_t(0x270 | imm(5)), [](auto& st) { EXPECT_EQ(st.ST, 1); }},
        {uint16_t(0x280 | imm(9)), [](auto& st) { EXPECT_EQ(st.ST, 0); }},
        {0x258, [](auto& st) { EXPECT_EQ(st.Y, 9); EXPECT_EQ(st.ST, 1); }},
        {0x001, [](auto& st) { EXPECT_EQ(st.X, 0); EXPECT_EQ(st.SPX, 2); }},
        {0x002, [](auto& st) { EXPECT_EQ(st.Y, 0); EXPECT_EQ(st.SPY, 9); }},
        {0x240, [](auto& st) { EXPECT_EQ(st.A, 2); }},
        {0x250, [](auto& st) { EXPECT_EQ(st.A, 9); }},
        {0x00B, [](auto& st) { EXPECT_EQ(st.A, 0); EXPECT_EQ(st.X, 2); EXPECT_EQ(st.Y, 9); }},
        {0x208, [](auto& st) { EXPECT_EQ(st.A, 3); EXPECT_EQ(st.ram[0x29], 0); }},
        {0x220, [](auto& st) { EXPECT_EQ(st.B, 0); EXPECT_EQ(st.ram[0x29], 11); }},
        {0x021, [](auto& st) { EXPECT_EQ(st.B, 11); EXPECT_EQ(st.X, 0); EXPECT_EQ(st.SPX, 2); }},
        {0x0F5, [](auto& st) { EXPECT_EQ(st.A, 0); EXPECT_EQ(st.ram[0xC5], 3); }},
        {0x111, [](auto& st) { EXPECT_EQ(st.ram[0x09], 0); EXPECT_EQ(st.Y, 10); EXPECT_EQ(st.X, 2); }},
        {0x115, [](auto& st) { EXPECT_EQ(st.Y, 9); EXPECT_EQ(st.X, 0); EXPECT_EQ(st.ST, 1); }},
        {0x000, [](auto& st) { EXPECT_EQ(st.X, 0); EXPECT_EQ(st.Y, 9); }},
        {0x0A0, [](auto& st) { EXPECT_EQ(st.F0, 1); }},
        {0x1A0, [](auto& st) { EXPECT_EQ(st.ST, 1); }},
        {0x2A0, [](auto& st) { EXPECT_EQ(st.F0, 0); }},
        {0x1A0, [](auto& st) { EXPECT_EQ(st.ST, 0); }},
        {0x0A1, [](auto& st) { EXPECT_EQ(st.hold, 1); }},
        {0x2A1, [](auto& st) { EXPECT_EQ(st.hold, 0); }},
        {0x2A2, [](auto& st) { EXPECT_EQ(st.F2, 0); }},
        {0x1A2, [](auto& st) { EXPECT_EQ(st.ST, 0); }},
        {0x0A2, [](auto& st) { EXPECT_EQ(st.F2, 1); }},
        {0x0A4, [](auto& st) { EXPECT_EQ(st.IE, 1); }},
        {0x2A4, [](auto& st) { EXPECT_EQ(st.IE, 0); }},
        {0x2A5, [](auto& st) { EXPECT_EQ(st.mask_b, 0); }},
        {0x1A5, [](auto& st) { EXPECT_EQ(st.ST, 0); }},
        {0x0A5, [](auto& st) { EXPECT_EQ(st.mask_b, 1); }},
        {0x1A1, [](auto& st) { EXPECT_EQ(st.ST, 1); }},   // I1 after reset
        {0x1A3, [](auto& st) { EXPECT_EQ(st.ST, 0); }},   // I3
        {0x2D1, [](auto& st) { EXPECT_EQ(st.D, 0xFFFD); }},
        {0x0D1, [](auto& st) { EXPECT_EQ(st.D, 0xFFFF); }},
        {uint16_t(0x150 | imm(5)), [](auto& st) { EXPECT_EQ(st.Y, 5); }},
        {0x290, [](auto& st) { EXPECT_EQ(st.D, 0xFFDF); }},
        {0x094, [](auto& st) { EXPECT_EQ(st.ST, 0); }},
        {0x090, [](auto& st) { EXPECT_EQ(st.D, 0xFFFF); }},
        {0x094, [](auto& st) { EXPECT_EQ(st.ST, 1); }},
        {uint16_t(0x070 | imm(6)), [](auto& st) { EXPECT_EQ(st.A, 6); }},
        {0x2C5, [](auto& st) { EXPECT_EQ(st.R[5], 6); }},
        {0x2E4, [](auto& st) { EXPECT_EQ(st.R[4], 11); }},
        {0x0C4, [](auto& st) { EXPECT_EQ(st.A, 11); }},   // input 0xF AND R4
        {0x0E5, [](auto& st) { EXPECT_EQ(st.B, 6); }},
        {0x00C, [](auto& st) { EXPECT_EQ(st.errors, 1u); }},   // undefined: counted, skipped
    };
    std::vector<uint16_t> words;
    for (const Step& st : steps) words.push_back(st.word);
    // The straight program runs from position 0 of page 0; 63 positions per page, so
    // it continues on page 1 from its position 0.
    s.pc = 0;
    uint32_t position = 0, page = 0;
    for (uint16_t w : words) {
        alpha83_rom[page << 6 | position] = w;
        position = alpha83_next_position(position);
        if (position == 0) page++;
    }
    for (size_t i = 0; i < steps.size(); i++) {
        if ((s.pc & 0x3F) == 0 && i > 0) s.pc = static_cast<uint16_t>((s.pc & 0x7C0) + 0x40);
        SCOPED_TRACE(testing::Message() << "step " << i << " word 0x" << std::hex << steps[i].word);
        step();
        steps[i].check(s);
    }
    EXPECT_EQ(s.writes, 0u);   // no bus grant: no strobe wrote
}

}  // namespace
