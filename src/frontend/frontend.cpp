#include "frontend/frontend.h"

#include "core/exit.h"
#include "core/config/settings.h"
#include "cpu68k/m68k.h"

#include "platform/files.h"
#include "platform/splash.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

int32_t ui_menu_mode = 0;
int32_t ui_screen_up = 0;

void frontend_seam_init() {
    ui_menu_mode = 0;
    ui_screen_up = 0;
}

// The platform's splash; the front-end screen with its logo and the banner shown when
// the splash picture is missing are not built yet.
int32_t ui_title_screen() {
    win_splash();
    return 0;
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

void ui_close() {}

// Not emulated yet: no menus; every dialogue answers "keep playing".
int32_t menu_run(int32_t) { return 0; }
void menu_record_movie() {}
void menu_play_movie() {}

// Not emulated yet: the on-screen message line.
void ui_message_show(int32_t, int32_t, const char*) {}
void ui_message_tick() {}
void ui_message_redraw() {}

int32_t ui_message_box(const char* text, int32_t, int32_t, int32_t, int32_t) {
    if (!ui_screen_up) {
        std::fputs(text, stdout);
        return 0;
    }
    return 0;
}

void ui_prompt_box(const char* line1, const char* line2) {
    if (ui_screen_up) return;
    std::printf("%s\n", line1);
    if (line2) std::printf("%s\n", line2);
}

void ui_prompt_clear() {}

void ui_log_event(const char* event) {
    const char* path = std::getenv("VLD_UI_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s %s\n", event, Settings.short_name);
        std::fclose(f);
    }
}
