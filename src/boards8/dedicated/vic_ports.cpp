// The VIC Dual board's ports (controls, coin, palette, sound groups), its controls'
// wiring per game map, and the music CPU's wiring to the shared MCS-48 core (vic.h).
#include <cstdio>
#include <cstring>

#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/soundgen.h"
#include "boards8/dedicated/vic.h"
#include "boards8/dedicated/z80bus.h"
#include "cpuz80/z80.h"
#include "gvnet48/gvnet48.h"
#include "sound/headon.h"
#include "sound/pit8253.h"
#include "sound/psg_ay8910.h"

namespace {

// --- controls ------------------------------------------------------------------------

// Pressed-control bits of the input bytes (as the input poll writes them).
enum : uint8_t { B1 = 0x01, B2 = 0x02, B3 = 0x04, DOWN = 0x10, UP = 0x20, RIGHT = 0x40, LEFT = 0x80 };
enum : uint8_t { START1 = 0x10, START2 = 0x20 };
enum : uint8_t { P1 = 0, P2 = 1, SYS = 2 };

// A wiring row: a press of (source & mask) clears `bit` of `port`; a toggle row flips
// its bit on each new press instead.
struct InRow {
    uint8_t port, bit, source, mask, toggle = 0;
};
// A row computed when the CPU reads the port: kind 2 coin, 3 line bit 6, 4 visible
// line, 5 visible and before cycle 96 of the line, 6 protection word bit `arg`, 7 the
// 250 Hz square wave. The bit is cleared when the value equals `polarity`.
struct ReadRow {
    uint8_t port, bit, kind, arg, polarity;
};
struct VicMap {
    const InRow* in;
    int in_count;
    const ReadRow* read;
    int read_count;
};

#define ROWS(name, ...) const InRow name[] = {__VA_ARGS__}
#define READS(name, ...) const ReadRow name[] = {__VA_ARGS__}
#define TOGGLE(port, bit, src, mask) {port, bit, src, mask, 1}

ROWS(m0, {0, 1, P1, UP}, {0, 2, P1, DOWN}, {0, 4, P1, RIGHT}, {0, 8, P1, LEFT}, {0, 0x10, P1, B2}, {0, 0x20, P1, B3},
     {0, 0x80, P1, B1});
ROWS(m1, {0, 1, P1, RIGHT}, {0, 2, P1, UP}, {0, 4, P1, LEFT}, {0, 0x80, P1, B1});
ROWS(m2, {0, 1, P1, RIGHT}, {0, 2, P1, B1}, {0, 4, SYS, START1}, {0, 8, SYS, START2}, {0, 0x10, P2, B1},
     {0, 0x20, P2, RIGHT}, {0, 0x40, P2, LEFT}, {0, 0x80, P1, LEFT});
#define M20_ROWS                                                                                                    \
    {0, 1, P2, UP}, {0, 2, P2, B1}, {0, 0x10, P1, DOWN}, {0, 0x20, P1, UP}, {1, 1, P2, RIGHT}, {1, 0x10, P1, LEFT}, \
        {1, 0x20, P1, RIGHT}, {2, 1, P2, DOWN}, {2, 0x10, SYS, START1}, {2, 0x20, P1, B1}, {3, 1, P2, LEFT},        \
        {3, 0x20, SYS, START2}
ROWS(m3, M20_ROWS, TOGGLE(3, 0x10, P1, B2));
ROWS(m4, {0, 8, P1, B1}, {0, 0x10, P1, RIGHT}, {0, 0x20, P1, DOWN}, {0, 0x40, P1, LEFT}, {0, 0x80, P1, UP});
ROWS(m5, {0, 1, SYS, START1}, {0, 2, SYS, START2}, {0, 8, P1, B1}, {0, 0x10, P1, RIGHT}, {0, 0x20, P1, DOWN},
     {0, 0x40, P1, LEFT}, {0, 0x80, P1, UP});
ROWS(m6, {0, 0x10, P1, DOWN}, {0, 0x20, P1, UP}, {1, 0x10, P1, LEFT}, {1, 0x20, P1, RIGHT}, {2, 0x10, SYS, START1},
     {2, 0x20, P1, B1}, TOGGLE(3, 0x10, P1, B2), {3, 0x20, SYS, START2});
ROWS(m7, {0, 1, SYS, START1}, {0, 2, SYS, START2}, {0, 8, P1, B1}, {0, 0x10, P1, RIGHT}, {0, 0x40, P1, LEFT});
ROWS(m8, {0, 0x20, P1, B1}, {1, 0x10, P1, LEFT}, {1, 0x20, P1, RIGHT}, {2, 0x10, SYS, START1}, {2, 0x20, P1, B2},
     TOGGLE(3, 0x10, P1, B3), {3, 0x20, SYS, START2});
ROWS(m11, {0, 0x10, P1, DOWN}, {0, 0x20, P1, UP}, {1, 0x10, P1, LEFT}, {1, 0x20, P1, RIGHT}, {2, 0x10, SYS, START1},
     {2, 0x20, P1, B1}, {3, 0x20, SYS, START2});
ROWS(m12, {0, 1, SYS, START1}, {0, 2, SYS, START2}, {0, 4, P1, B1}, {0, 8, P1, B2}, {0, 0x10, P1, RIGHT},
     {0, 0x20, P1, DOWN}, {0, 0x40, P1, LEFT}, {0, 0x80, P1, UP});
ROWS(m13, {0, 0x10, P1, RIGHT}, {0, 0x20, P1, LEFT}, {1, 0x10, P1, DOWN}, {1, 0x20, P1, UP}, {2, 0x10, SYS, START1},
     {2, 0x20, P1, B1}, {3, 0x10, P1, B2}, {3, 0x20, SYS, START2});
#define M14_ROWS {1, 0x10, P1, LEFT}, {1, 0x20, P1, RIGHT}, {2, 0x10, SYS, START1}, {2, 0x20, P1, B1}, {3, 0x20, SYS, START2}
ROWS(m14, M14_ROWS);
ROWS(m16, {0, 1, SYS, START1}, {0, 2, SYS, START2}, {0, 8, P1, B1}, {0, 0x10, P1, RIGHT}, {0, 0x40, P1, LEFT});
ROWS(m19, M14_ROWS, {0, 0x10, P1, DOWN}, {0, 0x20, P1, UP});
ROWS(m20, M20_ROWS);
ROWS(m21, M14_ROWS, {0, 0x10, P1, DOWN}, {0, 0x20, P1, UP}, {3, 0x10, P1, B2});
ROWS(m22, {0, 1, P2, UP}, {0, 2, P2, B1}, {0, 0x10, P1, UP}, {0, 0x20, P1, B1}, {1, 1, P2, RIGHT}, {1, 2, P2, B2},
     {1, 0x10, P1, RIGHT}, {1, 0x20, P1, B2}, {2, 1, P2, DOWN}, {2, 0x10, P1, DOWN}, {3, 1, P2, LEFT},
     {3, 2, SYS, START2}, {3, 0x10, P1, LEFT}, {3, 0x20, SYS, START1});

READS(r_line, {1, 1, 3, 0, 0}, {1, 0x80, 2, 0, 0});
READS(r_k7_port2, {2, 1, 7, 0, 0}, {2, 0x80, 2, 0, 0});
READS(r_common, {1, 8, 5, 0, 0}, {2, 8, 7, 0, 0}, {3, 8, 2, 0, 0});
READS(r5, {2, 0x80, 2, 0, 0});
READS(r_k5_port2, {2, 1, 5, 0, 0}, {2, 0x80, 2, 0, 0});
READS(r11, {1, 2, 6, 1, 0}, {1, 8, 5, 0, 0}, {2, 2, 6, 2, 0}, {2, 8, 7, 0, 0}, {3, 2, 6, 3, 0}, {3, 8, 2, 0, 0});
READS(r_k5_port1, {1, 1, 5, 0, 0}, {1, 0x80, 2, 0, 0});
READS(r17, {1, 8, 4, 0, 0}, {2, 8, 3, 0, 0}, {3, 8, 2, 0, 1});
READS(r20, {1, 8, 4, 0, 0}, {2, 8, 7, 0, 0}, {3, 8, 2, 0, 0});

#define MAP(in, read) {in, static_cast<int>(sizeof in / sizeof in[0]), read, static_cast<int>(sizeof read / sizeof read[0])}
const VicMap vic_maps[24] = {
    MAP(m0, r_line),      MAP(m1, r_line),       MAP(m2, r_k7_port2),   MAP(m3, r_common),  MAP(m4, r_line),
    MAP(m5, r5),          MAP(m6, r_common),     MAP(m7, r_k5_port2),   MAP(m8, r_common),  MAP(m6, r_common),
    MAP(m6, r_common),    MAP(m11, r11),         MAP(m12, r_k5_port1),  MAP(m13, r_common), MAP(m14, r_common),
    MAP(m14, r_common),   MAP(m16, r_k5_port1),  MAP(m20, r17),         MAP(m12, r_k5_port2), MAP(m19, r_common),
    MAP(m20, r20),        MAP(m21, r_common),    MAP(m22, r_common),    MAP(m3, r_common),
};

uint32_t variant() { return boardd_vic_board.variant < 24 ? boardd_vic_board.variant : 0; }

void take_coin() {
    BoarddVicBoard& v = boardd_vic_board;
    boardd_vic_reset_cpu();
    boardd_cpus[0].nmi_pending = boardd_cpus[0].irq_pending = 0;
    v.coin_countdown = 1101;
    v.coin_signal = 0;
    v.coins++;
}

// --- sound groups ----------------------------------------------------------------------

void start_voice(int k, int32_t sample, bool loop) {
    BoarddVicBoard& v = boardd_vic_board;
    if (!v.pcm.image || v.pcm.entries <= sample) return;
    v.voices[k] = VicVoice{sample, 0, static_cast<uint8_t>(loop)};
    v.active |= 1u << k;
    v.triggers++;
}
void stop_voice(int k) { boardd_vic_board.active &= ~(1u << k); }

// Map 12's group 1: a fall starts one voice looping and stops its partner; the rise
// plays the partner once and stops the first.
void nsub_voices(uint32_t fell, uint32_t rose) {
    static const int8_t pairs[8][2] = {{5, 6}, {2, -1}, {3, 4}, {0, 1}, {7, 8}, {9, 10}, {11, -1}, {12, -1}};
    for (int b = 0; b < 8; b++) {
        const int loop = pairs[b][0], once = pairs[b][1];
        if (fell >> b & 1) {
            start_voice(loop, loop, true);
            if (once >= 0) stop_voice(once);
        }
        if (rose >> b & 1) {
            if (once >= 0) {
                start_voice(once, once, false);
                stop_voice(loop);
            } else {
                stop_voice(loop);
            }
        }
    }
}

void carnival_voices(int32_t group, uint32_t fell, uint32_t rose) {
    if (group == 1) {
        if (fell & 0x04) start_voice(0, 0, false);
        if (fell & 0x20) start_voice(8, 8, false);
        return;
    }
    static const int8_t voice[8] = {9, 3, 4, 5, 6, 7, 1, 2};
    for (int b = 0; b < 8; b++) {
        const bool loop = b >= 2 && b <= 4;
        if (fell >> b & 1) start_voice(voice[b], voice[b], loop);
        if (loop && (rose >> b & 1)) stop_voice(voice[b]);
    }
}

void pulsar_voices(int32_t group, uint32_t fell, uint32_t rose) {
    if (group == 0) {
        for (int b = 0; b < 7; b++)
            if (fell >> b & 1) start_voice(b, b, false);
        return;
    }
    if (fell & 1) start_voice(7, 7, false);
    if (fell & 2) start_voice(0, 8, false);
    if (rose & 2) stop_voice(0);
    if (fell & 4) start_voice(9, 9, false);
    for (int b = 3; b <= 4; b++) {
        if (fell >> b & 1) start_voice(b + 7, b + 7, true);
        if (rose >> b & 1) stop_voice(b + 7);
    }
}

// Head On's latch as the circuit numbers it, from maps 3 and 6's group 0 wiring.
uint32_t headon_order(uint32_t value) {
    static const uint8_t from[7] = {4, 3, 7, 6, 2, 1, 5};
    uint32_t out = 0;
    for (int b = 0; b < 7; b++) out |= ((value >> from[b]) & 1) << b;
    return out;
}

// --- music CPU --------------------------------------------------------------------------

uint8_t music_read_port(Mcs48Cpu* cpu, int32_t port) { return port == 0 ? 0xFF : port == 1 ? 0 : cpu->p2; }
void music_write_port(Mcs48Cpu*, int32_t port, uint8_t value, uint8_t) {
    if (port == 1 || port == 2) boardd_vic_port_write(value, port);
}
uint8_t music_read_ext(Mcs48Cpu* cpu, uint8_t low) { return boardd_vic_board.ext_ram[(cpu->p2 & 3) * 256 + low]; }
void music_write_ext(Mcs48Cpu* cpu, uint8_t low, uint8_t value) {
    boardd_vic_board.ext_ram[(cpu->p2 & 3) * 256 + low] = value;
    if ((cpu->p2 & 3) == 0 && low <= 23 && !(cpu->p2 & 4)) boardd_vic_pit_write(low >> 3, low & 3, value);
}
int32_t music_pin(Mcs48Cpu*, int32_t which) {
    const int32_t t1 = (boardd_vic_board.port_byte >> 3 & 1) ^ 1;
    if (which == MCS48_PIN_T0) return 1;
    if (which == MCS48_PIN_INT) return 0;
    return t1;   // T1 and the event counter's input
}

const Mcs48Board music_board = {
    "USB8035 unsupported opcode=%02x pc=%03x\n", mcs48_opcodes_8035, 0xFFF, 1, 0, 0, 1,
    music_read_port, music_write_port, music_read_ext, music_write_ext, music_pin, nullptr,
};

// The PSG action of a port write: register select or data, when the bus is enabled.
void psg_bus(uint32_t value) {
    BoarddVicBoard& v = boardd_vic_board;
    if (!(v.p2_control & 1)) return;
    if (v.p2_control & 2) {
        v.psg_select = value & 15;
    } else {
        psg_write(0, v.psg_select, static_cast<int32_t>(value));
        v.psg_writes++;
    }
}

}  // namespace

// --- ports -------------------------------------------------------------------------------

uint32_t boardd_vic_read_input_port(uint32_t n) {
    const BoarddVicBoard& v = boardd_vic_board;
    uint32_t value = boardd_input_ports[n & 7];
    const uint32_t c = v.line_offset + z80d_get_elapsed_ticks(0);
    const uint32_t line = (v.line + (c >= 114 ? 1 : 0)) % 262;
    const uint64_t total = v.cycles + c;
    const VicMap& m = vic_maps[variant()];
    for (int i = 0; i < m.read_count; i++) {
        const ReadRow& r = m.read[i];
        if (r.port != n) continue;
        uint32_t bit = 0;
        switch (r.kind) {
        case 2: bit = v.coin_signal; break;
        case 3: bit = line >> 6 & 1; break;
        case 4: bit = line < 224; break;
        case 5: bit = line < 224 && c < 96; break;
        case 6: {
            const uint32_t word = boardd_vic.latch == 171 ? 2 : boardd_vic.latch == 29 ? 12 : 0;
            bit = word >> (r.arg & 31) & 1;
            break;
        }
        case 7: bit = static_cast<uint32_t>(total * 500 / 1933560) & 1; break;
        default: break;
        }
        if ((bit != 0) == (r.polarity != 0)) value &= ~static_cast<uint32_t>(r.bit);
        else value |= r.bit;
    }
    return value & 0xFF;
}

uint32_t boardd_vic_port_in(uint32_t port) {
    const uint32_t m = variant();
    if (m == 0 || m == 1 || m == 4 || m == 12 || m == 16) {
        uint32_t value = 0xFF;
        if (port & 1) value = boardd_vic_read_input_port(0);
        if (port & 8) value &= boardd_vic_read_input_port(1);
        return value;
    }
    if (m == 2 || m == 5 || m == 7 || m == 18) {
        uint32_t value = 0xFF;
        if (port & 1) value = boardd_vic_read_input_port(0);
        if (port & 4) value &= boardd_vic_read_input_port(1);
        if (port & 8) value &= boardd_vic_read_input_port(2);
        return value;
    }
    return boardd_vic_read_input_port(port & 3);
}

void boardd_vic_port_out(uint32_t port, uint32_t value) {
    BoarddVicBoard& v = boardd_vic_board;
    // Coin-acknowledge and palette masks per map.
    static const uint8_t coin_mask[24] = {1, 1, 1, 8, 1, 1, 8, 1, 8, 8, 8, 8, 1, 8, 8, 8, 1, 8, 1, 8, 8, 8, 8, 8};
    static const uint8_t palette_mask[24] = {0,    0, 0,    0x40, 0,    0,    0x40, 4, 0x40, 0x40, 0x40, 2,
                                             4,    0x40, 0x40, 0x40, 0,    2,    4,    0x40, 2,    0x40, 0, 0x40};
    const uint32_t m = variant();
    value &= 0xFF;
    if (port & coin_mask[m]) v.coin_signal = 1;
    if (port & palette_mask[m] & 0x7F) {
        v.palette_bank = value & 3;
        if (m == 12) v.background = value & 0x0C;
    }
    for (int32_t g = 0; g < 2; g++) {
        if (!(port >> g & 1)) continue;
        const uint32_t old = v.sound_ports[g];
        if (value != old) v.events++;
        boardd_vic_trigger_samples(g, value, old);
        v.sound_ports[g] = static_cast<uint8_t>(value);
    }
}

void boardd_vic_trigger_samples(int32_t g, uint32_t value, uint32_t old) {
    BoarddVicBoard& v = boardd_vic_board;
    const uint32_t m = variant();
    const uint32_t fell = old & ~value & 0xFF, rose = value & ~old & 0xFF;
    if (((m == 6 || m == 7) && g == 1) || (m == 8 && g == 0))
        for (int b = 2; b < 8; b++)
            if (fell >> b & 1) start_voice(b - 2, b - 2, false);
    if (m == 14 || m == 15) carnival_voices(g, fell, rose);
    if (m == 19) pulsar_voices(g, fell, rose);
    if (m == 12 && g == 1) nsub_voices(fell, rose);
    const int32_t circuit_group = (m == 3 || m == 6) ? 0 : 1;
    if (v.headon && g == circuit_group)
        headon_write(boardd_vic_time(), static_cast<int32_t>(m == 3 || m == 6 ? headon_order(value) : value));
    if (boardd_netlist_active && g == (m == 1 ? 1 : 0)) gvnet48_write(boardd_vic_time(), 0, static_cast<int32_t>(value));
    if (g == 1) {
        v.port_byte = static_cast<uint8_t>(value);
        if (m >= 14 && m <= 16) {
            if (fell & 0x10) boardd_vic_reset_music();
            v.music.held = (value & 0x10) ? 0 : 1;
        }
    }
}

// --- music CPU --------------------------------------------------------------------------

void boardd_vic_reset_music() {
    BoarddVicBoard& v = boardd_vic_board;
    mcs48_reset(&v.music);
    const uint8_t p2 = v.music.p2;
    if (variant() == 15) {
        if (!(v.p2_control & 0x80)) pit8253_write(3, p2);
        v.p2_control = 0xFF;
    } else {
        if ((v.p2_control & 3) == 1) {
            psg_write(0, v.psg_select, 0xFF);
            v.psg_writes++;
        } else if ((v.p2_control & 3) == 3) {
            v.psg_select = 15;
        }
        v.p2_control = 3;
    }
    v.psg_select = p2 & 15;
}

void boardd_vic_port_write(uint32_t value, int32_t port) {
    BoarddVicBoard& v = boardd_vic_board;
    value &= 0xFF;
    if (port == 1) {
        v.data_latch = static_cast<uint8_t>(value);
        if (variant() != 15) psg_bus(value);
        return;
    }
    if (variant() == 15) {
        if (!(v.p2_control & 0x80) && (value & 0x80)) boardd_vic_pit_write(0, (value >> 5) & 3, v.data_latch);
        v.p2_control = static_cast<uint8_t>(value);
        return;
    }
    v.p2_control = static_cast<uint8_t>(value >> 6);
    psg_bus(v.data_latch);
}

void boardd_vic_pit_write(int32_t chip, int32_t reg, uint32_t value) {
    if (variant() == 15) {
        pit8253_write(reg, static_cast<int32_t>(value & 0xFF));
        return;
    }
    if (chip < 0 || chip > 2) return;
    BoarddVicPit& p = boardd_vic_board.pits[chip];
    if (reg == 3) {
        const uint32_t k = value >> 6;
        if (k == 3) return;
        p.access[k] = (value >> 4) & 3;
        p.mode[k] = (value >> 1) & 7;
        p.toggle[k] = 0;
        p.waiting[k] = 1;
        return;
    }
    const int k = reg & 3;
    if (k == 3) return;
    bool done = true;
    if (p.access[k] == 1) {
        p.count[k] = static_cast<uint16_t>((p.count[k] & 0xFF00) | (value & 0xFF));
    } else if (p.access[k] == 2) {
        p.count[k] = static_cast<uint16_t>((p.count[k] & 0xFF) | (value & 0xFF) << 8);
    } else if (p.access[k] == 3) {
        if (!p.toggle[k]) p.count[k] = static_cast<uint16_t>((p.count[k] & 0xFF00) | (value & 0xFF));
        else p.count[k] = static_cast<uint16_t>((p.count[k] & 0xFF) | (value & 0xFF) << 8);
        done = p.toggle[k] != 0;
        p.toggle[k] ^= 1;
    } else {
        done = false;
    }
    if (done) {
        p.waiting[k] = 0;
        p.loaded[k] = 1;
    }
}

void boardd_vic_music_setup() {
    BoarddVicBoard& v = boardd_vic_board;
    for (uint32_t i = 0; i < sizeof v.music_program; i++) v.music_program[i] = boardd_region[2].at(i & 0x3FF);
    mcs48_init(&v.music, &music_board, v.music_program, &v);
    v.p2_control = variant() == 15 ? 0xFF : 3;
    v.psg_select = 15;
}

void boardd_vic_music_line() {
    BoarddVicBoard& v = boardd_vic_board;
    v.music_accumulator += 3579545u;
    const uint32_t cycles = v.music_accumulator / 235800u;
    v.music_accumulator %= 235800u;
    mcs48_run(&v.music, static_cast<int32_t>(cycles));
}

// --- controls ------------------------------------------------------------------------------

void boardd_map_vic_inputs(uint8_t p1, uint8_t p2, uint8_t system) {
    BoarddVicBoard& v = boardd_vic_board;
    const uint32_t m = variant();
    for (int i = 0; i < 4; i++) boardd_input_ports[i] = boardd_vic_variants[m].ports[i];
    const uint8_t sources[3] = {p1, p2, system};
    const VicMap& map = vic_maps[m];
    for (int i = 0; i < map.in_count && i < 32; i++) {
        const InRow& r = map.in[i];
        bool active = (sources[r.source] & r.mask) != 0;
        if (r.toggle) {
            if (active && !v.toggle_prev[i]) v.toggles[r.port] ^= r.bit;
            v.toggle_prev[i] = active;
            active = (v.toggles[r.port] & r.bit) != 0;
        }
        if (active) boardd_input_ports[r.port] &= static_cast<uint8_t>(~r.bit);
    }
    const uint8_t previous = v.previous_system;
    v.previous_system = system;
    if (m == 12) {
        const uint8_t rose = system & ~previous;
        for (uint8_t bit : {0x01, 0x02, 0x08})
            if ((rose & bit) && v.pending_coins < 255) v.pending_coins++;
        v.coin_frame = (v.coin_frame + 1) % 9;
        if (v.coin_frame == 0 && v.pending_coins) {
            v.pending_coins--;
            take_coin();
        }
    } else if ((system & 3) && !(previous & 3)) {
        take_coin();
    }
}
