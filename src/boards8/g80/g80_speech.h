// Speech synthesiser of the G-80 raster kind-1 speech board.
//
// What it models: the linear-prediction synthesiser the board's 8035 feeds: a
// 15-byte frame FIFO, a pitch-pulse or noise excitation and a cascade of six
// two-pole filters, stepped 10,000 times a second and read once per 22050 Hz output
// sample (the latest value is held between steps).
//
// Public calls: speech_synth_init, speech_synth_write (the 8035's MOVX write),
// speech_synth_sample (one output sample), speech_coefficient (the 128-entry table).
//
// Not emulated: the chip's interpolation between frames and its analog output
// stage; a frame is taken whole at a frame boundary only when all 15 bytes are in.
#pragma once

#include <cstdint>

struct SpeechSynth {
  uint8_t fifo[15];         // frame being assembled
  uint32_t fifo_len;        // 0-15; 15 = full
  int16_t b[6], f[6];       // filter coefficients of the six stages
  int16_t z1[6], z2[6];     // filter states
  uint32_t amp;             // excitation amplitude
  uint32_t pitch;           // pitch period minus 1, in steps
  uint32_t voiced;          // non-zero: pulse excitation; zero: noise
  uint32_t frame_len;       // pitch periods in the current frame
  uint32_t period_index;    // pitch periods done in the current frame
  uint32_t pitch_count;     // steps done in the current pitch period
  uint32_t lfsr;            // 15-bit noise register
  uint32_t phase;           // step phase accumulator
  int32_t out;              // latest output value
};

void speech_synth_init(SpeechSynth* s);
void speech_synth_write(SpeechSynth* s, uint8_t value);
int32_t speech_synth_sample(SpeechSynth* s);
int32_t speech_coefficient(uint8_t v);   // +c(v & 0x7F) with bit 7 set, -c(v) without
