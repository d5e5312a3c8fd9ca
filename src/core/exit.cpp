#include "core/exit.h"

#include "platform/files.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

void (*emu_exit_hook)(int code) = nullptr;

namespace {
struct ExitEntry {
    EmuExitHandler fn;
    bool done;  // already run (by the restart path or an earlier exit)
};
std::vector<ExitEntry> exit_list;
}  // namespace

void emu_register_exit_handler(EmuExitHandler fn) {
    for (const ExitEntry& e : exit_list)
        if (e.fn == fn) return;
    exit_list.push_back({fn, false});
}

void emu_run_exit_handlers() {
    // Index loop: a handler may register another one, which then runs too.
    for (size_t i = 0; i < exit_list.size(); i++) {
        if (exit_list[i].done) continue;
        exit_list[i].done = true;
        exit_list[i].fn();
    }
}

void emu_exit_init() { exit_list.clear(); }

void emu_exit(int code) {
    emu_run_exit_handlers();
    file_ini_flush();  // the settings are written back once, at the end
    std::fflush(stdout);
    std::fflush(stderr);
    if (emu_exit_hook) emu_exit_hook(code);
    std::exit(code);
}
