// Fuzz target: the data packets of the G-80, Zaxxon, System E and System 1/2
// families, as their data lines check them. Random bytes would never pass a magic
// and an exact length of several hundred KB, so the input describes a packet: byte 0
// picks the family and byte 1 the kind; a valid packet of that kind is built, then
// 4-byte edits (offset high, middle, low byte, value) change it, and a final odd
// byte drops or adds one byte at the end. Whatever the packet, the check must end
// without reading outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/gcs/gcs_cmd.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& p, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A packet the family's check accepts for the kind (or the nearest it can be).
Bytes valid_packet(char family, int kind) {
    Bytes p;
    switch (family) {
    case 'g': {
        static const uint8_t byte8[7] = {0, 62, 70, 63, 82, 63, 0};
        static const uint32_t map_size[7] = {0, 0, 0, 0x4000, 0x2000, 0x4000, 0x8000};
        p.assign(460160, 0);
        std::memcpy(p.data(), "G833", 4);
        p[4] = static_cast<uint8_t>(kind), p[5] = 3, p[8] = byte8[kind], p[9] = 1;
        put32(p, 12, map_size[kind]);
        break;
    }
    case 'z':
        p.assign(395840, 0);
        std::memcpy(p.data(), "ZX32", 4);
        p[4] = static_cast<uint8_t>(kind), p[5] = kind == 6 ? 3 : 1, p[8] = kind == 3 || kind == 4 ? 128 : 64, p[9] = 1;
        break;
    case 'e':
        p.assign(655424, 0);
        std::memcpy(p.data(), "SGE1", 4);
        p[4] = static_cast<uint8_t>(kind), p[5] = kind == 4 || kind == 8 ? 1 : 0, p[8] = kind >= 9 ? 1 : 0;
        break;
    default:
        if (kind < 5) {
            p.assign(278792, 0);
            std::memcpy(p.data(), "S1A1", 4);
        } else if (kind <= 24) {
            p.assign(496704, 0);
            std::memcpy(p.data(), "S1B1", 4);
            p[6] = 32, p[11] = 12, p[12] = 1;
        } else {
            p.assign(693312, 0);
            std::memcpy(p.data(), "S2A1", 4);
            p[6] = 32, p[8] = 1, p[11] = 12, p[12] = 2, p[13] = 1, p[14] = kind == 26;
            p[17] = kind == 25 || kind == 30;
        }
        p[4] = static_cast<uint8_t>(kind);
        break;
    }
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const char families[4] = {'g', 'z', 'e', '1'};
    static const int kinds[4] = {6, 8, 12, 32};
    const char family = families[data[0] % 4];
    const int kind = 1 + data[1] % kinds[data[0] % 4];
    Bytes p = valid_packet(family, kind);
    if (gcs_packet8_check(family, p.data(), static_cast<uint32_t>(p.size()), kind) != nullptr)
        std::abort();  // the packet built for the kind passes
    size_t i = 2;
    for (; i + 4 <= size; i += 4) {
        size_t at = (static_cast<size_t>(data[i]) << 16 | data[i + 1] << 8 | data[i + 2]) % p.size();
        p[at] = data[i + 3];
    }
    if (size - i == 1) p.pop_back();
    if (size - i >= 2) p.push_back(data[size - 1]);
    // An exact copy: a read past the end is caught at the first byte beyond it.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(p.size()));
    std::memcpy(copy, p.data(), p.size());
    gcs_packet8_check(family, copy, static_cast<uint32_t>(p.size()), kind);
    std::free(copy);
    return 0;
}
