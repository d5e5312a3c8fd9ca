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

void render_line(int32_t y) {
    BoarddT3State& t = boardd_t3;
    const bool t15 = boardd_board_type == 15;
    const uint8_t* M = boardd_main_image;
    const uint32_t sprites = t15 ? 0xA400 : 0xE400, columns = t15 ? 0xA000 : 0xE000, tiles = t15 ? 0xE000 : 0xC000;
    const BoarddRegion& q = boardd_region[10];
    const BoarddRegion& rom = boardd_region[9];
    const BoarddRegion& tile_rom = boardd_region[3];
    const uint8_t* marker = t15 ? marker15 : marker16;
    const uint32_t Y = static_cast<uint32_t>(y);
    uint32_t A = 0;
    for (uint32_t j = 0; j < 16; j++) {
        const uint8_t* e = M + sprites + 8 * j;
        const uint32_t v = e[0] + Y, w = e[1] + Y;
        if (!(v & 0x100) || ((w * 256 + v) & 0x10000)) continue;
        A |= 1u << j;
        uint32_t address = e[6] | e[7] << 8;
        if (!((q.at(256 + (t15 ? 512 : 0) + (e[3] & 8u) * 32 + (v & 0xFF)) >> (e[3] & 7)) & 1)) {
            address = (address + (e[4] | e[5] << 8)) & 0xFFFF;
            boardd_ram_store(sprites + 8 * j + 6, address);
            boardd_ram_store(sprites + 8 * j + 7, address >> 8);
        }
        t.slot[j & 7] = {0, t.steps[~e[2] & 0xFFu], address * 2, 0, 0};
    }
    if (A) t.sprite_lines++;
    uint16_t* out = boardd_t3_game + 512 * y;
    uint32_t P = 0;
    for (uint32_t x = 0; x < 256; x++) {
        uint32_t E = (M[columns + 2 * x] & A) | P | (M[columns + 2 * x + 1] & (A >> 8));
        uint32_t c = x;
        if (!t15) c = (x & 7) + 8 * q.at(((x >> 3) - 1) & 31);
        else if (t.ppi[1] & 0x10) c = (x & 7) + 8 * q.at(0x920 + (x >> 3));
        const uint32_t k = M[tiles + (Y & ~7u) * 4 + ((c >> 3) & 31)];
        const uint32_t B = tile_rom.at((Y & 7) * 8 + k * 64 + (c & 7)), C = (k & 0xFC) | B;
        uint32_t D, G = 0;
        bool may_show = true;
        if (t15) {
            D = q.at(0x200 + C);
            may_show = C > 127 || (D & 0x0F) == 0;
        } else {
            D = q.at(0x500 + (t.ppi[2] & 3u) * 128 + (C >> 3) * 4 + (B & 3));
            G = (D & 1) + 2 * (D & 6) + 4 * (D & 0x3C);
        }
        for (uint32_t half = 0; half < 2; half++) {
            uint32_t W = 0, V = 0;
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
                    const uint32_t byte = rom.at(0x8000 * s + ((slot.address >> 1) & 0x7FFF));
                    const uint32_t N = (slot.address & 1) ? byte & 15 : byte >> 4;
                    slot.address = ((slot.address & 0x10000) ? slot.address - 1 : slot.address + 1) & 0x1FFFF;
                    slot.word = spread(N) << s;
                    slot.visible = (marker[N] & 1) << s;
                    if (marker[N] & 2) E &= ~(1u << s);
                }
            }
            uint32_t colour;
            if (t15) {
                uint32_t J = 0;
                if (may_show) {
                    J = q.at(0x500 + (t.ppi[0] & 2u) * 128 + (V ^ 0xFF));
                    if (t.ppi[0] & 1) J >>= 4;
                }
                const uint32_t n = (J & 8) ? nibble(W, J & 7) : D & 0x0F;
                colour = q.at((t.ppi[2] & 0x0Fu) * 32 + (J & 8) * 2 + n);
            } else {
                const uint32_t s = (V & 0xFF) ? static_cast<uint32_t>(__builtin_ctz(V & 0xFF)) : 15;
                if (D < 0x80) colour = G;
                else if (s < 8) colour = q.at(0x700 + (t.ppi[6] & 7u) * 128 + 16 * s + nibble(W, s));
                else if (!(D & 0x40)) colour = G;
                else if (t.overlay[Y * 256 + x]) colour = 0xFF;
                else {
                    const uint32_t L = boardd_region[11].at((t.ppi[1] & 0x1Fu) * 256 + Y);
                    colour = ((L & 0x30) << 4) | (L & 0xC0) | ((L & 0x0F) << 2);
                }
            }
            out[2 * x + half] = static_cast<uint16_t>(colour);
        }
        P = E;
    }
}

}  // namespace

void boardd_t3_line_step() {
    BoarddT3State& t = boardd_t3;
    const int32_t target = t.line < 223 ? t.line : 223;
    for (int32_t y = t.line_marker + 1; y <= target; y++) render_line(y);
    if (target > t.line_marker) t.line_marker = target;
}
