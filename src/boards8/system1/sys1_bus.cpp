// System 1/2 bus: the memory and port handlers of both Z80s (told apart by
// sys1.current_cpu), the 8255 and the direct latches, and the microcontroller's
// special registers, timers and MOVX.
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/system1/sys1.h"

namespace {

constexpr uint32_t MAIN = 0, SOUND = 0x10000, OPCODES = 0x20000;

// The input bytes the input poll leaves for this frame (active low).
uint8_t system_byte() { return boards8_input_byte(BOARDS8_INPUT_SYSTEM); }
uint8_t player_byte(int p) { return boards8_input_byte(p ? BOARDS8_INPUT_P2 : BOARDS8_INPUT_P1); }
uint8_t dip1() { return boards8_input_byte(BOARDS8_INPUT_DIP1); }  // DIP switch 1 ("B")
uint8_t dip2() { return boards8_input_byte(BOARDS8_INPUT_DIP2); }  // DIP switch 2 ("A")

// The main CPU takes opcodes from a separate image, so RAM writes go to both; otherwise code run
// from RAM would fetch stale bytes.
inline void store_ram(uint32_t a, uint32_t v) {
    sys1.mem[MAIN + a] = static_cast<uint8_t>(v);
    sys1.mem[OPCODES + a] = static_cast<uint8_t>(v);
}

bool system2() { return sys1_board_kind >= 25; }

// Group A of the 8255 in mode 1 or 2.
bool group_a_handshake() { return (sys1.ppi_control & 0x40) || (sys1.ppi_control & 0x30) == 0x20; }

// Bit 0 is the flag of the addressed cell, bit 7 the summary, and bits 1 to 6 read as 1. A set
// cell with a clear summary gives 0x7F.
uint32_t collision_read(uint32_t a) {
    if (a >= 0xF800 && a <= 0xFBFF)
        return (sys1.sprite_collision[a & 0x3FF] & 1) | (sys1.sprite_summary ? 0x80 : 0) | 0x7E;
    return (sys1.bg_collision[a & 0x3F] & 1) | (sys1.bg_summary ? 0x80 : 0) | 0x7E;
}

// The address alone picks what is cleared, one 1 KB quarter for each kind of flag; the value
// written plays no part.
void collision_clear(uint32_t a) {
    if (a < 0xF400) sys1.bg_collision[a & 0x3F] = 0;
    else if (a < 0xF800) sys1.bg_summary = 0;
    else if (a < 0xFC00) sys1.sprite_collision[a & 0x3FF] = 0;
    else sys1.sprite_summary = 0;
}

// Reorders the low four bits of a player byte. The first group moves bits 0 and 1 up by one and
// forces bits 0 and 3 to 1, so 0xF1 becomes 0xFB. The default swaps bits 0 and 2 and forces bit 3
// to 1, so 0xFE becomes 0xFB.
uint32_t rearrange(uint32_t c) {
    switch (sys1_board_kind) {
    case 4: case 15: case 16: case 19: case 21: case 24: case 32:
        return (c & 0xF0) | ((c & 3) << 1) | 9;
    case 8:
        return c;
    default:
        return (c & 0xF2) | ((c & 1) << 2) | ((c >> 2) & 1) | 8;
    }
}

void set_port_c(uint32_t v) { sys1_system_control_write(v); }

void ppi_write(uint32_t p, uint32_t v) {
    switch (p) {
    case 0x14:
        sys1.sound_commands++;
        sys1.sound_latch = v;
        // In a handshake mode the port A write itself drops bit 7 of port C, and that fall raises
        // the sound NMI. In mode 0 the program has to drop the bit itself.
        if (sys1.ppi_control & 0x60) set_port_c(sys1.system_control & 0x7F);
        break;
    case 0x15:
        sys1.port_b = v;
        sys1_video_control_write(v);
        break;
    case 0x16:
        // In a handshake mode bits 6 and 7 belong to the handshake, so a program write keeps their
        // present state.
        if (system2() && group_a_handshake()) v = (sys1.system_control & 0xC0) | (v & 0x3F);
        set_port_c(v);
        break;
    default:  // 0x17
        if (v & 0x80) {
            sys1.ppi_control = v;
            sys1.sound_latch = sys1.port_b = 0;
            sys1_video_control_write(0);
            // A mode word resets port C without the NMI edge of a port write.
            sys1.system_control = 0;
            // In a handshake mode bit 7 starts high, ready for the next port A write to make it
            // fall.
            sys1_system_control_write((v & 0x60) ? 0x80 : 0);
        } else {
            // Without bit 7 the control byte sets or clears one bit of port C: 0x0F sets bit 7,
            // and a following 0x0E clears it and so raises the NMI.
            uint32_t n = (v >> 1) & 7;
            if (system2() && n >= 6 && group_a_handshake()) break;
            uint32_t c = (v & 1) ? (sys1.system_control | (1u << n)) : (sys1.system_control & ~(1u << n));
            set_port_c(c);
        }
        break;
    }
}

// Kind 26's microcontroller reaches the main CPU's memory and ports as bus master.
uint32_t mcu_movx_read(uint32_t a) {
    // The bus handlers choose a memory map by current_cpu, so it is switched to the main CPU for
    // this access and must be restored afterwards.
    uint32_t saved = sys1.current_cpu, v = 0xFF;
    sys1.current_cpu = 0;
    // Bits 3 and 4 of port 1 select the target: main memory, the program banks or the ports. The
    // fourth setting reads 0xFF, and writes to the program banks are dropped.
    switch ((sys1.mcu_port1_out >> 3) & 3) {
    case 0: v = sys1_mem_read(a & 0xFFFF, nullptr); break;
    case 1: v = sys1.program_banks ? sys1.program_banks[a & 0xFFFF] : 0xFF; break;
    case 2: v = sys1_port_in(a & 0xFF, nullptr); break;
    default: break;
    }
    sys1.current_cpu = saved;
    return v;
}

void mcu_movx_write(uint32_t a, uint32_t v) {
    uint32_t saved = sys1.current_cpu;
    sys1.current_cpu = 0;
    switch ((sys1.mcu_port1_out >> 3) & 3) {
    case 0: sys1_mem_write(a & 0xFFFF, v, nullptr); break;
    case 2: sys1_port_out(a & 0xFF, v, nullptr); break;
    default: break;
    }
    sys1.current_cpu = saved;
}

}  // namespace

// Kind 26 is a bus master through MOVX; on kind 24 MOVX reads 0xFF and writes nothing.
const Mcs51Board sys1_mcu_board_master = {sys1_mcu_sfr_read, sys1_mcu_sfr_write, mcu_movx_read, mcu_movx_write, nullptr};
const Mcs51Board sys1_mcu_board = {sys1_mcu_sfr_read, sys1_mcu_sfr_write, nullptr, nullptr, nullptr};

uint32_t sys1_mem_read(uint32_t a, Z80MemRange*) {
    if (sys1.current_cpu) {
        // This read has side effects: it marks the latch empty and raises bits 6 and 7 of port C,
        // so the next command can produce a falling edge again.
        if (a >= 0xE000) {
            sys1.latch_full = 0;
            sys1.system_control |= 0xC0;
            return sys1.sound_latch & 0xFF;
        }
        // The mask folds the mirrors onto one 2 KB block: 0x9234 reads 0x8234.
        if (a >= 0x8000 && a < 0xA000) return sys1.mem[SOUND + (a & 0x87FF)];
        return sys1.mem[SOUND + a];
    }
    // Bits 1 and 2 of port C choose one of four 4 KB banks; a value of 0x04 selects the bank at
    // 0x2000 of vram2.
    if (system2() && a >= 0xE000 && a < 0xF000)
        return sys1.vram2[((sys1.system_control >> 1) & 3) * 0x1000 + (a & 0xFFF)];
    uint32_t c = a;
    if (sys1_board_kind == 24) {
        if (a >= 0xF000) return sys1.mem[MAIN + a];
        // Kind 24 has its collision area at 0xC000, so the address is moved up to reuse the 0xF000
        // decoding, while 0xF000 and above is plain memory.
        if (a >= 0xC000 && a < 0xD000) c = a + 0x3000;
    }
    // The two summary quarters act only on writes; reading them returns ordinary memory.
    if ((c >= 0xF000 && c < 0xF400) || (c >= 0xF800 && c < 0xFC00)) return collision_read(c);
    return sys1.mem[MAIN + a];
}

void sys1_mem_write(uint32_t a, uint32_t v, Z80MemRange*) {
    v &= 0xFF;
    if (sys1.current_cpu) {
        if (a >= 0x8000 && a < 0xA000) {
            uint32_t o = a & 0x7FF;
            // The byte is stored in all four mirrors, so the image agrees at whichever one is
            // read.
            for (uint32_t m = 0x8000; m < 0xA000; m += 0x800) sys1.mem[SOUND + m + o] = static_cast<uint8_t>(v);
        } else if (a >= 0xA000 && a < 0xE000) {
            sn76489_write(sys1.chip[a < 0xC000 ? 0 : 1], v, 0x10000);
        }
        return;
    }
    if (a < 0xC000) return;
    if (system2() && a >= 0xE000 && a < 0xF000) {
        sys1.vram2[((sys1.system_control >> 1) & 3) * 0x1000 + (a & 0xFFF)] = static_cast<uint8_t>(v);
        // vram2 holds the lasting copy of each bank, and the two CPU images mirror the selected
        // one. All must be written, or a later bank switch or an opcode fetch would see old data.
        store_ram(a, v);
        return;
    }
    if (sys1_board_kind == 24) {
        if (a >= 0xD000) store_ram(a, v);
        else collision_clear(a + 0x3000);
        return;
    }
    if (a < 0xF000) store_ram(a, v);
    else collision_clear(a);
}

uint32_t sys1_port_in(uint32_t port, Z80PortRange*) {
    if (sys1.current_cpu) return 0xFF;
    const uint32_t p = port & 0x1F;
    const int32_t kind = sys1_board_kind;
    if (kind == 26) {
        // The shot flag appears inverted in bit 6: 0xBF with a shot registered, 0xFF without.
        if (p == 0x12 || p == 0x13) return ((sys1.shot ^ 1) << 6) | 0xBF;
        if (p == 0x10 || p == 0x11) return sys1.gun_latch & 0xFF;
        if (p >= 0x18 && p <= 0x1B) return 0x68;
        if (p >= 0x1C) return (p & 1) ? (0x100 - sys1.gun_y) & 0xFF : sys1.gun_x & 0xFF;
    }
    // Ports 0 to 3 return the selected key row; ports 4 to 7 return the row number as a single low
    // bit, so row 2 reads 0xFB.
    if (kind == 29 && p < 8) return p < 4 ? sys1.key_rows[sys1.key_row % 7] : (0xFF & ~(1u << sys1.key_row));
    if (p < 8) {
        if (kind == 20) return sys1.dial[p < 4 ? 0 : 1] & 0xFF;
        return rearrange(player_byte(p < 4 ? 0 : 1)) & 0xFF;
    }
    if (p < 0x0C) return system_byte();
    if (p < 0x10) {
        if (kind == 20) return (p & 1) ? dip1() : 0xFF;
        return (p & 1) ? dip2() : dip1();
    }
    if (p < 0x14) return dip2();
    if (kind == 24) {
        if (p == 0x1C) return sys1.mcu_status & 0xFF;
        if (p == 0x18) return sys1.mcu_latch & 0xFF;
    }
    if (sys1.direct_latch) {
        if (p == 0x18) return sys1.sound_latch & 0xFF;
        if (p == 0x19) return sys1.video_control & 0xFF;
        return 0xFF;
    }
    switch (p) {
    case 0x14: return sys1.sound_latch & 0xFF;
    case 0x15: return sys1.port_b & 0xFF;
    case 0x16: return sys1.system_control & 0xFF;
    case 0x17: return sys1.ppi_control & 0xFF;
    default: return 0xFF;
    }
}

void sys1_port_out(uint32_t port, uint32_t v, Z80PortRange*) {
    if (sys1.current_cpu) return;
    const uint32_t p = port & 0x1F;
    v &= 0xFF;
    if (sys1_board_kind == 26 && (p == 0x10 || p == 0x11)) {
        sys1.gun_latch = v;
        if (!(v & 1)) sys1.shot = 0;
        return;
    }
    if (sys1_board_kind == 24 && p == 0x18) {
        sys1.mcu_latch = v;
        // TCON bit 0 selects edge triggering and bit 1 is the request flag. In edge mode a command
        // arriving while the line is still asserted makes no new request; in level mode the flag
        // is set each time.
        if (!(sys1_mcu.direct[MCS51_TCON] & 1) || !sys1_mcu.int0) sys1_mcu.direct[MCS51_TCON] |= 2;
        sys1_mcu.int0 = 1;
        return;
    }
    if (sys1.direct_latch) {
        if (p == 0x18) {
            sys1.sound_commands++;
            sys1.sound_latch = v;
            // Only a command that finds the latch empty raises the NMI. A second one before the
            // sound CPU reads replaces the value without another interrupt.
            if (!sys1.latch_full) sys1.nmi_pending = 1;
            sys1.latch_full = 1;
        } else if (p == 0x19) {
            sys1_video_control_write(v);
        }
        return;
    }
    if (p >= 0x14 && p <= 0x17) ppi_write(p, v);
}

void sys1_system_control_write(uint32_t v) {
    v &= 0xFF;
    // The old value must be compared before it is replaced, since the NMI comes from bit 7 falling
    // from 1 to 0.
    if (!(v & 0x80) && (sys1.system_control & 0x80)) sys1.nmi_pending = 1;
    sys1.system_control = v;
    if (system2()) {
        // The selected bank is copied into both CPU images on every write, even when the bank bits
        // have not changed.
        const uint8_t* bank = sys1.vram2 + ((v >> 1) & 3) * 0x1000;
        std::memcpy(sys1.mem + MAIN + 0xE000, bank, 0x1000);
        std::memcpy(sys1.mem + OPCODES + 0xE000, bank, 0x1000);
    }
}

// ---- microcontroller ----

uint32_t sys1_mcu_sfr_read(uint32_t a) {
    const Mcs51Cpu& m = sys1_mcu;
    switch (a) {
    // Read-modify-write instructions must see the output latch, as on any MCS-51, while plain
    // reads see what the board drives onto the port.
    case MCS51_P0: return m.rmw ? m.direct[MCS51_P0] : sys1.mcu_port0 & 0xFF;
    case MCS51_P2: return m.p2;
    case MCS51_P3: {
        uint32_t v = m.direct[MCS51_P3];
        if (!m.rmw) {
            // The interrupt inputs share port 3 bits 2 and 3 and are active low, so an asserted
            // line reads as 0.
            if (m.int0) v &= ~0x04u;
            if (m.int1) v &= ~0x08u;
        }
        return v;
    }
    default: return m.direct[a & 0xFF];
    }
}

void sys1_mcu_sfr_write(uint32_t a, uint32_t v) {
    Mcs51Cpu& m = sys1_mcu;
    switch (a) {
    case MCS51_P0: sys1.mcu_port0 = v; break;
    case MCS51_P1:
        if (sys1_board_kind == 26) sys1.mcu_port1_out = v;
        else sys1.mcu_status = v;
        break;
    case MCS51_P2:
        if (sys1_board_kind != 26) {
            // Only bits going from 1 to 0 act: 0xFF followed by 0xFE gives 1 and fetches the
            // command into port 0. Bit 1 publishes port 0 to the main CPU and bit 2 acknowledges
            // the interrupt. If bits 0 and 1 fall together, the fetch comes first and the latch
            // gets its own value back.
            uint32_t fell = sys1.mcu_prev_p2 & ~v;
            if (fell & 1) sys1.mcu_port0 = sys1.mcu_latch;
            if (fell & 2) sys1.mcu_latch = sys1.mcu_port0;
            if (fell & 4) {
                m.int0 = 0;
                // In level mode the request ends with the line, so its flag is dropped too; an
                // edge request stays pending.
                if (!(m.direct[MCS51_TCON] & 1)) m.direct[MCS51_TCON] &= ~0x03;
            }
        }
        sys1.mcu_prev_p2 = v;
        break;
    default: break;
    }
}

void sys1_mcu_timer_step(uint32_t count) { mcs51_timer_step(sys1_mcu, count); }
