// "-list": the game names of every script in the script folder, then exit code 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/exit.h"
#include "core/config/options.h"
#include "core/config/settings.h"

namespace fs = std::filesystem;

namespace {
struct Exited {
    int code;
};
[[noreturn]] void throw_exit(int code) { throw Exited{code}; }
}  // namespace

TEST(ListGames, PrintsEachScriptsGameName) {
    fs::path old = fs::current_path();
    fs::path dir = fs::temp_directory_path() / ("vld_list_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "work");
    fs::create_directories(dir / "GCS");
    std::ofstream(dir / "GCS" / "b.GCS") << ".cpu 1\n.game Space_Harrier\n.end\n";
    std::ofstream(dir / "GCS" / "a.gcs") << "; a remark\n  .GAME   Out_Run extra\n";
    std::ofstream(dir / "GCS" / "c.txt") << ".game Not_A_Script\n";
    std::ofstream(dir / "GCS" / "d.gcs") << ".cpu 1\n";  // no game line: nothing
    fs::current_path(dir / "work");

    settings_init();  // script folder "..\GCS\"
    emu_exit_init();
    emu_exit_hook = throw_exit;
    std::string a0 = "veldrane", a1 = "-LIST";
    std::vector<char*> argv = {a0.data(), a1.data()};
    int code = -99;
    testing::internal::CaptureStdout();
    try {
        opt_parse(2, argv.data());
    } catch (const Exited& e) {
        code = e.code;
    }
    std::string out = testing::internal::GetCapturedStdout();
    emu_exit_hook = nullptr;
    fs::current_path(old);
    fs::remove_all(dir);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "\nList of games\nOut Run\nSpace Harrier\n");
}
