// EQ50 (dedicated type 32): a 68000 main CPU, an 8085 sound CPU with an 8155
// RAM/I-O/timer, the ALPHA83 4-bit microcontroller sharing 1 KB of RAM with the
// 68000, an AY-3-8910, the eight-channel tone generator and three recorded bongo
// samples.
//
// What it models: the set-up (program load, the microcontroller's reset, the sound
// chips, "EQ50BONG.PCM"), the 256-line frame with its two 68000 interrupts and eight
// slices a line for the three processors, the 68000's board registers (the byte map
// itself is m68k_board's), the 8085's memory map (sound latch, tone generator, AY and
// its two sample ports, tone volumes, interrupt inputs, the 8155's RAM), the 8155's
// ports and timer (its terminal count raises TRAP), the microcontroller's control
// writes from the 68000 (interrupt, bus grant, pending write), the inputs and their
// trace ("INPUT50.CSV").
//
// Public calls: boardd_eq50_setup, boardd_eq50_frame, boardd_eq50_map_inputs,
// boardd_eq50_mcu_control, boardd_i8085_read/write, boardd_i8155_port_in/out,
// boardd_i8155_timer_step, boardd_alpha83_start, boardd_eq50_init.
//
// Done elsewhere: the picture (render_t32.h reads the RAMs, scroll, control and flip
// registers and marks below) and the mix of the sound outputs (eq50_sound.h reads the
// 8155's gain and control ports, the AY's port B, the tone-group volumes, the sample
// channels and the noise level and offset below).
#pragma once

#include <cstdint>

#include "boards8/recorded/pcm_container.h"

struct BoarddEq50Bongo {
    uint32_t position;   // next sample index
    uint32_t active;
    uint32_t volume;     // 0-3
};

struct BoarddEq50State {
    // 68000 side (RAM A is the work RAM of m68k_board).
    uint8_t ram_b[0x800];        // text entries (odd bytes of 0x80000-0x80FFF)
    uint8_t ram_c[0x1000];       // playfield entries
    uint8_t ram_d[0x200];        // sprite entries, shared
    uint8_t dirty_b[1024];       // set by writes, cleared by the renderer
    uint8_t dirty_c[256];        // first 512 bytes of RAM C
    uint32_t coin_word;          // coins and switches (0x180000)
    uint32_t player_word;        // both players' controls (0x1C0000)
    uint8_t sound_latch;         // 68000 to 8085
    uint32_t scroll[2];
    uint32_t control;            // 0x380000
    uint32_t flip;               // microcontroller control n = 1: screen flip
    uint32_t reference;          // 1 when VLD_VIDEO_REFERENCE50 is not set (tile caches in use)
    uint32_t tiles_drawn, tiles_reused;   // the renderer's cache counts
    // 8085 side.
    uint8_t i8155[8];            // last values written: command, ports A (tone gain), B, C (solo control), timer low/high
    uint8_t i8155_status;        // bit 6: terminal count reached
    uint32_t timer_running;
    uint32_t timer_value;        // registers 5:4 at the start (mode in bits 14-15)
    uint32_t timer_count;        // cycles left to the terminal count
    uint32_t ay_select;          // 4 bits
    uint32_t ay_port[2];         // last values of AY registers 14 and 15 (15: also the noise control)
    BoarddEq50Bongo bongo[3];
    uint32_t tone_volume;        // the last tone-volume byte
    uint32_t volume_a, volume_b; // tone-group volumes (6 bits), a level in the mix
    double level;                // noise level: 1.0 at a port B bit-3 edge, decays per frame
    double offset;               // 0.8 or 0.0 from port B bit 6, decays per frame
    // Counters.
    uint32_t irq[2];             // level-1 and level-2 interrupts raised
    uint32_t commands, traps, bongo_triggers;
    uint32_t m68k_accumulator, mcu_accumulator;
    PcmContainer bongos;         // EQ50BONG.PCM
    uint32_t samples_missing;
};
extern BoarddEq50State boardd_eq50;

uint8_t boardd_i8085_read(uint16_t address);
void boardd_i8085_write(uint16_t address, uint8_t value);
uint8_t boardd_i8155_port_in(uint8_t port);
void boardd_i8155_port_out(uint8_t port, uint8_t value);
void boardd_i8155_timer_step(int32_t cycles);

// A 68000 byte write at 0x180000 + k x 0x4000 (k 0-15).
void boardd_eq50_mcu_control(uint32_t address);

// Starts the ALPHA83 of types 24 and 32: its program from packet region 13, the
// shared RAM at 0x6000-0x63FF of the main images as its bus, its reset state.
void boardd_alpha83_start();
void boardd_eq50_setup();
void boardd_eq50_frame();
void boardd_eq50_map_inputs(uint8_t p1, uint8_t p2, uint8_t system);
void boardd_eq50_init();
