// Zaxxon-family and G-80 raster frame runners, headless, no pacing: emulated frames
// per host second on the synthetic packets of the tests (built with the tests; a
// missing packet skips its benchmark). "x_realtime" is the factor against the boards'
// 60 frames a second. The picture is composed every frame (fast path), the sound made
// and pulled as the output would pull it.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "boards8/g80/g80.h"
#include "boards8/zaxxon/zaxxon.h"

namespace {

std::vector<uint8_t> load(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

template <typename Start, typename Frame, typename Pull>
void run(benchmark::State& state, const std::string& path, size_t size, Start start, Frame frame, Pull pull) {
  std::vector<uint8_t> packet = load(path);
  if (packet.size() != size) {
    state.SkipWithError(("no packet " + path + " (build the tests first)").c_str());
    return;
  }
  start(packet.data());
  int8_t audio[368];
  for (int i = 0; i < 5; i++) frame();  // set-up outside the timing
  int64_t frames = 0;
  for (auto _ : state) {
    frame();
    pull(audio, 368);
    frames++;
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(frames) / 60.0, benchmark::Counter::kIsRate);
}

void Zaxxon(benchmark::State& state) {
  const int32_t kind = static_cast<int32_t>(state.range(0));
  run(
      state, std::string(VLD_BENCH_FIXTURES) + "/zaxxon_fixtures/zx" + std::to_string(kind) + ".pak", 395840,
      [kind](uint8_t* p) {
        zaxxon_init();
        zaxxon_board_kind = kind;
        zaxxon_packet = p;
      },
      [] { zaxxon_run_frame(0); }, [](int8_t* b, int32_t n) { zaxxon_audio_pull(b, n, 22050); });
}

void G80(benchmark::State& state) {
  const int32_t kind = static_cast<int32_t>(state.range(0));
  run(
      state, std::string(VLD_BENCH_FIXTURES) + "/g80_fixtures/g" + std::to_string(kind) + ".pak", 460160,
      [kind](uint8_t* p) {
        g80_init();
        g80_board_kind = kind;
        g80_packet = p;
      },
      [] { g80_run_frame(0); }, [](int8_t* b, int32_t n) { g80_audio_pull(b, n, 22050); });
}

BENCHMARK(Zaxxon)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(G80)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

}  // namespace
