// The anniversary splash: picture, text lines, presentation path, wait and capture.
#include "platform/splash.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"

uint8_t win_splash_active;
uint8_t win_splash_compose;
int32_t win_splash_reason;

// The splash back buffer: what the window shows while the splash runs (client size).
static std::vector<uint32_t> splash_back;
static int32_t splash_back_w, splash_back_h;

void win_splash_init() {
  win_splash_active = 0;
  win_splash_compose = 0;
  win_splash_reason = 0;
  splash_back.clear();
  splash_back.shrink_to_fit();
  splash_back_w = splash_back_h = 0;
}

static void put_u16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
static void put_u32(uint8_t* p, uint32_t v) {
  put_u16(p, v & 0xFFFF);
  put_u16(p + 2, v >> 16);
}

int32_t win_write_bmp24(const char* path, const uint32_t* pixels, int32_t w, int32_t h) {
  if (!pixels || w < 1 || h < 1) return -1;
  uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u;
  uint32_t image = stride * uint32_t(h);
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
    const uint32_t* src = pixels + size_t(h - 1 - y) * size_t(w);
    uint8_t* d = hd + 54 + size_t(y) * stride;
    for (int32_t x = 0; x < w; ++x) {
      d[3 * x] = uint8_t(src[x]);           // blue
      d[3 * x + 1] = uint8_t(src[x] >> 8);  // green
      d[3 * x + 2] = uint8_t(src[x] >> 16); // red
    }
  }
  FILE* f = file_open(path, "wb");
  if (!f) return -1;
  fwrite(out.data(), 1, out.size(), f);
  fclose(f);
  return 0;
}

int32_t win_splash_capture(const char* path) {
  if (!win_splash_active || splash_back.empty()) return 0;
  win_write_bmp24(path, splash_back.data(), splash_back_w, splash_back_h);
  return 1;
}

int32_t win_splash_present(int32_t) { return 0; }
