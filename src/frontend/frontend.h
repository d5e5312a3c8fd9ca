// Front end: title, game selector, menus, message panel, message line and the 68000
// debug monitor, as the core, the interpreter, the sound and the platform call them.
// This header gathers the calls the rest of the system makes; each screen or concern
// lives in a module of its own with its own header:
//   ui_screen.h   front-end screen, palette, logo, message and prompt boxes, title,
//                 UI event log (ui_title_screen, ui_close, ui_message_box, ...)
//   ui_message.h  on-screen message line (ui_message_show, _tick, _redraw, _clear)
//   menu.h        menu framework (item table, loop, pointer, confirmation, text entry)
//   menu_main.h   in-game menu entry and main menu (menu_run, menu_main)
//   menu_slots.h  save-slot and movie pages (menu_record_movie, menu_play_movie, ...)
//   menu_dip.h    DIP-switch editor
//   menu_controls.h  controls configuration
//   menu_paths.h  folders editor
//
// Public calls declared here: sel_run, menu_game_info, menu_list_games,
// mon_unknown_opcode, mon_trace_pc_address_value, mon_trace_pc_address,
// mon_dump_board_state, frontend_init.
//
// Not emulated yet: the selector has no games to offer, so the player always
// "leaves" it (result 0); the game-information page always answers "play"; the
// debug monitor is not built: an unknown
// 68000 opcode ends the run with the automated report line (no board-state,
// BAD_OP.BIN or BAD_CPU.BIN dumps yet), exit code 3 with VLD_UI_EVENTS set and -1
// otherwise. The access-log printers do nothing because the access log is never
// open. menu_list_games is complete.
#pragma once

#include <cstdint>

#include "frontend/menu.h"
#include "frontend/menu_controls.h"
#include "frontend/menu_dip.h"
#include "frontend/menu_main.h"
#include "frontend/menu_paths.h"
#include "frontend/menu_slots.h"
#include "frontend/ui_message.h"
#include "frontend/ui_screen.h"

int32_t sel_run(char* name);         // 0: the player left; else name holds the chosen script
int32_t menu_game_info();            // 0: the player backed out; non-zero: play
[[noreturn]] void menu_list_games(); // "-list": prints the game list and ends with exit code 0

// Called by the interpreter's illegal-opcode handler with PC on the opcode; never returns.
[[noreturn]] void mon_unknown_opcode();
void mon_trace_pc_address_value();
void mon_trace_pc_address();
void mon_dump_board_state(uint32_t frame);

// Every front-end module back in its start state (tests).
void frontend_init();
