// Intel 8085 interpreter: one processor in global state (the sound CPU of board type 32).
//
// What it models: the 8080 instruction set and flag formulas of the 8080 interpreter
// (one engine serves both), with the 8085's own timing and taken-branch extras, its
// flag rules for ANA/ANI (AC always set), CMA (sets V), INX/DCX (K on wrap) and PUSH PSW,
// RIM and SIM, the undocumented DSUB, ARHL, RDEL, LDHI, LDSI, RSTV, SHLX, LHLX, JNK and
// JK, halting (a halted 8085 keeps consuming its budget 4 cycles a step) and the
// interrupt inputs TRAP (edge latched), RST 7.5 (request latch) and INTR (taken as
// RST 7, consumed when taken), checked before every step.
//
// Public calls: i8085_init (start state, for tests and tools), i8085_reset,
// i8085_set_bus, i8085_set_line, i8085_run, i8085_execute, i8085_check_interrupts,
// i8085_get_pc.
//
// How a board plugs in: it installs its handlers with i8085_set_bus (board type 32:
// boardd_i8085_read/write/port_in/port_out/timer_step). Every read, opcode fetches
// included, goes to the read handler; a word is two byte accesses with 16-bit address
// wrap. The timer handler is called after every step with that step's cycles.
//
// Not emulated: RST 5.5 and RST 6.5 (lines 1 and 2 record their level but are never
// taken: no board raises them), the interrupt data byte (INTR is always RST 7), SID/SOD
// (RIM bit 7 reads 0, SIM's serial bits do nothing), HOLD/READY, bus timing inside an
// instruction.
#pragma once

#include <cstdint>

struct I8085Bus {
  uint8_t (*read)(uint16_t address);            // null: reads 0xFF
  void (*write)(uint16_t address, uint8_t value);
  uint8_t (*port_in)(uint8_t port);             // null: reads 0xFF
  void (*port_out)(uint8_t port, uint8_t value);
  void (*timer_step)(int32_t cycles);           // null: no timer
};

struct I8085State {
  uint8_t F;                 // as the 8080's, plus bit 1 V (tested by RSTV), bit 5 K (JNK/JK)
  uint8_t A;
  uint16_t BC, DE, HL;
  uint16_t PC, SP;
  int32_t cycles_left;
  int32_t halted;
  int32_t ei_delay;
  int32_t mask_state;        // RIM layout: bits 0-2 masks 5.5/6.5/7.5, bit 3 IE, bit 6 RST 7.5 latch
  int32_t line_level[3];     // last level of INTR, RST 5.5, RST 6.5
  int32_t trap_saved;        // mask_state | 0x80 saved when TRAP is taken, else 0
  uint8_t sz_parity[256];
  uint8_t sz_only[256];      // S and Z only (DSUB)
  uint8_t trap_pending;      // TRAP edge latch
  int32_t trap_level;        // last level of the TRAP input
  uint32_t instructions;     // executed since program start
};

extern I8085State i8085_state;
extern I8085Bus i8085_bus;

// Start state: registers zero, tables filled, interrupts as after reset, no handlers,
// instruction count 0.
void i8085_init();
// Clears everything from F to trap_pending, rebuilds the tables, masks all three RST
// inputs with interrupts disabled, TRAP level 0; the instruction count is kept.
void i8085_reset();
void i8085_set_bus(const I8085Bus& bus);
// line 0 INTR, 1 RST 5.5, 2 RST 6.5 (level stored), 3 RST 7.5 (a non-zero level sets
// the request latch), 4 TRAP (a rising level sets the edge latch); others ignored.
void i8085_set_line(int32_t line, int32_t level);
// Runs steps until the budget is used; returns cycles consumed (0 for a budget <= 0).
int32_t i8085_run(int32_t cycles);
// Executes one instruction whose opcode was already fetched (PC points past it).
void i8085_execute(uint8_t opcode);
// Takes the first interrupt that is due (TRAP, RST 7.5, INTR), if any.
void i8085_check_interrupts();
uint16_t i8085_get_pc();
