// The anniversary splash: picture, text lines, presentation path, wait and capture.
#include "platform/splash.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/emu_main.h"
#include "frontend/frontend.h"
#include "platform/bmp_file.h"
#include "platform/ui_events.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_font.h"
#include "platform/host/host_window.h"
#include "platform/platform.h"
#include "platform/window_internal.h"

// Shows a picture with text lines drawn over it until input, a time limit or a quit request ends
// it. win_splash loads the picture, blends the text into it once and then runs its own message
// loop. Presentation goes through win_splash_present, which scales the picture into a cached
// client-size buffer and copies that to the window; the capture writes the same cache. The active
// flag gates both, and the compose flag tells when the cache is stale, so both must be set before
// the first presentation.
uint8_t win_splash_active;
uint8_t win_splash_compose;
// What ended the last splash: 0 the time limit or a quit, 1 a key, 2 a pointer button, 3 a
// controller button.
int32_t win_splash_reason;

namespace {

// The folder and file name are joined directly; no separator is added here.
const std::string SPLASH_PICTURE = std::string(win_art_folder) + "30YEARS.BMP";
constexpr uint32_t SPLASH_MS = 7500;        // longest showing
constexpr uint32_t SPLASH_DEAF_MS = 200;    // input is only remembered this long

RgbPicture picture;                 // the picture with its text, while the splash runs
std::vector<uint32_t> splash_back;  // what the window shows (client size)
int32_t splash_back_w, splash_back_h;

struct SplashLine {
  int32_t top, band, size;  // thousandths of the picture height
  const char* face;
  int32_t weight;
  uint32_t colour;          // 0xRRGGBB
  const char* text;
};

}  // namespace

void win_splash_init() {
  win_splash_active = 0;
  win_splash_compose = 0;
  win_splash_reason = 0;
  picture = RgbPicture{};
  splash_back.clear();
  splash_back.shrink_to_fit();
  splash_back_w = splash_back_h = 0;
}

// ---- Text --------------------------------------------------------------------------

// The built-in 8x8 font scaled to about px pixels, less when the line would not fit
// max_w: characters beyond the font's 224 (every code point above U+00FF) become '-'.
static void builtin_mask(const char* utf8, int32_t px, int32_t max_w, HostTextMask* m) {
  std::vector<uint32_t> codes;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
    uint32_t c = *p++;
    // For the dash bytes E2 80 94 the lead keeps 2, and the two continuation bytes make it 0x80,
    // then 0x2014. That is above 255, so '-' is stored.
    if (c >= 0xC0) {  // a multi-byte sequence: its code point from the lead and continuation bytes
      int32_t more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
      c &= 0x3F >> more;
      // Testing for a continuation byte also stops a truncated sequence at the terminating zero,
      // before p can run past the string.
      for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = c << 6 | (*p++ & 0x3F);
    }
    codes.push_back(c >= 32 && c <= 255 ? c : '-');
  }
  // Rounds to the nearest multiple of 8 pixels, at least 1: px 28 gives scale 4, a 32-pixel line.
  // At scale 1 the text may still be wider than max_w; win_splash_text clips the rest.
  int32_t s = px < 12 ? 1 : (px + 4) / 8;
  while (s > 1 && int32_t(codes.size()) * 8 * s > max_w) --s;
  m->w = int32_t(codes.size()) * 8 * s;
  m->h = 8 * s;
  m->alpha.assign(size_t(m->w) * size_t(m->h), 0);
  for (size_t i = 0; i < codes.size(); ++i)
    for (int32_t y = 0; y < m->h; ++y) {
      // Codes were limited to 32..255 above, so the glyph index stays within 0..223. Dividing by s
      // repeats each font row and column s times, with bit 7 as the leftmost pixel.
      uint8_t bits = bmp_font_glyphs[codes[i] - 32][y / s];
      for (int32_t x = 0; x < 8 * s; ++x)
        if (bits & (0x80 >> (x / s))) m->alpha[size_t(y) * size_t(m->w) + i * 8 * s + size_t(x)] = 255;
    }
}

// Draws one centred line into the picture at its own resolution; top, band and size are
// thousandths of the picture height. For H 480, top 445, band 130 and size 104 the box runs from
// row 213 to 276 and the text is 49 pixels high. The sides keep a tenth of the width free.
void win_splash_text(int32_t top, const char* text, int32_t band, int32_t size, const char* face,
                     uint32_t colour, int32_t weight) {
  const int32_t W = picture.w, H = picture.h;
  if (W < 1 || H < 1 || !text) return;
  int32_t left = W / 10, box_top = top * H / 1000, right = W * 9 / 10, bottom = H * (top + band) / 1000;
  int32_t px = size * H / 1000;
  if (px < 1 || right <= left || bottom <= box_top) return;
  HostTextMask m;
  bool serif = face && strcmp(face, "Georgia") == 0;
  // A nonzero result means the host has no rendering to offer, and the built-in font takes over.
  if (host_text_render(text, serif, weight >= 600, px, &m) != 0) builtin_mask(text, px, right - left, &m);
  // Either start may lie outside the box when the text is larger than it; the tests in the loops
  // below cut off the excess evenly.
  int32_t x0 = left + (right - left - m.w) / 2, y0 = box_top + (bottom - box_top - m.h) / 2;
  const uint32_t cr = colour >> 16 & 0xFF, cg = colour >> 8 & 0xFF, cb = colour & 0xFF;
  for (int32_t y = 0; y < m.h; ++y) {
    int32_t py = y0 + y;
    // The test against H matters when top + band exceeds 1000, which puts the box's bottom below
    // the picture.
    if (py < box_top || py >= bottom || py >= H) continue;  // the line is clipped to its box
    for (int32_t x = 0; x < m.w; ++x) {
      int32_t px_x = x0 + x;
      uint32_t a = m.alpha[size_t(y) * size_t(m.w) + size_t(x)];
      if (!a || px_x < left || px_x >= right) continue;
      uint32_t& d = picture.pixels[size_t(py) * size_t(W) + size_t(px_x)];
      // Adding 127 rounds the division: coverage 128 with text 200 over background 100 gives 38427
      // / 255 = 150, and full coverage gives the text colour exactly.
      auto mix = [a](uint32_t fg, uint32_t bg) { return (fg * a + bg * (255 - a) + 127) / 255; };
      d = mix(cr, d >> 16 & 0xFF) << 16 | mix(cg, d >> 8 & 0xFF) << 8 | mix(cb, d & 0xFF);
    }
  }
}

// ---- Presentation ------------------------------------------------------------------

// One destination channel of a smooth scale: the average of the source pixels a
// destination pixel covers when shrinking, a bilinear blend when enlarging.
static uint32_t smooth_sample(const RgbPicture& p, double sx0, double sx1, double sy0, double sy1) {
  auto channel_sum = [](uint32_t v, uint32_t* acc) {
    acc[0] += v >> 16 & 0xFF;
    acc[1] += v >> 8 & 0xFF;
    acc[2] += v & 0xFF;
  };
  // Shrinking along either axis selects the averaging path for both.
  if (sx1 - sx0 > 1.0 || sy1 - sy0 > 1.0) {
    // Pixels touched in part count in full: a span from 2.5 to 5.0 averages columns 2, 3 and 4.
    // The max keeps at least one column in a narrow span.
    int32_t x0 = int32_t(sx0), x1 = std::max(x0 + 1, int32_t(std::ceil(sx1)));
    int32_t y0 = int32_t(sy0), y1 = std::max(y0 + 1, int32_t(std::ceil(sy1)));
    // Rounding in the scale factors can push the last span slightly past the picture's edge.
    x1 = std::min(x1, p.w);
    y1 = std::min(y1, p.h);
    uint32_t acc[3] = {0, 0, 0}, n = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x, ++n) channel_sum(p.pixels[size_t(y) * size_t(p.w) + size_t(x)], acc);
    return (acc[0] + n / 2) / n << 16 | (acc[1] + n / 2) / n << 8 | (acc[2] + n / 2) / n;
  }
  // Pixel centres lie at half coordinates, hence the 0.5. At double size the second pixel spans
  // 0.5 to 1.0, so cx is 0.25: three quarters of column 0 and one quarter of column 1. At scale 1
  // this lands exactly on the source pixel.
  double cx = std::max(0.0, (sx0 + sx1) / 2 - 0.5), cy = std::max(0.0, (sy0 + sy1) / 2 - 0.5);
  int32_t x0 = std::min(int32_t(cx), p.w - 1), y0 = std::min(int32_t(cy), p.h - 1);
  // At the right and bottom edges the neighbour is the edge pixel itself, so the blend never reads
  // outside.
  int32_t x1 = std::min(x0 + 1, p.w - 1), y1 = std::min(y0 + 1, p.h - 1);
  double fx = cx - x0, fy = cy - y0;
  auto at = [&](int32_t x, int32_t y) { return p.pixels[size_t(y) * size_t(p.w) + size_t(x)]; };
  uint32_t out = 0;
  for (int32_t shift = 16; shift >= 0; shift -= 8) {
    auto c = [&](int32_t x, int32_t y) { return double(at(x, y) >> shift & 0xFF); };
    double v = (c(x0, y0) * (1 - fx) + c(x1, y0) * fx) * (1 - fy) + (c(x0, y1) * (1 - fx) + c(x1, y1) * fx) * fy;
    out |= uint32_t(v + 0.5) << shift;
  }
  return out;
}

// The picture fitted into the client area with the window rule, black around it.
static void compose_splash(int32_t cw, int32_t ch) {
  std::fill(splash_back.begin(), splash_back.end(), 0u);
  // Passing 0 for full screen picks the aspect-kept fit even in full screen, not the integer
  // scale.
  WinFitRect r = win_fit_rect(picture.w, picture.h, cw, ch, 0);
  if (r.w < 1 || r.h < 1) return;
  // Source pixels per destination pixel, so each destination pixel covers a kx by ky patch of the
  // picture.
  double kx = double(picture.w) / r.w, ky = double(picture.h) / r.h;
  for (int32_t y = std::max(0, r.y); y < std::min(ch, r.y + r.h); ++y)
    for (int32_t x = std::max(0, r.x); x < std::min(cw, r.x + r.w); ++x) {
      double sx = (x - r.x) * kx, sy = (y - r.y) * ky;
      splash_back[size_t(y) * size_t(cw) + size_t(x)] = smooth_sample(picture, sx, sx + kx, sy, sy + ky);
    }
}

// Returns 0 when there is no splash to show, and 1 while one is running, even if no back buffer is
// available or nothing had to be copied.
int32_t win_splash_present(int32_t full) {
  if (!win_splash_active || picture.pixels.empty()) return 0;
  int32_t cw = 0, ch = 0;
  uint32_t* back = host_backbuffer(&cw, &ch);
  if (!back || cw < 1 || ch < 1) return 1;
  // A changed client size makes the cache useless, so it is reallocated and marked for composing.
  if (splash_back.empty() || cw != splash_back_w || ch != splash_back_h) {
    splash_back.assign(size_t(cw) * size_t(ch), 0);
    splash_back_w = cw;
    splash_back_h = ch;
    win_splash_compose = 1;
  }
  if (!win_splash_compose) {
    // The cache is current: it is copied again on a full request, and otherwise the window is left
    // alone.
    if (full) {
      memcpy(back, splash_back.data(), splash_back.size() * sizeof(uint32_t));
      host_window_show();
    }
    return 1;
  }
  compose_splash(cw, ch);
  win_splash_compose = 0;
  memcpy(back, splash_back.data(), splash_back.size() * sizeof(uint32_t));
  host_window_show();
  return 1;
}

int32_t win_splash_capture(const char* path) {
  // The cache is empty until the first presentation with a usable back buffer, so there is nothing
  // to capture before that.
  if (!win_splash_active || splash_back.empty()) return 0;
  bmp_file_write24(path, splash_back.data(), splash_back_w, splash_back_h);
  return 1;
}

// ---- The splash --------------------------------------------------------------------

static int32_t pointer_buttons() {
  int32_t x = 0, y = 0, b = 0;
  inp_mouse_frame_pos(&x, &y, &b);
  return b;
}

static bool any_input_held() {
  // Scan code 0 is skipped; right Ctrl (120) and right Alt (121) fall inside the range.
  for (int32_t k = 1; k <= 127; ++k)
    if (inp_key_state[k]) return true;
  return pointer_buttons() != 0 || inp_any_controller_input() != 0;
}

// Returns 1 once the splash has run, however it ended, and 0 when the picture cannot be loaded, in
// which case no splash state has changed.
int32_t win_splash() {
  RgbPicture loaded;
  if (bmp_file_load(SPLASH_PICTURE.c_str(), &loaded) != 0 || loaded.w < 1 || loaded.h < 1) return 0;
  picture = std::move(loaded);
  // The title puts the display in the front end's mode first; a splash started
  // without it gets a window of that size.
  if (!win_window_open || !bmp_screen) win_set_gfx_mode(1, 640, 480, 0, 0);

  // The last line keeps a pointer into this string, so it must outlive the lines array.
  const std::string version = std::string("Version 1.0  /  ") + win_build_tag;
  const SplashLine lines[8] = {
      {150, 48, 38, "Trebuchet MS", 700, 0xD5E3F4, "T H E"},
      {388, 44, 25, "Segoe UI Semibold", 600, 0xBDD8F0, "A R C A D E   E M U L A T O R"},
      {445, 130, 104, "Georgia", 400, 0xEECB8F, "30 years"},
      {583, 45, 28, "Segoe UI", 400, 0xD8DBED, "1 9 9 6   \xE2\x80\x94   2 0 2 6"},
      {666, 48, 29, "Georgia", 400, 0xEEEAE2, "Thirty years have passed. The passion lives on."},
      {799, 35, 22, "Segoe UI", 400, 0xB9BCD1, "The Veldrane team  \xE2\x80\x94  its contributors"},
      {896, 32, 18, "Segoe UI", 400, 0x9EA6BE, "Press a key, click or press a controller button to continue"},
      {948, 26, 16, "Segoe UI", 400, 0x9EA6BE, version.c_str()},
  };
  for (const SplashLine& l : lines) win_splash_text(l.top, l.text, l.band, l.size, l.face, l.colour, l.weight);

  // win_splash_present answers 0 while the active flag is clear, so both flags are set before
  // win_present.
  win_splash_compose = 1;
  win_splash_active = 1;
  // A key pressed before the splash must not dismiss it.
  inp_last_key = 0;
  // A button already held now counts as old, so it has to be released before holding it can end
  // the splash.
  int32_t previous = pointer_buttons();
  win_present(1);
  ui_log_event("ANNIVERSARY30_BEGIN");
  uint32_t t0 = host_ticks_ms();
  win_splash_reason = 0;
  while (!emu_quit) {
    // Unsigned subtraction gives the right elapsed time even if the millisecond counter wraps.
    uint32_t elapsed = host_ticks_ms() - t0;
    if (elapsed >= SPLASH_MS) break;
    win_pump_messages();
    inp_script_idle(1);
    if (emu_quit) break;  // a closed window (or a scripted quit) ends it at once, reason 0
    int32_t buttons = pointer_buttons();
    // Called on every pass because it clears the presses: clicks during the first 200 ms are
    // dropped here. A key from that time stays in inp_last_key and is seen on the first pass after
    // it.
    const int32_t pressed = inp_mouse_frame_presses();  // also a click released before this look
    if (elapsed < SPLASH_DEAF_MS) {
      previous = buttons;
      continue;
    }
    if (inp_last_key) {
      win_splash_reason = 1;
      break;
    }
    if ((buttons && !previous) || pressed) {
      win_splash_reason = 2;
      break;
    }
    if (inp_any_controller_input()) {
      win_splash_reason = 3;
      break;
    }
    previous = buttons;
  }
  // A timeout or quit leaves reason 0 and skips the wait, since no input has to be released.
  if (win_splash_reason) {
    // The key, button or click that ended the splash must not reach the next screen.
    while (!emu_quit && any_input_held()) {
      win_pump_messages();
      inp_script_idle(1);
    }
  }
  fprintf(stderr, "ANNIVERSARY30 duration_ms=%lu reason=%d\n", (unsigned long)(host_ticks_ms() - t0),
          win_splash_reason);
  ui_log_event("ANNIVERSARY30_END");
  // Keys held during the wait may have set this again.
  inp_last_key = 0;
  win_splash_active = 0;
  splash_back.clear();
  splash_back.shrink_to_fit();
  splash_back_w = splash_back_h = 0;
  picture = RgbPicture{};
  // Comes after the active flag is cleared, so a redraw from here on no longer finds the splash.
  win_invalidate();
  return 1;
}
