// Presentation of the 8-bit families: the palette-slot cache that maps the families'
// 16-bit palette words to host palette slots, and the per-family renderers that turn
// a driver's frame buffer into its screen bitmap and into the shown screen.
//
// The slot cache gives each distinct palette word one slot of the 256-entry host
// palette, from 1 to 254 in turn (slot 0 stays black for the borders, 255 is the
// overlay text slot); when all are taken the oldest is reused, so a single frame with
// more than 254 distinct colours shows the overflow in recycled colours.
//
// The host palette entries go through the gamma and brightness tables that
// pal_build_gamma_tables (video.h) builds at start-up from the output gamma setting and
// the script's brightness; until then, and after vid_present8_init, colours go out as
// they are.
//
// Public calls: pal_map_color, pal_cache_reset, vid_render_system1, vid_render_systeme,
// vid_render_zaxxon, vid_render_g80, vid_render_dedicated, vid_system1_bitmap,
// vid_systeme_bitmap, vid_zaxxon_bitmap, vid_g80_bitmap, vid_dedicated_bitmap
// (video.h), vid_present8_init; pal_build_gamma_tables (video.h) is defined here.
#pragma once

#include <cstdint>

struct Bitmap;

uint32_t pal_map_color(uint32_t word);
void pal_cache_reset();

// Render the family's frame into its bitmap, copy it centred into bmp_screen and
// present it.
void vid_render_system1();
void vid_render_systeme();
void vid_render_zaxxon();
void vid_render_g80();
void vid_render_dedicated();   // the game-data-packet boards (pens 0-1023)

Bitmap* vid_system1_bitmap();
Bitmap* vid_systeme_bitmap();
Bitmap* vid_zaxxon_bitmap();
Bitmap* vid_g80_bitmap();

// Forgets the family bitmaps and the slot cache (tests).
void vid_present8_init();
