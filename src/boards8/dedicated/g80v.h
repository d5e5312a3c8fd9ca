// The G-80 vector board (dedicated type 28): the vector generator that draws the
// symbol list of the 4 KB vector memory into a 1024 x 832 frame, the frame schedule of
// the main Z80 (build 6) in 256 steps with the sound boards' shares, the port map
// (bit-select inputs, spinner, multiplier, sound and speech latches), the inputs, and
// the sound: the programmable sound board (the universal sound board's 8035 and timer
// chips, variants 3 and 4), the speech board (a second 8035 feeding the speech
// synthesiser, variants 1, 2 and 4) and the analog-circuit latches (variants 0-2).
//
// What it models: the generator walks up to 64,452 draw clocks a frame; each symbol
// entry costs 160 clocks and each vector 64 plus its steps. A vector whose ends are
// both on screen is one Bresenham line (fast case); otherwise, and always with
// VLD_VIDEO_REFERENCE48, the beam is stepped through 8.8 accumulators and each
// on-screen stretch is drawn as a line. Both give the same frame for on-screen
// vectors. Variant 3 stores the picture turned by a quarter turn (832 x 1024).
//
// Public calls: g80v_setup, g80v_run_frame, g80v_draw_vectors, g80v_port_in,
// g80v_port_out, g80v_map_inputs, g80v_sound_sample, g80v_frame_pixel,
// g80v_transfer_frame, g80v_frame_width/height, g80v_report_head/tail,
// g80v_write_dump, g80v_init.
//
// The analog circuits of variants 0-2 run in the circuit wrapper (gvnet48.h): the latch
// writes reach it stamped with the main CPU's cycle count and its samples make the
// board's output. A circuit that cannot start ends the program with "G80 circuit audio
// initialization failed" and exit code 1.
//
// Not emulated: beam intensity beyond the 6-bit colour of each vector.
#pragma once

#include <cstdint>
#include <cstdio>

#include "boards8/g80/g80_speech.h"
#include "boards8/usb/usb.h"
#include "cpu8/mcs48.h"

constexpr int32_t G80V_FRAME_WIDTH = 1024;
constexpr int32_t G80V_FRAME_HEIGHT = 832;
constexpr uint32_t G80V_DRAW_BUDGET = 64452;

struct G80vVector {
    uint16_t frame[G80V_FRAME_WIDTH * G80V_FRAME_HEIGHT];  // pens 0-63; turned for variant 3
    int32_t beam_x, beam_y;       // raw 11-bit beam position
    uint32_t segments;            // lines drawn in the last frame ("segments")
    uint32_t drawclocks;          // draw clocks the last frame used ("drawclocks")
    uint32_t vectors, stepped;    // vectors of the last frame, and those walked step by step
    uint32_t draw_ticks;          // main-CPU tick total when the last draw started
    int32_t turned;               // variant 3
    // Rows of the frame store drawn this frame (cleared at the next draw), and rows
    // changed since the last transfer: the draw clears and the transfer maps only those.
    uint8_t drawn[1024], stale[1024];
    const uint8_t* last_dst;      // the transfer's last destination (null: map every row)
    uint8_t last_slots[64];
};

struct G80vBoard {
    uint32_t variant;
    uint8_t input_ports[5];       // g80v_input_ports A-E
    int32_t dial;                 // g80v_dial, -127..127
    uint32_t spinner_count;       // 7 bits
    uint32_t spinner_direction;   // 1 after a negative dial
    uint32_t multiplicand, product;
    uint8_t control;              // port 0xF8 (bit 0: port 0xFC reads port E)
    uint8_t effects[2];           // ports 0x3E, 0x3F of the circuit variants
    uint8_t speech_gate;          // port 0x3B (bit 3 lets the speech into the mix)
    uint8_t speech_command;       // port 0x38 (0xFF at start)
    uint8_t speech_ready;         // the speech 8035's T0 latch
    int32_t extra_debt;           // cycles added by status reads during the running slice
    uint32_t commands;            // sound-board and speech command writes
    uint32_t coins, starts;
    uint8_t previous_system;      // the system byte (pressed bits) of the previous frame
    int32_t coin_hold[2];
    uint32_t usb_accumulator, speech_accumulator, cpu_accumulator;
    uint32_t audio_hash, clipped;
    uint32_t circuit_writes;      // circuit latch writes (all variants 0-2)
};

extern G80vVector g80v_vector;
extern G80vBoard g80v_board;
extern UsbBoard g80v_usb;           // the programmable sound board
extern Mcs48Cpu g80v_speech_cpu;    // the speech board's 8035
extern SpeechSynth g80v_speech;     // its synthesiser and 15-byte FIFO

// One-time set-up of the loaded type 28 packet (the runner calls it).
void g80v_setup();
// One frame: the vectors, then 256 CPU steps with the sound boards and the sound step.
void g80v_run_frame();
// The vector generator over the vector memory (also called by tests).
void g80v_draw_vectors();

uint32_t g80v_port_in(uint32_t port);
void g80v_port_out(uint32_t port, uint32_t value);
void g80v_map_inputs(uint8_t p1, uint8_t p2, uint8_t system);

// The sound boards of the variant: set-up, their share of one of the frame's 256
// steps, and one signed 8-bit main sample of the mix.
void g80v_sound_setup();
void g80v_sound_step_share();
int8_t g80v_sound_sample();
void g80v_sound_init();

int32_t g80v_frame_width();    // 1024, or 832 turned
int32_t g80v_frame_height();
uint16_t g80v_frame_pixel(int32_t x, int32_t y);
// Maps every cell of the frame through 64 host slots into dst (one byte a cell, rows
// of g80v_frame_width()). Given the same destination and slots as last time, only the
// rows that changed since are mapped again: the result is the same.
void g80v_transfer_frame(uint8_t* dst, const uint8_t* slots);

void g80v_report_head(std::FILE* f);   // the audio line before the common lines
void g80v_report_tail(std::FILE* f);   // the board line after them
void g80v_write_dump(std::FILE* f);    // frame, vector memory and timing record
void g80v_init();
