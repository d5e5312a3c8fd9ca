// Hotkeys, the pause loop and PCX snapshots.
//
// What it models: once per pass of the frame loop, at most one hotkey acts (in the
// order menu, background, snapshot, exit, pause, quicksave, quickload, record
// movie, play movie), and only when more than 10 frames have passed since it last
// acted; while the game is paused the handler keeps the window alive, redraws the
// frame every 16 ms and waits for a key. Snapshots are written as PCX files under
// the first free name of the game's short name and a number.
//
// Public calls: emu_handle_hotkeys, emu_save_snapshot, emu_snapshot_file_name,
// hotkeys_init; emu_hotkey_stamps, emu_snapshot_number.
// (emu_pause, emu_resume and emu_get_pause_depth live with the frame loop.)
//
// Safer than the plain form: a snapshot that cannot be written shows
// "CANNOT SAVE %s" instead of "%s SAVED"; a missing PCX folder is made before the
// snapshot is written (file_make_folder); a window closed while paused ends the
// pause loop. Not emulated: nothing is left out here; the texts appear once the
// front end's message line draws them.
#pragma once

#include <cstdint>
#include <string>

extern uint32_t emu_hotkey_stamps[9];  // emu_frames_done when each hotkey last acted
extern int32_t emu_snapshot_number;    // last snapshot number tried (-1 at start)

void emu_handle_hotkeys();

// Writes one PCX snapshot of the picture on the screen; 0 when the file was written.
int32_t emu_save_snapshot();

// The snapshot file name (no folder) for a short name and a number.
std::string emu_snapshot_file_name(const char* short_name, int32_t number);

void hotkeys_init();
