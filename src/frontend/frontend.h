// Front end: title, game selector, menus, message panel, message line and the 68000
// debug monitor, as the core, the interpreter, the sound and the platform call them.
// The debug monitor lives in frontend/monitor.h, its disassembler in
// frontend/disasm68k.h; the unknown-opcode report, the access traces and the
// board-state dumps in monitor_report.cpp.
//
// Public calls: ui_title_screen, sel_run, menu_game_info, menu_list_games, ui_close,
// menu_run, menu_record_movie, menu_play_movie, ui_message_show, ui_message_tick,
// ui_message_redraw, ui_message_box, ui_prompt_box, ui_prompt_clear,
// mon_unknown_opcode, mon_trace_pc_address_value, mon_trace_pc_address,
// ui_log_event, mon_dump_board_state, frontend_seam_init.
//
// Not emulated yet: every screen (the title runs the platform's splash only). The
// front-end screen is never up, so ui_message_box and ui_prompt_box print their text
// on standard output (which is what they do whenever no front-end screen is up); the
// selector has no games to offer, so the player always "leaves" it (result 0); the
// game-information page always answers "play"; the in-game menus answer "keep
// playing"; the message line shows nothing. Nothing turns the trace log on
// (emu_log_enabled stays 0), so the access-trace lines are never written.
// ui_log_event, menu_list_games, the monitor and the report are complete.
#pragma once

#include <cstdint>
#include <cstdio>

extern int32_t ui_menu_mode;         // set while the front end's menu display mode is in force
extern int32_t ui_screen_up;         // non-zero while the front-end screen is up (never yet)

int32_t ui_title_screen();           // 0 when it ran, non-zero when it cannot start
int32_t sel_run(char* name);         // 0: the player left; else name holds the chosen script
int32_t menu_game_info();            // 0: the player backed out; non-zero: play
[[noreturn]] void menu_list_games(); // "-list": prints the game list and ends with exit code 0
void ui_close();                     // leaves the front-end screen
int32_t menu_run(int32_t kind);      // 0 in-game menu, 1 DIP editor, 2 quit confirmation
void menu_record_movie();
void menu_play_movie();

void ui_message_show(int32_t mode, int32_t seconds, const char* text);
void ui_message_tick();              // one frame of the message line's count-down
void ui_message_redraw();

// Message panel; with no front-end screen up the text goes to standard output
// (no line feed added) and the call returns at once.
int32_t ui_message_box(const char* text, int32_t text_colour, int32_t fill_colour, int32_t wait,
                       int32_t placement);
void ui_prompt_box(const char* line1, const char* line2);
void ui_prompt_clear();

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

// Appends "event short_name" to the file named by VLD_UI_LOG (nothing when unset).
void ui_log_event(const char* event);
// "BRD%05u.BIN" (and on System 18 "IO18%05u.BIN", "VDP%05u.BIN"; with n = 120 on an
// FD1089 board the two decrypted images) when the board has a bank mapper.
void mon_dump_board_state(uint32_t n);

void frontend_seam_init();
