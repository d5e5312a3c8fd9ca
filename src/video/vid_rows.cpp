/*
 * Row helpers for pens and pixels: turning, mirroring, table lookup, tile and bit-pattern
 * expansion, and palette-word packing. They work on the caller's buffers and keep no changing
 * state, so calls may come in any order. None checks pointers or ranges; the caller must size
 * every buffer and table.
 */
#include "video/vid_rows.h"

#include <cstring>

namespace {
// Byte i of entry b is bit 7 - i of b: one plane byte spread over eight pixels.
struct SpreadTable {
    uint64_t v[256];
    constexpr SpreadTable() : v() {
        // Bit 7 lands in the lowest byte: 0x81 becomes 0x0100000000000001.
        for (uint32_t b = 0; b < 256; b++)
            for (uint32_t i = 0; i < 8; i++) v[b] |= uint64_t((b >> (7 - i)) & 1) << (8 * i);
    }
};
constexpr SpreadTable kSpread;

inline const uint16_t* row_at(const uint16_t* p, int32_t k, int32_t pitch) {
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(p) + k * pitch);
}
inline uint16_t* row_at(uint16_t* p, int32_t k, int32_t pitch) {
    return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(p) + k * pitch);
}
}  // namespace

// Quarter turn anticlockwise for positive pitches, which count bytes: source column i becomes the
// row i lines above dst. So dst must point at the lowest of the four output rows.
void vid_transpose4x4_u16(uint16_t* dst, const uint16_t* src, int32_t src_pitch, int32_t dst_pitch) {
    const uint16_t* s0 = row_at(src, 0, src_pitch);
    const uint16_t* s1 = row_at(src, 1, src_pitch);
    const uint16_t* s2 = row_at(src, 2, src_pitch);
    const uint16_t* s3 = row_at(src, 3, src_pitch);
    for (int32_t i = 0; i < 4; i++) {
        uint16_t* d = row_at(dst, -i, dst_pitch);
        d[0] = s0[i];
        d[1] = s1[i];
        d[2] = s2[i];
        d[3] = s3[i];
    }
}

// Cannot work in place: the second half would read overwritten pixels.
void vid_reverse_row_u16(uint16_t* dst, const uint16_t* src, int32_t count) {
    for (int32_t j = 0; j < count; j++) dst[j] = src[count - 1 - j];
}

void vid_lookup_row_u16_u8(uint8_t* dst, const uint8_t* table, const uint16_t* src, int32_t count) {
    for (int32_t i = 0; i < count; i++) dst[i] = table[src[i]];
}

void vid_system1_tile_row(uint16_t* __restrict out, const uint8_t* __restrict map_row, const uint8_t* __restrict pixels,
                          const uint32_t* __restrict offsets, uint32_t pixel_row, bool flip) {
    for (uint32_t t = 0; t < 32; t++) {
        const uint32_t w = map_row[2 * t] | (uint32_t(map_row[2 * t + 1]) << 8);
        // Bit 15 of the map word becomes bit 11 of the code, so offsets needs 4096 entries. Bits
        // 5-10 serve both code and attribute: word 0x8825 gives code 0x825 and attribute 0x208.
        const uint32_t code = (w & 0x7FF) | ((w >> 15) << 11);
        const uint16_t attr = static_cast<uint16_t>(((w >> 5) & 0xFF) << 3);
        // The tile's 8 pixels, reversed when flipped, then widened with the attribute.
        uint8_t px[8];
        std::memcpy(px, pixels + offsets[code] + 8 * pixel_row, 8);
        if (flip) {
            uint64_t v;
            std::memcpy(&v, px, 8);
            v = __builtin_bswap64(v);
            std::memcpy(px, &v, 8);
        }
        // Mirroring the row takes both steps: pixels reversed inside each tile, and tile t moved
        // to place 31 - t.
        uint16_t* o = out + 8 * (flip ? 31 - t : t);
        for (int x = 0; x < 8; x++) o[x] = attr | px[x];
    }
}

// Packs 5-bit red and blue and 6-bit green in the layout pal_map_color unpacks, with the lowest
// bits gathered in bits 4-7. Red 31 alone gives 0x0F10.
uint32_t vid_palette_word(uint32_t r, uint32_t g, uint32_t b) {
    return ((b >> 1) & 0xF) | (r & 1) << 4 | ((g >> 1) & 1) << 5 | (b & 1) << 6 | (g & 1) << 7 | ((r >> 1) & 0xF) << 8 |
           ((g >> 2) & 0xF) << 12;
}

// first counts from the leftmost bit; first + count must not pass 8, or the shift goes negative.
void vid_bits_to_two_colors(uint8_t* out, uint8_t bits, uint8_t zero, uint8_t one, int32_t first, int32_t count) {
    for (int32_t i = 0; i < count; i++) out[i] = (bits >> (7 - (first + i))) & 1 ? one : zero;
}

uint64_t vid_planar_indexes(const uint8_t* planes, bool hflip) {
    const uint64_t v = kSpread.v[planes[0]] | kSpread.v[planes[1]] << 1 | kSpread.v[planes[2]] << 2 |
                       kSpread.v[planes[3]] << 3;
    return hflip ? __builtin_bswap64(v) : v;
}

void vid_planar_pattern_row(uint8_t* colour, uint8_t* opaque, uint8_t* priority, const uint8_t* planes,
                            uint32_t first, uint32_t count, bool hflip, const uint8_t* cram_half, bool tile_priority) {
    // The flip comes before the shift, so first counts pixels as displayed; it must stay below 8.
    const uint64_t indexes = vid_planar_indexes(planes, hflip) >> (8 * first);
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t idx = static_cast<uint32_t>(indexes >> (8 * k)) & 15;
        colour[k] = cram_half[idx];
        opaque[k] = idx != 0;
        priority[k] = idx != 0 && tile_priority;
    }
}

void vid_copy_char_row(uint16_t* dst, const uint8_t* src, int32_t count, int32_t step, uint32_t base,
                       uint32_t transparent, const int32_t* lookup, int32_t mode) {
    // One loop per mode keeps the per-pixel test out of the opaque copy.
    if (mode == 0) {
        for (int32_t i = 0; i < count; i++, src += step) dst[i] = static_cast<uint16_t>((*src + base) & 0x3FF);
    } else if (mode == 2) {
        for (int32_t i = 0; i < count; i++, src += step) {
            // Pens wrap at 1024, so lookup needs 1024 entries.
            const uint32_t pen = (*src + base) & 0x3FF;
            if (lookup[pen] & 15) dst[i] = static_cast<uint16_t>(pen);
        }
    } else {
        // The raw byte is tested, before base is added; skipped pixels leave dst unchanged.
        for (int32_t i = 0; i < count; i++, src += step)
            if (*src != transparent) dst[i] = static_cast<uint16_t>((*src + base) & 0x3FF);
    }
}

void vid_bits8_to_u16(uint16_t* dst, uint8_t pattern, uint16_t set_pen, uint16_t clear_pen) {
    for (int i = 0; i < 8; i++) dst[i] = (pattern << i) & 0x80 ? set_pen : clear_pen;
}

// background may be dst itself, since each pixel reads just its own position.
void vid_bits8_over_u16(uint16_t* dst, uint8_t pattern, uint16_t set_pen, const uint16_t* background) {
    for (int i = 0; i < 8; i++) dst[i] = (pattern << i) & 0x80 ? set_pen : background[i];
}
