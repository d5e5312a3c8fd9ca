#include "boards68k/board16.h"

#include "cpu68k/m68k.h"

#include <cstring>

int32_t board16_current_cpu = 0;
int32_t board16_cpu_count = 0;

int32_t mp_board_kind = 0;
int32_t s24_board_kind = 0;
int32_t c2_board_kind = 0;
int32_t road_board_kind = 0;
int32_t yboard_kind = 0;
int32_t s18_board_kind = 0;
int32_t s18_controls_kind = 0;
int32_t board16_pre16_kind = 0;
int32_t board16_pre16_mcu = 0;
int32_t board16_pre16_version = 0;
int32_t board16_fixed_banks = 0;
int32_t board16_16c = 0;
int32_t board16_5797 = 0;
int32_t board16_variant = 0;
int32_t board16_b12_profile = 0;
int32_t board16_wb3mcu_enabled = 0;
int32_t board16a_enabled = 0;
int32_t board16_hangon_link = 0;
int32_t board16_rte_ack = 0;
uint8_t* mp_bios_rom = nullptr;
uint8_t* s24_rom = nullptr;
uint32_t s24_rom_size = 0;
uint8_t* s24_disk_image = nullptr;
uint32_t s24_disk_size = 0;
uint8_t* road_rom = nullptr;
uint32_t road_rom_size = 0;
uint8_t* hang_zoom_rom = nullptr;
uint8_t* yboard_rom = nullptr;
uint32_t yboard_rom_size = 0;

uint8_t road_backup_ram[0x8000];
uint8_t yboard_backup_ram[0x4000];
uint32_t road_rgb_layer[320 * 224];
int32_t road_rgb_layer_valid = 0;
BankSnapshotRecord BankSnapshot;

void board16_seam_init() {
    board16_current_cpu = 0;
    board16_cpu_count = 0;
    mp_board_kind = s24_board_kind = c2_board_kind = road_board_kind = 0;
    yboard_kind = s18_board_kind = s18_controls_kind = 0;
    board16_pre16_kind = board16_pre16_mcu = board16_pre16_version = 0;
    board16_fixed_banks = board16_16c = board16_5797 = board16_variant = 0;
    board16_b12_profile = board16_wb3mcu_enabled = board16a_enabled = 0;
    board16_hangon_link = board16_rte_ack = 0;
    mp_bios_rom = s24_rom = s24_disk_image = road_rom = hang_zoom_rom = yboard_rom = nullptr;
    s24_rom_size = s24_disk_size = road_rom_size = yboard_rom_size = 0;
    std::memset(road_backup_ram, 0, sizeof road_backup_ram);
    std::memset(yboard_backup_ram, 0, sizeof yboard_backup_ram);
    road_rgb_layer_valid = 0;
    BankSnapshot = BankSnapshotRecord{};
}

// CPU slots hold no saved context yet: switching only records the number, which
// is what the RESET hook and the runners test.
int32_t board16_select_cpu(int32_t n) {
    int32_t previous = board16_current_cpu;
    board16_current_cpu = n;
    return previous;
}

// Not emulated yet: the board set-ups and memory-map builders.
void board16_select_pre16_kind(int32_t kind) { board16_pre16_kind = kind; }
void c2_init_board(int32_t kind) { c2_board_kind = kind; }
void mp_init_board(int32_t kind) { mp_board_kind = kind; }
void s24_init_board(int32_t kind) { s24_board_kind = kind; }
void road_select_board(int32_t kind) { road_board_kind = kind; }
void board16_reset_board() {}
void board16_build_memory_map() {}
void road_build_memory_map() {}
void yboard_build_memory_map() {}
void xboard_build_memory_map() {}
void road_outrun_build_memory_map() {}
void board16_reset_hook() {}

uint32_t board16_work_ram_size() { return board16_16c ? 0x40000u : 0x10000u; }

void board16_snapshot_fixed_banks() {
    BankSnapshot.bank_ff = m68k_bank_ptr[0xFF];
    BankSnapshot.bank_10 = m68k_bank_ptr[0x10];
    BankSnapshot.bank_11 = m68k_bank_ptr[0x11];
    BankSnapshot.bank_14 = m68k_bank_ptr[0x14];
    BankSnapshot.bank_20 = m68k_bank_ptr[0x20];
    BankSnapshot.bank_c4 = m68k_bank_ptr[0xC4];
    board16_fixed_banks = 1;
}

uint8_t* board16_bank_pointer(int32_t bank) {
    bank &= 0xFF;
    if (board16_fixed_banks) {
        switch (bank) {
        case 0xFF: return BankSnapshot.bank_ff;
        case 0x10: return BankSnapshot.bank_10;
        case 0x11: return BankSnapshot.bank_11;
        case 0x14: return BankSnapshot.bank_14;
        case 0x20: return BankSnapshot.bank_20;
        case 0xC4: return BankSnapshot.bank_c4;
        default: break;
        }
    }
    return m68k_bank_ptr[bank];
}

void board16_pre16_run_slice(int32_t) {}
void i8751_run_slice(int32_t) {}
void board16_wb3mcu_vblank() {}
void board16_pre16_timer_tick() {}
void mp_run_frame(int32_t) {}
void s24_run_frame(int32_t) {}
void c2_run_frame(int32_t) {}
void road_run_frame(int32_t) {}

// Not emulated yet: no board bus; reads give 0, writes are dropped.
uint32_t board16_bus_read(uint32_t, int32_t) { return 0; }
void board16_bus_write(uint32_t, uint32_t, int32_t) {}
uint32_t board16_region_read(uint32_t, int32_t) { return 0; }
void board16_region_write(uint32_t, uint32_t, int32_t) {}
uint8_t board16a_io_read(uint32_t) { return 0; }
void board16a_io_write(uint32_t, uint8_t) {}
uint32_t yboard_read_byte(uint32_t) { return 0; }
uint32_t yboard_read_word(uint32_t) { return 0; }
uint32_t yboard_read_long(uint32_t) { return 0; }
void yboard_write_byte(uint32_t, uint32_t) {}
void yboard_write_word(uint32_t, uint32_t) {}
void yboard_write_long(uint32_t, uint32_t) {}
uint32_t road_hangon_read_byte(uint32_t) { return 0; }
uint32_t road_hangon_read_word(uint32_t) { return 0; }
uint32_t road_hangon_read_long(uint32_t) { return 0; }
void road_hangon_write_byte(uint32_t, uint32_t) {}
void road_hangon_write_word(uint32_t, uint32_t) {}
void road_hangon_write_long(uint32_t, uint32_t) {}
uint32_t road_outrun_read_byte(uint32_t) { return 0; }
uint32_t road_outrun_read_word(uint32_t) { return 0; }
uint32_t road_outrun_read_long(uint32_t) { return 0; }
void road_outrun_write_byte(uint32_t, uint32_t) {}
void road_outrun_write_word(uint32_t, uint32_t) {}
void road_outrun_write_long(uint32_t, uint32_t) {}
uint32_t xboard_read_byte(uint32_t) { return 0; }
uint32_t xboard_read_word(uint32_t) { return 0; }
uint32_t xboard_read_long(uint32_t) { return 0; }
void xboard_write_byte(uint32_t, uint32_t) {}
void xboard_write_word(uint32_t, uint32_t) {}
void xboard_write_long(uint32_t, uint32_t) {}
// The System 16B divider: a signed long over a signed word, read through the memory
// map. A zero divisor gives quotient 0 and the dividend as remainder, and the one
// quotient that does not fit (-2^31 / -1) wraps, rather than trapping the host.
uint32_t board16_divider_read(uint32_t address) {
    uint32_t bank = address & 0x00FF0000;
    uint32_t regs;
    bool remainder = false;
    switch (address & 0xFFFF) {
    case 0x800E: regs = bank + 0x8000; break;
    case 0x8006: regs = bank + 0x8000; remainder = true; break;
    case 0x0008: regs = bank + 0x4000; break;
    default: return 0;
    }
    int64_t dividend = static_cast<int32_t>(m68k_read_long(regs));
    int64_t divisor = static_cast<int16_t>(m68k_read_word(regs + 4));
    if (divisor == 0) return remainder ? static_cast<uint32_t>(dividend) : 0;
    int64_t r = remainder ? dividend % divisor : dividend / divisor;
    return static_cast<uint32_t>(r);
}

uint32_t board16_multiplier_read(uint32_t address) {
    uint32_t bank = address & 0x00FF0000;
    int32_t a = static_cast<int16_t>(m68k_read_word(bank));
    int32_t b = static_cast<int16_t>(m68k_read_word(bank + 2));
    return static_cast<uint32_t>(a * b);
}

void road_map_input(uint8_t, uint8_t) {}
void board16_pre16_map_input(const uint8_t*) {}
int32_t board16_pre16_analog_input(int32_t) { return 0; }
void s24_map_input() {}
void c2_map_input() {}

int32_t mp_default_dipswitch2() {
    static const int32_t table[12] = {0, 242, 250, 243, 246, 242, 240, 242, 242, 242, 242, 240};
    if (mp_board_kind < 0 || mp_board_kind > 11) return 0;
    return table[mp_board_kind];
}

int32_t yboard_default_dipswitch1() {
    static const int32_t table[6] = {234, 126, 107, 91, 115, 243};
    if (yboard_kind < 0 || yboard_kind > 5) return 234;
    return table[yboard_kind];
}

int32_t yboard_default_key(int32_t row, int32_t index) {
    if (index < 0 || index > 7) return 127;
    static const int32_t machine[8] = {6, 7, 61, 10, 2, 3, 73, 81};
    static const int32_t p1_kind0[8] = {57, 29, 56, 127, 80, 72, 77, 75};
    static const int32_t p1_other[8] = {29, 56, 57, 127, 80, 72, 77, 75};
    static const int32_t p2_kind4[8] = {16, 17, 127, 127, 31, 18, 33, 30};
    switch (row) {
    case 0: return machine[index];
    case 1: return yboard_kind == 0 ? p1_kind0[index] : p1_other[index];
    case 2: return yboard_kind == 4 ? p2_kind4[index] : 127;
    default: return 127;
    }
}

// Not emulated yet: the road board's three code images and its extra data region
// belong to the road-board driver; with none of them present nothing is hashed.
uint32_t road_hash_rom_data(uint32_t hash) { return hash; }

void s24_save_nvram() {}
void board16_wb3mcu_report() {}
void s18_report_profile() {}
void board16_pre16_report() {}

void c2_mix_samples(int8_t*, int8_t*, int32_t, int32_t) {}
void s18_sound_to_main_write(uint8_t) {}
uint8_t road_read_sound_command() { return 0; }
int32_t road_sound_mailbox_flag() { return 0; }
uint8_t road_sound_z80_read(uint16_t) { return 0; }
void road_sound_z80_write(uint16_t, uint8_t) {}
uint8_t mp_z80_read(int32_t, uint16_t) { return 0; }
void mp_z80_write(int32_t, uint16_t, uint8_t) {}
uint8_t mp_z80_port_read(int32_t, uint16_t) { return 0; }
void mp_z80_port_write(int32_t, uint16_t, uint8_t) {}
void mp_update_bank_window(int32_t) {}
