// The files the program keeps between runs: which names belong to the program or to
// a game, and the start-up clean-up of saves that a kill interrupted.
//
// What it models: the names of the files the program reads or writes beside its
// games (the settings file "VELDRANE.INI", the log "VELDRANEW.LOG", the logo and
// snapshots (".pcx"), game scripts (".gcs"), ROM archives (".zip"), samples (".wav")
// and the sample file "__temp__", SRAM (".ram"), NVRAM (".nvr"), save states
// (".sa0"-".sa9", the quicksave ".saq") and movies (".mov", ".mo0"-".mo9")), so
// that a file a script writes never takes such a name; and the removal, at start-up,
// of the temporary files of a save that was ended half-way (file_replace's and
// file_create_new's ".NAME.veldrane-tmp-XXXXXX").
//
// Public calls: save_owned_name, save_remove_stale_temporaries.
//
// Not emulated: nothing; this is host housekeeping.
#pragma once

#include <cstdint>

// The name (no folder part) is one of the kinds above, in any case.
bool save_owned_name(const char* name);

// Removes the left-over temporary files of interrupted saves (the program's marked
// ".NAME.veldrane-tmp-XXXXXX", such as ".VELDRANE.INI.veldrane-tmp-Ab12Cd") in the
// folders the program writes: its own folder and the save, RAM, PCX and movie
// folders. Nothing else is touched: not a user's ".VELDRANE.INI.backup", not another
// program's ".NAME.XXXXXX", nor a left-over of that unmarked look from an older
// build (those stay until the user removes them); a save still running, in this or
// another instance (its temporary file locked), is left alone. Returns the number
// removed.
int32_t save_remove_stale_temporaries();
