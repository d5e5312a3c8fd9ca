#include "frontend/frontend.h"
#include "frontend/monitor.h"

#include "core/exit.h"
#include "core/config/settings.h"
#include "cpu68k/m68k.h"

#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

void frontend_init() {
    ui_screen_init();
    ui_message_init();
    menu_init();
    mon_init();
}

// Not emulated yet: with no selector screen the player always leaves it.
int32_t sel_run(char*) { return 0; }

// Not emulated yet: no information page; the answer is "play".
int32_t menu_game_info() { return 1; }

namespace {

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Prints the parameter of the script's game directive, "_" shown as blanks. The
// script is read as blank-separated words; a word beginning with "." is a directive.
void list_one_game(const char* path, int32_t, void*) {
    FILE* f = file_open(path, "rb");
    if (!f) return;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = file_read(buf, sizeof buf, f)) > 0) text.append(buf, n);
    file_close(f);
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        if (word[0] != '.' || lower_ascii(word) != ".game") continue;
        std::string title;
        if (words >> title) {
            std::replace(title.begin(), title.end(), '_', ' ');
            std::printf("%s\n", title.c_str());
        }
        return;
    }
}

}  // namespace

void menu_list_games() {
    std::printf("\nList of games\n");
    std::string pattern = std::string(PathSettings.gcs_folder) + "*.gcs";
    file_for_each(pattern.c_str(), 0, list_one_game, nullptr);
    emu_exit(0);
}

