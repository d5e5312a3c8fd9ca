// System 24: set-up, frame runner, inputs, NVRAM and sample mix (see system24.h).
#include "boards68k/system24.h"

#include <cstdio>
#include <cstring>

#include "boards68k/board16.h"
#include "core/hash.h"
#include "core/rom/rom_memory.h"
#include "core/state/nvram.h"
#include "cpu68k/m68k.h"

uint8_t s24_nvram[0x10000];
uint32_t s24_nvram_hash = 0;

void s24_board_init() {
    std::memset(s24_nvram, 0, sizeof s24_nvram);
    s24_nvram_hash = 0;
}

void s24_init_board(int32_t kind) {
    s24_board_kind = kind;
    board16_snapshot_fixed_banks();
    board16_rte_ack = 1;
    s24_add_sub_cpu();
    char name[16];
    std::snprintf(name, sizeof name, "S24%02u.NVR", static_cast<unsigned>(kind) & 0xFF);
    nvram_attach(name, s24_nvram, sizeof s24_nvram, s24_save_nvram);
    s24_nvram_hash = fnv1a(FNV1A_BASIS, s24_nvram, sizeof s24_nvram);
}

void s24_add_sub_cpu() {
    if (!s24_board_kind || board16_cpu_count != 1) return;
    const CpuSlot& main_cpu = board16_cpu_slots[0];
    emu_cpu_slot_add(main_cpu.code, main_cpu.code_banks);
}

// Main CPU, then sub CPU: a slice of the frame's budget, then the frame's interrupt.
void s24_run_frame(int32_t budget) {
    for (int32_t i = 0; i < board16_cpu_count; i++) {
        board16_select_cpu(i);
        m68k_execute(budget);
        m68k_interrupt(4);
    }
}

// The System 24 inputs are the input poll's ports in the I/O bank; the mahjong keys and
// the analog controls have no layout here, so nothing is added.
void s24_map_input() {}

// Written only when the game changed it since it was loaded.
void s24_save_nvram() {
    if (!s24_board_kind || fnv1a(FNV1A_BASIS, s24_nvram, sizeof s24_nvram) == s24_nvram_hash) return;
    char name[16];
    std::snprintf(name, sizeof name, "S24%02u.NVR", static_cast<unsigned>(s24_board_kind) & 0xFF);
    nvram_save_block(name, s24_nvram, sizeof s24_nvram);
    s24_nvram_hash = fnv1a(FNV1A_BASIS, s24_nvram, sizeof s24_nvram);
}

// System 24's mix (c2_mix_samples is the name the stream callback calls it by): the
// board has no sample output of its own to add, so the two YM2151 buffers pass as the
// chip rendered them.
void c2_mix_samples(int8_t*, int8_t*, int32_t, int32_t) {}
