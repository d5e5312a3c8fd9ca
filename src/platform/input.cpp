// Keyboard state from the host's key events; controller and mouse entry points.
#include <cstdio>
#include <cstring>

#include "core/emu_main.h"
#include "platform/host/host_clock.h"
#include "platform/platform.h"
#include "platform/window_internal.h"

uint8_t inp_key_state[256];
int32_t inp_last_key;

JoyAnalogValues JoyAnalog;
JoyAxisFlag JoyAxisFlags[4];
int32_t inp_joy_button[32];
int32_t inp_joy_hat_bits;

void win_input_init() {
  memset(inp_key_state, 0, sizeof inp_key_state);
  inp_last_key = 0;
  JoyAnalog = JoyAnalogValues{};
  memset(JoyAxisFlags, 0, sizeof JoyAxisFlags);
  memset(inp_joy_button, 0, sizeof inp_joy_button);
  inp_joy_hat_bits = 0;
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
      if (ev.code <= 0 || ev.code > 255) break;
      inp_key_state[ev.code] = ev.down ? 1 : 0;
      if (ev.down) {
        inp_last_key = ev.code * 256 + (ev.ch & 0xFF);
        // Alt+Enter switches between window and full screen.
        if (ev.code == 28 && (inp_key_state[56] || inp_key_state[121])) win_toggle_fullscreen();
      }
      break;
    case HOST_EVENT_RESIZE:
    case HOST_EVENT_EXPOSE:
      if (win_window_open) win_present(1);
      break;
    case HOST_EVENT_FOCUS_LOST:
      memset(inp_key_state, 0, sizeof inp_key_state);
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
  host_sleep_ms(1);
  return inp_last_key != 0;
}

int32_t inp_readkey() {
  while (inp_last_key == 0 && !emu_quit) {
    win_pump_messages();
    host_sleep_ms(1);
  }
  int32_t k = inp_last_key;
  inp_last_key = 0;
  return k;
}

void inp_set_leds(int32_t) {}
void inp_poll() {}

// Game controllers are not supported yet: none is ever found, so the emulator turns
// its joystick setting off and reads the keyboard only.
int32_t inp_install_joystick(int32_t) { return -1; }
int32_t inp_joy_update() { return -1; }
int32_t inp_joy_hat() { return 0; }
int32_t inp_joy_read_analog(int32_t*) { return 0; }

// Relative mouse input is not supported yet: the machine's mouse reads no motion.
void inp_mouse_init() { printf("Mouse Raw Input: %s\n", "unavailable; keyboard fallback"); }
int32_t inp_install_mouse() { return -1; }
void inp_mouse_poll(int32_t* dx, int32_t* dy, int32_t* buttons) {
  if (dx) *dx = 0;
  if (dy) *dy = 0;
  if (buttons) *buttons = 0;
}
void inp_mouse_capture(int32_t) {}
