// Mega-Play board: set-up, frame runner, the default of "dipswitch2" and the bus of its
// two Z80s (the BIOS-side Z80 0 with its own image, the sound Z80 1 on snd_z80_ram).
//
// What it models: the set-up (kind, RTE acknowledge, the fixed bank layout of the six
// common banks, the board's sound reset, the Z80 report at exit); the frame runner,
// which runs every 68000 for the frame's budget in 262 scanline slices through
// board16_select_cpu, steps the YM3438/PSG sound once per scanline, runs both Z80s for
// their share of the scanline (an interrupt offered to each once a frame, on the first
// scanline) and raises 68000 interrupt level 4 once a frame after each CPU's slice; the
// board reset, which resets both Z80s and the FM at the next frame.
//
// Public calls (board16.h): mp_init_board, mp_run_frame, mp_default_dipswitch2,
// mp_z80_read, mp_z80_write, mp_z80_port_read, mp_z80_port_write, mp_update_bank_window;
// here: mp_board_reset, mp_board_init (start state for tests).
//
// Decided behaviour: the Z80s run at the board's 3,579,545 Hz sound clock (the PSG's input
// clock), 59,659 cycles a frame. Inputs and DIP switches reach the game through the I/O
// bank the script names (input_poll writes them into its host memory; with the fixed banks
// bank 0xC4 is the one snapshotted at set-up). Sound commands reach the sound Z80 through
// the script's z80com method 4 area, copied into its memory whenever CPU 0 is switched in.
//
// Not emulated: the display chip and every other board I/O; the 68000 side of the PSG and
// the YM3438, the sound Z80's YM3438 window and the BIOS Z80's PSG port (no addresses are
// known for them, so neither PSG nor FM can be reached and the board is silent); the Z80s'
// bank windows (mp_update_bank_window does nothing) and every Z80 port (reads 0xFF, writes
// are dropped); the BIOS image (mp_bios_rom) is loaded but nothing runs it; the BIOS/game
// switching and its 68000 resets.
#pragma once

#include <cstdint>

constexpr int32_t MP_LINES = 262;                       // scanlines a frame
constexpr int32_t MP_Z80_FRAME_CYCLES = 3579545 / 60;   // each Z80's cycles a frame

// Board reset (from board16_reset_hook): both Z80s and the FM are reset at the next frame.
void mp_board_reset();

// The runner's own state back to its start (tests, and each set-up).
void mp_board_init();
