// Keyboard state from the host's key events, and the dispatch of every host event to
// the window, keyboard and mouse handling.
#include <cstdio>
#include <cstring>

#include "core/emu_main.h"
#include "platform/host/host_clock.h"
#include "platform/platform.h"
#include "platform/ui_events.h"
#include "platform/window_internal.h"

uint8_t inp_key_state[256];
int32_t inp_last_key;

void win_input_init() {
  memset(inp_key_state, 0, sizeof inp_key_state);
  inp_last_key = 0;
  win_mouse_init_state();
  win_joystick_init_state();
}

// Key messages. The host gives set-1 codes already (the right-hand Ctrl and Alt keys
// as 120 and 121, extended keys on their keypad twins).
static void key_event(const HostEvent& ev) {
  if (ev.code <= 0 || ev.code > 255) return;
  int32_t k = ev.code;
  if (!ev.down) {
    inp_key_state[k] = 0;
    return;
  }
  if (k == 28 && ev.alt) {  // Alt+Enter: once per press, and Enter is not recorded
    if (!ev.repeat) win_toggle_fullscreen();
    return;
  }
  if (k == 70) {  // Scroll Lock: the player's mouse-capture switch
    if (!ev.repeat) inp_mouse_toggle_capture();
    return;
  }
  inp_key_state[k] = 1;
  inp_last_key = k * 256 + (ev.ch & 0xFF);
}

void win_handle_event(const HostEvent& ev) {
  switch (ev.type) {
    case HOST_EVENT_QUIT:
      // The close button asks the loop to quit (as Escape would); the window stays
      // open until the shutdown.
      emu_quit = 1;
      inp_key_state[1] = 1;
      inp_last_key = 256;
      break;
    case HOST_EVENT_KEY:
      key_event(ev);
      break;
    case HOST_EVENT_RESIZE:
      if (inp_mouse_is_captured()) inp_mouse_capture(1);  // clip to the new client area
      [[fallthrough]];
    case HOST_EVENT_EXPOSE:
      win_invalidate();
      if (win_window_open) win_present(1);
      break;
    case HOST_EVENT_FOCUS_LOST:
      win_mouse_focus_lost();
      memset(inp_key_state, 0, sizeof inp_key_state);
      break;
    case HOST_EVENT_MOUSE_MOTION:
    case HOST_EVENT_MOUSE_BUTTON:
    case HOST_EVENT_MOUSE_WHEEL:
    case HOST_EVENT_MOUSE_ABSOLUTE:
    case HOST_EVENT_MOUSE_BAD_REPORT:
      win_mouse_event(ev);
      break;
    case HOST_EVENT_TEST_CAPTURE:
      // An outside test driver asks for a picture of the menu during a timed run.
      if (win_test_seconds && bmp_screen) bmp_save_pcx("native-menu.pcx", bmp_screen, bmp_palette);
      break;
    default:
      break;
  }
}

int32_t inp_install_keyboard() { return 0; }
void inp_remove_keyboard() {}
void inp_clear_keybuf() { inp_last_key = 0; }

int32_t inp_keypressed() {
  win_pump_messages();
  inp_script_idle(1);
  return inp_last_key != 0;
}

int32_t inp_readkey() {
  while (inp_last_key == 0 && !emu_quit) {
    win_pump_messages();
    inp_script_idle(1);
  }
  int32_t k = inp_last_key;
  inp_last_key = 0;
  return k;
}

void inp_set_leds(int32_t) {}
void inp_poll() {}
