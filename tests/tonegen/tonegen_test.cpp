// Eight-channel tone generator: note table and clock constants, key on/off and the
// noise switch, envelope phases and hold, control enables, the noise register's steps,
// reset, and the pitch of a rendered note against the note table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "boards8/dedicated/tonegen.h"

namespace {

constexpr int32_t kClock = 2170900, kClockLow = 1696500;

ToneGenOutput step() {
  ToneGenOutput o;
  tonegen_update(o);
  return o;
}

uint32_t counter_of(int n) { return tonegen_note_table[n] & 0x1FF; }
uint32_t code_of(int n) { return tonegen_note_table[n] >> 9; }

TEST(ToneGen, NoteTableSpotEntries) {
  const struct {
    int note;
    uint32_t counter, code;
  } spots[] = {{0, 506, 7}, {1, 478, 7}, {2, 451, 7}, {12, 253, 7}, {13, 478, 6}, {49, 478, 3},
               {73, 478, 1}, {84, 253, 1}, {85, 253, 1}, {86, 253, 1}, {87, 13, 7}};
  for (auto s : spots) {
    EXPECT_EQ(counter_of(s.note), s.counter) << s.note;
    EXPECT_EQ(code_of(s.note), s.code) << s.note;
  }
}

TEST(ToneGen, ClockConstants) {
  for (auto [clock, update, noise] : {std::tuple{kClock, 665, 50408}, std::tuple{kClockLow, 851, 39392}}) {
    tonegen_init(clock);
    EXPECT_EQ(tonegen.rate, 22050);
    EXPECT_EQ(tonegen.update_step, update);
    EXPECT_EQ(tonegen.noise_step, noise);
    double s = 2119040.0 / clock;
    EXPECT_DOUBLE_EQ(tonegen.ar_table[5], 870.0 * 32 * s);
    EXPECT_DOUBLE_EQ(tonegen.dr_table[3], 17400.0 * 8 * s);
    EXPECT_DOUBLE_EQ(tonegen.dr_table[14], 101000.0 * 16 * s);
  }
  tonegen_set_clock_rate(kClock, 0);
  EXPECT_EQ(tonegen.rate, 44100);
}

TEST(ToneGen, KeyOnNoteAndNoise) {
  tonegen_init(kClock);
  ToneGenVoice& v = tonegen.voice[2];
  tonegen_write(2, 0x80 | 49);
  EXPECT_EQ(v.note, 49);
  EXPECT_EQ(v.period, int32_t((478u * 665u) >> 1));
  EXPECT_EQ(v.mask[0], 1 << 3);
  EXPECT_EQ(v.mask[3], 1 << 0);
  EXPECT_EQ(v.eg_phase, 0);
  for (int i = 0; i < 50; i++) step();
  // The same note again restarts the attack but reloads neither period nor toggle.
  tonegen_write(2, 0x00);
  EXPECT_EQ(v.eg_phase, 2);  // release (no hold)
  uint8_t toggle = v.toggle;
  int32_t counter = v.counter, eg = v.eg;
  tonegen_write(2, 0x80 | 49);
  EXPECT_EQ(v.eg_phase, 0);
  EXPECT_EQ(v.toggle, toggle);
  EXPECT_EQ(v.counter, counter);
  EXPECT_EQ(v.eg, eg);
  // 0xD8 and above: noise, note kept; the same note then brings the tone back.
  tonegen_write(2, 0xD8);
  EXPECT_EQ(v.mode, 1);
  EXPECT_EQ(v.note, 49);
  tonegen_write(2, 0x80 | 49);
  EXPECT_EQ(v.mode, 0);
  // Octave code 1: the upper masks stop at bit 0.
  tonegen_write(2, 0x80 | 84);
  EXPECT_EQ(v.mask[0], 1 << 1);
  EXPECT_EQ(v.mask[1], 1 << 0);
  EXPECT_EQ(v.mask[3], 1 << 0);
}

TEST(ToneGen, RateRegistersAndIgnoredRegisters) {
  tonegen_init(kClock);
  tonegen_write(8, 0xF3);   // group 0 attack: entry 3
  tonegen_write(11, 0x1E);  // group 1 decay: entry 14
  EXPECT_DOUBLE_EQ(tonegen.voice[1].attack_rate, tonegen.ar_table[3] * 0.47e-6);
  EXPECT_DOUBLE_EQ(tonegen.voice[5].attack_rate, tonegen.ar_table[0] * 0.47e-6);
  EXPECT_DOUBLE_EQ(tonegen.voice[6].decay_rate, tonegen.dr_table[14] * 0.47e-6);
  EXPECT_DOUBLE_EQ(tonegen.voice[2].decay_rate, tonegen.dr_table[0] * 0.47e-6);
  static ToneGen before;
  before = tonegen;
  tonegen_write(14, 0xFF);
  tonegen_write(255, 0x80);
  tonegen_write(-1, 0x80);
  EXPECT_EQ(0, std::memcmp(&before, &tonegen, sizeof before));
}

TEST(ToneGen, AttackPassesIntoDecayThenOff) {
  tonegen_init(kClock);
  tonegen_write(8, 7);  // slowest attack
  tonegen_write(0, 0x80 | 40);
  ToneGenVoice& v = tonegen.voice[0];
  int samples = 0;
  int32_t last = 0;
  while (v.eg_phase == 0 && samples < 100000) {
    last = v.eg;
    step();
    ++samples;
  }
  ASSERT_EQ(v.eg_phase, 1);
  EXPECT_GE(v.eg, 0x6666);  // decay begins on the sample that reaches 0x6666
  EXPECT_LT(last, 0x6666);
  EXPECT_GT(samples, 10);
  EXPECT_EQ(v.eg_out, v.eg / 16);
  // Decay (and the release after key-off) falls to 0; the next sample turns it off.
  tonegen_write(0, 0x00);
  EXPECT_EQ(v.eg_phase, 2);
  while (v.eg > 0) step();
  EXPECT_EQ(v.eg_phase, 2);
  step();
  EXPECT_EQ(v.eg_phase, -1);
  EXPECT_EQ(v.eg_out, 0);
}

TEST(ToneGen, HoldKeepsTheAttackAndTurnsKeyOffIntoDecay) {
  tonegen_init(kClock);
  tonegen_write(0, 0x80 | 40);
  ToneGenVoice& v = tonegen.voice[0];
  while (v.eg_phase == 0) step();
  ASSERT_EQ(v.eg_phase, 1);
  tonegen_write(12, 0x10);  // hold: a decaying voice returns to attack
  EXPECT_EQ(v.eg_phase, 0);
  EXPECT_EQ(tonegen.voice[4].eg_hold, 0);  // group 1 untouched
  for (int i = 0; i < 2000; i++) step();
  EXPECT_EQ(v.eg_phase, 0);
  EXPECT_EQ(v.eg, 0x8000);
  tonegen_write(0, 0x00);
  EXPECT_EQ(v.eg_phase, 1);  // decay, not release
  tonegen_write(12, 0x00);
  EXPECT_EQ(v.eg_hold, 0);
  tonegen_write(0, 0x00);
  EXPECT_EQ(v.eg_phase, 2);
}

TEST(ToneGen, ControlZeroSilencesTheSumsButNotVoice7Alone) {
  tonegen_init(kClock);
  for (int r = 0; r < 8; r++) tonegen_write(r, 0x80 | (10 + 7 * r));
  tonegen_write(12, 0x10);  // hold, no enables
  tonegen_write(13, 0x10);
  bool solo_moved = false;
  for (int i = 0; i < 3000; i++) {
    ToneGenOutput o = step();
    for (int k = 0; k < 8; k++) ASSERT_EQ(o.out[k], 0.0f) << k;
    solo_moved |= o.out[8] != 0.0f && o.out[9] != 0.0f;
  }
  EXPECT_TRUE(solo_moved);
  // With every enable on, the same voices do reach the sums.
  tonegen_write(12, 0x1F);
  tonegen_write(13, 0x1F);
  float energy[8] = {};
  for (int i = 0; i < 3000; i++) {
    ToneGenOutput o = step();
    for (int k = 0; k < 8; k++) energy[k] += std::fabs(o.out[k]);
  }
  for (int k = 0; k < 8; k++) EXPECT_GT(energy[k], 1.0f) << k;
  // The solo outputs do not depend on the envelope: voice 7 off still sounds there.
  tonegen_init(kClock);
  bool moved = false;
  for (int i = 0; i < 100; i++) {
    ToneGenOutput o = step();
    moved |= o.out[9] != 0.0f;
  }
  EXPECT_EQ(tonegen.voice[7].eg_phase, -1);
  EXPECT_TRUE(moved);
}

TEST(ToneGen, NoiseRegisterSteps) {
  tonegen_init(kClock);
  uint32_t rng = 1, clocks = 0;
  int64_t phase = 0;
  for (int i = 0; i < 5000; i++) {
    ToneGenOutput o = step();
    phase += 50408;
    for (int64_t n = phase >> 16; n > 0; n--) {
      uint32_t before = rng;
      bool out = rng & 1;
      rng >>= 1;
      if (out) rng ^= 0x12000;
      if ((before ^ rng) & 0x10000) ++clocks;
    }
    phase &= 0xFFFF;
    ASSERT_EQ(o.out[10], (rng & 0x10000) ? 1.0f : 0.0f) << i;
  }
  EXPECT_EQ(uint32_t(tonegen.noise_rng), rng);
  EXPECT_EQ(uint32_t(tonegen.noise_clocks), clocks);
  // A noise voice's octave values follow noise_clocks bits 3..0 (lowest octave first).
  // Voice 0 alone (the others are off), held at full level.
  tonegen_write(12, 0x1F);
  tonegen_write(0, 0xD8);
  for (int i = 0; i < 200; i++) step();
  ASSERT_EQ(tonegen.voice[0].eg_out, 0x800);
  for (int i = 0; i < 50; i++) {
    int32_t c = tonegen.noise_clocks;  // the outputs use the previous sample's noise
    ToneGenOutput o = step();
    EXPECT_EQ(o.out[0], (c & 1) ? 0.5f / 16 : -0.5f / 16);  // highest octave: bit 0
    EXPECT_EQ(o.out[3], (c & 8) ? 0.5f / 16 : -0.5f / 16);  // lowest octave: bit 3
  }
}

TEST(ToneGen, Reset) {
  // From the start state every voice is in release at level 0: one sample turns all off.
  tonegen_init(kClock);
  for (const ToneGenVoice& v : tonegen.voice) {
    EXPECT_EQ(v.eg_phase, 2);
    EXPECT_EQ(v.note, 0);
    EXPECT_EQ(v.period, int32_t((506u * 665u) >> 1));
  }
  ToneGenOutput o = step();
  for (const ToneGenVoice& v : tonegen.voice) EXPECT_EQ(v.eg_phase, -1);
  for (int k = 0; k < 8; k++) EXPECT_EQ(o.out[k], 0.0f);
  // During play: sounding voices are released (not cut), note 0 loaded, the noise
  // register restarted, enables and control cleared.
  for (int r = 0; r < 8; r++) tonegen_write(r, 0x80 | (r + 20));
  tonegen_write(12, 0x0F);
  tonegen_write(13, 0x0F);
  for (int i = 0; i < 500; i++) step();
  tonegen_reset();
  for (const ToneGenVoice& v : tonegen.voice) {
    EXPECT_EQ(v.eg_phase, 2);
    EXPECT_GT(v.eg, 0);
    EXPECT_EQ(v.note, 0);
  }
  EXPECT_EQ(tonegen.noise_rng, 1);
  EXPECT_EQ(tonegen.noise_clocks, 0);
  EXPECT_EQ(tonegen.control[0] | tonegen.control[1], 0);
  o = step();
  for (int k = 0; k < 8; k++) EXPECT_EQ(o.out[k], 0.0f);
}

// Frequency of a rendered output from its rising zero crossings, interpolated.
double measure(const std::vector<float>& x) {
  double mean = 0;
  for (float v : x) mean += v;
  mean /= double(x.size());
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < x.size(); i++) {
    double a = x[i - 1] - mean, b = x[i] - mean;
    if (a < 0 && b >= 0) {
      double t = double(i - 1) + a / (a - b);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return (crossings - 1) / ((last - first) / 22050.0);
}

TEST(ToneGen, RenderedPitchMatchesTheNoteTable) {
  // Voice 0 held at full level; each octave sum alone. The toggle bit of octave code c
  // completes one cycle every 2^(c+1) steps, and a step comes every k/2 clocks.
  struct Probe {
    int32_t clock;
    int note, output, bit;  // output index (highest octave first); toggle bit used
  };
  const Probe probes[] = {
      {kClock, 49, 3, 3},      // k 478, lowest octave: 567.7 Hz
      {kClock, 49, 0, 0},      // same note, highest octave: 4541.6 Hz
      {kClockLow, 30, 2, 4},   // k 358, code 5, second-lowest octave (bit 4)
      {kClock, 80, 3, 1},      // k 319, code 1: 3402.7 Hz
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.note);
    tonegen_init(p.clock);
    tonegen_write(12, 0x10 | (1 << (3 - p.output)));
    tonegen_write(0, 0x80 | p.note);
    ASSERT_EQ(tonegen.voice[0].mask[3 - p.output], 1 << p.bit);
    std::vector<float> x;
    for (int i = 0; i < 2000; i++) step();  // past the attack
    for (int i = 0; i < 22050; i++) x.push_back(step().out[p.output]);
    double want = double(p.clock) / (double(counter_of(p.note)) * std::pow(2.0, p.bit));
    double got = measure(x);
    EXPECT_NEAR(got / want, 1.0, 0.005) << got << " Hz, table " << want << " Hz";
  }
}

}  // namespace
