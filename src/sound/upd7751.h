// uPD7751 speech processor of the System 16A sound board, and its DAC queue.
//
// The uPD7751 runs its own 1 KB MCS-48-family firmware (the `mcu7751` image) and plays
// samples from the speech ROM through an 8-bit DAC on its port 1. It runs in step with the
// sound Z80 (one processor cycle per 10 Z80 cycles); its DAC values are averaged into
// samples at the output rate and queued; upd7751_resample turns the queue into ring 1's
// samples. The Z80 reaches it through the command byte (port 0x80) and the control bits
// (FM register 0x1B written through port 1).
//
// Public calls: upd7751_reset (set-up), upd7751_run, upd7751_sync_reset, upd7751_command,
// upd7751_control, upd7751_resample, upd7751_print_stats, upd7751_init.
#pragma once
#include <cstdint>

#include "sound/snd_resample.h"

extern SndQueue8 upd7751_queue;          // DAC samples at the output rate

void upd7751_reset();                    // state cleared, firmware copied (snd_subboard_init)
uint32_t upd7751_run();                  // catches up with the Z80; returns Z80 cycles consumed
void upd7751_sync_reset();               // Z80 tick reference = 0 (before each slice)
void upd7751_command(uint8_t value);     // the Z80's command byte
void upd7751_control(uint8_t value);     // FM register 0x1B: control bits
void upd7751_resample(int8_t* out, int32_t n);
void upd7751_print_stats();

void upd7751_init();
