// Analog sound boards through the wrapper, sampled as a board samples them (one
// gvnet48_sample per 22050 Hz output sample, latch writes with cycle stamps): the
// real-time factor (simulated seconds per host second) of each board, idle (no writes
// after its power-on time: one second, five for Borderline, whose envelopes take two and
// a half seconds to close after power-on; Space Fury gets 0xFF on both latches first, as a
// game's first writes, and two seconds for its power-on sounds to fade) and busy (its
// inputs retriggered every 40 ms), and the worst thread CPU time of one 20 ms block.
// Targets: at least 3x real time on one core; every 20 ms block below 20 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "gvnet48/gvnet48.h"

namespace {

double thread_cpu_ms() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return 1e3 * static_cast<double>(ts.tv_sec) + 1e-6 * static_cast<double>(ts.tv_nsec);
}

// Busy patterns: successive latch values, one every 40 ms.
const uint8_t k_spacewar_busy[] = {0x00, 0x03, 0x01, 0x0C, 0x02, 0x08, 0x07, 0x04, 0x00, 0x13, 0x0F, 0x00};
const uint8_t k_frogs_busy[] = {0x01, 0x00, 0x02, 0x10, 0x04, 0x10, 0x08, 0x00, 0x80, 0x00, 0x13, 0x9F, 0x00};
// Every Borderline channel fires on each fall to 0; the jeep runs while bit 6 is 0.
const uint8_t k_brdrline_busy[] = {0x00, 0xFF, 0x7E, 0xFF, 0x00, 0xBD, 0xFF, 0x00, 0xFF};
// Eliminator / Zektor: the low latch starts each triggered sound in turn (a 0 bit starts it),
// the high latch walks thrust, skitter, enemy ship and the background codes.
const uint8_t k_elim_busy_lo[] = {0xFA, 0xFE, 0xF6, 0xFE, 0xEE, 0xFE, 0xDE, 0xFE, 0xBE, 0xFE, 0x7E, 0xFE, 0xFC};
const uint8_t k_elim_busy_hi[] = {0x00, 0x3F, 0x2F, 0x1E, 0x4F, 0xBF, 0x03, 0x0C, 0xC0, 0xFF, 0x10};
// Space Fury: each bit of both latches falls to 0 in turn (a 0 starts or enables its sound);
// the two patterns differ in length, so the pairs change.
const uint8_t k_spacfury_busy_lo[] = {0xFE, 0xFD, 0xFB, 0xBF, 0x7F, 0xFF};
const uint8_t k_spacfury_busy_hi[] = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xFF};

// busy_hi (optional): a second pattern written to port 1 at the same times; quiet_start:
// both latches written with 0xFF at time 0.
void run_board(benchmark::State &state, int game, const uint8_t *busy, int busy_len, int warm_seconds = 1,
               const uint8_t *busy_hi = nullptr, int busy_hi_len = 0, bool quiet_start = false) {
    if (!gvnet48_init(game, 22050)) {
        state.SkipWithError("circuit could not be built");
        return;
    }
    gvnet48 *g = gvnet48_instance();
    if (quiet_start)
        for (int32_t port : {0, 1}) gvnet48_write(0, port, 0xFF);
    // Power-on time, not timed.
    uint64_t sample = 0;
    for (; sample < 22050u * warm_seconds; sample++) gvnet48_sample();
    const bool busy_on = state.range(0) != 0;
    int step = 0;
    double simulated = 0, worst_ms = 0;
    for (auto _ : state) {
        // One 20 ms block of 441 samples per iteration; its thread CPU time is the block's cost
        // (wall time on a shared machine would count other processes' turns).
        const double block_start = thread_cpu_ms();
        for (int i = 0; i < 441; i++, sample++) {
            if (busy_on && sample % 882 == 0) {  // every 40 ms
                const double t = static_cast<double>(sample) / 22050;
                const uint32_t cycles = static_cast<uint32_t>(static_cast<uint64_t>(t * g->write_clock));
                gvnet48_write(cycles, 0, busy[step % busy_len]);
                if (busy_hi) gvnet48_write(cycles, 1, busy_hi[step % busy_hi_len]);
                step++;
            }
            benchmark::DoNotOptimize(gvnet48_sample());
        }
        simulated += 441.0 / 22050;
        worst_ms = std::max(worst_ms, thread_cpu_ms() - block_start);
    }
    state.counters["realtime_x"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["worst_block_ms"] = worst_ms;
    state.SetLabel(busy_on ? "busy" : "idle");
    gvnet48_shutdown();
}

void BM_spacewar(benchmark::State &state) { run_board(state, 5, k_spacewar_busy, sizeof k_spacewar_busy); }
void BM_frogs(benchmark::State &state) { run_board(state, 3, k_frogs_busy, sizeof k_frogs_busy); }
void BM_brdrline(benchmark::State &state) { run_board(state, 4, k_brdrline_busy, sizeof k_brdrline_busy, 5); }
void BM_elim(benchmark::State &state) {
    run_board(state, 0, k_elim_busy_lo, sizeof k_elim_busy_lo, 1, k_elim_busy_hi, sizeof k_elim_busy_hi);
}
void BM_zektor(benchmark::State &state) {
    run_board(state, 2, k_elim_busy_lo, sizeof k_elim_busy_lo, 1, k_elim_busy_hi, sizeof k_elim_busy_hi);
}
void BM_spacfury(benchmark::State &state) {
    run_board(state, 1, k_spacfury_busy_lo, sizeof k_spacfury_busy_lo, 2, k_spacfury_busy_hi, sizeof k_spacfury_busy_hi,
              true);
}

}  // namespace

BENCHMARK(BM_spacewar)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_frogs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_brdrline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_elim)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_zektor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_spacfury)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
