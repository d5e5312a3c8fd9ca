#include "video/video.h"

#include <cstdio>

#include "boards68k/board16.h"
#include "core/config/settings.h"
#include "core/emu_seams.h"
#include "core/emu_main.h"
#include "core/frame_runner.h"
#include "cpu68k/m68k.h"
#include "frontend/ui_message.h"
#include "platform/bitmap.h"
#include "platform/platform.h"
#include "sound/snd_stream.h"
#include "video/vid_present8.h"

Bitmap* vid_work_bitmap = nullptr;
Bitmap* vid_view_bitmap = nullptr;
uint8_t* vid_view_pixels = nullptr;
Bitmap* vid_vertical_bitmap = nullptr;
int32_t vid_background_enabled = 1;

namespace {

constexpr int32_t OVERLAY_SLOT = 255;  // the palette slot of overlay text
// The standard view's top-left corner in the work bitmap: the "-perf" line starts
// there, and a viewport's x and y count from it.
constexpr int32_t VIEW_ORIGIN_X = 352, VIEW_ORIGIN_Y = 88;

bool family_68000(EmuFamily f) {
    return f == EMU_FAMILY_MEGAPLAY || f == EMU_FAMILY_S24 || f == EMU_FAMILY_C2 || f == EMU_FAMILY_ROAD ||
           f == EMU_FAMILY_S16;
}

// The "-perf" counters and the "-show" memory window over the work bitmap.
void draw_overlays() {
    if (!vid_work_bitmap) return;
    const int32_t old_bg = bmp_text_bg;
    bmp_text_mode(-1);
    if (Settings.show_address) {
        char line[64];
        for (uint32_t i = 0; i < 8; i++) {
            const uint32_t a = (Settings.show_address + 8 * i) & 0xFFFFFF;
            const int32_t n = std::snprintf(line, sizeof line, "[%04x]:  %04x  %04x  %04x  %04x",
                                            static_cast<unsigned>(a), static_cast<unsigned>(m68k_read_word(a) & 0xFFFF),
                                            static_cast<unsigned>(m68k_read_word(a + 2) & 0xFFFF),
                                            static_cast<unsigned>(m68k_read_word(a + 4) & 0xFFFF),
                                            static_cast<unsigned>(m68k_read_word(a + 6) & 0xFFFF));
            bmp_textout(vid_work_bitmap, bmp_font, line, (1024 - 8 * n) / 2, 112 + 24 * static_cast<int32_t>(i),
                        OVERLAY_SLOT);
        }
    }
    if (Settings.perf)
        bmp_textprintf(vid_work_bitmap, bmp_font, VIEW_ORIGIN_X, VIEW_ORIGIN_Y, OVERLAY_SLOT,
                       "%07d %07d %07d %07d %07d", emu_perf_cpu_ticks, emu_perf_sound_ticks, snd_perf_update_ticks,
                       static_cast<int32_t>(snd_frame_updates), static_cast<int32_t>(snd_stream.write));
    bmp_text_mode(old_bg);
}

// The normal view: the view bitmap, or the script's viewport rectangle of the work
// bitmap when it set one, at the frame's offset in the screen bitmap. The clipped copy
// presents the screen bitmap when the window is open.
void present_normal_view() {
    if (!bmp_screen || !vid_view_bitmap) return;
    if (vid_viewport.width && vid_work_bitmap)
        bmp_blit(vid_work_bitmap, bmp_screen, VIEW_ORIGIN_X + vid_viewport.x, VIEW_ORIGIN_Y + vid_viewport.y,
                 emu_center_x, emu_center_y, vid_viewport.width, vid_viewport.height);
    else
        bmp_blit(vid_view_bitmap, bmp_screen, 0, 0, emu_center_x, emu_center_y, vid_view_bitmap->width,
                 vid_view_bitmap->height);
}

// The vertical view: the view (overlays included) turned into the vertical bitmap,
// which is what the screen shows.
void present_vertical_view() {
    if (!bmp_screen || !vid_vertical_bitmap) return;
    vid_rotate_view();
    bmp_blit(vid_vertical_bitmap, bmp_screen, 0, 0, emu_center_x, emu_center_y, vid_vertical_bitmap->width,
             vid_vertical_bitmap->height);
}

// The presentation step of the 68000 boards, chosen once the display mode is set.
void (*present_68000_view)() = present_normal_view;

}  // namespace

void vid_seam_init() {
    present_68000_view = present_normal_view;
    vid_work_bitmap = nullptr;
    vid_view_bitmap = nullptr;
    vid_view_pixels = nullptr;
    vid_vertical_bitmap = nullptr;
    vid_background_enabled = 1;
}

// System 1/2, System E, the Zaxxon family, G-80 raster and the game-data-packet boards
// draw and present their frames. The 68000 boards have no renderer: their view keeps
// what it holds. On every family the overlays then go over the work bitmap, and the
// 68000 boards' view (which the overlays cover) is presented. The frame is always
// counted so the exit statistics stay truthful about how many frames went through the
// dispatcher.
void vid_render_frame() {
    const EmuFamily f = emu_family();
    switch (f) {
    case EMU_FAMILY_SYS1: vid_render_system1(); break;
    case EMU_FAMILY_SYSE: vid_render_systeme(); break;
    case EMU_FAMILY_ZAXXON: vid_render_zaxxon(); break;
    case EMU_FAMILY_G80: vid_render_g80(); break;
    case EMU_FAMILY_DEDICATED: vid_render_dedicated(); break;
    default: break;
    }
    draw_overlays();
    if (family_68000(f)) present_68000_view();
    // The message line goes over the presented frame; shown at once, as the families
    // present before it is drawn.
    ui_message_redraw();
    if (ui_message.width && win_window_open) win_present(0);
    emu_frame_counter++;
}

void vid_select_present() { present_68000_view = emu_vertical ? present_vertical_view : present_normal_view; }

// A vertical screen is mounted turned one way or the other: clockwise on System 18
// kind 4, counter-clockwise on every other board.
void vid_rotate_view() {
    if (s18_board_kind == 4) vid_rotate_view_cw();
    else vid_rotate_view_ccw();
}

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
