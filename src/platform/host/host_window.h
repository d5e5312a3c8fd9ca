// Host window back ends: one window showing a 32-bit RGB back buffer, host events and
// the message box.
//
// The back buffer has the size of the window's client area (0x00RRGGBB pixels, row
// after row); the platform layer composes every presentation into it. The SDL2 back
// end shows it through a streaming texture of the same size in a resizable window;
// the headless back end (VLD_HEADLESS, and every test) keeps the same back buffer in
// memory, never opens a display, and takes its events from host_push_event.
//
// Public calls: host_select_backend, host_window_open, host_window_close,
// host_window_is_open, host_backbuffer, host_window_show (and its host_show_hook),
// host_window_set_fullscreen, host_poll_event, host_push_event, host_push_event_at,
// host_headless_resize, host_message_box, the mouse calls (host_mouse_grab, host_show_cursor,
// host_mouse_state, host_mouse_present, host_screen_size, host_headless_screen,
// host_headless_focus, host_refuse_relative_mode) and host_request_capture (the
// outside test driver's request).
//
// Pointer reports come relative (HOST_EVENT_MOUSE_MOTION: a mouse) or absolute
// (HOST_EVENT_MOUSE_ABSOLUTE: where a touch screen, a tablet or a remote desktop puts
// the pointer, 0..65535 across the primary screen or the whole desktop). The SDL back
// end reports touches on a touch screen as absolute, and while the mouse is grabbed
// on a system that refuses relative mode (some remote desktop sessions) it reports
// the pointer's place on the desktop as absolute too; a report it cannot place
// arrives as HOST_EVENT_MOUSE_BAD_REPORT. The pointer position and buttons that
// host_mouse_state gives follow the events as they are taken from the queue, as SDL's
// own state does; once the pointer has left the client area (HOST_EVENT_MOUSE_LEAVE)
// it has no position there until it comes back.
// Not emulated: borderless full screen under headless (the flag is only recorded);
// pen tablets reach SDL2 as mouse motion, so they arrive relative while grabbed.
#pragma once

#include <cstdint>

enum HostBackend : int32_t { HOST_BACKEND_HEADLESS = 0, HOST_BACKEND_SDL = 1 };
extern int32_t host_backend;        // chosen by host_select_backend
extern uint32_t host_present_count;  // back buffers shown since the window opened

// Headless when VLD_HEADLESS is set (or force_headless), SDL2 otherwise.
void host_select_backend(int32_t force_headless);

// Opens the window with a client area of cw x ch (hidden when not shown). 0, or -1
// when the window cannot be created.
int32_t host_window_open(const char* caption, int32_t cw, int32_t ch, int32_t shown);
void host_window_close();
int32_t host_window_is_open();

// The back buffer at the current client size (re-allocated after a resize); null while
// no window is open or the client area is empty.
uint32_t* host_backbuffer(int32_t* width, int32_t* height);
// Puts the back buffer on the screen (headless: counts it). With top < bottom only
// rows top..bottom-1 changed since the last show (a band); otherwise all of them.
void host_window_show(int32_t top = 0, int32_t bottom = 0);
extern int32_t host_last_show_top, host_last_show_bottom;  // rows of the last show
// Called after every show with the back buffer as shown (null: none); tests look at
// each presented picture with it.
extern void (*host_show_hook)();
void host_window_set_fullscreen(int32_t on);
int32_t host_window_has_focus();

enum HostEventType : int32_t {
  HOST_EVENT_NONE = 0,
  HOST_EVENT_QUIT,        // the window's close button
  HOST_EVENT_KEY,         // key: set-1 code, down flag, unshifted character
  HOST_EVENT_RESIZE,      // client area changed (the back buffer follows)
  HOST_EVENT_EXPOSE,      // the window needs a full redraw
  HOST_EVENT_FOCUS_LOST,
  HOST_EVENT_FOCUS_GAINED,
  HOST_EVENT_MOUSE_MOTION,  // relative motion dx, dy; pointer now at x, y
  HOST_EVENT_MOUSE_BUTTON,  // button bit (1 left, 2 right, 4 middle), down flag, at x, y
  HOST_EVENT_MOUSE_WHEEL,   // dy: signed wheel delta in 1/120 notches (120 = one notch)
  // Absolute pointer report: x, y = position 0..65535 across the primary screen, or
  // across the whole desktop when code has bit 1 (HOST_POINTER_DESKTOP) set.
  HOST_EVENT_MOUSE_ABSOLUTE,
  // A pointer report the back end could not read whole: dx = bytes read, dy = bytes
  // of a whole report, code = the reason (HOST_REPORT_*).
  HOST_EVENT_MOUSE_BAD_REPORT,
  HOST_EVENT_TEST_CAPTURE,  // an outside test driver asks for the menu capture (SIGUSR1)
  HOST_EVENT_MOUSE_LEAVE,   // the pointer left the client area
  HOST_EVENT_MOUSE_ENTER,   // the pointer came over the client area (a motion follows)
};

constexpr int32_t HOST_POINTER_DESKTOP = 2;  // absolute report spans the whole desktop
// Why a pointer report could not be read.
enum HostReportError : int32_t {
  HOST_REPORT_NO_SCREEN = 1,     // the size of the screen it refers to is unknown
  HOST_REPORT_BAD_POSITION = 2,  // its position is not a number
};

struct HostEvent {
  int32_t type;
  int32_t code;  // set-1 key code or mouse button bit
  int32_t down;  // 1 pressed, 0 released
  int32_t ch;    // unshifted character of the key, 0 when none
  int32_t dx, dy;
  int32_t repeat;  // key: an auto-repeat of a held key
  int32_t alt;     // key: an Alt key is held
  int32_t x, y;    // mouse: pointer position in the client area
};

// Takes the next waiting event; 0 when none waits.
int32_t host_poll_event(HostEvent* ev);
// Queues an event as if the host had sent it (headless input, tests).
void host_push_event(const HostEvent& ev);
// Queues an event that arrives once the host tick (host_ticks_ms) reaches due_ms, as
// a host event sent at that moment would (tests drive loops with it). Events with
// the same due tick keep their order.
void host_push_event_at(uint32_t due_ms, const HostEvent& ev);
// Headless: changes the client size as a user resize would (queues a resize event).
void host_headless_resize(int32_t cw, int32_t ch);

// Mouse. Grabbing hides the cursor, confines it to the window and switches the host
// to relative motion; releasing gives the cursor back.
void host_mouse_grab(int32_t on);
int32_t host_mouse_grabbed();
void host_show_cursor(int32_t on);
// The pointer in client coordinates and the buttons held now (1 left, 2 right,
// 4 middle); headless: as the last mouse event taken from the queue left them. While
// the pointer is away from the client area (and the mouse is not grabbed) x = y = -1.
int32_t host_mouse_state(int32_t* x, int32_t* y);
// 1 while the window is open: the host has a pointer over it (SDL always keeps one;
// headless: the pushed events').
int32_t host_mouse_present();
// The size in pixels of the primary screen (desktop 0) or of the whole desktop
// across every screen (desktop 1); 0 when it cannot be read (then w = h = 0).
int32_t host_screen_size(int32_t desktop, int32_t* w, int32_t* h);
// Headless: the sizes host_screen_size gives (1920 x 1080 for both until set; closing
// the window puts them back).
void host_headless_screen(int32_t primary_w, int32_t primary_h, int32_t desktop_w, int32_t desktop_h);
// Headless: the window gains or loses the focus (queues the matching event).
void host_headless_focus(int32_t focused);
// From the next grab on the system refuses relative mouse mode (on 1), as some remote
// desktop sessions do, or grants it again (0): tests reach the grab's fallback (the
// window grab and the absolute reports) with it. Closing the window grants it again.
void host_refuse_relative_mode(int32_t on);
// Asks for a HOST_EVENT_TEST_CAPTURE at the next poll (the SIGUSR1 handler calls it).
void host_request_capture();
// Installs the SIGUSR1 handler of outside test drivers.
void host_install_capture_signal();

// Shows an error box (SDL back end with a display); always also writes the text to the
// error output when no box can be shown.
void host_message_box(const char* caption, const char* text);
