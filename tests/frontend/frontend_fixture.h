// Shared set-up of the front-end tests: a scratch folder that is the current folder
// (holding the logo picture unless a test removes it), the fake clock (every 1 ms
// poll of a front-end loop moves it, so scripted events arrive on time and nothing
// waits on the wall clock), the headless back end, program exits turned into a
// thrown FrontendExit, and helpers to script input and look at the display.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/config/settings.h"
#include "core/emu_main.h"
#include "core/exit.h"
#include "core/frame_runner.h"
#include "frontend/frontend.h"
#include "module_reset.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_window.h"
#include "platform/platform.h"
#include "platform/platform_fixture.h"
#include "platform/ui_events.h"

// A key pressed at ms and released 5 ms later, as event-script lines.
inline std::string key_tap(uint32_t ms, int code) {
  return std::to_string(ms) + " K " + std::to_string(code) + " 1\n" + std::to_string(ms + 5) + " K " +
         std::to_string(code) + " 0\n";
}

struct FrontendExit {
  int code;
};

class FrontendTest : public ScratchDir {
 protected:
  char old_cwd[4096] = {};

  void SetUp() override {
    ScratchDir::SetUp();
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    for (const char* v : {"VLD_UI_LOG", "VLD_SKIP_INFO", "VLD_FRAME_EVENTS", "VLD_REFERENCE",
                          "VLD_TEST_SECONDS", "VLD_PAD_TEST"})
      unsetenv(v);
    reset_machine_modules();
    host_fake_set_ns(1000000000ull);
    file_init();
    bmp_init();
    frontend_init();
    inp_script_init();
    inp_script_start_tick = host_ticks_ms();
    host_select_backend(1);
    emu_exit_init();
    emu_exit_hook = [](int c) { throw FrontendExit{c}; };
    std::filesystem::copy_file(VLD_LOGO_PCX, path("vdlogo.pcx"));
  }
  void TearDown() override {
    frontend_init();
    win_shutdown();
    if (bmp_screen) bmp_destroy(bmp_screen);
    bmp_screen = nullptr;
    inp_script_init();
    emu_exit_hook = nullptr;
    host_clock_use_fake(0);
    ASSERT_EQ(chdir(old_cwd), 0);
    ScratchDir::TearDown();
  }

  // Scripted events, times in milliseconds from now; what is left of the previous
  // script (its key and button releases) is performed first.
  void events(const std::string& text) {
    while (inp_script_pos < inp_script_count) inp_script_perform(inp_script_events[inp_script_pos++]);
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ASSERT_NE(f, nullptr);
    inp_script_init();
    inp_script_start_tick = host_ticks_ms();
    inp_script_load(f);
    fclose(f);
  }
  // A host pointer event arriving ms from now, as the window would send it, at point
  // (x, y) of the 640 x 480 display (drawn 1.5 times as large in the 960 x 720
  // window): a motion, or a press (down 1) or release of button bit.
  static void pointer_at(uint32_t ms, int x, int y, int bit = 0, int down = 0) {
    HostEvent e{};
    e.type = bit ? HOST_EVENT_MOUSE_BUTTON : HOST_EVENT_MOUSE_MOTION;
    e.code = bit;
    e.down = down;
    e.x = x * 3 / 2 + 1;
    e.y = y * 3 / 2 + 1;
    host_push_event_at(host_ticks_ms() + ms, e);
  }
  // The presented picture (the window's back buffer) at display point (x, y).
  static uint32_t shown(int x, int y) {
    int32_t w = 0, h = 0;
    const uint32_t* back = host_backbuffer(&w, &h);
    int cx = x * 3 / 2 + 1, cy = y * 3 / 2 + 1;
    return back && cx < w && cy < h ? back[size_t(cy) * size_t(w) + size_t(cx)] : 0xDEADu;
  }
  // A key pressed at ms and released 5 ms later, as script lines.
  static std::string tap(uint32_t ms, int code) { return key_tap(ms, code); }
  // A menu of n items on the menu background: the title and n - 1 choices "ITEM 1",
  // "ITEM 2", ... with codes 100, 101, ...
  static void build_menu(int n) {
    menu_draw_title();
    menu_clear();
    menu_add_item("", "TITLE", 0);
    for (int i = 1; i < n; ++i) menu_add_item("K", ("ITEM " + std::to_string(i)).c_str(), 99 + i);
    menu_layout();
  }
  static uint8_t px(const Bitmap* b, int x, int y) { return b->rows[y][x]; }
  // Pixels of colour c inside the rectangle (inclusive).
  static int count(const Bitmap* b, int x1, int y1, int x2, int y2, int c) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += b->rows[y][x] == c;
    return n;
  }
  static bool same(const Bitmap* a, const Bitmap* b) {
    if (a->width != b->width || a->height != b->height) return false;
    for (int y = 0; y < a->height; ++y)
      if (memcmp(a->rows[y], b->rows[y], size_t(a->width))) return false;
    return true;
  }
  std::string log_text() const { return read("ui.log"); }
  void use_log() { setenv("VLD_UI_LOG", path("ui.log").c_str(), 1); }
};
