// The "-list" option: prints the game name of every script in the GCS folder, in the
// order the folder search gives them, and ends the program without opening a window.
// Scripts are read as blank-separated words of any length; the word after the first
// ".game" (any case) is the name, underscores shown as blanks; a name holding a control
// character that no script line may hold (the reader's "CONTROL_CHAR" rule) is not
// printed. Nothing else is validated, sorted or titled (the selector does that).
//
// Public calls: menu_list_games, menu_list_game_entry.
// Not emulated: nothing is left out.
#pragma once

#include <cstdint>

// Prints "\nList of games\n" and one line per script, then ends with exit code 0.
[[noreturn]] void menu_list_games();
// Folder-search callback: the line of one script (nothing when it has no game line).
void menu_list_game_entry(const char* path, int32_t attrib, void* user);
