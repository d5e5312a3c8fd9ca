// Discrete node models against hand figures and 555 / filter data-sheet formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/discrete_nodes.h"

namespace {

// Steps the node and times its rises through the threshold. The first rise sets the start and is
// not counted, so edges is the number of whole periods up to the last rise: rises at samples 100,
// 148 and 196 give 2 * 48000 / 96 = 1000 Hz. Fewer than two rises return 0, which also avoids
// dividing by zero; first and last stay -1 without any rise.
double run_until_edges(discrete_base_node& n, int samples, double threshold, int* edges, int* first, int* last) {
    // Taken before the first step, so an output that is already high does not count as a rise.
    bool prev = n.m_output > threshold;
    *edges = 0;
    *first = *last = -1;
    for (int i = 0; i < samples; i++) {
        n.step();
        bool now = n.m_output > threshold;
        if (now && !prev) {
            if (*first < 0) *first = i;
            else (*edges)++;
            *last = i;
        }
        prev = now;
    }
    return *edges ? *edges * 48000.0 / (*last - *first) : 0.0;
}

}  // namespace

TEST(Discrete, RampReachesItsEndAndReturns) {
    double dir = 1;
    discrete_dst_ramp_node r;
    r.set_const(0, 1);
    // The node reads dir through the pointer at each step, so changing the variable later turns
    // the ramp round without a reset.
    r.set_ref(1, &dir);
    r.set_const(2, 2.5);
    r.set_const(3, 0);
    r.set_const(4, -2);
    r.set_const(5, 0);
    r.reset();
    // At 2.5 per second the way from 0 to -2 takes 0.8 s, or 38400 samples. This stops two short,
    // and the four steps below go two past, where the output must stand exactly at the end value.
    for (int i = 0; i < 38398; i++) r.step();
    EXPECT_GT(r.m_output, -2.0);
    for (int i = 0; i < 4; i++) r.step();
    EXPECT_EQ(r.m_output, -2.0);
    dir = 0;
    for (int i = 0; i < 38398; i++) r.step();
    EXPECT_LT(r.m_output, 0.0);
    for (int i = 0; i < 4; i++) r.step();
    EXPECT_EQ(r.m_output, 0.0);
}

TEST(Discrete, CounterCountsRisingEdgesAndWraps) {
    double clock = 0;
    discrete_dss_counter_node c;
    const double in[8] = {1, 0, 0, 0, 2, 1, 0, 1};
    for (int i = 0; i < 8; i++) c.set_const(i, in[i]);
    // Input 2 now follows the variable and no longer the constant the loop gave it.
    c.set_ref(2, &clock);
    c.reset();
    std::vector<double> seen;
    for (int k = 0; k < 5; k++) {
        clock = 5;
        c.step();
        seen.push_back(c.m_output);
        clock = 0;
        c.step();
        EXPECT_EQ(c.m_output, seen.back());  // falling edges do not count
    }
    // The range is 0 to 2, so the third rising edge wraps to 0.
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 0, 1, 2}));
}

TEST(Discrete, FatalErrorsPrintTheTextAsItStands) {
    discrete_dss_counter_node c;
    // Minimum 3 and maximum 1, which reset() must refuse.
    const double in[8] = {1, 0, 0, 3, 1, 1, 0, 1};
    for (int i = 0; i < 8; i++) c.set_const(i, in[i]);
    testing::internal::CaptureStderr();
    EXPECT_THROW(c.reset(), discrete_error);
    // The %02d is expected literally: the message is printed without being formatted.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Head On circuit error: MAX < MIN in NODE_%02d\n\n");
    discrete_sallen_key_desc d = {15000, 15000, 0, 0, 0, 4.7e-7, 4.7e-8, 0, 0, 0, 0};
    discrete_dst_sallen_key_node sk(&d);
    sk.set_const(0, 1);
    sk.set_const(1, 0);
    sk.set_const(2, 2);  // only the low pass exists
    testing::internal::CaptureStderr();
    EXPECT_THROW(sk.reset(), discrete_error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Head On circuit error: Unknown sallen key filter type\n\n");
    discrete_inverter_osc_desc bad = {12, 0.24, 11.76, 3.6, 8.4, 0.1, 5};
    discrete_dss_inverter_osc_node inv(&bad);
    for (int i = 0; i < 6; i++) inv.set_const(i, i < 2 ? 0 : 10000);
    inv.set_const(4, 1e-8);
    // This reset has to pass; the unsupported last field of the description is reported at the
    // first step.
    inv.reset();
    testing::internal::CaptureStderr();
    EXPECT_THROW(inv.step(), discrete_error);
    // Fetching the text ends the capture, even though the wording is not checked here.
    testing::internal::GetCapturedStderr();
}

// The Head On register: each shift inverts bit 17 into bit 0, shifts left and sets bit 17
// to bit 13 XOR bit 16; the output is 12 V while bit 16 is set.
TEST(Discrete, NoiseRegisterSequence) {
    const discrete_lfsr_desc d = {3, 17, 0, 13, 16, 0, 8, 10, 1, 0, 16};
    discrete_dss_lfsr_noise_node n(&d);
    const double in[6] = {1, 1, 48000, 12, 0, 6};  // one shift per sample
    for (int i = 0; i < 6; i++) n.set_const(i, in[i]);
    n.reset();
    EXPECT_EQ(n.m_output, 0.0);
    // An independent model of the register. The inverted feedback lets it leave zero: the first
    // shift gives 1, the second 3, and that first 1 reaches bit 16 at shift 17, when the output
    // first goes to 12 V.
    uint32_t ref = 0;
    for (int k = 0; k < 3000; k++) {
        uint32_t b0 = ((ref >> 17) & 1) ^ 1;
        // The mask clears bit 17 so that the next line can set it from the already shifted bits 13
        // and 16.
        ref = ((ref << 1) | b0) & 0x1FFFF;
        ref |= (((ref >> 13) ^ (ref >> 16)) & 1) << 17;
        n.step();
        // Stops at the first difference, since each later state depends on this one.
        ASSERT_EQ(n.reg(), ref) << "shift " << k;
        ASSERT_EQ(n.m_output, ((ref >> 16) & 1) ? 12.0 : 0.0);
    }
}

TEST(Discrete, InverterTransferFunction) {
    const discrete_inverter_osc_desc d = {12, 0.24, 11.76, 3.6, 8.4, 0.1, 3};
    discrete_dss_inverter_osc_node n(&d);
    for (int i = 0; i < 6; i++) n.set_const(i, 10000);
    n.set_const(4, 1e-8);
    n.reset();
    EXPECT_NEAR(n.tf_exact(8.4), 0.24, 1e-9);
    EXPECT_NEAR(n.tf_exact(3.6), 11.76, 1e-9);
    EXPECT_EQ(n.tf(-1), 12.0);
    EXPECT_EQ(n.tf(0), 12.0);
    // The stepped form tf may be 0.05 off, where tf_exact must meet the two described points
    // within 1e-9.
    EXPECT_NEAR(n.tf(8.4), 0.24, 0.05);
    EXPECT_NEAR(n.tf(3.6), 11.76, 0.05);
}

TEST(Discrete, FirstOrderFilter) {
    discrete_dst_filter1_node f;
    f.set_const(0, 1);
    f.set_const(1, 5);
    f.set_const(2, 500);
    f.set_const(3, 2);
    f.reset();
    for (int i = 0; i < 100; i++) f.step();
    EXPECT_EQ(f.m_output, 0.0);  // a type without coefficients
    f.set_const(3, 0);
    f.reset();
    // 0.1 s is about 314 time constants, so the output has settled.
    for (int i = 0; i < 4800; i++) f.step();
    EXPECT_NEAR(f.m_output, 5.0, 1e-6);  // low pass: unity DC gain
    // one time constant (1 / (2 pi 500)) after a step: 63 %
    f.reset();
    // 48000 / (2 pi 500) is 15.3, rounded to 15 samples; the rounding costs under 0.01, inside the
    // tolerance.
    const int tau = (int)std::lround(48000 / (2 * M_PI * 500));
    for (int i = 0; i < tau; i++) f.step();
    EXPECT_NEAR(f.m_output / 5.0, 1 - std::exp(-1.0), 0.02);
}

TEST(Discrete, ResistorMixerFormula) {
    const discrete_mixer_desc d = {0, {130000, 100000}, {}, {}, 0, 100000, 0, 0, 0, 1};
    discrete_dst_mixer_node m(&d, 2);
    m.set_const(0, 1);
    m.set_const(1, 12);
    m.set_const(2, 0);
    m.reset();
    m.step();
    // The grounded second input and the 100 kOhm resistor both load the node, so three
    // conductances add up and 12 V gives about 3.33 V.
    const double g = 1 / 130000.0 + 1 / 100000.0 + 1 / 100000.0;
    EXPECT_NEAR(m.m_output, 12 * (1 / 130000.0) / g, 1e-12);
    // inverting amplifier: -RF/R gain
    const discrete_mixer_desc inv = {1, {50000}, {}, {}, 0, 100000, 0, 0, 0, 1};
    discrete_dst_mixer_node a(&inv, 1);
    a.set_const(0, 1);
    a.set_const(1, 1.5);
    a.reset();
    a.step();
    // -100000 / 50000 * 1.5 = -3.
    EXPECT_NEAR(a.m_output, -3.0, 1e-12);
}

// 555 astable: f = 1 / (ln 2 (R1 + 2 R2) C) (data sheet 1.44 / ((R1 + 2R2) C)).
TEST(Discrete, AstableFrequency) {
    const discrete_555_desc d = {0, 12, -1, 11.5};
    for (double r1 : {35000.0, 200000.0}) {
        discrete_dsd_555_astbl_node a(&d);
        a.set_const(0, 1);
        a.set_const(1, r1);
        a.set_const(2, 100000);
        a.set_const(3, 1e-8);
        a.set_const(4, -1);
        a.reset();
        int edges, first, last;
        double f = run_until_edges(a, 48000, 5, &edges, &first, &last);
        // R2 is 100 kOhm, hence the 200000. The two cases come to about 614 and 361 Hz; averaging
        // over hundreds of periods evens out the rounding of each edge to a sample.
        double expected = 1.0 / (std::log(2.0) * (r1 + 200000) * 1e-8);
        EXPECT_NEAR(f / expected, 1.0, 0.01) << "R1 " << r1;
    }
}

// 555 monostable: the pulse lasts ln 3 R C (data sheet 1.1 R C).
TEST(Discrete, MonostablePulseWidth) {
    const discrete_555_desc d = {0, 12, -1, 11.5};
    double trig = 1;
    discrete_dsd_555_mstbl_node m(&d);
    m.set_const(0, 1);
    m.set_ref(1, &trig);
    m.set_const(2, 470000);
    m.set_const(3, 1e-6);
    m.reset();
    // Low is the trigger. It lasts one sample, far less than the pulse, so the timing parts alone
    // set the width.
    trig = 0;
    m.step();
    trig = 1;
    // Counts the triggering step itself. About 24785 samples should follow ln 3 * 0.47 s, and the
    // loop limit ends the test if the output never falls.
    int high = 1;
    for (int i = 0; i < 48000 && m.m_output > 0; i++) {
        m.step();
        if (m.m_output > 0) high++;
    }
    EXPECT_NEAR(high / 48000.0, std::log(3.0) * 470000 * 1e-6, 0.001);
}

// Current-controlled 555: linear charge 1/3 to 2/3 of the supply at
// i = (12 - (Vc + 0.6)) / R, exponential discharge through the discharge resistor.
TEST(Discrete, CurrentControlledOscillatorFrequency) {
    const discrete_555_cc_desc d = {0, 12, -1, -1, 0.6};
    for (double vc : {10.8, 9.0}) {
        discrete_dsd_555_cc_node n(&d);
        const double in[7] = {1, vc, 10000, 1e-7, 0, 0, 1000};
        for (int i = 0; i < 7; i++) n.set_const(i, in[i]);
        n.reset();
        int edges, first, last;
        double f = run_until_edges(n, 48000, 5, &edges, &first, &last);
        const double i = (12 - (vc + 0.6)) / 10000;
        // The 4 is one third of the 12 V supply. For Vc 10.8 the current is 60 uA, so charging
        // takes 6.67 ms and discharging 0.07 ms, about 148 Hz.
        const double t = 4 * 1e-7 / i + 1000 * 1e-7 * std::log(2.0);
        EXPECT_NEAR(f * t, 1.0, 0.01) << "Vc " << vc;
    }
    // a control voltage that leaves no charging current stops it
    discrete_dsd_555_cc_node n(&d);
    // 12 - (12 + 0.6) is negative, so the capacitor is not charged and the helper returns 0.
    const double in[7] = {1, 12, 10000, 1e-7, 0, 0, 1000};
    for (int i = 0; i < 7; i++) n.set_const(i, in[i]);
    n.reset();
    int edges, first, last;
    EXPECT_EQ(run_until_edges(n, 4800, 5, &edges, &first, &last), 0.0);
}

TEST(Discrete, SallenKeyUnityDcGainAndCutoff) {
    discrete_sallen_key_desc d = {15000, 15000, 0, 0, 0, 4.7e-7, 4.7e-8, 0, 0, 0, 0};
    discrete_dst_sallen_key_node sk(&d);
    double x = 0;
    sk.set_const(0, 1);
    sk.set_ref(1, &x);
    sk.set_const(2, 1);
    sk.reset();
    x = 2;
    for (int i = 0; i < 48000; i++) sk.step();
    EXPECT_NEAR(sk.m_output, 2.0, 1e-6);
    // gain at f0 = 1 / (2 pi sqrt(R1 R2 C1 C2)) is Q
    const double f0 = 1 / (2 * M_PI * std::sqrt(15000.0 * 15000 * 4.7e-7 * 4.7e-8));
    // With equal resistors this is sqrt(C1 / C2) / 2, about 1.58, at an f0 of about 71 Hz.
    const double q = std::sqrt(15000.0 * 15000 * 4.7e-7 * 4.7e-8) / (30000 * 4.7e-8);
    sk.reset();
    double peak = 0;
    for (int i = 0; i < 48000; i++) {
        x = std::sin(2 * M_PI * f0 * i / 48000);
        sk.step();
        // The first half second is left out so that the start-up transient dies away. The sine has
        // amplitude 1, so the peak is the gain itself.
        if (i > 24000) peak = std::max(peak, std::fabs(sk.m_output));
    }
    EXPECT_NEAR(peak / q, 1.0, 0.03);
}
