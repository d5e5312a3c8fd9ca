// A folder of its own for script loads with ROM files: scripts and ROMs are
// written there, the test runs with it as the current folder, every module the
// load touches starts fresh, and the process exit of a failed load is turned into
// a thrown RomTestExit with both output streams captured.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "boards68k/board16.h"
#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "core/rom/rom.h"
#include "core/rom/rom_memory.h"
#include "core/config/settings.h"
#include "core/rom/zip.h"
#include "cpu68k/m68k.h"

struct RomTestExit {
    int code;
};

struct Captured {
    int code;  // exit code, or -1000 when the call returned
    std::string out, err;
};

class RomFolder : public testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd = cwd;
        work = std::string(VLD_TEST_BINARY_DIR) + "/rom_work_" +
               testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("rm -rf '" + work + "'").c_str());
        mkdir(work.c_str(), 0755);
        ASSERT_EQ(chdir(work.c_str()), 0);
        emu_exit_init();
        emu_exit_hook = [](int code) { throw RomTestExit{code}; };
        settings_init();
        m68k_memory_init();
        board16_init();
        emu_memory_init();
        gcs_init();
        rom_init();
        zip_reader_init();
        m68k_code_base = nullptr;
        gcs_check_mode = 1;
        // Never re-execute the test program into the selector.
        rom_restart_hook = [] { throw RomTestExit{-77}; };
    }
    void TearDown() override {
        emu_exit_hook = nullptr;
        rom_init();
        m68k_memory_init();
        board16_init();
        emu_memory_init();
        if (chdir(old_cwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_cwd;
    }

    static void put(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<uint8_t> pattern(size_t n, uint32_t seed) {
        std::vector<uint8_t> b(n);
        for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>((i * (2 * seed + 1)) + seed + (i >> 9));
        return b;
    }
    static std::vector<uint8_t> slurp(const std::string& name) {
        std::ifstream f(name, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }

    // Runs f with both streams captured; a process exit becomes the code.
    static Captured capture(const std::function<void()>& f) {
        std::fflush(stdout);
        std::fflush(stderr);
        int saved_out = dup(1), saved_err = dup(2);
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        Captured c{-1000, "", ""};
        try {
            f();
        } catch (const RomTestExit& e) {
            c.code = e.code;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(saved_out, 1);
        dup2(saved_err, 2);
        close(saved_out);
        close(saved_err);
        for (auto [file, text] : {std::pair{out, &c.out}, std::pair{err, &c.err}}) {
            std::rewind(file);
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text->append(buf, n);
            std::fclose(file);
        }
        return c;
    }

    // Loads a script (a header naming the game is added, "end" appended).
    Captured load(const std::string& body) {
        uint8_t mode = gcs_check_mode;
        gcs_init();
        gcs_check_mode = mode;
        std::ofstream("game.gcs") << "!REM Rom_Test\n" << body << ".game t\n.end\n";
        return capture([] { gcs_load_script("game.gcs"); });
    }
    // The report line of a script error on line `line` (the header is line 1).
    static std::string report(int line, const std::string& keyword, const std::string& token) {
        return "GCS game.gcs:" + std::to_string(line) + " ." + keyword + ": " + token + "\n";
    }

    std::string work, old_cwd;
};
