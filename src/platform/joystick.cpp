// Game controllers: a pad (the host's game controller, read in the XInput state
// layout) preferred, else the first plain joystick; normalised axes, direction flags
// with a dead band, 32 buttons, hat bits, the compact block, menu keys with repeat,
// and the virtual pad of scripted test runs (VLD_PAD_TEST).
#include <cstdlib>
#include <cstring>

#include "core/emu_main.h"
#include "core/config/settings.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_pad.h"
#include "platform/host/host_window.h"
#include "platform/platform.h"
#include "platform/window_internal.h"

// Turns a pad or a plain joystick into one set of shared values: scaled axes, direction flags,
// buttons, hat bits and the compact block. inp_joy_update does the work: it clears the last
// values, asks the pad slots first and then the plain joysticks, scales what it read and derives
// the flags from that. The analog, hat and menu readers take their answers from this shared state,
// so the analog and hat readers see only what the last poll left there. Nothing is polled until an
// install, a start or a scripted pad state has enabled it.
JoyAnalogValues JoyAnalog;
JoyAxisFlag JoyAxisFlags[4];
int32_t inp_joy_button[32];
// 0x80 left, 0x40 right, 0x20 up, 0x10 down.
int32_t inp_joy_hat_bits;
int32_t inp_joy_compat[10];

using PadStateFn = uint32_t (*)(uint32_t user, HostPadState* out);

static int32_t joy_enabled;
static int32_t joy_device = -1;   // pad user 0-3 or plain joystick id; -1 none found
static uint32_t joy_retry_ms;     // next search while none is found
static int32_t joy_kind;          // 1 pad, 2 plain joystick
static uint8_t joy_valid;         // the last poll read a device
static PadStateFn pad_state_fn;   // null until loaded
static uint8_t pad_loaded;
static HostPadState virtual_pad;  // the scripted pad
// Key code of the direction or button still held, 0 once released; a key equal to it counts as
// held, not as a new press.
static int32_t menu_last_key;
static uint32_t menu_repeat_ms;
static uint8_t menu_started;      // the menu keys started the controller
static uint8_t any_started;       // inp_any_controller_input started it

void win_joystick_init_state() {
  JoyAnalog = JoyAnalogValues{};
  memset(JoyAxisFlags, 0, sizeof JoyAxisFlags);
  memset(inp_joy_button, 0, sizeof inp_joy_button);
  memset(inp_joy_compat, 0, sizeof inp_joy_compat);
  inp_joy_hat_bits = 0;
  joy_enabled = 0;
  joy_device = -1;
  joy_retry_ms = 0;
  joy_kind = 0;
  joy_valid = 0;
  pad_state_fn = nullptr;
  pad_loaded = 0;
  virtual_pad = HostPadState{};
  menu_last_key = 0;
  menu_repeat_ms = 0;
  menu_started = any_started = 0;
}

// The pad's state function, found once per process (the host's game-controller
// service stands in for the XInput library).
static void load_pad() {
  // Also keeps a scripted pad in place: inp_pad_test_state sets pad_loaded, so a later start does
  // not put the host's function back.
  if (pad_loaded) return;
  pad_loaded = 1;
  pad_state_fn = host_pad_get_state;
}

// Leaves joy_device and joy_kind alone; only the readings go, and with joy_valid at 0 the analog
// and hat readers report nothing.
static void clear_values() {
  memset(inp_joy_button, 0, sizeof inp_joy_button);
  memset(JoyAxisFlags, 0, sizeof JoyAxisFlags);
  JoyAnalog = JoyAnalogValues{};
  memset(inp_joy_compat, 0, sizeof inp_joy_compat);
  joy_valid = 0;
  inp_joy_hat_bits = 0;
}

// The dead zone ends at 7850 and the rest is stretched to 0..128, with 1004672 = 7849 * 128 taken
// off so the output starts from 0 without a jump. 20000 gives (2560000 - 1004672) / 2 / 12459 =
// 62, and 32767 gives exactly 128.
int32_t joy_scale_left_stick(int32_t v) {
  uint32_t m = uint16_t(v < 0 ? -v : v);
  if (v == -32768) m = 32768;
  if (m < 7850) return 0;
  int32_t s = int32_t((int64_t(m) * 128 - 1004672) / 2 / 12459);
  return v < 0 ? -s : s;
}

// Same method with a wider dead zone: 20000 gives (2560000 - 1112192) / 24078 = 60, and both ends
// reach 128 in size.
int32_t joy_scale_right_stick(int32_t v) {
  uint32_t m = v == -32768 ? 32768u : uint32_t(v < 0 ? -v : v);
  if (m < 8690) return 0;
  int32_t s = int32_t((int64_t(m) * 128 - 1112192) / 24078);
  return v < 0 ? -s : s;
}

// 31 gives 255 / 225 = 1 and 255 gives 57375 / 225 = 255, so the full range survives the dead zone
// of 30.
int32_t joy_scale_trigger(int32_t v) { return v <= 30 ? 0 : (v * 255 - 7650) / 225; }

// The device's own range is first mapped to -32767..32767, with positions outside it clamped, then
// a dead zone of 4096 is cut out. In a range of 0..65535, position 49151 becomes 16383 and then
// (16383 - 4096) * 128 / 28671 = 54. An empty or reversed range reads as centred, which also
// avoids dividing by zero.
int32_t joy_scale_plain_axis(int32_t pos, int32_t min, int32_t max) {
  if (min >= max) return 0;
  int64_t v = (int64_t(pos) - min) * 65534 / (int64_t(max) - min);
  v = v < 0 ? -32767 : v > 65534 ? 32767 : v - 32767;
  int64_t m = v < 0 ? -v : v;
  if (m < 4097) return 0;
  int64_t s = (m * 128 - 524288) / 28671;
  if (s > 128) s = 128;
  return int32_t(v < 0 ? -s : s);
}

static int32_t set_from_pad(const HostPadState& s) {
  JoyAnalog.x = joy_scale_left_stick(s.lx);
  // The pad counts up as positive, while the flags and menu keys take negative as up.
  JoyAnalog.y = -joy_scale_left_stick(s.ly);
  JoyAnalog.axis2 = joy_scale_right_stick(s.rx);
  JoyAnalog.axis3 = -joy_scale_right_stick(s.ry);
  JoyAnalog.left_trigger = joy_scale_trigger(s.left_trigger);
  JoyAnalog.right_trigger = joy_scale_trigger(s.right_trigger);
  static const uint16_t bits[10] = {HOST_PAD_A, HOST_PAD_B, HOST_PAD_X, HOST_PAD_Y,
                                    HOST_PAD_LEFT_SHOULDER, HOST_PAD_RIGHT_SHOULDER,
                                    HOST_PAD_BACK, HOST_PAD_START, HOST_PAD_LEFT_THUMB,
                                    HOST_PAD_RIGHT_THUMB};
  for (int i = 0; i < 10; ++i) inp_joy_button[i] = (s.buttons & bits[i]) ? 1 : 0;
  return 0;
}

int32_t inp_joy_update() {
  uint32_t t = host_ticks_ms();
  clear_values();
  if (!joy_enabled) return -1;
  // The signed difference keeps the comparison right when the millisecond counter wraps.
  if (joy_device == -1 && int32_t(t - joy_retry_ms) < 0) return -1;

  HostPadState pad{};
  HostJoyPos pos{};
  bool found = false;
  if (pad_state_fn) {
    // The search starts again from user 0 on each poll, so joy_device records who answered and
    // does not choose who is asked.
    for (uint32_t user = 0; user < 4 && !found; ++user)
      if (pad_state_fn(user, &pad) == 0) {
        joy_device = int32_t(user);
        joy_kind = 1;
        found = true;
      }
    if (found) set_from_pad(pad);
  }
  if (!found) {
    int32_t n = host_joy_count();
    HostJoyCaps caps{};
    for (int32_t id = 0; id < n && !found; ++id)
      if (host_joy_read(id, &pos, &caps) == 0) {
        joy_device = id;
        joy_kind = 2;
        found = true;
      }
    if (!found) {
      joy_device = -1;
      // With nothing found, polls return early for a second instead of asking every device again.
      joy_retry_ms = t + 1000;
      return -1;
    }
    JoyAnalog.x = joy_scale_plain_axis(pos.x, caps.xmin, caps.xmax);
    JoyAnalog.y = joy_scale_plain_axis(pos.y, caps.ymin, caps.ymax);
    // An axis the joystick lacks stays at the 0 set by clear_values.
    if (caps.has_r) JoyAnalog.axis2 = joy_scale_plain_axis(pos.r, caps.rmin, caps.rmax);
    if (caps.has_z) JoyAnalog.axis3 = joy_scale_plain_axis(pos.z, caps.zmin, caps.zmax);
    for (int b = 0; b < 32; ++b) inp_joy_button[b] = (pos.buttons >> b) & 1;
  }

  joy_valid = 1;
  if (win_window_open && !host_window_has_focus() && !win_headless) {
    clear_values();  // a window in the background reads everything released
    return 0;
  }
  const int32_t values[4] = {JoyAnalog.x, JoyAnalog.y, JoyAnalog.axis2, JoyAnalog.axis3};
  // The dead band is a quarter of the full 128: 32 sets no flag, 33 does.
  for (int a = 0; a < 4; ++a)
    JoyAxisFlags[a] = JoyAxisFlag{values[a] < -32, values[a] > 32, values[a]};
  JoyAxisFlag& fx = JoyAxisFlags[0];
  JoyAxisFlag& fy = JoyAxisFlags[1];
  // The D-pad sets flags but leaves the axis value alone; the hat bits below tell the two apart by
  // that.
  if (joy_kind == 1) {
    if (pad.buttons & HOST_PAD_LEFT) fx.negative = 1;
    if (pad.buttons & HOST_PAD_RIGHT) fx.positive = 1;
    if (pad.buttons & HOST_PAD_UP) fy.negative = 1;
    if (pad.buttons & HOST_PAD_DOWN) fy.positive = 1;
  } else if (pos.pov <= 35999) {
    // Hundredths of a degree, clockwise from up: 0 is up alone, 4500 is up and right, 9000 is
    // right alone. Values above 35999 mean a centred hat.
    uint32_t p = pos.pov;
    if (p > 18000) fx.negative = 1;
    if (p >= 1 && p <= 17999) fx.positive = 1;
    if (p < 9000 || p > 27000) fy.negative = 1;
    if (p >= 9001 && p <= 26999) fy.positive = 1;
  }
  // Hat bits: a direction held by the D-pad or hat, not by the stick.
  inp_joy_hat_bits = (fx.negative && fx.value >= -32 ? 0x80 : 0) |
                     (fx.positive && fx.value <= 32 ? 0x40 : 0) |
                     (fy.negative && fy.value >= -32 ? 0x20 : 0) |
                     (fy.positive && fy.value <= 32 ? 0x10 : 0);
  // Order: y value, x value, down, up, right, left, then buttons 3 to 0.
  const int32_t compat[10] = {fy.value, fx.value, fy.positive, fy.negative, fx.positive,
                              fx.negative, inp_joy_button[3], inp_joy_button[2],
                              inp_joy_button[1], inp_joy_button[0]};
  memcpy(inp_joy_compat, compat, sizeof compat);
  return 0;
}

int32_t inp_poll_joystick() { return inp_joy_update(); }

static void start_controller() {
  load_pad();
  joy_enabled = 1;
  joy_device = -1;
  joy_retry_ms = 0;
  inp_joy_update();
}

int32_t inp_install_joystick(int32_t type) {
  load_pad();
  // A negative type switches the controller off, and the poll below then returns -1.
  joy_enabled = type >= 0;
  joy_device = -1;
  joy_retry_ms = 0;
  int32_t found = inp_joy_update() == 0;
  // No device answering is reported as absence, so the emulator does not announce a
  // controller it does not have and keeps to the keyboard. The poll still searches
  // once a second while enabled.
  return joy_enabled && found ? 0 : -1;
}

// joy_valid also drops to 0 while the window is in the background, so the readers fall silent
// there.
static int32_t joy_readable() {
  return Settings.joystick_mode != 0 && emu_joystick_found && joy_valid;
}

// On 0 the six values of out6 are left untouched, so the caller must check the result first.
int32_t inp_joy_read_analog(int32_t* out6) {
  if (!joy_readable()) return 0;
  const int32_t v[6] = {JoyAnalog.x, JoyAnalog.y, JoyAnalog.axis2, JoyAnalog.axis3,
                        JoyAnalog.left_trigger, JoyAnalog.right_trigger};
  memcpy(out6, v, sizeof v);
  return 1;
}

int32_t inp_joy_hat() { return joy_readable() ? inp_joy_hat_bits : 0; }

int32_t inp_joy_menu_key() {
  if (Settings.joystick_mode == 0) return 0;
  uint32_t t = host_ticks_ms();
  if (!menu_started) {
    menu_started = 1;
    start_controller();
  }
  if (inp_joy_update() != 0) {
    menu_last_key = 0;
    return 0;
  }
  const int32_t* b = inp_joy_button;
  // Set-1 key codes: 1 Escape, 28 Enter, 60 F2, 72 up, 80 down, 75 left, 77 right. One key is
  // reported at a time: buttons win over directions, and vertical over horizontal.
  int32_t key = b[1] || b[6]                ? 1
                : b[0] || b[7]              ? 28
                : b[2]                      ? 60
                : JoyAxisFlags[1].negative ? 72
                : JoyAxisFlags[1].positive ? 80
                : JoyAxisFlags[0].negative ? 75
                : JoyAxisFlags[0].positive ? 77
                                           : 0;
  if (key == 0) {
    menu_last_key = 0;
    return 0;
  }
  if (key != menu_last_key) {
    menu_last_key = key;
    menu_repeat_ms = t + 350;
    return key;
  }
  // Only directions repeat, first after 350 ms and then at least 110 ms apart; a held button gives
  // its key once until released. Up pressed at 1000 repeats from 1350, and if that poll comes at
  // 1352 the next is due at 1462.
  bool direction = key == 72 || key == 80 || key == 75 || key == 77;
  if (direction && int32_t(t - menu_repeat_ms) >= 0) {
    menu_repeat_ms = t + 110;
    return key;
  }
  return 0;
}

int32_t inp_any_controller_input() {
  if (Settings.joystick_mode == 0) return 0;
  if (!any_started) {
    any_started = 1;
    start_controller();
  }
  if (inp_joy_update() != 0) return 0;
  // Only buttons count here; sticks, triggers and the D-pad do not.
  for (int32_t b : inp_joy_button)
    if (b) return 1;
  return 0;
}

// Only restarts the device search; the result is 0 even when no device answers.
int32_t inp_joy_calibrate_center() {
  start_controller();
  return 0;
}
void inp_joy_calibrate_top_left() {}
void inp_joy_calibrate_bottom_right() {}
int32_t inp_joy_load_calibration(const char*) { return 0; }
int32_t inp_joy_save_calibration(const char*) { return 0; }

uint32_t inp_pad_test_get_state(uint32_t user, HostPadState* out) {
  if (user != 0) return HOST_PAD_NOT_CONNECTED;
  *out = virtual_pad;
  return 0;
}

static int32_t pad_test_on() { return getenv("VLD_PAD_TEST") != nullptr; }

// Replaces the whole virtual pad, so right stick and trigger values set through inp_pad_test_axis
// return to 0. Stick values are narrowed to 16 bits, not clamped.
int32_t inp_pad_test_state(int32_t lx, int32_t ly, int32_t buttons) {
  if (!pad_test_on()) return 0;
  virtual_pad = HostPadState{};
  virtual_pad.lx = int16_t(lx);
  virtual_pad.ly = int16_t(ly);
  virtual_pad.buttons = uint16_t(buttons);
  pad_state_fn = inp_pad_test_get_state;
  pad_loaded = 1;
  joy_enabled = 1;
  // Anything but -1 skips the retry wait, so the next poll reads the scripted pad at once.
  joy_device = 0;
  joy_retry_ms = 0;
  return buttons;
}

// Changes one axis, clamped to its range, and keeps the others. It does not install the virtual
// pad; inp_pad_test_state does that. The value is returned as given, not as clamped.
int32_t inp_pad_test_axis(int32_t axis, int32_t value) {
  if (!pad_test_on()) return value;
  auto stick = [](int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
  auto trigger = [](int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
  switch (axis) {
    case 0: virtual_pad.lx = stick(value); break;
    case 1: virtual_pad.ly = stick(value); break;
    case 2: virtual_pad.rx = stick(value); break;
    case 3: virtual_pad.ry = stick(value); break;
    case 4: virtual_pad.left_trigger = trigger(value); break;
    case 5: virtual_pad.right_trigger = trigger(value); break;
    default: break;
  }
  return value;
}
