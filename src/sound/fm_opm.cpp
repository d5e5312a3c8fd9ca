// YM2151 form of the default FM core.
#include "sound/fm_opm.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sound/fm_opn.h"

// The flag lives in the sound set-up; a build without it renders mixed output.
#pragma weak snd_fm_second_ring

OpmChip* fm_opm_chips = nullptr;
int32_t fm_opm_count = 0;
int32_t fm_opm_output_override = -1;

// Maps the low four key-code bits to steps of 1/64 semitone, 768 to the octave. Codes 3, 7 and 11
// share the value of the code after them, and 15 gives 768, the start of the next octave.
static const int32_t opm_note[16] = {0, 64, 128, 192, 192, 256, 320, 384, 384, 448, 512, 576, 576, 640, 704, 768};
static const int32_t opm_dt2[4] = {0, 384, 500, 608};

static OpmChip* opm_chip(int32_t chip) {
    if (!fm_opm_chips || chip < 0 || chip >= fm_opm_count) return nullptr;
    return &fm_opm_chips[chip];
}

static bool opm_two_outputs() {
    if (fm_opm_output_override >= 0) return fm_opm_output_override != 0;
    // The symbol is weak, so its address is null when no set-up defines it; the address must be
    // tested before the value is read.
    return &snd_fm_second_ring && snd_fm_second_ring;
}

static void opm_build(OpmChip* c) {
    // The product needs 64 bits: clock 3579545 times 4096 is 14661816320, which at rate 44100
    // gives 5194.
    c->st.freqbase = c->st.rate > 0 ? (int32_t)((int64_t)c->st.clock * 4096 / ((int64_t)c->st.rate * 64)) : 0;
    double div = c->st.clock > 0 ? (double)c->st.rate * 3579545.0 / c->st.clock : 0.0;
    for (int i = 0; i < FM_OPM_KC_ENTRIES; i++) {
        // 1.5625 cents is 1/768 octave, so entries 768 apart differ by a factor of two. Index 512
        // stands for 2 * 6.875 = 13.75 Hz when the clock is 3579545, and other clocks scale the
        // result through div.
        double v = div > 0 ? std::pow(2.0, (i + 256) * 1.5625 / 1200.0) * 6.875 * 16777216.0 / div : 0.0;
        // Saturates first, because converting a double beyond the uint32_t range is undefined.
        c->kc_table[i] = v > 4294967295.0 ? 0xffffffffu : (uint32_t)v;
    }
    fm_init_timetables(&c->st);
}

void fm_opm_build_tables(int32_t chip) {
    if (OpmChip* c = opm_chip(chip)) opm_build(c);
}

void fm_opm_reset(int32_t chip) {
    OpmChip* c = opm_chip(chip);
    if (!c) return;
    // Tables come first, since the register sweep below passes ar_tab and dr_tab to the slot
    // setters.
    opm_build(c);
    FmState* st = &c->st;
    st->render_pos = 0;
    st->status = 0;
    st->mode = 0;
    st->ta = st->ta_cnt = 0;
    st->tb = 0;
    st->tb_cnt = 0;
    for (auto& ch : c->ch) fm_reset_channel(&ch);
    st->irqmask = 3;
    // Running downwards clears each KF latch through 0x30-0x37 before 0x28-0x2F compute fc from
    // it, so fc ends at 0. Stopping at 0x20 leaves out the key and timer registers.
    for (int r = 0xFF; r >= 0x20; r--) fm_opm_write(chip, r, 0);
}

int32_t fm_opm_init(int32_t count, int32_t clock, int32_t rate, int32_t bits, int32_t buffer_length,
                    void* (*buffers)[2]) {
    if (!fm_alloc_chips(fm_opm_chips, fm_opm_count, count, bits, buffer_length)) return -1;
    for (int i = 0; i < count; i++) {
        OpmChip* c = &fm_opm_chips[i];
        c->st.clock = clock;
        c->st.rate = rate;
        if (!buffers || !buffers[i][0] || !buffers[i][1]) {
            // A missing buffer fails the whole call; chips already set up lose their buffers,
            // which makes fm_opm_update return at once for them.
            for (int j = 0; j < i; j++) fm_opm_chips[j].buffer0 = fm_opm_chips[j].buffer1 = nullptr;
            return -1;
        }
        c->buffer0 = buffers[i][0];
        c->buffer1 = buffers[i][1];
        fm_opm_reset(i);
    }
    return 0;
}

void fm_opm_write(int32_t chip, int32_t reg, int32_t value) {
    OpmChip* c = opm_chip(chip);
    if (!c || reg < 0 || reg > 0xff) return;
    FmState* st = &c->st;
    value &= 0xff;
    if (reg < 0x20) {
        switch (reg) {
        case 0x08: {
            int32_t ci = value & 7;
            // With mode bit 7 set, key writes to channel 7 are ignored; that is the channel
            // fm_opm_timer_expired hands to the timer code.
            if (ci == 7 && (st->mode & 0x80)) return;
            FmChannel* ch = &c->ch[ci];
            static const int slot_of_bit[4] = {0, 2, 1, 3};  // M1, C1, M2, C2
            for (int b = 0; b < 4; b++) {
                // One write decides all four slots, a clear bit being a key-off. Value 0x2A
                // addresses channel 2, keys slots 0 and 1 on and slots 2 and 3 off.
                if (value & (0x08 << b)) fm_slot_key_on(ch, slot_of_bit[b]);
                else fm_slot_key_off(ch, slot_of_bit[b]);
            }
            break;
        }
        case 0x0F: c->noise = value & 0x8f; break;
        // Timer A has ten bits, the upper eight here and the lower two in 0x11: 0xFA then 1 gives
        // 1001.
        case 0x10: st->ta = (value << 2) | (st->ta & 3); break;
        case 0x11: st->ta = (st->ta & 0x3fc) | (value & 3); break;
        case 0x12: st->tb = (uint8_t)value; break;
        case 0x14: fm_set_timers(st, chip, value); break;
        case 0x19:
            if (value & 0x80) c->pmd = value & 0x7f;
            else c->amd = (uint8_t)value;
            break;
        default: break;
        }
        return;
    }
    FmChannel* ch = &c->ch[reg & 7];
    if (reg < 0x40) {
        switch (reg & 0x38) {
        case 0x20: {
            ch->algorithm = value & 7;
            int fb = (value >> 3) & 7;
            // Stronger feedback means a smaller shift: setting 1 gives 7 and 7 gives 1, while 0
            // stays 0.
            ch->fb_shift = fb ? (uint8_t)(8 - fb) : 0;
            ch->pan = (uint8_t)(value >> 6);
            fm_set_connection(ch);
            break;
        }
        case 0x28:
            ch->kcode = (uint8_t)((value >> 2) & 0x1f);
            // Value 0x4A is octave 4, note 10: 4 * 768 + 512 = 3584 plus the KF latch, with kcode
            // 18.
            ch->fc = ((value >> 4) & 7) * 768 + opm_note[value & 15] + ch->latch;
            // Marks the whole channel stale; fm_opm_refresh_channel tests slot 0 only and then
            // recomputes all four slots.
            ch->slot[0].incr = -1;
            break;
        case 0x30:
            // Swaps the old fraction for the new one without needing the note: latch 8 and value
            // 0x80 (32) add 24 to fc.
            ch->fc += (value >> 2) - ch->latch;
            ch->latch = (uint8_t)(value >> 2);
            ch->slot[0].incr = -1;
            break;
        default:
            for (auto& s : ch->slot) {
                s.ams = value & 3;
                s.pms = (value >> 4) & 7;
            }
            break;
        }
        return;
    }
    int32_t op = (reg >> 3) & 3;
    FmSlot* s = &ch->slot[op];
    switch (reg & 0xe0) {
    case 0x40: fm_slot_set_dt_mul(st, ch, op, value); break;
    case 0x60: fm_slot_set_tl(s, value, (reg & 7) == 7 && (st->mode & 0x80)); break;
    case 0x80: fm_slot_set_ar_ks(ch, op, value, st->ar_tab); break;
    case 0xA0: fm_slot_set_dr(s, value, st->dr_tab); break;
    case 0xC0:
        // The top two bits shift this operator's table index, so the channel's increments must be
        // recomputed.
        s->dt2 = opm_dt2[value >> 6];
        ch->slot[0].incr = -1;
        fm_slot_set_sr(s, value, st->dr_tab);
        break;
    default: fm_slot_set_sl_rr(s, value, st->dr_tab); break;
    }
}

void fm_opm_refresh_channel(OpmChip* c, FmChannel* ch) {
    if (ch->slot[0].incr != -1) return;
    for (auto& s : ch->slot) {
        // the key-code table multiplied by the multiple, detune added after
        int32_t idx = ch->fc + s.dt2;
        if (idx < 0) idx = 0;
        // Register values alone reach at most 7 * 768 + 768 + 63 + 608 = 6815; the clamps keep any
        // other fc inside the table.
        if (idx >= FM_OPM_KC_ENTRIES) idx = FM_OPM_KC_ENTRIES - 1;
        fm_slot_refresh(&s, (int32_t)c->kc_table[idx], ch->kcode);
    }
}

void fm_opm_update(int32_t chip, int32_t n) {
    OpmChip* c = opm_chip(chip);
    if (!c || !c->buffer0) return;
    if (n > fm_buffer_length) n = fm_buffer_length;  // never past the caller's buffer
    for (auto& ch : c->ch) fm_opm_refresh_channel(c, &ch);
    const bool two = opm_two_outputs();
    for (int32_t i = c->st.render_pos; i < n; i++) {
        // The accumulators are shared by all channels and chips, so they start from zero for each
        // sample. Entry 3 feeds both sides, 1 the left and 2 the right.
        fm_acc[0] = fm_acc[1] = fm_acc[2] = fm_acc[3] = 0;
        for (auto& ch : c->ch) fm_calc_channel(&ch);
        int32_t l = fm_clamp(fm_acc[3] + fm_acc[1]);
        int32_t r = fm_clamp(fm_acc[3] + fm_acc[2]);
        if (two) {
            fm_store(c->buffer0, i, l);
            fm_store(c->buffer1, i, r);
        } else if (fm_sample_bits == 16) {
            // One bit of the shift halves the sum of both sides; the 8-bit form shifts eight more.
            static_cast<int16_t*>(c->buffer0)[i] = (int16_t)((l + r) >> 13);
        } else {
            static_cast<int8_t*>(c->buffer0)[i] = (int8_t)((l + r) >> 21);
        }
    }
}

int32_t fm_opm_set_buffers(int32_t chip, void* pair[2]) {
    OpmChip* c = opm_chip(chip);
    if (!c || !pair[0] || !pair[1]) return -1;
    c->buffer0 = pair[0];
    c->buffer1 = pair[1];
    return 0;
}

void fm_opm_shutdown() {
    if (fm_opm_chips)
        for (int i = 0; i < fm_opm_count; i++) fm_opm_chips[i].buffer0 = fm_opm_chips[i].buffer1 = nullptr;
    std::free(fm_opm_chips);
    fm_opm_chips = nullptr;
    fm_opm_count = 0;
    // The tables are shared with the OPN form and must outlive this one while that form still has
    // chips.
    if (!fm_opn_chips) fm_free_tables();
    fm_buffer_length = 0;
}

int32_t fm_opm_read_status(int32_t chip) {
    OpmChip* c = opm_chip(chip);
    return c ? c->st.status : 0;
}

int32_t fm_opm_port_write(int32_t chip, int32_t port, int32_t value) {
    OpmChip* c = opm_chip(chip);
    if (!c) return 0;
    // Odd ports write to the register latched by the last even-port write; the IRQ state is
    // returned after the write has taken effect.
    if (port & 1) fm_opm_write(chip, c->st.address, value);
    else c->st.address = (uint8_t)value;
    return c->st.irq;
}

int32_t fm_opm_port_read(int32_t chip, int32_t port) {
    OpmChip* c = opm_chip(chip);
    return (c && (port & 1)) ? c->st.status : 0;
}

void fm_opm_update_all() { fm_finish_block(fm_opm_chips, fm_opm_count, fm_opm_update); }

uint32_t fm_opm_read_word(int32_t chip, int32_t index) {
    OpmChip* c = opm_chip(chip);
    if (!c || index < 0 || (size_t)index >= sizeof(OpmChip) / 4) return 0;
    uint32_t w;
    // memcpy reads any field as raw bytes without breaking aliasing rules.
    std::memcpy(&w, reinterpret_cast<const uint8_t*>(c) + (size_t)index * 4, 4);
    return w;
}

int32_t fm_opm_timer_expired(int32_t chip, int32_t timer) {
    OpmChip* c = opm_chip(chip);
    return c ? fm_timer_expired(chip, &c->st, &c->ch[7], timer) : 0;
}
