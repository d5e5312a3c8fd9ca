// System 24: set-up with its second CPU, frame runner, inputs, NVRAM and sound mix.
#include "boards68k/board16.h"

#include <cstdio>

#include "core/rom/rom_memory.h"
#include "core/hash.h"
#include "core/state/nvram.h"

// System 24: the kind, the sub CPU's slot beside the main CPU's, and the NVRAM
// loaded before its saver is registered.
void s24_init_board(int32_t kind) {
    s24_board_kind = kind;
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

// Not emulated yet: the runner does nothing.
void s24_run_frame(int32_t) {}

void s24_map_input() {}

// Written only when the game changed it since it was loaded.
void s24_save_nvram() {
    if (!s24_board_kind || fnv1a(FNV1A_BASIS, s24_nvram, sizeof s24_nvram) == s24_nvram_hash) return;
    char name[16];
    std::snprintf(name, sizeof name, "S24%02u.NVR", static_cast<unsigned>(s24_board_kind) & 0xFF);
    nvram_save_block(name, s24_nvram, sizeof s24_nvram);
    s24_nvram_hash = fnv1a(FNV1A_BASIS, s24_nvram, sizeof s24_nvram);
}

void c2_mix_samples(int8_t*, int8_t*, int32_t, int32_t) {}
