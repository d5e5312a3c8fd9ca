// The Mega-Play board: its set-up, its frame runner (the 68000's budget and level-4
// interrupt, the two Z80s' share of the frame and their interrupt, the board reset) and
// the bus of its two Z80s.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "boards68k/board16.h"
#include "boards68k/megaplay.h"
#include "core/rom/rom_memory.h"
#include "cpu68k/m68k.h"
#include "module_reset.h"
#include "small_machine.h"
#include "sound/c2_sound.h"
#include "sound/snd_z80.h"
#include "sound/sound_seam.h"

namespace {

constexpr uint32_t HANDLER = 0x500;

class MegaPlay : public ::testing::Test, protected SmallMachine {
protected:
    void SetUp() override {
        reset_machine_modules();
        build_map(0xFF);
        emu_cpu_slot_add(code.data(), 1);
        code_long(0, 0xFFF000);   // supervisor stack
        code_long(4, 0x400);      // start
        code_long(0x70, HANDLER); // level-4 autovector
        // start: interrupts on; main: addq.l #1,0xFF0004; bra.s main
        program(0x400, {0x46FC, 0x2000, 0x52B9, 0x00FF, 0x0004, 0x60F8});
        // level 4: addq.l #1,0xFF0000; rte
        program(HANDLER, {0x52B9, 0x00FF, 0x0000, 0x4E73});
    }
    void TearDown() override {
        m68k_memory_init();
        m68k_code_base = nullptr;
        mp_board_init();
    }
    void start(int32_t kind) {
        mp_init_board(kind);
        m68k_reset();
    }
    void code_word(uint32_t a, uint16_t w) { std::memcpy(code.data() + a, &w, 2); }
    void code_long(uint32_t a, uint32_t v) {
        code_word(a, static_cast<uint16_t>(v >> 16));
        code_word(a + 2, static_cast<uint16_t>(v));
    }
    void program(uint32_t a, std::initializer_list<uint16_t> words) {
        for (uint16_t w : words) code_word(a, w), a += 2;
    }
    uint32_t work_long(uint32_t off) const {
        return static_cast<uint32_t>(work[off]) << 24 | work[off + 1] << 16 | work[off + 2] << 8 | work[off + 3];
    }
    static void z80_program(uint8_t* image, uint16_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) image[at++] = b;
    }
};

TEST_F(MegaPlay, SetUpFixesTheCommonBanksAndResetsTheBoardSound) {
    snd_c2.psg[0].regs[1] = 3;
    start(3);
    EXPECT_EQ(mp_board_kind, 3);
    EXPECT_EQ(mp_default_dipswitch2(), 243);
    EXPECT_EQ(board16_rte_ack, 1);
    EXPECT_EQ(board16_fixed_banks, 1);
    // the I/O bank of the input builders is the one mapped when the board was set up
    EXPECT_EQ(board16_bank_pointer(0xC4), io.data());
    EXPECT_EQ(board16_bank_pointer(0xFF), work.data());
    EXPECT_EQ(snd_c2.psg[0].regs[1], 15);  // the board's PSG starts silent
}

// The 68000 runs the whole budget each frame and its level-4 handler once a frame: the
// interrupt comes after the slice, so frame n runs the handler of frame n - 1.
TEST_F(MegaPlay, RunnerSpendsTheBudgetAndInterruptsOnceAFrame) {
    start(1);
    mp_run_frame(2620);
    EXPECT_EQ(work_long(0), 0u);
    const uint32_t first = work_long(4);
    EXPECT_NEAR(static_cast<double>(first), 1309.0, 3.0);  // two instructions a round
    for (int f = 0; f < 4; f++) mp_run_frame(2620);
    EXPECT_EQ(work_long(0), 4u);
    EXPECT_NEAR(static_cast<double>(work_long(4)), 5 * 1309.0, 3.0);
    // a budget below one instruction a scanline still runs in full
    const uint32_t before = work_long(4);
    mp_run_frame(100);
    EXPECT_NEAR(static_cast<double>(work_long(4) - before), 50.0 - 2, 3.0);
}

// Each Z80 gets 3,579,545 / 60 cycles a frame, spread over the scanlines without losing
// or gaining cycles, on its own image.
TEST_F(MegaPlay, EachZ80RunsItsShareOfTheFrameOnItsOwnImage) {
    // ld hl,0 (10); loop: inc hl (6); ld (0x200),hl (16); jp loop (10)
    for (uint8_t* image : {snd_mp_z80_ram, snd_z80_ram})
        z80_program(image, 0, {0x21, 0x00, 0x00, 0x23, 0x22, 0x00, 0x02, 0xC3, 0x03, 0x00});
    snd_z80_ram[0x0001] = 0x00;
    snd_z80_ram[0x0002] = 0x80;  // the sound Z80 counts from 0x8000
    start(1);
    for (int f = 0; f < 3; f++) mp_run_frame(2620);
    const int expected = (3 * MP_Z80_FRAME_CYCLES - 10) / 32;
    const int bios = snd_mp_z80_ram[0x200] | snd_mp_z80_ram[0x201] << 8;
    const int sound = (snd_z80_ram[0x200] | snd_z80_ram[0x201] << 8) - 0x8000;
    EXPECT_NEAR(bios, expected, 1);
    EXPECT_NEAR(sound, expected, 1);
}

// Each Z80 is offered one interrupt a frame; one that has interrupts disabled at that
// moment misses it (it is not kept).
TEST_F(MegaPlay, EachZ80IsOfferedOneInterruptAFrame) {
    for (uint8_t* image : {snd_mp_z80_ram, snd_z80_ram}) {
        // im 1; ei; loop: jr loop
        z80_program(image, 0, {0xED, 0x56, 0xFB, 0x18, 0xFE});
        // 0x38: ld hl,0x100; inc (hl); ei; reti
        z80_program(image, 0x38, {0x21, 0x00, 0x01, 0x34, 0xFB, 0xED, 0x4D});
    }
    start(1);
    for (int f = 0; f < 5; f++) mp_run_frame(2620);
    // frame 1 offers it before the EI has run
    EXPECT_EQ(snd_mp_z80_ram[0x100], 4);
    EXPECT_EQ(snd_z80_ram[0x100], 4);
}

// A board reset (the 68000's reset hook) restarts both Z80s at their next frame.
TEST_F(MegaPlay, BoardResetRestartsBothZ80s) {
    for (uint8_t* image : {snd_mp_z80_ram, snd_z80_ram})
        z80_program(image, 0, {0x21, 0x00, 0x01, 0x34, 0x18, 0xFE});  // ld hl,0x100; inc (hl); jr $
    start(1);
    mp_run_frame(2620);
    mp_run_frame(2620);
    EXPECT_EQ(snd_mp_z80_ram[0x100], 1);
    EXPECT_EQ(snd_z80_ram[0x100], 1);
    m68k_reset();
    mp_run_frame(2620);
    EXPECT_EQ(snd_mp_z80_ram[0x100], 2);
    EXPECT_EQ(snd_z80_ram[0x100], 2);
}

// A sound command that the 68000 writes into the z80com method-4 area reaches the sound
// Z80's memory when the next frame switches CPU 0 in.
TEST_F(MegaPlay, SoundCommandReachesTheSoundZ80ThroughTheComArea) {
    // move.b #0x5A,0xFF8000 before the main loop
    program(0x400, {0x13FC, 0x005A, 0x00FF, 0x8000, 0x46FC, 0x2000, 0x52B9, 0x00FF, 0x0004, 0x60F8});
    // the sound Z80 copies its command byte: loop: ld a,(0x40); ld (0x41),a; jr loop
    z80_program(snd_z80_ram, 0, {0x3A, 0x40, 0x00, 0x32, 0x41, 0x00, 0x18, 0xF8});
    snd_z80_com_method = 4;
    snd_z80_com_z80_ptr = snd_z80_ram + 0x40;
    snd_z80_com_m68k_ptr = work.data() + 0x8000;
    snd_z80_com_length = 1;
    start(1);
    mp_run_frame(2620);
    EXPECT_EQ(work[0x8000], 0x5A);
    EXPECT_EQ(snd_z80_ram[0x41], 0);  // the area was copied before the 68000 wrote it
    mp_run_frame(2620);
    EXPECT_EQ(snd_z80_ram[0x41], 0x5A);
    EXPECT_EQ(snd_mp_z80_ram[0x41], 0);  // the BIOS-side Z80 has its own memory
}

// Each Z80 reads and writes its own image; no port has a device, so a port reads 0xFF
// even right after the Z80 wrote it, and a port write reaches neither image.
TEST_F(MegaPlay, Z80BusReachesEachZ80sImageAndNoPort) {
    mp_z80_write(0, 0x1234, 0x11);
    mp_z80_write(1, 0x1234, 0x22);
    EXPECT_EQ(snd_mp_z80_ram[0x1234], 0x11);
    EXPECT_EQ(snd_z80_ram[0x1234], 0x22);
    EXPECT_EQ(mp_z80_read(0, 0x1234), 0x11);
    EXPECT_EQ(mp_z80_read(1, 0x1234), 0x22);
    for (uint8_t* image : {snd_mp_z80_ram, snd_z80_ram}) {
        // ld a,0x90; out (0x7f),a; in a,(0x7f); ld (0x200),a; in a,(0); ld (0x201),a; jr $
        z80_program(image, 0, {0x3E, 0x90, 0xD3, 0x7F, 0xDB, 0x7F, 0x32, 0x00, 0x02, 0xDB, 0x00, 0x32, 0x01, 0x02,
                               0x18, 0xFE});
        image[0x7F] = 0x5A;
    }
    start(1);
    mp_run_frame(2620);
    for (uint8_t* image : {snd_mp_z80_ram, snd_z80_ram}) {
        EXPECT_EQ(image[0x200], 0xFF);  // the port just written
        EXPECT_EQ(image[0x201], 0xFF);
        EXPECT_EQ(image[0x7F], 0x5A);
    }
}

}  // namespace
