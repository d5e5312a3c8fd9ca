/*
 * Paints one frame for a board of type 1-11 into boardd_frame, taking maps and sprite lists from
 * the main CPU's memory, modes from the latches and pixels from the graphics regions.
 * boardd_render_t1_11 picks the drawing path, then runs the type's layers from back to front;
 * later pixels overwrite earlier ones, so the call order is the layer priority. A tile layer gives
 * layer_row a start column, a direction and a function that turns a layer column into a run of
 * tile pixels. Where a flip applies, the walk starts at the mirrored column and goes backwards.
 */
#include "boards8/dedicated/render_t1_11.h"

#include <algorithm>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/bus_t1_11.h"
#include "boards8/dedicated/render_kit.h"
#include "boards8/dedicated/video.h"
#include "platform/platform.h"
#include "video/vid_rows.h"

namespace {

inline uint8_t z80(uint32_t a) { return boardd_main_image[a & 0xFFFF]; }
inline uint32_t latch_a(int k) { return boardd_control[k]; }
inline uint32_t latch_b(int k) { return boardd_latch_bits[k] ? 1u : 0u; }
// Swaps the nibbles of a byte, 0x12 to 0x21. The argument must be below 256, or higher bits would
// leak into the result.
inline uint32_t rot4(uint32_t v) { return ((v << 4) | (v >> 4)) & 0xFF; }

constexpr int32_t OPAQUE = BOARDD_OPAQUE, SKIP_VALUE = BOARDD_SKIP_VALUE, PEN_TABLE = BOARDD_PEN_TABLE;
using Run = BoarddRun;

template <class TileAt>
void layer_row(int32_t y, int32_t xmin, int32_t xmax, uint32_t xp0, int32_t dir, uint32_t mask, TileAt tile_at) {
    boardd_layer_row<8>(y, xmin, xmax, xp0, dir, mask, tile_at);
}
inline int32_t row_first(int32_t first) { return boardd_row_first(first); }
inline int32_t row_last(int32_t last) { return boardd_row_last(last); }
inline void fill_window(uint16_t pen) { boardd_fill_window(pen); }

Run tile(const BoarddRegion& region, uint32_t code, uint32_t row, bool flip_x, uint32_t base, int32_t mode,
         uint32_t transparent = 0) {
    return boardd_tile_run(region, code, row, flip_x, base, mode, transparent);
}

void sprite(uint32_t code, const BoarddRegion& region, int32_t x, int32_t y, uint32_t base, bool fx, bool fy,
            uint32_t transparent, int32_t cmin, int32_t cmax) {
    boardd_draw_sprite_sized(code, region, 16, x, y, base, fx, fy, transparent, cmin, cmax);
}

// --- type 1: column-scrolled tilemap over two background halves, 8 sprites ---
void draw_type1() {
    const bool fx = boardd_flip_x != 0, fy = boardd_flip_y != 0;
    for (int32_t y = row_first(16); y <= row_last(239); y++) {
        for (int32_t x = boardd_window.x0; x <= boardd_window.x1; x++) {
            const int32_t xp = fx ? 255 - x : x;
            // The pen depends on the mirrored column, so the two halves change places when the
            // screen is flipped. It has to be laid before the tiles, which skip value 0.
            boardd_frame[(y - boardd_window.y0) * BOARDD_FRAME_WIDTH + x - boardd_window.x0] = xp < 128 ? 32 : 33;
        }
        const uint32_t yy = static_cast<uint32_t>(fy ? 255 - y : y);
        layer_row(y, boardd_window.x0, boardd_window.x1, static_cast<uint32_t>(fx ? 255 - boardd_window.x0 : boardd_window.x0),
                  fx ? -1 : 1, 0xFF, [yy](uint32_t xp) {
                      // Each map column has a scroll byte, stored with swapped nibbles, and a
                      // colour byte whose low three bits are rotated: s = 0x12 scrolls by 33 lines
                      // and k = 5 gives colour 6.
                      const uint32_t s = z80(0xB000 + 2 * (xp >> 3)), k = z80(0xB001 + 2 * (xp >> 3));
                      const uint32_t r = (yy + rot4(s)) & 255;
                      const uint32_t code = z80(0xA800 + 32 * (r >> 3) + (xp >> 3));
                      return tile(boardd_region[3], code, r & 7, false, 4 * (((k >> 1) & 3) | ((k & 1) << 2)), SKIP_VALUE);
                  });
    }
    for (uint32_t e = 0xB05C; e >= 0xB040; e -= 4) {
        const uint32_t attr = z80(e + 1), k = z80(e + 2);
        int32_t sx = static_cast<int32_t>((z80(e + 3) + 1) & 255);
        // The three lowest records sit one line lower: before any flip, byte 0x46 reads as 100 and
        // gives 141 for them, 140 for the rest. The loop goes downwards, so they also end up on
        // top.
        int32_t sy = static_cast<int32_t>(((e <= 0xB048 ? 241 : 240) - rot4(z80(e))) & 255);
        bool sfx = (attr >> 6) & 1, sfy = (attr >> 7) & 1;
        if (fx) {
            sx = 240 - sx;
            sfx = !sfx;
        }
        if (fy) {
            sy = 240 - sy;
            sfy = !sfy;
        }
        sprite(attr & 63, boardd_region[6], sx, sy, 4 * (((k >> 1) & 3) | ((k & 1) << 2)), sfx, sfy, 0, fx ? 0 : 16,
               fx ? 239 : 255);
    }
}

// --- type 2: 288 x 224 tilemap, 8 sprites drawn twice ---
void draw_type2() {
    const bool flip = latch_b(3) != 0;
    const uint32_t bank = 256 * latch_b(2) + 128 * latch_b(6);
    for (int32_t y = row_first(0); y <= row_last(223); y++) {
        const uint32_t yp = static_cast<uint32_t>(flip ? 223 - y : y);
        layer_row(y, boardd_window.x0, boardd_window.x1,
                  static_cast<uint32_t>(flip ? 287 - boardd_window.x0 : boardd_window.x0), flip ? -1 : 1, 0x1FF,
                  [yp, bank](uint32_t xp) {
                      const uint32_t s = (xp >> 3) + 62, c = s & 31, r = (yp >> 3) + 2;
                      // The map holds the middle 32 columns row by row and the two columns at
                      // either edge as map rows. On the top line, column 2 gives s = 64 and offset
                      // 64, column 34 gives s = 96 and offset 2.
                      const uint32_t offset = (s & 32) ? 32 * c + r : c + 32 * r;
                      const uint32_t code = z80(0x8000 + offset) + 256 * latch_b(7), a = z80(0x8400 + offset);
                      return tile(boardd_region[3], code, yp & 7, false, bank + 4 * (a & 31), OPAQUE);
                  });
    }
    for (int32_t k = 7; k >= 0; k--) {
        const uint32_t attr = z80(0x8FF0 + 2 * k), colour = z80(0x8FF1 + 2 * k);
        const int32_t y = static_cast<int32_t>(z80(0x9020 + 2 * k)) - 31, xb = z80(0x9021 + 2 * k);
        // Latch bit 7 selects the upper half of both graphics sets: a step of 64 sprites here, of
        // 256 tiles above.
        const uint32_t code = 64 * latch_b(7) + (attr >> 2), base = bank + 4 * (colour & 31);
        for (int32_t x : {272 - xb, 16 - xb})
            sprite(code, boardd_region[6], x, y, base, attr & 1, (attr >> 1) & 1, 16, 16, 271);
    }
}

// --- type 3: row-scrolled tiles in two priority passes around the line objects ---
void draw_type3_tiles(uint32_t priority) {
    const bool flip = (latch_a(0) >> 7) & 1;
    const int32_t xmin = boardd_window.x0 > 8 ? boardd_window.x0 : 8, xmax = boardd_window.x1 < 247 ? boardd_window.x1 : 247;
    for (int32_t y = row_first(0); y <= row_last(223); y++) {
        const uint32_t yp = static_cast<uint32_t>(flip ? 223 - y : y), R = yp >> 3, s = z80(0xF7E0 + R);
        const uint32_t f0 = static_cast<uint32_t>(flip ? 255 - xmin : xmin) + s;
        layer_row(y, xmin, xmax, f0, flip ? -1 : 1, 0xFFFFFFFF, [=](uint32_t f) {
            // The shift by 8 is one whole tile, so the pixel position inside the tile is
            // unaffected. With no scroll, screen column 8 reads map column 0, or 31 when flipped.
            const uint32_t column = ((flip ? f + 8 : f - 8) >> 3) & 31;
            const uint32_t at = 0xF000 + 64 * R + 2 * column, a = z80(at + 1);
            // A cell of the other priority gives a run with a null source. Its own pass supplies
            // the pixels, so the line objects end up over priority 0 cells and under priority 1
            // cells.
            if (((a >> 5) & 1) != priority) return Run{nullptr, 1, 0, OPAQUE, 0};
            return tile(boardd_region[3], z80(at) | (a & 3) << 8, yp & 7, false, 16 * ((a >> 2) & 7), OPAQUE);
        });
    }
}

void draw_type3_lines() {
    const bool flip = (latch_a(0) >> 7) & 1;
    const uint32_t high = 256 + ((latch_a(0) >> 5) & 1) * 256;
    const BoarddWindow& w = boardd_window;
    for (uint32_t rec = 0xC000; rec < 0xC200; rec += 16) {
        const uint32_t t = z80(rec), b = z80(rec + 1), c = z80(rec + 2), g = z80(rec + 3);
        if (c == 255 || t >= b) continue;
        const uint32_t step = z80(rec + 4) | z80(rec + 5) << 8;
        uint32_t a = z80(rec + 6) | z80(rec + 7) << 8;
        for (uint32_t j = 0; j < b - t; j++) {
            const int32_t y = static_cast<int32_t>(flip ? 255 - b + j : t + 1 + j);
            // The step is added before the line is read, so the record holds the address one step
            // before the first line: start 0x0100 with step 0x20 reads 0x0120, then 0x0140. The
            // sum is kept to 16 bits because bit 15 carries the reading direction.
            a = (a + step) & 0xFFFF;
            const bool down = (a & 0x8000) != 0;
            uint32_t address = a;
            int32_t column = static_cast<int32_t>(flip ? 255 - c : c);
            for (int32_t n = 0; n < 512; n++) {
                // Past the window's far edge nothing more can show; stop reading.
                if (flip ? column < w.x0 : column > w.x1) break;
                const uint8_t byte = boardd_region[9].at(address & 0x7FFF);
                const bool first = (n & 1) == 0;
                // Reading upwards takes the high nibble first, reading downwards the low one, and
                // the address moves after the second nibble. Byte 0x3A thus gives 3, 10 or 10, 3.
                // A nibble of 15 ends the line and 0 leaves the pixel unpainted.
                const uint32_t nibble = (first == down) ? byte & 15 : byte >> 4;
                if (!first) address = down ? address - 1 : address + 1;
                if (nibble == 15) break;
                if (nibble != 0 && y >= w.y0 && y <= w.y1 && column >= w.x0 && column <= w.x1)
                    boardd_frame[(y - w.y0) * BOARDD_FRAME_WIDTH + column - w.x0] =
                        static_cast<uint16_t>((nibble + 16 * (g & 3) + high) & 0x3FF);
                column += flip ? -1 : 1;
            }
        }
    }
}

// --- types 4 and 5: two 32 x 32 layers ---
void draw_type4_layer(int32_t layer, bool opaque) {
    const bool flip = (latch_a(0) >> 5) & 1;
    const uint32_t scroll = layer == 0 ? latch_a(1) : 0, extra = (latch_a(0) & 8) ? 128 : 0;
    const uint32_t map = layer == 0 ? 0xF000 : 0xF800;
    const BoarddRegion& region = boardd_region[3 + layer];
    for (int32_t y = row_first(0); y <= row_last(255); y++) {
        const uint32_t yp = static_cast<uint32_t>(flip ? 255 - y : y);
        const uint32_t xp0 = flip ? 255 - boardd_window.x0 - scroll : boardd_window.x0 + scroll;
        layer_row(y, boardd_window.x0, boardd_window.x1, xp0, flip ? -1 : 1, 0xFF, [=, &region](uint32_t xp) {
            const uint32_t offset = 32 * ((yp >> 3) & 31) + (xp >> 3), m = z80(map + offset), a = z80(map + 0x400 + offset);
            // The layers pack their attributes differently: layer 0 has two high code bits, flip
            // in bit 2 and 32 sets of 4 pens; layer 1 has three, flip in bit 3 and 16 sets of 8
            // pens from 256 on. Either way the sets span 128 pens, which is the distance extra
            // moves them.
            const uint32_t code = layer == 0 ? ((a & 3) << 8 | m) : ((a & 7) << 8 | m);
            const bool tile_flip = (a >> (layer == 0 ? 2 : 3)) & 1;
            const uint32_t base = (layer == 0 ? 4 * (a >> 3) : 256 + 8 * (a >> 4)) + extra;
            return tile(region, code, yp & 7, tile_flip, base, opaque ? OPAQUE : PEN_TABLE);
        });
    }
}

// --- types 6 and 7: two layers and two sprite banks in a latch-chosen order ---
void draw_type6_layer(int32_t n, bool opaque) {
    const bool flip = (latch_a(0) >> 1) & 1;
    const uint32_t map = 0xF020 + 0x800 * static_cast<uint32_t>(n);
    for (int32_t y = row_first(0); y <= row_last(255); y++) {
        // The map is shifted by one tile row. Unflipped, y = 0 gives v = -8, which the mask turns
        // into row 31; row 0 starts at y = 8.
        const int32_t v = flip ? 7 - y : y - 8;
        const uint32_t row = static_cast<uint32_t>(v >> 3) & 31, trow = static_cast<uint32_t>(v) & 7;
        layer_row(y, boardd_window.x0, boardd_window.x1, static_cast<uint32_t>(flip ? 255 - boardd_window.x0 : boardd_window.x0),
                  flip ? -1 : 1, 0xFF, [=](uint32_t xp) {
                      const uint32_t offset = 32 * row + (xp >> 3), a = z80(map + 1024 + offset);
                      const uint32_t code = z80(map + offset) | ((a >> 5) & 7) << 8;
                      return tile(boardd_region[3 + n], code, trow, (a >> 4) & 1, 8 * (a & 15) + 256 * static_cast<uint32_t>(n),
                                  opaque ? OPAQUE : SKIP_VALUE);
                  });
    }
}

void draw_type6_sprites(int32_t n, int32_t type) {
    const bool flip = (latch_a(0) >> 1) & 1;
    const uint32_t list = 0xF000 + 0x800 * static_cast<uint32_t>(n);
    for (int32_t e = 28; e >= 0; e -= 4) {
        const uint32_t ybyte = z80(list + e), attr = z80(list + e + 1), f = z80(list + e + 2), xbyte = z80(list + e + 3);
        // Bits 5-7 of f extend the 6-bit code: attr = 0x14 and f = 0x43 give 5 + 128 = 133. Type 7
        // takes its sprites from the second group of 512.
        const uint32_t code = (attr >> 2) | ((f >> 5) & 7) << 6 | (type == 7 ? 0x200u : 0u);
        // Bytes 248-255 mean -8 to -1, which lets a sprite slide out past the left edge.
        int32_t x = xbyte >= 248 ? static_cast<int32_t>(xbyte) - 256 : static_cast<int32_t>(xbyte);
        int32_t y = 240 - static_cast<int32_t>(ybyte);
        bool fx = attr & 1, fy = false;
        if (flip) {
            x = 239 - x;
            y = static_cast<int32_t>(ybyte) - 1;
            fx = !fx;
            fy = true;
        }
        sprite(code, boardd_region[6 + n], x, y, 256 * static_cast<uint32_t>(n) + 8 * (f & 15), fx, fy, 0, 0, 255);
    }
}

// --- types 8 and 9: two playfield halves, 64 sprites, a text layer ---
void draw_type8(int32_t) {
    fill_window(63);
    for (int32_t half = 0; half < 2; half++) {
        // A set bit in latch 5 hides a layer: bit 7 the left half, bit 6 the right half and bit 5,
        // tested further down, the text.
        if ((latch_a(5) >> (7 - half)) & 1) continue;
        // Each half is 128 columns wide but reads a 256-column map of its own, with its own
        // scroll, bank and graphics. The scroll is added to the screen column, so with scroll 0
        // screen column 128 reads tile column 16.
        const uint32_t scroll = latch_a(half ? 3 : 1), bank = latch_a(half ? 2 : 0), map = half ? 0xE400 : 0xE000;
        const int32_t xmin = boardd_window.x0 > 128 * half ? boardd_window.x0 : 128 * half;
        const int32_t xmax = boardd_window.x1 < 128 * half + 127 ? boardd_window.x1 : 128 * half + 127;
        for (int32_t y = row_first(0); y <= row_last(255); y++) {
            const uint32_t row = (static_cast<uint32_t>(y) >> 3) & 31;
            layer_row(y, xmin, xmax, static_cast<uint32_t>(xmin) + scroll, 1, 0xFF, [=](uint32_t xp) {
                return tile(boardd_region[4 + half], bank * 256 + z80(map + 32 * row + (xp >> 3)), static_cast<uint32_t>(y) & 7,
                            false, half ? 16 : 0, SKIP_VALUE, 15);
            });
        }
    }
    for (uint32_t e = 0xECFC; e >= 0xEC00; e -= 4) {
        const uint32_t a = z80(e + 1), code = z80(e) | ((a >> 3) & 1) << 8, base = 64 * (a & 3) + 32;
        const int32_t x = z80(e + 3), y = 255 - static_cast<int32_t>(z80(e + 2));
        for (int32_t half = 0; half < 2; half++) {
            // Bits 7 and 6 of the attribute enable the sprite in the left and right half
            // separately. The copies at 0 and -256 wrap it round both edges: x = 250 also appears
            // at -6, where its last 10 columns show.
            if (!((a >> (7 - half)) & 1)) continue;
            for (int32_t dx : {0, -256})
                for (int32_t dy : {0, -256})
                    sprite(code, boardd_region[6], x + dx, y + dy, base, (a >> 4) & 1, (a >> 5) & 1, 15, 128 * half,
                           128 * half + 127);
        }
    }
    if ((latch_a(5) >> 5) & 1) return;
    for (int32_t y = row_first(0); y <= row_last(255); y++) {
        const uint32_t row = (static_cast<uint32_t>(y) >> 3) & 31;
        layer_row(y, boardd_window.x0, boardd_window.x1, static_cast<uint32_t>(boardd_window.x0), 1, 0xFF, [=](uint32_t xp) {
            return tile(boardd_region[3], 256 * latch_a(4) + z80(0xE800 + 32 * row + (xp >> 3)), static_cast<uint32_t>(y) & 7,
                        false, 48, SKIP_VALUE);
        });
    }
}

// --- types 10 and 11: 64 x 32 scrolled background, sprite strips, foreground ---
void draw_type10_layer(bool background) {
    const bool flip = latch_b(1) != 0;
    for (int32_t y = row_first(0); y <= row_last(255); y++) {
        if (background) {
            const uint32_t sx = latch_a(0) + 256 * latch_a(1), sy = latch_a(2);
            // The unsigned result may wrap below zero, which the later masks turn into the end of
            // the map: flipped, with y = 0 and sy = 0, the map row is 31 and the line in the tile
            // is 7.
            const uint32_t m = flip ? sy - static_cast<uint32_t>(y) - 1 : static_cast<uint32_t>(y) + sy;
            const uint32_t o0 = flip ? 319 - static_cast<uint32_t>(boardd_window.x0) - sx : static_cast<uint32_t>(boardd_window.x0) + sx + 32;
            const uint32_t extra = (latch_a(1) & 0x40) ? 128 : 0;
            layer_row(y, boardd_window.x0, boardd_window.x1, o0, flip ? -1 : 1, 0x1FF, [=](uint32_t o) {
                const uint32_t offset = 64 * ((m >> 3) & 31) + ((o >> 3) & 63), a = z80(0x8800 + offset);
                const uint32_t code = z80(0x8000 + offset) | (a & 3) << 8;
                const uint32_t trow = (a & 8) ? 7 - (m & 7) : m & 7;
                return tile(boardd_region[4], code, trow, (a >> 2) & 1, 8 * (a >> 4) + extra, OPAQUE);
            });
        } else {
            const uint32_t yp = static_cast<uint32_t>(flip ? 255 - y : y);
            const uint32_t extra = (latch_a(1) & 0x20) ? 4 : 0;
            const uint32_t x0 = static_cast<uint32_t>(flip ? 511 - boardd_window.x0 : boardd_window.x0);
            layer_row(y, boardd_window.x0, boardd_window.x1, x0, flip ? -1 : 1, 0x1FF, [=](uint32_t xp) {
                const uint32_t code = z80(0x9000 + 64 * ((yp >> 3) & 31) + ((xp >> 3) & 63));
                // The colour comes from a table, not from an attribute byte: eight neighbouring
                // codes share an entry, so codes 0x40-0x47 use 0x308.
                return tile(boardd_region[3], code, yp & 7, false, 8 * boardd_region[10].at(0x300 + (code >> 3)) + extra,
                            SKIP_VALUE);
            });
        }
    }
}

void draw_type10_sprites() {
    const bool flip = latch_b(1) != 0;
    for (uint32_t i = 0; i < 24; i++) {
        // A sprite here is a strip of 16 tiles, 256 pixels high, that share one x, y and colour.
        // The two groups of 12 lie apart in memory: the second starts at 0x9069 for i = 12.
        const uint32_t xa = i < 12 ? 0x9029 + 2 * i : 0x9051 + 2 * i;
        int32_t x = static_cast<int32_t>(z80(xa) | (z80(xa + 0x800) & 1) << 8);
        // x has nine bits; values above 320 stand for positions left of the screen, so 500 becomes
        // -12.
        if (x > 320) x -= 512;
        const int32_t yb = z80(xa + 0xFFF);
        int32_t first = yb <= 16 ? 1 - yb : 257 - yb;
        if (flip) first = 240 - first;
        const uint32_t base = 8 * (z80(xa + 0x1000) & 31);
        for (uint32_t j = 0; j < 16; j++) {
            const uint32_t ca = (i < 12 ? 0x9028 : 0x9050) + 2 * i + 128 * j;
            const uint32_t h = z80(ca + 0x800), code = z80(ca) + 256 * ((h >> 1) & 1) + 512 * (h & 1);
            bool fx = (h >> 3) & 1, fy = (h >> 2) & 1;
            if (flip) {
                fx = !fx;
                fy = !fy;
            }
            // A flipped screen starts from the mirrored first line and builds the strip upwards,
            // which together with the inverted tile flips keeps the picture whole.
            const int32_t y = flip ? first - 16 * static_cast<int32_t>(j) : first + 16 * static_cast<int32_t>(j);
            sprite(code, boardd_region[6], x, y, base, fx, fy, 0, 0, 287);
        }
    }
}

}  // namespace

void boardd_render_t1_11(int32_t type) {
    boardd_scalar_render = win_gfx_simd == 0;
    switch (type) {
    case 1: draw_type1(); break;
    case 2: draw_type2(); break;
    case 3:
        draw_type3_tiles(0);
        draw_type3_lines();
        draw_type3_tiles(1);
        break;
    case 4: case 5:
        // With bit 2 of latch 0 clear, the display is blank. Otherwise bit 1 names the front
        // layer: the other one goes first and opaque, which covers the old frame, so no clear is
        // needed.
        if (!(latch_a(0) & 4)) {
            fill_window(1023);
            break;
        }
        draw_type4_layer(1 - static_cast<int32_t>((latch_a(0) >> 1) & 1), true);
        draw_type4_layer(static_cast<int32_t>((latch_a(0) >> 1) & 1), false);
        break;
    case 6: case 7: {
        // Layer 1 is opaque and has to come first, as it replaces the old frame. Latch bits 4-5
        // order the rest: 0 puts both sprite banks over layer 0, 1 puts bank 1 over bank 0 and
        // both under layer 0, and 2 or 3 do the same with the banks swapped.
        draw_type6_layer(1, true);
        switch ((latch_a(0) >> 4) & 3) {
        case 0:
            draw_type6_layer(0, false);
            draw_type6_sprites(1, type);
            draw_type6_sprites(0, type);
            break;
        case 1:
            draw_type6_sprites(0, type);
            draw_type6_sprites(1, type);
            draw_type6_layer(0, false);
            break;
        default:
            draw_type6_sprites(1, type);
            draw_type6_sprites(0, type);
            draw_type6_layer(0, false);
            break;
        }
        break;
    }
    case 8: case 9: draw_type8(type); break;
    case 10: case 11:
        // The opaque background replaces the old frame; the sprites then lie between it and the
        // foreground, whose value 0 lets them show.
        draw_type10_layer(true);
        draw_type10_sprites();
        draw_type10_layer(false);
        break;
    default: break;
    }
}
