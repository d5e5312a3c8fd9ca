// System 24: the set-up with its second CPU, the frame runner of both CPUs, the input
// builder, the NVRAM and the board's sample mix.
//
// Set-up (s24_init_board): records the kind, fixes the bank layout (the common board
// banks the script mapped before the board line, BankSnapshot), acknowledges interrupts
// on RTE (board16_rte_ack), adds the sub CPU's slot beside the main CPU's and loads
// "S24%02u.NVR" into s24_nvram before registering its exit saver. The sub CPU shares
// the main CPU's code memory: both start at the same reset vectors, and a program
// tells the two apart by what it finds in memory they share.
// Frame (s24_run_frame): each CPU in turn, main CPU first, runs the frame's budget of
// instructions and then gets interrupt level 4; the sub CPU stays selected at the end.
// Inputs: the panel, player and DIP-switch bytes are the input poll's ports, written
// into the script's I/O bank (define io, iogen, iopl1 ...), where the game reads them;
// s24_map_input adds nothing to them.
// Sound: the YM2151 is rendered by the stream callback into its two outputs; the board
// mixes no samples of its own into them (c2_mix_samples).
//
// Not emulated: the 68000 address at which the game reaches s24_nvram (it is kept,
// loaded and saved, but no bank shows it); the 68000 address of the YM2151 (no program
// can write it, so it renders silence); the mahjong key matrix (kinds 13 and up) and
// the analog controls of kinds 5 to 8; a sample output of the board itself; the sub
// CPU's own reset and halt control; the disk and ROM images (s24_disk_image, s24_rom)
// are loaded and hashed but no bank maps them; video.
#include "boards68k/board16.h"

#include <cstdio>

#include "core/hash.h"
#include "core/rom/rom_memory.h"
#include "core/state/nvram.h"
#include "cpu68k/m68k.h"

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

// The board has no sample output of its own to add: the two YM2151 buffers pass as the
// chip rendered them.
void c2_mix_samples(int8_t*, int8_t*, int32_t, int32_t) {}
