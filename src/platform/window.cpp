// The window and the presentation of the 8-bit screen bitmap into the host's 32-bit
// back buffer: palette conversion, nearest-neighbour fit, black borders.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/host/host_clock.h"
#include "platform/host/host_window.h"
#include "platform/platform.h"
#include "platform/window_internal.h"

int32_t win_fullscreen;
int32_t win_window_open;
uint32_t win_last_present_ms;

static const char* const WIN_CAPTION = "The Veldrane Arcade Emulator 1.0 - Linux x86-64";

// What the back buffer shows, so an unchanged frame is not composed again.
static int32_t cache_valid;
static int32_t cache_w, cache_h, cache_cw, cache_ch;
static PaletteEntry cache_palette[256];
static std::vector<uint8_t> cache_rows;  // last presented pixels, width * height

void win_window_init() {
  win_fullscreen = 0;
  win_window_open = 0;
  win_last_present_ms = 0;
  cache_valid = 0;
  cache_rows.clear();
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
  cache_valid = 0;
  if (!win_window_open) {
    if (host_window_open(WIN_CAPTION, 960, 720, win_headless ? 0 : 1) != 0) return -1;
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
  cache_valid = 0;
  if (win_window_open) win_present(1);
}

void win_release_gdi() {
  cache_rows.clear();
  cache_rows.shrink_to_fit();
  cache_valid = 0;
  bmp_release_stretch_table();
}

void win_tweak_arcade_mode() {}

void win_repaint() { win_present(0); }

void win_present(int32_t full) {
  win_prof_begin(5);
  int32_t cw = 0, ch = 0;
  uint32_t* back = host_backbuffer(&cw, &ch);
  const Bitmap* s = bmp_screen;
  if (!win_window_open || !s || !back || cw < 1 || ch < 1) {
    win_prof_end(5);
    return;
  }
  size_t area = size_t(s->width) * size_t(s->height);
  bool same = cache_valid && cache_w == s->width && cache_h == s->height && cache_cw == cw &&
              cache_ch == ch && cache_rows.size() == area &&
              memcmp(cache_palette, bmp_palette, sizeof bmp_palette) == 0;
  for (int32_t y = 0; same && y < s->height; ++y)
    same = memcmp(cache_rows.data() + size_t(y) * size_t(s->width), s->rows[y], size_t(s->width)) == 0;
  if (!same || full || win_reference) {
    if (!same) {
      cache_rows.resize(area);
      for (int32_t y = 0; y < s->height; ++y)
        memcpy(cache_rows.data() + size_t(y) * size_t(s->width), s->rows[y], size_t(s->width));
      memcpy(cache_palette, bmp_palette, sizeof bmp_palette);
      cache_w = s->width;
      cache_h = s->height;
      cache_cw = cw;
      cache_ch = ch;
      cache_valid = 1;

      uint32_t rgb[256];
      for (int i = 0; i < 256; ++i)
        rgb[i] = bmp_component8(bmp_palette[i].r) << 16 | bmp_component8(bmp_palette[i].g) << 8 |
                 bmp_component8(bmp_palette[i].b);
      WinFitRect r = win_fit_rect(s->width, s->height, cw, ch, win_fullscreen);
      // Source column of every visible destination column, nearest neighbour.
      std::vector<int32_t> col(size_t(cw), -1);
      for (int32_t x = std::max(r.x, 0); x < std::min(r.x + r.w, cw); ++x)
        col[size_t(x)] = int32_t(int64_t(x - r.x) * s->width / r.w);
      int32_t last_src = -1;  // source row of the previous destination row
      for (int32_t y = 0; y < ch; ++y) {
        uint32_t* d = back + size_t(y) * size_t(cw);
        int32_t i = y - r.y;
        if (i < 0 || i >= r.h) {
          std::fill(d, d + cw, 0u);
          last_src = -1;
          continue;
        }
        int32_t sy = int32_t(int64_t(i) * s->height / r.h);
        if (sy == last_src) {  // a repeated row: copy the one just composed
          memcpy(d, d - cw, sizeof(uint32_t) * size_t(cw));
          continue;
        }
        last_src = sy;
        const uint8_t* src = s->rows[sy];
        for (int32_t x = 0; x < cw; ++x) d[x] = col[size_t(x)] < 0 ? 0u : rgb[src[col[size_t(x)]]];
      }
    }
    host_window_show();
  }
  win_last_present_ms = host_ticks_ms();
  win_prof_end(5);
}
