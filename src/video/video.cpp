#include "video/video.h"

#include "core/emu_main.h"
#include "core/frame_runner.h"
#include "frontend/ui_message.h"
#include "platform/bitmap.h"
#include "platform/platform.h"
#include "video/vid_present8.h"

Bitmap* vid_work_bitmap = nullptr;
Bitmap* vid_view_bitmap = nullptr;
uint8_t* vid_view_pixels = nullptr;
Bitmap* vid_vertical_bitmap = nullptr;
int32_t vid_background_enabled = 1;

void vid_seam_init() {
    vid_work_bitmap = nullptr;
    vid_view_bitmap = nullptr;
    vid_view_pixels = nullptr;
    vid_vertical_bitmap = nullptr;
    vid_background_enabled = 1;
}

// System 1/2, System E, the Zaxxon family, G-80 raster and the game-data-packet boards
// draw and present their frames; the other families are not
// drawn yet. The frame is always counted so the exit statistics stay truthful about
// how many frames went through the dispatcher.
void vid_render_frame() {
    switch (emu_family()) {
    case EMU_FAMILY_SYS1: vid_render_system1(); break;
    case EMU_FAMILY_SYSE: vid_render_systeme(); break;
    case EMU_FAMILY_ZAXXON: vid_render_zaxxon(); break;
    case EMU_FAMILY_G80: vid_render_g80(); break;
    case EMU_FAMILY_DEDICATED: vid_render_dedicated(); break;
    default: break;
    }
    // The message line goes over the presented frame; shown at once, as the families
    // present before it is drawn.
    ui_message_redraw();
    if (ui_message.width && win_window_open) win_present(0);
    emu_frame_counter++;
}

void vid_select_present() {}
// The 320 x 224 view turned into the 224 x 320 vertical bitmap. Counter-clockwise,
// the view's right column becomes the top row; clockwise, its left column.
void vid_rotate_view_ccw() {
    if (!vid_view_bitmap || !vid_vertical_bitmap) return;
    const int32_t w = vid_view_bitmap->width, h = vid_view_bitmap->height;
    if (vid_vertical_bitmap->width < h || vid_vertical_bitmap->height < w) return;
    for (int32_t y = 0; y < h; y++) {
        const uint8_t* src = vid_view_bitmap->rows[y];
        for (int32_t x = 0; x < w; x++) vid_vertical_bitmap->rows[w - 1 - x][y] = src[x];
    }
}

void vid_rotate_view_cw() {
    if (!vid_view_bitmap || !vid_vertical_bitmap) return;
    const int32_t w = vid_view_bitmap->width, h = vid_view_bitmap->height;
    if (vid_vertical_bitmap->width < h || vid_vertical_bitmap->height < w) return;
    for (int32_t y = 0; y < h; y++) {
        const uint8_t* src = vid_view_bitmap->rows[y];
        for (int32_t x = 0; x < w; x++) vid_vertical_bitmap->rows[x][h - 1 - y] = src[x];
    }
}


void vid_indexed_row_to_rgb32(uint32_t* dst, const uint8_t* src, const uint32_t* colours,
                              int32_t count) {
    for (int32_t i = 0; i < count; i++) dst[i] = colours[src[i]];
}
