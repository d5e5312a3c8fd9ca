// Frame clock, pacing wait, message pump and the profiler hooks.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "boards8/boards8.h"
#include "core/emu_main.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_window.h"
#include "platform/platform.h"
#include "platform/profiler.h"
#include "platform/ui_events.h"
#include "platform/window_internal.h"
#include "sound/sound_seam.h"

double win_fps = 60.0;
uint32_t win_frame_event_count;

static uint64_t pacing_base_ns;   // host time at which frame 0 is due
static uint64_t pacing_base_script_us;  // the virtual clock's reading then (scripted runs)
static uint64_t timestamp_prev;   // host time at the previous win_timestamp_delta
static int32_t test_picture_done; // the timed run's picture was written

void win_pacing_init() {
  win_fps = 60.0;
  win_frame_event_count = 0;
  win_audio_services = 0;
  pacing_base_ns = host_now_ns();
  pacing_base_script_us = inp_script_clock_us();
  timestamp_prev = 0;
  test_picture_done = 0;
}

int32_t win_set_frame_rate(int32_t code) {
  if (code == -31)
    win_fps = 59.92274340431231;
  else if (code == -24)
    win_fps = 57.52416014726185;
  else if (code == -34)
    win_fps = boardd_frame_rate();
  else
    win_fps = double(code);
  return 0;
}

int32_t win_reset_clock() {
  pacing_base_ns = host_now_ns();
  pacing_base_script_us = inp_script_clock_us();
  return 0;
}

static double seconds_since_base() {
  uint64_t now = host_now_ns();
  return now > pacing_base_ns ? double(now - pacing_base_ns) / 1e9 : 0.0;
}

uint32_t win_frame_due() {
  win_pump_messages();
  return uint32_t(seconds_since_base() * win_fps);
}

uint32_t win_audio_services;

void win_service_audio() {
  ++win_audio_services;
  snd_service();  // fills the free output blocks of the sound driver
}

void win_wait_frame() {
  win_pump_messages();
  win_prof_wait_call();
  win_service_audio();
  if (win_reference) {
    host_sleep_ms(1);
    return;
  }
  double target = double(emu_frames_done + 1) / win_fps;
  double remaining = (target - seconds_since_base()) * 1000.0;  // milliseconds
  if (remaining <= 0) return;
  if (!win_wait_reference) {
    // Precise relative sleep, at most 8 ms, in 100 ns units like a waitable timer.
    double wait = remaining < 8.0 ? remaining : 8.0;
    uint64_t units = uint64_t(wait * 10000.0);
    if (units == 0) units = 1;
    host_sleep_ns(units * 100);
    return;
  }
  // Plain sleeping with 1 ms granularity, never oversleeping the due time.
  uint32_t ms;
  if (remaining <= 2.0)
    ms = 1;
  else if (remaining > 9.0)
    ms = 8;
  else
    ms = uint32_t(remaining - 1.0);
  host_sleep_ms(ms);
}

void win_frame_tick() {
  win_prof_frame_interval();
  ++win_frame_event_count;
  inp_script_advance_us(uint64_t(1e6 / win_fps));
  inp_script_frame_begins();
  if (win_frame_events) inp_script_play();
}

int32_t win_stop_frame_timer() { return 0; }
int32_t win_rdtsc_init() { return 0; }
void win_vsync_resume() {}
void win_wait_retrace(int32_t) {}

uint32_t win_timestamp_delta() {
  uint64_t now = host_now_ns();
  uint32_t d = uint32_t(now - timestamp_prev);
  timestamp_prev = now;
  return d;
}

void win_yield() {
  win_pump_messages();
  inp_script_idle(1);
}

void win_rest(int32_t ms) {
  uint32_t start = host_ticks_ms();
  inp_script_advance_us(uint64_t(ms > 0 ? ms : 0) * 1000);
  do {
    win_pump_messages();
    host_sleep_ms(1);
  } while (int64_t(host_ticks_ms() - start) < int64_t(ms));
}

// The timed run's seconds since the clock's last reset. A scripted run counts them on the
// script's virtual clock, as its events do: on the host's, a loaded machine ended the run
// before the events it was to show (the selector's visit quit in the list, its game never
// started).
static double timed_run_seconds() {
  if (!inp_script_virtual) return seconds_since_base();
  const int64_t us = int64_t(inp_script_clock_us() - pacing_base_script_us);
  return us > 0 ? double(us) / 1e6 : 0.0;
}

// The timed test run: a fixed key timetable, a picture just before the end, then quit.
static void timed_test_step() {
  double t = timed_run_seconds();
  if (!getenv("VLD_INPUT_EXTERNAL")) {
    inp_key_state[6] = t > 5 && t < 5.2;
    inp_key_state[2] = t > 7 && t < 7.2;
    inp_key_state[72] = t > 13 && t < 18;
    inp_key_state[77] = t > 13 && t < 15;
    inp_key_state[29] = t > 14 && t < 14.2;
  }
  if (!test_picture_done && t > win_test_seconds - 1 && bmp_screen) {
    test_picture_done = 1;
    bmp_save_pcx("native-test.pcx", bmp_screen, bmp_palette);
  }
  if (t > win_test_seconds) emu_quit = 1;
}

void win_pump_messages() {
  if (!win_frame_events) inp_script_play();
  HostEvent ev;
  while (host_poll_event(&ev)) win_handle_event(ev);
  win_mouse_auto_capture();
  if (win_window_open && host_ticks_ms() - win_last_present_ms > 33) win_present(0);
  if (win_test_seconds) timed_test_step();
}
