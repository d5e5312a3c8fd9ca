// Second YM2151 core: tables, register handlers, envelopes, update.
#include "sound/ym2151b_core.h"

#include "boards68k/board16.h"

#include <cmath>
#include <cstdlib>
#include <cstring>


// Synthesises YM2151 FM sound, eight channels of four operators per chip, into signed 8-bit
// buffers. opm2_init must come first: it builds the tables for one clock and rate shared by all
// chips. Register writes go through a handler table that stores the value and works out operator
// steps and levels in advance. opm2_update derives the phase increments, runs the timers and
// renders from render_pos to the given position without moving render_pos itself. opm2_update_all
// completes each buffer and rewinds it.
Opm2Chip* opm2_chips = nullptr;
int32_t opm2_count = 0;
int32_t opm2_buffer_length = 0;
int32_t opm2_clock = 0;
int32_t opm2_rate = 0;

int32_t opm2_freq_table[OPM2_FREQ_ENTRIES];
int32_t opm2_dt1_table[32][8];
int32_t opm2_attack_curve[1025];
int32_t opm2_attack_step[96];
int32_t opm2_decay_step[96];
int32_t opm2_timer_a_table[1024];
int32_t opm2_timer_b_table[256];
uint16_t opm2_log_sin[1024];
int32_t* opm2_amp_table = nullptr;
// Sustain levels in envelope units of 0.09375 dB, held in the upper 16 bits. One step is 32 units
// or 3 dB, so level 5 is 160 units, 15 dB. The last entry leaves this line and is 512 units.
const int32_t opm2_d1l_table[16] = {0 * 0x200000,  1 * 0x200000,  2 * 0x200000,  3 * 0x200000,
                                    4 * 0x200000,  5 * 0x200000,  6 * 0x200000,  7 * 0x200000,
                                    8 * 0x200000,  9 * 0x200000,  10 * 0x200000, 11 * 0x200000,
                                    12 * 0x200000, 13 * 0x200000, 14 * 0x200000, 0x2000000};

// A smaller shift means stronger feedback. Setting 0 means none, which opm2_update tests for,
// since shifting by 0 would pass the full output.
static const uint8_t opm2_fb_shift_table[8] = {0, 7, 6, 5, 4, 3, 2, 1};
// A semitone is 64 entries and an octave 768. Note codes 3, 7, 11 and 15 hold no note of their own
// and map to 0.
static const int32_t opm2_note_off[16] = {0, 64, 128, 0, 192, 256, 320, 0, 384, 448, 512, 0, 576, 640, 704, 0};
// In frequency table entries of 1.5625 cents: 384 is 600 cents, 500 about 781 and 608 is 950.
static const int32_t opm2_dt2_off[4] = {0, 384, 500, 608};
constexpr int OPM2_OUTPUT_SHIFT = 5;
// 1024 in the upper 16 bits: one above the last audible level, and also the index of the extra
// silent entry in opm2_attack_curve.
constexpr int32_t OPM2_SILENT = 0x4000000;

// DT1 in Hz at a 3579545 Hz clock, by key code and DT1 0..3.
static const float opm2_dt1_hz[32][4] = {
    {0, 0, 0.053f, 0.107f},     {0, 0, 0.053f, 0.107f},     {0, 0, 0.053f, 0.107f},     {0, 0, 0.053f, 0.107f},
    {0, 0.053f, 0.107f, 0.107f}, {0, 0.053f, 0.107f, 0.16f}, {0, 0.053f, 0.107f, 0.16f}, {0, 0.053f, 0.107f, 0.16f},
    {0, 0.053f, 0.107f, 0.213f}, {0, 0.053f, 0.16f, 0.213f}, {0, 0.053f, 0.16f, 0.213f}, {0, 0.053f, 0.16f, 0.267f},
    {0, 0.107f, 0.213f, 0.267f}, {0, 0.107f, 0.213f, 0.32f}, {0, 0.107f, 0.213f, 0.32f}, {0, 0.107f, 0.267f, 0.373f},
    {0, 0.107f, 0.267f, 0.427f}, {0, 0.16f, 0.32f, 0.427f},  {0, 0.16f, 0.32f, 0.48f},   {0, 0.16f, 0.373f, 0.533f},
    {0, 0.213f, 0.427f, 0.587f}, {0, 0.213f, 0.427f, 0.64f}, {0, 0.213f, 0.48f, 0.693f}, {0, 0.267f, 0.533f, 0.747f},
    {0, 0.267f, 0.587f, 0.853f}, {0, 0.32f, 0.64f, 0.907f},  {0, 0.32f, 0.693f, 1.013f}, {0, 0.373f, 0.747f, 1.067f},
    {0, 0.427f, 0.853f, 1.173f}, {0, 0.427f, 0.907f, 1.173f}, {0, 0.48f, 1.013f, 1.173f}, {0, 0.533f, 1.067f, 1.173f}};

typedef void (*Opm2RegHandler)(int32_t chip, int32_t reg, int32_t value);
typedef void (*Opm2EgHandler)(Opm2Operator* op);
static Opm2RegHandler opm2_reg_handlers[256];
static Opm2EgHandler opm2_eg_handlers[5];

void opm2_build_tables() {
    const float c = (float)opm2_clock / 3579545.0f;
    const float rate = (float)opm2_rate;
    std::memset(opm2_freq_table, 0, sizeof opm2_freq_table);
    for (int n = 256; n < OPM2_FREQ_ENTRIES; n++) {
        // Phase step per output sample, in 16.16 entries of the 1024-entry sine. At a 3579545 Hz
        // clock, entry 3840 is 6000 cents above 13.75 Hz, so 440 Hz. Other clocks scale the pitch
        // by c.
        float v = powf(2.0f, (float)n * 1.5625f / 1200.0f) * c * 13.75f * 1024.0f / rate * 65536.0f;
        opm2_freq_table[n] = (int32_t)v;
    }
    for (int k = 0; k < 32; k++)
        for (int d = 0; d < 4; d++) {
            float v = opm2_dt1_hz[k][d] * c * 1024.0f / rate * 65536.0f;
            opm2_dt1_table[k][d] = (int32_t)v;
            // Settings 4 to 7 are the negatives of 0 to 3.
            opm2_dt1_table[k][d + 4] = -(int32_t)v;
        }
    for (int i = 0; i < 1024; i++)
        opm2_attack_curve[i] = (int32_t)(1023.0 / std::pow(10.0, (1023 - i) * 0.0390625 / 20.0)) * 65536;
    // Read while an attack with step 0 leaves its counter at the start value, so such a note stays
    // silent.
    opm2_attack_curve[1024] = OPM2_SILENT;
    for (int i = 0; i < 64; i++) {
        int hi = i >> 2, lo = i & 3;
        double t1, t2;
        // Rates 0 to 3 give step 0: the envelope stands still.
        if (hi == 0) t1 = t2 = 1;
        else if (hi == 15) {
            t1 = 524288;
            t2 = lo == 3 ? 153293296.0 : 6422528.0;
        } else {
            // k / t1 is the fall time in seconds. At 4050000 Hz, rate 20 gives t1 = 32 * 16 = 512
            // and 4050 / 512 = 7.9 s, which at 44100 Hz is a step of 192 per sample. An attack at
            // the same rate is 14 times faster.
            t1 = (double)(1 << hi) * (16 + 4 * lo);
            t2 = (double)(1 << hi) * (224 + 56 * lo);
        }
        float k = (float)opm2_clock / 1000.0f;
        opm2_decay_step[i] = t1 == 1 ? 0 : (int32_t)(67108864.0f / ((k / (float)t1) * rate));
        opm2_attack_step[i] = t2 == 1 ? 0 : (int32_t)(67108864.0f / ((k / (float)t2) * rate));
    }
    // Key scaling adds up to 31 to a rate code of up to 62, so indexes reach 93. Repeating the
    // last entry spares the handlers a range check.
    for (int i = 64; i < 96; i++) {
        opm2_decay_step[i] = opm2_decay_step[63];
        opm2_attack_step[i] = opm2_attack_step[63];
    }
    for (int n = 0; n < 1024; n++)
        opm2_timer_a_table[n] = (int32_t)((1024 - n) * 64.0 / opm2_clock * opm2_rate * 65536.0);
    for (int n = 0; n < 256; n++)
        opm2_timer_b_table[n] = (int32_t)((256 - n) * 1024.0 / opm2_clock * opm2_rate * 65536.0);
}

void opm2_build_wave_tables() {
    for (int s = 1; s < 512; s++) {
        float v = sinf(2.0f * (float)M_PI * (float)s / 1024.0f);
        // Attenuation of the sine in steps of 0.09375 dB, 0 at the peak s = 256. The second half
        // wave has the same values plus 4096, which selects the negated half of opm2_amp_table.
        int32_t b = (int32_t)(20.0f * log10f(1.0f / v) / 0.09375f);
        opm2_log_sin[s] = (uint16_t)b;
        opm2_log_sin[512 + s] = (uint16_t)(b + 4096);
    }
    // The sine is zero at these two points and its logarithm has no finite value, so a large
    // attenuation stands in.
    opm2_log_sin[0] = 1023;
    opm2_log_sin[512] = 5119;
    if (opm2_amp_table)
        for (int i = 0; i < 4096; i++) {
            opm2_amp_table[i] = (int32_t)(4095.0 / std::pow(10.0, i * 0.09375 / 20.0));
            opm2_amp_table[4096 + i] = -opm2_amp_table[i];
        }
}

static bool opm2_valid(int32_t chip) { return opm2_chips && chip >= 0 && chip < opm2_count; }

// Register handlers -------------------------------------------------------------------

static void reg_unhandled(int32_t, int32_t, int32_t) {}

static void reg_key(int32_t chip, int32_t reg, int32_t value) {
    Opm2Chip& c = opm2_chips[chip];
    c.regs[reg] = value & 0x7f;
    int ch = value & 7;
    // Bits 3 to 6 switch the four operators of the channel in bits 0 to 2: 0x0B keys operator 3 on
    // and operators 11, 19 and 27 off. The 0 or 1 is an event that opm2_eg_step consumes at the
    // next sample; of several writes before that, the last one counts.
    for (int b = 0; b < 4; b++) c.op[ch + 8 * b].key = (value >> (3 + b)) & 1;
}

static void reg_store(int32_t chip, int32_t reg, int32_t value) { opm2_chips[chip].regs[reg] = (uint8_t)value; }
static void reg_ta_low(int32_t chip, int32_t reg, int32_t value) { opm2_chips[chip].regs[reg] = value & 3; }

static void reg_timer_ctl(int32_t chip, int32_t reg, int32_t value) {
    Opm2Chip& c = opm2_chips[chip];
    c.regs[reg] = value & 0xbf;
    if (value & 1) {
        // The ten-bit value has its upper eight bits in register 0x10 and its lower two in 0x11.
        // Each write with bit 0 set reloads the counter, even if the timer is running.
        c.timer_a_cnt = opm2_timer_a_table[((c.regs[0x10] << 2) | c.regs[0x11]) & 1023];
        c.timer_a_on = 1;
    } else c.timer_a_on = 0;
    if (value & 2) {
        c.timer_b_cnt = opm2_timer_b_table[c.regs[0x12]];
        c.timer_b_on = 1;
    } else c.timer_b_on = 0;
    // Bits 4 and 5 acknowledge: they clear the expiry flags of timers A and B.
    if (value & 0x10) c.status &= ~1;
    if (value & 0x20) c.status &= ~2;
}

static void reg_conn(int32_t chip, int32_t reg, int32_t value) {
    Opm2Chip& c = opm2_chips[chip];
    c.regs[reg] = (uint8_t)value;
    c.connect[reg & 7] = value & 7;
    // For example, 0x2C selects connection 4 and feedback 5, which is a shift of 3.
    c.fb_shift[reg & 7] = opm2_fb_shift_table[(value >> 3) & 7];
}

// Recomputes the key scaling and all four envelope steps of one operator. It has to run after
// kcode changes, since each step index includes ks. With kcode 20 and a scaling setting of 1, ks
// is 20 >> 2 = 5.
static void opm2_rescale(Opm2Chip& c, int o) {
    Opm2Operator& op = c.op[o];
    op.ks = (uint8_t)(op.kcode >> (3 - (c.regs[0x80 + o] >> 6)));
    op.ar_step = opm2_attack_step[op.ks + op.rate_code[0]];
    op.d1r_step = opm2_decay_step[op.ks + op.rate_code[1]];
    op.d2r_step = opm2_decay_step[op.ks + op.rate_code[2]];
    op.rr_step = opm2_decay_step[op.ks + op.rate_code[3]];
}

static void reg_kc(int32_t chip, int32_t reg, int32_t value) {
    Opm2Chip& c = opm2_chips[chip];
    c.regs[reg] = value & 0x7f;
    int ch = reg & 7;
    for (int b = 0; b < 4; b++) {
        // Octave and the upper two note bits, 0 to 31: the row used by key scaling and DT1.
        c.op[ch + 8 * b].kcode = (uint8_t)((value >> 2) & 0x1f);
        opm2_rescale(c, ch + 8 * b);
    }
}

static void reg_kf(int32_t chip, int32_t reg, int32_t value) { opm2_chips[chip].regs[reg] = value & 0xfc; }

static void reg_pms_ams(int32_t chip, int32_t reg, int32_t value) {
    Opm2Chip& c = opm2_chips[chip];
    c.regs[reg] = (uint8_t)value;
    c.pms[reg & 7] = (value >> 4) & 15;
    c.ams[reg & 7] = value & 3;
}

static void reg_tl(int32_t chip, int32_t reg, int32_t value) {
    Opm2Chip& c = opm2_chips[chip];
    c.regs[reg] = value & 0x7f;
    // One unit is 0.75 dB, eight envelope units, so 127 becomes 1016.
    c.op[reg & 0x1f].tl = (value & 0x7f) * 8;
}

static void reg_ks_ar(int32_t chip, int32_t reg, int32_t value) {
    Opm2Chip& c = opm2_chips[chip];
    c.regs[reg] = (uint8_t)value;
    Opm2Operator& op = c.op[reg & 0x1f];
    op.ks = (uint8_t)(op.kcode >> (3 - (value >> 6)));
    // The five-bit rate is doubled to make room for the finer steps of key scaling: rate 20 with
    // ks 5 reads entry 45.
    op.rate_code[0] = (value * 2) & 0x3e;
    op.ar_step = opm2_attack_step[op.ks + (value & 0x1f) * 2];
}

// D1R and D2R: the same five-bit rate, for the first (rate code 1) and second (2) decay.
template <int Code, int32_t Opm2Operator::*Step>
static void reg_decay_rate(int32_t chip, int32_t reg, int32_t value) {
    Opm2Chip& c = opm2_chips[chip];
    // The whole byte is kept because opm2_channel_freq takes DT2 from the top two bits of
    // registers 0xC0 to 0xDF.
    c.regs[reg] = (uint8_t)value;
    Opm2Operator& op = c.op[reg & 0x1f];
    op.rate_code[Code] = (value * 2) & 0x3e;
    op.*Step = opm2_decay_step[op.ks + (value & 0x1f) * 2];
}
static constexpr auto reg_d1r = reg_decay_rate<1, &Opm2Operator::d1r_step>;
static constexpr auto reg_d2r = reg_decay_rate<2, &Opm2Operator::d2r_step>;

static void reg_d1l_rr(int32_t chip, int32_t reg, int32_t value) {
    Opm2Chip& c = opm2_chips[chip];
    c.regs[reg] = (uint8_t)value;
    Opm2Operator& op = c.op[reg & 0x1f];
    op.d1l = opm2_d1l_table[value >> 4];
    // The release rate has four bits, so it is multiplied by 4 and placed at the middle of its
    // step: 15 becomes 62.
    op.rate_code[3] = ((value << 2) & 0x3c) | 2;
    op.rr_step = opm2_decay_step[op.ks + (value & 15) * 4 + 2];
}

// Envelope state handlers ----------------------------------------------------------------

static void eg_attack(Opm2Operator* op) {
    // The counter runs from OPM2_SILENT down past zero, and its upper 16 bits index the curve.
    // Going negative ends the attack at full level, so the index is never below 0.
    op->attack_cnt -= op->ar_step;
    if (op->attack_cnt < 0) {
        op->state = 1;
        op->env = 0;
    } else {
        op->env = opm2_attack_curve[op->attack_cnt >> 16];
    }
}
static void eg_decay1(Opm2Operator* op) {
    // A larger env is quieter, so decaying means adding.
    op->env += op->d1r_step;
    if (op->env > op->d1l) op->state = 2;
}
// Second decay and release: the envelope falls at its rate until silent, then the operator is off.
template <int32_t Opm2Operator::*Step>
static void eg_fall_to_off(Opm2Operator* op) {
    op->env += op->*Step;
    // Stopping here keeps env >> 16 at 1024 or less, a bound that the table index in opm2_out
    // depends on.
    if (op->env > 0x3ff0000) {
        op->state = 4;
        op->env = OPM2_SILENT;
    }
}
static constexpr auto eg_decay2 = eg_fall_to_off<&Opm2Operator::d2r_step>;
static constexpr auto eg_release = eg_fall_to_off<&Opm2Operator::rr_step>;
static void eg_off(Opm2Operator*) {}

void opm2_eg_step(Opm2Operator* op) {
    // Key values 0 and 1 are fresh key-off and key-on events, and 2 means already handled. After a
    // reset key is 0, so the first step enters release, finds the level silent and switches the
    // operator off again.
    if (op->key == 0) {
        op->state = 3;
        op->key = 2;
    } else if (op->key == 1) {
        op->state = 0;
        op->key = 2;
        // Each key-on restarts phase, feedback and envelope, so a retriggered note begins from
        // silence even if the old one was still sounding.
        op->acc = 0;
        op->fb = 0;
        op->attack_cnt = OPM2_SILENT;
        op->env = OPM2_SILENT;
    }
    opm2_eg_handlers[op->state](op);
}

// Chip set-up ------------------------------------------------------------------------------

static void opm2_install_handlers() {
    // Fills the whole table first; the entries below then replace the default.
    for (auto& h : opm2_reg_handlers) h = reg_unhandled;
    opm2_reg_handlers[0x08] = reg_key;
    opm2_reg_handlers[0x10] = reg_store;
    opm2_reg_handlers[0x11] = reg_ta_low;
    opm2_reg_handlers[0x12] = reg_store;
    opm2_reg_handlers[0x14] = reg_timer_ctl;
    opm2_reg_handlers[0x1B] = reg_store;
    for (int r = 0x20; r < 0x28; r++) opm2_reg_handlers[r] = reg_conn;
    for (int r = 0x28; r < 0x30; r++) opm2_reg_handlers[r] = reg_kc;
    for (int r = 0x30; r < 0x38; r++) opm2_reg_handlers[r] = reg_kf;
    for (int r = 0x38; r < 0x40; r++) opm2_reg_handlers[r] = reg_pms_ams;
    for (int r = 0x40; r < 0x60; r++) opm2_reg_handlers[r] = reg_store;
    for (int r = 0x60; r < 0x80; r++) opm2_reg_handlers[r] = reg_tl;
    for (int r = 0x80; r < 0xA0; r++) opm2_reg_handlers[r] = reg_ks_ar;
    for (int r = 0xA0; r < 0xC0; r++) opm2_reg_handlers[r] = reg_d1r;
    for (int r = 0xC0; r < 0xE0; r++) opm2_reg_handlers[r] = reg_d2r;
    for (int r = 0xE0; r < 0x100; r++) opm2_reg_handlers[r] = reg_d1l_rr;
    opm2_eg_handlers[0] = eg_attack;
    opm2_eg_handlers[1] = eg_decay1;
    opm2_eg_handlers[2] = eg_decay2;
    opm2_eg_handlers[3] = eg_release;
    opm2_eg_handlers[4] = eg_off;
}

void opm2_reset_chip(int32_t chip) {
    if (!opm2_valid(chip)) return;
    Opm2Chip& c = opm2_chips[chip];
    c.render_pos = 0;
    if (c.buffer && opm2_buffer_length > 0) std::memset(c.buffer, 0, (size_t)opm2_buffer_length);
    std::memset(c.regs, 0, sizeof c.regs);
    std::memset(c.op, 0, sizeof c.op);
    for (auto& op : c.op) {
        // Zeroed memory would mean an attack state at full volume, so both fields need explicit
        // values. The chip's buffer pointer and interrupt callback survive the reset.
        op.env = OPM2_SILENT;
        op.state = 4;
    }
    c.timer_a_cnt = c.timer_b_cnt = 0;
    std::memset(c.fb_shift, 0, sizeof c.fb_shift);
    std::memset(c.connect, 0, sizeof c.connect);
    c.timer_a_on = c.timer_b_on = 0;
    c.status = 0;
}

int32_t opm2_init(int32_t count, int32_t rate, int32_t buffer_length, int8_t** buffers) {
    // A second set-up is refused until opm2_shutdown has run. Failed allocation returns 1, success
    // 0.
    if (opm2_chips) return -1;
    if (count < 0) count = 0;
    opm2_count = count;
    opm2_rate = rate;
    opm2_buffer_length = buffer_length;
    opm2_clock = board16_fixed_banks ? 4000000 : 4050000;  // the fixed-bank boards run it at 4 MHz
    opm2_install_handlers();
    // At least one chip is allocated, because calloc may return null for a size of zero and that
    // would look like a failure.
    opm2_chips = static_cast<Opm2Chip*>(std::calloc(count ? (size_t)count : 1, sizeof(Opm2Chip)));
    opm2_amp_table = static_cast<int32_t*>(std::calloc(8192, sizeof(int32_t)));
    if (!opm2_chips || !opm2_amp_table) {
        std::free(opm2_chips);
        std::free(opm2_amp_table);
        opm2_chips = nullptr;
        opm2_amp_table = nullptr;
        return 1;
    }
    // Needs the clock and rate set above; the next call fills the amplitude table only if it is
    // already allocated.
    opm2_build_tables();
    opm2_build_wave_tables();
    for (int i = 0; i < count; i++) {
        // Set before the reset, which clears the buffer. The memory stays the caller's:
        // opm2_shutdown does not free it.
        opm2_chips[i].buffer = buffers ? buffers[i] : nullptr;
        opm2_reset_chip(i);
    }
    return 0;
}

void opm2_write(int32_t chip, int32_t reg, int32_t value) {
    // The handlers index opm2_chips without a check of their own, so writes must come through
    // here.
    if (!opm2_valid(chip & 0xff)) return;
    opm2_reg_handlers[reg & 0xff](chip & 0xff, reg & 0xff, value & 0xff);
}

void opm2_channel_freq(Opm2Chip* c, int32_t ch) {
    int32_t kc = c->regs[0x28 + ch];
    // Octave 4 with note code 10 gives 4 * 768 + 512 = 3584; with the offset of 256 below this is
    // entry 3840, 440 Hz at the reference clock. The key fraction adds up to 63 entries, just
    // under a semitone.
    int32_t i = ((kc >> 4) & 7) * 768 + opm2_note_off[kc & 15] + (c->regs[0x30 + ch] >> 2);
    for (int b = 0; b < 4; b++) {
        int o = ch + 8 * b;
        int32_t base = opm2_freq_table[256 + i + opm2_dt2_off[c->regs[0xC0 + o] >> 6]];
        int32_t mul = c->regs[0x40 + o] & 15;
        // Multiplier 0 means one half. DT1 is added afterwards, so the detune is not multiplied.
        int32_t inc = mul ? mul * base : base / 2;
        c->op[o].incr = inc + opm2_dt1_table[c->op[o].kcode][(c->regs[0x40 + o] >> 4) & 7];
    }
}

static inline int32_t opm2_out(const Opm2Operator& op, int32_t m) {
    // Attenuations add where amplitudes would multiply. The largest index is 1024 + 5119 + 1016 =
    // 7159, within the 8192 entries, and the positive half peaks at 3063, so a quiet sample never
    // slips into the negated half.
    return opm2_amp_table[(op.env >> 16) + opm2_log_sin[((int32_t)(op.acc >> 16) + m) & 1023] + op.tl];
}

void opm2_update(int32_t chip, int32_t n) {
    if (!opm2_valid(chip)) return;
    Opm2Chip& c = opm2_chips[chip];
    for (int ch = 0; ch < 8; ch++) opm2_channel_freq(&c, ch);
    // Negative, because the timers count down: from position 40 to 100 it is -60 samples in 16.16.
    // The timers run even when the chip has no buffer.
    const int32_t elapsed = (c.render_pos - n) * 65536;
    if (c.timer_a_on) {
        c.timer_a_cnt += elapsed;
        if (c.timer_a_cnt <= 0) {
            // The timer stops itself and raises its flag before the callback, so a callback may
            // read the status or reload the timer and its changes stand.
            c.timer_a_on = 0;
            c.status |= 1;
            if (c.irq) c.irq();
        }
    }
    if (c.timer_b_on) {
        c.timer_b_cnt += elapsed;
        if (c.timer_b_cnt <= 0) {
            c.timer_b_on = 0;
            c.status |= 2;
            if (c.irq) c.irq();
        }
    }
    if (!c.buffer) return;
    if (n > opm2_buffer_length) n = opm2_buffer_length;  // never past the buffer
    for (int32_t s = c.render_pos; s < n; s++) {
        int32_t sum = 0;
        for (int ch = 0; ch < 8; ch++) {
            Opm2Operator& m1 = c.op[ch];
            Opm2Operator& m2 = c.op[ch + 8];
            Opm2Operator& c1 = c.op[ch + 16];
            Opm2Operator& c2 = c.op[ch + 24];
            opm2_eg_step(&m1);
            m1.acc += (uint32_t)m1.incr;
            int32_t out1 = opm2_out(m1, m1.fb);
            // Kept for the next sample, so the feedback is delayed by one sample.
            m1.fb = c.fb_shift[ch] ? out1 >> c.fb_shift[ch] : 0;
            const int conn = c.connect[ch];
            int32_t vc1, vm2, vc2;
            opm2_eg_step(&c1);
            c1.acc += (uint32_t)c1.incr;
            // Operators are computed in the order m1, c1, m2, c2, so each modulator is ready
            // before the one it feeds. Connection 0 chains all four; connection 5 feeds m1 into
            // the other three; connection 7 leaves them all unmodulated.
            vc1 = opm2_out(c1, (conn == 1 || conn == 2 || conn == 7) ? 0 : out1);
            opm2_eg_step(&m2);
            m2.acc += (uint32_t)m2.incr;
            int32_t in_m2;
            switch (conn) {
            case 0: case 2: in_m2 = vc1; break;
            case 1: in_m2 = out1 + vc1; break;
            case 5: in_m2 = out1; break;
            default: in_m2 = 0; break;
            }
            vm2 = opm2_out(m2, in_m2);
            opm2_eg_step(&c2);
            c2.acc += (uint32_t)c2.incr;
            int32_t in_c2;
            switch (conn) {
            case 0: case 1: case 4: in_c2 = vm2; break;
            case 2: in_c2 = out1 + vm2; break;
            case 3: in_c2 = vc1 + vm2; break;
            case 5: in_c2 = out1; break;
            default: in_c2 = 0; break;
            }
            vc2 = opm2_out(c2, in_c2);
            // Only operators that do not modulate another one are heard: one in connections 0 to
            // 3, two in 4, three in 5 and 6, and four in 7.
            switch (conn) {
            case 4: sum += vc1 + vc2; break;
            case 5: case 6: sum += vc1 + vm2 + vc2; break;
            case 7: sum += out1 + vc1 + vm2 + vc2; break;
            default: sum += vc2; break;
            }
        }
        // A single operator peaks at 4095, and 4095 >> 5 = 127 just fits eight bits. Several loud
        // ones together are clipped.
        int32_t v = sum >> OPM2_OUTPUT_SHIFT;
        c.buffer[s] = (int8_t)(v < -128 ? -128 : (v > 127 ? 127 : v));
    }
}

void opm2_set_irq_handler(int32_t chip, Opm2IrqCallback cb) {
    if (opm2_valid(chip)) opm2_chips[chip].irq = cb;
}

void opm2_shutdown() {
    std::free(opm2_chips);
    std::free(opm2_amp_table);
    opm2_chips = nullptr;
    opm2_amp_table = nullptr;
    opm2_count = 0;
    opm2_buffer_length = 0;
    opm2_rate = 0;
}

int32_t opm2_read_status(int32_t chip) { return opm2_valid(chip) ? opm2_chips[chip].status : 0; }

void opm2_update_all() {
    for (int i = 0; i < opm2_count && opm2_chips; i++) {
        // Renders only the part of the buffer not yet covered; the rewind below starts the next
        // block at 0.
        if (opm2_chips[i].render_pos < opm2_buffer_length) opm2_update(i, opm2_buffer_length);
        opm2_chips[i].render_pos = 0;
    }
}

int8_t* opm2_get_buffer(int32_t chip) { return opm2_valid(chip) ? opm2_chips[chip].buffer : nullptr; }

void opm2_set_buffer(int32_t chip, int8_t* buffer) {
    // The new buffer must hold opm2_buffer_length bytes, since rendering and reset write up to
    // that length.
    if (opm2_valid(chip)) opm2_chips[chip].buffer = buffer;
}
