// 68000 context, memory map, execution loop, exceptions and interrupts.
#include "cpu68k/m68k.h"

#include <array>

#include "cpu68k/m68k_internal.h"
#include "cpu68k/m68k_seams.h"

// Interprets 68000 code in slices of a given number of instructions and routes its memory traffic
// through tables of handlers. The upper 16 bits of an address pick a handler, which serves the
// access from a bank pointer, the code image or a board driver, or logs it as denied.
// m68k_memory_init must fill the tables before anything is mapped; m68k_reset then takes the stack
// pointer and PC through them, and m68k_execute runs from there. While a slice runs, the live
// position is the fetch pointer, so interrupts and nested slices commit it to the PC and reload it
// afterwards.
M68kContext m68k_ctx;
// These references alias fields of m68k_ctx, so a write through either name is seen by both.
uint32_t& m68k_pc = m68k_ctx.pc;
uint32_t& m68k_sync_word = m68k_ctx.sync_word;
uint32_t* m68k_mask_ptr = &m68k_ctx.int_mask;
int32_t m68k_a7_byte_adjust = 0;

// One entry per 64 KB of the full 32-bit space: 0x00FF0000 uses entry 0x00FF and 0xFFFF0000 uses
// entry 0xFFFF, so address mirrors need entries of their own.
M68kMemHandler m68k_read_byte_table[65536];
M68kMemHandler m68k_read_word_table[65536];
M68kMemHandler m68k_read_long_table[65536];
M68kMemHandler m68k_write_byte_table[65536];
M68kMemHandler m68k_write_word_table[65536];
M68kMemHandler m68k_write_long_table[65536];
uint8_t* m68k_bank_ptr[65536];
const uint8_t* m68k_fetch_base[256];
uint8_t* m68k_code_base;
M68kAccessLog m68k_access_log;

namespace {

constexpr size_t kBlockSize = M68K_BANK_SIZE + M68K_BANK_PADDING;

// Evaluated at compile time, so both blocks hold their 0xFF bytes before the static constructor
// below runs.
constexpr std::array<uint8_t, kBlockSize> make_ff_block() {
    std::array<uint8_t, kBlockSize> b{};
    for (auto& v : b) v = 0xFF;
    return b;
}

// The default unmapped block (the start-up may replace the pointer with its own
// padded allocation) and the fetch guard: both 64 KB of 0xFF plus padding.
alignas(16) std::array<uint8_t, kBlockSize> default_unmapped = make_ff_block();
// Constant and separate from default_unmapped, which is writable through the bank pointers, so a
// data write cannot change what a fetch from the guard reads.
alignas(16) constexpr std::array<uint8_t, kBlockSize> fetch_guard_block = make_ff_block();

}  // namespace

// m68k_memory_init copies this pointer into the banks; after replacing it, run that again or the
// banks keep the old block.
uint8_t* m68k_unmapped_block = default_unmapped.data();
const uint8_t* const m68k_fetch_guard = fetch_guard_block.data();

namespace {
// Fills the tables during static initialisation, so an early access finds a handler instead of a
// null pointer. It must stay below the two block pointers it depends on.
struct StaticDefaults {
    StaticDefaults() { m68k_memory_init(); }
} static_defaults;
}  // namespace

// Returns the whole map to unmapped and drops any earlier mapping, so it has to come before the
// board's own banks are installed. m68k_code_base is left alone.
void m68k_memory_init() {
    for (uint32_t i = 0; i < 65536; i++) {
        // Denied banks still get a valid pointer, so code that indexes m68k_bank_ptr directly has
        // a full block to read.
        m68k_bank_ptr[i] = m68k_unmapped_block;
        m68k_read_byte_table[i] = m68k_log_denied_read;
        m68k_read_word_table[i] = m68k_log_denied_read;
        m68k_read_long_table[i] = m68k_log_denied_read;
        m68k_write_byte_table[i] = m68k_log_denied_write_byte;
        m68k_write_word_table[i] = m68k_log_denied_write_word;
        m68k_write_long_table[i] = m68k_log_denied_write_long;
    }
    for (auto& f : m68k_fetch_base) f = m68k_fetch_guard;
}

// ---- Plain memory handlers ----------------------------------------------------------

uint32_t m68k_image_read_byte(uint32_t address, uint32_t, uint32_t, const uint8_t*) {
    // The image holds 16-bit words in host order, so on a little-endian host the two bytes of a
    // word are swapped: the byte at 0x100 sits at offset 0x101.
    return m68k_code_base[(address & 0xFFFFFF) ^ 1];
}
uint32_t m68k_image_read_word(uint32_t address, uint32_t, uint32_t, const uint8_t*) {
    uint16_t w;
    std::memcpy(&w, m68k_code_base + (address & 0xFFFFFF), 2);
    return w;
}
uint32_t m68k_image_read_long(uint32_t address, uint32_t index, uint32_t, const uint8_t* fetch) {
    // A long at offset 0xFFFC still fits (0xFFFC to 0xFFFF); at 0xFFFE its low word is at offset 0
    // of the next bank, which may have another handler.
    if ((address & 0xFFFF) > 0xFFFC) {
        // Spans two banks: the low word comes through the next bank's entry.
        uint32_t next = address + 2;
        uint32_t hi = m68k_image_read_word(address, index, 0, fetch) & 0xFFFF;
        return (hi << 16) | (m68k_read_word_table[next >> 16](next, next >> 16, 0, fetch) & 0xFFFF);
    }
    uint16_t w[2];
    std::memcpy(w, m68k_code_base + (address & 0xFFFFFF), 4);
    return ((uint32_t)w[0] << 16) | w[1];
}

uint32_t m68k_bank_read_byte(uint32_t address, uint32_t index, uint32_t, const uint8_t*) {
    // Banks keep the 68000's big-endian byte order, unlike the code image, so no address bit is
    // flipped here.
    return m68k_bank_ptr[index][address & 0xFFFF];
}
uint32_t m68k_bank_read_word(uint32_t address, uint32_t index, uint32_t, const uint8_t* fetch) {
    uint32_t off = address & 0xFFFF;
    const uint8_t* p = m68k_bank_ptr[index] + off;
    if (off == 0xFFFF) {
        // Odd word at the very end: the low byte belongs to the next bank.
        uint32_t next = address + 1;
        // For a word at 0x12FFFF the high byte is the last of bank 0x12 and the low byte comes
        // from 0x130000. The mask is needed because handlers may return more than 8 bits, as the
        // denied read does.
        return ((uint32_t)p[0] << 8) | (m68k_read_byte_table[next >> 16](next, next >> 16, 0, fetch) & 0xFF);
    }
    return ((uint32_t)p[0] << 8) | p[1];
}
uint32_t m68k_bank_read_long(uint32_t address, uint32_t index, uint32_t, const uint8_t* fetch) {
    uint32_t off = address & 0xFFFF;
    // Offsets 0xFFFD to 0xFFFF go as two words. At 0xFFFD the second word starts at 0xFFFF, still
    // in this bank, and the word handler in the table splits it again.
    if (off > 0xFFFC) {
        uint32_t next = address + 2;
        uint32_t hi = m68k_bank_read_word(address, index, 0, fetch);
        return (hi << 16) | (m68k_read_word_table[next >> 16](next, next >> 16, 0, fetch) & 0xFFFF);
    }
    const uint8_t* p = m68k_bank_ptr[index] + off;
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}
uint32_t m68k_bank_write_byte(uint32_t address, uint32_t index, uint32_t value, const uint8_t*) {
    m68k_bank_ptr[index][address & 0xFFFF] = (uint8_t)value;
    return value;
}
uint32_t m68k_bank_write_word(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch) {
    uint32_t off = address & 0xFFFF;
    if (off == 0xFFFF) {
        // Odd word at the very end: the low byte belongs to the next bank.
        uint32_t next = address + 1;
        m68k_bank_ptr[index][off] = (uint8_t)(value >> 8);
        m68k_write_byte_table[next >> 16](next, next >> 16, value & 0xFF, fetch);
        return value;
    }
    uint8_t* p = m68k_bank_ptr[index] + off;
    p[0] = (uint8_t)(value >> 8);
    p[1] = (uint8_t)value;
    return value;
}
uint32_t m68k_bank_write_long(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch) {
    uint32_t off = address & 0xFFFF;
    if (off > 0xFFFC) {
        uint32_t next = address + 2;
        // The high word goes first, and m68k_bank_write_word itself splits it when the offset is
        // 0xFFFF.
        m68k_bank_write_word(address, index, value >> 16, fetch);
        m68k_write_word_table[next >> 16](next, next >> 16, value & 0xFFFF, fetch);
        return value;
    }
    uint8_t* p = m68k_bank_ptr[index] + off;
    p[0] = (uint8_t)(value >> 24);
    p[1] = (uint8_t)(value >> 16);
    p[2] = (uint8_t)(value >> 8);
    p[3] = (uint8_t)value;
    return value;
}
// Echoes the value argument rather than a constant; m68k_read_byte passes 0 there.
uint32_t m68k_read_byte_ff(uint32_t, uint32_t, uint32_t value, const uint8_t*) { return value; }

// ---- Access loggers -----------------------------------------------------------------

static void log_write(const char* msg, uint32_t address, uint32_t value, const uint8_t* fetch) {
    // There is a single log record, overwritten by each report. It must be filled before the trace
    // call, which takes no arguments.
    m68k_access_log.fetch = fetch;
    m68k_access_log.message = msg;
    m68k_access_log.address = address;
    m68k_access_log.value = value;
    mon_trace_pc_address_value();
}
// The write is reported and dropped, so the ROM contents stay as they were.
uint32_t m68k_log_rom_write(uint32_t address, uint32_t, uint32_t value, const uint8_t* fetch) {
    log_write("ERROR: THE CPU TRIED TO WRITE INTO ROM", address, value, fetch);
    return value;
}
uint32_t m68k_log_denied_write_byte(uint32_t address, uint32_t, uint32_t value, const uint8_t* fetch) {
    log_write("ERROR: B-WRITE ACCESS DENIED", address, value & 0xFF, fetch);
    return value;
}
uint32_t m68k_log_denied_write_word(uint32_t address, uint32_t, uint32_t value, const uint8_t* fetch) {
    log_write("ERROR: W-WRITE ACCESS DENIED", address, value & 0xFFFF, fetch);
    return value;
}
uint32_t m68k_log_denied_write_long(uint32_t address, uint32_t, uint32_t value, const uint8_t* fetch) {
    log_write("ERROR: L-WRITE ACCESS DENIED", address, value, fetch);
    return value;
}
uint32_t m68k_log_denied_read(uint32_t address, uint32_t, uint32_t, const uint8_t* fetch) {
    m68k_access_log.fetch = fetch;
    m68k_access_log.message = "ERROR: READ ACCESS DENIED";
    m68k_access_log.address = address;
    // Reads use the trace call without a value, since the value field still holds whatever the
    // last logged write left there.
    mon_trace_pc_address();
    return 0xFFFFFFFFu;  // what the unmapped block would hold
}

// ---- Special function rows ----------------------------------------------------------

uint32_t m68k_special1_read_word(uint32_t address, uint32_t index, uint32_t v, const uint8_t* fetch) {
    uint32_t off = address & 0xFFFF;
    // These three offsets are answered by the divider, with the address cut to 24 bits; other
    // words come from the bank.
    if (off == 0x0008 || off == 0x800E || off == 0x8006)
        return board16_divider_read(address & 0x00FFFFFF) & 0xFFFF;
    return m68k_bank_read_word(address, index, v, fetch);
}
uint32_t m68k_special1_read_long(uint32_t address, uint32_t index, uint32_t v, const uint8_t* fetch) {
    if ((address & 0xFFFF) == 0x0004) return board16_multiplier_read(address & 0x00FFFFFF);
    return m68k_bank_read_long(address, index, v, fetch);
}
// Folds offsets 0x4000-0x7FFF onto the 16 bytes at 0x4000: 0x5236 & 0x400F gives 0x4006. The bank
// bits are kept, so the caller's index stays valid. Word and long writes use it; byte writes and
// reads do not.
static uint32_t special1_fold(uint32_t address) {
    uint32_t off = address & 0xFFFF;
    if (off >= 0x4000 && off <= 0x7FFF) off &= 0x400F;
    return (address & 0xFFFF0000u) | off;
}
uint32_t m68k_special1_write_word(uint32_t address, uint32_t index, uint32_t v, const uint8_t* fetch) {
    return m68k_bank_write_word(special1_fold(address), index, v, fetch);
}
uint32_t m68k_special1_write_long(uint32_t address, uint32_t index, uint32_t v, const uint8_t* fetch) {
    return m68k_bank_write_long(special1_fold(address), index, v, fetch);
}
uint32_t m68k_special2_read_byte(uint32_t address, uint32_t index, uint32_t, const uint8_t*) {
    const uint8_t* bank = m68k_bank_ptr[index];
    // The special offsets repeat every 128 bytes, while ordinary reads below use the full 16-bit
    // offset.
    uint32_t o = address & 0x7F;
    if (o == 1) return 0;
    if (o >= 0x30 && o <= 0x3F) {
        if (!(address & 1)) return 0xFF;
        // Bits 2-4 of the byte at offset 5 select the source. With 0x08 there, s is 2 and the
        // result is the byte at 0x894; values 3 to 7 give 0x10.
        uint32_t s = (bank[5] >> 2) & 7;
        return s <= 2 ? bank[0x892 + s] : 0x10;
    }
    return bank[address & 0xFFFF];
}
uint32_t m68k_special2_read_word(uint32_t address, uint32_t index, uint32_t v, const uint8_t* fetch) {
    uint32_t next = address + 1;
    // Built from byte reads so that the special offsets also act on words: a word at 0x30 has 0xFF
    // as its high byte and the selected value as its low byte.
    return (m68k_special2_read_byte(address, index, v, fetch) << 8) |
           m68k_read_byte_table[next >> 16](next, next >> 16, 0, fetch);
}
uint32_t m68k_special2_read_long(uint32_t address, uint32_t index, uint32_t v, const uint8_t* fetch) {
    uint32_t next = address + 2;
    return (m68k_special2_read_word(address, index, v, fetch) << 16) |
           (m68k_read_word_table[next >> 16](next, next >> 16, 0, fetch) & 0xFFFF);
}

// The columns are read byte, word, long, then write byte, word, long. Row 0 is plain memory; rows
// 1 and 2 replace just the entries with special behaviour.
const M68kMemHandler m68k_special_handler_rows[3][6] = {
    {m68k_bank_read_byte, m68k_bank_read_word, m68k_bank_read_long, m68k_bank_write_byte,
     m68k_bank_write_word, m68k_bank_write_long},
    {m68k_bank_read_byte, m68k_special1_read_word, m68k_special1_read_long, m68k_bank_write_byte,
     m68k_special1_write_word, m68k_special1_write_long},
    {m68k_special2_read_byte, m68k_special2_read_word, m68k_special2_read_long, m68k_bank_write_byte,
     m68k_bank_write_word, m68k_bank_write_long},
};

uint32_t m68k_write_byte_soundcmd(uint32_t address, uint32_t index, uint32_t value, const uint8_t*) {
    // With audio inactive the whole write is dropped, including offsets other than 7 that would
    // otherwise reach the bank.
    if (!snd_audio_active) return value;
    // Offset 7 goes to the sound command and is not stored, so reading the bank there does not
    // return it.
    if ((address & 0xFFFF) == 7) snd_write_command((uint8_t)value);
    else m68k_bank_ptr[index][address & 0xFFFF] = (uint8_t)value;
    return value;
}

// ---- Bridges into the board drivers -------------------------------------------------
// The interpreter keeps all its state in m68k_ctx, so nothing needs saving around
// the call; the running instruction's fetch position stays where it was.

uint32_t m68k_slow_read_byte(uint32_t a, uint32_t, uint32_t, const uint8_t*) { return board16_bus_read(a, 1); }
uint32_t m68k_slow_read_word(uint32_t a, uint32_t, uint32_t, const uint8_t*) { return board16_bus_read(a, 2); }
uint32_t m68k_slow_read_long(uint32_t a, uint32_t, uint32_t, const uint8_t*) { return board16_bus_read(a, 4); }
uint32_t m68k_slow_write_byte(uint32_t a, uint32_t, uint32_t v, const uint8_t*) { board16_bus_write(a, v, 1); return v; }
uint32_t m68k_slow_write_word(uint32_t a, uint32_t, uint32_t v, const uint8_t*) { board16_bus_write(a, v, 2); return v; }
uint32_t m68k_slow_write_long(uint32_t a, uint32_t, uint32_t v, const uint8_t*) { board16_bus_write(a, v, 4); return v; }

uint32_t m68k_region_read_byte(uint32_t a, uint32_t, uint32_t, const uint8_t*) { return board16_region_read(a, 1); }
uint32_t m68k_region_read_word(uint32_t a, uint32_t, uint32_t, const uint8_t*) { return board16_region_read(a, 2); }
uint32_t m68k_region_read_long(uint32_t a, uint32_t, uint32_t, const uint8_t*) { return board16_region_read(a, 4); }
uint32_t m68k_region_write_byte(uint32_t a, uint32_t, uint32_t v, const uint8_t*) { board16_region_write(a, v, 1); return v; }
uint32_t m68k_region_write_word(uint32_t a, uint32_t, uint32_t v, const uint8_t*) { board16_region_write(a, v, 2); return v; }
uint32_t m68k_region_write_long(uint32_t a, uint32_t, uint32_t v, const uint8_t*) { board16_region_write(a, v, 4); return v; }

uint32_t m68k_board16a_io_read_byte(uint32_t a, uint32_t, uint32_t, const uint8_t*) { return board16a_io_read(a); }
uint32_t m68k_board16a_io_read_word(uint32_t a, uint32_t, uint32_t, const uint8_t*) {
    // A statement of its own fixes the order: the high byte is read before the low one, which a
    // single expression would not guarantee.
    uint32_t hi = board16a_io_read(a) & 0xFF;
    return (hi << 8) | (board16a_io_read(a + 1) & 0xFF);
}
uint32_t m68k_board16a_io_read_long(uint32_t a, uint32_t, uint32_t, const uint8_t*) {
    uint32_t v = 0;
    // Lowest address first: bytes 12, 34, 56, 78 (hex) become 0x12345678. The long write below
    // sends them out in the same order.
    for (uint32_t i = 0; i < 4; i++) v = (v << 8) | (board16a_io_read(a + i) & 0xFF);
    return v;
}
uint32_t m68k_board16a_io_write_byte(uint32_t a, uint32_t, uint32_t v, const uint8_t*) {
    board16a_io_write(a, (uint8_t)v);
    return v;
}
uint32_t m68k_board16a_io_write_word(uint32_t a, uint32_t, uint32_t v, const uint8_t*) {
    board16a_io_write(a, (uint8_t)(v >> 8));
    board16a_io_write(a + 1, (uint8_t)v);
    return v;
}
uint32_t m68k_board16a_io_write_long(uint32_t a, uint32_t, uint32_t v, const uint8_t*) {
    for (uint32_t i = 0; i < 4; i++) board16a_io_write(a + i, (uint8_t)(v >> (24 - 8 * i)));
    return v;
}

// Wraps a driver's six plain functions, such as yboard_read_byte(a), in the table's handler
// signature, dropping the index and fetch arguments. A driver must supply all six names.
#define M68K_BUS_BRIDGES(prefix, fn)                                                                  \
    uint32_t prefix##_read_byte(uint32_t a, uint32_t, uint32_t, const uint8_t*) { return fn##_read_byte(a); } \
    uint32_t prefix##_read_word(uint32_t a, uint32_t, uint32_t, const uint8_t*) { return fn##_read_word(a); } \
    uint32_t prefix##_read_long(uint32_t a, uint32_t, uint32_t, const uint8_t*) { return fn##_read_long(a); } \
    uint32_t prefix##_write_byte(uint32_t a, uint32_t, uint32_t v, const uint8_t*) { fn##_write_byte(a, v); return v; } \
    uint32_t prefix##_write_word(uint32_t a, uint32_t, uint32_t v, const uint8_t*) { fn##_write_word(a, v); return v; } \
    uint32_t prefix##_write_long(uint32_t a, uint32_t, uint32_t v, const uint8_t*) { fn##_write_long(a, v); return v; }
M68K_BUS_BRIDGES(m68k_yboard_io, yboard)
M68K_BUS_BRIDGES(m68k_hangboard_io, road_hangon)
M68K_BUS_BRIDGES(m68k_outboard_io, road_outrun)
M68K_BUS_BRIDGES(m68k_xboard_io, xboard)
#undef M68K_BUS_BRIDGES

// ---- Accessors ----------------------------------------------------------------------

uint32_t m68k_read_byte(uint32_t a) { return m68k_read_byte_table[a >> 16](a, a >> 16, 0, nullptr) & 0xFF; }
uint32_t m68k_read_word(uint32_t a) { return m68k_read_word_table[a >> 16](a, a >> 16, 0, nullptr) & 0xFFFF; }
uint32_t m68k_read_long(uint32_t a) { return m68k_read_long_table[a >> 16](a, a >> 16, 0, nullptr); }
void m68k_write_byte(uint32_t a, uint32_t v) { m68k_write_byte_table[a >> 16](a, a >> 16, v & 0xFF, nullptr); }
void m68k_write_word(uint32_t a, uint32_t v) { m68k_write_word_table[a >> 16](a, a >> 16, v & 0xFFFF, nullptr); }
void m68k_write_long(uint32_t a, uint32_t v) { m68k_write_long_table[a >> 16](a, a >> 16, v, nullptr); }

// ---- Status register ----------------------------------------------------------------

using namespace m68k;

uint32_t m68k_get_sr() { return ((C.int_mask | C.status) << 8) | get_ccr(); }

namespace {

// A change between user and supervisor mode trades the active A7 with the other stack pointer.
inline void swap_stack_pointers() {
    uint32_t t = C.a[7];
    C.a[7] = C.inactive_sp;
    C.inactive_sp = t;
}

// Exception and interrupt entry: the status byte becomes supervisor alone, on the supervisor stack.
inline void enter_supervisor() {
    // Swaps only when coming from user mode; an exception taken in supervisor mode keeps pushing
    // on the same stack.
    if (!(C.status & M68K_STATUS_S)) swap_stack_pointers();
    C.status = M68K_STATUS_S;
}

// The frame both push: the PC, with the SR below it.
inline void push_pc_sr(uint32_t pc, uint32_t sr) {
    // The frame is six bytes: from A7 = 0x1000 the PC goes to 0xFFC and the SR to 0xFFA, where A7
    // ends.
    C.a[7] -= 4;
    wr32(C.a[7], pc);
    C.a[7] -= 2;
    wr16(C.a[7], sr);
}

}  // namespace

// Keeps the mask (bits 8-10), the supervisor bit (13) and the condition codes. 0x2700 gives mask
// 7, supervisor mode and clear flags.
void m68k_set_sr(uint32_t v) {
    C.int_mask = (v >> 8) & 7;
    uint8_t s = (v & 0x2000) ? M68K_STATUS_S : 0;
    // Must compare with the old status before it is overwritten, or a change of mode would leave
    // the wrong stack in A7.
    if (s != (C.status & M68K_STATUS_S)) swap_stack_pointers();
    C.status = s;
    set_ccr(v & 0xFF);
}

// ---- Exceptions ---------------------------------------------------------------------

namespace m68k {

// Common entry: the new PC comes from the vector (read before anything is pushed);
// the fetch position already points where the stacked PC must.
void exception(uint32_t vector) {
    // Each vector is a long, so vector 4 is read from address 0x10.
    uint32_t new_pc = rd32(vector * 4);
    // Taken before enter_supervisor, which overwrites the status that the frame has to preserve.
    // The interrupt mask is not changed by an exception.
    uint32_t old_sr = m68k_get_sr();
    enter_supervisor();
    push_pc_sr(cur_pc(), old_sr);
    jump_to(new_pc);
}

}  // namespace m68k

void m68k_interrupt(int32_t level) {
    // The level must be above the mask: mask 3 lets 4 and up through, and mask 7 refuses level 7
    // too. A refused interrupt is not remembered here.
    if ((uint32_t)(level & 0xFF) <= (C.int_mask & 0xFF)) return;
    bool running = C.executing != 0;
    // During a slice C.pc lags behind the fetch pointer, so it is brought up to date before it is
    // stacked.
    if (running) commit_pc();
    fd1094_set_state(0x200);
    C.int_taken = 1;
    // Saved before the mask is raised, so the frame carries the old mask and restoring it lowers
    // the level again.
    uint32_t old_sr = m68k_get_sr();
    enter_supervisor();
    C.int_mask = (uint32_t)level & 7;
    push_pc_sr(C.pc, old_sr);
    // Level 4 reads its vector from 0x60 + 16 = 0x70.
    uint32_t new_pc = rd32(0x60 + 4 * ((uint32_t)level & 7));
    // A running slice needs its fetch pointer moved as well; an idle CPU needs only C.pc, because
    // run_slice starts with a jump to it.
    if (running) jump_to(new_pc);
    else C.pc = new_pc;
}

void m68k_clear_status() {
    C.stopped = 0;
    C.int_taken = 0;
}
// Bit 0 is stopped and bit 1 is interrupt taken, so 3 means both; m68k_set_status unpacks the same
// layout.
uint32_t m68k_get_status() { return ((uint32_t)C.int_taken << 1) | C.stopped; }
void m68k_set_status(uint32_t v) {
    C.stopped = v & 1;
    C.int_taken = (v >> 1) & 1;
}

// ---- Reset and the slice loop -------------------------------------------------------

void m68k_reset() {
    C.instr_total = 0;
    C.int_mask = 0;
    C.flags = 0;
    C.x = 0;
    C.status = M68K_STATUS_S;
    uint32_t sp = m68k_read_long(0);
    C.a[7] = sp;
    C.inactive_sp = sp;
    C.pc = m68k_read_long(4);
    board16_reset_hook();
}

static void run_slice(int32_t n);

// A call from inside a running slice (a handler, the debug monitor) runs its own
// slice and then lets the outer one continue from wherever the inner one left PC.
void m68k_execute(int32_t n) {
    if (n < 1) return;  // callers skip empty shares; never loop on one
    if (!C.executing) {
        run_slice(n);
        return;
    }
    // The inner slice starts from C.pc and overwrites remaining_pairs, so the position is
    // committed and the outer count saved first.
    commit_pc();
    int32_t outer_pairs = C.remaining_pairs;
    run_slice(n);
    // The inner slice cleared this flag on its way out; the outer one is still running and
    // interrupts depend on it.
    C.executing = 1;
    C.remaining_pairs = outer_pairs;
    jump_to(C.pc);
}

// Runs n instructions, two per loop pass, and needs n of at least 1. The total is raised by n up
// front, so code reading it during the slice sees the slice as already counted.
static void run_slice(int32_t n) {
    C.executing = 1;
    C.instr_total += (uint32_t)n;
    jump_to(C.pc);
    C.remaining_pairs = n >> 1;
    // An odd count enters at the second half: n = 5 gives 2 + 1 = 3 passes, the first running one
    // instruction and the others two.
    if (n & 1) {
        C.remaining_pairs += 1;
        goto second;
    }
    do {
        {
            uint16_t op;
            // The opcode is taken in host order without a swap, which is why the code image stores
            // its words that way.
            std::memcpy(&op, C.fetch, 2);
            // Advanced before the dispatch, so the handler finds the fetch pointer just past its
            // opcode.
            C.fetch += 2;
            m68k_dispatch[op](op);
        }
    second : {
        uint16_t op;
        std::memcpy(&op, C.fetch, 2);
        C.fetch += 2;
        m68k_dispatch[op](op);
    }
    } while (--C.remaining_pairs != 0);
    // Writes the position back while the fetch pointer is still live; once executing is 0, others
    // take C.pc as the truth.
    C.pc = cur_pc();
    C.pc_sync = C.fetch;
    C.executing = 0;
}
