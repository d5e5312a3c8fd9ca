// The on-screen message line: one short notice ("Game paused !", "%s SAVED", the
// start-up banner line ...) drawn in 8 x 8 text just above the game view, or on the
// bottom rows of the display when the view leaves no room above it, for a number of
// seconds counted in frames.
//
// Public calls: ui_message_show, ui_message_redraw, ui_message_tick, ui_message_clear,
// ui_message_init; the record UiMessage (ui_message) for tests.
//
// Placement reads the display height (the screen bitmap's height), the width of the
// game view (emu_frame_width) and the view's offsets (emu_center_x, emu_center_y).
// Not emulated: nothing is left out.
#pragma once

#include <cstdint>

struct UiMessage {
    char text[80];   // a copy of the message, at most 79 characters
    int32_t width;   // 8 x length in pixels; 0 = no message
    int32_t x, y;    // top-left corner on the display
    int32_t frames;  // frames left; 0 = shown until replaced or cleared
};
extern UiMessage ui_message;

// mode -1 only stores the message (the next redraw draws it); any other mode erases
// the message on show first and draws the new one at once.
void ui_message_show(int32_t mode, int32_t seconds, const char* text);
// Draws the message (transparent background, palette slot 255); after every frame.
void ui_message_redraw();
// One frame of the count-down; the message goes when the count reaches 0.
void ui_message_tick();
// Erases the message at once.
void ui_message_clear();

void ui_message_init();
