// Bitmap-file reader and 24-bit writer.
#include "platform/bmp_file.h"

#include <cstdio>

#include "platform/files.h"

namespace {

// Decodes bitmap files into 0x00RRGGBB pixels and writes such pixels back as 24-bit files.
// Multi-byte fields go through little-endian helpers that work a byte at a time, so neither
// alignment nor host byte order matters. Loading reads the file into memory and hands it to the
// decoder, which checks header, colour table and pixel range before it touches the output picture.
uint32_t u16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t u32(const uint8_t* p) { return u16(p) | u16(p + 2) << 16; }
void put_u16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put_u32(uint8_t* p, uint32_t v) {
  put_u16(p, v & 0xFFFF);
  put_u16(p + 2, v >> 16);
}

// Caps a picture at 2^28 pixels, so the size products below stay within size_t.
constexpr int32_t BMP_MAX_SIDE = 16384;

}  // namespace

int32_t bmp_file_decode(const uint8_t* data, size_t size, RgbPicture* out) {
  // 54 bytes cover both headers, so the fixed offsets read below exist and size - 14 cannot wrap.
  if (size < 54 || data[0] != 'B' || data[1] != 'M') return -1;
  uint32_t offset = u32(data + 10);
  uint32_t header = u32(data + 14);
  if (header < 40 || header > size - 14) return -1;
  int32_t w = int32_t(u32(data + 18));
  int32_t h = int32_t(u32(data + 22));
  uint32_t planes = u16(data + 26), bits = u16(data + 28), compression = u32(data + 30);
  bool top_down = h < 0;
  // A negative height means top row first. INT32_MIN has no positive counterpart, so it becomes 0
  // and is refused by the next test.
  if (top_down) h = h == INT32_MIN ? 0 : -h;
  if (w < 1 || h < 1 || w > BMP_MAX_SIDE || h > BMP_MAX_SIDE || planes != 1) return -1;
  if (!(compression == 0 || (compression == 3 && bits == 32))) return -1;
  if (bits != 8 && bits != 24 && bits != 32) return -1;
  uint32_t colours[256] = {};
  if (bits == 8) {
    uint32_t used = u32(data + 46);
    // A count of 0 stands for the full 256 entries. Pixels that index past a shorter table come
    // out black, because colours starts zeroed.
    if (used == 0 || used > 256) used = 256;
    size_t table = 14 + size_t(header);
    if (table + size_t(used) * 4 > size) return -1;
    for (uint32_t i = 0; i < used; ++i) colours[i] = u32(data + table + 4 * i) & 0xFFFFFF;
  }
  // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
  size_t stride = (size_t(w) * bits / 8 + 3) & ~size_t(3);
  // Testing offset first keeps size - offset from wrapping around.
  if (offset > size || size - offset < stride * size_t(h)) return -1;
  out->w = w;
  out->h = h;
  out->pixels.assign(size_t(w) * size_t(h), 0);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = data + offset + stride * size_t(top_down ? y : h - 1 - y);
    uint32_t* d = out->pixels.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x) {
      if (bits == 8)
        d[x] = colours[row[x]];
      else {
        // Bytes are stored blue, green, red; the fourth byte of a 32-bit pixel is ignored.
        const uint8_t* p = row + size_t(x) * (bits / 8);
        d[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      }
    }
  }
  return 0;
}

int32_t bmp_file_load(const char* path, RgbPicture* out) {
  FILE* f = file_open(path, "rb");
  if (!f) return -1;
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    data.insert(data.end(), buf, buf + n);
    if (data.size() > (size_t(1) << 31)) break;  // far beyond any picture the reader takes
  }
  fclose(f);
  // An empty file arrives here with size 0 and is refused by the decoder's first test.
  return bmp_file_decode(data.data(), data.size(), out);
}

int32_t bmp_file_write24(const char* path, const uint32_t* pixels, int32_t w, int32_t h) {
  if (!pixels || w < 1 || h < 1) return -1;
  uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u;
  uint32_t image = stride * uint32_t(h);
  // Zero filling supplies the row padding and the header fields not set below.
  std::vector<uint8_t> out(54 + size_t(image), 0);
  uint8_t* hd = out.data();
  put_u16(hd, 19778);  // "BM"
  put_u32(hd + 2, 54 + image);
  put_u32(hd + 10, 54);
  put_u32(hd + 14, 40);
  put_u32(hd + 18, uint32_t(w));
  put_u32(hd + 22, uint32_t(h));  // positive: rows bottom-up
  put_u16(hd + 26, 1);
  put_u16(hd + 28, 24);
  put_u32(hd + 34, image);
  for (int32_t y = 0; y < h; ++y) {
    // File row 0 takes the last picture row, h - 1, since the file is stored bottom-up.
    const uint32_t* src = pixels + size_t(h - 1 - y) * size_t(w);
    uint8_t* d = hd + 54 + size_t(y) * stride;
    for (int32_t x = 0; x < w; ++x) {
      d[3 * x] = uint8_t(src[x]);
      d[3 * x + 1] = uint8_t(src[x] >> 8);
      d[3 * x + 2] = uint8_t(src[x] >> 16);
    }
  }
  FILE* f = file_open(path, "wb");
  if (!f) return -1;
  fwrite(out.data(), 1, out.size(), f);
  fclose(f);
  return 0;
}
