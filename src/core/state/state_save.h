// Save states and quicksaves of the System 16A, 16B, 16C and pre-System 16 boards.
//
// What it models: the state file (description, 68000 context, video, palette,
// text, sprite and work RAM banks, the script's extra save ranges, the music in
// force, the board's custom-chip and microcontroller parts) in its one-CPU and
// multi-CPU layouts; the 256-byte CPU record and the 40-byte board block that the
// CPU switch and the movies reuse; the B12S, B16S, M51S and pre-System 16 parts
// with their FNV-1a checks; the refusal of every other family with its own text.
//
// Public calls: state_save, state_load, state_save_cpu_context,
// state_load_cpu_context, state_make_board_block, state_apply_board_block,
// state_check_board_blocks, the state_validate_* part checks, state_expected_size,
// state_refusal_text, state_code_size.
//
// Safer than a plain write-in-place: a state is built whole in memory and replaces
// the old file whole (file_replace; a missing save folder is made first), so a
// full disk leaves the previous state intact. A file is checked for
// its exact length, its format word and (one CPU) its board parts before anything
// is applied; a short, long or foreign file is refused and the machine is left as
// it was. Banks that are not mapped (the shared block of 0xFF bytes) are never
// written. Not emulated: the sound chips' own state (only the music code is
// carried; the music restarts), the board state outside the parts above.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t STATE_FORMAT_WORD = 842;
constexpr size_t STATE_CPU_RECORD_SIZE = 256;
constexpr size_t STATE_BOARD_BLOCK_SIZE = 40;

int32_t state_save(const char* name, const char* description);  // 0 or -1
int32_t state_load(const char* name);                            // 0 or -1

// The refusal text of a family without save states, or null when states exist.
const char* state_refusal_text();

// CpuSaveRecord: D0-D7/A0-A7, PC, status cell, mask, inactive SP, board block, zeros.
void state_save_cpu_context(uint8_t* record);
void state_load_cpu_context(const uint8_t* record);
void state_make_board_block(uint8_t* block);
void state_apply_board_block(const uint8_t* block);

// Validates the board parts at the end of a one-CPU file image; 1 when all pass.
int32_t state_check_board_blocks(const uint8_t* file, size_t size);

// Validity of one board part (magic, version, bounds, hashes against the running
// board and program); 1 or 0.
int32_t state_validate_m51s(const uint8_t* part);          // 336 bytes
int32_t state_validate_b12s(const uint8_t* part);          // 64 bytes
int32_t state_validate_b16s(const uint8_t* part);          // 128 bytes
int32_t state_validate_pre16_block(const uint8_t* part);   // 512 bytes

// Exact size of a state file for the running board, one-CPU or multi-CPU layout.
size_t state_expected_size();

// Bytes of code memory of the current CPU (the hashes cover them).
uint32_t state_code_size();

