// The EQ50 renderer: tile caches, playfield, sprites and text.
#include "boards8/dedicated/render_t32.h"

#include <cstring>

#include "boards8/dedicated/eq50.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/render_kit.h"

uint16_t boardd_type32_playfield_cache[256 * 256];
uint16_t boardd_type32_text_cache[256 * 256];

namespace {

constexpr uint16_t EMPTY = 0xFFFF;
constexpr int32_t FIRST_ROW = 24, LAST_ROW = 231;

// True when tile t must be drawn into its cache again (and its mark is cleared).
bool redraw(uint8_t& mark) {
    BoarddEq50State& e = boardd_eq50;
    // A tile is reused only when e.reference is non-zero and its mark is clear; with e.reference
    // at 0 each tile is drawn again whatever its mark says.
    if (e.reference && !mark) {
        e.tiles_reused++;
        return false;
    }
    mark = 0;
    e.tiles_drawn++;
    return true;
}

void playfield_tiles() {
    BoarddEq50State& e = boardd_eq50;
    for (uint32_t t = 0; t < 256; t++) {
        if (!redraw(e.dirty_c[t])) continue;
        const uint32_t a = e.ram_c[2 * t], code = e.ram_c[2 * t + 1] + 256 * (a & 1), base = 128 + 8 * (a >> 4);
        // Tiles lie 16 to a row in the 256-pixel-wide cache: t = 17 is row 1, column 1 and starts
        // at cell 4096 + 16 = 4112.
        uint16_t* cell = boardd_type32_playfield_cache + 16 * (t >> 4) * 256 + 16 * (t & 15);
        for (uint32_t v = 0; v < 16; v++) {
            const uint8_t* src = boardd_sprite_row(boardd_region[4], code, (a & 2) ? 15 - v : v);
            for (uint32_t u = 0; u < 16; u++) {
                const uint32_t p = src[(a & 4) ? 15 - u : u];
                cell[v * 256 + u] = p ? static_cast<uint16_t>(p + base) : EMPTY;
            }
        }
    }
}

void text_tiles() {
    BoarddEq50State& e = boardd_eq50;
    for (uint32_t t = 0; t < 1024; t++) {
        if (!redraw(e.dirty_b[t])) continue;
        const uint32_t code = e.ram_b[2 * t], colour = e.ram_b[2 * t + 1] & 31;
        // The text map runs down the columns, so the low five bits of t are the row: t = 1 starts
        // at cell 2048 and t = 33 at 2056.
        uint16_t* cell = boardd_type32_text_cache + 8 * (t & 31) * 256 + 8 * (t >> 5);
        for (uint32_t v = 0; v < 8; v++) {
            const uint8_t* src = boardd_tile_row(boardd_region[3], code, v);
            for (uint32_t u = 0; u < 8; u++) {
                const uint32_t p = src[u];
                // Colours 16-31 are opaque: pixel 0 then gives the pen 4 * colour and not an empty
                // cell.
                cell[v * 256 + u] = (p || colour >= 16) ? static_cast<uint16_t>(p + 4 * colour) : EMPTY;
            }
        }
    }
}

// Columns 0-255 clipped to the window (the cached tiles' pens are below 1024).
struct Span {
    // Both ends are inclusive, so a span with last below first draws nothing in the row loops.
    int32_t first, last;
};
Span window_columns() {
    const BoarddWindow& w = boardd_window;
    return {w.x0 > 0 ? w.x0 : 0, w.x1 < 255 ? w.x1 : 255};
}

void playfield(bool flip) {
    const BoarddEq50State& e = boardd_eq50;
    const uint32_t sx = e.scroll[0], sy = e.scroll[1];
    const uint16_t fill = static_cast<uint16_t>(e.control & 0x3FF);
    const Span span = window_columns();
    for (int32_t y = boardd_row_first(FIRST_ROW); y <= boardd_row_last(LAST_ROW); y++) {
        const uint16_t* row = boardd_type32_playfield_cache + ((flip ? sy + 255 - y : sy + y) & 255) * 256;
        uint16_t* out = boardd_frame_at(span.first, y);
        for (int32_t x = span.first; x <= span.last; x++) {
            // The sums are unsigned, so masking with 255 wraps them correctly even when x is
            // larger than the rest. Flipped with sx = 0, x = 0 reads column 9 and x = 10 wraps to
            // 255.
            const uint16_t cell = row[(flip ? sx + 9 - x : sx + x) & 255];
            out[x - span.first] = cell == EMPTY ? fill : cell;
        }
    }
}

void sprite(uint32_t n, bool flip) {
    const BoarddEq50State& e = boardd_eq50;
    const uint8_t* s = e.ram_d + 4 * n;
    const uint32_t f = s[2];
    if (f & 8) return;
    const uint32_t code = s[3] + 256 * (f & 1), c = 15 - (f >> 4);
    const int32_t x = flip ? 240 - s[0] : s[0], y = flip ? 240 - s[1] : s[1];
    // On an unflipped board a clear flip bit means reversed, because both sides of the comparison
    // are then false; the board flip turns that sense around.
    const bool reverse_x = flip == ((f & 4) != 0), reverse_y = flip == ((f & 2) != 0);
    for (int32_t r = 0; r < 14; r++) {
        const int32_t row = y + 1 + r;
        if (row < FIRST_ROW || row > LAST_ROW) continue;
        // The reversal counts from 13, so a sprite uses source rows 0-13 in either direction.
        const uint8_t* src = boardd_sprite_row(boardd_region[6], code, static_cast<uint32_t>(reverse_y ? 13 - r : r));
        for (int32_t u = 0; u < 16; u++) {
            const int32_t column = x - 4 + u;
            if (column < 0 || column > 255) continue;
            const uint32_t value = src[reverse_x ? 15 - u : u];
            // Transparency comes from the table in region 10, not from pixel value 0. With f =
            // 0x20, c is 13, and value 3 looks up 0x3EB and draws pen 363.
            if (boardd_region[10].at(0x380 + 8 * c + value) == 0) continue;
            boardd_put_pixel(column, row, 256 + 8 * c + value);
        }
    }
}

void text(bool flip) {
    const Span span = window_columns();
    for (int32_t y = boardd_row_first(FIRST_ROW); y <= boardd_row_last(LAST_ROW); y++) {
        const uint16_t* row = boardd_type32_text_cache + (flip ? 255 - y : y) * 256;
        uint16_t* out = boardd_frame_at(span.first, y);
        for (int32_t x = span.first; x <= span.last; x++) {
            const uint16_t cell = row[flip ? 255 - x : x];
            if (cell != EMPTY) out[x - span.first] = cell;
        }
    }
}

}  // namespace

void boardd_render_type32() {
    const bool flip = boardd_eq50.flip != 0;
    // Both caches have to be up to date before playfield and text copy from them.
    playfield_tiles();
    text_tiles();
    playfield(flip);
    // Each pass counts down, so its lowest index is drawn last and covers the others, and a later
    // pass covers an earlier one. Entries 24-55 and 64-104 belong to no pass.
    for (int32_t n = 23; n >= 0; n--) sprite(static_cast<uint32_t>(n), flip);
    for (int32_t n = 63; n >= 56; n--) sprite(static_cast<uint32_t>(n), flip);
    for (int32_t n = 127; n >= 105; n--) sprite(static_cast<uint32_t>(n), flip);
    text(flip);
}

void boardd_render_t32_init() {
    // Every byte of EMPTY is 0xFF: memset stays fast in the unoptimised sanitizer build,
    // where every machine reset of the tests and fuzz targets clears these caches.
    static_assert(EMPTY == 0xFFFF);
    // This clears pixels only. The dirty marks in boardd_eq50 are not touched here, so a tile
    // comes back once redraw lets it through.
    std::memset(boardd_type32_playfield_cache, 0xFF, sizeof boardd_type32_playfield_cache);
    std::memset(boardd_type32_text_cache, 0xFF, sizeof boardd_type32_text_cache);
}
