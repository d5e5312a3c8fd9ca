// Loads a generated packet and the input bank the 8-bit drivers read.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu68k/m68k.h"

inline std::vector<uint8_t> load_packet(const char* name) {
    std::ifstream in(std::string(VLD_S1E_PACKETS) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// A released input bank: every key up, DIP bytes 0xFF.
inline void released_inputs() {
    static uint8_t bank[0x10000];
    for (auto& b : bank) b = 0xFF;
    m68k_bank_ptr[0xC4] = bank;
}

inline uint32_t frame_hash(const void* p, size_t n) {
    uint32_t h = 0x811c9dc5u;
    for (size_t i = 0; i < n; i++) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 16777619u;
    return h;
}
