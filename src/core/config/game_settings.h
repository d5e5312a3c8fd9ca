// The per-game sections of the settings file: "%s_config" (DIP switches and the DIP
// editor's free-play flag "freeplay", machine and player keys, joystick assignments,
// board switches) and the controls section
// of the boards with controls of their own kind ("%s_controls" or
// "%s_precontrols"), %s being the game's short name. Every default may depend on
// the board family the game script selected, so they are read after the script
// and before the 68000s start, and written back at shutdown.
//
// Public calls: ini_read_game_settings, ini_read_controls (0 read, 1 write),
// ini_write_game_config, game_controls_use_mouse, game_settings_init (built-in
// defaults, tests).
//
// Nothing here fails: out-of-range bindings keep their default, out-of-range
// "extra_%d" values become 0, "mouse_gain" and "trackball_speed" are clamped.
// Key codes are set-1 scan codes; 127 (0 in GameControls) is an unassigned slot.
#pragma once

#include <cstdint>

// GameConfigRecord and GameControlsRecord are declared with the core seams.
#include "core/emu_seams.h"

void ini_read_game_settings();
void ini_read_controls(int32_t write);
void ini_write_game_config();
void game_settings_init();

// The game's controls read the mouse (their section holds "mouse_enabled"):
// trackballs, dials, light guns and the other mouse-capable panels.
bool game_controls_use_mouse();
