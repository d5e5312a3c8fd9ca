// The SDL2 window shows the selector as the headless back end composes it: the same
// run of the selector on both back ends, the SDL one under an X server of our own,
// and a screenshot of that server that must contain the headless picture.
#include "frontend_fixture.h"

#include <SDL.h>

#include "platform/host/host_window.h"
#include "xvfb_screen.h"

namespace {

class SelectorWindow : public FrontendTest {
 protected:
  // The selector over the scripts of gcs/: Enter opens System 16A, then a quit; the
  // picture stays on the display afterwards.
  void run_selector() {
    std::snprintf(PathSettings.gcs_folder, sizeof PathSettings.gcs_folder, "gcs/");
    events(key_tap(20, 28) + "200 Q\n");
    char dst[80] = {};
    EXPECT_EQ(sel_run(dst), 0);
    emu_quit = 0;
  }
  // What the window's 960 x 720 back buffer shows once presented in full.
  static std::vector<uint32_t> back_buffer() {
    win_present(1);
    int32_t w = 0, h = 0;
    uint32_t* back = host_backbuffer(&w, &h);
    if (!back || w != 960 || h != 720) return {};
    return std::vector<uint32_t>(back, back + size_t(w) * size_t(h));
  }
  // The menu of build_menu(items) in a shown SDL window on the X server x, started
  // first; false when no server could be started.
  static bool sdl_menu(XvfbDisplay& x, int items) {
    if (!x.start(true)) return false;
    host_select_backend(0);
    EXPECT_EQ(host_backend, HOST_BACKEND_SDL);
    win_headless = 0;
    menu_set_mode();
    menu_load_logo();
    build_menu(items);
    return true;
  }
  static void close_display() {
    frontend_init();
    win_shutdown();
    if (bmp_screen) bmp_destroy(bmp_screen);
    bmp_init();
  }
};

}  // namespace

TEST_F(SelectorWindow, ScreenshotOfTheSdlWindowEqualsTheHeadlessFrame) {
  std::filesystem::create_directory(path("gcs"));
  write("gcs/a.gcs", "!REM First_Title\n.game Alpha\n.system 1\n.end\n");
  write("gcs/b.gcs", ".game Beta\n.system 1\n.end\n");
  write("gcs/c.gcs", ".game Gamma\n.system 14\n.end\n");
  run_selector();
  std::vector<uint32_t> headless = back_buffer();
  ASSERT_EQ(headless.size(), 960u * 720u);
  close_display();

  if (std::system("import -version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ImageMagick's import is not installed: no screenshot can be taken";
  XvfbDisplay x;
  if (!x.start(true)) GTEST_SKIP() << "no X server could be started (Xvfb missing?)";
  host_select_backend(0);
  ASSERT_EQ(host_backend, HOST_BACKEND_SDL);
  win_headless = 0;  // a window that is shown
  run_selector();
  bool found = false;
  for (int attempt = 0; attempt < 5 && !found; ++attempt) {
    win_pump_messages();
    std::vector<uint32_t> sdl = back_buffer();
    EXPECT_EQ(sdl, headless);
    std::vector<uint32_t> shot = x_screenshot(x.server.display, 1280, 1024);
    ASSERT_FALSE(shot.empty()) << "the screenshot could not be read";
    found = find_in_screen(shot, 1280, 1024, headless, 960, 720);
  }
  EXPECT_TRUE(found) << "the selector in the SDL window differs from the headless frame";
  close_display();
}

// The menus' own arrow in the real window: the X pointer is moved over the window
// (as a user's mouse would), the menu polls it through SDL, and the screenshot of the
// X server holds the presented picture with the arrow in it, where the pointer is.
// Moved out of the window, the pointer has no position and the screen shows the menu
// without the arrow.
TEST_F(SelectorWindow, MenuArrowIsInTheScreenshotWhereTheXPointerIs) {
  if (std::system("import -version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ImageMagick's import is not installed: no screenshot can be taken";
  XvfbDisplay x;
  if (!sdl_menu(x, 2)) GTEST_SKIP() << "no X server could be started (Xvfb missing?)";
  // Where the window's picture lies on the X screen.
  int32_t ox = -1, oy = -1;
  for (int attempt = 0; attempt < 5 && ox < 0; ++attempt) {
    win_pump_messages();
    std::vector<uint32_t> plain = back_buffer();
    ASSERT_EQ(plain.size(), 960u * 720u);
    find_in_screen(x_screenshot(x.server.display, 1280, 1024), 1280, 1024, plain, 960, 720, &ox, &oy);
  }
  ASSERT_GE(ox, 0) << "the menu is not on the X screen";
  // The pointer over display point (300, 200): window point (450, 300).
  SDL_WarpMouseGlobal(ox + 450, oy + 300);
  bool found = false;
  for (int attempt = 0; attempt < 50 && !found; ++attempt) {
    menu_poll_pointer();
    if (menu_pointer.x != 300 || menu_pointer.y != 200) continue;
    int32_t w = 0, h = 0;
    const uint32_t* back = host_backbuffer(&w, &h);
    ASSERT_NE(back, nullptr);
    std::vector<uint32_t> shown_now(back, back + size_t(w) * size_t(h));
    EXPECT_EQ(shown_now[size_t(308) * 960 + 451], 0u);  // the arrow's black edge, row 5
    std::vector<uint32_t> shot = x_screenshot(x.server.display, 1280, 1024);
    ASSERT_FALSE(shot.empty());
    int32_t sx = -1, sy = -1;
    found = find_in_screen(shot, 1280, 1024, shown_now, 960, 720, &sx, &sy) && sx == ox && sy == oy;
  }
  EXPECT_EQ(menu_pointer.x, 300);
  EXPECT_EQ(menu_pointer.y, 200);
  EXPECT_TRUE(found) << "the presented menu with its arrow is not what the X screen shows";
  // Out of the window (the window does not reach the screen's bottom-right corner).
  ASSERT_TRUE(ox + 960 < 1270 || oy + 720 < 1015);
  SDL_WarpMouseGlobal(1270, 1015);
  for (int attempt = 0; attempt < 50 && menu_pointer.x >= 0; ++attempt) menu_poll_pointer();
  EXPECT_EQ(menu_pointer.x, -1);
  EXPECT_EQ(menu_pointer.y, -1);
  std::vector<uint32_t> plain = back_buffer();
  std::vector<uint32_t> shot = x_screenshot(x.server.display, 1280, 1024);
  int32_t sx = -1, sy = -1;
  EXPECT_TRUE(find_in_screen(shot, 1280, 1024, plain, 960, 720, &sx, &sy) && sx == ox && sy == oy);
  EXPECT_NE(plain[size_t(308) * 960 + 451], 0u) << "the arrow stayed after the pointer left";
  close_display();
}

// A click of the X pointer with no hold time (xdotool's press and release back to
// back, as remote desktops, touch pads and automation tools send them) chooses the
// item under it. The click is sent once the loop shows its first selection (its
// start drops the presses made before it), so both halves reach one poll.
static std::string quick_click_command;
static void click_once_the_loop_runs() {
  const MenuTable& m = menu_table;
  int32_t x = (620 - m.key_width - m.label_width) / 2 + m.key_width + 25;
  if (quick_click_command.empty() || bmp_screen->rows[m.top + m.pitch + 2][x] != 48) return;
  EXPECT_EQ(std::system(quick_click_command.c_str()), 0);
  quick_click_command.clear();
}

TEST_F(SelectorWindow, QuickXClickChoosesTheItem) {
  if (std::system("xdotool --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "xdotool is not installed: no X click can be sent";
  XvfbDisplay x;
  if (!sdl_menu(x, 3)) GTEST_SKIP() << "no X server could be started (Xvfb missing?)";
  win_pump_messages();
  int32_t wx = 0, wy = 0;
  SDL_GetWindowPosition(SDL_GetWindowFromID(1), &wx, &wy);
  // Item 2 at display (320, top + 2 pitch): 1.5 times that in the window.
  int32_t y2 = menu_table.top + 2 * menu_table.pitch;
  std::string at = "DISPLAY=" + x.server.display + " xdotool mousemove " + std::to_string(wx + 480) + " " +
                   std::to_string(wy + y2 * 3 / 2);
  ASSERT_EQ(std::system((at + " > /dev/null 2>&1").c_str()), 0);
  quick_click_command = at + " mousedown 1 mouseup 1 > /dev/null 2>&1";
  host_show_hook = click_once_the_loop_runs;
  events(key_tap(500, 28));  // Enter takes item 1 if the click was lost
  EXPECT_EQ(menu_loop(), 101);
  EXPECT_TRUE(quick_click_command.empty()) << "the click was never sent";
  host_show_hook = nullptr;
  close_display();
}
