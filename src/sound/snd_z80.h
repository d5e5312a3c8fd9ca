// Sound CPU of the 68000 boards: the Z80 sound board on the plain Z80 build (z80_).
//
// What it models: the sound board's 64 KB image (snd_z80_ram) and its memory and port range
// lists by sound sub-board type (0: FM board; 1: RF5C68 boards and System 18; 2 and 3:
// SegaPCM boards), with the System 16A / board-profile-3 and streamed-uPD7759 memory maps
// on top and the road/X/Y boards' own map (road_sound.h); the port handlers that reach the
// FM chips, the PCM and speech chips and the command latch; the runners that advance the Z80
// by a number of cycles in slices, delivering commands and FM timer interrupts on the way
// (snd_z80_run, snd_s18_z80_run) and those of the two Mega-Play Z80s.
//
// Public calls: snd_subboard_init, snd_z80_signal_command, snd_z80_run, snd_s18_z80_run,
// snd_s18_fm_timer_cb, snd_s18_fm_irq_cb, snd_mp_z80_init, snd_mp_z80_reset,
// snd_mp_z80_run, snd_mp_z80_print_stats, the port and window handlers (also for tests),
// snd_z80_init (start state for tests).
//
// Decided behaviour: every window into a sound or speech ROM is bounded by the ROM's size
// (past the end reads 0xFF). The Mega-Play Z80s run when the Mega-Play board runner calls
// them (megaplay.h). Not emulated: the plain image handlers that no list installs are not
// kept.
#pragma once
#include <cstdint>

#include "cpuz80/z80.h"

extern uint32_t snd_bank;                // byte offset of the banked ROM window
extern uint8_t snd_fm_address;           // FM address latch (port 0)
extern uint8_t snd_command_pending;      // signalled, not yet taken by the Z80
extern uint32_t snd_command_writes, snd_command_accepted;
extern int32_t snd_z80_carry;            // cycles run beyond what snd_z80_run was asked
extern int32_t snd_s18_carry;            // the same for snd_s18_z80_run
extern int32_t snd_s18_timers[4];        // chip 0 A, chip 0 B, chip 1 A, chip 1 B (cycles at 8 MHz)
extern uint8_t snd_s18_fm_line;          // the System 18 FM interrupt line (chip 0)
extern uint32_t snd_z80_errors;          // invalid opcodes of the sound CPU
extern uint32_t snd_s18_fm_writes, snd_s18_command_reads;
extern uint8_t snd_upd7759_start_mark;   // the next sample-port write raises the NMI
extern int32_t snd_z80_type;             // sound sub-board type given to snd_subboard_init

void snd_subboard_init(int32_t type);
void snd_z80_signal_command();           // the 68000's sound-latch write marks a command
void snd_z80_run(int32_t cycles);        // slices of at most 128 cycles
void snd_s18_z80_run(int32_t cycles);    // System 18: slices of at most 256 cycles, FM timers

// System 18 FM handlers given to the FM core.
void snd_s18_fm_timer_cb(int32_t chip, int32_t timer, double seconds);
void snd_s18_fm_irq_cb(int32_t chip, int32_t level);

// Mega-Play: Z80 0 (BIOS side, its own image) and Z80 1 (sound).
void snd_mp_z80_init();
void snd_mp_z80_reset(int32_t n);
void snd_mp_z80_run(int32_t n, int32_t cycles, int32_t deliver);
void snd_mp_z80_print_stats();
extern uint8_t snd_mp_z80_ram[0x10000];  // the BIOS-side Z80's image

// Port handlers of the standard (types 0, 2, 3) and type 1 lists.
uint32_t snd_z80_port_in(uint32_t port, Z80PortRange* entry);
void snd_z80_port_out(uint32_t port, uint32_t value, Z80PortRange* entry);
uint32_t snd_z80_type1_in(uint32_t port, Z80PortRange* entry);
void snd_z80_type1_out(uint32_t port, uint32_t value, Z80PortRange* entry);

// The uPD7759 sample port's ROM offset from the speech ROM size and the bank register.
uint32_t snd_upd7759_port_offset();

// Range-list building: entry i of a list covering low-high, and the terminator at i.
void snd_z80_read_entry(Z80MemRange* list, int i, uint32_t low, uint32_t high, Z80MemReadFn fn);
void snd_z80_write_entry(Z80MemRange* list, int i, uint32_t low, uint32_t high, Z80MemWriteFn fn);
void snd_z80_list_end(Z80MemRange* list, int i);

// Bounded ROM read: 0xFF past the end (or without a ROM).
inline uint8_t snd_rom_byte(const uint8_t* rom, uint32_t size, uint32_t offset) {
    return (rom && offset < size) ? rom[offset] : 0xFF;
}

void snd_z80_init();
