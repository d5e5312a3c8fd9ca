// Sound-chip throughput in emulated output samples per host second; "x_realtime" is that
// rate divided by the chip's output rate (how many times faster than real time it runs).
#include <benchmark/benchmark.h>

#include <vector>

#include "boards68k/board16.h"
#include "sound/c2_upd7759.h"
#include "sound/fm_opm.h"
#include "sound/fm_opn.h"
#include "sound/headon.h"
#include "sound/pit8253.h"
#include "sound/psg_ay8910.h"
#include "sound/ym2151b_core.h"

namespace {

// Times one emulated sound chip setup at a time by rendering BLOCK samples per iteration at RATE
// and passing the sample count to report. The chip state is global, so each benchmark initialises
// its chip and writes its registers before the timed loop, and that setup stays out of the
// measurement. The voices are keyed with full or lasting levels so that the loops measure sounding
// channels, not silence. DoNotOptimize keeps a rendered value or a running sum in use, so the
// compiler cannot drop the work.
constexpr int RATE = 22050;
constexpr int BLOCK = 735;  // one 60 Hz frame of samples
// Shared by the benchmarks, which run one after another. The length matches the 8192 passed to
// most init calls and must stay at least BLOCK.
int16_t buf_l[4][8192], buf_r[4][8192];
int8_t buf8[8][8192];

// kIsRate divides by elapsed time. A block of 735 at 22050 is 1/30 s of sound, so 1000 iterations
// in one second report 735000 samples per second and an x_realtime of about 33.3.
void report(benchmark::State& st, double samples_per_iter, double rate = RATE) {
    st.counters["samples_per_s"] = benchmark::Counter(samples_per_iter * st.iterations(), benchmark::Counter::kIsRate);
    st.counters["x_realtime"] =
        benchmark::Counter(samples_per_iter * st.iterations() / rate, benchmark::Counter::kIsRate);
}

void opm_patch(void (*w)(int32_t, int32_t, int32_t), bool second_core) {
    for (int ch = 0; ch < 8; ch++) {
        // Both outputs on, feedback 5, and the channel number as the algorithm, so the eight
        // channels cover all eight operator connections.
        w(0, 0x20 + ch, 0xC0 | 0x28 | (ch & 7));
        w(0, 0x28 + ch, 0x3A + ch * 4);
        for (int b = 0; b < 4; b++) {
            // Operator registers are spaced eight apart, one per channel: operator 3 of channel 2
            // is offset 26, so its level register is 0x5A.
            int o = 8 * b + ch;
            w(0, 0x40 + o, b + 1);
            // Level is attenuation, so 0 is loudest. The last operator is a carrier in every
            // algorithm, which keeps each channel audible.
            w(0, 0x60 + o, b == 3 ? 0 : 0x20);
            // Fastest attack with both decay rates at zero: a keyed note holds its level for the
            // whole run and needs no retriggering.
            w(0, 0x80 + o, 31);
            w(0, 0xA0 + o, 0);
            w(0, 0xC0 + o, 0);
            w(0, 0xE0 + o, 0x0F);
        }
        // Key-on comes after the patch is complete. 0x78 starts all four operators and the low
        // three bits pick the channel.
        w(0, 0x08, 0x78 | ch);
    }
    (void)second_core;
}

void BM_Opm8Channels(benchmark::State& st) {
    fm_opm_shutdown();
    void* pairs[1][2] = {{buf_l[0], buf_r[0]}};
    fm_opm_init(1, 4000000, RATE, 8, 8192, pairs);
    opm_patch([](int32_t c, int32_t r, int32_t v) { fm_opm_write(c, r, v); }, false);
    for (auto _ : st) {
        fm_opm_update(0, BLOCK);
        benchmark::DoNotOptimize(buf_l[0][0]);
    }
    report(st, BLOCK);
    fm_opm_shutdown();
}
BENCHMARK(BM_Opm8Channels);

void BM_SecondYm2151(benchmark::State& st) {
    opm2_shutdown();
    board16_fixed_banks = 1;
    int8_t* bufs[1] = {buf8[0]};
    opm2_init(1, RATE, 8192, bufs);
    opm_patch([](int32_t c, int32_t r, int32_t v) { opm2_write(c, r, v); }, true);
    for (auto _ : st) {
        opm2_update(0, BLOCK);
        benchmark::DoNotOptimize(buf8[0][0]);
    }
    report(st, BLOCK);
    opm2_shutdown();
}
BENCHMARK(BM_SecondYm2151);

void BM_TwoOpn2(benchmark::State& st) {
    fm_ym3438_shutdown();
    void* pairs[2][2] = {{buf_l[0], buf_r[0]}, {buf_l[1], buf_r[1]}};
    fm_ym3438_init(2, 7670453, RATE, 16, 8192, pairs);
    for (int chip = 0; chip < 2; chip++)
        for (int bank = 0; bank < 2; bank++)
            for (int ch = 0; ch < 3; ch++) {
                // Each bank has an address port and a data port: 0 and 1 for the first three
                // channels, 2 and 3 for the other three.
                auto w = [&](int r, int v) {
                    fm_ym3438_write(chip, bank * 2, r);
                    fm_ym3438_write(chip, bank * 2 + 1, v);
                };
                w(0xB0 + ch, 0x3C);
                for (int op = 0; op < 4; op++) {
                    w(0x30 + 4 * op + ch, op + 1);
                    w(0x40 + 4 * op + ch, op == 3 ? 0 : 0x18);
                    w(0x50 + 4 * op + ch, 31);
                    w(0x80 + 4 * op + ch, 0x0F);
                }
                // The high byte must go first, because the chip latches it until the low byte is
                // written. For channel 0 the pair gives block 4 and frequency number 0x269.
                w(0xA4 + ch, 0x22);
                w(0xA0 + ch, 0x69 + ch * 16);
                // Key-on exists only in the first bank, so the channel's bank goes in bit 2 of the
                // value: bank 1, channel 2 is 0xF6.
                fm_ym3438_write(chip, 0, 0x28);
                fm_ym3438_write(chip, 1, 0xF0 | (bank << 2) | ch);
            }
    for (auto _ : st) {
        fm_ym3438_update(0, BLOCK);
        fm_ym3438_update(1, BLOCK);
        benchmark::DoNotOptimize(buf_l[1][0]);
    }
    // One iteration renders both chips but counts BLOCK once, so the rate is for the pair running
    // together.
    report(st, BLOCK);
    fm_ym3438_shutdown();
}
BENCHMARK(BM_TwoOpn2);

void BM_FourOpn(benchmark::State& st) {
    fm_opn_shutdown();
    int8_t* pbufs[4] = {buf8[4], buf8[5], buf8[6], buf8[7]};
    psg_init(4, 1500000, RATE, 8192, pbufs);
    void* bufs[4] = {buf_l[0], buf_l[1], buf_l[2], buf_l[3]};
    fm_opn_init(4, 3000000, RATE, 16, 8192, bufs);
    for (int chip = 0; chip < 4; chip++)
        for (int ch = 0; ch < 3; ch++) {
            fm_ym2203_write(chip, 0xB0 + ch, 0x3C);
            for (int op = 0; op < 4; op++) {
                fm_ym2203_write(chip, 0x30 + 4 * op + ch, op + 1);
                fm_ym2203_write(chip, 0x40 + 4 * op + ch, op == 3 ? 0 : 0x18);
                fm_ym2203_write(chip, 0x50 + 4 * op + ch, 31);
                fm_ym2203_write(chip, 0x80 + 4 * op + ch, 0x0F);
            }
            fm_ym2203_write(chip, 0xA4 + ch, 0x22);
            fm_ym2203_write(chip, 0xA0 + ch, 0x69 + ch * 16);
            fm_ym2203_write(chip, 0x28, 0xF0 | ch);
        }
    for (auto _ : st) {
        for (int chip = 0; chip < 4; chip++) fm_opn_update(chip, BLOCK);
        benchmark::DoNotOptimize(buf_l[3][0]);
    }
    report(st, BLOCK);
    fm_opn_shutdown();
}
BENCHMARK(BM_FourOpn);

// AY with all three channels on tone and noise; the noise period sets how often each
// sample is split.
void BM_AyNoise(benchmark::State& st) {
    int8_t* bufs[1] = {buf8[0]};
    psg_init(1, 2000000, RATE, 8192, bufs);
    // Register 7 is active low, so 0 enables tone and noise on all channels. The noise clock is
    // 2000000 / 16 / period: 125000 Hz at period 1, over five steps per sample, but about 4032 Hz
    // at 31, under one.
    const int regs[][2] = {{0, 0x40}, {2, 0x55}, {4, 0x77}, {6, (int)st.range(0)}, {7, 0x00},
                           {8, 15},   {9, 12},   {10, 10}};
    for (auto& r : regs) psg_write(0, r[0], r[1]);
    for (auto _ : st) {
        psg_update(0, BLOCK);
        benchmark::DoNotOptimize(buf8[0][0]);
    }
    report(st, BLOCK);
}
BENCHMARK(BM_AyNoise)->Arg(1)->Arg(31);

void BM_AyStepChannels(benchmark::State& st) {
    int8_t* bufs[1] = {buf8[0]};
    psg_init(1, 1789772, RATE, 1, bufs);
    const int regs[][2] = {{0, 0x40}, {2, 0x55}, {4, 0x77}, {6, 1}, {7, 0x00}, {8, 15}, {9, 12}, {10, 10}};
    for (auto& r : regs) psg_write(0, r[0], r[1]);
    int32_t lv[3];
    for (auto _ : st) {
        // Advances one sample per call, so the per-call overhead is part of the result, unlike the
        // block update above.
        for (int i = 0; i < BLOCK; i++) psg_step_channels(0, lv);
        benchmark::DoNotOptimize(lv[0]);
    }
    report(st, BLOCK);
}
BENCHMARK(BM_AyStepChannels);

void BM_Pit8253(benchmark::State& st) {
    pit8253_init();
    // Port 3 takes the control word, then the counter takes its low byte and high byte in that
    // order. Counter 0 gets 0x0A98, or 2712, and counter 1 gets 0x0137, or 311.
    const int w[][2] = {{3, 0x36}, {0, 0x98}, {0, 0x0A}, {3, 0x76}, {1, 0x37}, {1, 0x01}, {3, 0xB6}, {2, 0x10}, {2, 0x00}};
    for (auto& x : w) pit8253_write(x[0], x[1]);
    int32_t sum = 0;
    for (auto _ : st) {
        for (int i = 0; i < BLOCK; i++) sum += pit8253_sample();
        benchmark::DoNotOptimize(sum);
    }
    report(st, BLOCK);
}
BENCHMARK(BM_Pit8253);

void BM_C2Upd7759(benchmark::State& st) {
    static std::vector<uint8_t> rom(131072, 0);
    rom[0] = 0;
    rom[6] = 0x10;
    rom[0x21] = 0x40;
    for (int i = 0x22; i < 0x20000; i++) rom[i] = (uint8_t)(i * 37);
    upd7759_init();
    upd7759_attach_rom(rom.data(), (uint32_t)rom.size());
    upd7759_set_enable(1);
    int32_t sum = 0;
    uint32_t rem = 0;
    for (auto _ : st) {
        for (int i = 0; i < BLOCK; i++) {
            // Restarts the message once it ends, so the loop does not go on timing an idle chip.
            if (!upd7759_busy()) upd7759_start(0);
            // Carries the fraction of 640000 / 22050 between samples. Each sample runs 29 clocks
            // and leaves 550 over, until the 41st has enough for 30. Dropping the remainder would
            // make the chip run slow.
            rem += 640000;
            upd7759_run((int32_t)(rem / RATE));
            rem %= RATE;
            sum += upd7759_current_sample();
        }
        benchmark::DoNotOptimize(sum);
    }
    report(st, BLOCK);
    upd7759_attach_rom(nullptr, 0);
}
BENCHMARK(BM_C2Upd7759);

void BM_Headon(benchmark::State& st) {
    headon_init();
    headon_write(0, 0x5F);  // motors, squeals, siren and crash all active
    int32_t sum = 0;
    for (auto _ : st) {
        for (int i = 0; i < BLOCK; i++) sum += headon_sample();
        benchmark::DoNotOptimize(sum);
    }
    report(st, BLOCK);
    headon_instance.reset();
}
BENCHMARK(BM_Headon);

}  // namespace
