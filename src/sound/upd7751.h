// uPD7751 speech processor of the System 16A sound board, and its DAC queue.
//
// The uPD7751 runs its own 1 KB MCS-48-family firmware (the `mcu7751` image) and plays
// samples from the speech ROM through an 8-bit DAC on its port 1. It runs in step with the
// sound Z80 (one processor cycle per 10 Z80 cycles); its DAC values are averaged into
// samples at the output rate and queued; upd7751_resample turns the queue into ring 1's
// samples. The Z80 reaches it through the command byte (port 0x80) and the control bits
// (FM register 0x1B written through port 1). The processor is the one MCS-48 core
// (cpu8/mcs48.h) with the uPD7751 description: the 1 KB opcode subset, a 10-bit program
// counter (every change masked to 10 bits), branches into the page of the next
// instruction, INS A,BUS reading the speech ROM at the address register (0xFF past its
// end), IN A,P2 reading the command bits, MOVD P4-P7 building the address, the interrupt
// line from the control bits, and the DAC sampler on every cycle.
//
// Public calls: upd7751_reset (set-up), upd7751_run, upd7751_sync_reset, upd7751_command,
// upd7751_control, upd7751_resample, upd7751_print_stats, upd7751_init.
#pragma once
#include <cstdint>

#include "cpu8/mcs48.h"
#include "sound/snd_resample.h"

extern SndQueue8 upd7751_queue;          // DAC samples at the output rate
extern Mcs48Cpu upd7751_cpu;             // the processor (program: snd_upd7751_firmware)

void upd7751_reset();                    // state cleared, firmware copied (snd_subboard_init)
uint32_t upd7751_run();                  // catches up with the Z80; returns Z80 cycles consumed
void upd7751_sync_reset();               // Z80 tick reference = 0 (before each slice)
void upd7751_command(uint8_t value);     // the Z80's command byte
void upd7751_control(uint8_t value);     // FM register 0x1B: control bits
void upd7751_resample(int8_t* out, int32_t n);
void upd7751_print_stats();

void upd7751_init();
