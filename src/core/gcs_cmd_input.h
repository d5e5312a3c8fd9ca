// What the input, display and identity directives record: the analog axes, the
// mouse and keyboard-LED mappings, the DIP-switch settings of the DIP editor and
// the control labels. The input mapping, the menus and the game-information page
// read them.
//
// Public calls: gcs_input_init, gcs_dip_index, gcs_dip_change.
#pragma once

#include <cstdint>

struct AnalogAxis {
    uint8_t* target;      // emulated byte the axis drives; null when the address is 0
    uint8_t centre_return;  // the axis springs back to its centre
    int32_t centre;
    int32_t value;
    int32_t step;
    int32_t margin;
};

struct MouseMap {
    uint8_t* x_ptr;
    uint8_t* y_ptr;
    uint8_t* button_ptr;
    int32_t x_min, x_start, x_max;
    int32_t y_min, y_start, y_max;
    uint8_t button_mask;
    uint8_t enabled;      // 1 once mouse ran (the start-up clears it: no mouse driver here)
};

struct LedMap {
    uint8_t* ptr;         // emulated byte that drives the keyboard lights; null for address 0
    uint8_t active_high;  // 0: the byte is inverted before use
    uint8_t num_mask, caps_mask, scroll_mask;
};

struct DipSetting {
    uint8_t mask;         // the bits of DIP switch byte 2 the setting occupies
    uint8_t shift;        // dipswitch only
    uint8_t is_list;      // 1 for diplist
    uint8_t values[8];    // diplist only
    char title[30];
    char labels[8][20];
};

constexpr int GCS_DIP_LIMIT = 16;
extern AnalogAxis gcs_analog_axes[3];
extern MouseMap gcs_mouse_map;
extern LedMap gcs_led_map;
extern DipSetting gcs_dip_settings[GCS_DIP_LIMIT];
extern uint8_t gcs_dip_count;
extern char joy_labels[8][20];
extern char panel_labels[8][20];

// The DIP editor's reading of an entry against DIP switch byte d: the index shown.
int32_t gcs_dip_index(const DipSetting& entry, uint8_t d);
// The byte after changing the entry by delta (+1 or -1).
uint8_t gcs_dip_change(const DipSetting& entry, uint8_t d, int32_t delta);

void gcs_input_init();
