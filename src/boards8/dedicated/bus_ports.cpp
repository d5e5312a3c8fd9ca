// Port maps of the stack-handler Z80 boards (types 13 and 17-28; type 27's are the
// DJBOY board's own, djboy.h, type 28's the G-80 vector board's, g80v.h), decoded on
// the low eight bits of the port address for whichever CPU boardd_cpu_index names.
#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/bus_t1_11.h"
#include "boards8/dedicated/djboy.h"
#include "boards8/dedicated/g80v.h"
#include "boards8/dedicated/vic.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/z80bus.h"
#include "sound/psg_ay8910.h"

uint8_t boardd_ay_select[3];
uint8_t boardd_mailbox22[2];

namespace {

inline uint32_t psg_register(uint32_t chip, uint32_t reg) {
    return static_cast<uint32_t>(psg_read(static_cast<int32_t>(chip), static_cast<int32_t>(reg))) & 0xFF;
}

// A sound-chip register write through the chip's select byte; one sound write.
inline void psg_store(uint32_t chip, uint32_t value) {
    psg_write(static_cast<int32_t>(chip), boardd_ay_select[chip] & 0x0F, static_cast<int32_t>(value & 0xFF));
    boardd_sound_writes++;
}

uint32_t unmapped_in(uint32_t) { return 0xFF; }
void unmapped_out(uint32_t, uint32_t) {}

// --- type 13: every port in reads port 0, every port out sets control byte 0 ---
uint32_t t13_in(uint32_t) { return boardd_input_ports[0]; }
void t13_out(uint32_t, uint32_t v) { boardd_control[0] = static_cast<uint8_t>(v & 0x3F); }

// --- type 17: sound chip 0 select (port 8) and data (port 9) ---
void t17_out(uint32_t port, uint32_t v) {
    if (port == 8) boardd_ay_latch[0] = static_cast<uint8_t>(v & 0x0F);
    else if (port == 9) boardd_ay_write(0, v);
}

// --- type 18: port 0 sets the interrupt data byte ---
void t18_out(uint32_t port, uint32_t v) {
    if (port == 0) boardd_t18.irq_vector = static_cast<uint8_t>(v);
}

// --- type 19: variant 3 has one byte register at port 0xFF; the others a dial select ---
uint32_t t19_in(uint32_t port) {
    if (boardd_t19.variant == 3) return port == 0xFF ? boardd_t19.port_register : 0xFF;
    return port == 0 ? boardd_t19.dial[boardd_t19.dial_select & 1] & 0xFF : 0xFF;
}
void t19_out(uint32_t port, uint32_t v) {
    if (boardd_t19.variant == 3) {
        if (port == 0xFF) boardd_t19.port_register = static_cast<uint8_t>(v);
    } else if (port == 0) {
        boardd_t19.dial_select = v & 1;
    }
}

// --- type 20: the sound CPU's three chips at ports with bit 4 or bit 7 clear ---
// Chip 2 when bit 7 is set, else chip (bit 4); -1 when both bits are set.
int32_t t20_chip(uint32_t port) {
    if ((port & 0x90) == 0x90) return -1;
    return (port & 0x80) ? 2 : static_cast<int32_t>((port >> 4) & 1);
}
uint32_t t20_in(uint32_t port) {
    const int32_t chip = t20_chip(port);
    if (boardd_cpu_index == 0 || chip < 0 || !(port & 1)) return 0xFF;
    return psg_register(static_cast<uint32_t>(chip), boardd_ay_select[chip] & 0x0F);
}
void t20_out(uint32_t port, uint32_t v) {
    const int32_t chip = t20_chip(port);
    if (boardd_cpu_index == 0 || chip < 0) return;
    if (port & 1) psg_store(static_cast<uint32_t>(chip), v);
    else boardd_ay_select[chip] = static_cast<uint8_t>(v & 0x0F);
}

// --- type 21: the sound CPU's two chips, both reachable in one access ---
// The timer byte the sound program reads as chip 0's register 15.
uint32_t t21_timer_byte() {
    const uint32_t t = (boardd_cpus[1].ticks * 8) % 40960;
    const uint32_t h = t >= 20480 ? 1 : 0, u = h ? t - 20480 : t;
    return h << 7 | ((u >> 8) & 0x60) | ((u >> 7) & 0x10) | 0x0E;
}
uint32_t t21_in(uint32_t port) {
    if (boardd_cpu_index == 0) return 0xFF;
    uint32_t v = 0xFF;
    if (port & 0x20) v = psg_register(1, boardd_ay_select[1] & 0x0F);
    if (port & 0x80) {
        const uint32_t reg = boardd_ay_select[0] & 0x0F;
        v &= reg == 14 ? boardd_ppi[4] : reg == 15 ? t21_timer_byte() : psg_register(0, reg);
    }
    return v;
}
void t21_out(uint32_t port, uint32_t v) {
    if (boardd_cpu_index == 0) return;
    if (port & 0x10) boardd_ay_select[1] = static_cast<uint8_t>(v & 0x0F);
    else if (port & 0x20) psg_store(1, v);
    if (port & 0x40) boardd_ay_select[0] = static_cast<uint8_t>(v & 0x0F);
    else if (port & 0x80) psg_store(0, v);
}

// --- type 22: the main CPU's two mailbox words, the sound CPU's two chips ---
uint32_t t22_in(uint32_t port) {
    if (boardd_cpu_index == 0) return 0xFF;
    return port == 4 ? boardd_mailbox22[0] : port == 8 ? boardd_mailbox22[1] : 0xFF;
}
void t22_out(uint32_t port, uint32_t v) {
    if (boardd_cpu_index == 0) {
        if (port <= 1) boardd_mailbox22[port] = static_cast<uint8_t>(v);
        return;
    }
    if (port > 3) return;
    if (port & 1) psg_store(port >> 1, v);
    else boardd_ay_select[port >> 1] = static_cast<uint8_t>(v & 0x0F);
}

// Row n serves board type n.
const BoarddPortMap port_maps[DPACKET_TYPES + 1] = {
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},  // 0-12: no map here
    {t13_in, t13_out},                                   // 13
    {boardd_vic_port_in, boardd_vic_port_out},           // 14 (vic.h)
    {boardd_t3_port_in, boardd_t3_port_out},             // 15 (turbo_family.h)
    {boardd_t3_port_in, boardd_t3_port_out},             // 16
    {unmapped_in, t17_out},                              // 17
    {unmapped_in, t18_out},                              // 18
    {t19_in, t19_out},                                   // 19
    {t20_in, t20_out},                                   // 20
    {t21_in, t21_out},                                   // 21
    {t22_in, t22_out},                                   // 22
    {}, {}, {}, {},                                      // 23-26: none
    {boardd_djboy_port_in, boardd_djboy_port_out},       // 27 (the DJBOY board's)
    {g80v_port_in, g80v_port_out},                       // 28
    {}, {}, {}, {},                                      // 29-32: no Z80
};

}  // namespace

const BoarddPortMap& boardd_port_map(int32_t board_type) {
    static const BoarddPortMap none = {unmapped_in, unmapped_out};
    if (board_type < 0 || board_type > DPACKET_TYPES || !port_maps[board_type].in) return none;
    return port_maps[board_type];
}

uint32_t boardd_z80_port_in(uint32_t port) { return boardd_port_map(boardd_board_type).in(port & 0xFF) & 0xFF; }
void boardd_z80_port_out(uint32_t port, uint32_t value) {
    boardd_port_map(boardd_board_type).out(port & 0xFF, value & 0xFF);
}

void boardd_ports_init() {
    for (uint8_t& s : boardd_ay_select) s = 0;
    boardd_mailbox22[0] = boardd_mailbox22[1] = 0;
}
