// CPU memory directives: game, romsize, defram, mapram, dup, patchcode, saverom,
// loaddata, specialfunc, commonarea, saveextra, defmappedram; and the CPU-slot,
// common-area and memory-record services they use (core/rom_memory.h).
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "boards68k/board16.h"
#include "boards68k/system24.h"
#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "core/gcs/gcs_cmd.h"
#include "core/rom/rom.h"
#include "core/rom/rom_memory.h"
#include "cpu68k/m68k.h"
#include "core/config/settings.h"
#include "core/gcs/directive_util.h"
#include "platform/files.h"
#include "platform/host/host_path.h"

CommonArea emu_common_area = {nullptr, 0, 0};
DupEntry emu_dup_table[EMU_DUP_LIMIT];
int32_t emu_dup_count = 0;
SaveExtraRange emu_save_extra[EMU_SAVE_EXTRA_LIMIT];
int32_t emu_save_extra_count = 0;

namespace {

// The blocks the directives allocated (and any other module recorded): bank
// pointers into them are checked against their extent.
struct MemoryBlock {
    const uint8_t* base;
    size_t size;  // without the padding
    bool owned;   // allocated by a directive here (released by emu_memory_init)
    bool spare;   // defram RAM that nothing shows any more: the next defram reuses it
};
constexpr int MAX_BLOCKS = 1024;
MemoryBlock memory_blocks[MAX_BLOCKS];
int memory_block_count = 0;

uint32_t param(int k) { return gcs_parse_number(gcs_params.text[k]); }

// The folder's real path (no link in it) with a final "/"; the folder as written
// when it cannot be resolved (the writer then reports why).
static std::string real_folder(const char* folder) {
    char resolved[PATH_MAX];
    if (!realpath(host_path_lookup(folder).c_str(), resolved)) return folder;
    return std::string(resolved) + "/";
}
bool has_param(int k) { return gcs_params.text[k][0] != 0; }

// Whole 64 KB banks, zero-filled, followed by the interpreter's 0xFF padding.
uint8_t* alloc_banks(uint32_t banks) {
    int64_t bytes = static_cast<int64_t>(banks) * M68K_BANK_SIZE;
    uint8_t* block = static_cast<uint8_t*>(gcs_alloc(bytes + M68K_BANK_PADDING));
    std::memset(block + bytes, 0xFF, M68K_BANK_PADDING);
    emu_memory_register(block, static_cast<size_t>(bytes));
    if (memory_block_count > 0 && memory_blocks[memory_block_count - 1].base == block)
        memory_blocks[memory_block_count - 1].owned = true;
    return block;
}

// True when no bank, CPU slot, load window or fixed-bank snapshot shows memory of
// the block any more.
bool block_unused(const MemoryBlock& b) {
    auto inside = [&b](const uint8_t* p) { return p && p >= b.base && p < b.base + b.size + M68K_BANK_PADDING; };
    for (uint32_t bank = 0; bank < 256; bank++)
        if (inside(m68k_bank_ptr[bank])) return false;
    for (int32_t i = 0; i < board16_cpu_count; i++) {
        const CpuSlot& c = board16_cpu_slots[i];
        if (inside(c.code)) return false;
        for (int32_t k = 0; k < c.own_bank_count && k < 16; k++)
            if (inside(c.own_ptrs[k]) || inside(c.displaced_ptrs[k])) return false;
    }
    const BankSnapshotRecord& f = BankSnapshot;
    for (const uint8_t* p : {m68k_code_base, rom_load_window.write_ptr, static_cast<uint8_t*>(f.bank_ff),
                             f.bank_10, f.bank_11, f.bank_14, f.bank_20, f.bank_c4})
        if (inside(p)) return false;
    return true;
}

// RAM for defram: a spare block of at least the size is reused (the smallest that
// fits), else a new one is allocated. A block is never freed while the script
// loads: a host pointer a directive took into it stays valid.
uint8_t* ram_banks(uint32_t banks) {
    size_t bytes = static_cast<size_t>(banks) * M68K_BANK_SIZE;
    int best = -1;
    for (int i = 0; i < memory_block_count; i++) {
        const MemoryBlock& b = memory_blocks[i];
        if (b.spare && b.size >= bytes && (best < 0 || b.size < memory_blocks[best].size)) best = i;
    }
    if (best < 0) return alloc_banks(banks);
    MemoryBlock& b = memory_blocks[best];
    b.spare = false;
    uint8_t* block = const_cast<uint8_t*>(b.base);
    std::memset(block, 0, bytes);
    std::memset(block + bytes, 0xFF, M68K_BANK_PADDING);
    return block;
}

// After a defram replaced what banks showed: the replaced blocks that nothing shows
// any more become spare.
void retire_replaced(uint8_t* const* replaced, uint32_t count) {
    for (uint32_t k = 0; k < count; k++) {
        for (int i = 0; i < memory_block_count; i++) {
            MemoryBlock& b = memory_blocks[i];
            if (!b.owned || b.spare || replaced[k] < b.base || replaced[k] >= b.base + b.size) continue;
            if (block_unused(b)) b.spare = true;
            break;
        }
    }
}

// Bytes of host memory from offset on behind the bank's pointer: the recorded
// extent when the pointer lies in a recorded block, else the 64 KB every bank
// pointer is guaranteed to have; 0 for the shared unmapped block.
size_t bank_span(uint32_t bank, uint32_t offset) {
    uint8_t* p = m68k_bank_ptr[bank];
    if (p == m68k_unmapped_block) return 0;
    size_t s = emu_memory_span(p + offset);
    if (s) return s;
    return offset < M68K_BANK_SIZE ? M68K_BANK_SIZE - offset : 0;
}

// Points bank at p with the plain bank handlers; with a CPU, the bank becomes
// that CPU's, and the pointer it replaced is what the other CPUs see there.
void map_bank(uint32_t bank, uint8_t* p, int32_t cpu) {
    uint8_t* before = m68k_bank_ptr[bank];
    m68k_bank_ptr[bank] = p;
    gcs_install_ram_handlers(static_cast<int32_t>(bank));
    if (cpu < 0 || cpu >= board16_cpu_count) return;
    CpuSlot& slot = board16_cpu_slots[cpu];
    int32_t k = slot.own_bank_count;
    if (emu_cpu_slot_add_bank(cpu, static_cast<int32_t>(bank)) == 0) slot.displaced_ptrs[k] = before;
}

}  // namespace

void emu_memory_register(const uint8_t* base, size_t size) {
    if (memory_block_count < MAX_BLOCKS) memory_blocks[memory_block_count++] = MemoryBlock{base, size, false, false};
}

size_t emu_memory_span(const uint8_t* p) {
    for (int i = 0; i < memory_block_count; i++) {
        const MemoryBlock& b = memory_blocks[i];
        if (p >= b.base && p < b.base + b.size) return static_cast<size_t>(b.base + b.size - p);
    }
    return 0;
}

size_t emu_memory_owned_bytes() {
    size_t total = 0;
    for (int i = 0; i < memory_block_count; i++)
        if (memory_blocks[i].owned) total += memory_blocks[i].size;
    return total;
}

void emu_memory_init() {
    for (int i = 0; i < memory_block_count; i++)
        if (memory_blocks[i].owned) std::free(const_cast<uint8_t*>(memory_blocks[i].base));
    memory_block_count = 0;
    std::free(emu_common_area.buffer);
    emu_common_area = CommonArea{nullptr, 0, 0};
    std::memset(emu_dup_table, 0, sizeof emu_dup_table);
    emu_dup_count = 0;
    std::memset(emu_save_extra, 0, sizeof emu_save_extra);
    emu_save_extra_count = 0;
}

int32_t emu_cpu_slot_add(uint8_t* code, int32_t code_banks) {
    if (board16_cpu_count >= BOARD16_MAX_CPUS) return -1;
    CpuSlot& slot = board16_cpu_slots[board16_cpu_count];
    std::memset(&slot, 0, sizeof slot);
    slot.code = code;
    slot.code_banks = code_banks;
    slot.own_bank_count = 0;
    return board16_cpu_count++;
}

int32_t emu_cpu_slot_add_bank(int32_t cpu, int32_t bank) {
    if (cpu < 0 || cpu >= BOARD16_MAX_CPUS) return -1;
    CpuSlot& slot = board16_cpu_slots[cpu];
    if (slot.own_bank_count >= 15) return -1;
    int32_t k = slot.own_bank_count++;
    slot.own_banks[k] = static_cast<uint8_t>(bank);
    slot.own_ptrs[k] = m68k_bank_ptr[bank & 0xFF];
    slot.displaced_ptrs[k] = m68k_bank_ptr[bank & 0xFF];
    return 0;
}

void emu_common_area_alloc(uint32_t address, int32_t size) {
    uint8_t* buffer = size > 0 ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size))) : nullptr;
    if (!buffer) emu_exit(-1);
    std::memset(buffer, 0xFF, static_cast<size_t>(size));
    emu_common_area = CommonArea{buffer, address, size};
}

void gcs_install_ram_handlers(int32_t bank) {
    uint32_t b = static_cast<uint32_t>(bank) & 0xFF;
    m68k_read_byte_table[b] = m68k_bank_read_byte;
    m68k_read_word_table[b] = m68k_bank_read_word;
    m68k_read_long_table[b] = m68k_bank_read_long;
    m68k_write_byte_table[b] = m68k_bank_write_byte;
    m68k_write_word_table[b] = m68k_bank_write_word;
    m68k_write_long_table[b] = m68k_bank_write_long;
}

// The game's name is taken by the title reader; the directive keeps nothing.
void gcs_cmd_game() {
    char name[GCS_PARAM_SIZE];
    std::snprintf(name, sizeof name, "%s", gcs_params.text[0]);
    for (char* p = name; *p; p++)
        if (*p == '_') *p = ' ';
}

void gcs_cmd_romsize() {
    uint32_t banks = param(0);
    if (banks < 1) gcs_fail("ALLOCATION_SIZE");
    if (banks > 256) gcs_fail("SIZE_RANGE");
    uint8_t* block = alloc_banks(banks);
    m68k_code_base = block;
    for (uint32_t i = 0; i < banks; i++) {
        m68k_bank_ptr[i] = block + static_cast<size_t>(i) * M68K_BANK_SIZE;
        m68k_read_byte_table[i] = m68k_image_read_byte;
        m68k_read_word_table[i] = m68k_image_read_word;
        m68k_read_long_table[i] = m68k_image_read_long;
        m68k_write_byte_table[i] = m68k_log_rom_write;
        m68k_write_word_table[i] = m68k_log_rom_write;
        m68k_write_long_table[i] = m68k_log_rom_write;
    }
    rom_load_window = RomLoadWindow{block, banks * M68K_BANK_SIZE, 0};
    emu_cpu_slot_add(block, static_cast<int32_t>(banks));
    s24_add_sub_cpu();  // a board24 line before the main CPU's romsize
}

void gcs_cmd_defram() {
    uint32_t bank = param(0) & 0xFF;
    uint32_t kb = param(1);
    int32_t cpu = has_param(2) ? static_cast<int32_t>(param(2)) : -1;
    if (kb < 1) gcs_fail("ALLOCATION_SIZE");
    uint32_t banks = (kb + 63) / 64;
    if (kb > 16384 || bank + banks > 256) gcs_fail("BANK_RANGE");
    uint8_t* replaced[256];
    for (uint32_t k = 0; k < banks; k++) replaced[k] = m68k_bank_ptr[bank + k];
    uint8_t* block = ram_banks(banks);
    for (uint32_t k = 0; k < banks; k++) map_bank(bank + k, block + static_cast<size_t>(k) * M68K_BANK_SIZE, cpu);
    retire_replaced(replaced, banks);
}

void gcs_cmd_defmappedram() {
    uint32_t bank = param(0) & 0xFF;
    uint32_t kb = param(1);
    uint32_t source = param(2) & 0xFFFFFF;
    int32_t cpu = has_param(3) ? static_cast<int32_t>(param(3)) : -1;
    uint32_t banks = (kb + 63) / 64;
    if (kb > 16384 || bank + banks > 256) gcs_fail("BANK_RANGE");
    // Every exposed bank shows 64 KB from its pointer: the source memory must hold
    // all of it, or the 68000 could reach past the source's allocation.
    uint8_t* pointers[256];
    for (uint32_t k = 0; k < banks; k++) {
        uint32_t off = source + k * M68K_BANK_SIZE;
        uint32_t src_bank = (off >> 16) & 0xFF;
        if (off > 0xFFFFFF || off == 0 || bank_span(src_bank, off & 0xFFFF) < M68K_BANK_SIZE)
            gcs_fail("UNMAPPED_RANGE");
        pointers[k] = m68k_bank_ptr[src_bank] + (off & 0xFFFF);
    }
    for (uint32_t k = 0; k < banks; k++) map_bank(bank + k, pointers[k], cpu);
}

void gcs_cmd_mapram() {
    uint32_t a = param(0) & 0xFF;
    uint32_t b = param(1) & 0xFF;
    if (m68k_bank_ptr[a] != m68k_bank_ptr[b]) {
        if (bank_span(a, 0) < M68K_BANK_SIZE || bank_span(b, 0) < M68K_BANK_SIZE) gcs_fail("UNMAPPED_RANGE");
        std::memmove(m68k_bank_ptr[a], m68k_bank_ptr[b], M68K_BANK_SIZE);
    }
    m68k_bank_ptr[a] = m68k_bank_ptr[b];
}

void gcs_cmd_specialfunc() {
    uint32_t row = param(0);
    uint32_t bank = (param(1) >> 16) & 0xFF;
    if (row > 2) gcs_fail("FUNCTION_INDEX");
    const M68kMemHandler* h = m68k_special_handler_rows[row];
    m68k_read_byte_table[bank] = h[0];
    m68k_read_word_table[bank] = h[1];
    m68k_read_long_table[bank] = h[2];
    m68k_write_byte_table[bank] = h[3];
    m68k_write_word_table[bank] = h[4];
    m68k_write_long_table[bank] = h[5];
}

void gcs_cmd_commonarea() {
    uint32_t address = param(0) & 0xFFFFFF;
    uint32_t size = param(1);
    // The area is copied at every CPU switch from and to whatever the bank shows
    // then, so it must lie within one bank.
    if (size < 1 || (address & 0xFFFF) + size > M68K_BANK_SIZE || bank_span(address >> 16, address & 0xFFFF) < size)
        gcs_fail("UNMAPPED_RANGE");
    emu_common_area_alloc(address, static_cast<int32_t>(size));
}

void gcs_cmd_patchcode() {
    uint32_t address = param(0);
    uint32_t value = param(1);
    uint32_t code_size = board16_cpu_count > 0
                             ? static_cast<uint32_t>(board16_cpu_slots[board16_cpu_count - 1].code_banks) *
                                   M68K_BANK_SIZE
                             : 0;
    if (!m68k_code_base || address >= code_size) gcs_fail("ROM_BOUNDS");
    m68k_code_base[address ^ 1] = static_cast<uint8_t>(value);
}

void gcs_cmd_loaddata() {
    uint32_t address = param(0);
    uint32_t stride = param(1) & 0xFF;
    uint8_t* data = nullptr;
    uint32_t length = 0;
    rom_load_named(gcs_params.text[2], &data, &length);
    uint32_t bank = (address >> 16) & 0xFF;
    uint32_t offset = address & 0xFFFF;
    uint32_t defined = gcs_load_state.bank_extent[bank];
    uint32_t step = stride ? stride : 1;
    bool fits = offset < defined && length > 0 && (defined - 1 - offset) / step >= length - 1;
    // The last byte written must also lie in the memory behind the bank pointer.
    if (fits) fits = static_cast<uint64_t>(length - 1) * step < bank_span(bank, offset);
    if (!fits) {
        std::free(data);
        gcs_fail("ROM_BOUNDS");
    }
    uint8_t* d = m68k_bank_ptr[bank] + offset;
    if (stride == 0) {
        std::memcpy(d, data, length);
    } else {
        for (uint32_t j = 0; j < length; j++) d[static_cast<size_t>(j) * stride] = data[j];
    }
    std::free(data);
}

// The file goes into the folder of the RAM saves as a new file of its own: it never
// replaces a file (an existing one is accepted only when it already holds exactly
// this dump, as a repeated run of the same game leaves it), never takes a name of the
// program's or a game's files and never goes through a symbolic link of a folder the
// script gave (the user's own RAM folder may lie behind one). A write that fails
// names the file and the system's reason before the program ends.
void gcs_cmd_saverom() {
    if (gcs_check_mode) gcs_fail("TEST_WRITE_DISABLED");
    uint32_t bank = param(0) & 0xFF;
    uint32_t kb = param(1);
    const char* name = gcs_params.text[2];
    const char* folder = PathSettings.ram_folder;
    const bool given = gcs_ram_folder_given != 0;
    if (!gcs_saverom_name_ok(name) || !gcs_saverom_target_ok(folder, name, given)) gcs_fail("PATH_NAME");
    if (kb < 1) gcs_fail("ALLOCATION_SIZE");
    size_t bytes = static_cast<size_t>(kb) * 1024;
    if (bytes > bank_span(bank, 0)) gcs_fail("ROM_BOUNDS");
    uint8_t* buffer = static_cast<uint8_t*>(gcs_alloc(static_cast<int64_t>(bytes)));
    std::memcpy(buffer, m68k_bank_ptr[bank], bytes);
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        uint8_t t = buffer[i];
        buffer[i] = buffer[i + 1];
        buffer[i + 1] = t;
    }
    file_make_folder(folder);
    // The new-file writer follows no link; the user's own folder may lie behind one,
    // so it is given that folder's real path.
    const std::string where = given ? std::string(folder) : real_folder(folder);
    int32_t written = file_create_new(where.c_str(), name, buffer, bytes);
    const int why = errno;
    std::free(buffer);
    if (written == FILE_NEW_EXISTS) gcs_fail("FILE_EXISTS");
    if (written != FILE_NEW_CREATED && written != FILE_NEW_SAME) {
        // The run cannot go on without its dump: say which file and why first.
        for (FILE* out : {stdout, stderr})
            std::fprintf(out, "Cannot save memory dump to %s%s: %s\n", folder, name, std::strerror(why));
        emu_exit(-1);
    }
}

void gcs_cmd_dup() {
    if (emu_dup_count / 3 >= EMU_DUP_LIMIT) return;
    emu_dup_table[emu_dup_count / 3] =
        DupEntry{param(0), param(1), static_cast<int32_t>(param(2))};
    emu_dup_count += 3;
}

void gcs_cmd_saveextra() {
    if (emu_save_extra_count >= EMU_SAVE_EXTRA_LIMIT) return;
    emu_save_extra[emu_save_extra_count++] = SaveExtraRange{param(0), static_cast<int32_t>(param(1))};
}
