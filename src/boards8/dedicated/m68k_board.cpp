/*
 * Connects a 68000 core to a board whose memory is reached byte by byte. Loading prepares the code
 * image, routes all data accesses to the slow handlers and resets the processor; from then on
 * boardd_m68k_read and boardd_m68k_write split each access into bytes for one decoder each way.
 * Work RAM is kept twice, once in 68000 byte order for data and once word-swapped for instruction
 * fetch, and each write must update both.
 */
#include "boards8/dedicated/m68k_board.h"

#include <cstring>

#include "boards68k/board16.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/eq50.h"
#include "boards8/dedicated/packet.h"
#include "cpu68k/m68k.h"

uint8_t* boardd_m68k_code = nullptr;
uint8_t* boardd_m68k_ram_fetch = nullptr;
uint8_t boardd_m68k_ram[0x1000];

namespace {

// Blocks the interpreter may fetch from carry its padding of 0xFF.
uint8_t code_block[M68K_BANK_SIZE + M68K_BANK_PADDING];
// Stays equal to the work RAM only through write_byte; code that changes boardd_m68k_ram directly
// leaves the fetch copy behind.
uint8_t ram_fetch_block[M68K_BANK_SIZE + M68K_BANK_PADDING];

// Byte map of the board (24-bit addresses; every access is split into bytes).
uint32_t read_byte(uint32_t a) {
    a &= 0xFFFFFF;
    const BoarddEq50State& e = boardd_eq50;
    if (a < 0x10000) return boardd_region[0].at(a);
    if (a >= 0x40000 && a < 0x41000) return boardd_m68k_ram[a & 0xFFF];
    // An 8-bit RAM on the odd addresses: 0x80003 reads ram_b[1], and even addresses give 0xFF.
    if (a >= 0x80000 && a < 0x81000) return (a & 1) ? e.ram_b[(a >> 1) & 0x7FF] : 0xFF;
    if (a >= 0xC0000 && a < 0xC1000) return e.ram_c[a & 0xFFF];
    if (a >= 0x100000 && a < 0x100200) {
        // The microcontroller's handshake word reads 0 while it holds 0x5555.
        if (a < 0x100002 && e.ram_d[0] == 0x55 && e.ram_d[1] == 0x55) return 0;
        return e.ram_d[a & 0x1FF];
    }
    // The same 1 KB as main image 0x6000-0x63FF, again on odd addresses: 0x140003 is 0x6001.
    if (a >= 0x140000 && a < 0x140800) return (a & 1) ? boardd_main_image[0x6000 + ((a >> 1) & 0x3FF)] : 0xFF;
    if (a == 0x180000 || a == 0x180001) return (a & 1) ? e.coin_word & 0xFF : (e.coin_word >> 8) & 0xFF;
    if (a == 0x1C0000 || a == 0x1C0001) return (a & 1) ? e.player_word & 0xFF : (e.player_word >> 8) & 0xFF;
    return 0xFF;
}

void write_byte(uint32_t a, uint32_t v) {
    a &= 0xFFFFFF;
    v &= 0xFF;
    BoarddEq50State& e = boardd_eq50;
    if (a >= 0x40000 && a < 0x41000) {
        boardd_m68k_ram[a & 0xFFF] = static_cast<uint8_t>(v);
        // The ^ 1 swaps the bytes of each word: a write to 0x40000 goes to byte 1 of the fetch
        // copy.
        boardd_m68k_ram_fetch[(a & 0xFFF) ^ 1] = static_cast<uint8_t>(v);
        boardd_writes++;
    } else if (a >= 0x80000 && a < 0x81000) {
        if (!(a & 1)) return;
        e.ram_b[(a >> 1) & 0x7FF] = static_cast<uint8_t>(v);
        // One flag covers two RAM bytes: 0x80005 and 0x80007 write ram_b[2] and ram_b[3] and both
        // mark dirty_b[1].
        e.dirty_b[(a >> 2) & 0x3FF] = 1;
        boardd_writes++;
    } else if (a >= 0xC0000 && a < 0xC1000) {
        e.ram_c[a & 0xFFF] = static_cast<uint8_t>(v);
        // Only the first 512 bytes have dirty flags, one for each word.
        if ((a & 0xFFF) < 512) e.dirty_c[(a >> 1) & 0xFF] = 1;
        boardd_writes++;
    } else if (a >= 0x100000 && a < 0x100200) {
        e.ram_d[a & 0x1FF] = static_cast<uint8_t>(v);
        boardd_writes++;
    } else if (a >= 0x140000 && a < 0x140800) {
        if (a & 1) boardd_main_image[0x6000 + ((a >> 1) & 0x3FF)] = static_cast<uint8_t>(v);
    } else if (a == 0x180001) {
        e.sound_latch = static_cast<uint8_t>(v);
        e.commands++;
    } else if (a >= 0x180000 && a <= 0x1BC000 && (a & 0x3FFF) == 0) {
        // The command lies in the address, one of 16 spaced 0x4000 apart; the written value is
        // ignored.
        boardd_eq50_mcu_control(a);
    } else if (a == 0x1C0000 || a == 0x1C0001) {
        e.scroll[a & 1] = v;
    } else if (a == 0x380000) {
        e.control = v;
    }
}

}  // namespace

void boardd_m68k_init() {
    std::memset(code_block, 0xFF, sizeof code_block);
    std::memset(ram_fetch_block, 0xFF, sizeof ram_fetch_block);
    std::memset(boardd_m68k_ram, 0, sizeof boardd_m68k_ram);
    boardd_m68k_code = code_block;
    boardd_m68k_ram_fetch = ram_fetch_block;
}

uint32_t boardd_m68k_read(uint32_t address, int32_t size) {
    uint32_t v = 0;
    // The lowest address supplies the highest byte, as on the 68000; write takes the value apart
    // in the same order.
    for (int32_t i = 0; i < size; i++) v = v << 8 | read_byte(address + static_cast<uint32_t>(i));
    return v;
}

void boardd_m68k_write(uint32_t address, uint32_t value, int32_t size) {
    for (int32_t i = 0; i < size; i++) write_byte(address + static_cast<uint32_t>(i), value >> (8 * (size - 1 - i)));
}

void boardd_m68k_load(const uint8_t* program) {
    // Buffers are prepared only on the first load, so a later load keeps the work RAM's contents.
    if (!boardd_m68k_code) boardd_m68k_init();
    // Slot 0 becomes this board's one 68000.
    if (board16_cpu_count < 1) board16_cpu_count = 1;
    CpuSlot& slot = board16_cpu_slots[0];
    slot.code = boardd_m68k_code;
    slot.code_banks = 1;
    board16_select_cpu(0);
    // Swaps each pair of bytes: 0x12, 0x34 in the program is stored as 0x34, 0x12, which a
    // little-endian host reads as the word 0x1234.
    for (uint32_t i = 0; i < 0x10000; i += 2) {
        boardd_m68k_code[i + 1] = program[i];
        boardd_m68k_code[i] = program[i + 1];
    }
    m68k_code_base = boardd_m68k_code;
    for (uint32_t k = 0; k < 256; k++)
        m68k_fetch_base[k] = k == 0 ? boardd_m68k_code : k == 4 ? boardd_m68k_ram_fetch : m68k_unmapped_block;
    for (uint32_t k = 0; k < 65536; k++) {
        m68k_read_byte_table[k] = m68k_slow_read_byte;
        m68k_read_word_table[k] = m68k_slow_read_word;
        m68k_read_long_table[k] = m68k_slow_read_long;
        m68k_write_byte_table[k] = m68k_slow_write_byte;
        m68k_write_word_table[k] = m68k_slow_write_word;
        m68k_write_long_table[k] = m68k_slow_write_long;
    }
    // Comes after the image and the tables are in place, because the reset takes its start values
    // through them.
    m68k_reset();
    *m68k_mask_ptr = 7;
    board16_rte_ack = 1;
    m68k_clear_status();
}
