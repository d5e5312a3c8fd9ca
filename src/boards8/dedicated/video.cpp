#include "boards8/dedicated/video.h"

#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "boards8/boards8.h"
#include "boards8/common/frame_transfer.h"
#include "boards8/dedicated/board8080.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/g80v.h"
#include "boards8/dedicated/djboy.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/turbo_family.h"
#include "boards8/dedicated/render_t1_11.h"
#include "boards8/dedicated/render_t17_27.h"
#include "boards8/dedicated/render_t32.h"
#include "boards8/dedicated/ss50.h"
#include "video/vid_rows.h"

uint16_t boardd_frame[BOARDD_FRAME_HEIGHT * BOARDD_FRAME_WIDTH];
BoarddWindow boardd_window;
uint32_t boardd_colours[1024];
int32_t boardd_pen_lookup[1024];

namespace {

inline uint32_t bit(uint32_t v, int n) { return (v >> n) & 1; }
inline uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return (r & 255) << 16 | (g & 255) << 8 | (b & 255); }
inline uint32_t w3(uint32_t a) { return 33 * bit(a, 0) + 71 * bit(a, 1) + 151 * bit(a, 2); }
inline uint32_t w3g(uint32_t a) { return 33 * bit(a, 3) + 71 * bit(a, 4) + 151 * bit(a, 5); }
inline uint32_t w4(uint32_t a) { return 14 * bit(a, 0) + 31 * bit(a, 1) + 67 * bit(a, 2) + 143 * bit(a, 3); }
inline uint32_t e5(uint32_t x) { return 8 * x + (x >> 2); }
inline uint32_t x17(uint32_t v) { return (v & 15) * 17; }
inline uint32_t prom(uint32_t i) { return boardd_region[10].at(i); }
inline uint32_t z80(uint32_t a) { return boardd_main_image[a & 0xFFFF]; }

// Types 1 and 21's shared rule: a 3-3-2 PROM byte.
uint32_t t1_colour(uint32_t p) {
    static const uint32_t rg[8] = {0, 29, 62, 91, 133, 162, 195, 224}, b[4] = {0, 69, 148, 217};
    const uint32_t a = prom(p & 31);
    return rgb(rg[a & 7], rg[(a >> 3) & 7], b[a >> 6]);
}

// The colour of pen p of the loaded type and its lookup value.
uint32_t colour_of(int32_t type, uint32_t p, int32_t& L) {
    L = static_cast<int32_t>(p);
    switch (type) {
    case 1:
        L = p == 33 ? 1 : static_cast<int32_t>(p & 31);
        if (p == 32) return rgb(0, 0, 71);
        if (p == 33) return 0;
        return t1_colour(p);
    case 2: case 18: case 24: {
        L = static_cast<int32_t>(((p >> 4) & 16) | (prom(32 + (p & 255)) & 15));
        const uint32_t a = prom(static_cast<uint32_t>(L));
        return rgb(w3(a), w3g(a), 81 * bit(a, 6) + 174 * bit(a, 7));
    }
    case 3: {
        const uint32_t a = prom(p < 512 ? p : p - 256);
        const uint32_t blue = p >= 512 && (p & 15) == 9 ? 255 : 71 * bit(a, 6) + 151 * bit(a, 7);
        return rgb(w3(a), w3g(a), blue);
    }
    case 4: case 5: case 6: case 7: {
        if (type <= 5) L = static_cast<int32_t>(((p >> 3) & 16) | (prom(32 + (p & 127) + (p & 256)) & 15));
        else L = static_cast<int32_t>(((p & 256) && type == 6 ? 16 : 0) | (prom(32 + (p & 511)) & 15));
        const uint32_t a = prom(static_cast<uint32_t>(L));
        return rgb(w3(a), w3g(a), 82 * bit(a, 6) + 173 * bit(a, 7));
    }
    case 8: case 9: {
        const uint32_t lo = z80(0xED00 + (p & 255)), hi = z80(0xEE00 + (p & 255));
        return rgb(x17(lo), x17(lo >> 4), x17(hi));
    }
    case 10: case 11: case 25:
        L = static_cast<int32_t>(p & 255);
        return rgb(w4(prom(p & 255)), w4(prom(256 + (p & 255))), w4(prom(512 + (p & 255))));
    case 12: case 15: {
        uint32_t r = w3(p), g = w3g(p);
        if (type == 15 && (p & 256)) {
            r = (r < 179 ? r : 179) + 76;
            g = (g < 179 ? g : 179) + 76;
        }
        return rgb(r, g, 79 * bit(p, 6) + 168 * bit(p, 7));
    }
    case 13: return rgb(255 * bit(p, 0), 255 * bit(p, 1), 255 * bit(p, 2));
    case 14:
        if (p >= 8 && p <= 23) return rgb(0, 64 + 8 * p, 255);
        if (p >= 24 && p <= 39) return rgb(0, 0, 17 * p - 408);
        return rgb(255 * bit(p, 2), 255 * bit(p, 0), 255 * bit(p, 1));
    case 16: {
        static const uint32_t t8[8] = {0, 36, 72, 108, 145, 181, 217, 253};
        static const uint32_t t16[16] = {0, 16, 34, 50, 68, 84, 103, 118, 137, 152, 171, 187, 205, 221, 239, 255};
        return rgb(t8[p & 7], t8[(p >> 3) & 7], t16[((p >> 8) + ((p >> 4) & 12)) & 15]);
    }
    case 17: {
        L = static_cast<int32_t>(p & 255);
        const uint32_t lo = prom(p & 255), hi = prom(256 + (p & 255)), c = lo | hi << 4;
        return rgb(w3(lo), 33 * bit(lo, 3) + 71 * bit(c, 4) + 151 * bit(c, 5), 71 * bit(c, 6) + 151 * bit(c, 7));
    }
    case 19:
        L = static_cast<int32_t>(p & 511);
        return rgb(x17(prom(p & 511)), x17(prom(512 + (p & 511))), x17(prom(1024 + (p & 511))));
    case 20: {
        const uint32_t lo = z80(0xDC00 + 2 * (p & 127)), hi = z80(0xDC00 + 2 * (p & 127) + 1);
        return rgb(x17(lo), x17(lo >> 4), x17(hi));
    }
    case 21: {
        static const uint32_t q[4] = {0, 194, 214, 255};
        if (p >= 32 && p <= 39)
            return rgb(85 * bit(p, 0), 71 * bit(p, 1), bit(p, 2) ? (boardd_hdr_u8(DPK_VARIANT) ? 85 : 86) : 0);
        if (p >= 64 && p <= 127)
            return rgb(q[2 * bit(p, 4) + bit(p, 5)], q[2 * bit(p, 2) + bit(p, 3)], q[2 * bit(p, 0) + bit(p, 1)]);
        if (p == 128) return rgb(255, 255, 0);
        return t1_colour(p);
    }
    case 22: {
        if (p < 64) {
            const uint32_t a = prom(p), b = prom(p + 64);
            return rgb(w4(a & 15), w4(a >> 4), w4(b & 15));
        }
        if (p < 96) {
            const uint32_t a = prom(p + 64);
            return rgb(w3(a), w3g(a), 71 * bit(a, 6) + 151 * bit(a, 7));
        }
        if (p >= 256 && p <= 383) {
            const uint32_t k = 256 * (boardd_latch_bits[3] << 2 | boardd_latch_bits[5] << 1 | boardd_latch_bits[6]) +
                               (boardd_latch_bits[1] ? 128 : 0);
            L = static_cast<int32_t>(k + p - 256);
            const uint32_t lo = boardd_region[9].at(k + p - 256), hi = boardd_region[9].at(4096 + k + p - 256);
            return rgb(e5(lo & 31), e5(((hi << 8 | lo) >> 5) & 31), (hi & 0xFC) | (hi >> 6));
        }
        return 0;
    }
    case 23: {
        if (p >= 260 && p <= 323) {
            const uint32_t u = p - 260;
            L = static_cast<int32_t>(u + 32);
            return rgb(102 * bit(u, 0) + 153 * bit(u, 1), 102 * bit(u, 2) + 153 * bit(u, 3), 102 * bit(u, 4) + 153 * bit(u, 5));
        }
        L = p >= 256 && p <= 259 ? static_cast<int32_t>(p - 240)
                                 : static_cast<int32_t>(((p >> 5) & 16) | (prom(32 + (p & 255)) & 15));
        const uint32_t a = prom(static_cast<uint32_t>(L));
        return rgb(29 * bit(a, 0) + 63 * bit(a, 1) + 134 * bit(a, 2), 29 * bit(a, 3) + 63 * bit(a, 4) + 134 * bit(a, 5),
                   71 * bit(a, 6) + 151 * bit(a, 7));
    }
    case 26: {
        const uint32_t word = z80(0xE800 + p) << 8 | z80(0xE000 + p);
        return rgb(e5(word & 31), e5((word >> 5) & 31), e5((word >> 10) & 31));
    }
    case 27: {
        const uint32_t at = DJBOY_PALETTE_RAM + 2 * (p & 511);
        const uint32_t lo = boardd_cpu3_image[at], hi = boardd_cpu3_image[at + 1];
        L = static_cast<int32_t>(2 * (p & 511));
        return rgb(x17(lo), x17(hi >> 4), x17(hi));
    }
    case 28: return rgb(((p >> 4) & 3) * 85, ((p >> 2) & 3) * 85, (p & 3) * 85);
    case 29: {
        if (!(p & 1)) return 0;
        const uint32_t v = boardd_hdr_u8(DPK_VARIANT);
        return v == 4 ? rgb(69, 135, 204) : v == 3 ? rgb(255, 255, 255) : rgb(64, 255, 51);
    }
    case 30: {
        const uint32_t a = prom(p);
        const uint32_t green = 255 * bit(a, 1) + 52 * bit(a, 3);   // both bits: full green, not 51
        return rgb(255 * bit(a, 0), green < 255 ? green : 255, 255 * bit(a, 2));
    }
    case 31: return rgb(p, p, p);
    case 32: {
        const uint32_t m = p < 256 ? p : prom(0x380 + (p & 127));
        L = static_cast<int32_t>(m);
        return rgb(x17(prom(m)), x17(prom(256 + m)), x17(prom(512 + m)));
    }
    default: return 0;
    }
}

}  // namespace

void boardd_build_colours() {
    const int32_t type = boardd_board_type;
    for (uint32_t p = 0; p < 1024; p++) boardd_colours[p] = colour_of(type, p, boardd_pen_lookup[p]);
    if (type == 16) return;
    if (type == 30) {   // the panel's colours
        boardd_colours[1021] = rgb(255, 64, 32);
        boardd_colours[1022] = rgb(48, 48, 48);
    }
    boardd_colours[1023] = 0;
}

uint32_t boardd_palette_word(uint32_t pen) {
    const uint32_t c = boardd_colours[pen & 1023];
    return vid_palette_word((c >> 16 & 255) >> 3, (c >> 8 & 255) >> 2, (c & 255) >> 3);
}

void boardd_render_video() {
    const int32_t x0 = boardd_hdr_u16(DPK_X_OFFSET), y0 = boardd_hdr_u16(DPK_Y_OFFSET);
    boardd_window = {x0, y0, x0 + boardd_hdr_u16(DPK_WIDTH) - 1, y0 + boardd_hdr_u16(DPK_HEIGHT) - 1};
    boardd_build_colours();
    const int32_t type = boardd_board_type;
    if (type >= 1 && type <= 11) {
        std::memset(boardd_frame, 0, sizeof boardd_frame);
        boardd_render_t1_11(type);
    } else if (type >= 17 && type <= 27) {
        boardd_render_t17_27(type);
    } else if (type == 32) {
        boardd_render_type32();
    } else if (type == 30) {
        boardd_draw_st50();
    } else if (type == 12) {
        boardd_draw_turbo_panel();   // the picture itself is drawn line by line as the CPU runs
    }
}

// --- geometry and pixel fetch ---

int32_t boardd_screen_width() {
    if (!boardd_packet) return 0;
    const int32_t w = boardd_hdr_u16(DPK_WIDTH), h = boardd_hdr_u16(DPK_HEIGHT), v = boardd_hdr_u8(DPK_VARIANT);
    switch (boardd_board_type) {
    case 12: return 320;
    case 13: return 384;
    case 15: return 512;
    case 16: return 640;
    case 28: return v == 3 ? 832 : 1024;
    case 30: return w;
    default: return (boardd_hdr_u8(DPK_LAYOUT) & 1) ? h : w;
    }
}

int32_t boardd_screen_height() {
    if (!boardd_packet) return 0;
    const int32_t w = boardd_hdr_u16(DPK_WIDTH), h = boardd_hdr_u16(DPK_HEIGHT), v = boardd_hdr_u8(DPK_VARIANT);
    switch (boardd_board_type) {
    case 12: return 256;
    case 13: return 384;
    case 15: return 512;
    case 16: return 448;
    case 28: return v == 3 ? 1024 : 832;
    case 30: return 280;
    default: return (boardd_hdr_u8(DPK_LAYOUT) & 1) ? w : h;
    }
}

namespace {
// The header values the pixel fetch reads for every output pixel, kept from set-up.
struct FetchGeometry {
    int32_t type, layout, width, height;
} fetch;
}  // namespace

// Types 12, 15 and 16 put a panel beside their game picture; types 30 and 31 read
// their boards' stores; the type 28 vector frame comes with its own runner and reads
// 0 until that is built; every other type reads the native frame by its layout.
uint16_t boardd_frame_pixel(int32_t x, int32_t y) {
    const uint16_t* f = boardd_frame;
    switch (fetch.type) {
    case 12: return x < 96 ? boardd_turbo.panel[y * 96 + x] : f[(x - 96) * BOARDD_FRAME_WIDTH + (255 - y)];
    case 13: return f[(y / 2) * BOARDD_FRAME_WIDTH + x / 3];
    case 15: {
        if (y < 64) return boardd_t3_panel[y * 512 + x];
        const int32_t r = y - 64;
        return static_cast<uint16_t>(boardd_t3_game[(r / 2) * 512 + (511 - x)] + (boardd_t3.reticle_mask[r * 512 + x] ? 256 : 0));
    }
    case 16: return x < 128 ? boardd_t3_panel[y * 128 + x] : boardd_t3_game[(y / 2) * 512 + (x - 128)];
    case 28: return g80v_frame_pixel(x, y);
    case 30: return boardd_st50_store[y * ST50_WIDTH + x];
    case 31: return boardd_ss50_cells[y * SS50_WIDTH + x];
    default: break;
    }
    if (fetch.layout == 3) return f[x * BOARDD_FRAME_WIDTH + (fetch.width - 1 - y)];
    if (fetch.layout == 1) return f[(fetch.height - 1 - x) * BOARDD_FRAME_WIDTH + y];
    return f[y * BOARDD_FRAME_WIDTH + x];
}

uint32_t boardd_plain_mirror_rows = 0;

namespace {
// VLD_TRANSFER_C48: type 15's rows are mirrored by the plain loop (the same rows); read
// at set-up.
bool plain_mirror = false;

// One type-15 output row: dst[x] = game[511 - x], plus 256 (the brightened half of the
// colour table) where the reticle mask is set. The fast path mirrors eight pens and
// adds their reticle in one pass; the plain loop is its definition.
void mirror_with_reticle(uint16_t* dst, const uint16_t* game, const uint8_t* mask) {
    if (plain_mirror) {
        for (int32_t x = 0; x < 512; x++) dst[x] = static_cast<uint16_t>(game[511 - x] + (mask[x] ? 256 : 0));
        boardd_plain_mirror_rows++;
        return;
    }
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), reticle = _mm_set1_epi16(256);
    for (int32_t x = 0; x < 512; x += 8) {
        // Pens 504 - x .. 511 - x, reversed: the two halves swapped, then each half's four.
        __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(game + 504 - x));
        g = _mm_shuffle_epi32(g, _MM_SHUFFLE(1, 0, 3, 2));
        g = _mm_shufflehi_epi16(_mm_shufflelo_epi16(g, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(0, 1, 2, 3));
        const __m128i m = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + x)), zero);
        const __m128i add = _mm_andnot_si128(_mm_cmpeq_epi16(m, zero), reticle);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_add_epi16(g, add));
    }
#else
    vid_reverse_row_u16(dst, game, 512);
    for (int32_t x = 0; x < 512; x++) dst[x] = static_cast<uint16_t>(dst[x] + (mask[x] ? 256 : 0));
#endif
}
}  // namespace

void boardd_frame_row(uint16_t* dst, int32_t y, int32_t width) {
    const uint16_t* f = boardd_frame;
    if (fetch.type == 12 && width == 320) {
        std::memcpy(dst, boardd_turbo.panel + y * 96, 96 * sizeof *dst);
        for (int32_t x = 96; x < 320; x++) dst[x] = f[(x - 96) * BOARDD_FRAME_WIDTH + (255 - y)];
    } else if (fetch.type == 15 && width == 512 && y >= 64) {
        const int32_t r = y - 64;
        const uint16_t* game = boardd_t3_game + (r / 2) * 512;
        const uint8_t* mask = boardd_t3.reticle_mask + r * 512;
        mirror_with_reticle(dst, game, mask);
    } else if (fetch.type == 15 && width == 512) {
        std::memcpy(dst, boardd_t3_panel + y * 512, 512 * sizeof *dst);
    } else if (fetch.type == 16 && width == 640) {
        std::memcpy(dst, boardd_t3_panel + y * 128, 128 * sizeof *dst);
        std::memcpy(dst + 128, boardd_t3_game + (y / 2) * 512, 512 * sizeof *dst);
    } else if (fetch.type == 30 && width <= ST50_WIDTH) {
        std::memcpy(dst, boardd_st50_store + y * ST50_WIDTH, static_cast<size_t>(width) * sizeof *dst);
    } else if (fetch.type == 31 && width <= SS50_WIDTH) {
        std::memcpy(dst, boardd_ss50_cells + y * SS50_WIDTH, static_cast<size_t>(width) * sizeof *dst);
    } else {
        for (int32_t x = 0; x < width; x++) dst[x] = boardd_frame_pixel(x, y);
    }
}

void boardd_video_setup() {
    boardd_native_frame[2] = boardd_frame;
    fetch = {boardd_board_type, boardd_hdr_u8(DPK_LAYOUT), boardd_hdr_u16(DPK_WIDTH), boardd_hdr_u16(DPK_HEIGHT)};
    plain_mirror = std::getenv("VLD_TRANSFER_C48") != nullptr;
}

void boardd_video_init() {
    std::memset(boardd_frame, 0, sizeof boardd_frame);
    boardd_window = BoarddWindow{};
    std::memset(boardd_colours, 0, sizeof boardd_colours);
    std::memset(boardd_pen_lookup, 0, sizeof boardd_pen_lookup);
    fetch = FetchGeometry{};
    plain_mirror = false;
    boardd_plain_mirror_rows = 0;
    boardd_render_t17_27_init();
}
