// Bitmap files of the host's bitmap format ("BM"): the reader of the splash picture and
// the 24-bit writer of the splash capture.
//
// The reader takes uncompressed pictures of 8 bits (with their colour table), 24 bits
// and 32 bits (also with the default bit fields), stored bottom-up or top-down, up to
// 16384 x 16384 pixels, and refuses anything else or anything whose pixels lie
// outside the file.
//
// Public calls: bmp_file_decode, bmp_file_load, bmp_file_write24.
// Not emulated: compressed (RLE, JPEG, PNG) and 1-, 4- and 16-bit pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct RgbPicture {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, w * h, top row first
};

// 0 and the picture, or -1 when the data is not a picture the reader takes.
int32_t bmp_file_decode(const uint8_t* data, size_t size, RgbPicture* out);
// The same from a file; -1 when it does not open.
int32_t bmp_file_load(const char* path, RgbPicture* out);
// Writes w x h pixels (0x00RRGGBB, top row first) as a 24-bit bottom-up file: the
// 14-byte file header, the 40-byte information header and rows padded to 4 bytes.
// 0 on success, -1 when the file cannot be created.
int32_t bmp_file_write24(const char* path, const uint32_t* pixels, int32_t w, int32_t h);
