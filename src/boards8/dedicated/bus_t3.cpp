// The devices of the TURBO family that the T3 boards' bus reaches: the digit display
// controller (shared with TURBO), the two 8255s of types 15 and 16 with their sound
// triggers and the type 16 sound handshake, the main-CPU map of both types and the
// second CPU's map and ports of type 16.
#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/z80bus.h"

BoarddT3State boardd_t3;
BoarddDigitDisplay boardd_digit_ram;

namespace {

bool handshake_mode(uint8_t control) { return (control & 0x40) || ((control >> 4) & 3) == 2; }

// Starts T3 voice v with sample s (looping or one-shot).
void start(uint32_t v, int32_t s, uint32_t loop) {
    BoarddT3Voice& voice = boardd_t3.voice[v];
    voice.sample = s;
    voice.position = 0;
    voice.loop = loop;
    boardd_t3.active |= 1u << v;
    boardd_t3.triggers++;
}

// Type 15's panning: PPI 1 port A gives position c (0-6, 7 mutes) and level d.
void t15_gains(uint32_t v) {
    const uint32_t p = boardd_t3.ppi[4], c = (p >> 4) & 7, d = ~p & 0x0F;
    BoarddT3Voice& voice = boardd_t3.voice[v];
    if (c == 7) {
        voice.gain_main = voice.gain_a = voice.gain_b = 0;
        return;
    }
    voice.gain_main = static_cast<int32_t>(d * 8);
    voice.gain_a = static_cast<int32_t>((6 - c) * d * 65536 / 96);
    voice.gain_b = static_cast<int32_t>(c * d * 65536 / 96);
}

}  // namespace

// --- the digit display controller ---

void boardd_digit_write(uint32_t address, uint32_t value) {
    BoarddDigitDisplay& d = boardd_digit_ram;
    value &= 0xFF;
    if (address & 1) {
        const uint32_t command = value >> 5;
        d.command[command] = static_cast<uint8_t>(value & 0x1F);
        switch (command) {
        case 2: d.read_mode = 0; break;
        case 3: d.index = value & 0x0F; d.auto_inc = value & 0x10; d.read_mode = 1; break;
        case 4: d.index = value & 0x0F; d.auto_inc = value & 0x10; break;
        case 6:
            d.index = 0;
            if (value & 0x11) {
                const uint8_t fill = !(value & 0x08) ? 0x00 : !(value & 0x04) ? 0x20 : 0xFF;
                for (uint8_t& digit : d.digits) digit = fill;
            }
            break;
        default: break;
        }
        return;
    }
    // Data: the blanking/inhibit operand (command 5) protects a nibble per bit.
    uint8_t keep = 0;
    if (d.command[5] & 0x04) keep |= 0x0F;
    if (d.command[5] & 0x08) keep |= 0xF0;
    d.digits[d.index] = static_cast<uint8_t>((d.digits[d.index] & keep) | (value & ~keep));
    d.writes++;
    if (d.auto_inc) d.index = (d.index + 1) & 15;
}

uint32_t boardd_digit_read(uint32_t address, uint32_t idle) {
    BoarddDigitDisplay& d = boardd_digit_ram;
    if (address & 1) return 0;
    if (d.read_mode != 1) return idle;
    const uint8_t v = d.digits[d.index];
    if (d.auto_inc) d.index = (d.index + 1) & 15;
    return v;
}

// --- the T3 8255s and sound triggers ---

void boardd_t3_ppi_write(uint32_t reg, uint32_t chip, uint32_t value) {
    uint8_t* p = boardd_t3.ppi + 4 * (chip & 1);
    const bool type16_chip0 = boardd_board_type == 16 && chip == 0;
    reg &= 3;
    value &= 0xFF;
    if (reg == 3 && value >= 0x80) {
        p[3] = static_cast<uint8_t>(value);
        for (uint32_t r = 0; r < 3; r++) boardd_t3_ppi_write(r, chip, 0);
        if (type16_chip0 && handshake_mode(p[3])) {
            p[2] |= 0xC0;
            boardd_cpus[1].irq_pending = 0;
        }
        return;
    }
    if (reg == 3) {
        const uint8_t old = p[2];
        const uint8_t bit = static_cast<uint8_t>(1u << ((value >> 1) & 7));
        p[2] = (value & 1) ? (p[2] | bit) : (p[2] & ~bit);
        if (type16_chip0) boardd_cpus[1].irq_pending = (p[2] & 0x80) ? 0 : 1;
        if (chip == 1) boardd_t3_sound_port(p[2], 2, old);
        return;
    }
    const uint8_t old = p[reg];
    p[reg] = static_cast<uint8_t>(value);
    if (chip == 1) {
        boardd_t3_sound_port(value, reg, old);
        return;
    }
    if (type16_chip0 && reg == 2) boardd_cpus[1].irq_pending = (value & 0x80) ? 0 : 1;
    if (type16_chip0 && reg == 0 && handshake_mode(p[3])) {
        p[2] = static_cast<uint8_t>((p[2] & 0x3F) | 0x40);
        boardd_cpus[1].irq_pending = 1;
    }
}

void boardd_t3_sound_port(uint32_t value, uint32_t reg, uint32_t old) {
    BoarddT3State& t = boardd_t3;
    const uint32_t rose = value & ~old, fell = old & ~value;
    if (boardd_board_type == 15) {
        if (reg == 2) {
            if (rose & 0x01) start(4, (value & 0x02) ? 6 : 5, 0);
            if (rose & 0x04) start(5, 7, 0);
            if (rose & 0x08) start(3, (t.ppi[4] & 0x80) ? 4 : 3, 0);
            if (rose & 0x10) start(6, (value & 0x20) ? 10 : 9, 0);
            if (!(t.active & 0x80)) start(7, 8, 1);
            const int32_t full = (value & 0x40) ? 0 : 1;
            t.voice[7].gain_main = 256 * full;
            t.voice[7].gain_a = t.voice[7].gain_b = 65536 * full;
        } else if (reg == 1) {
            for (uint32_t v = 0; v < 4; v++) {
                if (!(rose & (1u << v))) continue;
                t15_gains(v);
                if (v < 3 && !(t.active & (1u << v))) start(v, static_cast<int32_t>(v), 1);
            }
        }
        return;
    }
    if (reg == 0) {
        if (rose & 0x10) t.voice[3].gain_main = static_cast<int32_t>(((value & 7) * 256 * 9363) >> 16);
        if (rose & 0x20) t.voice[5].step = (((value & 0x0F) * 5355321u) >> 13) | 0x10000;
        if (fell & 0x40) start(0, 0, 0);
        if (fell & 0x80) start(0, 1, 0);
    } else if (reg == 1) {
        static const struct { uint32_t voice; int32_t sample; } falls[6] = {{0, 2}, {0, 3}, {1, 5}, {2, 4}, {3, 7}, {4, 6}};
        for (uint32_t b = 0; b < 6; b++)
            if (fell & (1u << b)) start(falls[b].voice, falls[b].sample, 0);
        if ((rose & 0x40) && !(t.active & 0x20)) start(5, 8, 1);
        if (fell & 0x40) t.active &= ~0x20u;
    }
}

// --- main CPU ---

uint32_t boardd_t15_read_byte(uint32_t a) {
    if (boardd_board_type == 16) {
        if (a < 0x8000) return boardd_main_image[a];
        if (a >= 0xC000 && a < 0xC800) return boardd_main_image[a];
        if (a >= 0xC800 && a < 0xD800) return boardd_t3.ppi[(a < 0xD000 ? 0 : 4) + (a & 3)];
        if (a >= 0xD800 && a < 0xE000) return boardd_digit_read(a, 0xC0);
        if (a >= 0xE000 && a < 0xE800) return boardd_main_image[a];
        if (a >= 0xE800 && a < 0xF000) return boardd_input_ports[a & 3];
        if (a >= 0xF800) return boardd_main_image[a];
        return 0xFF;
    }
    if (a < 0xA800) return boardd_main_image[a];
    if (a < 0xB000) return boardd_input_ports[a & 3];
    if (a < 0xB800) return boardd_main_image[a];
    if (a >= 0xE000 && a < 0xE800) return boardd_main_image[a];
    if (a >= 0xE800 && a < 0xF800) return boardd_t3.ppi[(a < 0xF000 ? 0 : 4) + (a & 3)];
    if (a >= 0xF800) return boardd_digit_read(a, 0);
    return 0xFF;
}

void boardd_t15_write_byte(uint32_t a, uint32_t v) {
    boardd_t3.writes++;
    const bool t16 = boardd_board_type == 16;
    const uint32_t tile_ram = t16 ? 0xC000 : 0xE000, ppi0 = t16 ? 0xC800 : 0xE800, display = t16 ? 0xD800 : 0xF800;
    if (a >= tile_ram && a < tile_ram + 0x800) {
        boardd_t3_line_step();
        boardd_ram_store(a, v);
    } else if (a >= ppi0 && a < ppi0 + 0x1000) {
        boardd_t3_ppi_write(a & 3, a < ppi0 + 0x800 ? 0 : 1, v);
    } else if (a >= display && a < display + 0x800) {
        boardd_digit_write(a & 1, v);
    } else if (t16 ? (a >= 0xE000 && a < 0xE800) || a >= 0xF800 : (a >= 0xA000 && a < 0xA800) || (a >= 0xB000 && a < 0xB800)) {
        boardd_ram_store(a, v);
    }
}

// --- both CPUs (the second exists on type 16 only) ---

uint32_t boardd_t3_bus_read(uint32_t a) {
    if (boardd_cpu_index == 0) return boardd_t15_read_byte(a);
    return a < 0x4000 || a >= 0xE000 ? boardd_cpu2_image[a] : 0xFF;
}

void boardd_t3_bus_write(uint32_t a, uint32_t v) {
    if (boardd_cpu_index == 0) {
        boardd_t15_write_byte(a, v);
    } else if (a >= 0xE000) {
        for (uint32_t base = 0xE000; base <= 0xF800; base += 0x800) boardd_cpu2_image[base + (a & 0x7FF)] = static_cast<uint8_t>(v);
    } else {
        boardd_t3.overlay[a] = v & 1;
        boardd_t3.stars++;
    }
}

uint32_t boardd_t3_port_in(uint32_t) {
    if (boardd_cpu_index != 1) return 0xFF;
    boardd_t3.ppi[2] = static_cast<uint8_t>((boardd_t3.ppi[2] & 0x3F) | 0x80);
    boardd_cpus[1].irq_pending = 0;
    boardd_t3.commands++;
    return boardd_t3.ppi[0];
}

void boardd_t3_port_out(uint32_t, uint32_t) {}
