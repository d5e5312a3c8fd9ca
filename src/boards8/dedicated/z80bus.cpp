#include "boards8/dedicated/z80bus.h"

#include <cstdlib>
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/dedicated/packet.h"

int32_t boardd_bus_reference = 0;

namespace {

// Row n serves board type n; the stack-handler boards of later types plug in here.
const BoarddByteMap byte_maps[DPACKET_TYPES + 1] = {
    {nullptr, nullptr},                                      // 0 (no board)
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},          // 1-12: build-2 boards
    {boardd_t13_bus_read, boardd_t13_bus_write},             // 13
    {boardd_vic_read_byte, boardd_vic_write_byte},           // 14
    {boardd_t3_bus_read, boardd_t3_bus_write},               // 15
    {boardd_t3_bus_read, boardd_t3_bus_write},               // 16
    {boardd_t17_bus_read, boardd_t17_bus_write},             // 17
    {boardd_t18_read_byte, boardd_t18_write_byte},           // 18 (one CPU)
    {boardd_t19_read_byte, boardd_t19_write_byte},           // 19 (one CPU)
    {boardd_t20_bus_read, boardd_t20_bus_write},             // 20
    {boardd_t21_bus_read, boardd_t21_bus_write},             // 21
    {boardd_t22_bus_read, boardd_t22_bus_write},             // 22
    {boardd_t23_bus_read, boardd_t23_bus_write},             // 23
    {boardd_t24_bus_read, boardd_t24_bus_write},             // 24
    {boardd_t25_bus_read, boardd_t25_bus_write},             // 25
    {boardd_t26_read_byte, boardd_t26_write_byte},           // 26
    {boardd_t27_bus_read, boardd_t27_bus_write},             // 27
    {g80v_read_byte, g80v_write_byte},                       // 28
    {}, {}, {}, {},                                          // 29-32: no Z80
};

uint32_t read_word_with(uint32_t (*read)(uint32_t), uint32_t address) {
    const uint32_t lo = read(address & 0xFFFF) & 0xFF;
    return lo | (read((address + 1) & 0xFFFF) & 0xFF) << 8;
}

void write_word_with(void (*write)(uint32_t, uint32_t), uint32_t address, uint32_t value) {
    write((address + 1) & 0xFFFF, (value >> 8) & 0xFF);
    write(address & 0xFFFF, value & 0xFF);
}

uint32_t unmapped_read(uint32_t) { return 0xFF; }
void unmapped_write(uint32_t, uint32_t) {}

}  // namespace

const BoarddByteMap& boardd_byte_map(int32_t board_type) {
    static const BoarddByteMap none = {unmapped_read, unmapped_write};
    if (board_type < 0 || board_type > DPACKET_TYPES || !byte_maps[board_type].read) return none;
    return byte_maps[board_type];
}

uint32_t boardd_z80_read_byte(uint32_t address) { return boardd_byte_map(boardd_board_type).read(address & 0xFFFF); }
void boardd_z80_write_byte(uint32_t address, uint32_t value) {
    boardd_byte_map(boardd_board_type).write(address & 0xFFFF, value & 0xFF);
}

uint32_t boardd_z80_read_word(uint32_t address) { return read_word_with(boardd_z80_read_byte, address); }
void boardd_z80_write_word(uint32_t address, uint32_t value) { write_word_with(boardd_z80_write_byte, address, value); }
uint32_t g80v_z80_read_word(uint32_t address) { return read_word_with(g80v_read_byte, address); }
void g80v_z80_write_word(uint32_t address, uint32_t value) { write_word_with(g80v_write_byte, address, value); }
uint32_t boardd_vic_z80_read_word(uint32_t address) { return read_word_with(boardd_vic_read_byte, address); }
void boardd_vic_z80_write_word(uint32_t address, uint32_t value) {
    write_word_with(boardd_vic_write_byte, address, value);
}

void boardd_bus_init() {
    boardd_bus_reference = std::getenv("VLD_BUS_REFERENCE48") != nullptr;
    const uint32_t variant = boardd_hdr_u8(DPK_VARIANT), option_a = boardd_hdr_u8(DPK_OPTION_A);
    boardd_t3_init();
    boardd_turbo_init();
    boardd_t17 = BoarddT17State{};
    boardd_t18 = BoarddT18State{};
    boardd_t18.random = 0x1982;
    boardd_t18.irq_vector = 0xFF;
    boardd_t19 = BoarddT19State{};
    boardd_t19.variant = variant;
    boardd_t19.ppi[3] = boardd_t19.ppi[7] = 0x9B;
    boardd_t20 = BoarddT20State{};
    boardd_t21 = BoarddT21State{};
    boardd_t21.variant = variant;
    boardd_t23 = BoarddT23State{};
    boardd_t23.variant = variant;
    boardd_t24 = BoarddT24State{};
    boardd_t24.variant = variant;
    boardd_t25 = BoarddT25State{};
    boardd_t26 = BoarddT26State{};
    std::memset(&boardd_g80v, 0, sizeof boardd_g80v);
    boardd_g80v.variant = variant;
    boardd_g80v.scrambler = option_a;
    boardd_vic = BoarddVicState{variant, option_a, 0};
    boardd_ports_init();
}
