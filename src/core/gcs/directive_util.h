// Small services shared by the directive handlers: turning a 68000 address into a
// host pointer as the banks are mapped when the line runs, reading the numeric
// parameters of the running directive, loading a fixed-size image, and probing the
// length of a loose ROM file before reading it.
//
// Public calls: gcs_host_pointer, gcs_param_value, gcs_param_present,
// gcs_load_exact, gcs_loose_rom_size, gcs_safe_write_folder, gcs_saverom_name_ok.
#pragma once

#include <cstdint>

// Host pointer of a 68000 address (bank pointer of address >> 16 plus its low 16
// bits); null for address 0.
uint8_t* gcs_host_pointer(uint32_t address);
// Numeric value of parameter i of the running directive (gcs_parse_number).
uint32_t gcs_param_value(int32_t i);
// Parameter i was given (not empty).
bool gcs_param_present(int32_t i);
// Reads the named file and copies it into destination when it is exactly size
// bytes long; otherwise ends the run with token. The file buffer is freed.
void gcs_load_exact(const char* name, uint8_t* destination, uint32_t size, const char* token);
// Length of the loose file ROM folder + name, or -1 when there is no such file (it
// is then read from the archive, whose reader caps and checks its members).
int64_t gcs_loose_rom_size(const char* name);

// The directives' own part of the start of an execution pass: the define symbols
// back to their initial values and the looped-sample marks cleared.
void gcs_directives_begin_execution();

// The path rules of what a script makes the program write (the validator and the
// handlers apply the same ones, so the check mode refuses what loading refuses):
// a folder of savpath, pcxpath or rampath stays below the program's folder (a
// relative path without "..", a drive or a leading separator); a saverom file is a
// bare name (no folder part, not "." or "..") that is not a script (".gcs") and not
// the settings file or the log ("VELDRANE.INI", "VELDRANEW.LOG"), in any case.
bool gcs_safe_write_folder(const char* text);
bool gcs_saverom_name_ok(const char* name);
