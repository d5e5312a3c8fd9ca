/*
 * Turns 15-byte parameter frames into speech samples. speech_synth_write collects the bytes,
 * speech_synth_sample runs the step clock, and step sends a pulse or noise through six filters in
 * series. A full FIFO is consumed by load_frame only when the current frame has ended; until then
 * further bytes are dropped. speech_synth_init must come first, since a zero noise register would
 * stay zero.
 */
#include "boards8/g80/g80_speech.h"

#include <cstring>

namespace {

int32_t magnitude(int32_t k) {
  if (k == 0) return 0;
  // Slopes of 8, 4, 2 and 1 meet at 297, 425 and 481. The largest result is 511, for k = 127.
  if (k <= 37) return 9 + 8 * (k - 1);
  if (k <= 69) return 297 + 4 * (k - 37);
  if (k <= 97) return 425 + 2 * (k - 69);
  return 481 + (k - 97);
}

// Stage of each coefficient pair in the frame: bytes (0,1), (3,4), (6,7), (9,10), (11,12), (13,14).
constexpr int kStageByte[6] = {0, 3, 6, 9, 11, 13};

void load_frame(SpeechSynth* s) {
  std::memset(s->z1, 0, sizeof s->z1);
  std::memset(s->z2, 0, sizeof s->z2);
  for (int i = 0; i < 6; i++) {
    s->b[i] = static_cast<int16_t>(speech_coefficient(s->fifo[kStageByte[i]]));
    s->f[i] = static_cast<int16_t>(speech_coefficient(s->fifo[kStageByte[i] + 1]));
  }
  // Five bits of value and three of shift: 0xA3 gives 3 << 5 = 96.
  s->amp = static_cast<uint32_t>(s->fifo[2] & 0x1F) << (s->fifo[2] >> 5);
  s->pitch = s->fifo[5];
  s->frame_len = s->fifo[8] & 0x3F;
  s->voiced = (s->fifo[8] >> 6) & 1;
  s->fifo_len = 0;
}

void step(SpeechSynth* s, bool full) {
  if (s->period_index >= s->frame_len) {
    if (full) load_frame(s);
    else s->frame_len = 1;
    s->period_index = 0;
    s->pitch_count = 0;
  }
  const int32_t amp = static_cast<int32_t>(s->amp);
  int32_t x = s->voiced ? (s->pitch_count == 0 ? amp : 0) : ((s->lfsr & 2) ? amp : -amp);
  const uint32_t t = s->lfsr ^ ((s->lfsr ^ (s->lfsr >> 1)) << 15);
  s->lfsr = (t >> 1) & 0x7FFF;
  int16_t y = 0;
  for (int i = 0; i < 6; i++) {
    // With coefficients up to 511, the feedback gains stay below 1 for b and below 2 for f.
    int32_t sum = x + ((s->z2[i] * s->b[i]) >> 9) + ((s->z1[i] * s->f[i]) >> 8);
    y = static_cast<int16_t>(sum);
    s->z2[i] = s->z1[i];
    s->z1[i] = y;
    x = y;
  }
  // A period lasts pitch + 1 steps: 99 gives 100 Hz.
  if (s->pitch_count == s->pitch) {
    s->period_index++;
    s->pitch_count = 0;
  } else {
    s->pitch_count++;
  }
  int32_t v = y >> 6;
  if (v > 63) v = 63;
  if (v < -64) v = -64;
  s->out = v * 256;
}

}  // namespace

int32_t speech_coefficient(uint8_t v) { return (v & 0x80) ? magnitude(v & 0x7F) : -magnitude(v); }

void speech_synth_init(SpeechSynth* s) {
  std::memset(s, 0, sizeof *s);
  s->lfsr = 0x7FFF;
}

void speech_synth_write(SpeechSynth* s, uint8_t value) {
  if (s->fifo_len <= 14) s->fifo[s->fifo_len++] = value;
}

int32_t speech_synth_sample(SpeechSynth* s) {
  const bool full = s->fifo_len == 15;  // as it was when this output sample began
  s->phase += 10000;
  while (s->phase >= 22050) {
    s->phase -= 22050;
    step(s, full && s->fifo_len == 15);
  }
  return s->out;
}
