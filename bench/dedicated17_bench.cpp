// Dedicated boards, types 17-26 and the G-80 vector board (type 28): emulated frames
// per host second of the whole frame (every CPU on its schedule, the sound boards,
// the sound step, the colour table and the renderer, then the transfer into output
// pens, or for type 28 into host slots), headless and without pacing, on the
// demonstration packets of the end-to-end runs. "realtime_x" is frames/s over the
// board's own frame rate. A second benchmark measures the vector generator alone on
// a dense symbol list (draw clocks per host second against the 64,452 x 40 a second
// the board draws). Type 28's variants 3 and 4 have no analog circuit; variant 1 runs
// with its circuit, as users run it (a variant 0-2 board cannot run without it: the
// program ends; gvnet48_bench measures the circuits alone).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "tools/dpacket_demo.h"
#include "boards8/boards8.h"
#include "boards8/common/frame_transfer.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/g80v.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/soundgen.h"
#include "core/exit.h"
#include "gvnet48/gvnet48.h"

namespace {

void start(dpk::Bytes& p, int type) {
    boards8_seam_init();
    boardd_init();
    emu_exit_init();
    boardd_board_type = type;
    boardd_packet = p.data();
    boardd_packet_size = static_cast<uint32_t>(p.size());
    boardd_run_frame(0);
}

void stop() {
    emu_exit_init();
    boards8_seam_init();
    boardd_init();
    gvnet48_shutdown();
}

void rates(benchmark::State& state) {
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / boardd_frame_rate(), benchmark::Counter::kIsRate);
}

void BM_DedicatedDemoFrames(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    dpk::Bytes p = dpk::demo(type, 0);
    start(p, type);
    std::vector<uint16_t> out(static_cast<size_t>(boardd_screen_width()) * boardd_screen_height());
    for (auto _ : state) {
        boardd_run_frame(0);
        boardd_transfer_frame(out.data(), 2);
        benchmark::DoNotOptimize(out.data());
    }
    rates(state);
    stop();
}

void BM_G80VectorFrames(benchmark::State& state) {
    const int variant = static_cast<int>(state.range(0));
    dpk::Bytes p = dpk::demo(28, variant);
    start(p, 28);
    std::vector<uint8_t> out(static_cast<size_t>(G80V_FRAME_WIDTH) * G80V_FRAME_HEIGHT);
    uint8_t slots[64];
    for (int i = 0; i < 64; i++) slots[i] = static_cast<uint8_t>(i);
    for (auto _ : state) {
        boardd_run_frame(0);
        g80v_transfer_frame(out.data(), slots);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(variant <= 2 ? "with its circuit" : "no circuit");
    rates(state);
    stop();
}

// 380 symbols of 12 vectors each (a star of bright strokes), the list drawing until
// the clocks run out; range(0) 1 takes the stepped path for every vector.
void BM_G80VectorGenerator(benchmark::State& state) {
    dpk::Bytes p = dpk::demo(28, 4);   // an upright frame, no circuit
    start(p, 28);
    for (uint32_t e = 0; e < 380; e++) {
        const uint32_t x = 0x280 + (e * 37) % 800, y = 0x280 + (e * 53) % 700, a = 0xE000 + 10 * e;
        const uint8_t entry[10] = {1, static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(y),
                                   static_cast<uint8_t>(y >> 8), 0x00, 0x0F, static_cast<uint8_t>(e * 7), 0, 128};
        for (int i = 0; i < 10; i++) boardd_main_image[a + i] = entry[i];
    }
    for (uint32_t k = 0; k < 12; k++) {
        const uint32_t a = 0xEF00 + 4 * k, d = 85 * k;
        boardd_main_image[a] = static_cast<uint8_t>(k == 11 ? 0xFF : 0x7F);
        boardd_main_image[a + 1] = 40;
        boardd_main_image[a + 2] = static_cast<uint8_t>(d);
        boardd_main_image[a + 3] = static_cast<uint8_t>(d >> 8);
    }
    if (state.range(0)) setenv("VLD_VIDEO_REFERENCE48", "1", 1);
    uint64_t clocks = 0;
    for (auto _ : state) {
        g80v_draw_vectors();
        clocks += g80v_vector.drawclocks;
        benchmark::DoNotOptimize(g80v_vector.frame);
    }
    unsetenv("VLD_VIDEO_REFERENCE48");
    state.counters["segments"] = g80v_vector.segments;
    state.counters["drawclocks/s"] = benchmark::Counter(static_cast<double>(clocks), benchmark::Counter::kIsRate);
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(clocks) / (64452.0 * 40.0), benchmark::Counter::kIsRate);
    stop();
}

}  // namespace

BENCHMARK(BM_DedicatedDemoFrames)->DenseRange(17, 26)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G80VectorFrames)->Arg(3)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G80VectorGenerator)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
