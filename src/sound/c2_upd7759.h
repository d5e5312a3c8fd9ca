// System C2 uPD7759 ADPCM speech chip, modelled as a command interpreter clocked at
// 640 kHz over a sample ROM of 128 KB banks (the `c2samples` ROM): the 68000 side selects
// a bank, enables the chip, starts sample N and polls the busy line; the C2 sound step
// runs it for the ticks of each output sample and mixes 32 x its current sample value.
//
// Public calls: upd7759_set_enable, upd7759_busy, upd7759_set_bank, upd7759_start,
// upd7759_run, upd7759_current_sample, upd7759_reset_playback (the C2 sound reset),
// upd7759_init (start state), upd7759_attach_rom (a ROM other than the script's).
//
// Not emulated: the chip's slave (streamed) mode, the DRQ line, the output filter and
// the D/A range (the ADPCM accumulator is used as it stands, unclamped).
#pragma once
#include <cstdint>

struct Upd7759C2 {
    int32_t enabled;            // 1 when the reset line is released
    int32_t state;              // 0 idle, 1 command, 2 count, 3 data high nibble, 4 low nibble
    int32_t ticks_left;         // ticks until the state is processed again
    int32_t bank;               // selected 128 KB bank
    int32_t address;            // offset of the next byte within the bank
    int32_t sample;             // ADPCM accumulator (the output value)
    int32_t step_index;         // 0..15
    int32_t nibbles_left;       // codes left in the current data run
    int32_t rate_factor;        // 1..64: each code lasts 4 x rate factor ticks
    int32_t repeat_count;       // repetitions of the following command still owed
    int32_t repeat_address;     // address of the command to repeat
    int32_t data_byte;          // byte whose low nibble state 4 uses
    uint8_t armed;              // a nonzero command byte has run; a zero byte now ends the sample
    uint32_t sample_starts;     // statistics
    uint32_t codes_decoded;     // statistics
};

extern Upd7759C2 upd7759_c2;
extern const uint8_t upd7759_step_table[16][8];  // magnitudes for codes 0-7 (8-15 negate)
extern const int8_t upd7759_index_adjust[8];

void upd7759_init();
void upd7759_attach_rom(const uint8_t* data, uint32_t size);
void upd7759_set_enable(int32_t value);
int32_t upd7759_busy();
void upd7759_set_bank(int32_t value);
void upd7759_start(int32_t n);
void upd7759_run(int32_t ticks);
int32_t upd7759_current_sample();
void upd7759_reset_playback();
