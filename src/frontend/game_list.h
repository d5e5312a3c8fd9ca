// The "-list" option: prints the game name of every script in the GCS folder, in the
// order the folder search gives them, and ends the program without opening a window.
// Scripts are read as blank-separated words of any length; the word after the first
// ".game" (any case) is the name, underscores shown as blanks; a name holding a
// character a terminal acts on is not printed: a C0 control, DEL, a C1 control (a
// byte 0x80-0x9F outside a well-formed UTF-8 sequence, or U+0080-U+009F) or a
// bidirectional control (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069).
// Nothing else is validated, sorted or titled (the selector does that).
//
// Public calls: menu_list_games, menu_list_game_entry.
// Not emulated: nothing is left out.
#pragma once

#include <cstdint>

// Prints "\nList of games\n" and one line per script, then ends with exit code 0.
[[noreturn]] void menu_list_games();
// Folder-search callback: the line of one script (nothing when it has no game line).
void menu_list_game_entry(const char* path, int32_t attrib, void* user);
