// The front-end screen: the 640 x 480 back buffer on which the title banner, the game
// selector and the message boxes are drawn before being copied to the display in one
// piece, with its palette and logo, the outlined-text primitives, the message box and
// the two-line prompt box that the rest of the system uses for progress lines, alerts
// and script errors, the title, and the UI event log of automated runs.
//
// Public calls: ui_load_logo, ui_set_menu_display, ui_menu_video_mode,
// ui_draw_outlined, ui_text_outlined, ui_text_outlined_centred, ui_box_text_outlined_centred,
// ui_present, ui_message_box, ui_prompt_box, ui_prompt_clear, ui_close,
// ui_draw_banner, ui_draw_banner_rows, ui_title_screen, ui_log_event,
// ui_screen_init; the globals ui_screen, ui_logo_bitmap, ui_box_bitmap, ui_palette,
// ui_menu_mode, ui_banner.
//
// Every pixel goes through the platform's bitmap interface; a blit into bmp_screen is
// shown at once. With no front-end screen up (ui_screen null) every box prints its
// text on standard output instead of drawing.
//
// Differences from the plain form, on purpose: a menuvideomode outside the ten-entry
// mode table (the command line accepts up to 12, the settings file anything) uses
// mode 1; mode 0 ("keep the display as it is") is taken only when the display already
// is a 640 x 480 bitmap, so the front end never draws into a display that does not
// exist. Trailing line ends of a message are printed but not drawn in the box.
// Not emulated: nothing of the screen is left out.
#pragma once

#include <cstdint>

#include "platform/bitmap.h"

extern Bitmap* ui_screen;       // the front-end screen (640 x 480); null while none is up
extern Bitmap* ui_logo_bitmap;  // "vdlogo.pcx"; null while no front-end screen exists
extern Bitmap* ui_box_bitmap;   // 600 x 50 box of the message and prompt boxes
extern PaletteEntry ui_palette[256];
extern int32_t ui_menu_mode;    // 1 once the front end switched the display to 640 x 480

constexpr int32_t UI_BANNER_SLOTS = 21;  // 20 rows and the terminating empty slot
extern const char ui_banner[UI_BANNER_SLOTS][80];

// The graphics mode passed to win_set_gfx_mode for a menuvideomode value (any value).
int32_t ui_menu_video_mode(int32_t menuvideomode);
// Sets ui_menu_mode and switches the display to 640 x 480 in the menu video mode.
void ui_set_menu_display();

// 0 with the screen, the logo and ui_palette ready (not installed); 1 when
// "vdlogo.pcx" cannot be loaded (no front-end screen then; the log gets
// "Error, can't load vdlogo.pcx !").
int32_t ui_load_logo();

// Nine copies of the text in the outline colour (offsets -1..+1 both ways, the middle
// one included), then the text itself; any bitmap, current text background.
void ui_draw_outlined(Bitmap* b, int32_t x, int32_t y, int32_t outline, int32_t colour,
                      const char* text);
// Outlined in colour 54 on the front-end screen.
void ui_text_outlined(int32_t x, int32_t y, int32_t colour, const char* text);
void ui_text_outlined_centred(int32_t x, int32_t y, int32_t colour, const char* text);
void ui_box_text_outlined_centred(int32_t x, int32_t y, int32_t colour, const char* text);

// Copies the whole front-end screen to the display (unless no_copy).
void ui_present(int32_t no_copy);

// wait: 0 return at once (the box stays), 1 wait for a key or the quit flag, other
// values that many milliseconds. placement: 0 at once in the middle, 1 slides in with
// 8 ms steps, 2 slides in without pauses, other values draw nothing. Returns 0.
int32_t ui_message_box(const char* text, int32_t text_colour, int32_t fill_colour, int32_t wait,
                       int32_t placement);
// One- or two-line box (line2 may be null) that stays until the screen is shown again.
void ui_prompt_box(const char* line1, const char* line2);
void ui_prompt_clear();

// Leaves the front-end screen: black palette, display cleared, bitmaps freed.
void ui_close();

// Draws the banner of the given slots on the front-end screen (steps that draw only)
// and returns the row pitch.
int32_t ui_draw_banner_rows(const char (*rows)[80]);
// The welcome banner: drawn, shown, then waits until a key is buffered (left in the
// buffer) or the quit flag is set.
void ui_draw_banner();
// The title: logo, the platform's splash, or the banner when the splash has no
// picture. 1 when the logo cannot be loaded, else 0.
int32_t ui_title_screen();

// Appends "event short_name" to the file VLD_UI_LOG names (nothing when unset).
void ui_log_event(const char* event);

// Frees the screen bitmaps and puts the module in its start state (tests).
void ui_screen_init();
