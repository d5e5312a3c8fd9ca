// Second YM2151 core: tables, pitch, envelopes, timers, output range.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "boards68k/board16.h"
#include "core/hash.h"
#include "sound/ym2151b_core.h"
#include "sound_test_util.h"

namespace {

// Drives the second YM2151 core through register writes and opm2_update, then checks tables,
// operator state, timer status and rendered 8-bit samples. The fixture opens one chip at 22050 Hz
// with the fixed-bank flag set, which selects a 4 MHz clock. Each update fills this shared buffer
// from its start, so samples must be copied out before the next one. Two helpers, a
// single-operator tone and a chunked renderer, carry the pitch and clamping tests.
int8_t opm2_buf[8192];

class Opm2 : public ::testing::Test {
protected:
    // Shutdown comes first because initialising an open core returns -1; the flag must be set
    // before opm2_init, which picks the clock.
    void SetUp() override {
        opm2_shutdown();
        board16_fixed_banks = 1;
        int8_t* bufs[1] = {opm2_buf};
        ASSERT_EQ(opm2_init(1, 22050, 8192, bufs), 0);
        opm2_update(0, 1);  // every operator takes its initial release step to off
    }
    void TearDown() override {
        opm2_shutdown();
        board16_fixed_banks = 0;
    }
    // Channel ch: algorithm 7, only M1 sounding (full level, AR 31).
    static void m1_sine(int ch, int kc, int mul = 1) {
        opm2_write(0, 0x20 + ch, 0xC7);
        // TL 0x7F mutes the other three operators, since algorithm 7 sends all four straight to
        // the output.
        for (int b = 1; b < 4; b++) opm2_write(0, 0x60 + 8 * b + ch, 0x7F);
        opm2_write(0, 0x40 + ch, mul);
        opm2_write(0, 0x60 + ch, 0);
        opm2_write(0, 0x80 + ch, 31);
        opm2_write(0, 0xE0 + ch, 0x0F);
        opm2_write(0, 0x28 + ch, kc);
        // Bit 3 keys on M1 alone, after its level and rates are in place.
        opm2_write(0, 0x08, 0x08 | ch);
    }
    // Splits long requests to fit the buffer: 30000 samples become three updates of 8192 and one
    // of 5424.
    static std::vector<int8_t> render(int n) {
        std::vector<int8_t> out;
        while ((int)out.size() < n) {
            int k = std::min(8192, n - (int)out.size());
            opm2_update(0, k);
            out.insert(out.end(), opm2_buf, opm2_buf + k);
        }
        return out;
    }
};

}  // namespace

TEST_F(Opm2, TablesHitTheirSpotValues) {
    EXPECT_EQ(opm2_clock, 4000000);
    // An octave spans 768 entries, so index 3840 lies 3584/768 = 4.67 octaves above 256, a ratio
    // of 25.4.
    EXPECT_EQ(opm2_freq_table[256], 58918);
    EXPECT_EQ(opm2_freq_table[3840], 1496429);
    EXPECT_EQ(opm2_attack_curve[1023], 1023 * 65536);
    EXPECT_EQ(opm2_attack_curve[512], 102 * 65536);
    EXPECT_EQ(opm2_attack_curve[0], 10 * 65536);
    EXPECT_EQ(opm2_log_sin[1], 471);
    // Entry 128 is 45 degrees: 0.707 is half a halving, and 64 steps halve the amplitude, hence
    // 32. In the second half-wave, adding 4096 selects the negative amplitudes.
    EXPECT_EQ(opm2_log_sin[128], 32);
    EXPECT_EQ(opm2_log_sin[256], 0);
    EXPECT_EQ(opm2_log_sin[512 + 128], 32 + 4096);
    EXPECT_EQ(opm2_amp_table[0], 4095);
    EXPECT_EQ(opm2_amp_table[64], 2052);
    EXPECT_EQ(opm2_amp_table[1023], 0);
    EXPECT_EQ(opm2_amp_table[4096 + 64], -2052);
    EXPECT_EQ(opm2_d1l_table[15], 0x2000000);
}

// Uses no fixture, because the flag has to be 0 when the core is initialised.
TEST(Opm2Clock, FollowsTheFixedBankFlag) {
    opm2_shutdown();
    board16_fixed_banks = 0;
    int8_t* bufs[1] = {opm2_buf};
    ASSERT_EQ(opm2_init(1, 22050, 8192, bufs), 0);
    EXPECT_EQ(opm2_clock, 4050000);
    EXPECT_EQ(opm2_init(1, 22050, 8192, bufs), -1);
    opm2_shutdown();
}

// Index 3584 (octave 4, note code 10) is 440 Hz at 3.579545 MHz; this chip runs at 4 MHz.
TEST_F(Opm2, A4PitchScalesWithTheClock) {
    m1_sine(0, 0x4A);
    auto out = render(22050 * 2);
    const double expected = 440.0 * 4000000.0 / 3579545.0;
    EXPECT_NEAR(measure_frequency(out, 22050, 0, 10) / expected, 1.0, 0.005);
    // one full-scale carrier reaches 127
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 127);
}

TEST_F(Opm2, MulZeroHalvesAndNoteCodesThreeSevenElevenFifteenGiveTheFirstNote) {
    m1_sine(0, 0x4A, 0);
    opm2_update(0, 1);
    // Index 3584 is 4 * 768 + 8 * 64, as note code 10 is the ninth note; the table starts 256
    // entries lower.
    EXPECT_EQ(opm2_chips[0].op[0].incr, opm2_freq_table[256 + 3584] / 2 + opm2_dt1_table[0x4A >> 2][0]);
    for (int code : {3, 7, 11, 15}) {
        opm2_write(0, 0x28, 0x40 | code);
        opm2_update(0, 1);
        // The pitch falls back to the octave's first note, but the detune row still follows the
        // raw code: 0x43 gives row 16, 0x4F row 19.
        EXPECT_EQ(opm2_chips[0].op[0].incr, opm2_freq_table[256 + 4 * 768] / 2 + opm2_dt1_table[(0x40 | code) >> 2][0]);
    }
}

TEST_F(Opm2, FrequencyTableCoversTheHighestIndex) {
    // octave 7, note code 14, KF 63, DT2 3: index 7007
    opm2_write(0, 0x28, 0x7E);
    opm2_write(0, 0x30, 0xFC);
    opm2_write(0, 0xC0, 0xC0);
    opm2_write(0, 0x40, 1);
    opm2_update(0, 1);
    EXPECT_GT(opm2_freq_table[256 + 6751], opm2_freq_table[256 + 6750]);
    // 7 * 768 + 11 * 64 + 63 + 608 for DT2 = 6751, plus the 256 offset = 7007.
    EXPECT_EQ(opm2_chips[0].op[0].incr, opm2_freq_table[7007] + opm2_dt1_table[0x7E >> 2][0]);
}

TEST_F(Opm2, EnvelopeStates) {
    Opm2Operator& m1 = opm2_chips[0].op[0];
    // AR 0 at a low key code: the attack stays silent (the curve's terminating entry)
    opm2_write(0, 0x20, 0xC7);
    opm2_write(0, 0x28, 0x00);
    opm2_write(0, 0x80, 0);
    opm2_write(0, 0x08, 0x08);
    auto out = render(100);
    EXPECT_EQ(m1.state, 0);
    EXPECT_EQ(m1.env, 0x4000000);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0);
    // with ks 4 or more AR 0 still attacks
    opm2_write(0, 0x28, 0x7E);  // key code 31
    // The key code is written first because the rate scaling depends on it; the step is then read
    // without an update.
    opm2_write(0, 0x80, 0xC0);  // KS 3: ks 31
    EXPECT_GT(m1.ar_step, 0);
    // decay 1 ends only when the envelope passes D1L
    opm2_write(0, 0xA0, 31);
    opm2_write(0, 0xE0, 0x1F);
    m1.state = 1;
    // Starts one step short of D1L: the first step lands exactly on it and stays in decay 1, the
    // second passes it.
    m1.env = opm2_d1l_table[1] - m1.d1r_step;
    opm2_eg_step(&m1);
    EXPECT_EQ(m1.state, 1);
    opm2_eg_step(&m1);
    EXPECT_EQ(m1.state, 2);
    // a key-on restarts the attack from silence even while sounding
    opm2_write(0, 0x08, 0x08);
    opm2_eg_step(&m1);
    EXPECT_EQ(m1.state, 0);
    EXPECT_EQ(m1.acc, 0u);
    // RR 0 releases when ks is 2 or more
    opm2_write(0, 0xE0, 0x00);
    EXPECT_GT(m1.rr_step, 0);
    opm2_write(0, 0x28, 0x00);
    opm2_write(0, 0xE0, 0x00);
    EXPECT_EQ(m1.rr_step, 0);
}

TEST_F(Opm2, TimersRunInWholeUpdates) {
    static int irqs;
    irqs = 0;
    opm2_set_irq_handler(0, [] { irqs++; });
    opm2_write(0, 0x10, 0xFF);
    opm2_write(0, 0x11, 0x03);  // TA 1023: 64 clocks = 0.35 samples at 4 MHz / 22050
    opm2_write(0, 0x12, 0);     // TB 0: 262144 clocks = 1445 samples
    opm2_write(0, 0x14, 0x03);
    // Periods are 16.16 fixed-point samples: 0.3528 * 65536 truncates to 23121.
    EXPECT_EQ(opm2_timer_a_table[1023], (int32_t)(64.0 / 4000000 * 22050 * 65536));
    opm2_update(0, 1);
    EXPECT_EQ(opm2_read_status(0), 1);
    EXPECT_EQ(irqs, 1);
    // 1441 samples have now run, just short of timer B's 1445; the next 10 cross it.
    opm2_update(0, 1440);
    EXPECT_EQ(opm2_read_status(0), 1);
    opm2_update(0, 10);
    EXPECT_EQ(opm2_read_status(0), 3);
    // One interrupt from each timer: timer A adds no more while its flag stays set, despite its
    // short period.
    EXPECT_EQ(irqs, 2);
    opm2_write(0, 0x14, 0x30);
    EXPECT_EQ(opm2_read_status(0), 0);
}

// Eight equal tones in phase add up far beyond 8 bits, so both peaks must saturate instead of
// wrapping.
TEST_F(Opm2, EightFullScaleChannelsClamp) {
    for (int ch = 0; ch < 8; ch++) m1_sine(ch, 0x4A);
    auto out = render(400);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 127);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -128);
}

TEST_F(Opm2, UnhandledRegistersAreNotStored) {
    opm2_write(0, 0x01, 0x55);
    opm2_write(0, 0x18, 0x55);
    EXPECT_EQ(opm2_chips[0].regs[0x01], 0);
    EXPECT_EQ(opm2_chips[0].regs[0x18], 0);
    opm2_write(0, 0x30, 0xFF);
    // KF occupies the upper six bits, so the low two are dropped.
    EXPECT_EQ(opm2_chips[0].regs[0x30], 0xFC);
    opm2_write(3, 0x30, 0xFF);  // chip beyond the count
}

TEST_F(Opm2, GoldenOutputHash) {
    for (int ch = 0; ch < 8; ch++) {
        // Each channel takes the algorithm of its own number, so all eight are covered.
        opm2_write(0, 0x20 + ch, 0xC0 | 0x18 | ch);
        opm2_write(0, 0x28 + ch, 0x2A + ch * 9);
        opm2_write(0, 0x30 + ch, ch * 28);
        for (int b = 0; b < 4; b++) {
            int o = 8 * b + ch;
            opm2_write(0, 0x40 + o, 0x12 * b + 1);
            // Operator 3 is a carrier in every algorithm, so it stays loud while the others are
            // attenuated.
            opm2_write(0, 0x60 + o, b == 3 ? 2 : 0x14 + 5 * b);
            opm2_write(0, 0x80 + o, 0x40 | (20 + b));
            opm2_write(0, 0xA0 + o, 5);
            opm2_write(0, 0xC0 + o, (b << 6) | 3);
            opm2_write(0, 0xE0 + o, 0x46);
        }
        opm2_write(0, 0x08, 0x78 | ch);
    }
    auto out = render(30000);
    // Rules out a silent render before the hash is compared.
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 20);
    uint32_t h = fnv1a(FNV1A_BASIS, out.data(), out.size());
    EXPECT_EQ(h, 0xf2aa4ce6u) << std::hex << h;
}
