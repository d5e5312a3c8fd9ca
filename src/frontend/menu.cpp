// The menu framework (see menu.h).
#include "frontend/menu.h"

#include <cstdio>
#include <cstring>

#include "core/emu_main.h"
#include "core/exit.h"
#include "frontend/ui_screen.h"
#include "platform/platform.h"

// Builds and runs the full-screen text menus on a 640 by 480 page. A caller fills the one shared
// table with menu_clear and menu_add_item, then menu_layout turns character widths into pixels and
// draws, and menu_loop polls until it can return the chosen item's code. The mouse arrow is
// painted into the screen bitmap itself with the block under it saved, so code that draws on a
// page must call menu_restore_pointer first; the next poll brings the arrow back. Mouse, wheel,
// pad and keyboard are all reduced to scan codes before the loop sees them.
MenuTable menu_table;
// Position, buttons, wheel steps and a pending right click carried from one poll to the next, plus
// the block saved from under the arrow. Coordinates of -1 mean the pointer is outside the window.
MenuPointer menu_pointer;
Bitmap* menu_logo_bitmap;
// Filled from the logo's file first; menu_draw_title then writes the menu colours over entries 0
// to 69 and leaves the rest to the logo.
PaletteEntry menu_palette[256];
int32_t menu_logo_x;

static const char* const CREDIT_LINE = "Veldrane Arcade Emulator 1.0 - by the Veldrane team";

// Colours 0 to 69 of every menu background (r, g, b in 0..63).
static const uint8_t MENU_COLOURS[70][3] = {
    {0, 0, 0},    {2, 2, 0},    {1, 1, 2},    {0, 0, 6},    {0, 0, 10},   {0, 0, 19},   {0, 0, 27},
    {0, 0, 34},   {0, 0, 42},   {0, 0, 46},   {0, 0, 49},   {0, 0, 51},   {0, 0, 55},   {0, 0, 57},
    {0, 0, 59},   {0, 0, 63},   {9, 9, 3},    {13, 13, 16}, {10, 18, 29}, {10, 37, 37}, {37, 36, 4},
    {30, 32, 30}, {29, 36, 36}, {37, 36, 36}, {19, 35, 42}, {11, 45, 45}, {42, 42, 41}, {43, 43, 46},
    {0, 52, 52},  {0, 59, 59},  {0, 61, 61},  {0, 63, 63},  {49, 49, 0},  {55, 55, 0},  {59, 59, 0},
    {63, 63, 0},  {48, 43, 28}, {47, 45, 45}, {49, 45, 45}, {53, 45, 45}, {47, 47, 47}, {49, 47, 47},
    {48, 48, 48}, {47, 47, 53}, {49, 49, 49}, {50, 50, 52}, {54, 51, 51}, {59, 52, 52}, {52, 52, 58},
    {55, 55, 59}, {57, 57, 57}, {57, 57, 61}, {59, 55, 55}, {59, 57, 57}, {59, 59, 59}, {59, 59, 61},
    {59, 59, 63}, {61, 55, 55}, {61, 57, 57}, {61, 61, 61}, {61, 61, 63}, {63, 55, 55}, {63, 59, 59},
    {63, 63, 63}, {63, 0, 0},   {63, 32, 0},  {63, 63, 63}, {25, 37, 0},  {37, 25, 0},  {0, 62, 0},
};

// Indexes into MENU_COLOURS: items are white on blue (63 on 15), the selected one blue on light
// grey (14 on 48), the title box red (64) and the borders yellow (35).
enum : int32_t {
    BACKGROUND = 63,
    ITEM_FILL = 15,
    ITEM_TEXT = 63,
    SELECTED_FILL = 48,
    SELECTED_TEXT = 14,
    TITLE_FILL = 64,
    BORDER = 35,
    SHADOW = 0,
};

// Both bitmaps are destroyed before the structures are reset, as the reset would lose the pointer
// to the saved block.
void menu_init() {
    if (menu_logo_bitmap) bmp_destroy(menu_logo_bitmap);
    menu_logo_bitmap = nullptr;
    if (menu_pointer.saved) bmp_destroy(menu_pointer.saved);
    menu_pointer = MenuPointer{};
    // Zero would be a valid position, and draw_pointer_again would then paint an arrow in the
    // corner before the mouse was ever seen.
    menu_pointer.x = menu_pointer.y = -1;
    menu_table = MenuTable{};
    std::memset(menu_palette, 0, sizeof menu_palette);
    menu_logo_x = 0;
}

// ---- Table -------------------------------------------------------------------------

static void copy_text(char* dst, size_t size, const char* src) {
    // A null text becomes an empty one, a long one is cut to fit with its terminator, and the "%s"
    // keeps percent signs in a label from being read as formats.
    std::snprintf(dst, size, "%s", src ? src : "");
}

// Needed before a table is filled again: menu_layout leaves the widths in pixels, and
// menu_set_min_widths would take those as character counts.
void menu_clear() {
    menu_table.count = 0;
    menu_table.label_width = 0;
    menu_table.key_width = 0;
}

void menu_set_min_widths(int32_t label_chars, int32_t key_chars) {
    if (menu_table.label_width < label_chars) menu_table.label_width = label_chars;
    if (menu_table.key_width < key_chars) menu_table.key_width = key_chars;
}

// The first item added is the title: it is drawn apart, cannot be selected, and its key text is
// not shown. Its label still widens the label column. Items beyond the table's size are dropped
// without notice.
void menu_add_item(const char* key_text, const char* label, int32_t code) {
    MenuTable& m = menu_table;
    if (m.count >= MENU_MAX_ITEMS) return;
    copy_text(m.labels[m.count], sizeof m.labels[0], label);
    copy_text(m.keys[m.count], sizeof m.keys[0], key_text);
    m.codes[m.count] = static_cast<uint8_t>(code);
    // Measured on the stored copies, so a text that was cut counts with its cut length.
    menu_set_min_widths(static_cast<int32_t>(std::strlen(m.labels[m.count])),
                        static_cast<int32_t>(std::strlen(m.keys[m.count])));
    ++m.count;
}

// ---- Drawing -----------------------------------------------------------------------

void menu_box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t fill) {
    if (!bmp_screen) return;
    // Painted from back to front. For a box from 100 to 200 the shadow covers 107 to 207 and the
    // border 98 to 202, so five pixels of shadow show at the right and bottom.
    bmp_rectfill(bmp_screen, x1 + 7, y1 + 7, x2 + 7, y2 + 7, SHADOW);
    bmp_rectfill(bmp_screen, x1 - 2, y1 - 2, x2 + 2, y2 + 2, BORDER);
    bmp_rectfill(bmp_screen, x1, y1, x2, y2, fill);
}

void menu_shadow_text_centred(const char* text, int32_t x, int32_t y, int32_t colour) {
    if (!bmp_screen) return;
    // The text is drawn twice, one pixel apart; a filled text background would wipe out the shadow
    // with the second pass.
    bmp_text_mode(-1);
    bmp_textout_centre(bmp_screen, bmp_font, text, x + 1, y + 1, SHADOW);
    bmp_textout_centre(bmp_screen, bmp_font, text, x, y, colour);
}

void menu_text_outlined(const char* text, int32_t x, int32_t y, int32_t outline_colour,
                        int32_t colour) {
    if (bmp_screen) ui_draw_outlined(bmp_screen, x, y, outline_colour, colour, text);
}

void menu_text_outlined_centred(const char* text, int32_t y, int32_t outline_colour,
                                int32_t colour) {
    // Characters are 8 pixels wide, so half the text is 4 per character: ten characters start at
    // 320 - 40 = 280.
    menu_text_outlined(text, 320 - 4 * static_cast<int32_t>(std::strlen(text)), y, outline_colour,
                       colour);
}

void menu_set_mode() {
    // A new display: the arrow of an earlier screen is neither drawn nor anywhere on it.
    menu_pointer.saved_valid = 0;
    menu_pointer.x = menu_pointer.y = -1;
    ui_set_menu_display();
}

void menu_load_logo() {
    if (menu_logo_bitmap) bmp_destroy(menu_logo_bitmap);
    menu_logo_bitmap = bmp_load_pcx("vdlogo.pcx", menu_palette);
    if (!menu_logo_bitmap) {
        std::printf("Error, can't load vdlogo.pcx !\n");
        emu_exit(-1);
    }
    // Centres the logo on the page; one 320 pixels wide would start at 160.
    menu_logo_x = (640 - menu_logo_bitmap->width) / 2;
    bmp_set_color(63, PaletteEntry{63, 63, 63, 0});
}

void menu_draw_title() {
    menu_restore_pointer();  // the page under the arrow is replaced
    // The palette goes black before anything is painted, so the page stays hidden until its
    // colours are set at the end.
    bmp_black_palette();
    if (!bmp_screen) return;
    bmp_rectfill(bmp_screen, 0, 0, 639, 479, BACKGROUND);
    if (menu_logo_bitmap)
        bmp_blit(menu_logo_bitmap, bmp_screen, 0, 0, menu_logo_x, 10, menu_logo_bitmap->width,
                 menu_logo_bitmap->height);
    bmp_text_mode(-1);
    bmp_textout_centre(bmp_screen, bmp_font, CREDIT_LINE, 320, 100, ITEM_FILL);
    for (int32_t i = 0; i < 70; ++i)
        menu_palette[i] = PaletteEntry{MENU_COLOURS[i][0], MENU_COLOURS[i][1], MENU_COLOURS[i][2], 0};
    // Installed now, shown with the finished page and its arrow by the page's first
    // presentation (a pointer poll), so no half-drawn page is seen.
    bmp_set_palette(menu_palette);
}

// A box of the layout with its text centred in it.
static void text_box(int32_t x, int32_t y, int32_t w, int32_t h, const char* text, int32_t fill,
                     int32_t colour) {
    menu_box(x, y, x + w, y + h, fill);
    // The 4 is half the height of a text line, which centres it vertically in the box.
    menu_shadow_text_centred(text, x + w / 2, y + h / 2 - 4, colour);
}

// Draws all items but the title, so it also serves to move the highlight. The widths must already
// be in pixels, that is, menu_layout must have run.
void menu_draw_items(int32_t selected) {
    const MenuTable& m = menu_table;
    // Key box, a gap of 20 and label box centred on 640, which gives the same left edge as the
    // title box.
    int32_t x0 = (620 - m.key_width - m.label_width) / 2;
    int32_t h = m.pitch / 2;
    for (int32_t i = 1; i < m.count; ++i) {
        int32_t y = m.top + i * m.pitch;
        int32_t fill = i == selected ? SELECTED_FILL : ITEM_FILL;
        int32_t colour = i == selected ? SELECTED_TEXT : ITEM_TEXT;
        text_box(x0, y, m.key_width, h, m.keys[i], fill, colour);
        text_box(x0 + m.key_width + 20, y, m.label_width, h, m.labels[i], fill, colour);
    }
}

// Run once per filled table, since a second run would scale the widths again. Three items with a
// 20-character label and a 7-character key give widths of 180 and 76, a pitch of 40 and a top of
// (380 - 120) / 2 + 100 = 230; the title box then starts at x = 182.
void menu_layout() {
    MenuTable& m = menu_table;
    m.label_width = 8 * m.label_width + 20;
    m.key_width = 8 * m.key_width + 20;
    // The test avoids a division by zero for an empty table. Up to nine items keep the full pitch
    // of 40; ten are squeezed to 36.
    m.pitch = m.count > 0 ? 368 / m.count : 40;
    if (m.pitch > 40) m.pitch = 40;
    m.top = (380 - m.count * m.pitch) / 2 + 100;
    int32_t w = m.label_width + m.key_width + 20;
    text_box((640 - w) / 2, m.top, w, m.pitch / 2, m.labels[0], TITLE_FILL, ITEM_TEXT);
    menu_draw_items(0);
}

// ---- Pointer and keys --------------------------------------------------------------

// Copies a block between bitmaps without presenting (a blit into the display would
// present at once); clipped to both.
static void copy_quietly(const Bitmap* src, int32_t sx, int32_t sy, Bitmap* dst, int32_t dx, int32_t dy,
                         int32_t w, int32_t h) {
    for (int32_t i = 0; i < h; ++i) {
        const int32_t ys = sy + i, yd = dy + i;
        // Rows, and below them pixels, outside either bitmap are skipped, and the target keeps
        // what it had there.
        if (ys < 0 || ys >= src->height || yd < 0 || yd >= dst->height) continue;
        for (int32_t j = 0; j < w; ++j) {
            const int32_t xs = sx + j, xd = dx + j;
            if (xs >= 0 && xs < src->width && xd >= 0 && xd < dst->width) dst->rows[yd][xd] = src->rows[ys][xs];
        }
    }
}

// Does nothing when no arrow is drawn, so it may be called freely before painting. The pointer's
// position is kept, which lets draw_pointer_again put the arrow back.
void menu_restore_pointer() {
    MenuPointer& p = menu_pointer;
    if (!p.saved_valid || !bmp_screen || !p.saved) return;
    p.saved_valid = 0;
    copy_quietly(p.saved, 0, 0, bmp_screen, p.saved_x, p.saved_y, 12, 16);
}

// The arrow at (x, y), the block under it saved first: rows 0 and 1 one black pixel at
// x; row i (2..11) black at x and white (63) from x + 1 to x + i/2.
static void draw_pointer(int32_t x, int32_t y) {
    MenuPointer& p = menu_pointer;
    // Created on first use and kept for later arrows; menu_init destroys it.
    if (!p.saved) p.saved = bmp_create(12, 16);
    // The block must be saved before the arrow is painted, and with no arrow on screen, or the
    // arrow would become part of the saved background.
    bmp_blit(bmp_screen, p.saved, x, y, 0, 0, 12, 16);
    p.saved_x = x;
    p.saved_y = y;
    p.saved_valid = 1;
    for (int32_t i = 0; i < 12; ++i) {
        bmp_putpixel(bmp_screen, x, y + i, SHADOW);
        if (i >= 2) bmp_rectfill(bmp_screen, x + 1, y + i, x + i / 2, y + i, BACKGROUND);
    }
}

// The arrow where the last poll saw the pointer, when it is inside and not drawn now
// (a page took it off to redraw what lies under it).
static void draw_pointer_again() {
    const MenuPointer& p = menu_pointer;
    if (!p.saved_valid && bmp_screen && p.x >= 0 && p.y >= 0) draw_pointer(p.x, p.y);
}

void menu_show_pointer() {
    draw_pointer_again();
    if (win_window_open) win_present(0);
}

void menu_show_picture(const Bitmap* picture) {
    if (!bmp_screen || !picture) return;
    // Taken off before the copy, since a block saved from the old page would otherwise be put back
    // into the new picture later.
    menu_restore_pointer();
    copy_quietly(picture, 0, 0, bmp_screen, 0, 0, picture->width, picture->height);
    menu_show_pointer();
}

// One step of input: pumps events, moves the arrow, gathers wheel steps and right clicks for
// menu_next_key, presents, and returns 1 for a new left click.
int32_t menu_poll_pointer() {
    MenuPointer& p = menu_pointer;
    // The pump below may present: the arrow is back in the picture before it does.
    draw_pointer_again();
    inp_poll();
    inp_keypressed();
    int32_t x = -1, y = -1, buttons = 0;
    // Presses since the last poll count even when released again before it.
    const int32_t presses = inp_mouse_frame_presses();
    const int32_t inside = inp_mouse_frame_pos(&x, &y, &buttons) == 1 && bmp_screen;
    // A button counts when it was pressed since the last poll or is down now and was not then. A
    // left button held over two polls gives 1 & ~1 = 0 the second time; a quick click already
    // released still shows in presses. The 3 keeps left and right only.
    const int32_t fresh = inside ? (presses | (buttons & ~p.buttons)) & 3 : 0;
    // The arrow moves with no presentation in between.
    menu_restore_pointer();
    if (inside) {
        if (x < 0) x = 0;
        // The arrow's block is 12 by 16, so 627 and 463 are limits that keep it wholly on the
        // page.
        if (x > 627) x = 627;
        if (y < 0) y = 0;
        if (y > 463) y = 463;
        draw_pointer(x, y);
        // Remembered, not returned: menu_next_key turns it into Esc.
        if (fresh & 2) p.right_pending = 1;
    } else {
        x = y = -1;
        buttons = 0;
    }
    p.x = x;
    p.y = y;
    p.buttons = buttons;
    const int32_t steps = inp_mouse_wheel();  // the sum saturates: a script may send any count
    // The builtin reports overflow as true, and the sign of the steps tells which limit to hold.
    if (__builtin_add_overflow(p.wheel, steps, &p.wheel)) p.wheel = steps < 0 ? INT32_MIN : INT32_MAX;
    // The arrow where it now is (or its removal): presented only when rows changed.
    if (win_window_open) win_present(0);
    return fresh & 1;
}

// Hands out one event per call as a scan code: a right click as 1 (Esc), a wheel step as 72 (up)
// or 80 (down), then the pad. Three steps up give 72 on three calls in a row. closed_by_right
// tells the caller whether the Esc came from the mouse.
int32_t menu_next_key() {
    MenuPointer& p = menu_pointer;
    p.closed_by_right = 0;
    if (p.right_pending) {
        p.right_pending = 0;
        p.closed_by_right = 1;
        return 1;
    }
    if (p.wheel > 0) {
        --p.wheel;
        return 72;
    }
    if (p.wheel < 0) {
        ++p.wheel;
        return 80;
    }
    return inp_joy_menu_key();
}

int32_t menu_read_key() {
    int32_t key = menu_next_key();
    // A keyboard key takes precedence over the event just fetched, which is spent all the same.
    // The scan code is in the high byte.
    if (inp_last_key) {
        key = (inp_last_key >> 8) & 0xFF;
        inp_clear_keybuf();
    }
    return key;
}

static bool anything_held() {
    for (int32_t k = 1; k < 128; ++k)
        if (inp_key_state[k]) return true;
    return menu_pointer.buttons != 0;
}

// Polls at least once, so the held state is current, and stops waiting when the program is
// quitting. Without it the key or click that opened a menu could also choose in it.
void menu_wait_release() {
    do {
        menu_poll_pointer();
    } while (anything_held() && !emu_quit);
    menu_restore_pointer();
    inp_clear_keybuf();
    menu_pointer.wheel = 0;
    menu_pointer.right_pending = 0;
    // Called for its effect alone: steps not yet collected are thrown away.
    inp_mouse_wheel();
}

// ---- Loop --------------------------------------------------------------------------

// The item whose half-pitch band around its row holds the pointer; 0 for none.
static int32_t item_under_pointer() {
    const MenuTable& m = menu_table;
    const MenuPointer& p = menu_pointer;
    // The boxes span 310 - half to 330 + half, so the limits below allow 10 pixels on either side.
    int32_t half = (m.label_width + m.key_width) / 2;
    if (p.x < 300 - half || p.x > 340 + half) return 0;
    for (int32_t i = 1; i < m.count; ++i) {
        // This is the top edge of the item's box. With a top of 230 and a pitch of 40, item 1
        // answers from y = 250 to 289 and item 2 from 290; with an odd pitch one row between two
        // bands belongs to neither.
        int32_t centre = m.top + i * m.pitch;
        if (p.y >= centre - m.pitch / 2 && p.y < centre + m.pitch / 2) return i;
    }
    return 0;
}

// Recognised by shape: a title and two items, the first with code 21, the Y key, as menu_confirm
// builds it.
static bool yes_no_menu() { return menu_table.count == 3 && menu_table.codes[1] == 21; }

int32_t menu_loop() {
    const MenuTable& m = menu_table;
    ui_log_event(m.labels[0]);
    menu_wait_release();
    // A yes/no question starts on its second item, so Enter alone does not confirm.
    int32_t selected = yes_no_menu() ? 2 : 1;
    int32_t drawn = -1;
    int32_t chosen = -1;
    while (chosen < 0 && !emu_quit) {
        // The items are repainted when the selection changes; drawn starts at -1 to force the
        // first painting.
        if (selected != drawn) {
            menu_restore_pointer();
            menu_draw_items(selected);
            drawn = selected;
        }
        if (menu_poll_pointer()) {
            int32_t i = item_under_pointer();
            if (i) chosen = m.codes[i];
        }
        if (chosen >= 0) break;
        int32_t key = menu_read_key();
        if (yes_no_menu()) {
            // N and the 2 key stand for NO (code 1), the 1 key for YES (code 21), matching the
            // labels.
            if (key == 49 || key == 3) key = 1;
            else if (key == 2) key = 21;
        }
        if (key == 28) {
            chosen = m.codes[selected];
        } else if (key == 72) {
            // Wraps from the first item to the last, stepping over the title at index 0.
            selected = selected <= 1 ? m.count - 1 : selected - 1;
        } else if (key == 80) {
            selected = selected >= m.count - 1 ? 1 : selected + 1;
        } else if (key != 0) {
            // Any other key chooses the first item with that code, so Esc closes a menu only if an
            // item has code 1. Codes 28, 72 and 80 are taken above and never get here.
            for (int32_t i = 1; i < m.count; ++i)
                if (m.codes[i] == key) {
                    chosen = key;
                    break;
                }
        }
    }
    menu_restore_pointer();
    // Quitting is reported as Esc, whatever was chosen.
    return emu_quit ? 1 : chosen;
}

// ---- Dialogues ---------------------------------------------------------------------

int32_t menu_confirm(const char* question) {
    ui_log_event(question);
    menu_wait_release();
    menu_draw_title();
    menu_clear();
    menu_add_item("", question, 0);
    menu_add_item("1 / Y", "YES", 21);
    menu_add_item("2 / ESC", "NO - CONTINUE", 1);
    menu_set_min_widths(13, 7);
    menu_layout();
    int32_t code = menu_loop();
    // Keeps the answering key from acting on the screen that comes next.
    menu_wait_release();
    // Quitting counts as NO.
    return code == 21 && !emu_quit;
}

int32_t menu_text_char(int32_t key) {
    int32_t ch = key & 0xFF;
    // No character in the low byte: Enter, Esc and Backspace are recognised by scan code and given
    // their usual control characters; other such keys give 0, which callers ignore.
    if (ch == 0) {
        switch ((key >> 8) & 0xFF) {
        case 28: return 13;
        case 1: return 27;
        case 14: return 8;
        default: return 0;
        }
    }
    if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
    if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ',' || ch == '-' || ch == ' ')
        return ch;
    return ch == 8 || ch == 13 || ch == 27 ? ch : 0;
}

// Returns the whole key, scan code high and character low, or 0 when quitting. Clicks and the
// wheel do not end the wait, though the arrow keeps moving.
int32_t menu_wait_key() {
    while (!emu_quit) {
        menu_poll_pointer();
        if (inp_last_key) {
            const int32_t key = inp_last_key;
            inp_clear_keybuf();
            return key;
        }
    }
    return 0;
}

// Edits text in place, so the buffer needs max_len + 1 bytes and must hold a terminated string on
// entry. Returns 1 for Enter, 0 for Esc or quitting; changes made before Esc stay in the buffer.
int32_t menu_text_entry(int32_t max_len, const char* prompt, char* text) {
    inp_clear_keybuf();
    // Eight pixels per character around the middle: for 20 characters c is 230 and d is 390, and
    // the frame runs from 228 to 412.
    int32_t c = 310 - 4 * max_len, d = c + 8 * max_len;
    menu_restore_pointer();
    if (bmp_screen) {
        bmp_rectfill(bmp_screen, c - 2, 210, d + 22, 269, 0);
        bmp_rectfill(bmp_screen, c, 212, d + 20, 267, 18);
        bmp_rectfill(bmp_screen, c + 5, 224, d + 15, 265, 0);
        bmp_rectfill(bmp_screen, c + 6, 225, d + 14, 264, 65);
        bmp_text_mode(-1);
        bmp_textout_centre(bmp_screen, bmp_font, prompt, 321, 214, 66);
    }
    bmp_text_mode(65);
    int32_t result = 0;
    for (;;) {
        char shown[100];
        std::snprintf(shown, sizeof shown, " %s_ ", text);
        menu_restore_pointer();
        if (bmp_screen) {
            bmp_rectfill(bmp_screen, c + 6, 237, d + 14, 244, 65);  // a shorter text leaves nothing
            bmp_textout_centre(bmp_screen, bmp_font, shown, 321, 237, 66);
        }
        int32_t key = menu_wait_key();
        if (emu_quit) break;
        int32_t ch = menu_text_char(key);
        int32_t len = static_cast<int32_t>(std::strlen(text));
        if (ch == 13 || ch == 27) {
            result = ch == 13;
            break;
        }
        if (ch == 8) {
            if (len > 0) text[len - 1] = 0;
        } else if (ch && len < max_len) {
            text[len] = static_cast<char>(ch);
            text[len + 1] = 0;
        }
    }
    bmp_text_mode(-1);
    return result;
}

void menu_notice(const char* text) {
    int32_t w = 8 * static_cast<int32_t>(std::strlen(text));
    // Ten characters give w = 80 and x = 270, so the box runs from 270 to 370, centred on 320.
    int32_t x = (620 - w) / 2;
    menu_restore_pointer();
    menu_box(x, 230, x + w + 20, 245, 64);
    menu_shadow_text_centred(text, x + (w + 20) / 2, 233, 63);
    // A key typed earlier must not dismiss the notice before it is read.
    inp_clear_keybuf();
    menu_wait_key();
    inp_clear_keybuf();
}
