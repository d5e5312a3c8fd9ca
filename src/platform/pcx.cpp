// PCX pictures: the 256-colour run-length form (snapshots, logos) and the 24-bit
// three-plane form of X/Y-board snapshots, whose colours come partly from the RGB
// layer.
#include <cstring>
#include <vector>

#include "boards68k/board16.h"
#include "core/emu_seams.h"
#include "platform/bitmap.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/window_internal.h"
#include "video/video.h"

static void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// One value as written: values of 192 and up need the run prefix 193 (a run of one);
// runs are never merged.
static void put_escaped(std::vector<uint8_t>& out, uint8_t v) {
  if (v >= 192) out.push_back(193);
  out.push_back(v);
}

int32_t bmp_save_pcx(const char* path, const Bitmap* bitmap, const PaletteEntry* palette) {
  const bool rgb = !win_menu_screen_up() && road_rgb_layer_valid && road_board_kind >= 8 &&
                   road_board_kind <= 18 && bmp_screen &&
                   (bitmap == bmp_screen || (vid_view_bitmap && bitmap == vid_view_bitmap));
  // The picture is built in memory and replaces the file whole: a full disk leaves no
  // empty or cut picture behind.
  std::vector<uint8_t> file;
  int32_t w = bitmap->width, h = bitmap->height;
  int32_t line = (w + 1) & ~1;  // bytes per plane line, even
  uint8_t header[128] = {};
  header[0] = 10;  // manufacturer
  header[1] = 5;   // version
  header[2] = 1;   // run-length encoding
  header[3] = 8;   // bits per pixel and plane
  put16(header + 8, uint32_t(w - 1));
  put16(header + 10, uint32_t(h - 1));
  header[65] = rgb ? 3 : 1;  // planes
  put16(header + 66, uint32_t(line));
  put16(header + 68, 1);
  file.insert(file.end(), header, header + sizeof header);

  std::vector<uint8_t>& out = file;
  out.reserve(sizeof header + size_t(line) * size_t(h) * (rgb ? 3 : 1) + 769);
  if (!rgb) {
    for (int32_t y = 0; y < h; ++y) {
      if (y % 32 == 0) win_service_audio();  // keeps the sound fed during a long write
      for (int32_t x = 0; x < line; ++x) put_escaped(out, x < w ? bitmap->rows[y][x] : 0);
    }
    uint8_t trailer[769];
    trailer[0] = 12;
    for (int i = 0; i < 256; ++i) {
      trailer[1 + 3 * i] = uint8_t(bmp_component8(palette[i].r));
      trailer[2 + 3 * i] = uint8_t(bmp_component8(palette[i].g));
      trailer[3 + 3 * i] = uint8_t(bmp_component8(palette[i].b));
    }
    file.insert(file.end(), trailer, trailer + sizeof trailer);
  } else {
    // The screen bitmap shows the layer (at the view offset) where its index is 0; the
    // game view is the layer alone.
    const bool screen = bitmap == bmp_screen;
    const int32_t ox = screen ? emu_center_x : 0, oy = screen ? emu_center_y : 0;
    std::vector<uint32_t> colours(static_cast<size_t>(line));
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < line; ++x) {
        uint32_t c = 0;
        if (x < w) {
          uint8_t i = bitmap->rows[y][x];
          int32_t lx = x - ox, ly = y - oy;
          if (screen && i)
            c = bmp_component8(palette[i].r) << 16 | bmp_component8(palette[i].g) << 8 |
                bmp_component8(palette[i].b);
          else if (lx >= 0 && lx < 320 && ly >= 0 && ly < 224)
            c = road_rgb_layer[size_t(ly) * 320 + size_t(lx)];
        }
        colours[size_t(x)] = c;
      }
      for (int shift = 16; shift >= 0; shift -= 8)  // red, green, blue plane lines
        for (int32_t x = 0; x < line; ++x)
          put_escaped(out, x < w ? uint8_t(colours[size_t(x)] >> shift) : 0);
    }
  }
  return file_replace(path, file.data(), file.size()) == 0 ? 0 : -1;
}

// The largest picture the reader accepts, each side.
static constexpr int64_t PCX_MAX_SIDE = 8192;

Bitmap* bmp_decode_pcx(const uint8_t* data, size_t size, PaletteEntry* palette) {
  if (size < 128) return nullptr;
  const uint8_t* header = data;
  if (header[0] != 10 || header[3] != 8 || header[65] != 1) return nullptr;
  int64_t width = int64_t(header[8] | header[9] << 8) + 1;
  int64_t height = int64_t(header[10] | header[11] << 8) + 1;
  if (width > PCX_MAX_SIDE || height > PCX_MAX_SIDE) return nullptr;
  int64_t n = header[66] | header[67] << 8;  // bytes per plane line
  Bitmap* b = bmp_create(int32_t(width), int32_t(height));
  size_t pos = 128;
  if (n != 0) {
    for (int64_t y = 0; y < height && pos < size; ++y) {
      uint8_t* row = b->rows[y];
      int64_t i = 0;
      while (i < n && pos < size) {
        uint8_t c = data[pos++];
        int64_t count = 1;
        uint8_t value = c;
        if ((c & 0xC0) == 0xC0) {
          count = c & 63;
          if (pos >= size) break;
          value = data[pos++];
        }
        // Columns past the picture are decoded but not stored; a run that crosses
        // the end of the line loses its rest.
        for (; count > 0 && i < n; --count, ++i)
          if (i < width) row[i] = value;
      }
    }
  }
  // The palette is the last 768 bytes; a file too short to hold one after its
  // marker byte keeps the caller's palette.
  if (palette && size >= 769) {
    const uint8_t* rgb = data + size - 768;
    for (int i = 0; i < 256; ++i) {
      palette[i].r = rgb[3 * i] / 4;
      palette[i].g = rgb[3 * i + 1] / 4;
      palette[i].b = rgb[3 * i + 2] / 4;
    }
  }
  return b;
}

Bitmap* bmp_read_pcx(const char* path, PaletteEntry* palette) {
  // The largest picture the reader accepts, every value escaped, with its palette.
  constexpr size_t largest = 128 + 2 * PCX_MAX_SIDE * PCX_MAX_SIDE + 769;
  std::vector<uint8_t> data;
  if (file_read_regular(path, largest, data) != 0) return nullptr;
  return bmp_decode_pcx(data.data(), data.size(), palette);
}

Bitmap* bmp_load_pcx(const char* path, PaletteEntry* palette) { return bmp_read_pcx(path, palette); }
