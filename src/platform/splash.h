// The anniversary splash: a full-window picture with eight lines of text, shown by the
// title for at most 7.5 seconds or until the player presses a key, clicks or presses a
// controller button.
//
// What it models: the splash picture "ART\30YEARS.BMP" (any uncompressed 8-, 24- or
// 32-bit bitmap file), the text lines drawn onto it, the splash path of the
// presentation (the picture scaled smoothly into the window with black borders,
// composed again after a resize), the wait with its end reason, the capture of what
// the window shows as a 24-bit bitmap file (scripted C events), and the two events it
// writes to the front end's event log.
//
// Text: on the SDL2 back end with SDL2_ttf and the DejaVu fonts present, each line is
// drawn antialiased with the DejaVu face standing in for the named one (serif for
// "Georgia", sans for the others, bold from weight 600). Headless runs, and hosts
// without SDL2_ttf or the fonts, draw the built-in 8x8 font scaled to the line's
// size, so headless pictures are the same on every machine.
//
// Public calls: win_splash, win_splash_text, win_splash_present, win_splash_capture,
// win_splash_init.
// Not emulated: the picture itself is not shipped; without it win_splash returns 0
// and the front end shows its own banner.
#pragma once

#include <cstdint>

// The folder of the program's own pictures, the splash picture among them (the game
// scripts' folders may never be this one).
inline constexpr char win_art_folder[] = "ART\\";

extern uint8_t win_splash_active;   // the splash is shown (the presentation takes its path)
extern uint8_t win_splash_compose;  // the splash back buffer must be composed again
extern int32_t win_splash_reason;   // why it ended: 0 time-out or quit, 1 key, 2 click, 3 controller

// Shows the splash; 1 when it was shown, 0 when the picture is missing or empty.
int32_t win_splash();
// Draws one line of text onto the loaded picture: centred in the box from 1/10 to 9/10
// of the width and from top to top + band (thousandths of the height), glyphs
// size / 1000 of the height tall, colour 0xRRGGBB.
void win_splash_text(int32_t top, const char* text, int32_t band, int32_t size, const char* face,
                     uint32_t colour, int32_t weight);
// The presentation's splash path; 1 when it handled the presentation (the splash is
// active and its picture loaded), 0 to take the ordinary path.
int32_t win_splash_present(int32_t full);
// While the splash is shown and its back buffer exists: writes what it shows as a
// 24-bit bitmap file (nothing when the file cannot be created) and returns 1. 0
// otherwise, and the caller captures the screen bitmap instead.
int32_t win_splash_capture(const char* path);
// Ends a splash and frees its picture and buffers (tests).
void win_splash_init();
