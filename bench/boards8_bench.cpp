// System 1 and System E frame runners on the synthetic packets (tests/tools/
// make_s1e_packets.py, built into <build>/tests/s1e_packets; VLD_BENCH_PACKETS names
// another folder): emulated frames per host second with rendering (line composition,
// transfer, palette slots) and sound (tone chips into the ring, pulled at 44100 Hz)
// on, no pacing. "xRealTime" is the factor against 60 frames a second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "boards8/boards8.h"
#include "boards8/system1/sys1.h"
#include "boards8/systeme/syse.h"
#include "cpu68k/m68k.h"
#include "video/vid_present8.h"

namespace {

std::vector<uint8_t> packet(const char* name) {
    const char* dir = std::getenv("VLD_BENCH_PACKETS");
    std::ifstream in(std::string(dir ? dir : "tests/s1e_packets") + "/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

uint8_t inputs[0x10000];

template <class Run>
void frames(benchmark::State& state, Run run) {
    int8_t pulled[800];
    uint64_t n = 0;
    for (auto _ : state) {
        run(pulled);
        n++;
    }
    state.counters["frames/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
    state.counters["xRealTime"] = benchmark::Counter(double(n) / 60.0, benchmark::Counter::kIsRate);
}

void BM_System1Frame(benchmark::State& state) {
    static std::vector<uint8_t> p = packet("S1TEST.BIN");
    if (p.size() != 496704) {
        state.SkipWithError("S1TEST.BIN not found (build the tests, or set VLD_BENCH_PACKETS)");
        return;
    }
    for (auto& b : inputs) b = 0xFF;
    m68k_bank_ptr[0xC4] = inputs;
    boards8_seam_init();
    sys1_reset_state();
    sys1_board_kind = 5;
    sys1_packet = p.data();
    frames(state, [](int8_t* pulled) {
        sys1_run_frame(0);
        vid_render_system1();
        sys1_audio_pull(pulled, 735, 44100);
    });
}
BENCHMARK(BM_System1Frame)->Unit(benchmark::kMicrosecond);

void BM_SystemEFrame(benchmark::State& state) {
    static std::vector<uint8_t> p = packet("SETEST.BIN");
    if (p.size() != 655424) {
        state.SkipWithError("SETEST.BIN not found (build the tests, or set VLD_BENCH_PACKETS)");
        return;
    }
    for (auto& b : inputs) b = 0xFF;
    m68k_bank_ptr[0xC4] = inputs;
    boards8_seam_init();
    syse_reset_state();
    syse_board_kind = 2;
    syse_packet = p.data();
    frames(state, [](int8_t* pulled) {
        syse_run_frame(0);
        vid_render_systeme();
        syse_audio_pull(pulled, 735, 44100);
    });
}
BENCHMARK(BM_SystemEFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
