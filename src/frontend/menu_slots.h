// The save-slot and movie pages of the main menu: ten numbered slots (listed 1 to 9,
// then 0) with the description stored in each slot file, a description asked when
// saving or recording, and the core's save-state and movie operations.
//
// Slot files: "<save folder><short name>.sa<digit>" and "<movie folder><short
// name>.mo<digit>"; the first 60 bytes of a file are its description. A description
// without a NUL within those 60 bytes is cut at 60 characters; a file that cannot be
// opened is listed as "FREE".
//
// Public calls: menu_save_slot, menu_load_slot, menu_record_movie, menu_play_movie,
// menu_slot_label, menu_slot_digit.
// Not emulated: nothing is left out.
#pragma once

#include <cstdint>
#include <string>

void menu_save_slot();
void menu_load_slot();
void menu_record_movie();
void menu_play_movie();

// The label of one slot file: its description, or "FREE".
std::string menu_slot_label(const std::string& path);
// The slot digit of an item code (2..10 for 1..9, 11 for 0); -1 for any other code.
int32_t menu_slot_digit(int32_t code);
