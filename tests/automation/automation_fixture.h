// Shared set-up of the automation tests: a scratch folder that is also the current
// folder (the dumps and captures are written there), the fake clock, the headless
// back end with a 320 x 224 screen, and helpers to read what was written.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/config/settings.h"
#include "core/emu_main.h"
#include "cpu68k/m68k.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_window.h"
#include "platform/platform.h"
#include "platform/splash.h"
#include "platform/platform_fixture.h"
#include "platform/ui_events.h"

class AutomationTest : public ScratchDir {
 protected:
  static constexpr uint64_t MS = 1000000;
  char old_cwd[4096] = {};

  void SetUp() override {
    ScratchDir::SetUp();
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    for (const char* v : {"VLD_MOUSE_TRACE", "VLD_PAD_TEST", "VLD_FRAME_EVENTS", "VLD_PROFILE",
                          "VLD_FRAME_TRACE", "VLD_UI_LOG", "VLD_REFERENCE"})
      unsetenv(v);
    host_clock_use_fake(1);
    host_fake_set_ns(1000 * MS);
    win_init();
    win_test_seconds = 0;
    file_init();
    bmp_init();
    emu_main_init();
    settings_init();
    win_splash_init();
    inp_script_init();
    inp_script_start_tick = host_ticks_ms();
    host_select_backend(1);
    ASSERT_EQ(win_set_gfx_mode(1, 320, 224, 0, 0), 0);
    for (uint32_t b = 0; b < 256; ++b) saved_banks[b] = m68k_bank_ptr[b];
  }
  void TearDown() override {
    for (uint32_t b = 0; b < 256; ++b) m68k_bank_ptr[b] = saved_banks[b];
    win_shutdown();
    if (bmp_screen) bmp_destroy(bmp_screen);
    bmp_screen = nullptr;
    win_splash_init();
    inp_script_init();
    win_init();  // closes a mouse trace
    host_clock_use_fake(0);
    ASSERT_EQ(chdir(old_cwd), 0);
    ScratchDir::TearDown();
  }

  // Loads a script given as text.
  void load(const std::string& text) {
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ASSERT_NE(f, nullptr);
    inp_script_load(f);
    fclose(f);
  }
  // Moves the fake clock to ms after start-up and pumps once.
  void at_ms(uint32_t ms) {
    host_fake_set_ns(1000 * MS + uint64_t(ms) * MS);
    win_pump_messages();
  }
  static bool exists(const std::string& name) { return access(name.c_str(), F_OK) == 0; }

 private:
  uint8_t* saved_banks[256] = {};
};
