// Bitmaps, the palette and 8x8 text (see bitmap.h).
#include "platform/bitmap.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/exit.h"
#include "platform/platform.h"
#include "platform/profiler.h"

// Draws into 8-bit bitmaps through their row pointers and holds the screen, palette and text
// background that drawing and presentation share. Outlines and text clip pixel by pixel in
// bmp_putpixel, while fills and block copies cut the rectangle first and then work on whole rows.
// For both copies win_reference selects plain per-pixel loops; otherwise faster row-based routes
// run. A copy whose destination is bmp_screen itself ends by presenting the window, whereas fills,
// outlines and text only change memory.
Bitmap* bmp_screen;
PaletteEntry bmp_palette[256];
int32_t bmp_text_bg = -1;
BmpFont* bmp_font;

// Stretch offset table: source-column offsets for the visible destination columns,
// rebuilt when the column count, first column, source or destination width change.
static int32_t* stretch_table;
static int32_t stretch_capacity;  // entries allocated
static int32_t stretch_count = -1, stretch_first, stretch_sw, stretch_dw;  // what it was built for


// A count of -1 marks the table as built for nothing: real column counts are above 0, so the next
// table stretch cannot match and has to rebuild.
void bmp_release_stretch_table() {
  free(stretch_table);
  stretch_table = nullptr;
  stretch_capacity = 0;
  stretch_count = -1;
}

void bmp_init() {
  memset(bmp_palette, 0, sizeof bmp_palette);
  bmp_text_bg = -1;
  bmp_screen = nullptr;
  bmp_release_stretch_table();
}

[[noreturn]] static void bitmap_failure() {
  fprintf(stderr, "Cannot create bitmap\n");
  emu_exit(2);
}

// calloc leaves the new picture filled with colour 0. Sizes below 1 and failed allocations both
// end the program, so callers need no null check.
Bitmap* bmp_create(int32_t width, int32_t height) {
  if (width < 1 || height < 1) bitmap_failure();
  Bitmap* b = static_cast<Bitmap*>(calloc(1, sizeof(Bitmap)));
  uint8_t* pixels = static_cast<uint8_t*>(calloc(size_t(width) * size_t(height), 1));
  uint8_t** rows = static_cast<uint8_t**>(malloc(sizeof(uint8_t*) * size_t(height)));
  if (!b || !pixels || !rows) bitmap_failure();
  for (int32_t y = 0; y < height; ++y) rows[y] = pixels + size_t(y) * size_t(width);
  *b = Bitmap{width, height, rows, pixels, 1};
  return b;
}

// The row pointers are taken from the parent and shifted by x, so the rectangle has to lie inside
// the parent and the parent must outlive the sub-bitmap. A negative height becomes 0 rows.
Bitmap* bmp_create_sub(Bitmap* parent, int32_t x, int32_t y, int32_t width, int32_t height) {
  Bitmap* b = static_cast<Bitmap*>(calloc(1, sizeof(Bitmap)));
  if (!b) bitmap_failure();
  int32_t n = height > 0 ? height : 0;
  // At least one slot is requested because malloc(0) may return null, which the next test would
  // take for a failure.
  uint8_t** rows = static_cast<uint8_t**>(malloc(sizeof(uint8_t*) * size_t(n ? n : 1)));
  if (!rows) bitmap_failure();
  for (int32_t i = 0; i < n; ++i) rows[i] = parent->rows[y + i] + x;
  *b = Bitmap{width, n, rows, nullptr, 0};
  return b;
}

void bmp_destroy(Bitmap* bitmap) {
  if (!bitmap) return;
  if (bitmap->owns_pixels) free(bitmap->pixels);
  free(bitmap->rows);
  // Clears the global so that it does not keep pointing at freed memory.
  if (bitmap == bmp_screen) bmp_screen = nullptr;
  free(bitmap);
}

void bmp_clear_to_color(Bitmap* bitmap, int32_t color) {
  for (int32_t y = 0; y < bitmap->height; ++y)
    memset(bitmap->rows[y], uint8_t(color), size_t(bitmap->width));
}

void bmp_clear(Bitmap* bitmap) { bmp_clear_to_color(bitmap, 0); }

void bmp_putpixel(Bitmap* bitmap, int32_t x, int32_t y, int32_t color) {
  if (x >= 0 && x < bitmap->width && y >= 0 && y < bitmap->height)
    bitmap->rows[y][x] = uint8_t(color);
}

// Both corners are included. With x1 = -5 and x2 = 3 the clipped span is columns 0..3, four bytes
// per row; reversed corners draw nothing.
void bmp_rectfill(Bitmap* bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  int32_t color) {
  int32_t xa = std::max(x1, 0), xb = std::min(x2, bitmap->width - 1);
  int32_t ya = std::max(y1, 0), yb = std::min(y2, bitmap->height - 1);
  if (xa > xb || ya > yb) return;
  for (int32_t y = ya; y <= yb; ++y) memset(bitmap->rows[y] + xa, uint8_t(color), size_t(xb - xa + 1));
}

// Corners are inclusive and clipping is left to bmp_putpixel, so an edge outside the bitmap
// disappears while the others still show.
void bmp_rect(Bitmap* bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color) {
  for (int32_t x = x1; x <= x2; ++x) {
    bmp_putpixel(bitmap, x, y1, color);
    bmp_putpixel(bitmap, x, y2, color);
  }
  for (int32_t y = y1; y <= y2; ++y) {
    bmp_putpixel(bitmap, x1, y, color);
    bmp_putpixel(bitmap, x2, y, color);
  }
}

// The test compares bitmap pointers, so a copy into a sub-bitmap of the screen changes its pixels
// without presenting.
static void present_if_screen(const Bitmap* dest) {
  if (dest == bmp_screen && win_window_open) win_present(0);
}

// Clipped block copy shared by bmp_blit and the equal-size stretch.
static void blit_block(const Bitmap* src, Bitmap* dst, int32_t sx, int32_t sy, int32_t dx,
                       int32_t dy, int32_t w, int32_t h) {
  if (w < 1 || h < 1) return;
  // lx and ly are 0 or the most negative start, and they shorten the block as well as shift both
  // starts. With sx = -3, dx = 2, w = 10 and a source 8 wide in a 320-wide destination, cw =
  // min(10, 11, 318) - 3 = 7, sx becomes 0 and dx becomes 5.
  int32_t lx = std::min({sx, dx, 0}), ly = std::min({sy, dy, 0});
  int32_t cw = std::min({w, src->width - sx, dst->width - dx}) + lx;
  int32_t ch = std::min({h, src->height - sy, dst->height - dy}) + ly;
  if (cw <= 0 || ch <= 0) return;
  sx -= lx;
  sy -= ly;
  dx -= lx;
  dy -= ly;
  // Do the memory spans of the two blocks overlap (a bitmap blitted onto itself or
  // onto a sub-bitmap of it)? Then copy pixel by pixel in reading order.
  const uint8_t* s0 = src->rows[sy] + sx;
  const uint8_t* s1 = src->rows[sy + ch - 1] + sx + cw;
  const uint8_t* d0 = dst->rows[dy] + dx;
  const uint8_t* d1 = dst->rows[dy + ch - 1] + dx + cw;
  // std::less gives a total order even for pointers into unrelated allocations, where a plain <
  // does not. Spans that merely interleave, as with side-by-side sub-bitmaps, also count as
  // overlapping; that only costs the slower loop.
  bool overlap = std::less<const uint8_t*>()(s0, d1) && std::less<const uint8_t*>()(d0, s1);
  for (int32_t i = 0; i < ch; ++i) {
    const uint8_t* s = src->rows[sy + i] + sx;
    uint8_t* d = dst->rows[dy + i] + dx;
    if (overlap) {
      // The ascending order matches the reference loop: a block moved one pixel to the right
      // repeats its first pixel along the row. memcpy is undefined for overlapping memory.
      for (int32_t j = 0; j < cw; ++j) d[j] = s[j];
    } else {
      memcpy(d, s, size_t(cw));
    }
  }
}

void bmp_blit(const Bitmap* source, Bitmap* dest, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
              int32_t w, int32_t h) {
  win_prof_begin(PROF_BITMAP_COPY);
  if (win_reference) {
    for (int32_t i = 0; i < h; ++i) {
      int32_t ys = sy + i, yd = dy + i;
      if (ys < 0 || ys >= source->height || yd < 0 || yd >= dest->height) continue;
      for (int32_t j = 0; j < w; ++j) {
        int32_t xs = sx + j, xd = dx + j;
        if (xs >= 0 && xs < source->width && xd >= 0 && xd < dest->width)
          dest->rows[yd][xd] = source->rows[ys][xs];
      }
    }
  } else {
    blit_block(source, dest, sx, sy, dx, dy, w, h);
  }
  // The timed section closes before the presentation, so win_present is not counted as bitmap
  // copying.
  win_prof_end(PROF_BITMAP_COPY);
  present_if_screen(dest);
}

// The plain per-pixel loop. Destination pixels whose source lies outside the source
// bitmap are left alone (callers keep the source inside; this only guards memory).
static void stretch_plain(const Bitmap* src, Bitmap* dst, int32_t sx, int32_t sy, int32_t sw,
                          int32_t sh, int32_t dx, int32_t dy, int32_t dw, int32_t dh) {
  for (int32_t i = 0; i < dh; ++i) {
    int32_t yd = dy + i;
    // Rounds down to the source row, in 64 bits so that the product cannot overflow: with sh = 100
    // and dh = 200, rows i = 0, 1, 2, 3 read source rows 0, 0, 1, 1.
    int32_t ys = sy + int32_t(int64_t(sh) * i / dh);
    if (yd < 0 || yd >= dst->height || ys < 0 || ys >= src->height) continue;
    const uint8_t* s = src->rows[ys];
    for (int32_t j = 0; j < dw; ++j) {
      int32_t xd = dx + j;
      int32_t xs = sx + int32_t(int64_t(j) * sw / dw);
      if (xd >= 0 && xd < dst->width && xs >= 0 && xs < src->width) dst->rows[yd][xd] = s[xs];
    }
  }
}

void bmp_stretch_blit(const Bitmap* source, Bitmap* dest, int32_t sx, int32_t sy, int32_t sw,
                      int32_t sh, int32_t dx, int32_t dy, int32_t dw, int32_t dh) {
  // Keeps dw and dh out of the divisions below when they are 0, and returns before win_prof_begin
  // so that begin and end stay paired.
  if (sw < 1 || sh < 1 || dw < 1 || dh < 1) return;
  win_prof_begin(PROF_BITMAP_COPY);
  if (win_reference) {
    stretch_plain(source, dest, sx, sy, sw, sh, dx, dy, dw, dh);
  } else if (sw == dw && sh == dh) {
    blit_block(source, dest, sx, sy, dx, dy, dw, dh);
  } else if (sx < 0 || sy < 0 || sx + sw > source->width || sy + sh > source->height) {
    stretch_plain(source, dest, sx, sy, sw, sh, dx, dy, dw, dh);  // a source rectangle outside
  } else {
    // j0..j1 and i0..i1 are the visible destination columns and rows, end excluded. With dx = -4,
    // dw = 20 and a wide enough destination, j0 = 4, j1 = 20 and count = 16.
    int32_t j0 = -std::min(dx, 0), j1 = std::min(dest->width - dx, dw);
    int32_t i0 = -std::min(dy, 0), i1 = std::min(dest->height - dy, dh);
    int32_t count = j1 - j0;
    if (count > 0 && i1 > i0) {
      bool table_ok = true;
      if (count > stretch_capacity) {
        void* grown = realloc(stretch_table, sizeof(int32_t) * size_t(count));
        if (grown) {
          stretch_table = static_cast<int32_t*>(grown);
          stretch_capacity = count;
          // The old contents no longer cover the wanted columns, so a rebuild is forced. If
          // realloc fails, the old table and its capacity stay valid and this call uses the plain
          // loop.
          stretch_count = -1;
        } else {
          table_ok = false;
        }
      }
      if (!table_ok) {
        stretch_plain(source, dest, sx, sy, sw, sh, dx, dy, dw, dh);
      } else {
        // sx is not part of the key because the offsets are relative to it; a sprite sheet drawn
        // at one size reuses the table. With sw = 10, dw = 20 and j0 = 4, entry 0 is 4 * 10 / 20 =
        // 2.
        if (stretch_count != count || stretch_first != j0 || stretch_sw != sw || stretch_dw != dw) {
          for (int32_t k = 0; k < count; ++k)
            stretch_table[k] = int32_t(int64_t(k + j0) * sw / dw);
          stretch_count = count;
          stretch_first = j0;
          stretch_sw = sw;
          stretch_dw = dw;
        }
        for (int32_t i = i0; i < i1; ++i) {
          // s already includes sx. Offsets stay below sw and the source rectangle was checked
          // above, so the inner loop needs no bounds test.
          const uint8_t* s = source->rows[sy + int32_t(int64_t(sh) * i / dh)] + sx;
          uint8_t* d = dest->rows[dy + i] + dx + j0;
          for (int32_t k = 0; k < count; ++k) d[k] = s[stretch_table[k]];
        }
      }
    }
  }
  win_prof_end(PROF_BITMAP_COPY);
  present_if_screen(dest);
}

// An index outside 0..255 is ignored, and the change is not presented from here.
void bmp_set_color(int32_t index, PaletteEntry entry) {
  if (index >= 0 && index < 256) bmp_palette[index] = entry;
}

void bmp_set_color_alt(int32_t index, PaletteEntry entry) { bmp_set_color(index, entry); }

void bmp_set_palette(const PaletteEntry* palette) { memcpy(bmp_palette, palette, sizeof bmp_palette); }

void bmp_get_palette(PaletteEntry* palette) { memcpy(palette, bmp_palette, sizeof bmp_palette); }

void bmp_set_palette_show(const PaletteEntry* palette) {
  bmp_set_palette(palette);
  if (win_window_open) win_present(0);
}

void bmp_black_palette() {
  memset(bmp_palette, 0, sizeof bmp_palette);
  if (win_window_open) win_present(0);
}

void bmp_text_mode(int32_t color) { bmp_text_bg = color; }

// Counts bytes, 8 pixels each, so a multi-byte character measures as several cells.
int32_t bmp_text_length(const BmpFont*, const char* text) {
  return text ? int32_t(8 * strlen(text)) : 0;
}

void bmp_textout(Bitmap* bitmap, const BmpFont*, const char* text, int32_t x, int32_t y,
                 int32_t color) {
  if (!text) return;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p, x += 8) {
    // Control codes, newline included, draw as '?', which keeps c - 32 inside the 224 glyphs.
    // Reading through unsigned char keeps codes above 127 positive.
    unsigned c = *p < 32 ? '?' : *p;
    const uint8_t* glyph = bmp_font_glyphs[c - 32];
    for (int32_t r = 0; r < 8; ++r)
      for (int32_t col = 0; col < 8; ++col) {
        if (glyph[r] & (0x80 >> col))
          bmp_putpixel(bitmap, x + col, y + r, color);
        else if (bmp_text_bg >= 0)
          bmp_putpixel(bitmap, x + col, y + r, bmp_text_bg);
      }
  }
}

// Half of 8 pixels per character is 4, so "ABC" centred on x = 100 starts at 88.
int32_t bmp_textout_centre(Bitmap* bitmap, const BmpFont* font, const char* text, int32_t x,
                           int32_t y, int32_t color) {
  bmp_textout(bitmap, font, text, x - 4 * int32_t(text ? strlen(text) : 0), y, color);
  return 0;
}

int32_t bmp_textprintf(Bitmap* bitmap, const BmpFont* font, int32_t x, int32_t y, int32_t color,
                       const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  // Output longer than 1023 characters is cut off, still terminated.
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  bmp_textout(bitmap, font, buf, x, y, color);
  return 0;
}

void bmp_vsync() {}
int32_t bmp_is_linear(const Bitmap*) { return 1; }
int32_t bmp_is_planar(const Bitmap*) { return 0; }
