// Software mixer throughput: one 20 ms output block with 26 playing voices, the way a game
// runs it (4 stream rings, 16 PCM channels, 6 sample voices), at 44.1 kHz 16-bit stereo and in
// the four-bus layout. Reports output frames per host second ("frames/s"), voice samples mixed
// per host second ("voice_samples/s") and the real-time factor (frames/s / 44100).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/host/host_audio.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_window.h"
#include "sound/audio_lib.h"
#include "sound/mixer.h"
#include "sound/wave_out.h"

namespace {

constexpr int kVoices = 26;

struct MixSetup {
    std::vector<AudioData> data;
    bool ok = false;

    explicit MixSetup(uint16_t format) : data(kVoices) {
        host_backend = HOST_BACKEND_HEADLESS;
        host_clock_use_fake(1);
        aud_wo_init();
        host_audio_init();
        aud_lib_init();
        aud_mix_init();
        aud_initialize();
        AudioInfo info{1, format, 44100};
        if (aud_open_device(&info) || aud_open_voices(kVoices)) return;
        for (int i = 0; i < kVoices; i++) {
            AudioData& d = data[i];
            bool wide = i >= 20;  // six 16-bit sample voices
            d.length = 8192;
            d.loop_start = 0;
            d.loop_end = 8192;
            d.rate = static_cast<uint16_t>(i < 4 ? 44100 : 8000 + 1500 * i);  // rings at step 1.0
            d.format = AUD_DATA_LOOP | (wide ? AUD_DATA_16BIT : 0);
            if (aud_create_data(&d)) return;
            for (uint32_t b = 0; b < d.length; b++)
                d.data[b] = static_cast<uint8_t>(std::lround(100 * std::sin(b * (0.01 + 0.003 * i))));
            aud_write_data(&d, 0, d.length);
            uint32_t h;
            aud_alloc_voice(&h);
            aud_set_voice_volume(h, 40 + i);
            aud_set_voice_panning(h, (i * 37) % 256);
            aud_play_voice(h, &d);
        }
        ok = true;
    }
    ~MixSetup() {
        aud_close_device();
        for (auto& d : data)
            if (d.data) aud_destroy_data(&d);
    }
};

void run(benchmark::State& state, uint16_t format, uint32_t bytes_per_frame) {
    fflush(stdout);
    MixSetup setup(format);
    if (!setup.ok) {
        state.SkipWithError("audio set-up failed");
        return;
    }
    const uint32_t frames = 44100 / 50;
    uint32_t bytes = (frames * bytes_per_frame + 15) & 0x7FF0;
    std::vector<uint8_t> block(bytes);
    for (auto _ : state) {
        aud_mix_block(block.data(), bytes);
        benchmark::DoNotOptimize(block.data());
    }
    double n = static_cast<double>(state.iterations()) * frames;
    state.counters["frames/s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["voice_samples/s"] = benchmark::Counter(n * kVoices, benchmark::Counter::kIsRate);
    state.counters["realtime_x"] = benchmark::Counter(n / 44100.0, benchmark::Counter::kIsRate);
}

void BM_Mix26VoicesStereo44k(benchmark::State& state) { run(state, 0x0101, 4); }
void BM_Mix26VoicesFourBus44k(benchmark::State& state) { run(state, 0x0301, 8); }

}  // namespace

BENCHMARK(BM_Mix26VoicesStereo44k);
BENCHMARK(BM_Mix26VoicesFourBus44k);
