// The System C/C2 frame runner: the 68000's budget spread over the frame's 262 lines.
#include "runners/machine.h"

namespace {

class SystemC2 : public Machine {};

}  // namespace

// The lines' shares add up to the budget, whatever it is: none is lost to the division
// by the line count, and a budget below one instruction a line runs no more than itself.
TEST_F(SystemC2, TheLinesShareTheWholeBudget) {
    program(0x400, {0x5280, 0x60FC});  // loop: addq.l #1,d0; bra.s loop
    use_cpus(1, 0x400);
    c2_init_board(1);
    for (int32_t budget : {15000, 786, 261, 100, 1}) {
        SCOPED_TRACE(budget);
        const uint32_t before = m68k_ctx.instr_total, count = m68k_ctx.d[0];
        c2_run_frame(budget);
        EXPECT_EQ(m68k_ctx.instr_total - before, static_cast<uint32_t>(budget));
        EXPECT_NEAR(static_cast<double>(m68k_ctx.d[0] - count), budget / 2.0, 1.0);
    }
}
