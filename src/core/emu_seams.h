// Shared records of the per-game settings, the define and input directives and the
// board state that save states copy: declared here, where the runners, the input
// mapping, the save states and the movies find them. The per-game sections are read
// and written by game_settings.cpp and the directive values are filled by the script
// directives (gcs_cmd_*.cpp).
//
// Public calls: ini_read_game_settings, ini_read_controls, ini_write_game_config
// (defined in game_settings.cpp), emu_viewport_set, emu_seams_init (every value
// below back to its start state).
//
// The microcontroller boards' records (the 8751 context and the pre-System 16 board's
// values) are declared and kept by their driver (boards68k/mcu.h). Not emulated yet:
// the other board-state blocks (B12/B16 blocks, the PPI bytes) are plain storage that
// no board driver fills yet; the board driver that builds one of them takes its
// definition out of emu_seams.cpp.
#pragma once

#include <cstdint>

#include "core/frame_runner.h"  // emu_center_x/y, emu_frame_width/height (platform reads them)

// ---- per-game settings records ----
struct GameConfigRecord {
    int32_t keys[4][10];       // row 0 control panel, rows 1-3 players 1-3; 127 = unassigned
    uint8_t joy_info[50];      // controller button numbers from 1 (0 none): 0-7 panel, 10-17 player
    uint8_t dip[2];            // DIP switch bytes 1 and 2, as the board reads them (inverted on the port)
    int32_t extra[10];
    int32_t player4_keys[4];
    int32_t board49_switch0, board49_switch2;
    int32_t board50_switch0, board50_switch1;
    uint8_t uses;
    uint8_t free_play;         // "COINS MODE" of the DIP editor (1: free play; switching it inverts dip[0]), key "freeplay"
};

struct GameControlsRecord {
    int32_t mahjong[6][5];
    int32_t profile1_controls[2][12];
    int32_t profile2_controls[8];
    int32_t profile_ext_controls[2][8];  // used as 16 entries E[0..15]
    int32_t directions[4][8];
    int32_t buttons[4][2];
    int32_t pre16_keys[4][7];
    int32_t stances[2];
    int32_t trackball_speed;
    int32_t ace_keys[2][5];
    int32_t aim_keys[2][4];
    int32_t aux_keys[2];
    int32_t mouse_enabled;
    int32_t mouse_gain;        // percent
};

extern GameConfigRecord GameConfig;
extern GameControlsRecord GameControls;

void ini_read_game_settings();
void ini_read_controls(int32_t write);
void ini_write_game_config();

// ---- define-directive values (start values as the directive documents them) ----
extern uint8_t gcs_def_txt, gcs_def_vid, gcs_def_pal, gcs_def_spr;  // bank numbers
extern uint8_t gcs_def_io;          // bank of the input ports
extern uint8_t gcs_def_io_defined;  // 1 once a define io line ran: without it nothing is written
extern uint16_t gcs_def_iopl1, gcs_def_iopl2, gcs_def_iopl3;  // 0xFFFF = no port
extern uint16_t gcs_def_iogen, gcs_def_iods1, gcs_def_iods2;
extern uint16_t gcs_def_txtoffset;
extern uint8_t gcs_def_z80speed;    // sound slices per frame (2)

// ---- input-directive records ----
struct MouseMapRecord {
    uint8_t* x_ptr;
    uint8_t* y_ptr;
    uint8_t* button_ptr;
    int32_t x_min, x_start, x_max, y_min, y_start, y_max;
    uint8_t button_mask;
    uint8_t enabled;  // 1 once the mouse directive ran; the start-up clears it (no legacy driver)
};
struct LedMapRecord {
    uint8_t* ptr;         // emulated byte that drives the keyboard lights; null = none
    uint8_t active_high;  // 0: the byte is inverted before use
    uint8_t num_mask, caps_mask, scroll_mask;
};
extern MouseMapRecord MouseMap;
extern LedMapRecord LedMap;
extern int32_t inp_legacy_mouse_buttons;  // the legacy mouse driver's buttons (none on this platform)

// ---- viewport ----
struct VidViewportRecord {
    int32_t x, y, width, height;  // width 0: no viewport
};
extern VidViewportRecord vid_viewport;
bool emu_viewport_set();  // vid_viewport.width != 0

// ---- sound value of the z80com method ----
extern int32_t snd_fm_status_hold;  // status reads the timer flags survive (1, or 3)

// ---- board state that the save states copy ----
extern uint8_t board16_b12_block[32];
extern uint8_t board16_b16_block[80];
extern uint8_t board16_b16_tail[8];
extern uint8_t board16_ppi_control, board16_ppi_port_c;

void emu_seams_init();
