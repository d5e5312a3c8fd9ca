// Host game controllers: the pad (SDL game controller, read in the layout of an XInput
// pad state) and the plain joystick (SDL joystick, read like a multimedia joystick:
// unsigned axis positions with their ranges, a button mask and a hat angle).
//
// The headless back end has no devices; tests may plug in one fake plain joystick.
//
// Public calls: host_pad_get_state, host_joy_count, host_joy_read, host_joy_fake,
// host_pad_shutdown.
// Not emulated: force feedback, more than four pads, more than 32 buttons.
#pragma once

#include <cstdint>

// XInput button bits of HostPadState::buttons.
enum : uint16_t {
  HOST_PAD_UP = 0x0001, HOST_PAD_DOWN = 0x0002, HOST_PAD_LEFT = 0x0004, HOST_PAD_RIGHT = 0x0008,
  HOST_PAD_START = 0x0010, HOST_PAD_BACK = 0x0020, HOST_PAD_LEFT_THUMB = 0x0040,
  HOST_PAD_RIGHT_THUMB = 0x0080, HOST_PAD_LEFT_SHOULDER = 0x0100,
  HOST_PAD_RIGHT_SHOULDER = 0x0200, HOST_PAD_A = 0x1000, HOST_PAD_B = 0x2000,
  HOST_PAD_X = 0x4000, HOST_PAD_Y = 0x8000,
};

struct HostPadState {
  uint32_t packet;        // changes when the state changes
  uint16_t buttons;       // HOST_PAD_* bits
  uint8_t left_trigger;   // 0..255
  uint8_t right_trigger;
  int16_t lx, ly;         // left stick, up positive
  int16_t rx, ry;         // right stick, up positive
};

constexpr uint32_t HOST_PAD_NOT_CONNECTED = 1167;

// State of pad user (0..3): 0, or HOST_PAD_NOT_CONNECTED.
uint32_t host_pad_get_state(uint32_t user, HostPadState* out);

struct HostJoyCaps {
  int32_t xmin, xmax, ymin, ymax, zmin, zmax, rmin, rmax;  // axis ranges
  int32_t has_z, has_r;  // the device has a third (Z) or fourth (R, rudder) axis
};
struct HostJoyPos {
  int32_t x, y, z, r;  // positions within the ranges of the caps
  uint32_t buttons;    // bit n: button n down
  uint32_t pov;        // hat angle in hundredths of a degree, 65535 when centred
};

int32_t host_joy_count();  // plain joysticks present
// Position and capabilities of joystick id; 0 on success.
int32_t host_joy_read(int32_t id, HostJoyPos* pos, HostJoyCaps* caps);
// Headless: plugs in one joystick with this state (null unplugs it).
void host_joy_fake(const HostJoyPos* pos, const HostJoyCaps* caps);
// Closes every opened device (the window shutdown calls it).
void host_pad_shutdown();
