// The game-information pages, shown after a game is loaded and before its first
// frame: a "READY TO PLAY" summary (the game's name, its main controls and hints)
// and an "ALL CONTROLS" view (every binding of every player, the game-specific hints
// and the system keys), 16 lines a page in the menus' look. Enter (pad A, a click)
// starts the game; Esc (pad B, a right click) goes back to the selector.
//
// Public calls: menu_game_info, menu_has_game_info, menu_key_name, menu_list_bindings,
// menu_add_line, menu_build_details, menu_build_summary, game_info_init; the line
// lists info_lines (the working list) and info_details.
//
// Board hints come from game_info_hints.cpp. Differences from the plain form, on
// purpose: menu_key_name gives each call its own text (a line with several key names
// shows each one right). Not emulated: nothing is left out; lines past 180 are
// dropped without notice, as the lists hold no more.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t INFO_MAX_LINES = 180;

struct InfoLines {
    char text[INFO_MAX_LINES][80];  // at most 79 characters a line
    int32_t count;
};
extern InfoLines info_lines;    // the working list (the summary once both are built)
extern InfoLines info_details;  // the "ALL CONTROLS" list

// 1 to play, 0 to return to the selector. VLD_SKIP_INFO set: 1 at once, nothing shown.
int32_t menu_game_info();
// 1 when the board has controls beyond the standard joystick and buttons.
int32_t menu_has_game_info();
// The name of a scan code ("RIGHT CTRL", "SCAN 100", ...).
std::string menu_key_name(int32_t code);
// Appends "P%d %-24s : %s" (player 1-4) or "%-27s : %s" (player 0) for one binding,
// with " / JOY BUTTON %d" when a controller button is shown; nothing for an empty or
// "_" label, nor for an unassigned key (outside 1..126) without a button.
void menu_list_bindings(int32_t player, const char* label, int32_t key, int32_t button);
// Appends a line (cut at 79 characters; ignored once the list is full).
void menu_add_line(const char* text);
// Builds the details list into info_lines, the summary likewise; name and title are
// the script's (empty title: none).
void menu_build_details(const char* name, const char* title);
void menu_build_summary(const char* name, const char* title);

void game_info_init();

// ---- Hint lines by board (game_info_hints.cpp) ----
// Steps of the details list that depend on the board only: road boards, the pad,
// X/Y boards, 8-bit boards, 68000 families, and the mouse line of the mouse step.
void info_hints_road();
void info_hints_pad();
void info_hints_xy();
void info_hints_8bit();
void info_hints_68k();
void info_hints_mouse();
// The summary's own board lines after the repeated hints.
void info_hints_summary();
