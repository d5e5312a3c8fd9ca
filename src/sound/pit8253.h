// Intel 8253 programmable interval timer as a sound source (game-data-packet board
// type 15): three counters clocked at 3579545/3 Hz, modes 0-5, binary or four-digit BCD,
// whose outputs are mixed (19 per high output), DC-filtered and delivered one 22050 Hz
// sample at a time. Counters advance by whole stretches of clocks between output changes.
//
// Public calls: pit8253_init, pit8253_write (ports 0-2 data, 3 control),
// pit8253_sample, pit8253_print_stats, and the counter primitives pit8253_counter_run,
// pit8253_counter_span, pit8253_counter_decrease, pit8253_counter_write.
//
// Not emulated: counter latch and read-back (nothing reads the 8253), gate inputs
// (always high, so modes 1 and 5 never trigger).
#pragma once
#include <cstdint>
#include <cstdio>

struct PitCounter {
    uint16_t value;             // current count (four BCD digits in BCD mode)
    uint16_t count;             // reload value written by the CPU
    uint8_t control;            // bit 0 BCD, bits 1-3 mode, bits 4-5 read/write mode
    uint8_t low_byte;           // first byte of a two-byte load
    uint8_t write_phase;        // 1 when the next byte is the high byte
    int32_t output;             // 0/1 (2 after init: not yet set)
    int32_t gate;               // always 1
    int32_t null_count;         // 1 from a control write until the count is loaded
    int32_t phase;              // counting phase of the mode
    int32_t next_change;        // clocks until the output can next change; -1 never
};

extern PitCounter pit8253_counters[3];
extern uint32_t pit8253_remainder;    // clock remainder carried between samples
extern int32_t pit8253_average;       // DC average in 1/256 units
extern uint32_t pit8253_write_count;
extern uint32_t pit8253_hash;         // FNV-1a of the output samples
extern FILE* pit8253_trace;           // "PIT48.CSV" while VLD_PIT_TRACE48 is set

void pit8253_init();
void pit8253_write(int32_t port, int32_t value);
int32_t pit8253_sample();
void pit8253_print_stats();
int32_t pit8253_counter_run(int32_t counter, int64_t clocks);
int64_t pit8253_counter_span(int32_t counter);
void pit8253_counter_decrease(int32_t counter, int64_t clocks);
void pit8253_counter_write(int32_t counter, int32_t value);
int32_t pit8253_effective_mode(int32_t counter);
