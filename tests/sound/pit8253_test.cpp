// 8253 timer model: counter modes against the data sheet, BCD, sampling, DC removal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/pit8253.h"

namespace {

// Output of counter n after each of `clocks` single-clock runs.
std::vector<int> trace(int n, int clocks) {
    std::vector<int> out;
    for (int i = 0; i < clocks; i++) {
        pit8253_counters[n].next_change = pit8253_counter_run(n, 1);
        out.push_back(pit8253_counters[n].output);
    }
    return out;
}

void program(int n, int mode, int count, bool bcd = false) {
    pit8253_write(3, (n << 6) | 0x30 | (mode << 1) | (bcd ? 1 : 0));
    pit8253_write(n, count & 0xFF);
    pit8253_write(n, count >> 8);
}

}  // namespace

TEST(Pit8253, Mode3SquareWaveHighAndLowTimes) {
    struct Case { int count, high, low; } cases[] = {{4, 2, 2}, {5, 3, 2}, {10, 5, 5}, {7, 4, 3}};
    for (auto c : cases) {
        pit8253_init();
        program(0, 3, c.count);
        auto t = trace(0, 1 + c.count * 4);  // the first clock loads the count
        // after the load: high for (N+1)/2 clocks, low for N/2, repeating
        for (int k = 0; k < c.count * 4; k++) {
            int pos = k % c.count;
            ASSERT_EQ(t[1 + k], pos < c.high - 1 || pos == c.count - 1 ? 1 : 0)
                << "count " << c.count << " clock " << k;
        }
    }
}

TEST(Pit8253, CountOfOneInMode3IsTheLongest) {
    pit8253_init();
    pit8253_write(3, 0x16);  // counter 0, low byte only, mode 3
    pit8253_write(0, 1);
    EXPECT_EQ(pit8253_counters[0].count, 0);
    trace(0, 1);
    EXPECT_EQ(pit8253_counter_span(0), 65536);
    pit8253_write(3, 0x17);  // BCD
    pit8253_write(0, 1);
    trace(0, 1);
    EXPECT_EQ(pit8253_counter_span(0), 10000);
}

// Mode 2: one low clock every N clocks (data sheet rate generator).
TEST(Pit8253, Mode2RateGenerator) {
    pit8253_init();
    program(1, 2, 6);
    auto t = trace(1, 1 + 24);
    int lows = 0;
    for (int k = 1; k <= 24; k++) lows += t[k] == 0;
    EXPECT_EQ(lows, 4);
    EXPECT_EQ(t[5], 0);   // value reached 1 five clocks after the load clock
    EXPECT_EQ(t[6], 1);
}

TEST(Pit8253, ControlWordsAndMode0Loads) {
    pit8253_init();
    pit8253_write(3, 0x30);  // mode 0: output low at once
    EXPECT_EQ(pit8253_counters[0].output, 0);
    pit8253_write(3, 0x74);  // counter 1, mode 2: high
    EXPECT_EQ(pit8253_counters[1].output, 1);
    pit8253_write(3, 0xC0);  // read-back: ignored
    pit8253_write(3, 0x80);  // latch: ignored
    EXPECT_EQ(pit8253_counters[2].control, 0x30);
    // mode 0 terminal count after N+1 clocks
    program(0, 0, 5);
    auto t = trace(0, 8);
    EXPECT_EQ(t[4], 0);
    EXPECT_EQ(t[5], 1);
    // a low byte alone stops the count and holds the output low
    pit8253_write(0, 3);
    t = trace(0, 20);
    for (int v : t) EXPECT_EQ(v, 0);
    pit8253_write(0, 0);
    t = trace(0, 5);
    EXPECT_EQ(t[3], 1);
}

TEST(Pit8253, Mode4StrobesAndZeroCountStrobesAtOnce) {
    pit8253_init();
    program(2, 4, 3);
    auto t = trace(2, 7);
    EXPECT_EQ(t, (std::vector<int>{1, 1, 1, 0, 1, 1, 1}));
    pit8253_init();
    program(2, 4, 0);
    t = trace(2, 3);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 1);
}

TEST(Pit8253, BcdDecrease) {
    pit8253_init();
    pit8253_write(3, 0x31);
    struct Case { uint16_t from; int64_t e; uint16_t to; } cases[] = {
        {0x0010, 1, 0x0009}, {0x0000, 1, 0x9999}, {0x0005, 17, 0x9988}, {0x1234, 1234, 0x0000}, {0x0100, 101, 0x9999}};
    for (auto c : cases) {
        pit8253_counters[0].value = c.from;
        pit8253_counter_decrease(0, c.e);
        EXPECT_EQ(pit8253_counters[0].value, c.to) << std::hex << c.from << " - " << std::dec << c.e;
    }
}

// A mode 3 square wave of count N sampled at 22050 Hz has the frequency 1193181.67 / N.
TEST(Pit8253, SampledSquareWaveFrequency) {
    pit8253_init();
    program(0, 3, 2712);
    int toggles = 0, last = -1, first = -1, lastpos = 0, n = 22050 * 2;
    for (int i = 0; i < n; i++) {
        pit8253_sample();
        int o = pit8253_counters[0].output;
        if (last == 0 && o == 1) {
            if (first < 0) first = i;
            else toggles++;
            lastpos = i;
        }
        last = o;
    }
    double f = toggles * 22050.0 / (lastpos - first);
    EXPECT_NEAR(f / (3579545.0 / 3 / 2712), 1.0, 0.005);
}

TEST(Pit8253, DcRemovalDecaysWithTimeConstant351) {
    pit8253_init();
    for (int n = 0; n < 3; n++) pit8253_write(3, (n << 6) | 0x34);  // mode 2, no count: held high
    EXPECT_EQ(pit8253_sample(), 57);
    int s = 0;
    for (int i = 1; i < 351; i++) s = pit8253_sample();
    EXPECT_NEAR(s, 57 * std::exp(-1.0), 1.5);
    for (int i = 0; i < 5000; i++) s = pit8253_sample();
    EXPECT_LE(std::abs(s), 2);  // the truncating average stops within 350/256 of the level
}

TEST(Pit8253, StatisticsLineAndHash) {
    pit8253_init();
    program(0, 3, 100);
    program(1, 3, 251);
    program(2, 2, 999);
    for (int i = 0; i < 22050; i++) pit8253_sample();
    EXPECT_EQ(pit8253_write_count, 9u);
    testing::internal::CaptureStderr();
    pit8253_print_stats();
    std::string err = testing::internal::GetCapturedStderr();
    char expect[128];
    std::snprintf(expect, sizeof expect, "PIT48 writes=9 hash=%08x modes=3,3,2 count=100,251,999\n", pit8253_hash);
    EXPECT_EQ(err, expect);
    EXPECT_EQ(pit8253_hash, 0xbd1f8239u) << std::hex << pit8253_hash;
}
