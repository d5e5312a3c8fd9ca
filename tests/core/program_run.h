// Whole runs of the program inside the test process: a fresh program folder with
// its GCS and ROMS neighbours, emu_main started headless on the host's fake clock
// as a timed test run, so a run of one second is exactly its sixty frames and no
// test waits on the wall clock. Program exits become a thrown ProgramExit.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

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
#include "core/rom/rom.h"
#include "core/rom/rom_memory.h"
#include "core/config/settings.h"
#include "cpu68k/m68k.h"
#include "frontend/frontend.h"
#include "platform/host/host_clock.h"
#include "platform/platform.h"
#include "sound/sound_seam.h"
#include "video/video.h"
#include "module_reset.h"

struct ProgramExit {
    int code;
};

class ProgramRun : public ::testing::Test {
protected:
    std::filesystem::path root, old_dir;

    void SetUp() override {
        old_dir = std::filesystem::current_path();
        root = std::filesystem::temp_directory_path() /
               ("vld_run_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        for (const char* d : {"bin/datas", "bin/saves", "GCS", "ROMS"})
            std::filesystem::create_directories(root / d);
        std::filesystem::current_path(root / "bin");
        ::setenv("VLD_HEADLESS", "1", 1);
        ::setenv("VLD_TEST_SECONDS", "1", 1);
        ::setenv("VLD_SKIP_INFO", "1", 1);  // no player to answer the information page
        reset_modules();
    }
    void TearDown() override {
        emu_run_exit_handlers();
        reset_modules();  // the next test in this process finds no trace of the run
        emu_exit_hook = nullptr;
        host_clock_use_fake(0);
        ::unsetenv("VLD_HEADLESS");
        ::unsetenv("VLD_TEST_SECONDS");
        ::unsetenv("VLD_SKIP_INFO");
        std::filesystem::current_path(old_dir);
        std::filesystem::remove_all(root);
    }

    // Every module the start-up touches back in its start state, as in a new process.
    static void reset_modules() {
        emu_exit_init();
        emu_exit_hook = [](int c) { throw ProgramExit{c}; };
        reset_machine_modules();
        rom_init();
        m68k_memory_init();
        vid_seam_init();
        frontend_init();
    }

    void write_file(const std::string& rel, const std::string& bytes) const {
        std::ofstream(root / rel, std::ios::binary) << bytes;
    }
    std::string read_file(const std::string& rel) const {
        std::ifstream in(root / rel, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& rel) const { return std::filesystem::exists(root / rel); }

    // GCS/<name>.gcs holding body (".game" and ".end" added), and a 64 KB 68000
    // program split into even and odd lanes (ROMS/E.BIN, ROMS/O.BIN) that loops in
    // place, every autovector on an RTE; cpu() gives the lines of one CPU running it.
    void write_game(const std::string& name, const std::string& body) const {
        std::string code(0x10000, '\0');
        const uint8_t words[] = {0x00, 0xFF, 0x80, 0x00,   // SP 0x00FF8000
                                 0x00, 0x00, 0x04, 0x00};  // PC 0x00000400
        std::memcpy(code.data(), words, sizeof words);
        for (uint32_t v = 0x64; v < 0x80; v += 4) code[v + 2] = '\x04', code[v + 3] = '\x10';
        const uint8_t program[] = {0x60, 0xFE};      // 0x400: BRA.S to itself
        const uint8_t handler[] = {0x4E, 0x73};      // 0x410: RTE (every autovector)
        std::memcpy(code.data() + 0x400, program, 2);
        std::memcpy(code.data() + 0x410, handler, 2);
        std::string even, odd;
        for (size_t i = 0; i < code.size(); i += 2) {
            even += code[i];
            odd += code[i + 1];
        }
        write_file("ROMS/E.BIN", even);
        write_file("ROMS/O.BIN", odd);
        write_file("GCS/" + name + ".gcs", "!REM Test_Game\n.game test\n" + body + ".end\n");
    }
    static std::string cpu(int banks = 1) {
        return ".romsize " + std::to_string(banks) + "\n.romload E.BIN O.BIN\n";
    }

    // Runs the program on args ("veldrane" first); the exit code of a normal end or
    // of a program exit.
    int run(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        try {
            return emu_main(static_cast<int>(args.size()), argv.data());
        } catch (const ProgramExit& e) {
            return e.code;
        }
    }

    // A second run in the same folder, as a new process would start it: the exit
    // savers of the first run have run, every module starts afresh.
    int run_again(std::vector<std::string> args) {
        emu_run_exit_handlers();
        reset_modules();
        return run(std::move(args));
    }
};
