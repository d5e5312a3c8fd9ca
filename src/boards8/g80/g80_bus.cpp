// G-80 raster: the main CPU's memory map with the security chip's write decoding, the
// ports of both CPUs, the kind-6 sound CPU's map, the sound PPI and the sound
// triggers of every kind, the melody sequencer, the tone set-up and the sound-board
// control.
#include <cstdlib>

#include "boards8/g80/g80.h"

namespace {

// The three permutations of the low address byte: where bits 3-7 go (bits 0 and 1
// stay, bit 2 goes to bit 7), then the bit that is inverted.
struct Permutation {
  uint8_t to[8];
  uint8_t invert;
};
constexpr Permutation kPermutations[3] = {
    {{0, 1, 7, 4, 6, 5, 2, 3}, 7},  // A
    {{0, 1, 7, 6, 2, 4, 5, 3}, 5},  // B
    {{0, 1, 7, 5, 4, 2, 3, 6}, 4},  // C
};

uint32_t permute(uint32_t low, uint32_t selector) {
  if (selector > 2) return low;
  const Permutation& p = kPermutations[selector];
  uint32_t out = 0;
  for (int b = 0; b < 8; b++) out |= ((low >> b) & 1) << p.to[b];
  return out ^ (1u << p.invert);
}

void both_images(uint32_t a, uint32_t v) {
  g80.main_mem[a] = static_cast<uint8_t>(v);
  g80.main_ops[a] = static_cast<uint8_t>(v);
}

// Kind 3: renders the lines the beam has passed that are not drawn yet.
void catch_up() {
  while (g80.render_next <= g80.line && g80.render_next < 224) g80_render_line(g80.render_next++);
}

// Falling, rising and changed bits of a sound channel against its previous value.
struct Edges {
  uint32_t fall, rise, change;
};
Edges edges(uint32_t channel, uint32_t v) {
  const uint32_t old = g80.prev[channel];
  g80.prev[channel] = v;
  return {old & ~v, v & ~old, old ^ v};
}

void start(int32_t voice, int32_t sample, int32_t loop) {
  pcm_g80_start(&g80.voices[voice], sample, loop);
  g80.triggers++;
}

void kind1_channel0(uint32_t v, const Edges& e) {
  for (int n = 0; n < 4; n++) {
    if (((e.fall >> n) & 1) || ((e.change & 0x80) && g80.voices[n].active)) start(n, 2 * n + ((v & 0x80) ? 0 : 1), 1);
    if ((v >> n) & 1) g80.voices[n].active = 0;
  }
  if (e.fall & 0x10) start(4, 8, 1);
  if (v & 0x10) g80.voices[4].active = 0;
  if (v & 0x40) g80.voices[5].active = 0;
  else if (!g80.voices[5].active) start(5, 9, 0);
}

void kind1_channel1(uint32_t v, const Edges& e) {
  if (e.fall & 0x01) start(6, 10, 0);
  if (e.fall & 0x02) start(7, 11, 0);
  if (e.fall & 0x04) start(8, 12, 0);
  if (e.fall & 0x08) start(8, 13, 0);
  if (e.fall & 0x10) g80.rate_step = (g80.rate_step + 1) % 10;
  if (!(v & 0x20)) g80.rate_step = 0;  // bit 5 held at 0 keeps the step at 0
  if (e.fall & 0x40) start(9, 14, 0);
  if (e.fall & 0x80) start(10, 15, 0);
}

void kind3_channels(uint32_t channel, const Edges& e) {
  struct Trigger {
    uint8_t channel, bit, voice, sample, loop;
  };
  static const Trigger table[] = {{0, 0, 0, 7, 1}, {0, 2, 1, 2, 0}, {0, 4, 2, 8, 0}, {0, 5, 3, 10, 0},
                                  {0, 6, 4, 1, 0}, {0, 7, 5, 3, 0}, {1, 0, 6, 0, 0}, {1, 1, 7, 6, 0},
                                  {1, 3, 8, 4, 0}, {1, 6, 9, 5, 0}, {1, 7, 10, 9, 0}};
  for (const Trigger& t : table) {
    if (t.channel == channel && ((e.fall >> t.bit) & 1)) start(t.voice, t.sample, t.loop);
  }
  if (channel == 0 && (e.rise & 1)) g80.voices[0].active = 0;
}

}  // namespace

uint32_t g80_decrypt_address(uint32_t chip, int32_t key, uint32_t address) {
  if (key < 0) return address;
  const uint32_t k = static_cast<uint32_t>(key);
  uint32_t selector;
  switch (chip) {
    case 62: selector = k & 3; break;
    case 63: selector = (k & 1) | ((k >> 2) & 2); break;
    case 70: {
      static const uint8_t map[4] = {2, 3, 0, 1};
      selector = map[(k & 1) | ((k >> 2) & 2)];
      break;
    }
    case 82: {
      static const uint8_t map[4] = {3, 2, 1, 0};
      selector = map[(k & 1) | ((k >> 3) & 2)];
      break;
    }
    default: return address;
  }
  return (address & 0xFF00) | permute(address & 0xFF, selector);
}

uint32_t g80_mem_read(uint32_t a) {
  a &= 0xFFFF;
  if (a >= 0xC000 && a < 0xC800) return 0xFF;
  if (a >= 0xD000 && a < 0xE000) return g80_board_kind == 5 ? g80.sound_ram[a & 0xFFF] : 0xFF;
  return g80.main_mem[a];
}

void g80_mem_write(uint32_t address, uint32_t v) {
  G80Board& g = g80;
  uint32_t a = address & 0xFFFF;
  v &= 0xFF;
  const int32_t key = z80c_ld_nn_a_pc;
  if (key != -1) a = g80_decrypt_address(g80_packet[8], key, a);
  g.mem_writes++;
  if (a < 0xC800) return;
  if (a < 0xD000 || (a >= 0xE000 && a < 0xF000)) {
    both_images(a, v);
    return;
  }
  if (a < 0xE000) {
    if (g80_board_kind == 5 && g.usb.cpu.held) g.sound_ram[a & 0xFFF] = static_cast<uint8_t>(v);
    return;
  }
  const int32_t kind = g80_board_kind;
  const bool palette = g.control & 2;
  if (kind == 4 && a >= 0xF040 && a < 0xF080 && (g.control & 0x40)) {
    g.palette_ram[64 + (a & 0x3F)] = static_cast<uint8_t>(v);
  } else if (((kind == 5 && a >= 0xF040 && a < 0xF080) || (kind == 6 && a < 0xF040)) && palette) {
    g.palette_ram[64 + (a & 0x3F)] = static_cast<uint8_t>(v);
    return;
  }
  if (palette) g.palette_ram[a & 0x3F] = static_cast<uint8_t>(v);
  else both_images(a, v);
}

uint32_t g80_port_in(uint32_t port) {
  G80Board& g = g80;
  const int32_t kind = g80_board_kind;
  port &= 0xFF;
  if (port >= 0xF8 && port <= 0xFB) {
    const uint32_t n = port & 3;
    uint32_t r = 0;
    for (int i = 0; i < 4; i++) {
      r |= ((g.inputs[i] >> n) & 1) << (7 - 2 * i);
      r |= ((g.inputs[i] >> (n + 4)) & 1) << (6 - 2 * i);
    }
    return r;
  }
  if (port == 0xFC) return g.inputs[4];
  if (port == (kind == 6 ? 0x43u : 0xBFu)) return 0xF8 | (g.control & 4) | (g.flip << 1) | g.vblank;
  if (kind == 3 && port >= 0x08 && port <= 0x0F) {
    catch_up();
    return 0xFE | g.collision;
  }
  if (kind == 5 && port == 0x3F) {
    g.cpu[0].debt += 200;
    return usb_status_read(&g.usb);
  }
  if (kind == 4 && port == 0x0E) return (g.upd.cpu.p2 >> 3) & 0x10;
  if (kind == 6 && port >= 0x80 && port <= 0x83) {
    switch (port & 3) {
      case 0: return g.ppi[0] & 0xFF;
      case 1: return g.inputs[4];
      case 2: return g.ppi[2] & 0xFF;
      default: return g.ppi[3] & 0xFF;
    }
  }
  return 0xFF;
}

void g80_port_out(uint32_t port, uint32_t v) {
  G80Board& g = g80;
  const int32_t kind = g80_board_kind;
  port &= 0xFF;
  v &= 0xFF;
  g.port_writes++;
  if (port == (kind == 6 ? 0x43u : 0xBFu)) {
    g.control = static_cast<uint8_t>(v);
    return;
  }
  switch (kind) {
    case 1:
      if (port == 0x38 || port == 0x3B || port == 0x3E || port == 0x3F) g80_sound_port_write(port, v);
      break;
    case 2:
      if (port >= 0x0C && port <= 0x0F) g80_ppi_write(port & 3, v);
      break;
    case 3:
      switch (port) {
        case 0x08: g.bg_control = static_cast<uint8_t>(v); break;
        case 0x09: g.bg_h = g.bg_v = 0; break;
        case 0x0A: {
          const int32_t step = (g.bg_control & 1) ? -1 : 1;
          if (g.bg_control & 2) g.bg_v += step;
          else g.bg_h += step;
          break;
        }
        case 0x0B:
          catch_up();
          g.collision = 0;
          break;
        case 0x0C: g.bg_enable = v & 1; break;
        case 0x0D: g.bg_colour_base = static_cast<uint8_t>(v & 0x3F); break;
        case 0x0E:
        case 0x0F: g80_sound_port_write(port - 0x0E, v); break;
        default: break;
      }
      break;
    case 4:
      if (port == 0xBC) {
        g.bg_bank = v & 0xF;
        g.bg_v = static_cast<int32_t>(((v >> 4) & 7) * 256);
        g.bg_enable = v & 0x80;
      } else if (port >= 0x0C && port <= 0x0F) {
        g80_ppi_write(port & 3, v);
      }
      break;
    case 5:
      switch (port) {
        case 0xB8: g.bg_h = (g.bg_h & 0x300) | static_cast<int32_t>(v); break;
        case 0xB9:
          g.bg_h = (g.bg_h & 0xFF) | static_cast<int32_t>((v & 3) << 8);
          g.bg_enable = v & 0x80;
          break;
        case 0xBA: g.bg_v = (g.bg_v & 0x300) | static_cast<int32_t>(v); break;
        case 0xBB: g.bg_v = (g.bg_v & 0xFF) | static_cast<int32_t>((v & 3) << 8); break;
        case 0xBC: g.bg_bank = (v & 9) | ((v >> 2) & 2) | ((v & 1) << 2); break;
        case 0x3F: g80_usb_control_write(v); break;
        default: break;
      }
      break;
    case 6:
      if (port == 0x41) {
        g.bg_enable = v & 0x80;
        g.bg_h = static_cast<int32_t>(((v >> 2) & 3) * 256);
        g.bg_v = static_cast<int32_t>(((v >> 4) & 7) * 256);
        g.bg_bank = v & 3;
      } else if (port == 0x40) {
        g.irq = 0;
      } else if (port >= 0x80 && port <= 0x83) {
        g80_ppi_write(port & 3, v);
      }
      break;
    default: break;
  }
}

uint32_t g80_sound_read(uint32_t a) {
  G80Board& g = g80;
  a &= 0xFFFF;
  if (a < 0x2000) return g.sound_mem[a];
  if (a >= 0x8000 && a < 0xA000) return g.sound_mem[a & 0x87FF];
  if (a >= 0xE000) {
    g.ppi[2] |= 0x80;
    g80_sound_port_write(2, g.ppi[2]);
    return g.ppi[0] & 0xFF;
  }
  return 0xFF;
}

void g80_sound_write(uint32_t a, uint32_t v) {
  G80Board& g = g80;
  a &= 0xFFFF;
  if (a >= 0x8000 && a < 0xA000) {
    for (uint32_t m = 0; m < 4; m++) g.sound_mem[0x8000 | (m << 11) | (a & 0x7FF)] = static_cast<uint8_t>(v);
  } else if (a >= 0xA000 && a < 0xE000) {
    uint32_t r = 0;  // the chips take the data bits in reverse order
    for (int b = 0; b < 8; b++) r |= ((v >> b) & 1) << (7 - b);
    sn76489_write(g.psg[a < 0xC000 ? 0 : 1], r, 0x10000);
    g.psg_writes++;
  }
}

void g80_ppi_write(uint32_t reg, uint32_t v) {
  G80Board& g = g80;
  const int32_t kind = g80_board_kind;
  v &= 0xFF;
  if (reg < 3) {
    g.ppi[reg] = v;
    g80_sound_port_write(reg, v);
    if (kind == 6 && reg == 0 && (g.ppi[3] & 0x60)) {
      g.ppi[2] &= ~0x80u;  // output buffer full
      g80_sound_port_write(2, g.ppi[2]);
    }
  } else if (v & 0x80) {
    g.ppi[3] = v;
    g.ppi[0] = g.ppi[1] = 0;
    g.ppi[2] = kind == 6 ? 0x80 : 0;
    g80_sound_port_write(0, 0);
    g80_sound_port_write(1, 0);
    g80_sound_port_write(2, g.ppi[2]);
  } else {
    const uint32_t bit = 1u << ((v >> 1) & 7);
    g.ppi[2] = (v & 1) ? (g.ppi[2] | bit) : (g.ppi[2] & ~bit);
    g80_sound_port_write(2, g.ppi[2]);
  }
}

void g80_sound_port_write(uint32_t channel, uint32_t v) {
  G80Board& g = g80;
  const int32_t kind = g80_board_kind;
  v &= 0xFF;
  if (kind == 1) {
    if (channel == 0x3B) {
      g.port3b = static_cast<uint8_t>(v);
      return;
    }
    if (channel == 0x38) {
      if ((v & 0x80) && !(g.port38 & 0x80)) g.speech_command_flag = 1;
      g.port38 = static_cast<uint8_t>(v);
      return;
    }
    channel = channel == 0x3E ? 0 : 1;
  }
  if (kind == 6) {
    if (channel == 2) {
      if (!(v & 0x80) && g.port_c_bit7) g.sound_nmi = 1;
      g.port_c_bit7 = static_cast<uint8_t>(v & 0x80);
    }
    return;
  }
  if (kind == 4 && channel == 2) {
    if (g.ready) g80_upd7751_run(g.cpu[0].total + z80c_get_elapsed_ticks(0));
    g.upd.command = static_cast<uint8_t>(v & 7);
    g.upd.run_flags = static_cast<uint8_t>(1 | ((v & 8) ? 2 : 0));
    g.upd.cpu.held = 0;  // bit 0 of the run flags is always set by a command
    return;
  }
  if (channel > 1) return;
  const Edges e = edges(channel, v);
  switch (kind) {
    case 1:
      if (channel == 0) kind1_channel0(v, e);
      else kind1_channel1(v, e);
      break;
    case 2:
      if (channel == 0) {
        for (int n = 0; n < 7; n++) {
          if (((e.fall >> n) & 1) && !g.voices[n].active) start(n, n, n >= 5);
        }
        if (e.rise & 0x20) g.voices[5].active = 0;
        if (e.rise & 0x40) g.voices[6].active = 0;
      } else {
        g80_melody_port_write(v);
      }
      break;
    case 3: kind3_channels(channel, e); break;
    case 4:
      if (channel == 0) {
        g80_tone_port_write(v);
      } else {
        if (e.fall & 1) start(0, 0, 0);
        if (e.fall & 2) start(1, 1, 0);
      }
      break;
    default: break;
  }
}

void g80_melody_port_write(uint32_t v) {
  G80Board& g = g80;
  uint32_t step = g.melody_address & 0x7F;
  if (v & 0x10) {
    step = 0;
    g.tone_count = 0;
  }
  if (!(v & 0x30) && (v & 0x40) && !(g.prev_port_b & 0x40)) step = (step + 1) & 0x7F;
  g.prev_port_b = static_cast<uint8_t>(v);
  g.melody_address = (v & 0xF) * 128 + step;
  const uint8_t byte = g80_packet[0x6C080 + g.melody_address];
  if ((byte ^ g.melody_byte) & 0x20) g.step_timer = 0;
  g.melody_byte = byte;
}

void g80_tone_port_write(uint32_t v) {
  static const uint32_t notes[13] = {277, 293, 311, 329, 349, 370, 392, 415, 440, 466, 494, 523, 554};
  static const uint32_t multiples[6] = {1, 2, 3, 4, 6, 8};
  G80Board& g = g80;
  g.tone_mask = (g80_packet[0x6E080 + (v >> 4)] >> 2) & 0x3F;
  if ((v & 0xF) > 12) return;
  g.tone_bank = g.tone_bank ? 0 : 6;
  for (int i = 0; i < 6; i++) {
    G80ToneVoice& t = g.tones[g.tone_bank + i];
    t.phase = 0;
    t.countdown = 11025;
    t.step = notes[v & 0xF] * multiples[i];
  }
}

void g80_usb_control_write(uint32_t v) { usb_command_write(&g80.usb, static_cast<uint8_t>(v)); }
