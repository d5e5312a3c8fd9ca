// Renderers of the dedicated board types 22-27.
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <utility>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/djboy.h"
#include "boards8/dedicated/render_kit.h"
#include "boards8/dedicated/render_parts.h"
#include "boards8/dedicated/render_t17_27.h"
#include "boards8/dedicated/z80bus.h"

// The field starts out unbuilt; draw_type23_stars fills it on first use and every later frame
// reads the same list.
BoarddStarField boardd_type23_stars;
// One byte per pixel, 288 to a row, indexed by screen y. The tiles write 0 or 2, and a sprite
// pixel then sets bit 0. A sprite is drawn only where the byte is still 0, so neither over a
// priority tile nor over a sprite drawn earlier in the frame.
uint8_t boardd_type23_mask[256 * 288];
BoarddScaleTables boardd_type25_scale_tables;
BoarddDjboyVideo boardd_djboy_video;

using namespace boardd_render_parts;

namespace {

// Hands the current mode on to the public layer functions, which set boardd_scalar_render to !fast
// for their own run and restore it afterwards. A constant here would override the choice made in
// boardd_render_t17_27.
inline int32_t fast_flag() { return boardd_scalar_render ? 0 : 1; }

// --- type 22: ramp, column-scrolled tilemap, a 128 x 128 second background, 8 sprites ---
void draw_type22() {
    for (int32_t y = boardd_row_first(16); y <= boardd_row_last(239); y++) {
        const int32_t lo = boardd_window.x0 > 0 ? boardd_window.x0 : 0, hi = boardd_window.x1 < 255 ? boardd_window.x1 : 255;
        uint16_t* row = boardd_frame_at(0, y);
        // Each pen covers two pixels and the ramp starts 4 steps in: x = 0 gives pen 260, x = 246
        // gives 383, and x = 248 wraps to 256.
        for (int32_t x = lo; x <= hi; x++) row[x] = static_cast<uint16_t>(256 + (((x >> 1) + 4) & 127));
    }
    const bool fx = latch_b(1) != 0, fy = latch_b(2) != 0;
    for (int32_t y = boardd_row_first(16); y <= boardd_row_last(239); y++) {
        const uint32_t yy = static_cast<uint32_t>(fy ? 255 - y : y);
        walk<8>(y, 0, 255, fx, 255, 0xFF, [=](uint32_t xp) {
            // Each 8-pixel column k has its own scroll byte at 0x9800 + k, so the map row is
            // worked out per tile and not once per line. Attribute bit 7 flips the tile vertically
            // and also takes the code from the other row of the pair (o ^ 32), so two stacked
            // tiles that both have it turn over as one 16-line block. The attribute itself still
            // comes from o.
            const uint32_t k = xp >> 3, r = (z80(0x9800 + k) + yy) & 255, o = 32 * (r >> 3) + k, a = z80(0x9C00 + o);
            const uint32_t code = z80(0x9000 + ((a & 0x80) ? o ^ 32 : o)) + ((a & 0x10) ? 512 : 0) + ((a & 0x20) ? 256 : 0);
            return boardd_tile_run(boardd_region[3], code, (r & 7) ^ ((a & 0x80) ? 7 : 0), (a & 0x40) != 0, 4 * (a & 15),
                                   BOARDD_SKIP_VALUE, 0);
        });
    }
    // Whichever is drawn last lies on top: the sprites when bit 0 is set, the background when it
    // is clear.
    if (z80(0x98DC) & 1) {
        boardd_draw_type22_background(fast_flag());
        boardd_draw_type22_sprites(fast_flag());
    } else {
        boardd_draw_type22_sprites(fast_flag());
        boardd_draw_type22_background(fast_flag());
    }
}

// --- type 23: split tilemap with priority, bullets, sprites under the priority mask, stars ---
int32_t type23_right() { return boardd_window.x1; }   // x1 = W - 1

void draw_type23_tiles() {
    const bool f = latch_b(3) != 0;
    const int32_t x1 = type23_right(), W = x1 + 1;
    // The fixed part: x >= 224 (unflipped) or x < W - 224 (flipped); the rest scrolls.
    const int32_t fixed_lo = f ? 0 : 224, fixed_hi = f ? W - 225 : x1;
    // With W = 288 and the flip on, the fixed part is x 0-63 and the scrolled part 64-287.
    const int32_t scroll_lo = f ? W - 224 : 0, scroll_hi = f ? x1 : 223;
    for (int32_t y = boardd_row_first(16); y <= boardd_row_last(239); y++) {
        const uint32_t yy = static_cast<uint32_t>(f ? 255 - y : y);
        uint8_t* mask = boardd_type23_mask + y * 288;
        uint8_t priority = 0;
        // Stores whatever priority the latest tile_at call left behind, so the row helper has to
        // call the two in turn for each run of pixels. Both lambdas capture priority by reference
        // for that reason.
        auto mark = [mask, &priority](int32_t x, int32_t n) { std::memset(mask + x, priority, static_cast<size_t>(n)); };
        for (int part = 0; part < 2; part++) {
            const bool scrolled = part == 1;
            const int32_t lo = scrolled ? scroll_lo : fixed_lo, hi = scrolled ? scroll_hi : fixed_hi;
            const int32_t xmin = lo > boardd_window.x0 ? lo : boardd_window.x0, xmax = hi < x1 ? hi : x1;
            if (xmin > xmax) continue;
            const uint32_t yp = scrolled ? (latch_a(1) + yy) & 255 : yy;
            const uint32_t base = scrolled ? 0x8400 : 0x8000;
            uint32_t xp0 = static_cast<uint32_t>(f ? x1 - xmin : xmin);
            if (scrolled) xp0 += latch_a(0);
            auto tile_at = [=, &priority](uint32_t xp) {
                // The fixed part wraps within 8 map columns: unflipped, x = 224 is column 28,
                // which becomes 4, and x = 256 starts again at column 0.
                const uint32_t column = scrolled ? xp >> 3 : (xp >> 3) & 7;
                const uint32_t o = 32 * (yp >> 3) + column, m = z80(base + o), a = z80(base + 0x800 + o);
                priority = (a & 0x20) ? 2 : 0;
                const uint32_t code = (m & 127) + ((a & 0x40) ? 128 : 0) + ((m & 0x80) ? 256 : 0);
                const bool flip = (a & 0x80) != 0;
                return boardd_tile_run(boardd_region[3], code, (yp & 7) ^ (flip ? 7 : 0), flip, 4 * (a & 63), BOARDD_OPAQUE);
            };
            boardd_layer_row_with<8>(y, xmin, xmax, xp0, f ? -1 : 1, scrolled ? 0xFF : 0x1FF, tile_at, mark);
        }
    }
}

void draw_type23_sprites() {
    const int32_t x1 = type23_right();
    // Variant 2 draws the entries at 0-30, other variants just those at 20-30. The loop compares
    // signed values so that j can pass 0 and stop at -2.
    const uint32_t last = boardd_hdr_u8(DPK_VARIANT) == 2 ? 0 : 20;
    for (int32_t j = 30; j >= static_cast<int32_t>(last); j -= 2) {
        const uint32_t b0 = z80(0x8000 + j), xb = z80(0x8001 + j), yb = z80(0x8800 + j), a = z80(0x8801 + j);
        const uint32_t code = ((b0 >> 2) & 31) + ((b0 & 1) ? 32 : 0) + ((b0 & 0x80) ? 64 : 0);
        const bool reversed = (b0 & 2) != 0;
        const int32_t x = static_cast<int32_t>(xb + ((a & 0x80) ? 256 : 0)), y = 241 - static_cast<int32_t>(yb);
        const uint32_t base = 4 * (a & 63);
        for (int32_t r = 0; r < 16; r++) {
            const int32_t py = y + r;
            if (py < 16 || py > 239) continue;
            const uint8_t* src = boardd_sprite_row(boardd_region[6], code, static_cast<uint32_t>(reversed ? 15 - r : r));
            uint8_t* mask = boardd_type23_mask + py * 288;
            for (int32_t i = 0; i < 16; i++) {
                const int32_t px = x + i;
                // x is built from unsigned bytes and cannot be negative, so the right edge is the
                // one column check the mask index needs.
                if (px > x1) break;
                const uint32_t pen = (src[reversed ? 15 - i : i] + base) & 0x3FF;
                // Transparency is judged on the looked-up colour, not on the raw pixel; a
                // transparent pixel leaves the mask alone too.
                if (!(boardd_pen_lookup[pen] & 15)) continue;
                if (mask[px] == 0) boardd_put_pixel(px, py, pen);
                // Bit 0 is set even where a priority tile hid the pixel. As j counts down, the
                // entry at the higher address claims a pixel first and those at lower addresses
                // stay behind it.
                mask[px] |= 1;
            }
        }
    }
}

// Steps a shift register once per pixel over 256 lines of 288 and records a star where its bits
// match. Stars are appended from f.count on, so count has to be 0 before the call;
// boardd_render_t17_27_init resets the field.
void build_type23_stars() {
    BoarddStarField& f = boardd_type23_stars;
    uint32_t q = 0;
    for (uint32_t y = 0; y < 256; y++) {
        for (uint32_t x = 0; x < 288; x++) {
            // A star needs bits 0-6 all set and bit 15 clear. Its colour is bits 7-12 inverted; 63
            // would invert to 0 and is dropped, which leaves 1-63.
            if ((q & 0x807F) == 0x7F && f.count < 1000) {
                const uint32_t c = (q >> 7) & 63;
                if (c != 63 && (((x >> 3) ^ y) & 1)) f.stars[f.count++] = {288 * y + x, static_cast<uint8_t>(c ^ 63)};
            }
            // The feedback is bit 4 against the inverse of bit 16, so the register can leave its
            // start value 0: it goes 1, 3, 7, 15, 31 and then 62, because bit 4 is set by then.
            q = (q << 1) | (((q >> 4) ^ ~(q >> 16)) & 1);
        }
    }
    f.built = 1;
}

void draw_type23_stars() {
    if (!boardd_type23_stars.built) build_type23_stars();
    const bool f = latch_b(3) != 0;
    const int32_t x1 = type23_right();
    for (uint32_t i = 0; i < boardd_type23_stars.count; i++) {
        const BoarddStar& s = boardd_type23_stars.stars[i];
        int32_t x = static_cast<int32_t>(s.position % 288), y = static_cast<int32_t>(s.position / 288);
        // Testing the row before the flip is enough because 255 - y maps 16-239 onto itself.
        // Flipped columns come from 255 - x, so stars at x 256-287 turn negative and are dropped
        // below.
        if (y < 16 || y > 239 || x > x1) continue;
        if (f) {
            x = 255 - x;
            y = 255 - y;
            if (x < 0) continue;
        }
        const BoarddWindow& w = boardd_window;
        if (x < w.x0 || x > w.x1 || y < w.y0 || y > w.y1) continue;
        uint16_t* p = boardd_frame_at(x, y);
        // A star shows only where the pixel's looked-up colour is 0, so it has to be drawn after
        // the other layers. The stored colours 1-63 give pens 261-323.
        if (boardd_pen_lookup[*p & 0x3FF] == 0) *p = static_cast<uint16_t>(260 + s.colour);
    }
}

// The order matters: the tiles write the mask that the sprites test, the first bullet pass lays
// its pens under the sprites, and the second looks for bullet pixels that a sprite has since
// covered.
void draw_type23() {
    draw_type23_tiles();
    boardd_draw_type23_bullets(0);
    draw_type23_sprites();
    boardd_draw_type23_bullets(1);
    if (latch_b(7)) draw_type23_stars();
}

// --- type 24 (ALPHA83): flipped tilemap, 8 sprites drawn twice ---
void draw_type24() {
    // The flip is on while this latch is 0, the opposite sense of types 22 and 23.
    const bool flip = latch_b(3) == 0;
    const uint32_t bank = 256 * latch_b(4);
    for (int32_t y = boardd_row_first(16); y <= boardd_row_last(239); y++) {
        const uint32_t yp = static_cast<uint32_t>(flip ? 255 - y : y);
        walk<8>(y, 0, 255, flip, 255, 0xFF, [=](uint32_t xp) {
            const uint32_t o = 32 * (yp >> 3) + (xp >> 3);
            return boardd_tile_run(boardd_region[3], 256 * latch_b(2) + z80(0x8000 + o), yp & 7, false,
                                   bank + 128 + 4 * (z80(0x8400 + o) & 31), BOARDD_OPAQUE);
        });
    }
    for (int32_t k = 14; k >= 0; k -= 2) {
        const uint32_t f = z80(0x8FF0 + k), c = z80(0x8FF1 + k);
        const int32_t y = 255 - static_cast<int32_t>(z80(0xA060 + k)), xb = static_cast<int32_t>(z80(0xA061 + k));
        // The two copies lie 256 pixels apart so that a sprite crossing the left edge comes back
        // on the right: xb = 5 draws at -11 and 245, showing 5 columns on the left and 11 on the
        // right.
        for (int32_t x : {xb - 16, xb + 240})
            boardd_draw_sprite_sized(64 * latch_b(2) + (f >> 2), boardd_region[6], 16, x, y, bank + 4 * (c & 31),
                                     !(f & 1), !(f & 2), 16, 0, 255);
    }
}

// --- type 25 (FLOWER): two 16 x 16 layers, zoomed sprites, a text layer, a half turn ---
void build_type25_scale_tables() {
    // For each zoom z the tables say which of 16 source pixels each of the n = 2z + 2 output
    // pixels takes, stepping in 16.16 fixed point. z = 7 gives 0-15 unchanged; z = 2 gives n = 6
    // and the pixels 0, 2, 5, 7, 10, 13. reverse holds the same list backwards for flipped tiles.
    BoarddScaleTables& t = boardd_type25_scale_tables;
    for (uint32_t z = 0; z < 8; z++) {
        const uint32_t n = 2 * z + 2, step = (1u << 20) / n;
        for (uint32_t i = 0; i < n; i++) {
            t.forward[z][i] = static_cast<uint8_t>((i * step) >> 16);
            t.reverse[z][i] = static_cast<uint8_t>(((n - 1 - i) * step) >> 16);
        }
    }
    t.built = 1;
}

void draw_type25_sprites() {
    if (!boardd_type25_scale_tables.built) build_type25_scale_tables();
    const BoarddScaleTables& t = boardd_type25_scale_tables;
    const bool turned = latch_b(1) != 0;
    for (uint32_t e = 0xDFF8; e >= 0xDE08; e -= 8) {
        const uint32_t b1 = z80(e + 1), b2 = z80(e + 2), b3 = z80(e + 3), colour = z80(e + 6) & 0xF0;
        const uint32_t code = (b1 & 63) + ((b2 & 1) ? 64 : 0) + ((b2 & 8) ? 128 : 0);
        const bool fx = (b1 & 0x40) != 0, fy = (b1 & 0x80) != 0;
        const int32_t zx = static_cast<int32_t>(b3 & 7), zy = static_cast<int32_t>((b3 >> 4) & 7);
        const int32_t tw = (b3 & 8) ? 2 : 1, th = (b3 & 0x80) ? 2 : 1, w = 2 * zx + 2, hg = 2 * zy + 2;
        const int32_t word = static_cast<int32_t>(z80(e + 4) | z80(e + 5) << 8);
        // The turned position allows for turn_type25 moving the whole frame later. A full-size
        // single tile at 311 - word ends at 326 - word, and 287 minus that is word - 39, the
        // unturned position.
        int32_t x = turned ? 311 - 16 * (tw - 1) - word : word - 39;
        // Centres the shrunken sprite in its full-size box: each tile loses 14 - 2 * zx pixels,
        // and half of the total is added. With zx = 3 a single tile is 8 wide and moves by 4, a
        // double one is 16 wide and moves by 8.
        x += tw == 1 ? (14 - 2 * zx) >> 1 : 14 - 2 * zx;
        int32_t y = (turned ? 239 : 241) - static_cast<int32_t>(z80(e)) - (th == 2 ? 16 : 0);
        y += th == 1 ? (14 - 2 * zy) >> 1 : 14 - 2 * zy;
        for (int32_t j = 0; j < th; j++) {
            for (int32_t i = 0; i < tw; i++) {
                const int32_t tx = x + i * w, ty = y + j * hg;
                // Skips a tile that lies wholly outside x 0-287 or rows 16-239; -(2 * zx + 1) is
                // the last position at which one column still shows.
                if (tx > 287 || tx < -(2 * zx + 1) || ty > 239 || ty < 15 - 2 * zy) continue;
                // Tiles of a large sprite are one code apart downwards and 8 apart to the right. A
                // flip swaps the order of the tiles here and the pixels within each through the
                // reverse table.
                const uint32_t element = code + static_cast<uint32_t>(fy ? th - 1 - j : j) + 8 * static_cast<uint32_t>(fx ? tw - 1 - i : i);
                for (int32_t v = 0; v < hg; v++) {
                    const uint8_t* src =
                        boardd_sprite_row(boardd_region[6], element, fy ? t.reverse[zy][v] : t.forward[zy][v]);
                    for (int32_t u = 0; u < w; u++) {
                        const uint32_t p = src[fx ? t.reverse[zx][u] : t.forward[zx][u]];
                        if (p != 15) boardd_put_pixel(tx + u, ty + v, colour + p);
                    }
                }
            }
        }
    }
}

void draw_type25_text() {
    for (int32_t y = boardd_row_first(16); y <= boardd_row_last(239); y++) {
        const uint32_t r = (static_cast<uint32_t>(y - 16) >> 3) + 2;
        walk<8>(y, 0, 287, false, 0, 0x1FF, [=](uint32_t xp) {
            const int32_t s = static_cast<int32_t>(xp >> 3) - 2;
            const uint32_t c = static_cast<uint32_t>(s) & 31;
            // The middle 32 columns read the map by rows, with r from 2 to 29. The two columns at
            // either side (s = -2, -1, 32, 33) have bit 5 set and read it with row and column
            // swapped: s = -2 gives c = 30 and o = 960 + r, s = 32 gives o = r. They use the map
            // rows 30, 31, 0 and 1, which the middle does not show.
            const uint32_t o = (s & 32) ? 32 * c + r : c + 32 * r;
            return boardd_tile_run(boardd_region[3], z80(0xE000 + o), static_cast<uint32_t>(y) & 7, false,
                                   z80(0xE400 + o) & 0xFC, BOARDD_SKIP_VALUE, 3);
        });
    }
}

void turn_type25() {
    // Half the rows are enough, since each swap settles two pixels; going through all 224 would
    // swap them back.
    for (int32_t i = 0; i < 112; i++) {
        uint16_t* a = boardd_frame + i * BOARDD_FRAME_WIDTH;
        uint16_t* b = boardd_frame + (223 - i) * BOARDD_FRAME_WIDTH;
        for (int32_t j = 0; j < 288; j++) std::swap(a[j], b[287 - j]);
    }
}

void draw_type25() {
    boardd_draw_type25_layer(z80(0xFA00), 0xF800, 0, fast_flag());
    boardd_draw_type25_layer(z80(0xF200), 0xF000, 1, fast_flag());
    draw_type25_sprites();
    draw_type25_text();
    // The turn works on the finished frame, so anything drawn after it would stay unturned.
    if (latch_b(1)) turn_type25();
}

// --- type 26 (WITCH): two layers around 64 sprites made of four tiles ---
void draw_type26() {
    // Layer 1 is the opaque base. Layer 0 is split by attribute bit 4: tiles with it set are drawn
    // before the sprites, those with it clear after them and so in front.
    boardd_draw_type26_layer(0, 1, fast_flag());
    boardd_draw_type26_layer(1, 0, fast_flag());
    for (uint32_t n = 0; n < 64; n++) {
        const uint32_t e = 0xD000 + 32 * n, code = z80(e), xb = z80(e + 1), f = z80(e + 3);
        if (xb == 248) continue;
        const uint32_t bank = z80(0xD800 + 32 * n) & 7;
        const bool fx = (f & 0x10) != 0, fy = (f & 0x20) != 0;
        const uint32_t base = 256 + 16 * (f & 15);
        for (uint32_t q = 0; q < 4; q++) {
            // A flip moves the quarters as well as their pixels: with fx set, quarter 0 goes to
            // the right half and its rows are read backwards from src + 7.
            const int32_t qx = static_cast<int32_t>(xb + 8 * ((q & 1) ^ (fx ? 1 : 0)));
            const int32_t qy = static_cast<int32_t>(z80(e + 2) + 8 * ((q >> 1) ^ (fy ? 1 : 0)));
            for (int32_t r = 0; r < 8; r++) {
                const uint8_t* src = boardd_tile_row(boardd_region[4], 1024 * bank + 4 * code + q, static_cast<uint32_t>(fy ? 7 - r : r));
                const BoarddRun run = fx ? BoarddRun{src + 7, -1, base, BOARDD_SKIP_VALUE, 0} : BoarddRun{src, 1, base, BOARDD_SKIP_VALUE, 0};
                boardd_emit(qx, qy + r, run, 8, 8, 247);
            }
        }
    }
    boardd_draw_type26_layer(0, 0, fast_flag());
}

// --- type 27 (DJBOY): 16 x 16 background from the column-ordered tile RAM, sprite layer ---
void draw_type27() {
    const BoarddDjboyVideo& v = boardd_djboy_video;
    // The scroll moves over a map of 64 x 32 tiles, 1024 x 512 pixels. With the registers at 0, x
    // = 0 reads map pixel 111, which is column 6, pixel 15.
    const uint32_t xoff = 256 * ((v.r0 >> 6) & 3) + v.r8 + 111, yoff = v.r6 + ((v.r0 & 0x20) ? 256 : 0);
    const int32_t xmin = boardd_window.x0 > 0 ? boardd_window.x0 : 0, xmax = boardd_window.x1 < 255 ? boardd_window.x1 : 255;
    for (int32_t y = boardd_row_first(16); y <= boardd_row_last(239); y++) {
        const uint32_t yp = static_cast<uint32_t>(y) + yoff;
        boardd_layer_row<16>(y, xmin, xmax, static_cast<uint32_t>(xmin) + xoff, 1, 0x3FF, [=](uint32_t xp) {
            const uint32_t entry = 64 * ((yp >> 4) & 31) + ((xp >> 4) & 63);
            const uint32_t a = boardd_t27_vram[0x800 + entry];
            // Attribute bit 7 adds 4096 to the code and also stays in a & 0xF0, so choosing the
            // upper tiles moves the pens by 128 as well.
            const uint32_t code = boardd_t27_vram[entry] + 256 * (a & 15) + ((a & 0x80) ? 4096 : 0);
            return boardd_tile16_run(boardd_region[3], code, yp & 15, false, a & 0xF0, BOARDD_OPAQUE);
        });
    }
    boardd_djboy_overlay_sprites(boardd_row_first(16), boardd_row_last(239));
}

}  // namespace

void boardd_draw_type22_background(int32_t fast) {
    const bool saved = boardd_scalar_render;
    // The other renderers share this flag, so the saved value has to go back before returning.
    boardd_scalar_render = !fast;
    const uint32_t g = z80(0x98DD), v = z80(0x98DE), h = z80(0x98DF);
    const uint32_t ys = (g & 0x20) ? 128 - v : v;
    const bool row_flip = ((g & 0x20) != 0) != (latch_b(2) != 0);
    const bool mirrored = (g & 0x10) != 0;
    for (int32_t y = boardd_row_first(16); y <= boardd_row_last(239); y++) {
        const uint32_t yp = (ys + static_cast<uint32_t>(row_flip ? 255 - y : y)) & 255;
        // The picture fills only positions 128-255 of a 256 x 256 space in both directions, so it
        // shows once and does not repeat. The null run below does the same for the columns.
        if (!(yp & 0x80)) continue;
        const int32_t xmin = boardd_window.x0 > 0 ? boardd_window.x0 : 0, xmax = boardd_window.x1 < 255 ? boardd_window.x1 : 255;
        // Both start values put the picture on the same columns: with h = 0 it covers x = 136-255
        // and goes on at 0-7, read upwards from 128 in one case and downwards from 255 in the
        // other.
        const uint32_t xp0 = mirrored ? 135 - h - static_cast<uint32_t>(xmin) : h - 8 + static_cast<uint32_t>(xmin);
        boardd_layer_row<8>(y, xmin, xmax, xp0, mirrored ? -1 : 1, 0xFF, [=](uint32_t xp) {
            if (!(xp & 0x80)) return BoarddRun{nullptr, 1, 0, BOARDD_OPAQUE, 0};
            const uint32_t code = z80(0x8800 + 16 * ((yp >> 3) & 15) + ((xp >> 3) & 15)) + ((g & 8) ? 256 : 0);
            return boardd_tile_run(boardd_region[4], code, yp & 7, false, 64 + 4 * (g & 7), BOARDD_SKIP_VALUE, 0);
        });
    }
    boardd_scalar_render = saved;
}

void boardd_draw_type22_sprites(int32_t fast) {
    const bool saved = boardd_scalar_render;
    boardd_scalar_render = !fast;
    const bool fx = latch_b(1) != 0, fy = latch_b(2) != 0;
    for (int32_t n = 7; n >= 0; n--) {
        const uint32_t e = 0x9880 + 4 * static_cast<uint32_t>(n), f = z80(e), a = z80(e + 1);
        const uint32_t code = (f & 63) + ((a & 0x10) ? 128 : 0) + ((a & 0x20) ? 64 : 0);
        const int32_t yb = static_cast<int32_t>(z80(e + 2)), xb = static_cast<int32_t>(z80(e + 3));
        // The sprite's own flip bits are combined with the board's, so two flips cancel. 240 - xb
        // mirrors a 16-pixel sprite within 256 columns: xb = 0 becomes 240.
        boardd_draw_sprite_sized(code, boardd_region[6], 16, fx ? 240 - xb : xb, fy ? yb : 240 - yb, 4 * (a & 15),
                                 ((f & 0x40) != 0) != fx, ((f & 0x80) != 0) != fy, 0, 0, 255);
    }
    boardd_scalar_render = saved;
}

// Pass 0 writes the bullets with pens from 256 up. Pass 1 visits the same pixels after the
// sprites: a pen below 256 there means that a sprite covered the bullet, and adding 512 gives the
// overlap its own pen, for example 37 becomes 549.
void boardd_draw_type23_bullets(int32_t pass) {
    const int32_t x1 = type23_right();
    const uint32_t first = boardd_hdr_u8(DPK_VARIANT) == 2 ? 0 : 20;
    for (uint32_t j = first; j <= 31; j++) {
        // The attribute bytes repeat after 16 entries: j = 20 reads 0xA004 along with 0x8034 and
        // 0x8834.
        const uint32_t a = z80(0xA000 + (j & 15)), xb = z80(0x8020 + j), yb = z80(0x8820 + j);
        const int32_t x = static_cast<int32_t>((a & 8) ? xb : xb + 256), y = 252 - static_cast<int32_t>(yb);
        const uint32_t shape = 7 - (a & 7);
        for (int32_t r = 0; r < 4; r++) {
            const int32_t py = y + r;
            if (py < 16 || py > 239) continue;
            for (int32_t i = 0; i < 4; i++) {
                const int32_t px = x + i;
                // A shape takes 64 bytes in rows of 8, of which the top left 4 x 4 are used; a & 7
                // = 0 selects shape 7, at byte 448. The value 3 is transparent.
                const uint32_t value = boardd_region[4].at(64 * shape + 8 * static_cast<uint32_t>(r) + static_cast<uint32_t>(i));
                const BoarddWindow& w = boardd_window;
                if (value == 3 || px > x1 || px < w.x0 || px > w.x1 || py < w.y0 || py > w.y1) continue;
                uint16_t* p = boardd_frame_at(px, py);
                if (pass == 0) *p = static_cast<uint16_t>(256 + value);
                else if (*p < 256) *p = static_cast<uint16_t>(*p + 512);
            }
        }
    }
}

void boardd_draw_type25_layer(uint32_t scroll, uint32_t map_base, int32_t transparent, int32_t fast) {
    const bool saved = boardd_scalar_render;
    boardd_scalar_render = !fast;
    for (int32_t y = boardd_row_first(16); y <= boardd_row_last(239); y++) {
        const uint32_t sy = scroll + static_cast<uint32_t>(y);
        walk<16>(y, 0, 287, false, 0, 0x1FF, [=](uint32_t xp) {
            // The map is 16 tiles wide but the line has 18, so two columns repeat: x = 0 shows map
            // column 15, x = 16 column 0, and x = 272 column 0 again.
            const uint32_t offset = 16 * ((sy >> 4) & 15) + (((xp - 16) >> 4) & 15);
            const uint32_t attr = z80(map_base + 256 + offset);
            return boardd_tile16_run(boardd_region[4], z80(map_base + offset), sy & 15, false, attr & 0xF0,
                                     transparent ? BOARDD_SKIP_VALUE : BOARDD_OPAQUE, 15);
        });
    }
    boardd_scalar_render = saved;
}

void boardd_draw_type26_layer(int32_t priority, int32_t layer, int32_t fast) {
    const bool saved = boardd_scalar_render;
    boardd_scalar_render = !fast;
    const uint32_t sx = boardd_t26.scroll_x, sy = boardd_t26.scroll_y;
    for (int32_t y = boardd_row_first(32); y <= boardd_row_last(223); y++) {
        if (layer == 1) {
            const uint32_t yp = (static_cast<uint32_t>(y) + sy + 8) & 255;
            const int32_t xmin = boardd_window.x0 > 8 ? boardd_window.x0 : 8;
            const int32_t xmax = boardd_window.x1 < 247 ? boardd_window.x1 : 247;
            // The limits do not depend on y, so an empty span ends the whole loop. A return here
            // would skip restoring boardd_scalar_render.
            if (xmin > xmax) break;
            boardd_layer_row<8>(y, xmin, xmax, static_cast<uint32_t>(xmin) + sx - 7, 1, 0xFF, [=](uint32_t xp) {
                const uint32_t o = 32 * (yp >> 3) + (xp >> 3), a = z80(0xCC00 + o);
                return boardd_tile_run(boardd_region[3], z80(0xC800 + o) + 256 * (a >> 4), yp & 7, false,
                                       512 + 16 * (a & 15), BOARDD_OPAQUE);
            });
        } else {
            const uint32_t yp = static_cast<uint32_t>(y);
            walk<8>(y, 8, 247, false, 0, 0xFF, [=](uint32_t xp) {
                const uint32_t o = 32 * (yp >> 3) + (xp >> 3), a = z80(0xC400 + o);
                // Tiles of the other priority give a null run, so the two layer 0 calls in
                // draw_type26 draw each tile in just one of them.
                if (static_cast<int32_t>((a >> 4) & 1) != priority) return BoarddRun{nullptr, 1, 0, BOARDD_OPAQUE, 0};
                return boardd_tile_run(boardd_region[4], z80(0xC000 + o) + 256 * (a & 7), yp & 7, false,
                                       256 + 16 * (a & 15), BOARDD_SKIP_VALUE, 0);
            });
        }
    }
    boardd_scalar_render = saved;
}

void boardd_render_t22_27(int32_t type) {
    switch (type) {
    case 22: draw_type22(); break;
    case 23: draw_type23(); break;
    case 24: draw_type24(); break;
    case 25: draw_type25(); break;
    case 26: draw_type26(); break;
    case 27: draw_type27(); break;
    default: break;
    }
}

void boardd_render_t17_27(int32_t type) {
    // This has to come before any drawing, since fast_flag and the renderers take their path from
    // the flag.
    boardd_scalar_render = std::getenv("VLD_VIDEO_REFERENCE48") != nullptr;
    if (type <= 21) boardd_render_t17_21(type);
    else boardd_render_t22_27(type);
}

// Resetting the star fields and the scale tables also clears their built marks, so they are built
// again on next use. Without that, a second build would append to the old star list.
void boardd_render_t17_27_init() {
    boardd_type21_stars = BoarddStarField{};
    boardd_type23_stars = BoarddStarField{};
    std::memset(boardd_type23_mask, 0, sizeof boardd_type23_mask);
    boardd_type25_scale_tables = BoarddScaleTables{};
    std::memset(&boardd_djboy_video, 0, sizeof boardd_djboy_video);
}
