// Short forms the renderers of types 17-27 share: the main CPU's memory, the two
// latch kinds, and a tile-layer walk over a column range with an optional mirror.
#pragma once

#include <cstdint>

#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/render_kit.h"

namespace boardd_render_parts {

inline uint32_t z80(uint32_t a) { return boardd_main_image[a & 0xFFFF]; }
inline uint32_t latch_a(int k) { return boardd_control[k]; }            // control byte k
inline uint32_t latch_b(int k) { return boardd_latch_bits[k] ? 1u : 0u; } // output latch bit k

// Row y of a W-wide tile layer over native columns first..last (clipped to the
// window), with the layer column x' = x, or x' = mirror - x when flip.
template <int32_t W, class TileAt>
void walk(int32_t y, int32_t first, int32_t last, bool flip, int32_t mirror, uint32_t mask, TileAt tile_at) {
    const int32_t xmin = first > boardd_window.x0 ? first : boardd_window.x0;
    const int32_t xmax = last < boardd_window.x1 ? last : boardd_window.x1;
    if (xmin > xmax) return;
    const uint32_t xp0 = static_cast<uint32_t>(flip ? mirror - xmin : xmin);
    boardd_layer_row<W>(y, xmin, xmax, xp0, flip ? -1 : 1, mask, tile_at);
}

}  // namespace boardd_render_parts
