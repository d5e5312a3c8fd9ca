// AY-3-8910: volume table, levels, tone pitch, envelope shapes, register rules, router.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/hash.h"
#include "sound/fm_opn.h"
#include "sound/psg_ay8910.h"

namespace {

// Drives the AY-3-8910 emulation through its register writes and compares internal state and
// rendered samples with figures worked out from data sheet formulas. Each test first calls
// init_chips(), because the chip records are globals shared by the whole program, then writes
// registers, then renders or single-steps. psg_update_to() fills a 16-bit buffer given by the
// caller, psg_update() fills the 8-bit buffers registered here, and psg_step_channels() advances
// one sample and returns the channel levels. Pitch and envelope rates are measured by counting
// edges in the output.
int8_t own_buf[PSG_MAX_CHIPS][8192];

// All PSG_MAX_CHIPS pointers are filled in even when count is smaller. A failed ASSERT in this
// void helper only leaves the helper, so the calling test would carry on with the old chips.
void init_chips(int count, int clock, int rate, int buflen = 8192) {
    int8_t* bufs[PSG_MAX_CHIPS];
    for (int i = 0; i < PSG_MAX_CHIPS; i++) bufs[i] = own_buf[i];
    ASSERT_EQ(psg_init(count, clock, rate, buflen, bufs), 0);
}

// Renders in blocks of at most 1000 samples, with the last one shorter: 22050 samples take 22 full
// blocks and one of 50. Chip state carries over from block to block, so the result is one
// continuous signal.
std::vector<int16_t> render16(int chip, int n) {
    std::vector<int16_t> out(n);
    for (int done = 0; done < n; done += 1000) psg_update_to(chip, std::min(1000, n - done), &out[done]);
    return out;
}

}  // namespace

// Neighbouring entries differ by about 1.5 dB, for example 17749 / 14933 = 1.189, while entry 0 is
// true silence.
TEST(Psg, VolumeTableMatchesTheLogarithmicSteps) {
    init_chips(1, 2000000, 22050);
    const uint32_t expected[32] = {0,    99,   118,  140,  167,  199,  236,  281,  334,  397,   472,
                                   561,  667,  792,  942,  1119, 1330, 1581, 1880, 2234, 2655,  3156,
                                   3751, 4458, 5298, 6297, 7484, 8895, 10572, 12565, 14933, 17749};
    for (int i = 0; i < 32; i++) EXPECT_EQ(psg_chips[0].vol_table[i], expected[i]) << "entry " << i;
}

TEST(Psg, ThreeChannelsHeldHighAtFullLevel) {
    init_chips(1, 2000000, 22050);
    psg_write(0, 7, 0x3F);  // tone and noise disabled: outputs forced high
    for (int r = 8; r <= 10; r++) psg_write(0, r, 15);
    int16_t s16[4];
    psg_update_to(0, 4, s16);
    // One channel gives 65536 * 17749 / 131072 = 8874.5. The three are summed before the division
    // truncates, hence 26623 and not 3 * 8874 = 26622.
    for (int16_t v : s16) EXPECT_EQ(v, 26623);
    psg_update(0, 4);
    // 127 is the int8_t maximum; the three channel levels checked below add up to 414, so the
    // 8-bit mix has to be capped.
    for (int i = 0; i < 4; i++) EXPECT_EQ(own_buf[0][i], 127);
    int32_t lv[3];
    psg_step_channels(0, lv);
    EXPECT_EQ(lv[0], 138);  // 65536 * 17749 / 8388608
    EXPECT_EQ(lv[2], 138);
    // writing the volume of such a channel steps the output at once
    psg_write(0, 8, 0);
    psg_write(0, 9, 0);
    psg_update_to(0, 1, s16);
    // Only channel C is left at full level, and the very next sample already shows it.
    EXPECT_EQ(s16[0], (int16_t)((uint64_t)65536 * 17749 / 131072));
}

// The tone frequency measured by level crossings equals clock / (16 * TP).
TEST(Psg, TonePitchFollowsTheDatasheetFormula) {
    // Only channel A is given a volume, so the output swings between 0 and 8874 and the threshold
    // mid is 4437. The first rise only marks the start; rises then counts whole periods between
    // first and last, which keeps partial periods at either end out of the result. TP 71 should
    // give 2000000 / 1136 = 1760.6 Hz.
    const int clock = 2000000, rate = 44100;
    for (int tp : {71, 256, 1000, 3000}) {
        init_chips(1, clock, rate);
        psg_write(0, 7, 0x3E);  // tone A only
        psg_write(0, 8, 15);
        psg_write(0, 0, tp & 0xFF);
        psg_write(0, 1, tp >> 8);
        const int n = rate * 2;
        auto out = render16(0, n);
        const int mid = (int)((uint64_t)65536 * 17749 / 131072 / 2);
        int first = -1, last = -1, rises = 0;
        for (int i = 1; i < n; i++)
            if (out[i - 1] < mid && out[i] >= mid) {
                if (first < 0) first = i;
                else rises++;
                last = i;
            }
        const double measured = rises * (double)rate / (last - first);
        const double expected = clock / (16.0 * tp);
        EXPECT_NEAR(measured / expected, 1.0, 0.005) << "TP " << tp;
    }
}

// Chip 0 gets tone period 0 and chip 1 gets 1, with all else equal, so both the stored periods and
// the samples must match. The envelope period registers are not written here, which makes the last
// check the zero case.
TEST(Psg, PeriodZeroBehavesAsOneAndEnvelopeZeroAsHalfAStep) {
    init_chips(2, 2000000, 22050);
    for (int chip = 0; chip < 2; chip++) {
        psg_write(chip, 7, 0x3E);
        psg_write(chip, 8, 15);
        psg_write(chip, 0, chip == 0 ? 0 : 1);
    }
    EXPECT_EQ(psg_chips[0].period[0], psg_chips[1].period[0]);
    auto a = render16(0, 500), b = render16(1, 500);
    EXPECT_EQ(a, b);
    EXPECT_EQ(psg_chips[0].env_period, (int32_t)(psg_chips[0].step / 2));
}

// Volume index of channel A after k envelope steps, derived from the shape table.
static int shape_index(int shape, int k) {
    // Single ramps last 32 steps and the triangles 64. The triangles repeat their end entries:
    // shape 10 gives 0 at both k = 31 and k = 32, then 31 at both k = 63 and k = 64. Shape 11
    // falls to 0 and then jumps to 31 for good, whereas shape 13 simply stays at the top it
    // reached.
    switch (shape) {
    case 8: return 31 - k % 32;
    case 12: return k % 32;
    case 10: { int m = k % 64; return m < 32 ? 31 - m : m - 32; }
    case 14: { int m = k % 64; return m < 32 ? m : 63 - m; }
    case 11: return k <= 31 ? 31 - k : 31;
    case 13: return k <= 31 ? k : 31;
    default:
        if (shape < 4 || shape == 9) return k <= 31 ? 31 - k : 0;
        return k <= 31 ? k : 0;  // 4-7, 15
    }
}

TEST(Psg, SixteenEnvelopeShapes) {
    // clock = 8 x rate makes one envelope step last exactly one sample at period 1
    for (int shape = 0; shape < 16; shape++) {
        init_chips(1, 176400, 22050);
        psg_write(0, 7, 0x3F);
        psg_write(0, 8, 0x10);
        psg_write(0, 11, 1);
        psg_write(0, 12, 0);
        // Written last because this write restarts the envelope; the check below reads step 0
        // before any sample is stepped.
        psg_write(0, 13, shape);
        const PsgChip& p = psg_chips[0];
        EXPECT_EQ(p.vol[0], p.vol_table[shape_index(shape, 0)]) << "shape " << shape;
        int32_t lv[3];
        // 139 steps cover two full 64-step triangle cycles, so both the repeating and the holding
        // shapes are followed past their turning points.
        for (int k = 1; k < 140; k++) {
            psg_step_channels(0, lv);
            ASSERT_EQ(p.vol[0], p.vol_table[shape_index(shape, k)]) << "shape " << shape << " step " << k;
        }
    }
}

// A repeating sawtooth (shape 8) repeats at clock / (256 * EP), the data sheet's
// envelope frequency.
TEST(Psg, EnvelopeRepetitionRate) {
    const int clock = 2000000, rate = 44100;
    for (int ep : {20, 100, 700}) {
        init_chips(1, clock, rate);
        psg_write(0, 7, 0x3F);
        psg_write(0, 8, 0x10);
        psg_write(0, 11, ep & 0xFF);
        psg_write(0, 12, ep >> 8);
        psg_write(0, 13, 8);
        int32_t lv[3];
        int first = -1, last = -1, wraps = 0;
        uint32_t prev = psg_chips[0].vol[0];
        for (int i = 0; i < rate * 2; i++) {
            psg_step_channels(0, lv);
            uint32_t v = psg_chips[0].vol[0];
            // Shape 8 only falls within a cycle, so a rise this large can only be the jump from 0
            // back to 17749. Adding to prev, not subtracting from v, keeps the unsigned comparison
            // right while the level falls.
            if (v > prev + 5000) {  // back to the top
                if (first < 0) first = i;
                else wraps++;
                last = i;
            }
            prev = v;
        }
        const double measured = wraps * (double)rate / (last - first);
        EXPECT_NEAR(measured / (clock / (256.0 * ep)), 1.0, 0.01) << "EP " << ep;
    }
}

TEST(Psg, RegisterThirteenRestartsAndHoldLoud) {
    init_chips(1, 176400, 22050);
    psg_write(0, 7, 0x3F);
    psg_write(0, 8, 0x10);
    psg_write(0, 11, 1);
    psg_write(0, 13, 0x0B);
    int32_t lv[3];
    for (int k = 0; k < 40; k++) psg_step_channels(0, lv);
    EXPECT_EQ(psg_chips[0].vol[0], 17749u);  // held at entry 31: loud
    psg_write(0, 13, 0x08);
    for (int k = 0; k < 5; k++) psg_step_channels(0, lv);
    // Five steps have moved the envelope away from the top, so a write skipped because the value
    // is unchanged would fail the checks below.
    psg_write(0, 13, 0x08);  // same value again: back to step 31
    EXPECT_EQ(psg_chips[0].env_step, 31);
    EXPECT_EQ(psg_chips[0].vol[0], 17749u);
}

// Stored values are cut to the register's width: 4 bits for register 1, 5 for register 6 and all 8
// for register 7. Register 16 and chips outside the count read as 0, and a refused psg_init()
// leaves the chip count as it was.
TEST(Psg, RegisterMasksAndBounds) {
    init_chips(1, 2000000, 22050);
    psg_write(0, 1, 0xAB);
    EXPECT_EQ(psg_read(0, 1), 0x0B);
    psg_write(0, 7, 0xC5);
    EXPECT_EQ(psg_read(0, 7), 0xC5);
    psg_write(0, 6, 0xFF);
    EXPECT_EQ(psg_read(0, 6), 0x1F);
    psg_write(0, 16, 1);
    EXPECT_EQ(psg_read(0, 16), 0);
    EXPECT_EQ(psg_read(1, 7), 0);  // chip beyond the count
    EXPECT_EQ(psg_read(-1, 7), 0);
    int8_t* bufs[6] = {};
    EXPECT_EQ(psg_init(6, 2000000, 22050, 10, bufs), -1);
    EXPECT_EQ(psg_chip_count, 1);
    // the record-level calls are bounded by the five records
    psg_set_clock(5, 1000, 22050);
    psg_set_clock(-1, 1000, 22050);
    psg_reset(5);
    psg_reset(-3);
    psg_load_fixed_volume_table(5);
    psg_load_fixed_volume_table(-1);
    psg_set_gain(9, 3);
    SUCCEED();
}

// Tone periods are held in units of step, which depends on the clock. A clock change leaves the
// stored period alone, so both chips still sound the same until register 0 is rewritten. Halving
// the clock then doubles the period; the margin of 400 covers rounding in step, which is
// multiplied by TP 200.
TEST(Psg, SetClockKeepsPitchUntilRewritten) {
    init_chips(2, 2000000, 22050);
    for (int chip = 0; chip < 2; chip++) {
        psg_write(chip, 7, 0x3E);
        psg_write(chip, 8, 15);
        psg_write(chip, 0, 200);
    }
    psg_set_clock(1, 1000000, 22050);
    EXPECT_EQ(render16(0, 2000), render16(1, 2000));
    psg_write(1, 0, 200);
    EXPECT_EQ(psg_chips[1].period[0], (int32_t)(200 * psg_chips[1].step));
    EXPECT_NEAR(psg_chips[1].period[0], 2.0 * psg_chips[0].period[0], 400.0);
}

TEST(Psg, FixedVolumeTableReappliesTheVolumes) {
    init_chips(1, 2000000, 22050);
    psg_write(0, 8, 15);
    psg_write(0, 9, 1);
    // Called after the volume writes, since the point is that vol follows the new table without
    // another register write.
    psg_load_fixed_volume_table(0);
    EXPECT_EQ(psg_chips[0].vol[0], 16382u);
    EXPECT_EQ(psg_chips[0].vol[1], 141u);  // L = 1 selects entry 3
}

TEST(Psg, GainScalesTheTableAndCaps) {
    init_chips(1, 2000000, 22050);
    psg_set_gain(0, 0);
    EXPECT_EQ(psg_chips[0].vol_table[31], 17749u);
    psg_set_gain(0, 0x100 - 30);  // & 0xFF: a large boost, capped
    EXPECT_EQ(psg_chips[0].vol_table[31], 17749u);
    psg_set_gain(0, 0);
    // Entry 30 returning to 14933 after the boost shows that the table is rebuilt from the gain
    // each time, not scaled from its previous contents.
    EXPECT_EQ(psg_chips[0].vol_table[30], 14933u);
}

TEST(Psg, ZeroBufferLengthRendersNothing) {
    init_chips(1, 2000000, 22050);
    psg_write(0, 7, 0x3F);
    psg_write(0, 8, 15);
    psg_zero_buffer_length();
    // -1 marks the samples as untouched; a rendered sample would be 8874 here.
    int16_t s[2] = {-1, -1};
    psg_update_to(0, 2, s);
    EXPECT_EQ(s[0], -1);
}

TEST(Psg, RouterPassesOnlyTheFirstPrescalerWrite) {
    static int8_t fm_out[64];
    void* bufs[1] = {fm_out};
    fm_opn_shutdown();
    ASSERT_EQ(fm_opn_init(1, 4000000, 22050, 8, 64, bufs), 0);
    init_chips(1, 2000000, 22050);
    // The latch is a global that init_chips() is not relied on to clear; at 0 it lets the next
    // prescaler write through.
    snd_ym2203_prescaler_latch = 0;
    const int32_t f3 = fm_opn_chips[0].st.freqbase;
    snd_ym2203_route_write(0, 0x2D, 0);
    const int32_t f6 = fm_opn_chips[0].st.freqbase;
    // The product needs 64 bits. The result is 10319, with the clock divided by 72.
    EXPECT_EQ(f6, (int32_t)(4000000LL * 4096 / (22050LL * 72)));
    EXPECT_NE(f3, f6);
    snd_ym2203_route_write(0, 0x2E, 0);  // a second prescaler write is dropped
    EXPECT_EQ(fm_opn_chips[0].st.freqbase, f6);
    snd_ym2203_route_write(0, 3, 0x1F);  // SSG registers reach the AY
    EXPECT_EQ(psg_read(0, 3), 0x0F);
    fm_opn_shutdown();
}

// Regression: a tone, noise and envelope mix rendered for one second.
TEST(Psg, GoldenOutputHash) {
    // Tone runs on all three channels and noise on A alone, while B follows envelope shape 14. The
    // 8-bit block continues from the state the 16-bit second left behind, so the order of the two
    // renders is part of the hash. Samples are hashed as raw bytes, which ties the value to the
    // host's byte order.
    init_chips(1, 1789772, 22050);
    const uint8_t prog[][2] = {{0, 0x5D}, {1, 0x01}, {2, 0x20}, {3, 0x03}, {4, 0x90}, {6, 0x07},
                               {7, 0x30}, {8, 0x0F}, {9, 0x10}, {10, 0x0A}, {11, 0x00}, {12, 0x08}, {13, 0x0E}};
    for (auto& w : prog) psg_write(0, w[0], w[1]);
    auto out = render16(0, 22050);
    psg_update(0, 8192);
    uint32_t h = fnv1a(FNV1A_BASIS, out.data(), out.size() * 2);
    h = fnv1a(h, own_buf[0], 8192);
    EXPECT_EQ(h, 0x14a96734u) << std::hex << h;
}
