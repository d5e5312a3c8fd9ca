// Board types 15 and 16 (T3): main-CPU map with two 8255s and the LED digit display,
// second-CPU map with its mirrored RAM and the address-bit (overlay) array.
#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/z80bus.h"

BoarddT3State boardd_t3;

// The picture of these boards is drawn line by line as the CPU runs; the catch-up
// that brings it to the current beam line before a tile-RAM write comes with their
// renderer. Until then there is nothing to catch up.
void boardd_catch_up_lines() {}

namespace {

// Sound triggers of PPI 1 port changes belong to the T3 sound; nothing sounds yet.
void t3_sound_port(uint32_t, uint32_t, uint32_t) {}

bool handshake_mode(uint8_t control) { return (control & 0x40) || ((control >> 4) & 3) == 2; }

}  // namespace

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
        if (chip == 1) t3_sound_port(p[2], 2, old);
        return;
    }
    const uint8_t old = p[reg];
    p[reg] = static_cast<uint8_t>(value);
    if (chip == 1) {
        t3_sound_port(value, reg, old);
        return;
    }
    if (type16_chip0 && reg == 2) boardd_cpus[1].irq_pending = (value & 0x80) ? 0 : 1;
    if (type16_chip0 && reg == 0 && handshake_mode(p[3])) {
        p[2] = static_cast<uint8_t>((p[2] & 0x3F) | 0x40);
        boardd_cpus[1].irq_pending = 1;
    }
}

void boardd_t3_display_write(uint32_t address, uint32_t value) {
    BoarddDigitDisplay& d = boardd_t3.display;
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

uint32_t boardd_t3_display_read(uint32_t address, uint32_t idle) {
    BoarddDigitDisplay& d = boardd_t3.display;
    if (address & 1) return 0;
    if (d.read_mode != 1) return idle;
    const uint8_t v = d.digits[d.index];
    if (d.auto_inc) d.index = (d.index + 1) & 15;
    return v;
}

uint32_t boardd_t15_read_byte(uint32_t a) {
    if (boardd_board_type == 16) {
        if (a < 0x8000) return boardd_main_image[a];
        if (a >= 0xC000 && a < 0xC800) return boardd_main_image[a];
        if (a >= 0xC800 && a < 0xD800) return boardd_t3.ppi[(a < 0xD000 ? 0 : 4) + (a & 3)];
        if (a >= 0xD800 && a < 0xE000) return boardd_t3_display_read(a, 0xC0);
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
    if (a >= 0xF800) return boardd_t3_display_read(a, 0);
    return 0xFF;
}

void boardd_t15_write_byte(uint32_t a, uint32_t v) {
    boardd_t3.writes++;
    const bool t16 = boardd_board_type == 16;
    const uint32_t tile_ram = t16 ? 0xC000 : 0xE000, ppi0 = t16 ? 0xC800 : 0xE800, display = t16 ? 0xD800 : 0xF800;
    if (a >= tile_ram && a < tile_ram + 0x800) {
        boardd_catch_up_lines();
        boardd_ram_store(a, v);
    } else if (a >= ppi0 && a < ppi0 + 0x1000) {
        boardd_t3_ppi_write(a & 3, a < ppi0 + 0x800 ? 0 : 1, v);
    } else if (a >= display && a < display + 0x800) {
        boardd_t3_display_write(0xFC00 + (a & 1), v);
    } else if (t16 ? (a >= 0xE000 && a < 0xE800) || a >= 0xF800 : (a >= 0xA000 && a < 0xA800) || (a >= 0xB000 && a < 0xB800)) {
        boardd_ram_store(a, v);
    }
}

uint32_t boardd_t3_bus_read(uint32_t a) {
    if (boardd_cpu_index == 0) return boardd_t15_read_byte(a);
    return a < 0x2000 || a >= 0xE000 ? boardd_cpu2_image[a] : 0xFF;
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
