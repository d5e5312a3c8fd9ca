// ROM image loading: every file a game script names is read from the game's ROM
// folder when present there as a loose file, and otherwise from the archive named
// by the script's `zip` line (core/zip.h).
//
// What it models: the one fetch routine (rom_load_file / rom_load_named), the
// report of a missing or invalid archive member ("Cannot load %s from %s" and the
// restart into the game selector; in the check and test modes the script error
// "ROM_MISSING_OR_ZIP_INVALID"; "ROM_MEMORY_EXHAUSTED" in every mode), the load
// window that the interleaved and tile loads write into, the interleaving loader
// (gcs_load_lanes) and the separator rule of the folder directives.
//
// Public calls: rom_load_file, rom_load_named, rom_fail_missing, gcs_load_lanes,
// gcs_path_add_separator, rom_begin_execution (start of the loader's execution
// pass), rom_init (tests).
//
// Every failure ends the run through gcs_fail (or the restart); nothing here
// returns an error. A lane read from the archive that fails half-way always ends
// the run, so a half-filled window is never reported as loaded.
//
// Not emulated: the message boxes are the front end's; only their texts, colours
// and waits are set here.
#pragma once

#include <cstdint>

// The region the next interleaved or tile load writes into.
struct RomLoadWindow {
    uint8_t* write_ptr;  // host address of the next byte to write
    uint32_t size;       // bytes in the region
    uint32_t used;       // bytes of the region consumed so far
};
extern RomLoadWindow rom_load_window;

// Folder of loose ROM files (at most 79 characters); set from the settings at the
// start of every execution pass, replaced by `rompath`; never written back.
extern char gcs_rom_folder[80];

// The restart into the selector after a "Cannot load" report; tests replace it
// with a function that throws (it must not return).
extern void (*rom_restart_hook)();

// Reads the loose file at path, or else member `name` of the archive path. On
// return *data is a new heap buffer (the caller frees it) of *size bytes.
void rom_load_file(const char* path, const char* name, uint8_t** data, uint32_t* size);
// The ROM folder followed by name, through rom_load_file.
void rom_load_named(const char* name, uint8_t** data, uint32_t* size);
// Turns a non-zero result of the ZIP reader into the script error or the report.
[[noreturn]] void rom_fail_missing(int code, const char* name);
// Loads the first count parameters of the current directive as interleaved lanes
// into the load window (2 for romload and objload, 4 for objload2).
void gcs_load_lanes(int32_t count);
// An empty folder becomes ".\"; one not ending in "/" or "\" gets "\" (needs fewer
// than 79 characters, else "PATH_LENGTH").
void gcs_path_add_separator(char* folder);

// Resets the ROM folder and the load window for a new execution pass.
void rom_begin_execution();
void rom_init();
