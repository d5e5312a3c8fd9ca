// Analog, trackball, gun and key-matrix inputs of the special control panels.
//
// What it models: from the 128-entry key array, the mouse and the controller's
// analog values, what the System 16B-class special panels read (four trackballs,
// three twin-stick players, two trackball panels with multi-position levers, the
// boxing cabinet, a twelve-key panel with sensor lines, a position counter, rotary
// dials), and the System 18 light guns, trackballs and direction rearrangements;
// the per-frame CSV trace of all analog state (VLD_ANALOG_TRACE).
//
// Public calls: input_analog, input_set_b12_layout, input_light_gun,
// input_analog_trace, input_analog_init; the state record InputAnalogState.
//
// Outputs go to the board's I/O image (BankSnapshot.bank_c4) at 0x1003, 0x1005 and
// 0x1007, active low, and to the counters below, which the boards' I/O read
// handlers return. Nothing is written while the board has no I/O image. The trace
// columns of the pre-System 16, road, X- and Y-board inputs are the board's input
// records (board16.h), which stay 0 until those boards' input builders exist; aux
// is the game's first auxiliary key ("aux_key0").
#pragma once

#include <cstdint>

struct InputAnalogStateRecord {
    uint8_t b16_x[4], b16_y[4];       // variant-5 trackballs
    uint8_t b12_x[2], b12_y[2];       // profile-1 trackballs
    int32_t lever[2][3];              // profile 1: s0, s1 (0-5), s2 (0-3)
    int32_t lever_hold[2][4];         // profile 1 hold counters of b4, b5, b6, b7
    uint8_t monitor, punch[2], guard[2];  // profile 2 (boxing)
    int32_t sensor_hold[4];           // profile 6
    int32_t position;                 // profile 7, 0-79
    uint8_t phase, phase_q, phase2;   // profiles 8/9: phase bytes
    int32_t dial_count, dial2_count;  // movement counters
    int32_t b12_rem[2], b16_rem[2];   // mouse-gain remainders
    // System 18 special controls
    int32_t gun_x[3], gun_y[3];       // light guns 0-255, start at 128
    int32_t gun_moved;                // bit i: gun i has moved or fired
    int32_t s18_ball_x[3], s18_ball_y[3];  // trackball counters, 12 bits
    int32_t s18_rem[2];
};
extern InputAnalogStateRecord InputAnalogState;

void input_analog(const uint8_t* key_array);
void input_set_b12_layout(int32_t kind);
void input_light_gun();
void input_analog_trace();

// Mouse delta through the per-game gain with a carried remainder:
// (clamp(d, -32767, 32767) * gain + r) / 100 truncated, r = the remainder.
int32_t input_mouse_gain(int32_t d, int32_t* remainder);

// State back to the start (guns at 128), the trace closed and forgotten.
void input_analog_init();
