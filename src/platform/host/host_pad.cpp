/*
 * Polls controllers and joysticks through SDL on request and converts them to XInput-style pad
 * states and multimedia-style joystick positions. Reads on the SDL back end pass sdl_ready, which
 * starts the subsystems on first use, and opened devices stay in static tables until they are
 * found detached or host_pad_shutdown closes them. The slots of all four pads are refreshed only
 * when user 0 is read, so a caller interested in another user must also poll user 0. On other back
 * ends pads are not connected and the joystick calls answer from the fake device.
 */
#include "platform/host/host_pad.h"

#include <SDL.h>

#include "platform/host/host_window.h"

static int32_t pad_sdl_started;           // the SDL controller subsystems are up
static SDL_GameController* pads[4];       // user index -> opened pad
static SDL_Joystick* joys[8];             // plain joystick id -> opened device
static uint32_t pad_packet[4];
static HostPadState pad_last[4];
static int32_t fake_present;
static HostJoyPos fake_pos;
static HostJoyCaps fake_caps;

static int32_t sdl_ready() {
  if (host_backend != HOST_BACKEND_SDL) return 0;
  if (!pad_sdl_started) {
    // A failed start is not recorded, so the next call tries again.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) return 0;
    pad_sdl_started = 1;
  }
  return 1;
}

// Drops pads that went away and opens new ones into free user slots.
static void refresh_pads() {
  SDL_GameControllerUpdate();
  for (auto& p : pads)
    if (p && !SDL_GameControllerGetAttached(p)) {
      SDL_GameControllerClose(p);
      p = nullptr;
    }
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) {
    if (!SDL_IsGameController(i)) continue;
    // Device indexes shift when something is unplugged, while the instance id stays with the
    // device. Comparing ids keeps one pad from being opened into two slots.
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    bool open = false;
    for (auto* p : pads)
      if (p && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) == id) open = true;
    if (open) continue;
    // Taking the first free slot lets the other pads keep their user numbers. When all four slots
    // are taken, a further pad is left unopened.
    for (auto& p : pads)
      if (!p) {
        p = SDL_GameControllerOpen(i);
        break;
      }
  }
}

// Negating -32768 gives 32768, which does not fit in 16 bits, so that end is clamped to 32767.
static int16_t invert(int16_t v) { return v == -32768 ? int16_t(32767) : int16_t(-v); }

uint32_t host_pad_get_state(uint32_t user, HostPadState* out) {
  if (user > 3 || !sdl_ready()) return HOST_PAD_NOT_CONNECTED;
  if (user == 0) refresh_pads();
  SDL_GameController* p = pads[user];
  if (!p) return HOST_PAD_NOT_CONNECTED;
  HostPadState s{};
  struct {
    SDL_GameControllerButton b;
    uint16_t bit;
  } const map[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, HOST_PAD_UP}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, HOST_PAD_DOWN},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, HOST_PAD_LEFT},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, HOST_PAD_RIGHT},
      {SDL_CONTROLLER_BUTTON_START, HOST_PAD_START}, {SDL_CONTROLLER_BUTTON_BACK, HOST_PAD_BACK},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, HOST_PAD_LEFT_THUMB},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, HOST_PAD_RIGHT_THUMB},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, HOST_PAD_LEFT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, HOST_PAD_RIGHT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_A, HOST_PAD_A}, {SDL_CONTROLLER_BUTTON_B, HOST_PAD_B},
      {SDL_CONTROLLER_BUTTON_X, HOST_PAD_X}, {SDL_CONTROLLER_BUTTON_Y, HOST_PAD_Y},
  };
  for (const auto& m : map)
    if (SDL_GameControllerGetButton(p, m.b)) s.buttons |= m.bit;
  // SDL triggers run 0..32767, XInput's 0..255; SDL's sticks are down-positive.
  s.left_trigger = uint8_t(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERLEFT) * 255 / 32767);
  // Multiplying before dividing keeps the precision: 16384 * 255 / 32767 gives 127, and 32767
  // gives 255.
  s.right_trigger = uint8_t(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) * 255 / 32767);
  s.lx = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTX);
  s.ly = invert(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTY));
  s.rx = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_RIGHTX);
  s.ry = invert(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_RIGHTY));
  // The packet number moves only when this read differs from the previous one for the same user,
  // so a change that is undone between two reads goes unnoticed. Because the remembered state
  // starts as zeros, a pad at rest on its first read keeps packet 0.
  HostPadState& last = pad_last[user];
  if (s.buttons != last.buttons || s.left_trigger != last.left_trigger ||
      s.right_trigger != last.right_trigger || s.lx != last.lx || s.ly != last.ly ||
      s.rx != last.rx || s.ry != last.ry)
    ++pad_packet[user];
  s.packet = pad_packet[user];
  last = s;
  *out = s;
  return 0;
}

int32_t host_joy_count() {
  if (host_backend != HOST_BACKEND_SDL) return fake_present;
  if (!sdl_ready()) return 0;
  SDL_JoystickUpdate();
  int n = SDL_NumJoysticks();
  // The limit equals the size of joys, so each index below the count is one host_joy_read accepts.
  return n > 8 ? 8 : n;
}

int32_t host_joy_read(int32_t id, HostJoyPos* pos, HostJoyCaps* caps) {
  if (host_backend != HOST_BACKEND_SDL) {
    if (!fake_present || id != 0) return -1;
    *pos = fake_pos;
    *caps = fake_caps;
    return 0;
  }
  if (id < 0 || id >= 8 || !sdl_ready()) return -1;
  // j refers to the table entry itself, so closing and opening below update joys directly. id
  // serves as the SDL device index only at the moment of opening.
  SDL_Joystick*& j = joys[id];
  if (j && !SDL_JoystickGetAttached(j)) {
    SDL_JoystickClose(j);
    j = nullptr;
  }
  if (!j) j = SDL_JoystickOpen(id);
  if (!j) return -1;
  // An axis the device lacks reads 32767, about the middle of the range. For a present axis,
  // -32768 becomes 0, 0 becomes 32768 and 32767 becomes 65535.
  int axes = SDL_JoystickNumAxes(j);
  // SDL axes are signed -32768..32767; report them as unsigned 0..65535 positions.
  auto axis = [&](int n) { return n < axes ? int32_t(SDL_JoystickGetAxis(j, n)) + 32768 : 32767; };
  *caps = HostJoyCaps{0, 65535, 0, 65535, 0, 65535, 0, 65535, axes > 2, axes > 3};
  *pos = HostJoyPos{axis(0), axis(1), axis(2), axis(3), 0, 65535};
  int buttons = SDL_JoystickNumButtons(j);
  for (int b = 0; b < buttons && b < 32; ++b)
    if (SDL_JoystickGetButton(j, b)) pos->buttons |= 1u << b;
  if (SDL_JoystickNumHats(j) > 0) {
    // The angle runs clockwise from up in steps of 4500, so right is 9000 and left 27000. A
    // centred hat keeps the 65535 already set in pos.
    switch (SDL_JoystickGetHat(j, 0)) {
      case SDL_HAT_UP: pos->pov = 0; break;
      case SDL_HAT_RIGHTUP: pos->pov = 4500; break;
      case SDL_HAT_RIGHT: pos->pov = 9000; break;
      case SDL_HAT_RIGHTDOWN: pos->pov = 13500; break;
      case SDL_HAT_DOWN: pos->pov = 18000; break;
      case SDL_HAT_LEFTDOWN: pos->pov = 22500; break;
      case SDL_HAT_LEFT: pos->pov = 27000; break;
      case SDL_HAT_LEFTUP: pos->pov = 31500; break;
      default: break;
    }
  }
  return 0;
}

void host_joy_fake(const HostJoyPos* pos, const HostJoyCaps* caps) {
  // Both pointers are needed; if either is null the fake device counts as unplugged.
  fake_present = pos && caps;
  if (fake_present) {
    fake_pos = *pos;
    fake_caps = *caps;
  }
}

// Devices are closed before the subsystems quit, while their handles are still valid. Clearing the
// pointers and the started flag lets a later read start everything again.
void host_pad_shutdown() {
  for (auto& p : pads)
    if (p) {
      SDL_GameControllerClose(p);
      p = nullptr;
    }
  for (auto& j : joys)
    if (j) {
      SDL_JoystickClose(j);
      j = nullptr;
    }
  if (pad_sdl_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
  pad_sdl_started = 0;
}
