// The window and the presentation of the 8-bit screen bitmap into the host's 32-bit
// back buffer: palette conversion, nearest-neighbour fit, black borders, the redraw of
// changed rows only (mode 2: only the band of destination rows they cover), and the
// X/Y-board RGB-layer mix.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "boards68k/board16.h"
#include "core/emu_main.h"
#include "core/emu_seams.h"
#include "frontend/ui_screen.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_window.h"
#include "platform/platform.h"
#include "platform/splash.h"
#include "platform/window_internal.h"
#include "video/video.h"

int32_t win_fullscreen;
int32_t win_window_open;
uint32_t win_last_present_ms;


// The back buffer as the presentation last adopted it (the host re-allocates it on a
// resize; a different size means everything it showed is gone).
static int32_t bb_w, bb_h;

// What the back buffer shows, so an unchanged frame is not composed again.
static uint8_t cache_valid;
static int32_t cache_w, cache_h;
static PaletteEntry cache_palette[256];
static std::vector<uint8_t> row_copy;  // last presented rows, row_stride bytes each
static int32_t row_stride;             // width rounded up to a multiple of 4

// Mode 1: a 32-bit surface of the bitmap's size and the colour table that fills it.
static std::vector<uint32_t> surface;
static int32_t surface_w, surface_h;
static uint32_t colour32[256];  // 0x00RRGGBB of every palette entry (all modes)

// The X/Y-board mix, width * height 32-bit pixels; kept by win_release_gdi.
static std::vector<uint32_t> rgb_mix;

// The front end's menu-mode flag: set while its 640 x 480 screens are shown.
int32_t win_menu_screen_up() { return ui_menu_mode != 0; }

void win_window_init() {
  win_fullscreen = 0;
  win_window_open = 0;
  win_last_present_ms = 0;
  win_present_stats = WinPresentStats{};
  win_release_gdi();
  rgb_mix.clear();
  rgb_mix.shrink_to_fit();
}

WinFitRect win_fit_rect(int32_t w, int32_t h, int32_t cw, int32_t ch, int32_t fullscreen) {
  WinFitRect r{0, 0, 0, 0};
  if (w < 1 || h < 1) return r;
  if (fullscreen) {
    int32_t f = std::min(ch / h, cw / w);
    if (f < 2) f = 1;
    r.w = w * f;
    r.h = h * f;
  } else {
    r.w = cw;
    r.h = int32_t(int64_t(cw) * h / w);
    if (r.h > ch) {
      r.h = ch;
      r.w = int32_t(int64_t(ch) * w / h);
    }
  }
  r.x = (cw - r.w) / 2;
  r.y = (ch - r.h) / 2;
  return r;
}

int32_t win_set_gfx_mode(int32_t mode, int32_t width, int32_t height, int32_t, int32_t) {
  if (mode == 0) return 0;
  if (bmp_screen) bmp_destroy(bmp_screen);
  bmp_screen = bmp_create(width, height);
  if (!win_window_open) {
    std::string caption = std::string("The Veldrane Arcade Emulator 1.0 - ") + win_build_tag;
    if (host_window_open(caption.c_str(), 960, 720, win_headless ? 0 : 1) != 0) return -1;
    win_window_open = 1;
    win_fullscreen = 0;
    if (file_ini_path[0] && file_ini_read_int("window", "fullscreen", 0) == 1)
      win_toggle_fullscreen();
  }
  return 0;
}

void win_toggle_fullscreen() {
  win_fullscreen = !win_fullscreen;
  host_window_set_fullscreen(win_fullscreen);
  if (win_window_open && file_ini_path[0])
    file_ini_write_string("window", "fullscreen", win_fullscreen ? "1" : "0");
  // The mouse follows the new mode: captured at once in full screen when allowed.
  inp_mouse_reset_wish();
  inp_mouse_capture(win_fullscreen);
  win_update_cursor();
  cache_valid = 0;
  if (win_window_open) win_present(1);
}

void win_release_gdi() {
  surface.clear();
  surface.shrink_to_fit();
  surface_w = surface_h = 0;
  bb_w = bb_h = 0;
  row_copy.clear();
  row_copy.shrink_to_fit();
  row_stride = 0;
  cache_valid = 0;
  bmp_release_stretch_table();
}

void win_invalidate() { cache_valid = 0; }

void win_tweak_arcade_mode() {}

void win_repaint() { win_present(0); }

// Nearest-neighbour stretch of a w x h picture into the destination rectangle r of the
// back buffer, only destination rows y0..y1-1 (clipped to the client area). pixel(x, y)
// gives the 0x00RRGGBB colour of a source pixel.
template <typename Pixel>
static void stretch(uint32_t* back, int32_t cw, int32_t ch, const WinFitRect& r, int32_t w,
                    int32_t h, int32_t y0, int32_t y1, Pixel pixel) {
  int32_t x0 = std::max(r.x, 0), x1 = std::min(r.x + r.w, cw);
  y0 = std::max({y0, r.y, 0});
  y1 = std::min({y1, r.y + r.h, ch});
  if (x0 >= x1 || y0 >= y1) return;
  static std::vector<int32_t> col;  // source column of each visible destination column
  col.resize(size_t(x1 - x0));
  for (int32_t x = x0; x < x1; ++x) col[size_t(x - x0)] = int32_t(int64_t(x - r.x) * w / r.w);
  int32_t last_src = -1;
  for (int32_t y = y0; y < y1; ++y) {
    uint32_t* d = back + size_t(y) * size_t(cw) + x0;
    int32_t sy = int32_t(int64_t(y - r.y) * h / r.h);
    if (sy == last_src) {  // a repeated source row: copy the destination row above
      memcpy(d, d - cw, sizeof(uint32_t) * size_t(x1 - x0));
      continue;
    }
    last_src = sy;
    for (int32_t x = 0; x < x1 - x0; ++x) d[x] = pixel(col[size_t(x)], sy);
  }
}

static uint32_t colour_of(const PaletteEntry& e) {
  return bmp_component8(e.r) << 16 | bmp_component8(e.g) << 8 | bmp_component8(e.b);
}

// The X/Y-board picture: palette colours where the screen bitmap is not 0, the RGB
// layer (placed at the view offset) where it is. Returns 0 when the mix buffer cannot
// be had.
static int32_t compose_rgb_mix(const Bitmap* s) {
  size_t area = size_t(s->width) * size_t(s->height);
  if (rgb_mix.size() < area) rgb_mix.resize(area);
  for (int i = 0; i < 256; ++i) colour32[i] = colour_of(bmp_palette[i]);
  for (int32_t i = 0; i < s->height; ++i) {
    const uint8_t* src = s->rows[i];
    uint32_t* d = rgb_mix.data() + size_t(i) * size_t(s->width);
    int32_t ly = i - emu_center_y;
    if (s->width == 320 && emu_center_x == 0 && ly >= 0 && ly < 224) {
      bool blank = true;
      for (int32_t j = 0; j < 320 && blank; ++j) blank = src[j] == 0;
      if (blank) {  // a row of the layer alone: copied whole
        memcpy(d, road_rgb_layer + size_t(ly) * 320, 320 * sizeof(uint32_t));
        continue;
      }
    }
    for (int32_t j = 0; j < s->width; ++j) {
      if (src[j]) {
        d[j] = colour32[src[j]];
        continue;
      }
      int32_t lx = j - emu_center_x;
      d[j] = lx >= 0 && lx < 320 && ly >= 0 && ly < 224 ? road_rgb_layer[size_t(ly) * 320 + lx] : 0;
    }
  }
  return 1;
}

int32_t win_rgb_layer_active() {
  return !win_menu_screen_up() && road_board_kind >= 8 && road_board_kind <= 18 &&
         road_rgb_layer_valid;
}

void win_present(int32_t full_flag) {
  win_prof_begin(5);
  int32_t cw = 0, ch = 0;
  uint32_t* back = host_backbuffer(&cw, &ch);
  const Bitmap* s = bmp_screen;
  if (!win_window_open || !s || !back || cw < 1 || ch < 1) {
    win_prof_end(5);
    return;
  }
  if (win_splash_present(full_flag)) {
    win_last_present_ms = host_ticks_ms();
    win_prof_end(5);
    return;
  }
  if (cw != bb_w || ch != bb_h) {  // a new back buffer: nothing it shows is known
    win_release_gdi();
    bb_w = cw;
    bb_h = ch;
  }
  const int32_t w = s->width, h = s->height;

  if (win_rgb_layer_active()) {
    compose_rgb_mix(s);
    WinFitRect r = win_fit_rect(w, h, cw, ch, win_fullscreen);
    std::fill(back, back + size_t(cw) * size_t(ch), 0u);
    const uint32_t* mix = rgb_mix.data();
    stretch(back, cw, ch, r, w, h, 0, ch,
            [&](int32_t x, int32_t y) { return mix[size_t(y) * size_t(w) + size_t(x)]; });
    host_window_show();
    cache_valid = 0;  // the next indexed presentation is a full one
    win_prof_present(1);
    win_last_present_ms = host_ticks_ms();
    win_prof_end(5);
    return;
  }

  // Indexed path.
  int32_t stride = (w + 3) & ~3;
  if (row_copy.size() < size_t(stride) * size_t(h)) row_copy.resize(size_t(stride) * size_t(h));
  row_stride = stride;
  bool full = true, dirty = true;
  if (cache_valid && cache_w == w) {
    if (cache_h == h) {
      full = false;
      if (!win_reference) dirty = memcmp(cache_palette, bmp_palette, sizeof bmp_palette) != 0;
    }
  }
  bool table_rebuilt = dirty;
  if (win_present_mode == 1) {
    if (surface_w != w || surface_h != h) {
      surface.assign(size_t(w) * size_t(h), 0);
      surface_w = w;
      surface_h = h;
      full = dirty = true;
    }
    table_rebuilt = dirty;
  }
  if (table_rebuilt)
    for (int i = 0; i < 256; ++i) colour32[i] = colour_of(bmp_palette[i]);

  int32_t first = -1, last = -1;  // changed rows
  for (int32_t i = 0; i < h; ++i) {
    uint8_t* copy = row_copy.data() + size_t(i) * size_t(stride);
    const uint8_t* src = s->rows[i];
    bool differs = memcmp(copy, src, size_t(w)) != 0;
    if (win_present_mode == 1 && (table_rebuilt || differs))
      vid_indexed_row_to_rgb32(surface.data() + size_t(i) * size_t(w), src, colour32, w);
    if (!win_reference && !full && !differs) continue;
    memcpy(copy, src, size_t(w));
    memset(copy + w, 0, size_t(stride - w));
    if (first < 0) first = i;
    last = i;
    dirty = true;
  }

  if (dirty) {
    cache_w = w;
    cache_h = h;
    memcpy(cache_palette, bmp_palette, sizeof bmp_palette);
    cache_valid = 1;
    WinFitRect r = win_fit_rect(w, h, cw, ch, win_fullscreen);
    int32_t top = 0, bottom = ch;  // destination rows drawn
    bool band = false;
    if (full) {
      std::fill(back, back + size_t(cw) * size_t(ch), 0u);
    } else if (win_present_mode == 2 && !table_rebuilt && first >= 0) {
      int32_t q = int32_t(int64_t(r.h) * first / h);
      int32_t t = q < 1 ? r.y : r.y + q - 1;
      int32_t rr = int32_t((int64_t(r.h) * (last + 1) + h - 1) / h);
      int32_t b = rr < r.h ? r.y + rr + 1 : r.y + r.h;
      if (b - t < r.h) {
        band = true;
        top = t;
        bottom = b;
      }
    }
    if (win_present_mode == 1) {
      const uint32_t* sp = surface.data();
      stretch(back, cw, ch, r, w, h, top, bottom,
              [&](int32_t x, int32_t y) { return sp[size_t(y) * size_t(w) + size_t(x)]; });
    } else {
      const uint8_t* rc = row_copy.data();
      stretch(back, cw, ch, r, w, h, top, bottom, [&](int32_t x, int32_t y) {
        return colour32[rc[size_t(y) * size_t(stride) + size_t(x)]];
      });
    }
    if (band && !full_flag)
      host_window_show(std::max(top, 0), std::min(bottom, ch));
    else
      host_window_show();
    win_prof_present(1);
  } else if (full_flag) {
    host_window_show();
    win_prof_present(0);
  }
  win_last_present_ms = host_ticks_ms();
  win_prof_end(5);
}

void win_close_window() {
  host_window_close();
  win_window_open = 0;
}
