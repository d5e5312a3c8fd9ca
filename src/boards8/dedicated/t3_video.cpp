// The T3 boards' game picture, drawn line by line behind the beam: 16 sprite entries
// folded onto eight slots that step through their nibble data at their own speed,
// over a tile background; two output cells per column.
#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/turbo_family.h"

namespace {

// Per nibble value: bit 0 visible, bit 1 ends the sprite.
constexpr uint8_t marker15[16] = {0, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 2};
constexpr uint8_t marker16[16] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2};

inline uint32_t spread(uint32_t n) { return (n & 1) | (n >> 1 & 1) << 8 | (n >> 2 & 1) << 16 | (n >> 3 & 1) << 24; }
// The nibble of slot s in a pixel word.
inline uint32_t nibble(uint32_t w, uint32_t s) {
    w >>= s;
    return (w & 1) | (w >> 7 & 2) | (w >> 14 & 4) | (w >> 21 & 8);
}

using Checked = BoarddCheckedRead;
using Plain = BoarddPlainRead;

// The board's addresses and tables of one line.
struct LineSetup {
    bool t15;
    uint32_t sprites, columns, tiles;
    const uint8_t* marker;
};
LineSetup line_setup() {
    const bool t15 = boardd_board_type == 15;
    return {t15, t15 ? 0xA400u : 0xE400u, t15 ? 0xA000u : 0xE000u, t15 ? 0xE000u : 0xC000u, t15 ? marker15 : marker16};
}

// Sprite selection of line y: loads the slots of the active entries (advancing their
// addresses in both images) and returns the set of active entries.
uint32_t select_sprites(const LineSetup& u, uint32_t Y) {
    BoarddT3State& t = boardd_t3;
    const BoarddRegion& q = boardd_region[10];
    uint32_t A = 0;
    for (uint32_t j = 0; j < 16; j++) {
        const uint8_t* e = boardd_main_image + u.sprites + 8 * j;
        const uint32_t v = e[0] + Y, w = e[1] + Y;
        if (!(v & 0x100) || ((w * 256 + v) & 0x10000)) continue;
        A |= 1u << j;
        uint32_t address = e[6] | e[7] << 8;
        if (!((q.at(256 + (u.t15 ? 512 : 0) + (e[3] & 8u) * 32 + (v & 0xFF)) >> (e[3] & 7)) & 1)) {
            address = (address + (e[4] | e[5] << 8)) & 0xFFFF;
            boardd_ram_store(u.sprites + 8 * j + 6, address);
            boardd_ram_store(u.sprites + 8 * j + 7, address >> 8);
        }
        t.slot[j & 7] = {0, t.steps[~e[2] & 0xFFu], address * 2, 0, 0};
    }
    if (A) t.sprite_lines++;
    return A;
}

// The tile of pixel x: the background byte D and whether sprites may show (type 15)
// or the background colour G (type 16).
struct TilePixel {
    uint32_t D, G;
    bool may_show;
};
template <class Q, class Tiles>
inline TilePixel tile_pixel(const LineSetup& u, const Q& q, const Tiles& tile_rom, uint32_t Y, uint32_t x) {
    const BoarddT3State& t = boardd_t3;
    uint32_t c = x;
    if (!u.t15) c = (x & 7) + 8 * q[((x >> 3) - 1) & 31];
    else if (t.ppi[1] & 0x10) c = (x & 7) + 8 * q[0x920 + (x >> 3)];
    const uint32_t k = boardd_main_image[u.tiles + (Y & ~7u) * 4 + ((c >> 3) & 31)];
    const uint32_t B = tile_rom[(Y & 7) * 8 + k * 64 + (c & 7)], C = (k & 0xFC) | B;
    if (u.t15) {
        const uint32_t D = q[0x200 + C];
        return {D, 0, C > 127 || (D & 0x0F) == 0};
    }
    const uint32_t D = q[0x500 + (t.ppi[2] & 3u) * 128 + (C >> 3) * 4 + (B & 3)];
    return {D, (D & 1) + 2 * (D & 6) + 4 * (D & 0x3C), true};
}

// One half-pixel step of the slots in E: returns their words W and visibility V as
// they stood before the step; a slot reading an end marker leaves E.
template <class Rom>
[[gnu::always_inline]] inline void step_slots(const LineSetup& u, const Rom& rom, uint32_t& E, uint32_t& W, uint32_t& V) {
    BoarddT3State& t = boardd_t3;
    W = V = 0;
    for (uint32_t e = E & 0xFF; e; e &= e - 1) {
        const BoarddT3Slot& slot = t.slot[__builtin_ctz(e)];
        W |= slot.word;
        V |= slot.visible;
    }
    for (uint32_t e = E & 0xFF; e; e &= e - 1) {
        const uint32_t s = static_cast<uint32_t>(__builtin_ctz(e));
        BoarddT3Slot& slot = t.slot[s];
        slot.accumulator += slot.step;
        while (slot.accumulator >= 0x800000) {
            slot.accumulator -= 0x800000;
            const uint32_t byte = rom[0x8000 * s + ((slot.address >> 1) & 0x7FFF)];
            const uint32_t N = (slot.address & 1) ? byte & 15 : byte >> 4;
            slot.address = ((slot.address & 0x10000) ? slot.address - 1 : slot.address + 1) & 0x1FFFF;
            slot.word = spread(N) << s;
            slot.visible = (u.marker[N] & 1) << s;
            if (u.marker[N] & 2) E &= ~(1u << s);
        }
    }
}

// The colour of a cell from the tile and the slots' words W and visibility V.
template <class Q>
[[gnu::always_inline]] inline uint16_t cell_colour(const LineSetup& u, const Q& q, const TilePixel& p, uint32_t W,
                                                   uint32_t V, uint32_t Y, uint32_t x) {
    const BoarddT3State& t = boardd_t3;
    uint32_t colour;
    if (u.t15) {
        uint32_t J = 0;
        if (p.may_show) {
            J = q[0x500 + (t.ppi[0] & 2u) * 128 + (V ^ 0xFF)];
            if (t.ppi[0] & 1) J >>= 4;
        }
        const uint32_t n = (J & 8) ? nibble(W, J & 7) : p.D & 0x0F;
        colour = q[(t.ppi[2] & 0x0Fu) * 32 + (J & 8) * 2 + n];
    } else {
        const uint32_t s = (V & 0xFF) ? static_cast<uint32_t>(__builtin_ctz(V & 0xFF)) : 15;
        if (p.D < 0x80) colour = p.G;
        else if (s < 8) colour = q[0x700 + (t.ppi[6] & 7u) * 128 + 16 * s + nibble(W, s)];
        else if (!(p.D & 0x40)) colour = p.G;
        else if (t.overlay[Y * 256 + x]) colour = 0xFF;
        else {
            const uint32_t L = boardd_region[11].at((t.ppi[1] & 0x1Fu) * 256 + Y);
            colour = ((L & 0x30) << 4) | (L & 0xC0) | ((L & 0x0F) << 2);
        }
    }
    return static_cast<uint16_t>(colour);
}

// Renders game line y pixel by pixel, every table read checked (the reference path).
void render_line(int32_t y) {
    const LineSetup u = line_setup();
    const uint8_t* M = boardd_main_image;
    const Checked q{boardd_region[10]}, rom{boardd_region[9]}, tile_rom{boardd_region[3]};
    const uint32_t Y = static_cast<uint32_t>(y);
    const uint32_t A = select_sprites(u, Y);
    uint16_t* out = boardd_t3_game + 512 * y;
    uint32_t P = 0;
    for (uint32_t x = 0; x < 256; x++) {
        uint32_t E = (M[u.columns + 2 * x] & A) | P | (M[u.columns + 2 * x + 1] & (A >> 8));
        const TilePixel p = tile_pixel(u, q, tile_rom, Y, x);
        for (uint32_t half = 0; half < 2; half++) {
            uint32_t W, V;
            step_slots(u, rom, E, W, V);
            out[2 * x + half] = cell_colour(u, q, p, W, V, Y, x);
        }
        P = E;
    }
}

// Type 15's colours of the cells no slot draws, by tile byte C; they hold while the
// 8255 bits they read do (and the packet's PROM bytes: see boardd_t3_colours_forget).
struct EmptyColours {
    uint32_t inputs;   // bit 31: valid; PPI 0 port A bits 0-1, port C bits 0-3
    uint16_t colour[256];
} empty15;

void refresh_empty15(const LineSetup& u, const Plain& q) {
    const BoarddT3State& t = boardd_t3;
    const uint32_t inputs = 0x80000000u | (t.ppi[0] & 3u) | (t.ppi[2] & 15u) << 2;
    if (inputs == empty15.inputs) return;
    empty15.inputs = inputs;
    for (uint32_t C = 0; C < 256; C++) {
        const uint32_t D = q[0x200 + C];
        empty15.colour[C] = cell_colour(u, q, TilePixel{D, 0, C > 127 || (D & 0x0F) == 0}, 0, 0, 0, 0);
    }
}

// The same line with plain table reads, the tile code fetched once per 8 pixels, and
// the cells no slot draws coloured once for both halves (type 15 from its table).
void render_line_fast(int32_t y) {
    const BoarddT3State& t = boardd_t3;
    const LineSetup u = line_setup();
    const uint8_t* M = boardd_main_image;
    const uint8_t* q = boardd_region[10].data;
    const Plain rom{boardd_region[9].data}, qp{q};
    const uint32_t Y = static_cast<uint32_t>(y);
    const uint32_t A = select_sprites(u, Y);
    uint16_t* out = boardd_t3_game + 512 * y;
    const uint8_t* tile_row = boardd_region[3].data + (Y & 7) * 8;
    const uint8_t* codes = M + u.tiles + (Y & ~7u) * 4;
    const uint8_t* background = q + (u.t15 ? 0x200 : 0x500 + (t.ppi[2] & 3u) * 128);
    if (u.t15) refresh_empty15(u, qp);
    const uint32_t L = u.t15 ? 0 : boardd_region[11].at((t.ppi[1] & 0x1Fu) * 256 + Y);
    const uint16_t line_colour = static_cast<uint16_t>(((L & 0x30) << 4) | (L & 0xC0) | ((L & 0x0F) << 2));
    const uint8_t* overlay = t.overlay + Y * 256;
    uint32_t P = 0;
    for (uint32_t group = 0; group < 32; group++) {
        uint32_t column = group;   // the tile column shown by these 8 pixels
        if (!u.t15) column = q[(group - 1) & 31];
        else if (t.ppi[1] & 0x10) column = q[0x920 + group];
        const uint32_t k = codes[column & 31];
        const uint8_t* pixels = tile_row + k * 64;
        for (uint32_t x = 8 * group; x < 8 * group + 8; x++) {
            // Without active entries no slot draws on this line.
            uint32_t E = A ? (M[u.columns + 2 * x] & A) | P | (M[u.columns + 2 * x + 1] & (A >> 8)) : 0;
            const uint32_t B = pixels[x & 7], C = (k & 0xFC) | B;
            TilePixel p;
            if (u.t15) {
                if (!(E & 0xFF)) {
                    out[2 * x] = out[2 * x + 1] = empty15.colour[C];
                    P = E;
                    continue;
                }
                p.D = background[C];
                p.G = 0;
                p.may_show = C > 127 || (p.D & 0x0F) == 0;
            } else {
                p.D = background[(C >> 3) * 4 + (B & 3)];
                p.G = (p.D & 1) + 2 * (p.D & 6) + 4 * (p.D & 0x3C);
                p.may_show = true;
                if (!(E & 0xFF)) {
                    const uint16_t colour = (p.D & 0xC0) != 0xC0 ? static_cast<uint16_t>(p.G)
                                            : overlay[x]         ? uint16_t{0xFF}
                                                                 : line_colour;
                    out[2 * x] = out[2 * x + 1] = colour;
                    P = E;
                    continue;
                }
            }
            for (uint32_t half = 0; half < 2; half++) {
                uint32_t W, V;
                step_slots(u, rom, E, W, V);
                out[2 * x + half] = cell_colour(u, qp, p, W, V, Y, x);
            }
            P = E;
        }
    }
}

}  // namespace

void boardd_t3_colours_forget() { empty15.inputs = 0; }

void boardd_t3_line_step() {
    BoarddT3State& t = boardd_t3;
    const int32_t target = t.line < 223 ? t.line : 223;
    // The plain reads need regions that hold every byte a line can reach (a checked
    // packet's regions always do).
    const bool fast = !t.video_reference && boardd_region[10].size >= (boardd_board_type == 15 ? 0xA00u : 0xB00u) &&
                      boardd_region[9].size >= 0x40000 && boardd_region[3].size >= 0x4000;
    for (int32_t y = t.line_marker + 1; y <= target; y++) fast ? render_line_fast(y) : render_line(y);
    if (target > t.line_marker) t.line_marker = target;
}
