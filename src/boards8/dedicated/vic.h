// The VIC Dual board (type 14): one Z80 (build 4) with a character-mapped 256 x 224
// screen and no interrupts, 262 lines a frame of 123 cycles each (1,933,560 Hz), the
// ports that read the controls with time-derived bits (coin, scanline, blanking, a
// 250 Hz square wave, a protection response) and write the coin acknowledge, the
// palette bank and two sound groups; the sound groups start and stop recorded-sample
// voices, drive the Head On discrete circuit or the analog circuit wrapper (Frogs,
// Borderline: every write time-stamped in Z80 cycles) and reset the music CPU; the
// music board's 8035 (the shared MCS-48 core with this board's options) drives an
// AY-3-8910 or an 8253 from its ports and external bus.
//
// Public calls: boardd_vic_init, boardd_vic_frame, boardd_vic_port_in,
// boardd_vic_read_input_port, boardd_vic_port_out, boardd_vic_trigger_samples,
// boardd_vic_reset_music, boardd_vic_port_write, boardd_vic_pit_write,
// boardd_vic_music_setup, boardd_vic_music_line, boardd_vic_time, boardd_vic_sample (the type's mix), boardd_map_vic_inputs,
// boardd_vic_report.
//
// Not emulated: the discrete sound circuits of the games that have neither a Head On
// circuit nor an analog circuit description (their sound latch writes are counted as
// events only); the 8253 image of the non-8253 variants is kept but drives nothing.
// A circuit that fails to start ends the program with "VIC circuit audio
// initialization failed" and exit code 1.
#pragma once

#include <cstdint>

#include "boards8/recorded/pcm_container.h"
#include "cpu8/mcs48.h"

struct VicVoice {
    int32_t sample;     // entry of the container
    uint32_t position;  // next sample
    uint8_t loop;
};

struct BoarddVicPit {   // one 8253 image (nothing reads it but the state dump)
    uint8_t access[3], mode[3], toggle[3], waiting[3], loaded[3];
    uint16_t count[3];
};

struct BoarddVicBoard {
    uint32_t trace;            // 1 when VLD_VC48_TRACE is present at set-up: the port
                               // handlers' trace flag (no trace output is defined for it)
    uint32_t variant;          // header byte 7 (the game map of the ports)
    uint32_t map;              // header byte 40: video RAM at 0xC000 for 1-3
    uint32_t prom;             // header byte 41: colour PROM present
    uint32_t palette_bank;     // 0-3
    uint32_t background;       // bits 2-3 (variant 12)
    uint32_t line, line_offset;
    uint64_t cycles;           // Z80 cycles, +123 a line
    uint32_t coin_countdown;
    uint8_t coin_signal;       // read by kind-2 rows: 0 while a coin is being taken
    uint8_t sound_ports[2];    // last value of sound groups 0 and 1
    uint32_t events;           // sound-group value changes
    uint32_t coins;
    uint16_t background_pens[2][8][256];
    // recorded samples
    PcmContainer pcm;
    VicVoice voices[13];
    uint32_t active, triggers, sample_activity, circuit_activity, clips;
    uint32_t hash;             // FNV-1a over the main samples
    uint8_t headon, pit;       // Head On circuit / 8253 model in use
    // music CPU
    Mcs48Cpu music;
    uint8_t music_program[0x1000];  // the 1 KB ROM repeated over the address space
    uint8_t ext_ram[1024];
    uint32_t music_accumulator;
    uint8_t port_byte;         // group-1 value; bit 3 is the music CPU's T1 (inverted)
    uint8_t data_latch;        // PSG data (port 1)
    uint8_t p2_control;        // variant 15: last port 2 byte; others: bus control bits
    uint8_t psg_select;
    uint32_t psg_writes;
    BoarddVicPit pits[3];
    // inputs
    uint8_t toggles[4], toggle_prev[32];
    uint8_t previous_system;
    uint32_t pending_coins, coin_frame;
    int8_t psg_buffer[8];
};
extern BoarddVicBoard boardd_vic_board;

void boardd_vic_init();
void boardd_vic_frame();
// The Z80 reset (context loaded, reset, stored; IFF2 and the cycle carry cleared).
void boardd_vic_reset_cpu();
uint32_t boardd_vic_port_in(uint32_t port);
uint32_t boardd_vic_read_input_port(uint32_t n);
void boardd_vic_port_out(uint32_t port, uint32_t value);
void boardd_vic_trigger_samples(int32_t group, uint32_t value, uint32_t old);
void boardd_vic_reset_music();
void boardd_vic_port_write(uint32_t value, int32_t port);     // a music-CPU port write
void boardd_vic_pit_write(int32_t chip, int32_t reg, uint32_t value);
// Music CPU: wiring and held start (set-up), one line of its clock (frame).
void boardd_vic_music_setup();
void boardd_vic_music_line();
// Z80 cycles since the start of the run at this moment (the sound writes' time stamp).
uint32_t boardd_vic_time();
int8_t boardd_vic_sample();
// Type 14's controls: idle bytes, the map's wiring rows, coins (a coin resets the CPU).
void boardd_map_vic_inputs(uint8_t p1, uint8_t p2, uint8_t system);
void boardd_vic_report();
