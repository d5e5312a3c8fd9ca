// Keyboard, mouse and controllers, driven by scripted host events and the fake clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/emu_main.h"
#include "core/config/settings.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_pad.h"
#include "platform/host/host_window.h"
#include "platform/platform.h"
#include "platform/window_internal.h"
#include "platform_fixture.h"

namespace {

constexpr uint64_t MS = 1000000;

HostEvent key(int32_t code, int32_t down, int32_t ch = 0, int32_t alt = 0, int32_t repeat = 0) {
  HostEvent e{};
  e.type = HOST_EVENT_KEY;
  e.code = code;
  e.down = down;
  e.ch = ch;
  e.alt = alt;
  e.repeat = repeat;
  return e;
}
HostEvent button(int32_t bit, int32_t down, int32_t x = 0, int32_t y = 0) {
  HostEvent e{};
  e.type = HOST_EVENT_MOUSE_BUTTON;
  e.code = bit;
  e.down = down;
  e.x = x;
  e.y = y;
  return e;
}
HostEvent motion(int32_t dx, int32_t dy, int32_t x = 0, int32_t y = 0) {
  HostEvent e{};
  e.type = HOST_EVENT_MOUSE_MOTION;
  e.dx = dx;
  e.dy = dy;
  e.x = x;
  e.y = y;
  return e;
}
// An absolute pointer report at x, y (0..65535) of the primary screen or the desktop.
HostEvent absolute(int32_t x, int32_t y, int32_t desktop = 0) {
  HostEvent e{};
  e.type = HOST_EVENT_MOUSE_ABSOLUTE;
  e.code = desktop ? HOST_POINTER_DESKTOP : 0;
  e.x = x;
  e.y = y;
  return e;
}
HostEvent wheel(int32_t delta) {
  HostEvent e{};
  e.type = HOST_EVENT_MOUSE_WHEEL;
  e.dy = delta;
  return e;
}

class InputTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    unsetenv("VLD_MOUSE_TRACE");
    unsetenv("VLD_PAD_TEST");
    host_clock_use_fake(1);
    host_fake_set_ns(1000 * MS);
    win_init();
    win_test_seconds = 0;
    file_init();
    bmp_init();
    emu_main_init();
    settings_init();
    host_select_backend(1);
    ASSERT_EQ(win_set_gfx_mode(1, 320, 224, 0, 0), 0);
  }
  void TearDown() override {
    win_shutdown();
    if (bmp_screen) bmp_destroy(bmp_screen);
    host_joy_fake(nullptr, nullptr);
    win_init();  // closes a trace file
    unsetenv("VLD_MOUSE_TRACE");
    unsetenv("VLD_PAD_TEST");
    host_clock_use_fake(0);
    ScratchDir::TearDown();
  }
  void pump(const HostEvent& e) {
    host_push_event(e);
    win_pump_messages();
  }
};

TEST_F(InputTest, KeysAltEnterAndFocusLoss) {
  // Right-hand Ctrl and Alt have codes of their own (the host table gives them).
  pump(key(120, 1));
  pump(key(121, 1));
  pump(key(29, 1));
  EXPECT_EQ(inp_key_state[120], 1);
  EXPECT_EQ(inp_key_state[121], 1);
  EXPECT_EQ(inp_key_state[29], 1);
  EXPECT_EQ(inp_key_state[56], 0);
  // Held keys repeat: each repeat records the key again.
  pump(key(30, 1, 'a'));
  inp_clear_keybuf();
  pump(key(30, 1, 'a', 0, 1));
  EXPECT_EQ(inp_last_key, 30 * 256 + 'a');
  // Alt+Enter switches full screen once per press however long it is held, and
  // Enter is not recorded.
  inp_clear_keybuf();
  pump(key(28, 1, 13, 1));
  pump(key(28, 1, 13, 1, 1));
  pump(key(28, 1, 13, 1, 1));
  EXPECT_EQ(win_fullscreen, 1);
  EXPECT_EQ(inp_key_state[28], 0);
  EXPECT_EQ(inp_last_key, 0);
  pump(key(28, 0));
  // Plain Enter is a key like any other.
  pump(key(28, 1, 13));
  EXPECT_EQ(inp_key_state[28], 1);
  EXPECT_EQ(win_fullscreen, 1);
  // Losing the focus leaves no key down.
  host_headless_focus(0);
  win_pump_messages();
  for (int k = 0; k < 256; ++k) ASSERT_EQ(inp_key_state[k], 0) << k;
}

TEST_F(InputTest, WheelNotches) {
  pump(wheel(60));
  EXPECT_EQ(inp_mouse_wheel(), 0);
  pump(wheel(60));
  EXPECT_EQ(inp_mouse_wheel(), 1);
  EXPECT_EQ(inp_mouse_wheel(), 0);  // read once
  pump(wheel(-120));
  EXPECT_EQ(inp_mouse_wheel(), -1);
  pump(wheel(-50));
  pump(wheel(290));  // 240 units: two notches, nothing left over
  EXPECT_EQ(inp_mouse_wheel(), 2);
  pump(wheel(119));
  EXPECT_EQ(inp_mouse_wheel(), 0);
}

// Scripted motion and wheel totals (M and W events) stay within +-32767 whatever the
// script names, in one event or summed over several: no total overflows.
TEST_F(InputTest, ScriptedTotalsAreClamped) {
  // Two events (a, b) then (b, a): x sums a + b, y sums b + a, each clamped on the way.
  const struct {
    int32_t a, b, x, y;
  } cases[] = {{INT32_MAX, INT32_MAX, 32767, 32767}, {INT32_MIN, INT32_MIN, -32767, -32767},
               {INT32_MAX, INT32_MIN, -32767, 32767}, {30000, 30000, 32767, 32767}, {-5, 7, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    int32_t dx = 0, dy = 0, b = 0;
    inp_mouse_inject(c.a, c.b, 0);
    inp_mouse_inject(c.b, c.a, 0);
    inp_mouse_poll(&dx, &dy, &b);
    EXPECT_EQ(dx, c.x);
    EXPECT_EQ(dy, c.y);
    inp_mouse_add_wheel(c.a);
    inp_mouse_add_wheel(c.b);
    EXPECT_EQ(inp_mouse_wheel(), c.x);
  }
}

TEST_F(InputTest, ClickCapturesAndIsHiddenUntilReleased) {
  setenv("VLD_MOUSE_TRACE", path("mouse.csv").c_str(), 1);
  inp_game_mouse = 1;
  inp_mouse_init();
  int32_t dx, dy, b;
  inp_mouse_poll(&dx, &dy, &b);  // nothing new: zeros and no trace line
  EXPECT_EQ(dx | dy | b, 0);
  EXPECT_EQ(host_mouse_grabbed(), 0);
  pump(motion(5, 5));  // motion before the capture does not count
  pump(button(1, 1));  // the click into the window captures
  EXPECT_EQ(host_mouse_grabbed(), 1);
  pump(motion(3, -2));
  pump(motion(4, 0));
  inp_mouse_poll(&dx, &dy, &b);
  EXPECT_EQ(dx, 7);
  EXPECT_EQ(dy, -2);
  EXPECT_EQ(b, 0);  // the capturing click is hidden
  pump(button(1, 0));
  pump(button(1, 1));  // a new press is reported
  inp_mouse_poll(&dx, &dy, &b);
  EXPECT_EQ(b, 1);
  pump(button(2, 1));
  pump(button(2, 0));  // pressed and released between polls: still seen once
  pump(button(1, 0));
  inp_mouse_poll(&dx, &dy, &b);
  EXPECT_EQ(b, 2);
  inp_mouse_poll(&dx, &dy, &b);
  EXPECT_EQ(b, 0);
  // Scroll Lock releases and keeps the mouse free; again takes it back.
  pump(key(70, 1));
  EXPECT_EQ(host_mouse_grabbed(), 0);
  pump(key(70, 0));
  pump(motion(9, 9));
  inp_mouse_poll(&dx, &dy, &b);
  EXPECT_EQ(dx, 0);
  pump(key(70, 1));
  EXPECT_EQ(host_mouse_grabbed(), 1);
  // Losing the focus releases it; a pause keeps it released.
  host_headless_focus(0);
  win_pump_messages();
  EXPECT_EQ(host_mouse_grabbed(), 0);
  host_headless_focus(1);
  pump(button(1, 1));
  EXPECT_EQ(host_mouse_grabbed(), 1);
  emu_pause_depth = 1;
  win_pump_messages();
  EXPECT_EQ(host_mouse_grabbed(), 0);
  emu_pause_depth = 0;
  EXPECT_EQ(read("mouse.csv"),
            "raw,0,5,5\n"
            "capture,1,0,0\n"
            "raw,1,0,0\n"
            "raw,1,3,-2\n"
            "raw,1,4,0\n"
            "poll,7,-2,0\n"
            "raw,1,0,0\n"
            "raw,1,0,0\n"
            "poll,0,0,1\n"
            "raw,1,0,0\n"
            "raw,1,0,0\n"
            "raw,1,0,0\n"
            "poll,0,0,2\n"
            "release,0,0,0\n"
            "manual,1,0,0\n"
            "raw,0,9,9\n"
            "capture,1,0,0\n"
            "manual,0,1,0\n"
            "release,0,0,0\n"
            "capture,1,0,0\n"
            "raw,1,0,0\n"
            "release,0,0,0\n");
}

// Absolute reports (touch screens, tablets, remote desktops): the position is scaled
// to the screen they span and only the difference between two reports is motion.
TEST_F(InputTest, AbsoluteReportsMoveByTheirDifference) {
  setenv("VLD_MOUSE_TRACE", path("mouse.csv").c_str(), 1);
  host_headless_screen(1000, 500, 70000, 1000);  // 65535 x 70000 needs 64 bits
  inp_game_mouse = 1;
  inp_mouse_init();
  int32_t dx, dy, b;
  pump(absolute(100, 100));  // not captured: nothing counts
  pump(button(1, 1));
  pump(button(1, 0));
  ASSERT_EQ(host_mouse_grabbed(), 1);
  pump(absolute(32768, 32768));  // the first report only sets the base: (500, 250)
  inp_mouse_poll(&dx, &dy, &b);
  EXPECT_EQ(dx | dy | b, 0);
  pump(absolute(39320, 39321));  // (599, 300): truncated
  pump(absolute(39320, 45875));  // (599, 350)
  inp_mouse_poll(&dx, &dy, &b);
  EXPECT_EQ(dx, 99);
  EXPECT_EQ(dy, 100);
  // A relative report that moves clears the base; one that does not keeps it.
  pump(motion(0, 0));
  pump(absolute(39320, 32768));
  inp_mouse_poll(&dx, &dy, &b);
  EXPECT_EQ(dy, -100);
  pump(motion(2, 0));
  pump(absolute(0, 0, 1));  // across the desktop: the new base (0, 0)
  pump(absolute(65535, 65535, 1));
  inp_mouse_poll(&dx, &dy, &b);
  EXPECT_EQ(dx, 2 + 70000);
  EXPECT_EQ(dy, 1000);
  // A release forgets the base: after the next capture the first report moves nothing.
  host_headless_focus(0);
  win_pump_messages();
  host_headless_focus(1);
  pump(button(1, 1));
  pump(button(1, 0));
  pump(absolute(0, 0, 1));
  inp_mouse_poll(&dx, &dy, &b);
  EXPECT_EQ(dx | dy, 0);
  // A report the host could not read is traced and ignored.
  HostEvent bad{};
  bad.type = HOST_EVENT_MOUSE_BAD_REPORT;
  bad.dx = 0;
  bad.dy = 48;
  bad.code = HOST_REPORT_NO_SCREEN;
  pump(bad);
  inp_mouse_poll(&dx, &dy, &b);
  EXPECT_EQ(dx | dy, 0);
  EXPECT_EQ(read("mouse.csv"),
            "raw,0,100,100\n"
            "capture,1,0,0\n"
            "raw,1,0,0\n"
            "raw,1,0,0\n"
            "raw,1,32768,32768\n"
            "raw,1,39320,39321\n"
            "raw,1,39320,45875\n"
            "poll,99,100,0\n"
            "raw,1,0,0\n"
            "raw,1,39320,32768\n"
            "poll,0,-100,0\n"
            "raw,1,2,0\n"
            "raw,1,0,0\n"
            "raw,1,65535,65535\n"
            "poll,70002,1000,0\n"
            "release,0,0,0\n"
            "capture,1,0,0\n"
            "raw,1,0,0\n"
            "raw,1,0,0\n"
            "raw,1,0,0\n"
            "raw_error,0,48,1\n");
}

TEST_F(InputTest, NoCaptureWithoutTheGamesMouse) {
  inp_mouse_init();
  pump(button(1, 1));
  EXPECT_EQ(host_mouse_grabbed(), 0);
  EXPECT_FALSE(file_exists(path("mouse.csv").c_str()));  // no trace switch, no file
}

TEST_F(InputTest, FullScreenCapturesAtOnce) {
  inp_game_mouse = 1;
  inp_mouse_init();
  win_toggle_fullscreen();
  EXPECT_EQ(host_mouse_grabbed(), 1);
  win_toggle_fullscreen();
  EXPECT_EQ(host_mouse_grabbed(), 0);
}

TEST_F(InputTest, PointerInBitmapCoordinates) {
  inp_mouse_init();
  int32_t x, y, b;
  // 320 x 224 drawn 960 x 672 at y 24: window (480, 360) is bitmap (160, 112).
  pump(motion(0, 0, 480, 360));
  ASSERT_EQ(inp_mouse_frame_pos(&x, &y, &b), 1);
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 112);
  EXPECT_EQ(b, 0);
  pump(button(2, 1, 3, 10));  // in the black band above the picture
  ASSERT_EQ(inp_mouse_frame_pos(&x, &y, &b), 1);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, (10 - 24) * 224 / 672);  // outside the bitmap
  EXPECT_EQ(b, 2);
  host_headless_focus(0);
  win_pump_messages();
  EXPECT_EQ(inp_mouse_frame_pos(&x, &y, &b), 0);
  EXPECT_EQ(x, -1);
  inp_script_pointer(7, 8, 1);  // a scripted pointer wins
  EXPECT_EQ(inp_mouse_frame_pos(&x, &y, &b), 1);
  EXPECT_EQ(x, 7);
}

TEST(PadScaling, Tables) {
  struct {
    int32_t in, out;
  } left[] = {{0, 0},     {7849, 0},   {7850, 0},     {-7850, 0},   {8043, 0},
              {8044, 1},  {20000, 62}, {32767, 128},  {-32768, -128}, {-32767, -128}};
  for (auto& c : left) EXPECT_EQ(joy_scale_left_stick(c.in), c.out) << c.in;
  struct {
    int32_t in, out;
  } right[] = {{8689, 0}, {8690, 0}, {32767, 128}, {-32768, -128}, {20000, 60}};
  for (auto& c : right) EXPECT_EQ(joy_scale_right_stick(c.in), c.out) << c.in;
  struct {
    int32_t in, out;
  } trig[] = {{0, 0}, {30, 0}, {31, 1}, {128, 111}, {255, 255}};
  for (auto& c : trig) EXPECT_EQ(joy_scale_trigger(c.in), c.out) << c.in;
  struct {
    int32_t pos, min, max, out;
  } plain[] = {{32767, 0, 65535, 0},  {0, 0, 65535, -128}, {65535, 0, 65535, 128},
               {36864, 0, 65535, 0},  {50, 0, 100, 0},     {100, 0, 100, 128},
               {5, 5, 5, 0},          {-9, 0, 65535, -128}, {70000, 0, 65535, 128}};
  for (auto& c : plain) EXPECT_EQ(joy_scale_plain_axis(c.pos, c.min, c.max), c.out) << c.pos;
}

TEST_F(InputTest, NoDeviceMeansAbsenceOnly) {
  Settings.joystick_mode = 1;
  EXPECT_EQ(inp_install_joystick(0), -1);  // absence is reported
  EXPECT_EQ(inp_joy_update(), -1);
  int32_t v[6] = {9, 9, 9, 9, 9, 9};
  emu_joystick_found = 1;
  EXPECT_EQ(inp_joy_read_analog(v), 0);
  EXPECT_EQ(v[0], 9);  // untouched
  EXPECT_EQ(inp_joy_hat(), 0);
  EXPECT_EQ(inp_joy_menu_key(), 0);
  EXPECT_EQ(inp_install_joystick(-1), -1);
}

TEST_F(InputTest, PlainJoystickHatAndSearch) {
  Settings.joystick_mode = 1;
  emu_joystick_found = 1;
  HostJoyCaps caps{0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 0};
  HostJoyPos centred{32767, 32767, 32767, 32767, 0, 65535};
  host_joy_fake(&centred, &caps);
  EXPECT_EQ(inp_install_joystick(0), 0);  // a device present at installation
  host_joy_fake(nullptr, nullptr);
  EXPECT_EQ(inp_install_joystick(0), -1);
  // Plugged in between searches: found only at the next search, a second later.
  host_joy_fake(&centred, &caps);
  EXPECT_EQ(inp_joy_update(), -1);
  host_fake_advance_ns(1000 * MS);
  EXPECT_EQ(inp_joy_update(), 0);
  struct {
    uint32_t pov;
    int32_t hat;  // bit 7 left, 6 right, 5 up, 4 down
  } hats[] = {{4500, 0x60}, {0, 0x20}, {9000, 0x40}, {18000, 0x10}, {27000, 0x80},
              {31500, 0xA0}, {65535, 0}, {13500, 0x50}, {22500, 0x90}};
  for (auto& c : hats) {
    HostJoyPos p = centred;
    p.pov = c.pov;
    host_joy_fake(&p, &caps);
    inp_joy_update();
    EXPECT_EQ(inp_joy_hat(), c.hat) << c.pov;
  }
  // A stick held left: the flag is set but it is no hat bit.
  HostJoyPos p = centred;
  p.x = 0;
  p.buttons = 0x9;
  host_joy_fake(&p, &caps);
  inp_joy_update();
  EXPECT_EQ(JoyAxisFlags[0].negative, 1);
  EXPECT_EQ(inp_joy_hat(), 0);
  int32_t v[6];
  ASSERT_EQ(inp_joy_read_analog(v), 1);
  EXPECT_EQ(v[0], -128);
  EXPECT_EQ(v[2], 0);  // no R axis on this device
  EXPECT_EQ(inp_joy_button[0], 1);
  EXPECT_EQ(inp_joy_button[3], 1);
  const int32_t compat[10] = {0, -128, 0, 0, 0, 1, 1, 0, 0, 1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(inp_joy_compat[i], compat[i]) << i;
  // Unplugged: searched again once a second.
  host_joy_fake(nullptr, nullptr);
  EXPECT_EQ(inp_joy_update(), -1);
  EXPECT_EQ(inp_joy_read_analog(v), 0);
}

TEST_F(InputTest, VirtualPadAndMenuRepeat) {
  EXPECT_EQ(inp_pad_test_state(0, 0, 0x1000), 0);  // without the switch: nothing
  setenv("VLD_PAD_TEST", "1", 1);
  Settings.joystick_mode = 1;
  emu_joystick_found = 1;
  HostPadState s{};
  EXPECT_EQ(inp_pad_test_get_state(1, &s), HOST_PAD_NOT_CONNECTED);
  inp_pad_test_state(32767, -32768, HOST_PAD_DOWN);
  EXPECT_EQ(inp_pad_test_get_state(0, &s), 0u);
  inp_pad_test_axis(4, -5);   // trigger clamped to 0
  inp_pad_test_axis(5, 999);  // and to 255
  inp_pad_test_axis(2, 40000);
  inp_pad_test_axis(9, 1);    // no such axis
  ASSERT_EQ(inp_joy_update(), 0);
  int32_t v[6];
  ASSERT_EQ(inp_joy_read_analog(v), 1);
  EXPECT_EQ(v[0], 128);
  EXPECT_EQ(v[1], 128);  // stick down (Y inverted): positive
  EXPECT_EQ(v[2], 128);
  EXPECT_EQ(v[4], 0);
  EXPECT_EQ(v[5], 255);
  // D-pad down while the stick is down too: flag set, no hat bit.
  EXPECT_EQ(JoyAxisFlags[1].positive, 1);
  EXPECT_EQ(inp_joy_hat(), 0);
  inp_pad_test_state(0, 0, HOST_PAD_DOWN);
  inp_joy_update();
  EXPECT_EQ(inp_joy_hat(), 0x10);

  // Menu keys: down at once, again after 350 ms, then every 110 ms.
  auto key_at = [&](uint64_t ms) {
    host_fake_set_ns(100000 * MS + ms * MS);
    return inp_joy_menu_key();
  };
  EXPECT_EQ(key_at(0), 80);
  EXPECT_EQ(key_at(100), 0);
  EXPECT_EQ(key_at(349), 0);
  EXPECT_EQ(key_at(350), 80);
  EXPECT_EQ(key_at(400), 0);
  EXPECT_EQ(key_at(460), 80);
  EXPECT_EQ(key_at(570), 80);
  // A held button gives its key once; B wins over A.
  inp_pad_test_state(0, 0, HOST_PAD_A);
  EXPECT_EQ(key_at(600), 28);
  EXPECT_EQ(key_at(1000), 0);
  EXPECT_EQ(key_at(2000), 0);
  inp_pad_test_state(0, 0, HOST_PAD_A | HOST_PAD_B);
  EXPECT_EQ(key_at(2100), 1);
  inp_pad_test_state(0, 0, HOST_PAD_X);
  EXPECT_EQ(key_at(2200), 60);
  inp_pad_test_state(0, 0, 0);
  EXPECT_EQ(key_at(2300), 0);
  inp_pad_test_state(0, 0, HOST_PAD_X);
  EXPECT_EQ(key_at(2400), 60);  // released in between: a new press
  EXPECT_EQ(inp_any_controller_input(), 1);
  Settings.joystick_mode = 0;
  EXPECT_EQ(inp_joy_menu_key(), 0);
  EXPECT_EQ(inp_any_controller_input(), 0);
}

TEST_F(InputTest, BackgroundWindowReadsReleasedUnlessHeadless) {
  setenv("VLD_PAD_TEST", "1", 1);
  Settings.joystick_mode = 1;
  emu_joystick_found = 1;
  inp_pad_test_state(0, 0, HOST_PAD_A);
  host_headless_focus(0);
  win_pump_messages();
  win_headless = 0;
  EXPECT_EQ(inp_joy_update(), 0);
  EXPECT_EQ(inp_joy_button[0], 0);
  int32_t v[6];
  EXPECT_EQ(inp_joy_read_analog(v), 0);
  win_headless = 1;
  inp_joy_update();
  EXPECT_EQ(inp_joy_button[0], 1);
}

}  // namespace
