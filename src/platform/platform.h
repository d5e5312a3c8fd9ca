// Platform layer: the host services the emulator core relies on.
//
// Models the program entry and host start-up/shutdown, the window that presents the
// 8-bit screen bitmap, the frame clock with its pacing wait, keyboard/controller/mouse
// input and the re-execution into the game selector. Bitmaps and the palette are in
// platform/bitmap.h, the settings-file and file helpers in platform/files.h; the host
// back ends (SDL2 or headless, chosen by VLD_HEADLESS) live in platform/host/.
//
// Public calls: win_main, win_startup, win_shutdown, win_restart_selector; the pacing
// calls win_set_frame_rate, win_reset_clock, win_frame_due, win_wait_frame,
// win_frame_tick, win_rest; win_set_gfx_mode and win_present; the inp_* input calls.
//
// Not emulated yet (each gives the least behaviour that lets the main loop run):
// game controllers (never found), raw mouse input and capture (no motion), scripted
// input events (VLD_UI_EVENTS is not played), the timing profiler and the frame trace
// (no output), the audio service in the pacing wait and the PCX writer, the X/Y-board
// RGB layer mix and the splash picture. The presentation redraws a changed frame
// whole (no banded partial redraw). Keyboard lights do nothing on this platform.
#pragma once

#include <cstdint>

#include "platform/bitmap.h"
#include "platform/files.h"

// ---- Entry, start-up, shutdown and restart ---------------------------------------

// The process entry (main calls it): script-check modes, folder, log redirection,
// game-name checks, then emu_main. Returns the process exit code.
int win_main(int argc, char** argv);
// Host start-up; called once by emu_main right after the command line is parsed. Returns 0.
int32_t win_startup();
// Host shutdown; safe to call more than once (releases nothing twice).
void win_shutdown();
// Re-executes the program with "select", the options it was started with and
// "-notitle". Never returns; on failure prints "Cannot reopen game selector" and
// ends with exit code 2, running no exit handlers.
[[noreturn]] void win_restart_selector();

// Environment-switch flags, read by win_startup (fast paths are 1 unless the
// matching reference switch is set).
extern int32_t win_video_fast44;     // VLD_VIDEO_REFERENCE44 clears it
extern int32_t win_bus_fast44;       // VLD_BUS_REFERENCE44
extern int32_t win_vdp_fast44;       // VLD_VDP_REFERENCE44
extern int32_t win_audio_fast44;     // VLD_AUDIO_REFERENCE44
extern int32_t win_present_mode;     // 0 reference, 1 direct RGB surface, 2 banded (default)
extern int32_t win_video_fast47;     // VLD_VIDEO_REFERENCE47
extern int32_t win_bus_fast47;       // VLD_BUS_REFERENCE47
extern int32_t win_detail47;         // VLD_DETAIL47 sets it
extern int32_t win_gfx_simd;         // VLD_GFX_SCALAR clears it
extern int32_t win_scalar_graphics;  // VLD_SCALAR_GRAPHICS sets it
extern int32_t win_reference;        // VLD_REFERENCE: plain per-pixel paths, 1 ms sleep pacing
extern int32_t win_frame_events;     // VLD_FRAME_EVENTS: scripted events clocked by frames
extern int32_t win_headless;         // VLD_HEADLESS: no shown window, no message boxes
extern int32_t win_test_seconds;     // VLD_TEST_SECONDS (0 = no timed test run)
extern int32_t win_wait_reference;   // VLD_WAIT_REFERENCE47: pacing sleeps instead of the timer

// Reads the switches above from the environment (win_startup calls it; tests too).
void win_read_switches();

// ---- Frame pacing and profiling --------------------------------------------------

extern double win_fps;  // emulated frames per second (60 at start)

// -31 gives 59.92274340431231, -24 gives 57.52416014726185, -34 the game-data
// packet's rate, any other code that many frames per second. Returns 0.
int32_t win_set_frame_rate(int32_t code);
// Frame 0 is due now. Returns 0.
int32_t win_reset_clock();
// Pumps messages; the number of the frame due now, (now - base) * fps truncated.
uint32_t win_frame_due();
// Pumps messages, services the audio output, then waits (at most 8 ms) toward the
// time frame emu_frames_done + 1 is due.
void win_wait_frame();
// Once per emulated frame, before it runs.
void win_frame_tick();
extern uint32_t win_frame_event_count;  // frames counted by win_frame_tick
// Appends the per-frame trace line when the trace switch is set (not yet: no output).
void win_frame_trace();
int32_t win_stop_frame_timer();  // no operation, 0
int32_t win_rdtsc_init();        // no operation, 0
void win_vsync_resume();         // no operation
void win_wait_retrace(int32_t how);  // no operation
// Profiler sections (0 CPU schedule, 1 sound, 6 frame, ...); nothing while it is off.
void win_prof_begin(int32_t section);
void win_prof_end(int32_t section);
// Clock ticks (ns) since the previous call, modulo 2^32.
uint32_t win_timestamp_delta();
// Pumps messages and sleeps 1 ms repeatedly until ms have passed (at least once).
void win_rest(int32_t ms);
// Pumps messages, then sleeps 1 ms.
void win_yield();
// The host message pump: window events, keyboard, periodic presentation, timed runs.
void win_pump_messages();

// ---- Display ---------------------------------------------------------------------

extern int32_t win_fullscreen;  // 1 while the window covers its monitor
extern int32_t win_window_open; // 1 once the first mode set created the window

// Mode 0 changes nothing and returns 0; any other mode replaces bmp_screen by a zeroed
// width x height bitmap and creates the window on first use. -1 when it cannot.
int32_t win_set_gfx_mode(int32_t mode, int32_t width, int32_t height, int32_t, int32_t);
void win_toggle_fullscreen();
// Presents bmp_screen scaled into the window's back buffer (full: even when unchanged).
void win_present(int32_t full);
void win_repaint();
void win_tweak_arcade_mode();  // no operation
void win_release_gdi();

struct WinFitRect {
  int32_t w, h, x, y;  // destination size and top-left in the client area
};
// Where a w x h picture goes in a cw x ch client area (integer scale in full screen,
// aspect-kept fit in a window, centred).
WinFitRect win_fit_rect(int32_t w, int32_t h, int32_t cw, int32_t ch, int32_t fullscreen);

// ---- Keyboard --------------------------------------------------------------------

extern uint8_t inp_key_state[256];  // 1 while the key of that set-1 scan code is down (right Ctrl 120, right Alt 121)
extern int32_t inp_last_key;        // scan code * 256 + unshifted character; 0 when none waits

int32_t inp_install_keyboard();  // no operation, 0
void inp_remove_keyboard();      // no operation
void inp_clear_keybuf();         // forgets the last key pressed
int32_t inp_keypressed();        // pumps, sleeps 1 ms; 1 when a key was pressed since
int32_t inp_readkey();           // waits for a key (or the quit request); returns and clears it
void inp_set_leds(int32_t flags);  // no effect on this platform
void inp_poll();                   // no operation

// ---- Game controllers ------------------------------------------------------------

struct JoyAnalogValues {
  int32_t x, y;                 // left stick, -128..128, up negative
  int32_t axis2, axis3;         // right stick, -128..128
  int32_t left_trigger, right_trigger;  // 0..255
};
struct JoyAxisFlag {
  int32_t negative;  // value below -32 (X, Y: also the D-pad)
  int32_t positive;  // value above 32
  int32_t value;
};
extern JoyAnalogValues JoyAnalog;
extern JoyAxisFlag JoyAxisFlags[4];  // X, Y, axis 2, axis 3
extern int32_t inp_joy_button[32];   // 1 while button n is down
extern int32_t inp_joy_hat_bits;     // bit 7 left, 6 right, 5 up, 4 down

// 0 when a controller is available (never yet), -1 otherwise.
int32_t inp_install_joystick(int32_t type);
int32_t inp_joy_update();                  // -1: no device answers
int32_t inp_joy_hat();                     // 0 without a controller
int32_t inp_joy_read_analog(int32_t* out6);  // 0 without a controller

// ---- Mouse -----------------------------------------------------------------------

void inp_mouse_init();          // prints "Mouse Raw Input: ..." availability
int32_t inp_install_mouse();    // always -1
void inp_mouse_poll(int32_t* dx, int32_t* dy, int32_t* buttons);  // motion since last poll, buttons 1/2/4
void inp_mouse_capture(int32_t on);

// Puts window, pacing and input state back to their start (tests).
void win_init();
