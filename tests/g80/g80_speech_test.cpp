// The kind-1 speech synthesiser: coefficient table, frame loading, saturation and the
// pitch of a voiced frame sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "boards8/g80/g80_speech.h"

namespace {

void write_frame(SpeechSynth* s, std::vector<uint8_t> frame) {
  for (uint8_t v : frame) speech_synth_write(s, v);
}

// A frame with every coefficient 0 (byte 0 gives -c(0) = 0) but stage 0's pair.
std::vector<uint8_t> frame(uint8_t b0, uint8_t f0, uint8_t amp, uint8_t pitch, uint8_t len_voiced) {
  std::vector<uint8_t> v(15, 0);
  v[0] = b0;
  v[1] = f0;
  v[2] = amp;
  v[5] = pitch;
  v[8] = len_voiced;
  return v;
}

TEST(G80Speech, CoefficientTableBreakpointsAndSigns) {
  const std::pair<uint8_t, int32_t> cases[] = {
      {0x00, 0}, {0x80, 0}, {0x81, 9}, {0x01, -9}, {0xA5, 297}, {0xC5, 425},
      {0xE1, 481}, {0xFF, 511}, {0x7F, -511}, {0x26, 301 * -1}};
  for (auto [v, want] : cases) EXPECT_EQ(speech_coefficient(v), want) << int(v);
}

TEST(G80Speech, AFrameIsTakenOnlyWhenComplete) {
  SpeechSynth s;
  speech_synth_init(&s);
  // Until the FIFO is full: one-period frames with zero parameters, output 0.
  for (int i = 0; i < 50; i++) EXPECT_EQ(speech_synth_sample(&s), 0);
  std::vector<uint8_t> f = frame(0, 0, 0xFF, 3, 0x45);
  for (int i = 0; i < 14; i++) speech_synth_write(&s, f[i]);
  speech_synth_sample(&s);
  EXPECT_EQ(s.amp, 0u);
  speech_synth_write(&s, f[14]);
  speech_synth_write(&s, 0x99);  // a sixteenth byte is lost
  EXPECT_EQ(s.fifo_len, 15u);
  while (s.fifo_len == 15) speech_synth_sample(&s);
  EXPECT_EQ(s.amp, 3968u);       // 31 x 128
  EXPECT_EQ(s.frame_len, 5u);
  EXPECT_EQ(s.voiced, 1u);
  EXPECT_EQ(s.pitch, 3u);
}

// The lowest and highest output over n samples of one frame.
std::pair<int32_t, int32_t> extremes(const std::vector<uint8_t>& f, int n) {
  SpeechSynth s;
  speech_synth_init(&s);
  write_frame(&s, f);
  int32_t lo = 0, hi = 0;
  for (int i = 0; i < n; i++) {
    int32_t v = speech_synth_sample(&s);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return {lo, hi};
}

TEST(G80Speech, OutputSaturatesAtPlus63AndMinus64Times256) {
  // 3968 >> 6 = 62 is not yet saturated; a resonance is needed for the limits.
  EXPECT_EQ(extremes(frame(0, 0, 0xFF, 0, 0x7F), 400), std::make_pair(0, 62 * 256));
  EXPECT_EQ(extremes(frame(0, 0, 0xFF, 0, 0x3F), 400), std::make_pair(-62 * 256, 62 * 256));
  // A strongly resonant stage 0.
  EXPECT_EQ(extremes(frame(0x60, 0xC0, 0xFF, 20, 0x7F), 2000), std::make_pair(-64 * 256, 63 * 256));
}

TEST(G80Speech, VoicedOutputPitchFollowsThePeriodWithinOnePercent) {
  // A decaying resonance near 1 kHz (r about 0.9) excited every pitch + 1 steps of 0.1 ms.
  for (uint8_t pitch : {49, 99, 159}) {
    SpeechSynth s;
    speech_synth_init(&s);
    std::vector<uint8_t> f = frame(66, 0x80 | 56, 0x7F, pitch, 0x40 | 63);
    std::vector<double> out;
    for (int i = 0; i < 22050; i++) {
      if (s.fifo_len == 0) write_frame(&s, f);
      out.push_back(speech_synth_sample(&s));
    }
    // The lag of the highest autocorrelation between 0.5 and 1.5 periods.
    const double expect = 22050.0 * (pitch + 1) / 10000.0;
    double best = -1;
    int best_lag = 0;
    std::vector<double> r(static_cast<size_t>(expect * 1.5) + 2);
    for (int lag = static_cast<int>(expect * 0.5); lag < static_cast<int>(r.size()); lag++) {
      double acc = 0;
      for (size_t i = 0; i + lag < out.size(); i++) acc += out[i] * out[i + lag];
      r[lag] = acc;
      if (acc > best) {
        best = acc;
        best_lag = lag;
      }
    }
    // Parabolic refinement of the peak.
    double y0 = r[best_lag - 1], y1 = r[best_lag], y2 = r[best_lag + 1];
    double lag = best_lag + 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2);
    EXPECT_NEAR(lag / expect, 1.0, 0.01) << "pitch " << int(pitch) << " lag " << lag;
  }
}

}  // namespace
