// The road boards (Hang-On, Out Run), X-board and Y-board: set-up, memory maps, buses,
// inputs, defaults and the sound CPU's side of the board.
#include "boards68k/board16.h"

#include <cstddef>

#include "core/hash.h"
#include "core/state/nvram.h"
#include "sound/road_sound.h"
#include "sound/sound_seam.h"

// The road/X/Y set-up: the kind, then the battery-backed RAM of the boards that
// have it (loaded, then its saver registered).
void road_select_board(int32_t kind) {
    road_board_kind = kind;
    nvram_attach_road();
}

// Not emulated yet: the road, X- and Y-board maps; they use the generic one.
void road_build_memory_map() { board16_build_memory_map(); }
void yboard_build_memory_map() { board16_build_memory_map(); }
void xboard_build_memory_map() { board16_build_memory_map(); }
void road_outrun_build_memory_map() { board16_build_memory_map(); }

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
    for (int cpu = 0; cpu < 3 && cpu < BOARD16_MAX_CPUS; cpu++) {
        const CpuSlot& slot = board16_cpu_slots[cpu];
        if (slot.code && slot.code_banks > 0)
            hash = fnv1a(hash, slot.code, static_cast<size_t>(slot.code_banks) * 0x10000);
    }
    if (road_rom && road_rom_size) hash = fnv1a(hash, road_rom, road_rom_size);
    return hash;
}

uint8_t road_read_sound_command() { return 0; }
int32_t road_sound_mailbox_flag() { return 0; }
uint8_t road_sound_z80_read(uint16_t) { return 0; }
void road_sound_z80_write(uint16_t, uint8_t) {}

void road_run_frame(int32_t) {
    if (!snd_z80_present) return;
    constexpr int32_t cycles = 4000000 / 60, slices = 4;
    for (int32_t s = 0; s < slices; s++) snd_road_z80_run(cycles / slices);
}
