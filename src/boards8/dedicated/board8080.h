// The two 8080 boards of the dedicated family: BOARD49 (type 29, a character-mapped
// board whose picture the runner builds line by line from video RAM while the CPU
// runs) and ST50 (type 30, a beam and a motor-driven sight steered by two dials).
//
// What it models: the set-up (page table of the 8080's direct reads, RAM cleared,
// the ST50 panel's three remap pens), the 262-line frames with the CPU's line budget
// and carried debt, the BOARD49 READY wait (a video-RAM write during the visible
// lines holds the 8080 until line 224) and coin one-shot, the ST50 dials, beam and
// interrupt, both boards' memory and port handlers (boardd_i8080_*), their inputs
// and input traces ("INPUT49.CSV", "INPUT50.CSV"), the BOARD49 line renderer with its
// per-cell cache (VLD_REFERENCE49 redraws every cell) into the native frame (pens 0
// and 1, which the frame transfer reads).
//
// Public calls: boardd_b49_setup, boardd_b49_frame, boardd_st50_setup,
// boardd_st50_frame, boardd_b49_map_inputs, boardd_st50_map_inputs, boardd_b49_sample,
// boardd_i8080_read/write/port_in/port_out, boardd_i8080_stop,
// boardd_board8080_init.
//
// BOARD49's sound (boardd_b49_sample): its recorded voices from "B49DEPTH.PCM"
// (variant 4, five entries) or "B49BOOM.PCM" (one entry) and, on every variant but 4,
// the square-wave tone of port 2 through a one-pole high-pass. ST50 is a silent board.
#pragma once

#include <cstdint>

#include "boards8/recorded/pcm_container.h"

// BOARD49's picture straight into host colours: row r of the 224 takes the 256 cells
// that start at cell r x 288 of the native frame (0 = off) and writes off or on at
// r x 256 (the presentation's path unless VLD_REFERENCE49 is set).
void boardd_draw_board49_bitmap(uint8_t* out, uint8_t off, uint8_t on);

// BOARD49 (type 29).
struct BoarddB49State {
    uint32_t variant;             // packet byte 7; variant 4 has its own map
    uint32_t reference;           // 1 when VLD_REFERENCE49 is set: every cell redrawn
    uint32_t line;                // scanline being run
    uint32_t coin_status;         // the program's coin flag (port 1; variant 4 port bit 3)
    uint8_t coin_pending;         // set by a coin, moved to the status by OUT 1 bit 7
    int32_t coin_countdown;       // lines until the coin signal is released
    uint8_t port4;                // last sample-port value (edges start samples)
    uint32_t tone;                // last value written to port 2 (the tone byte)
    uint32_t playing;             // bit k: sample k plays
    uint32_t position[5];         // next sample index of each voice
    uint32_t loop[5];             // 1: restarts at its end
    uint32_t coins, ready_waits, sound_triggers;
    uint32_t rendered, reused;    // cells drawn / found unchanged in the cache
    uint32_t direct_frames;       // frames drawn straight into host colours (boardd_draw_board49_bitmap)
    uint8_t cache_valid[224][32];
    uint8_t cache_byte[224][32];
    double sound_state;           // the tone stage's high-pass coefficient
    double tone_phase;            // square wave phase 0..2: high in [1, 2)
    double tone_level;            // the high-pass output h and its last input y
    double tone_input;
    uint32_t audio_hash;          // FNV-1a of the board's main samples
    PcmContainer samples;         // B49DEPTH.PCM (variant 4) or B49BOOM.PCM
    uint32_t samples_missing;
};
extern BoarddB49State boardd_b49;

// ST50 (type 30).
struct BoarddSt50State {
    int32_t x, y;                 // sight position -128..127
    int32_t aim_x, aim_y;         // dial velocities of this frame, -32..32
    uint32_t beam, speed;         // beam position 0..255 and its step per frame
    uint8_t beam_stop, beam_mark; // set by the frame, cleared by the program
    uint8_t latch[2][8];          // two groups of one-bit outputs; group 1 bit 6 = motor
    uint8_t beam_reg[3];          // low address bytes of the last beam-register writes
    uint8_t regs[16];             // byte registers the picture reads
    uint32_t rng;                 // xorshift state of the random port
    uint32_t irq_request, irqs;   // RST 7 request held until accepted; interrupts taken
    uint32_t remap[3];            // pens that stand in for 1021-1023 in the game area
    uint32_t draws;               // panel draws
};
extern BoarddSt50State boardd_st50;

// The ST50 picture: 256 columns x 280 rows of pens, the game area in rows 0-231 and
// the panel of score digits and lamps below it.
constexpr int32_t ST50_WIDTH = 256;
constexpr int32_t ST50_HEIGHT = 280;
extern uint16_t boardd_st50_store[ST50_WIDTH * ST50_HEIGHT];
// Draws the ST50 picture from the board's memory and registers (after the colours).
void boardd_draw_st50();

extern int32_t boardd_i8080_stop;   // READY wait: non-zero holds the 8080

uint8_t boardd_i8080_read(uint16_t address);
void boardd_i8080_write(uint16_t address, uint8_t value);
uint8_t boardd_i8080_port_in(uint8_t port);
void boardd_i8080_port_out(uint8_t port, uint8_t value);

void boardd_b49_setup();
// One main sample of BOARD49 (voices and tone); updates the board's audio hash.
int8_t boardd_b49_sample();
void boardd_b49_frame();
void boardd_st50_setup();
void boardd_st50_frame();
void boardd_b49_map_inputs(uint8_t p1, uint8_t p2, uint8_t p3, uint8_t system);
void boardd_st50_map_inputs(uint8_t p1, uint8_t system);

void boardd_board8080_init();
