// Vector CPU interpreter: the 12-bit processor of board type 31 (one instance in global
// state).
//
// What it models: one-byte instructions (a few with an operand byte) over a 4 KB
// program image, two 12-bit accumulators with a one-instruction switch to B, a 4-bit
// RAM page register and a RAM index into 256 words of the 4096-word RAM block, the
// compare fields the conditional jumps test, multiply and normalise steps, the vector
// draw, wait-for-frame and the three-frame watchdog, and the instruction costs.
//
// Public calls: vcpu_init, vcpu_set_bus, vcpu_frame_start, vcpu_run, vcpu_run_core,
// vcpu_slice_elapsed, vcpu_get_pc, vcpu_snapshot, vcpu_snapshot_bytes,
// vcpu_reset_registers.
//
// How a board plugs in: it installs its input, output and draw handlers with
// vcpu_set_bus (board type 31: vcpu_read_switch, vcpu_write_latch, vcpu_draw_line), calls vcpu_init
// with its program image, and each frame vcpu_frame_start followed by its slices of
// vcpu_run. The output handler may call vcpu_slice_elapsed to time-stamp what it does.
// Every program read (opcodes, operand bytes, the table read of 0xE2/0xF2) wraps
// inside the 4 KB image; PC bits 12-15 are a page that only jumps change.
//
// Not emulated: anything that raises the ready flag (0x52/0x5A test it; nothing in the
// system sets it, so those jumps are never taken), the beam itself (the board draws).
#pragma once

#include <cstddef>
#include <cstdint>

struct VcpuBus {
  int32_t (*input)(int32_t index);             // index 0-23 -> 0 or 1; null reads 0
  void (*output)(int32_t bit, int32_t value);  // bit 0-7, value 0 or 1
  void (*draw_vector)(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int32_t shift);
};

inline constexpr uint8_t VCPU_ACC_A = 0, VCPU_ACC_B = 1;

struct VcpuState {
  uint16_t PC;           // bits 0-11 address the image, bits 12-15 the page
  uint16_t A, B;         // 12 significant bits
  uint16_t J;            // jump target
  int16_t X, Y;          // vector start, sign-extended from 12 bits
  uint16_t T;            // shift count set by normalise (0-16), the vector scale
  uint8_t acc;           // VCPU_ACC_A or VCPU_ACC_B: the accumulator the next instruction uses
  uint8_t I;             // RAM index: page * 16 + word
  uint8_t P;             // RAM page, also the page of a page jump
  uint8_t halted;        // 1 after wait-for-frame until the next frame starts
  uint8_t watchdog;      // frame starts since the program last cleared it
  uint8_t x_flag;        // low 12 bits of X are not 0x800 (taken at the fetch of 0x51/0x59)
  uint16_t cmp_a;        // A at the last instruction that set the compare fields
  uint16_t carry_word;   // complement of the last sum (bit 12 is tested)
  uint16_t cmp_old;      // the accumulator's value before that instruction
  uint16_t cmp_operand;  // that instruction's operand
  uint16_t history[2];   // last_result two instructions ago, one instruction ago
  uint16_t last_result;  // value each instruction leaves (normally its accumulator)
  uint16_t ready_flag;   // tested by 0x52/0x5A; cleared by every reset
  int32_t cycles_left;   // of the current run
};

// What the exit report writes at the head of the "STATE50.BIN" block.
struct VcpuSnapshot {
  uint32_t PC, A, B, I, J, P, X, Y, T, cmp_a, carry_word, cmp_old, cmp_operand, history0, history1,
      last_result, ready_flag, halted, watchdog;
};
inline constexpr size_t VCPU_SNAPSHOT_BYTES = 76;
inline constexpr uint32_t VCPU_IMAGE_SIZE = 4096;
inline constexpr uint32_t VCPU_RAM_WORDS = 4096;

extern VcpuState vcpu_state;
extern VcpuBus vcpu_bus;
extern const uint8_t* vcpu_program;        // the program image (first 4096 bytes read)
extern uint16_t vcpu_ram[VCPU_RAM_WORDS];  // the instructions reach words 0-255
extern uint64_t vcpu_instructions;         // executed since vcpu_init

// Stores the image pointer (null: an image of zeros), applies the reset values, clears
// the RAM block and the instruction count. The bus is kept.
void vcpu_init(const uint8_t* program);
// A null handler reads 0 / drops the output / draws nothing.
void vcpu_set_bus(const VcpuBus& bus);
// halted = 0; watchdog + 1; at 3 every register takes its reset value (RAM kept).
void vcpu_frame_start();
// Runs instructions until the budget is used; returns cycles - cycles_left (a
// wait-for-frame ends the run with cycles_left = -1).
int32_t vcpu_run(int32_t cycles);
void vcpu_run_core();
int32_t vcpu_slice_elapsed();  // 512 - cycles_left
uint16_t vcpu_get_pc();
void vcpu_snapshot(VcpuSnapshot& out);
void vcpu_snapshot_bytes(const VcpuSnapshot& s, uint8_t out[VCPU_SNAPSHOT_BYTES]);
void vcpu_reset_registers();
