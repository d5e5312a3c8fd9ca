// Polled output driver on the headless device with the fake clock: block sizes, block
// accounting, underrun recovery, pause, four-bus downmix, captures and statistics; a tone
// through the whole path; the SDL2 path once on SDL's dummy driver.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "audio_fixture.h"

namespace {

struct EnvGuard {
    std::vector<std::string> names;
    void set(const char* name, const char* value = "1") {
        setenv(name, value, 1);
        names.push_back(name);
    }
    ~EnvGuard() {
        for (auto& n : names) unsetenv(n.c_str());
    }
};

int hook_calls;
void count_hook() {
    hook_calls++;
    EXPECT_EQ(aud_update(), AUD_OK);  // re-entry from the hook is refused quietly
}

class WaveOutTest : public AudioTest {
protected:
    AudioInfo Open(uint16_t format, uint16_t rate = 22050) {
        aud_initialize();
        AudioInfo info{1, format, rate};
        EXPECT_EQ(aud_open_device(&info), AUD_OK);
        return info;
    }
    uint32_t sent() const { return aud_wo.blocks[0].length; }
};

TEST_F(WaveOutTest, BlockSizes) {
    struct Case { uint16_t rate, format; bool force; uint32_t mixed, sent, channels; } cases[] = {
        {22050, 0x0101, false, 1776, 1776, 2},  // 441 frames rounded up to 444
        {22050, 0x0301, true, 3536, 1768, 2},   // four buses mixed, stereo sent
        {22050, 0x0301, false, 3536, 3536, 4},  // the headless device takes four channels
        {22050, 0x0000, false, 448, 448, 1},
        {44100, 0x0001, false, 1776, 1776, 1},
    };
    for (auto& c : cases) {
        EnvGuard env;
        if (c.force) env.set("VLD_FORCE_STEREO63");
        testing::internal::CaptureStdout();
        AudioInfo info = Open(c.format, c.rate);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(aud_wo.mixed_length, c.mixed) << c.format;
        EXPECT_EQ(sent(), c.sent) << c.format;
        EXPECT_EQ(aud_wo.channels, c.channels) << c.format;
        char line[96];
        snprintf(line, sizeof line, "Headless audio opened: %u Hz / %u bits / %u channel(s)\n", c.rate,
                 (c.format & 1) ? 16u : 8u, c.channels);
        EXPECT_NE(out.find(line), std::string::npos) << out;
        if (c.format & AUD_FMT_FOURBUS) {
            EXPECT_EQ(info.format, 0x0301);
            EXPECT_NE(out.find(c.force ? "Turbo audio buses: FL FR FC BC; stereo fallback=1\n"
                                       : "Turbo audio buses: FL FR FC BC; stereo fallback=0\n"),
                      std::string::npos);
        }
        aud_close_device();
    }
}

TEST_F(WaveOutTest, DeviceFormatsLowerTheRequest) {
    struct Case { uint32_t formats; uint16_t format, rate; uint16_t want_format, want_rate; } cases[] = {
        {0x0FF, 0x0101, 44100, 0x0101, 22050},  // no 44.1 kHz format
        {0x0FF, 0x0101, 22050, 0x0101, 22050},
        {0x555, 0x0101, 22050, 0x0001, 22050},  // no stereo format
        {0x333, 0x0101, 22050, 0x0100, 22050},  // no 16-bit format
    };
    for (auto& c : cases) {
        host_audio_headless_formats = c.formats;
        AudioInfo info = Open(c.format, c.rate);
        EXPECT_EQ(info.format, c.want_format);
        EXPECT_EQ(info.rate, c.want_rate);
        EXPECT_EQ(aud_mix.rate, c.want_rate);  // the mixer opens with what the device took
        aud_close_device();
    }
}

// 22050 Hz 16-bit stereo: blocks of 1776 bytes = 444 frames (20.14 ms).
TEST_F(WaveOutTest, BlocksAreRefilledAsTheDevicePlaysThem) {
    Open(0x0101);
    hook_calls = 0;
    aud_wo_pre_block = count_hook;
    ASSERT_EQ(aud_update(), AUD_OK);
    EXPECT_EQ(aud_wo.blocks_written, 3u);
    EXPECT_EQ(hook_calls, 3);
    EXPECT_TRUE(aud_wo.started);
    EXPECT_EQ(host_audio_queued_bytes(), 3u * 1776);

    aud_update();
    EXPECT_EQ(aud_wo.blocks_written, 3u);  // nothing played yet

    host_fake_advance_ns(20000000);  // 441 frames: the oldest block is not finished
    aud_update();
    EXPECT_EQ(aud_wo.blocks_written, 3u);
    host_fake_advance_ns(1000000);   // 463 frames: it is
    aud_update();
    EXPECT_EQ(aud_wo.blocks_written, 4u);
    EXPECT_EQ(hook_calls, 4);

    EXPECT_EQ(host_audio_headless_play(444 * 2), 888u);  // the test plays two more blocks
    aud_update();
    EXPECT_EQ(aud_wo.blocks_written, 6u);
    EXPECT_EQ(aud_wo.current, 0);
    EXPECT_EQ(aud_wo.underruns, 0u);
}

TEST_F(WaveOutTest, SteadyClockKeepsTheQueueFed) {
    Open(0x0101);
    for (int i = 0; i < 100; i++) {  // one second, serviced every 10 ms
        aud_update();
        host_fake_advance_ns(10000000);
    }
    aud_update();
    EXPECT_EQ(aud_wo.underruns, 0u);
    // 22050 frames played plus what is still queued, in blocks of 444 frames.
    EXPECT_EQ(host_audio_headless_played(), 22050u);
    uint64_t frames_written = uint64_t(aud_wo.blocks_written) * 444;
    EXPECT_GE(frames_written, 22050u);
    EXPECT_LE(frames_written, 22050u + 3 * 444);
}

TEST_F(WaveOutTest, UnderrunRefillsAndRestarts) {
    EnvGuard env;
    env.set("VLD_AUDIO_TIMING");
    testing::internal::CaptureStderr();
    Open(0x0101);
    aud_update();
    host_fake_advance_ns(250000000);  // a 250 ms stall: everything played, the device idles
    aud_update();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(aud_wo.underruns, 1u);
    EXPECT_EQ(aud_wo.blocks_written, 6u);
    EXPECT_TRUE(aud_wo.started);
    EXPECT_EQ(host_audio_queued_bytes(), 3u * 1776);
    EXPECT_NE(err.find("Audio scheduling MMCSS Games: unavailable (normal scheduling)\n"), std::string::npos);
    EXPECT_NE(err.find("Audio underrun at_ms=1250 blocks=3 max_service_gap_ms=250\n"), std::string::npos) << err;
    testing::internal::CaptureStderr();
    aud_close_device();
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Audio queue: blocks=6 underruns=1 API_errors=0 block_ms=20 buffers=3\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("Audio service max_gap_ms=250\n"), std::string::npos);
}

TEST_F(WaveOutTest, PausedOutputWritesNothing) {
    Open(0x0101);
    aud_update();
    aud_pause_output(1);
    EXPECT_EQ(host_audio_queued_bytes(), 0u);  // reset drops the queue
    host_fake_advance_ns(500000000);
    aud_update();
    EXPECT_EQ(aud_wo.blocks_written, 3u);
    EXPECT_EQ(aud_wo.underruns, 0u);
    EXPECT_EQ(host_audio_headless_played(), 0u);
    aud_pause_output(0);
    aud_update();
    EXPECT_EQ(aud_wo.blocks_written, 6u);
    EXPECT_EQ(aud_wo.underruns, 0u);
    EXPECT_TRUE(aud_wo.started);
}

// Four buses FL FR FC BC become L = FL + c, R = FR + c, c = (FC + BC) x 23170 / 32768.
int16_t bus_frame[4];
void fill_buses(void* buf, uint32_t bytes) {
    int16_t* s = static_cast<int16_t*>(buf);
    for (uint32_t i = 0; i < bytes / 2; i++) s[i] = bus_frame[i % 4];
}

TEST_F(WaveOutTest, FourBusDownmixAndCaptures) {
    ScratchDir dir;
    EnvGuard env;
    env.set("VLD_FORCE_STEREO63");
    env.set("VLD_AUDIO_CAPTURE63");
    env.set("VLD_TEST_SECONDS", "5");
    struct Case { int16_t fl, fr, fc, bc, l, r; } cases[] = {
        {1000, -2000, 3000, 4000, 5949, 2949},         // c = 7000 x 23170 / 32768 = 4949
        {30000, -30000, 20000, 20000, 32767, -1717},   // c = 28283, left clamped
        {0, 0, -1, -2, -2, -2},                        // -2.12 truncates toward zero
        {-32768, -32768, -32768, -32768, -32768, -32768},
    };
    testing::internal::CaptureStdout();
    Open(0x0301);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(aud_wo.stereo_fallback);
    for (auto& c : cases) {
        bus_frame[0] = c.fl, bus_frame[1] = c.fr, bus_frame[2] = c.fc, bus_frame[3] = c.bc;
        aud_wo_set_callback(fill_buses);
        host_audio_headless_play(100000);
        aud_update();
    }
    testing::internal::CaptureStderr();
    aud_close_device();
    testing::internal::GetCapturedStderr();
    auto out = audio_read_file("native-test.pcm");
    auto buses = audio_read_file("turbo-buses63.pcm");
    // First update: three blocks of the first case; then one... three per case after underruns.
    ASSERT_EQ(buses.size(), 2 * out.size());
    ASSERT_EQ(out.size() % 1768, 0u);
    size_t blocks = out.size() / 1768;
    EXPECT_EQ(blocks, 3u * 4);
    for (size_t b = 0; b < blocks; b++) {
        const Case& c = cases[b / 3];
        int16_t frame[2], bus[4];
        memcpy(frame, out.data() + b * 1768 + 1764, 4);  // last frame of the block
        memcpy(bus, buses.data() + b * 3536, 8);
        EXPECT_EQ(frame[0], c.l) << b;
        EXPECT_EQ(frame[1], c.r) << b;
        EXPECT_EQ(bus[2], c.fc) << b;  // the bus capture holds the blocks as mixed
    }
}

// A looped 16-bit sine played through the library, the mixer and the driver into the capture,
// then measured. Resampled: 64 samples per period at a data rate of 32000 Hz is 500 Hz (step
// 5944/4096 at 22050 Hz: 499.97 Hz). Not resampled: 441 samples holding 10 periods at 22050 Hz
// is 500 Hz exactly (sox's rough estimate needs a clean tone).
class ToneTest : public WaveOutTest {
protected:
    std::vector<int16_t> Capture(uint32_t samples, uint32_t periods, uint16_t rate) {
        EnvGuard env;
        env.set("VLD_TEST_SECONDS", "1");
        testing::internal::CaptureStdout();
        Open(0x0101);
        testing::internal::GetCapturedStdout();
        aud_open_voices(1);
        std::vector<int16_t> sine(samples);
        for (uint32_t i = 0; i < samples; i++)
            sine[i] = static_cast<int16_t>(std::lround(20000 * std::sin(2 * M_PI * periods * i / samples)));
        AudioData d{};
        d.length = samples * 2;
        d.loop_start = 0;
        d.loop_end = samples * 2;
        d.rate = rate;
        d.format = AUD_DATA_16BIT | AUD_DATA_LOOP;
        EXPECT_EQ(aud_create_data(&d), AUD_OK);
        memcpy(d.data, sine.data(), samples * 2);
        aud_write_data(&d, 0, samples * 2);
        uint32_t h;
        aud_alloc_voice(&h);
        aud_set_voice_volume(h, 64);
        aud_set_voice_panning(h, 0);
        aud_play_voice(h, &d);
        for (int i = 0; i < 50; i++) {  // about one second
            aud_update();
            host_fake_advance_ns(20136054);
        }
        testing::internal::CaptureStderr();
        aud_close_device();
        testing::internal::GetCapturedStderr();
        aud_destroy_data(&d);
        auto bytes = audio_read_file("native-test.pcm");
        std::vector<int16_t> s(bytes.size() / 2);
        memcpy(s.data(), bytes.data(), s.size() * 2);
        return s;
    }
};

TEST_F(ToneTest, CaptureHasTheToneFrequency) {
    ScratchDir dir;
    std::vector<int16_t> s = Capture(64, 1, 32000);
    ASSERT_GT(s.size(), 2u * 20000);
    // Upward zero crossings of the left channel, interpolated between frames.
    std::vector<double> t;
    for (size_t i = 1; i < s.size() / 2; i++) {
        int a = s[2 * (i - 1)], b = s[2 * i];
        if (a < 0 && b >= 0) t.push_back(double(i - 1) + double(-a) / double(b - a));
    }
    ASSERT_GT(t.size(), 100u);
    double freq = double(t.size() - 1) * 22050.0 / (t.back() - t.front());
    EXPECT_NEAR(freq, 500.0, 5.0);
    for (size_t i = 1; i < s.size(); i += 2) ASSERT_EQ(s[i], 0) << "panned hard left";
}

TEST_F(ToneTest, SoxMeasuresTheToneFrequency) {
    if (system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    ScratchDir dir;
    Capture(441, 10, 22050);
    FILE* p = popen("sox -t raw -r 22050 -e signed-integer -b 16 -c 2 native-test.pcm -n remix 1 stat 2>&1", "r");
    ASSERT_NE(p, nullptr);
    char line[256];
    double freq = -1;
    while (fgets(line, sizeof line, p))
        if (strncmp(line, "Rough   frequency:", 18) == 0) freq = atof(line + 18);
    pclose(p);
    EXPECT_NEAR(freq, 500.0, 5.0);
}

// The SDL2 path, once, on SDL's dummy audio driver (no sound card needed, nothing waited for).
TEST_F(WaveOutTest, Sdl2DummyDriver) {
    EnvGuard env;
    env.set("SDL_AUDIODRIVER", "dummy");
    host_backend = HOST_BACKEND_SDL;
    EXPECT_EQ(host_audio_open(22050, 16, 4), -1);  // no FL FR FC BC layout in SDL2
    aud_initialize();
    AudioCaps caps;
    ASSERT_EQ(aud_get_device_caps(1, &caps), AUD_OK);
    EXPECT_STREQ(caps.name, "SDL2 audio (dummy)");
    AudioInfo info{AUD_NO_DEVICE, 0x0301, 22050};
    testing::internal::CaptureStdout();
    int err = aud_open_device(&info);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(err, AUD_OK);
    EXPECT_TRUE(aud_wo.stereo_fallback);
    EXPECT_NE(out.find("SDL2 audio opened: 22050 Hz / 16 bits / 2 channel(s)\n"), std::string::npos) << out;
    EXPECT_EQ(aud_update(), AUD_OK);
    EXPECT_EQ(aud_wo.blocks_written, 3u);
    EXPECT_EQ(aud_wo.api_errors, 0u);
    EXPECT_LE(host_audio_queued_bytes(), 3u * 1768);
    aud_pause_output(1);
    EXPECT_EQ(host_audio_queued_bytes(), 0u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(aud_close_device(), AUD_OK);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(host_audio_is_open());
}

}  // namespace

namespace {

// Without any usable device the ping finds nothing: opening by ping gives 5, and the library
// stays closed on the null tables.
TEST_F(WaveOutTest, Sdl2WithoutADeviceIsNotFound) {
    EnvGuard env;
    env.set("SDL_AUDIODRIVER", "no-such-driver");
    host_backend = HOST_BACKEND_SDL;
    aud_initialize();
    AudioInfo info{AUD_NO_DEVICE, 0x0101, 22050};
    EXPECT_EQ(aud_open_device(&info), AUD_ERR_NO_DEVICE);
    info.device_id = 1;
    EXPECT_EQ(aud_open_device(&info), AUD_ERR_NO_DEVICE);
    EXPECT_EQ(aud_device_id, AUD_NO_DEVICE);
    AudioCaps caps;
    ASSERT_EQ(aud_get_device_caps(1, &caps), AUD_OK);
    EXPECT_STREQ(caps.name, "SDL2 Audio");
    EXPECT_EQ(caps.formats, 0u);
}

}  // namespace
