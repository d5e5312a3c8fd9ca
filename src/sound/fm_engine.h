// FM operator engine shared by the three forms of the default FM core (YM2203 / OPN,
// YM3438 / OPN2, YM2151 / OPM): the amplitude, sine and envelope-curve tables, the
// per-chip detune and rate tables, operator and channel records, phase and envelope
// generators, key on/off, the eight connection algorithms with operator-1 feedback, the
// per-sample channel computation and the output stage. Integer arithmetic per sample;
// floating point only builds tables.
//
// Public calls (used by fm_opn / fm_opm): fm_build_tables, fm_init_timetables,
// fm_refresh_channel, fm_set_connection, fm_calc_channel, fm_csm_key_control,
// fm_slot_key_on/off, fm_slot_calc_eg, the fm_slot_set_* register helpers,
// fm_slot_refresh, fm_clamp_output, fm_set_handlers, fm_set_timers.
//
// Not emulated: LFO (AM/PM), the noise generator, SSG-EG (stored only), the chips'
// internal envelope counter granularity (envelopes advance per output sample).
#pragma once
#include <cstdint>
#include <cstdlib>

// Envelope phases.
enum : uint8_t { FM_EG_OFF = 0, FM_EG_RELEASE = 1, FM_EG_SUSTAIN = 2, FM_EG_DECAY = 3, FM_EG_ATTACK = 4 };

constexpr int32_t FM_EG_ATTACK_END = 0x10000000;
constexpr int32_t FM_EG_OFF_LEVEL = 0x20000000;
constexpr int32_t FM_EG_OFF_END = 0x20000001;
constexpr int32_t FM_CLIP_MIN = -0x8000000;
constexpr int32_t FM_CLIP_MAX = 0x7fff000;

struct FmSlot {
    const int32_t* detune_row;  // one row (32 entries) of the chip's detune table
    int32_t dt2;                // OPM: offset into the key-code table (0/384/500/608)
    int32_t tl;                 // total level in attenuation steps (0..4095)
    int32_t tl_in_force;        // the TL added to the envelope
    uint8_t ks_shift;           // 3 - KS
    const int32_t* ar_row;      // 32-entry windows of the rate tables
    const int32_t* dr_row;
    const int32_t* sr_row;
    int32_t sl;                 // sustain level as an envelope-counter value
    const int32_t* rr_row;
    uint8_t ssg;                // SSG-EG register, stored only
    uint8_t ksr;                // key-scale index as last applied
    int32_t mul;                // multiple-table value (2 x MUL, 1 for MUL 0)
    uint32_t phase;             // phase counter, one cycle = 2^24
    int32_t incr;               // per-sample increment; -1 in operator 1 marks the channel
    uint8_t eg_phase;           // FM_EG_*
    int32_t eg_cnt;             // 16.16 position on the envelope curve
    int32_t eg_end;             // counter value at which the phase ends
    int32_t eg_step;            // added to the counter each sample
    int32_t ar_step, dr_step, sr_step, rr_step;
    uint8_t ams, pms;           // stored, not used
};

struct FmChannel {
    FmSlot slot[4];             // register order: operators 1, 3, 2, 4
    uint8_t pan;                // 0..3
    uint8_t algorithm;          // 0..7
    uint8_t fb_shift;           // 0 = no feedback, else 8 - FB
    int32_t op1_mem;            // last output of operator 1
    int32_t* connect[4];        // where operators 1..4 add their output (connect[0] may be null)
    int32_t fc;                 // OPN: frequency base; OPM: key-code table index
    uint8_t latch;              // OPN: block/fnum-high latch; OPM: KF
    uint8_t kcode;              // key code 0..31
};

struct FmState {
    int32_t render_pos;         // samples already rendered (always 0 in practice)
    int32_t clock;              // Hz
    int32_t rate;               // Hz
    int32_t freqbase;           // clock*4096/rate/divisor (0 when rate is 0)
    uint8_t address;            // address latch
    uint8_t irq;                // IRQ line
    uint8_t irqmask;            // 3
    uint8_t status;             // bit 0 timer A, bit 1 timer B
    int32_t mode;               // last mode-register value
    int32_t ta;                 // 10-bit timer A
    int32_t ta_cnt;             // (1024-TA)<<12 while running
    uint8_t tb;                 // timer B
    int32_t tb_cnt;             // (256-TB)<<16 while running
    int32_t dt_tab[8][32];      // detune offsets by DT row and key code
    int32_t ar_tab[94];         // attack-rate steps
    int32_t dr_tab[94];         // decay-rate steps
};

// Shared tables.
extern int32_t* fm_amp_table;             // 16384 entries, allocated by fm_build_tables
extern int32_t fm_sin_table[2048];
extern int32_t fm_env_curve[8193];
extern const int32_t fm_mul_table[16];
extern const int32_t fm_sl_table[16];
extern const int32_t fm_zero_row[32];
extern const uint8_t fm_detune_base[4][32];

// Scratch: modulation inputs of operators 2, 3, 4 and the accumulators by pan
// (0 discard sink, 1 pan bit 6, 2 pan bit 7, 3 both sides).
extern int32_t fm_mod[3];
extern int32_t fm_acc[4];

// Settings shared by the forms (the form initialised last owns them).
typedef void (*FmTimerHandler)(int32_t chip, int32_t timer, double seconds);
typedef void (*FmIrqHandler)(int32_t chip, int32_t level);
extern int32_t fm_buffer_length;
extern int32_t fm_sample_bits;           // 16 or 8
extern FmTimerHandler fm_timer_handler;
extern FmIrqHandler fm_irq_handler;

int32_t fm_build_tables();
void fm_free_tables();
void fm_init_timetables(FmState* st);
void fm_refresh_channel(FmChannel* ch);
void fm_set_connection(FmChannel* ch);
void fm_calc_channel(FmChannel* ch);
void fm_csm_key_control(FmChannel* ch);
void fm_reset_channel(FmChannel* ch);

void fm_set_handlers(FmTimerHandler timer, FmIrqHandler irq);
// The first step of each form's initialisation: refused while the form has chips or for no chips;
// otherwise the shared settings, `count` zeroed chips and the shared tables. On a failure after
// the count is taken, no chips are kept.
template <class Chip>
bool fm_alloc_chips(Chip*& chips, int32_t& chip_count, int32_t count, int32_t bits, int32_t buffer_length) {
    if (chips || count <= 0) return false;
    chip_count = count;
    fm_buffer_length = buffer_length;
    fm_sample_bits = bits == 16 ? 16 : 8;
    chips = static_cast<Chip*>(std::calloc((size_t)count, sizeof(Chip)));
    if (!chips) return false;
    if (!fm_build_tables()) {
        std::free(chips);
        chips = nullptr;
        return false;
    }
    return true;
}
void fm_set_timers(FmState* st, int32_t chip, int32_t value);
void fm_timer_a_over(int32_t chip, FmState* st);
void fm_timer_b_over(int32_t chip, FmState* st);
// End of an output block for one form: each chip renders what it has not yet rendered of the
// block through `update`, and starts the next block at 0.
template <class Chip>
void fm_finish_block(Chip* chips, int32_t count, void (*update)(int32_t chip, int32_t n)) {
    for (int i = 0; i < count && chips; i++) {
        if (chips[i].st.render_pos < fm_buffer_length) update(i, fm_buffer_length);
        chips[i].st.render_pos = 0;
    }
}

// A timer's overflow as each form reports it: timer A in CSM mode also keys `csm_channel`.
// Returns the IRQ line.
int32_t fm_timer_expired(int32_t chip, FmState* st, FmChannel* csm_channel, int32_t timer);

void fm_slot_key_on(FmChannel* ch, int32_t op);
void fm_slot_key_off(FmChannel* ch, int32_t op);
int32_t fm_slot_calc_eg(FmSlot* s);
void fm_slot_set_dt_mul(FmState* st, FmChannel* ch, int32_t op, int32_t value);
void fm_slot_set_tl(FmSlot* s, int32_t value, int32_t csm);
void fm_slot_set_ar_ks(FmChannel* ch, int32_t op, int32_t value, const int32_t* ar_tab);
void fm_slot_set_dr(FmSlot* s, int32_t value, const int32_t* dr_tab);
void fm_slot_set_sr(FmSlot* s, int32_t value, const int32_t* dr_tab);
void fm_slot_set_sl_rr(FmSlot* s, int32_t value, const int32_t* dr_tab);
void fm_slot_refresh(FmSlot* s, int32_t fc, int32_t kcode);

// Clamps an accumulator sum and converts it to the chosen sample width.
inline int32_t fm_clamp(int32_t v) { return v < FM_CLIP_MIN ? FM_CLIP_MIN : (v > FM_CLIP_MAX ? FM_CLIP_MAX : v); }
inline void fm_store(void* buf, int32_t i, int32_t v) {
    if (fm_sample_bits == 16) static_cast<int16_t*>(buf)[i] = (int16_t)(v >> 12);
    else static_cast<int8_t*>(buf)[i] = (int8_t)(v >> 20);
}
