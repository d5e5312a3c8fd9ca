// Dedicated boards, types 1-11: emulated frames per host second of the whole frame
// (both Z80s on their line budgets, the sound step, the colour table and the
// renderer, then the transfer into the output pens), headless and without pacing, on
// synthetic packets whose main CPU keeps writing its RAM and whose graphics and
// memory hold patterns. "realtime_x" is frames/s over the board's own frame rate.
#include <benchmark/benchmark.h>

#include <vector>

#include "tools/dpacket_kit.h"
#include "boards8/boards8.h"
#include "boards8/common/frame_transfer.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/packet.h"
#include "core/exit.h"

namespace {

// RAM the main CPU of each type writes: LD HL,ram; loop: INC (HL); INC L; LD A,(HL);
// ADD A,L; LD (HL),A; JR loop.
uint32_t ram_of(int type) {
    switch (type) {
    case 3: return 0xC000;
    case 4: case 5: case 6: case 7: return 0xE000;
    case 8: case 9: return 0xC000;
    default: return 0x8000;
    }
}

void BM_DedicatedFrames(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    dpk::Bytes p = dpk::make(type, 0);
    const uint32_t ram = ram_of(type);
    dpk::put_program(p, 0, {0x21, static_cast<uint8_t>(ram), static_cast<uint8_t>(ram >> 8), 0x34, 0x2C, 0x7E, 0x85, 0x77,
                            0x18, 0xF9});
    dpk::put_program(p, 1, {0x18, 0xFE});
    for (int r = 3; r <= 8; r++) dpk::fill(p, r, [](uint32_t i) { return (i ^ (i >> 6)) & 15; });
    dpk::fill(p, 10, [](uint32_t i) { return i * 37; });
    boards8_seam_init();
    boardd_init();
    emu_exit_init();
    boardd_board_type = type;
    boardd_packet = p.data();
    boardd_packet_size = static_cast<uint32_t>(p.size());
    boardd_run_frame(0);
    std::vector<uint16_t> out(static_cast<size_t>(boardd_screen_width()) * boardd_screen_height());
    for (auto _ : state) {
        boardd_run_frame(0);
        boardd_transfer_frame(out.data(), 2);
        benchmark::DoNotOptimize(out.data());
    }
    const double fps = boardd_frame_rate();
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / fps, benchmark::Counter::kIsRate);
    emu_exit_init();
    boards8_seam_init();
    boardd_init();
}

}  // namespace

BENCHMARK(BM_DedicatedFrames)->DenseRange(1, 11)->Unit(benchmark::kMillisecond);
