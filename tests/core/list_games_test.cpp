// "-list": the game names of every script in the script folder, then exit code 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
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

// Runs "-list" in a fresh folder holding the given scripts; returns what it printed.
static std::string list_output(const std::vector<std::pair<std::string, std::string>>& scripts, int* code) {
    fs::path old = fs::current_path();
    fs::path dir = fs::temp_directory_path() / ("vld_list_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "work");
    fs::create_directories(dir / "GCS");
    for (const auto& [name, text] : scripts) std::ofstream(dir / "GCS" / name, std::ios::binary) << text;
    fs::current_path(dir / "work");

    settings_init();  // script folder "..\GCS\"
    emu_exit_init();
    emu_exit_hook = throw_exit;
    std::string a0 = "veldrane", a1 = "-LIST";
    std::vector<char*> argv = {a0.data(), a1.data()};
    *code = -99;
    testing::internal::CaptureStdout();
    try {
        opt_parse(2, argv.data());
    } catch (const Exited& e) {
        *code = e.code;
    }
    std::string out = testing::internal::GetCapturedStdout();
    emu_exit_hook = nullptr;
    fs::current_path(old);
    fs::remove_all(dir);
    return out;
}

TEST(ListGames, PrintsEachScriptsGameName) {
    int code = 0;
    std::string out = list_output({{"b.GCS", ".cpu 1\n.game Space_Harrier\n.end\n"},
                                   {"a.gcs", "; a remark\n  .GAME   Out_Run extra\n"},
                                   {"c.txt", ".game Not_A_Script\n"},
                                   {"d.gcs", ".cpu 1\n"}},  // no game line: nothing
                                  &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "\nList of games\nOut Run\nSpace Harrier\n");
}

// A name holding a byte the script reader refuses (escape sequences, a bell, a
// backspace) never reaches the terminal; tab and carriage return only end the word.
TEST(ListGames, NamesWithControlCharactersAreLeftOut) {
    int code = 0;
    std::string out = list_output({{"a.gcs", ".game \x1b]0;owned\x07Title\n"},
                                   {"b.gcs", ".game Clear\x1b[2J_Screen\n"},
                                   {"c.gcs", ".game Back\bspace\n"},
                                   {"d.gcs", ".game Tabbed\tName\r\n"},
                                   {"e.gcs", ".game Plain_Name\n"}},
                                  &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "\nList of games\nTabbed\nPlain Name\n");
}

// Characters past the C0 range that terminals act on are left out too: DEL, the C1
// controls as single bytes (a CSI 0x9B, an OSC 0x9D) or in UTF-8, and the
// bidirectional controls; other UTF-8 text and Latin-1 letters are printed.
TEST(ListGames, NamesWithTerminalControlsAreLeftOut) {
    const struct {
        const char* name;
        bool printed;
    } cases[] = {
        {"Csi\x9b" "2J", false},         {"Osc\x9d" "0;x\x9c", false},   {"Del\x7f", false},
        {"Utf8csi\xc2\x9b" "2J", false}, {"Rlo\xe2\x80\xae" "evil", false}, {"Rli\xe2\x81\xa7x", false},
        {"Rlm\xe2\x80\x8fx", false},     {"Alm\xd8\x9cx", false},
        {"Caf\xc3\xa9", true},           {"A\xe2\x80\x94" "B", true},     {"Latin1caf\xe9", true},
        {"Nbsp\xc2\xa0x", true},       {"Cut\xe2\x80", false},  // a cut sequence: its bytes alone
    };
    std::vector<std::pair<std::string, std::string>> scripts;
    std::string expected = "\nList of games\n";
    for (size_t i = 0; i < std::size(cases); i++) {
        scripts.push_back({std::string(1, static_cast<char>('a' + i)) + ".gcs", std::string(".game ") + cases[i].name + "\n"});
        if (cases[i].printed) expected += std::string(cases[i].name) + "\n";
    }
    int code = 0;
    std::string out = list_output(scripts, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, expected);
}
