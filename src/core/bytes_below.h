// Range check of pixel and colour data in game-data packets: whether every byte of a
// block is below a power-of-two limit. It tests eight bytes at a time (the blocks run
// to megabytes and are checked on every load): a byte at or above the limit has one
// of the bits above the limit's low bits set.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// True when each of the n bytes at p is below limit (a power of two, 1 to 128).
inline bool bytes_below_pow2(const uint8_t* p, size_t n, uint8_t limit) {
    const uint64_t high = 0x0101010101010101ull * static_cast<uint8_t>(~(limit - 1u));
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & high) return false;
    }
    for (; i < n; i++)
        if (p[i] >= limit) return false;
    return true;
}
