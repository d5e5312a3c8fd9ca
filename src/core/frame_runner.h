// Frame runners and the board-family chain: one call runs one emulated frame.
//
// What it models: the fixed chain that finds the running board family (first
// non-zero kind wins: game-data-packet, G-80 raster, Zaxxon, System E, System 1/2,
// Mega-Play, System 24, System C/C2, road/X/Y, else System 16A/16B/18/pre-16); the
// generic System 16/18 loop (an instruction budget per 68000, interrupt 4, the
// wait for the handler's RTE on multi-CPU boards); the interleaved two-68000 runner
// of game number 20; the per-frame sound-CPU slices; frame skipping; the display
// size of each family and the pointer block the renderers read. The first frame
// emulated marks the game as run (nvram_game_ran), from which on its SRAM and NVRAM
// savers write.
//
// Public calls: emu_family, emu_run_frame, emu_run_frame_interleaved,
// emu_sound_tick, emu_set_video_mode, emu_cache_view_pointers, frame_runner_init.
//
// Bounded where the board is not: the wait for RTE stops after one frame budget of
// single instructions (a handler that never returns, or a CPU stopped with its
// interrupt masked) and says so once in the log. Not emulated: cycle timing (the
// 68000 counts instructions); what each family runner does is its driver's.
#pragma once

#include <cstdint>

// Position of the running board family in the chain.
enum EmuFamily : int32_t {
    EMU_FAMILY_DEDICATED = 1,  // game-data-packet boards
    EMU_FAMILY_G80 = 2,
    EMU_FAMILY_ZAXXON = 3,
    EMU_FAMILY_SYSE = 4,
    EMU_FAMILY_SYS1 = 5,
    EMU_FAMILY_MEGAPLAY = 6,
    EMU_FAMILY_S24 = 7,
    EMU_FAMILY_C2 = 8,
    EMU_FAMILY_ROAD = 9,       // Hang-On, Out Run, X-board, Y-board
    EMU_FAMILY_S16 = 10,       // System 16A, 16B, 18, pre-System 16
};
EmuFamily emu_family();

extern uint8_t emu_skip_counter;      // frames in a row emulated without being drawn
extern int32_t emu_sound_carry;       // System 16A: sound cycles run beyond those requested
extern int32_t emu_perf_cpu_ticks;    // "-perf": clock ticks of the CPU part of the last frame
extern int32_t emu_perf_sound_ticks;  // and of its sound part
extern int32_t emu_frame_width, emu_frame_height;  // game frame inside the display
extern int32_t emu_center_x, emu_center_y;         // offset of the frame in the display
extern uint32_t emu_sync_timeouts;    // RTE waits cut short by the bound (logged once)

// Host pointers the renderers read, filled by emu_cache_view_pointers (field 7 by
// the scrsize directive).
struct VidFramePointersRecord {
    uint8_t* work_pixels;      // row 0 of vid_work_bitmap (pitch 1024)
    uint8_t* work_ram;         // host memory of bank 0xFF
    uint8_t* view_origin;      // row 88, column 344 of the work bitmap
    uint8_t* vertical_pixels;  // first pixel of vid_vertical_bitmap (vertical games)
    uint8_t* view_end;         // row 312 of the work bitmap
    uint8_t* text_origin;      // bank txt + txtoffset + 46
    uint8_t* tile_rom;         // vid_tile_rom
};
extern VidFramePointersRecord VidFramePointers;

void emu_run_frame();
void emu_run_frame_interleaved();
void emu_sound_tick();
void emu_set_video_mode(int32_t enter);
void emu_cache_view_pointers();

// The drawing decision at the end of every runner: renders or counts a skipped frame.
void emu_frame_draw_decision();

// Counters back to zero (tests).
void frame_runner_init();
