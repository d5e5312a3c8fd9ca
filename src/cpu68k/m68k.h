// The 68000 interpreter: one live processor context, the memory map of six handler
// tables, and the call interface the board drivers, frame runners, save states and
// the debug monitor use.
//
// Model: an instruction-counting interpreter. Every opcode word indexes a table of
// 65,536 handlers built at m68k_init from the instruction encodings; each handler
// fetches its own extension words from host memory (the fetch base of the bank, 16-bit
// words in host order) and reaches data memory through the handler tables, which are
// indexed by the full 32-bit address shifted right by 16.
//
// Public calls: m68k_init, m68k_reset, m68k_execute, m68k_interrupt, the status
// operations, the six accessors m68k_read_* / m68k_write_*, m68k_memory_init (the
// start-up defaults of the map), and the memory handlers that maps install.
//
// Deliberate differences from a real 68000 (kept on purpose, tested):
// - every instruction costs one unit of the budget; there are no cycle counts;
// - no address error, bus error, trace or privilege-violation exception; odd word and
//   long accesses go to the handlers unchanged; the trace bit is never kept;
// - m68k_reset leaves SR = 0x2000 (interrupt mask 0, not 7);
// - DBT (0x50C8-0x50CF) is illegal; MOVE.B An,<ea>, BTST #n,#imm and MOVE from CCR
//   are accepted; 0x4E74, 0x4E76 and 0x4E78 are the interpreter's synchronisation
//   opcodes (0x4E76 is TRAPV only on Mega-Play boards);
// - byte pushes and pops on A7 follow the stack-byte rule (m68k_a7_byte_adjust);
// - LINK A7 pushes the already decremented A7; STOP waits by executing itself again
//   (PC stays at the STOP opcode until an interrupt has been taken);
// - N and Z after a division overflow are left clear (V set, C clear);
// - an interrupt requested from a memory handler is taken at once, inside the
//   running instruction (in practice at its last access).
// Host safety: every fetch base points at padded memory; a jump, branch or exception
// into another bank re-derives the fetch position, and running off a code block onto
// its 0xFF padding continues through the fetch-base table (or meets line F).
// Not emulated: cycle timing, the prefetch queue, bus and address errors, trace,
// privilege checks, spurious and vectored (non-autovector) interrupts, the reset
// exception (m68k_reset loads SP and PC itself), RMW bus locking of TAS.
#pragma once
#include <cstdint>
#include <cstdio>

// Flag word bits: the positions the host's own 16-bit status word uses.
constexpr uint16_t M68K_FLAG_C = 0x0001;
constexpr uint16_t M68K_FLAG_Z = 0x0040;
constexpr uint16_t M68K_FLAG_N = 0x0080;
constexpr uint16_t M68K_FLAG_V = 0x0800;
constexpr uint8_t M68K_STATUS_S = 0x20;  // supervisor bit in the status byte

// Every block a bank pointer, fetch base or the code image points at must be
// allocated with this many bytes beyond its 64 KB (or its code size), filled with
// 0xFF, so that extension-word fetches and odd-address accesses at a bank's end stay
// inside the allocation and a program that runs off its code meets line F.
constexpr uint32_t M68K_BANK_SIZE = 0x10000;
constexpr uint32_t M68K_BANK_PADDING = 32;

// The live processor context. The status cell (flag word, X, status byte) is one
// 32-bit unit for the save states and CPU slots.
struct M68kContext {
    union {
        struct {
            uint32_t d[8];  // D0-D7
            uint32_t a[8];  // A0-A7; A7 is the active stack pointer
        };
        uint32_t r[16];  // D0-D7 then A0-A7 (index-register numbering)
    };
    union {
        uint32_t status_cell;  // flags in bits 0-15, X in 16-23, status byte in 24-31
        struct {
            uint16_t flags;  // C bit 0, Z bit 6, N bit 7, V bit 11; other bits junk
            uint8_t x;       // extend flag, 0 or 1
            uint8_t status;  // upper SR byte without the mask: only S (0x20) is kept
        };
    };
    uint32_t int_mask;         // interrupt mask 0-7 (SR bits 8-10)
    uint32_t pc;               // PC at the last synchronisation point
    int32_t remaining_pairs;   // instruction pairs left in the running slice
    const uint8_t* pc_sync;    // host fetch position that corresponds to pc
    uint32_t instr_total;      // sum of slice budgets since reset (opcode after an illegal one)
    uint8_t int_taken;         // an interrupt was accepted (STOP waits on it)
    uint8_t stopped;           // STOP is waiting
    uint32_t inactive_sp;      // user SP while S = 1, supervisor SP while S = 0
    uint8_t executing;         // 1 while m68k_execute runs
    uint32_t sync_word;        // m68k_sync_word: bit 0 toggled by RTE, bit 1 the signal
    const uint8_t* fetch;      // host fetch position while a slice runs (not saved)
};

extern M68kContext m68k_ctx;
extern uint32_t& m68k_pc;         // m68k_ctx.pc
extern uint32_t& m68k_sync_word;  // m68k_ctx.sync_word
extern uint32_t* m68k_mask_ptr;   // &m68k_ctx.int_mask

// Stack-byte setting: 0 or 1 (byte at A7 + 1 - setting for byte (A7)+ / -(A7)).
extern int32_t m68k_a7_byte_adjust;

// ---- Memory map -------------------------------------------------------------------
// One handler type serves all six tables: reads return the value in the low 8/16/32
// bits (value argument ignored), writes take it in value (result ignored). fetch is
// the host fetch position of the running instruction (null from the accessors).
using M68kMemHandler = uint32_t (*)(uint32_t address, uint32_t index, uint32_t value,
                                    const uint8_t* fetch);

extern M68kMemHandler m68k_read_byte_table[65536];
extern M68kMemHandler m68k_read_word_table[65536];
extern M68kMemHandler m68k_read_long_table[65536];
extern M68kMemHandler m68k_write_byte_table[65536];
extern M68kMemHandler m68k_write_word_table[65536];
extern M68kMemHandler m68k_write_long_table[65536];
extern uint8_t* m68k_bank_ptr[65536];       // 64 KB per bank, 68000 byte order
extern const uint8_t* m68k_fetch_base[256];  // opcode words per bank, host order
extern uint8_t* m68k_code_base;              // current CPU's code image (host-order words)
extern uint8_t* m68k_unmapped_block;         // 64 KB of 0xFF (+ padding)
extern const uint8_t* const m68k_fetch_guard;  // 64 KB of 0xFF (+ padding): fetch of nothing

// The access record the loggers fill before calling the trace writers.
struct M68kAccessLog {
    const uint8_t* fetch;  // host fetch position of the instruction (null from accessors)
    const char* message;
    FILE* log_file;        // the trace log; left closed
    uint32_t address;
    uint32_t value;        // written value (byte/word zero-extended); reads keep it
};
extern M68kAccessLog m68k_access_log;

// Start-up defaults: every bank pointer = m68k_unmapped_block, every fetch base =
// m68k_fetch_guard, the denied handlers in all 65,536 entries of every table.
void m68k_memory_init();

// Plain memory handlers.
uint32_t m68k_image_read_byte(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_image_read_word(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_image_read_long(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_bank_read_byte(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_bank_read_word(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_bank_read_long(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_bank_write_byte(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_bank_write_word(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_bank_write_long(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_read_byte_ff(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);

// Access loggers (the access is dropped; denied reads yield 0xFF bytes).
uint32_t m68k_log_rom_write(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_log_denied_write_byte(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_log_denied_write_word(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_log_denied_write_long(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_log_denied_read(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);

// Special function rows: [row][read byte, word, long, write byte, word, long].
extern const M68kMemHandler m68k_special_handler_rows[3][6];
uint32_t m68k_special1_read_word(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_special1_read_long(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_special1_write_word(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_special1_write_long(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_special2_read_byte(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_special2_read_word(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
uint32_t m68k_special2_read_long(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);

// Sound command bank: a byte at offset 7 goes to the sound board while audio runs.
uint32_t m68k_write_byte_soundcmd(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);

// Bridges into the board drivers' bus functions.
#define M68K_BRIDGE_SET(prefix)                                                                  \
    uint32_t prefix##_read_byte(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);  \
    uint32_t prefix##_read_word(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);  \
    uint32_t prefix##_read_long(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);  \
    uint32_t prefix##_write_byte(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch); \
    uint32_t prefix##_write_word(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch); \
    uint32_t prefix##_write_long(uint32_t address, uint32_t index, uint32_t value, const uint8_t* fetch);
M68K_BRIDGE_SET(m68k_slow)
M68K_BRIDGE_SET(m68k_region)
M68K_BRIDGE_SET(m68k_board16a_io)
M68K_BRIDGE_SET(m68k_yboard_io)
M68K_BRIDGE_SET(m68k_hangboard_io)
M68K_BRIDGE_SET(m68k_outboard_io)
M68K_BRIDGE_SET(m68k_xboard_io)
#undef M68K_BRIDGE_SET

// Accessors for code outside the interpreter (fetch position 0 to the handler).
uint32_t m68k_read_byte(uint32_t address);
uint32_t m68k_read_word(uint32_t address);
uint32_t m68k_read_long(uint32_t address);
void m68k_write_byte(uint32_t address, uint32_t value);
void m68k_write_word(uint32_t address, uint32_t value);
void m68k_write_long(uint32_t address, uint32_t value);

// ---- Dispatch ---------------------------------------------------------------------
using M68kOpHandler = void (*)(uint32_t opcode);
extern M68kOpHandler m68k_dispatch[65536];
extern M68kOpHandler m68k_fd1094_saved_cmpi;
extern M68kOpHandler m68k_fd1094_saved_rte;

void m68k_op_illegal(uint32_t opcode);
void m68k_op_line_a(uint32_t opcode);
void m68k_op_line_f(uint32_t opcode);
void m68k_op_trapv(uint32_t opcode);
void m68k_op_stop(uint32_t opcode);
void m68k_op_rte(uint32_t opcode);
void m68k_op_reset(uint32_t opcode);
void m68k_op_yield_ge(uint32_t opcode);
void m68k_op_wait_signal(uint32_t opcode);
void m68k_op_signal(uint32_t opcode);
void m68k_fd1094_cmpi_hook(uint32_t opcode);
void m68k_fd1094_rte_hook(uint32_t opcode);
void m68k_fd1094_notify(uint32_t value);

// ---- Call interface ---------------------------------------------------------------
// Builds the dispatch table (and the FD1094 / Mega-Play swaps); same result each call.
void m68k_init();
// SR = 0x2000, mask 0; A7 and the inactive SP = long at 0, PC = long at 4; then the
// board's reset hook.
void m68k_reset();
// Runs n >= 1 instructions (a handler may end the slice early).
void m68k_execute(int32_t n);
// Autovectored interrupt of level 1-7, accepted when level > mask.
void m68k_interrupt(int32_t level);
void m68k_clear_status();
uint32_t m68k_get_status();  // (interrupt taken << 1) | stopped
void m68k_set_status(uint32_t v);

// Full 16-bit status register built from the context, and setting it (mask, S with
// the stack exchange, CCR).
uint32_t m68k_get_sr();
void m68k_set_sr(uint32_t v);

// Helpers shared by the instruction handlers: the index part of the indexed modes
// (reads the brief extension word at the fetch position) and the flags of a logic
// result (N and Z of the size, V = C = 0, X kept).
uint32_t m68k_ea_brief_index();
void m68k_flags_nz_byte(uint32_t v);
void m68k_flags_nz_word(uint32_t v);
void m68k_flags_nz_long(uint32_t v);
