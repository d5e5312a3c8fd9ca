// Eight-channel tone generator of board type 32's sound board (one instance in global
// state).
//
// What it models: eight voices in two groups of four. A voice divides the chip clock
// by a 9-bit counter value from the note table and steps an 8-bit toggle counter; four
// of its bits, an octave apart, are the voice's outputs, each integrated over the
// sample time and scaled by an attack/decay/release envelope whose speeds come from
// RC constants and one external capacitor per voice. A 17-bit noise generator can
// replace any voice's tone. Each group sums its voices into four octave outputs that
// its control register enables one by one; voice 7's two lowest outputs also come out
// alone, unweighted. One call gives one set of eleven float outputs at the output rate
// (22050 Hz on the board).
//
// Public calls: tonegen_init (board level: clock, then reset), tonegen_write
// (register 0-13), tonegen_step (eleven floats); beneath them tonegen_set_clock_rate,
// tonegen_reset, tonegen_write_reg, tonegen_update. The note table is
// tonegen_note_table (code x 512 + counter).
//
// Registers: 0-7 key on (bit 7 set; 0xD8 and above selects noise, else bits 0-6 the
// note) or key off of voice n; 8/9 attack rate of group 0/1 (bits 0-2); 10/11 decay rate
// of group 0/1 (bits 0-3); 12/13 control of group 0/1 (bits 0-3 enable the octave sums
// from the lowest up, bit 4 holds the envelope). Registers above 13 are ignored.
//
// Not emulated: the analog mixing after the chip (the board mixes the eleven outputs
// with its own weights and filter).
#pragma once

#include <cstdint>

struct ToneGenVoice {
  uint8_t mode;          // 0 tone, 1 noise
  int32_t period;        // divider period, 65536 per output sample: (counter value * update_step) >> 1
  int32_t counter;       // time left until the next toggle-counter step
  uint8_t toggle;        // 8-bit toggle counter
  uint8_t mask[4];       // toggle bits of the four octave outputs, lowest octave first
  int32_t eg_out;        // envelope output, eg / 16
  int32_t eg_phase;      // -1 off, 0 attack, 1 decay, 2 release
  int32_t eg_cnt;        // envelope step accumulator
  int32_t eg;            // envelope level 0 - 0x8000
  uint8_t eg_hold;       // attack does not end by itself; key-off enters decay, not release
  double attack_rate;    // ar_table entry * capacitor
  double decay_rate;     // dr_table entry * capacitor
  double release_rate;   // dr_table[0] * capacitor
  int32_t note;          // note of the last key-on, -1 none
};

struct ToneGen {
  ToneGenVoice voice[8];  // voices 0-3 group 0, 4-7 group 1
  int32_t enable[4][2];   // octave-sum enables, all ones or 0: [control bit][group]
  int32_t noise_cnt;      // fractional noise clock, 16-bit fraction
  int32_t noise_step;     // (int)(clock / rate * 512)
  int32_t noise_rng;      // 17-bit shift register, 1 after reset
  int32_t noise_clocks;   // changes of bit 16 of noise_rng; bits 0-3 are the noise outputs
  int32_t update_step;    // (int)(65536 * rate / clock)
  double ar_table[8];
  double dr_table[16];
  uint8_t control[2];     // last values of registers 12 and 13
  int32_t clock;          // chip clock in Hz
  int32_t rate;           // output sample rate in Hz
  double capacitor[8];    // external capacitor per voice, farads
};

// [0]-[3] group 0's octave sums, highest octave first; [4]-[7] group 1's; [8] and [9]
// voice 7's second-lowest and lowest octave alone; [10] the noise bit.
struct ToneGenOutput {
  float out[11];
};

inline constexpr int TONEGEN_NOTES = 88;
extern const uint16_t tonegen_note_table[TONEGEN_NOTES];
extern ToneGen tonegen;

// Board level.
void tonegen_init(int32_t clock);
void tonegen_write(int32_t reg, int32_t value);
void tonegen_step(float* buffer);  // eleven floats

// Beneath.
void tonegen_set_clock_rate(int32_t clock, int32_t rate);  // rate 0 means 44100
void tonegen_reset();
void tonegen_write_reg(int32_t reg, uint8_t value);
void tonegen_update(ToneGenOutput& out);
