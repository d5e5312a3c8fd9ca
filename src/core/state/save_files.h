// The files the program keeps between runs: which names belong to the program or to
// a game, and the start-up clean-up of saves that a kill interrupted.
//
// What it models: the names of the files the program reads or writes beside its
// games (the settings file "VELDRANE.INI", the log "VELDRANEW.LOG", the logo and
// snapshots (".pcx"), game scripts (".gcs"), ROM archives (".zip"), samples (".wav")
// and the sample file "__temp__", SRAM (".ram"), NVRAM (".nvr"), save states
// (".sa0"-".sa9", the quicksave ".saq") and movies (".mov", ".mo0"-".mo9")), so
// that a file a script writes never takes such a name; and the removal, at start-up,
// of the temporary files of a save that was ended half-way (file_replace's ".NAME.XXXXXX").
//
// Public calls: save_owned_name, save_remove_stale_temporaries.
//
// Not emulated: nothing; this is host housekeeping.
#pragma once

#include <cstdint>

// The name (no folder part) is one of the kinds above, in any case.
bool save_owned_name(const char* name);

// Removes the left-over temporary files of interrupted saves (".NAME.XXXXXX" for a
// NAME of the kinds above, such as ".VELDRANE.INI.Ab12Cd" or ".outrun.ram.x9Y8z7")
// in the folders the program writes: its own folder and the save, RAM, PCX and
// movie folders. Other files of that look are the user's and stay; a save still
// running (its temporary file locked) is left alone. Returns the number removed.
int32_t save_remove_stale_temporaries();
