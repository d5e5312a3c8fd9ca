// Byte maps of board types 13 and 17-20: the bitmap board, the three single-CPU boards
// with watchdogs, the KICK48 board with its 8255 window and bank switch, and the
// two-CPU type 20 with its command byte.
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/z80bus.h"

#include <initializer_list>

BoarddT17State boardd_t17;
BoarddT18State boardd_t18;
BoarddT19State boardd_t19;
BoarddT20State boardd_t20;

namespace {

// Only address bits 0-2 and data bit 0 count: 0xFF written to 0xA005 sets output 5 to 1.
inline void latch_write(uint32_t address, uint32_t value) { boardd_latch_bits[address & 7] = value & 1; }

// 8255 bit set/reset on port C (bit (v >> 1) & 7 takes v & 1).
inline void ppi_bit_set_reset(uint8_t* port_c, uint32_t value) {
    // Callers have already found bit 7 of the value clear. 0x0D sets bit 6 of port C and 0x0C
    // clears it.
    const uint8_t bit = static_cast<uint8_t>(1u << ((value >> 1) & 7));
    *port_c = (value & 1) ? (*port_c | bit) : (*port_c & ~bit);
}

}  // namespace

// --- type 13 ---
uint32_t boardd_t13_bus_read(uint32_t a) {
    return a < 0x4000 || (a >= 0x8000 && a < 0x8800) ? boardd_main_image[a] : 0xFF;
}
void boardd_t13_bus_write(uint32_t a, uint32_t v) {
    // Stores outside the 2 KB of RAM are dropped, which keeps the program below 0x4000 intact.
    if (a >= 0x8000 && a < 0x8800) boardd_ram_store(a, v);
}

// --- type 17 ---
uint32_t boardd_t17_bus_read(uint32_t a) {
    if (a < 0x8C40 || (a >= 0x9000 && a < 0x9400)) return boardd_main_image[a];
    switch (a) {
    case 0xA000: return boardd_input_ports[1];
    case 0xA800: return boardd_input_ports[0];
    case 0xB000: return boardd_input_ports[2];
    // This read has a side effect: it restarts the watchdog count, so it must happen only when the
    // program really reads the address.
    case 0xB800: boardd_t17.watchdog = 0; return boardd_input_ports[3];
    default: return 0xFF;
    }
}
void boardd_t17_bus_write(uint32_t a, uint32_t v) {
    if ((a >= 0x8000 && a < 0x8C40) || (a >= 0x9000 && a < 0x9400)) {
        boardd_ram_store(a, v);
    } else if (a == 0x9800) {
        boardd_control[1] = static_cast<uint8_t>(v);
    } else if (a == 0x9A00) {
        // Two addresses share control byte 0, this one owning bit 0 and 0x9C00 bit 1. Each keeps
        // the other's bit: with 3 held, a 0 written here leaves 2.
        boardd_control[0] = static_cast<uint8_t>((boardd_control[0] & 2) | (v & 1));
    } else if (a == 0x9C00) {
        boardd_control[0] = static_cast<uint8_t>((boardd_control[0] & 1) | (v & 1) << 1);
    } else if (a >= 0xA000 && a <= 0xA007) {
        latch_write(a, v);
        if (a == 0xA000 && !(v & 1)) boardd_t17.nmi_taken = 0;
    }
}

// --- type 18: the I/O area is every address with bits 14 and 12 set ---
uint32_t boardd_t18_read_byte(uint32_t a) {
    // Tested first because the last line's mask drops bit 12 and would turn 0x5000 into RAM at
    // 0x4000.
    if ((a & 0x5000) == 0x5000) {
        const uint32_t r = a & 0xFF;
        if (r < 0x40) return boardd_input_ports[0];
        if (r < 0x80) return boardd_input_ports[1];
        if (r < 0xC0) return boardd_input_ports[2];
        if (r == 0xC0) {
            // One xorshift step per read, with the low four bits handed out. The state must start
            // non-zero, since zero only ever yields zero.
            uint32_t s = boardd_t18.random;
            s ^= s << 13;
            s ^= s >> 17;
            boardd_t18.random = s ^ (s << 5);
            return s & 15;
        }
        if (r == 0xC1) return boardd_t18.line_count >= 24 ? 1 : 0;
        return 0xBF;
    }
    if (a < 0x4000 || (a >= 0x8000 && a < 0x9000) || (a >= 0xA000 && a < 0xC000)) return boardd_main_image[a];
    // Folds the 4 KB onto its first 1 KB: 0x9C12 reads 0x9012.
    if (a >= 0x9000 && a < 0xA000) return boardd_main_image[a & 0x93FF];
    if ((a & 0x4C00) == 0x4800) return 0xBF;   // 0x4800-0x4BFF and its copies
    return boardd_main_image[a & 0x4FFF];      // 0x4000-0x47FF, 0x4C00-0x4FFF and copies
}

void boardd_t18_write_byte(uint32_t a, uint32_t v) {
    if ((a & 0x5000) == 0x5000) {
        const uint32_t r = a & 0xFF;
        if (r < 0x40) {
            if ((r & 7) == 0) boardd_t18.watchdog = 0;
        } else if (r < 0x50 || (r >= 0x60 && r < 0x70)) {
            // Address bit 5 picks the upper half of the 32 nibbles: offset 0x45 goes to entry 5,
            // offset 0x65 to entry 21.
            boardd_t18.tone[((a >> 1) & 0x10) + (a & 0xF)] = v & 0xF;
            boardd_sound_writes++;
        } else if (r < 0x60) {
            // Folds every mirror onto 0x5050-0x505F. The store bypasses boardd_ram_store, so the
            // opcode image and the write counter stay as they were.
            boardd_main_image[a & 0x505F] = static_cast<uint8_t>(v);
        } else if (r >= 0x80 && r < 0xC0) {
            // Only a change of bit 0 restarts the line count, so it must be compared before last
            // is replaced. Repeating the same bit lets the count run on to the 24 that offset 0xC1
            // reports.
            if ((v & 1) != (boardd_t18.last & 1)) boardd_t18.line_count = boardd_t18.divider = 0;
            boardd_t18.last = v & 0xFF;
        } else if (r >= 0xC0 && r <= 0xC7) {
            latch_write(r, v);
            if (r == 0xC2 && !(v & 1)) boardd_cpus[0].irq_pending = 0;
        }
        return;
    }
    if (a >= 0x9000 && a < 0xA000) {
        // Data reads use the first copy alone; filling all four keeps both images alike at each
        // mirror. One CPU store therefore adds four to boardd_writes.
        for (uint32_t k = 0; k < 4; k++) boardd_ram_store(0x9000 + 0x400 * k + (a & 0x3FF), v);
    } else if ((a & 0x4000) && (a & 0x4C00) != 0x4800) {
        const uint32_t b = a & 0x4FFF;
        for (uint32_t copy : {0u, 0x2000u, 0x8000u, 0xA000u}) boardd_ram_store(b + copy, v);
    }
}

// --- type 19 (KICK48) ---
uint32_t boardd_t19_read_byte(uint32_t a) {
    BoarddT19State& t = boardd_t19;
    if (t.variant != 3) {
        if (a < 0xE000) return boardd_main_image[a];
        // Only multiples of 0x800 answer: 0xE000 gives port 0, 0xE800 port 1 and 0xF800 port 3.
        if ((a & 0x7FF) == 0) return boardd_input_ports[(a - 0xE000) >> 11];
        return 0xFF;
    }
    if (a < 0xE900) return boardd_main_image[a];
    switch (a) {
    case 0xEC00: return t.ppi[0];
    case 0xEC01: return t.ppi[1];
    case 0xEC02: return boardd_region[11].at(t.rom_window & 0x7FFF);
    case 0xEC03: return t.ppi[3];
    case 0xF000: case 0xF001: case 0xF002: return boardd_input_ports[2 + (a & 3)];
    case 0xF003: return t.ppi[7];
    case 0xF800: case 0xF801: return boardd_input_ports[a & 1];
    case 0xF802: return 0;
    case 0xF803: return t.dial[t.dial_select & 1] & 0xFF;
    default: return 0xFF;
    }
}

void boardd_t19_write_byte(uint32_t a, uint32_t v) {
    BoarddT19State& t = boardd_t19;
    v &= 0xFF;
    if (a >= 0xFC00 && a <= 0xFC03) {
        boardd_sn_write(a & 3, v);
        return;
    }
    const uint32_t latches = t.variant == 3 ? 0xF800 : 0xE000;
    if (a >= latches && a <= latches + 7) {
        latch_write(a, v);
        // A 0 in latch 4 clears nmi_taken; a 1 leaves it alone.
        if ((a & 7) == 4 && !(v & 1)) t.nmi_taken = 0;
        if (t.variant == 3 && (a & 7) == 6) t.dial_select = v & 1;
        return;
    }
    if (t.variant != 3) {
        if (a >= 0xC000 && a < 0xE000) boardd_ram_store(a, v);
        if (t.variant == 0 && a == 0xF000) {
            t.bank_writes++;
            // The 16 KB copy is skipped when the bank is already in place, unless
            // boardd_bus_reference forces it. Bank 1 comes from 0xC000 of region 13. Both images
            // are filled, so opcode fetches switch together with data reads.
            if ((v & 1) != t.bank || boardd_bus_reference) {
                t.bank = v & 1;
                t.banks_copied++;
                for (uint32_t i = 0; i < 0x4000; i++) {
                    const uint8_t b = boardd_region[13].at(0x8000 + t.bank * 0x4000 + i);
                    boardd_main_image[0x8000 + i] = boardd_opcode_image[0x8000 + i] = b;
                }
            }
        }
        return;
    }
    if (a >= 0xD000 && a < 0xE900) {
        boardd_ram_store(a, v);
    } else if (a >= 0xF000 && a <= 0xF002) {
        t.ppi[4 + (a & 3)] = static_cast<uint8_t>(v);
    } else if (a == 0xF003 || a == 0xEC03) {
        uint8_t* p = t.ppi + (a == 0xF003 ? 4 : 0);
        // Bit 7 marks a mode word, which clears ports A to C. The ROM window is built from chip
        // 0's ports A and B, so it returns to 0 with them.
        if (v & 0x80) {
            p[3] = static_cast<uint8_t>(v);
            p[0] = p[1] = p[2] = 0;
            if (a == 0xEC03) t.rom_window = 0;
        } else {
            ppi_bit_set_reset(&p[2], v);
        }
    } else if (a == 0xEC00) {
        t.ppi[0] = static_cast<uint8_t>(v);
        // Each port replaces one half of the window address, in either order: 0x34 here and 0x12
        // at 0xEC01 select byte 0x1234 for reads of 0xEC02.
        t.rom_window = (t.rom_window & 0xFF00) | v;
    } else if (a == 0xEC01) {
        t.ppi[1] = static_cast<uint8_t>(v);
        t.rom_window = (t.rom_window & 0x00FF) | v << 8;
    } else if (a == 0xEC02) {
        t.ppi[2] = static_cast<uint8_t>(v);
    }
}

// --- type 20 ---
uint32_t boardd_t20_bus_read(uint32_t a) {
    if (boardd_cpu_index != 0) {
        if (a < 0x8000) return boardd_cpu2_image[a & 0x3FFF];
        if (a < 0xC000) return boardd_cpu2_image[0x8000 + (a & 0x7FF)];
        // Reading takes the command: it is zeroed at once, so a second read returns 0 until the
        // main CPU writes again.
        const uint8_t c = boardd_t20.command;
        boardd_t20.command = 0;
        boardd_t20.command_reads++;
        return c;
    }
    if (a < 0xD800) return boardd_main_image[a];
    if (a >= 0xDC00 && a < 0xDE00) return boardd_main_image[a & 0xDCFF];
    if (a >= 0xF000 && a < 0xF800) {
        // Maps the low three address bits to an input port, -1 reading as 0xFF: 0xF004 gives port
        // 3, 0xF003 gives 0xFF.
        static const int8_t port[8] = {0, 1, 2, -1, 3, 4, -1, -1};
        const int8_t p = port[a & 7];
        return p < 0 ? 0xFF : boardd_input_ports[p];
    }
    return 0xFF;
}

void boardd_t20_bus_write(uint32_t a, uint32_t v) {
    if (boardd_cpu_index != 0) {
        // Writes all eight 2 KB copies up to 0xBFFF, so the image holds the same byte at each
        // mirror.
        if (a >= 0x8000 && a < 0xC000)
            for (uint32_t k = 0; k < 8; k++) boardd_cpu2_image[0x8000 + (a & 0x7FF) + k * 0x800] = static_cast<uint8_t>(v);
        return;
    }
    // The masks fold mirrors before storing: 0xD985 lands at 0xD805 and 0xDD10 at 0xDC10. The main
    // CPU cannot read 0xD800-0xD9FF back; the read handler returns 0xFF there.
    if (a >= 0xC000 && a < 0xD800) boardd_ram_store(a, v);
    else if (a >= 0xD800 && a < 0xDA00) boardd_ram_store(a & 0xD87F, v);
    else if (a >= 0xDC00 && a < 0xDE00) boardd_ram_store(a & 0xDCFF, v);
    else if (a >= 0xDE00 && a < 0xE000) boardd_control[0] = v & 0x1F;
    else if (a >= 0xF000 && a < 0xF800) {
        if ((a & 7) == 4) boardd_control[1] = v & 1;
    } else if (a >= 0xF800) {
        // There is one byte and no queue, so a second command written before the other CPU reads
        // replaces the first.
        boardd_t20.command = static_cast<uint8_t>(v);
        boardd_t20.command_writes++;
    }
}
