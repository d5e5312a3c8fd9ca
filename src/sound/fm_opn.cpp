// YM2203 / YM3438 register interface, timers and update loops.
#include "sound/fm_opn.h"

#include <cstdlib>
#include <cstring>

#include "sound/fm_opm.h"
#include "sound/psg_ay8910.h"

// One array serves both the YM2203 and the YM3438 form, so only one of them can be in use at a
// time. It is released by fm_opn_shutdown, and a null value also tells the YM2151 form that the
// shared tables are no longer needed here.
OpnChip* fm_opn_chips = nullptr;
Opn2Ext* fm_opn2_ext = nullptr;
int32_t fm_opn_count = 0;

// Low two key-code bits, indexed by the top four bits of the 11-bit frequency number: 1083 >> 7 is
// 8, which gives 2.
static const uint8_t opn_kc_low[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};

static OpnChip* opn_chip(int32_t chip) {
    // Covers calls before initialisation as well as bad chip numbers; the public calls rely on the
    // null result to do nothing.
    if (!fm_opn_chips || chip < 0 || chip >= fm_opn_count) return nullptr;
    return &fm_opn_chips[chip];
}

static int32_t opn_freqbase(int32_t clock, int32_t rate, int32_t divisor) {
    if (rate <= 0) return 0;
    // Clock 4000000, rate 40000 and divisor 36 give 16384000000 / 1440000 = 11377. The product
    // would overflow 32 bits.
    return (int32_t)((int64_t)clock * 4096 / ((int64_t)rate * divisor));
}

static void opn_build_tables(OpnChip* c) {
    fm_init_timetables(&c->st);
    // Depends on freqbase, so each caller sets that first and calls this again after changing it.
    for (int i = 0; i < 2048; i++) c->fn_table[i] = (uint32_t)((int64_t)i * c->st.freqbase / 8);
}

// Stops both timers as a mode write of 0x30 does, then clears the timer state.
static void opn_reset_timers(int32_t chip, FmState* st) {
    st->irqmask = 3;
    // Comes before the clearing below so that mode and status end at zero whatever this call
    // stores in them.
    fm_set_timers(st, chip, 0x30);
    st->render_pos = 0;
    st->status = 0;
    st->mode = 0;
    st->ta = st->ta_cnt = 0;
    st->tb = 0;
    st->tb_cnt = 0;
}

void fm_opn_reset(int32_t chip) {
    OpnChip* c = opn_chip(chip);
    if (!c) return;
    // Divisor 36 with the PSG at the full chip clock is the same setting that a write to 0x2E
    // selects.
    c->st.freqbase = opn_freqbase(c->st.clock, c->st.rate, 12 * 3);
    psg_set_clock(chip, c->st.clock, c->st.rate);
    opn_build_tables(c);
    psg_reset(chip);
    opn_reset_timers(chip, &c->st);
    for (auto& ch : c->ch) fm_reset_channel(&ch);
    // Sets both pan bits on the three channels. fm_ym2203_write drops writes to 0xB4-0xB7, so this
    // setting lasts, and fm_opn_update can read accumulator 3 alone.
    for (int r = 0xB6; r >= 0xB4; r--) fm_opn_write_reg(r, chip, 0xc0, nullptr);
    // Descending order clears the block latches at 0xA4-0xA6 before 0xA0-0xA2 compute a frequency
    // from them.
    for (int r = 0xB2; r >= 0x20; r--) fm_opn_write_reg(r, chip, 0, nullptr);
}

static void opn_clear_buffers(int32_t upto) {
    for (int i = 0; i < upto; i++) fm_opn_chips[i].buffer0 = fm_opn_chips[i].buffer1 = nullptr;
}

// Common part of the two initialisations; chip i's first buffer is lefts[i * stride].
static int32_t opn_init_common(int32_t count, int32_t clock, int32_t rate, int32_t bits, int32_t buffer_length,
                               void* const* lefts, int32_t stride) {
    if (!fm_alloc_chips(fm_opn_chips, fm_opn_count, count, bits, buffer_length)) return -1;
    for (int i = 0; i < count; i++) {
        OpnChip* c = &fm_opn_chips[i];
        c->st.clock = clock;
        c->st.rate = rate;
        // A stride of 2 picks the left pointer out of left/right pairs: chip 1 reads element 2.
        void* b = lefts ? lefts[i * stride] : nullptr;
        if (!b) {
            opn_clear_buffers(i);
            return -1;
        }
        c->buffer0 = b;
        // Needs clock and rate already stored, as it derives the frequency base and PSG clock from
        // them.
        fm_opn_reset(i);
    }
    return 0;
}

int32_t fm_opn_init(int32_t count, int32_t clock, int32_t rate, int32_t bits, int32_t buffer_length, void** buffers) {
    return opn_init_common(count, clock, rate, bits, buffer_length, buffers, 1);
}

int32_t fm_ym3438_init(int32_t count, int32_t clock, int32_t rate, int32_t bits, int32_t buffer_length,
                       void* (*buffers)[2]) {
    // A second initialisation is refused until fm_ym3438_shutdown has released the extension
    // records.
    if (fm_opn2_ext) return -1;
    if (opn_init_common(count, clock, rate, bits, buffer_length, buffers ? &buffers[0][0] : nullptr, 2) != 0) return -1;
    fm_opn2_ext = static_cast<Opn2Ext*>(std::calloc((size_t)count, sizeof(Opn2Ext)));
    if (!fm_opn2_ext) {
        opn_clear_buffers(count);
        std::free(fm_opn_chips);
        fm_opn_chips = nullptr;
        fm_free_tables();
        return -1;
    }
    for (int i = 0; i < count; i++) {
        if (!buffers[i][0] || !buffers[i][1]) {
            opn_clear_buffers(i);
            return -1;
        }
        fm_opn_chips[i].buffer0 = buffers[i][0];
        fm_opn_chips[i].buffer1 = buffers[i][1];
        // The common part has reset the chip as a YM2203; this replaces that with the YM3438
        // divisor and resets both banks. It needs fm_opn2_ext to be allocated, or it returns
        // without effect.
        fm_ym3438_setup_clock(i);
    }
    return 0;
}

void fm_ym3438_setup_clock(int32_t chip) {
    OpnChip* c = opn_chip(chip);
    if (!c || !fm_opn2_ext) return;
    Opn2Ext* e = &fm_opn2_ext[chip];
    e->dac_enable = 0;
    // Must precede the table build, which scales every entry by it. The divisor is 144 here
    // against 36 after fm_opn_reset.
    c->st.freqbase = opn_freqbase(c->st.clock, c->st.rate, 144);
    opn_build_tables(c);
    opn_reset_timers(chip, &c->st);
    for (auto& ch : c->ch) fm_reset_channel(&ch);
    for (auto& ch : e->ch) fm_reset_channel(&ch);
    // Both banks get both pan bits, then zeros downwards, so latches are again cleared before the
    // frequencies that use them.
    for (int r = 0xB6; r >= 0xB4; r--) {
        fm_opn_write_reg(r, chip, 0xc0, e);
        fm_opn_write_reg(r | 0x100, chip, 0xc0, e);
    }
    for (int r = 0xB2; r >= 0x30; r--) {
        fm_opn_write_reg(r, chip, 0, e);
        fm_opn_write_reg(r | 0x100, chip, 0, e);
    }
}

void fm_opn_set_prescaler(int32_t chip, int32_t p, int32_t s) {
    OpnChip* c = opn_chip(chip);
    if (!c || p <= 0) return;
    // For example, 0x2D passes p 6 and s 4: divisor 72 and half the chip clock for the PSG. 0x2F
    // passes 2 and 1: divisor 24 and twice the clock. An s of 0 leaves the PSG clock alone.
    c->st.freqbase = opn_freqbase(c->st.clock, c->st.rate, 12 * p);
    if (s) psg_set_clock(chip, (int32_t)((int64_t)c->st.clock * 2 / s), c->st.rate);
    // Only the table changes here; a channel's fc keeps the value from the old table until its
    // frequency register is written again.
    opn_build_tables(c);
}

static void opn_set_freq(OpnChip* c, int32_t value, uint8_t latch, int32_t* fc, uint8_t* kcode) {
    // Latch 0x22 and value 0x69 give number 2 * 256 + 105 = 617 in block 4, so kcode is 16 and fc
    // is entry 617 shifted right by 3. Latches are masked to six bits on writing, which keeps the
    // block within 0-7 and the shift from going negative.
    int32_t fnum = (latch & 7) * 256 + (value & 0xff);
    int32_t block = latch >> 3;
    *kcode = (uint8_t)(block * 4 + opn_kc_low[fnum >> 7]);
    *fc = (int32_t)(c->fn_table[fnum] >> (7 - block));
}

void fm_opn_write_reg(int32_t reg, int32_t chip, int32_t value, Opn2Ext* ext) {
    OpnChip* c = opn_chip(chip);
    if (!c) return;
    int32_t ci = reg & 3;
    // Each group of four registers serves three channels; the fourth address has no channel and
    // must not index the arrays.
    if (ci == 3) return;
    bool bank1 = reg & 0x100;
    // Bank 1 lives in the extension record, so without one these writes are ignored.
    if (bank1 && !ext) return;
    FmChannel* ch = bank1 ? &ext->ch[ci] : &c->ch[ci];
    int32_t op = (reg >> 2) & 3;
    FmSlot* s = &ch->slot[op];
    FmState* st = &c->st;
    value &= 0xff;
    switch ((reg & 0xff) >> 4) {
    case 0x3:
        fm_slot_set_dt_mul(st, ch, op, value);
        break;
    case 0x4:
        // The flag is true only for channel 3 of bank 0 while mode bit 7 is set.
        fm_slot_set_tl(s, value, !bank1 && ci == 2 && (st->mode & 0x80));
        break;
    case 0x5:
        fm_slot_set_ar_ks(ch, op, value, st->ar_tab);
        break;
    case 0x6:
        fm_slot_set_dr(s, value, st->dr_tab);
        break;
    case 0x7:
        fm_slot_set_sr(s, value, st->dr_tab);
        break;
    case 0x8:
        fm_slot_set_sl_rr(s, value, st->dr_tab);
        break;
    case 0x9:
        s->ssg = value & 0x0f;
        break;
    case 0xA:
        switch (op) {
        case 0:
            // This write combines the low byte with the latch, so the high part must be written to
            // the latch register first; a latch write alone changes no pitch.
            opn_set_freq(c, value, ch->latch, &ch->fc, &ch->kcode);
            ch->slot[0].incr = -1;
            break;
        case 1:
            ch->latch = value & 0x3f;
            break;
        case 2:
            if (bank1) break;
            opn_set_freq(c, value, c->sm_latch[ci], &c->sm_fc[ci], &c->sm_kcode[ci]);
            // The special frequencies all belong to channel 3, so that channel is marked stale
            // whichever of the three registers was written.
            c->ch[2].slot[0].incr = -1;
            break;
        case 3:
            if (bank1) break;
            c->sm_latch[ci] = value & 0x3f;
            break;
        }
        break;
    case 0xB:
        switch (op) {
        case 0: {
            ch->algorithm = value & 7;
            int fb = (value >> 3) & 7;
            ch->fb_shift = fb ? (uint8_t)(8 - fb) : 0;
            fm_set_connection(ch);
            break;
        }
        case 1:
            ch->pan = (uint8_t)(value >> 6);
            // Runs after pan is stored, because it receives nothing but the channel and works from
            // its fields.
            fm_set_connection(ch);
            ch->slot[1].ams = value & 3;
            ch->slot[1].pms = (value >> 4) & 7;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void fm_opn_write_mode(int32_t reg, int32_t chip, int32_t value, Opn2Ext* ext) {
    OpnChip* c = opn_chip(chip);
    if (!c) return;
    FmState* st = &c->st;
    value &= 0xff;
    switch (reg) {
    case 0x24: st->ta = (value << 2) | (st->ta & 3); break;
    case 0x25: st->ta = (st->ta & 0x3fc) | (value & 3); break;
    case 0x26: st->tb = (uint8_t)value; break;
    case 0x27: fm_set_timers(st, chip, value); break;
    case 0x28: {
        int32_t ci = value & 3;
        if (ci == 3) break;
        FmChannel* ch;
        // With an extension record, bit 2 selects the second bank: 0xF5 keys on all four slots of
        // channel 5. Without one the bit is ignored.
        if (ext && (value & 4)) ch = &ext->ch[ci];
        else {
            // While mode bit 7 is set, channel 3 ignores key writes; fm_opn_timer_expired passes
            // that channel to the timer code.
            if (ci == 2 && (st->mode & 0x80)) break;
            ch = &c->ch[ci];
        }
        static const int slot_of_bit[4] = {0, 2, 1, 3};
        // Bits 4-7 set the state of all four slots at once, and the table swaps the middle two
        // because slots are stored in register order.
        for (int b = 0; b < 4; b++) {
            if (value & (0x10 << b)) fm_slot_key_on(ch, slot_of_bit[b]);
            else fm_slot_key_off(ch, slot_of_bit[b]);
        }
        break;
    }
    case 0x2D: fm_opn_set_prescaler(chip, 6, 4); break;
    case 0x2E: fm_opn_set_prescaler(chip, 3, 2); break;
    case 0x2F: fm_opn_set_prescaler(chip, 2, 1); break;
    default: break;
    }
}

int32_t fm_ym2203_write(int32_t chip, int32_t reg, int32_t value) {
    OpnChip* c = opn_chip(chip);
    if (!c) return 0;
    // Routes by address range: mode registers, then the PSG, then the channel registers. 0xB4-0xB7
    // are swallowed so the pan set at reset stays, and 0x10-0x1F reach fm_opn_write_reg, which has
    // no case for them.
    if (reg >= 0x20 && reg <= 0x2F) fm_opn_write_mode(reg, chip, value, nullptr);
    else if (reg >= 0x00 && reg <= 0x0F) psg_write(chip, reg, value);
    else if (reg >= 0xB4 && reg <= 0xB7) {
    } else if (reg >= 0 && reg <= 0xff) fm_opn_write_reg(reg, chip, value, nullptr);
    return c->st.irq;
}

int32_t fm_ym2203_read(int32_t chip, int32_t reg) {
    OpnChip* c = opn_chip(chip);
    if (!c || c->st.address > 15) return 0;
    return psg_read(chip, reg);
}

int32_t fm_opn_read_status(int32_t chip) {
    OpnChip* c = opn_chip(chip);
    return c ? c->st.status : 0;
}

int32_t fm_opn_timer_expired(int32_t chip, int32_t timer) {
    OpnChip* c = opn_chip(chip);
    return c ? fm_timer_expired(chip, &c->st, &c->ch[2], timer) : 0;
}

int32_t fm_ym3438_timer_expired(int32_t chip, int32_t timer) { return fm_opn_timer_expired(chip, timer); }

// Channel 3 refresh: per-operator frequencies in special or CSM mode.
static void opn_refresh_ch3(OpnChip* c) {
    FmChannel* ch = &c->ch[2];
    // Slot 0 carries the stale mark for the channel, so nothing is recomputed unless a
    // frequency-related write has set it to -1.
    if (ch->slot[0].incr != -1) return;
    if (c->st.mode & 0xc0) {
        // Registers 0xA9, 0xAA and 0xA8 feed slots 0, 2 and 1 in that order; slot 3 keeps the
        // channel's ordinary frequency from 0xA2.
        fm_slot_refresh(&ch->slot[0], c->sm_fc[1], c->sm_kcode[1]);
        fm_slot_refresh(&ch->slot[2], c->sm_fc[2], c->sm_kcode[2]);
        fm_slot_refresh(&ch->slot[1], c->sm_fc[0], c->sm_kcode[0]);
        fm_slot_refresh(&ch->slot[3], ch->fc, ch->kcode);
    } else {
        fm_refresh_channel(ch);
    }
}

void fm_opn_update(int32_t chip, int32_t n) {
    OpnChip* c = opn_chip(chip);
    if (!c || !c->buffer0) return;
    if (n > fm_buffer_length) n = fm_buffer_length;  // never past the caller's buffer
    fm_refresh_channel(&c->ch[0]);
    fm_refresh_channel(&c->ch[1]);
    opn_refresh_ch3(c);
    // Continues from render_pos, so samples before that position are left as they are.
    for (int32_t i = c->st.render_pos; i < n; i++) {
        fm_acc[0] = fm_acc[3] = 0;
        fm_calc_channel(&c->ch[0]);
        fm_calc_channel(&c->ch[1]);
        fm_calc_channel(&c->ch[2]);
        fm_store(c->buffer0, i, fm_clamp(fm_acc[3]));
    }
}

void fm_opn_update_all() { fm_finish_block(fm_opn_chips, fm_opn_count, fm_opn_update); }

int32_t fm_opn_set_buffer(int32_t chip, void* buffer) {
    OpnChip* c = opn_chip(chip);
    if (!c || !buffer) return -1;
    c->buffer0 = buffer;
    return 0;
}

void* fm_opn_get_buffer(int32_t chip) {
    OpnChip* c = opn_chip(chip);
    return c ? c->buffer0 : nullptr;
}

void fm_opn_shutdown() {
    if (fm_opn_chips) {
        opn_clear_buffers(fm_opn_count);
        std::free(fm_opn_chips);
    }
    fm_opn_chips = nullptr;
    fm_opn_count = 0;
    // Must come after fm_opn_chips is cleared only in the sense that both forms test each other's
    // pointer; whichever shuts down last frees the tables.
    if (!fm_opm_chips) fm_free_tables();  // the tables are shared with the YM2151 form
    fm_buffer_length = 0;
}

int32_t fm_ym3438_write(int32_t chip, int32_t port, int32_t value) {
    OpnChip* c = opn_chip(chip);
    if (!c || !fm_opn2_ext) return 0;
    Opn2Ext* e = &fm_opn2_ext[chip];
    value &= 0xff;
    switch (port & 3) {
    case 0:
        c->st.address = (uint8_t)value;
        break;
    case 1: {
        // 0x2A and 0x2B go to the DAC, and 0x2D-0x2F are dropped so that the divisor stays at 144.
        // The other 0x20 registers are mode writes, and the rest are channel writes in bank 0.
        int32_t a = c->st.address;
        // Centres the unsigned byte on zero: 0x80 gives 0 and 0xFF gives 127 << 18.
        if (a == 0x2A) e->dac_sample = (value << 18) - 0x2000000;
        else if (a == 0x2B) e->dac_enable = value & 0x80;
        else if (a >= 0x2D && a <= 0x2F) {
        } else if (a >= 0x20 && a <= 0x2F) fm_opn_write_mode(a, chip, value, e);
        else fm_opn_write_reg(a, chip, value, e);
        break;
    }
    case 2:
        e->bank1_address = value & 0xff;
        break;
    case 3:
        // Adding 0x100 selects the extension channels; mode registers cannot be reached through
        // this port.
        fm_opn_write_reg(e->bank1_address + 0x100, chip, value, e);
        break;
    }
    return c->st.irq;
}

int32_t fm_ym3438_read_status(int32_t chip, int32_t port) {
    OpnChip* c = opn_chip(chip);
    if (!c || (port & 1)) return 0;
    return c->st.status;
}

void fm_ym3438_update(int32_t chip, int32_t n) {
    OpnChip* c = opn_chip(chip);
    if (!c || !fm_opn2_ext || !c->buffer0 || !c->buffer1) return;
    Opn2Ext* e = &fm_opn2_ext[chip];
    if (n > fm_buffer_length) n = fm_buffer_length;
    // Read once, so one DAC value holds for every sample of this call.
    const int32_t dac_on = e->dac_enable, dac = e->dac_sample;
    fm_refresh_channel(&c->ch[0]);
    fm_refresh_channel(&c->ch[1]);
    fm_refresh_channel(&e->ch[0]);
    fm_refresh_channel(&e->ch[1]);
    fm_refresh_channel(&e->ch[2]);
    opn_refresh_ch3(c);
    for (int32_t i = 0; i < n; i++) {
        fm_acc[0] = fm_acc[1] = fm_acc[2] = fm_acc[3] = 0;
        fm_calc_channel(&c->ch[0]);
        fm_calc_channel(&c->ch[1]);
        fm_calc_channel(&c->ch[2]);
        fm_calc_channel(&e->ch[0]);
        fm_calc_channel(&e->ch[1]);
        // Adds the DAC through the channel's own output pointer. The channel itself is not
        // calculated meanwhile, so its operators do not advance.
        if (dac_on) *e->ch[2].connect[3] += dac;
        else fm_calc_channel(&e->ch[2]);
        // Here accumulator 2 is left and 1 is right, the reverse of the YM2151 form, because the
        // two chips order their pan bits differently.
        fm_store(c->buffer0, i, fm_clamp(fm_acc[3] + fm_acc[2]));
        fm_store(c->buffer1, i, fm_clamp(fm_acc[3] + fm_acc[1]));
    }
    // The loop above starts at sample 0 whatever render_pos held, so the position is returned to
    // the start of the block.
    c->st.render_pos = 0;
}

void fm_ym3438_update_all() { fm_finish_block(fm_opn_chips, fm_opn_count, fm_ym3438_update); }

int32_t fm_ym3438_set_buffers(int32_t chip, void* pair[2]) {
    OpnChip* c = opn_chip(chip);
    // Either both buffers are replaced or neither is.
    if (!c || !pair[0] || !pair[1]) return -1;
    c->buffer0 = pair[0];
    c->buffer1 = pair[1];
    return 0;
}

void fm_ym3438_shutdown() {
    std::free(fm_opn2_ext);
    // Clearing the pointer lets fm_ym3438_init run again and makes the YM3438 write and update
    // calls return early.
    fm_opn2_ext = nullptr;
    fm_opn_shutdown();
}
