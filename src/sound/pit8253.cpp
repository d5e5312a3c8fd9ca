// 8253 timer sound model.
#include "sound/pit8253.h"

#include <cstdlib>

#include "core/hash.h"

// Simulates three timer counters and turns their outputs into audio samples. Port writes go
// through pit8253_write, which sets a counter's mode or hands data bytes to pit8253_counter_write
// to build a reload value. pit8253_sample then converts each sample into input clocks and moves
// every counter forward with pit8253_counter_run, jumping from one possible output change to the
// next by means of next_change. The counters, clock remainder, average and hash are global, so
// pit8253_init must run before the first write or sample.
PitCounter pit8253_counters[3];
uint32_t pit8253_remainder = 0;
int32_t pit8253_average = 0;
uint32_t pit8253_write_count = 0;
uint32_t pit8253_hash = FNV1A_BASIS;
FILE* pit8253_trace = nullptr;

constexpr uint32_t PIT_INPUT_CLOCK = 3579545;  // counters run at this / 3
constexpr uint32_t PIT_SAMPLE_DIV = 66150;     // 22050 x 3

int32_t pit8253_effective_mode(int32_t counter) {
    int32_t m = (pit8253_counters[counter].control >> 1) & 7;
    // Mode bits 6 and 7 are aliases of modes 2 and 3.
    return m >= 6 ? m - 4 : m;
}

static bool pit_bcd(const PitCounter& c) { return c.control & 1; }

// Clocks represented by a raw count. Zero stands for the full range, 65536 in binary or 10000 in
// BCD, and BCD 0x1234 gives 1234.
static int64_t pit_span_of(const PitCounter& c, uint16_t v) {
    if (pit_bcd(c)) {
        int64_t d = ((v >> 12) & 15) * 1000 + ((v >> 8) & 15) * 100 + ((v >> 4) & 15) * 10 + (v & 15);
        return d ? d : 10000;
    }
    return v ? v : 65536;
}

int64_t pit8253_counter_span(int32_t counter) {
    const PitCounter& c = pit8253_counters[counter];
    return pit_span_of(c, c.value);
}

// Subtracts e clocks with wrap-around, modulo 65536 in binary and modulo 10000 in BCD.
void pit8253_counter_decrease(int32_t counter, int64_t e) {
    PitCounter& c = pit8253_counters[counter];
    if (!pit_bcd(c)) {
        c.value = (uint16_t)(c.value - (uint16_t)(e & 0xffff));
        return;
    }
    int32_t dig[4] = {c.value & 15, (c.value >> 4) & 15, (c.value >> 8) & 15, (c.value >> 12) & 15};
    for (int i = 0; i < 3; i++) {
        if (e <= dig[i]) {
            dig[i] -= (int32_t)e;
            e = 0;
        } else {
            // Borrows in decimal: for 25 - 17 the units digit leaves e = 12, becomes 8 and passes
            // a borrow of 2, giving 08.
            e -= dig[i];
            dig[i] = (int32_t)((10 - e % 10) % 10);
            e = (e + 9) / 10;
        }
    }
    dig[3] = (int32_t)((10 + dig[3] - e % 10) % 10);
    c.value = (uint16_t)(dig[0] | dig[1] << 4 | dig[2] << 8 | dig[3] << 12);
}

// Advances counter n by e clocks and returns the clocks until its output can next change: -1 when
// no change is due, 0 to be stepped by a single clock. Phase 0 is idle, 1 has a count waiting to
// load, 2 is counting, and 3 is the stage after the count's first output change.
int32_t pit8253_counter_run(int32_t n, int64_t e) {
    PitCounter& c = pit8253_counters[n];
    const int32_t mode = pit8253_effective_mode(n);
    bool loaded = false;
    if (c.phase == 1 && e >= 0) {
        c.value = c.count;
        c.null_count = 0;
        loaded = true;
        // Loading costs one clock. With e = 0, as in the call from pit8253_counter_write, phase
        // stays 1, so the next run loads again and pays for that clock.
        if (e >= 1) {
            e -= 1;
            c.phase = 2;
        }
    }
    switch (mode) {
    case 0: {
        if (c.phase == 0 || !c.gate) return -1;
        // The output goes high once when the count expires; the value then keeps counting down and
        // wrapping without further output changes.
        if (c.phase == 2 && e >= pit8253_counter_span(n)) {
            e -= pit8253_counter_span(n);
            c.phase = 3;
            c.value = 0;
            c.output = 1;
        }
        pit8253_counter_decrease(n, e);
        return c.phase == 1 ? 1 : (int32_t)pit8253_counter_span(n);
    }
    case 1: {
        if (loaded) c.output = 0;
        if (c.phase == 2 && e >= pit8253_counter_span(n)) {
            c.phase = 3;
            c.output = 1;
        }
        pit8253_counter_decrease(n, e);
        if (c.phase == 1) return 1;
        return c.phase == 2 ? (int32_t)pit8253_counter_span(n) : -1;
    }
    case 2: {
        if (!c.gate || c.phase == 0) {
            c.output = 1;
            return -1;
        }
        // Each period is span - 1 clocks high and one low. Count 4 returns 3 while high, then
        // drops with value 1 and reloads one clock later. The loop handles several periods within
        // one e.
        for (;;) {
            int64_t sp = pit8253_counter_span(n);
            if (c.phase == 2) {
                if (e + 1 >= sp) {
                    c.phase = 3;
                    c.output = 0;
                } else break;
            }
            if (c.phase != 3 || e < sp) break;
            e -= sp;
            c.phase = 2;
            c.value = c.count;
            c.null_count = 0;
            c.output = 1;
        }
        pit8253_counter_decrease(n, e);
        if (c.phase == 1 || c.value == 1) return 1;
        return (int32_t)(pit8253_counter_span(n) - 1);
    }
    case 3: {
        if (!c.gate || c.phase == 0) {
            c.output = 1;
            return -1;
        }
        // Returning 0 makes pit8253_sample step one clock, after which the real distance is known.
        if (e < 1) return 0;
        for (;;) {
            int64_t sp = pit8253_counter_span(n);
            // An odd count gives the extra clock to the high half: 5 is 3 high and 2 low.
            if (c.phase == 2 && e >= (sp + 1) / 2) {
                e -= (sp + 1) / 2;
                c.phase = 3;
                c.value = c.count;
                c.output = 0;
            } else if (c.phase == 3 && e >= sp / 2) {
                e -= sp / 2;
                c.phase = 2;
                c.value = c.count;
                c.output = 1;
            } else break;
        }
        // The value falls by two per clock, so half of what remains is the time to the next
        // toggle. Count 5 after one high clock is 3, leaving (3 + 1) / 2 = 2.
        pit8253_counter_decrease(n, 2 * e);
        if (c.phase == 1) return 1;
        int64_t sp = pit8253_counter_span(n);
        return (int32_t)(c.phase == 2 ? (sp + 1) / 2 : sp / 2);
    }
    default: {  // 4 and 5 (5 has no gate test; the gate is always high anyway)
        if (mode == 4 && !c.gate) return -1;
        if (c.phase == 2) {
            int64_t sp = c.value == 0 ? 0 : pit8253_counter_span(n);
            if (e >= sp) {
                e -= sp;
                c.phase = 3;
                c.value = 0;
                c.output = 0;
            }
        }
        // The low strobe lasts one clock; then the output returns high and the counter goes idle
        // until another count is written.
        if (c.phase == 3 && e >= 1) {
            e -= 1;
            c.phase = 0;
            pit8253_counter_decrease(n, 1);
            c.output = 1;
        }
        pit8253_counter_decrease(n, e);
        if (c.phase == 1 || c.phase == 3) return 1;
        if (c.phase == 2) return c.value == 0 ? 0 : (int32_t)pit8253_counter_span(n);
        return 0;
    }
    }
}

void pit8253_counter_write(int32_t n, int32_t d) {
    PitCounter& c = pit8253_counters[n];
    const int32_t mode = pit8253_effective_mode(n);
    d &= 0xff;
    // A count of 1 would leave mode 2 with no high clock and mode 3 with no low half, so it
    // becomes 2 or 0 (full range). The high-byte-only load needs no such check, as d * 256 cannot
    // be 1.
    auto fix_one = [&](uint16_t v) -> uint16_t {
        if (v == 1 && mode == 2) return 2;
        if (v == 1 && mode == 3) return 0;
        return v;
    };
    switch ((c.control >> 4) & 3) {
    case 0:
        return;
    case 1:
        c.count = fix_one((uint16_t)d);
        break;
    case 2:
        c.count = (uint16_t)(d * 256);
        break;
    case 3:
        if (!c.write_phase) {
            c.low_byte = (uint8_t)d;
            c.write_phase = 1;
            // In mode 0 the first byte already stops the count and pulls the output low; other
            // modes carry on until the second byte arrives.
            if (mode == 0) {
                c.phase = 0;
                c.output = 0;
            }
            return;
        }
        c.count = fix_one((uint16_t)(d * 256 + c.low_byte));
        c.write_phase = 0;
        break;
    }
    if (mode == 0 || mode == 4) c.phase = 1;
    else if ((mode == 2 || mode == 3) && c.phase == 0) c.phase = 1;
    c.next_change = pit8253_counter_run(n, 0);
    if (mode == 0) c.output = 0;
}

void pit8253_init() {
    for (auto& c : pit8253_counters) {
        c = PitCounter{};
        c.control = 0x30;
        c.output = 2;
        c.null_count = 1;
        c.gate = 1;
        c.next_change = 1;
    }
    pit8253_remainder = 0;
    pit8253_average = 0;
    pit8253_write_count = 0;
    pit8253_hash = FNV1A_BASIS;
    if (pit8253_trace) {
        std::fclose(pit8253_trace);
        pit8253_trace = nullptr;
    }
    if (std::getenv("VLD_PIT_TRACE48")) pit8253_trace = std::fopen("PIT48.CSV", "w");
}

void pit8253_write(int32_t port, int32_t value) {
    pit8253_write_count++;
    if (pit8253_trace) std::fprintf(pit8253_trace, "%u,%u\n", (unsigned)port, (unsigned)value);
    value &= 0xff;
    if (port == 3) {
        // Select value 3 has no counter behind it, and read/write mode 0 is a latch command that
        // must not disturb the running count.
        if (value >= 0xC0 || (value & 0x30) == 0) return;
        PitCounter& c = pit8253_counters[value >> 6];
        c.control = value & 0x3f;
        c.null_count = 1;
        c.write_phase = 0;
        c.phase = 0;
        c.next_change = 1;
        c.output = pit8253_effective_mode(value >> 6) == 0 ? 0 : 1;
    } else if (port >= 0 && port <= 2) {
        pit8253_counter_write(port, value);
    }
}

int32_t pit8253_sample() {
    pit8253_remainder += PIT_INPUT_CLOCK;
    // Each sample is 54 clocks, with the remainder adding a 55th about every ninth sample so that
    // the pitch does not drift.
    uint32_t clocks = pit8253_remainder / PIT_SAMPLE_DIV;
    pit8253_remainder %= PIT_SAMPLE_DIV;
    int32_t high = 0;
    for (int n = 0; n < 3; n++) {
        PitCounter& c = pit8253_counters[n];
        uint32_t left = clocks;
        while (left > 0) {
            // A next_change of -1 becomes the largest unsigned value here, so the step covers all
            // remaining clocks.
            uint32_t nc = (uint32_t)c.next_change;
            uint32_t step = nc == 0 ? 1 : (nc < left ? nc : left);
            c.next_change = pit8253_counter_run(n, step);
            left -= step;
        }
        // Only the state at the end of the sample counts, and the initial output value 2 is not
        // high.
        if (c.output == 1) high++;
    }
    int32_t level = 19 * high;
    // Slow running average that removes the DC part. From 0 with three high outputs, level is 57
    // and the average moves by 14592 / 351 = 41, so the first sample is still 57.
    pit8253_average += (level * 256 - pit8253_average) / 351;
    int32_t sample = level - pit8253_average / 256;
    pit8253_hash = (pit8253_hash ^ (uint32_t)(sample & 0xFF)) * 16777619u;
    return sample;
}

void pit8253_print_stats() {
    if (pit8253_trace) {
        std::fclose(pit8253_trace);
        pit8253_trace = nullptr;
    }
    std::fprintf(stderr, "PIT48 writes=%u hash=%08x modes=%d,%d,%d count=%u,%u,%u\n", pit8253_write_count,
                 pit8253_hash, pit8253_effective_mode(0), pit8253_effective_mode(1), pit8253_effective_mode(2),
                 (unsigned)pit8253_counters[0].count, (unsigned)pit8253_counters[1].count,
                 (unsigned)pit8253_counters[2].count);
}
