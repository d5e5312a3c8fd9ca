// The mouse: relative motion and buttons for the emulated machine (trackballs, dials,
// guns), capture (cursor hidden and confined to the window), the wheel, the pointer in
// screen-bitmap coordinates and the optional mouse trace.
//
// The host's pointer reports in grabbed mode stand in for raw mouse input: they only
// count while the mouse is captured. Relative reports (a mouse) add their motion;
// absolute reports (touch screens, tablets, remote desktops: a place across the
// primary screen or the whole desktop, 0..65535) are scaled to that screen's pixels
// and move by the difference from the previous absolute report. A report the host
// could not read is traced as "raw_error" and ignored. A click into the window
// captures the mouse; that click is hidden from the machine until its button is
// released (the click mask).
//
// The pointer in screen-bitmap coordinates needs only a window with a pointer, not the
// raw input of inp_mouse_init: the game selector reads it before any game exists. Its
// readers also get the left and right presses made since they last asked
// (inp_mouse_frame_presses): a press and its release that both arrive between two
// polls are a click, although no poll saw the button down.
// Not emulated: nothing of the mouse layer is left out.
#include <cstdio>
#include <cstdlib>

#include "core/emu_main.h"
#include "platform/host/host_window.h"
#include "platform/platform.h"
#include "platform/window_internal.h"

int32_t inp_mouse_x, inp_mouse_y;
int32_t inp_game_mouse;

static int32_t raw_available;    // the host delivers relative mouse motion
static uint8_t captured;         // cursor hidden and confined to the client area
static uint8_t suspended;        // the player switched capture off (Scroll Lock)
static uint8_t wanted;           // the player clicked into the window
static uint8_t injected;         // scripted motion came in: no auto-capture from then on
static int32_t buttons;          // held now: 1 left, 2 right, 4 middle
static int32_t latched;          // pressed since the last poll
static int32_t click_mask;       // buttons whose press captured the mouse
static int32_t motion_dx, motion_dy;  // counts since the last poll
static uint8_t abs_valid;        // absolute base: the last absolute report's position is known
static int32_t abs_x, abs_y;     // that position, in screen pixels
static int32_t wheel_steps, wheel_rem;  // whole notches, and units of a notch left over
static uint8_t script_ptr;       // a scripted pointer replaces the real one
static int32_t script_x, script_y, script_buttons;
static int32_t pointer_presses;  // left (1) and right (2) presses not yet asked for
static FILE* trace_file;
static uint8_t trace_opened;     // VLD_MOUSE_TRACE was looked at

void win_mouse_init_state() {
  raw_available = 0;
  captured = suspended = wanted = injected = 0;
  buttons = latched = click_mask = motion_dx = motion_dy = 0;
  abs_valid = 0;
  abs_x = abs_y = 0;
  wheel_steps = wheel_rem = 0;
  script_ptr = 0;
  script_x = script_y = script_buttons = 0;
  pointer_presses = 0;
  inp_mouse_x = inp_mouse_y = 0;
  inp_game_mouse = 0;
  if (trace_file) fclose(trace_file);
  trace_file = nullptr;
  trace_opened = 0;
}

void inp_mouse_trace(const char* event, int32_t a, int32_t b, int32_t c) {
  if (!trace_opened) {
    trace_opened = 1;
    if (const char* path = getenv("VLD_MOUSE_TRACE"))
      if (*path) trace_file = fopen(path, "w");
  }
  if (!trace_file) return;
  fprintf(trace_file, "%s,%d,%d,%d\n", event, a, b, c);
  fflush(trace_file);
}

int32_t inp_install_mouse() { return -1; }
void inp_set_mouse_range(int32_t, int32_t, int32_t, int32_t) {}
void inp_position_mouse(int32_t x, int32_t y) {
  inp_mouse_x = x;
  inp_mouse_y = y;
}

void inp_mouse_init() {
  raw_available = 1;  // both host back ends deliver relative motion
  printf("Mouse Raw Input: %s\n", raw_available ? "available" : "unavailable; keyboard fallback");
}

int32_t inp_mouse_is_captured() { return captured; }

// The cursor over the window: hidden while captured, and in full screen unless the
// player suspended the capture.
void win_update_cursor() {
  host_show_cursor(!(captured || (win_fullscreen && !suspended)));
}

void inp_mouse_reset_wish() {
  wanted = 0;
  suspended = 0;
}

void inp_mouse_capture(int32_t on) {
  if (on && !suspended && win_window_open && inp_game_mouse && !win_menu_screen_up() &&
      emu_pause_depth == 0 && (win_fullscreen || wanted) && host_window_has_focus()) {
    host_mouse_grab(1);  // also re-confines after a resize
    if (!captured) inp_mouse_trace("capture", 1, 0, 0);
    captured = 1;
    win_update_cursor();
    motion_dx = motion_dy = 0;
    return;
  }
  if (captured) {
    host_mouse_grab(0);
    inp_mouse_trace("release", 0, 0, 0);
  }
  captured = 0;
  win_update_cursor();
  abs_valid = 0;
  if (!injected) latched = buttons = motion_dx = motion_dy = 0;
}

void win_mouse_auto_capture() {
  if (raw_available && !injected && !suspended && !win_menu_screen_up() && emu_pause_depth == 0 &&
      (win_fullscreen || wanted) && win_window_open) {
    if (host_window_has_focus()) {
      if (!captured) inp_mouse_capture(1);
      return;
    }
  }
  if (captured) inp_mouse_capture(0);
}

void win_mouse_focus_lost() {
  wanted = 0;
  click_mask = 0;
  inp_mouse_capture(0);
}

// A button leaves the click mask; its latched press goes with it.
static void unmask(int32_t bit) {
  if (click_mask & bit) {
    click_mask &= ~bit;
    latched &= ~bit;
  }
}

void win_mouse_event(const HostEvent& ev) {
  switch (ev.type) {
    case HOST_EVENT_MOUSE_WHEEL: {
      int32_t units = ev.dy + wheel_rem;
      wheel_steps += units / 120;
      wheel_rem = units % 120;
      return;
    }
    case HOST_EVENT_MOUSE_BUTTON:
      if (ev.down) pointer_presses |= ev.code & 3;
      // As a window message: a click into the window asks for the capture.
      if (ev.down) {
        if (raw_available && !win_menu_screen_up() && emu_pause_depth == 0 && !captured) {
          suspended = 0;
          wanted = 1;
          click_mask |= ev.code;
          inp_mouse_capture(1);
        }
      } else {
        unmask(ev.code);
      }
      // As raw input: buttons count only while captured.
      inp_mouse_trace("raw", captured, 0, 0);
      if (captured) {
        if (ev.down) {
          buttons |= ev.code;
          latched |= ev.code;
        } else {
          buttons &= ~ev.code;
          unmask(ev.code);
        }
      }
      return;
    case HOST_EVENT_MOUSE_MOTION:
      inp_mouse_trace("raw", captured, ev.dx, ev.dy);
      if (captured) {
        motion_dx += ev.dx;
        motion_dy += ev.dy;
        if (ev.dx || ev.dy) abs_valid = 0;
      }
      return;
    case HOST_EVENT_MOUSE_ABSOLUTE:
      inp_mouse_trace("raw", captured, ev.x, ev.y);
      if (captured) {
        int32_t w = 0, h = 0;
        host_screen_size((ev.code & HOST_POINTER_DESKTOP) ? 1 : 0, &w, &h);
        int32_t x = int32_t(int64_t(ev.x) * w / 65535);
        int32_t y = int32_t(int64_t(ev.y) * h / 65535);
        if (abs_valid) {
          motion_dx += x - abs_x;
          motion_dy += y - abs_y;
        }
        abs_x = x;
        abs_y = y;
        abs_valid = 1;
      }
      return;
    case HOST_EVENT_MOUSE_BAD_REPORT:
      // The size read, the size of a whole report and the host's reason.
      inp_mouse_trace("raw_error", ev.dx, ev.dy, ev.code);
      return;
    default:
      return;
  }
}

void inp_mouse_poll(int32_t* dx, int32_t* dy, int32_t* out_buttons) {
  win_mouse_auto_capture();
  int32_t b = (latched | buttons) & ~click_mask;
  if (dx) *dx = motion_dx;
  if (dy) *dy = motion_dy;
  if (out_buttons) *out_buttons = b;
  if (motion_dx || motion_dy || b) inp_mouse_trace("poll", motion_dx, motion_dy, b);
  latched = 0;
  motion_dx = motion_dy = 0;
}

// Scripted totals stay within what a mouse report carries (16 bits, +-32767): an event
// script may name any value, and every reader of the totals adds to them.
void inp_mouse_add_wheel(int32_t steps) {
  const int64_t t = static_cast<int64_t>(wheel_steps) + steps;
  wheel_steps = static_cast<int32_t>(t < -32767 ? -32767 : t > 32767 ? 32767 : t);
}

int32_t inp_mouse_wheel() {
  int32_t s = wheel_steps;
  wheel_steps = 0;
  return s;
}

void inp_mouse_inject(int32_t dx, int32_t dy, int32_t b) {
  const int64_t x = static_cast<int64_t>(motion_dx) + dx, y = static_cast<int64_t>(motion_dy) + dy;
  motion_dx = static_cast<int32_t>(x < -32767 ? -32767 : x > 32767 ? 32767 : x);  // as the wheel's total
  motion_dy = static_cast<int32_t>(y < -32767 ? -32767 : y > 32767 ? 32767 : y);
  buttons = b & 7;
  injected = 1;
}

void inp_mouse_toggle_capture() {
  if (!raw_available || win_menu_screen_up()) return;
  uint8_t c = captured;
  suspended = c;
  wanted = !c;
  inp_mouse_capture(!c);
  inp_mouse_trace("manual", suspended, captured, 0);
}

void inp_script_pointer(int32_t x, int32_t y, int32_t b) {
  pointer_presses |= b & ~script_buttons & 3;
  script_ptr = 1;
  script_x = x;
  script_y = y;
  script_buttons = b;
}

int32_t inp_mouse_frame_presses() {
  int32_t p = pointer_presses;
  pointer_presses = 0;
  return p;
}

int32_t inp_mouse_frame_pos(int32_t* x, int32_t* y, int32_t* out_buttons) {
  if (script_ptr) {
    *x = script_x;
    *y = script_y;
    *out_buttons = script_buttons;
    return 1;
  }
  if (win_window_open && bmp_screen && host_mouse_present() && host_window_has_focus()) {
    int32_t cw = 0, ch = 0;
    host_backbuffer(&cw, &ch);
    WinFitRect r = win_fit_rect(bmp_screen->width, bmp_screen->height, cw, ch, win_fullscreen);
    if (r.w == 0 || r.h == 0) return 0;
    int32_t px = 0, py = 0;
    int32_t held = host_mouse_state(&px, &py);
    if (px >= 0 && py >= 0 && px < cw && py < ch) {
      *x = int32_t(int64_t(px - (cw - r.w) / 2) * bmp_screen->width / r.w);
      *y = int32_t(int64_t(py - (ch - r.h) / 2) * bmp_screen->height / r.h);
      *out_buttons = (held & 1 ? 1 : 0) | (held & 2 ? 2 : 0);
      return 1;
    }
  }
  *x = *y = -1;
  *out_buttons = 0;
  return 0;
}
