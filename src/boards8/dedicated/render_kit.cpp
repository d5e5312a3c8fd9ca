/*
 * Turns rows of packet graphics into clipped pixels of the native frame. A row lookup wraps the
 * code to an element and returns a pointer to one row of bytes; the run builders add direction,
 * colour base and transparency to it, and boardd_emit clips the run and writes it. Sprites repeat
 * that path for each of their rows. The window must be set before drawing, since it decides both
 * the clipping and where native coordinates land in the frame.
 */
#include "boards8/dedicated/render_kit.h"

#include <algorithm>

#include "video/vid_rows.h"

bool boardd_scalar_render = false;

namespace {

// Long enough for a row of a 32-pixel sprite, so a mirrored run that starts at byte 31 and steps
// back stays inside it.
const uint8_t zero_row[32] = {};

// Element code modulo the region's element count (a mask for the usual power of two).
inline uint32_t element(uint32_t code, uint32_t count) {
    // With 256 elements code 300 gives 300 & 255 = 44; with 96 it gives 300 % 96 = 12. A count of
    // 0 would pass the mask test and return the code unwrapped, so the caller rules it out first.
    return (count & (count - 1)) == 0 ? code & (count - 1) : code % count;
}

}  // namespace

void boardd_emit(int32_t x, int32_t y, const BoarddRun& r, int32_t count, int32_t column_min, int32_t column_max) {
    const BoarddWindow& w = boardd_window;
    if (y < w.y0 || y > w.y1) return;
    const int32_t lo = column_min > w.x0 ? column_min : w.x0, hi = column_max < w.x1 ? column_max : w.x1;
    // Biased by the window's left edge so that row[px] takes a native column directly.
    uint16_t* row = boardd_frame + (y - w.y0) * BOARDD_FRAME_WIDTH - w.x0;
    if (boardd_scalar_render) {
        for (int32_t i = 0; i < count; i++) {
            const int32_t px = x + i;
            if (px < lo || px > hi) continue;
            // The skip test compares the raw source byte, while the table test looks up the pen
            // after the base is added and wrapped to 10 bits.
            const uint32_t p = r.src[i * r.step], pen = (p + r.base) & 0x3FF;
            const bool draw = r.mode == BOARDD_PEN_TABLE ? (boardd_pen_lookup[pen] & 15) != 0
                                                         : r.mode == BOARDD_OPAQUE || p != r.transparent;
            if (draw) row[px] = static_cast<uint16_t>(pen);
        }
        return;
    }
    // For x = -3, lo = 0 and count = 8, skip is 3 and five pixels remain from column 0. The source
    // moves by skip * step, so a mirrored run drops its own leading pixels too.
    int32_t first = x, skip = 0, n = count;
    if (first < lo) {
        skip = lo - first;
        first = lo;
        n -= skip;
    }
    if (first + n - 1 > hi) n = hi - first + 1;
    // A run wholly left or right of the range ends here with n zero or negative.
    if (n <= 0) return;
    vid_copy_char_row(row + first, r.src + skip * r.step, n, r.step, r.base, r.transparent, boardd_pen_lookup, r.mode);
}

void boardd_fill_window(uint16_t pen) {
    const int32_t w = boardd_window.x1 - boardd_window.x0 + 1, h = boardd_window.y1 - boardd_window.y0 + 1;
    for (int32_t r = 0; r < h; r++) std::fill_n(boardd_frame + r * BOARDD_FRAME_WIDTH, w, pen);
}

const uint8_t* boardd_element_row(const BoarddRegion& region, uint32_t code, uint32_t row, uint32_t element_bytes,
                                  uint32_t row_bytes) {
    // Counts whole elements only: 1000 bytes of 64-byte tiles give 15, so code 15 wraps to tile 0.
    // The row is not checked here and must lie within the element.
    const uint32_t count = region.size / element_bytes;
    if (count == 0) return zero_row;
    return region.data + element(code, count) * element_bytes + row * row_bytes;
}

const uint8_t* boardd_tile_row(const BoarddRegion& region, uint32_t code, uint32_t row) {
    return boardd_element_row(region, code, row & 7, 64, 8);
}

const uint8_t* boardd_sprite_row(const BoarddRegion& region, uint32_t code, uint32_t row) {
    return boardd_element_row(region, code, row & 15, 256, 16);
}

BoarddRun boardd_tile_run(const BoarddRegion& region, uint32_t code, uint32_t row, bool flip_x, uint32_t base,
                          int32_t mode, uint32_t transparent) {
    const uint8_t* src = boardd_tile_row(region, code, row);
    return flip_x ? BoarddRun{src + 7, -1, base, mode, transparent} : BoarddRun{src, 1, base, mode, transparent};
}

BoarddRun boardd_tile16_run(const BoarddRegion& region, uint32_t code, uint32_t row, bool flip_x, uint32_t base,
                            int32_t mode, uint32_t transparent) {
    const uint8_t* src = boardd_sprite_row(region, code, row);
    return flip_x ? BoarddRun{src + 15, -1, base, mode, transparent} : BoarddRun{src, 1, base, mode, transparent};
}

void boardd_draw_sprite_sized(uint32_t code, const BoarddRegion& region, uint32_t size, int32_t x, int32_t y,
                              uint32_t base, bool fx, bool fy, uint32_t transparent, int32_t cmin, int32_t cmax) {
    const int32_t mode = transparent == 16 ? BOARDD_PEN_TABLE : BOARDD_SKIP_VALUE;
    const int32_t s = static_cast<int32_t>(size);
    const BoarddWindow& w = boardd_window;
    // Both ends are inclusive: a 16-pixel sprite at x = -15 still reaches column 0. Partial
    // overlap is left to boardd_emit.
    if (y > w.y1 || y + s - 1 < w.y0 || x > w.x1 || x > cmax || x + s - 1 < w.x0 || x + s - 1 < cmin) return;
    for (int32_t i = 0; i < s; i++) {
        const uint32_t row = static_cast<uint32_t>(fy ? s - 1 - i : i);
        const uint8_t* src = boardd_element_row(region, code, row, size * size, size);
        const BoarddRun r = fx ? BoarddRun{src + s - 1, -1, base, mode, transparent} : BoarddRun{src, 1, base, mode, transparent};
        boardd_emit(x, y + i, r, s, cmin, cmax);
    }
}

void boardd_draw_sprite16(uint32_t code, const BoarddRegion& region, int32_t x, int32_t y, uint32_t base, bool flip_x,
                          bool flip_y, uint32_t transparent, int32_t column_min, int32_t column_max) {
    // The flag is shared with the other drawing code, so the caller's setting is put back
    // afterwards.
    const bool saved = boardd_scalar_render;
    boardd_scalar_render = false;
    boardd_draw_sprite_sized(code, region, 16, x, y, base, flip_x, flip_y, transparent, column_min, column_max);
    boardd_scalar_render = saved;
}

void boardd_draw_sprite16_scalar(uint32_t code, const BoarddRegion& region, int32_t x, int32_t y, uint32_t base,
                                 bool flip_x, bool flip_y, uint32_t transparent, int32_t column_min, int32_t column_max) {
    const bool saved = boardd_scalar_render;
    boardd_scalar_render = true;
    boardd_draw_sprite_sized(code, region, 16, x, y, base, flip_x, flip_y, transparent, column_min, column_max);
    boardd_scalar_render = saved;
}
