#include "video/vid_present8.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/common/frame_transfer.h"
#include "boards8/dedicated/board8080.h"
#include "boards8/dedicated/g80v.h"
#include "boards8/dedicated/ss50.h"
#include "boards8/dedicated/video.h"
#include "boards8/system1/sys1.h"
#include "boards8/systeme/syse.h"
#include "boards8/g80/g80.h"
#include "boards8/zaxxon/zaxxon.h"
#include "core/config/settings.h"
#include "core/gcs/gcs_cmd_define.h"
#include "core/frame_runner.h"
#include "platform/platform.h"
#include "video/vid_rows.h"

namespace {

// 6-bit component through gamma and brightness; the identity until the start-up builds it.
struct GammaTable {
    uint8_t v[64];
    constexpr GammaTable() : v() {
        for (uint32_t i = 0; i < 64; i++) v[i] = static_cast<uint8_t>(i);
    }
};
GammaTable gamma_table;
uint16_t slot_of_word[65536];  // slot + 1, 0 = none
uint32_t word_of_slot[256];
uint32_t next_slot = 1;

Bitmap* sys1_bitmap = nullptr;
Bitmap* syse_bitmap = nullptr;
Bitmap* zaxxon_bitmap = nullptr;
Bitmap* g80_bitmap = nullptr;
Bitmap* dedicated_bitmap = nullptr;
uint16_t pens[1024 * 1024];   // the largest transfer (the 1024 x 832 vector frames) fits

uint32_t six_bits(uint32_t v5) { return (v5 << 1) | (v5 >> 4); }


// Turns pens (w x h, 8-bit family pens below pen_count) into the bitmap through the
// slot table, rotated by a quarter turn when rotation is 1 (clockwise) or 3
// (anticlockwise).
void draw(Bitmap*& bitmap, int32_t w, int32_t h, uint32_t rotation, uint32_t (*palette_word)(uint32_t),
          uint32_t pen_count = 256) {
    const bool turned = rotation == 1 || rotation == 3;
    const int32_t bw = turned ? h : w, bh = turned ? w : h;
    if (!bitmap || bitmap->width != bw || bitmap->height != bh) {
        if (bitmap) bmp_destroy(bitmap);
        bitmap = bmp_create(bw, bh);
    }
    const uint32_t mask = pen_count > 256 ? 1023 : 255;
    uint8_t used[1024] = {};
    for (int32_t i = 0; i < w * h; i++) used[pens[i] & mask] = 1;
    uint8_t slots[1024] = {};
    for (uint32_t p = 0; p < pen_count; p++)
        if (used[p]) slots[p] = static_cast<uint8_t>(pal_map_color(palette_word(p)));
    for (int32_t r = 0; r < h; r++) {
        const uint16_t* src = pens + r * w;
        if (!turned) {
            uint8_t* dst = bitmap->rows[r];
            if (mask == 255) vid_lookup_row_u16_u8(dst, slots, src, w);
            else for (int32_t c = 0; c < w; c++) dst[c] = slots[src[c] & 1023];
            continue;
        }
        for (int32_t c = 0; c < w; c++) {
            const uint8_t slot = slots[src[c] & mask];
            if (rotation == 1) bitmap->rows[c][h - 1 - r] = slot;
            else bitmap->rows[w - 1 - c][r] = slot;
        }
    }
}

void show(const Bitmap* b) {
    if (bmp_screen && b) {
        bmp_blit(b, bmp_screen, 0, 0, emu_center_x, emu_center_y, b->width, b->height);
        if (win_window_open) win_present(0);
    }
}

}  // namespace

// Output gamma from the settings ("-gamma", [screen] gamma; 1 keeps the colours, a
// value that is not a positive number counts as 1), then the script's brightness
// added to every component, the result kept to 0-63.
void pal_build_gamma_tables() {
    const double g = Settings.gamma > 0 && std::isfinite(Settings.gamma) ? Settings.gamma : 1.0;
    const int32_t add = gcs_def_brightness < -63 ? -63 : gcs_def_brightness > 63 ? 63 : gcs_def_brightness;
    for (uint32_t v = 0; v < 64; v++) {
        const int32_t out = static_cast<int32_t>(std::lround(63.0 * std::pow(v / 63.0, 1.0 / g))) + add;
        gamma_table.v[v] = static_cast<uint8_t>(out < 0 ? 0 : out > 63 ? 63 : out);
    }
    pal_cache_reset();
}

void pal_cache_reset() {
    std::memset(slot_of_word, 0, sizeof slot_of_word);
    std::memset(word_of_slot, 0, sizeof word_of_slot);
    next_slot = 1;
}

uint32_t pal_map_color(uint32_t word) {
    word &= 0xFFFF;
    if (uint32_t s = slot_of_word[word]) return s - 1;
    const uint32_t slot = next_slot;
    next_slot = next_slot == 254 ? 1 : next_slot + 1;
    if (word_of_slot[slot]) slot_of_word[word_of_slot[slot] - 1] = 0;
    word_of_slot[slot] = word + 1;
    slot_of_word[word] = static_cast<uint16_t>(slot + 1);
    const uint32_t r5 = ((word >> 8) & 0xF) << 1 | ((word >> 4) & 1);
    const uint32_t g6 = ((word >> 12) & 0xF) << 2 | ((word >> 5) & 1) << 1 | ((word >> 7) & 1);
    const uint32_t b5 = (word & 0xF) << 1 | ((word >> 6) & 1);
    bmp_palette[slot] = PaletteEntry{gamma_table.v[six_bits(r5)], gamma_table.v[g6], gamma_table.v[six_bits(b5)], 0};
    return slot;
}

void vid_render_system1() {
    int32_t w, h;
    boardd_transfer_size(1, &w, &h);
    if (w <= 0 || h <= 0) return;
    boardd_transfer_frame(pens, 1);
    draw(sys1_bitmap, w, h, sys1_screen_rotation(), sys1_palette_word);
    show(sys1_bitmap);
}

void vid_render_systeme() {
    int32_t w, h;
    boardd_transfer_size(5, &w, &h);
    if (w <= 0 || h <= 0) return;
    boardd_transfer_frame(pens, 5);
    draw(syse_bitmap, w, h, 0, syse_palette_word);
    show(syse_bitmap);
}

// Families whose frames come out of the frame transfer already turned (224 x 256).
static void render_turned(int32_t family, Bitmap*& bitmap, uint32_t (*palette_word)(uint32_t), uint32_t pen_count) {
    int32_t w, h;
    boardd_transfer_size(family, &w, &h);
    if (w <= 0 || h <= 0 || w * h > 1024 * 1024) return;
    boardd_transfer_frame(pens, family);
    draw(bitmap, w, h, 0, palette_word, pen_count);
    show(bitmap);
}

// Zaxxon pen 512 is the blank colour (black: its palette word is 0); G-80 pens are 0-127.
void vid_render_zaxxon() { render_turned(4, zaxxon_bitmap, zaxxon_palette_word, 513); }
void vid_render_g80() { render_turned(3, g80_bitmap, g80_palette_word, 128); }
// The dedicated boards' bitmap at w x h; true when it was made anew.
static bool dedicated_bitmap_of(int32_t w, int32_t h) {
    if (dedicated_bitmap && dedicated_bitmap->width == w && dedicated_bitmap->height == h) return false;
    if (dedicated_bitmap) bmp_destroy(dedicated_bitmap);
    dedicated_bitmap = bmp_create(w, h);
    return true;
}

// Host slots of the board's pens 0 .. count - 1.
static void dedicated_slots(uint8_t* slots, uint32_t count) {
    for (uint32_t n = 0; n < count; n++) slots[n] = static_cast<uint8_t>(pal_map_color(boardd_palette_word(n)));
}

// The game-data-packet boards: pens 0-1023, already turned by the transfer. Three boards
// whose frames hold few pens go straight to host slots unless their reference switch asks
// for the general path: the G-80 vector board's large frame (pens 0-63,
// VLD_TRANSFER_REFERENCE48), BOARD49's on and off cells (pens 0-1, VLD_REFERENCE49; in
// its unturned 256 x 224 layout) and the SS50 brightness cells (pens 0-255,
// VLD_VIDEO_REFERENCE50).
void vid_render_dedicated() {
    const int32_t type = boardd_board_type;
    if (type == 28 && !std::getenv("VLD_TRANSFER_REFERENCE48")) {
        if (dedicated_bitmap_of(g80v_frame_width(), g80v_frame_height()))
            g80v_vector.last_dst = nullptr;   // a new bitmap gets every row
        if (!dedicated_bitmap) return;
        uint8_t slots[64];
        dedicated_slots(slots, 64);
        g80v_transfer_frame(dedicated_bitmap->pixels, slots);
        show(dedicated_bitmap);
        return;
    }
    if (type == 29 && !std::getenv("VLD_REFERENCE49") && boardd_screen_width() == 256 &&
        boardd_screen_height() == 224) {
        dedicated_bitmap_of(256, 224);
        if (!dedicated_bitmap) return;
        uint8_t slots[2];
        dedicated_slots(slots, 2);
        boardd_draw_board49_bitmap(dedicated_bitmap->pixels, slots[0], slots[1]);
        show(dedicated_bitmap);
        return;
    }
    if (type == 31 && !std::getenv("VLD_VIDEO_REFERENCE50") && boardd_screen_width() == SS50_WIDTH &&
        boardd_screen_height() == SS50_HEIGHT) {
        dedicated_bitmap_of(SS50_WIDTH, SS50_HEIGHT);
        if (!dedicated_bitmap) return;
        uint8_t slots[256];
        dedicated_slots(slots, 256);
        boardd_draw_ss50_frame(dedicated_bitmap->pixels, slots);
        show(dedicated_bitmap);
        return;
    }
    render_turned(2, dedicated_bitmap, boardd_palette_word, 1024);
}

Bitmap* vid_zaxxon_bitmap() { return zaxxon_bitmap; }
Bitmap* vid_g80_bitmap() { return g80_bitmap; }
Bitmap* vid_dedicated_bitmap() { return dedicated_bitmap; }
Bitmap* vid_system1_bitmap() { return sys1_bitmap; }
Bitmap* vid_systeme_bitmap() { return syse_bitmap; }

void vid_present8_init() {
    if (sys1_bitmap) bmp_destroy(sys1_bitmap);
    if (syse_bitmap) bmp_destroy(syse_bitmap);
    if (zaxxon_bitmap) bmp_destroy(zaxxon_bitmap);
    if (g80_bitmap) bmp_destroy(g80_bitmap);
    if (dedicated_bitmap) bmp_destroy(dedicated_bitmap);
    sys1_bitmap = syse_bitmap = zaxxon_bitmap = g80_bitmap = dedicated_bitmap = nullptr;
    gamma_table = GammaTable();
    pal_cache_reset();
}
