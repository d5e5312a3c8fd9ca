// The drawing kit every dedicated-board renderer shares: runs of graphics pixels
// written into the native frame (boardd_frame) inside the visible window, tile layers
// walked a row at a time, element rows of the packet's graphics regions, and sprites
// of 16 x 16 or 32 x 32 pixels.
//
// What it models: a run is up to one graphics row of one tile or sprite (its source
// bytes, direction, colour base and transparency). The fast path clips a run once and
// copies it with vid_copy_char_row; the per-pixel path (boardd_scalar_render) fetches
// every pixel on its own and tests it against the window: tile layers ask their
// tile_at for each pixel, sprites test each pixel. Both give the same frame. Graphics
// come from packet regions through bounds-checked element views: a code selects
// element code mod (region size / element size); a region smaller than one element
// draws zeros.
//
// Public calls: boardd_emit, boardd_layer_row, boardd_tile_run, boardd_element_row,
// boardd_tile_row, boardd_sprite_row, boardd_draw_sprite16(_scalar),
// boardd_draw_sprite_sized, boardd_fill_window, boardd_row_first/last,
// boardd_put_pixel.
#pragma once

#include <cstdint>

#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/video.h"

// How a run's pixels are kept: every pixel, all but one value, or the pen-table test.
enum BoarddRunMode : int32_t { BOARDD_OPAQUE = 0, BOARDD_SKIP_VALUE = 1, BOARDD_PEN_TABLE = 2 };

struct BoarddRun {
    const uint8_t* src;     // the first pixel's byte (null: nothing drawn)
    int32_t step;           // +1 or -1 through the source
    uint32_t base;          // colour base
    int32_t mode;           // BoarddRunMode
    uint32_t transparent;   // BOARDD_SKIP_VALUE: the byte not drawn
};

// The per-pixel path of the renderers (set by each renderer before it draws).
extern bool boardd_scalar_render;

// Writes count pixels of a run at native (x, y), clipped to the window and to the
// column range [column_min, column_max].
void boardd_emit(int32_t x, int32_t y, const BoarddRun& r, int32_t count, int32_t column_min, int32_t column_max);

// Writes one native pixel inside the window.
inline void boardd_put_pixel(int32_t x, int32_t y, uint32_t pen) {
    const BoarddWindow& w = boardd_window;
    if (x < w.x0 || x > w.x1 || y < w.y0 || y > w.y1) return;
    boardd_frame[(y - w.y0) * BOARDD_FRAME_WIDTH + x - w.x0] = static_cast<uint16_t>(pen & 0x3FF);
}
inline uint16_t* boardd_frame_at(int32_t x, int32_t y) {
    return boardd_frame + (y - boardd_window.y0) * BOARDD_FRAME_WIDTH + x - boardd_window.x0;
}

// One row y of a tile layer over native columns xmin..xmax, where the layer column is
// x' = (xp0 + dir x (x - xmin)) AND mask. tile_at(x') gives the run of the tile that
// holds x' with its source at the tile's pixel 0 of the wanted row (step -1 from its
// last pixel for a mirrored tile), or a null source for a tile not drawn. Tiles are W
// pixels wide (8 or 16). The fast path asks once per tile, the per-pixel path once
// per pixel; on_run(x, n) follows each answer with the native columns it covered.
template <int32_t W, class TileAt, class OnRun>
void boardd_layer_row_with(int32_t y, int32_t xmin, int32_t xmax, uint32_t xp0, int32_t dir, uint32_t mask,
                           TileAt tile_at, OnRun on_run) {
    int32_t x = xmin;
    while (x <= xmax) {
        const uint32_t xp = (xp0 + static_cast<uint32_t>(dir * (x - xmin))) & mask;
        const int32_t j = static_cast<int32_t>(xp & (W - 1));
        int32_t n = boardd_scalar_render ? 1 : dir > 0 ? W - j : j + 1;
        if (n > xmax - x + 1) n = xmax - x + 1;
        BoarddRun t = tile_at(xp);
        if (t.src) {
            t.src += t.step * j;
            t.step *= dir;
            boardd_emit(x, y, t, n, 0, 1023);
        }
        on_run(x, n);
        x += n;
    }
}
template <int32_t W, class TileAt>
void boardd_layer_row(int32_t y, int32_t xmin, int32_t xmax, uint32_t xp0, int32_t dir, uint32_t mask, TileAt tile_at) {
    boardd_layer_row_with<W>(y, xmin, xmax, xp0, dir, mask, tile_at, [](int32_t, int32_t) {});
}

// The visible native rows of [first, last].
inline int32_t boardd_row_first(int32_t first) { return first > boardd_window.y0 ? first : boardd_window.y0; }
inline int32_t boardd_row_last(int32_t last) { return last < boardd_window.y1 ? last : boardd_window.y1; }

// Every window pixel becomes pen.
void boardd_fill_window(uint16_t pen);

// Row `row` of element `code` of a region with elements of element_bytes, row_bytes
// per row (zeros when the region holds no whole element).
const uint8_t* boardd_element_row(const BoarddRegion& region, uint32_t code, uint32_t row, uint32_t element_bytes,
                                  uint32_t row_bytes);
// The 8 pixels of row `row` of 8 x 8 tile `code`, and the 16 pixels of row `row` of
// 16 x 16 element `code`.
const uint8_t* boardd_tile_row(const BoarddRegion& region, uint32_t code, uint32_t row);
const uint8_t* boardd_sprite_row(const BoarddRegion& region, uint32_t code, uint32_t row);

// The run of one 8 x 8 tile row (mirrored when flip_x).
BoarddRun boardd_tile_run(const BoarddRegion& region, uint32_t code, uint32_t row, bool flip_x, uint32_t base,
                          int32_t mode, uint32_t transparent = 0);
// The run of one 16 x 16 tile row (mirrored when flip_x).
BoarddRun boardd_tile16_run(const BoarddRegion& region, uint32_t code, uint32_t row, bool flip_x, uint32_t base,
                            int32_t mode, uint32_t transparent = 0);

// Draws a size x size sprite (16 or 32) with its top-left at (x, y), clipped to the
// window and to [column_min, column_max]. transparent 16: draw where the pen's lookup
// value has a non-zero low nibble; any other value: skip source bytes equal to it.
// The per-pixel path is taken when boardd_scalar_render is set.
void boardd_draw_sprite_sized(uint32_t code, const BoarddRegion& region, uint32_t size, int32_t x, int32_t y,
                              uint32_t base, bool flip_x, bool flip_y, uint32_t transparent, int32_t column_min,
                              int32_t column_max);
// The 16 x 16 drawer on a fixed path: row runs, or pixel by pixel.
void boardd_draw_sprite16(uint32_t code, const BoarddRegion& region, int32_t x, int32_t y, uint32_t base, bool flip_x,
                          bool flip_y, uint32_t transparent, int32_t column_min, int32_t column_max);
void boardd_draw_sprite16_scalar(uint32_t code, const BoarddRegion& region, int32_t x, int32_t y, uint32_t base,
                                 bool flip_x, bool flip_y, uint32_t transparent, int32_t column_min, int32_t column_max);
