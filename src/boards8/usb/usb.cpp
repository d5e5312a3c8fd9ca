/*
 * Runs an 8035 microcontroller that programs three groups of counters and level registers, and
 * turns their state into sound samples. The host sends bytes with usb_command_write and polls
 * usb_status_read, while usb_run advances the processor, whose lowest external RAM writes also go
 * to usb_timer_write. usb_sample clocks the counters and filters on its own time base, so calls to
 * it have to alternate with usb_run for register changes to be heard in time. usb_init must come
 * first.
 */
#include "boards8/usb/usb.h"

#include <cstring>

namespace {

UsbBoard* owner(Mcs48Cpu* c) { return static_cast<UsbBoard*>(c->user); }

uint8_t read_port(Mcs48Cpu* c, int32_t port) {
  if (port == 1) return c->command & c->p1 & 0x7F;
  if (port == 2) return c->p2;
  return 0xFF;
}

void write_port(Mcs48Cpu* c, int32_t port, uint8_t value, uint8_t old) {
  if (port == 1) {
    c->status = static_cast<uint8_t>((c->status & 0xFE) | (value >> 7));
  } else if (port == 2) {
    c->status = static_cast<uint8_t>((c->status & 0x7F) | ((value << 1) & 0x80));
    // Port 2 bit 6 low clears the command and, in usb_command_write, lets only bit 7 of new bytes
    // through.
    if (!(value & 0x40)) c->command = 0;
    if ((old & 0x80) && !(value & 0x80)) c->t1_count = 0;
  }
}

// Port 2 supplies the top two address bits: with 2 there, low byte 0x10 reaches 0x210.
uint32_t ext_address(Mcs48Cpu* c, uint8_t low) { return (c->p2 & 3u) * 256u + low; }

uint8_t read_ext(Mcs48Cpu* c, uint8_t low) { return owner(c)->ext_ram[ext_address(c, low)]; }

void write_ext(Mcs48Cpu* c, uint8_t low, uint8_t value) {
  UsbBoard* b = owner(c);
  uint32_t a = ext_address(c, low);
  b->ext_ram[a] = value;
  b->ext_writes++;
  if (a < 24) usb_timer_write(b, a, value);
}

const Mcs48Board kUsbBoard = {
    "USB8035 unsupported opcode=%02x pc=%03x\n", mcs48_opcodes_8035, 0xFFF,
    /*timer*/ 1, /*branch_page_next*/ 0, /*timer_irq_from_tf*/ 0, /*start_held*/ 1,
    read_port, write_port, read_ext, write_ext, nullptr, nullptr};

}  // namespace

void usb_init(UsbBoard* b, const uint8_t* program) {
  std::memset(b, 0, sizeof *b);
  mcs48_init(&b->cpu, &kUsbBoard, program, b);
  // The seed must not be zero, as the XOR feedback in usb_sample would then produce zeros forever.
  b->noise = 0x15555;
}

void usb_command_write(UsbBoard* b, uint8_t value) {
  Mcs48Cpu& c = b->cpu;
  const bool set = value & 0x80;
  // Bit 7 holds the processor. It is reset when the hold begins, or on release if it hasn't
  // executed anything yet.
  if ((set && !c.held) || (!set && c.held && c.instructions == 0)) {
    mcs48_reset(&c);
    c.status |= 0x81;
  }
  c.held = set ? 1 : 0;
  c.command = (c.p2 & 0x40) ? value : (value & 0x80);
  b->commands++;
}

uint8_t usb_status_read(const UsbBoard* b) {
  return static_cast<uint8_t>((b->cpu.status & 0x81) | (b->cpu.command & 0x7E));
}

void usb_run(UsbBoard* b, int32_t cycles) { mcs48_run(&b->cpu, cycles); }

void usb_timer_write(UsbBoard* b, uint32_t address, uint8_t value) {
  // Eight addresses per group, with bit 2 separating levels from counters: 0x0D is level 1 of
  // group 1.
  UsbGroup& g = b->group[address / 8];
  const uint32_t low = address & 3;
  if (address & 4) {
    if (low < 3) g.reg[low] = value;
    else g.config = value & 1;
    return;
  }
  if (low == 3) {
    if (value >= 0xC0) return;
    UsbCounter& c = g.counter[value >> 6];
    // A control word stops the counter until its reload value is complete; in mode 3 that takes
    // two bytes, low then high.
    c.held = 1;
    c.rw_mode = (value >> 4) & 3;
    c.mode = (value >> 1) & 7;
    c.low_done = 0;
    c.out = c.mode == 1 ? 1 : 0;
    return;
  }
  UsbCounter& c = g.counter[low];
  const uint8_t was_held = c.held;
  switch (c.rw_mode) {
    case 1: c.reload = value; c.held = 0; break;
    case 2: c.reload = static_cast<uint16_t>(value << 8); c.held = 0; break;
    case 3:
      if (!c.low_done) {
        c.reload = value;
        c.low_done = 1;
      } else {
        c.reload = static_cast<uint16_t>((c.reload & 0xFF) | (value << 8));
        c.low_done = 0;
        c.held = 0;
      }
      break;
    default: break;
  }
  // Starting at 1 makes a square-wave counter pick up its reload value on the first clock.
  if (was_held && !c.held) c.count = 1;
  const bool loaded = c.rw_mode == 1 || c.rw_mode == 2 || (c.rw_mode == 3 && !c.low_done);
  if (b->load_retriggers && low < 2 && loaded) c.gate = 0;   // seen as a rising gate at the next step
}

void usb_counter_clock(UsbCounter* c, uint32_t k, uint8_t gate) {
  const uint8_t prev_gate = c->gate;
  c->gate = gate;
  if (c->held) return;
  if (c->mode == 1) {
    uint32_t v = c->count;
    if (!prev_gate && gate) {
      v = c->reload;
      c->out = 0;
      k -= 1;
    }
    // True when the count runs out within k clocks. A count of 0 wraps to a huge number here and
    // so behaves as 65536.
    if (v - 1u < k) c->out = 1;
    c->count = static_cast<uint16_t>(v - k);
  } else if (c->mode == 3) {
    while (k > 0) {
      // The count falls by two per clock, so half is the time to the next toggle. With count and
      // reload 10 and k = 8, the output flips after 5 clocks and the remaining 3 leave the count
      // at 4.
      const uint32_t half = c->count == 0 ? 0x8000u : (c->count + 1u) / 2u;
      if (k < half) {
        c->count = static_cast<uint16_t>((c->count - 2u * k) & 0xFFFE);
        break;
      }
      c->out ^= 1;
      c->count = c->reload;
      k -= half;
    }
  }
}

int32_t usb_sample(UsbBoard* b) {
  double sum = 0;
  int32_t w = 0;
  // 125000 steps per second are averaged into 22050 samples, so a call covers 5 or 6 steps; the
  // remainder stays in step_phase.
  b->step_phase += 125000;
  while (b->step_phase >= 22050) {
    b->step_phase -= 22050;
    w++;
    // Noise source and its filters.
    b->noise_phase += 100000;
    // The shift register advances on four steps out of five.
    if (b->noise_phase >= 125000) {
      b->noise_phase -= 125000;
      b->noise = (b->noise << 1) | (((b->noise >> 16) ^ (b->noise >> 13)) & 1);
    }
    const double n = static_cast<double>((b->noise >> 16) & 1);
    b->e0 = b->e0 * 0.96306 + n * 1.557;
    b->e1 = b->e1 * 0.547 + n * 3.63;
    b->k = b->k * 0.000124 + n * 2.4478;
    const double v = n * 0.1848 + b->e1 + b->e0 + b->k - b->h;
    const double o = v * 0.075;
    b->step_count++;
    const uint8_t gate2 = (b->step_count >> 1) & 1;
    double total = 0;
    for (UsbGroup& g : b->group) {
      usb_counter_clock(&g.counter[0], 8, 1);
      usb_counter_clock(&g.counter[1], 8, 1);
      // The gate rises every four steps and retriggers this one-shot, whose pulse width then sets
      // how long each filter coefficient applies.
      usb_counter_clock(&g.counter[2], 16, gate2);
      const double out0 = g.counter[0].out, out1 = g.counter[1].out;
      const double t = 0.01 * g.reg[0] * (out0 - g.f0) + 0.01 * g.reg[1] * (out1 - g.f1);
      // f0 and f1 follow the slow average of the outputs; subtracting them above removes the
      // constant part.
      g.f0 += (out0 - g.f0) * 0.00079968;
      g.f1 += (out1 - g.f1) * 0.00079968;
      const bool on = g.counter[2].out;
      const double c1 = on ? 0.550671 : 0.007968, c2 = on ? 0.32968 : 0.003992;
      // Config 1 filters noise and tone together; config 0 filters the noise alone and adds the
      // tone unfiltered.
      if (g.config) {
        g.s1 += (g.reg[2] * o / 33 - t - g.s1) * c1;
        g.s2 += (g.s1 - g.s2) * c2;
        total += 1.56 * g.s2;
      } else {
        g.s1 += (o - g.s1) * c1;
        g.s2 += (g.s1 - g.s2) * c2;
        total += t - 1.56 * g.reg[2] * g.s2 / 33;
      }
    }
    b->h += v * 0.0024213;
    sum += (total - b->d) * 1638.4;
    b->d += (total - b->d) * 0.000017021;
  }
  return w ? static_cast<int32_t>(sum / w) : 0;
}
