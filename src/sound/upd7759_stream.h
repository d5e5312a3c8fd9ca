// Streamed uPD7759 speech decoder: the chip in slave mode, fed byte by byte by the sound Z80.
//
// The decoder asks for each byte with a non-maskable interrupt; the Z80 answers by writing
// the byte to the data port (0x80 after port folding); the control port (0x40) carries the
// ROM bank, the start line (bit 7) and the reset line (bit 6). The decoder is clocked from
// the Z80's executed cycles (128 ticks per 1000 cycles: 640 kHz at 5 MHz) and turns ADPCM
// nibbles into 16-bit samples queued at the output rate; upd7759_stream_resample reads them.
//
// Public calls: upd7759s_reset (set-up), upd7759s_control, upd7759s_data, upd7759s_busy,
// upd7759s_clock, upd7759_stream_resample, upd7759s_print_stats, upd7759s_init.
#pragma once
#include <cstdint>

#include "sound/snd_resample.h"

extern struct Upd7759Stream {
    int32_t state;            // 0-12
    int32_t countdown;        // ticks to the next state step
    int32_t next_state, next_wait;  // of a pending request (state 12)
    uint8_t data;             // last byte written to the data port
    uint8_t held;             // byte whose low nibble comes next
    uint8_t repeat;           // repeat flag
    int32_t m;                // nibble period (1-64)
    int32_t count;            // nibbles left
    int32_t sample;           // ADPCM sample
    int32_t step;             // ADPCM step state (0-15)
    uint32_t tick_rem;        // 0-999
    uint32_t phase;           // output phase
    uint8_t reset_line;       // bit 6 of the last control write
    uint8_t start_latch;      // 1 when bit 7 of the last control write was clear
    uint32_t starts, requests, nibbles, produced, overflows;
    uint32_t hash;            // FNV-1a over the produced samples
} upd7759s;

extern SndQueue16 upd7759s_queue;

void upd7759s_reset();                   // decoder and queue at their set-up state
void upd7759s_control(uint8_t value);    // port 0x40: bank register and lines
void upd7759s_data(uint8_t value);       // port 0x80
uint8_t upd7759s_busy();                 // port 0x80 read: 0x80 idle, else 0
void upd7759s_clock(int32_t z80_cycles); // advance by the Z80 cycles executed
void upd7759_stream_resample(int16_t* out, int32_t n);
void upd7759s_print_stats();

void upd7759s_init();
