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
//   selector.h    game selector (sel_run)
//   game_list.h   the "-list" option (menu_list_games)
//   game_info.h   game-information pages (menu_game_info, menu_key_name, ...)
//   monitor.h     the 68000 debug monitor (mon_enter, mon_run, ...)
//   disasm68k.h   its 68000 disassembler (mon_disassemble_one)
// The unknown-opcode report, the access traces and the board-state dumps declared
// here live in monitor_report.cpp.
//
// Public calls declared here: mon_unknown_opcode, mon_trace_pc_address_value,
// mon_trace_pc_address, mon_dump_board_state, frontend_init.
//
// Not emulated: nothing of the screens is left out (each module's header lists its
// own deliberate differences). Nothing turns the trace log on (emu_log_enabled stays
// 0), so the access-trace lines are never written.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frontend/game_info.h"
#include "frontend/game_list.h"
#include "frontend/menu.h"
#include "frontend/menu_controls.h"
#include "frontend/menu_dip.h"
#include "frontend/menu_main.h"
#include "frontend/menu_paths.h"
#include "frontend/menu_slots.h"
#include "frontend/selector.h"
#include "frontend/ui_message.h"
#include "frontend/ui_screen.h"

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
