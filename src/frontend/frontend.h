// Front end: title, game selector, menus, message panel, message line and the 68000
// debug monitor, as the core, the interpreter, the sound and the platform call them.
// This header gathers the calls the rest of the system makes; each screen or concern
// lives in a module of its own with its own header:
//   ui_screen.h   front-end screen, palette, logo, message and prompt boxes, title,
//                 UI event log (ui_title_screen, ui_close, ui_message_box, ...)
//   ui_message.h  on-screen message line (ui_message_show, _tick, _redraw, _clear)
//   monitor.h     the 68000 debug monitor (mon_enter, mon_run, ...)
//   disasm68k.h   its 68000 disassembler (mon_disassemble_one)
// The unknown-opcode report, the access traces and the board-state dumps declared
// here live in monitor_report.cpp.
//
// Public calls declared here: sel_run, menu_game_info, menu_list_games, menu_run,
// menu_record_movie, menu_play_movie, mon_unknown_opcode, mon_trace_pc_address_value,
// mon_trace_pc_address, mon_dump_board_state, frontend_init.
//
// Not emulated yet: the selector has no games to offer, so the player always
// "leaves" it (result 0); the game-information page always answers "play"; the
// in-game menus answer "keep playing". Nothing turns the trace log on
// (emu_log_enabled stays 0), so the access-trace lines are never written.
// menu_list_games, the monitor and the report are complete.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frontend/ui_message.h"
#include "frontend/ui_screen.h"

int32_t sel_run(char* name);         // 0: the player left; else name holds the chosen script
int32_t menu_game_info();            // 0: the player backed out; non-zero: play
[[noreturn]] void menu_list_games(); // "-list": prints the game list and ends with exit code 0
int32_t menu_run(int32_t kind);      // 0 in-game menu, 1 DIP editor, 2 quit confirmation
void menu_record_movie();
void menu_play_movie();

// Called by the interpreter's handler of unassigned opcodes with the PC on the opcode
// (and the opcode in the instruction total); never returns. With VLD_UI_EVENTS set:
// "Unknown 68000 opcode PC=... words:" and twelve words on the error output, the
// board-state dumps (99999), BAD_OP.BIN (the program image) and BAD_CPU.BIN (D0-D7,
// A0-A7 little-endian), exit code 3. Otherwise the debug monitor, then exit code -1.
[[noreturn]] void mon_unknown_opcode();
// One line of the trace log from m68k_access_log: "%s (PC:%lx,A:%08x,V:%x)" and the
// form without the value; nothing while logging is off.
void mon_trace_pc_address_value();
void mon_trace_pc_address();
extern uint8_t emu_log_enabled;  // the trace log is on
extern FILE* emu_log_file;       // "veldrane.log" while it is on
// "BRD%05u.BIN" (and on System 18 "IO18%05u.BIN", "VDP%05u.BIN"; with n = 120 on an
// FD1089 board the two decrypted images) when the board has a bank mapper.
void mon_dump_board_state(uint32_t n);

// Every front-end module back in its start state (tests).
void frontend_init();
