// Software mixer: arithmetic against hand-computed samples, loops, buses, clipping, timer.
#include <cstring>
#include <memory>

#include "audio_fixture.h"

namespace {

// A test calls Open first, then Data for the samples and Voice to start them, then Mix16 to pull
// output by hand. Output values are thus exact and depend on no clock.
class MixerTest : public AudioTest {
protected:
    // Device 1 is the output driver, which has no synth half and so uses the mixer. In the formats
    // used here bit 0 selects 16-bit output and 0x0100 stereo. A failed ASSERT leaves just this
    // helper; the test body goes on.
    void Open(uint16_t format, uint16_t rate = 22050, uint32_t voices = 4) {
        ASSERT_EQ(aud_initialize(), AUD_OK);
        AudioInfo info{1, format, rate};
        ASSERT_EQ(aud_open_device(&info), AUD_OK);
        ASSERT_EQ(aud_open_voices(voices), AUD_OK);
    }
    // Length and loop points are in bytes, for 16-bit data too. The fixture owns the result, and
    // the returned pointer stays valid as datas_ grows because the vector moves the owning
    // pointers, not the AudioData objects.
    AudioData* Data(std::vector<uint8_t> bytes, uint16_t format, uint32_t loop_start = 0, uint32_t loop_end = 0,
                    uint16_t rate = 22050, int write_result = AUD_OK) {
        auto d = std::make_unique<AudioData>();
        d->length = static_cast<uint32_t>(bytes.size());
        d->loop_start = loop_start;
        d->loop_end = loop_end;
        d->rate = rate;
        d->format = format;
        EXPECT_EQ(aud_create_data(d.get()), AUD_OK);
        memcpy(d->data, bytes.data(), bytes.size());
        // Writing the full length reaches the end of the data, and that is what sets up the guard
        // behind it. A test whose loop points are bad passes the error it expects as write_result.
        EXPECT_EQ(aud_write_data(d.get(), 0, d->length), write_result);
        datas_.push_back(std::move(d));
        return datas_.back().get();
    }
    // Keeps the host's byte order. Each sample takes two bytes, so sample 1 starts at byte 2 when
    // a loop point is given.
    static std::vector<uint8_t> Words(std::initializer_list<int16_t> w) {
        std::vector<uint8_t> b(w.size() * 2);
        memcpy(b.data(), std::data(w), b.size());
        return b;
    }
    // Returns the handle, which counts from 1, so the voice's entry in aud_mix_voices is h - 1.
    // Playing sets the frequency from the data's rate; a test that wants another one must set it
    // after this call.
    uint32_t Voice(AudioData* d, uint32_t volume, uint32_t pan) {
        uint32_t h = 0;
        EXPECT_EQ(aud_alloc_voice(&h), AUD_OK);
        EXPECT_EQ(aud_set_voice_volume(h, volume), AUD_OK);
        EXPECT_EQ(aud_set_voice_panning(h, pan), AUD_OK);
        EXPECT_EQ(aud_play_voice(h, d), AUD_OK);
        return h;
    }
    // The argument counts output values, not frames: 8 values are four stereo frames.
    // aud_mix_block itself takes bytes, hence the doubling.
    std::vector<int16_t> Mix16(uint32_t values) {
        std::vector<int16_t> out(values);
        aud_mix_block(out.data(), values * 2);
        return out;
    }
    // The data goes before the base class closes the device, as after the close the destroy calls
    // would reach the null driver instead of the one that created the buffers.
    void TearDown() override {
        for (auto& d : datas_) aud_destroy_data(d.get());
        AudioTest::TearDown();
    }
    std::vector<std::unique_ptr<AudioData>> datas_;
};

// Steps and positions are fixed point with 12 fraction bits, so 4096 is one source sample per
// output frame. Both ends of the frequency range, 512 and 524288, are accepted.
TEST_F(MixerTest, StepAndFrequencyLimits) {
    Open(0x0101);
    AudioData* d = Data({0, 0, 0, 0}, 0);
    uint32_t h = Voice(d, 64, 128);
    EXPECT_EQ(aud_mix_voices[h - 1].step, 4096);  // 22050 Hz data at 22050 Hz output
    EXPECT_EQ(aud_set_voice_frequency(h, 511), AUD_ERR_BAD_PARAM);
    EXPECT_EQ(aud_set_voice_frequency(h, 524289), AUD_ERR_BAD_PARAM);
    EXPECT_EQ(aud_set_voice_frequency(h, 512), AUD_OK);
    EXPECT_EQ(aud_set_voice_frequency(h, 524288), AUD_OK);
    EXPECT_EQ(aud_set_voice_frequency(h, 44100), AUD_OK);
    uint32_t v = 0;
    EXPECT_EQ(aud_get_voice_frequency(h, &v), AUD_OK);
    EXPECT_EQ(v, 44100u);
    EXPECT_EQ(aud_set_voice_volume(h, 65), AUD_ERR_BAD_PARAM);
    // 51 is halved to 25 and doubled again when read, which gives 50; an odd volume loses its last
    // bit.
    EXPECT_EQ(aud_set_voice_volume(h, 51), AUD_OK);
    EXPECT_EQ(aud_get_voice_volume(h, &v), AUD_OK);
    EXPECT_EQ(v, 50u);  // kept halved
    EXPECT_EQ(aud_set_voice_panning(h, 256), AUD_ERR_BAD_PARAM);
    EXPECT_EQ(aud_get_voice_volume(h, nullptr), AUD_ERR_BAD_PARAM);
    EXPECT_EQ(aud_get_voice_volume(5, &v), AUD_ERR_BAD_HANDLE);  // voice 4 of 4 open
    EXPECT_EQ(aud_set_voice_position(h, 4), AUD_ERR_BAD_PARAM);  // at the loop end (the length)
    EXPECT_EQ(aud_set_voice_position(h, 0x80000), AUD_ERR_BAD_PARAM);
    EXPECT_EQ(aud_set_voice_position(h, 3), AUD_OK);
    EXPECT_EQ(aud_get_voice_position(h, &v), AUD_OK);
    EXPECT_EQ(v, 3u);
    EXPECT_EQ(aud_set_mixer_value(1, 257), AUD_ERR_BAD_PARAM);
    EXPECT_EQ(aud_set_mixer_value(2, 100), AUD_ERR_BAD_PARAM);
}

// Stereo 16-bit output. 8-bit voice at volume 50 (kept as 25), panning 200: right row
// 200 x 25 / 255 = 19, left row 6; master 96: entry (row x 96 x s) >> 4.
// 16-bit voice, same volume and panning: (row x 96 x x) / 4096 truncated toward zero.
TEST_F(MixerTest, StereoArithmetic) {
    Open(0x0101);
    AudioData* d8 = Data({7, 0xFD}, 0);  // 7, -3
    Voice(d8, 50, 200);
    // The left row is 25 - 19 = 6, so the sample 7 gives 6 x 96 x 7 >> 4 = 252 on the left and 19
    // x 96 x 7 >> 4 = 798 on the right. The frames after the two samples are silent.
    std::vector<int16_t> out = Mix16(8);
    EXPECT_EQ(out, (std::vector<int16_t>{252, 798, -108, -342, 0, 0, 0, 0}));

    AudioData* d16 = Data(Words({-1000, 1000}), AUD_DATA_16BIT);
    aud_stop_voice(1);
    Voice(d16, 50, 200);
    out = Mix16(6);
    // -576000 / 4096 = -140.6 -> -140; -1824000 / 4096 = -445.3 -> -445
    EXPECT_EQ(out, (std::vector<int16_t>{-140, -445, 140, 445, 0, 0}));
}

TEST_F(MixerTest, VolumeTableUsesArithmeticShift) {
    Open(0x0101);
    ASSERT_EQ(aud_set_mixer_value(1, 100), AUD_OK);
    AudioData* d = Data({0xFD}, 0);  // -3
    Voice(d, 2, 0);                  // row 1 left, row 0 right
    std::vector<int16_t> out = Mix16(2);
    EXPECT_EQ(out[0], -19);  // (1 x 100 x -3) >> 4 = -300 >> 4 = -19 (not -18)
    EXPECT_EQ(out[1], 0);
    // This is 50800, more than a signed 16-bit value can hold, so the table's entries have to be
    // wider than the output samples.
    EXPECT_EQ(aud_mix_volume_table[64][0x7F], (64 * 100 * 127) >> 4);
}

// Mono output uses half the master volume.
TEST_F(MixerTest, MonoArithmetic) {
    // Panning has no effect in mono: 0 and 255 both give the full row of 25. The 16-bit product is
    // -292.97, cut toward zero to -292, and the two voices add up.
    Open(0x0001);
    Voice(Data({0xFD}, 0), 50, 0);                              // (25 x 48 x -3) >> 4 = -225
    Voice(Data(Words({-1000}), AUD_DATA_16BIT), 50, 255);       // 25 x 48 x -1000 / 4096 = -292
    std::vector<int16_t> out = Mix16(2);
    EXPECT_EQ(out[0], -225 - 292);
    EXPECT_EQ(out[1], 0);
}

TEST_F(MixerTest, FourBusPanningPicksBus) {
    // Each bus covers 85 panning steps: 84 / 85 = 0, 85 / 85 = 1, 254 / 85 = 2, and 255 alone
    // reaches bus 3. A voice goes whole into one bus, with no share to its neighbours.
    Open(0x0301);
    struct Case { uint32_t pan; int bus; } cases[] = {{0, 0}, {84, 0}, {85, 1}, {169, 1}, {170, 2}, {254, 2}, {255, 3}};
    for (auto c : cases) {
        // The aud_mix_ functions count voices from 0, unlike the handles of the library calls.
        // Reopening gives every case two fresh voices.
        aud_mix_close_voices();
        aud_mix_open_voices(2);
        AudioData* d8 = Data({5}, 0);                         // 32 x 96 x 5 / 16 = 960
        AudioData* d16 = Data(Words({1000}), AUD_DATA_16BIT); // 32 x 96 x 1000 / 4096 = 750
        for (uint32_t v = 0; v < 2; v++) {
            aud_mix_set_volume(v, 64);
            aud_mix_set_panning(v, c.pan);
            aud_mix_prime_voice(v, v ? d16 : d8);
            aud_mix_set_frequency(v, 22050);
            aud_mix_start_voice(v);
        }
        std::vector<int16_t> out = Mix16(4);
        for (int b = 0; b < 4; b++) EXPECT_EQ(out[b], b == c.bus ? 960 + 750 : 0) << "pan " << c.pan;
    }
}

// Mono 16-bit voice at master 256 and volume 64 adds exactly its sample (32 x 128 x x / 4096).
TEST_F(MixerTest, EightBitOutputClips) {
    // The voices are summed first, then shifted right by 8, moved up by 128 and clipped: 32767 +
    // 7233 = 40000 gives 156 + 128 = 284, so 255. The -1 case pins the rounding: -1 >> 8 is -1 and
    // gives 127, where a division would give 128.
    Open(0x0000);
    ASSERT_EQ(aud_set_mixer_value(1, 256), AUD_OK);
    struct Case { int16_t a, b; uint8_t expect; } cases[] = {
        {-32768, -7232, 0}, {32767, 7233, 255}, {-32768, 0, 0}, {-1, 0, 127}, {256, 0, 129}, {0, 0, 128},
    };
    for (auto c : cases) {
        aud_mix_close_voices();
        aud_mix_open_voices(2);
        AudioData* da = Data(Words({c.a}), AUD_DATA_16BIT);
        AudioData* db = Data(Words({c.b}), AUD_DATA_16BIT);
        for (uint32_t v = 0; v < 2; v++) {
            aud_mix_set_volume(v, 64);
            aud_mix_prime_voice(v, v ? db : da);
            aud_mix_set_frequency(v, 22050);
            aud_mix_start_voice(v);
        }
        uint8_t out[2] = {};
        aud_mix_block(out, 2);
        EXPECT_EQ(out[0], c.expect) << c.a << " + " << c.b;
        // The sample after the data is silence, which is 128 in unsigned 8-bit output.
        EXPECT_EQ(out[1], 128);
    }
}

// With four samples the guard sits at position 4. It is zero and is played like a sample, so the
// voice stops at 5, not at 4; the fifth output value is that guard.
TEST_F(MixerTest, OneShotPlaysGuardSampleThenStops) {
    Open(0x0001);
    ASSERT_EQ(aud_set_mixer_value(1, 256), AUD_OK);  // mono row 32: 256 x s
    uint32_t h = Voice(Data({10, 20, 30, 40}, 0), 64, 0);
    std::vector<int16_t> out = Mix16(8);
    EXPECT_EQ(out, (std::vector<int16_t>{2560, 5120, 7680, 10240, 0, 0, 0, 0}));
    uint32_t st = 0, pos = 0;
    aud_get_voice_status(h, &st);
    aud_get_voice_position(h, &pos);
    EXPECT_EQ(st, 1u);
    EXPECT_EQ(pos, 5u);  // past the guard sample at the length
}

// The loop end is exclusive: loop 1 to 4 repeats the samples at 1, 2 and 3, a period of three. The
// sample at 0 is heard once, before the loop is entered.
TEST_F(MixerTest, ForwardLoopWrapsThroughGuardCopy) {
    Open(0x0001);
    ASSERT_EQ(aud_set_mixer_value(1, 256), AUD_OK);
    AudioData* d = Data({1, 2, 3, 4}, AUD_DATA_LOOP, 1, 4);
    EXPECT_EQ(d->data[4], 2);  // the loop start repeated after the loop end
    Voice(d, 64, 0);
    std::vector<int16_t> out = Mix16(11);
    std::vector<int16_t> want;
    for (int s : {1, 2, 3, 4, 2, 3, 4, 2, 3, 4, 2}) want.push_back(static_cast<int16_t>(256 * s));
    EXPECT_EQ(out, want);
}

// Unlike a forward loop, this one also plays the sample at the loop end (5, at index 4). Each
// turning sample is heard once per turn, so the period is 2, 3, 4, 5, 4, 3.
TEST_F(MixerTest, BidirectionalLoopReflectsAtBothEnds) {
    Open(0x0001);
    ASSERT_EQ(aud_set_mixer_value(1, 256), AUD_OK);
    uint32_t h = Voice(Data({1, 2, 3, 4, 5}, AUD_DATA_BIDI, 1, 4), 64, 0);
    std::vector<int16_t> out = Mix16(14);
    std::vector<int16_t> want;
    for (int s : {1, 2, 3, 4, 5, 4, 3, 2, 3, 4, 5, 4, 3, 2}) want.push_back(static_cast<int16_t>(256 * s));
    EXPECT_EQ(out, want);
    EXPECT_GT(aud_mix_voices[h - 1].step, 0);  // the step stays positive, the direction is a flag
}

// The odd frequency gives a step with a fraction, and 2000 frames cross the 230-sample loop many
// times. Position, fraction and direction must therefore all carry over from one block to the
// next.
TEST_F(MixerTest, BlocksSplitAnywhereGiveTheSameStream) {
    Open(0x0101);
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<uint8_t>(i * 37);
    AudioData* d = Data(bytes, AUD_DATA_BIDI, 20, 250);
    uint32_t h = Voice(d, 60, 90);
    aud_set_voice_frequency(h, 30011);
    std::vector<int16_t> whole = Mix16(4000);
    aud_play_voice(h, d);
    // Needed again because playing put the frequency back to the data's 22050 Hz. The block sizes
    // that follow add up to the same 4000 values.
    aud_set_voice_frequency(h, 30011);
    std::vector<int16_t> parts;
    for (uint32_t n : {2u, 510u, 512u, 1000u, 1976u}) {
        std::vector<int16_t> p = Mix16(n);
        parts.insert(parts.end(), p.begin(), p.end());
    }
    EXPECT_EQ(parts, whole);
}

// Degenerate loops must neither hang nor read outside the data.
TEST_F(MixerTest, DegenerateLoops) {
    // The zero-length loop ends its voice, while the other two keep running.
    Open(0x0101);
    uint32_t a = Voice(Data({1, 2, 3, 4}, AUD_DATA_LOOP, 2, 2), 64, 0);          // zero-length loop
    uint32_t b = Voice(Data({1, 2, 3, 4}, AUD_DATA_BIDI, 1, 2), 64, 0);          // step far above the loop
    aud_set_voice_frequency(b, 524288);
    // loop end past the data: the guard copy is refused, the voice loops inside the data
    uint32_t c = Voice(Data({1, 2, 3, 4}, AUD_DATA_LOOP, 3, 400, 22050, AUD_ERR_BAD_PARAM), 64, 0);
    Mix16(2048);
    uint32_t st = 0;
    aud_get_voice_status(a, &st);
    EXPECT_EQ(st, 1u);
    aud_get_voice_status(b, &st);
    EXPECT_EQ(st, 0u);
    // 97392 is the step at 524288 Hz, 524288 x 4096 / 22050, rounded up: nearly 24 samples against
    // a loop of one. The position may overshoot the loop, but by no more than one step.
    EXPECT_GE(aud_mix_voices[b - 1].position + 97392, 1 << 12);
    EXPECT_LE(aud_mix_voices[b - 1].position - 97392, 2 << 12);
    aud_get_voice_status(c, &st);
    EXPECT_EQ(st, 0u);
}

// The data loops, so the voice would not end by itself; status 1 can come from nothing but the
// destroy.
TEST_F(MixerTest, DestroyedDataStopsItsVoice) {
    Open(0x0101);
    AudioData* d = Data({1, 2, 3, 4}, AUD_DATA_LOOP, 0, 4);
    uint32_t h = Voice(d, 64, 0);
    aud_destroy_data(d);
    uint32_t st = 0;
    aud_get_voice_status(h, &st);
    EXPECT_EQ(st, 1u);
    Mix16(64);  // must not touch the freed buffer
}

// Bytes 2 and 8 become samples 1 and 4 in the voice. The guard holds two samples, copied from the
// loop start on: 200 and 300.
TEST_F(MixerTest, SixteenBitLoopPointsAreHalvedAndGuarded) {
    Open(0x0001);
    AudioData* d = Data(Words({100, 200, 300, 400}), AUD_DATA_16BIT | AUD_DATA_LOOP, 2, 8);
    int16_t guard[2];
    memcpy(guard, d->data + 8, 4);
    EXPECT_EQ(guard[0], 200);
    EXPECT_EQ(guard[1], 300);
    uint32_t h = Voice(d, 64, 0);
    EXPECT_EQ(aud_mix_voices[h - 1].loop_start, 1 << 12);
    EXPECT_EQ(aud_mix_voices[h - 1].loop_end, 4 << 12);
}

// Timer rate 50 at 22050 Hz stereo: a period of 44100 x 5 / 100 = 2205 values (50 ms), so one
// second of output runs the timer 20 times.
TEST_F(MixerTest, TimerCallbackRunsAtItsRate) {
    Open(0x0101);
    static int calls;
    calls = 0;
    aud_set_timer_callback([] { calls++; });
    ASSERT_EQ(aud_set_timer_rate(31), AUD_ERR_BAD_PARAM);
    ASSERT_EQ(aud_set_timer_rate(50), AUD_OK);
    EXPECT_EQ(aud_mix.timer_period, 44100u * 5 / 100);
    // 25 x 1764 = 44100 values make one second. A block is shorter than the 2205-value period, so
    // the mixer has to carry the count across blocks.
    for (int i = 0; i < 25; i++) Mix16(1764);
    EXPECT_EQ(calls, 20);
}

// Format 0x4000: 16-bit voices go whole into one side at master volume, M x x >> 8.
TEST_F(MixerTest, HardPannedSixteenBit) {
    // The volumes 10 and 64 do not enter the result; panning picks the side, with 127 the last on
    // the left and 128 the first on the right. The shift rounds down, so -375.4 becomes -376.
    Open(0x4101);
    Voice(Data(Words({1000}), AUD_DATA_16BIT), 10, 127);   // left: 96 x 1000 >> 8 = 375
    Voice(Data(Words({-1001}), AUD_DATA_16BIT), 64, 128);  // right: -96096 >> 8 = -376
    std::vector<int16_t> out = Mix16(2);
    EXPECT_EQ(out[0], 375);
    EXPECT_EQ(out[1], -376);
}

TEST_F(MixerTest, InterpolatingRoutineBlendsNeighbours) {
    Open(0x8101);
    ASSERT_EQ(aud_set_mixer_value(1, 256), AUD_OK);
    // Panning 0 puts the whole gain on the left, so the checks look at values 0 and 2, the left
    // side of the first two frames. The second frame lies halfway: 4096 x 16 / 32 = 2048, doubled
    // by the gain.
    uint32_t h = Voice(Data(Words({0, 4096, 4096}), AUD_DATA_16BIT), 64, 0);
    aud_set_voice_frequency(h, 11025);  // half steps: fraction 16/32
    std::vector<int16_t> out = Mix16(4);
    // left gain 32 x 256 / 4096 = 2: samples 0, 2048 (between 0 and 4096)
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 2 * 2048);
}

}  // namespace
