// TURBO's picture: the line renderer that draws every scanline the beam has passed
// (sprites from the 16-entry table, road and background from region 4, foreground
// characters, priority and colour PROMs of region 10), and the dashboard beside it.
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/panel.h"
#include "boards8/dedicated/turbo_family.h"
#include "boards8/dedicated/video.h"

namespace {

struct LineSources {
    const uint8_t* R;      // the video registers
    BoarddRegion prom, road, chars, sprites;
};

using Checked = BoarddCheckedRead;
using Plain = BoarddPlainRead;

// Sprite selection of line L: loads the channels of the active entries (advancing
// their addresses in both images) and returns the set of active entries.
uint32_t select_sprites(const LineSources& s, int32_t L) {
    BoarddTurboState& t = boardd_turbo;
    const uint8_t* M = boardd_main_image;
    uint32_t active = 0;
    for (uint32_t e = 0; e < 16; e++) {
        const uint8_t* row = M + 0xA000 + 8 * e;
        const uint32_t v = (row[0] ^ 0xFFu) + static_cast<uint32_t>(L);
        const uint32_t end = (row[1] ^ 0xFFu) + static_cast<uint32_t>(L);
        if (!(v & 0x100) || ((end * 256 + v) & 0x10000)) continue;
        const uint32_t f = s.prom.at(512 + (row[3] & 8u) * 32 + (v & 0xFF));
        uint32_t address = row[6] | row[7] << 8;
        if (!((f >> (row[3] & 7)) & 1)) {
            address = (address + (row[4] | row[5] << 8)) & 0xFFFF;
            boardd_ram_store(0xA006 + 8 * e, address);
            boardd_ram_store(0xA007 + 8 * e, address >> 8);
        }
        t.channel[e & 7] = {0, t.steps[row[2] ^ 0xFF], address, 0};
        active |= 1u << e;
    }
    return active;
}

// One sub-step of the drawing channels D: each steps its accumulator and reads the
// nibbles it passes; a nibble with (N AND 0x0C) = 4 drops its channel from E.
template <class Sprites>
inline void step_channels(uint32_t D, uint32_t& E, const Sprites& sprites) {
    for (uint32_t d = D; d; d &= d - 1) {
        const uint32_t k = static_cast<uint32_t>(__builtin_ctz(d));
        BoarddTurboChannel& ch = boardd_turbo.channel[k];
        ch.accumulator += ch.step;
        bool read = false;
        uint32_t N = 0;
        while (ch.accumulator > 0xFFFFFF) {
            const uint32_t byte = sprites[0x4000 * k + ((ch.address >> 1) & 0x3FFF)];
            N = (ch.address & 1) ? byte & 15 : byte >> 4;
            if ((N & 0x0C) == 4) E &= ~(1u << k);
            ch.accumulator -= 0x1000000;
            ch.address = (ch.address & 0x8000) ? (ch.address - 1) & 0xFFFF : (ch.address + 1) & 0xFFFF;
            read = true;
        }
        if (read) ch.word = ((N & 1) | (N >> 1 & 1) << 8 | (N >> 2 & 1) << 16 | (N >> 3 & 1) << 24) << k;
    }
}

inline uint32_t channel_words(uint32_t D) {
    uint32_t S = 0;
    for (uint32_t d = D; d; d &= d - 1) S |= boardd_turbo.channel[__builtin_ctz(d)].word;
    return S;
}

// The pen of one pixel from the sprite planes S, the foreground m and F, the road
// byte RB and the half's colour bytes h and l.
template <class Prom>
inline uint16_t pixel_pen(const Prom& prom, const uint8_t* R, uint32_t S, uint32_t m, uint32_t F, uint32_t RB,
                          uint32_t h, uint32_t l) {
    const uint32_t P = prom[0x800 + 128 * (R[14] & 7u) + (S >> 25)] & 7;
    const uint32_t idx =
        prom[0xC00 + 64 * (R[14] & 8u) + ((S >> 21) & 8) + 16 * (m >> 7) + ((F << 2) & 0x20) + 64 * (RB & 7) + P] & 0x0F;
    const uint32_t W[3] = {(S & 0xFF) + 256 * (F & 1) + 512 * (h & 0x1F),
                           ((S >> 8) & 0xFF) + 256 * ((F >> 1) & 1) + 512 * ((h >> 5) & 7) + 4096 * (l & 3),
                           ((S >> 16) & 0xFF) + 256 * ((F >> 2) & 1) + 512 * ((l >> 2) & 0x1F)};
    // Bits 0-2: the three colour guns' selects, 1 where word k's bit idx is clear.
    const uint32_t b = idx < 14 ? (~W[0] >> idx & 1) | (~W[1] >> idx & 1) << 1 | (~W[2] >> idx & 1) << 2
                                : idx == 14 ? 0 : 7;
    return prom[0x600 + 4 * (R[14] & 0x60u) + idx + 16 * b];
}

// A pixel's two sub-steps of the channels of E within `mask` (all eight once the
// road flag is set, else 0-2): the collision bits they meet and the pixel's pen.
template <class Prom, class Sprites>
inline uint16_t drawn_pixel(const Prom& prom, const Sprites& sprites, const uint8_t* R, uint32_t mask, uint32_t& E,
                            uint32_t& collision, uint32_t m, uint32_t F, uint32_t RB, uint32_t h, uint32_t l) {
    uint16_t pen = 0;
    for (int sub = 0; sub < 2; sub++) {
        const uint32_t D = E & mask;
        const uint32_t S = channel_words(D);
        step_channels(D, E, sprites);
        collision |= prom[0x40 + ((RB >> 1) & 0x18) + ((S >> 24) & 7)];
        if (!sub) pen = pixel_pen(prom, R, S, m, F, RB, h, l);
    }
    return pen;
}

// The line's constants: the road row and, per half of the line (left and right of
// the split), the colour PROM bytes and the four road edges (a pixel is past edge k
// when x + edge > 255).
struct LineSetup {
    uint32_t split, half_h[2], half_l[2], edge[2][4];
};
LineSetup line_setup(const LineSources& s, int32_t L) {
    const uint8_t* R = s.R;
    uint32_t row_index = (R[0] + static_cast<uint32_t>(L)) & 0xFF;
    if (!(R[2] & 0x80)) row_index ^= 0xFF;
    LineSetup u;
    u.split = R[1] ^ 0xFFu;
    for (uint32_t half = 0; half < 2; half++) {
        const uint32_t n = half ? R[6] >> 4 : R[6] & 15u, g = R[4 + half];
        u.half_h[half] = s.prom.at((R[14] & 0x10u) + n);
        u.half_l[half] = s.prom.at((R[14] & 0x10u) + n + 96);
        u.edge[half][0] = s.road.at(row_index + 256 * (g & 15));
        u.edge[half][1] = s.road.at(row_index + 256 * (g & 15) + 0x1000);
        u.edge[half][2] = s.road.at(row_index + 256 * (g >> 4) + 0x2000);
        u.edge[half][3] = s.road.at(row_index + 256 * (g >> 4) + 0x3000);
    }
    return u;
}

// Renders scanline L into boardd_frame row L, pixel by pixel as the hardware does
// (the reference path).
void render_line(const LineSources& s, int32_t L) {
    BoarddTurboState& t = boardd_turbo;
    const uint8_t* R = s.R;
    const uint8_t* M = boardd_main_image;
    const uint32_t active = select_sprites(s, L);   // A: table entries on this line
    const LineSetup u = line_setup(s, L);
    const Checked prom{s.prom}, sprites{s.sprites};
    bool road = false;
    uint32_t E = 0;   // drawing channels
    uint16_t* out = boardd_frame + L * BOARDD_FRAME_WIDTH;
    uint32_t collision = t.collision;   // kept in a register across the byte stores
    for (uint32_t x = 0; x < 256; x++) {
        const uint32_t half = x > u.split ? 1 : 0;
        const uint32_t* r = u.edge[half];
        const uint32_t c0 = x + r[0] > 255, c1 = x + r[1] > 255, c2 = x + r[2] > 255, c3 = x + r[3] > 255;
        const uint32_t bg = (s.road.at(0x4000 + 32 * (R[2] & 0x3Fu) + (x >> 3)) >> (7 - (x & 7))) & 1;
        const uint32_t RB = prom[0x20 + 16 * bg + 8 * c3 + 4 * c2 + 2 * c1 + c0];
        if (RB & 0x20) road = true;
        uint32_t m = 0;
        if (x >= 8) {
            const uint32_t code = M[0xE000 + 32 * (L >> 3) + ((x - 8) >> 3)];
            m = s.chars.at(64 * code + 8 * (L & 7) + (x & 7)) | (code & 0xFC);
        }
        const uint32_t F = prom[0x100 + (m & 0xFF)];
        E |= (M[0xB000 + x] & active & 0xFFu) | (M[0xB100 + x] & (active >> 8) & 0xFFu);
        out[x] = drawn_pixel(prom, sprites, R, road ? 0xFFu : 7u, E, collision, m, F, RB, u.half_h[half], u.half_l[half]);
    }
    t.collision = static_cast<uint8_t>(collision);
    if (t.collision) t.collision_lines++;
}

// Pens of the pixels no channel draws, by key; an entry is valid while its stamp is the
// current one.
struct PenCache {
    uint32_t line;       // the current stamp
    uint64_t inputs;     // R[14] and the halves' colour bytes the entries were made with
    uint32_t stamp[512];
    uint16_t pen[512];
} pens_s0;

// The same line with the road bytes and foreground of the line gathered first, plain
// table reads, and the channel work skipped on the pixels no channel draws.
void render_line_fast(const LineSources& s, int32_t L) {
    BoarddTurboState& t = boardd_turbo;
    const uint8_t* R = s.R;
    const uint8_t* M = boardd_main_image;
    const uint32_t active = select_sprites(s, L);
    const LineSetup u = line_setup(s, L);
    const Plain prom{s.prom.data}, sprites{s.sprites.data};
    // The pens kept from earlier lines hold while R[14] and the halves' colour bytes do.
    const uint64_t inputs = uint64_t{R[14]} << 32 | u.half_h[0] << 24 | u.half_l[0] << 16 | u.half_h[1] << 8 | u.half_l[1];
    if (inputs != pens_s0.inputs) {
        pens_s0.inputs = inputs;
        boardd_turbo_pens_forget();
    }
    // The road edges each pixel is past, a half at a time.
    uint8_t edges[256];
    for (uint32_t half = 0, x = 0; half < 2; half++) {
        const uint32_t r0 = u.edge[half][0], r1 = u.edge[half][1], r2 = u.edge[half][2], r3 = u.edge[half][3];
        for (const uint32_t end = half ? 256 : u.split + 1; x < end; x++)
            edges[x] = static_cast<uint8_t>((x + r0 > 255) | (x + r1 > 255) << 1 | (x + r2 > 255) << 2 | (x + r3 > 255) << 3);
    }
    // Every pixel drawn as if no channel drew it (its pen depends on half, RB AND 7,
    // m >> 7 and F AND 15 only), keeping its road byte and foreground for the channels.
    uint8_t rb[256], mm[256];
    uint16_t* out = boardd_frame + L * BOARDD_FRAME_WIDTH;
    const uint8_t* bg_row = s.road.data + 0x4000 + 32 * (R[2] & 0x3Fu);
    const uint8_t* codes = M + 0xE000 + 32 * (L >> 3);
    const uint8_t* road_bytes = s.prom.data + 0x20;
    const uint8_t* foreground = s.prom.data + 0x100;
    uint32_t rows = 0;   // bit q: a pixel's road byte had (RB >> 3) AND 3 = q
    for (uint32_t g = 0; g < 32; g++) {
        const uint32_t code = g ? codes[g - 1] : 0, bg = bg_row[g];
        const uint8_t* pixels = s.chars.data + 64 * code + 8 * (L & 7);
        for (uint32_t i = 0; i < 8; i++) {
            const uint32_t x = 8 * g + i;
            const uint32_t RB = road_bytes[16 * ((bg >> (7 - i)) & 1) + edges[x]];
            const uint32_t m = g ? pixels[i] | (code & 0xFC) : 0;
            rb[x] = static_cast<uint8_t>(RB);
            mm[x] = static_cast<uint8_t>(m);
            rows |= 1u << ((RB >> 3) & 3);
            const uint32_t half = x > u.split ? 1 : 0;
            const uint32_t k = half << 8 | (RB & 7) << 5 | (m >> 7) << 4 | (foreground[m] & 15);
            if (pens_s0.stamp[k] != pens_s0.line) {
                pens_s0.stamp[k] = pens_s0.line;
                pens_s0.pen[k] = pixel_pen(prom, R, 0, m, foreground[m], RB, u.half_h[half], u.half_l[half]);
            }
            out[x] = pens_s0.pen[k];
        }
    }
    uint32_t collision = t.collision;
    if (active) {   // the channels: their pixels drawn again, the others' road rows
        uint32_t road_from = 0;   // the first pixel whose road byte sets the road flag
        while (road_from < 256 && !(rb[road_from] & 0x20)) road_from++;
        const uint32_t low = active & 0xFF, high = (active >> 8) & 0xFF;
        uint32_t E = 0;
        rows = 0;
        for (uint32_t x = 0; x < 256; x++) {
            E |= (M[0xB000 + x] & low) | (M[0xB100 + x] & high);
            const uint32_t mask = x >= road_from ? 0xFFu : 7u, RB = rb[x], m = mm[x];
            if (!(E & mask)) {   // no channel draws: both sub-steps see S = 0
                rows |= 1u << ((RB >> 3) & 3);
                continue;
            }
            const uint32_t half = x > u.split ? 1 : 0;
            out[x] = drawn_pixel(prom, sprites, R, mask, E, collision, m, foreground[m], RB, u.half_h[half], u.half_l[half]);
        }
    }
    for (uint32_t q = 0; q < 4; q++)
        if (rows >> q & 1) collision |= prom[0x40 + 8 * q];
    t.collision = static_cast<uint8_t>(collision);
    if (t.collision) t.collision_lines++;
}

void draw_bar(uint16_t* panel, int32_t row, int32_t length, uint16_t pen) {
    for (int32_t i = 0; i < length && 8 + i < 96; i++) panel[row * 96 + 8 + i] = pen;
}

}  // namespace

void boardd_turbo_pens_forget() {
    if (++pens_s0.line == 0) {
        std::memset(pens_s0.stamp, 0, sizeof pens_s0.stamp);
        pens_s0.line = 1;
    }
}

void boardd_turbo_line_step() {
    BoarddTurboState& t = boardd_turbo;
    const int32_t target = t.line < 223 ? t.line : 223;
    if (t.line_marker >= target) return;
    const LineSources s = {t.ppi, boardd_region[10], boardd_region[4], boardd_region[3], boardd_region[9]};
    // The plain reads need regions that hold every byte a line can reach (a checked
    // packet's regions always do).
    const bool fast = !t.video_reference && s.prom.size >= 0x1000 && s.road.size >= 0x4800 && s.chars.size >= 0x4000 &&
                      s.sprites.size >= 0x20000;
    for (int32_t L = t.line_marker + 1; L <= target; L++) fast ? render_line_fast(s, L) : render_line(s, L);
    t.line_marker = target;
}

void boardd_draw_turbo_digit(int32_t r, int32_t c, uint32_t value) {
    uint16_t* p = boardd_turbo.panel;
    const uint32_t mask = boardd_7447_segments[value & 15];
    auto put = [p](int32_t row, int32_t column) { p[row * 96 + column] = 7; };
    for (int32_t i = 1; i <= 5; i++) {
        if (mask & 0x01) put(r, c + i);
        if (mask & 0x40) put(r + 5, c + i);
        if (mask & 0x08) put(r + 10, c + i);
    }
    for (int32_t i = 1; i <= 4; i++) {
        if (mask & 0x20) put(r + i, c);
        if (mask & 0x02) put(r + i, c + 6);
        if (mask & 0x10) put(r + 5 + i, c);
        if (mask & 0x04) put(r + 5 + i, c + 6);
    }
}

void boardd_draw_turbo_panel() {
    BoarddTurboState& t = boardd_turbo;
    uint16_t* p = t.panel;
    const uint8_t* digits = boardd_digit_ram.digits;
    std::memset(p, 0, sizeof t.panel);
    boardd_panel_text(p, 96, 6, 12, "TURBO", 255);
    boardd_panel_text(p, 96, 27, 8, "SCORE", 255);
    const uint32_t score[5] = {digits[15] / 16u, digits[15] & 15u, digits[14] / 16u, digits[14] & 15u, digits[13] / 16u};
    for (int32_t j = 0; j < 5; j++) boardd_draw_turbo_digit(39, 8 + 9 * j, score[j]);
    boardd_panel_text(p, 96, 64, 8, "BEST SCORES", 255);
    for (int32_t k = 0; k < 5; k++) {
        for (int32_t j = 0; j < 5; j++) {
            const uint32_t n = static_cast<uint32_t>(26 - 5 * k - j), byte = digits[n / 2];
            boardd_draw_turbo_digit(77 + 20 * k, 8 + 9 * j, (n & 1) ? byte >> 4 : byte & 15u);
        }
    }
    boardd_panel_text(p, 96, 186, 8, "SPEED", 255);
    const uint32_t speed = t.ppi[10];
    if (speed >= 16) draw_bar(p, 199, 5 * static_cast<int32_t>(speed >> 4), 56);
    boardd_panel_text(p, 96, 210, 8, "RPM", 255);
    draw_bar(p, 222, t.ppi[9] & 63, 63);
    boardd_panel_text(p, 96, 240, 8, t.gear ? "GEAR HI" : "GEAR LO", 255);
}
