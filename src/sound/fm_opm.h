// YM2151 (OPM) form of the default FM core: eight channels of the shared operator
// engine, a per-chip key-code frequency table (768 steps per octave), the YM2151 register
// map and a two-output or mixed update. Timers use the shared timer machinery.
//
// Public calls: fm_opm_init, fm_opm_write, fm_opm_update, fm_opm_port_write,
// fm_opm_port_read, fm_opm_read_status, fm_opm_timer_expired, fm_opm_build_tables,
// fm_opm_set_buffers, fm_opm_update_all, fm_opm_read_word, fm_opm_shutdown.
//
// Not emulated: LFO (registers 0x18, 0x19, 0x1B and AMS/PMS are stored or dropped),
// the noise generator (0x0F stored), CT outputs, busy flag.
#pragma once
#include <cstdint>

#include "sound/fm_engine.h"

constexpr int FM_OPM_KC_ENTRIES = 7094;

struct OpmChip {
    void* buffer0;              // left with two outputs, the mixed samples otherwise
    void* buffer1;              // right with two outputs
    FmState st;                 // frequency base F = clock*4096/rate/64
    FmChannel ch[8];            // fc holds the key-code index, latch holds KF
    uint8_t noise;              // register 0x0F & 0x8f, stored only
    uint8_t pmd;                // register 0x19 with bit 7, stored only
    uint8_t amd;                // register 0x19 without bit 7, stored only
    uint32_t kc_table[FM_OPM_KC_ENTRIES];  // phase increments for multiple 1 by key-code index
};

extern OpmChip* fm_opm_chips;
extern int32_t fm_opm_count;

// Two-output flag of the sound set-up: when nonzero the update writes left and right
// into buffers 0 and 1, else their mean into buffer 0. Defined by the sound set-up.
extern int32_t snd_fm_second_ring;
// -1 (default): follow snd_fm_second_ring; 0 or 1 forces mixed or two-output rendering
// (tests and tools that run the chip without the sound set-up).
extern int32_t fm_opm_output_override;

int32_t fm_opm_init(int32_t count, int32_t clock, int32_t rate, int32_t bits, int32_t buffer_length, void* (*buffers)[2]);
void fm_opm_reset(int32_t chip);
void fm_opm_write(int32_t chip, int32_t reg, int32_t value);
void fm_opm_update(int32_t chip, int32_t n);
void fm_opm_refresh_channel(OpmChip* c, FmChannel* ch);
void fm_opm_build_tables(int32_t chip);
int32_t fm_opm_set_buffers(int32_t chip, void* pair[2]);
void fm_opm_shutdown();
int32_t fm_opm_read_status(int32_t chip);
int32_t fm_opm_port_write(int32_t chip, int32_t port, int32_t value);
int32_t fm_opm_port_read(int32_t chip, int32_t port);
void fm_opm_update_all();
uint32_t fm_opm_read_word(int32_t chip, int32_t index);
int32_t fm_opm_timer_expired(int32_t chip, int32_t timer);
