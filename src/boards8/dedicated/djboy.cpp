#include "boards8/dedicated/djboy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/bus_t1_11.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/sound_chips.h"
#include "boards8/dedicated/video.h"
#include "boards8/dedicated/z80bus.h"
#include "sound/fm_opn.h"
#include "video/vid_rows.h"

BoarddDjboyState boardd_djboy;
Mcs51Cpu boardd_djboy_mcu;

namespace {

const Mcs51Board djboy_mcu_board = {boardd_djboy_mcu_sfr_read, boardd_djboy_mcu_sfr_write, nullptr, nullptr, nullptr};

// Frame timing: 16 sub-steps a line; the Z80s gain 12,000,000 and the
// microcontroller 1,000,000 per sub-step against this divisor.
constexpr uint32_t SUBSTEP_DIVISOR = 471040;

struct FrameSwitches {
    bool cpu_reference;     // VLD_CPU_REFERENCE48: every slice loads its CPU
    bool video_reference;   // VLD_VIDEO_REFERENCE48: sprites pixel by pixel
} sw;

inline uint8_t b8(uint32_t v) { return static_cast<uint8_t>(v); }

// Copies count bytes of region r from `from` into dst (and dst2 when given).
void copy_bank(const BoarddRegion& r, uint32_t from, uint8_t* dst, uint8_t* dst2, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        dst[i] = r.at(from + i);
        if (dst2) dst2[i] = dst[i];
    }
    boardd_djboy.bank_copies++;
}

// A bank selection of CPU cpu; with the cache on, the current bank copies nothing.
bool bank_changes(int32_t cpu, int32_t page) {
    boardd_banks++;
    if (boardd_djboy.bank_cache && boardd_djboy.bank[cpu] == page) return false;
    boardd_djboy.bank[cpu] = page;
    return true;
}

void reset_cpu2() {
    DedicatedCpuSlot& s = boardd_cpus[2];
    z80e_set_context(&s.context);
    z80e_reset();
    z80e_get_context(&s.context);
    s.iff2 = 0;
    s.debt = 0;
    boardd_djboy.cpu2_resets++;
}

// Sample voices of a group (CPU 1 ports 6 and 7).
void voice_port(uint32_t group, uint32_t v) {
    static const int32_t gains[9] = {256, 181, 128, 90, 64, 45, 32, 22, 16};
    BoarddDjboyState& d = boardd_djboy;
    BoarddDjboyVoice* voices = d.voice + 4 * group;
    if (d.selected[group] < 0) {
        if (v & 0x80) {
            d.selected[group] = static_cast<int32_t>(v & 0x7F);
        } else {
            for (int k = 0; k < 4; k++)
                if (v & (0x08u << k)) voices[k].active = 0;
        }
        return;
    }
    const BoarddRegion& table = boardd_region[11];
    const uint32_t e = 8u * static_cast<uint32_t>(d.selected[group]);
    const uint32_t start = (table.at(e) << 16 | table.at(e + 1) << 8 | table.at(e + 2)) & 0x3FFFF;
    const uint32_t end = (table.at(e + 3) << 16 | table.at(e + 4) << 8 | table.at(e + 5)) & 0x3FFFF;
    d.selected[group] = -1;
    if (start >= end) return;
    for (int k = 0; k < 4; k++) {
        BoarddDjboyVoice& voice = voices[k];
        if (!(v & (0x10u << k)) || voice.active) continue;
        voice.position = start * 2;
        voice.end = end * 2 + 2;
        voice.active = 1;
        voice.gain = (v & 0x0F) <= 8 ? gains[v & 0x0F] : 0;
        voice.adpcm = BoarddAdpcm{};
        d.triggers++;
    }
}

// A whole 16-pixel sprite row: dst[i] = (pixel + base) AND 0x3FF where the pixel (read
// from the right end when flipped) is not 0. Rows of sixteen transparent pixels are
// skipped whole.
void copy_row16(uint16_t* dst, const uint8_t* src, bool flip_x, uint32_t base) {
    uint64_t half[2];
    std::memcpy(half, src, 16);
    if ((half[0] | half[1]) == 0) return;
    if (flip_x) {
        const uint64_t left = __builtin_bswap64(half[1]);
        half[1] = __builtin_bswap64(half[0]);
        half[0] = left;
    }
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), pen_base = _mm_set1_epi16(static_cast<int16_t>(base)),
                  pen_mask = _mm_set1_epi16(0x3FF);
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(half));
    const __m128i clear = _mm_cmpeq_epi8(pixels, zero);
    for (int part = 0; part < 2; part++) {
        const __m128i wide = part ? _mm_unpackhi_epi8(pixels, zero) : _mm_unpacklo_epi8(pixels, zero);
        const __m128i keep = part ? _mm_unpackhi_epi8(clear, clear) : _mm_unpacklo_epi8(clear, clear);
        const __m128i pens = _mm_and_si128(_mm_add_epi16(wide, pen_base), pen_mask);
        __m128i* out = reinterpret_cast<__m128i*>(dst + 8 * part);
        const __m128i old = _mm_loadu_si128(out);
        _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, pens)));
    }
#else
    uint8_t pixels[16];
    std::memcpy(pixels, half, 16);
    for (int i = 0; i < 16; i++)
        if (pixels[i]) dst[i] = static_cast<uint16_t>((pixels[i] + base) & 0x3FF);
#endif
}

// Sprite list drawing: one sprite of 16 x 16 at (x, y).
void draw_sprite(uint16_t* layer, const uint8_t* tile, int32_t x, int32_t y, uint32_t attr, uint32_t base, bool rows) {
    const bool flip_y = attr & 0x40, flip_x = attr & 0x80;
    for (int32_t k = 0; k < 16; k++) {
        const int32_t row = y + k;
        if (row < 0 || row > 255) continue;
        const uint8_t* src = tile + 16 * (flip_y ? 15 - k : k);
        uint16_t* dst = layer + 256 * row;
        const int32_t first = x < 0 ? -x : 0, last = x + 15 > 255 ? 255 - x : 15;
        if (rows && first == 0 && last == 15) {
            copy_row16(dst + x, src, flip_x, base);
            continue;
        }
        if (rows) {
            // Columns first..last; flipped rows read the tile from its right end.
            const uint8_t* s = flip_x ? src + 15 - first : src + first;
            vid_copy_char_row(dst + x + first, s, last - first + 1, flip_x ? -1 : 1, base, 0, nullptr, 1);
            continue;
        }
        for (int32_t l = first; l <= last; l++) {
            const uint8_t v = src[flip_x ? 15 - l : l];
            if (v) dst[x + l] = static_cast<uint16_t>((v + base) & 0x3FF);
        }
    }
}

inline int32_t signed9(uint32_t v) { return (v & 0x100) ? static_cast<int32_t>(v & 0x1FF) - 512 : static_cast<int32_t>(v & 0xFF); }

}  // namespace

// --- set-up and frame -------------------------------------------------------------

void boardd_djboy_setup() {
    BoarddDjboyState& d = boardd_djboy;
    d = BoarddDjboyState{};
    for (int32_t cpu = 0; cpu < 2; cpu++) {
        z80e_set_context(&boardd_cpus[cpu].context);
        z80e_reset();
        z80e_get_context(&boardd_cpus[cpu].context);
    }
    d.bank_cache = boardd_bus_reference ? 0 : 1;
    std::memset(boardd_cpu3_image, 0, sizeof boardd_cpu3_image);
    for (uint32_t i = 0; i < 0x8000; i++) boardd_cpu3_image[i] = boardd_region[12].at(i);
    DedicatedCpuSlot& sub = boardd_cpus[2];
    sub.context = boardd_cpus[0].context;
    sub.context.mem_base = boardd_cpu3_image;
    z80e_set_context(&sub.context);
    z80e_reset();
    z80e_get_context(&sub.context);
    sub.iff2 = 0;
    sub.debt = 0;

    Mcs51Cpu& mcu = boardd_djboy_mcu;
    std::memset(&mcu, 0, sizeof mcu);
    for (uint32_t i = 0; i < MCS51_PROGRAM_SIZE; i++) mcu.program[i] = boardd_region[13].at(0x20000 + i);
    mcu.board = &djboy_mcu_board;
    mcs51_reset(mcu);
    d.vector = 0xFF;
    copy_bank(boardd_region[9], 0, boardd_main_image + 0xC000, boardd_opcode_image + 0xC000, 0x2000);
    copy_bank(boardd_region[13], 0, boardd_cpu2_image + 0x8000, nullptr, 0x4000);
    copy_bank(boardd_region[12], 0, boardd_cpu3_image + 0x8000, nullptr, 0x4000);
    d.selected[0] = d.selected[1] = -1;
    std::memset(&boardd_djboy_video, 0, sizeof boardd_djboy_video);
}

void boardd_djboy_z80_slice(int32_t cpu, int32_t budget) {
    DedicatedCpuSlot& s = boardd_cpus[cpu];
    if (cpu == 2 && boardd_djboy.cpu2_held) return;
    budget -= s.debt;
    if (!sw.cpu_reference && budget <= 0) {
        s.debt = -budget;
        return;
    }
    boardd_cpu_index = cpu;
    z80e_set_context(&s.context);
    *z80e_iff2_ptr = s.iff2;
    z80e_opcode_offset = cpu == 0 ? BOARDD_OPCODE_OFFSET : 0;
    if (budget > 0) {
        if (s.nmi_pending) {
            s.nmi_pending = 0;
            z80e_nmi();
            budget -= 11;
            s.ticks += 11;
        } else if (s.irq_pending && s.context.iff1) {   // the context just installed
            z80e_int(cpu == 0 ? boardd_djboy.vector : 0xFF);
            const int32_t cost = cpu == 0 ? 19 : 13;
            budget -= cost;
            s.ticks += static_cast<uint32_t>(cost);
            if (cpu != 1) s.irq_pending = 0;
        }
    }
    int32_t ran = 0;
    if (budget > 0) {
        const uint32_t result = z80e_exec(budget);
        ran = static_cast<int32_t>(z80e_get_elapsed_ticks(1));
        s.ticks += static_cast<uint32_t>(ran);
        if (result != Z80_OUT_OF_CYCLES) boardd_errors++;
    }
    s.debt = ran - budget;
    z80e_get_context(&s.context);
    s.iff2 = *z80e_iff2_ptr;
}

void boardd_djboy_frame() {
    BoarddDjboyState& d = boardd_djboy;
    sw.cpu_reference = std::getenv("VLD_CPU_REFERENCE48") != nullptr;
    sw.video_reference = std::getenv("VLD_VIDEO_REFERENCE48") != nullptr;
    for (int32_t line = 0; line < 256; line++) {
        if (line == 64) {
            boardd_cpus[0].irq_pending = 1;
            d.vector = 0xFF;
        }
        if (line == 240) {
            boardd_render_video();
            BoarddDjboyVideo& video = boardd_djboy_video;
            video.bank ^= 1;
            std::memset(video.sprite_layer[video.bank], 0, sizeof video.sprite_layer[0]);
            boardd_djboy_draw_sprites(!sw.video_reference);
            boardd_cpus[2].irq_pending = 1;
            boardd_cpus[0].irq_pending = 1;
            d.vector = 0xFD;
        }
        for (int step = 0; step < 16; step++) {
            d.z80_accumulator += 12000000;
            const int32_t c = static_cast<int32_t>(d.z80_accumulator / SUBSTEP_DIVISOR);
            d.z80_accumulator %= SUBSTEP_DIVISOR;
            boardd_djboy_z80_slice(0, c);
            boardd_djboy_z80_slice(2, c);
            boardd_djboy_z80_slice(1, c);
            d.mcu_accumulator += 1000000;
            const int32_t m = static_cast<int32_t>(d.mcu_accumulator / SUBSTEP_DIVISOR);
            d.mcu_accumulator %= SUBSTEP_DIVISOR;
            mcs51_run(boardd_djboy_mcu, m);
        }
        boardd_opn_timer_step();
        boardd_sound_step();
    }
}

// --- sprites ---------------------------------------------------------------------

void boardd_djboy_draw_sprites(bool rows) {
    uint16_t* layer = boardd_djboy_video.sprite_layer[boardd_djboy_video.bank & 1];
    const BoarddRegion& gfx = boardd_region[6];
    const uint32_t tiles = gfx.size / 256;
    uint32_t x_prev = 0, y_prev = 0;
    for (uint32_t e = 0; e < 512; e++) {
        const uint8_t* s = boardd_cpu3_image + DJBOY_SPRITE_RAM + 8 * e;
        const uint32_t flags = s[0];
        uint32_t x = (flags & 1) * 256 + s[1], y = ((flags >> 1) & 1) * 256 + s[2];
        if (flags & 4) {
            x += x_prev;
            y += y_prev;
        }
        x_prev = x & 0x1FF;
        y_prev = y & 0x1FF;
        const int32_t px = signed9(x), py = signed9(y);
        if (px < -15 || py < -15 || tiles == 0) continue;
        const uint32_t tile = (((s[4] & 0x3Fu) << 8) | s[3]) % tiles;
        draw_sprite(layer, gfx.data + 256 * tile, px, py, s[4], (flags & 0xF0) | 0x100, rows);
    }
}

void boardd_djboy_overlay_sprites(int32_t y0, int32_t y1) {
    const BoarddDjboyVideo& v = boardd_djboy_video;
    const BoarddWindow& w = boardd_window;
    const int32_t x0 = w.x0 > 0 ? w.x0 : 0, x1 = w.x1 < 255 ? w.x1 : 255;
    for (int32_t y = y0 < w.y0 ? w.y0 : y0; y <= y1 && y <= w.y1; y++) {
        const uint16_t* src = v.sprite_layer[v.bank & 1] + 256 * y;
        uint16_t* dst = boardd_frame + (y - w.y0) * BOARDD_FRAME_WIDTH - w.x0;
        int32_t x = x0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128(), pen_mask = _mm_set1_epi16(0x3FF);
        for (; x + 7 <= x1; x += 8) {
            const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
            const __m128i keep = _mm_cmpeq_epi16(cells, zero);
            __m128i* out = reinterpret_cast<__m128i*>(dst + x);
            const __m128i old = _mm_loadu_si128(out);
            _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, _mm_and_si128(cells, pen_mask))));
        }
#endif
        for (; x <= x1; x++)
            if (src[x]) dst[x] = static_cast<uint16_t>(src[x] & 0x3FF);
    }
}

// --- microcontroller ---------------------------------------------------------------

uint32_t boardd_djboy_mcu_sfr_read(uint32_t a) {
    const Mcs51Cpu& mcu = boardd_djboy_mcu;
    const BoarddDjboyState& d = boardd_djboy;
    const uint32_t latch = mcu.direct[a & 0xFF];
    if (mcu.rmw && (a == MCS51_P0 || a == MCS51_P1 || a == MCS51_P2 || a == MCS51_P3)) return latch;
    switch (a) {
    case MCS51_P0: return 0;
    case MCS51_P1: return latch & ((d.p0 & 1) ? 0 : d.mcu_command);
    case MCS51_P2: {
        static const int32_t select[4] = {1, 2, 0, -1};
        const int32_t n = select[(d.p0 >> 2) & 3];
        return latch & (n < 0 ? 0xFF : boardd_input_ports[n]);
    }
    case MCS51_P3: {
        const uint32_t s = (d.p0 >> 5) & 3, A = ~boardd_input_ports[3] & 0xFF, B = ~boardd_input_ports[4] & 0xFF;
        const uint32_t pins = (d.mcu_command_pending ? 0 : 0x04) | (d.reply_pending ? 0x08 : 0) | ((A >> s) & 1) << 4 |
                              ((A >> (s + 4)) & 1) << 5 | ((B >> s) & 1) << 6 | ((B >> (s + 4)) & 1) << 7;
        return latch & pins;
    }
    default: return latch;
    }
}

void boardd_djboy_mcu_sfr_write(uint32_t a, uint32_t v) {
    BoarddDjboyState& d = boardd_djboy;
    Mcs51Cpu& mcu = boardd_djboy_mcu;
    v &= 0xFF;
    switch (a) {
    case MCS51_P0:
        if (!(d.p0 & 2) && (v & 2)) {
            d.reply = d.p1;
            d.reply_pending = 1;
            d.replies++;
        }
        if (!(v & 1)) {
            d.mcu_command_pending = 0;
            d.int0_level = 0;
            mcu.int0 = 0;
            if (!(mcu.direct[MCS51_TCON] & 0x01)) mcu.direct[MCS51_TCON] &= ~0x02;
        }
        d.p0 = b8(v);
        break;
    case MCS51_P1: d.p1 = b8(v); break;
    case MCS51_P2: d.p2 = b8(v); break;
    case MCS51_P3:
        if (!(v & 2) && !d.cpu2_held) reset_cpu2();
        d.cpu2_held = (v & 2) ? 0 : 1;
        d.p3 = b8(v);
        break;
    default: break;
    }
}

// --- ports -----------------------------------------------------------------------

uint32_t boardd_djboy_port_in(uint32_t port) {
    BoarddDjboyState& d = boardd_djboy;
    port &= 0xFF;
    if (boardd_cpu_index == 1) {
        switch (port) {
        case 2: return static_cast<uint32_t>(fm_opn_read_status(0)) & 0xFF;
        case 3: return boardd_ay_read(0);
        case 4: d.command_pending = 0; return d.command;
        case 6: case 7: {
            uint32_t v = 0xF0;
            for (int k = 0; k < 4; k++)
                if (d.voice[4 * (port - 6) + k].active) v |= 1u << k;
            return v;
        }
        default: return 0xFF;
        }
    }
    if (boardd_cpu_index == 2) {
        if (port == 4) {
            d.reply_pending = 0;
            return d.reply;
        }
        if (port == 0x0C) return (d.reply_pending ? 0 : 4) + (d.mcu_command_pending ? 8 : 0);
    }
    return 0xFF;
}

void boardd_djboy_port_out(uint32_t port, uint32_t v) {
    BoarddDjboyState& d = boardd_djboy;
    port &= 0xFF;
    v &= 0xFF;
    switch (boardd_cpu_index) {
    case 0:
        if (port == 0) {
            const int32_t page = static_cast<int32_t>((v ^ (boardd_hdr_u8(DPK_VARIANT) ? 0xFF : 0)) & 0x1F);
            if (bank_changes(0, page))
                copy_bank(boardd_region[9], 0x2000u * page, boardd_main_image + 0xC000, boardd_opcode_image + 0xC000, 0x2000);
        }
        break;
    case 1:
        switch (port) {
        case 0:
            if (bank_changes(1, static_cast<int32_t>(v & 7)))
                copy_bank(boardd_region[13], 0x4000u * (v & 7), boardd_cpu2_image + 0x8000, nullptr, 0x4000);
            break;
        case 2:
            boardd_ay_latch[0] = b8(v);
            if (v >= 0x2D && v <= 0x2F) fm_ym2203_write(0, static_cast<int32_t>(v), 0);
            break;
        case 3:
            fm_ym2203_write(0, boardd_ay_latch[0], static_cast<int32_t>(v));
            boardd_sound_writes++;
            break;
        case 6: case 7: voice_port(port - 6, v); break;
        default: break;
        }
        break;
    default:
        switch (port) {
        case 0:
            boardd_djboy_video.r0 = b8(v);
            if ((v & 0x0C) != 4) {
                const uint32_t r = v & 0x0F, page = r < 4 ? r : r - 4;
                if (bank_changes(2, static_cast<int32_t>(r)))
                    copy_bank(boardd_region[12], 0x4000u * page, boardd_cpu3_image + 0x8000, nullptr, 0x4000);
            }
            break;
        case 2:
            d.command = b8(v);
            if (!d.command_pending) boardd_cpus[1].nmi_pending = 1;
            d.command_pending = 1;
            d.commands++;
            break;
        case 4: {
            Mcs51Cpu& mcu = boardd_djboy_mcu;
            d.mcu_command = b8(v);
            d.mcu_command_pending = 1;
            if (!(mcu.direct[MCS51_TCON] & 0x01) || !d.int0_level) mcu.direct[MCS51_TCON] |= 0x02;
            d.int0_level = 1;
            mcu.int0 = 1;
            break;
        }
        case 6: boardd_djboy_video.r6 = b8(v); break;
        case 8: boardd_djboy_video.r8 = b8(v); break;
        case 10: boardd_cpus[0].nmi_pending = 1; break;
        default: break;
        }
        break;
    }
}

// --- sound -------------------------------------------------------------------------

int32_t boardd_djboy_generate() {
    BoarddDjboyState& d = boardd_djboy;
    d.rate += 1500000;
    while (d.rate >= 3638250) {
        d.rate -= 3638250;
        d.total = d.bus_sum[0] = d.bus_sum[1] = 0;
        for (int v = 0; v < 8; v++) {
            BoarddDjboyVoice& voice = d.voice[v];
            if (!voice.active) continue;
            const uint8_t byte = boardd_region[11].at(voice.position >> 1);
            boardd_adpcm_decode(voice.adpcm, (voice.position & 1) ? byte & 15 : byte >> 4);
            const int32_t out = voice.adpcm.signal * voice.gain / 256;
            d.total += out;
            d.bus_sum[v >> 2] += out;
            if (++voice.position >= voice.end) voice.active = 0;
        }
    }
    const int32_t x = 24 * (boardd_ay_sample(0) + boardd_fm_sample(0));
    for (int k = 0; k < 2; k++) {
        const int64_t y = d.bus_sum[k] + x;
        d.highpass[k] += (y * 256 - d.highpass[k]) / 512;
        boardd_audio.pending_bus[k] = static_cast<int32_t>((y - d.highpass[k] / 256) * 4);
    }
    return d.total / 2 + x;
}

void boardd_djboy_init() {
    boardd_djboy = BoarddDjboyState{};
    boardd_djboy.selected[0] = boardd_djboy.selected[1] = -1;
    std::memset(&boardd_djboy_mcu, 0, sizeof boardd_djboy_mcu);
    boardd_djboy_mcu.board = &djboy_mcu_board;
    mcs51_reset(boardd_djboy_mcu);
    sw = FrameSwitches{};
}
