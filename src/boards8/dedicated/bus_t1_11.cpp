/*
 * Answers the memory and port accesses of two Z80s by switching on the board type, with ROM, RAM
 * and device state held in global arrays. An access enters through a list from boardd_bus_lists,
 * passes a thin adapter and reaches a handler, which decodes the address and touches an image or
 * calls a device routine. The CPUs exchange data through shared state: 8255 latches, mailboxes,
 * memory copied into both images and pending flags in boardd_cpus. boardd_t1_11_init puts the
 * latches in their start state, so it belongs before the first access of a run.
 */
#include "boards8/dedicated/bus_t1_11.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/sound_chips.h"
#include "boards8/dedicated/turbo_family.h"
#include "boards8/dedicated/z80bus.h"
#include "sound/fm_opn.h"
#include "sound/psg_ay8910.h"

// Types 8 and 9 keep the full byte here because their FM registers go past 15; the other port
// handlers store four bits.
uint8_t boardd_ay_latch[2];
// Each CPU writes one array and reads the other. Reading clears nothing, so a byte stays until it
// is overwritten.
uint8_t boardd_mailbox_to_cpu2[4];
uint8_t boardd_mailbox_to_main[4];
uint32_t boardd_address_latch = 0;
uint8_t boardd_flip_x = 0, boardd_flip_y = 0;
BoarddAdpcmStream boardd_adpcm_stream;

namespace {

inline uint8_t b8(uint32_t v) { return static_cast<uint8_t>(v); }
// The mask keeps every index inside the 64K image, whatever the caller passes.
inline uint8_t& A(uint32_t a) { return boardd_main_image[a & 0xFFFF]; }
inline uint8_t& B(uint32_t a) { return boardd_cpu2_image[a & 0xFFFF]; }
inline int32_t type() { return boardd_board_type; }
// Type 10 packets of variant 1 use the second CPU's other map.
inline bool t10_variant_map() { return type() == 10 && boardd_hdr_u8(DPK_VARIANT) == 1; }

// The sound-write trace (VLD_AUDIO_TRACE): DSOUND.CSV, opened on the first traced
// write (a failed open is tried again on the next one).
void trace_ay_write(uint32_t chip, uint32_t value) {
    // -1 means the environment has not been looked up yet; after that the answer is kept for the
    // whole run.
    static int traced = -1;
    static std::FILE* f = nullptr;
    if (traced < 0) traced = std::getenv("VLD_AUDIO_TRACE") != nullptr;
    if (!traced) return;
    if (!f) f = std::fopen("DSOUND.CSV", "w");
    if (!f) return;
    // The columns are frame, chip, selected register and value, so the latch must be set before
    // the data write that is traced.
    std::fprintf(f, "%lu,%u,%u,%u\n", static_cast<unsigned long>(boardd_frames), chip, boardd_ay_latch[chip & 1], value);
    // Flushing each row keeps the trace complete even if the process ends abruptly.
    std::fflush(f);
}

// The second CPU back to its reset state while the main CPU runs (types 10/11).
void reset_cpu2() {
    // z80b_reset works on the live context, which belongs to the main CPU in the middle of its
    // port write. The main CPU's context and its IFF2, reached through a separate pointer, are
    // saved, the second CPU's context is swapped in, reset and stored back, and then both are
    // restored.
    const Z80Context running = z80b_context;
    const uint32_t running_iff2 = *z80b_iff2_ptr;
    DedicatedCpuSlot& s = boardd_cpus[1];
    z80b_context = s.context;
    z80b_reset();
    s.context = z80b_context;
    z80b_context = running;
    *z80b_iff2_ptr = running_iff2;
    // Requests raised before the reset are dropped, so the second CPU does not start with an old
    // interrupt.
    s.nmi_pending = s.irq_pending = 0;
    s.iff2 = 0;
    s.debt = 0;
}

// Copies 16K into both the data and the opcode image, which must change together or fetches and
// data reads would see different banks. Callers with a single region pass it twice.
void copy_bank(const BoarddRegion& data, const BoarddRegion& opcodes, uint32_t from, uint32_t to) {
    for (uint32_t i = 0; i < 0x4000; i++) {
        boardd_main_image[to + i] = data.at(from + i);
        boardd_opcode_image[to + i] = opcodes.at(from + i);
    }
}

// Bank select of types 8 and 9 through PPI 0 port C.
void ppi_bank(uint8_t port_c) {
    boardd_banks++;
    // Port C bits 0-3 give the page. Page 3, for example, copies region offsets 0xC000-0xFFFF to
    // 0x8000 and needs a region of at least 0x10000 bytes; a page past the end leaves the old bank
    // in place.
    const uint32_t page = port_c & 0x0F;
    if ((page + 1) * 0x4000 <= boardd_region[13].size) copy_bank(boardd_region[13], boardd_region[13], page * 0x4000, 0x8000);
}

}  // namespace

// --- shared devices ---

void boardd_ppi_write(uint32_t reg, uint32_t ppi, uint32_t v) {
    // Each chip takes four bytes in boardd_ppi: ports A, B and C, then the control word.
    uint8_t* p = boardd_ppi + 4 * (ppi & 1);
    const int32_t t = type();
    const bool bank_ppi = (t == 8 || t == 9) && ppi == 0;
    reg &= 3;
    v &= 0xFF;
    // A control word with bit 7 set is a mode set, which clears all three ports. It returns before
    // the edge and bank checks, so the clearing raises no interrupt and switches no bank.
    if (reg == 3 && v >= 0x80) {
        p[3] = b8(v);
        p[0] = p[1] = p[2] = 0;
        return;
    }
    // Taken before either kind of port C change, since the type 3 check below needs the old level
    // of bit 7.
    const uint8_t old_c = p[2];
    if (reg == 3) {
        // Bit set/reset: bits 1-3 name the pin and bit 0 its new level. 0x0F sets bit 7 and 0x0E
        // clears it.
        const uint8_t bit = b8(1u << ((v >> 1) & 7));
        p[2] = (v & 1) ? (p[2] | bit) : (p[2] & ~bit);
    } else {
        const uint8_t old = p[reg];
        p[reg] = b8(v);
        // A falling edge of port B bit 3 on PPI 1 interrupts the second CPU; holding the bit low
        // raises no further request.
        if (t == 1 && ppi == 1 && reg == 1 && (old & 0x08) && !(v & 0x08)) boardd_cpus[1].irq_pending = 1;
        // With port A in a handshake mode (control bits 5-6 not zero), writing it pulls port C bit
        // 7 low and sends an NMI. The second CPU raises the bit again when it reads 0xE000.
        if (t == 3 && reg == 0 && (p[3] & 0x60)) {
            p[2] &= 0x7F;
            boardd_cpus[1].nmi_pending = 1;
        }
        if (t == 3 && reg == 1) boardd_control[0] = b8(v);
    }
    if (reg == 2 || reg == 3) {
        // The same NMI for programs that drive bit 7 themselves, by a port C write or a bit reset.
        if (t == 3 && (old_c & 0x80) && !(p[2] & 0x80)) boardd_cpus[1].nmi_pending = 1;
        if (bank_ppi) ppi_bank(p[2]);
    }
}

uint32_t boardd_ay_read(uint32_t chip) {
    chip &= 1;
    const uint32_t reg = boardd_ay_latch[chip] & 0x0F;
    const int32_t t = type();
    // Register 14 returns port A of PPI 1, which is how the second CPU of type 1 receives the main
    // CPU's byte.
    if (t == 1 && reg == 14) return boardd_ppi[4];
    if (t == 1 && reg == 15) {
        // The stored tick count does not include the slice in progress, so the elapsed part is
        // added when the second CPU is the one running.
        uint32_t cycles = boardd_cpus[1].ticks;
        if (boardd_cpu_index == 1) cycles += z80b_get_elapsed_ticks(0);
        // Free-running timer bits with a period of 40960 steps, eight steps to a tick. Bit 7 is
        // the half of the period; bits 6, 4 and 3 come from bits 14, 11 and 13 of the position
        // within that half. After 3000 ticks tt is 24000, h is 1 and u is 3520, which gives 0x80 |
        // 0x10 | 0x26 = 0xB6.
        const uint32_t tt = (cycles * 8) % 40960;
        const uint32_t h = tt >= 20480 ? 1 : 0, u = h ? tt - 20480 : tt;
        return h << 7 | ((u >> 8) & 0xC0) | ((u >> 7) & 0x10) | ((u >> 10) & 0x08) | 0x26;
    }
    // Registers 14 and 15 of chip 0 map to input ports 3 and 4.
    if ((t == 10 || t == 11) && chip == 0 && (reg == 14 || reg == 15)) return boardd_input_ports[reg - 11];
    return static_cast<uint32_t>(psg_read(static_cast<int32_t>(chip), static_cast<int32_t>(reg))) & 0xFF;
}

void boardd_ay_write(uint32_t chip, uint32_t v) {
    chip &= 1;
    trace_ay_write(chip, v & 0xFF);
    boardd_sound_writes++;
    // The FM chip gets the full register number; the AY has 16 registers, so its number is cut to
    // four bits.
    if (type() == 8 || type() == 9) fm_ym2203_write(static_cast<int32_t>(chip), boardd_ay_latch[chip], static_cast<int32_t>(v & 0xFF));
    else psg_write(static_cast<int32_t>(chip), boardd_ay_latch[chip] & 0x0F, static_cast<int32_t>(v & 0xFF));
}

void boardd_select_bank(uint32_t page) {
    boardd_banks++;
    if (type() == 6 || type() == 7) {
        // Types 6 and 7 know two banks: page 0 is the region's own content at 0xA000, and a
        // nonzero page is the 16K at 0x10000. Opcodes come from region 1 at the same offset.
        const uint32_t offset = page ? 0x10000 : 0xA000;
        if (offset + 0x4000 <= boardd_region[0].size) copy_bank(boardd_region[0], boardd_region[1], offset, 0xA000);
        return;
    }
    if ((page + 1) * 0x4000 <= boardd_region[13].size) copy_bank(boardd_region[13], boardd_region[13], page * 0x4000, 0x8000);
}

// --- main CPU ---

uint32_t boardd_main_read(uint32_t a) {
    switch (type()) {
    case 12: return boardd_turbo_read(a);
    case 1:
        if (a < 0x4000 || (a >= 0x8000 && a < 0x8800)) return A(a);
        // The 0xABFF mask folds the upper 1K onto the lower, so 0xAC10 reads 0xA810. The next mask
        // does the same for a 256-byte block; the write handler uses the same masks, so mirrors
        // agree.
        if (a >= 0xA800 && a < 0xB000) return A(a & 0xABFF);
        if (a >= 0xB000 && a < 0xB800) return A(a & 0xB0FF);
        if (a >= 0xC000) {
            const uint32_t i = (a >> 1) & 3;
            uint32_t v = 0xFF;
            // Address bits 12 and 13 select the two PPIs independently. When both are set, as at
            // 0xF000, the two bytes are ANDed; with neither set the read gives 0xFF.
            if (a & 0x1000) v = boardd_ppi[4 + i];
            if (a & 0x2000) v &= i == 3 ? boardd_ppi[3] : boardd_input_ports[i];
            return v;
        }
        return 0xFF;
    case 2:
        if (a < 0x9000) return A(a);
        // The ports run backwards: 0x9000 reads port 3, 0x9040 port 2, 0x9080 port 1 and 0x90C0
        // port 0.
        if (a < 0x9100) return boardd_input_ports[3 - ((a >> 6) & 3)];
        return 0xFF;
    case 3:
        switch (a) {
        case 0xC800: return boardd_input_ports[0];
        case 0xD000: return boardd_input_ports[1];
        case 0xD800: return boardd_input_ports[2];
        case 0xE000: return boardd_input_ports[3];
        case 0xE001: return boardd_input_ports[4];
        case 0xE800: case 0xE801: case 0xE802: case 0xE803: return boardd_ppi[a & 3];
        default: return a >= 0xC200 && a < 0xF000 ? 0xFF : A(a);
        }
    case 10: case 11:
        // This block drives the low four data bits; the upper four read as ones.
        if (a >= 0x9800 && a < 0xA000) return A(a) | 0xF0;
        if ((a >= 0xA800 && a < 0xF000) || a >= 0xF800) return 0xFF;
        return A(a);
    default:   // 4-9: all memory
        return A(a);
    }
}

void boardd_main_write(uint32_t a, uint32_t v) {
    v &= 0xFF;
    switch (type()) {
    case 12: boardd_turbo_write(a, v); break;
    case 1:
        if (a >= 0x8000 && a < 0x8800) boardd_ram_store(a, v);
        else if (a >= 0xA800 && a < 0xB000) boardd_ram_store(a & 0xABFF, v);
        else if (a >= 0xB000 && a < 0xB800) boardd_ram_store(a & 0xB0FF, v);
        else if (a >= 0xB800 && a < 0xC000) {
            // Address bits 2-4 pick the latch and the rest is ignored, so 0xB810 and 0xB830 both
            // set flip_x.
            switch (a & 0x1C) {
            case 0x10: boardd_flip_x = v & 1; break;
            case 0x0C: boardd_flip_y = v & 1; break;
            case 0x08: boardd_control[0] = v & 1; break;
            default: break;
            }
        } else if (a >= 0xC000) {
            // One write can reach both chips, PPI 1 first, matching the read decode.
            if (a & 0x1000) boardd_ppi_write((a >> 1) & 3, 1, v);
            if (a & 0x2000) boardd_ppi_write((a >> 1) & 3, 0, v);
        }
        break;
    case 2:
        if (a >= 0x8000 && a < 0x9000) boardd_ram_store(a, v);
        else if (a >= 0x9000 && a < 0x9030) {
            boardd_ram_store(a, v);
            boardd_sound_writes++;
        } else if (a >= 0x9040 && a <= 0x9047) {
            boardd_latch_bits[a & 7] = v & 1;
        }
        break;
    case 3:
        if ((a >= 0xC000 && a < 0xC200) || a >= 0xF000) boardd_ram_store(a, v);
        else if (a >= 0xE800 && a <= 0xE803) boardd_ppi_write(a & 3, 0, v);
        break;
    case 4: case 5: case 6: case 7:
        // Writes below 0xE000 are dropped, which keeps program code and the banked window intact.
        if (a >= 0xE000) boardd_ram_store(a, v);
        break;
    case 8: case 9:
        if (a >= 0xC000 && a < 0xF000) boardd_ram_store(a, v);
        else if (a >= 0xF000 && a <= 0xF005) boardd_control[a - 0xF000] = b8(v);
        break;
    case 10: case 11:
        if (a >= 0x8000 && a < 0xA800) {
            boardd_ram_store(a, v);
        } else if (a == 0xA800 || a == 0xB000 || a == 0xB800) {
            // The shift turns 0xA800, 0xB000 and 0xB800 into 0, 1 and 2.
            boardd_control[(a - 0xA800) >> 11] = b8(v);
        } else if (a >= 0xF000 && a < 0xF800) {
            boardd_ram_store(a, v);
            // The 2K at 0xF000 is shared: each side reads its own image, so a write must land in
            // both. A main write to 0xF123 also appears at 0xA123, or at 0xC123 in the variant
            // map. boardd_cpu2_write does the reverse.
            B((t10_variant_map() ? 0xC000 : 0xA000) + (a & 0x7FF)) = b8(v);
        }
        break;
    default: break;
    }
}

uint32_t boardd_main_port_in(uint32_t port) {
    port &= 0xFF;
    switch (type()) {
    case 4: case 5:
        if (port <= 2) return boardd_input_ports[port];
        return port == 4 ? boardd_input_ports[3] : 0xFF;
    case 6: case 7:
        if (port <= 1) return boardd_input_ports[port];
        return port == 4 ? boardd_input_ports[2] : port == 3 ? boardd_input_ports[3] : 0xFF;
    case 8: case 9:
        switch (port) {
        case 0x40: case 0x41: return boardd_input_ports[port & 1];
        case 0x43: return boardd_ppi[3];
        case 0x80: case 0x81: case 0x82: return boardd_input_ports[2 + (port & 3)];
        case 0x83: return boardd_ppi[7];
        case 0xC0: case 0xC1: case 0xC2: case 0xC3: return boardd_mailbox_to_main[port & 3];
        default: return 0xFF;
        }
    default: return 0xFF;
    }
}

void boardd_main_port_out(uint32_t port, uint32_t v) {
    port &= 0xFF;
    v &= 0xFF;
    switch (type()) {
    case 4: case 5: case 6: case 7:
        if (port <= 2) {
            boardd_sn_write(port, v);
        } else if (port == 5) {
            boardd_control[1] = b8(v);
        } else if (port == 7 && type() <= 5) {
            boardd_control[0] = b8(v);
        } else if (port == 4 && type() >= 6) {
            boardd_control[0] = b8(v);
            // Bit 6 is the bank: 0x40 selects page 1 and 0x00 page 0. The whole byte is kept in
            // boardd_control[0] as well.
            boardd_select_bank((v >> 6) & 1);
        } else if (port == 3 && type() >= 6) {
            // The position counts nibbles, so the value selects a 256-byte step: 3 gives nibble
            // 1536, byte 768. A write moves the stream even while it is playing.
            boardd_adpcm_stream.position = v * 512;
            boardd_adpcm_stream.playing = 1;
            boardd_sound_writes++;
        }
        break;
    case 8: case 9:
        if (port >= 0x40 && port <= 0x43) boardd_ppi_write(port & 3, 0, v);
        else if (port >= 0x80 && port <= 0x83) boardd_ppi_write(port & 3, 1, v);
        else if (port >= 0xC0 && port <= 0xC3) boardd_mailbox_to_cpu2[port & 3] = b8(v);
        break;
    case 10: case 11: case 12:
        boardd_latch_bits[port & 7] = v & 1;
        // Every write of 0 to latch 2 resets the second CPU again, not just the change from 1 to
        // 0.
        if ((port & 7) == 2 && !(v & 1) && type() != 12) reset_cpu2();
        break;
    default: break;
    }
}

// --- second CPU ---

uint32_t boardd_cpu2_read(uint32_t a) {
    switch (type()) {
    case 1:
        // Address bit 15 is not decoded on type 1, so the upper 32K repeats the lower.
        if ((a & 0x7FFF) < 0x2000) return B(a & 0x7FFF);
        if ((a & 0x6000) == 0x4000) return B(a & 0x43FF);
        return 0xFF;
    case 3:
        if (a == 0xE000) {
            // Reading the byte acknowledges it: port C bit 7 goes high again, which lets a later
            // falling edge raise the next NMI.
            boardd_ppi[2] |= 0x80;
            return boardd_ppi[0];
        }
        return B(a);
    case 10: case 11:
        if (t10_variant_map()) {
            if (a >= 0xF800 && a <= 0xF802) return boardd_input_ports[a & 3];
            return a < 0x8000 || (a >= 0xC000 && a < 0xC800) ? B(a) : 0xFF;
        }
        if (a == 0xC000) return boardd_input_ports[2];
        if (a == 0xC040) return boardd_input_ports[1];
        if (a == 0xC080) return boardd_input_ports[0];
        return B(a);
    default: return B(a);
    }
}

void boardd_cpu2_write(uint32_t a, uint32_t v) {
    v &= 0xFF;
    switch (type()) {
    case 1:
        // The data byte is ignored here; the information is in the address. A write to 0x6123
        // latches 0x123.
        if ((a & 0x6000) == 0x6000) boardd_address_latch = a & 0x0FFF;
        else if ((a & 0x6000) == 0x4000) B(a & 0x43FF) = b8(v);
        break;
    case 3:
        if (a >= 0x8000 && a < 0x8800) B(a) = b8(v);
        else if (a >= 0xA000 && a <= 0xA003) boardd_sn_write(0, v);
        else if (a >= 0xC000 && a <= 0xC003) boardd_sn_write(1, v);
        break;
    case 10: case 11: {
        const uint32_t shared = t10_variant_map() ? 0xC000 : 0xA000;
        if (a >= shared && a < shared + 0x800) {
            B(a) = b8(v);
            // The main CPU's copy of the shared 2K, stored through boardd_ram_store like its own
            // RAM writes.
            boardd_ram_store(0xF000 + (a & 0x7FF), v);
        }
        break;
    }
    default:
        if (a >= 0x8000 && a < 0x8800) B(a) = b8(v);
        break;
    }
}

uint32_t boardd_cpu2_port_in(uint32_t port) {
    port &= 0xFF;
    switch (type()) {
    case 1: return (port & 0x40) ? boardd_ay_read(0) : 0xFF;
    case 8: case 9:
        switch (port) {
        case 0x00: case 0x40: return static_cast<uint32_t>(fm_opn_read_status(port ? 1 : 0)) & 0xFF;
        case 0x01: case 0x41: return boardd_ay_read(port ? 1 : 0);
        case 0x80: case 0x81: case 0x82: case 0x83: return boardd_mailbox_to_cpu2[port & 3];
        default: return 0xFF;
        }
    case 10: case 11: return port == (t10_variant_map() ? 0x82u : 0x02u) ? boardd_ay_read(0) : 0xFF;
    default: return 0xFF;
    }
}

void boardd_cpu2_port_out(uint32_t port, uint32_t v) {
    port &= 0xFF;
    v &= 0xFF;
    switch (type()) {
    case 1:
        // Bit 6 is tested first, so port 0xC0 writes data and does not change the register latch.
        if (port & 0x40) boardd_ay_write(0, v);
        else if (port >= 0x80) boardd_ay_latch[0] = v & 0x0F;
        break;
    case 8: case 9:
        if (port == 0x00 || port == 0x40) {
            const int32_t chip = port ? 1 : 0;
            boardd_ay_latch[chip] = b8(v);
            // On the YM2203, addressing registers 0x2D-0x2F sets the prescaler without a data
            // write, so the selection itself is passed on with a dummy value.
            if (v >= 0x2D && v <= 0x2F) fm_ym2203_write(chip, static_cast<int32_t>(v), 0);
        } else if (port == 0x01 || port == 0x41) {
            boardd_ay_write(port ? 1 : 0, v);
        } else if (port >= 0x80 && port <= 0x83) {
            boardd_mailbox_to_main[port & 3] = b8(v);
        }
        break;
    case 10: case 11: {
        const uint32_t base = t10_variant_map() ? 0x80 : 0x00;
        // Register ports are 0x80 and 0x84 in the variant map and 0x00 and 0x40 otherwise; the
        // data port is the next one up in each case.
        if (port == base || port == base + (base ? 0x04 : 0x40)) boardd_ay_latch[port == base ? 0 : 1] = v & 0x0F;
        else if (port == base + 1 || port == base + (base ? 0x05 : 0x41)) boardd_ay_write(port == base + 1 ? 0 : 1, v);
        break;
    }
    default: break;
    }
}

// --- range lists ---

namespace {

// These adapters fit the handlers to the list's callback signature. The range argument is unused
// because the handlers decode full addresses.
uint32_t main_read(uint32_t a, Z80MemRange*) { return boardd_main_read(a); }
void main_write(uint32_t a, uint32_t v, Z80MemRange*) { boardd_main_write(a, v); }
uint32_t cpu2_read(uint32_t a, Z80MemRange*) { return boardd_cpu2_read(a); }
void cpu2_write(uint32_t a, uint32_t v, Z80MemRange*) { boardd_cpu2_write(a, v); }
uint32_t main_in(uint32_t p, Z80PortRange*) { return boardd_main_port_in(p); }
void main_out(uint32_t p, uint32_t v, Z80PortRange*) { boardd_main_port_out(p, v); }
uint32_t cpu2_in(uint32_t p, Z80PortRange*) { return boardd_cpu2_port_in(p); }
void cpu2_out(uint32_t p, uint32_t v, Z80PortRange*) { boardd_cpu2_port_out(p, v); }
uint32_t map_read(uint32_t a, Z80MemRange*) { return boardd_z80_read_byte(a); }
void map_write(uint32_t a, uint32_t v, Z80MemRange*) { boardd_z80_write_byte(a, v); }
uint32_t map_in(uint32_t p, Z80PortRange*) { return boardd_z80_port_in(p); }
void map_out(uint32_t p, uint32_t v, Z80PortRange*) { boardd_z80_port_out(p, v); }

// In each list one entry covers the whole space; the second has its start above its end, so it
// matches no address and closes the list.
Z80MemRange main_reads[2] = {{0, 0xFFFF, {.read = main_read}, 0}, {0xFFFF, 0, {.read = nullptr}, 0}};
Z80MemRange main_writes[2] = {{0, 0xFFFF, {.write = main_write}, 0}, {0xFFFF, 0, {.write = nullptr}, 0}};
Z80MemRange cpu2_reads[2] = {{0, 0xFFFF, {.read = cpu2_read}, 0}, {0xFFFF, 0, {.read = nullptr}, 0}};
Z80MemRange cpu2_writes[2] = {{0, 0xFFFF, {.write = cpu2_write}, 0}, {0xFFFF, 0, {.write = nullptr}, 0}};
Z80PortRange main_ins[2] = {{0, 0xFF, {.in = main_in}, 0}, {0xFFFF, 0, {.in = nullptr}, 0}};
Z80PortRange main_outs[2] = {{0, 0xFF, {.out = main_out}, 0}, {0xFFFF, 0, {.out = nullptr}, 0}};
Z80PortRange cpu2_ins[2] = {{0, 0xFF, {.in = cpu2_in}, 0}, {0xFFFF, 0, {.in = nullptr}, 0}};
Z80PortRange cpu2_outs[2] = {{0, 0xFF, {.out = cpu2_out}, 0}, {0xFFFF, 0, {.out = nullptr}, 0}};
Z80MemRange map_reads[2] = {{0, 0xFFFF, {.read = map_read}, 0}, {0xFFFF, 0, {.read = nullptr}, 0}};
Z80MemRange map_writes[2] = {{0, 0xFFFF, {.write = map_write}, 0}, {0xFFFF, 0, {.write = nullptr}, 0}};
Z80PortRange map_ins[2] = {{0, 0xFF, {.in = map_in}, 0}, {0xFFFF, 0, {.in = nullptr}, 0}};
Z80PortRange map_outs[2] = {{0, 0xFF, {.out = map_out}, 0}, {0xFFFF, 0, {.out = nullptr}, 0}};

}  // namespace

// The pointers refer to static arrays, so callers do not own them. Any role other than 0 gets the
// second CPU's lists.
BoarddBusLists boardd_bus_lists(int32_t cpu) {
    if (cpu == 0) return {main_reads, main_writes, main_ins, main_outs};
    return {cpu2_reads, cpu2_writes, cpu2_ins, cpu2_outs};
}

BoarddBusLists boardd_byte_map_lists() { return {map_reads, map_writes, map_ins, map_outs}; }

void boardd_t1_11_init() {
    std::memset(boardd_ay_latch, 0, sizeof boardd_ay_latch);
    std::memset(boardd_mailbox_to_cpu2, 0, sizeof boardd_mailbox_to_cpu2);
    std::memset(boardd_mailbox_to_main, 0, sizeof boardd_mailbox_to_main);
    boardd_address_latch = 0;
    boardd_flip_x = boardd_flip_y = 0;
    boardd_adpcm_stream = BoarddAdpcmStream{};
    boardd_ppi_reset();
}

void boardd_ppi_reset() {
    std::memset(boardd_ppi, 0, sizeof boardd_ppi);
    // Port C bit 7 starts high, so the first time a type 3 program pulls it low counts as a
    // falling edge.
    boardd_ppi[2] = 0x80;
    boardd_ppi[3] = boardd_ppi[7] = 0x9B;
}
