// The road boards (Hang-On, Out Run), X-board and Y-board: set-up, frame runner,
// memory maps, buses, the sound command, inputs, defaults and the sound CPU's side of
// the board. See road.h for what is and is not emulated.
#include "boards68k/road.h"

#include <cstddef>
#include <cstring>

#include "boards68k/board16.h"
#include "core/gcs/gcs_cmd_define.h"
#include "core/rom/rom_memory.h"
#include "core/hash.h"
#include "core/state/nvram.h"
#include "cpu68k/m68k.h"
#include "sound/road_sound.h"
#include "sound/snd_commands.h"
#include "sound/snd_setup.h"
#include "sound/sound_seam.h"

uint8_t road_sound_pending = 0;
uint8_t road_sound_ack = 0;
uint8_t road_sound_shared_ram[0x800];

namespace {

// The 68000 address of the sound-command write being handed on (traced with the code
// the latch takes); 0 for a code that no write sent (a loaded state's music).
uint32_t command_address = 0;

// What a bank is to the road family maps, learnt from the script's handlers the first
// time a map is built for the board: its input bank and its sound-command banks.
enum : uint8_t { ROLE_INPUT = 1, ROLE_SOUND = 2 };
uint8_t bank_role[256];
bool roles_known = false;

void learn_roles() {
    if (roles_known) return;
    for (uint32_t b = 0; b < 256; b++) {
        uint8_t role = 0;
        if (gcs_def_io_defined && b == gcs_def_io) role |= ROLE_INPUT;
        if (m68k_write_byte_table[b] == m68k_write_byte_soundcmd) role |= ROLE_SOUND;
        bank_role[b] = role;
    }
    roles_known = true;
}

bool owns_bank(const CpuSlot& cpu, uint32_t bank) {
    for (int32_t k = 0; k < cpu.own_bank_count && k < 16; k++)
        if (cpu.own_banks[k] == bank) return true;
    return false;
}

struct Bridges {
    M68kMemHandler read_byte, read_word, read_long, write_byte, write_word, write_long;
};

// The map of the running CPU. Its code banks show its own code (the CPU switch leaves
// them to this map on the road boards) through the image handlers and fetch from it;
// a bank that still has the image handlers of another CPU's larger code is denied
// (plain RAM when it is this CPU's own bank), so nothing reads past this CPU's image;
// the board's input and sound-command banks get the family's bus bridges; every bank
// but the code fetches from the guard block. With no CPU slot nothing changes.
void build_road_map(const Bridges& bus) {
    if (board16_cpu_count == 0 || !m68k_code_base) return;
    const CpuSlot& cpu = board16_cpu_slots[board16_current_cpu];
    learn_roles();
    for (uint32_t b = 0; b < 256; b++) {
        if (static_cast<int32_t>(b) < cpu.code_banks) {
            uint8_t* code = cpu.code + static_cast<size_t>(b) * M68K_BANK_SIZE;
            m68k_bank_ptr[b] = code;
            board16_mirror_bank(b);
            board16_code_bank_handlers(b, code);
            continue;
        }
        m68k_fetch_base[b] = m68k_fetch_guard;
        if (m68k_read_word_table[b] == m68k_image_read_word) {
            if (owns_bank(cpu, b)) {
                gcs_install_ram_handlers(static_cast<int32_t>(b));
            } else {
                board16_deny_bank_reads(b);
            }
        }
        if (bank_role[b]) {
            m68k_read_byte_table[b] = bus.read_byte;
            m68k_read_word_table[b] = bus.read_word;
            m68k_read_long_table[b] = bus.read_long;
            m68k_write_byte_table[b] = bus.write_byte;
            m68k_write_word_table[b] = bus.write_word;
            m68k_write_long_table[b] = bus.write_long;
        }
    }
}

// ---- the board bus, shared by the four families ----------------------------------------

uint32_t bank_of(uint32_t address) { return (address >> 16) & 0xFF; }

// Memory of a bank that a write may change: never the shared block unmapped banks read.
bool writable(uint32_t address) { return m68k_bank_ptr[bank_of(address)] != m68k_unmapped_block; }

uint32_t bus_read(uint32_t address, int32_t size) {
    const uint32_t b = bank_of(address);
    if (size == 1) return m68k_bank_read_byte(address, b, 0, nullptr) & 0xFF;
    if (size == 2) return m68k_bank_read_word(address, b, 0, nullptr) & 0xFFFF;
    return m68k_bank_read_long(address, b, 0, nullptr);
}

void bus_write(uint32_t address, uint32_t value, int32_t size) {
    const uint32_t b = bank_of(address);
    const uint8_t role = bank_role[b];
    if (size == 1 && (role & ROLE_SOUND)) {
        if (!snd_audio_active) return;  // while audio is off every write to the bank is dropped
        if ((address & 0xFFFF) == 7) {
            road_sound_command_write(address, static_cast<uint8_t>(value));
            return;
        }
    }
    if (size == 4 && (role & ROLE_INPUT)) return;  // the input bank drops long writes
    if (!writable(address)) return;
    if (size == 1) m68k_bank_write_byte(address, b, value, nullptr);
    else if (size == 2) m68k_bank_write_word(address, b, value, nullptr);
    else m68k_bank_write_long(address, b, value, nullptr);
}

}  // namespace

void road_board_init() {
    road_sound_pending = road_sound_ack = 0;
    command_address = 0;
    std::memset(road_sound_shared_ram, 0, sizeof road_sound_shared_ram);
    std::memset(bank_role, 0, sizeof bank_role);
    roles_known = false;
}

// The road/X/Y set-up: the kind, RTE acknowledging the interrupt, the bank roles to be
// learnt again from this script, then the battery-backed RAM of the boards that have it
// (loaded, then its saver registered).
void road_select_board(int32_t kind) {
    road_board_kind = kind;
    board16_rte_ack = 1;
    road_board_init();
    nvram_attach_road();
}

void road_build_memory_map() {
    build_road_map({m68k_hangboard_io_read_byte, m68k_hangboard_io_read_word, m68k_hangboard_io_read_long,
                    m68k_hangboard_io_write_byte, m68k_hangboard_io_write_word, m68k_hangboard_io_write_long});
}
void road_outrun_build_memory_map() {
    build_road_map({m68k_outboard_io_read_byte, m68k_outboard_io_read_word, m68k_outboard_io_read_long,
                    m68k_outboard_io_write_byte, m68k_outboard_io_write_word, m68k_outboard_io_write_long});
}
void xboard_build_memory_map() {
    build_road_map({m68k_xboard_io_read_byte, m68k_xboard_io_read_word, m68k_xboard_io_read_long,
                    m68k_xboard_io_write_byte, m68k_xboard_io_write_word, m68k_xboard_io_write_long});
}
void yboard_build_memory_map() {
    build_road_map({m68k_yboard_io_read_byte, m68k_yboard_io_read_word, m68k_yboard_io_read_long,
                    m68k_yboard_io_write_byte, m68k_yboard_io_write_word, m68k_yboard_io_write_long});
}

// The four buses serve the same board I/O: no device of one family alone has a
// 68000 address to serve. Each family's six calls are the shared bus at their size.
#define ROAD_FAMILY_BUS(family)                                                          \
    uint32_t family##_read_byte(uint32_t a) { return bus_read(a, 1); }                   \
    uint32_t family##_read_word(uint32_t a) { return bus_read(a, 2); }                   \
    uint32_t family##_read_long(uint32_t a) { return bus_read(a, 4); }                   \
    void family##_write_byte(uint32_t a, uint32_t v) { bus_write(a, v, 1); }             \
    void family##_write_word(uint32_t a, uint32_t v) { bus_write(a, v, 2); }             \
    void family##_write_long(uint32_t a, uint32_t v) { bus_write(a, v, 4); }
ROAD_FAMILY_BUS(road_hangon)
ROAD_FAMILY_BUS(road_outrun)
ROAD_FAMILY_BUS(xboard)
ROAD_FAMILY_BUS(yboard)
#undef ROAD_FAMILY_BUS

// ---- the sound command ------------------------------------------------------------------

void road_sound_command_write(uint32_t address, uint8_t value) {
    command_address = address & 0xFFFFFF;
    snd_write_command(value);
    command_address = 0;
}

void road_sound_latch_write(uint8_t code) {
    snd_command_latch = code;
    road_sound_pending = 1;
    road_sound_ack = 0;
    snd_hang_trace_event('S', command_address, code);
    // Kind 17's sound CPU runs only in the frame's slices (it books no cycles run ahead).
    if (snd_z80_present && road_board_kind != 17) snd_road_z80_run_ahead();
}

uint8_t road_read_sound_command() {
    road_sound_ack = 1;
    road_sound_pending = 0;
    return snd_command_latch;
}

// Kind 17: the main CPU reaches the shared RAM at no address given, so it never writes
// it and the mailbox flag stays 0.
int32_t road_sound_mailbox_flag() { return 0; }

uint8_t road_sound_z80_read(uint16_t address) {
    if (address >= 0xA000 && address < 0xA800) return road_sound_shared_ram[address - 0xA000];
    return 0xFF;  // ports 0xC000/0xC001 and the rest: nothing described answers
}

void road_sound_z80_write(uint16_t address, uint8_t value) {
    if (address >= 0xA000 && address < 0xA800) road_sound_shared_ram[address - 0xA000] = value;
}

// ---- the frame --------------------------------------------------------------------------

// Every 68000 of the board runs the frame's budget and then gets interrupt level 4;
// the sound CPU then runs its 4 MHz share of the frame in four slices (kind 17's
// runner leaves the PCM chip to this loop).
void road_run_frame(int32_t budget) {
    for (int32_t i = 0; i < board16_cpu_count; i++) {
        board16_select_cpu(i);
        m68k_execute(budget);
        m68k_interrupt(4);
    }
    if (!snd_z80_present) return;
    constexpr int32_t cycles = 4000000 / 60, slices = 4;
    for (int32_t s = 0; s < slices; s++) {
        snd_road_z80_run(cycles / slices);
        if (road_board_kind == 17) segapcm_advance(cycles / slices);
    }
}

// ---- inputs and defaults ----------------------------------------------------------------

// The player, panel and DIP-switch bytes reach the game through the input bank the
// input mapping writes; nothing gives the wheel, pedal, joystick or gun values or
// where the game reads them, so nothing is built here.
void road_map_input(uint8_t, uint8_t) {}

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

// FNV-1a over the code images of the road board's three CPUs (code banks x 64 KB
// each, skipped when a CPU has none) and then over its road data.
uint32_t road_hash_rom_data(uint32_t hash) {
    for (int cpu = 0; cpu < 3 && cpu < board16_cpu_count; cpu++) {
        const CpuSlot& slot = board16_cpu_slots[cpu];
        if (slot.code && slot.code_banks > 0)
            hash = fnv1a(hash, slot.code, static_cast<size_t>(slot.code_banks) * 0x10000);
    }
    if (road_rom && road_rom_size) hash = fnv1a(hash, road_rom, road_rom_size);
    return hash;
}
