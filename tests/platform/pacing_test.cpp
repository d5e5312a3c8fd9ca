// Frame clock and pacing wait on the fake clock: rate codes, frames due, wait lengths.
#include <gtest/gtest.h>

#include "boards8/boards8.h"
#include "core/emu_main.h"
#include "platform/host/host_clock.h"
#include "platform/platform.h"
#include "platform/ui_events.h"
#include "platform_fixture.h"

#include <unistd.h>

#include <csignal>

#include "platform/host/host_window.h"

namespace {

constexpr uint64_t MS = 1000000;  // nanoseconds

class PacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_clock_use_fake(1);
    host_fake_set_ns(5000 * MS);  // an arbitrary origin
    win_init();
    win_test_seconds = 0;
    win_reference = 0;
    win_wait_reference = 0;
    emu_main_init();
    win_reset_clock();
  }
  void TearDown() override {
    win_init();
    host_clock_use_fake(0);
  }
  // Time after the pacing base at which the wait runs.
  uint64_t wait_at(double ms_after_base) {
    host_fake_set_ns(5000 * MS + uint64_t(ms_after_base * 1e6));
    uint32_t before = host_fake_sleep_calls();
    win_wait_frame();
    return host_fake_sleep_calls() == before ? 0 : host_fake_last_sleep_ns();
  }
};

TEST_F(PacingTest, RateCodes) {
  EXPECT_EQ(win_fps, 60.0);
  win_set_frame_rate(-31);
  EXPECT_EQ(win_fps, 59.92274340431231);
  win_set_frame_rate(-24);
  EXPECT_EQ(win_fps, 57.52416014726185);
  win_set_frame_rate(-34);
  EXPECT_EQ(win_fps, boardd_frame_rate());
  win_set_frame_rate(50);
  EXPECT_EQ(win_fps, 50.0);
}

TEST_F(PacingTest, FrameDueIsTruncatedAndNeverAccumulated) {
  EXPECT_EQ(win_frame_due(), 0u);
  host_fake_advance_ns(16 * MS);
  EXPECT_EQ(win_frame_due(), 0u);  // 16 ms < 1/60 s
  host_fake_advance_ns(1 * MS);
  EXPECT_EQ(win_frame_due(), 1u);
  host_fake_set_ns(5000 * MS + 3600ull * 1000 * MS);  // one hour later: exactly 216000
  EXPECT_EQ(win_frame_due(), 216000u);
  win_set_frame_rate(-31);
  EXPECT_EQ(win_frame_due(), uint32_t(3600 * 59.92274340431231));
  win_reset_clock();  // frame 0 due now
  EXPECT_EQ(win_frame_due(), 0u);
}

TEST_F(PacingTest, TimerWaitIsAtMost8ms) {
  // Frame 1 is due at 16.67 ms.
  EXPECT_EQ(wait_at(0), 8 * MS);
  EXPECT_EQ(wait_at(1000.0 / 60 - 1.5), 1500000u);  // 1.5 ms left, in 100 ns steps
  EXPECT_EQ(wait_at(1000.0 / 60 - 0.00001), 100u);     // less than one step: one step
  EXPECT_EQ(wait_at(17), 0u);             // already due: no wait
  emu_frames_done = 9;                    // frame 10 at 166.67 ms
  EXPECT_EQ(wait_at(146.6667), 8 * MS);
}

TEST_F(PacingTest, SleepWaitWithoutTimer) {
  win_wait_reference = 1;
  EXPECT_EQ(wait_at(16.6667 - 1.5), 1 * MS);
  EXPECT_EQ(wait_at(16.6667 - 5.7), 4 * MS);
  EXPECT_EQ(wait_at(16.6667 - 12), 8 * MS);
  EXPECT_EQ(wait_at(16.6667 - 9.5), 8 * MS);
  EXPECT_EQ(wait_at(16.6667 - 2.0), 1 * MS);
  EXPECT_EQ(wait_at(20), 0u);
}

TEST_F(PacingTest, ReferenceWaitSleeps1ms) {
  win_reference = 1;
  EXPECT_EQ(wait_at(20), 1 * MS);  // even when the frame is already due
}

TEST_F(PacingTest, LoopCatchesUpOneFramePerPass) {
  // A loop shaped like the main loop: at most one frame per pass, wait at the end.
  host_fake_advance_ns(50 * MS);  // three frames late
  int frames = 0, passes = 0;
  while (passes < 6) {
    if (win_frame_due() > emu_frames_done) {
      ++emu_frames_done;
      win_frame_tick();
      ++frames;
    }
    win_wait_frame();
    ++passes;
  }
  // Passes 1-3 catch up with no wait; then the clock is advanced by the waits only.
  EXPECT_GE(frames, 3);
  EXPECT_EQ(win_frame_event_count, uint32_t(frames));
  EXPECT_LE(emu_frames_done, win_frame_due() + 1);
}

TEST_F(PacingTest, RestAndTimestamps) {
  uint32_t before = host_fake_sleep_calls();
  win_rest(0);  // still pumps once and sleeps 1 ms
  EXPECT_EQ(host_fake_sleep_calls() - before, 1u);
  before = host_fake_sleep_calls();
  win_rest(5);
  EXPECT_EQ(host_fake_sleep_calls() - before, 5u);
  win_timestamp_delta();
  host_fake_advance_ns(1234);
  EXPECT_EQ(win_timestamp_delta(), 1234u);
  EXPECT_EQ(win_timestamp_delta(), 0u);
}

TEST_F(PacingTest, TimedTestRunPressesKeysThenQuits) {
  win_test_seconds = 10;
  host_fake_set_ns(5000 * MS + 5100 * MS);
  win_frame_due();
  EXPECT_EQ(inp_key_state[6], 1);
  host_fake_set_ns(5000 * MS + 5300 * MS);
  win_frame_due();
  EXPECT_EQ(inp_key_state[6], 0);
  EXPECT_EQ(emu_quit, 0);
  host_fake_set_ns(5000 * MS + 10001 * MS);
  win_frame_due();
  EXPECT_EQ(emu_quit, 1);
}

// The timed run writes its picture once, just after N - 1 seconds, and asks to quit
// just after N seconds.
class TimedRunTest : public ScratchDir {
 protected:
  char old_dir[4096] = {};
  void SetUp() override {
    ScratchDir::SetUp();
    ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    host_clock_use_fake(1);
    win_init();
    bmp_init();
    emu_main_init();
    win_test_seconds = 10;
    win_reset_clock();
    bmp_screen = bmp_create(8, 4);
  }
  void TearDown() override {
    bmp_destroy(bmp_screen);
    win_test_seconds = 0;
    host_clock_use_fake(0);
    EXPECT_EQ(chdir(old_dir), 0);
    ScratchDir::TearDown();
  }
};

TEST_F(TimedRunTest, PictureOnceThenQuit) {
  auto at = [](uint64_t ms) {
    host_fake_set_ns(ms * MS);
    win_pump_messages();
  };
  at(9000);
  EXPECT_EQ(read("native-test.pcx"), "<missing>");  // strictly after 9 s
  at(9001);
  EXPECT_NE(read("native-test.pcx"), "<missing>");
  unlink(path("native-test.pcx").c_str());
  at(9500);
  EXPECT_EQ(read("native-test.pcx"), "<missing>");  // once only
  at(10000);
  EXPECT_EQ(emu_quit, 0);
  at(10001);
  EXPECT_EQ(emu_quit, 1);
  // Each pacing wait services the audio once.
  uint32_t before = win_audio_services;
  win_wait_frame();
  win_wait_frame();
  EXPECT_EQ(win_audio_services, before + 2);
}

// A scripted run counts its seconds on the script's virtual clock, as its events do: a
// host that lags behind it (loading, drawing, a loaded machine) does not end the run
// before its events, and the clock's reset at a game's start counts from there.
TEST_F(TimedRunTest, ScriptedRunCountsOnTheVirtualClock) {
  inp_script_init();
  inp_script_virtual = 1;
  inp_script_advance_us(3000000);  // three seconds in the selector, then the game starts
  win_reset_clock();
  host_fake_set_ns(60000 * MS);  // the host a minute on
  win_pump_messages();
  EXPECT_EQ(emu_quit, 0);
  inp_script_advance_us(10000000);
  win_pump_messages();
  EXPECT_EQ(emu_quit, 0);  // ten seconds exactly: not yet
  inp_script_advance_us(1000);
  win_pump_messages();
  EXPECT_EQ(emu_quit, 1);
  inp_script_init();
}

TEST_F(TimedRunTest, OutsideDriverAsksForTheMenuPicture) {
  host_install_capture_signal();
  raise(SIGUSR1);
  win_pump_messages();
  EXPECT_NE(read("native-menu.pcx"), "<missing>");
  unlink(path("native-menu.pcx").c_str());
  win_test_seconds = 0;  // only in a timed run
  host_request_capture();
  win_pump_messages();
  EXPECT_EQ(read("native-menu.pcx"), "<missing>");
}

}  // namespace
