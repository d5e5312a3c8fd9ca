#include "boards68k/board16.h"

#include "boards68k/fd1094.h"
#include "boards68k/mcu.h"
#include "boards68k/megaplay.h"
#include "boards68k/road.h"
#include "boards68k/system24.h"
#include "boards8/boards8.h"
#include "boards8/dedicated/m68k_board.h"
#include "core/gcs/gcs.h"
#include "core/hash.h"
#include "core/rom/rom_memory.h"
#include "core/state/nvram.h"
#include "cpu68k/m68k.h"
#include "cpuz80/z80.h"
#include "sound/sound_seam.h"

#include <cstdio>
#include <cstring>

CpuSlot board16_cpu_slots[BOARD16_MAX_CPUS];
int32_t board16_current_cpu = 0;
int32_t board16_cpu_count = 0;
uint8_t board16_mapper_regs[2][16];
uint8_t board16_tile_bank = 0;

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
Pre16InputRecord board16_pre16_input;
uint8_t road_analog[4];
uint8_t xboard_analog[4];
YboardInputRecord yboard_input;
uint8_t s18_sound_to_main = 0;
uint32_t s18_sound_to_main_writes = 0;
uint32_t board16_sound_latch_writes = 0;

namespace {
int32_t lghost_attached = 0;  // LGHOST.NVR is loaded and its saver registered once per process
}

void board16_init() {
    board16_current_cpu = 0;
    board16_cpu_count = 0;
    std::memset(board16_cpu_slots, 0, sizeof board16_cpu_slots);
    std::memset(board16_mapper_regs, 0, sizeof board16_mapper_regs);
    board16_tile_bank = 0;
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
    board16_pre16_input = Pre16InputRecord{};
    std::memset(road_analog, 0, sizeof road_analog);
    std::memset(xboard_analog, 0, sizeof xboard_analog);
    yboard_input = YboardInputRecord{};
    mcu_init();
    road_board_init();
    s24_board_init();
    s18_sound_to_main = 0;
    s18_sound_to_main_writes = board16_sound_latch_writes = 0;
    lghost_attached = 0;
}

void board16_mirror_bank(uint32_t bank) {
    for (uint32_t e = 256 + bank; e < 65536; e += 256) m68k_bank_ptr[e] = m68k_bank_ptr[bank];
}

namespace {

// Host address of the common area in the memory the running CPU sees.
uint8_t* common_area_host() {
    uint32_t a = emu_common_area.address;
    return m68k_bank_ptr[(a >> 16) & 0xFF] + (a & 0xFFFF);
}

bool is_slow_bridge(M68kMemHandler h) {
    return h == m68k_slow_read_byte || h == m68k_slow_read_word || h == m68k_slow_read_long ||
           h == m68k_slow_write_byte || h == m68k_slow_write_word || h == m68k_slow_write_long;
}

// The memory map of the running board family.
void build_family_map() {
    if (road_board_kind >= 1 && road_board_kind <= 4) road_build_memory_map();
    else if (road_board_kind >= 5 && road_board_kind <= 7) road_outrun_build_memory_map();
    else if (road_board_kind >= 8 && road_board_kind <= 17) xboard_build_memory_map();
    else if (road_board_kind == 18) yboard_build_memory_map();
    else if (c2_board_kind) c2_build_memory_map();
    else board16_build_memory_map();
    if (board16_pre16_kind) board16_pre16_build_region_map();
}

}  // namespace

void board16_save_board_block(uint8_t* block) {
    std::memset(block, 0, BOARD16_BOARD_BLOCK);
    if (road_board_kind || s24_board_kind || mp_board_kind) {
        block[0] = 251;
        block[1] = static_cast<uint8_t>(m68k_get_status());
    } else if (board16_fixed_banks) {
        block[0] = 250;
        block[1] = board16_16c ? 6 : (board16_5797 || board16_variant >= 4) ? 5 : 4;
        block[2] = static_cast<uint8_t>(fd1094_state);
        block[3] = fd1094_irq_mode;
        std::memcpy(block + 4, board16_mapper_regs, 32);
        block[36] = board16_tile_bank;
        block[37] = static_cast<uint8_t>(board16_wb3mcu_enabled);
        block[38] = static_cast<uint8_t>(board16_5797);
        block[39] = static_cast<uint8_t>(board16_variant);
    }
}

void board16_apply_board_block(const uint8_t* block) {
    if (road_board_kind || s24_board_kind || mp_board_kind) {
        m68k_set_status(block[0] == 251 ? block[1] : 0);
    } else if (board16_fixed_banks) {
        uint8_t variant = board16_16c ? 6 : (board16_5797 || board16_variant >= 4) ? 5 : 4;
        if (block[0] != 250 || block[1] != variant || block[37] != static_cast<uint8_t>(board16_wb3mcu_enabled))
            return;
        if (std::memcmp(block + 4, board16_mapper_regs, 32) != 0) {
            std::memcpy(board16_mapper_regs, block + 4, 32);
            board16_reset_board();
        }
        board16_tile_bank = block[36];
        if (block[2] != static_cast<uint8_t>(fd1094_state) || block[3] != fd1094_irq_mode) {
            fd1094_set_state(0x100 | block[2]);
            if (block[3]) fd1094_set_state(0x200);
        }
    }
}

int32_t board16_select_cpu(int32_t n) {
    int32_t previous = board16_current_cpu;
    if (n < 0 || n >= board16_cpu_count) return previous;  // no such CPU: nothing changes

    // The outgoing CPU: context, board block, common area, private banks.
    if (previous >= 0 && previous < board16_cpu_count) {
        CpuSlot& out = board16_cpu_slots[previous];
        std::memcpy(out.regs, m68k_ctx.r, sizeof out.regs);
        out.pc = m68k_ctx.pc;
        out.status = m68k_ctx.status_cell;
        out.int_mask = m68k_ctx.int_mask;
        out.other_sp = m68k_ctx.inactive_sp;
        board16_save_board_block(out.board_block);
        if (emu_common_area.buffer)
            std::memcpy(emu_common_area.buffer, common_area_host(), static_cast<size_t>(emu_common_area.size));
        for (int32_t k = 0; k < out.own_bank_count; k++) {
            m68k_bank_ptr[out.own_banks[k]] = out.displaced_ptrs[k];
            board16_mirror_bank(out.own_banks[k]);
        }
    }

    // The incoming CPU: code, private banks, common area, link RAM, context.
    CpuSlot& in = board16_cpu_slots[n];
    board16_current_cpu = n;
    m68k_code_base = in.code;
    if (!road_board_kind && !board16_fixed_banks && !board16_pre16_kind) {
        for (int32_t b = 0; b < in.code_banks && b < 256; b++) {
            m68k_bank_ptr[b] = in.code + static_cast<size_t>(b) * M68K_BANK_SIZE;
            board16_mirror_bank(static_cast<uint32_t>(b));
        }
    }
    for (int32_t k = 0; k < in.own_bank_count; k++) {
        in.displaced_ptrs[k] = m68k_bank_ptr[in.own_banks[k]];
        m68k_bank_ptr[in.own_banks[k]] = in.own_ptrs[k];
        board16_mirror_bank(in.own_banks[k]);
    }
    if (emu_common_area.buffer)
        std::memcpy(common_area_host(), emu_common_area.buffer, static_cast<size_t>(emu_common_area.size));
    if (board16_hangon_link && m68k_bank_ptr[0xC4] != m68k_unmapped_block &&
        m68k_bank_ptr[0x7F] != m68k_unmapped_block) {
        uint8_t* io = m68k_bank_ptr[0xC4];
        uint8_t* link = m68k_bank_ptr[0x7F] + 0xFC00;
        if (n != 0) std::memcpy(link, io, 1024);
        else std::memcpy(io, link, 1024);
    }
    // Sound-command method 4: CPU 0's communication area is copied into the sound
    // Z80's memory whenever CPU 0 is switched in.
    if (snd_z80_com_method == 4 && n == 0 && snd_z80_com_m68k_ptr && snd_z80_com_z80_ptr)
        std::memcpy(snd_z80_com_z80_ptr, snd_z80_com_m68k_ptr, snd_z80_com_length);
    std::memcpy(m68k_ctx.r, in.regs, sizeof in.regs);
    m68k_ctx.pc = in.pc;
    m68k_ctx.status_cell = in.status;
    m68k_ctx.int_mask = in.int_mask;
    m68k_ctx.inactive_sp = in.other_sp;
    board16_apply_board_block(in.board_block);
    build_family_map();
    return previous;
}

// Entries 256-65,535 of the handler tables go to the slow-path bus, and every bank
// pointer repeats in every block of 256.
void board16_reset_board() {
    for (uint32_t e = 256; e < 65536; e++) {
        m68k_read_byte_table[e] = m68k_slow_read_byte;
        m68k_read_word_table[e] = m68k_slow_read_word;
        m68k_read_long_table[e] = m68k_slow_read_long;
        m68k_write_byte_table[e] = m68k_slow_write_byte;
        m68k_write_word_table[e] = m68k_slow_write_word;
        m68k_write_long_table[e] = m68k_slow_write_long;
        m68k_bank_ptr[e] = m68k_bank_ptr[e & 0xFF];
    }
}

// The generic map of the running CPU: banks 0 .. code_banks - 1 that show the code
// image read it through the image handlers and fetch from it; a bank left with the
// image handlers beyond this CPU's code (another CPU's larger code) is denied, so no
// handler reads past this CPU's image; every other bank fetches from the guard
// block. With no CPU slot (a map built by hand) nothing changes.
void board16_code_bank_handlers(uint32_t bank, uint8_t* code) {
    m68k_read_byte_table[bank] = m68k_image_read_byte;
    m68k_read_word_table[bank] = m68k_image_read_word;
    m68k_read_long_table[bank] = m68k_image_read_long;
    m68k_write_byte_table[bank] = m68k_log_rom_write;
    m68k_write_word_table[bank] = m68k_log_rom_write;
    m68k_write_long_table[bank] = m68k_log_rom_write;
    m68k_fetch_base[bank] = code;
}

void board16_deny_bank_reads(uint32_t bank) {
    m68k_read_byte_table[bank] = m68k_log_denied_read;
    m68k_read_word_table[bank] = m68k_log_denied_read;
    m68k_read_long_table[bank] = m68k_log_denied_read;
}

void board16_build_memory_map() {
    if (board16_cpu_count == 0 || !m68k_code_base) return;
    const CpuSlot& cpu = board16_cpu_slots[board16_current_cpu];
    for (uint32_t b = 0; b < 256; b++) {
        bool code = static_cast<int32_t>(b) < cpu.code_banks &&
                    m68k_bank_ptr[b] == m68k_code_base + static_cast<size_t>(b) * M68K_BANK_SIZE;
        if (code) {
            board16_code_bank_handlers(b, m68k_code_base + static_cast<size_t>(b) * M68K_BANK_SIZE);
            continue;
        }
        if (m68k_read_word_table[b] == m68k_image_read_word) board16_deny_bank_reads(b);
        m68k_fetch_base[b] = m68k_fetch_guard;
    }
}


// Board reset, the current CPU's map and fetch bases; the road boards start with
// the interrupt mask at 7 and a clear status; a Mega-Play board resets its Z80s and FM
// at its next frame. The System 18 light-gun board's NVRAM is read into the work RAM
// at the first reset only (after the SRAM file, which it overrides): it stands for
// battery-backed memory, which a later reset of the board does not lose. With no CPU
// slot (a map built by hand) nothing changes. Not emulated: decrypted programs.
void board16_reset_hook() {
    if (board16_cpu_count == 0 || boardd_board_type == 32) return;  // type 32 keeps the map its load built
    if (!lghost_attached && s18_board_kind && s18_controls_kind == 1) {
        lghost_attached = 1;
        nvram_attach_lghost();
    }
    board16_reset_board();
    build_family_map();
    if (mp_board_kind) mp_board_reset();
    // Every 68000 board acknowledges an interrupt on its RTE, so a STOP after an
    // interrupt taken outside it waits for the next one.
    board16_rte_ack = 1;
    if (road_board_kind) {
        m68k_ctx.int_mask = 7;
        m68k_clear_status();
    }
}

uint32_t board16_work_ram_size() { return board16_16c ? 0x40000u : 0x10000u; }

void board16_snapshot_fixed_banks() {
    BankSnapshot.bank_ff = m68k_bank_ptr[0xFF];
    BankSnapshot.bank_10 = m68k_bank_ptr[0x10];
    BankSnapshot.bank_11 = m68k_bank_ptr[0x11];
    BankSnapshot.bank_14 = m68k_bank_ptr[0x14];
    BankSnapshot.bank_20 = m68k_bank_ptr[0x20];
    BankSnapshot.bank_c4 = m68k_bank_ptr[0xC4];
    board16_fixed_banks = 1;
    board16_rte_ack = 1;  // the bank-mapper boards acknowledge interrupts on RTE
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

int32_t board16_line_share(int32_t total, int32_t line, int32_t lines) {
    const int64_t t = total;
    return static_cast<int32_t>(t * (line + 1) / lines - t * line / lines);
}

// The family runners are in their families' files; the road, X- and Y-board runner
// runs every CPU (road.cpp), the System C2 runner its CPU and sound (systemc2.cpp).

// The slow-path bus of the generic board: the top address byte is ignored, so an
// access reaches the entry of its 24-bit address. Not emulated yet: board I/O.
uint32_t board16_bus_read(uint32_t address, int32_t size) {
    if (boardd_board_type == 32) return boardd_m68k_read(address, size);
    uint32_t a = address & 0xFFFFFF, e = a >> 16;
    M68kMemHandler h = size == 1 ? m68k_read_byte_table[e] : size == 2 ? m68k_read_word_table[e] : m68k_read_long_table[e];
    if (is_slow_bridge(h)) return 0xFFFFFFFFu;
    return h(a, e, 0, nullptr);
}
void board16_bus_write(uint32_t address, uint32_t value, int32_t size) {
    if (boardd_board_type == 32) {
        boardd_m68k_write(address, value, size);
        return;
    }
    uint32_t a = address & 0xFFFFFF, e = a >> 16;
    M68kMemHandler h = size == 1 ? m68k_write_byte_table[e] : size == 2 ? m68k_write_word_table[e] : m68k_write_long_table[e];
    if (!is_slow_bridge(h)) h(a, e, value, nullptr);
}
// The System 16A I/O bank 0xC4, one byte per call: every offset reads the bank's
// I/O image, where the input mapping writes the control panel, the players and the
// DIP switches each frame; the game's writes to the two output bytes (offsets
// 0x0001 and 0x3001) are kept there, and a write to any other offset (an input) is
// dropped. A bank with no memory of its own reads 0xFF and keeps nothing.
namespace {
uint8_t* board16a_io_image() {
    uint8_t* io = board16_bank_pointer(0xC4);
    return io && io != m68k_unmapped_block ? io : nullptr;
}
}  // namespace

uint8_t board16a_io_read(uint32_t address) {
    const uint8_t* io = board16a_io_image();
    return io ? io[address & 0xFFFF] : 0xFF;
}

void board16a_io_write(uint32_t address, uint8_t value) {
    const uint32_t offset = address & 0xFFFF;
    if (offset != 0x0001 && offset != 0x3001) return;
    if (uint8_t* io = board16a_io_image()) io[offset] = value;
}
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

// The System 16B sound-latch write: the code goes where the sound CPU reads it (the
// command latch of its ports and memory map). On a board with the streamed uPD7759,
// a board5358 variant above 2, board5797 or a board profile the command is marked
// pending for the sound slices to deliver; on every other board the sound CPU is
// interrupted at once, whatever its interrupt enable. Only the timed slices
// (streamed uPD7759, board profile 3) ever take a pending command: a listed board
// without them runs its sound CPU directly and would lose the command, so its sound
// CPU is interrupted at once too.
void board16_sound_latch_write(uint8_t code) {
    snd_command_latch = code;
    board16_sound_latch_writes++;
    if (!snd_z80_present) return;
    const bool listed = snd_upd7759_streamed || board16_variant > 2 || board16_5797 || board16_b12_profile;
    const bool timed = snd_upd7759_streamed || board16_b12_profile == 3;
    if (listed && timed) snd_z80_signal_command();
    else z80_int(0xFF);
}

int32_t board16_sound_latch_board() {
    return board16_fixed_banks && !c2_board_kind && !s24_board_kind && !mp_board_kind && !road_board_kind;
}

// One statistics line at exit: the System 18 / 8751 board's kinds and its sound
// connections, then, on a board with an 8751 (the i8751 line registers this report
// too), the 8751's counters. The script check and test modes run no board, so they
// report nothing.
void s18_report_profile() {
    if (gcs_check_mode) return;
    char mcu[MCU_REPORT_FIELDS] = "";
    if (i8751_present) mcu_report_fields(mcu, sizeof mcu);
    std::printf("S18 profile board=%d controls=%d i8751=%d sound_latch_writes=%lu sound_to_main_writes=%lu "
                "sound_to_main=%02x%s\n",
                static_cast<int>(s18_board_kind), static_cast<int>(s18_controls_kind), static_cast<int>(i8751_present),
                static_cast<unsigned long>(board16_sound_latch_writes),
                static_cast<unsigned long>(s18_sound_to_main_writes), static_cast<unsigned>(s18_sound_to_main), mcu);
}

// The System 18 sound CPU's byte for the main CPU. No map names the address at which
// the main CPU reads it, so it is kept here (and reported at exit), not mapped.
void s18_sound_to_main_write(uint8_t value) {
    s18_sound_to_main = value;
    s18_sound_to_main_writes++;
}
