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
// win_frame_tick, win_rest, win_yield, win_pump_messages; the display calls
// win_set_gfx_mode, win_present, win_toggle_fullscreen, win_release_gdi, win_fit_rect;
// the keyboard calls (inp_key_state, inp_readkey, ...), the mouse calls (inp_mouse_*)
// and the controller calls (inp_install_joystick, inp_joy_*, inp_pad_test_*).
//
// The scripted input events of automated runs are in platform/ui_events.h, the timing
// profiler and the frame trace in platform/profiler.h.
//
// Not emulated: the splash picture in the window, keyboard lights, joystick calibration
// (nothing to calibrate). Mice come relative, touch screens (and a grabbed pointer
// where the host refuses relative mode) as absolute reports: see mouse.cpp.
// inp_game_mouse is set by the core's start-up from the game's mouse use and its
// per-game "mouse_enabled" setting; the menu screen counts as up while the front
// end's menu-mode flag (ui_menu_mode) is set.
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

extern const char* const win_build_tag;  // the build's label in the banner, caption and splash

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
// Appends the per-frame trace line when VLD_FRAME_TRACE is set (platform/profiler.h).
void win_frame_trace();
int32_t win_stop_frame_timer();  // no operation, 0
int32_t win_rdtsc_init();        // no operation, 0
void win_vsync_resume();         // no operation
void win_wait_retrace(int32_t how);  // no operation
// Profiler sections (0 CPU schedule, 1 sound, 6 frame, ...; the numbers are
// ProfSectionId of platform/profiler.h); nothing while VLD_PROFILE is unset.
void win_prof_begin(int32_t section);
void win_prof_end(int32_t section);
// Counts a presentation: composed 1 (something drawn) or 0 (only copied again).
void win_prof_present(int32_t composed);
void win_prof_wait_call();  // counts a pacing wait (nothing while the profiler is off)
struct WinPresentStats {
  uint32_t composed;  // presentations that drew into the back buffer
  uint32_t copied;    // presentations that only showed the back buffer again
};
extern WinPresentStats win_present_stats;
// The audio service of the pacing wait and the PCX writer (snd_service).
void win_service_audio();
extern uint32_t win_audio_services;  // times the audio service was asked for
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
// Only changed rows are redrawn (in mode 2 only the band of window rows they cover);
// a palette change redraws everything. On the X/Y boards with a valid RGB layer the
// layer shows through palette index 0.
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
  int32_t x, y;                 // left stick (or X, Y axes), -128..128, up negative
  int32_t axis2, axis3;         // right stick (or R, Z axes), -128..128
  int32_t left_trigger, right_trigger;  // 0..255 (0 on a plain joystick)
};
struct JoyAxisFlag {
  int32_t negative;  // value below -32 (X, Y: also the D-pad or hat)
  int32_t positive;  // value above 32
  int32_t value;
};
extern JoyAnalogValues JoyAnalog;
extern JoyAxisFlag JoyAxisFlags[4];  // X, Y, axis 2, axis 3
extern int32_t inp_joy_button[32];   // 1 while button n is down
extern int32_t inp_joy_hat_bits;     // bit 7 left, 6 right, 5 up, 4 down (D-pad/hat, not stick)
// y, x, down, up, right, left, button 3, button 2, button 1, button 0
extern int32_t inp_joy_compat[10];

// Enables the controller (type >= 0) and polls once: 0 when a device answered, -1
// when disabled or when none is present (absence; the poll keeps searching).
int32_t inp_install_joystick(int32_t type);
int32_t inp_poll_joystick();
int32_t inp_joy_update();                    // 0 read (or cleared in the background); -1 none
int32_t inp_joy_hat();                       // hat bits when readable, else 0
int32_t inp_joy_read_analog(int32_t* out6);  // 1 and the six JoyAnalog values when readable
int32_t inp_joy_menu_key();                  // 1, 28, 60, 72, 80, 75, 77 with repeat; 0 none
int32_t inp_any_controller_input();          // 1 while any button is down
int32_t inp_joy_calibrate_center();          // restarts the search; 0
void inp_joy_calibrate_top_left();           // no operation
void inp_joy_calibrate_bottom_right();       // no operation
int32_t inp_joy_load_calibration(const char* file);  // nothing to load; 0
int32_t inp_joy_save_calibration(const char* file);  // nothing to save; 0
// The virtual pad of VLD_PAD_TEST runs (nothing without the switch).
int32_t inp_pad_test_state(int32_t lx, int32_t ly, int32_t buttons);
int32_t inp_pad_test_axis(int32_t axis, int32_t value);  // 0-3 LX, LY, RX, RY; 4, 5 triggers
// The scaling rules (pad sticks, pad triggers, plain-joystick axes), -128..128 / 0..255.
int32_t joy_scale_left_stick(int32_t v);
int32_t joy_scale_right_stick(int32_t v);
int32_t joy_scale_trigger(int32_t v);
int32_t joy_scale_plain_axis(int32_t pos, int32_t min, int32_t max);

// ---- Mouse -----------------------------------------------------------------------

extern int32_t inp_mouse_x, inp_mouse_y;  // the position last given to inp_position_mouse
extern int32_t inp_game_mouse;            // the game uses the mouse (capture is allowed)

void inp_mouse_init();          // prints "Mouse Raw Input: ..." availability
int32_t inp_install_mouse();    // always -1 (no mouse driver in that sense)
void inp_set_mouse_range(int32_t, int32_t, int32_t, int32_t);  // no operation
void inp_position_mouse(int32_t x, int32_t y);
// Motion since the last poll, buttons 1/2/4 (a capturing click hidden until released).
void inp_mouse_poll(int32_t* dx, int32_t* dy, int32_t* buttons);
void inp_mouse_capture(int32_t on);
int32_t inp_mouse_wheel();      // whole notches since the last call
void inp_mouse_inject(int32_t dx, int32_t dy, int32_t buttons);
void inp_mouse_add_wheel(int32_t steps);  // scripted wheel steps (W events)
void inp_mouse_toggle_capture();  // Scroll Lock
// The pointer in screen-bitmap coordinates: 1 with x, y, buttons (1 left, 2 right).
// Needs only the window and its pointer, not inp_mouse_init (the selector reads it).
int32_t inp_mouse_frame_pos(int32_t* x, int32_t* y, int32_t* buttons);
// The left (1) and right (2) presses since the last call (a press released again before
// anyone looked counts too); clears them.
int32_t inp_mouse_frame_presses();
void inp_script_pointer(int32_t x, int32_t y, int32_t buttons);
// One line "event,a,b,c" of the VLD_MOUSE_TRACE file (nothing when unset).
void inp_mouse_trace(const char* event, int32_t a, int32_t b, int32_t c);

// Puts window, pacing and input state back to their start (tests).
void win_init();
