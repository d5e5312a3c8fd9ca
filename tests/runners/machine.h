// A small System 16-type machine for the runner tests: one 64 KB code bank at bank 0
// (host-order words, fetch and image reads), plain 64 KB banks for work RAM (0xFF),
// I/O (0xC4), tile map (0x40), palette (0x84), text (0x41) and sprites (0x44), the
// define values that name them, and every module the runners touch in its start
// state. Program exits become a thrown MachineExit.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "boards68k/board16.h"
#include "boards68k/fd1094.h"
#include "boards8/boards8.h"
#include "core/emu_main.h"
#include "core/emu_seams.h"
#include "core/exit.h"
#include "core/frame_runner.h"
#include "core/gcs/gcs.h"
#include "core/hotkeys.h"
#include "core/input/input_analog.h"
#include "core/input/input_map.h"
#include "core/input/movie.h"
#include "core/rom/rom_memory.h"
#include "core/config/settings.h"
#include "cpu68k/m68k.h"
#include "platform/host/host_clock.h"
#include "platform/platform.h"
#include "sound/sound_seam.h"
#include "video/video.h"
#include "module_reset.h"
#include "small_machine.h"

struct MachineExit {
    int code;
};

class Machine : public ::testing::Test, protected SmallMachine {
protected:
    std::filesystem::path dir;  // a fresh folder for the files a test writes

    void SetUp() override {
        emu_exit_hook = [](int c) { throw MachineExit{c}; };
        reset_machine_modules();
        movie_init();

        build_map(0xFF);

        dir = std::filesystem::temp_directory_path() /
              ("vld_runners_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string d = dir.string() + "/";
        for (char* f : {PathSettings.save_folder, PathSettings.ram_folder, PathSettings.pcx_folder,
                        PathSettings.movie_folder})
            std::snprintf(f, 80, "%s", d.c_str());
    }
    void TearDown() override {
        movie_shutdown();
        emu_exit_hook = nullptr;
        std::memset(inp_key_state, 0, sizeof inp_key_state);
        host_clock_use_fake(0);
        m68k_memory_init();
        m68k_code_base = nullptr;
        std::filesystem::remove_all(dir);
    }

    // n CPUs sharing the code bank, each with its own stack, all at pc, supervisor,
    // mask 0; the live context is CPU 0's.
    void use_cpus(int32_t n, uint32_t pc) {
        board16_cpu_count = n;
        board16_current_cpu = 0;
        for (int32_t i = 0; i < n; i++) {
            CpuSlot& s = board16_cpu_slots[i];
            s = CpuSlot{};
            s.code = code.data();
            s.code_banks = 1;
            s.regs[15] = 0xFF8000 - 0x1000 * static_cast<uint32_t>(i);
            s.pc = pc;
            s.status = static_cast<uint32_t>(M68K_STATUS_S) << 24;
        }
        std::memset(&m68k_ctx, 0, sizeof m68k_ctx);
        m68k_ctx.a[7] = 0xFF8000;
        m68k_ctx.pc = pc;
        m68k_ctx.status = M68K_STATUS_S;
    }
    // Code image: host-order words.
    void code_word(uint32_t a, uint16_t w) { std::memcpy(code.data() + a, &w, 2); }
    void code_long(uint32_t a, uint32_t v) {
        code_word(a, static_cast<uint16_t>(v >> 16));
        code_word(a + 2, static_cast<uint16_t>(v));
    }
    void program(uint32_t a, std::initializer_list<uint16_t> words) {
        for (uint16_t w : words) code_word(a, w), a += 2;
    }
    // Work RAM in 68000 byte order.
    uint16_t work_word(uint32_t off) const { return static_cast<uint16_t>(work[off] << 8 | work[off + 1]); }
    std::string path(const char* name) const { return (dir / name).string(); }
};
