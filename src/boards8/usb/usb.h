// Universal Sound Board: the programmable sound board of Zaxxon-family kinds 5 and 6
// and of G-80 raster kind 5.
//
// What it models: the board's 8035 (on the one MCS-48 core) with its command latch,
// status byte and 1 KB of external RAM; the three 8253-type timer chips with their
// control registers, reached through external-RAM writes to 0-23; and the numeric
// synthesis that turns the counters' outputs, the 17-bit noise source and the
// board's filters into one 22050 Hz sample (125,000 internal steps a second).
//
// Public calls: usb_init, usb_command_write, usb_status_read, usb_run, usb_sample,
// usb_timer_write (a timer-chip register write), usb_counter_clock.
//
// Not emulated: the analog filters as circuits (they are the first-order numeric
// sections of the synthesis); the 8253 modes other than 1 and 3 (their counters do
// not move); reading a counter back (the board's program never does).
#pragma once

#include <cstdint>

#include "cpu8/mcs48.h"

struct UsbCounter {
  uint16_t reload;    // count value last written
  uint16_t count;
  uint8_t held;       // after a control word until the count is complete
  uint8_t rw_mode;    // 1 low byte, 2 high byte, 3 low then high
  uint8_t low_done;
  uint8_t mode;       // 0-7; only 1 and 3 count
  uint8_t out;
  uint8_t gate;       // gate level seen at the previous step
};

struct UsbGroup {
  UsbCounter counter[3];
  uint8_t reg[3];     // the group's three 8-bit control values
  uint8_t config;     // one-bit configuration flag
  double f0, f1;      // counter-output filter states
  double s1, s2;      // output-stage filter states
};

struct UsbBoard {
  Mcs48Cpu cpu;
  uint8_t ext_ram[1024];
  UsbGroup group[3];
  uint32_t noise;         // 17-bit shift register
  uint32_t noise_phase;
  double e0, e1, k, h;    // noise filters and high-pass
  double d;               // output high-pass
  uint32_t step_count;
  uint32_t step_phase;
  uint32_t ext_writes;    // external RAM writes (exit report)
  uint32_t commands;      // command writes (exit report)
  uint8_t load_retriggers;  // G-80 vector board: every count loaded into counter 0 or 1
                            // starts a mode-1 one-shot from it at the next step
};

// Start state; the 8035 runs program (4 KB) and starts held. A board whose loads
// retrigger sets load_retriggers after this call.
void usb_init(UsbBoard* b, const uint8_t* program);
// A main-CPU command write (reset rules, held = bit 7, command latch).
void usb_command_write(UsbBoard* b, uint8_t value);
// The status byte the main CPU reads: status bits 7 and 0 with command bits 6-1.
uint8_t usb_status_read(const UsbBoard* b);
// Owed 8035 machine cycles.
void usb_run(UsbBoard* b, int32_t cycles);
// One output sample in 1/256 units of the 8-bit output (not clipped).
int32_t usb_sample(UsbBoard* b);
void usb_timer_write(UsbBoard* b, uint32_t address, uint8_t value);
// Clocks one counter k times with the given gate level (the synthesis step's rule).
void usb_counter_clock(UsbCounter* c, uint32_t k, uint8_t gate);
