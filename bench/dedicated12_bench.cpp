// Dedicated boards with their own schedules: TURBO (type 12), the bitmap board (13),
// VIC Dual (14: the music board with its AY-3-8910, and Frogs with its analog
// circuit), T3 (15 and 16), DJBOY (27) and the boards without a Z80: BOARD49 (29, variants 0 and 4), ST50 (30),
// SS50 (31, with its Space Wars circuit, and once without it) and EQ50 (32). Emulated frames per host
// second of the whole frame (CPUs on their schedules, sound step, renderer, transfer
// into output pens), headless and without pacing, on the synthetic packets of the
// end-to-end runs (programs assembled or generated at build time). "realtime_x" is
// frames/s over the board's frame rate. BM_Ss50CircuitAlone runs type 31's circuit alone
// on the board's own line changes, so the three type-31 rows split its time.
#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <vector>

#include "tools/dpacket_kit.h"
#include "boards8/boards8.h"
#include "boards8/common/frame_transfer.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/soundgen.h"
#include "boards8/dedicated/ss50.h"
#include "core/exit.h"
#include "cpu68k/m68k.h"
#include "gvnet48/gvnet48.h"

namespace {

struct Board {
    int type, variant;
    const char *main, *second, *sub;
    bool silent = false;   // the board's analog circuit left out (it starts as if absent)
};
const Board boards[] = {
    {12, 0, "turbo_main", nullptr, nullptr},   {13, 0, "bitmap_main", nullptr, nullptr},
    {14, 14, "vic_main", "vic_music", nullptr}, {14, 1, "vic_main", nullptr, nullptr},
    {15, 0, "t15_main", nullptr, nullptr},     {16, 0, "t16_main", "t16_second", nullptr},
    {27, 0, "djboy_main", nullptr, "djboy_sub"},
    {29, 0, "b49_main", nullptr, nullptr},     {30, 0, "st50_main", nullptr, nullptr},
    {31, 0, "ss50_main", nullptr, nullptr},    {32, 0, "eq50_main", "eq50_sound", nullptr},
    {31, 0, "ss50_main", nullptr, nullptr, true}, {29, 4, "b49v4_main", nullptr, nullptr},
};

int no_circuit(int32_t, int32_t) { return 0; }

dpk::Bytes program(const char* stem) { return dpk::read_file(std::string(VLD_BENCH_PROGRAMS) + "/" + stem + ".bin"); }

// Builds the board's packet and runs its first frame (the set-up); the packet must outlive the run.
void start_board(const Board& b, dpk::Bytes& p) {
    p = dpk::make(b.type, b.variant);
    for (int r : {3, 4, 5}) dpk::fill(p, r, [](uint32_t i) { return ((i >> 6) + (i & 7) + ((i >> 3) & 7)) & 15; });
    for (int r : {6, 7}) dpk::fill(p, r, [](uint32_t i) { return ((i >> 8) + (i & 15)) % 13 == 0 ? 0 : (i >> 4) & 15; });
    dpk::fill(p, 10, [](uint32_t i) { return i * 37 + 11; });
    dpk::put_program(p, 0, program(b.main));
    if (b.second) dpk::put_program(p, 1, program(b.second));
    if (b.sub) dpk::put(p, 12, 0, program(b.sub));
    boards8_seam_init();
    boardd_init();
    emu_exit_init();
    if (b.type == 32) {   // the 68000 core's tables, as the program's start-up builds them
        m68k_memory_init();
        m68k_init();
    }
    if (b.silent) boardd_circuit_start = no_circuit;
    boardd_board_type = b.type;
    boardd_packet = p.data();
    boardd_packet_size = static_cast<uint32_t>(p.size());
    boardd_run_frame(0);
}

void stop_board() {
    boardd_circuit_start = gvnet48_init;
    emu_exit_init();
    boards8_seam_init();
    boardd_init();
    gvnet48_shutdown();
}

void BM_OwnScheduleFrames(benchmark::State& state) {
    const Board& b = boards[state.range(0)];
    dpk::Bytes p;
    start_board(b, p);
    std::vector<uint16_t> out(static_cast<size_t>(boardd_screen_width()) * boardd_screen_height());
    for (auto _ : state) {
        boardd_run_frame(0);
        boardd_transfer_frame(out.data(), 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("type " + std::to_string(b.type) + "/" + std::to_string(b.variant) + (b.silent ? " without its circuit" : ""));
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / boardd_frame_rate(), benchmark::Counter::kIsRate);
    stop_board();
}

// The SS50's Space Wars circuit alone, fed exactly what the board feeds it: the line changes
// of 40 frames of the synthetic program are recorded with their cycle stamps and replayed,
// 40 frames later each time, into a fresh circuit sampled at 22,050 Hz; one iteration is one
// frame's samples. Next to type 31 with and without its circuit it splits the board's time
// into the circuit's and the rest.
void BM_Ss50CircuitAlone(benchmark::State& state) {
    constexpr uint32_t kFrames = 40, kFrameCycles = 256 * 512;
    dpk::Bytes p;
    start_board(boards[9], p);   // type 31 with its circuit
    const uint32_t first = boardd_ss50.sound_events;
    for (uint32_t f = 0; f < kFrames; f++) boardd_run_frame(0);
    const double frame_rate = boardd_frame_rate();
    const uint32_t count = boardd_ss50.sound_events - first;
    std::vector<Ss50SoundEvent> lines;
    for (uint32_t i = first; count <= SS50_SOUND_EVENTS && i < boardd_ss50.sound_events; i++)
        lines.push_back(boardd_ss50.event[i % SS50_SOUND_EVENTS]);
    const uint32_t start = kFrameCycles;   // the recording begins with the board's second frame
    stop_board();
    if (lines.empty() || !gvnet48_init(5, 22050)) {
        state.SkipWithError("no line changes recorded or the circuit could not be built");
        return;
    }
    const double samples_per_frame = 22050.0 / frame_rate;
    uint64_t frame = 0, samples = 0;
    size_t next = 0;
    for (auto _ : state) {
        const uint32_t end = static_cast<uint32_t>((frame + 1) * kFrameCycles);
        for (;;) {
            const Ss50SoundEvent& e = lines[next % lines.size()];
            const uint32_t cycle = e.cycle - start + static_cast<uint32_t>(next / lines.size() * kFrames * kFrameCycles);
            if (cycle >= end) break;
            gvnet48_write(cycle, 0, e.value);
            next++;
        }
        frame++;
        for (const uint64_t target = static_cast<uint64_t>(static_cast<double>(frame) * samples_per_frame); samples < target; samples++)
            benchmark::DoNotOptimize(gvnet48_sample());
    }
    state.SetLabel("type 31's circuit fed the board's lines");
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()) / frame_rate, benchmark::Counter::kIsRate);
    gvnet48_shutdown();
}

}  // namespace

BENCHMARK(BM_OwnScheduleFrames)->DenseRange(0, static_cast<int64_t>(std::size(boards)) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ss50CircuitAlone)->Unit(benchmark::kMillisecond);
