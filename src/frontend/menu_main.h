// The in-game menu: menu_run opens one dialogue over the paused game (the main menu,
// the DIP-switch editor or the question whether to end the game) in the menus' own
// 640 x 480 mode, with the sound paused and the game's palette and display mode given
// back afterwards; menu_main is the main menu that reaches save slots, movies, DIP
// switches, controls, folders and the game reset.
//
// Public calls: menu_run, menu_main; menu_last_action (the pages set it to 28 to close
// the menu after they loaded a state or started or stopped a movie).
// Not emulated: nothing is left out.
#pragma once

#include <cstdint>

extern int32_t menu_last_action;  // code of the main menu's last choice

// kind 0 main menu, 1 DIP-switch editor, 2 "END THIS GAME AND RETURN TO SELECTION?";
// non-zero when the player chose to end the game.
int32_t menu_run(int32_t kind);
// 1 when the player confirmed ending the game, else 0.
int32_t menu_main();
