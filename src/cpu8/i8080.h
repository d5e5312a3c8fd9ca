// Intel 8080 interpreter: one processor in global state (board types 29 and 30).
//
// What it models: the published 8080 instruction set with every opcode defined (the
// undocumented ones act as aliases: 0x08-0x38 step 8 are NOPs, 0xCB is JMP, 0xD9 RET,
// 0xDD/0xED/0xFD CALL), the exact flag byte (bit 1 and bits 3, 5 as the flag formulas
// leave them), per-opcode cycle costs with the taken extras of conditional calls and
// returns, HLT, EI with its one-instruction delay, and the maskable interrupt (RST 7,
// 11 cycles) which the board requests between runs.
//
// Public calls: i8080_init (start state, for tests and tools), i8080_reset,
// i8080_set_bus, i8080_set_page, i8080_set_fast_read, i8080_run, i8080_interrupt,
// i8080_execute, i8080_get_pc, i8080_snapshot, i8080_snapshot_bytes.
//
// How a board plugs in: at set-up it installs its handlers with i8080_set_bus (for
// board types 29/30: boardd_i8080_read/write/port_in/port_out and &boardd_i8080_stop),
// resets the processor and gives every page whose bytes its read handler returns
// plainly a direct pointer (i8080_set_page). Reads go through the page table while
// fast_read is on and the page has a pointer, otherwise through the read handler; the
// choice is made per byte, and every word access is two byte accesses with 16-bit
// address wrap, so nothing is ever read past a page or past 64 KB. Writes and ports
// always go through the handlers. The stop-request word is checked before every
// instruction; a non-zero word (or a halted processor) makes every run return its
// whole budget without executing anything.
//
// Not emulated: bus timing inside an instruction (costs are charged per instruction,
// before it runs), the interrupt data byte (an accepted interrupt is always RST 7),
// DMA/HOLD and the READY line (the board's stop word stands in for READY).
#pragma once

#include <cstddef>
#include <cstdint>

// The board's handlers. A null handler reads 0xFF / drops the write; a null stop
// pointer means the board has no stop request.
struct I8080Bus {
  uint8_t (*read)(uint16_t address);
  void (*write)(uint16_t address, uint8_t value);
  uint8_t (*port_in)(uint8_t port);
  void (*port_out)(uint8_t port, uint8_t value);
  int32_t* stop;  // the board's stop-request word
};

struct I8080State {
  uint8_t F;                 // S Z - AC - P - CY (bits 7 6 4 2 0); bits 1, 3, 5 as the flags leave them
  uint8_t A;
  uint16_t BC, DE, HL;       // B, D, H in the high bytes
  uint16_t PC, SP;
  int32_t cycles_left;       // of the current run; may end negative (overshoot)
  int32_t halted;            // 1 after HLT until an interrupt is accepted
  int32_t ei_delay;          // instructions still to complete after EI before an interrupt
  int32_t int_state;         // 8 when interrupts are enabled, 0 when not
  uint8_t sz_parity[256];    // S, Z and even-parity flags of a byte
  const uint8_t* pages[256]; // direct-read base of each 256-byte page, or null
  int32_t fast_read;         // 0: every read goes to the read handler
  int32_t requested;         // budget of the current run
  uint64_t instructions;     // executed since program start; never reset
};

// What the exit report writes ("CPU49.BIN", the head of "STATE50.BIN").
struct I8080Snapshot {
  uint32_t PC, SP, PSW, BC, DE, HL, halted, instructions;  // instructions: low 32 bits
};
inline constexpr size_t I8080_SNAPSHOT_BYTES = 32;

extern I8080State i8080_state;
extern I8080Bus i8080_bus;

// Start state: registers zero, flag table filled, no pages, fast reads on, no bus
// handlers, instruction count 0.
void i8080_init();
// PC = 0, interrupts disabled, no EI delay, not halted, stop word 0. The other
// registers are kept.
void i8080_reset();
void i8080_set_bus(const I8080Bus& bus);
// page > 255 is ignored; a null pointer sends that page's reads to the read handler.
void i8080_set_page(uint32_t page, const uint8_t* base);
void i8080_set_fast_read(int32_t on);
// Executes instructions until the budget is used; returns the cycles consumed, which
// includes the overshoot of the last instruction. A budget <= 0 returns 0.
int32_t i8080_run(int32_t cycles);
// Requests the interrupt; 11 when accepted (RST 7 pushed, 11 cycles taken off
// cycles_left), 0 when interrupts are disabled or an EI is still pending.
int32_t i8080_interrupt();
// Executes one instruction whose opcode was already fetched (PC points past it).
void i8080_execute(uint8_t opcode);
uint16_t i8080_get_pc();
void i8080_snapshot(I8080Snapshot& out);
// The snapshot as its file bytes: eight little-endian u32 fields.
void i8080_snapshot_bytes(const I8080Snapshot& s, uint8_t out[I8080_SNAPSHOT_BYTES]);
