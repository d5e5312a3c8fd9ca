// ALPHA83 4-bit microcontroller: one processor in global state (board types 24 and 32).
//
// What it models: 10-bit instructions in a 4096-word ROM, an 11-bit program counter
// whose position (bits 0-5) advances as a polynomial counter inside its page (bits
// 6-10), page set before a branch or call, a three-entry return stack, the 4-bit
// registers A, B, X, Y and the spare pointers SPX, SPY, status ST and carry CA, a
// 256 x 4-bit RAM addressed by X:Y (addresses 0x80-0xFF fold with & 0xCF), the
// 4-bit timer clocked every 64 instructions by a 6-bit prescaler, the two interrupt
// requests (A enters at 0x7F, B at 0x3F), the eight 4-bit output registers R0-R7 and
// the 16 discrete outputs of the D latch, and the write strobe that puts the byte
// R0:R1 into the shared RAM of the board at (D & 3):R2:R3.
//
// Public calls: alpha83_init (start state, tests), alpha83_reset (the board reset),
// alpha83_set_bus, alpha83_load (program words), alpha83_run (spends the budget),
// alpha83_write_strobe (the board asks for the pending write itself).
//
// How a board plugs in: it installs the shared-RAM read and write handlers with
// alpha83_set_bus, loads its program, resets the processor, and adds instructions to
// alpha83_state.budget before each alpha83_run. It drives the inputs I1 and I3, the
// bus grant (bus) and interrupt request B from its own handlers.
//
// Not emulated: what F0, F2, I1 and request A mean to a board (they are plain flags);
// the ports' input lines other than the two shared-RAM nibbles (they read 0xF);
// anything that sets the halted flag (nothing in the system does).
#pragma once

#include <cstdint>

struct Alpha83Bus {
  uint8_t (*read_shared)(uint32_t offset);                 // offset 0-0x3FF; null reads 0xFF
  void (*write_shared)(uint32_t offset, uint8_t value);    // both copies, the board's count
};

struct Alpha83State {
  int32_t budget;         // instructions left; the run leaves 0 or less
  uint32_t halted;        // non-zero: the run returns at once with budget 0
  uint16_t pc;            // 11 bits: page in 6-10, position in 0-5
  uint16_t op, prev_op;   // the last two fetched instructions
  uint8_t page_armed[2];  // page set took effect at the last / the one before that fetch
  uint16_t stack[3];      // return addresses, entry 0 on top
  uint8_t page_latch;     // 5 bits
  uint8_t mark;           // a taken branch, page set or call: no interrupt entry next
  uint8_t A, B, X, SPX, Y, SPY;
  uint8_t ST, CA;
  uint8_t timer;          // 4 bits
  uint8_t prescaler;      // 6 bits
  uint8_t IE, req_a, req_b;
  uint8_t F0, hold, F2, mask_b;  // flags set / reset / tested by the 0x?A? opcodes
  uint8_t I1, I3;         // input flags driven by the board
  uint8_t ram[256];
  uint8_t R[8];           // output registers
  uint16_t D;             // discrete outputs D0-D15
  uint32_t bus;           // non-zero while the board grants the shared-RAM bus
  uint32_t errors;        // undefined opcodes met
  uint32_t writes;        // shared-RAM writes made
  uint64_t instructions;  // executed since alpha83_init
};

extern Alpha83State alpha83_state;
extern Alpha83Bus alpha83_bus;
extern uint16_t alpha83_rom[4096];   // program words (only the low 10 bits are an instruction)

// Everything zero, no program, no handlers.
void alpha83_init();
// Clears the budget and every register, flag and RAM cell, then PC = 0x7FF, ST = 1,
// mask B = 1, F2 = 1, I1 = 1, D = 0xFFFF, R0-R7 = 0xF, bus 0, both counters 0.
void alpha83_reset();
void alpha83_set_bus(const Alpha83Bus& bus);
// Copies up to 4096 little-endian 16-bit words from data (size bytes); the rest reads 0.
void alpha83_load(const uint8_t* data, uint32_t size);
// Executes while the budget is above 0 (one per instruction, two for a pattern read).
void alpha83_run();
// The write strobe: with the bus granted and D bits 2 and 3 both set, writes R0:R1 at
// (D & 3) << 8 | R2 << 4 | R3 and counts it.
void alpha83_write_strobe();
// The position that follows p (6 bits) in the polynomial counter.
uint32_t alpha83_next_position(uint32_t p);
