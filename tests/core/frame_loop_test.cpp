// Frames-due pacing of the frame loop on the host layer's fake clock.
#include <gtest/gtest.h>

#include <cstring>

#include "core/emu_main.h"
#include "core/config/settings.h"
#include "menu_answer.h"
#include "platform/host/host_clock.h"
#include "platform/platform.h"
#include "sound/sound_seam.h"

namespace {

constexpr uint64_t FRAME_NS = 1000000000ull / 60;  // one frame at 60 Hz, rounded down

class FrameLoop : public testing::Test {
protected:
    void SetUp() override {
        host_clock_use_fake(1);
        win_init();
        settings_init();
        emu_main_init();
        snd_seam_init();
        std::memset(inp_key_state, 0, sizeof inp_key_state);
        win_set_frame_rate(60);
        win_reset_clock();
    }
    void TearDown() override {
        std::memset(inp_key_state, 0, sizeof inp_key_state);
        host_clock_use_fake(0);
    }
    // Puts the fake clock just past the moment frame n is due.
    void at_frame(uint64_t n) { host_fake_set_ns(n * FRAME_NS + n + 1000); }
};

}  // namespace

TEST_F(FrameLoop, NothingDueEmulatesNothingAndWaitsAtMost8ms) {
    at_frame(0);
    emu_loop_pass();
    EXPECT_EQ(emu_frames_done, 0u);
    EXPECT_EQ(emu_frames_behind, 0);
    EXPECT_EQ(win_frame_event_count, 0u);
    EXPECT_GT(host_fake_last_sleep_ns(), 0u);
    EXPECT_LE(host_fake_last_sleep_ns(), 8000000u);
}

TEST_F(FrameLoop, OneFramePerPassCatchingUpOverPasses) {
    at_frame(5);
    emu_loop_pass();
    EXPECT_EQ(emu_frames_behind, 4);  // five behind, less the frame the runner ran
    EXPECT_EQ(emu_frames_done, 1u);   // five due, one emulated
    // A lagging emulation does not wait; it catches up one frame per pass.
    for (uint32_t expect = 2; expect <= 5; expect++) {
        emu_loop_pass();
        EXPECT_EQ(emu_frames_done, expect);
        EXPECT_EQ(emu_frames_behind, static_cast<int32_t>(5 - expect));
    }
    EXPECT_EQ(win_frame_event_count, 5u);
    // Caught up: the next pass emulates nothing and waits toward frame 6.
    uint32_t sleeps = host_fake_sleep_calls();
    emu_loop_pass();
    EXPECT_EQ(emu_frames_done, 5u);
    EXPECT_EQ(host_fake_sleep_calls(), sleeps + 1);
}

TEST_F(FrameLoop, PausedTimeIsNotCaughtUp) {
    at_frame(2);
    emu_loop_pass();
    emu_loop_pass();
    ASSERT_EQ(emu_frames_done, 2u);
    emu_pause();
    emu_pause();  // nested: the inner resume changes nothing
    at_frame(300);
    emu_resume();
    EXPECT_EQ(emu_frames_done, 2u);
    EXPECT_EQ(emu_get_pause_depth(), 1);
    emu_resume();
    EXPECT_EQ(emu_get_pause_depth(), 0);
    EXPECT_EQ(emu_frames_done, 300u);  // re-based on the frames due
    emu_resume();                      // below zero: nothing
    EXPECT_EQ(emu_get_pause_depth(), 0);
    emu_loop_pass();
    EXPECT_EQ(emu_frames_done, 300u);
    EXPECT_EQ(win_frame_event_count, 2u);
}

TEST_F(FrameLoop, EscHeldRunsTheDueFrameThenTheConfirmation) {
    at_frame(3);
    inp_key_state[1] = 1;
    MenuAnswer answer("5 K 1 0\n20 K 3 1\n25 K 3 0\n");  // Esc released, then "2": keep playing
    emu_loop_pass();
    // The frame was emulated first; the confirmation then paused and resumed,
    // re-basing the frame clock on the frames due once it was answered.
    EXPECT_EQ(win_frame_event_count, 1u);
    EXPECT_GE(emu_frames_done, 3u);
    EXPECT_EQ(emu_frames_done, win_frame_due());
    EXPECT_EQ(emu_quit, 0);
    EXPECT_EQ(emu_get_pause_depth(), 0);
}
