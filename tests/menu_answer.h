// For tests of the frame loop and the hotkeys that open an in-game dialogue: the
// dialogue runs for real, so it gets what the program's folder gives it (the logo
// picture the build draws, in a scratch current folder), a headless display, and a
// scripted answer (event-script lines, times in milliseconds from now). Everything
// is put back when the answer goes out of scope.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "frontend/frontend.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_window.h"
#include "platform/platform.h"
#include "platform/ui_events.h"

class MenuAnswer {
 public:
  explicit MenuAnswer(const std::string& script) {
    old_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/vld_menu_XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::filesystem::copy_file(std::string(VLD_TEST_BINARY_DIR) + "/../vdlogo.pcx", dir_ / "vdlogo.pcx");
    std::filesystem::current_path(dir_);
    host_select_backend(1);
    inp_script_init();
    inp_script_start_tick = host_ticks_ms();
    FILE* f = fmemopen(const_cast<char*>(script.data()), script.size(), "r");
    inp_script_load(f);
    fclose(f);
  }
  ~MenuAnswer() {
    inp_script_init();
    frontend_init();
    win_shutdown();
    if (bmp_screen) bmp_destroy(bmp_screen);
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path old_, dir_;
};
