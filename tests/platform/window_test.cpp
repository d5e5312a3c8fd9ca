// The window: fit rule, headless and SDL2 presentation of the same back buffer,
// host events, process services.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/emu_main.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_process.h"
#include "platform/host/host_window.h"
#include "platform/platform.h"
#include "platform/window_internal.h"
#include "platform_fixture.h"
#include "xvfb_screen.h"

namespace {

TEST(FitRule, WindowAndFullScreen) {
  struct {
    int32_t w, h, cw, ch, full;
    WinFitRect want;
  } cases[] = {
      {320, 224, 960, 720, 0, {960, 672, 0, 24}},
      {320, 224, 1000, 720, 0, {1000, 700, 0, 10}},
      {320, 224, 800, 300, 0, {428, 300, 186, 0}},  // height-bound: aspect kept
      {320, 224, 1920, 1080, 1, {1280, 896, 320, 92}},
      {496, 384, 1920, 1080, 1, {992, 768, 464, 156}},
      {320, 224, 400, 300, 1, {320, 224, 40, 38}},   // scale 1
      {320, 224, 300, 200, 1, {320, 224, -10, -12}},  // smaller client: cut at the edges
  };
  for (auto& c : cases) {
    WinFitRect r = win_fit_rect(c.w, c.h, c.cw, c.ch, c.full);
    EXPECT_EQ(r.w, c.want.w);
    EXPECT_EQ(r.h, c.want.h);
    EXPECT_EQ(r.x, c.want.x);
    EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
  }
}

// Draws a small test picture into a fresh 320 x 224 screen and presents it.
std::vector<uint32_t> present_test_picture() {
  EXPECT_EQ(win_set_gfx_mode(1, 320, 224, 0, 0), 0);
  EXPECT_TRUE(win_window_open);
  bmp_set_color(1, PaletteEntry{63, 0, 0, 0});
  bmp_set_color(2, PaletteEntry{0, 31, 1, 0});
  bmp_rectfill(bmp_screen, 0, 0, 159, 111, 1);
  bmp_textout(bmp_screen, bmp_font, "VELDRANE", 200, 150, 2);
  win_present(1);
  int32_t w = 0, h = 0;
  uint32_t* back = host_backbuffer(&w, &h);
  EXPECT_NE(back, nullptr);
  if (!back) return {};
  return std::vector<uint32_t>(back, back + size_t(w) * size_t(h));
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_clock_use_fake(1);
    win_init();
    win_test_seconds = 0;
    win_reference = 0;
    file_init();
    bmp_init();
    emu_main_init();
    host_select_backend(1);
  }
  void TearDown() override {
    win_shutdown();
    if (bmp_screen) bmp_destroy(bmp_screen);
    host_clock_use_fake(0);
    host_select_backend(1);
  }
};

TEST_F(WindowTest, HeadlessRendersTheBackBuffer) {
  std::vector<uint32_t> px = present_test_picture();
  ASSERT_EQ(px.size(), 960u * 720u);
  auto at = [&](int x, int y) { return px[size_t(y) * 960 + size_t(x)]; };
  EXPECT_EQ(at(0, 0), 0u);          // black band above (the picture is at y 24)
  EXPECT_EQ(at(0, 23), 0u);
  EXPECT_EQ(at(0, 24), 0xFF0000u);  // pixel (0,0): colour 1, 63 -> 255
  EXPECT_EQ(at(479, 24 + 335), 0xFF0000u);  // last pixel of the rectangle, x3 scale
  EXPECT_EQ(at(480, 24), 0u);
  EXPECT_EQ(at(959, 695), 0u);
  EXPECT_EQ(at(0, 696), 0u);        // black band below
  // The text's pixels have colour 2 (0, 31, 1 -> 0, 125, 4), each a 3 x 3 block.
  int text = 0;
  for (uint32_t p : px) text += p == 0x007D04u;
  int ink = 0;
  for (int y = 150; y < 158; ++y)
    for (int x = 200; x < 264; ++x) ink += bmp_screen->rows[y][x] == 2;
  EXPECT_EQ(text, ink * 9);
  uint32_t shown = host_present_count;
  win_present(0);  // unchanged: nothing to compose or show
  EXPECT_EQ(host_present_count, shown);
  bmp_putpixel(bmp_screen, 319, 223, 1);
  win_present(0);
  EXPECT_EQ(host_present_count, shown + 1);
  int32_t w, h;
  EXPECT_EQ(host_backbuffer(&w, &h)[size_t(695) * 960 + 959], 0xFF0000u);
}

TEST_F(WindowTest, ResizeRecomposesAtTheNewSize) {
  present_test_picture();
  host_headless_resize(1000, 720);
  win_pump_messages();
  int32_t w = 0, h = 0;
  uint32_t* back = host_backbuffer(&w, &h);
  ASSERT_EQ(w, 1000);
  EXPECT_EQ(back[size_t(9) * 1000], 0u);            // band of 10 rows
  EXPECT_EQ(back[size_t(10) * 1000], 0xFF0000u);
}

TEST_F(WindowTest, EventsDriveKeysAndQuit) {
  present_test_picture();
  HostEvent key{};
  key.type = HOST_EVENT_KEY;
  key.code = 30;
  key.down = 1;
  key.ch = 'a';
  host_push_event(key);
  win_pump_messages();
  EXPECT_EQ(inp_key_state[30], 1);
  EXPECT_EQ(inp_last_key, 30 * 256 + 'a');
  EXPECT_EQ(inp_keypressed(), 1);
  EXPECT_EQ(inp_readkey(), 30 * 256 + 'a');
  EXPECT_EQ(inp_last_key, 0);
  key.down = 0;
  host_push_event(key);
  HostEvent focus{};
  focus.type = HOST_EVENT_FOCUS_LOST;
  key.code = 72;
  key.down = 1;
  host_push_event(key);
  host_push_event(focus);
  win_pump_messages();
  EXPECT_EQ(inp_key_state[30], 0);
  EXPECT_EQ(inp_key_state[72], 0);  // cleared with the focus
  HostEvent quit{};
  quit.type = HOST_EVENT_QUIT;
  host_push_event(quit);
  win_frame_due();
  EXPECT_EQ(emu_quit, 1);
  EXPECT_EQ(inp_key_state[1], 1);
  EXPECT_EQ(inp_last_key, 256);
  EXPECT_TRUE(win_window_open);  // stays open until the shutdown
}

class WindowIniTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    host_clock_use_fake(1);
    win_init();
    file_init();
    bmp_init();
    host_select_backend(1);
  }
  void TearDown() override {
    win_shutdown();
    if (bmp_screen) bmp_destroy(bmp_screen);
    host_clock_use_fake(0);
    ScratchDir::TearDown();
  }
};

TEST_F(WindowIniTest, FullScreenSettingIsReadAndWrittenBack) {
  write("VELDRANE.INI", "[window]\nfullscreen=1\nlastgcs=x\n");
  file_ini_set_path(path("VELDRANE.INI").c_str());
  win_set_gfx_mode(1, 320, 224, 0, 0);
  EXPECT_EQ(win_fullscreen, 1);
  // Alt+Enter leaves full screen.
  HostEvent alt{};
  alt.type = HOST_EVENT_KEY;
  alt.code = 56;
  alt.down = 1;
  HostEvent enter = alt;
  enter.code = 28;
  enter.ch = 13;
  enter.alt = 1;
  host_push_event(alt);
  host_push_event(enter);
  win_pump_messages();
  EXPECT_EQ(win_fullscreen, 0);
  file_ini_flush();
  EXPECT_EQ(read("VELDRANE.INI"), "[window]\nfullscreen=0\nlastgcs=x\n");
  win_toggle_fullscreen();
  win_shutdown();
  file_ini_flush();
  EXPECT_EQ(read("VELDRANE.INI"), "[window]\nfullscreen=1\nlastgcs=x\n");
  EXPECT_FALSE(win_window_open);
  win_shutdown();  // a second shutdown releases nothing
}

TEST_F(WindowTest, ModeZeroChangesNothing) {
  EXPECT_EQ(win_set_gfx_mode(0, 320, 224, 0, 0), 0);
  EXPECT_EQ(bmp_screen, nullptr);
  EXPECT_FALSE(win_window_open);
}

TEST_F(WindowTest, SdlWindowShowsTheSameBackBuffer) {
  std::vector<uint32_t> headless = present_test_picture();
  win_shutdown();
  bmp_destroy(bmp_screen);
  bmp_init();

  XvfbDisplay x;
  if (!x.start(false)) GTEST_SKIP() << "no X server could be started (Xvfb missing?)";
  host_select_backend(0);
  ASSERT_EQ(host_backend, HOST_BACKEND_SDL);
  win_headless = 1;  // keep the window hidden
  std::vector<uint32_t> sdl = present_test_picture();
  EXPECT_TRUE(host_window_is_open());
  EXPECT_GE(host_present_count, 1u);
  EXPECT_EQ(sdl, headless);
  // SDL's own events come through the translation: right Ctrl is 120, a wheel notch
  // down is -120 units, the close button asks to quit.
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_RCTRL;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = -1;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  win_pump_messages();
  EXPECT_EQ(inp_key_state[120], 1);
  EXPECT_EQ(inp_mouse_wheel(), -1);
  EXPECT_EQ(emu_quit, 1);
  // The SDL controller services start; with no device the poll reports absence only.
  EXPECT_EQ(inp_install_joystick(0), -1);
  EXPECT_EQ(inp_joy_update(), -1);
  win_shutdown();
  EXPECT_FALSE(host_window_is_open());
}

// A touch screen through SDL: the first finger's touches become absolute reports
// across the desktop, other fingers are ignored, and a touch whose place is not a
// number becomes an unreadable report.
TEST_F(WindowTest, SdlTouchesAreAbsoluteReports) {
  XvfbDisplay x;
  if (!x.start(false)) GTEST_SKIP() << "no X server could be started (Xvfb missing?)";
  host_select_backend(0);
  win_headless = 1;
  ASSERT_EQ(win_set_gfx_mode(1, 320, 224, 0, 0), 0);
  int32_t dw = 0, dh = 0, cw = 0, ch = 0;
  ASSERT_EQ(host_screen_size(1, &dw, &dh), 1);
  EXPECT_EQ(dw, 1280);  // the X server's screen
  EXPECT_EQ(dh, 1024);
  host_backbuffer(&cw, &ch);
  auto finger = [](uint32_t type, int64_t id, float fx, float fy) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = fx;
    e.tfinger.y = fy;
    SDL_PushEvent(&e);
  };
  finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
  finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f);  // a second finger
  finger(SDL_FINGERMOTION, 7, 0.75f, 0.5f);
  finger(SDL_FINGERMOTION, 7, NAN, 0.5f);
  finger(SDL_FINGERUP, 7, 0.75f, 0.5f);
  std::vector<HostEvent> got;
  HostEvent ev;
  while (host_poll_event(&ev))
    if (ev.type == HOST_EVENT_MOUSE_ABSOLUTE || ev.type == HOST_EVENT_MOUSE_BAD_REPORT) got.push_back(ev);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].type, HOST_EVENT_MOUSE_ABSOLUTE);
  EXPECT_EQ(got[0].code, HOST_POINTER_DESKTOP);
  EXPECT_EQ(got[1].type, HOST_EVENT_MOUSE_ABSOLUTE);
  // A quarter of the window's width further right, in desktop pixels.
  int32_t moved = int32_t(int64_t(got[1].x) * dw / 65535) - int32_t(int64_t(got[0].x) * dw / 65535);
  EXPECT_NEAR(moved, cw / 4, 1);
  EXPECT_EQ(got[1].y, got[0].y);
  EXPECT_EQ(got[2].type, HOST_EVENT_MOUSE_BAD_REPORT);
  EXPECT_EQ(got[2].code, HOST_REPORT_BAD_POSITION);
  EXPECT_EQ(got[2].dy, int32_t(sizeof(SDL_TouchFingerEvent)));
  win_shutdown();
}

// Where the system refuses relative mouse mode (some remote desktop sessions), the
// grab confines the pointer to the window instead, and SDL's pointer motions become
// absolute reports of the pointer's place on the desktop: the machine gets their
// differences as motion. Releasing gives the pointer back.
TEST_F(WindowTest, GrabWithRelativeModeRefusedMovesByTheDesktopPlace) {
  XvfbDisplay x;
  if (!x.start(false)) GTEST_SKIP() << "no X server could be started (Xvfb missing?)";
  host_select_backend(0);
  win_headless = 0;  // a shown window, which can hold the grab
  ASSERT_EQ(win_set_gfx_mode(1, 320, 224, 0, 0), 0);
  SDL_Window* window = SDL_GetWindowFromID(1);
  ASSERT_NE(window, nullptr);
  host_refuse_relative_mode(1);
  inp_mouse_init();
  inp_game_mouse = 1;
  HostEvent click{};
  click.type = HOST_EVENT_MOUSE_BUTTON;
  click.code = 1;
  click.down = 1;
  host_push_event(click);  // a click into the window asks for the capture
  click.down = 0;
  host_push_event(click);
  win_pump_messages();
  ASSERT_EQ(inp_mouse_is_captured(), 1);
  EXPECT_EQ(host_mouse_grabbed(), 1);
  EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
  EXPECT_EQ(SDL_GetWindowGrab(window), SDL_TRUE);
  auto motion = [](int32_t mx, int32_t my) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = mx;
    e.motion.y = my;  // xrel, yrel 0: only the place tells the way
    SDL_PushEvent(&e);
  };
  int32_t dx = 0, dy = 0, b = 0;
  motion(100, 100);  // from wherever the pointer was
  win_pump_messages();
  inp_mouse_poll(&dx, &dy, &b);
  motion(300, 150);
  win_pump_messages();
  inp_mouse_poll(&dx, &dy, &b);
  EXPECT_NEAR(dx, 200, 1);  // the Xvfb desktop is 1280 x 1024 pixels, as the window's
  EXPECT_NEAR(dy, 50, 1);
  inp_mouse_capture(0);
  EXPECT_EQ(host_mouse_grabbed(), 0);
  EXPECT_EQ(SDL_GetWindowGrab(window), SDL_FALSE);
  win_shutdown();
}

TEST_F(WindowTest, ScreenshotOfTheSdlWindowMatchesTheHeadlessPicture) {
  std::vector<uint32_t> headless = present_test_picture();
  ASSERT_EQ(headless.size(), 960u * 720u);
  // The test card is centred with black bands above and below.
  for (int x = 0; x < 960; ++x) {
    ASSERT_EQ(headless[size_t(x)], 0u);
    ASSERT_EQ(headless[size_t(719) * 960 + size_t(x)], 0u);
  }
  win_shutdown();
  bmp_destroy(bmp_screen);
  bmp_init();
  if (std::system("import -version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ImageMagick's import is not installed: no screenshot can be taken";
  XvfbDisplay x;
  if (!x.start(true)) GTEST_SKIP() << "no X server could be started (Xvfb missing?)";
  host_select_backend(0);
  win_headless = 0;  // a window that is shown
  std::vector<uint32_t> sdl = present_test_picture();
  bool found = false;
  for (int attempt = 0; attempt < 5 && !found; ++attempt) {
    win_pump_messages();
    win_present(1);
    std::vector<uint32_t> shot = x_screenshot(x.server.display, 1280, 1024);
    ASSERT_FALSE(shot.empty()) << "the screenshot could not be read";
    found = find_in_screen(shot, 1280, 1024, headless, 960, 720);
  }
  EXPECT_TRUE(found) << "the window on the screen differs from the headless picture";
  win_shutdown();
}

TEST(Process, ExecutableFolder) {
  std::string exe = host_exe_path();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "test_platform");
  EXPECT_EQ(host_exe_dir(), exe.substr(0, exe.rfind('/')));
}

TEST(Process, RestartKeepsTheOptionsButNotTheGameName) {
  char a0[] = "./veldrane", a1[] = "pdrift", a2[] = "-r", a3[] = "8000", a4[] = "-frame";
  char* argv[] = {a0, a1, a2, a3, a4, nullptr};
  win_set_start_args(5, argv);
  EXPECT_EQ(win_restart_args(),
            (std::vector<std::string>{"./veldrane", "select", "-r", "8000", "-frame", "-notitle"}));
  char b1[] = "-notitle", b2[] = "-int";
  char* opts[] = {a0, b1, b2, a3, nullptr};
  win_set_start_args(4, opts);  // an option first is kept, -notitle not doubled
  EXPECT_EQ(win_restart_args(),
            (std::vector<std::string>{"./veldrane", "select", "-notitle", "-int", "8000"}));
  char s1[] = "SELECT";
  char* sel[] = {a0, s1, nullptr};
  win_set_start_args(2, sel);
  EXPECT_EQ(win_restart_args(), (std::vector<std::string>{"./veldrane", "select", "-notitle"}));
}

// A write through a null pointer that the undefined-behaviour sanitizer lets happen, so
// the crash handler, not the sanitizer, meets the fault.
__attribute__((noinline, no_sanitize("undefined"))) void write_through_null() {
  volatile int* volatile p = nullptr;
  *p = 1;
}

TEST(ProcessDeathTest, CrashReportLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        host_install_crash_handler();
        write_through_null();
      },
      ::testing::KilledBySignal(SIGSEGV),
      "EXCEPTION c0000005 at 0x[0-9a-f]+ base=0x[0-9a-f]+ write=1 address=0000000000000000 "
      "RAX=[0-9a-f]+ RBX=[0-9a-f]+ RCX=[0-9a-f]+ RDX=[0-9a-f]+ RSI=[0-9a-f]+ RDI=[0-9a-f]+ "
      "RBP=[0-9a-f]+ RSP=[0-9a-f]+\nSTACK 0 [0-9a-f]+\n(.|\n)*STACK 15 ");
}

}  // namespace

// What the system's desktop libraries keep until the process ends is not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\nleak:libXi.so\nleak:libxkbcommon.so\n"
         "leak:libXcursor.so\nleak:libXrandr.so\nleak:libXext.so\nleak:libudev.so\n"
         "leak:libXinerama.so\nleak:libwayland\nleak:libdecor\nleak:libGLX_mesa.so\n"
         "leak:swrast_dri.so\n";
}
