// The microcontroller boards: the interleave of the 68000 with the 8751 (its budget
// and the microcontroller's own clock), the 68000-side lines (interrupt level, hold,
// reset request) handed over before every step, the pre-System 16 slice and its
// mirror in I8751Context, a loaded context taking effect, the pre-System 16 kinds,
// the wb3mcu model, the region bus and the exit report lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "boards68k/mcu.h"
#include "core/frame_runner.h"
#include "runners/machine.h"
#include "sound/snd_commands.h"

namespace {

// 8751 programs (raw bytes at address 0).
const uint8_t kCountLoop[] = {0x05, 0x30, 0x80, 0xFC};  // loop: INC 30h (1) ; SJMP loop (2)

class Mcu : public Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        // 68000: reset vectors, a main loop counting in work RAM (two instructions an
        // iteration), a level-4 handler counting at 0xFF0010, a level-2 one at 0xFF0012.
        code_long(0, 0xFF8000);
        code_long(4, 0x1000);
        code_long(0x70, 0x2000);
        code_long(0x68, 0x3000);
        program(0x1000, {0x5279, 0x00FF, 0x0000,    // addq.w #1,$FF0000.l
                         0x60F8});                  // bra.s back
        program(0x2000, {0x5279, 0x00FF, 0x0010, 0x4E73});  // addq.w #1,$FF0010.l ; rte
        program(0x3000, {0x5279, 0x00FF, 0x0012, 0x4E73});  // addq.w #1,$FF0012.l ; rte
        use_cpus(1, 0x1000);
        std::memset(i8751_rom, 0, sizeof i8751_rom);  // NOPs: one machine cycle each
        i8751_present = 1;
    }
    void mcu_program(const uint8_t* bytes, size_t n) {
        std::memset(i8751_rom, 0, sizeof i8751_rom);
        std::memcpy(i8751_rom, bytes, n);
    }
    uint16_t loops() const { return work_word(0); }
    uint16_t level4() const { return work_word(0x10); }
    uint16_t level2() const { return work_word(0x12); }
};

TEST_F(Mcu, SliceGivesThe68000ItsBudgetAndTheMcuItsOwnClock) {
    i8751_run_slice(1200);
    EXPECT_EQ(loops(), 600);  // 1,200 instructions of a two-instruction loop
    // Twelve steps of 66,666,600 / 72,000 cycles: 11,111 and 7,200 carried.
    EXPECT_EQ(I8751Context.cycle_total, 11111u);
    EXPECT_EQ(I8751Context.cycle_remainder, 7200u);
    EXPECT_EQ(I8751Context.step_countdown, 0);
    // Sixty slices make a second of an 8 MHz 8751 (666,666 machine cycles) exactly,
    // whatever the 68000's budget; the remainder never reaches its unit.
    for (int f = 1; f < 60; f++) {
        i8751_run_slice(f % 2 ? 7 : 30000);
        ASSERT_LT(I8751Context.cycle_remainder, MCU_REMAINDER_UNIT);
    }
    EXPECT_EQ(I8751Context.cycle_total, 666666u);
    EXPECT_EQ(I8751Context.cycle_remainder, 0u);
    EXPECT_EQ(I8751Context.instruction_count, 666666u);
    EXPECT_EQ(mcu_stats.slices, 60u);
}

TEST_F(Mcu, TheMcuRunsItsProgramAndCarriesItsOvershoot) {
    mcu_program(kCountLoop, sizeof kCountLoop);
    i8751_run_slice(1200);
    const I8751ContextRecord& c = I8751Context;
    // 11,111 cycles of a 3-cycle loop: 3,704 rounds would be 11,112, one cycle over.
    EXPECT_EQ(c.cycle_total, 11112u);
    EXPECT_EQ(c.cycle_carry, 1u);
    EXPECT_LE(c.cycle_carry, 4u);  // the bound the save states check
    EXPECT_EQ(c.direct[0x30], static_cast<uint8_t>(3704));
    EXPECT_EQ(c.last_opcode, 0x80);  // SJMP ended the slice
    EXPECT_EQ(c.pc, 0);
}

TEST_F(Mcu, LinesHandedToThe68000BeforeEveryStep) {
    struct Case {
        const char* name;
        uint8_t level, mask, hold;
        uint16_t level4, level2, loops_at_least;
    } cases[] = {
        {"no line", 0, 0, 0, 0, 0, 500},
        {"level 4 held: raised before each of the twelve steps", 4, 0, 0, 12, 0, 400},
        {"level 2", 2, 0, 0, 0, 12, 400},
        {"level refused by the mask", 4, 5, 0, 0, 0, 500},
        {"hold: the 68000 sits the slice out", 4, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m68k_ctx.int_mask = c.mask;
        I8751Context.irq_level = c.level;
        I8751Context.hold = c.hold;
        i8751_run_slice(1200);
        EXPECT_EQ(level4(), c.level4);
        EXPECT_EQ(level2(), c.level2);
        EXPECT_GE(loops(), c.loops_at_least);
        if (c.hold) {
            EXPECT_EQ(loops(), 0);
        }
        EXPECT_EQ(I8751Context.irq_level, c.level);  // the line stays until the MCU lowers it
        EXPECT_EQ(mcu_stats.held_steps, c.hold ? 12u : 0u);
        EXPECT_EQ(I8751Context.cycle_total, 11111u);  // time passes for the MCU either way
    }
}

TEST_F(Mcu, ResetRequestRestartsThe68000Once) {
    i8751_run_slice(100);
    EXPECT_EQ(loops(), 50);
    m68k_ctx.pc = 0x2000;  // somewhere else: the reset must bring it back to the vector
    I8751Context.reset_request = 1;
    i8751_run_slice(101);
    EXPECT_EQ(I8751Context.reset_request, 0);
    EXPECT_EQ(mcu_stats.resets, 1u);
    EXPECT_EQ(m68k_ctx.a[7], 0xFF8000u);
    EXPECT_EQ(loops(), 101);  // 101 instructions from the reset vector: 51 more counts
}

TEST_F(Mcu, ALoadedContextTakesEffectAtTheNextSlice) {
    // 0x000: SJMP $ ; 0x200: the counting loop.
    uint8_t prog[0x204] = {0x80, 0xFE};
    std::memcpy(prog + 0x200, kCountLoop, sizeof kCountLoop);
    mcu_program(prog, sizeof prog);
    i8751_run_slice(100);
    EXPECT_EQ(I8751Context.direct[0x30], 0);
    I8751Context.pc = 0x200;  // as a state load writes it
    I8751Context.direct[0x30] = 0x10;
    i8751_run_slice(100);
    EXPECT_EQ(I8751Context.direct[0x30], static_cast<uint8_t>(0x10 + 3704));
}

TEST_F(Mcu, FrameRunnerGivesNoLevel4ButTheMcuLevel) {
    Settings.cycles_per_frame = 1200;
    emu_frames_behind = 1;
    snd_z80_present = 0;
    emu_run_frame();
    EXPECT_EQ(level4(), 0);  // no end-of-frame interrupt on an 8751 board
    EXPECT_EQ(loops(), 600);
    I8751Context.irq_level = 4;
    emu_frames_behind = 1;
    emu_run_frame();
    EXPECT_EQ(level4(), 12);
}

TEST_F(Mcu, Pre16SliceUsesTheBoardLinesAndMirrorsThem) {
    i8751_present = 0;
    board16_select_pre16_kind(1);
    board16_pre16_irq_level = 2;
    board16_pre16_cycle_remainder = 71999;
    board16_pre16_run_slice(1200);
    EXPECT_EQ(level2(), 12);
    EXPECT_EQ(board16_pre16_irq_level, 2);
    // 12 x 66,666,600 + 71,999 = 11,112 cycles and 7,199 left.
    EXPECT_EQ(I8751Context.cycle_total, 11112u);
    EXPECT_EQ(board16_pre16_cycle_remainder, 7199u);
    EXPECT_EQ(I8751Context.cycle_remainder, 7199u);
    EXPECT_EQ(I8751Context.irq_level, 2);
    // Without the microcontroller the 68000 runs alone, its whole budget.
    SetUp();
    i8751_present = 0;
    board16_select_pre16_kind(3);
    board16_pre16_irq_level = 2;
    board16_pre16_run_slice(1200);
    EXPECT_EQ(loops(), 600);
    EXPECT_EQ(level2(), 0);
    EXPECT_EQ(I8751Context.cycle_total, 0u);
}

TEST_F(Mcu, Pre16KindsWithAProgramHaveTheMicrocontroller) {
    for (int32_t kind = 0; kind <= 11; kind++) {
        board16_select_pre16_kind(kind);
        EXPECT_EQ(board16_pre16_kind, kind);
        EXPECT_EQ(board16_pre16_mcu, kind <= 2 ? 1 : 0) << kind;
    }
}

TEST_F(Mcu, Wb3mcuPassesThePendingCommandAtVblank) {
    snd_z80_present = 0;
    board16_wb3mcu_post_command(0x21);
    board16_wb3mcu_vblank();  // model off: nothing
    EXPECT_EQ(board16_wb3mcu_vblanks, 0u);
    EXPECT_EQ(board16_wb3mcu_pending, 0x21);
    board16_wb3mcu_enabled = 1;
    board16_wb3mcu_vblank();
    board16_wb3mcu_vblank();
    EXPECT_EQ(board16_wb3mcu_vblanks, 2u);
    EXPECT_EQ(board16_wb3mcu_commands, 1u);  // passed once, at the first vblank
    EXPECT_EQ(board16_wb3mcu_pending, -1);
    EXPECT_EQ(snd_command_latch, 0x21);
}

TEST_F(Mcu, RegionBusServesTheBanksOfTheRegionTable) {
    board16_region_type[0x40] = BOARD16_REGION_MEMORY;
    board16_select_pre16_kind(3);
    board16_select_cpu(0);  // the switch rebuilds the board's map, region bridges included
    EXPECT_EQ(m68k_read_word_table[0x40], m68k_region_read_word);
    EXPECT_EQ(m68k_read_word_table[0x41], m68k_bank_read_word);  // NONE: left alone
    m68k_write_long(0x40FFFC, 0x12345678);
    EXPECT_EQ(vid[0xFFFC], 0x12);
    EXPECT_EQ(vid[0xFFFF], 0x78);
    EXPECT_EQ(m68k_read_word(0x40FFFE), 0x5678u);
    EXPECT_EQ(m68k_read_byte(0x40FFFD), 0x34u);
    // A bank without a type: reads give all ones whatever its memory holds, and writes
    // of every size leave that memory alone.
    const uint8_t held[4] = {0x12, 0x34, 0x56, 0x78};
    std::memcpy(txt.data(), held, sizeof held);
    for (int32_t size : {1, 2, 4}) {
        EXPECT_EQ(board16_region_read(0x410000, size), 0xFFFFFFFFu >> (32 - 8 * size)) << size;
        board16_region_write(0x410000, 0xA5A5A5A5, size);
    }
    EXPECT_EQ(std::memcmp(txt.data(), held, sizeof held), 0);
}

TEST_F(Mcu, ExitReportLines) {
    mcu_program(kCountLoop, sizeof kCountLoop);
    i8751_run_slice(1200);
    testing::internal::CaptureStderr();
    board16_select_pre16_kind(4);
    board16_pre16_report();
    board16_select_pre16_kind(1);
    board16_pre16_report();
    board16_wb3mcu_report();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "PRE16 kind=4 mcu=0\n"
              "PRE16 kind=1 mcu=1 PC=0000 instructions=7408 cycles=11112 illegal=0 slices=1 interrupts=0 held=0 "
              "resets=0\n"
              "WB3MCU vblanks=0 commands=0 pending=-1\n");
}

}  // namespace
