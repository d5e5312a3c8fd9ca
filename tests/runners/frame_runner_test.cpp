// Frame runners: the drawing decision, the sound slices, the interrupts and the
// wait for RTE on multi-CPU boards, the interleaved runner, the display sizes.
#include "cpuz80/z80.h"
#include "machine.h"

namespace {

constexpr uint64_t FRAME_NS = 1000000000ull / 60;

class Runner : public Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        // Level-4 handler at 0x2000 counts in work RAM, level-2 handler at 0x3000
        // counts next to it; the main program spins at 0x1000, where a reset also
        // starts (with the stack at 0xFF7000).
        code_long(0, 0xFF7000);
        code_long(4, 0x1000);
        code_long(0x70, 0x2000);
        code_long(0x68, 0x3000);
        program(0x1000, {0x60FE});                  // bra.s *
        program(0x3000, {0x5279, 0x00FF, 0x0002,    // addq.w #1,$FF0002.l
                         0x4E73});                  // rte
        handler(0);
        m68k_ctx.pc = 0x1000;
        m68k_ctx.a[7] = 0xFF8000;
        m68k_ctx.status = M68K_STATUS_S;
        m68k_ctx.int_mask = 0;
        Settings.cycles_per_frame = 1000;
    }
    // The level-4 handler: count, then `delay` NOPs, then RTE (or spin forever).
    void handler(int delay, bool returns = true) {
        uint32_t a = 0x2000;
        program(a, {0x5279, 0x00FF, 0x0000});
        a += 6;
        for (int i = 0; i < delay; i++) code_word(a, 0x4E71), a += 2;
        code_word(a, returns ? 0x4E73 : 0x60FE);
    }
    uint16_t level4_count() const { return work_word(0); }
    uint16_t level2_count() const { return work_word(2); }
};

}  // namespace

TEST_F(Runner, FrameSkipPatterns) {
    struct Case {
        uint8_t frame_skip;
        int32_t behind;
        int32_t events;
        const char* drawn;
    } cases[] = {
        {1, 1, 0, "DDDDDDDD"},
        {3, 1, 0, "..D..D..D.."},
        {1, 30, 0, ".........D.........D"},  // lagging: nine undrawn at most
        {3, 30, 1, "DDDDDD"},                 // frame-event clock: every frame
    };
    for (const Case& c : cases) {
        Settings.frame_skip = c.frame_skip;
        win_frame_events = c.events;
        emu_skip_counter = 0;
        std::string seen;
        for (size_t i = 0; i < std::strlen(c.drawn); i++) {
            emu_frames_behind = c.behind;
            int32_t before = emu_frame_counter;
            emu_run_frame();
            seen += emu_frame_counter != before ? 'D' : '.';
        }
        EXPECT_EQ(seen, c.drawn) << int(c.frame_skip) << " behind " << c.behind;
    }
    win_frame_events = 0;
}

TEST_F(Runner, LaggingLoopCatchesUpOneFramePerPass) {
    win_set_frame_rate(60);
    win_reset_clock();
    host_fake_set_ns(25 * FRAME_NS + 1000);
    std::string seen;
    for (int pass = 0; pass < 25; pass++) {
        int32_t before = emu_frame_counter;
        emu_loop_pass();
        seen += emu_frame_counter != before ? 'D' : '.';
    }
    EXPECT_EQ(emu_frames_done, 25u);
    EXPECT_EQ(seen, ".........D.........D....D");  // the last is drawn once caught up
}

TEST_F(Runner, SingleCpuGetsOneSliceAndInterrupt4) {
    use_cpus(1, 0x1000);
    emu_frames_behind = 1;
    emu_run_frame();
    EXPECT_EQ(level4_count(), 0);      // taken at the end of the frame,
    EXPECT_EQ(m68k_ctx.pc, 0x2000u);   // no synchronisation loop runs it
    emu_frames_behind = 1;
    emu_run_frame();
    EXPECT_EQ(level4_count(), 1);
}

TEST_F(Runner, TwoCpusWaitForTheHandlersRte) {
    handler(120);  // longer than the first 50 instructions
    use_cpus(2, 0x1000);
    emu_frames_behind = 1;
    emu_run_frame();
    EXPECT_EQ(level4_count(), 2);      // each CPU's handler ran to its RTE
    EXPECT_EQ(m68k_ctx.pc, 0x1000u);
    EXPECT_EQ(m68k_sync_word & 1, 1u);
    EXPECT_EQ(emu_sync_timeouts, 0u);
    EXPECT_EQ(board16_current_cpu, 1);  // the last CPU stays selected
    EXPECT_EQ(board16_cpu_slots[0].pc, 0x1000u);  // CPU 0 back in its main loop too
}

TEST_F(Runner, WaitForRteIsBounded) {
    handler(0, false);  // never returns
    use_cpus(2, 0x1000);
    emu_frames_behind = 1;
    testing::internal::CaptureStdout();
    emu_run_frame();
    emu_frames_behind = 1;
    emu_run_frame();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GE(emu_sync_timeouts, 2u);
    EXPECT_EQ(out, "CPU 0: no RTE within one frame budget; not waiting for it\n");  // once
}

TEST_F(Runner, InterleavedRunnerWithholdsCpu0InterruptAfterReset) {
    use_cpus(2, 0x1000);
    emu_reset_other_cpus();  // CPU 0 executed RESET
    EXPECT_EQ(emu_masked_irq_count, 6);
    std::vector<int> per_frame;
    for (int f = 0; f < 8; f++) {
        uint16_t before = level4_count();
        emu_frames_behind = 1;
        emu_run_frame_interleaved();
        per_frame.push_back(level4_count() - before);
    }
    EXPECT_EQ(per_frame, (std::vector<int>{2, 2, 2, 2, 2, 2, 3, 3}));  // CPU 1's two, CPU 0's one
    EXPECT_EQ(level2_count(), 8);                                      // CPU 0's level 2
    EXPECT_EQ(board16_current_cpu, 1);  // CPU 1 stays selected
}

namespace {

class SoundTick : public Runner {
protected:
    // All NOPs, 4 cycles each; the engine stops before an instruction that would
    // leave its budget, so a slice of n cycles runs 4 * (n / 4).
    std::vector<uint8_t> z80mem = std::vector<uint8_t>(0x10000, 0);
    void SetUp() override {
        Runner::SetUp();
        z80_init();
        z80_reset();
        z80_context.mem_base = z80mem.data();
        snd_z80_present = 1;
    }
};

}  // namespace

TEST_F(SoundTick, System16BSlices) {
    gcs_def_z80speed = 2;
    emu_sound_tick();
    EXPECT_EQ(z80_get_elapsed_ticks(0), 41664u);  // the last slice asked 83333 / 2
    EXPECT_EQ(z80_context.pc, 2 * 10416);
    EXPECT_EQ(snd_fm_status & 3, 3);
    EXPECT_EQ(snd_fm_status_count, snd_fm_status_hold);
    gcs_def_z80speed = 0;  // no slice at all
    emu_sound_tick();
    EXPECT_EQ(z80_context.pc, 2 * 10416);
}

TEST_F(SoundTick, System16ACarry) {
    board16a_enabled = 1;
    gcs_def_z80speed = 1;
    emu_sound_carry = 30;  // the last slice overran by 30 cycles
    emu_sound_tick();
    EXPECT_EQ(z80_context.pc, 66636 / 4);
    EXPECT_EQ(emu_sound_carry, 0);
    emu_sound_tick();  // 66666 asked, 66664 run: the next slice asks 2 more
    EXPECT_EQ(emu_sound_carry, -2);
    gcs_def_z80speed = 2;
    emu_sound_carry = 40000;  // covers the first slice of 33333 whole
    uint16_t pc = z80_context.pc;
    emu_sound_tick();
    EXPECT_EQ(emu_sound_carry, -2);
    EXPECT_EQ(z80_context.pc, pc + 26666 / 4);  // only the second slice ran, 33333 - 6667
}

TEST_F(SoundTick, RoadBoardsAndSilentBoardsRunNoSoundCpu) {
    road_board_kind = 3;
    emu_sound_tick();
    road_board_kind = 0;
    snd_z80_present = 0;
    emu_sound_tick();
    EXPECT_EQ(z80_context.pc, 0);
}

TEST_F(Runner, DisplaySizes) {
    struct Case {
        int32_t* kind;
        int32_t value;
        uint8_t vertical;
        int32_t dw, dh, fw, fh;
    } cases[] = {
        {nullptr, 0, 0, 320, 224, 320, 224},  // xres 256 in the settings: at least 320 x 224
        {nullptr, 0, 1, 224, 320, 224, 320},
        {&s24_board_kind, 1, 0, 496, 384, 496, 384},
        {&s24_board_kind, 1, 1, 384, 496, 384, 496},
        {&g80_board_kind, 1, 0, 224, 256, 256, 224},
    };
    for (const Case& c : cases) {
        Settings.video_width = 256;
        Settings.video_height = 200;
        emu_vertical = c.vertical;
        if (c.kind) *c.kind = c.value;
        emu_set_video_mode(1);
        ASSERT_NE(bmp_screen, nullptr);
        EXPECT_EQ(bmp_screen->width, c.dw);
        EXPECT_EQ(bmp_screen->height, c.dh);
        EXPECT_EQ(emu_frame_width, c.fw);
        EXPECT_EQ(emu_frame_height, c.fh);
        EXPECT_EQ(emu_center_x, (c.dw - c.fw) / 2);
        if (c.kind) *c.kind = 0;
    }
    emu_vertical = 0;
}

TEST_F(Runner, ViewPointersAndTheMonitorsModeSwitch) {
    vid_work_bitmap = bmp_create(1024, 400);
    emu_vertical = 1;
    vid_vertical_bitmap = bmp_create(224, 320);
    gcs_def_txtoffset = 0x100;
    emu_cache_view_pointers();
    const VidFramePointersRecord& p = VidFramePointers;
    EXPECT_EQ(p.work_pixels, vid_work_bitmap->rows[0]);
    EXPECT_EQ(p.view_origin, vid_work_bitmap->rows[88] + 344);
    EXPECT_EQ(p.view_end, vid_work_bitmap->rows[312]);
    EXPECT_EQ(p.work_ram, work.data());
    EXPECT_EQ(p.vertical_pixels, vid_vertical_bitmap->rows[0]);
    EXPECT_EQ(p.text_origin, txt.data() + 0x100 + 46);

    // Mode 0 (the debug monitor takes the screen): the palette is kept for the
    // return and the screen is left alone.
    emu_set_video_mode(1);
    Bitmap* screen = bmp_screen;
    PaletteEntry red{63, 0, 0, 0};
    bmp_set_color(5, red);
    emu_set_video_mode(0);
    EXPECT_EQ(bmp_screen, screen);
    PaletteEntry black{0, 0, 0, 0};
    bmp_set_color(5, black);
    emu_set_video_mode(1);
    PaletteEntry back[256];
    bmp_get_palette(back);
    EXPECT_EQ(back[5].r, 63);
    emu_vertical = 0;
    bmp_destroy(vid_vertical_bitmap);
    bmp_destroy(vid_work_bitmap);
    vid_vertical_bitmap = vid_work_bitmap = nullptr;
}
