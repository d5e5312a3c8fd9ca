// Video of the dedicated boards: the native frame (256 rows of 288 10-bit pens) and
// its visible window, the 1024-pen colour table with its pen-lookup values rebuilt
// every frame from the colour PROMs or palette RAM, the dispatch to the type's
// renderer, the output geometry and the pixel fetch that the frame transfer reads,
// and the palette word the presentation maps to host colours.
//
// Public calls: boardd_render_video (end of every frame), boardd_build_colours,
// boardd_palette_word, boardd_screen_width/height and boardd_frame_pixel
// (boards8.h), boardd_video_setup, boardd_video_init.
//
// Drawn here: types 1-11 (render_t1_11), 17-27 (render_t17_27) and the TURBO
// dashboard; types 12, 13, 14, 15 and 16 draw their pictures line by line as their
// CPUs run (turbo_family.h, boardd_bitmap_frame, vic.h), types 28-32 in their board
// modules; those types still get their colour tables here.
#pragma once

#include <cstdint>

constexpr int32_t BOARDD_FRAME_WIDTH = 288;
constexpr int32_t BOARDD_FRAME_HEIGHT = 256;

extern uint16_t boardd_frame[BOARDD_FRAME_HEIGHT * BOARDD_FRAME_WIDTH];
struct BoarddWindow {
    int32_t x0, y0, x1, y1;   // visible native pixels, inclusive
};
extern BoarddWindow boardd_window;
extern uint32_t boardd_colours[1024];     // 0x00RRGGBB per pen
extern int32_t boardd_pen_lookup[1024];   // the PROM or palette index a pen's colour came from
extern uint32_t boardd_plain_mirror_rows; // type 15 rows mirrored by the plain loop (VLD_TRANSFER_C48)

void boardd_render_video();
void boardd_build_colours();
uint32_t boardd_palette_word(uint32_t pen);
void boardd_video_setup();   // registers the native frame with the frame transfer
void boardd_video_init();
