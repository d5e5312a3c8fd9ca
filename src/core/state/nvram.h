// SRAM and NVRAM files: battery-backed memory kept between runs.
//
// What it models: the SRAM file of every game (the whole work RAM of bank 0xFF,
// "<ram folder><short name>.ram", no header) read once at start-up and written at
// shutdown; the exit savers of the 68000 boards' NVRAM ("LGHOST.NVR",
// "LOFFIRE.NVR", the Y-board files), each writing only when its board is running.
//
// Public calls: nvram_init, nvram_load_sram, nvram_save_sram, nvram_save_lghost,
// nvram_save_loffire, nvram_save_yboard, nvram_save_block, nvram_register_saver,
// nvram_attach, nvram_attach_lghost, nvram_attach_road, nvram_yboard_name,
// nvram_sram_path, nvram_report_kept; the flag nvram_game_ran.
//
// The board set-ups attach their NVRAM (load the file, then register its saver)
// when the script's board directives establish the board: the road/X/Y set-up for
// "LOFFIRE.NVR" and the Y-board files, the System 24 set-up for its own; the System
// 18 light-gun board's "LGHOST.NVR" is attached by the board reset, once per
// process, so it is read after the SRAM file and its bytes win over the SRAM's.
//
// Safer than the plain form: SRAM is neither loaded into nor saved from the shared
// block every unmapped bank reads (bank 0xFF not the game's own memory), so such a
// game never replaces another game's SRAM file; every file is replaced whole
// (file_replace: temporary file, flush, rename), and a file that cannot be written
// is reported on standard output ("Cannot save game SRAM to %s: %s", "Cannot save
// NVRAM to %s: %s") instead of passing silently; a missing RAM or save folder is
// made first (file_make_folder); in the script check and test
// modes NVRAM files are neither loaded nor saved and no saver is registered.
// A file longer than its block is not that game's save: it is not loaded, never
// saved over, and said so in one line on the error output ("%s invalid size:
// preserved, saving disabled", the SRAM file by its path, an NVRAM file by its
// name); a shorter one fills its length and is saved whole. Nothing is saved by a
// run that never emulated a frame of its game (one that stopped at a missing ROM or
// at a script error), so such a run leaves every file as it was and makes none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Set by the frame runners when they emulate a frame: the game has run, and its
// savers may write.
extern uint8_t nvram_game_ran;

// Clears nvram_game_ran and the list of files kept (tests).
void nvram_init();

void nvram_load_sram();
void nvram_save_sram();
void nvram_save_lghost();
void nvram_save_loffire();
void nvram_save_yboard();

// Replaces the file name in the save folder with size bytes of data (not in the
// check and test modes, not before the game has run, not over a file kept at its
// load); a failure is reported.
void nvram_save_block(const char* name, const void* data, size_t size);

// Registers an exit saver unless the script check or test mode is running. Board
// set-ups load their NVRAM file first and register its saver after.
void nvram_register_saver(void (*saver)());

// The safe order for a board set-up in one call: reads the NVRAM file name (save
// folder) into block (up to size bytes; a missing file leaves the block as it is),
// then registers saver. Returns the bytes read (0 for a file longer than size,
// which is kept). Nothing in the check and test modes.
size_t nvram_attach(const char* name, void* block, size_t size, void (*saver)());

// The attachments of the System 18 light-gun board (its first 16 KB of work RAM)
// and of the road/X/Y boards ("LOFFIRE.NVR" on kind 12, the Y-board file on kind
// 18); each does nothing on other boards.
void nvram_attach_lghost();
void nvram_attach_road();

// "PDRIFT.NVR" ... "GLOCR360.NVR" by yboard_kind 0 to 5; "PDRIFT.NVR" otherwise.
const char* nvram_yboard_name();

std::string nvram_sram_path();

// The line that says a file was kept: "<file> invalid size: preserved, saving
// disabled" on the error output.
void nvram_report_kept(const char* file);
