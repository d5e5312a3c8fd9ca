// PCX snapshots: 8-bit run-length PCX with a 256-colour palette trailer.
#include <cstring>

#include "platform/bitmap.h"
#include "platform/files.h"

static void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

int32_t bmp_save_pcx(const char* path, const Bitmap* bitmap, const PaletteEntry* palette) {
  FILE* f = file_open(path, "wb");
  if (!f) return -1;
  int32_t w = bitmap->width, h = bitmap->height;
  int32_t line = (w + 1) & ~1;  // bytes per plane line, even
  uint8_t header[128] = {};
  header[0] = 10;  // manufacturer
  header[1] = 5;   // version
  header[2] = 1;   // run-length encoding
  header[3] = 8;   // bits per pixel
  put16(header + 8, uint32_t(w - 1));
  put16(header + 10, uint32_t(h - 1));
  header[65] = 1;  // planes
  put16(header + 66, uint32_t(line));
  put16(header + 68, 1);
  file_write(header, sizeof header, f);
  // Each byte is written alone (runs are never merged); values of 192 and up need
  // the run prefix 193.
  uint8_t* out = new uint8_t[size_t(line) * 2];
  for (int32_t y = 0; y < h; ++y) {
    size_t n = 0;
    for (int32_t x = 0; x < line; ++x) {
      uint8_t v = x < w ? bitmap->rows[y][x] : 0;
      if (v >= 192) out[n++] = 193;
      out[n++] = v;
    }
    file_write(out, n, f);
  }
  delete[] out;
  uint8_t trailer[769];
  trailer[0] = 12;
  for (int i = 0; i < 256; ++i) {
    trailer[1 + 3 * i] = uint8_t(bmp_component8(palette[i].r));
    trailer[2 + 3 * i] = uint8_t(bmp_component8(palette[i].g));
    trailer[3 + 3 * i] = uint8_t(bmp_component8(palette[i].b));
  }
  file_write(trailer, sizeof trailer, f);
  file_close(f);
  return 0;
}

Bitmap* bmp_read_pcx(const char* path, PaletteEntry* palette) {
  FILE* f = file_open(path, "rb");
  if (!f) return nullptr;
  uint8_t header[128];
  if (file_read(header, 128, f) != 128 || header[0] != 10 || header[3] != 8 || header[65] != 1) {
    file_close(f);
    return nullptr;
  }
  int32_t xmax = header[8] | header[9] << 8, ymax = header[10] | header[11] << 8;
  int32_t n = header[66] | header[67] << 8;
  Bitmap* b = bmp_create(xmax + 1, ymax + 1);
  if (n != 0) {
    bool eof = false;
    for (int32_t y = 0; y <= ymax && !eof; ++y) {
      int32_t i = 0;
      while (i < n) {
        int c = fgetc(f);
        if (c == EOF) {
          eof = true;
          break;
        }
        int count = 1, value = c;
        if ((c & 0xC0) == 0xC0) {
          count = c & 63;
          value = fgetc(f);
          if (value == EOF) {
            eof = true;
            break;
          }
        }
        for (; count > 0 && i < n; --count, ++i)
          if (i <= xmax) b->rows[y][i] = uint8_t(value);
      }
    }
  }
  if (palette && fseek(f, -768, SEEK_END) == 0) {
    uint8_t rgb[768];
    if (file_read(rgb, 768, f) == 768)
      for (int i = 0; i < 256; ++i) {
        palette[i].r = rgb[3 * i] / 4;
        palette[i].g = rgb[3 * i + 1] / 4;
        palette[i].b = rgb[3 * i + 2] / 4;
      }
  }
  file_close(f);
  return b;
}

Bitmap* bmp_load_pcx(const char* path, PaletteEntry* palette) { return bmp_read_pcx(path, palette); }
