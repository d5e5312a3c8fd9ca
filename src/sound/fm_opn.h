// YM2203 (OPN) and YM3438 (OPN2) forms of the default FM core: chip records, reset,
// the register map with the YM2203 prescalers (its SSG part is the AY-3-8910 model,
// psg_ay8910), the two timers with status flags, IRQ line and CSM key-on, the channel-3
// special mode, the YM3438's second register bank and DAC, and the update loops.
// The core counts no time: it hands timer periods to the caller's timer handler and the
// caller reports expiry (fm_opn_timer_expired / fm_ym3438_timer_expired).
//
// Public calls: fm_opn_init, fm_ym3438_init, fm_set_handlers (fm_engine.h),
// fm_ym2203_write, fm_opn_read_status, fm_opn_timer_expired, fm_opn_update,
// fm_ym3438_write, fm_ym3438_read_status, fm_ym3438_timer_expired, fm_ym3438_setup_clock,
// fm_ym3438_update, plus the buffer, update-all, read and shutdown helpers below.
//
// Not emulated: LFO, SSG-EG, the YM3438 test registers and its DAC-to-channel timing
// (the DAC value replaces channel 6 for a whole update), busy flag.
#pragma once
#include <cstdint>

#include "sound/fm_engine.h"

struct OpnChip {
    void* buffer0;              // YM2203 output / YM3438 left
    void* buffer1;              // YM3438 right
    FmState st;
    FmChannel ch[3];            // channels 1..3
    int32_t sm_fc[3];           // channel-3 special-mode frequency bases
    uint8_t sm_latch[3];        // special-mode block/fnum-high latches
    uint8_t sm_kcode[3];        // special-mode key codes
    uint32_t fn_table[2048];    // entry i = trunc(i*F/8)
};

struct Opn2Ext {
    FmChannel ch[3];            // channels 4..6 (register bank 1)
    int32_t bank1_address;      // last value written to port 2
    int32_t dac_enable;         // bit 7 of register 0x2B
    int32_t dac_sample;         // (value-128)<<18 of register 0x2A
};

extern OpnChip* fm_opn_chips;   // fm_opn_count records
extern Opn2Ext* fm_opn2_ext;    // YM3438 extension records (null for YM2203 use)
extern int32_t fm_opn_count;

int32_t fm_opn_init(int32_t count, int32_t clock, int32_t rate, int32_t bits, int32_t buffer_length, void** buffers);
int32_t fm_ym3438_init(int32_t count, int32_t clock, int32_t rate, int32_t bits, int32_t buffer_length, void* (*buffers)[2]);
int32_t fm_ym2203_write(int32_t chip, int32_t reg, int32_t value);
int32_t fm_ym2203_read(int32_t chip, int32_t reg);
int32_t fm_opn_read_status(int32_t chip);
int32_t fm_opn_timer_expired(int32_t chip, int32_t timer);
void fm_opn_update(int32_t chip, int32_t n);
void fm_opn_update_all();
void fm_opn_reset(int32_t chip);
void fm_opn_set_prescaler(int32_t chip, int32_t p, int32_t s);
int32_t fm_opn_set_buffer(int32_t chip, void* buffer);
void* fm_opn_get_buffer(int32_t chip);
void fm_opn_shutdown();

int32_t fm_ym3438_write(int32_t chip, int32_t port, int32_t value);
int32_t fm_ym3438_read_status(int32_t chip, int32_t port);
int32_t fm_ym3438_timer_expired(int32_t chip, int32_t timer);
void fm_ym3438_setup_clock(int32_t chip);
void fm_ym3438_update(int32_t chip, int32_t n);
void fm_ym3438_update_all();
int32_t fm_ym3438_set_buffers(int32_t chip, void* pair[2]);
void fm_ym3438_shutdown();

// Internal register paths (also used by tests).
void fm_opn_write_mode(int32_t reg, int32_t chip, int32_t value, Opn2Ext* ext);
void fm_opn_write_reg(int32_t reg, int32_t chip, int32_t value, Opn2Ext* ext);
