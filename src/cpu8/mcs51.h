// MCS-51 (8051/8751) interpreter, one core for every board that carries one: the
// System 1/2 microcontroller, the DJBOY board's and the 8751 of the 68000 boards. Shaped like the Z80 engine: a
// state record per processor, a reset, a run with a budget of machine cycles that
// carries its overshoot as a debt, and the board's hooks for whatever lies outside
// the processor (special registers other than the CPU's own, MOVX, the timers'
// external inputs).
//
// What it models: all 255 defined opcodes with their flags and published machine
// cycles (1, 2, or 4 for MUL and DIV); the parity flag recomputed after every
// instruction; 128 bytes of internal RAM (indirect and stack accesses at 0x80-0xFF
// read 0xFF and drop writes); direct addresses 0x80-0xFF through the board's special-
// register hooks, except SP, DPL, DPH, PSW, ACC and B, which are the core's own
// registers; the read-modify-write flag around the instructions that read a port's
// latch; five interrupt sources with two priority levels; timers 0 and 1 in modes
// 0-3 (mcs51_timer_step), and a timer-0 count event for boards that clock it from
// outside. Program memory is 4 KB: fetches, operands and MOVC at 0x1000 and above
// read 0xFF. Opcode 0xA5 counts one illegal opcode and does nothing for 1 cycle.
//
// Per-board options: the hooks in Mcs51Board. A null MOVX hook reads 0xFF and drops
// writes; a null timer hook uses mcs51_timer_step.
//
// Public calls: mcs51_reset, mcs51_run, mcs51_timer_step, mcs51_timer0_count_event,
// mcs51_direct_read, mcs51_direct_write, mcs51_parity.
// Not emulated: the serial port (SCON bits 0-1 only act as an interrupt request),
// power-down and idle modes, the pins' quasi-bidirectional drive (the board's hooks
// decide what a port reads), interrupt latency beyond the 2 cycles of the entry.
#pragma once

#include <cstdint>

inline constexpr uint32_t MCS51_PROGRAM_SIZE = 4096;

// Special-register addresses the core and its boards name.
enum : uint8_t {
    MCS51_P0 = 0x80, MCS51_SP = 0x81, MCS51_DPL = 0x82, MCS51_DPH = 0x83, MCS51_TCON = 0x88,
    MCS51_TMOD = 0x89, MCS51_TL0 = 0x8A, MCS51_TL1 = 0x8B, MCS51_TH0 = 0x8C, MCS51_TH1 = 0x8D,
    MCS51_P1 = 0x90, MCS51_SCON = 0x98, MCS51_P2 = 0xA0, MCS51_IE = 0xA8, MCS51_P3 = 0xB0,
    MCS51_IP = 0xB8, MCS51_PSW = 0xD0, MCS51_ACC = 0xE0, MCS51_B = 0xF0,
};

struct Mcs51Board {
    uint32_t (*sfr_read)(uint32_t address);              // 0x80-0xFF but the core's own
    void (*sfr_write)(uint32_t address, uint32_t value);  // called after the image holds value
    uint32_t (*movx_read)(uint32_t address);              // null: 0xFF
    void (*movx_write)(uint32_t address, uint32_t value);  // null: dropped
    void (*timer_step)(uint32_t cycles);                  // null: mcs51_timer_step
};

struct Mcs51Cpu {
    uint16_t pc;
    uint16_t dptr;              // DPH high byte, DPL low byte
    uint8_t a, psw, b, sp;      // PSW: CY 7, AC 6, F0 5, RS1-RS0 4-3, OV 2, P 0
    uint8_t p2;                 // port 2 output latch (the high byte of MOVX @Ri)
    uint8_t rmw;                // 1 while a read-modify-write instruction runs
    uint8_t direct[256];        // 0x00-0x7F internal RAM, 0x80-0xFF special-register image
    uint8_t in_service;         // bit 0 a low-priority interrupt is served, bit 1 a high one
    uint8_t int0, int1;         // external interrupt inputs, 1 = asserted
    uint8_t last_op;            // the opcode fetched last (for the boards' save states)
    uint32_t illegal;           // executions of opcode 0xA5
    uint32_t instructions;
    uint32_t cycles;            // machine cycles run, interrupt entries included
    uint32_t debt;              // cycles run beyond the last budget
    uint8_t program[MCS51_PROGRAM_SIZE];
    const Mcs51Board* board;
};

// Clears everything but the program and the board, then SP = 7, the port 2 latch and
// the images of P0-P3 = 0xFF.
void mcs51_reset(Mcs51Cpu& cpu);

// Runs n machine cycles less the debt; an instruction that passes the budget
// completes and the overshoot becomes the debt.
void mcs51_run(Mcs51Cpu& cpu, int32_t n);

// Advances timers 0 and 1 by count machine cycles (internal clock only).
void mcs51_timer_step(Mcs51Cpu& cpu, uint32_t count);

// One external count of timer 0 (counter mode, TMOD bit 2 set, TR0 set, not gated off).
void mcs51_timer0_count_event(Mcs51Cpu& cpu);

// Direct-address access as the instructions make it (RAM below 0x80).
uint32_t mcs51_direct_read(Mcs51Cpu& cpu, uint32_t address);
void mcs51_direct_write(Mcs51Cpu& cpu, uint32_t address, uint32_t value);

// 1 when v has an odd number of one bits.
uint32_t mcs51_parity(uint32_t v);
