// SRAM and NVRAM files: battery-backed memory kept between runs.
//
// What it models: the SRAM file of every game (the whole work RAM of bank 0xFF,
// "<ram folder><short name>.ram", no header) read once at start-up and written at
// shutdown; the exit savers of the 68000 boards' NVRAM ("LGHOST.NVR",
// "LOFFIRE.NVR", the Y-board files), each writing only when its board is running.
//
// Public calls: nvram_load_sram, nvram_save_sram, nvram_save_lghost,
// nvram_save_loffire, nvram_save_yboard, nvram_register_saver, nvram_attach,
// nvram_sram_path.
//
// Safer than the plain form: SRAM is never loaded into the shared block every
// unmapped bank reads (bank 0xFF not mapped); files are written through a temporary
// file and a rename, and a file that cannot be written is reported on standard
// output ("Cannot save game SRAM to %s") instead of passing silently; exit savers
// are not registered in the script check and test modes, so a check run never
// writes a user's NVRAM. Not emulated: the System 24 saver (the System 24 driver
// owns it) and the board set-ups that call nvram_attach (no board is built yet).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

void nvram_load_sram();
void nvram_save_sram();
void nvram_save_lghost();
void nvram_save_loffire();
void nvram_save_yboard();

// Registers an exit saver unless the script check or test mode is running. Board
// set-ups load their NVRAM file first and register its saver after.
void nvram_register_saver(void (*saver)());

// The safe order for a board set-up in one call: reads the NVRAM file name (save
// folder) into block (up to size bytes; a missing file leaves the block as it is),
// then registers saver. Returns the bytes read.
size_t nvram_attach(const char* name, void* block, size_t size, void (*saver)());

std::string nvram_sram_path();
