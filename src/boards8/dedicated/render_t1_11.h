// Tile and sprite renderers of the dedicated board types 1-11, and the two drawing
// helpers the later renderers share: the 16 x 16 sprite drawer and the tile-row
// fetch.
//
// What it models: each type's layers in their order, drawn into boardd_frame inside
// the visible window. Every layer is walked as runs of up to 8 (tiles) or 16
// (sprites) pixels that come from one graphics row; the fast path clips a run once
// and copies it with vid_copy_char_row, the per-pixel path (win_gfx_simd 0, set by
// VLD_GFX_SCALAR) tests the window for each pixel. Both give the same frame.
// Graphics come from packet regions through bounds-checked row views: a code selects
// element code mod (region size / element size); a region smaller than one element
// draws zeros.
//
// Public calls: boardd_render_t1_11, boardd_draw_sprite16, boardd_draw_sprite16_scalar,
// boardd_tile_row, boardd_sprite_row.
#pragma once

#include <cstdint>

#include "boards8/dedicated/packet.h"

// Draws the layers of board type 1-11 (the frame already cleared to pen 0).
void boardd_render_t1_11(int32_t type);

// The 8 pixels of row `row` of 8 x 8 tile `code` of a region (zeros when the region
// holds no whole tile), and the 16 pixels of row `row` of 16 x 16 sprite `code`.
const uint8_t* boardd_tile_row(const BoarddRegion& region, uint32_t code, uint32_t row);
const uint8_t* boardd_sprite_row(const BoarddRegion& region, uint32_t code, uint32_t row);

// Draws rows y..y+15 and columns x..x+15, clipped to the window and to [column_min,
// column_max]. transparent 16: draw where the pen's lookup value has a non-zero low
// nibble; any other value: skip source bytes equal to it.
void boardd_draw_sprite16(uint32_t code, const BoarddRegion& region, int32_t x, int32_t y, uint32_t base, bool flip_x,
                          bool flip_y, uint32_t transparent, int32_t column_min, int32_t column_max);
void boardd_draw_sprite16_scalar(uint32_t code, const BoarddRegion& region, int32_t x, int32_t y, uint32_t base,
                                 bool flip_x, bool flip_y, uint32_t transparent, int32_t column_min, int32_t column_max);
