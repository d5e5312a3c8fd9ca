// Synthetic game-data packets ("Z834") for the dedicated boards' tests, tools and
// benchmarks: a valid packet of any board type and variant, with helpers to place
// programs and data in its regions and to write it as a file beside a game script.
//
// dpk::make(type, variant) gives a packet the driver's check accepts: the type's
// header row (with the per-variant exceptions), the variant's layout, port bytes and
// option bytes, and zero-filled regions back to back. Region contents are the test's
// business: dpk::put / dpk::fill write into them; pixel regions 3-8 must stay below
// 16. Later board types add their rows to variant_rule() below.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "boards8/dedicated/packet.h"

namespace dpk {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& p, uint32_t at, uint32_t v) {
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(Bytes& p, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t get32(const Bytes& p, uint32_t at) {
    return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<uint32_t>(p[at + 3]) << 24;
}

// What a type's variant needs in the header beyond its table row.
struct VariantRule {
    int layout = 0;
    uint8_t ports[8] = {};
    int option_a = -1, option_b = -1;
    int width = -1;                  // overrides the row's width
    bool board49_v4 = false;         // type 29 variant 4's own header values
};

// Number of variants a board type accepts (0 .. count - 1).
inline int variant_count(int type) {
    switch (type) {
    case 10: case 21: case 24: case 27: case 32: return 2;
    case 14: return 24;
    case 19: return 4;
    case 23: return 3;
    case 28: case 29: return 5;
    default: return 1;
    }
}

inline VariantRule variant_rule(int type, int v) {
    VariantRule r;
    auto ports = [&r](std::initializer_list<int> b) {
        int i = 0;
        for (int x : b) r.ports[i++] = static_cast<uint8_t>(x);
    };
    switch (type) {
    case 12: r.layout = 3; break;
    case 14: {
        const DPacketVicVariant& row = boardd_vic_variants[v];
        r.layout = row.layout;
        ports({row.ports[0], row.ports[1], row.ports[2], row.ports[3]});
        r.option_a = row.map;
        r.option_b = row.palette;
        break;
    }
    case 17: r.layout = 1; ports({0, 0, 0x40}); break;
    case 18: r.layout = 1; ports({0xFF, 0xFF, 0xC9}); break;
    case 19: r.layout = v ? 3 : 0; ports({0xFF, 0xFF, v == 0 ? 0x1F : v == 3 ? 0xBF : 0x3F, 0xFF, 0xFE}); break;
    case 20: ports({0, 0, 0, 0x30, 0x40}); break;
    case 21: r.layout = 1; ports({0xFF, v ? 0xFC : 0xFD, v ? 0xF1 : 0xF3}); break;
    case 22: r.layout = 1; ports({0, 0, 0x80}); break;
    case 23: {
        static const int x[3] = {0xF6, 0xC0, 0xFF}, y[3] = {0xFF, 0x00, 0x7F};
        r.layout = 1;
        ports({0xFF, 0xFF, x[v], y[v]});
        if (v == 1) r.width = 288;
        break;
    }
    case 24: ports({0xFF, 0xFF, 0x26, 0xFF}); break;
    case 25: ports({0xFF, 0xFF, 0xFF, 0x9D}); break;
    case 26: ports({0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xE7, 0x0F, 0xBF}); break;
    case 27: ports({0xFF, 0xFF, 0xFF, 0x00, 0x80}); break;
    case 28: {
        static const int scrambler[5] = {0x46, 0x40, 0x52, 0x4C, 0x40};
        ports({0xFF, 0xFF, v == 0 ? 0x47 : 0x8D, 0x33, v == 1 ? 0xE0 : 0x00});
        r.option_a = scrambler[v];
        break;
    }
    case 29: ports({v == 1 ? 0xF7 : 0xFF, 0xFF, v == 2 ? 0xFE : 0xFF}); r.board49_v4 = v == 4; break;
    case 32: r.layout = 1; break;
    default: break;   // 1-11, 13, 15, 16, 30, 31: layout 0, ports 0
    }
    return r;
}

// The byte offset of region r in packet p.
inline uint32_t region_offset(const Bytes& p, int r) { return get32(p, DPK_REGION_TABLE + 8 * r); }
inline uint32_t region_size(const Bytes& p, int r) { return get32(p, DPK_REGION_TABLE + 8 * r + 4); }
inline uint8_t* region(Bytes& p, int r) { return p.data() + region_offset(p, r); }

// A valid packet of the type and variant, every region zero-filled.
inline Bytes make(int type, int variant = 0) {
    uint32_t length = DPACKET_HEADER_SIZE;
    for (int r = 0; r < DPACKET_REGIONS; r++) length += boardd_type_region_sizes[type - 1][r];
    Bytes p(length, 0);
    std::memcpy(p.data(), "Z834", 4);
    const VariantRule rule = variant_rule(type, variant);
    p[DPK_TYPE] = static_cast<uint8_t>(type);
    p[DPK_LAYOUT] = static_cast<uint8_t>(rule.layout);
    p[DPK_VERSION] = 1;
    p[DPK_VARIANT] = static_cast<uint8_t>(variant);
    std::memcpy(&p[DPK_PORTS], rule.ports, 8);
    if (rule.option_a >= 0) p[DPK_OPTION_A] = static_cast<uint8_t>(rule.option_a);
    if (rule.option_b >= 0) p[DPK_OPTION_B] = static_cast<uint8_t>(rule.option_b);
    DPacketTypeHeader h = boardd_type_headers[type - 1];
    if (rule.width >= 0) h.width = static_cast<uint32_t>(rule.width);
    if (rule.board49_v4) h = {256, 224, 0, 0, 1933560, 0, 1933560, 32226};
    put16(p, DPK_WIDTH, h.width);
    put16(p, DPK_HEIGHT, h.height);
    put16(p, DPK_X_OFFSET, h.x_offset);
    put16(p, DPK_Y_OFFSET, h.y_offset);
    put32(p, DPK_MAIN_CLOCK, h.main_clock);
    put32(p, DPK_SECOND_CLOCK, h.second_clock);
    put32(p, DPK_RATE_NUM, h.rate_num);
    put32(p, DPK_RATE_DEN, h.rate_den);
    uint32_t at = DPACKET_HEADER_SIZE;
    for (int r = 0; r < DPACKET_REGIONS; r++) {
        put32(p, DPK_REGION_TABLE + 8 * r, at);
        put32(p, DPK_REGION_TABLE + 8 * r + 4, boardd_type_region_sizes[type - 1][r]);
        at += boardd_type_region_sizes[type - 1][r];
    }
    return p;
}

// Copies bytes into region r at offset (clipped to the region).
inline void put(Bytes& p, int r, uint32_t offset, const Bytes& bytes) {
    const uint32_t size = region_size(p, r);
    for (size_t i = 0; i < bytes.size() && offset + i < size; i++) region(p, r)[offset + i] = bytes[i];
}
// A program goes into a CPU's data region and (for the main CPU) its opcode region.
inline void put_program(Bytes& p, int cpu, const Bytes& program) {
    if (cpu == 0) {
        put(p, 0, 0, program);
        put(p, 1, 0, program);
    } else {
        put(p, 2, 0, program);
    }
}
// Fills region r with gen(i) for every byte index i.
template <class Gen>
void fill(Bytes& p, int r, Gen gen) {
    uint8_t* d = region(p, r);
    for (uint32_t i = 0, n = region_size(p, r); i < n; i++) d[i] = static_cast<uint8_t>(gen(i));
}

inline Bytes read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
inline bool write_file(const std::string& path, const Bytes& p) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(p.data(), 1, p.size(), f) == p.size();
    return std::fclose(f) == 0 && ok;
}
// Type 28: the sine PROM of region 10 (entry i at byte 2i, 255 sin(pi i / 512)), so
// that direction 0 points up, 256 right, 512 down and 768 left.
inline Bytes g80v_sine_prom() {
    Bytes p(1024, 0);
    for (int i = 0; i < 512; i++) p[2 * i] = static_cast<uint8_t>(std::lround(255.0 * std::sin(M_PI * i / 512.0)));
    return p;
}

// Type 28: a vector memory image (from 0xE000) with two symbols: a white square from
// column 400, line 300 with sides of 200 (up, right, down, left), and a red stroke
// from (1008, 160) to the right that leaves the screen after 16 columns. Five
// segments and 160 + 4 x 264 + 160 + 164 = 1540 draw clocks.
inline Bytes g80v_figure() {
    Bytes m(0x114, 0);
    const uint8_t symbols[20] = {0x01, 0x90, 0x03, 0x8C, 0x03, 0x00, 0x01, 0, 0, 128,    // X 0x390, Y 0x38C, list 0x100
                                 0x81, 0xF0, 0x05, 0x00, 0x03, 0x10, 0x01, 0, 0, 128};   // X 0x5F0, Y 0x300, list 0x110
    std::memcpy(m.data(), symbols, sizeof symbols);
    const uint8_t vectors[20] = {0x7F, 200, 0x00, 0x00, 0x7F, 200, 0x00, 0x01, 0x7F, 200, 0x00, 0x02,
                                 0xFF, 200, 0x00, 0x03, 0xE1, 100, 0x00, 0x01};
    std::memcpy(m.data() + 0x100, vectors, 16);
    std::memcpy(m.data() + 0x110, vectors + 16, 4);
    return m;
}

// The game script that runs a packet file of the type (name without folder): the
// input bank 0xC4 with the system and player bytes, then the board and its packet.
inline std::string script(int type, const std::string& packet_name, const std::string& game = "dtest") {
    return "!REM Synthetic dedicated board\n.romsize 1\n.defram 0xc4 64\n.define io 0xc4\n.define iopl1 0x1003\n"
           ".define iopl2 0x1007\n.sound 3\n.ym2151\n.boardd " + std::to_string(type) + "\n.ddata " + packet_name + "\n.game " + game +
           "\n.shortname " + game + "\n.end\n";
}

}  // namespace dpk
