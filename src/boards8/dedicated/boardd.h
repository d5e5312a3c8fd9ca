// The dedicated (game-data-packet) board driver's shared state: the CPUs' 64 KB
// memory images, the per-CPU slot records of the frame runner, the board latches and
// port images the bus handlers, the video and the sound read, and the counters the
// exit report prints.
//
// What it models: one loaded board at a time; everything lives in fixed storage for
// the whole run. A RAM store of the main CPU goes to its data image and its opcode
// image alike (code run from RAM fetches what was written) and counts one write.
//
// Public calls: boardd_ram_store, boardd_state_init, boardd_init (the whole driver's
// start state, tests).
//
// Not done here: the per-type devices (their own modules), the frame schedule
// (runner), the generators and renderers.
#pragma once

#include <cstdint>

#include "cpuz80/z80.h"

// Memory images of the board's CPUs (64 KB each). CPU 0's data and opcode images are the
// two halves of one block, so the Z80 reaches its opcode space at a fixed distance from
// its data within a single array; the two images are plain pointers into it.
constexpr uint32_t BOARDD_IMAGE_SIZE = 0x10000;        // bytes of each image
constexpr int32_t BOARDD_OPCODE_OFFSET = 0x10000;      // opcode image - data image
extern uint8_t boardd_cpu0_space[2 * BOARDD_IMAGE_SIZE];   // CPU 0 data, then its opcodes
inline uint8_t* const boardd_main_image = boardd_cpu0_space;                           // CPU 0 data (region 0); "M"
inline uint8_t* const boardd_opcode_image = boardd_cpu0_space + BOARDD_OPCODE_OFFSET;  // its opcodes (region 1); "O"
extern uint8_t boardd_cpu2_image[0x10000];    // CPU 1 (region 2); "S"
extern uint8_t boardd_cpu3_image[0x10000];    // CPU 2 of types 25 and 27
extern uint8_t boardd_t27_vram[0x1000];       // type 27 video RAM 0xB000-0xBFFF in column order

// One Z80 of the board while it is not running.
struct DedicatedCpuSlot {
    Z80Context context;    // registers and bus lists
    uint32_t iff2;         // the build's IFF2, kept beside the context
    uint32_t clock;        // Hz
    uint32_t accumulator;  // cycle accumulator, 8 fraction bits
    int32_t debt;          // cycles run beyond the last budget
    uint32_t ticks;        // all cycles run, interrupt acceptance included
    uint32_t nmi_pending;  // deliver an NMI before the next slice
    uint32_t irq_pending;  // the IRQ line is asserted
};
extern DedicatedCpuSlot boardd_cpus[3];
extern int32_t boardd_cpu_index;        // the running CPU: 0 main, 1 second, 2 third

// Latches and port images.
extern uint8_t boardd_input_ports[8];   // ports 0-7 prepared by the input mapping each frame
extern uint8_t boardd_control[6];       // board control latch bytes (byte 0 = "control=")
extern uint8_t boardd_latch_bits[8];    // addressable output latch Q0-Q7 (0 or 1 each)
extern uint8_t boardd_ppi[8];           // two 8255 images: A, B, C, control of chip 0, then chip 1

// Counters of the exit report.
extern uint32_t boardd_writes;          // main-CPU RAM addresses stored ("writes")
extern uint32_t boardd_sound_writes;    // sound-chip register writes ("soundwrites")
extern uint32_t boardd_banks;           // bank selections ("banks")
extern uint32_t boardd_frames;          // frames run
extern uint32_t boardd_errors;          // invalid opcodes met

// Stores v at address x of the main CPU's data and opcode images; one write counted.
inline void boardd_ram_store(uint32_t x, uint32_t v) {
    boardd_main_image[x & 0xFFFF] = static_cast<uint8_t>(v);
    boardd_opcode_image[x & 0xFFFF] = static_cast<uint8_t>(v);
    boardd_writes++;
}

// Puts the images, slots, latches and counters in their start state.
void boardd_state_init();
// Puts every module of the dedicated-board driver in its start state.
void boardd_init();
