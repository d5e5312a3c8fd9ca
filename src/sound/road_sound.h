// Sound board of the road boards (Hang-On, Out Run), the X-board and the Y-board.
//
// What it models: the sound Z80's memory map on these boards, the FM chip's two timers
// counted in sound-CPU cycles (the FM core only renders), and a sample-accurate SegaPCM-type
// PCM chip stepped in sound-CPU cycles (every 64 cycles on the Hang-On kinds 1, 2 and 4 with
// channels 8-15 and a YM2203; every 128 cycles on kind 3 and kinds 5-18 with all 16 channels
// and a YM2151), producing left, right and mono 16-bit streams at the output rate into
// queues that segapcm_resample (snd_resample.h) feeds into road rings B and A. Kind 17's
// sound board is driven by the main board directly.
//
// Public calls: snd_road_setup (the road part of snd_subboard_init), snd_road_z80_run,
// snd_road_z80_run_ahead, segapcm_advance, road_fm_write, road_pcm_read, road_pcm_write,
// snd_hang_trace_event, road_sound_read_command, road_sound_print_stats, segapcm_resample,
// road_sound_init (start state for tests).
//
// Decided behaviour: the kind-3 and small-ROM re-layouts copy only the ROM bytes that
// exist. The board side (the frame runner's slices, the command latch the sound CPU reads,
// the run-ahead of the command writes, kind 17's shared RAM) is in boards68k/road.cpp.
#pragma once
#include <cstdint>

#include "sound/snd_resample.h"

struct RoadPcmChannel {
    uint32_t position;        // address in bits 8-23, fraction in bits 0-7
    uint32_t end_value;       // (end byte + 1) & 0xFF
    uint32_t loop_start;      // loop address << 8
    uint32_t bank_offset;     // ROM bank of the channel
    int32_t volume_sum;       // (left & 0x7F) + (right & 0x7F)
    uint32_t step;
};

extern struct RoadSound {
    uint8_t regs[256];        // PCM registers
    RoadPcmChannel ch[16];
    uint8_t fm_regs[256];     // FM register image
    uint8_t fm_status;        // bit 0 timer A, bit 1 timer B
    uint8_t fm_address;       // address latch of the memory-mapped FM chip
    int32_t timer_a, timer_b; // cycles left while running (0 stopped)
    uint32_t cycle_acc;       // cycles not yet used by a PCM step
    uint32_t phase;           // output phase
    int32_t sum_mono, sum_left, sum_right, sum_steps;
    int32_t carry;            // cycles run too far
    uint32_t run_ahead;       // cycles already run by the sound-command writes
    uint32_t cycle_total;     // PCM cycle total (trace)
    uint32_t ticks;           // Z80 cycles run
    uint32_t active_steps, samples, overflows, pcm_writes, fm_writes, commands, errors;
    uint32_t hash;            // FNV-1a of the mono output
} road_snd;

extern SndQueue16 road_queue_left, road_queue_right, road_queue_mono;  // share the indices

void snd_road_setup();
void snd_road_z80_run(int32_t cycles);
void snd_road_z80_run_ahead();
void segapcm_advance(int32_t cycles);
void road_fm_write(int32_t reg, int32_t value);
uint8_t road_pcm_read(uint32_t offset);
void road_pcm_write(uint32_t offset, uint8_t value);
void snd_hang_trace_event(char letter, uint32_t a, uint32_t b);
uint8_t road_sound_read_command(uint32_t hl);  // sound CPU ports 0x40-0x7F
void road_sound_print_stats();
// The two PCM streams at the output rate, n samples each (one resampler step for both).
void segapcm_resample(int16_t* left, int16_t* right, int32_t n);

void road_sound_init();
