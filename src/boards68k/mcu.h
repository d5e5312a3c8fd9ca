// The microcontroller boards: the 8751 beside the 68000 of the System 16B-type boards
// that declare one (`i8751`), the pre-System 16 boards with their microcontroller
// (`preboard` kinds that load a program), the `wb3mcu` model, the pre-System 16 kind
// set-up and the region bus of the per-bank region table.
//
// What it models:
// - The interleave: a microcontroller slice runs the current 68000 for the frame's
//   instruction budget in MCU_STEPS steps; after each step of the 68000 the
//   microcontroller (the 8751 program in i8751_rom on the project's MCS-51 core) runs
//   its machine cycles for that step. The microcontroller keeps its own clock: each
//   step owes it MCU_OWED_PER_STEP / MCU_REMAINDER_UNIT machine cycles (8 MHz / 12,
//   sixty frames a second, twelve steps a frame), the fraction carried in the cycle
//   remainder (always below MCU_REMAINDER_UNIT), whatever the 68000's budget is.
// - The 68000-side lines the microcontroller drives: before each step a reset request
//   resets the 68000 once (m68k_reset) and is cleared, an interrupt level other than 0
//   is raised on the 68000 (held: raised again before every step until it is 0), and
//   while the hold flag is set the 68000 neither runs nor takes the interrupt (the
//   microcontroller still runs).
//   On 8751 boards these values live in I8751Context; on pre-System 16 boards in the
//   board16_pre16_* values, mirrored into I8751Context after every slice so that the
//   8751 record inside the pre-System 16 save block agrees.
// - I8751Context is the record between slices: a slice loads the processor from it
//   and stores the processor back into it after each step, so a loaded save state
//   takes effect at the next slice. The two bytes after the in-service bits hold the
//   INT0 and INT1 inputs; the two after the port-2 latch are unused (0).
// - board16_wb3mcu_vblank: counts vblanks and passes the pending sound command
//   (board16_wb3mcu_post_command) to snd_write_command.
// - board16_select_pre16_kind: the kind, and board16_pre16_mcu for the kinds whose
//   `preboard` line loads a microcontroller program (0 to 2).
// - The region bus: board16_region_type gives each bank its region type; the map of a
//   pre-System 16 board (board16_pre16_build_region_map) puts the region bridges on
//   every bank whose type is not NONE; board16_region_read/_write serve those banks
//   (MEMORY: the bank's own memory, big-endian; NONE: reads all ones, writes dropped).
// - The save-state records: I8751Context and the pre-System 16 board's values.
// - The exit reports: one statistics line each, the pre-System 16 and wb3mcu reports'
//   on the error output; on the 8751 boards the microcontroller's counters end the
//   System 18 / 8751 report's line (mcu_report_fields, below).
//
// Public calls: i8751_run_slice, board16_pre16_run_slice, board16_wb3mcu_vblank,
// board16_wb3mcu_post_command, board16_pre16_timer_tick, board16_select_pre16_kind,
// board16_pre16_build_region_map, board16_region_read, board16_region_write,
// board16_pre16_map_input, board16_pre16_analog_input, mcu_report_fields,
// board16_wb3mcu_report, board16_pre16_report, mcu_init.
//
// Not emulated (how the boards wire it is not known): every wire between the
// microcontroller and the rest of the board. Its ports read back their own latches,
// its external data space (MOVX) reads 0xFF and drops writes, its INT0/INT1 inputs
// stay released, and nothing it does sets the hold flag, the reset request or the
// interrupt level: those change only through save states (and tests). The
// pre-System 16 kind-3 timer (board16_pre16_timer_tick), the per-kind FD1089 tables,
// bank pointers and region types of board16_select_pre16_kind (every bank stays
// NONE), the pre-System 16 input builder (board16_pre16_map_input builds nothing:
// board16_pre16_input stays at zero) and the button scan codes of
// board16_pre16_analog_input (0 for every button) are not built; the pre-System 16
// control register, latches and registers are plain storage that the save states carry
// and nothing else fills. No board hands a command to the wb3mcu model yet (nothing
// calls board16_wb3mcu_post_command).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu8/mcs51.h"

inline constexpr int32_t MCU_STEPS = 12;                         // steps of a slice
inline constexpr uint32_t MCU_REMAINDER_UNIT = 72000;            // cycle-remainder unit
inline constexpr uint32_t MCU_OWED_PER_STEP = 666666u * 100u;    // machine cycles x unit per step

extern Mcs51Cpu i8751_cpu;  // the microcontroller while a slice runs

// The 8751 context fields a save state carries.
struct I8751ContextRecord {
    uint8_t direct[256];       // internal RAM and SFR image
    uint16_t pc, dptr;
    uint8_t a, psw, b, sp;
    uint8_t p2_latch;
    uint8_t p2_extra[2];       // the two context bytes after the port-2 latch
    uint8_t in_service;        // interrupt-in-service bits
    uint8_t in_service_extra[2];
    uint8_t last_opcode;
    uint32_t cycle_carry;
    uint32_t illegal_count, instruction_count, cycle_total;
    uint32_t cycle_remainder;  // 68000-to-8751, below 72,000
    uint8_t hold, reset_request, irq_level, step_countdown;
};
extern I8751ContextRecord I8751Context;

// The pre-System 16 board's values a save state carries.
extern uint8_t board16_pre16_control;        // board control register
extern int32_t board16_pre16_hold;           // microcontroller holds the 68000
extern int32_t board16_pre16_reset_request;  // 68000 reset requested by the microcontroller
extern int32_t board16_pre16_irq_level;      // interrupt level raised on the 68000
extern uint32_t board16_pre16_cycle_remainder;
extern uint8_t board16_pre16_latches[8];
extern uint8_t board16_pre16_regs[64];

// Counters of the exit reports.
struct McuStats {
    uint32_t slices;      // microcontroller slices run
    uint32_t interrupts;  // interrupt raises handed to the 68000
    uint32_t held_steps;  // steps the 68000 sat out on the hold flag
    uint32_t resets;      // 68000 resets done on a reset request
};
extern McuStats mcu_stats;

// Region types of the per-bank region table.
enum : uint8_t { BOARD16_REGION_NONE = 0, BOARD16_REGION_MEMORY = 1 };
extern uint8_t board16_region_type[256];
void board16_pre16_build_region_map();  // region bridges on every bank with a type

// The wb3mcu model: vblanks counted, the command held for the next vblank.
extern uint32_t board16_wb3mcu_vblanks;
extern uint32_t board16_wb3mcu_commands;  // commands passed on
extern int32_t board16_wb3mcu_pending;     // -1: none
void board16_wb3mcu_post_command(uint8_t code);

// The microcontroller's counters as the exit reports print them, " PC=... resets=...",
// for the end of a statistics line: the pre-System 16 report's, and the System 18 /
// 8751 report's on the boards with an 8751 (one line each).
inline constexpr size_t MCU_REPORT_FIELDS = 160;
void mcu_report_fields(char* out, size_t size);

// Start state: processor not started, counters, region table, wb3mcu model and the
// save-state records clear.
void mcu_init();
