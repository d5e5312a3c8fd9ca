// G-80 raster sound boards: one output sample per kind, the kind-2 melody generator,
// the kind-4 tone bank and uPD7751-type processor, the kind-1 speech board's 8035,
// the kind-6 tone chips, and the ring with its pull.
#include <cstring>

#include "boards8/g80/g80.h"

namespace {

// Kind 6 tone chips: 4 MHz and 2 MHz with the board's own attenuation steps.
const int32_t kAtten[16] = {1600, 1271, 1010, 802, 637, 506, 402, 319, 254, 201, 160, 127, 101, 80, 64, 0};
// The chips differ only in clock. Each attenuation step lowers the level by about 2 dB (1600 to
// 1271), and the last is silence.
const Sn76489Config kChip[2] = {{4000000, kAtten, 0x10000, 2, 16, 1024, 1}, {2000000, kAtten, 0x10000, 2, 16, 1024, 1}};

// --- kind 4: the uPD7751-type processor ---

G80Upd7751& upd() { return g80.upd; }

uint8_t upd_read_port(Mcs48Cpu* c, int32_t port) {
  // The sample ROM is read at the address built up by writes to ports 4-7.
  if (port == 0) return upd().rom_address > 8191 ? 0xFF : g80_packet[0x6C080 + upd().rom_address];
  // The command appears in bits 4-6 and the other inputs read 1. A zero in the port's own latch
  // pulls its bit low: command 3 with the latch at 0xFF reads 0xBF.
  if (port == 2) return static_cast<uint8_t>(((upd().command << 4) | 0x8F) & c->p2);
  return c->p1;
}

void upd_write_port(Mcs48Cpu* c, int32_t port, uint8_t v, uint8_t) {
  G80Upd7751& u = upd();
  if (port == 1) {
    // Only counted here; upd_tick takes the DAC level from the port 1 latch.
    u.dac_writes++;
  } else if (port >= 4 && port <= 6) {
    const uint32_t shift = 4u * static_cast<uint32_t>(port - 4);
    // Each port replaces one nibble of the ROM address. Writing 0xA to port 5 turns 0x123 into
    // 0x1A3.
    u.rom_address = (u.rom_address & ~(0xFu << shift)) | ((v & 0xFu) << shift);
    c->p2 = static_cast<uint8_t>((c->p2 & 0xF0) | (v & 0x0F));
  } else if (port == 7) {
    // Address bit 12 is the inverse of data bit 1: 0xD selects the upper 4 KB, 0xF the lower.
    u.rom_address = (u.rom_address & 0xFFF) | ((~v >> 1) & 1u) << 12;
    c->p2 = static_cast<uint8_t>((c->p2 & 0xF0) | (v & 0x0F));
  }
}

int32_t upd_pin(Mcs48Cpu*, int32_t which) {
  // A result of 1 means an interrupt request, so a set flag bit 1 is the idle state.
  if (which == MCS48_PIN_INT) return (upd().run_flags & 2) ? 0 : 1;
  return which == MCS48_PIN_T0 ? 1 : 0;
}

// The DAC averaged into 22050 Hz samples, per machine cycle.
void upd_tick(Mcs48Cpu* c, int32_t cycles) {
  G80Upd7751& u = upd();
  for (int32_t i = 0; i < cycles; i++) {
    u.dac_sum += c->p1;
    u.dac_count++;
    u.dac_phase += 22050;
    // 400000 cycles against 22050 samples average 18 or 19 DAC levels per sample. dac_count is at
    // least 1 here, so the division is defined.
    if (u.dac_phase >= 400000) {
      u.dac_phase -= 400000;
      const uint32_t next = (u.ring_write + 1) & 16383;
      // One slot stays empty to tell a full ring from an empty one. When full, the new sample is
      // dropped, but the average still restarts.
      if (next != u.ring_read) {
        u.ring[u.ring_write] = static_cast<int8_t>(static_cast<int32_t>(u.dac_sum / u.dac_count) - 128);
        u.ring_write = next;
      }
      u.dac_sum = u.dac_count = 0;
    }
  }
}

const Mcs48Board kUpdBoard = {"uPD7751 unsupported opcode %02x at %03x\n", mcs48_opcodes_upd7751, 0x3FF,
                              /*timer*/ 0, /*branch_page_next*/ 1, /*timer_irq_from_tf*/ 0, /*start_held*/ 0,
                              upd_read_port, upd_write_port, nullptr, nullptr, upd_pin, upd_tick};

// --- kind 1: the speech board's 8035 ---

uint8_t speech_read_port(Mcs48Cpu* c, int32_t port) {
  // Bit 7 always reads 0. The rest is the command byte, masked by the port's latch.
  if (port == 1) return g80.port38 & c->p1 & 0x7F;
  if (port == 2) return c->p2;
  return 0xFF;
}

void speech_write_port(Mcs48Cpu*, int32_t port, uint8_t v, uint8_t) {
  // The program acknowledges a command by writing bit 7 low, which drops the flag it sees on T0.
  if (port == 1 && !(v & 0x80)) g80.speech_command_flag = 0;
}

// Port 2 supplies the upper six address bits, for 16 KB in all: 0x12 with low byte 0x34 reads
// offset 0x1234.
uint8_t speech_read_ext(Mcs48Cpu* c, uint8_t low) { return g80_packet[0x6C080 + (((c->p2 & 0x3Fu) << 8) | low)]; }

void speech_write_ext(Mcs48Cpu*, uint8_t, uint8_t v) { speech_synth_write(&g80.speech, v); }

int32_t speech_pin(Mcs48Cpu*, int32_t which) {
  switch (which) {
    case MCS48_PIN_T0: return g80.speech_command_flag;
    case MCS48_PIN_INT: return (g80.port38 & 0x80) ? 0 : 1;
    // High while the frame FIFO has room. It falls with the fifteenth byte and rises again when
    // load_frame empties the FIFO.
    default: return g80.speech.fifo_len < 15 ? 1 : 0;  // T1 and the counter input
  }
}

const Mcs48Board kSpeechBoard = {"USB8035 unsupported opcode=%02x pc=%03x\n", mcs48_opcodes_8035, 0x7FF,
                                 /*timer*/ 1, /*branch_page_next*/ 0, /*timer_irq_from_tf*/ 0, /*start_held*/ 0,
                                 speech_read_port, speech_write_port, speech_read_ext, speech_write_ext, speech_pin,
                                 nullptr};

// --- kind 2: the melody generator ---

int32_t melody_tone() {
  G80Board& g = g80;
  const uint8_t b = static_cast<uint8_t>(g.ppi[1]);
  // A 100 kHz clock, four or five ticks per sample; ppi[1] bit 4 stops the counter.
  g.clock_phase += 100000;
  while (g.clock_phase >= 22050) {
    g.clock_phase -= 22050;
    if (b & 0x10) continue;
    g.melody_counter = (g.melody_counter + 1) & 0xFF;
    if (g.melody_counter == 0) {
      // The counter runs up from the reload value to 256, then the tone flips. A reload of 156
      // gives 100 ticks per half wave, or 500 Hz. 0xFF leaves the level alone, which makes a rest.
      const uint8_t reload = g80_packet[0x6E080 + (g.melody_byte & 31)];
      g.melody_counter = reload;
      if (reload != 0xFF) g.tone_count += 2;
    }
  }
  if (g.melody_byte & 0x20) {
    // 39344 / 22050000 per sample is about 39.3 melody steps a second.
    g.step_timer += 39344;
    if (g.step_timer >= 22050000) {
      g.step_timer -= 22050000;
      if ((b & 0x30) == 0x20) {
        // Only the low seven bits advance, so a tune wraps inside its own 128 bytes.
        g.melody_address = (g.melody_address & 0x780) | ((g.melody_address + 1) & 0x7F);
        g.melody_byte = g80_packet[0x6C080 + g.melody_address];
        // A byte without bit 5 ends the tune: this block is then skipped until melody_byte is set
        // again.
        if (!(g.melody_byte & 0x20)) g.step_timer = 0;
      }
    }
  }
  if (b & 0x10) return 0;
  return (g.tone_count & 2) ? 2500 : -2500;
}

// --- kind 4: the tone bank ---

int32_t tone_bank() {
  G80Board& g = g80;
  int32_t sum = 0;
  for (int32_t ch = 0; ch < 12; ch++) {
    G80ToneVoice& t = g.tones[ch];
    if (!t.countdown) continue;
    // The countdown is both the remaining time in samples and the amplitude, so a voice fades
    // linearly to silence.
    t.countdown--;
    t.phase += t.step;
    // The step counts level changes per second, twice the pitch: 880 sounds as 440 Hz. One
    // subtraction suffices only for steps up to 22050.
    if (t.phase >= 22050) {
      t.phase -= 22050;
      t.level ^= 1;
    }
    // Voices n and n + 6 share a mask bit. A masked voice still ages, so unmasking it does not
    // restart it.
    if ((g.tone_mask >> (ch % 6)) & 1) {
      const int32_t a = static_cast<int32_t>(t.countdown);
      sum += (t.level ? a : -a) / 12;
    }
  }
  return sum;
}

}  // namespace

void g80_sound_init() {
  G80Board& g = g80;
  for (Sn76489State& s : g.psg) sn76489_reset(s, 0x10000);
  board_ring_reset(g.ring);
  g.ppi[3] = 0x9B;
  g.ppi[2] = 0x80;
  g.port_c_bit7 = 0x80;
  g.port38 = 0xFF;
  // The uPD7751-type processor: its 1 KB program, running, interrupt line inactive.
  std::memcpy(g.upd.program, g80_packet + 0x20080, sizeof g.upd.program);
  // Packet offset 0x20080 holds the sound program of whichever kind is loaded; the sound CPU image
  // and the speech CPU use the same offset.
  mcs48_init(&g.upd.cpu, &kUpdBoard, g.upd.program, &g.upd);
  // Mid-scale for the DAC: upd_tick subtracts 128, so this is silence.
  g.upd.cpu.p1 = 0x80;
  g.upd.run_flags = 3;
  // Kind 1: the speech board's 8035, reset and running; kind 5: the sound board, held.
  mcs48_init(&g.speech_cpu, &kSpeechBoard, g80_packet + 0x20080, &g);
  mcs48_reset(&g.speech_cpu);
  speech_synth_init(&g.speech);
  usb_init(&g.usb, g.sound_ram);
  if (g80_board_kind == 2) {
    // melody_tone reads a new byte only after a step, so the first one must be loaded here.
    g.melody_byte = g80_packet[0x6C080 + g.melody_address];
  }
}

void g80_upd7751_run(uint32_t tick) {
  G80Upd7751& u = g80.upd;
  // Converts main CPU cycles to machine cycles: 41 give 4, with 931520 carried. The unsigned
  // difference survives a wrap of the counter, and the product needs 64 bits.
  const uint64_t x = u.sync_frac + static_cast<uint64_t>(tick - u.sync_tick) * 400000u;
  u.sync_tick = tick;
  const uint64_t n = x / 3867120u;
  u.sync_frac = static_cast<uint32_t>(x - n * 3867120u);
  if (n == 0) return;
  // Flag bit 0 clear holds the processor, while the elapsed time is still used up.
  u.cpu.held = (u.run_flags & 1) ? 0 : 1;
  mcs48_run(&u.cpu, static_cast<int32_t>(n));
}

void g80_speech_board_run(int32_t cycles) { mcs48_run(&g80.speech_cpu, cycles); }

int32_t g80_sample() {
  G80Board& g = g80;
  static const uint32_t pitch[10] = {256, 265, 276, 282, 293, 308, 326, 354, 376, 400};
  uint32_t steps[12];
  // 256 is the normal step. On kind 1 the first four voices follow rate_step, which must be 0-9;
  // 400 is 400 / 256, about 1.56 times as fast.
  for (int k = 0; k < 12; k++) steps[k] = (g80_board_kind == 1 && k < 4) ? pitch[g.rate_step] : 256;
  // Mixed before the switch, so voices advance even where the result is muted or unused.
  const int32_t r = pcm_g80_mix(&g.pcm, g.voices, steps);
  switch (g80_board_kind) {
    case 1: {
      // The synthesiser runs whether or not its output is switched into the mix.
      const int32_t speech = speech_synth_sample(&g.speech);
      return ((g.prev[0] & 0x20) ? 0 : r) + ((g.port3b & 8) ? speech : 0);
    }
    case 2: return r + melody_tone();
    case 3: return r;
    case 4: {
      int32_t v = tone_bank() + r;
      G80Upd7751& u = g.upd;
      // At most one DAC sample is used per output sample, and an empty ring adds nothing.
      if (u.ring_read != u.ring_write) {
        v += 128 * u.ring[u.ring_read];
        u.ring_read = (u.ring_read + 1) & 16383;
      }
      return v;
    }
    case 5: return usb_sample(&g.usb);
    case 6: return sn76489_sample(g.psg[0], kChip[0]) + sn76489_sample(g.psg[1], kChip[1]);
    default: return 0;
  }
}

void g80_ring_push(int32_t g) {
  board_ring_push_clipped(g80.ring, g, &g80.clipped);
  g80.produced++;
}

void g80_audio_pull(int8_t* buffer, int32_t count, int32_t rate) {
  board_ring_pull_repeat(g80.ring, &g80.last_pulled, &g80.underrun, buffer, count, rate);
}
