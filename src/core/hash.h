// FNV-1a 32-bit hash (offset basis 0x811c9dc5, prime 16777619), used for save-block
// checks, the script load fingerprint, NVRAM change detection, traces and sound hashes.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t FNV1A_BASIS = 0x811c9dc5u;

// Continues hash h over len bytes at data.
inline uint32_t fnv1a(uint32_t h, const void* data, size_t len) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < len; i++) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}
