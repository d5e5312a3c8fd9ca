// System 1/2 line composition: sprites at half-pixel resolution with sprite-to-sprite
// collisions, the fixed and the scrolled tile layers, mixed through the priority PROM
// (which also reports sprite-to-background collisions) into palette-RAM bytes.
//
// Two paths give the same lines, collision flags included. The plain path decodes the
// tiles from the ROM planes and works one half pixel at a time, as the board does. The
// fast path (the default; VLD_S1_SCALAR selects the plain one) takes tile rows from the
// caches built at set-up, writes a sprite pixel's two half pixels at once, lines the
// scrolled layer up with the half pixels once per line and mixes half pixels in pairs.
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/system1/sys1.h"
#include "video/vid_rows.h"

namespace {

uint32_t tile_offsets[4096];
uint8_t tile_pixels[4096 * 64];
bool fast = false;                // tile caches built: the fast path runs
uint16_t sprite_line[512];        // pixel + 16 x sprite number, 0 = nothing drawn
uint16_t fixed_line[256];         // tile entries: pixel, colour group << 3, priority << 9
uint16_t scroll_line[512];

// ---- tile rows ----

// Plain decode of one map row straight from the three ROM planes.
void tile_row_from_planes(uint16_t* out, const uint8_t* map_row, uint32_t pixel_row, bool flip) {
    const uint32_t tiles = sys1.plane_size / 8;
    for (uint32_t t = 0; t < 32; t++) {
        const uint32_t w = map_row[2 * t] | (uint32_t(map_row[2 * t + 1]) << 8);
        const uint32_t code = ((w & 0x7FF) | ((w >> 15) << 11)) % tiles;
        const uint16_t attr = static_cast<uint16_t>(((w >> 5) & 0xFF) << 3);
        const uint8_t* p0 = sys1.tile_rom + code * 8 + pixel_row;
        const uint8_t b0 = p0[0], b1 = p0[sys1.plane_size], b2 = p0[2 * sys1.plane_size];
        for (uint32_t x = 0; x < 8; x++) {
            const uint32_t bit = 7 - x;
            const uint16_t px = static_cast<uint16_t>(4 * ((b0 >> bit) & 1) + 2 * ((b1 >> bit) & 1) + ((b2 >> bit) & 1));
            const uint32_t at = flip ? 8 * (31 - t) + 7 - x : 8 * t + x;
            out[at] = attr | px;
        }
    }
}

void tile_row(uint16_t* out, const uint8_t* map_row, uint32_t pixel_row, bool flip) {
    if (fast) vid_system1_tile_row(out, map_row, tile_pixels, tile_offsets, pixel_row, flip);
    else tile_row_from_planes(out, map_row, pixel_row, flip);
}

// ---- sprites ----

void sprite_collision(uint32_t s, uint32_t under) {
    sys1.sprite_summary = 1;
    sys1.sprite_collision[32 * s + (under >> 4)] = 1;
}

// One sprite row, half pixel by half pixel.
void sprite_row_plain(uint32_t s, const uint8_t* rom, uint32_t a, int32_t step, int32_t p, bool flip) {
    for (int32_t i = 0; i < 512 && p <= 511; i++, p += 4, a = (a + step) & 0xFFFF) {
        const uint8_t b = rom[a & 0x7FFF];
        const uint32_t first = (a & 0x8000) ? (b & 15) : (b >> 4);
        const uint32_t second = (a & 0x8000) ? (b >> 4) : (b & 15);
        for (uint32_t k = 0; k < 2; k++) {
            const uint32_t px = k ? second : first;
            if (px == 15) return;
            if (!px) continue;
            for (int32_t half = 0; half < 2; half++) {
                int32_t h = p + 2 * static_cast<int32_t>(k) + half;
                if (flip) h = 510 - h;
                if (h < 0 || h > 511) continue;
                if (sprite_line[h] & 15) sprite_collision(s, sprite_line[h]);
                sprite_line[h] = static_cast<uint16_t>(px + 16 * s);
            }
        }
    }
}

// Both half pixels of a sprite pixel: positions q and q + 1 (flipped or not, a pixel
// always covers two neighbouring half pixels).
inline void put_pixel(int32_t q, uint32_t value, uint32_t s) {
    if (static_cast<uint32_t>(q) <= 510) {
        uint32_t under;
        std::memcpy(&under, sprite_line + q, 4);
        if (under & 0x000F000F) {
            if (under & 0x000F) sprite_collision(s, under & 0xFFFF);
            if (under & 0x000F0000) sprite_collision(s, under >> 16);
        }
        const uint32_t both = value * 0x10001u;
        std::memcpy(sprite_line + q, &both, 4);
        return;
    }
    for (int32_t h = q; h <= q + 1; h++) {
        if (h < 0 || h > 511) continue;
        if (sprite_line[h] & 15) sprite_collision(s, sprite_line[h]);
        sprite_line[h] = static_cast<uint16_t>(value);
    }
}

void sprite_row_fast(uint32_t s, const uint8_t* rom, uint32_t a, int32_t step, int32_t p, bool flip) {
    if (p > 511) return;
    int32_t bytes = (511 - p) / 4 + 1;  // the bytes whose first half pixel is still on the line
    if (bytes > 512) bytes = 512;
    // Byte i covers half pixels p + 4i to p + 4i + 3, mirrored to 510 - those: its
    // four half pixels start at q, its first pixel takes the low pair unless flipped.
    const int32_t dir = flip ? -1 : 1;
    int32_t q = flip ? 507 - p : p;
    const uint32_t tag = 16 * s;
    for (; bytes > 0; bytes--, q += 4 * dir, a = (a + step) & 0xFFFF) {
        uint32_t b = rom[a & 0x7FFF];
        if (a & 0x8000) b = ((b << 4) | (b >> 4)) & 0xFF;  // low nibble first
        const uint32_t first = b >> 4, second = b & 15;
        if (first == 15) return;
        const int32_t q_first = flip ? q + 2 : q, q_second = flip ? q : q + 2;
        if (second == 15) {
            if (first) put_pixel(q_first, first + tag, s);
            return;
        }
        const uint32_t low = flip ? second : first, high = flip ? first : second;
        if (static_cast<uint32_t>(q) <= 508) {
            uint64_t under;
            std::memcpy(&under, sprite_line + q, 8);
            const uint64_t keep = (low ? 0xFFFFFFFFull : 0) | (high ? 0xFFFFFFFF00000000ull : 0);
            if (!(under & keep & 0x000F000F000F000Full)) {
                const uint64_t drawn = uint64_t((low + tag) * 0x10001u) | uint64_t((high + tag) * 0x10001u) << 32;
                under = (under & ~keep) | (drawn & keep);
                std::memcpy(sprite_line + q, &under, 8);
                continue;
            }
        }
        if (first) put_pixel(q_first, first + tag, s);
        if (second) put_pixel(q_second, second + tag, s);
    }
}

void draw_sprites(int32_t n, bool flip, int32_t d) {
    std::memset(sprite_line, 0, sizeof sprite_line);
    const uint32_t y = flip ? 255 - n : n;
    const uint8_t* spr = sys1.mem + 0xD000;
    for (uint32_t s = 0; s < 32; s++) {
        const uint8_t* e = spr + 16 * s;
        if (e[0] == 0xFF) break;
        if (!(e[0] < y && y <= e[1])) continue;
        const uint32_t stride = e[4] | e[5] << 8, start = e[6] | e[7] << 8;
        const uint32_t a = ((y - e[0]) * stride + start) & 0xFFFF;
        const uint32_t bank = (((e[3] >> 7) & 1) + 2 * ((e[3] >> 6) & 1) + 4 * ((e[3] >> 5) & 1)) % sys1.sprite_banks;
        const int32_t step = (a & 0x8000) ? -1 : 1;
        const int32_t p = e[2] + 256 * (e[3] & 1) + d;
        const uint8_t* rom = sys1.sprite_rom + bank * 32768;
        if (fast) sprite_row_fast(s, rom, a, step, p, flip);
        else sprite_row_plain(s, rom, a, step, p, flip);
    }
}

// ---- mixing ----

// The priority PROM index bits of a layer entry: pixel is 0, and the priority bits.
inline uint32_t fixed_bits(uint32_t e) { return ((e & 7) == 0) << 1 | ((e >> 9) & 3) << 2; }
inline uint32_t scroll_bits(uint32_t e) { return ((e & 7) == 0) << 4 | ((e >> 9) & 3) << 5; }

inline void background_collision(uint32_t sprite_entry, uint32_t out) {
    sys1.bg_summary = 1;
    sys1.bg_collision[(sprite_entry >> 4) + 32 * ((out >> 3) & 1)] = 1;
}

// Half pixel by half pixel, as the board mixes.
void mix_plain(uint16_t* out, int32_t x_scroll, uint32_t mask, bool blank) {
    const uint8_t* prom = sys1.priority_prom;
    const uint8_t* palette = sys1.mem + 0xD800;
    for (int32_t h = 0; h < 512; h++) {
        const uint32_t f = fixed_line[h / 2];
        const uint32_t c = static_cast<uint32_t>((h - x_scroll) / 2) & mask;  // truncated toward zero
        const uint32_t sc = scroll_line[c];
        const uint32_t sp = sprite_line[h];
        const uint8_t o = prom[((sp & 15) == 0) | fixed_bits(f) | scroll_bits(sc)];
        if (!(o & 4)) background_collision(sp, o);
        if (h & 1) continue;
        const uint32_t sel = o & 3;
        const uint32_t pi = sel == 0 ? (sp & 0x1FF) : sel == 1 ? 0x200 + (f & 0x1FF) : 0x400 + (sc & 0x1FF);
        out[h / 2] = blank ? 0 : palette[pi];
    }
}

// The fast mixing's forms of the layer entries, one per half pixel: bits 0-8 the
// colour group and pixel (the palette offset), and above them the layer's priority
// PROM index bits (pixel is 0, priority) already in their index positions shifted
// left by 9: the fixed layer's (index bits 1-3) in bits 10-12, the scrolled layer's
// (4-6) in bits 13-15.
uint16_t fixed_at_half[512];
uint16_t scroll_doubled[1024];  // the unscrolled layer, one entry per half pixel
uint16_t scroll_at_half[512];   // the scrolled layer lined up with the half pixels
uint8_t prom_index[512], prom_out[512];

// Both forms from the tile entries of one 256-pixel row, each entry twice.
template <uint32_t ZeroBit, uint32_t PriorityShift>
void pack_doubled(const uint16_t* __restrict from, uint16_t* __restrict to) {
    for (uint32_t i = 0; i < 256; i++) {
        const uint32_t e = from[i];
        const uint16_t v = static_cast<uint16_t>((e & 0x1FF) | ((e & 7) == 0) << ZeroBit | (e & 0x600) << PriorityShift);
        to[2 * i] = v;
        to[2 * i + 1] = v;
    }
}

// count entries of the periodic row src (length len) from position start on.
void copy_wrapped(uint16_t* dst, const uint16_t* src, uint32_t len, uint32_t start, uint32_t count) {
    while (count) {
        const uint32_t n = count < len - start ? count : len - start;
        std::memcpy(dst, src + start, n * sizeof *dst);
        dst += n;
        count -= n;
        start = 0;
    }
}

void mix_fast(uint16_t* out, int32_t x_scroll, uint32_t mask, bool blank) {
    pack_doubled<10, 2>(fixed_line, fixed_at_half);
    pack_doubled<13, 5>(scroll_line, scroll_doubled);
    if (mask == 511) pack_doubled<13, 5>(scroll_line + 256, scroll_doubled + 512);
    // Half pixel h takes scrolled column (h - X) / 2 truncated toward zero, that is
    // doubled entry h - X from X on and h - X + 1 before X (the column 0 that
    // h = X - 1 shares): two runs of the doubled row.
    const int32_t len = 2 * static_cast<int32_t>(mask + 1);
    auto wrap = [len](int64_t k) { return static_cast<uint32_t>(((k % len) + len) % len); };
    const int32_t split = x_scroll < 0 ? 0 : x_scroll > 512 ? 512 : x_scroll;
    copy_wrapped(scroll_at_half, scroll_doubled, len, wrap(int64_t(1) - x_scroll), split);
    copy_wrapped(scroll_at_half + split, scroll_doubled, len, wrap(int64_t(split) - x_scroll), 512 - split);

    // The PROM at every half pixel; bit 0 of the index says the sprite pixel is 0.
    for (uint32_t h = 0; h < 512; h++)
        prom_index[h] = static_cast<uint8_t>((sprite_line[h] == 0) | fixed_at_half[h] >> 9 | scroll_at_half[h] >> 9);
    const uint8_t* prom = sys1.priority_prom;
    for (uint32_t h = 0; h < 512; h++) prom_out[h] = prom[prom_index[h]];

    // Collisions: where no sprite pixel is they can only name sprite 0, so they are
    // gathered for the whole line; a collision under a sprite pixel is looked up.
    uint8_t low = 0, high = 0, under_sprite = 0;
    for (uint32_t h = 0; h < 512; h++) {
        const uint8_t hit = static_cast<uint8_t>(~prom_out[h] >> 2 & 1);
        const uint8_t no_sprite = prom_index[h] & 1;
        const uint8_t second_half = prom_out[h] >> 3 & 1;
        low |= hit & no_sprite & (second_half ^ 1);
        high |= hit & no_sprite & second_half;
        under_sprite |= hit & (no_sprite ^ 1);
    }
    if (low) background_collision(0, 0);
    if (high) background_collision(0, 8);
    if (under_sprite)
        for (uint32_t h = 0; h < 512; h++)
            if (!(prom_index[h] & 1) && !(prom_out[h] & 4)) background_collision(sprite_line[h], prom_out[h]);

    if (blank) {
        std::memset(out, 0, 256 * sizeof *out);
        return;
    }
    const uint8_t* palette = sys1.mem + 0xD800;
    for (uint32_t j = 0; j < 256; j++) {
        const uint32_t sel = prom_out[2 * j] & 3;
        const uint32_t pi = sel == 0   ? sprite_line[2 * j]
                            : sel == 1 ? 0x200 + (fixed_at_half[2 * j] & 0x1FF)
                                       : 0x400 + (scroll_at_half[2 * j] & 0x1FF);
        out[j] = palette[pi];
    }
}

}  // namespace

void sys1_video_init(bool caches) {
    const uint32_t tiles = sys1.plane_size / 8;
    fast = false;
    if (!caches || !tiles || tiles > 4096) return;
    for (uint32_t c = 0; c < 4096; c++) tile_offsets[c] = (c % tiles) * 64;
    for (uint32_t t = 0; t < tiles; t++)
        for (uint32_t r = 0; r < 8; r++) {
            const uint8_t* p0 = sys1.tile_rom + t * 8 + r;
            const uint8_t b0 = p0[0], b1 = p0[sys1.plane_size], b2 = p0[2 * sys1.plane_size];
            for (uint32_t x = 0; x < 8; x++)
                tile_pixels[64 * t + 8 * r + x] =
                    static_cast<uint8_t>(4 * ((b0 >> (7 - x)) & 1) + 2 * ((b1 >> (7 - x)) & 1) + ((b2 >> (7 - x)) & 1));
        }
    fast = true;
}

void sys1_compose_line(int32_t n) {
    const bool flip = (sys1.video_control & 0x80) != 0;
    const bool s2 = sys1_board_kind >= 25;
    const int32_t d = s2 ? (flip ? -14 : 14) : 0;
    draw_sprites(n, flip, d);

    // Fixed layer.
    const uint32_t fl = flip ? 255 - n : n;
    const uint8_t* fixed_map = s2 ? sys1.vram2 : sys1.mem + 0xE800;
    tile_row(fixed_line, fixed_map + 64 * (fl / 8), fl & 7, flip);

    // Scrolled layer.
    int32_t x_scroll, y_scroll;
    const uint8_t* m = sys1.mem;
    if (!s2) {
        const int32_t v = static_cast<int16_t>((m[0xEFFC] | m[0xEFFD] << 8) + 28);
        x_scroll = flip ? 640 - (v & 0x1FF) : v;
        y_scroll = flip ? 764 - m[0xEFBD] : m[0xEFBD];
    } else {
        const uint8_t* v2 = sys1.vram2;
        uint32_t at;
        if (sys1_packet && sys1_packet[17] == 1) at = flip ? 0x7FE - 2 * (n / 8) : 0x7C0 + 2 * (n / 8);
        else at = flip ? 0x7F6 : 0x7C0;
        const int32_t v = v2[at] + 256 * (v2[at + 1] & 1);
        x_scroll = flip ? 1536 - v : v - 502;
        y_scroll = flip ? 1024 - v2[0x784] : v2[0x7BA];
    }
    const uint32_t yn = static_cast<uint32_t>(y_scroll + n);
    const uint32_t f = flip ? ~yn : yn;
    const uint32_t row = (f >> 3) & 31, pixel_row = f & 7;
    uint32_t mask = 255;
    if (!s2) {
        tile_row(scroll_line, m + 0xE000 + 64 * row, pixel_row, flip);
    } else {
        const uint32_t b = (yn >> 8) & 1;
        const uint32_t left = sys1.vram2[0x740 + 4 * b] & 7, right = sys1.vram2[0x742 + 4 * b] & 7;
        tile_row(scroll_line, sys1.vram2 + 2048 * left + 64 * row, pixel_row, flip);
        tile_row(scroll_line + 256, sys1.vram2 + 2048 * right + 64 * row, pixel_row, flip);
        mask = 511;
    }

    uint16_t* out = sys1.frame + 256 * n;
    const bool blank = (sys1.video_control & 0x10) != 0;
    if (fast) mix_fast(out, x_scroll, mask, blank);
    else mix_plain(out, x_scroll, mask, blank);
}

uint32_t sys1_palette_word(uint32_t n) {
    n &= 0xFF;
    if (const uint8_t* p = sys1.colour_proms) {
        auto w = [](uint32_t v) { return 14 * (v & 1) + 31 * ((v >> 1) & 1) + 67 * ((v >> 2) & 1) + 143 * ((v >> 3) & 1); };
        return vid_palette_word(w(p[n]) / 8, w(p[256 + n]) / 4, w(p[512 + n]) / 8);
    }
    return vid_palette_word((36 * (n & 7)) / 8, 9 * ((n / 8) & 7), 10 * ((n >> 6) & 1) + 21 * ((n >> 7) & 1));
}

uint16_t sys1_brightest_colour() {
    const uint8_t* p = sys1.colour_proms;
    if (!p) return 0;
    uint32_t best = 0, best_sum = 0;
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t s = (p[i] & 15) + (p[256 + i] & 15) + (p[512 + i] & 15);
        if (s > best_sum) {
            best_sum = s;
            best = i;
        }
    }
    return static_cast<uint16_t>(best);
}
