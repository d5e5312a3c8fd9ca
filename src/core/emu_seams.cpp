/*
 * Holds the start values of the per-game records and plain storage for board blocks. The two game
 * records get their defaults twice over: from a static object before main, and again from
 * emu_seams_init, which also puts the directive values, mouse and light maps, viewport and board
 * blocks back. Readers of settings and scripts overwrite these values later, so a reset has to
 * come before them.
 */
#include "core/emu_seams.h"

#include <cstring>

int32_t inp_legacy_mouse_buttons = 0;

uint8_t board16_b12_block[32];
uint8_t board16_b16_block[80];
uint8_t board16_b16_tail[8];
uint8_t board16_ppi_control = 0;
uint8_t board16_ppi_port_c = 0;

namespace {

// Built-in defaults of the per-game records before any section is read.
void game_records_defaults() {
    GameConfigRecord& c = GameConfig;
    // Clears every field to zero first, so the 127 fill has to come after it: key code 0 would not
    // mean unassigned.
    c = GameConfigRecord{};
    for (auto& row : c.keys)
        for (int32_t& k : row) k = 127;

    // Values match GameControlsRecord by position, so moving or inserting a field there shifts
    // everything after it. Short rows are padded with zeros, and the last two values set
    // mouse_enabled to 1 and mouse_gain to 100 percent.
    static const GameControlsRecord controls = {
        {{30, 48, 46, 32, 15}, {18, 33, 34, 35, 0}, {23, 36, 37, 38, 0},
         {50, 49, 29, 56, 14}, {24, 25, 0, 0, 0}, {57, 19, 28, 0, 0}},
        {{72, 80, 75, 77, 30, 44, 17, 31, 57, 29, 56, 42},
         {20, 34, 33, 35, 22, 36, 23, 37, 28, 49, 50, 54}},
        {75, 77, 29, 56, 17, 31, 23, 37},
        {{0}, {0}},
        {{72, 80, 75, 77, 17, 31, 30, 32}, {23, 37, 36, 38, 20, 34, 33, 35},
         {71, 79, 73, 81, 22, 49, 21, 24}, {20, 34, 33, 35, 19, 21, 0, 0}},
        {{29, 56}, {49, 50}, {16, 18}, {19, 21}},
        {{72, 80, 75, 77, 29, 56, 6}, {23, 37, 36, 38, 49, 50, 7},
         {17, 45, 30, 32, 16, 18, 8}, {20, 34, 33, 35, 19, 21, 9}},
        {15, 22},
        6,
        {{30, 32, 57, 44, 45}, {22, 24, 54, 51, 52}},
        {{17, 45, 30, 32}, {20, 34, 33, 35}},
        {57, 42},
        1,
        100,
    };
    GameControls = controls;
}

}  // namespace

bool emu_viewport_set() { return vid_viewport.width != 0; }

void emu_seams_init() {
    game_records_defaults();
    gcs_def_txt = gcs_def_vid = gcs_def_pal = gcs_def_spr = 0;
    gcs_def_io = 0;
    gcs_def_io_defined = 0;
    gcs_def_iopl1 = gcs_def_iopl2 = gcs_def_iopl3 = 0xFFFF;
    gcs_def_iogen = 0x1001;
    gcs_def_iods1 = 0x2003;
    gcs_def_iods2 = 0x2001;
    gcs_def_txtoffset = 0;
    gcs_def_z80speed = 2;
    MouseMap = MouseMapRecord{};
    LedMap = LedMapRecord{};
    inp_legacy_mouse_buttons = 0;
    vid_viewport = VidViewportRecord{};
    snd_fm_status_hold = 1;
    std::memset(board16_b12_block, 0, sizeof board16_b12_block);
    std::memset(board16_b16_block, 0, sizeof board16_b16_block);
    std::memset(board16_b16_tail, 0, sizeof board16_b16_tail);
    board16_ppi_control = board16_ppi_port_c = 0;
}

// The records hold their defaults from program start, before any test or start-up.
namespace {
struct SeamStart {
    SeamStart() { game_records_defaults(); }
} seam_start;
}  // namespace
