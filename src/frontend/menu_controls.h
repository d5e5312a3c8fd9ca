// Controls configuration: the page of the main menu that rebinds the keys (and
// controller buttons) of the control panel, of each player, of the emulator's
// hotkeys and of the boards' special controls, and switches the mouse on or off. Each
// binding is captured by a prompt that waits for a key or a controller button.
//
// The key table of the menus is the core's: entries 0-7 the control panel, 10-17,
// 20-27 and 30-37 players 1 to 3 (GameConfig.keys), 40-48 the emulator hotkeys
// (emu_hotkeys); the button table is GameConfig.joy_info with the same indices. The
// special tables (mahjong groups, pre-System 16 sets, control profiles, four-player
// panels, cabinet keys, player 4) are GameControls' and GameConfig's.
//
// Public calls: menu_controls, menu_capture_list, menu_capture_key, menu_capture_keys,
// menu_capture_special, menu_key_slot, menu_mouse_board, menu_next_sensitivity.
//
// Differences from the plain form, on purpose: the two extra keys of the pre-System 16
// kind 6 set ("BUTTON 3", "BUTTON 4") are one shared pair in the core's tables, so
// they are asked with player 1's set only. Not emulated: nothing else is left out.
#pragma once

#include <cstdint>

// One binding to capture: its name (empty = skipped), its key and, when the
// controller may give it, its button.
struct CaptureEntry {
    const char* name;
    int32_t* key;
    uint8_t* button;  // null: keyboard only
};

// Runs the controls page (mahjong boards get their own) until "BACK".
void menu_controls();

// Captures every named entry in order; duplicate keys or buttons among the entries
// captured so far are refused with a notice and asked again. The quit flag ends it.
void menu_capture_list(const CaptureEntry* entries, int32_t count);
// The ten entries of the key table from index (names may be null or empty), keys
// and, with the joystick enabled, buttons.
void menu_capture_key(int32_t index, const char* const* names, int32_t count);
// Keyboard-only capture into any table.
void menu_capture_keys(const char* const* names, int32_t* const* keys, int32_t count);
// The special set of pre-System 16 kinds 2, 4, 6 and 7 for player 1 to 4.
void menu_capture_special(int32_t player);

// The key of entry index of the key table (0-49); null for the unused entries.
int32_t* menu_key_slot(int32_t index);
// 1 when the running board reads the mouse (the mouse items are shown).
int32_t menu_mouse_board();
// Mouse sensitivity after one press: + 25, from 400 back to 25.
int32_t menu_next_sensitivity(int32_t percent);
