// The SDL2 window shows the selector as the headless back end composes it: the same
// run of the selector on both back ends, the SDL one under an X server of our own,
// and a screenshot of that server that must contain the headless picture.
#include "frontend_fixture.h"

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
