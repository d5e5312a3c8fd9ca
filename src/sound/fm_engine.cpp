// FM operator engine: tables, envelopes, key on/off, algorithms, timers.
#include "sound/fm_engine.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Builds logarithmic lookup tables, then renders FM channels one sample at a time by adding
// attenuations instead of multiplying. Register helpers store row pointers and steps in a slot and
// may mark its channel stale. fm_refresh_channel then recomputes increments, and fm_calc_channel
// advances phase and envelope and adds outputs through the connect pointers. Those pointers lead
// into the shared fm_mod and fm_acc, so channels must be computed one after another, and fm_acc
// keeps summing until the caller clears it. Tables must be built, and fm_set_connection run,
// before a channel is computed.
int32_t* fm_amp_table = nullptr;
int32_t fm_sin_table[2048];
int32_t fm_env_curve[8193];

const int32_t fm_mul_table[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30};
// Each step is 0x80 curve entries of 0.0234375 dB, so 3 dB; the last entry jumps to 0xf80 entries,
// 93 dB.
const int32_t fm_sl_table[16] = {
    0x10000000 + 0 * 0x800000,  0x10000000 + 1 * 0x800000,  0x10000000 + 2 * 0x800000,  0x10000000 + 3 * 0x800000,
    0x10000000 + 4 * 0x800000,  0x10000000 + 5 * 0x800000,  0x10000000 + 6 * 0x800000,  0x10000000 + 7 * 0x800000,
    0x10000000 + 8 * 0x800000,  0x10000000 + 9 * 0x800000,  0x10000000 + 10 * 0x800000, 0x10000000 + 11 * 0x800000,
    0x10000000 + 12 * 0x800000, 0x10000000 + 13 * 0x800000, 0x10000000 + 14 * 0x800000, 0x1f800000};
// Rate 0 points here, so the envelope step is 0 whatever the key-scale index (0..31).
const int32_t fm_zero_row[32] = {};
const uint8_t fm_detune_base[4][32] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22}};

int32_t fm_mod[3];
int32_t fm_acc[4];

int32_t fm_buffer_length = 0;
int32_t fm_sample_bits = 8;
FmTimerHandler fm_timer_handler = nullptr;
FmIrqHandler fm_irq_handler = nullptr;

int32_t fm_build_tables() {
    if (!fm_amp_table) {
        fm_amp_table = static_cast<int32_t*>(std::calloc(16384, sizeof(int32_t)));
        if (!fm_amp_table) return 0;
    }
    int32_t* amp = fm_amp_table;
    std::memset(amp, 0, 16384 * sizeof(int32_t));
    // Entries hold amplitude by attenuation, with negative values 8192 higher. Entries left at
    // zero catch sums past 4094, so a sine attenuation plus a level needs no clamp.
    for (int i = 0; i <= 4094; i++) {
        amp[i] = (int32_t)((double)((1 << 26) - 1) / std::pow(10.0, i * 0.0234375 / 20.0));
        amp[8192 + i] = -amp[i];
    }
    // Zero crossings get 4095, which lands on a zero amplitude even at level 0.
    fm_sin_table[0] = fm_sin_table[1024] = 4095;
    for (int s = 1; s <= 512; s++) {
        // One quarter wave is computed and mirrored. The sine is stored as attenuation, with 8192
        // added in the second half to select the negative amplitudes.
        double v = std::sin(2.0 * M_PI * s / 2048.0);
        int32_t j = (int32_t)(20.0 * std::log10(1.0 / v) / 0.0234375);
        fm_sin_table[s] = fm_sin_table[1024 - s] = j;
        fm_sin_table[1024 + s] = fm_sin_table[2048 - s] = 8192 + j;
    }
    // The lower half is the attack, a steep eighth-power fall from 4088 to 0; the upper half is
    // the linear decay from 0 to 4095.
    for (int i = 0; i < 4096; i++) {
        fm_env_curve[i] = (int32_t)(4096.0 * std::pow((4095.0 - i) / 4096.0, 8));
        fm_env_curve[4096 + i] = i;
    }
    // The counter resting at FM_EG_OFF_LEVEL (0x20000000 >> 16 = 8192) reads this extra entry.
    fm_env_curve[8192] = 4095;
    return 1;
}

void fm_free_tables() {
    std::free(fm_amp_table);
    fm_amp_table = nullptr;
}

// Needs freqbase set first, where 4096 means a ratio of 1. Everything here scales with it, so a
// new clock or rate requires another call.
void fm_init_timetables(FmState* st) {
    int64_t F = st->freqbase;
    for (int d = 0; d < 4; d++)
        for (int k = 0; k < 32; k++) {
            int32_t v = (int32_t)((int64_t)fm_detune_base[d][k] * F * 8 / 4096);
            st->dt_tab[d][k] = v;
            st->dt_tab[d + 4][k] = -v;
        }
    for (int j = 0; j < 4; j++) st->ar_tab[j] = st->dr_tab[j] = 0;
    for (int j = 4; j < 64; j++) {
        // The low two bits of the index give quarter steps and the rest give octaves. With F =
        // 4096, j = 4 gives r = 268435456, an attack step of 672 and a decay step of 48.
        double m = j < 60 ? 1.0 + (j & 3) / 4.0 : 1.0;
        double r = ((double)F / 4096.0) * m * std::pow(2.0, (j >> 2) - 1) * 268435456.0;
        double a = std::trunc(r / 399128.0), d = std::trunc(r / 5514396.0);
        st->ar_tab[j] = a > 2147483647.0 ? 2147483647 : (int32_t)a;
        st->dr_tab[j] = d > 2147483647.0 ? 2147483647 : (int32_t)d;
    }
    // One less than the attack length, so the fastest attack ends on the second sample.
    st->ar_tab[62] = st->ar_tab[63] = 0x0fffffff;
    // Padding for key scaling: a row can start at 62 and be indexed by up to 31, reaching entry
    // 93.
    for (int j = 64; j < 94; j++) {
        st->ar_tab[j] = st->ar_tab[63];
        st->dr_tab[j] = st->dr_tab[63];
    }
}

// The steps are reread only when the key-scale index changes. The running eg_step is left alone,
// so a new index reaches the envelope at the next phase change, key event or rate write.
void fm_slot_refresh(FmSlot* s, int32_t fc, int32_t kcode) {
    s->incr = s->mul * fc + s->detune_row[kcode];
    uint8_t k = (uint8_t)(kcode >> s->ks_shift);
    if (k != s->ksr) {
        s->ksr = k;
        s->ar_step = s->ar_row[k];
        s->dr_step = s->dr_row[k];
        s->sr_step = s->sr_row[k];
        s->rr_step = s->rr_row[k];
    }
    s->tl_in_force = s->tl;
}

void fm_refresh_channel(FmChannel* ch) {
    // Operator 1's increment doubles as the stale mark for all four slots, so this must run before
    // the channel is computed or -1 would be used as a real increment.
    if (ch->slot[0].incr != -1) return;
    for (int i = 0; i < 4; i++) fm_slot_refresh(&ch->slot[i], ch->fc, ch->kcode);
}

// Entries are in operator order, not slot order. Algorithm 0 chains 1 to 2 to 3 to 4, while 7
// sends all four to the output. Call again after changing pan or algorithm, since the pointers are
// stored.
void fm_set_connection(FmChannel* ch) {
    int32_t* out = &fm_acc[ch->pan & 3];
    int32_t *m2 = &fm_mod[0], *m3 = &fm_mod[1], *m4 = &fm_mod[2];
    int32_t** c = ch->connect;
    switch (ch->algorithm & 7) {
    case 0: c[0] = m2; c[1] = m3; c[2] = m4; c[3] = out; break;
    case 1: c[0] = m3; c[1] = m3; c[2] = m4; c[3] = out; break;
    case 2: c[0] = m4; c[1] = m3; c[2] = m4; c[3] = out; break;
    case 3: c[0] = m2; c[1] = m4; c[2] = m4; c[3] = out; break;
    case 4: c[0] = m2; c[1] = out; c[2] = m4; c[3] = out; break;
    // Null stands for operator 1 modulating operators 2, 3 and 4 at once, which one pointer cannot
    // express.
    case 5: c[0] = nullptr; c[1] = out; c[2] = out; c[3] = out; break;
    case 6: c[0] = m2; c[1] = out; c[2] = out; c[3] = out; break;
    default: c[0] = out; c[1] = out; c[2] = out; c[3] = out; break;
    }
}

void fm_reset_channel(FmChannel* ch) {
    ch->fc = 0;
    ch->pan = 3;
    for (int i = 0; i < 4; i++) {
        FmSlot& s = ch->slot[i];
        s.ssg = 0;
        s.eg_phase = FM_EG_OFF;
        s.eg_cnt = FM_EG_OFF_LEVEL;
        s.eg_end = FM_EG_OFF_END;
        s.eg_step = 0;
    }
}

// One envelope step; returns the attenuation level (curve + TL in force).
static inline int32_t fm_eg(FmSlot* s) {
    s->eg_cnt += s->eg_step;
    // Each transition sets the counter to the exact boundary and drops the overshoot, which also
    // keeps the curve index within 8192.
    if (s->eg_cnt >= s->eg_end) {
        switch (s->eg_phase) {
        case FM_EG_ATTACK:
            s->eg_phase = FM_EG_DECAY;
            s->eg_cnt = FM_EG_ATTACK_END;
            s->eg_end = s->sl;
            s->eg_step = s->dr_step;
            break;
        case FM_EG_DECAY:
            s->eg_phase = FM_EG_SUSTAIN;
            s->eg_cnt = s->sl;
            s->eg_end = FM_EG_OFF_LEVEL;
            s->eg_step = s->sr_step;
            break;
        // The phase stays at sustain though silent, so a key-on is still ignored until a key-off
        // arrives.
        case FM_EG_SUSTAIN:
            s->eg_cnt = FM_EG_OFF_LEVEL;
            s->eg_end = FM_EG_OFF_END;
            s->eg_step = 0;
            break;
        case FM_EG_RELEASE:
            s->eg_phase = FM_EG_OFF;
            s->eg_cnt = FM_EG_OFF_LEVEL;
            s->eg_end = FM_EG_OFF_END;
            s->eg_step = 0;
            break;
        default:
            break;
        }
    }
    return fm_env_curve[s->eg_cnt >> 16] + s->tl_in_force;
}

int32_t fm_slot_calc_eg(FmSlot* s) {
    s->phase += (uint32_t)s->incr;
    return fm_eg(s);
}

// Bits 13 to 23 of the phase pick the sine entry. Phase 0x400000 gives entry 512, the peak, and
// level 256 (6 dB) then yields about half amplitude. Level must not exceed 4094, or the sum could
// leave its sign's half of the table.
static inline int32_t fm_op_out(uint32_t phase, int32_t level) {
    return fm_amp_table[fm_sin_table[(phase >> 13) & 2047] + level];
}

void fm_calc_channel(FmChannel* ch) {
    FmSlot* s = ch->slot;
    // FM_EG_OFF is 0, so the OR is zero only when all four operators are off.
    if (!(s[0].eg_phase | s[1].eg_phase | s[2].eg_phase | s[3].eg_phase)) return;
    fm_mod[0] = fm_mod[1] = fm_mod[2] = 0;

    s[0].phase += (uint32_t)s[0].incr;
    int32_t l = fm_eg(&s[0]);
    if (l <= 4094) {
        int32_t v;
        if (ch->fb_shift) {
            // Feedback shifts the phase by the previous raw output, while the value passed on is
            // the mean of the last two.
            int32_t nv = fm_op_out(s[0].phase + (uint32_t)(ch->op1_mem >> ch->fb_shift), l);
            v = (ch->op1_mem + nv) / 2;
            ch->op1_mem = nv;
        } else {
            v = fm_op_out(s[0].phase, l);
        }
        if (ch->connect[0]) *ch->connect[0] += v;
        else fm_mod[0] = fm_mod[1] = fm_mod[2] = v;
    }
    // operator 2 (slot entry 2), operator 3 (entry 1), operator 4 (entry 3)
    s[2].phase += (uint32_t)s[2].incr;
    l = fm_eg(&s[2]);
    if (l <= 4094) *ch->connect[1] += fm_op_out(s[2].phase + (uint32_t)fm_mod[0], l);
    s[1].phase += (uint32_t)s[1].incr;
    l = fm_eg(&s[1]);
    if (l <= 4094) *ch->connect[2] += fm_op_out(s[1].phase + (uint32_t)fm_mod[1], l);
    s[3].phase += (uint32_t)s[3].incr;
    l = fm_eg(&s[3]);
    if (l <= 4094) *ch->connect[3] += fm_op_out(s[3].phase + (uint32_t)fm_mod[2], l);
}

// Restarts all four operators whatever their phase, unlike fm_slot_key_on, and applies any TL that
// fm_slot_set_tl held back.
void fm_csm_key_control(FmChannel* ch) {
    for (int i = 0; i < 4; i++) {
        FmSlot& s = ch->slot[i];
        s.tl_in_force = s.tl;
        s.phase = 0;
        s.eg_phase = FM_EG_ATTACK;
        s.eg_cnt = 0;
        s.eg_end = FM_EG_ATTACK_END;
        s.eg_step = s.ar_step;
    }
    ch->op1_mem = 0;
}

void fm_slot_key_on(FmChannel* ch, int32_t op) {
    FmSlot& s = ch->slot[op & 3];
    if (s.eg_phase != FM_EG_OFF && s.eg_phase != FM_EG_RELEASE) return;
    s.phase = 0;
    if ((op & 3) == 0) ch->op1_mem = 0;
    s.eg_phase = FM_EG_ATTACK;
    s.eg_cnt = 0;
    s.eg_end = FM_EG_ATTACK_END;
    s.eg_step = s.ar_step;
}

void fm_slot_key_off(FmChannel* ch, int32_t op) {
    FmSlot& s = ch->slot[op & 3];
    // Relies on the numeric order of the phases: off and release lie below sustain.
    if (s.eg_phase < FM_EG_SUSTAIN) return;
    s.eg_phase = FM_EG_RELEASE;
    // Moves an attack position to the equal level on the decay half, avoiding a jump. Counter
    // 0x08000000 reads level 15 and becomes 0x100f0000. A sustain that ran out, at 0x20000000,
    // also passes here and becomes 0x1fff0000, still silent.
    if (!(s.eg_cnt & 0x10000000)) s.eg_cnt = (fm_env_curve[s.eg_cnt >> 16] << 16) + 0x10000000;
    s.eg_end = FM_EG_OFF_LEVEL;
    s.eg_step = s.rr_step;
}

void fm_slot_set_dt_mul(FmState* st, FmChannel* ch, int32_t op, int32_t value) {
    FmSlot& s = ch->slot[op & 3];
    s.detune_row = st->dt_tab[(value >> 4) & 7];
    s.mul = fm_mul_table[value & 15];
    ch->slot[0].incr = -1;
}

void fm_slot_set_tl(FmSlot* s, int32_t value, int32_t csm) {
    // Scales 7 bits to attenuation steps: 16 gives 516 and 127 gives 4095, which is silent.
    s->tl = (value & 0x7f) * 0x81000 >> 14;
    if (!csm) s->tl_in_force = s->tl;
}

void fm_slot_set_ar_ks(FmChannel* ch, int32_t op, int32_t value, const int32_t* ar_tab) {
    FmSlot& s = ch->slot[op & 3];
    s.ks_shift = (uint8_t)(3 - ((value >> 6) & 3));
    // Two table entries per rate unit. The old key-scale index serves until the refresh requested
    // below.
    s.ar_row = (value & 0x1f) ? &ar_tab[(value & 0x1f) * 2] : fm_zero_row;
    s.ar_step = s.ar_row[s.ksr];
    if (s.eg_phase == FM_EG_ATTACK) s.eg_step = s.ar_step;
    ch->slot[0].incr = -1;
}

void fm_slot_set_dr(FmSlot* s, int32_t value, const int32_t* dr_tab) {
    s->dr_row = (value & 0x1f) ? &dr_tab[(value & 0x1f) * 2] : fm_zero_row;
    s->dr_step = s->dr_row[s->ksr];
    if (s->eg_phase == FM_EG_DECAY) s->eg_step = s->dr_step;
}

void fm_slot_set_sr(FmSlot* s, int32_t value, const int32_t* dr_tab) {
    s->sr_row = (value & 0x1f) ? &dr_tab[(value & 0x1f) * 2] : fm_zero_row;
    s->sr_step = s->sr_row[s->ksr];
    if (s->eg_phase == FM_EG_SUSTAIN) s->eg_step = s->sr_step;
}

void fm_slot_set_sl_rr(FmSlot* s, int32_t value, const int32_t* dr_tab) {
    s->sl = fm_sl_table[(value >> 4) & 15];
    // The 4-bit release rate moves four entries per unit, so 15 starts at 62, the same row as rate
    // 31.
    s->rr_row = &dr_tab[(value & 0x0f) * 4 + 2];
    s->rr_step = s->rr_row[s->ksr];
    if (s->eg_phase == FM_EG_RELEASE) s->eg_step = s->rr_step;
}

void fm_set_handlers(FmTimerHandler timer, FmIrqHandler irq) {
    fm_timer_handler = timer;
    fm_irq_handler = irq;
}

// The IRQ drop rule: a raised line goes down when no masked flag is left.
static void fm_irq_drop(int32_t chip, FmState* st) {
    if (st->irq && !(st->status & st->irqmask)) {
        st->irq = 0;
        if (fm_irq_handler) fm_irq_handler(chip, 0);
    }
}

static void fm_irq_raise(int32_t chip, FmState* st, uint8_t flag) {
    st->status |= flag;
    // The handler hears only the rising edge; a second flag while the line is up changes status
    // alone.
    if (!st->irq && (st->status & st->irqmask)) {
        st->irq = 1;
        if (fm_irq_handler) fm_irq_handler(chip, 1);
    }
}

void fm_set_timers(FmState* st, int32_t chip, int32_t value) {
    st->mode = value;
    // Resets come before loads: zeroing the count lets the load test below restart the timer in
    // the same write. A running timer without its reset bit keeps its count.
    if (value & 0x20) {
        st->tb_cnt = 0;
        st->status &= ~2;
        fm_irq_drop(chip, st);
        if (fm_timer_handler) fm_timer_handler(chip, 1, 0.0);
    }
    if (value & 0x10) {
        st->status &= ~1;
        fm_irq_drop(chip, st);
        st->ta_cnt = 0;
        if (fm_timer_handler) fm_timer_handler(chip, 0, 0.0);
    }
    double unit = (double)st->rate * st->freqbase;
    if ((value & 2) && st->tb_cnt == 0) {
        st->tb_cnt = (256 - st->tb) << 16;
        if (fm_timer_handler) fm_timer_handler(chip, 1, unit > 0 ? st->tb_cnt / unit : 0.0);
    }
    if ((value & 1) && st->ta_cnt == 0) {
        // With TA 1000 the count is 24 << 12 = 98304; at rate 48000 and freqbase 4096 that lasts
        // 0.0005 s. A timer B unit is 16 times longer.
        st->ta_cnt = (1024 - st->ta) << 12;
        if (fm_timer_handler) fm_timer_handler(chip, 0, unit > 0 ? st->ta_cnt / unit : 0.0);
    }
}

void fm_timer_a_over(int32_t chip, FmState* st) {
    if (st->mode & 4) fm_irq_raise(chip, st, 1);
    // A zero count marks the timer as stopped, so the next mode write with its load bit starts it
    // again.
    st->ta_cnt = 0;
}

void fm_timer_b_over(int32_t chip, FmState* st) {
    if (st->mode & 8) fm_irq_raise(chip, st, 2);
    st->tb_cnt = 0;
}

int32_t fm_timer_expired(int32_t chip, FmState* st, FmChannel* csm_channel, int32_t timer) {
    if (timer) fm_timer_b_over(chip, st);
    else {
        fm_timer_a_over(chip, st);
        if (st->mode & 0x80) fm_csm_key_control(csm_channel);
    }
    return st->irq;
}
