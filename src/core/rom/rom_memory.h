// The 68000 address space a game script builds: code memory and CPU slots, RAM
// banks (private to one CPU or shared), banks mirrored onto memory already
// defined, the common area kept identical in every CPU, the per-frame byte copies
// (dup) and the extra save ranges. The directive handlers are in
// gcs_cmd_memory.cpp; the CPU switch that uses the slots is board16_select_cpu.
//
// Host-memory safety: every block the directives allocate holds whole 64 KB banks
// plus the interpreter's padding (filled with 0xFF) and is recorded here, so a
// bank pointer always has 64 KB (+ padding) behind it; `defmappedram`, `loaddata`,
// `saverom` and `commonarea` are held to the recorded extent of the memory they
// reach ("UNMAPPED_RANGE" or "ROM_BOUNDS" otherwise).
//
// Public calls: emu_cpu_slot_add, emu_cpu_slot_add_bank, emu_common_area_alloc,
// gcs_install_ram_handlers, emu_memory_register, emu_memory_span,
// emu_memory_init (tests).
//
// Not emulated: nothing of the directives is left out; `saverom` writes only a
// new file of a bare name into the RAM folder, never replaces or shadows a file of
// the program or a game and never follows a symbolic link of a folder the script
// gave (a script must not choose where files are written, see directive_util.h);
// a failed write is reported with the file and the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>

struct CommonArea {
    uint8_t* buffer;   // null when no common area exists
    uint32_t address;  // 68000 address of the area
    int32_t size;      // bytes
};
extern CommonArea emu_common_area;

struct DupEntry {
    uint32_t source;       // 68000 address
    uint32_t destination;  // 68000 address
    int32_t value;         // written back to source after the copy; -1 none
};
constexpr int EMU_DUP_LIMIT = 100;
extern DupEntry emu_dup_table[EMU_DUP_LIMIT];
extern int32_t emu_dup_count;  // used 32-bit words, three per entry

struct SaveExtraRange {
    uint32_t address;  // 68000 address
    int32_t size;      // bytes
};
constexpr int EMU_SAVE_EXTRA_LIMIT = 10;
extern SaveExtraRange emu_save_extra[EMU_SAVE_EXTRA_LIMIT];
extern int32_t emu_save_extra_count;

// Fills the next CPU slot; its index, or -1 with 16 slots in use.
int32_t emu_cpu_slot_add(uint8_t* code, int32_t code_banks);
// Dedicates bank to CPU cpu (its current bank pointer becomes the CPU's); 0, or
// -1 with 15 private banks in use.
int32_t emu_cpu_slot_add_bank(int32_t cpu, int32_t bank);
// Allocates the common-area buffer (0xFF); ends the program with -1 on failure.
void emu_common_area_alloc(uint32_t address, int32_t size);
// The plain bank handlers on bank (mod 256) in the six tables.
void gcs_install_ram_handlers(int32_t bank);

// Records a block that bank pointers may point into (size without the padding).
void emu_memory_register(const uint8_t* base, size_t size);
// Bytes from p to the end of the recorded block holding it; 0 when p is in none.
size_t emu_memory_span(const uint8_t* p);
// Bytes of the blocks the directives allocated (spare defram blocks included). A
// defram that replaces what banks showed leaves the replaced block spare once
// nothing shows it, and the next defram reuses a spare block, so mapping the same
// banks again and again does not grow the memory.
size_t emu_memory_owned_bytes();

// Back to the start state (tests): releases the blocks the directives allocated and
// the common area, forgets the records, the dup table and the extra ranges. In a
// run the memory of a game lives until the process ends and this is never called;
// a caller that calls it resets the 68000 memory map as well.
void emu_memory_init();
