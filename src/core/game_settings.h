// The per-game sections of the settings file: "%s_config" (DIP switches, machine
// and player keys, joystick assignments, board switches) and the controls section
// of the boards with controls of their own kind ("%s_controls" or
// "%s_precontrols"), %s being the game's short name. Every default may depend on
// the board family the game script selected, so they are read after the script
// and before the 68000s start, and written back at shutdown.
//
// Public calls: ini_read_game_settings, ini_read_controls (0 read, 1 write),
// ini_write_game_config, game_settings_init (built-in defaults, tests).
//
// Nothing here fails: out-of-range bindings keep their default, out-of-range
// "extra_%d" values become 0, "mouse_gain" and "trackball_speed" are clamped.
// Key codes are set-1 scan codes; 127 (0 in GameControls) is an unassigned slot.
#pragma once

#include <cstdint>

struct GameConfigRecord {
    int32_t keys[4][10];     // row 0 machine keys "cp_%d"; rows 1-3 players "player%d_%d"
    uint8_t joy_info[50];    // "joyinfo_%d"; 0 none
    uint8_t dip[2];          // "dipswitch1", "dipswitch2"
    int32_t extra[10];       // "extra_%d", board types 30 and above
    int32_t player4_keys[4]; // "player4_%d", board type 29
    int32_t board49_switch0, board49_switch2;  // board type 29 (low 8 bits used)
    int32_t board50_switch0, board50_switch1;  // board types 30 and above
    uint8_t uses;            // runs of this game
};

struct GameControlsRecord {
    int32_t mahjong[6][5];
    int32_t profile1_controls[2][12];
    int32_t profile2_controls[8];
    int32_t profile_ext_controls[2][8];
    int32_t directions[4][8];
    int32_t buttons[4][2];
    int32_t pre16_keys[4][7];
    int32_t stances[2];
    int32_t trackball_speed;
    int32_t ace_keys[2][5];
    int32_t aim_keys[2][4];
    int32_t aux_keys[2];
    int32_t mouse_enabled;
    int32_t mouse_gain;
};

extern GameConfigRecord GameConfig;
extern GameControlsRecord GameControls;

void ini_read_game_settings();
void ini_read_controls(int32_t write);
void ini_write_game_config();
void game_settings_init();
