// The TURBO family of dedicated boards: type 12 (TURBO, a driving game with wheel,
// gear lever, accelerator and LED score digits) and types 15 and 16 (the T3 boards,
// type 15 with one Z80 and a periscope reticle, type 16 with a second, sound CPU).
// They share the LED digit display controller and draw their game picture line by
// line while the CPU runs, catching up to the beam before the CPU changes what the
// picture is made of.
//
// What it models:
//   - the digit display controller (boardd_digit_ram; commands in bits 5-7 of a
//     command byte, as in an 8279 keyboard/display interface);
//   - TURBO: the main-CPU memory map, four 8255s (video registers and sound
//     triggers), the wheel latch and collision register with their trace, the line
//     renderer, the 96-pixel dashboard, the six sample voices of "TURBO.PCM" on four
//     output buses, and the wheel, gear and accelerator inputs;
//   - T3: two 8255s with the sound handshake of type 16, the second CPU's map with
//     its overlay bits, the game-picture line renderer, the set-up (sprite steps,
//     samples, reticle), the frame schedule and the score panel drawn with the
//     built-in font and seven-segment digits, the eight sample voices on two buses.
//
// Both line renderers have a plain path (VLD_VIDEO_REFERENCE48, read each frame:
// every table read checked, every pixel stepped) and a fast one with the same output
// (plain reads, the pixels no sprite draws taken from colours kept between lines).
//
// Public calls: see each section. Not emulated: the analog sound circuits these
// samples stand in for; the digit controller's keyboard scanning (sensor reads
// return the board's idle value).
#pragma once

#include <cstdint>

#include "boards8/recorded/pcm_container.h"

// --- the digit display controller ---------------------------------------------------
struct BoarddDigitDisplay {
    uint8_t digits[16];
    uint8_t index;        // 0-15
    uint8_t auto_inc;     // non-zero: the index advances after each data access
    uint8_t read_mode;    // 0 sensor, 1 display
    uint8_t command[8];   // last 5-bit operand of each command
    uint32_t writes;      // digit data writes ("ledwrites")
};
extern BoarddDigitDisplay boardd_digit_ram;
// address bit 0: 1 command, 0 data.
void boardd_digit_write(uint32_t address, uint32_t value);
// Data reads in display mode give the digit at the index; otherwise `idle`; odd 0.
uint32_t boardd_digit_read(uint32_t address, uint32_t idle);

// --- TURBO (type 12) -------------------------------------------------------------------
struct BoarddTurboVoice {
    int32_t sample;       // -1 idle
    uint32_t position;    // 24.8 samples
    uint8_t step;         // voices 0-4: samples per output sample
};
struct BoarddTurboChannel {
    uint32_t accumulator;   // 24-bit position fraction
    uint32_t step;
    uint32_t address;       // 16-bit nibble address (bit 15: runs backwards)
    uint32_t word;          // the nibble spread over the four planes
};
struct BoarddTurboState {
    uint8_t ppi[16];            // four 8255s {A, B, C, control}: video registers and sound
    uint8_t wheel;              // steering position (inputs)
    uint8_t wheel_latch;        // position latched by the CPU
    uint8_t gear;               // 0 low, 1 high
    uint8_t control;            // the control byte read at 0xFD00 (0xFB at rest)
    uint8_t collision;          // low 4 bits: collision flags, cleared by the CPU
    uint8_t last_buttons;       // player-1 buttons of the previous frame
    int32_t line_marker;        // last line rendered this frame, -1 at frame start
    int32_t line;               // the runner's current scanline
    uint8_t video_reference;    // VLD_VIDEO_REFERENCE48 read this frame: checked reads, every pixel stepped
    uint32_t steps[256];        // sprite horizontal steps
    BoarddTurboChannel channel[8];
    BoarddTurboVoice voice[6];
    uint8_t loop[6];            // voices 4 and 5 may loop
    uint32_t step5;             // voice 5's 24.8 step
    PcmContainer pcm;
    // Counters of the exit line.
    uint32_t dial_reads, steer_frames, gear_shifts, collision_lines, clears;
    uint16_t panel[96 * 256];   // the dashboard (pens)
};
extern BoarddTurboState boardd_turbo;

// Main-CPU memory (the build-2 handlers route type 12 here).
uint32_t boardd_turbo_read(uint32_t address);
void boardd_turbo_write(uint32_t address, uint32_t value);
void boardd_turbo_ppi_write(uint32_t reg, uint32_t ppi, uint32_t value);
void boardd_turbo_sound_port(uint32_t value, uint32_t reg, uint32_t old);
// Set-up: sprite steps, idle voices, PPI controls, TURBO.PCM from the samples folder.
void boardd_turbo_sound_init();
// One output sample of the voices: the main sample, the four bus values pending.
int8_t boardd_turbo_sample();
// One frame: 264 lines of 320 cycles, the interrupt at line 224, the picture caught
// up after every slice.
void boardd_turbo_frame();
// Renders every line the beam has passed since the last call (up to line 223).
void boardd_turbo_line_step();
// Drops the pens the renderer keeps between lines (each frame does; so must a caller
// that changes the packet's PROM bytes between line steps).
void boardd_turbo_pens_forget();
void boardd_draw_turbo_panel();
void boardd_draw_turbo_digit(int32_t row, int32_t column, uint32_t value);
void boardd_map_turbo_inputs();
void boardd_turbo_init();

// --- T3 (types 15 and 16) ---------------------------------------------------------------
struct BoarddT3Voice {
    int32_t sample;
    uint64_t position;        // 16.16 samples
    uint32_t step;            // 16.16
    uint32_t loop;
    int32_t gain_main, gain_a, gain_b;
};
struct BoarddT3Slot {
    uint32_t accumulator;
    uint32_t step;
    uint32_t address;         // 17 bits: bit 16 runs backwards
    uint32_t word;            // the nibble at bits 0, 8, 16, 24, shifted by the slot number
    uint32_t visible;         // 1 << slot, or 0
};
struct BoarddT3State {
    uint8_t ppi[8];               // chip 0 A, B, C, control; chip 1
    uint8_t overlay[0xE000];      // address-bit array written by the second CPU below 0xE000
    uint32_t writes;              // main-CPU writes ("writes")
    uint32_t stars;               // overlay writes ("stars")
    uint32_t commands;            // sound-command reads of the second CPU ("commands")
    uint32_t sprite_lines;        // lines with a sprite on them ("spriteLines")
    uint32_t steps[256];          // sprite horizontal steps
    BoarddT3Slot slot[8];
    int32_t line_marker;          // last game line rendered, -1 at frame start
    int32_t line;                 // the runner's current scanline
    uint8_t video_reference;      // VLD_VIDEO_REFERENCE48 read this frame: checked reads, every cell stepped
    BoarddT3Voice voice[8];
    uint32_t active;              // bit v: voice v sounding
    uint32_t triggers, audible, clipped;
    PcmContainer pcm;
    uint8_t panel_state[16];      // the digits the panel shows
    uint32_t panel_valid, panel_draws;
    uint32_t reticle[4096];       // reticle pixels, row x 512 + column of the 512 x 448 game space
    uint32_t reticle_count;
    uint8_t reticle_mask[512 * 448];
};
extern BoarddT3State boardd_t3;
// The game picture (512 cells a line, 224 lines) and the panel (type 15: 512 x 64,
// type 16: 128 x 448).
extern uint16_t boardd_t3_game[512 * 224];
extern uint16_t boardd_t3_panel[512 * 64 > 128 * 448 ? 512 * 64 : 128 * 448];

uint32_t boardd_t15_read_byte(uint32_t address);
void boardd_t15_write_byte(uint32_t address, uint32_t value);
void boardd_t3_ppi_write(uint32_t reg, uint32_t chip, uint32_t value);
void boardd_t3_sound_port(uint32_t value, uint32_t reg, uint32_t old);
// The second CPU's ports (type 16): every read takes the sound command.
uint32_t boardd_t3_port_in(uint32_t port);
void boardd_t3_port_out(uint32_t port, uint32_t value);
void boardd_t3_line_step();
// Drops the colours the renderer keeps between lines (each frame does; so must a
// caller that changes the packet's PROM bytes between line steps).
void boardd_t3_colours_forget();
void boardd_t3_setup();
void boardd_t3_frame();
void boardd_t3_draw_panel();
int8_t boardd_t3_sample();
void boardd_t3_init();
