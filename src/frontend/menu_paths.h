// The folders editor: the seven folders the program works with (ROM archives, GCS
// scripts, saved states, game RAM, screenshots, movies, external samples), edited on
// a one-line text screen and written to section "paths" of the settings file through
// the core. Reached from the main menu and from the game selector.
//
// Public calls: menu_paths, menu_path_edit_key, menu_folder_to_test,
// menu_folder_exists.
//
// The edited text and the folder test hold paths of any length; the editor inserts
// only while the text stays one the core takes as a folder (77 characters, or 78
// ending in a separator), and the core refuses any other.
// Not emulated: drive letters (a drive root such as "C:\" is tested as written and
// does not exist on this system).
#pragma once

#include <cstdint>
#include <string>

// Runs the editor until "BACK".
void menu_paths();

// One key (scan code << 8 | character) applied to the edited text and cursor; ctrl
// tells whether a Ctrl key is held. Returns 28 for Enter, 1 for Esc, else 0.
int32_t menu_path_edit_key(std::string& text, int32_t& cursor, int32_t key, bool ctrl);
// The folder the test looks at: "." for an empty text, one trailing separator removed
// from a longer text unless it is a drive root ("C:\").
std::string menu_folder_to_test(const std::string& text);
// 1 when the folder exists and is a directory.
int32_t menu_folder_exists(const std::string& text);
