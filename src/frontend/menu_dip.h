// The DIP-switch editor: the operator settings of the running game, changed in
// memory while the game is paused (the core stores them with the game's settings).
// The 68000 boards edit the fields that the script's dipswitch and diplist lines
// describe on DIP switch byte 2, plus the "COINS MODE" row, on a screen of their own:
// that row switches between free play and coin play by inverting every bit of DIP
// switch byte 1 (the free-play flag records which one the game is in); the
// dedicated 8-bit board types 29 to 32 get fixed settings pages built as ordinary
// menus.
//
// Public calls: menu_dip_editor, menu_board49_free_game, menu_board49_next_free_game,
// menu_board49_next_lives, menu_board50_text, menu_board50_change.
//
// A click below the last field row is ignored (the click band reaches one row past it).
// Not emulated: nothing is left out.
#pragma once

#include <cstdint>
#include <string>

// Runs the editor of the running game until the player leaves it.
void menu_dip_editor();

// Type 29: the free-game score of the free-game byte (0 when disabled) and the byte
// after one step of its cycle.
int32_t menu_board49_free_game(int32_t byte);
int32_t menu_board49_next_free_game(int32_t byte);
// Type 29 variant 0: byte 0 after one step of the lives cycle.
int32_t menu_board49_next_lives(int32_t byte);
// Types 30-32: the text of setting item (0-3) for the board type and variant; empty
// when the board has no such item.
std::string menu_board50_text(int32_t type, int32_t variant, int32_t item, int32_t byte0,
                              int32_t byte1);
// The change the item makes to bytes 0 and 1.
void menu_board50_change(int32_t type, int32_t variant, int32_t item, int32_t* byte0, int32_t* byte1);
