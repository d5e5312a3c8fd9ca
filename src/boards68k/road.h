// The road boards (Hang-On kinds 1-4, Out Run kinds 5-7), X-board (kinds 8-17) and
// Y-board (kind 18): what the board drivers keep of them beyond board16.h.
//
// What it models: the frame runner (road_run_frame: every 68000 of the board for the
// frame's budget, level 4 after each CPU's slice, then the sound CPU's four slices);
// the four family memory maps, which point the running CPU's code banks at its own
// code and put the family's bus bridges on the board I/O banks the script names (its
// input bank, `define io`, and its sound-command banks, `define soundbank`); the four
// buses, which serve those banks: reads give the bank's memory (the input, panel and
// DIP-switch bytes the input mapping writes there), a byte written at offset 7 of a
// sound-command bank is the sound command, long writes to the input bank are dropped
// and every other write is stored; the sound command itself, which goes through
// snd_write_command as on every sound-command bank (the music code remembered, a code
// with a loaded sample played from the sample set) and, for the sound CPU, into the
// board's latch (pending flag and acknowledge bit, the run-ahead of the sound CPU, the
// sound trace); kind 17's shared sound RAM as its sound CPU sees it; the Y-board
// defaults; the ROM hash.
//
// Public calls (declared in board16.h): road_select_board, road_build_memory_map,
// road_outrun_build_memory_map, xboard_build_memory_map, yboard_build_memory_map,
// road_hangon_*, road_outrun_*, xboard_*, yboard_* (the buses), road_run_frame,
// road_map_input, yboard_default_dipswitch1, yboard_default_key, road_hash_rom_data,
// road_sound_latch_write, road_read_sound_command, road_sound_mailbox_flag,
// road_sound_z80_read, road_sound_z80_write. Here: road_sound_command_write,
// road_board_init.
//
// Not emulated: every board device whose 68000 address nothing gives (video, sprite,
// road and rotation chips, the analog ports, the acknowledge bit's read-back, the
// battery RAM and kind 17's shared sound RAM): none of them is mapped, so
// road_backup_ram and yboard_backup_ram are loaded and saved as NVRAM but no game
// reaches them, and kind 17's mailbox flag stays 0 (the main CPU cannot write the
// shared RAM). road_map_input builds nothing: no wheel, pedal, joystick or gun value
// is computed, since neither the values nor where the game reads them are given. Kind
// 17's sound ports 0xC000/0xC001 read 0xFF and drop writes. FD1094 and FD1089
// programs run undecrypted (decryption is not built).
#pragma once

#include <cstdint>

extern uint8_t road_sound_pending;      // a command was written and the sound CPU has not read it
extern uint8_t road_sound_ack;          // acknowledge bit: set by the sound CPU's command read
extern uint8_t road_sound_shared_ram[0x800];  // kind 17: the sound CPU's 0xA000-0xA7FF

// The road boards' sound-command write (a byte at offset 7 of a sound-command bank,
// while audio runs): the byte goes to snd_write_command (0xFF and 0x80 are ignored
// there); a code for the sound CPU comes back through road_sound_latch_write, where
// the latch takes it, the command is pending, the acknowledge bit is cleared, the write
// is traced (letter S: 68000 address, byte) and, except on kind 17, the sound CPU runs
// 128 cycles ahead.
void road_sound_command_write(uint32_t address, uint8_t value);

// Start state of everything above and of the family maps' bank roles (tests, and
// before a script runs).
void road_board_init();
