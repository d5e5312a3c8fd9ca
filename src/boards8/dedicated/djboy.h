// The DJBOY board (dedicated board type 27): three Z80s (CPU 0 the main game CPU,
// CPU 1 the sound CPU, CPU 2 the second game CPU) and an MCS-51 microcontroller
// between CPU 2 and the game logic, a double-buffered sprite layer drawn from a
// 512-entry sprite list, eight ADPCM sample voices in two groups of four beside a
// YM2203, and the port maps of its three CPUs.
//
// What it models: the one-time set-up (third CPU, microcontroller program, first
// banks), the frame of 256 lines cut into 16 sub-steps in which the Z80s and the
// microcontroller advance in turn, the interrupts of lines 64 and 240, the sprite
// list drawn at line 240 (chained positions wrap at 9 bits), the microcontroller's
// special-function registers wired to the command/reply handshake, the input bytes
// and CPU 2's reset line, the ports of the three CPUs (banks, sound command, YM2203,
// sample voices, video registers, NMIs) and the voices' sample generator.
//
// Public calls: boardd_djboy_setup, boardd_djboy_frame, boardd_djboy_z80_slice,
// boardd_djboy_mcu_sfr_read/_write (the microcontroller's board hooks; its timers are
// the MCS-51 core's, gated by the INT0 level kept in the core's int0),
// boardd_djboy_port_in/_out, boardd_djboy_draw_sprites, boardd_djboy_overlay_sprites,
// boardd_djboy_generate,
// boardd_djboy_init.
//
// Memory the board keeps in CPU 2's image: the sprite list at 0xC000-0xCFFF and the
// palette (512 words, xxxxRRRR GGGGBBBB) at 0xD000-0xD3FF. Not emulated: the
// microcontroller's serial port (its flags only request an interrupt) and MOVX
// (reads 0xFF).
#pragma once

#include <cstdint>

#include "boards8/dedicated/soundgen.h"
#include "cpu8/mcs51.h"
#include "boards8/dedicated/render_t17_27.h"

constexpr uint32_t DJBOY_SPRITE_RAM = 0xC000;   // in boardd_cpu3_image
constexpr uint32_t DJBOY_PALETTE_RAM = 0xD000;  // in boardd_cpu3_image

// One ADPCM sample voice (positions in 4-bit sample units of packet region 11).
struct BoarddDjboyVoice {
    uint32_t position;
    uint32_t end;
    uint32_t active;
    int32_t gain;          // 256 = unity
    BoarddAdpcm adpcm;     // decoder signal and step index
};

struct BoarddDjboyState {
    // CPU 2 -> CPU 1 sound command.
    uint8_t command;
    uint32_t command_pending;
    uint32_t commands;
    // Sample voices: group 0 = voices 0-3 (CPU 1 port 6), group 1 = voices 4-7 (port 7).
    BoarddDjboyVoice voice[8];
    int32_t selected[2];   // sample chosen for the next start, -1 none
    uint32_t triggers;
    uint32_t rate;         // the voices' nibble clock accumulator
    int32_t total, bus_sum[2];
    int64_t highpass[2];
    // CPU 2 <-> microcontroller.
    uint8_t mcu_command;
    uint32_t mcu_command_pending;
    uint8_t reply;
    uint32_t reply_pending;
    uint32_t replies;
    uint8_t p0, p1, p2, p3;  // the latches the microcontroller last wrote
    uint32_t int0_level;
    uint32_t cpu2_held;    // CPU 2 held in reset by P3 bit 1
    uint32_t cpu2_resets;
    uint32_t mcu_debt;
    // CPU 0's interrupt data byte (CPU 2's video registers and the sprite layer are
    // boardd_djboy_video's, read by the renderer).
    uint8_t vector;
    // Bank selected per CPU (-1 before the first selection) and copies made.
    int32_t bank[3];
    uint32_t bank_copies;
    uint32_t bank_cache;   // 1: a selection of the current bank copies nothing
    uint32_t z80_accumulator, mcu_accumulator;
};
extern BoarddDjboyState boardd_djboy;
extern Mcs51Cpu boardd_djboy_mcu;

void boardd_djboy_setup();
void boardd_djboy_frame();
void boardd_djboy_z80_slice(int32_t cpu, int32_t budget);
uint32_t boardd_djboy_mcu_sfr_read(uint32_t address);
void boardd_djboy_mcu_sfr_write(uint32_t address, uint32_t value);
// Port read and write of whichever CPU boardd_cpu_index names.
uint32_t boardd_djboy_port_in(uint32_t port);
void boardd_djboy_port_out(uint32_t port, uint32_t value);
// Draws the sprite list into the layer buffer boardd_djboy_video.bank names (at line
// 240 the renderer has just shown the buffer drawn a frame before; the bank then flips
// and the new list goes into the other buffer).
void boardd_djboy_draw_sprites(bool rows);
// Puts the shown sprite layer's non-zero cells of rows y0..y1 over the frame (within
// the window).
void boardd_djboy_overlay_sprites(int32_t y0, int32_t y1);
// One output sample's g of the board's sound (voices + YM2203 chip 0); sets the
// pending bus values 0 and 1.
int32_t boardd_djboy_generate();
void boardd_djboy_init();
