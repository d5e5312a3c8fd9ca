// The dedicated boards' frame runner: the one-time set-up of the loaded board type
// (memory images, CPU contexts, cycle divisor, per-type state, sound chips, NVRAM,
// exit report) and, every frame, the type's scanline schedule: CPU slices with
// integer cycle budgets and a carried debt, interrupts raised at fixed lines and
// accepted at the start of a CPU's next slice, the sound step after every line and
// the video step at the end.
//
// Public calls: boardd_run_frame (boards8.h), boardd_setup, boardd_cpu_step (build-2
// boards, types 1-12), boardd_line_budget, boardd_run_z80_slice and
// boardd_run_z80_steps (build-5 boards), boardd_t25_sync (type 25's bus handlers),
// boardd_type24_setup (the type 24 board reset,
// also its watchdog's), boardd_run_t3_slice, boardd_draw_segment_digit,
// boardd_load_witch_nvram, boardd_save_witch_nvram, boardd_runner_init.
//
// Schedules built: types 1-11 (two Z80s on build 2) and types 17-26 (build 5) here;
// types 12, 15, 16 (turbo_family.h), 13 (boardd_bitmap_frame), 14 (vic.h), 27 (djboy.h),
// the G-80 vector board, type 28 (g80v.h), 29 and 30 (board8080.h), 31 (ss50.h) and 32
// (eq50.h) with their boards.
// Type 24's ALPHA83 microcontroller runs from region 13 on variants above 0; the main
// CPU's output latch 7 grants it the shared-RAM bus (bus_t21_t27.cpp).
#pragma once

#include <cstdint>

#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/bus_t1_11.h"

extern uint32_t boardd_line_divisor;   // scanlines per second x 256, rounded
extern int32_t boardd_setup_done;
extern int32_t boardd_cpu_reference;   // VLD_CPU_REFERENCE48 read this frame (type 25)
// 1 while a single-CPU frame keeps CPU 0 loaded in build 5 between its slices (types
// 13 and 15 without VLD_CPU_REFERENCE48); the frame loads and saves it around them.
extern int32_t boardd_slice_keep;

// The one-time set-up of the loaded packet's board type (boardd_run_frame runs it
// on its first call).
void boardd_setup();

// A CPU's budget for one line from its cycle accumulator: accumulator += clock x 256,
// budget = accumulator / divisor, the remainder carried.
uint32_t boardd_line_budget(DedicatedCpuSlot& cpu, uint32_t clock_x256, uint32_t divisor);

// One slice of a build-2 CPU (types 1-12) with interrupt delivery and debt carry.
void boardd_cpu_step(int32_t cpu, int32_t budget);

// Slice runners of the build-5 boards. The slice runner takes a pending interrupt
// (RST 38h, +13), runs budget - debt when the debt is smaller and carries the
// overrun; it returns the saved IFF2. The step runner gives a CPU one 4-cycle
// quantum with NMI (+11) and interrupt (+9 over the quantum) service.
uint32_t boardd_run_z80_slice(int32_t cpu, int32_t budget);
void boardd_run_z80_steps(int32_t cpu);
// Type 25's fast schedule: called by the board's bus handlers before an access the
// other CPUs could see (shared RAM, latches, the sound command), it first runs the
// CPUs that come later in the pass order up to the running CPU's pass. Nothing while
// the reference schedule (VLD_CPU_REFERENCE48) runs.
void boardd_t25_sync(uint32_t address, bool write);
// Type 24's board reset: both Z80s (debts and pending interrupts cleared) and, on
// variants above 0, the ALPHA83.
void boardd_type24_setup();
// Slice runner of types 13, 15 and 16: the first invalid PC of the game is printed.
void boardd_run_t3_slice(int32_t cpu, int32_t budget);
// Clears a CPU slot and wires it to its memory image, bus lists and clock (no reset).
void boardd_wire_cpu(int32_t cpu, uint8_t* memory, const BoarddBusLists& lists, uint32_t clock);
// Slice runner of type 14 (build 4, CPU 0 made current by the caller): debt carry
// and the count of invalid opcodes.
void boardd_run_build4_slice(int32_t budget);
// Makes a build-5 CPU current (context, IFF2, opcode offset) / saves it back.
void boardd_load_cpu(int32_t cpu);
void boardd_save_cpu(int32_t cpu);
// The bitmap board's frame (type 13).
void boardd_bitmap_frame();

// Paints the seven-segment digit of BCD score index `digit` with pixel value 7 into
// a 14 x 22 cell at (column x, row y) of a 16-bit panel of `pitch` cells per row.
void boardd_draw_segment_digit(uint16_t* panel, int32_t x, int32_t y, int32_t digit, int32_t pitch,
                               const uint8_t* bcd);

// Type 26 NVRAM ("WITCHS.NVR", 256 bytes at 0xF100 of the shared window).
struct BoarddWitchNvram {
    uint8_t image[256];
    uint32_t saving_disabled;   // bit 0: a file of the wrong size was found
    uint32_t not_loaded;        // 1 until a valid file was loaded
};
extern BoarddWitchNvram boardd_witch_nvram;
void boardd_load_witch_nvram();
void boardd_save_witch_nvram();

void boardd_runner_init();
