// Fuzz target: the Deflate decoder on arbitrary bytes (archive members come from
// outside). The first four bytes choose the declared output size (up to 1 MB); the
// rest is the stream. Every input must end with a result code, never write beyond
// the declared size, and report an overflow rather than produce more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/rom/inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t declared = (data[0] | (data[1] << 8) | (data[2] << 16) | (uint32_t(data[3]) << 24)) % (1u << 20);
  static std::vector<uint8_t> out((1u << 20) + 1);
  out[declared] = 0xA5;  // a guard byte right past the declared size
  uint32_t produced = 0;
  int overflow = 0;
  int r = zip_inflate_memory(data + 4, size - 4, out.data(), declared, &produced, &overflow);
  if (r < 0 || r > 3 || produced > declared || out[declared] != 0xA5) abort();
  return 0;
}
