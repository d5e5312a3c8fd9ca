// DIP-switch editor (see menu_dip.h).
#include "frontend/menu_dip.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "boards8/boards8.h"
#include "core/emu_main.h"
#include "core/emu_seams.h"
#include "core/gcs/gcs_cmd_input.h"
#include "frontend/menu.h"
#include "frontend/ui_screen.h"
#include "platform/platform.h"

namespace {

// Shows the operator settings of a game and changes them, picking one of two menu-built pages or a
// self-drawn screen by board type. The menu-built pages share one cycle: turn the switch bytes
// into texts, show them as items, wait for a choice, change a byte and build the page again, so
// the texts follow the stored bytes. The self-drawn screen keeps its own row cursor, polls mouse
// and keys, and repaints just the value that changed. Edits go straight into GameConfig, so
// leaving a page keeps them.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buf[96];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

const char* on_off(int32_t bit) { return bit ? "ON" : "OFF"; }

}  // namespace

// ---- Dedicated types 30 to 32 ------------------------------------------------------

std::string menu_board50_text(int32_t type, int32_t variant, int32_t item, int32_t b0, int32_t b1) {
    static const char* const GAME_TIMES[4] = {"1:30", "1:00", "2:00", "3:00"};
    const char* difficulty = b0 & 0x20 ? "HARD" : "NORMAL";
    if (type == 32 && variant != 0) {
        // Bits 2 and 3 of byte 0 form the table index: 0x08 gives 2, which reads "2:00".
        if (item == 0) return format("GAME TIME: %s", GAME_TIMES[(b0 >> 2) & 3]);
        if (item == 1) return format("DIFFICULTY: %s", difficulty);
        if (item == 2) return format("%s: %s", "DEMO SOUNDS", on_off(b0 & 0x40));
    } else if (type == 32) {
        if (item == 0) return format("LIVES: %u", b0 & 0x10 ? 5u : 3u);
        if (item == 1) return format("DIFFICULTY: %s", difficulty);
        if (item == 2) return format("%s: %s", "THREE BUTTONS", on_off(b0 & 0x08));
    } else if (type == 31) {
        // The byte counts half minutes above one minute: 3 gives 3 >> 1 = 1, plus 1 = 2 minutes,
        // and the odd bit adds 30 seconds, so "2:30".
        if (item == 0) return format("TIME: %u:%02u / COIN", unsigned((b0 & 0xFF) >> 1) + 1, b0 & 1 ? 30u : 0u);
    } else if (type == 30) {
        // Type 30 keeps its settings in byte 1, and a set bit selects the smaller number or "OFF".
        if (item == 0) return format("BARRIERS: %u", b1 & 0x04 ? 4u : 6u);
        if (item == 1) return format("BONUS BARRIERS: %u", b1 & 0x08 ? 1u : 2u);
        if (item == 2) return format("EXTENDED PLAY: %s", b1 & 0x10 ? "OFF" : "ON");
        if (item == 3) return format("FREE PLAY: %s", b1 & 0x40 ? "OFF" : "ON");
    }
    // The empty text marks the end of the items; board50_settings stops adding rows at the first
    // one.
    return "";
}

void menu_board50_change(int32_t type, int32_t variant, int32_t item, int32_t* b0, int32_t* b1) {
    static const int32_t BITS_32V[3] = {0, 0x20, 0x40};   // variant not 0 (item 0 is the time)
    static const int32_t BITS_32[3] = {0x10, 0x20, 0x08};  // variant 0
    // The masks stand in the same order as the items in menu_board50_text; both must change
    // together.
    static const int32_t BITS_30[4] = {0x04, 0x08, 0x10, 0x40};
    if (type == 32 && variant != 0) {
        // Steps the two time bits and leaves the rest alone. With 0x2C, 0x2C >> 2 is 0x0B, plus 1
        // is 0x0C, and & 3 gives 0, so the byte becomes 0x20: the time wraps to "1:30" and the
        // difficulty bit stays.
        if (item == 0) *b0 = (*b0 & ~0x0C) | ((((*b0 >> 2) + 1) & 3) << 2);
        else if (item < 3) *b0 ^= BITS_32V[item];
    } else if (type == 32) {
        if (item < 3) *b0 ^= BITS_32[item];
    } else if (type == 31) {
        // Cycles through 0 to 3, that is 1:00, 1:30, 2:00 and 2:30. The mask also clears the
        // higher bits of the byte.
        if (item == 0) *b0 = (*b0 + 1) & 3;
    } else if (type == 30) {
        if (item < 4) *b1 ^= BITS_30[item];
    }
}

static void board50_settings() {
    int32_t type = boardd_board_type, variant = boardd_variant();
    GameConfigRecord& g = GameConfig;
    for (;;) {
        ui_log_event("BOARD50_SETTINGS");
        menu_draw_title();
        menu_clear();
        menu_add_item("", "BOARD SETTINGS", 0);
        for (int32_t item = 0; item < 4; ++item) {
            std::string text = menu_board50_text(type, variant, item, g.board50_switch0, g.board50_switch1);
            // Items are numbered without gaps, so the first empty text ends the list; type 31
            // shows F1 alone.
            if (text.empty()) break;
            char key[4];
            std::snprintf(key, sizeof key, "F%d", static_cast<int>(item + 1));
            menu_add_item(key, text.c_str(), 59 + item);
        }
        menu_add_item("ESC", "BACK", 1);
        menu_set_min_widths(14, 0);
        menu_layout();
        int32_t code = menu_loop();
        // Tested before the change is made, so a quit never alters a setting.
        if (code == 1 || emu_quit) return;
        // Codes 59 to 62 are items 0 to 3. A code for an item the board does not have passes this
        // test too, but menu_board50_change leaves the bytes as they are.
        if (code >= 59 && code <= 62)
            menu_board50_change(type, variant, code - 59, &g.board50_switch0, &g.board50_switch1);
    }
}

// ---- Dedicated type 29 -------------------------------------------------------------

int32_t menu_board49_free_game(int32_t byte) {
    // Bits 1 to 3 play no part in the score and are masked off. A pattern outside the four listed
    // counts as disabled.
    switch (byte & 0xF1) {
    case 0x71: return 11000;
    case 0xB1: return 13000;
    case 0xD1: return 15000;
    case 0xE1: return 17000;
    default: return 0;
    }
}

int32_t menu_board49_next_free_game(int32_t byte) {
    int32_t next;
    // The cycle runs 11000, 13000, 15000, 17000, disabled and back to 11000. Disabled is stored as
    // 0xF0, which has no case here and so takes the default to 0x71.
    switch (byte & 0xF1) {
    case 0x71: next = 0xB1; break;
    case 0xB1: next = 0xD1; break;
    case 0xD1: next = 0xE1; break;
    case 0xE1: next = 0xF0; break;
    default: next = 0x71; break;
    }
    // Carries bits 1 to 3 over unchanged: 0x75 matches 0x71, steps to 0xB1 and returns 0xB5.
    return (byte & 0x0E) | next;
}

int32_t menu_board49_next_lives(int32_t byte) {
    int32_t next;
    // Read with board49_lives, the cycle is 6, 3, 4, 5 and back to 6 lives. A pattern outside the
    // cycle enters it at 0x50, 4 lives.
    switch (byte & 0x70) {
    case 0x70: next = 0x60; break;
    case 0x60: next = 0x50; break;
    case 0x50: next = 0x30; break;
    case 0x30: next = 0x70; break;
    default: next = 0x50; break;
    }
    // Only bits 4 to 6 are replaced, because the same byte holds the boom switch in bit 2: 0x74
    // becomes 0x64.
    return (byte & ~0x70) | next;
}

static unsigned board49_lives(int32_t byte) {
    switch (byte & 0x70) {
    case 0x30: return 5;
    case 0x50: return 4;
    case 0x60: return 3;
    default: return 6;
    }
}

static void board49_settings() {
    int32_t variant = boardd_variant();
    // Both are references, so the changes below land in GameConfig directly.
    int32_t& b0 = GameConfig.board49_switch0;
    int32_t& free_game = GameConfig.board49_switch2;
    for (;;) {
        ui_log_event("BOARD49_SETTINGS");
        menu_draw_title();
        menu_clear();
        menu_add_item("", "ORIGINAL BOARD SETTINGS", 0);
        std::string f1, f2;
        const char* boom = on_off(b0 & 0x04);
        // The same bit means different things by variant: 0x04 is the boom switch in 0 and 1, the
        // game time in 2 and the demo sounds in 3. The changes after menu_loop must use the same
        // bits as these texts.
        switch (variant) {
        case 0:
            f1 = format("LIVES: %u", board49_lives(b0));
            f2 = format("%s: %s", "BOOM SWITCH", boom);
            break;
        case 1:
            f1 = format("LIVES: %u", b0 & 0x08 ? 4u : 3u);
            f2 = format("%s: %s", "BOOM SWITCH", boom);
            break;
        case 2: {
            f1 = format("GAME TIME: %u SECONDS", b0 & 0x04 ? 120u : 90u);
            int32_t score = menu_board49_free_game(free_game);
            f2 = score ? format("FREE GAME: %u", unsigned(score)) : "FREE GAME: DISABLED";
            break;
        }
        case 3:
            f1 = format("GAME TIME: %u SECONDS", b0 & 0x08 ? 90u : 70u);
            f2 = format("%s: %s", "DEMO SOUNDS", on_off(b0 & 0x04));
            break;
        default: break;
        }
        if (variant <= 3) {
            menu_add_item("F1", f1.c_str(), 59);
            menu_add_item("F2", f2.c_str(), 60);
        } else {
            menu_add_item("", "NO GAMEPLAY SWITCH ON THIS BOARD", 0);
        }
        menu_add_item("", "SETTINGS TAKE EFFECT WHEN READ BY THE GAME", 0);
        menu_add_item("ESC", "BACK", 1);
        menu_set_min_widths(42, 0);
        menu_layout();
        int32_t code = menu_loop();
        if (code == 1 || emu_quit) return;
        // Such a board has no item to change, so the page is just shown again.
        if (variant > 3) continue;
        if (code == 59) {
            // Variants 1 and 3 flip 0x08 for F1, and variant 2 flips 0x04.
            if (variant == 0) b0 = menu_board49_next_lives(b0);
            else b0 ^= variant == 1 || variant == 3 ? 0x08 : 0x04;
        } else if (code == 60) {
            if (variant == 2) free_game = menu_board49_next_free_game(free_game);
            else b0 ^= 0x04;
        }
    }
}

// ---- Script DIP switches -----------------------------------------------------------

namespace {

constexpr int32_t NAME_OUTLINE = 68, NAME_TEXT = 65, VALUE_OUTLINE = 67, VALUE_TEXT = 69;

// Rows are 15 pixels apart: row 2 has its text at y 220.
int32_t row_y(int32_t row) { return 190 + 15 * row; }

void draw_value(int32_t row) {
    const char* value;
    if (row == 0) {
        value = GameConfig.free_play ? "FREE PLAY" : "INSERT COINS";
    } else {
        const DipSetting& d = gcs_dip_settings[row - 1];
        // Row 0 is the coins row, so script field n sits on row n + 1. The mask keeps the label
        // index within 0 to 7.
        value = d.labels[gcs_dip_index(d, GameConfig.dip[1]) & 7];
    }
    // Wipes the old value first, since a shorter text would leave the end of a longer one visible.
    // The strip of row 0 ends at y 202 and that of row 1 starts at 203, so neighbours are
    // untouched.
    bmp_rectfill(bmp_screen, 328, 188 + 15 * row, 640, 202 + 15 * row, 63);
    menu_text_outlined(value, 330, row_y(row), VALUE_OUTLINE, VALUE_TEXT);
}

void draw_screen(int32_t count) {
    menu_draw_title();
    menu_box(160, 150, 480, 170, 64);
    menu_shadow_text_centred("DIP SWITCHES SETTINGS", 320, 156, 35);
    menu_box(70, 420, 570, 460, 64);
    menu_shadow_text_centred("press UP and DOWN to select", 320, 425, 69);
    menu_shadow_text_centred("press LEFT and RIGHT to change value", 320, 435, 69);
    menu_shadow_text_centred("press RETURN to exit", 320, 445, 69);
    for (int32_t row = 0; row <= count; ++row) {
        const char* name = row == 0 ? "COINS MODE" : gcs_dip_settings[row - 1].title;
        // Right-aligns the name at x 310 with 8 pixels a character: "COINS MODE" has 10, so it
        // starts at 230.
        menu_text_outlined(name, 310 - 8 * static_cast<int32_t>(std::strlen(name)), row_y(row), NAME_OUTLINE,
                           NAME_TEXT);
        draw_value(row);
    }
}

void script_dip_screen() {
    // count is the number of script fields; with the coins row the screen has count + 1 rows,
    // numbered 0 to count.
    int32_t count = gcs_dip_count < GCS_DIP_LIMIT ? gcs_dip_count : GCS_DIP_LIMIT;
    if (!bmp_screen) return;
    draw_screen(count);
    menu_wait_release();
    int32_t row = 0;
    // Everything below is drawn with the arrow taken off (it may lie over the cursor or
    // a value); the poll or menu_show_pointer puts it back before anything is presented.
    while (!emu_quit) {
        // The outline runs through colours 210 to 225, moving on one each time the frame value
        // grows by 16.
        const int32_t colour = 210 + static_cast<int32_t>((win_frame_due() >> 4) & 15);  // pumps
        menu_restore_pointer();
        bmp_rect(bmp_screen, 100, 187 + 15 * row, 540, 199 + 15 * row, colour);
        int32_t key = 0;
        const MenuPointer& p = menu_pointer;
        // The division by 15 turns y into a row. With count 2, y 231 gives row 2, while y 232
        // still lies inside the band but gives row 3, so the last test refuses it.
        if (menu_poll_pointer() && p.y >= 187 && p.y <= 202 + 15 * count && p.x >= 100 && p.x <= 540 &&
            (p.y - 187) / 15 <= count) {
            // A click in the left half acts as the Left key and one in the right half as Right, so
            // it selects the row and changes its value in one go.
            key = p.x < 320 ? 75 : 77;
            menu_restore_pointer();
            // The outline must be wiped at the old row before row changes, or it would stay on the
            // screen.
            bmp_rect(bmp_screen, 100, 187 + 15 * row, 540, 199 + 15 * row, 63);
            row = (p.y - 187) / 15;
        } else {
            key = menu_read_key();
        }
        if (key == 0) continue;
        menu_restore_pointer();
        // Wipes the cursor before the key can move it; the next pass draws it again at the current
        // row.
        bmp_rect(bmp_screen, 100, 187 + 15 * row, 540, 199 + 15 * row, 63);
        if (key == 72) {
            // Up from the coins row wraps to the last field; with no fields count is 0 and the
            // cursor stays put.
            row = row == 0 ? count : row - 1;
        } else if (key == 80) {
            row = row == count ? 0 : row + 1;
        } else if (key == 75 || key == 77) {
            if (row == 0) {
                // COINS MODE: free play and coin play are each other's DIP byte 1 inverted.
                GameConfig.free_play = !GameConfig.free_play;
                // ~ works on an int, so the cast keeps just the low byte: 0xFE becomes 0x01.
                GameConfig.dip[0] = static_cast<uint8_t>(~GameConfig.dip[0]);
            }
            else GameConfig.dip[1] = gcs_dip_change(gcs_dip_settings[row - 1], GameConfig.dip[1], key == 77 ? 1 : -1);
            draw_value(row);
        } else if (key == 28 || key == 1) {
            return;
        }
        menu_show_pointer();
    }
}

}  // namespace

void menu_dip_editor() {
    if (boardd_board_type >= 30 && boardd_board_type <= 32) board50_settings();
    else if (boardd_board_type == 29) board49_settings();
    else script_dip_screen();
}
