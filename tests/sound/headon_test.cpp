// Head On circuit: write timing, the 48 kHz to 22050 Hz delivery, the network's branches.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/headon.h"

namespace {

// headon_instance is one global circuit, so each test here starts from a new one and drops it
// afterwards; c() dereferences it and is valid just in between. HeadonNoInstance uses a plain TEST
// because it needs the instance absent.
class Headon : public ::testing::Test {
protected:
    void SetUp() override { headon_init(); }
    void TearDown() override { headon_instance.reset(); }
    static headon_circuit& c() { return *headon_instance; }
};

}  // namespace

TEST(HeadonNoInstance, EverythingIsANoOp) {
    headon_instance.reset();
    headon_write(100, 0x40);
    EXPECT_EQ(headon_sample(), 0);
    testing::internal::CaptureStderr();
    headon_print_stats();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Headon, FirstSampleIsSilentThenTwoOrThreeSteps) {
    EXPECT_EQ(headon_sample(), 0);
    EXPECT_EQ(c().samples48k, 0u);
    headon_sample();
    // The first call returned 0 without running the circuit. From here on an output sample needs
    // 48000 / 22050, about 2.18 steps, which comes out as 2 or 3 whole ones.
    EXPECT_EQ(c().samples48k, 3u);
    uint64_t prev = 3;
    for (int i = 0; i < 22050; i++) {
        headon_sample();
        const uint64_t d = c().samples48k - prev;
        ASSERT_TRUE(d == 2 || d == 3);
        prev = c().samples48k;
    }
    // 22050 samples consume 48000 steps (the held one partly used)
    EXPECT_NEAR((double)c().samples48k, 3 + 48000.0, 1.0);
}

TEST_F(Headon, WritesFallOnTheFollowingStep) {
    headon_write(0, 1);
    // One step lasts 1933560 / 48000, about 40.28 cycles, and a write is rounded up to a step
    // boundary: cycle 40 is 0.99 steps and goes to 1, cycle 41 is 1.02 and goes to 2.
    headon_write(40, 2);
    headon_write(41, 3);
    ASSERT_EQ(c().queue.size(), 3u);
    EXPECT_EQ(c().queue[0].sample, 0u);
    EXPECT_EQ(c().queue[1].sample, 1u);
    EXPECT_EQ(c().queue[2].sample, 2u);
    EXPECT_EQ(c().writes, 3u);
    // the counter wraps: a value far below the last one is in the next 2^32 span
    headon_write(0xF0000000u, 4);
    headon_write(0x10, 5);
    EXPECT_EQ(c().cycle_base, 1ull << 32);
    EXPECT_EQ(c().queue.back().sample, (((1ull << 32) + 0x10) * 48000 + 1933559) / 1933560);
}

TEST_F(Headon, LateWritesAreAppliedAndCounted) {
    headon_sample();
    for (int i = 0; i < 100; i++) headon_sample();
    headon_write(100, 0x04);  // cycle 100 is 48 kHz step 3, long past
    headon_sample();
    EXPECT_EQ(c().late, 1u);
    EXPECT_EQ(c().L[2], 1.0);
    EXPECT_TRUE(c().queue.empty());
}

TEST_F(Headon, RestingNetworkSettlesToSilence) {
    std::vector<int> s;
    // The network needs time to reach its resting point, so two seconds are run and the last 1000
    // samples are judged, with one unit either way allowed.
    for (int i = 0; i < 22050 * 2; i++) s.push_back(headon_sample());
    for (int i = 22050 * 2 - 1000; i < 22050 * 2; i++) ASSERT_LE(std::abs(s[i]), 1) << i;
}

TEST_F(Headon, CrashBitGatesTheNoiseThroughTheSallenKeyOnly) {
    headon_sample();
    headon_write(0, 0x04);
    double peak_u = 0;
    for (int i = 0; i < 11025; i++) {
        headon_sample();
        ASSERT_EQ(c().gS, 0.0);
        peak_u = std::max(peak_u, std::fabs(c().gU));
    }
    EXPECT_GT(peak_u, 1.0);
    EXPECT_GT(c().gR, 0.0);  // the monostables run while the bit is held
}

TEST_F(Headon, MotorBitSpinsUpTheOscillator) {
    headon_sample();
    headon_write(0, 0x40);
    for (int i = 0; i < 22050 * 8; i++) headon_sample();  // the ramp needs 7 s to its end
    EXPECT_NEAR(c().gA, 10.8, 1e-9);
    int edges = 0;
    double prev = c().gD;
    for (int i = 0; i < 22050; i++) {
        headon_sample();
        if (c().gD != prev) edges++;
        prev = c().gD;
    }
    // counter D halves the oscillator: Vc = 10.8 gives 1 / (4 C / i + R C ln 2) = 148.5 Hz
    const double f = 1.0 / (4 * 1e-7 / ((12 - 11.4) / 10000) + 1000 * 1e-7 * std::log(2.0));
    // A period has two edges, so one second of samples gives edges / 2 in Hz, expected near 74.2.
    // The tolerance is about 3 Hz.
    EXPECT_NEAR(edges / 2.0, f / 2, f * 0.02);
}

TEST_F(Headon, GoldenOutputHashAndStatistics) {
    struct W { uint32_t at; int value; } script[] = {
        {0, 0x40}, {400000, 0x41}, {900000, 0x52}, {1300000, 0x64}, {1700000, 0x68}, {2100000, 0x20}, {2600000, 0x00}};
    // The writes are queued before the first sample, so none can be late. The last falls at
    // 2600000 / 1933560, about 1.34 s, inside the 1.5 s rendered below, which leaves nothing
    // pending.
    for (auto w : script) headon_write(w.at, w.value);
    std::vector<int> s;
    for (int i = 0; i < 33075; i++) s.push_back(headon_sample());
    int peak = 0;
    for (int v : s) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 10);
    testing::internal::CaptureStderr();
    headon_print_stats();
    std::string err = testing::internal::GetCapturedStderr();
    char expect[160];
    std::snprintf(expect, sizeof expect, "HEADON48 writes=7 late=0 pending=0 samples48k=%llu hash=%08x\n",
                  (unsigned long long)c().samples48k, c().hash);
    EXPECT_EQ(err, expect);
    EXPECT_EQ(c().hash, 0xc7cd6149u) << std::hex << c().hash;
}
