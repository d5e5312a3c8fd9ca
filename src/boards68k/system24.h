// System 24: the set-up with its second CPU, the frame runner of both CPUs, the input
// builder, the NVRAM and the board's sample mix.
//
// Set-up (s24_init_board): records the kind, fixes the bank layout (the common board
// banks the script mapped before the board line, BankSnapshot), acknowledges interrupts
// on RTE (board16_rte_ack), adds the sub CPU's slot beside the main CPU's and loads
// "S24%02u.NVR" into s24_nvram before registering its exit saver. The sub CPU shares
// the main CPU's code memory: both start at the same reset vectors, and a program
// tells the two apart by what it finds in memory they share.
// Frame (s24_run_frame): each CPU in turn, main CPU first, runs the frame's budget of
// instructions and then gets interrupt level 4; the sub CPU stays selected at the end.
// Inputs: the panel, player and DIP-switch bytes are the input poll's ports, written
// into the script's I/O bank (define io, iogen, iopl1 ...), where the game reads them;
// s24_map_input adds nothing to them.
// Sound: the YM2151 is rendered by the stream callback into its two outputs; the board
// mixes no samples of its own into them (c2_mix_samples).
//
// Not emulated: the 68000 address at which the game reaches s24_nvram (it is kept,
// loaded and saved, but no bank shows it); the 68000 address of the YM2151 (no program
// can write it, so it renders silence); the mahjong key matrix (kinds 13 and up) and
// the analog controls of kinds 5 to 8; a sample output of the board itself; the sub
// CPU's own reset and halt control; the disk and ROM images (s24_disk_image, s24_rom)
// are loaded and hashed but no bank maps them; video.
//
// Public calls (board16.h): s24_init_board, s24_run_frame, s24_map_input; here:
// s24_add_sub_cpu, s24_save_nvram, c2_mix_samples, s24_board_init.
#pragma once

#include <cstdint>

// The sub CPU's slot beside the main CPU's, once the main CPU's exists (the set-up, and
// a board24 line written before the main CPU's romsize).
void s24_add_sub_cpu();

// The battery-backed RAM: "S24%02u.NVR" (the kind) in the save folder, written at exit
// only when it changed since it was loaded (the set-up registers the saver).
extern uint8_t s24_nvram[0x10000];  // no 68000 address maps it
extern uint32_t s24_nvram_hash;     // FNV-1a of s24_nvram as loaded or last saved
void s24_save_nvram();

// System 24's own mix (the name is the one the stream callback calls it by): adds the
// board's sample output into the two 8-bit stream buffers for count output samples.
void c2_mix_samples(int8_t* main_buffer, int8_t* second_buffer, int32_t count, int32_t rate);

// Start state of the NVRAM above (tests, and before a script runs).
void s24_board_init();
