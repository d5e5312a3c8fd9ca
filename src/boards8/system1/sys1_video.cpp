// System 1/2 line composition: sprites at half-pixel resolution with sprite-to-sprite
// collisions, the fixed and the scrolled tile layers, mixed through the priority PROM
// (which also reports sprite-to-background collisions) into palette-RAM bytes.
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/system1/sys1.h"
#include "video/vid_rows.h"

namespace {

uint32_t tile_offsets[4096];
uint8_t tile_pixels[4096 * 64];
bool caches_built = false;
uint32_t sprite_line[512];
uint16_t fixed_line[256];
uint16_t scroll_line[512];

// Reference decode of one map row straight from the three ROM planes.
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
    if (caches_built) vid_system1_tile_row(out, map_row, tile_pixels, tile_offsets, pixel_row, flip);
    else tile_row_from_planes(out, map_row, pixel_row, flip);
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
        uint32_t a = ((y - e[0]) * stride + start) & 0xFFFF;
        const uint32_t bank = (((e[3] >> 7) & 1) + 2 * ((e[3] >> 6) & 1) + 4 * ((e[3] >> 5) & 1)) % sys1.sprite_banks;
        const int32_t step = (a & 0x8000) ? -1 : 1;
        int32_t p = e[2] + 256 * (e[3] & 1) + d;
        const uint8_t* rom = sys1.sprite_rom + bank * 32768;
        for (int32_t i = 0; i < 512 && p <= 511; i++) {
            const uint8_t b = rom[a & 0x7FFF];
            const uint32_t first = (a & 0x8000) ? (b & 15) : (b >> 4);
            const uint32_t second = (a & 0x8000) ? (b >> 4) : (b & 15);
            bool end = false;
            for (uint32_t k = 0; k < 2 && !end; k++) {
                const uint32_t px = k ? second : first;
                if (px == 15) {
                    end = true;
                    break;
                }
                if (!px) continue;
                for (int32_t half = 0; half < 2; half++) {
                    int32_t h = p + 2 * static_cast<int32_t>(k) + half;
                    if (flip) h = 510 - h;
                    if (h < 0 || h > 511) continue;
                    uint32_t& slot = sprite_line[h];
                    if (slot & 15) {
                        sys1.sprite_summary = 1;
                        sys1.sprite_collision[32 * s + (slot >> 4)] = 1;
                    }
                    slot = px + 16 * s;
                }
            }
            if (end) break;
            p += 4;
            a = (a + step) & 0xFFFF;
        }
    }
}

}  // namespace

void sys1_build_tile_caches() {
    const uint32_t tiles = sys1.plane_size / 8;
    caches_built = false;
    if (!tiles || tiles > 4096) return;
    for (uint32_t c = 0; c < 4096; c++) tile_offsets[c] = (c % tiles) * 64;
    for (uint32_t t = 0; t < tiles; t++)
        for (uint32_t r = 0; r < 8; r++) {
            const uint8_t* p0 = sys1.tile_rom + t * 8 + r;
            const uint8_t b0 = p0[0], b1 = p0[sys1.plane_size], b2 = p0[2 * sys1.plane_size];
            for (uint32_t x = 0; x < 8; x++)
                tile_pixels[64 * t + 8 * r + x] =
                    static_cast<uint8_t>(4 * ((b0 >> (7 - x)) & 1) + 2 * ((b1 >> (7 - x)) & 1) + ((b2 >> (7 - x)) & 1));
        }
    caches_built = true;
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

    // Mixing through the priority PROM at every half pixel. Each layer's PROM index
    // bits and palette index are worked out once per pixel of the layer.
    uint8_t fixed_bits[256], scroll_bits[512];
    uint16_t fixed_pal[256], scroll_pal[512];
    for (uint32_t i = 0; i < 256; i++) {
        const uint32_t e = fixed_line[i];
        fixed_bits[i] = static_cast<uint8_t>(((e & 7) == 0) << 1 | ((e >> 9) & 3) << 2);
        fixed_pal[i] = static_cast<uint16_t>(0x200 + (e & 0x1FF));
    }
    for (uint32_t i = 0; i <= mask; i++) {
        const uint32_t e = scroll_line[i];
        scroll_bits[i] = static_cast<uint8_t>(((e & 7) == 0) << 4 | ((e >> 9) & 3) << 5);
        scroll_pal[i] = static_cast<uint16_t>(0x400 + (e & 0x1FF));
    }
    const uint8_t* prom = sys1.priority_prom;
    const uint8_t* palette = m + 0xD800;
    const bool blank = (sys1.video_control & 0x10) != 0;
    uint16_t* out = sys1.frame + 256 * n;
    for (int32_t h = 0; h < 512; h++) {
        const uint32_t c = static_cast<uint32_t>((h - x_scroll) / 2) & mask;
        const uint32_t sp = sprite_line[h];
        const uint8_t o = prom[((sp & 15) == 0) | fixed_bits[h >> 1] | scroll_bits[c]];
        if (!(o & 4)) {
            sys1.bg_summary = 1;
            sys1.bg_collision[(sp >> 4) + 32 * ((o >> 3) & 1)] = 1;
        }
        if (h & 1) continue;
        const uint32_t sel = o & 3;
        const uint32_t pi = sel == 0 ? (sp & 0x1FF) : sel == 1 ? fixed_pal[h >> 1] : scroll_pal[c];
        out[h >> 1] = blank ? 0 : palette[pi];
    }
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
