// System E / SG-1000-class bus: memory, ports, the display processors' port
// protocol and the 8255 with its converters.
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/systeme/syse.h"

namespace {

// Input bits 5, 4, 7, 6, 0 and 1 land in result bits 0 to 5; bits 2 and 3 are dropped and the top
// two read as ones. For 0xDF, where bit 5 is clear, the result is 0xFE.
uint32_t remap(uint32_t c) {
    return ((c >> 5) & 1) | ((c >> 4) & 1) << 1 | ((c >> 7) & 1) << 2 | ((c >> 6) & 1) << 3 | (c & 1) << 4 |
           ((c >> 1) & 1) << 5 | 0xC0;
}

void psg_write(uint32_t chip, uint32_t v) {
    sn76489_write(syse.chip[chip], v, syse_sg1000() ? 0x10000 : 0x8000);
    syse.psg_writes++;
}

// One byte steers several things: bits 7 and 6 choose the displayed page of processors 0 and 1,
// the low nibble picks the ROM bank, and bit 5 is kept in syse.bank for syse_mem_write. For 0x83,
// processor 0 shows page 0x4000 and bank 3 is copied from packet offset 0x1C040.
void bank_write(uint32_t v) {
    syse.bank = v & 0xFF;
    syse.vdp[0].page = (v & 0x80) ? 0x4000 : 0;
    syse.vdp[1].page = (v & 0x40) ? 0x4000 : 0;
    const uint32_t b = v & 0xF;
    std::memcpy(syse.mem + 0x8000, syse_packet + 0x10040 + b * 0x4000, 0x4000);
    // Opcodes are fetched 0x10000 above the data, as run_slice sets up, so this second copy has to
    // change together with the first or code would run from the old bank.
    std::memcpy(syse.mem + 0x18000, syse_packet + 0x60040 + b * 0x4000, 0x4000);
}

}  // namespace

bool syse_sg1000() { return syse_board_kind >= 9; }

uint32_t syse_mem_read(uint32_t a, Z80MemRange*) {
    if (syse_sg1000() && a >= 0xC800) return 0xFF;
    return syse.mem[a];
}

void syse_mem_write(uint32_t a, uint32_t v, Z80MemRange*) {
    if (syse_sg1000()) {
        // The 1 KB of RAM repeats at 0xC400: a write to 0xC412 is stored at 0xC012 and 0xC412, and
        // again 0x10000 higher for opcode fetches. Reads then need no folding.
        if (a >= 0xC000 && a < 0xC800) {
            const uint32_t o = a & 0x3FF;
            syse.mem[0xC000 + o] = syse.mem[0xC400 + o] = static_cast<uint8_t>(v);
            syse.mem[0x1C000 + o] = syse.mem[0x1C400 + o] = static_cast<uint8_t>(v);
        }
        return;
    }
    if (a >= 0xC000) {
        syse.mem[a] = syse.mem[0x10000 + a] = static_cast<uint8_t>(v);
    } else if (a >= 0x8000) {
        // Bit 5 set sends the byte to processor 0, clear to processor 1, and the offset lies in
        // the page that processor is not displaying. With bank 0xA0 and address 0x8123, processor
        // 0 shows page 0x4000 and the byte goes to VRAM 0x0123.
        const uint32_t p = 1 - ((syse.bank >> 5) & 1);
        const uint32_t bank_bit = p == 0 ? 0x80 : 0x40;
        const uint32_t o = (a & 0x3FFF) + ((syse.bank & bank_bit) ? 0 : 0x4000);
        syse.vdp[p].vram[o] = static_cast<uint8_t>(v);
        syse.video_writes++;
    }
}

uint32_t syse_vdp_read(uint32_t p, uint32_t port) {
    SysEVdp& d = syse.vdp[p];
    // A read of either port drops a half-sent control word, so the next control byte counts as a
    // first byte again.
    d.latch = 0;
    if (port & 1) {
        const uint32_t s = d.status;
        // Reading the status acknowledges it: with the frame and line flags gone, irq_line
        // releases the interrupt of the processor it watches.
        d.status = syse_sg1000() ? 0x1F : 0;
        d.line_irq = 0;
        return s;
    }
    // Data reads lag by one: the byte returned was fetched earlier, and the fetch below prepares
    // the next one.
    const uint32_t v = d.read_buffer;
    d.read_buffer = d.vram[d.page + d.address];
    d.address = (d.address + 1) & 0x3FFF;
    return v;
}

void syse_vdp_write(uint32_t p, uint32_t port, uint32_t v) {
    SysEVdp& d = syse.vdp[p];
    v &= 0xFF;
    if (port & 1) {
        // Control bytes come in pairs, low byte first: 0x34 then 0x52 gives code 1 and address
        // 0x1234.
        if (!d.latch) {
            d.first = v;
            d.latch = 1;
            return;
        }
        d.latch = 0;
        d.code = v >> 6;
        d.address = ((v & 0x3F) << 8) | d.first;
        // Code 0 fetches ahead, so the first data read returns the byte at the address just set.
        if (d.code == 0) {
            d.read_buffer = d.vram[d.page + d.address];
            d.address = (d.address + 1) & 0x3FFF;
        } else if (d.code == 2) {
            d.regs[v & (syse_sg1000() ? 7 : 15)] = static_cast<uint8_t>(d.first);
        }
        return;
    }
    if (d.code == 3 && !syse_sg1000()) {
        d.cram[d.address & 31] = static_cast<uint8_t>(v & 0x3F);
    } else {
        d.vram[d.page + d.address] = static_cast<uint8_t>(v);
        syse.video_writes++;
    }
    d.read_buffer = v;
    d.address = (d.address + 1) & 0x3FFF;
    d.latch = 0;
}

uint32_t syse_input_port(uint32_t i) {
    const int32_t kind = syse_board_kind;
    if (syse_sg1000()) {
        const uint8_t coins = boards8_input_byte(BOARDS8_INPUT_SYSTEM);
        const uint8_t first = boards8_input_byte(kind == 10 ? BOARDS8_INPUT_P2 : BOARDS8_INPUT_P1);
        const uint8_t other = boards8_input_byte(kind == 10 ? BOARDS8_INPUT_P1 : BOARDS8_INPUT_P2);
        switch (i) {
        case 0: return (remap(first) & 0x0F) | (first & 3) << 4 | ((coins >> 4) & 3) << 6;
        case 1: return (remap(other) & 0x0F) | (other & 3) << 4 | ((coins >> 3) & 1) << 6 | (coins & 1) << 7;
        case 2: return boards8_input_byte(BOARDS8_INPUT_DIP1);
        default: return 0xFF;
        }
    }
    const uint32_t c = syse.ppi[2];
    if (i == 0) {
        if (kind == 1) return syse.converter & 0xFF;
        if (kind == 4 || kind == 8) {
            if (c & 0x10) return 0;
            const uint32_t d = (c & 0x08) ? syse.dy : syse.dx;
            // Port C bit 2 picks the high byte, where the buttons sit above the 12-bit count:
            // buttons 0xC and count 0x123 read as 0xC1 there and 0x23 in the low byte.
            return (c & 0x04) ? (((syse.buttons << 12) | d) >> 8) & 0xFF : d & 0xFF;
        }
        return 0xFF;
    }
    if (i == 2 && kind == 1 && syse.busy) return (c & 0x0F) | 0x10;
    return syse.ppi[i] & 0xFF;
}

// Acts on edges between the previous port C value and the new one, so whole-byte writes,
// single-bit writes and mode words must all pass through here.
void syse_ppi_port_c(uint32_t now) {
    const uint32_t old = syse.last_c;
    const int32_t kind = syse_board_kind;
    if (kind == 1) {
        if ((old & 8) && !(now & 8)) syse.busy = 6;
        if (!(old & 8) && (now & 8)) {
            // The rising edge of bit 3 freezes a sample, with bit 0 choosing fire over paddle.
            // run_slice counts busy down, and 6 slices make one scan line.
            syse.converter = (now & 1) ? syse.fire : syse.paddle;
            syse.busy = 6;
        }
    } else if (kind == 4 || kind == 8) {
        if (!(old & 2) && (now & 2)) syse.tb_x_ref = syse.tb_x;
        if (!(old & 1) && (now & 1)) syse.tb_y_ref = syse.tb_y;
        if ((old & 0x10) && !(now & 0x10)) {
            // The mask lets the counters wrap: position 0x005 against reference 0xFFB gives 0x00A.
            syse.dx = (syse.tb_x - syse.tb_x_ref) & 0xFFF;
            syse.dy = (syse.tb_y - syse.tb_y_ref) & 0xFFF;
            syse.buttons = syse.tb_buttons | (syse.tb_buttons ? 8 : 0);
        }
    }
    syse.last_c = now & 0xFF;
}

void syse_ppi_write(uint32_t i, uint32_t v) {
    v &= 0xFF;
    if (i == 3) {
        if (v & 0x80) {
            syse.ppi[3] = v;
            syse.ppi[0] = syse.ppi[1] = syse.ppi[2] = 0;
            syse_ppi_port_c(0);
        } else {
            // Single-bit form: 0x09 sets port C bit 4 and 0x08 clears it.
            const uint32_t bit = 1u << ((v >> 1) & 7);
            syse.ppi[2] = (v & 1) ? (syse.ppi[2] | bit) : (syse.ppi[2] & ~bit);
            syse_ppi_port_c(syse.ppi[2]);
        }
        return;
    }
    syse.ppi[i] = v;
    if (i == 2) syse_ppi_port_c(v);
}

uint32_t syse_port_in(uint32_t port, Z80PortRange*) {
    const uint32_t p = port & 0xFF;
    if (syse_sg1000()) {
        if (p == 0xBE || p == 0xBF) return syse_vdp_read(0, p);
        if (p >= 0xDC && p <= 0xDF) return syse_input_port(p - 0xDC);
        return 0xFF;
    }
    switch (p) {
    case 0x7E: return syse.line >= 219 ? syse.line - 6 : syse.line;
    case 0xBA: case 0xBB: return syse_vdp_read(0, p);
    case 0xBE: case 0xBF: return syse_vdp_read(1, p);
    case 0xE0: {
        const uint32_t s = boards8_input_byte(BOARDS8_INPUT_SYSTEM);
        // Outside kind 1, input bits 4 and 5 move up to bits 6 and 7: 0xEF becomes 0xBF.
        return syse_board_kind == 1 ? (s | 0xE0) : ((s & 0x0F) | 0x30 | ((s & 0x30) << 2));
    }
    case 0xE1: return remap(boards8_input_byte(BOARDS8_INPUT_P1));
    case 0xE2: return remap(boards8_input_byte(BOARDS8_INPUT_P2));
    case 0xF2: return boards8_input_byte(BOARDS8_INPUT_DIP1);
    case 0xF3: return boards8_input_byte(BOARDS8_INPUT_DIP2);
    case 0xF8: case 0xF9: case 0xFA: case 0xFB: return syse_input_port(p - 0xF8);
    default: return 0xFF;
    }
}

void syse_port_out(uint32_t port, uint32_t v, Z80PortRange*) {
    const uint32_t p = port & 0xFF;
    if (syse_sg1000()) {
        if (p == 0x7F) psg_write(0, v);
        else if (p == 0xBE || p == 0xBF) syse_vdp_write(0, p, v);
        else if (p >= 0xDC && p <= 0xDF) syse_ppi_write(p - 0xDC, v);
        return;
    }
    switch (p) {
    case 0x7B: psg_write(0, v); break;
    case 0x7E: case 0x7F: psg_write(1, v); break;
    case 0xBA: case 0xBB: syse_vdp_write(0, p, v); break;
    case 0xBE: case 0xBF: syse_vdp_write(1, p, v); break;
    case 0xF7: bank_write(v); break;
    case 0xF8: case 0xF9: case 0xFA: case 0xFB: syse_ppi_write(p - 0xF8, v); break;
    default: break;
    }
}
