// Eight-channel tone generator: note table, register writes, envelopes, toggle-counter
// integration and the noise generator.
#include "boards8/dedicated/tonegen.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns register writes into eleven float outputs per sample. The calls share the one global
// `tonegen`: a write changes a voice's phase, period or rates, and an update then advances the
// envelopes, integrates the toggle counters, sums the voices per group and last shifts the noise
// register, so noise voices sound the state left by the preceding sample. Initialisation must come
// first, because periods and rates derive from the clock and capacitors. The note table packs an
// octave code above a 9-bit counter: note 13 gives 6 * 512 + 478.
constexpr uint16_t note_entry(uint32_t n) {
  constexpr uint16_t kCounters[12] = {478, 451, 426, 402, 379, 358, 338, 319, 301, 284, 268, 253};
  if (n == 0) return 7 * 512 + 506;
  if (n <= 84) return uint16_t((7 - (n - 1) / 12) * 512 + kCounters[(n - 1) % 12]);
  if (n <= 86) return 1 * 512 + 253;
  return 7 * 512 + 13;
}

constexpr float kScale = 1.0f / 32768.0f;
constexpr double kCapacitor = 0.47e-6;

ToneGenOutput own_output;

// The envelope divisions truncate toward zero; a result beyond the 32-bit range (only
// possible with a zero rate, before any clock is set) saturates instead of overflowing.
int32_t truncate(double v) {
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

// One envelope step of a voice at the output rate.
void envelope(ToneGenVoice& v, int32_t rate) {
  if (v.eg_phase < 0) return;
  if (v.eg_phase == 0) {
    if (v.eg <= 0x7FFF) {
      // The decrement is proportional to the distance still to go, so the level nears 0x8000 along
      // an RC charging curve.
      v.eg_cnt -= truncate((0x8000 - v.eg) / v.attack_rate);
      if (v.eg_cnt <= 0) {
        // Turns the overshoot into whole level steps. With rate 22050 and eg_cnt -50000, d is 1 +
        // 2 = 3 and eg_cnt becomes 16150; it ends between 1 and rate.
        int32_t d = 1 - v.eg_cnt / rate;
        v.eg_cnt += d * rate;
        v.eg = std::min(v.eg + d, 0x8000);
      }
    }
    if (!v.eg_hold && v.eg >= 0x6666) v.eg_phase = 1;
  } else if (v.eg <= 0) {
    // This pass still reaches the eg_out line below, so the voice is left at output 0 before later
    // calls return early.
    v.eg_phase = -1;
  } else {
    v.eg_cnt -= truncate(v.eg / (v.eg_phase == 1 ? v.decay_rate : v.release_rate));
    if (v.eg_cnt <= 0) {
      int32_t d = 1 - v.eg_cnt / rate;
      v.eg_cnt += d * rate;
      v.eg = std::max(v.eg - d, 0);
    }
  }
  v.eg_out = v.eg / 16;
}

// The four octave values of a voice for one sample, lowest octave first: the share of
// the sample time (out of 65536) each toggle bit was 1, centred on 0. A noise voice
// takes them from the noise outputs instead.
void voice_values(ToneGenVoice& v, int32_t noise_clocks, int32_t w[4]) {
  if (v.mode == 1) {
    for (int k = 0; k < 4; k++) w[k] = (noise_clocks >> (3 - k)) & 1 ? 0x8000 : -0x8000;
    return;
  }
  int32_t part[4];
  // Credits a high bit with all the time to its next step; the excess past the sample end comes
  // off in the last line. With counter 10000, period 40000 and bit 0 of the toggle set, mask 1
  // gives 10000 + 40000 - 24464 = 25536, so w is -7232.
  for (int k = 0; k < 4; k++) part[k] = (v.toggle & v.mask[k]) ? v.counter : 0;
  v.counter -= 65536;
  // With a period of 0 the loop would never end.
  if (v.period > 0) {
    while (v.counter <= 0) {
      v.toggle = uint8_t(v.toggle + 1);
      for (int k = 0; k < 4; k++)
        if (v.toggle & v.mask[k]) part[k] += v.period;
      v.counter += v.period;
    }
  }
  for (int k = 0; k < 4; k++) w[k] = part[k] - ((v.toggle & v.mask[k]) ? v.counter : 0) - 0x8000;
}

// Level, toggle counter and remaining time are left alone, so a new key-on attacks from the
// current level.
void key(ToneGenVoice& v, uint8_t value) {
  ToneGen& g = tonegen;
  if (!(value & 0x80)) {
    v.eg_phase = v.eg_hold ? 1 : 2;
    return;
  }
  if (value >= 0xD8) {
    v.mode = 1;
  } else {
    int32_t n = value & 0x7F;
    // Period and masks are kept while the note repeats. A clock change sets note to -1, which
    // forces the next key-on to use the new update_step.
    if (n != v.note) {
      v.note = n;
      uint32_t counter = tonegen_note_table[n] & 0x1FF, code = tonegen_note_table[n] >> 9;
      v.period = int32_t((counter * uint32_t(g.update_step)) >> 1);
      // Code 7 gives masks 0x80, 0x40, 0x20, 0x10; code 1 stops at bit 0 and gives 2, 1, 1, 1.
      for (uint32_t k = 0; k < 4; k++) v.mask[k] = uint8_t(1u << (code > k ? code - k : 0));
    }
    v.mode = 0;
  }
  v.eg_phase = 0;
}

}  // namespace

const uint16_t tonegen_note_table[TONEGEN_NOTES] = {
#define VLD_NOTE4(n) note_entry(n), note_entry(n + 1), note_entry(n + 2), note_entry(n + 3)
    VLD_NOTE4(0),  VLD_NOTE4(4),  VLD_NOTE4(8),  VLD_NOTE4(12), VLD_NOTE4(16), VLD_NOTE4(20),
    VLD_NOTE4(24), VLD_NOTE4(28), VLD_NOTE4(32), VLD_NOTE4(36), VLD_NOTE4(40), VLD_NOTE4(44),
    VLD_NOTE4(48), VLD_NOTE4(52), VLD_NOTE4(56), VLD_NOTE4(60), VLD_NOTE4(64), VLD_NOTE4(68),
    VLD_NOTE4(72), VLD_NOTE4(76), VLD_NOTE4(80), VLD_NOTE4(84),
#undef VLD_NOTE4
};

ToneGen tonegen;

void tonegen_set_clock_rate(int32_t clock, int32_t rate) {
  ToneGen& g = tonegen;
  if (rate == 0) rate = 44100;
  g.clock = clock;
  g.rate = rate;
  g.update_step = int32_t(65536.0 * rate / clock);
  g.noise_step = int32_t(double(clock) / rate * 512);
  // The envelopes divide by these rates, so a faster clock makes them smaller and the envelopes
  // quicker.
  const double s = 2119040.0 / clock;
  constexpr int32_t kMultiplier[8] = {1, 2, 4, 8, 16, 32, 16, 32};
  for (int i = 0; i < 8; i++) {
    g.ar_table[i] = 870.0 * kMultiplier[i] * s;
    g.dr_table[i] = 17400.0 * kMultiplier[i] * s;
    g.dr_table[i + 8] = 101000.0 * kMultiplier[i] * s;
  }
  for (int i = 0; i < 8; i++) {
    ToneGenVoice& v = g.voice[i];
    v = ToneGenVoice{};
    v.attack_rate = g.ar_table[0] * g.capacitor[i];
    v.decay_rate = v.release_rate = g.dr_table[0] * g.capacitor[i];
    v.eg_phase = -1;
    v.eg_hold = 0;
    v.note = -1;
  }
}

void tonegen_reset() {
  ToneGen& g = tonegen;
  for (int i = 0; i < 8; i++) {
    tonegen_write_reg(i, 0x80);  // key on note 0, then key off
    tonegen_write_reg(i, 0x00);
  }
  g.noise_cnt = 0;
  // The register must not be 0, since shifting and feedback would then leave it at 0 for good.
  g.noise_rng = 1;
  g.noise_clocks = 0;
  g.control[0] = g.control[1] = 0;
  std::memset(g.enable, 0, sizeof g.enable);
}

void tonegen_init(int32_t clock) {
  ToneGen& g = tonegen;
  for (ToneGenVoice& v : g.voice) v = ToneGenVoice{};
  // Capacitors come before the clock call, which multiplies by them, and the clock before the
  // reset, whose key-ons need update_step.
  for (double& c : g.capacitor) c = kCapacitor;
  tonegen_set_clock_rate(clock, 22050);
  tonegen_reset();
}

void tonegen_write_reg(int32_t reg, uint8_t value) {
  ToneGen& g = tonegen;
  if (reg < 0 || reg > 13) return;
  if (reg < 8) {
    key(g.voice[reg], value);
    return;
  }
  int32_t group = reg & 1;
  ToneGenVoice* voices = g.voice + 4 * group;
  if (reg < 10) {
    for (int i = 0; i < 4; i++) voices[i].attack_rate = g.ar_table[value & 7] * g.capacitor[4 * group + i];
  } else if (reg < 12) {
    // Only decay changes here; release keeps the rate set with the clock.
    for (int i = 0; i < 4; i++) voices[i].decay_rate = g.dr_table[value & 15] * g.capacitor[4 * group + i];
  } else {
    g.control[group] = value;
    bool hold = value & 0x10;
    for (int i = 0; i < 4; i++) {
      // Setting hold during decay sends the voice back to attack, so its level climbs again.
      if (hold && voices[i].eg_phase == 1) voices[i].eg_phase = 0;
      voices[i].eg_hold = hold ? 1 : 0;
    }
    for (int b = 0; b < 4; b++) g.enable[b][group] = (value >> b) & 1 ? -1 : 0;
  }
}

void tonegen_update(ToneGenOutput& out) {
  ToneGen& g = tonegen;
  for (ToneGenVoice& v : g.voice) envelope(v, g.rate);

  int32_t solo[2] = {0, 0};  // voice 7's w1 >> 5 and w0 >> 5
  for (int group = 0; group < 2; group++) {
    int32_t sum[4] = {0, 0, 0, 0};
    for (int i = 4 * group; i < 4 * group + 4; i++) {
      ToneGenVoice& v = g.voice[i];
      int32_t w[4];
      voice_values(v, g.noise_clocks, w);
      // The product peaks at 0x8000 * 2048 = 2^26, which fits 32 bits, and a voice adds at most
      // 1024 to a sum.
      for (int k = 0; k < 4; k++) sum[k] += (w[k] * v.eg_out) >> 16;
      if (i == 7) {
        solo[0] = w[1] >> 5;
        solo[1] = w[0] >> 5;
      }
    }
    for (int k = 0; k < 4; k++) out.out[group * 4 + (3 - k)] = float(sum[k] & g.enable[k][group]) * kScale;
  }
  out.out[8] = float(solo[0]) * kScale;
  out.out[9] = float(solo[1]) * kScale;

  // The fraction carries over between samples: clock 2119040 at rate 22050 gives a step of 49204,
  // about 0.75 shifts a sample.
  g.noise_cnt += g.noise_step;
  int32_t n = g.noise_cnt >> 16;
  g.noise_cnt &= 0xFFFF;
  for (int32_t i = 0; i < n; i++) {
    int32_t before = g.noise_rng;
    int32_t out_bit = g.noise_rng & 1;
    g.noise_rng >>= 1;
    // The bit shifted out is fed back into bits 16 and 13.
    if (out_bit) g.noise_rng ^= 0x12000;
    if ((before ^ g.noise_rng) & 0x10000) g.noise_clocks++;
  }
  out.out[10] = (g.noise_rng & 0x10000) ? 1.0f : 0.0f;
}

void tonegen_write(int32_t reg, int32_t value) { tonegen_write_reg(reg, uint8_t(value)); }

void tonegen_step(float* buffer) {
  tonegen_update(own_output);
  std::memcpy(buffer, own_output.out, sizeof own_output.out);
}
