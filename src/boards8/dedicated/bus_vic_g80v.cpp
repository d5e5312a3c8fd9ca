// Byte maps of the G-80 vector board (type 28, with its write-address scrambler) and
// of the VIC Dual board (type 14, by memory map and variant).
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/z80bus.h"

BoarddG80vState boardd_g80v;
BoarddVicState boardd_vic;

// --- type 28 ---

uint32_t g80v_read_byte(uint32_t a) {
    if (a < 0xC000 || (a >= 0xC800 && a < 0xD000) || (a >= 0xE000 && a < 0xF000)) return boardd_main_image[a];
    if (a >= 0xD000 && a < 0xE000) return boardd_g80v.variant >= 3 ? boardd_g80v.extra_ram[a & 0xFFF] : 0xFF;
    return 0xFF;
}

// The low address byte of a write made by LD (nn),A rearranged by one of four bit
// schemes, chosen by bits of the instruction's own address pc and the board's kind.
uint32_t g80v_scramble(uint32_t address, int32_t pc, uint32_t kind) {
    if (pc == -1) return address;
    const uint32_t p = static_cast<uint32_t>(pc);
    static const uint8_t descending[4] = {3, 2, 1, 0}, swapped[4] = {2, 3, 0, 1};
    uint32_t scheme;
    switch (kind) {
    case 0x40: scheme = descending[p & 3]; break;
    case 0x4C: scheme = descending[(p & 1) + 2 * ((p >> 3) & 1)]; break;
    case 0x46: scheme = swapped[(p & 1) + 2 * ((p >> 3) & 1)]; break;
    default: scheme = descending[(p & 1) + 2 * ((p >> 4) & 1)]; break;
    }
    const uint32_t a = address & 0xFF;
    uint32_t low;
    switch (scheme) {
    case 0: low = ((a & 0x23) | ((a >> 4) & 0x0C) | ((a & 0x10) << 2) | ((a & 0x08) << 1) | ((a & 0x04) << 5)) ^ 0x80; break;
    case 1:
        low = ((a & 0x03) | ((a >> 4) & 0x08) | ((a >> 1) & 0x30) | ((a >> 2) & 0x04) | ((a & 0x08) << 3) |
               ((a & 0x04) << 5)) ^ 0x20;
        break;
    case 2: low = ((a & 0x13) | ((a >> 1) & 0x40) | ((a >> 3) & 0x0C) | ((a & 0x08) << 2) | ((a & 0x04) << 5)) ^ 0x10; break;
    default: low = a; break;
    }
    return (address & 0xFF00) | (low & 0xFF);
}

void g80v_write_byte(uint32_t address, uint32_t value) {
    const int32_t pc = z80f_ld_nn_a_pc;
    z80f_ld_nn_a_pc = -1;   // every write consumes it: only the first after LD (nn),A sees it
    const uint32_t x = g80v_scramble(address & 0xFFFF, pc, boardd_g80v.scrambler);
    if ((x >= 0xC800 && x < 0xD000) || (x >= 0xE000 && x < 0xF000)) {
        boardd_ram_store(x, value);
    } else if (x >= 0xD000 && x < 0xE000 && boardd_g80v.variant >= 3 && (boardd_g80v.control & 0x80)) {
        boardd_g80v.extra_ram[x & 0xFFF] = static_cast<uint8_t>(value);
    }
}

// --- type 14 ---

uint32_t boardd_vic_read_byte(uint32_t a) {
    const BoarddVicState& v = boardd_vic;
    if (a >= 0x8000) {
        if (v.map == 1) return boardd_main_image[(a < 0xC000 ? 0x8000 : 0xC000) + (a & 0xFFF)];
        if (v.map == 2 || v.map == 3) return a < 0xC000 ? 0xFF : boardd_main_image[0xC000 + (a & 0xFFF)];
        return boardd_main_image[0x8000 + (a & 0xFFF)];
    }
    if (a >= 0x4000) {
        if (v.variant == 20) return a == 0x7800 ? v.latch : 0;
        if (v.variant == 16) return v.latch == 0x24 ? 2 : v.latch == 0x48 ? 3 : v.latch == 0x66 ? 7 : 0;
        if (v.map == 1) return 0xFF;
    }
    return boardd_main_image[a];
}

void boardd_vic_write_byte(uint32_t a, uint32_t value) {
    BoarddVicState& v = boardd_vic;
    value &= 0xFF;
    if (v.variant == 11 && a < 0x8000) {
        v.latch = value;
        return;
    }
    if (v.variant == 20 && a == 0x4000) {
        if (value == 0x3A) v.latch = 1;
        else if (value == 0x6A) v.latch = 6;
        else if (value == 0xD8) v.latch = 2;
        return;
    }
    if (a < 0x8000) return;
    if (v.variant == 16 && a >= 0xE000 && a < 0xF000) v.latch = value;
    uint32_t first, last;
    if (v.map == 1) {
        first = a < 0xC000 ? 0x8000 : 0xC000;
        last = first + 0x3000;
    } else if (v.map == 2 || v.map == 3) {
        if (a < 0xC000) return;
        first = 0xC000;
        last = 0xF000;
    } else {
        first = 0x8000;
        last = 0xF000;
    }
    for (uint32_t base = first; base <= last; base += 0x1000) {
        boardd_main_image[base + (a & 0xFFF)] = static_cast<uint8_t>(value);
        boardd_opcode_image[base + (a & 0xFFF)] = static_cast<uint8_t>(value);
    }
    boardd_writes++;
}
