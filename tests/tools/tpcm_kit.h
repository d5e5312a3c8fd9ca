// Recorded-sample containers ("TPCM") for the dedicated boards' tests and fuzz seeds:
// a header, an entry table and the sample data of each entry laid out after it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace tpcm {

using Bytes = std::vector<uint8_t>;

inline void put32(Bytes& b, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A valid file whose entry k holds samples[k] (16-bit little-endian), rate 22050.
inline Bytes make(const std::vector<std::vector<int16_t>>& samples) {
    const uint32_t count = static_cast<uint32_t>(samples.size());
    Bytes b(12 + 8 * count, 0);
    std::memcpy(b.data(), "TPCM", 4);
    put32(b, 4, 22050);
    put32(b, 8, count);
    for (uint32_t k = 0; k < count; k++) {
        put32(b, 12 + 8 * k, static_cast<uint32_t>(b.size()));
        put32(b, 16 + 8 * k, static_cast<uint32_t>(samples[k].size()));
        for (int16_t s : samples[k]) {
            b.push_back(static_cast<uint8_t>(s));
            b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
        }
    }
    return b;
}

// count entries of n samples each, entry k holding the value k + 1 throughout.
inline Bytes make_flat(uint32_t count, uint32_t n) {
    std::vector<std::vector<int16_t>> s(count);
    for (uint32_t k = 0; k < count; k++) s[k].assign(n, static_cast<int16_t>(k + 1));
    return make(s);
}

}  // namespace tpcm
