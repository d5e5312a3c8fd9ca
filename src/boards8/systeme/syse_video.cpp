// System E and SG-1000-class display processors: the 315-5124 line (background with
// scroll locks, sprites with the eight-per-line limit and collisions), the System E
// overlay of processor B over A, the TMS9918 line in its four modes, and the palette
// words of both.
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/systeme/syse.h"
#include "platform/platform.h"
#include "video/vid_rows.h"

namespace {

// One processor's line before mixing. The background fills colour, opaque and priority; sprites
// test priority to stay behind tiles and use sprite to detect overlaps. opaque decides in
// syse_render_line whether processor 1 covers processor 0.
struct VdpLine {
    uint8_t colour[256];
    uint8_t opaque[256];
    uint8_t priority[256];
    uint8_t sprite[256];
};
VdpLine lines[2];

// Pixel index (0-15) of bit b in the four plane bytes.
inline uint32_t planar(const uint8_t* p, uint32_t b) {
    return ((p[0] >> b) & 1) | ((p[1] >> b) & 1) << 1 | ((p[2] >> b) & 1) << 2 | ((p[3] >> b) & 1) << 3;
}

void background(const SysEVdp& d, uint32_t reg9, int32_t n, VdpLine& o) {
    const uint8_t* r = d.regs;
    const uint8_t* vram = d.vram + d.page;
    const uint32_t base = (r[2] & 0x0E) * 1024u;
    // With register 0 bit 6 set, the top 16 lines ignore the horizontal scroll.
    const uint32_t h = (n < 16 && (r[0] & 0x40)) ? 0 : r[8];
    const bool fast = win_gfx_simd != 0;
    for (uint32_t x = 0; x < 256;) {
        // With register 0 bit 7 set, columns from 192 on ignore the vertical scroll.
        uint32_t m = (r[0] & 0x80) && x > 191 ? static_cast<uint32_t>(n) : n + reg9;
        // The map is 28 rows of 8 lines. One subtraction is enough, since 191 + 255 = 446 is below
        // 448.
        if (m >= 224) m -= 224;
        // Scrolling moves the picture right: with a scroll of 3, screen column 0 shows map column
        // 253, which is pixel 5 of tile 31.
        const uint32_t c = (x - h) & 255;
        const uint32_t at = (base + (m / 8) * 64 + (c / 8) * 2) & 0x3FFF;
        const uint32_t lo = vram[at], hi = vram[(at + 1) & 0x3FFF];
        // A map entry is two bytes: nine bits of tile number, then horizontal flip, vertical flip,
        // palette half and priority in bits 1 to 4 of the second.
        const uint32_t tile = lo | (hi & 1) << 8;
        const uint32_t row = (hi & 4) ? 7 - (m & 7) : (m & 7);
        const uint8_t* p = vram + ((tile * 32 + row * 4) & 0x3FFF);
        const uint32_t pal = (hi & 8) ? 16 : 0;
        const bool prio = (hi & 0x10) != 0;
        const bool hflip = (hi & 2) != 0;
        if (!fast) {  // one pixel
            const uint32_t idx = planar(p, hflip ? (c & 7) : 7 - (c & 7));
            o.colour[x] = d.cram[idx + pal];
            // Index 0 still gets its palette colour but isn't opaque, so the other processor can
            // show through.
            o.opaque[x] = idx != 0;
            o.priority[x] = idx != 0 && prio;
            x++;
            continue;
        }
        // The rest of the tile's row at once, up to the line's end or the column where
        // the vertical scroll lock starts.
        uint32_t count = 8 - (c & 7);
        if (x + count > 256) count = 256 - x;
        // The source row changes at column 192 under the scroll lock, so a run must not cross it.
        if ((r[0] & 0x80) && x <= 191 && x + count > 192) count = 192 - x;
        vid_planar_pattern_row(o.colour + x, o.opaque + x, o.priority + x, p, c & 7, count, hflip, d.cram + pal, prio);
        x += count;
    }
}

void sprites_5124(SysEVdp& d, int32_t n, VdpLine& o) {
    const uint8_t* r = d.regs;
    const uint8_t* vram = d.vram + d.page;
    // The table starts with 64 Y bytes; pairs of X and tile number follow from offset 128.
    const uint32_t sat = (r[5] & 0x7E) * 128u;
    const uint32_t pattern = (r[6] & 4) ? 0x2000 : 0;
    const uint32_t zoom = r[1] & 1;
    const int32_t height = ((r[1] & 2) ? 16 : 8) << zoom;
    const int32_t width = 8 << zoom;
    const bool fast = win_vdp_fast44 != 0;
    int32_t found = 0;
    for (uint32_t s = 0; s < 64; s++) {
        const uint32_t y = vram[(sat + s) & 0x3FFF];
        // A Y of 208 ends the list, hiding the sprites after it too.
        if (y == 208) break;
        int32_t first = static_cast<int32_t>(y) + 1;
        if (first >= 240) first -= 256;
        if (n - first < 0 || n - first >= height) continue;
        // Eight sprites are drawn; the ninth on the line just sets the overflow flag and ends the
        // scan.
        if (++found == 9) {
            d.status |= 0x40;
            break;
        }
        int32_t x = vram[(sat + 128 + 2 * s) & 0x3FFF];
        if (r[0] & 8) x -= 8;
        uint32_t t = vram[(sat + 129 + 2 * s) & 0x3FFF];
        // Tall sprites use an even tile and the one after it, which rows 8 to 15 reach by running
        // past the first tile's 32 bytes.
        if (r[1] & 2) t &= ~1u;
        const uint8_t* p = vram + ((t * 32 + pattern + ((n - first) >> zoom) * 4) & 0x3FFC);
        uint8_t px[8];
        if (fast) {
            const uint64_t all = vid_planar_indexes(p, false);  // eight 4-bit pixels at once
            std::memcpy(px, &all, 8);
        } else {
            for (uint32_t i = 0; i < 8; i++) px[i] = static_cast<uint8_t>(planar(p, 7 - i));
        }
        for (int32_t i = 0; i < width; i++) {
            const int32_t sx = x + i;
            if (sx < 0 || sx > 255) continue;
            const uint32_t idx = px[i >> zoom];
            if (!idx) continue;
            // The earlier sprite in the table keeps the pixel; a later one landing on it only
            // raises the collision flag.
            if (o.sprite[sx]) {
                d.status |= 0x20;
                continue;
            }
            if (!o.priority[sx]) {
                o.colour[sx] = d.cram[16 + idx];
                o.opaque[sx] = 1;
            }
            // Marked even where a priority tile hid the pixel, so hidden sprites still collide and
            // still block later ones.
            o.sprite[sx] = 1;
        }
    }
}

uint8_t* tms_line(SysEVdp& d, int32_t n, uint8_t* out) {
    const uint8_t* r = d.regs;
    const uint8_t* vram = d.vram + d.page;
    const uint32_t b = r[7] & 15;
    // Colours are stored from 64 up, which keeps them apart from the 6-bit System E values in
    // syse_palette_word.
    std::memset(out, 64 + b, 256);
    if (!(r[1] & 0x40)) return out;
    auto colour = [b](uint32_t nib) { return static_cast<uint8_t>(64 + (nib ? nib : b)); };
    const uint32_t nt = (r[2] & 15) * 1024u, pg = (r[4] & 7) * 2048u, ct = r[3] * 64u;
    const bool text = r[1] & 0x10;
    if (text) {
        const uint8_t fg = static_cast<uint8_t>(64 + (r[7] >> 4));
        for (uint32_t col = 0; col < 40; col++) {
            const uint32_t name = vram[(nt + (n / 8) * 40 + col) & 0x3FFF];
            const uint32_t bits = vram[(pg + name * 8 + (n & 7)) & 0x3FFF];
            // 40 characters of 6 pixels fill 240 columns, starting at 8 so that equal borders
            // remain. Sprites are skipped in text mode.
            for (uint32_t i = 0; i < 6; i++) out[8 + col * 6 + i] = (bits >> (7 - i)) & 1 ? fg : static_cast<uint8_t>(64 + b);
        }
    } else {
        const bool g2 = r[0] & 2, multi = !g2 && (r[1] & 8);
        const bool fast = win_gfx_simd != 0;
        for (uint32_t cx = 0; cx < 32; cx++) {
            const uint32_t name = vram[(nt + (n / 8) * 32 + cx) & 0x3FFF];
            uint32_t bits, col;
            if (multi) {
                col = vram[(pg + name * 8 + ((n / 4) & 7)) & 0x3FFF];
                // Fixed pattern bits split the cell in two: the left four pixels take the byte's
                // high nibble and the right four the low one, with a new byte every four lines.
                bits = 0xF0;
            } else if (g2) {
                const uint32_t t = n / 64, rr = n & 7, k = name * 8 + t * 2048 + rr;
                bits = vram[((r[4] & 4) * 2048u + (k & ((r[4] & 3) * 2048u + 0x7FF))) & 0x3FFF];
                col = vram[((r[3] & 0x80) * 64u + (k & ((r[3] & 0x7F) * 64u + 0x3F))) & 0x3FFF];
            } else {
                bits = vram[(pg + name * 8 + (n & 7)) & 0x3FFF];
                col = vram[(ct + name / 8) & 0x3FFF];
            }
            const uint8_t on = colour(col >> 4), off = colour(col & 15);
            uint8_t* o = out + cx * 8;
            if (fast) {
                vid_bits_to_two_colors(o, static_cast<uint8_t>(bits), off, on, 0, 8);
            } else {
                for (uint32_t i = 0; i < 8; i++) o[i] = (bits >> (7 - i)) & 1 ? on : off;
            }
        }
        // Sprites.
        const uint32_t sat = (r[5] & 0x7F) * 128u, spg = (r[6] & 7) * 2048u;
        const int32_t size = (r[1] & 2) ? 16 : 8;
        const uint32_t mag = r[1] & 1;
        uint8_t taken[256] = {};
        int32_t found = 0;
        uint32_t s = 0;
        bool fifth = false;
        for (; s < 32; s++) {
            const uint32_t y = vram[(sat + 4 * s) & 0x3FFF];
            if (y == 208) break;
            int32_t first = static_cast<int32_t>(y) + 1;
            if (first >= 224) first -= 256;
            if (n - first < 0 || n - first >= (size << mag)) continue;
            if (++found == 5) {
                fifth = true;
                // The fifth sprite's number goes in the low five bits, and only while bit 6 is
                // clear, so the first overflow is kept until the status is read.
                if (!(d.status & 0x40)) d.status = (d.status & 0xA0) + 0x40 + s;
                break;
            }
            const uint32_t attr = vram[(sat + 4 * s + 3) & 0x3FFF];
            int32_t x = vram[(sat + 4 * s + 1) & 0x3FFF];
            if (attr & 0x80) x -= 32;
            const uint32_t c = attr & 15;
            const uint32_t name = vram[(sat + 4 * s + 2) & 0x3FFF];
            // 16-pixel sprites ignore the low two name bits; their right half lies 16 bytes after
            // the left.
            const uint32_t addr = spg + (size == 16 ? (name & 0xFC) * 8 : name * 8) + ((n - first) >> mag);
            for (int32_t j = 0; j < (size << mag); j++) {
                const int32_t sx = x + j;
                if (sx < 0 || sx > 255) continue;
                const uint32_t cj = static_cast<uint32_t>(j) >> mag;
                const uint32_t byte = vram[(addr + (cj > 7 ? 16 : 0)) & 0x3FFF];
                if (!((byte >> (7 - (cj & 7))) & 1)) continue;
                if (taken[sx]) {
                    d.status |= 0x20;
                    continue;
                }
                if (c) out[sx] = static_cast<uint8_t>(64 + c);
                // Colour 0 draws nothing but still takes the pixel, so transparent sprites collide
                // too.
                taken[sx] = 1;
            }
        }
        // Without an overflow the low bits report where the scan stopped, or 31 when all 32
        // entries were passed; the frame and collision flags are kept.
        if (!fifth && !(d.status & 0x40)) d.status = (d.status & 0xA0) + (s < 32 ? s : 31);
    }
    return out;
}

}  // namespace

void syse_vdp_render_line(uint32_t p, int32_t n) {
    SysEVdp& d = syse.vdp[p];
    VdpLine& o = lines[p];
    const uint32_t k = d.regs[7] & 15;
    std::memset(o.colour, d.cram[16 + k], 256);
    // The backdrop counts as opaque when its number isn't 0, so a non-zero backdrop on processor 1
    // covers processor 0.
    std::memset(o.opaque, k != 0, 256);
    std::memset(o.priority, 0, 256);
    std::memset(o.sprite, 0, 256);
    if (!(d.regs[1] & 0x40)) return;
    // Sprites need the tile priorities of this line, so the background has to come first.
    background(d, syse.reg9[p], n, o);
    sprites_5124(d, n, o);
    // Blanking the left eight columns comes last to cover sprites as well; their collisions are
    // already in the status.
    if (d.regs[0] & 0x20) {
        std::memset(o.colour, d.cram[16 + k], 8);
        std::memset(o.opaque, k != 0, 8);
    }
}

void syse_render_line(int32_t n) {
    uint8_t* out = syse.frame + 256 * n;
    if (syse_sg1000()) {
        tms_line(syse.vdp[0], n, out);
        return;
    }
    // Both processors are rendered even where one covers the other, because sprite flags are set
    // along the way.
    syse_vdp_render_line(0, n);
    syse_vdp_render_line(1, n);
    for (int32_t x = 0; x < 256; x++) out[x] = lines[1].opaque[x] ? lines[1].colour[x] : lines[0].colour[x];
}

uint32_t syse_palette_word(uint32_t n) {
    static const uint8_t tms[16][3] = {{0, 0, 0},       {0, 0, 0},       {33, 200, 66},   {94, 220, 120},
                                       {84, 85, 237},   {125, 118, 252}, {212, 82, 77},   {66, 235, 245},
                                       {252, 85, 84},   {255, 121, 120}, {212, 193, 84},  {230, 206, 128},
                                       {33, 176, 59},   {201, 91, 186},  {204, 204, 204}, {255, 255, 255}};
    static const uint32_t L[4] = {0, 78, 160, 238}, M[4] = {0, 98, 160, 238};
    uint32_t r, g, b;
    if (n >= 64) {
        const uint8_t* c = tms[n & 15];
        r = c[0] / 8u;
        g = c[1] / 4u;
        b = c[2] / 8u;
    } else {
        // Red, green and blue are two bits each from the bottom up; dividing by 8, 4 and 8 scales
        // the levels to 5, 6 and 5 bits. 0x3F becomes 29, 59, 29.
        r = L[n & 3] / 8;
        g = L[(n >> 2) & 3] / 4;
        b = M[(n >> 4) & 3] / 8;
    }
    return vid_palette_word(r, g, b);
}
