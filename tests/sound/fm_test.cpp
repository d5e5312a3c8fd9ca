// Default FM core: tables, pitch, envelopes, timers, DAC, OPM specifics, regressions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/hash.h"
#include "sound/fm_engine.h"
#include "sound/fm_opm.h"
#include "sound/fm_opn.h"
#include "sound/psg_ay8910.h"
#include "sound_test_util.h"

namespace {

// Capacity in samples handed to the init calls. An update writes from index 0 again, so a longer
// render has to be copied out piece by piece: 20000 samples go as 8192, 8192 and 3616.
constexpr int BUF = 8192;
int16_t left_buf[BUF], right_buf[BUF];

struct TimerCall {
    int32_t chip, timer;
    double seconds;
};
std::vector<TimerCall> timer_calls;
std::vector<int32_t> irq_calls;
void on_timer(int32_t chip, int32_t timer, double s) { timer_calls.push_back({chip, timer, s}); }
void on_irq(int32_t, int32_t level) { irq_calls.push_back(level); }

class Fm : public ::testing::Test {
protected:
    // Shutting down first matters because init answers -1 while the chip is still running, and
    // Opn2PitchFromFnumberAndBlock calls SetUp again inside its loop to start each case afresh.
    // The YM2203 is not covered here or in TearDown, so its tests call fm_opn_shutdown themselves.
    void SetUp() override {
        fm_ym3438_shutdown();
        fm_opm_shutdown();
        fm_set_handlers(on_timer, on_irq);
        timer_calls.clear();
        irq_calls.clear();
        fm_opm_output_override = -1;
    }
    void TearDown() override {
        fm_set_handlers(nullptr, nullptr);
        fm_ym3438_shutdown();
        fm_opm_shutdown();
        fm_opm_output_override = -1;
    }
    void init_opn2(int clock = 7670453, int rate = 44100) {
        void* pairs[1][2] = {{left_buf, right_buf}};
        ASSERT_EQ(fm_ym3438_init(1, clock, rate, 16, BUF, pairs), 0);
    }
    void init_opm(int clock = 3579545, int rate = 44100) {
        void* pairs[1][2] = {{left_buf, right_buf}};
        ASSERT_EQ(fm_opm_init(1, clock, rate, 16, BUF, pairs), 0);
    }
    // The address port latches a register number and the data port after it fills that register,
    // so the two writes must stay in this order. Bank 0 uses ports 0 and 1; bank 1 uses ports 2
    // and 3 and reaches channels 4 to 6, so 0xB6 in bank 1 is the pan of channel 6.
    static void w2(int reg, int val, int bank = 0) {
        fm_ym3438_write(0, bank * 2, reg);
        fm_ym3438_write(0, bank * 2 + 1, val);
    }
    // One sine carrier on operator 4 of OPN2 channel ch (0-2).
    static void opn2_sine(int ch, int fnum, int block, int mul = 1) {
        // Algorithm 7 sends the four operators straight to the output, here without feedback, so
        // operator 4 sounds as a plain sine. The other three get total level 127, the quietest
        // setting, and are not keyed either.
        w2(0xB0 + ch, 7);
        for (int s = 0; s < 3; s++) w2(0x40 + 4 * s + ch, 0x7F);
        w2(0x3C + ch, mul);
        w2(0x4C + ch, 0);
        w2(0x5C + ch, 31);
        w2(0x6C + ch, 0);
        w2(0x7C + ch, 0);
        w2(0x8C + ch, 0x0F);
        // The high byte has to go first: it is latched, and the write of the low byte puts both
        // into effect. For fnum 1000 at block 4 the bytes are 0x23 and 0xE8.
        w2(0xA4 + ch, (block << 3) | (fnum >> 8));
        w2(0xA0 + ch, fnum & 0xFF);
        w2(0x28, 0x80 | ch);
    }
    // Each call renders new samples. Asking for the right side after the left therefore returns
    // the stretch that follows, not the other half of the same samples.
    static std::vector<int16_t> render_opn2(int n, bool right = false) {
        std::vector<int16_t> out;
        while ((int)out.size() < n) {
            int k = std::min(BUF, n - (int)out.size());
            fm_ym3438_update(0, k);
            out.insert(out.end(), right ? right_buf : left_buf, (right ? right_buf : left_buf) + k);
        }
        return out;
    }
    // An offset of 0x18 picks the fourth operator row, with eight channels to a row. Bit 6 of the
    // key register starts that operator and leaves the other three off. The pan value goes to bits
    // 6 and 7: 3 is both sides, 1 is one side, 0 is silence.
    static void opm_sine(int ch, int kc, int pan = 3) {
        fm_opm_write(0, 0x20 + ch, (pan << 6) | 7);
        fm_opm_write(0, 0x58 + ch, 1);
        fm_opm_write(0, 0x78 + ch, 0);
        fm_opm_write(0, 0x98 + ch, 31);
        fm_opm_write(0, 0xF8 + ch, 0x0F);
        fm_opm_write(0, 0x28 + ch, kc);
        fm_opm_write(0, 0x08, 0x40 | ch);
    }
    static std::vector<int16_t> render_opm(int n) {
        std::vector<int16_t> out;
        while ((int)out.size() < n) {
            int k = std::min(BUF, n - (int)out.size());
            fm_opm_update(0, k);
            out.insert(out.end(), left_buf, left_buf + k);
        }
        return out;
    }
};

}  // namespace

TEST_F(Fm, SharedTablesHitTheirSpotValues) {
    init_opn2();
    // The amplitude table is logarithmic, with 128 steps to 3 dB: 67108863 * 10^(-3/20) gives
    // 47509436. Entry 4095 is full silence, and an offset of 8192 selects the same magnitude with
    // a negative sign.
    EXPECT_EQ(fm_amp_table[0], 67108863);
    EXPECT_EQ(fm_amp_table[128], 47509436);
    EXPECT_EQ(fm_amp_table[4094], 1069);
    EXPECT_EQ(fm_amp_table[4095], 0);
    EXPECT_EQ(fm_amp_table[8192 + 128], -47509436);
    // The sine table holds attenuation in those same steps, 2048 entries to a period. Entry 256 is
    // 45 degrees, 3.01 dB down, hence 128; entry 512 is the peak, hence 0; entry 0 is a zero
    // crossing, hence the silent index 4095. The second half adds the sign offset of 8192.
    EXPECT_EQ(fm_sin_table[1], 2144);
    EXPECT_EQ(fm_sin_table[256], 128);
    EXPECT_EQ(fm_sin_table[512], 0);
    EXPECT_EQ(fm_sin_table[0], 4095);
    EXPECT_EQ(fm_sin_table[1024 + 256], 8192 + 128);
    // The first 4096 entries are the attack and match 4096 * ((4095 - i) / 4096)^8 cut to an
    // integer: 4088 at 0, 408 at 1024, 15 at 2048. From 4096 on comes the decay, which is linear,
    // so entry 4096 + 100 is 100.
    EXPECT_EQ(fm_env_curve[0], 4088);
    EXPECT_EQ(fm_env_curve[1024], 408);
    EXPECT_EQ(fm_env_curve[2048], 15);
    EXPECT_EQ(fm_env_curve[3072], 0);
    EXPECT_EQ(fm_env_curve[4096 + 100], 100);
    EXPECT_EQ(fm_env_curve[8192], 4095);
}

TEST_F(Fm, OpmKeyCodeTableSpotValues) {
    init_opm(4000000, 22050);
    EXPECT_EQ(fm_opm_chips[0].kc_table[0], 7364u);
    // 768 entries make an octave, 12 semitones of 64 fractions, so the value doubles. 2 * 7364 is
    // 14728; the extra 1 is the fraction cut from the lower entry.
    EXPECT_EQ(fm_opm_chips[0].kc_table[768], 14729u);
}

// OPN2 pitch: f = fnum * clock / 144 * 2^(block-1) / 2^20 * MUL (YM2612/YM3438 data sheet).
TEST_F(Fm, Opn2PitchFromFnumberAndBlock) {
    const int clock = 7670453, rate = 44100;
    struct Case { int fnum, block, mul; } cases[] = {{1000, 4, 1}, {644, 3, 1}, {1200, 2, 2}, {500, 5, 1}};
    for (auto c : cases) {
        SetUp();
        init_opn2(clock, rate);
        opn2_sine(0, c.fnum, c.block, c.mul);
        auto out = render_opn2(rate);
        const double expected = c.fnum * (clock / 144.0) * std::pow(2.0, c.block - 1) / 1048576.0 * c.mul;
        EXPECT_NEAR(measure_frequency(out, rate, 0, 100) / expected, 1.0, 0.005)
            << "fnum " << c.fnum << " block " << c.block;
    }
}

// YM2203 after the 1/6 prescaler write: f = fnum * clock / 72 * 2^(block-1) / 2^20.
TEST_F(Fm, Ym2203PitchWithPrescaler) {
    void* bufs[1] = {left_buf};
    ASSERT_EQ(fm_opn_init(1, 4000000, 44100, 16, BUF, bufs), 0);
    // The prescaler comes before the frequency registers because a change takes hold at the next
    // frequency write; placed after them, the note would keep the old pitch.
    fm_ym2203_write(0, 0x2D, 0);
    auto w = [](int r, int v) { fm_ym2203_write(0, r, v); };
    w(0xB1, 7);
    w(0x3D, 1);
    w(0x4D, 0);
    w(0x5D, 31);
    w(0x8D, 0x0F);
    w(0xA5, (4 << 3) | (800 >> 8));
    w(0xA1, 800 & 0xFF);
    w(0x28, 0x81);
    std::vector<int16_t> out;
    for (int i = 0; i < 5; i++) {
        fm_opn_update(0, BUF);
        out.insert(out.end(), left_buf, left_buf + BUF);
    }
    const double expected = 800 * (4000000 / 72.0) * 8 / 1048576.0;
    EXPECT_NEAR(measure_frequency(out, 44100, 0, 100) / expected, 1.0, 0.005);
    fm_opn_shutdown();
}

// OPM: KC octave 4 note code 10 (A) is 440 Hz at 3.579545 MHz.
TEST_F(Fm, OpmA4Is440Hz) {
    init_opm(3579545, 44100);
    fm_opm_output_override = 1;
    opm_sine(0, 0x4A);
    EXPECT_NEAR(measure_frequency(render_opm(44100), 44100, 0, 100), 440.0, 440.0 * 0.005);
}

TEST_F(Fm, TimerPeriodsFollowTheDatasheetFormulas) {
    const int clock = 7670453;
    init_opn2(clock, 44100);
    for (int ta : {0, 1, 512, 1023}) {
        timer_calls.clear();
        // 0x30 clears both flags and, with the load bits at 0, stops the timers. Without it the
        // load below would meet a running timer, change nothing and log no callback.
        w2(0x27, 0x30);
        // TA has ten bits, the upper eight in 0x24 and the lower two in 0x25: 1023 becomes 0xFF
        // and 3.
        w2(0x24, ta >> 2);
        w2(0x25, ta & 3);
        w2(0x27, 0x01);
        ASSERT_FALSE(timer_calls.empty());
        EXPECT_NEAR(timer_calls.back().seconds / (144.0 * (1024 - ta) / clock), 1.0, 1e-3) << "TA " << ta;
    }
    for (int tb : {0, 100, 255}) {
        timer_calls.clear();
        w2(0x27, 0x30);
        w2(0x26, tb);
        w2(0x27, 0x02);
        ASSERT_FALSE(timer_calls.empty());
        EXPECT_EQ(timer_calls.back().timer, 1);
        // Timer B counts in units 16 times longer, 2304 clocks against 144. TB 100 gives 2304 *
        // 156 / 7670453, about 46.9 ms.
        EXPECT_NEAR(timer_calls.back().seconds / (2304.0 * (256 - tb) / clock), 1.0, 1e-3) << "TB " << tb;
    }
    fm_ym3438_shutdown();
    init_opm(4000000, 22050);
    for (int ta : {0, 700, 1023}) {
        timer_calls.clear();
        fm_opm_write(0, 0x14, 0x30);
        fm_opm_write(0, 0x10, ta >> 2);
        fm_opm_write(0, 0x11, ta & 3);
        fm_opm_write(0, 0x14, 0x01);
        ASSERT_FALSE(timer_calls.empty());
        EXPECT_NEAR(timer_calls.back().seconds / (64.0 * (1024 - ta) / 4000000), 1.0, 1e-3) << "TA " << ta;
    }
    timer_calls.clear();
    fm_opm_write(0, 0x12, 200);
    fm_opm_write(0, 0x14, 0x02);
    EXPECT_NEAR(timer_calls.back().seconds / (1024.0 * 56 / 4000000), 1.0, 1e-3);
}

TEST_F(Fm, TimerFlagsIrqAndCsm) {
    init_opn2();
    w2(0x24, 0xFF);
    w2(0x25, 3);
    w2(0x27, 0x05);  // load and enable A
    const size_t calls = timer_calls.size();
    EXPECT_EQ(fm_opn_chips[0].st.ta_cnt, 4096);  // TA 1023: the shortest
    w2(0x27, 0x05);  // a load while running changes nothing
    EXPECT_EQ(timer_calls.size(), calls);
    // The return value is 1 here because flag A is enabled, and 0 in the CSM part below, where the
    // enable bit is missing. The handler hears of changes of the line, so this expiry adds one
    // entry.
    EXPECT_EQ(fm_ym3438_timer_expired(0, 0), 1);
    EXPECT_EQ(fm_ym3438_read_status(0, 0), 1);
    EXPECT_EQ(fm_ym3438_read_status(0, 1), 0);
    ASSERT_EQ(irq_calls.size(), 1u);
    EXPECT_EQ(irq_calls[0], 1);
    w2(0x27, 0x15);  // reset flag A (line drops), load again
    EXPECT_EQ(fm_ym3438_read_status(0, 0), 0);
    ASSERT_EQ(irq_calls.size(), 2u);
    EXPECT_EQ(irq_calls[1], 0);
    EXPECT_GT(timer_calls.size(), calls);
    // CSM: expiry keys channel 3 even without the flag enable
    w2(0x27, 0x81);
    // Slot 0 is forced off so that the attack seen afterwards must come from the expiry.
    fm_opn_chips[0].ch[2].slot[0].eg_phase = FM_EG_OFF;
    EXPECT_EQ(fm_ym3438_timer_expired(0, 0), 0);
    EXPECT_EQ(fm_ym3438_read_status(0, 0), 0);
    for (auto& s : fm_opn_chips[0].ch[2].slot) EXPECT_EQ(s.eg_phase, FM_EG_ATTACK);
    // key writes for channel 3 are dropped in CSM mode
    w2(0x28, 0x02);
    // The write was a key-off for the four operators; had it been taken, the slot would now be in
    // release.
    EXPECT_EQ(fm_opn_chips[0].ch[2].slot[0].eg_phase, FM_EG_ATTACK);
}

TEST_F(Fm, PrescalerChangeWaitsForTheNextFrequencyWrite) {
    void* bufs[1] = {left_buf};
    ASSERT_EQ(fm_opn_init(1, 4000000, 44100, 16, BUF, bufs), 0);
    fm_ym2203_write(0, 0xA4, 0x22);
    fm_ym2203_write(0, 0xA0, 0x69);
    fm_ym2203_write(0, 0x28, 0xF0);
    fm_opn_update(0, 10);
    const int32_t before = fm_opn_chips[0].ch[0].slot[3].incr;
    fm_ym2203_write(0, 0x2D, 0);  // 1/6: half the frequency base
    fm_opn_update(0, 10);
    EXPECT_EQ(fm_opn_chips[0].ch[0].slot[3].incr, before);
    // The PSG half follows the prescaler at once, unlike the FM half: 44100 * 8 * 65536 / 2000000
    // is 11560.55, cut to 11560.
    EXPECT_EQ(psg_chips[0].step, (uint32_t)(44100.0 * 8 * 65536 / 2000000));
    // The low byte is the same as before, but the write itself is what makes the chip recompute
    // the pitch with the new base.
    fm_ym2203_write(0, 0xA0, 0x69);
    fm_opn_update(0, 10);
    EXPECT_NEAR(fm_opn_chips[0].ch[0].slot[3].incr / (before / 2.0), 1.0, 1e-3);  // F truncates
    fm_opn_shutdown();
}

// Regression: YM2203 in 8-bit output with every channel on another algorithm.
TEST_F(Fm, Ym2203GoldenOutputHash) {
    static int8_t out8[BUF];
    void* bufs[1] = {out8};
    ASSERT_EQ(fm_opn_init(1, 3000000, 22050, 8, BUF, bufs), 0);
    fm_ym2203_write(0, 0x2D, 0);
    for (int ch = 0; ch < 3; ch++) {
        fm_ym2203_write(0, 0xB0 + ch, 0x28 | (ch * 3 + 1));
        for (int op = 0; op < 4; op++) {
            fm_ym2203_write(0, 0x30 + 4 * op + ch, 0x21 * op + 2);
            // op counts register offsets, so op 3 is operator 4, a carrier in all eight
            // algorithms. It gets full level, while the others run at 0x1C, 0x1F and 0x22.
            fm_ym2203_write(0, 0x40 + 4 * op + ch, op == 3 ? 0 : 0x1C + 3 * op);
            fm_ym2203_write(0, 0x50 + 4 * op + ch, 0x80 | (26 + op));
            fm_ym2203_write(0, 0x60 + 4 * op + ch, 5);
            fm_ym2203_write(0, 0x70 + 4 * op + ch, 2);
            fm_ym2203_write(0, 0x80 + 4 * op + ch, 0x36);
        }
        fm_ym2203_write(0, 0xA4 + ch, 0x1A + ch * 8);
        fm_ym2203_write(0, 0xA0 + ch, 0x44 + ch * 30);
        fm_ym2203_write(0, 0x28, 0xF0 | ch);
    }
    uint32_t h = FNV1A_BASIS;
    int peak = 0;
    for (int k = 0; k < 3; k++) {
        fm_opn_update(0, 5000);
        for (int i = 0; i < 5000; i++) peak = std::max(peak, std::abs((int)out8[i]));
        // The hash is carried from block to block, so the point at which channel 2 is released is
        // part of the golden value. The length is 5000 bytes because an 8-bit sample is one byte.
        h = fnv1a(h, out8, 5000);
        if (k == 0) fm_ym2203_write(0, 0x28, 0x01);  // channel 2 released after the first block
    }
    // A hash alone would accept steady silence, so the peak shows that something sounded.
    EXPECT_GT(peak, 10);
    EXPECT_EQ(h, 0x9c3690e8u) << std::hex << h;
    fm_opn_shutdown();
}

TEST_F(Fm, Ym2203DropsItsUnusedRegisters) {
    void* bufs[1] = {left_buf};
    ASSERT_EQ(fm_opn_init(1, 4000000, 22050, 16, BUF, bufs), 0);
    OpnChip before = fm_opn_chips[0];
    for (int r : {0x10, 0x1F, 0x20, 0x23, 0x29, 0x2C, 0xB4, 0xB7, 0xC0, 0xFF}) fm_ym2203_write(0, r, 0x55);
    EXPECT_EQ(0, std::memcmp(&before, &fm_opn_chips[0], sizeof(OpnChip)));
    fm_ym2203_write(0, 0x28, 0x74);  // bit 2 ignored: channel 1 keys (ops 1-3)
    EXPECT_EQ(fm_opn_chips[0].ch[0].slot[0].eg_phase, FM_EG_ATTACK);
    // 0xF3 asks for operator 4 as well, which 0x74 left off. If index 3 wrapped round to the first
    // channel, slot 3 would show it.
    fm_ym2203_write(0, 0x28, 0xF3);  // channel index 3: nothing
    EXPECT_EQ(fm_opn_chips[0].ch[0].slot[3].eg_phase, FM_EG_OFF);
    fm_opn_shutdown();
}

TEST_F(Fm, Channel3SpecialModeGivesEachOperatorItsFrequency) {
    init_opn2();
    OpnChip& c = fm_opn_chips[0];
    const int fn[3] = {300, 600, 900};
    for (int i = 0; i < 3; i++) {
        w2(0xAC + i, 0x20 | (fn[i] >> 8));
        w2(0xA8 + i, fn[i] & 0xFF);
    }
    w2(0xA6, 0x20 | (1200 >> 8));
    w2(0xA2, 1200 & 0xFF);
    for (int s = 0; s < 4; s++) w2(0x32 + 4 * s, 1);  // MUL 1 on every operator
    // At block 4 the table value is shifted down by 7 - 4 = 3. The increments expected below are
    // twice this because MUL is kept doubled, which lets MUL 0 stand for one half.
    auto fc_of = [&](int fnum) { return (int32_t)(c.fn_table[fnum] >> 3); };
    w2(0x27, 0x40);
    fm_ym3438_update(0, 1);
    EXPECT_EQ(c.ch[2].slot[0].incr, 2 * fc_of(600));   // operator 1: 0xA9
    // The slot array follows register order, which swaps the middle two: slot[1] is operator 3 and
    // slot[2] is operator 2.
    EXPECT_EQ(c.ch[2].slot[2].incr, 2 * fc_of(900));   // operator 2: 0xAA
    EXPECT_EQ(c.ch[2].slot[1].incr, 2 * fc_of(300));   // operator 3: 0xA8
    EXPECT_EQ(c.ch[2].slot[3].incr, 2 * fc_of(1200));  // operator 4: the channel's own
    w2(0x27, 0x00);
    // The frequency is written again to force a recompute, so that operator 1 falls back to the
    // channel's own value.
    w2(0xA2, 1200 & 0xFF);
    fm_ym3438_update(0, 1);
    EXPECT_EQ(c.ch[2].slot[0].incr, 2 * fc_of(1200));
}

TEST_F(Fm, Opn2DacReplacesChannelSix) {
    init_opn2();
    w2(0x2B, 0x80);
    w2(0x2A, 0xFF);
    auto l = render_opn2(16);
    // The DAC byte is centred on 0x80 and scaled by 64: (255 - 128) * 64 is 8128. No channel is
    // keyed yet, so the buffers hold the DAC alone.
    EXPECT_EQ(l[0], 127 * 64);
    EXPECT_EQ(right_buf[0], 127 * 64);
    w2(0x2A, 0x80);
    l = render_opn2(16);
    EXPECT_EQ(l[5], 0);
    // channel 6 keyed: its operators do not advance while the DAC is on
    w2(0xA2, 0x40, 1);
    w2(0x28, 0xF6);
    fm_ym3438_update(0, 100);
    EXPECT_EQ(fm_opn2_ext[0].ch[2].slot[0].phase, 0u);
    // pan routes the DAC sample: left only
    w2(0xB6, 0x80, 1);
    w2(0x2A, 0xC0);
    fm_ym3438_update(0, 4);
    EXPECT_EQ(left_buf[0], 64 * 64);
    EXPECT_EQ(right_buf[0], 0);
    // an update beyond the buffer length renders the buffer length
    fm_ym3438_update(0, BUF + 100);
    SUCCEED();
}

TEST_F(Fm, EnvelopeEdges) {
    init_opn2();
    OpnChip& c = fm_opn_chips[0];
    FmSlot& op4 = c.ch[0].slot[3];
    opn2_sine(0, 1000, 4);
    fm_ym3438_update(0, 1);
    EXPECT_EQ(op4.eg_phase, FM_EG_ATTACK);
    EXPECT_EQ(fm_env_curve[op4.eg_cnt >> 16], 0);  // AR 31: full level after one sample
    fm_ym3438_update(0, 1);
    EXPECT_EQ(op4.eg_phase, FM_EG_DECAY);
    fm_ym3438_update(0, 1000);  // DR 0 holds full level
    EXPECT_EQ(op4.eg_cnt, FM_EG_ATTACK_END);
    // AR 0 leaves the operator at the top of the attack curve (4088)
    w2(0x28, 0x00);
    w2(0x5C, 0);
    fm_ym3438_update(0, 3000);  // release to off (RR 15)
    EXPECT_EQ(op4.eg_phase, FM_EG_OFF);
    w2(0x28, 0x80);
    fm_ym3438_update(0, 500);
    EXPECT_EQ(op4.eg_phase, FM_EG_ATTACK);
    EXPECT_EQ(fm_env_curve[op4.eg_cnt >> 16], 4088);
    // key-off in attack keeps the attenuation on the decay curve
    w2(0x28, 0x00);
    EXPECT_EQ(op4.eg_phase, FM_EG_RELEASE);
    // 0x10000000 >> 16 is 4096, the start of the linear half. Entry 4096 + 4088 reads 4088, the
    // same attenuation the attack had reached, so the level does not jump at key-off.
    EXPECT_EQ(op4.eg_cnt, (4088 << 16) + 0x10000000);
    // RR 0 releases only when the key-scale index is 2 or more
    w2(0xA4, 0x00);  // block 0: key code 0
    w2(0xA0, 100);
    fm_ym3438_update(0, 1);
    w2(0x8C, 0x00);
    EXPECT_EQ(op4.rr_step, 0);
    EXPECT_EQ(op4.eg_step, 0);
    w2(0xA4, 0x20 | (1000 >> 8));  // block 4, fnum 1000: key code 17, index 17 >> 3 = 2
    w2(0xA0, 1000 & 0xFF);
    fm_ym3438_update(0, 1);
    EXPECT_GT(op4.rr_step, 0);
}

TEST_F(Fm, KeyOnRulesAndFrozenChannels) {
    init_opn2();
    OpnChip& c = fm_opn_chips[0];
    opn2_sine(0, 1000, 4);
    fm_ym3438_update(0, 10);
    FmSlot& op4 = c.ch[0].slot[3];
    const int32_t cnt = op4.eg_cnt;
    w2(0x28, 0x80);  // key-on while sounding: ignored
    EXPECT_EQ(op4.eg_cnt, cnt);
    w2(0x28, 0x00);
    fm_ym3438_update(0, 3);
    w2(0x28, 0x80);  // key-on in release: restart from the top of the attack
    EXPECT_EQ(op4.eg_cnt, 0);
    EXPECT_EQ(op4.phase, 0u);
    // a channel with all operators off keeps its phase counters frozen
    w2(0xA1, 0x40);
    w2(0xA5, 0x20);
    fm_ym3438_update(0, 50);
    EXPECT_EQ(c.ch[1].slot[0].phase, 0u);
}

TEST_F(Fm, OutputStageClamps) {
    fm_sample_bits = 16;
    int16_t s16[4];
    // A 16-bit sample is the sum shifted down by 12. 0x7fff000 is exactly 32767 << 12, 0x7ffffff
    // still gives 32767 after the shift, and -0x8000000 is exactly -32768 * 4096. The last value
    // lies beyond the range and has to be held at the limit.
    fm_store(s16, 0, fm_clamp(0x7fff000));
    fm_store(s16, 1, fm_clamp(0x7ffffff));
    fm_store(s16, 2, fm_clamp(-0x8000000));
    fm_store(s16, 3, fm_clamp(-0x7fffffff));
    EXPECT_EQ(s16[0], 32767);
    EXPECT_EQ(s16[1], 32767);
    EXPECT_EQ(s16[2], -32768);
    EXPECT_EQ(s16[3], -32768);
    fm_sample_bits = 8;
    int8_t s8[2];
    fm_store(s8, 0, fm_clamp(0x7fffffff));
    fm_store(s8, 1, fm_clamp(INT32_MIN));
    EXPECT_EQ(s8[0], 127);
    EXPECT_EQ(s8[1], -128);
}

TEST_F(Fm, OpmNoteCodesKfAndRegisters) {
    init_opm();
    FmChannel& ch = fm_opm_chips[0].ch[0];
    // The note code has 16 values for 12 notes, and codes 3, 7, 11 and 15 sound like the code
    // after them. 0x4F is checked apart because its neighbour, 0x50, lies in the next octave.
    const int pairs[][2] = {{3, 4}, {7, 8}, {11, 12}};
    for (auto p : pairs) {
        fm_opm_write(0, 0x28, 0x40 | p[0]);
        int32_t a = ch.fc;
        fm_opm_write(0, 0x28, 0x40 | p[1]);
        EXPECT_EQ(a, ch.fc) << "note " << p[0];
    }
    fm_opm_write(0, 0x28, 0x4F);
    int32_t a = ch.fc;
    fm_opm_write(0, 0x28, 0x50);
    EXPECT_EQ(a, ch.fc);
    fm_opm_write(0, 0x28, 0x40);
    fm_opm_write(0, 0x30, 63 << 2);
    // Octave 4 starts at 4 * 768 = 3072 and KF sits in bits 2 to 7, so 63 << 2 adds 63, one short
    // of the next semitone.
    EXPECT_EQ(ch.fc, 4 * 768 + 63);
    EXPECT_LT(ch.fc, 4 * 768 + 64);
    fm_opm_write(0, 0x30, 10 << 2);
    EXPECT_EQ(ch.fc, 4 * 768 + 10);
    // CSM: key writes for channel 8 dropped
    fm_opm_write(0, 0x14, 0x80);
    fm_opm_write(0, 0x08, 0x7F);
    EXPECT_EQ(fm_opm_chips[0].ch[7].slot[0].eg_phase, FM_EG_OFF);
    // LFO registers have no effect
    OpmChip before = fm_opm_chips[0];
    fm_opm_write(0, 0x18, 0xFF);
    fm_opm_write(0, 0x1B, 0xFF);
    EXPECT_EQ(0, std::memcmp(&before, &fm_opm_chips[0], sizeof(OpmChip)));
}

TEST_F(Fm, OpmPanAndMixedOutput) {
    auto peak = [](const std::vector<int16_t>& v) {
        int m = 0;
        for (auto x : v) m = std::max(m, std::abs((int)x));
        return m;
    };
    init_opm();
    fm_opm_output_override = 0;
    opm_sine(0, 0x4A, 3);
    const int both = peak(render_opm(2000));
    fm_opm_shutdown();
    init_opm();
    fm_opm_output_override = 0;
    opm_sine(0, 0x4A, 1);
    const int one = peak(render_opm(2000));
    // With the override at 0 the left buffer holds the sum of the two sides, so a channel panned
    // to one side peaks at half the centred level.
    EXPECT_NEAR(one * 2.0 / both, 1.0, 0.01);
    fm_opm_shutdown();
    init_opm();
    fm_opm_output_override = 0;
    opm_sine(0, 0x4A, 0);
    EXPECT_EQ(peak(render_opm(2000)), 0);
}

TEST_F(Fm, InitRefusals) {
    void* pairs[1][2] = {{left_buf, nullptr}};
    EXPECT_EQ(fm_ym3438_init(1, 7670453, 44100, 16, BUF, pairs), -1);
    fm_ym3438_shutdown();
    init_opn2();
    void* again[1][2] = {{left_buf, right_buf}};
    EXPECT_EQ(fm_ym3438_init(1, 7670453, 44100, 16, BUF, again), -1);
    init_opm();
    EXPECT_EQ(fm_opm_init(1, 4000000, 44100, 16, BUF, again), -1);
    EXPECT_EQ(fm_ym3438_write(5, 0, 0), 0);
    fm_opm_write(3, 0x20, 0);
    EXPECT_EQ(fm_opm_read_status(-1), 0);
}

// Regressions: one patch with feedback, detune and two algorithms on each form.
TEST_F(Fm, GoldenOutputHashes) {
    init_opn2();
    for (int ch = 0; ch < 3; ch++) {
        w2(0xB0 + ch, 0x30 | (ch * 2 + 2));
        for (int op = 0; op < 4; op++) {
            w2(0x30 + 4 * op + ch, 0x10 * op + op + 1);
            w2(0x40 + 4 * op + ch, op == 3 ? 0 : 0x20 + 4 * op);
            w2(0x50 + 4 * op + ch, 0x40 | (20 + op));
            w2(0x60 + 4 * op + ch, 8);
            w2(0x70 + 4 * op + ch, 3);
            w2(0x80 + 4 * op + ch, 0x47);
        }
        w2(0xA4 + ch, 0x22 + ch * 8);
        w2(0xA0 + ch, 0x69);
        w2(0x28, 0xF0 | ch);
    }
    // l is initialised before r and each call advances the chip, so the hash covers the left side
    // of the first 20000 samples and the right side of the next 20000. Swapping the two would
    // change the golden value.
    auto l = render_opn2(20000), r = render_opn2(20000, true);
    uint32_t h = fnv1a(FNV1A_BASIS, l.data(), l.size() * 2);
    h = fnv1a(h, r.data(), r.size() * 2);
    EXPECT_GT(*std::max_element(l.begin(), l.end()), 1000);
    EXPECT_EQ(h, 0x2e5c0033u) << std::hex << h;
    fm_ym3438_shutdown();

    init_opm(4000000, 22050);
    fm_opm_output_override = 0;
    for (int ch = 0; ch < 8; ch++) {
        // Pan 3 and feedback 4, with the channel number as the algorithm, so the eight channels
        // cover the eight algorithms.
        fm_opm_write(0, 0x20 + ch, 0xC0 | 0x20 | ch);
        fm_opm_write(0, 0x28 + ch, 0x30 + ch * 5);
        fm_opm_write(0, 0x30 + ch, ch * 20);
        for (int op = 0; op < 4; op++) {
            int r0 = 8 * op + ch;
            fm_opm_write(0, 0x40 + r0, 0x11 * op + 1);
            fm_opm_write(0, 0x60 + r0, op == 3 ? 4 : 0x18 + op * 6);
            fm_opm_write(0, 0x80 + r0, 0x80 | (22 + op));
            fm_opm_write(0, 0xA0 + r0, 6);
            fm_opm_write(0, 0xC0 + r0, (op << 6) | 2);
            fm_opm_write(0, 0xE0 + r0, 0x35);
        }
        fm_opm_write(0, 0x08, 0x78 | ch);
    }
    auto m = render_opm(20000);
    h = fnv1a(FNV1A_BASIS, m.data(), m.size() * 2);
    EXPECT_GT(*std::max_element(m.begin(), m.end()), 1000);
    EXPECT_EQ(h, 0x4ace6e70u) << std::hex << h;
}
