// Tile and sprite renderers of the dedicated board types 1-11.
//
// What it models: each type's layers in their order, drawn into boardd_frame inside
// the visible window with the shared drawing kit (render_kit.h); the per-pixel path
// is taken when win_gfx_simd is 0 (set by VLD_GFX_SCALAR). Both give the same frame.
//
// Public calls: boardd_render_t1_11.
#pragma once

#include <cstdint>

// Draws the layers of board type 1-11 (the frame already cleared to pen 0).
void boardd_render_t1_11(int32_t type);
