// Second, independent YM2151 core (selected by the `old2151` setting): a 256-entry
// register-handler table over a register image, a five-state envelope machine per
// operator with a key flag consumed by the update, phase increments recomputed at every
// update from a 768-step-per-octave frequency table, timers counted in whole updates,
// mono signed 8-bit output. Shares nothing with the default FM core.
//
// Public calls: opm2_init, opm2_write, opm2_update, opm2_set_irq_handler,
// opm2_reset_chip, opm2_shutdown, opm2_read_status, opm2_update_all, opm2_get_buffer,
// opm2_set_buffer, opm2_eg_step, opm2_channel_freq.
//
// Not emulated: LFO, noise, pan (output is mono), CSM, IRQ-enable bits of register 0x14,
// the diagnostic log stream (never opened).
#pragma once
#include <cstdint>

struct Opm2Operator {
    int32_t incr;               // phase increment, recomputed at each update
    uint32_t acc;               // 16.16 phase accumulator over a 1024-entry sine
    int32_t fb;                 // M1 only: last output >> feedback shift
    int32_t attack_cnt;         // 0x4000000 at key-on, counts down by the attack step
    int32_t env;                // 16.16 attenuation, 0x4000000 silent
    int32_t tl;                 // TL register x 8
    int32_t d1l;                // D1L level
    uint8_t rate_code[4];       // AR*2, D1R*2, D2R*2, RR*4+2
    int32_t ar_step, d1r_step, d2r_step, rr_step;
    uint8_t state;              // 0 attack, 1 decay 1, 2 decay 2, 3 release, 4 off
    uint8_t key;                // 0 key-off pending, 1 key-on pending, 2 taken
    uint8_t ks;                 // key code >> (3 - KS)
    uint8_t kcode;              // (KC >> 2) & 0x1f of its channel
};

typedef void (*Opm2IrqCallback)();

struct Opm2Chip {
    int8_t* buffer;             // signed 8-bit output
    int32_t render_pos;         // always 0 in practice
    Opm2Operator op[32];        // o = channel + 8*block; blocks M1, M2, C1, C2
    uint8_t regs[256];          // register image
    uint8_t fb_shift[8];        // per channel, from FB
    uint8_t connect[8];         // per channel, 0..7
    uint8_t timer_a_on, timer_b_on;
    uint8_t status;             // bit 0 timer A expired, bit 1 timer B expired
    int32_t timer_a_cnt, timer_b_cnt;  // remaining samples x 65536
    uint8_t pms[8], ams[8];     // stored, not used
    Opm2IrqCallback irq;        // called on timer expiry; may be null
};

constexpr int OPM2_FREQ_ENTRIES = 7040;  // every index the formula reaches (up to 7007)

extern Opm2Chip* opm2_chips;
extern int32_t opm2_count;
extern int32_t opm2_buffer_length;
extern int32_t opm2_clock;
extern int32_t opm2_rate;

extern int32_t opm2_freq_table[OPM2_FREQ_ENTRIES];
extern int32_t opm2_dt1_table[32][8];
extern int32_t opm2_attack_curve[1025];   // entry 1024: silence (a zero attack step)
extern int32_t opm2_attack_step[96];
extern int32_t opm2_decay_step[96];
extern int32_t opm2_timer_a_table[1024];
extern int32_t opm2_timer_b_table[256];
extern uint16_t opm2_log_sin[1024];
extern int32_t* opm2_amp_table;           // 8192 entries
extern const int32_t opm2_d1l_table[16];

int32_t opm2_init(int32_t count, int32_t rate, int32_t buffer_length, int8_t** buffers);
void opm2_write(int32_t chip, int32_t reg, int32_t value);
void opm2_update(int32_t chip, int32_t n);
void opm2_set_irq_handler(int32_t chip, Opm2IrqCallback cb);
void opm2_reset_chip(int32_t chip);
void opm2_shutdown();
int32_t opm2_read_status(int32_t chip);
void opm2_update_all();
int8_t* opm2_get_buffer(int32_t chip);
void opm2_set_buffer(int32_t chip, int8_t* buffer);
void opm2_eg_step(Opm2Operator* op);
void opm2_channel_freq(Opm2Chip* c, int32_t channel);
void opm2_build_tables();
void opm2_build_wave_tables();
