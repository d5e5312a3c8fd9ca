// Context, call interface, exceptions, interrupts and the synchronisation opcodes.
#include "m68k_test_util.h"

namespace {

using Context = M68kFlat;

TEST_F(Context, ResetLoadsVectorsWithMaskZero) {
    poke32(0, 0x00012340);
    poke32(4, 0x00001000);
    m68k_ctx.d[3] = 0x55;
    m68k_ctx.int_mask = 5;
    m68k_ctx.flags = 0xFFFF;
    m68k_ctx.x = 1;
    m68k_ctx.instr_total = 99;
    m68k_ctx.stopped = 1;
    m68k_reset();
    EXPECT_EQ(sr(), 0x2000u);
    EXPECT_EQ(m68k_ctx.a[7], 0x12340u);
    EXPECT_EQ(m68k_ctx.inactive_sp, 0x12340u);
    EXPECT_EQ(m68k_ctx.pc, 0x1000u);
    EXPECT_EQ(m68k_ctx.instr_total, 0u);
    EXPECT_EQ(m68k_ctx.d[3], 0x55u);    // data registers untouched
    EXPECT_EQ(m68k_ctx.stopped, 1);     // status flags untouched
}

TEST_F(Context, StatusCellLayout) {
    m68k_ctx.flags = 0x0841;
    m68k_ctx.x = 1;
    m68k_ctx.status = 0x20;
    EXPECT_EQ(m68k_ctx.status_cell, 0x20010841u);
    EXPECT_EQ(&m68k_pc, &m68k_ctx.pc);
    EXPECT_EQ(m68k_mask_ptr, &m68k_ctx.int_mask);
}

TEST_F(Context, StatusOperations) {
    m68k_set_status(3);
    EXPECT_EQ(m68k_get_status(), 3u);
    EXPECT_EQ(m68k_ctx.stopped, 1);
    EXPECT_EQ(m68k_ctx.int_taken, 1);
    m68k_clear_status();
    EXPECT_EQ(m68k_get_status(), 0u);
}

TEST_F(Context, InterruptAcceptance) {
    poke32(0x70, 0x4000);
    poke32(0x7C, 0x5000);
    m68k_ctx.int_mask = 4;
    m68k_interrupt(4);  // refused: not above the mask
    EXPECT_EQ(m68k_ctx.a[7], 0x8000u);
    EXPECT_EQ(m68k_ctx.pc, 0x1000u);
    m68k_ctx.int_mask = 7;
    m68k_interrupt(7);  // level 7 follows the same rule
    EXPECT_EQ(m68k_ctx.pc, 0x1000u);
    m68k_ctx.int_mask = 3;
    m68k_ctx.flags = M68K_FLAG_C;
    m68k_interrupt(4);
    EXPECT_EQ(m68k_ctx.a[7], 0x8000u - 6);
    EXPECT_EQ(m68k_ctx.int_mask, 4u);
    EXPECT_EQ(m68k_ctx.pc, 0x4000u);
    EXPECT_EQ(m68k_ctx.int_taken, 1);
    EXPECT_EQ(peek16(0x7FFA), 0x2301u);  // old SR: S, mask 3, C
    EXPECT_EQ(peek32(0x7FFC), 0x1000u);
}

TEST_F(Context, InterruptFromUserModeSwitchesStacks) {
    poke32(0x64, 0x4000);
    m68k_ctx.status = 0;
    m68k_ctx.a[7] = 0x2000;         // user stack
    m68k_ctx.inactive_sp = 0x8000;  // supervisor stack
    m68k_interrupt(1);
    EXPECT_EQ(m68k_ctx.a[7], 0x7FFAu);
    EXPECT_EQ(m68k_ctx.inactive_sp, 0x2000u);
    EXPECT_EQ(peek16(0x7FFA), 0x0000u);
    EXPECT_EQ(sr(), 0x2100u);
}

TEST_F(Context, TrapInUserMode) {
    poke32(0x8C, 0x3000);
    m68k_ctx.status = 0;
    m68k_ctx.int_mask = 2;
    m68k_ctx.a[7] = 0x1000 + 0x10000;  // user stack in bank 1
    m68k_ctx.a[7] = 0x1000;
    m68k_ctx.inactive_sp = 0x8000;
    m68k_ctx.pc = 0x2000;
    poke16(0x2000, 0x4E43);  // TRAP #3
    m68k_execute(1);
    EXPECT_EQ(m68k_ctx.a[7], 0x7FFAu);
    EXPECT_EQ(m68k_ctx.inactive_sp, 0x1000u);
    EXPECT_EQ(peek16(0x7FFA), 0x0200u);
    EXPECT_EQ(peek32(0x7FFC), 0x2002u);
    EXPECT_EQ(m68k_ctx.pc, 0x3000u);
    EXPECT_EQ(m68k_ctx.int_mask, 2u);
}

TEST_F(Context, LineAAndIllegalStackTheirOwnAddress) {
    poke32(0x28, 0x3000);
    poke32(0x10, 0x3100);
    code({0xA123});
    poke16(0x3000, 0x4E73);  // RTE
    m68k_execute(1);
    EXPECT_EQ(m68k_ctx.pc, 0x3000u);
    EXPECT_EQ(peek32(0x7FFC), 0x1000u);
    m68k_execute(2);  // RTE, then line A again
    EXPECT_EQ(m68k_ctx.pc, 0x3000u);
    EXPECT_EQ(m68k_sync_word & 1, 1u);
    m68k_ctx.pc = 0x1000;
    code({0x4AFC});
    m68k_execute(1);
    EXPECT_EQ(m68k_ctx.pc, 0x3100u);
    EXPECT_EQ(peek32(m68k_ctx.a[7] + 2), 0x1000u);
}

TEST_F(Context, MoveToSrChangesMaskAndStacks) {
    code({0x46FC, 0x2700, 0x46FC, 0x0000});
    m68k_execute(1);
    EXPECT_EQ(m68k_ctx.int_mask, 7u);
    m68k_execute(1);
    EXPECT_EQ(m68k_ctx.status, 0);
    EXPECT_EQ(m68k_ctx.a[7], 0x9000u);
    EXPECT_EQ(m68k_ctx.inactive_sp, 0x8000u);
}

TEST_F(Context, StopWaitsForAnInterrupt) {
    poke32(0x64, 0x3000);
    poke16(0x3000, 0x4E73);          // RTE
    code({0x4E72, 0x2000, 0x7001});  // STOP #$2000; MOVEQ #1,D0
    m68k_execute(5);                 // STOP five times
    EXPECT_EQ(m68k_ctx.pc, 0x1000u);
    EXPECT_EQ(m68k_ctx.stopped, 1);
    EXPECT_EQ(m68k_ctx.instr_total, 5u);
    m68k_interrupt(1);
    EXPECT_EQ(peek32(m68k_ctx.a[7] + 2), 0x1000u);  // stacked STOP's address
    m68k_execute(3);                                // RTE, STOP completes, MOVEQ
    EXPECT_EQ(m68k_ctx.d[0], 1u);
    EXPECT_EQ(m68k_ctx.stopped, 0);
    EXPECT_EQ(m68k_ctx.int_taken, 0);
    EXPECT_EQ(m68k_ctx.pc, 0x1006u);
}

TEST_F(Context, RteAcknowledgesOnlyWhenTheBoardAsks) {
    poke16(0x7FFA, 0x2000);
    poke32(0x7FFC, 0x2000);
    m68k_ctx.a[7] = 0x7FFA;
    m68k_ctx.int_taken = 1;
    code({0x4E73});
    m68k_execute(1);
    EXPECT_EQ(m68k_ctx.int_taken, 1);
    board16_rte_ack = 1;
    m68k_ctx.a[7] = 0x7FFA;
    m68k_ctx.pc = 0x1000;
    m68k_execute(1);
    EXPECT_EQ(m68k_ctx.int_taken, 0);
    EXPECT_EQ(m68k_ctx.pc, 0x2000u);
    EXPECT_EQ(m68k_sync_word & 1, 0u);  // toggled twice
}

TEST_F(Context, SignalAndWait) {
    code({0x4E78, 0x4E76, 0x7001});
    m68k_execute(3);
    EXPECT_EQ(m68k_ctx.d[0], 1u);
    EXPECT_EQ(m68k_sync_word & 2, 0u);
    m68k_ctx.pc = 0x1002;
    m68k_ctx.d[0] = 0;
    m68k_execute(7);  // waits the whole budget
    EXPECT_EQ(m68k_ctx.pc, 0x1002u);
    EXPECT_EQ(m68k_ctx.d[0], 0u);
    m68k_sync_word |= 2;  // another CPU signals
    m68k_execute(2);
    EXPECT_EQ(m68k_ctx.d[0], 1u);
}

TEST_F(Context, TrapvOnlyOnMegaPlay) {
    poke32(0x1C, 0x3000);
    m68k_ctx.flags = M68K_FLAG_V;
    m68k_sync_word = 2;
    code({0x4E76});
    m68k_execute(1);  // the wait opcode: consumes the signal, no trap
    EXPECT_EQ(m68k_ctx.pc, 0x1002u);
    mp_board_kind = 1;
    m68k_init();
    m68k_ctx.pc = 0x1000;
    m68k_execute(1);
    EXPECT_EQ(m68k_ctx.pc, 0x3000u);
    EXPECT_EQ(peek32(m68k_ctx.a[7] + 2), 0x1002u);
}

TEST_F(Context, Fd1094CmpiHookPassesTheHighWord) {
    fd1094_enabled = 1;
    m68k_init();
    fd1094_state = 0;
    m68k_ctx.d[0] = 0x0012FFFF;
    code({0x0C80, 0x0012, 0xFFFF, 0x0C80, 0xFFFF, 0x0034});
    m68k_execute(1);
    EXPECT_EQ(fd1094_state, 0x12);
    EXPECT_TRUE(m68k_ctx.flags & M68K_FLAG_Z);  // compared as usual
    EXPECT_EQ(m68k_ctx.pc, 0x1006u);
    m68k_execute(1);  // high word 0xFFFF, low word not: nothing passed
    EXPECT_EQ(fd1094_state, 0x12);
    EXPECT_EQ(m68k_ctx.pc, 0x100Cu);
    fd1094_enabled = 0;
}

TEST_F(Context, AccessorsUseTheTablesWithoutFetchPosition) {
    static const uint8_t* seen = reinterpret_cast<const uint8_t*>(1);
    m68k_read_word_table[0x40] = [](uint32_t a, uint32_t i, uint32_t, const uint8_t* f) -> uint32_t {
        seen = f;
        return a + i;
    };
    EXPECT_EQ(m68k_read_word(0x400010), 0x0050u);  // low 16 bits of 0x400010 + 0x40
    EXPECT_EQ(seen, nullptr);
    m68k_write_long(0x2000, 0xDEADBEEF);
    EXPECT_EQ(m68k_read_long(0x2000), 0xDEADBEEFu);
    EXPECT_EQ(m68k_read_byte(0x2001), 0xADu);
}

TEST_F(Context, RunningOffTheCodeMeetsLineF) {
    // A one-bank code block (with its 0xFF padding); bank 1 has no code, so its fetch
    // base is the guard block.
    static std::vector<uint8_t> block(0x10000 + M68K_BANK_PADDING, 0xFF);
    uint16_t nop = 0x4E71;
    for (uint32_t a = 0xFFF0; a < 0x10000; a += 2) std::memcpy(block.data() + a, &nop, 2);
    m68k_fetch_base[0] = block.data();
    m68k_fetch_base[1] = m68k_fetch_guard;
    poke32(0x2C, 0x3000);
    m68k_ctx.pc = 0xFFF0;
    m68k_execute(9);  // eight NOPs, then line F at 0x10000
    EXPECT_EQ(m68k_ctx.pc, 0x3000u);
    EXPECT_EQ(peek32(m68k_ctx.a[7] + 2), 0x10000u);
    // With code in bank 1 held elsewhere, the fall-through continues there.
    static std::vector<uint8_t> next(0x10000 + M68K_BANK_PADDING, 0xFF);
    uint16_t moveq = 0x7007;  // MOVEQ #7,D0
    std::memcpy(next.data(), &moveq, 2);
    m68k_fetch_base[1] = next.data();
    m68k_ctx.pc = 0xFFFE;
    m68k_execute(2);
    EXPECT_EQ(m68k_ctx.d[0], 7u);
    EXPECT_EQ(m68k_ctx.pc, 0x10002u);
}

TEST_F(Context, BranchAcrossBanksUsesTheFetchTable) {
    // Bank 2's code lives apart from bank 1's: the branch must not run on in host memory.
    static std::vector<uint8_t> other(0x10000 + M68K_BANK_PADDING, 0xFF);
    uint16_t moveq = 0x7007;  // MOVEQ #7,D0 at 0x20000
    std::memcpy(other.data(), &moveq, 2);
    m68k_fetch_base[2] = other.data();
    code({0x6000, 0x0002}, 0x1FFFC);  // BRA.W to 0x20000
    m68k_ctx.pc = 0x1FFFC;
    m68k_execute(2);
    EXPECT_EQ(m68k_ctx.d[0], 7u);
    EXPECT_EQ(m68k_ctx.pc, 0x20002u);
}

}  // namespace

namespace {

TEST_F(Context, ExecuteFromInsideAHandlerNests) {
    // A write handler runs a nested one-instruction slice (as the debug monitor may);
    // the outer slice then goes on from where the nested one left PC.
    m68k_write_word_table[0x40] = [](uint32_t, uint32_t, uint32_t v, const uint8_t*) -> uint32_t {
        m68k_execute(1);
        return v;
    };
    code({0x33C0, 0x0040, 0x0000, 0x7201, 0x7402});  // MOVE.W D0,$400000; MOVEQ #1,D1; MOVEQ #2,D2
    m68k_execute(2);
    EXPECT_EQ(m68k_ctx.d[1], 1u);  // run by the nested slice
    EXPECT_EQ(m68k_ctx.d[2], 2u);  // the outer slice's second instruction
    EXPECT_EQ(m68k_ctx.pc, 0x100Au);
    EXPECT_EQ(m68k_ctx.executing, 0);
    EXPECT_EQ(m68k_ctx.instr_total, 3u);
}

}  // namespace

namespace {

TEST_F(Context, InterruptFromAHandlerContinuesInTheHandler) {
    m68k_write_word_table[0x40] = [](uint32_t, uint32_t, uint32_t v, const uint8_t*) -> uint32_t {
        m68k_interrupt(2);
        return v;
    };
    poke32(0x68, 0x3000);
    poke16(0x3000, 0x7609);                    // MOVEQ #9,D3
    code({0x33C0, 0x0040, 0x0000, 0x7201});  // MOVE.W D0,$400000; MOVEQ #1,D1
    m68k_execute(2);
    EXPECT_EQ(m68k_ctx.d[3], 9u);
    EXPECT_EQ(m68k_ctx.d[1], 0u);
    EXPECT_EQ(peek32(m68k_ctx.a[7] + 2), 0x1006u);  // the instruction after the MOVE
    EXPECT_EQ(m68k_ctx.pc, 0x3002u);
    EXPECT_EQ(m68k_ctx.int_mask, 2u);
}

TEST_F(Context, Fd1094RteHookNotifiesFirst) {
    fd1094_enabled = 1;
    m68k_init();
    fd1094_irq_mode = 1;
    poke16(0x7FFA, 0x2000);
    poke32(0x7FFC, 0x2000);
    m68k_ctx.a[7] = 0x7FFA;
    code({0x4E73});
    m68k_execute(1);
    EXPECT_EQ(fd1094_irq_mode, 0);  // 0x300: leave interrupt mode
    EXPECT_EQ(m68k_ctx.pc, 0x2000u);
    fd1094_enabled = 0;
}

}  // namespace

namespace {

TEST_F(Context, ResetInstructionLeavesTheRunningCpu) {
    for (int i = 0; i < 8; i++) m68k_ctx.d[i] = 0x100 + i;
    code({0x4E70, 0x4E71});  // RESET; NOP (also in user mode: no privilege check)
    m68k_ctx.status = 0;
    m68k_execute(2);
    for (int i = 0; i < 8; i++) EXPECT_EQ(m68k_ctx.d[i], 0x100u + i);
    EXPECT_EQ(m68k_ctx.pc, 0x1004u);
    EXPECT_EQ(m68k_ctx.status, 0);
}

}  // namespace
