// Per-frame input mapping: host keys, controller and analog axes into the emulated
// board's input ports, once per emulated frame.
//
// What it models: the active-low player, control-panel and DIP-switch bytes of the
// System 16/18-type boards written straight into the I/O bank; the script's three
// analog axes (digital steps with centre return, or the controller's stick); the
// keyboard lights driven by an emulated byte; the 128-entry key array handed to
// the analog and pre-System 16 builders; the board families' own mappings; the
// input-movie record and playback of the 16-byte input frame; the per-frame byte
// copies of the script.
//
// Public calls: input_poll, input_key_down, input_mouse_setup, input_map_init; the
// live input frame input_frame and the analog axes emu_analog_axes.
//
// Without a define io line nothing is written into emulated memory (the io bank
// would otherwise be bank 0, the code image); the bytes are still computed and a
// movie still records them. The script's mouse request asks for a legacy mouse
// driver that the platform does not have: the start-up (input_mouse_setup) drops
// it, so the directive's three bytes are never written or recorded, and the
// request only lets the platform capture the mouse for the game.
#pragma once

#include <cstdint>

// One analog axis of the analogstick directive.
struct AnalogAxis {
    uint8_t* target;       // emulated byte the axis drives; null = axis not defined
    uint8_t centre_return; // 1: released, the value returns toward the centre
    int32_t centre;
    int32_t value;         // current value, starts at the centre
    int32_t step;          // per-frame step; its sign also orients the analog mapping
    int32_t margin;        // the value stays within margin .. 255 - margin
};
extern AnalogAxis emu_analog_axes[3];

// The 16-byte input frame a movie records: 0 player 1, 1 player 2, 2 panel, 3 0xFF,
// 4 player 3, 5-7 analog axes, 8-10 the mouse directive's bytes, 11-15 0xFF.
constexpr int INPUT_FRAME_SIZE = 16;
extern uint8_t input_frame[INPUT_FRAME_SIZE];

// Bytes of the last poll as written (active low), for tests and the trace.
extern uint8_t input_player_bytes[3];  // 0 for an unset port
extern uint8_t input_panel_byte;

void input_poll();

// Player 1's active-high bits from the controller state of the last poll (buttons,
// pad or hat where the board takes it, stick directions unless the board reads the
// stick through its own analog mapping).
uint8_t input_pad_bits();

// Start-up, after the per-game settings: drops the script's mouse request (no legacy
// mouse driver answers it) and sets inp_game_mouse, which allows the platform to
// capture the mouse, when the script asked for the mouse or the game's controls
// read it, and the per-game setting "mouse_enabled" is on.
void input_mouse_setup();

// A key slot presses only with a code from 1 to 255 other than 127 (unassigned).
bool input_key_down(int32_t code);

// Axes (also the alternation counter), LED memory, live frame back to the start.
void input_map_init();
