// Renderers of the dedicated board types 17-21.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/render_kit.h"
#include "boards8/dedicated/render_t17_27.h"
#include "boards8/dedicated/z80bus.h"
#include "boards8/dedicated/render_parts.h"

// Filled on the first frame that shows the stars, then reused. The builder appends at count
// without resetting it, so it relies on the zeroed state a global starts with and on built to keep
// it from running twice.
BoarddStarField boardd_type21_stars;

using namespace boardd_render_parts;

namespace {

// --- type 17: 32 x 32 tilemap, 14 sprites of two sizes ---
void draw_type17() {
    const bool fx = latch_b(2) != 0, fy = latch_b(1) != 0;
    const uint32_t extra = 64 * latch_a(0);
    for (int32_t y = boardd_row_first(16); y <= boardd_row_last(239); y++) {
        const uint32_t yp = static_cast<uint32_t>(fy ? 255 - y : y);
        walk<8>(y, 0, 255, fx, 255, 0xFF, [=](uint32_t xp) {
            const uint32_t o = 32 * (yp >> 3) + (xp >> 3), a = z80(0x9000 + o);
            const uint32_t row = (yp & 7) ^ ((a & 0x10) ? 7 : 0);
            return boardd_tile_run(boardd_region[3], z80(0x8800 + o) + 256 * (a >> 6), row, (a & 0x20) != 0,
                                   4 * (a & 15) + extra, BOARDD_OPAQUE);
        });
    }
    // Going downwards lets lower entries cover higher ones, since later sprites overwrite earlier
    // pixels. Entries 1 and 3 are the 32-pixel ones, and entry 2 is left out.
    for (uint32_t v = 15; v >= 1; v--) {
        if (v == 2) continue;
        const uint32_t f = z80(0x8810 + v), xb = z80(0x8830 + v), yb = z80(0x9010 + v), c = z80(0x9030 + v);
        const bool big = v < 4;
        const int32_t s = big ? 32 : 16;
        // For a large sprite, bits 2-3 of f become the high part of the code and bits 4-7 the low
        // part: f = 0xB4 gives 1 * 16 + 11 = 27.
        const uint32_t code = big ? ((f >> 2) & 3) * 16 + (f >> 4) : f >> 2;
        const int32_t y = fy ? static_cast<int32_t>(yb) : 256 - s - static_cast<int32_t>(yb);
        const int32_t x = fx ? static_cast<int32_t>(xb) : static_cast<int32_t>(xb) - 1;
        boardd_draw_sprite_sized(code, boardd_region[big ? 7 : 6], static_cast<uint32_t>(s), x, y, 4 * (c & 15) + extra,
                                 (f & 2) != 0, ((f & 1) != 0) != fy, 0, 0, 255);
    }
}

// --- type 18: 288 x 224 tilemap, 8 sprites drawn twice, the stamp overlay ---
void draw_type18_stamp(uint32_t stamp, int32_t x, int32_t y0, bool mirrored) {
    // A stamp is 16 rows of 24 bytes, hence 384 per stamp. Taking the rows from the last one and
    // the bytes backwards from src + 23 turns it by 180 degrees.
    for (int32_t r = 0; r < 16; r++) {
        const uint32_t row = static_cast<uint32_t>(mirrored ? 15 - r : r);
        const uint8_t* src = boardd_element_row(boardd_region[4], stamp, row, 384, 24);
        const BoarddRun run = mirrored ? BoarddRun{src + 23, -1, 4, BOARDD_SKIP_VALUE, 0} : BoarddRun{src, 1, 4, BOARDD_SKIP_VALUE, 0};
        boardd_emit(x, y0 + r, run, 24, 0, 1023);
    }
}

void draw_type18() {
    const bool flip = latch_b(1) != 0;
    for (int32_t y = boardd_row_first(0); y <= boardd_row_last(223); y++) {
        const uint32_t yp = static_cast<uint32_t>(flip ? 223 - y : y);
        walk<8>(y, 0, 287, flip, 287, 0x1FF, [=](uint32_t xp) {
            const uint32_t s = (xp >> 3) + 62, c = s & 31, r = (yp >> 3) + 2;
            // The two columns at either edge are stored as map rows, the 32 in the middle in plain
            // row order. On the top line, column 0 gives s = 62 and offset 32 * 30 + 2 = 962,
            // while column 2 gives s = 64 and offset 64.
            const uint32_t o = (s & 32) ? 32 * c + r : c + 32 * r;
            return boardd_tile_run(boardd_region[3], z80(0x4000 + o), yp & 7, false, 4 * (z80(0x4400 + o) & 31),
                                   BOARDD_OPAQUE);
        });
    }
    for (int32_t k = 14; k >= 0; k -= 2) {
        const uint32_t f = z80(0x4EF0 + k), colour = z80(0x4EF1 + k);
        const int32_t y = static_cast<int32_t>(z80(0x5050 + k)) - 31 + (k <= 4 ? 1 : 0);
        const int32_t xb = static_cast<int32_t>(z80(0x5051 + k));
        // The x position wraps at 256, so the sprite is drawn at two places 256 apart and clipping
        // keeps what belongs. With xb = 10 they are 262 and 6; unflipped, just columns 16-21 of
        // the second copy show.
        for (int32_t x : {272 - xb, 16 - xb})
            boardd_draw_sprite_sized(f >> 2, boardd_region[6], 16, x, y, 4 * (colour & 31), f & 1, (f & 2) != 0, 16,
                                     flip ? 48 : 16, flip ? 271 : 239);
    }
    if (!(boardd_t18.last & 2)) return;
    const uint32_t c = boardd_t18.line_count & 31;
    const int32_t column = flip ? 144 : 120;
    if (c <= 16) draw_type18_stamp(31, column, flip ? 96 : 112, false);
    const int32_t top = flip ? 112 - static_cast<int32_t>(c & 16) : 96 + static_cast<int32_t>(c & 16);
    draw_type18_stamp(c ^ 31, column, top, flip);
}

// --- type 19 (KICK48): flipped tilemap, 64 sprites ---
void draw_type19() {
    const uint32_t v = boardd_t19.variant;
    const uint32_t map = v == 3 ? 0xE000 : 0xD000, list = v == 3 ? 0xE800 : 0xD800;
    // The flip latches are active low here: a 0 bit mirrors the picture. Variant 0 has a second
    // latch for the rows; the others turn both axes with bit 0.
    const bool column_flip = latch_b(0) == 0;
    const bool row_flip = (v != 0 ? latch_b(0) : latch_b(1)) == 0;
    for (int32_t y = boardd_row_first(16); y <= boardd_row_last(239); y++) {
        const uint32_t yp = static_cast<uint32_t>(row_flip ? 255 - y : y);
        walk<8>(y, 0, 255, column_flip, 255, 0xFF, [=](uint32_t xp) {
            const uint32_t o = 32 * (yp >> 3) + (xp >> 3), a = z80(map + 0x400 + o);
            return boardd_tile_run(boardd_region[3], z80(map + o) + 256 * (a >> 5), yp & 7, false, 8 * (a & 31),
                                   BOARDD_OPAQUE);
        });
    }
    // The list runs upwards, so on overlap the higher entry wins. Variant 3 orders the bytes as y,
    // code, attributes, x; the others use code, attributes, y, x.
    for (uint32_t n = 0; n < 64; n++) {
        const uint32_t e = list + 4 * n, b1 = z80(e + 1), b2 = z80(e + 2);
        uint32_t code, colour, yb, line;
        bool sfx = false, sfy = false;
        if (v == 3) {
            yb = z80(e);
            code = b1 + ((b2 & 0x20) ? 256 : 0);
            colour = 8 * (b2 & 31);
            sfx = (b2 & 0x80) != 0;
            sfy = (b2 & 0x40) != 0;
            line = 248;
        } else {
            // Variant 0 has neither the ninth code bit nor the fifth colour bit, so bits 4 and 5
            // of b1 must stay out of its result.
            code = z80(e) + (v != 0 && (b1 & 0x20) ? 256 : 0);
            colour = 8 * (b1 & (v != 0 ? 31 : 15));
            yb = b2;
            line = 240;
        }
        const int32_t xb = static_cast<int32_t>(z80(e + 3));
        const int32_t x = column_flip ? 240 - xb : xb;
        const int32_t y = row_flip ? static_cast<int32_t>(yb + line) - 256 : static_cast<int32_t>(line - yb);
        boardd_draw_sprite_sized(code, boardd_region[6], 16, x, y, colour + 256, sfx != column_flip, sfy != row_flip, 0, 0,
                                 255);
    }
}

// --- type 20: two layers and 24 sprite entries of two sizes ---
void draw_type20() {
    // The front layer has transparent pixels and the back one can be switched off, so without the
    // clear the previous picture would show through.
    std::memset(boardd_frame, 0, sizeof boardd_frame);
    const int32_t fast = boardd_scalar_render ? 0 : 1;
    if (latch_a(0) & 0x10) boardd_draw_type20_layer(0, fast);
    boardd_draw_type20_layer(1, fast);
    const bool flip = latch_a(1) != 0;
    for (int32_t k = 31; k >= 8; k--) {
        const uint32_t e = 0xD800 + 4 * static_cast<uint32_t>(k), f = z80(e + 1);
        const bool big = (f & 0x10) != 0;
        // The test looks at the entry's own bit 4, so an odd entry without it still appears as a
        // small sprite.
        if (big && (k & 1)) continue;   // the pair forms one large sprite
        const int32_t yb = z80(e + 2), xb = z80(e + 3);
        int32_t x = xb, y = (big ? 225 : 241) - yb;
        bool sfx = (f & 0x40) != 0, sfy = (f & 0x80) != 0;
        if (flip) {
            x = (big ? 224 : 240) - x;
            y = (big ? 224 : 240) - y;
            sfx = !sfx;
            sfy = !sfy;
        }
        boardd_draw_sprite_sized(big ? (z80(e) | 64) : z80(e), boardd_region[big ? 7 : 6], big ? 32 : 16, x, y,
                                 8 * (f & 15), sfx, sfy, 0, 0, 255);
    }
}

// --- type 21: Galaxian-style column-scrolled tilemap, stars, sprites, bullets ---
void build_type21_stars() {
    BoarddStarField& f = boardd_type21_stars;
    uint32_t value = 0;
    // Runs a 17-bit shift register through 131071 steps, two steps per pixel of a 256 x 256 field.
    // The feedback is inverted, so the start value 0 moves on, while all ones would repeat for
    // ever.
    for (uint32_t s = 0; s <= 0x1FFFE; s++) {
        // A star needs bits 9-16 set and bit 0 clear. The last term keeps stars where x bit 3
        // differs from y bit 0, a pattern of 8-pixel blocks that swaps on each line. As bits 9 and
        // 10 are set, the inverted colour stays within 0-63.
        if ((value & 0x1FE01) == 0x1FE00 && f.count < 512 && (((s >> 4) ^ (s >> 9)) & 1))
            f.stars[f.count++] = {(s >> 1) & 0xFFFF, static_cast<uint8_t>(((~value) >> 3) & 255)};
        value = (value >> 1) | ((((value >> 12) ^ ~value) & 1) << 16);
    }
    f.built = 1;
}

void draw_type21_stars() {
    if (!boardd_type21_stars.built) build_type21_stars();
    const uint32_t phase = boardd_type21_star_phase(boardd_frames);
    // Phases 0 and 1 show stars with colour bit 5 or bit 3, phase 2 those on lines with y bit 1
    // set, and phase 3 has no such limit. Colour 0 fails the mask in every phase.
    const uint32_t mask = phase == 0 ? 32 : phase == 1 ? 8 : 255;
    const BoarddWindow& w = boardd_window;
    for (uint32_t i = 0; i < boardd_type21_stars.count; i++) {
        const BoarddStar& s = boardd_type21_stars.stars[i];
        if (!(s.colour & mask) || (phase == 2 && !(s.position & 0x200))) continue;
        const int32_t x = static_cast<int32_t>(s.position & 255), y = static_cast<int32_t>(s.position >> 8);
        if (x >= w.x0 && x <= w.x1 && y >= w.y0 && y <= w.y1) boardd_put_pixel(x, y, 64 + s.colour);
    }
}

void draw_type21_bullets() {
    const bool fy = boardd_t21.flag_a != 0;
    for (int32_t r = boardd_row_first(16); r <= boardd_row_last(239); r++) {
        const uint32_t flip = fy ? 255 : 0;
        const uint32_t r2 = (static_cast<uint32_t>(r) & 255) ^ flip, r1 = (static_cast<uint32_t>(r - 1) & 255) ^ flip;
        auto shot = [r](uint32_t x) {
            const int32_t column = 255 - static_cast<int32_t>(x);
            boardd_put_pixel(column - 5, r, 128);
            boardd_put_pixel(column - 6, r, 128);
        };
        int32_t shell = -1;
        for (uint32_t e = 0; e < 7; e++) {
            const uint32_t y = z80(0x9061 + 4 * e);
            if (((y + (e < 3 ? r1 : r2)) & 255) == 255) shell = static_cast<int32_t>(e);
        }
        if (shell >= 0) shot(z80(0x9063 + 4 * static_cast<uint32_t>(shell)));
        if (((z80(0x907D) + r2) & 255) == 255) shot(z80(0x907F));
    }
}

void draw_type21() {
    const uint32_t v = boardd_t21.variant;
    const uint32_t attr = v == 0 ? 0x9000 : 0x9800, map = v == 0 ? 0x8800 : 0x9000;
    const bool fx = boardd_t21.flag_b != 0, fy = boardd_t21.flag_a != 0;
    uint16_t background = static_cast<uint16_t>(32 + 4 * latch_a(3));
    if (v != 0) background = static_cast<uint16_t>(background + latch_a(1) + 2 * latch_a(2));
    // The fill comes first because the tiles skip value 0; stars go over the fill and under the
    // tiles.
    std::fill_n(boardd_frame, BOARDD_FRAME_WIDTH * BOARDD_FRAME_HEIGHT, background);
    if (v == 0 && latch_a(4)) draw_type21_stars();
    for (int32_t y = boardd_row_first(16); y <= boardd_row_last(239); y++) {
        const uint32_t yy = static_cast<uint32_t>(fy ? 255 - y : y);
        walk<8>(y, 0, 255, fx, 255, 0xFF, [=](uint32_t xp) {
            const uint32_t k = xp >> 3, r = (z80(attr + 2 * k) + yy) & 255;
            return boardd_tile_run(boardd_region[3], z80(map + 32 * (r >> 3) + k), r & 7, false,
                                   4 * (z80(attr + 2 * k + 1) & 7), BOARDD_SKIP_VALUE, 0);
        });
    }
    for (int32_t e = 7; e >= 0; e--) {
        const uint32_t s = attr + 0x40 + 4 * static_cast<uint32_t>(e), b1 = z80(s + 1);
        const uint32_t y0 = z80(s) - (e < 3 ? 1 : 0), x0 = (z80(s + 3) + 1) & 255;
        const int32_t y = static_cast<int32_t>(fy ? y0 & 255 : (240 - y0) & 255);
        const int32_t x = static_cast<int32_t>(fx ? (240 - x0) & 255 : x0);
        boardd_draw_sprite_sized(b1 & 63, boardd_region[6], 16, x, y, 4 * (z80(s + 2) & 7), ((b1 & 0x40) != 0) != fx,
                                 ((b1 & 0x80) != 0) != fy, 0, fx ? 0 : 16, fx ? 239 : 255);
    }
    if (v == 0) draw_type21_bullets();
}

}  // namespace

uint32_t boardd_type21_star_phase(uint32_t f) {
    // A phase lasts about 50.5 frames: f = 50 gives 0 and f = 51 gives 1. The 64-bit product
    // matters from about 3.9 million frames on, where 32 bits would overflow.
    return static_cast<uint32_t>((static_cast<uint64_t>(f) * 1089 / 55000) % 4);
}

void boardd_draw_type20_layer(int32_t layer, int32_t fast) {
    const bool saved = boardd_scalar_render;
    // The path flag is global, so it is forced for this one call and put back at the end. A return
    // added in between would leave the wrong path selected for later drawing.
    boardd_scalar_render = !fast;
    const bool flip = latch_a(1) != 0;
    for (int32_t y = boardd_row_first(16); y <= boardd_row_last(239); y++) {
        const uint32_t yp = static_cast<uint32_t>(flip ? 255 - y : y);
        if (layer == 0) {
            // A bank is 256 codes followed by 256 attributes, hence 512 bytes; latch value 3
            // starts at 1536.
            const uint32_t bank = 512 * (latch_a(0) & 15);
            walk<16>(y, 0, 255, flip, 255, 0xFF, [=](uint32_t xp) {
                const uint32_t at = bank + 16 * (yp >> 4) + (xp >> 4);
                const uint32_t a = boardd_region[9].at(at + 256), code = boardd_region[9].at(at) + ((a & 0x10) ? 256 : 0);
                const uint32_t row = (yp & 15) ^ ((a & 0x80) ? 15 : 0);
                return boardd_tile16_run(boardd_region[4], code, row, (a & 0x40) != 0, 8 * (a & 15), BOARDD_OPAQUE);
            });
        } else {
            walk<8>(y, 0, 255, flip, 255, 0xFF, [=](uint32_t xp) {
                const uint32_t o = 32 * (yp >> 3) + (xp >> 3), a = z80(0xD400 + o);
                const uint32_t row = (yp & 7) ^ ((a & 0x80) ? 7 : 0);
                return boardd_tile_run(boardd_region[3], z80(0xD000 + o) + 256 * ((a >> 4) & 3), row, (a & 0x40) != 0,
                                       8 * (a & 15), BOARDD_SKIP_VALUE, 0);
            });
        }
    }
    boardd_scalar_render = saved;
}

// A type outside 17-21 leaves the frame as it was. The choice between row and per-pixel path is
// whatever boardd_scalar_render holds on entry.
void boardd_render_t17_21(int32_t type) {
    switch (type) {
    case 17: draw_type17(); break;
    case 18: draw_type18(); break;
    case 19: draw_type19(); break;
    case 20: draw_type20(); break;
    case 21: draw_type21(); break;
    default: break;
    }
}
