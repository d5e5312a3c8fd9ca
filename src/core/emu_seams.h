// Core services that the start-up and the frame loop call but that are built by
// later work: the frame runners and the board-family chain, the hotkeys, the video
// mode, SRAM, input mapping, movies and the per-game settings sections.
//
// Public calls: emu_run_frame, emu_run_frame_interleaved, emu_handle_hotkeys,
// emu_set_video_mode, emu_cache_view_pointers, emu_viewport_set, nvram_load_sram,
// nvram_save_sram, input_poll, movie_init, movie_shutdown, ini_read_game_settings,
// ini_read_controls, ini_write_game_config.
//
// Not emulated yet: all of them do nothing except emu_set_video_mode, which sets a
// screen of the resolution in effect and ends the program with exit code -1 when it
// cannot. emu_run_frame emulates nothing: no board runs, nothing is drawn.
#pragma once

#include <cstdint>

extern int32_t emu_center_x;  // game view offset inside the screen bitmap
extern int32_t emu_center_y;
extern int32_t emu_menu_screen;  // 1 while the front end's own screen mode is set

void emu_run_frame();
void emu_run_frame_interleaved();
void emu_handle_hotkeys();
void emu_set_video_mode(int32_t enter);
void emu_cache_view_pointers();
bool emu_viewport_set();  // the script set a viewport (none can yet)
void nvram_load_sram();
void nvram_save_sram();
void input_poll();
void movie_init();
void movie_shutdown();
void ini_read_game_settings();
void ini_read_controls(int32_t write);
void ini_write_game_config();
