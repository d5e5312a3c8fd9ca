// MCS-48 interpreter: the one core for every 8035/8048-family processor of the system.
//
// What it models: the 8035 instruction set (accumulator, PSW with carry, auxiliary
// carry, F0, register bank and 3-bit stack pointer, 64 bytes of internal RAM with the
// eight-level stack at 8-23, F1, the memory-bank flag, P1/P2 latches, the timer /
// event counter with its 32-cycle prescaler, the T1 clock of the sound boards, the
// external and timer interrupts) and, through a per-board description (Mcs48Board),
// the differences of the boards that carry one:
//   - the universal sound board (Zaxxon family, G-80 raster kind 5),
//   - the G-80 raster speech board's 8035,
//   - the uPD7751-type speech processors (G-80 raster kind 4, the System 16A sound
//     board): a 1 KB subset, 10-bit program counter, branches into the page of the
//     next instruction, port-expander writes MOVD P4-P7,
//   - later the VIC Dual music CPU and the G-80 vector board's two 8035s.
// A board gives its program image, the set of opcodes it executes, its address rules,
// and hooks for its ports, test pins, external bus and per-cycle side effects.
//
// Public calls: mcs48_init (start state), mcs48_reset (board reset), mcs48_run (owed
// machine cycles), mcs48_timer_step (timer and T1 clock for cycles that execute
// nothing), mcs48_opcodes_8035 / mcs48_opcodes_upd7751 (opcode sets), mcs48_t1_clock.
//
// Not emulated: the bus timing inside an instruction (each costs 1 or 2 machine
// cycles as a whole); the 8243 expander itself (MOVD P4-P7 reach the board's port
// hook, ORLD/ANLD are unsupported everywhere); single-step and external-access pins;
// the one-instruction delay after EN I. An opcode outside a board's set prints the
// board's message once, stops that processor for the rest of the run and costs one
// cycle; its timers (and the board's per-cycle hook) keep running.
#pragma once

#include <cstdint>

struct Mcs48Cpu;

enum Mcs48Pin : int32_t {
  MCS48_PIN_T0 = 0,       // JT0 / JNT0
  MCS48_PIN_T1 = 1,       // JT1 / JNT1
  MCS48_PIN_INT = 2,      // JNI jumps and the external interrupt is requested while 1 (line low)
  MCS48_PIN_COUNTER = 3,  // the event counter's input level (defaults to the T1 level)
};

// Port numbers of the port hooks: 0 the bus (INS A,BUS), 1 P1, 2 P2, 4-7 the expander
// ports written by MOVD P4-P7.
struct Mcs48Board {
  const char* unsupported_format;  // printf format (opcode, its address) for the error line
  const uint8_t* supported;        // 256 flags: 1 = the board executes this opcode
  uint32_t pc_mask;                // 0xFFF (4 KB), 0x7FF (2 KB) or 0x3FF (1 KB, 10-bit PC)
  uint8_t timer;                   // 1: timer/counter and T1 clock advance every cycle
  uint8_t branch_page_next;        // 1: conditional jumps land in the page of the next instruction
  uint8_t timer_irq_from_tf;       // 1: the timer interrupt is taken on tf (cleared), not on the request
  uint8_t start_held;              // 1: the processor starts held in reset
  // Hooks; a null hook takes the plain behaviour named beside it.
  uint8_t (*read_port)(Mcs48Cpu*, int32_t port);                      // BUS 0xFF, P1 p1, P2 p2
  void (*write_port)(Mcs48Cpu*, int32_t port, uint8_t value, uint8_t old);  // after the latch is stored
  uint8_t (*read_ext)(Mcs48Cpu*, uint8_t low);                        // MOVX A,(Ri): 0xFF
  void (*write_ext)(Mcs48Cpu*, uint8_t low, uint8_t value);           // MOVX (Ri),A: nothing
  int32_t (*pin)(Mcs48Cpu*, int32_t which);                           // T0 1, T1 the T1 clock, INT 0
  void (*tick)(Mcs48Cpu*, int32_t cycles);                            // after the timer logic
};

struct Mcs48Cpu {
  uint8_t a;
  uint8_t psw;              // C 7, AC 6, F0 5, BS 4, bit 3 not stored, SP 2-0
  int32_t pc;               // 12 bits (10 on the uPD7751 type)
  uint8_t iram[64];         // R0-R7 at 0-7 / 24-31, stack at 8-23
  uint8_t t;                // timer / counter
  int32_t timer_mode;       // 0 stopped, 1 timer, 2 event counter
  uint32_t prescaler;       // 0-31
  uint8_t tf;               // timer flag
  uint8_t tcnti_enable;
  uint8_t tcnti_pending;
  uint8_t int_enable;       // EN I / DIS I
  uint8_t in_interrupt;     // from interrupt entry until RETR
  uint8_t f1;
  uint8_t mb;               // memory bank: address bit 11 of JMP and CALL
  uint8_t p1, p2;
  uint32_t t1_frac;         // T1 clock phase 0-255
  uint32_t t1_count;        // T1 clock count; the T1 level is its bit 4
  int32_t t1_prev;          // counter input seen at the previous cycle
  int32_t budget;           // machine cycles owed (negative: overrun paid back next run)
  int32_t held;             // 1: held in reset, no instruction runs
  uint8_t failed;           // 1 after an unsupported opcode, for good
  uint32_t instructions;
  uint8_t command;          // command latch written by the main CPU
  uint8_t status;           // bit 0 P1 bit 7, bit 7 P2 bit 6 (sound-board status)
  // Wiring, set by mcs48_init and kept by mcs48_reset.
  const Mcs48Board* board;
  const uint8_t* program;   // at least pc_mask + 1 bytes
  void* user;               // the board's own record
};

extern const uint8_t mcs48_opcodes_8035[256];     // the 8035 set without the expander group
extern const uint8_t mcs48_opcodes_upd7751[256];  // the uPD7751-type subset

// Start state of the table of fields (everything 0, p1 = p2 = 0xFF, held from the
// board), wired to board and program.
void mcs48_init(Mcs48Cpu* cpu, const Mcs48Board* board, const uint8_t* program, void* user);
// Board reset: tf, tcnti_pending, timer mode, tcnti_enable, in_interrupt, f1, mb, a
// and psw become 0, pc 0, p1 = p2 = 0xFF. iram, t, the prescaler, int_enable, the T1
// clock, held and failed keep their values.
void mcs48_reset(Mcs48Cpu* cpu);
// Adds cycles to the budget and runs while it is positive (see the header comment).
void mcs48_run(Mcs48Cpu* cpu, int32_t cycles);
// Timer, T1 clock and the board's tick hook for n cycles without executing.
void mcs48_timer_step(Mcs48Cpu* cpu, int32_t n);
// The T1 clock's level (bit 4 of its count).
inline int32_t mcs48_t1_clock(const Mcs48Cpu* cpu) { return static_cast<int32_t>((cpu->t1_count >> 4) & 1); }
