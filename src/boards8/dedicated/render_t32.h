// Renderer of the EQ50 board (dedicated type 32): a 256 x 256 playfield of 16 x 16
// tiles and a 256 x 256 text layer of 8 x 8 tiles, each kept rendered in a cache that
// only the tiles whose entries were written since (their dirty marks, set by the
// 68000's bus handlers) are drawn into again (every tile every frame with
// VLD_VIDEO_REFERENCE50); then the scrolled playfield (its empty cells show the fill
// pen of the control register), three passes of 16 x 14 sprites over RAM D, and the
// text layer on top, all turned by a half turn under the board's flip flag.
//
// Public calls: boardd_render_type32 (the video step's branch for type 32),
// boardd_render_t32_init. One path only.
#pragma once

#include <cstdint>

// Rendered tiles; 0xFFFF = empty (the fill pen, or nothing for text).
extern uint16_t boardd_type32_playfield_cache[256 * 256];
extern uint16_t boardd_type32_text_cache[256 * 256];

void boardd_render_type32();
void boardd_render_t32_init();
