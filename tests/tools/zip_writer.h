// Test helper: writes a ZIP archive of stored members (zlib only for the CRC-32).
#pragma once
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Builds the whole archive in memory in one pass: each member's header, name and data go to one
// buffer while its directory record goes to a second, which is appended after the last member,
// followed by the end record.
inline void write_zip(const std::string& path,
                      const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members) {
    std::vector<uint8_t> out, central;
    // Low byte first, as ZIP requires: u32 of 0x04034B50 gives 50 4B 03 04. Only the low 16 bits
    // of x are kept.
    auto u16 = [](std::vector<uint8_t>& v, uint32_t x) { v.push_back(x & 0xFF), v.push_back((x >> 8) & 0xFF); };
    auto u32 = [&](std::vector<uint8_t>& v, uint32_t x) { u16(v, x & 0xFFFF), u16(v, x >> 16); };
    for (const auto& [name, data] : members) {
        uint32_t crc = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
        // Taken before the header is appended, because the directory record must point at the
        // header's first byte. With a first member "a" of 3 bytes, the second starts at 30 + 1 + 3
        // = 34.
        uint32_t offset = static_cast<uint32_t>(out.size());
        u32(out, 0x04034B50), u16(out, 10), u16(out, 0), u16(out, 0), u32(out, 0), u32(out, crc);
        // Compressed and uncompressed size are equal, since method 0 stores the bytes as they are.
        u32(out, static_cast<uint32_t>(data.size())), u32(out, static_cast<uint32_t>(data.size()));
        u16(out, static_cast<uint32_t>(name.size())), u16(out, 0);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), data.begin(), data.end());
        u32(central, 0x02014B50), u16(central, 20), u16(central, 10), u16(central, 0), u16(central, 0);
        u32(central, 0), u32(central, crc), u32(central, static_cast<uint32_t>(data.size()));
        u32(central, static_cast<uint32_t>(data.size())), u16(central, static_cast<uint32_t>(name.size()));
        u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0), u32(central, 0), u32(central, offset);
        central.insert(central.end(), name.begin(), name.end());
    }
    // Must be read before the directory is appended, as the end record gives where it starts.
    uint32_t dir_offset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    // With no members this 22-byte record is the whole file, a valid empty archive.
    u32(out, 0x06054B50), u16(out, 0), u16(out, 0), u16(out, static_cast<uint32_t>(members.size()));
    u16(out, static_cast<uint32_t>(members.size())), u32(out, static_cast<uint32_t>(central.size()));
    u32(out, dir_offset), u16(out, 0);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                static_cast<std::streamsize>(out.size()));
}
