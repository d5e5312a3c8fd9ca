// The menu framework of the in-game menus: one item table that every page rebuilds
// (title, key texts, labels, scan codes), its layout and drawing straight onto the
// display in a 640 x 480 mode over a white background with the logo, the menu loop
// (keys, pad, mouse pointer, wheel), the key-release wait, the yes/no confirmation,
// the text-entry box and the notice box; and the small drawing helpers the pages
// share (shadowed boxes, outlined and shadowed text).
//
// Public calls: menu_clear, menu_add_item, menu_set_min_widths, menu_draw_title,
// menu_layout, menu_draw_items, menu_loop, menu_wait_release, menu_poll_pointer,
// menu_restore_pointer, menu_show_pointer, menu_show_picture, menu_next_key,
// menu_read_key, menu_wait_key, menu_confirm, menu_text_entry, menu_text_char,
// menu_notice, menu_text_outlined, menu_text_outlined_centred,
// menu_box, menu_shadow_text_centred, menu_load_logo, menu_set_mode, menu_init; the
// records menu_table and menu_pointer, menu_logo_bitmap, menu_palette.
//
// Input of every loop: scan codes from a buffered keyboard key, else from the
// controller's menu keys (Esc 1, Enter 28, F2 60, Up 72, Down 80, Left 75, Right 77),
// a right click (Esc) and the wheel (Up / Down); a left click chooses. A press counts
// when it came since the previous poll, even when its release came too (a click with
// no hold time). The quit flag (emu_quit) ends every loop.
//
// The pointer arrow: every poll pumps the window messages and sleeps 1 ms, takes the
// old arrow off and draws the new one with no presentation in between, and presents
// once; outside the window no arrow is drawn. A page that redraws what may lie under
// the arrow takes it off first (menu_restore_pointer, which never presents) and draws
// only with calls that do not present; the arrow comes back before anything is
// presented (menu_show_pointer, or the next poll, which puts it back before it pumps).
// So, while the pointer is over the window, every presented picture holds the arrow
// and no saved block is put back over a newer picture. The waits for a key of the
// text entry and the notice move the arrow too (menu_wait_key).
//
// Differences from the plain form, on purpose: the title widens the label column like
// any other item, so long titles stay inside their box; the menu background's palette
// is shown by the page's first presentation rather than before its items are drawn;
// the text entry also takes Enter, Esc and Backspace by their scan codes when a key
// carries no character (scripted keys). Not emulated: nothing of the framework is left
// out.
#pragma once

#include <cstdint>

#include "platform/bitmap.h"

constexpr int32_t MENU_MAX_ITEMS = 20;

struct MenuTable {
    char labels[MENU_MAX_ITEMS][80];  // item texts; item 0 is the menu title
    char keys[MENU_MAX_ITEMS][10];    // key texts shown in the left box; item 0 has none
    uint8_t codes[MENU_MAX_ITEMS];    // scan code that selects the item (and is returned)
    int32_t count;                    // items in use, the title included
    int32_t label_width;              // characters while building, pixels after layout
    int32_t key_width;                // characters while building, pixels after layout
    int32_t pitch;                    // row pitch in pixels (after layout)
    int32_t top;                      // y of the title row (after layout)
};
extern MenuTable menu_table;

struct MenuPointer {
    int32_t x, y;            // display position; -1 while the pointer is outside
    int32_t buttons;         // last poll: bit 0 left, bit 1 right
    Bitmap* saved;           // 12 x 16 block of the display under the drawn pointer
    int32_t saved_x, saved_y;
    uint8_t saved_valid;     // the block holds what the pointer covers
    uint8_t right_pending;   // a right press not yet taken as Esc
    uint8_t closed_by_right; // the last key taken from menu_next_key was a right click
    int32_t wheel;           // wheel steps not yet taken (positive up)
};
extern MenuPointer menu_pointer;

extern Bitmap* menu_logo_bitmap;
extern PaletteEntry menu_palette[256];
extern int32_t menu_logo_x;

void menu_clear();
void menu_add_item(const char* key_text, const char* label, int32_t code);
// Widens the columns to at least these many characters.
void menu_set_min_widths(int32_t label_chars, int32_t key_chars);

// The menu background: the arrow taken off, black palette shown, white display, logo,
// credit line, menu colours installed (shown by the page's first presentation).
void menu_draw_title();
// Widths to pixels, pitch and top, then the title box and every item.
void menu_layout();
// Every item, item `selected` highlighted (0: none).
void menu_draw_items(int32_t selected);
// Runs the table: the chosen item's code, or 1 when the quit flag ended it.
int32_t menu_loop();

void menu_wait_release();
int32_t menu_poll_pointer();  // 1 on a new left press
// Takes the arrow off (the saved block back), presenting nothing.
void menu_restore_pointer();
// Draws the arrow again where the last poll saw the pointer (when inside and taken
// off) and presents: the end of a redraw under the arrow.
void menu_show_pointer();
// Puts a whole front-end picture on the display under the arrow: copied with the arrow
// off, the arrow back, one presentation.
void menu_show_picture(const Bitmap* picture);
int32_t menu_next_key();      // right click, wheel, controller; 0 when nothing
// menu_next_key, replaced by the scan code of a buffered keyboard key (taken).
int32_t menu_read_key();
// Waits for a keyboard key, moving the arrow meanwhile: the whole key value (scan code
// x 256 + character), taken from the buffer; 0 on the quit flag.
int32_t menu_wait_key();

int32_t menu_confirm(const char* question);
// Edits text in place (at most max_len characters of A-Z, 0-9, ",", "-" and blank);
// 1 when ended with Enter, 0 with Esc or the quit flag.
int32_t menu_text_entry(int32_t max_len, const char* prompt, char* text);
// What the text entry does with one key: the character to append (upper case), or
// 8 backspace, 13 Enter, 27 Esc, 0 ignored.
int32_t menu_text_char(int32_t key);
void menu_notice(const char* text);

void menu_text_outlined(const char* text, int32_t x, int32_t y, int32_t outline_colour,
                        int32_t colour);
void menu_text_outlined_centred(const char* text, int32_t y, int32_t outline_colour,
                                int32_t colour);
// A box: shadow (+7, +7) in 0, a 2-pixel border in 35, the fill (inclusive corners).
void menu_box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t fill);
// Text centred at x with a shadow in 0 one pixel right and down.
void menu_shadow_text_centred(const char* text, int32_t x, int32_t y, int32_t colour);

// Loads "vdlogo.pcx" and its palette for the menus; ends the program (exit code -1)
// with "Error, can't load vdlogo.pcx !" when it cannot.
void menu_load_logo();
void menu_set_mode();

// Frees the logo and the pointer block; table and pointer back to the start (tests).
void menu_init();
