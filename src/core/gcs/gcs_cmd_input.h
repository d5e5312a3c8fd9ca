// What the input, display and identity directives record: the analog axes, the
// mouse and keyboard-LED mappings, the DIP-switch settings of the DIP editor and
// the control labels. The input mapping, the menus and the game-information page
// read them.
//
// Public calls: gcs_input_init, gcs_dip_index, gcs_dip_change.
#pragma once

#include <cstdint>

// The analog axes (AnalogAxis, emu_analog_axes) are the input mapping's records;
// MouseMap and LedMap are declared with the core seams.
#include "core/emu_seams.h"
#include "core/input/input_map.h"

struct DipSetting {
    uint8_t mask;         // the bits of DIP switch byte 2 the setting occupies
    uint8_t shift;        // dipswitch only
    uint8_t is_list;      // 1 for diplist
    uint8_t values[8];    // diplist only
    char title[30];
    char labels[8][20];
};

constexpr int GCS_DIP_LIMIT = 16;
extern DipSetting gcs_dip_settings[GCS_DIP_LIMIT];
extern uint8_t gcs_dip_count;
extern char joy_labels[8][20];
extern char panel_labels[8][20];

// The DIP editor's reading of an entry against DIP switch byte d: the index shown.
int32_t gcs_dip_index(const DipSetting& entry, uint8_t d);
// The byte after changing the entry by delta (+1 or -1).
uint8_t gcs_dip_change(const DipSetting& entry, uint8_t d, int32_t delta);

void gcs_input_init();
