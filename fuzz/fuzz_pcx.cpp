// Fuzz target: the PCX reader on arbitrary bytes (PCX files come from outside). Every
// input must either be refused or give a bitmap of at most 8192 x 8192 without reading
// or writing outside its buffers; the palette is always offered so that path runs too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PaletteEntry palette[256];
  Bitmap* b = bmp_decode_pcx(data, size, palette);
  if (b) {
    if (b->width < 1 || b->width > 8192 || b->height < 1 || b->height > 8192) abort();
    // Touch the corners so a bitmap too small for its size shows.
    volatile uint8_t sum = b->rows[0][0];
    sum = uint8_t(sum + b->rows[b->height - 1][b->width - 1]);
    (void)sum;
    bmp_destroy(b);
  }
  return 0;
}
