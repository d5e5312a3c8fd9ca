// System 1 and System 2 boards: a main Z80 fetching its opcodes from a separately
// decrypted image, a sound Z80, two SN76489-type tone chips and, on kinds 24 and 26,
// an 8751 microcontroller (the MCS-51 core).
//
// What it models: the game-data packet ("S1A1", "S1B1", "S2A1"); the memory and port
// maps of both Z80s (sys1_mem_read/write, sys1_port_in/out) with the 8255 or the
// direct latches, the collision flags, the System 2 video-RAM window and bank
// switching; the frame runner (260 lines, one 256-cycle slice per CPU and line, the
// main CPU's 0.4 extra cycles per opcode fetch, interrupts at fixed lines, the sound
// NMI, the microcontroller's share); the tone chips at 22050 Hz into the audio ring;
// the line composition of sprites, the fixed and the scrolled tile layer through the
// priority PROM with its collisions; the palette words; the key matrix, dials, light
// gun and second stick; the exit report and "S1STATE.BIN".
//
// Public calls: sys1_run_frame, sys1_init, sys1_audio_pull, sys1_map_inputs,
// sys1_read_analog, sys1_screen_height, sys1_screen_rotation, sys1_palette_word,
// sys1_default_dip1/2, sys1_report, the bus handlers, sys1_video_control_write,
// sys1_system_control_write, sys1_compose_line, sys1_video_init,
// sys1_mcu_sfr_read/write, sys1_mcu_timer_step, sys1_reset_state (tests).
// VLD_S1_SCALAR (present = set) selects the plain line composition: tiles decoded
// from the ROM planes instead of the caches, sprites and mixing half pixel by half
// pixel. The lines and the collision flags are the same.
//
// Not emulated: save states (refused by the core); the 8255's input modes (ports
// read back their latches); the sound CPU's port space (reads 0xFF).
#pragma once

#include <cstdint>

#include "boards8/common/audio_ring.h"
#include "boards8/common/sn76489.h"
#include "cpu8/mcs51.h"
#include "cpuz80/z80.h"

// ---- driver state ----
struct Sys1Cpu {
    Z80Context context;
    uint32_t iff2;
    uint32_t irq_pending;
    int32_t carry;          // cycles run beyond the last slice (negative: short of it)
    uint32_t ticks;         // cycles run
    uint32_t errors;        // invalid opcodes met
};

struct Sys1State {
    uint8_t mem[3 * 0x10000];       // main image, sound image, main opcode image
    Sys1Cpu cpu[2];                 // 0 main, 1 sound
    uint32_t current_cpu;           // whose accesses the bus handlers serve
    uint32_t nmi_pending;           // sound NMI
    uint32_t fetch_remainder;       // main CPU's 0.4 cycle per opcode fetch, in fifths
    uint32_t mcu_remainder;         // microcontroller share, in thirds
    uint32_t sound_latch;           // 8255 port A / the direct latch
    uint32_t port_b;
    uint32_t system_control;        // 8255 port C
    uint32_t ppi_control;
    uint32_t video_control;
    uint32_t sound_commands;
    uint32_t latch_full;            // direct latch: a command waits
    uint32_t frames;
    uint8_t bg_collision[64];
    uint8_t bg_summary;
    uint8_t sprite_collision[1024];
    uint8_t sprite_summary;
    uint8_t vram2[16384];           // System 2 video RAM, eight 2 KB pages
    uint16_t frame[224 * 256];      // palette-RAM byte per pixel
    Sn76489State chip[2];
    uint32_t sample_phase;
    BoardAudioRing ring;
    // inputs
    uint32_t dial[2];
    int32_t gun_x, gun_y;
    uint32_t gun_latch, shot, trigger_prev;
    uint32_t key_row, row_clock_prev;
    uint8_t key_rows[7];
    // microcontroller board lines
    uint32_t mcu_latch;             // command latch shared with the main CPU
    uint32_t mcu_port0;             // what the program reads on P0 and last wrote there
    uint32_t mcu_status;            // port 1 output (kind 24), read at port 0x1C
    uint32_t mcu_port1_out;         // port 1 output of kind 26
    uint32_t mcu_prev_p2;
    // packet layout, recorded at set-up
    const uint8_t* tile_rom;
    const uint8_t* sprite_rom;
    const uint8_t* priority_prom;
    const uint8_t* colour_proms;    // red, green, blue; null without
    const uint8_t* program_banks;   // 4 x 16 KB
    const uint8_t* opcode_banks;    // System 2: 4 x 16 KB
    uint32_t plane_size;
    uint32_t sprite_banks;
    uint32_t banked;
    uint32_t direct_latch;
    uint32_t initialised;
};

extern Sys1State sys1;
extern Mcs51Cpu sys1_mcu;
extern int32_t& sys1_gun_x;   // light-gun position kept by sys1_read_analog (kind 26)
extern int32_t& sys1_gun_y;

// ---- driver ----
void sys1_init();
void sys1_reset_state();      // forgets the set-up (tests); the next frame sets up again
void sys1_report();
void sys1_video_control_write(uint32_t value);
void sys1_system_control_write(uint32_t value);
uint32_t sys1_screen_rotation();
int32_t sys1_sample();        // one 22050 Hz sample of both tone chips (tests)

// ---- bus ----
uint32_t sys1_mem_read(uint32_t address, Z80MemRange* entry);
void sys1_mem_write(uint32_t address, uint32_t value, Z80MemRange* entry);
uint32_t sys1_port_in(uint32_t port, Z80PortRange* entry);
void sys1_port_out(uint32_t port, uint32_t value, Z80PortRange* entry);
uint32_t sys1_mcu_sfr_read(uint32_t address);
void sys1_mcu_sfr_write(uint32_t address, uint32_t value);
void sys1_mcu_timer_step(uint32_t count);
extern const Mcs51Board sys1_mcu_board;         // kind 24
extern const Mcs51Board sys1_mcu_board_master;  // kind 26

// ---- video ----
// Builds the tile caches and selects the fast composition when caches is true; the
// plain composition otherwise (also when the plane size leaves no tiles).
void sys1_video_init(bool caches);
void sys1_compose_line(int32_t line);
uint32_t sys1_palette_word(uint32_t n);
uint16_t sys1_brightest_colour();
