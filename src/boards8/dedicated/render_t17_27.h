// Renderers of the dedicated board types 17-27: each type's tilemaps, sprites, star
// fields, bullets and overlays, drawn at the end of the frame from the board's memory
// and latches into boardd_frame inside the visible window.
//
// What it models: the layer order, scrolling, flips, transparency and clipping of each
// board. Every renderer has two paths that give the same frame: the row path copies
// tile and sprite rows in runs through the drawing kit (render_kit.h); the per-pixel
// path (VLD_VIDEO_REFERENCE48 present, read at every frame) fetches and tests every
// pixel on its own. Star fields (types 21 and 23) and the type 25 zoom tables are
// built once and kept.
//
// Public calls: boardd_render_t17_27 (the video step's branch for these types),
// boardd_draw_type20_layer, boardd_draw_type22_background, boardd_draw_type22_sprites,
// boardd_draw_type23_bullets, boardd_draw_type25_layer, boardd_draw_type26_layer,
// boardd_type21_star_phase, boardd_render_t17_27_init.
//
// Not drawn here: the type 27 sprite layer's contents (the DJBOY board draws its
// sprite list into the layer; this renderer shows the layer).
#pragma once

#include <cstdint>

// Draws the picture of board type 17-27 (the path chosen from VLD_VIDEO_REFERENCE48),
// through the renderers of types 17-21 and 22-27.
void boardd_render_t17_27(int32_t type);
void boardd_render_t17_21(int32_t type);
void boardd_render_t22_27(int32_t type);

void boardd_draw_type20_layer(int32_t layer, int32_t fast);
void boardd_draw_type22_background(int32_t fast);
void boardd_draw_type22_sprites(int32_t fast);
void boardd_draw_type23_bullets(int32_t pass);
void boardd_draw_type25_layer(uint32_t scroll, uint32_t map_base, int32_t transparent, int32_t fast);
void boardd_draw_type26_layer(int32_t priority, int32_t layer, int32_t fast);

// Type 21's star blink phase (0-3) at frame counter f.
uint32_t boardd_type21_star_phase(uint32_t f);

struct BoarddStar {
    uint32_t position;   // type 21: low byte x, high byte y; type 23: 288 y + x
    uint8_t colour;
};
struct BoarddStarField {
    BoarddStar stars[1000];
    uint32_t count;
    uint32_t built;
};
extern BoarddStarField boardd_type21_stars;   // up to 512 stars
extern BoarddStarField boardd_type23_stars;   // up to 1000 stars
// Type 23: bit 1 = a tile with priority, bit 0 = a sprite pixel covers the position.
extern uint8_t boardd_type23_mask[256 * 288];
struct BoarddScaleTables {
    uint8_t forward[8][16], reverse[8][16];
    uint32_t built;
};
extern BoarddScaleTables boardd_type25_scale_tables;

// The type 27 sprite layer: two buffers of 256 x 256 pens (0 = nothing), the bank
// flag, and the video registers the DJBOY board keeps.
struct BoarddDjboyVideo {
    uint16_t sprite_layer[2][256 * 256];
    uint32_t bank;        // the buffer the renderer shows (drawn during the previous frame)
    uint8_t r0, r6, r8;   // bytes CPU 2 last wrote to its ports 0, 6 and 8
};
extern BoarddDjboyVideo boardd_djboy_video;

void boardd_render_t17_27_init();
