// Byte layout of the small processors' snapshot records: each field a little-endian
// u32, in field order, whatever the host's byte order.
#pragma once

#include <cstdint>
#include <initializer_list>

inline void cpu8_put_u32le(uint8_t* out, std::initializer_list<uint32_t> fields) {
  for (uint32_t v : fields) {
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
    out[2] = uint8_t(v >> 16);
    out[3] = uint8_t(v >> 24);
    out += 4;
  }
}
