// Video rendering: what the core, the platform layer and the board drivers call.
//
// What it models: the frame render dispatcher, the presentation choice, the
// gamma/brightness tables, the vertical-view rotation and the frame bitmaps the
// start-up creates and the renderers draw into.
//
// Public calls: vid_render_frame, vid_select_present, pal_build_gamma_tables,
// vid_rotate_view, vid_rotate_view_ccw, vid_rotate_view_cw, vid_dedicated_bitmap,
// vid_g80_bitmap, vid_zaxxon_bitmap, vid_systeme_bitmap, vid_system1_bitmap,
// vid_indexed_row_to_rgb32, vid_seam_init.
//
// vid_render_frame draws System 1/2, System E, the Zaxxon family, G-80 raster and the
// game-data-packet boards (vid_present8.h, which also holds the gamma and brightness
// tables that pal_build_gamma_tables builds for their palette-slot cache); the 68000
// boards have no renderer, so their view keeps what it holds. Then, on every family, it
// draws the "-show" memory window (eight lines "[%04x]:  %04x  %04x  %04x  %04x", the
// 24-bit address advancing by 8, words read through the 68000 map, y = 112 to 280,
// each centred in the 1024-pixel work bitmap) and the "-perf" line ("%07d" five times
// at 352, 88: the CPU and sound ticks of the last frame, the audio update's ticks, the
// audio updates run and the stream's write position) over the work bitmap in palette
// slot 255, presents the 68000 boards' view and counts the frame. The 8-bit families
// show their own screen bitmaps, not the work bitmap, so the overlays do not show on
// them.
//
// The 68000 boards' presentation, chosen by vid_select_present: the normal view puts
// the view bitmap at (emu_center_x, emu_center_y) of the screen bitmap, or, when the
// script set a viewport, the viewport's width x height rectangle of the work bitmap
// whose top-left corner is the viewport's x, y from the view origin (352, 88); the
// vertical view (vertical games) turns the view, overlays included, into the 224 x 320
// vertical bitmap (vid_rotate_view: clockwise on System 18 kind 4, counter-clockwise
// otherwise) and puts that at the same offset. A viewport's x and y do not move a
// vertical game's picture.
// Not emulated: the X/Y boards' colour layer is not turned for a vertical game; a
// System 24 view, larger than 320 x 224, is not turned (its vertical bitmap stays
// as it was).
#pragma once

#include <cstdint>

#include "video/vid_present8.h"  // the 8-bit families' bitmaps and slot cache

struct Bitmap;  // 8-bit indexed bitmap of the platform layer

extern Bitmap* vid_work_bitmap;      // 1024 x 400, every 68000-board renderer draws here
extern Bitmap* vid_view_bitmap;      // the visible game area inside vid_work_bitmap
extern uint8_t* vid_view_pixels;     // first pixel of vid_view_bitmap
extern Bitmap* vid_vertical_bitmap;  // 224 x 320, vertical games only
extern int32_t vid_background_enabled;  // bit 0: System 16 background tile layer drawn

// Renders the running board family's frame into its bitmap, presents it and adds 1
// to emu_frame_counter (also for the pause loop's redraws).
void vid_render_frame();
void vid_select_present();           // presentation step after the display mode is set
void pal_build_gamma_tables();       // gamma/brightness tables; resets the palette-slot cache
void vid_rotate_view();              // the view turned the way this game's screen is mounted
void vid_rotate_view_ccw();          // 320 x 224 view -> 224 x 320, turned counter-clockwise
void vid_rotate_view_cw();           // same, clockwise

// Screen bitmaps of the 8-bit families (used by the snapshots).
Bitmap* vid_dedicated_bitmap();
// vid_g80_bitmap, vid_zaxxon_bitmap, vid_systeme_bitmap and vid_system1_bitmap: video/vid_present8.h

// Converts count 8-bit pixels of src through a 256-entry colour table into dst.
void vid_indexed_row_to_rgb32(uint32_t* dst, const uint8_t* src, const uint32_t* colours,
                              int32_t count);

// Forgets the bitmaps (the start-up creates them again) and resets the flags.
void vid_seam_init();
