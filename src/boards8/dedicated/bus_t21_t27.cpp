// Byte maps of board types 21 to 27 (two or three Z80s each).
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/z80bus.h"
#include "cpu8/alpha83.h"
#include "sound/fm_opn.h"
#include "sound/psg_ay8910.h"

#include <initializer_list>

BoarddT21State boardd_t21;
BoarddT23State boardd_t23;
BoarddT24State boardd_t24;
BoarddT25State boardd_t25;
BoarddT26State boardd_t26;

namespace {

inline uint8_t b8(uint32_t v) { return static_cast<uint8_t>(v); }

// Applies an 8255 bit set/reset command: bits 1-3 name the pin, bit 0 its level, and the other
// pins keep theirs. 0x0D sets bit 6.
inline void ppi_bit_set_reset(uint8_t* port_c, uint32_t value) {
    const uint8_t bit = static_cast<uint8_t>(1u << ((value >> 1) & 7));
    *port_c = (value & 1) ? (*port_c | bit) : (*port_c & ~bit);
}

// Stores v at base plus every combination of the given address bits (each store a
// RAM store of the main CPU).
void store_mirrors(uint32_t base, uint32_t v, std::initializer_list<uint32_t> bits) {
    // Bit k of combo decides whether the k-th listed address bit is added. Base 0x8800 with bits
    // 0x400 and 0x4000 gives stores at 0x8800, 0x8C00, 0xC800 and 0xCC00. The base must have the
    // listed bits clear, since they are added and not ORed.
    const uint32_t n = static_cast<uint32_t>(bits.size());
    for (uint32_t combo = 0; combo < (1u << n); combo++) {
        uint32_t a = base, k = 0;
        for (uint32_t bit : bits) {
            if (combo >> k & 1) a += bit;
            k++;
        }
        boardd_ram_store(a, v);
    }
}

// --- type 21 ---

// The 8255 read rule of type 21 (chip 0 of both variants, chip 1 of variant 1).
uint32_t t21_ppi_read(uint32_t reg, uint32_t chip) {
    // The control word decides the source of each port: a port set as input reads from outside, an
    // output port reads back its latch.
    const uint8_t* p = boardd_ppi + 4 * chip;
    const uint8_t control = p[3];
    const bool quiet_inputs = chip == 1;   // variant 1's chip 1 reads no input port
    switch (reg & 3) {
    case 0: return (control & 0x10) ? (quiet_inputs ? 0xFF : boardd_input_ports[0]) : p[0];
    case 1: return (control & 0x02) ? (quiet_inputs ? 0xFF : boardd_input_ports[1]) : p[1];
    case 2: {
        // The halves of port C have separate directions. With control 0x88 the mask is 0xF0, so
        // the upper half comes from the inputs and the lower half from the latch.
        const uint8_t input_mask = static_cast<uint8_t>(((control & 0x08) ? 0xF0 : 0) | ((control & 0x01) ? 0x0F : 0));
        // Input halves of port C read as 0 on chip 1, while its input ports A and B read 0xFF.
        const uint8_t inputs = quiet_inputs ? 0 : boardd_input_ports[2];
        return (p[2] & ~input_mask) | (inputs & input_mask);
    }
    default: return 0xFF;
    }
}

}  // namespace

// Stores one 8255 register for type 21 and raises the second CPU's interrupt on the right edge. A
// mode set clears the ports and returns early, so that clearing is not taken for an edge.
void boardd_t21_ppi_write(uint32_t reg, uint32_t chip, uint32_t value) {
    uint8_t* p = boardd_ppi + 4 * (chip & 1);
    reg &= 3;
    if (reg == 3) {
        if (value & 0x80) {
            p[3] = b8(value);
            p[0] = p[1] = p[2] = 0;
        } else {
            ppi_bit_set_reset(&p[2], value);
        }
        return;
    }
    const uint8_t old = p[reg];
    p[reg] = b8(value);
    // Needs a 1 to 0 change of port B bit 3 on chip 1 while port B is an output (control bit 1
    // clear). After the 0x9B start state nothing is raised until the program reconfigures the
    // chip.
    if (chip == 1 && reg == 1 && (old & 0x08) && !(value & 0x08) && !(p[3] & 0x02)) boardd_cpus[1].irq_pending = 1;
}

// Decodes the main CPU's map for both variants. Besides returning a byte, a read can reset the
// watchdog, so this is not a function to call for a mere peek.
uint32_t boardd_t21_read_byte(uint32_t address) {
    // Dropping bit 14 folds 0xC000-0xFFFF onto 0x8000-0xBFFF. The test on the next line uses the
    // unfolded address, because below 0x8000 that bit is a real part of the address.
    const uint32_t a = address & 0xBFFF;
    if (address < 0x8000) return boardd_main_image[address];
    if (a < 0x8800) return boardd_main_image[a];
    if (boardd_t21.variant == 0) {
        // 1K repeated through the block: 0xCD23 folds to 0x8D23 and reads 0x8923.
        if (a < 0x9000) return boardd_main_image[0x8800 + (address & 0x3FF)];
        if (a < 0x9800) return boardd_main_image[0x9000 + (address & 0xFF)];
        if (a < 0xA000) return t21_ppi_read(address & 3, 0);
        if (a < 0xA800) {
            // Gives the same results as t21_ppi_read with chip 1, so a change to one rule has to
            // be made in both.
            const uint8_t* p = boardd_ppi + 4;
            switch (address & 3) {
            case 0: return (p[3] & 0x10) ? 0xFF : p[0];
            case 1: return (p[3] & 0x02) ? 0xFF : p[1];
            case 2: return p[2] & ~(((p[3] & 0x08) ? 0xF0 : 0) | ((p[3] & 0x01) ? 0x0F : 0));
            default: return 0xFF;
            }
        }
        // The read itself is the watchdog reset; the value returned is just 0xFF.
        if (a >= 0xB000 && a < 0xB800) boardd_t21.watchdog = 0;
        return 0xFF;
    }
    if (a < 0x9000) return 0xFF;
    // The mask drops bits 10 and 14, so every mirror reads the lowest copy; the next line does the
    // same for a 256-byte block.
    if (a < 0x9800) return boardd_main_image[address & 0x93FF];
    if (a < 0xA000) return boardd_main_image[address & 0x98FF];
    if (a < 0xA800) return 0xFF;
    if (a < 0xB000) {
        boardd_t21.watchdog = 0;
        return 0xFF;
    }
    // The register number sits in address bits 4-5 here: 0xB010 is port B of chip 0 and 0xB810
    // port B of chip 1.
    return t21_ppi_read((a >> 4) & 3, a < 0xB800 ? 0 : 1);
}

// Writes RAM to all its mirror addresses, since the images are plain arrays that do not fold by
// themselves. RAM and 8255 writes return early; latch writes and undecoded writes go on to the
// check at the end.
void boardd_t21_write_byte(uint32_t address, uint32_t v) {
    BoarddT21State& t = boardd_t21;
    const uint32_t a = address & 0xBFFF;
    v &= 0xFF;
    if (address < 0x8000) return;
    if (a < 0x8800) {
        boardd_ram_store(a, v);
        boardd_ram_store(a + 0x4000, v);
        return;
    }
    if (t.variant == 0) {
        if (a < 0x9000) {
            store_mirrors(0x8800 + (address & 0x3FF), v, {0x400, 0x4000});
            return;
        }
        if (a < 0x9800) {
            store_mirrors(0x9000 + (address & 0xFF), v, {0x100, 0x200, 0x400, 0x4000});
            return;
        }
        if (a < 0xA800) {
            boardd_t21_ppi_write(address & 3, a < 0xA000 ? 0 : 1, v);
            return;
        }
        if (a < 0xB000) {
            switch (address & 7) {
            case 1: boardd_control[0] = v & 1; break;
            case 3: boardd_control[3] = v & 1; break;
            case 4: boardd_control[4] = v & 1; break;
            case 6: t.flag_b = v & 1; break;
            case 7: t.flag_a = v & 1; break;
            default: break;
            }
        }
    } else {
        if (a < 0x9000) {
            // 0x8800-0x8FFF decodes nothing on this variant.
        } else if (a < 0x9800) {
            // The mask has already cleared the bits in the list, as store_mirrors requires.
            store_mirrors(address & 0x93FF, v, {0x400, 0x4000});
            return;
        } else if (a < 0xA000) {
            store_mirrors(address & 0x98FF, v, {0x100, 0x200, 0x400, 0x4000});
            return;
        } else if (a < 0xA800) {
            // Address bits 3-5 number the latch, so 0xA008 is latch 1 and 0xA010 latch 2. Data bit
            // 0 is the new level.
            switch ((a >> 3) & 7) {
            case 0: boardd_control[1] = v & 1; break;
            case 1: boardd_control[0] = v & 1; break;
            case 2: t.flag_a = v & 1; break;
            case 3: t.flag_b = v & 1; break;
            case 4: boardd_control[2] = v & 1; break;
            case 5: boardd_control[3] = v & 1; break;
            default: break;
            }
        } else if (a >= 0xB000) {
            boardd_t21_ppi_write((a >> 4) & 3, a < 0xB800 ? 0 : 1, v);
            return;
        }
    }
    // Tests the current state of boardd_control[0], not just a change, so any write that gets this
    // far clears irq_taken while the control is 0.
    if (boardd_control[0] == 0) t.irq_taken = 0;
}

// The running CPU selects the map: index 0 takes the main map, any other the sound map below.
uint32_t boardd_t21_bus_read(uint32_t a) {
    if (boardd_cpu_index == 0) return boardd_t21_read_byte(a);
    if (a < 0x2000) return boardd_cpu2_image[a];
    // Bit 15 set and bit 12 clear select the 1K RAM, with the other upper bits ignored. 0xE456
    // therefore reads 0x8056.
    if ((a & 0x9000) == 0x8000) return boardd_cpu2_image[a & 0x83FF];
    return 0xFF;
}

void boardd_t21_bus_write(uint32_t a, uint32_t v) {
    if (boardd_cpu_index == 0) {
        boardd_t21_write_byte(a, v);
    } else if ((a & 0x9000) == 0x8000) {
        // Writes all 16 mirrors of the 1K RAM, one for each setting of address bits 10, 11, 13 and
        // 14.
        for (uint32_t combo = 0; combo < 16; combo++) {
            const uint32_t x = 0x8000 + (a & 0x3FF) + ((combo & 1) ? 0x400 : 0) + ((combo & 2) ? 0x800 : 0) +
                               ((combo & 4) ? 0x2000 : 0) + ((combo & 8) ? 0x4000 : 0);
            boardd_cpu2_image[x] = b8(v);
        }
    } else if ((a & 0x9000) == 0x9000) {
        // The value is carried by the address and the data byte is ignored: a write to 0x9ABC
        // stores 0xABC.
        boardd_t21.sound_value = a & 0xFFF;
    }
}

// --- type 22 ---
uint32_t boardd_t22_bus_read(uint32_t a) {
    // The second CPU sees 2K at address 0 and 1K of RAM at 0x5000; other addresses read 0xFF.
    if (boardd_cpu_index != 0) return a < 0x0800 || (a >= 0x5000 && a < 0x5400) ? boardd_cpu2_image[a] : 0xFF;
    if (a < 0x8000) return boardd_main_image[a];
    if ((a >= 0x8800 && a < 0x8C00) || (a >= 0x9800 && a < 0xA000)) return boardd_main_image[a];
    if (a >= 0x9000 && a < 0x9800) return boardd_main_image[a & 0x93FF];
    // One input port for each 2K: 0xA000 is port 0, 0xA800 port 1, 0xB000 port 2 and 0xB800 port
    // 3.
    if (a >= 0xA000 && a < 0xC000) return boardd_input_ports[(a - 0xA000) >> 11];
    return 0xFF;
}

void boardd_t22_bus_write(uint32_t a, uint32_t v) {
    if (boardd_cpu_index != 0) {
        if (a >= 0x5000 && a < 0x5400) boardd_cpu2_image[a] = b8(v);
        return;
    }
    if ((a >= 0x6000 && a < 0x7000) || (a >= 0x8800 && a < 0x8C00) || (a >= 0x9800 && a < 0x9C00)) {
        boardd_ram_store(a, v);
    } else if (a >= 0x9000 && a < 0x9800) {
        // Both 1K copies are stored, although bus reads fold to the first one.
        boardd_ram_store(a & 0x93FF, v);
        boardd_ram_store((a & 0x93FF) + 0x400, v);
    } else if (a >= 0x9C00 && a < 0xA000) {
        // Clearing address bit 5 pairs neighbouring 32-byte rows: a write to 0x9C25 stores at
        // 0x9C05 and 0x9C25. Reads of this block do not fold, so both copies are needed.
        boardd_ram_store(a & 0x9FDF, v);
        boardd_ram_store((a & 0x9FDF) + 0x20, v);
    } else if (a >= 0xA000 && a <= 0xA007) {
        boardd_latch_bits[a & 7] = v & 1;
    }
}

// --- type 23 ---
void boardd_t23_write_byte(uint32_t a, uint32_t v) {
    BoarddT23State& t = boardd_t23;
    v &= 0xFF;
    if ((a >= 0x8000 && a < 0x9000) || (a >= 0x9800 && a < 0xA000) || a == 0xA000) {
        boardd_ram_store(a, v);
    } else if (a == 0xA080) {
        // This address lies inside the next range, so it has to be tested first or the reset would
        // become a RAM store.
        t.watchdog = 0;
    } else if (a > 0xA000 && a <= 0xA0FF) {
        // Sixteen bytes repeated through the block: 0xA07F is stored at 0xA00F.
        boardd_ram_store(a & 0xA00F, v);
    } else if (a == 0xA100) {
        // The second CPU fetches this byte by selecting register 14 of sound chip 0.
        t.command = b8(v);
    } else if (a == 0xA130 || a == 0xA140) {
        boardd_control[a == 0xA130 ? 0 : 1] = b8(v);
    } else if (a >= 0xA180 && a <= 0xA187) {
        const uint32_t n = a & 7, old = boardd_latch_bits[n];
        boardd_latch_bits[n] = v & 1;
        // Raised on the change of latch 0 from 0 to 1, so the main CPU must return the latch to 0
        // before it can signal again.
        if (n == 0 && !old && (v & 1)) boardd_cpus[1].irq_pending = 1;
        // Writing 0 to latch 1 clears irq_taken, whatever the latch held before.
        if (n == 1 && !(v & 1)) t.irq_taken = 0;
    }
}

uint32_t boardd_t23_bus_read(uint32_t a) {
    BoarddT23State& t = boardd_t23;
    if (boardd_cpu_index == 0) {
        if (a < 0x9000 || (a >= 0x9800 && a < 0xA000)) return boardd_main_image[a];
        switch (a) {
        case 0xA000: return boardd_input_ports[0];
        case 0xA080: return boardd_input_ports[1];
        case 0xA100: return boardd_input_ports[2];
        case 0xA180: return boardd_input_ports[3];
        default: return 0xFF;
        }
    }
    if (a < 0x2000) return boardd_cpu2_image[a];
    if (a < 0x3000) return boardd_cpu2_image[0x2000 + (a & 0x3FF)];
    if (a >= 0x4000 && a < 0x5000) {
        static const uint8_t table[10] = {0, 16, 32, 48, 64, 144, 160, 176, 160, 208};
        // Register 15 of chip 0 is a timer, not a port. The table advances every 512 ticks and
        // repeats after ten entries, or 5120 ticks: at tick 3000 the index is 5.
        if (t.select[0] == 15) return table[(boardd_cpus[1].ticks >> 9) % 10];
        if (t.select[0] == 14) return t.command;
        return static_cast<uint32_t>(psg_read(0, static_cast<int32_t>(t.select[0]))) & 0xFF;
    }
    if (a >= 0x6000 && a < 0x7000) return static_cast<uint32_t>(psg_read(1, static_cast<int32_t>(t.select[1]))) & 0xFF;
    return 0xFF;
}

void boardd_t23_bus_write(uint32_t a, uint32_t v) {
    BoarddT23State& t = boardd_t23;
    if (boardd_cpu_index == 0) {
        boardd_t23_write_byte(a, v);
        return;
    }
    if (a >= 0x2000 && a < 0x3000) {
        // Fills the four copies of the 1K RAM at 0x2000, 0x2400, 0x2800 and 0x2C00.
        for (uint32_t k = 0; k < 4; k++) boardd_cpu2_image[0x2000 + (a & 0x3FF) + k * 0x400] = b8(v);
    } else if (a >= 0x3000 && a < 0x4000) {
        // As on type 21, the low 12 address bits are the value and the data byte is ignored.
        t.address_value = a & 0xFFF;
    } else if (a >= 0x4000 && a < 0x8000) {
        // 0x6000 and above is chip 1. Bit 12 then separates register select from data: 0x5000
        // selects on chip 0 and 0x4000 writes the selected register.
        const uint32_t chip = a >= 0x6000 ? 1 : 0;
        if (a & 0x1000) {
            t.select[chip] = v & 0xF;
        } else {
            psg_write(static_cast<int32_t>(chip), static_cast<int32_t>(t.select[chip]), static_cast<int32_t>(v & 0xFF));
            boardd_sound_writes++;
        }
    }
}

// --- type 24 (ALPHA83) ---
// Output latch 7 is the microcontroller's bus grant: at 1 the shared RAM is its (its
// write strobes and shared-RAM inputs reach it), and the store it left pending (the
// byte of its nibble outputs R0:R1 at (D & 3):R2:R3, D bits 2 and 3 set) is made.
void boardd_t24_mcu_store() {
    BoarddT24State& t = boardd_t24;
    // The grant is set before the strobe, so the strobe runs with the current bus state.
    alpha83_state.bus = t.last_latch7;
    const uint32_t before = alpha83_state.writes;
    if (t.last_latch7) alpha83_write_strobe();
    // Counts by the difference in the microcontroller's own write counter, so a strobe that stores
    // nothing adds nothing.
    t.mcu_stores += alpha83_state.writes - before;
}

void boardd_t24_write_byte(uint32_t a, uint32_t v) {
    BoarddT24State& t = boardd_t24;
    v &= 0xFF;
    // The sound chip answers a second 2K at 0x7800 on variant 0; on the other variant that range
    // reads from the main image.
    const bool sound_chip = (a >= 0x7000 && a < 0x7800) || (t.variant == 0 && a >= 0x7800 && a < 0x8000);
    if (sound_chip) {
        // Odd addresses select a register and even ones write to it.
        if (a & 1) {
            t.select = v & 0xF;
        } else {
            psg_write(0, static_cast<int32_t>(t.select), static_cast<int32_t>(v));
            boardd_sound_writes++;
        }
    } else if ((t.variant != 0 && a >= 0x6000 && a < 0x6400) || (a >= 0x8000 && a < 0x9000) ||
               (a >= 0xA060 && a <= 0xA06F)) {
        boardd_ram_store(a, v);
    } else if (a == 0xA000) {
        boardd_latch_bits[0] = v & 1;
        // Latch 0 at 0 masks the main interrupt and also withdraws a request already pending.
        if (!boardd_latch_bits[0]) {
            boardd_cpus[0].irq_pending = 0;
            t.irq_line = 0;
        }
    } else if (a > 0xA000 && a <= 0xA007) {
        const uint32_t n = a & 7;
        boardd_latch_bits[n] = v & 1;
        if (t.variant != 0) {
            // The grant is updated first, because boardd_t24_mcu_store reads it from last_latch7.
            if (n == 7) {
                t.last_latch7 = v & 1;
                boardd_t24_mcu_store();
            } else if (n == 6) {
                // A 0 to 1 change of latch 6 restarts the counter and sets both flags, provided
                // flag_b is clear. Further edges while flag_b is set do nothing.
                if ((v & 1) && t.last_latch6 == 0 && t.flag_b == 0) {
                    t.counter = 0;
                    t.flag_a = t.flag_b = 1;
                }
                t.last_latch6 = v & 1;
            }
        }
    } else if (a == 0xA080) {
        t.command = b8(v);
    } else if (a == 0xA0C0) {
        t.status = 0;
    }
}

// Serves both CPUs. The second one reads the command byte anywhere in 0x6000-0x7FFF, and reading
// does not clear it.
uint32_t boardd_t24_bus_read(uint32_t a) {
    BoarddT24State& t = boardd_t24;
    if (boardd_cpu_index != 0) {
        if (a < 0x6000) return boardd_cpu2_image[a];
        if (a < 0x8000) return t.command;
        if (a >= 0xE000) return boardd_cpu2_image[0xE000 + (a & 0x3FF)];
        return 0xFF;
    }
    if (a < 0x6000 || (a >= 0x8000 && a < 0x9000)) return boardd_main_image[a];
    if ((a >= 0x6000 && a < 0x6400) || (a >= 0x7800 && a < 0x8000)) return t.variant == 0 ? 0xFF : boardd_main_image[a];
    switch (a) {
    case 0xA000: return boardd_input_ports[0];
    case 0xA040: return boardd_input_ports[1];
    // Bit 2 of status is moved to bit 7 and replaces that input bit: status 4 reads back as 0x80
    // plus the lower seven input bits.
    case 0xA080: case 0xA0A0: return ((t.status >> 2) & 1) << 7 | (boardd_input_ports[2] & 0x7F);
    case 0xA0C0: return boardd_input_ports[3];
    default: return 0xFF;
    }
}

void boardd_t24_bus_write(uint32_t a, uint32_t v) {
    if (boardd_cpu_index == 0) {
        boardd_t24_write_byte(a, v);
        return;
    }
    BoarddT24State& t = boardd_t24;
    if (a >= 0xA000 && a < 0xC000) {
        // The second CPU clears the command with any write in this 8K, whatever the value.
        t.command = 0;
    } else if (a >= 0xC000 && a < 0xE000) {
        // Six bits of level, so 0xFF is stored as 0x3F.
        t.sound_level = v & 0x3F;
        boardd_sound_writes++;
    } else if (a >= 0xE000) {
        // The 1K RAM is written to all eight copies in 0xE000-0xFFFF.
        for (uint32_t k = 0; k < 8; k++) boardd_cpu2_image[0xE000 + (a & 0x3FF) + k * 0x400] = b8(v);
    }
}

// --- type 25 (FLOWER): CPUs 0 and 2 share one map, CPU 1 has its own ---
namespace {

// Names the addresses whose bytes must stay equal in the main and the third CPU's image. Reads,
// writes and the sync calls all use this one test.
bool t25_shared(uint32_t a) {
    return (a >= 0xC000 && a < 0xF200) || (a >= 0xF800 && a < 0xFA00) || a == 0xF200 || a == 0xFA00;
}

// Address bits 3-5 choose one of eight voices and bits 0-2 the register; the block at 0x8000 and
// the block at 0xA000 have different registers. The caller has already limited the address to
// these two 64-byte blocks.
void t25_voice_write(uint32_t a, uint32_t v) {
    int32_t* V = boardd_t25.voice[(a >> 3) & 7];
    const uint32_t reg = a & 7;
    boardd_sound_writes++;
    if (a < 0xA000) {
        if (reg < 4) {
            // Each register holds one nibble, and V[0] is rebuilt after every write. The order is
            // register 2, 3, 0, 1 from the top: 1, 2, 3, 4 written to registers 0-3 give 0x3412.
            V[reg + 1] = static_cast<int32_t>(v & 0xF);
            V[0] = V[3] << 12 | V[4] << 8 | V[1] << 4 | V[2];
        } else if (reg == 4) {
            V[15] = static_cast<int32_t>(v & 0x10);
        } else if (reg == 7) {
            V[13] = static_cast<int32_t>(v >> 4);
        }
        return;
    }
    if (reg < 6) {
        // The six nibbles are just stored here; they take effect together when register 7 is
        // written.
        V[reg + 5] = static_cast<int32_t>(v & 0xF);
    } else if (reg == 7) {
        // Register 7 starts the voice: it sets V[16], zeroes V[12] and joins the nibbles into
        // V[11] with register 5 highest, so 1 to 6 in registers 0-5 give 0x654321. The address
        // registers must therefore be written first.
        V[16] = 1;
        V[14] = static_cast<int32_t>((v << 4) & 0x30);
        V[12] = 0;
        V[11] = V[10] << 20 | V[9] << 16 | V[8] << 12 | V[7] << 8 | V[6] << 4 | V[5];
        boardd_t25.starts++;
    }
}

}  // namespace

void boardd_t25_cpu1_write_byte(uint32_t a, uint32_t v) {
    v &= 0xFF;
    if (a == 0x4001) boardd_t25.nmi_enable = v & 1;
    else if ((a >= 0x8000 && a <= 0x803F) || (a >= 0xA000 && a <= 0xA03F)) t25_voice_write(a, v);
    else if (a >= 0xC000 && a < 0xC800) boardd_cpu2_image[a] = b8(v);
}

uint32_t boardd_t25_bus_read(uint32_t a) {
    if (boardd_cpu_index == 1) {
        if (a < 0x4000 || (a >= 0xC000 && a < 0xC800)) return boardd_cpu2_image[a];
        return a == 0x6000 ? boardd_t25.command : 0xFF;
    }
    // CPUs 0 and 2 run the same map but have their own 32K of program.
    if (a < 0x8000) return boardd_cpu_index == 0 ? boardd_main_image[a] : boardd_cpu3_image[a];
    if (t25_shared(a)) {
        // The sync comes before the read, so that anything it brings up to date is in the image
        // when the byte is taken.
        boardd_t25_sync(a, false);
        return boardd_main_image[a];
    }
    if (a >= 0xA100 && a <= 0xA103) return boardd_input_ports[a & 3];
    return 0xFF;
}

void boardd_t25_bus_write(uint32_t a, uint32_t v) {
    if (boardd_cpu_index == 1) {
        boardd_t25_cpu1_write_byte(a, v);
        return;
    }
    v &= 0xFF;
    // Called with true before the effect of a write to shared memory, a latch or the command
    // register. The order keeps the old contents in place until the sync is done.
    if (t25_shared(a) || (a >= 0xA000 && a <= 0xA007) || a == 0xA400) boardd_t25_sync(a, true);
    if (t25_shared(a)) {
        boardd_ram_store(a, v);
        boardd_cpu3_image[a] = b8(v);
    } else if (a >= 0xA000 && a <= 0xA007) {
        boardd_latch_bits[a & 7] = v & 1;
        // Latch 2 at 0 withdraws the pending interrupt of CPU 0, and latch 3 that of CPU 2.
        if (!(v & 1) && (a & 7) == 2) boardd_cpus[0].irq_pending = 0;
        if (!(v & 1) && (a & 7) == 3) boardd_cpus[2].irq_pending = 0;
    } else if (a == 0xA400) {
        boardd_t25.command = b8(v);
        boardd_t25.commands++;
        // The command is stored and counted in any case; the NMI depends on the enable bit that
        // CPU 1 sets at 0x4001.
        if (boardd_t25.nmi_enable) boardd_cpus[1].nmi_pending = 1;
    }
}

// --- type 26 (WITCH): one map for both CPUs ---
void boardd_t26_select_bank(uint32_t bank) {
    BoarddT26State& t = boardd_t26;
    // Port C is written often without a change of bank, so the copy is skipped when the number is
    // the same, unless boardd_bus_reference forces it.
    if (bank != t.bank || boardd_bus_reference) {
        // 30720 bytes fill 0x0800-0x7FFF; the first 2K stays fixed. Bank 2 is read from region
        // offset 0x10800.
        for (uint32_t i = 0; i < 30720; i++) {
            const uint8_t b = boardd_region[13].at(bank * 0x8000 + 0x800 + i);
            boardd_main_image[0x800 + i] = boardd_opcode_image[0x800 + i] = b;
        }
        t.bank_copies++;
    }
    t.bank = bank;
}

namespace {

// Applies the effects of port C from the stored latch, so callers must update the latch first.
void t26_port_c_rule(uint32_t chip) {
    BoarddT26State& t = boardd_t26;
    const uint8_t c = boardd_ppi[4 * chip + 2];
    if (chip == 0) {
        // The whole byte is kept: bits 6-7 are the bank, and bits 0-5 choose the input that a read
        // of 0xA000 returns.
        t.bank_register = c;
        boardd_t26_select_bank(c >> 6);
    } else if (c != 0) {
        // A zero port C leaves the flag as it was. Otherwise bit 1 decides: 2 gives flag 0 and 1
        // gives flag 1.
        t.flag = (c & 2) ? 0 : 1;
    }
}

void t26_control_write(uint32_t chip, uint32_t v) {
    uint8_t* p = boardd_ppi + 4 * chip;
    if (v & 0x80) {
        p[3] = b8(v);
        p[0] = p[1] = p[2] = 0;
        // The mode set has zeroed port C, so chip 0 also goes back to bank 0. For chip 1 the flag
        // is left alone.
        if (chip == 0) {
            boardd_t26.bank_register = 0;
            boardd_t26_select_bank(0);
        }
        return;
    }
    ppi_bit_set_reset(&p[2], v);
    t26_port_c_rule(chip);
}

void t26_sample_start() {
    BoarddT26State& t = boardd_t26;
    const uint8_t* R = t.sample;
    // Start and end are 20-bit addresses, low byte first, with four bits used from the third byte.
    // The bytes 0x00, 0x12, 0x03 give 0x31200.
    const uint32_t start = R[0] | R[1] << 8 | (R[2] & 0xF) << 16;
    const uint32_t end = R[3] | R[4] << 8 | (R[5] & 0xF) << 16;
    // An empty or reversed range stops playback. With a valid range, a sample already playing goes
    // on undisturbed and the start is not counted.
    if (start >= end) {
        t.playing = 0;
    } else if (!t.playing) {
        t.position = start;
        t.playing = 1;
        t.starts++;
    }
}

// Turns an address in the scrolled window into the RAM address behind it. Whole 8-pixel steps of
// the scroll values move the row and column, each wrapping by itself, and one more row is added.
// With scroll_y 16 and scroll_x 24, 0xC800 gives row 0x40, column 3 and so 0xC863. The 1K block is
// kept.
uint32_t t26_scrolled(uint32_t a) {
    const BoarddT26State& t = boardd_t26;
    const uint32_t row = (a + (t.scroll_y & 0xF8) * 4) & 0x3E0;
    const uint32_t column = (a + t.scroll_x / 8) & 0x1F;
    return (a & 0xCC00) + (((row | column) + 32) & 0x3FF);
}

}  // namespace

uint32_t boardd_t26_read_byte(uint32_t a) {
    BoarddT26State& t = boardd_t26;
    // Below 0x8000 each CPU reads its own image; from 0xC000 up both read the main image.
    if (a < 0x8000) return boardd_cpu_index == 0 ? boardd_main_image[a] : boardd_cpu2_image[a];
    if (a >= 0xC000) return boardd_main_image[a >= 0xC800 && a < 0xD000 ? t26_scrolled(a) : a];
    switch (a) {
    case 0x8000: case 0x8008: return static_cast<uint32_t>(fm_opn_read_status(a == 0x8008 ? 1 : 0)) & 0xFF;
    case 0x8001:
        // Registers 14 and 15 of chip 0 return input ports 6 and 7.
        if (t.select[0] == 14 || t.select[0] == 15) return boardd_input_ports[t.select[0] - 8];
        // Registers above 15 read as 0xFF and are kept away from psg_read.
        return t.select[0] > 15 ? 0xFF : static_cast<uint32_t>(psg_read(0, static_cast<int32_t>(t.select[0]))) & 0xFF;
    case 0x8009: return t.select[1] > 15 ? 0xFF : static_cast<uint32_t>(psg_read(1, static_cast<int32_t>(t.select[1]))) & 0xFF;
    case 0x8010: return t.playing ? 1 : 0;
    case 0x8011: case 0x8012: case 0x8013: case 0x8014: case 0x8015: case 0x8016: return 0;
    case 0xA000:
        // A low bit selects the input: bit 0 low gives port 0, bit 1 low port 5 and bit 2 low port
        // 3. With none or several of them low the read gives 0xFF.
        switch (t.bank_register & 0x3F) {
        case 0x3E: return boardd_input_ports[0];
        case 0x3D: return boardd_input_ports[5];
        case 0x3B: return boardd_input_ports[3];
        default: return 0xFF;
        }
    case 0xA001: return boardd_input_ports[3];
    case 0xA002: case 0xA003: case 0xA006: case 0xA007: return boardd_ppi[a & 7];
    case 0xA004: case 0xA005: return boardd_input_ports[a & 7];
    // Bit 0 of the input is replaced: it is 1 while the flag is 0 or the counter is below 3, so
    // flag 1 with counter 5 reads 0.
    case 0xA00C: return (boardd_input_ports[2] & 0xFE) | ((t.flag == 0 || t.counter < 3) ? 1 : 0);
    case 0xA00E: return boardd_input_ports[1];
    default: return 0xFF;
    }
}

void boardd_t26_write_byte(uint32_t a, uint32_t v) {
    BoarddT26State& t = boardd_t26;
    v &= 0xFF;
    if (a < 0x8000) return;
    if (a >= 0xC000) {
        // Uses the same translation as the read, so a byte written through the window reads back
        // at the same address while the scroll is unchanged.
        const uint32_t x = a >= 0xC800 && a < 0xD000 ? t26_scrolled(a) : a;
        boardd_ram_store(x, v);
        boardd_cpu2_image[x] = b8(v);
        return;
    }
    switch (a) {
    // The full byte is kept, since FM register numbers go past 15.
    case 0x8000: case 0x8008: t.select[a == 0x8008 ? 1 : 0] = v; break;
    case 0x8001: case 0x8009: {
        const uint32_t chip = a == 0x8009 ? 1 : 0;
        fm_ym2203_write(static_cast<int32_t>(chip), static_cast<int32_t>(t.select[chip]), static_cast<int32_t>(v));
        boardd_sound_writes++;
        // Registers 14 and 15 of chip 1 also set the scroll, which takes effect at once for the
        // window at 0xC800.
        if (chip == 1 && t.select[1] == 14) t.scroll_x = v;
        if (chip == 1 && t.select[1] == 15) t.scroll_y = v;
        break;
    }
    // These writes just collect the start and end bytes; nothing plays until 0x8016 is written,
    // whose value is ignored.
    case 0x8010: case 0x8011: case 0x8012: case 0x8013: case 0x8014: case 0x8015: t.sample[a - 0x8010] = b8(v); break;
    case 0x8016: t26_sample_start(); break;
    case 0xA000: case 0xA001: case 0xA004: case 0xA005: boardd_ppi[a & 7] = b8(v); break;
    case 0xA002: case 0xA006:
        boardd_ppi[a & 7] = b8(v);
        t26_port_c_rule(a == 0xA006 ? 1 : 0);
        break;
    case 0xA003: case 0xA007: t26_control_write(a == 0xA007 ? 1 : 0, v); break;
    case 0xA008:
        // Both CPUs use this address, and each acknowledges its own interrupt.
        boardd_t26.irq_latch[boardd_cpu_index & 1] = 0;
        boardd_cpus[boardd_cpu_index & 1].irq_pending = 0;
        break;
    default: break;
    }
}

// --- type 27 (DJBOY) ---
uint32_t boardd_t27_bus_read(uint32_t a) {
    switch (boardd_cpu_index) {
    case 0:
        if (a >= 0xB000 && a < 0xC000)
            return boardd_t27_vram[(a & 0x800) + ((a >> 8) & 7) + (a & 0xFF) * 8];
        return boardd_main_image[a];
    case 1: return a < 0xE000 ? boardd_cpu2_image[a] : 0xFF;
    default: return a >= 0xD900 && a < 0xE000 ? 0xFF : boardd_cpu3_image[a];
    }
}

void boardd_t27_bus_write(uint32_t a, uint32_t v) {
    v &= 0xFF;
    switch (boardd_cpu_index) {
    case 0:
        if (a >= 0xB000 && a < 0xC000) {
            boardd_t27_vram[(a & 0x800) + ((a >> 8) & 7) + (a & 0xFF) * 8] = b8(v);
            // The byte is also stored at its plain address in main memory, although bus reads take
            // it from the rearranged copy.
            boardd_ram_store(a, v);
        } else if (a >= 0xE000) {
            // From 0xE000 up the main and the third CPU share memory. Each reads its own image, so
            // a write from either side goes to both.
            boardd_ram_store(a, v);
            boardd_cpu3_image[a] = b8(v);
        }
        break;
    case 1:
        // The second CPU's RAM is private; its writes outside this range are dropped.
        if (a >= 0xC000 && a < 0xE000) boardd_cpu2_image[a] = b8(v);
        break;
    default:
        if (a >= 0xC000 && a < 0xD900) {
            boardd_cpu3_image[a] = b8(v);
            // This private store does not pass through boardd_ram_store, and is counted here.
            boardd_writes++;
        } else if (a >= 0xE000) {
            boardd_ram_store(a, v);
            boardd_cpu3_image[a] = b8(v);
        }
        break;
    }
}
