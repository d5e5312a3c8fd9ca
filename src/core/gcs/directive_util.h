// Small services shared by the directive handlers: turning a 68000 address into a
// host pointer as the banks are mapped when the line runs, reading the numeric
// parameters of the running directive, loading a fixed-size image, and probing the
// length of a loose ROM file before reading it.
//
// Public calls: gcs_host_pointer, gcs_param_value, gcs_param_present,
// gcs_load_exact, gcs_loose_rom_size, gcs_relative_path_ok, gcs_safe_write_folder,
// gcs_write_folder_host_ok, gcs_game_name_ok, gcs_saverom_name_ok,
// gcs_saverom_target_ok.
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
// back to their initial values, the looped-sample marks cleared, no RAM folder given.
void gcs_directives_begin_execution();

// The path rules of what a script makes the program read or write (the validator
// and the handlers apply the same ones, so the check mode refuses what loading
// refuses):
// - gcs_relative_path_ok: a path stays below the program's folder (relative, no
//   "..", no drive, no leading separator); the samplespath prefix follows it.
// - gcs_safe_write_folder: a folder of savpath, pcxpath or rampath follows the same
//   rule and names a subfolder (".", ".\" or "" would be the program's folder).
// - gcs_write_folder_host_ok: on the host, no existing component of the folder is a
//   symbolic link, and the folder is not one the program reads from (the ROM
//   folders, the script folder, the samples folder, the folder of its own pictures
//   "ART"), compared without regard to case as the program finds folders.
// - gcs_saverom_name_ok: a saverom file is a bare name (no folder part, not hidden
//   or "." / "..") that no file of the program or a game may have (save_owned_name:
//   settings, log, scripts, archives, SRAM, NVRAM, states, movies, snapshots).
// - gcs_saverom_target_ok: the folder passes gcs_write_folder_host_ok (the user's
//   own RAM folder, script_given false, only its read-folder rule: the user may keep
//   it behind a link) and an entry of that name, if any, is a plain file (regular,
//   one link, not executable): the handler then writes only when the file is new, and
//   accepts an existing file only when it already holds exactly the dump (a repeated
//   run of the same game).
// - gcs_game_name_ok: a game name (the command line's, the settings' "defaultgcs",
//   the defaultgcs directive's) names a script in the script folder: no folder part,
//   no drive, not "." or "..".
bool gcs_game_name_ok(const char* name);
bool gcs_relative_path_ok(const char* text);
bool gcs_safe_write_folder(const char* text);
bool gcs_write_folder_host_ok(const char* folder);
bool gcs_saverom_name_ok(const char* name);
bool gcs_saverom_target_ok(const char* folder, const char* name, bool script_given);

// 1 once a rampath line of the running script has set the RAM folder (saverom then
// writes into a folder the script gave); 0 at the start of every execution pass.
extern uint8_t gcs_ram_folder_given;
