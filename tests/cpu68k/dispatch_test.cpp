// The generated dispatch table: the census of illegal opcodes per line, spot opcodes,
// the FD1094 and Mega-Play swaps, and the slice loop's counting.
#include "m68k_test_util.h"

namespace {

using Dispatch = M68kFlat;

TEST_F(Dispatch, IllegalCensusPerLine) {
    const int expected[16] = {1107, 1046, 558, 558, 2086, 520, 0, 2048,
                              840,  328,  0,   328, 648,  328, 688, 0};
    int total = 0;
    for (int line = 0; line < 16; line++) {
        int n = 0;
        for (uint32_t op = line << 12; op < (uint32_t)(line + 1) << 12; op++)
            n += m68k_dispatch[op] == m68k_op_illegal;
        EXPECT_EQ(n, expected[line]) << "line " << line;
        total += n;
    }
    EXPECT_EQ(total, 11083);
}

TEST_F(Dispatch, SpotOpcodes) {
    struct Case {
        uint32_t op;
        bool legal;
    };
    // Legal here means only that the slot does not hold m68k_op_illegal, so 0x4AFC, the ILLEGAL
    // instruction itself, is listed as true.
    const Case cases[] = {
        {0x4180, true},  {0x4100, false}, {0x50C8, false}, {0x51C8, true},  {0x42C0, true},
        {0x083C, true},  {0x1008, true},  {0x1640, false}, {0xE8D0, false}, {0x4E74, true},
        {0x4E76, true},  {0x4E78, true},  {0x4E79, false}, {0x0C7A, false}, {0x8140, false},
        {0x8188, false}, {0x80C8, false}, {0xD008, false}, {0x913C, false}, {0xB008, false},
        {0xB13C, false}, {0xC008, false}, {0xC180, false}, {0xC13C, false}, {0x4AFC, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m68k_dispatch[c.op] != m68k_op_illegal, c.legal) << std::hex << c.op;
    EXPECT_EQ(m68k_dispatch[0xA000], m68k_op_line_a);
    EXPECT_EQ(m68k_dispatch[0xAFFF], m68k_op_line_a);
    EXPECT_EQ(m68k_dispatch[0xF000], m68k_op_line_f);
    EXPECT_EQ(m68k_dispatch[0x4E76], m68k_op_wait_signal);
    EXPECT_EQ(m68k_dispatch[0x4E73], m68k_op_rte);
}

TEST_F(Dispatch, RebuildIsIdentical) {
    // The copy is needed because m68k_init writes the same table that SetUp already built.
    std::vector<M68kOpHandler> first(m68k_dispatch, m68k_dispatch + 65536);
    m68k_init();
    EXPECT_TRUE(std::equal(first.begin(), first.end(), m68k_dispatch));
}

TEST_F(Dispatch, Fd1094AndMegaPlaySwaps) {
    // Taken from the plain table, to show that the hooks save these handlers and that a later
    // rebuild restores them.
    M68kOpHandler cmpi = m68k_dispatch[0x0C80], rte = m68k_dispatch[0x4E73];
    fd1094_enabled = 1;
    m68k_init();
    EXPECT_EQ(m68k_dispatch[0x0C80], m68k_fd1094_cmpi_hook);
    EXPECT_EQ(m68k_dispatch[0x4E73], m68k_fd1094_rte_hook);
    EXPECT_EQ(m68k_fd1094_saved_cmpi, cmpi);
    EXPECT_EQ(m68k_fd1094_saved_rte, rte);
    EXPECT_EQ(m68k_dispatch[0x4E76], m68k_op_wait_signal);
    fd1094_enabled = 0;
    mp_board_kind = 3;
    m68k_init();
    EXPECT_EQ(m68k_dispatch[0x0C80], cmpi);
    EXPECT_EQ(m68k_dispatch[0x4E73], rte);
    EXPECT_EQ(m68k_dispatch[0x4E76], m68k_op_trapv);
    mp_board_kind = 0;
}

TEST_F(Dispatch, UnknownOpcodeStopsWithPcAtOpcode) {
    code({0x4E71, 0x50C8});  // NOP; DBT D0 (no handler)
    try {
        m68k_execute(4);
        FAIL() << "no stop";
    } catch (const M68kTestExit&) {
    }
    // PC stays on the opcode that follows the one-word NOP, and instr_total holds the opcode's
    // value instead of a count.
    EXPECT_EQ(m68k_ctx.pc, 0x1002u);
    EXPECT_EQ(m68k_ctx.instr_total, 0x50C8u);
}

TEST_F(Dispatch, BudgetCountsInstructions) {
    for (uint32_t i = 0; i < 16; i++) poke16(0x1000 + 2 * i, 0x5280);  // ADDQ.L #1,D0
    for (int n : {1, 2, 5}) {
        m68k_ctx.pc = 0x1000;
        m68k_ctx.d[0] = 0;
        m68k_execute(n);
        EXPECT_EQ(m68k_ctx.d[0], (uint32_t)n);
        EXPECT_EQ(m68k_ctx.pc, 0x1000u + 2 * n);
        EXPECT_EQ(m68k_ctx.executing, 0);
    }
    // The total runs on across the rounds: 1 + 2 + 5 = 8.
    EXPECT_EQ(m68k_ctx.instr_total, 8u);
}

TEST_F(Dispatch, YieldEndsSliceAfterCurrentPair) {
    // 0x4E74 first in its pair: the pair's second instruction still runs.
    m68k_ctx.flags = M68K_FLAG_N | M68K_FLAG_V;
    code({0x4E74, 0x5280, 0x5280, 0x5280, 0x5280, 0x5280});
    m68k_execute(6);
    EXPECT_EQ(m68k_ctx.d[0], 1u);
    EXPECT_EQ(m68k_ctx.pc, 0x1004u);
    // The whole budget is counted although only two instructions ran.
    EXPECT_EQ(m68k_ctx.instr_total, 6u);
    // Second in its pair (odd budget enters at the second slot): ends at once.
    m68k_ctx.pc = 0x1000;
    m68k_ctx.d[0] = 0;
    // The ADDQs from 0x1006 on remain from the first program, so running past the stop would raise
    // D0 above 1. The ADDQ in front leaves N and V both clear, which also counts as equal.
    code({0x5280, 0x4E74, 0x5280});
    m68k_execute(4);  // pairs: (ADDQ, 4E74) -> stop
    EXPECT_EQ(m68k_ctx.d[0], 1u);
    // N != V: no effect.
    m68k_ctx.pc = 0x1000;
    m68k_ctx.d[0] = 0;
    // Set anew because the ADDQs run so far left N and V equal.
    m68k_ctx.flags = M68K_FLAG_N;
    code({0x4E74, 0x5280, 0x5280, 0x5280});
    m68k_execute(4);
    EXPECT_EQ(m68k_ctx.d[0], 3u);
}

}  // namespace
