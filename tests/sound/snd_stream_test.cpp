// Stream rings and callbacks: the stream advance, the ring copy rule, the resync, and the
// start-up order that must leave a game audible from its first frames.
#include "snd_fixture.h"

#include "sound/fm_opm.h"

namespace {

class SndStream : public SndTest {
protected:
    void SetUp() override {
        SndTest::SetUp();
        snd_use_ym2151 = 1;
        ASSERT_EQ(open_sound(), 0);
    }
};

// Records the spans the library is told about.
std::vector<std::pair<uint32_t, uint32_t>> written;
int (*real_write)(AudioData*, uint32_t, uint32_t) = nullptr;
int record_write(AudioData* d, uint32_t offset, uint32_t count) {
    written.emplace_back(offset, count);
    return real_write(d, offset, count);
}

TEST_F(SndStream, FirstCallProducesNothingAndLeads50Ms) {
    int32_t w = -5, n = -5;
    EXPECT_TRUE(snd_stream_advance(&w, &n));
    EXPECT_EQ(w, 1102);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(snd_stream.write, 1102);
    EXPECT_FALSE(snd_stream_advance(&w, &n));
    EXPECT_EQ(w, 1102);
    EXPECT_EQ(n, 0);
}

TEST_F(SndStream, AStallIsCaughtUpAt735SamplesACall) {
    int32_t w, n;
    snd_stream_cb_opm();  // starts voice 0
    ASSERT_EQ(voice_status(0), 0u);
    // 200 ms at 22050 Hz consumed at once, then nothing more.
    ASSERT_EQ(aud_set_voice_position(snd_voice(0), 4410), AUD_OK);
    const int32_t expected[] = {735, 735, 735, 735, 735, 735, 0};
    int32_t write = 1102;
    for (int32_t e : expected) {
        snd_stream_advance(&w, &n);
        EXPECT_EQ(n, e);
        EXPECT_EQ(w, write);
        write += n;
    }
    EXPECT_EQ(snd_stream.carry, 0);
}

TEST_F(SndStream, AWriteEndingAtTheRingEndWrapsAndReportsTheWholeRing) {
    snd_stream_cb_opm();
    snd_stream.write = 8192 - 441;
    ASSERT_EQ(aud_set_voice_position(snd_voice(0), 441), AUD_OK);
    written.clear();
    real_write = aud_synth.write_data;
    aud_synth.write_data = record_write;
    snd_stream_cb_opm();
    EXPECT_EQ(snd_stream.write, 0);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], std::make_pair(0u, 8192u));
    // One sample short of the end: exactly the span.
    snd_stream.write = 8192 - 442;
    ASSERT_EQ(aud_set_voice_position(snd_voice(0), 882), AUD_OK);
    written.clear();
    snd_stream_cb_opm();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], std::make_pair(8192u - 442u, 441u));
    aud_synth.write_data = real_write;
}

TEST_F(SndStream, RingCopyWrapsFourThousandSampleRings) {
    AudioData ring{};
    ASSERT_EQ(snd_create_ring(&ring, 8192, true), 0);
    int16_t src[10];
    for (int i = 0; i < 10; i++) src[i] = static_cast<int16_t>(1000 + i);
    snd_ring_write(&ring, 4096 + 4090, src, 10, 2);  // sample 8186 of the stream: 4090 in the ring
    const int16_t* r = reinterpret_cast<const int16_t*>(ring.data);
    EXPECT_EQ(r[4090], 1000);
    EXPECT_EQ(r[4095], 1005);
    EXPECT_EQ(r[0], 1006);
    EXPECT_EQ(r[3], 1009);
    snd_ring_write(&ring, 5, nullptr, 2, 2);  // a null source copies zeros
    EXPECT_EQ(r[5], 0);
    aud_destroy_data(&ring);
}

TEST_F(SndStream, ResyncLeavesAStreamThatHasNotStartedAlone) {
    snd_stream_resync();
    EXPECT_EQ(snd_stream.write, -1);
    snd_stream_cb_opm();
    ASSERT_EQ(aud_set_voice_position(snd_voice(0), 8000), AUD_OK);
    snd_stream_resync();
    EXPECT_EQ(snd_stream.last, 8000u);
    EXPECT_EQ(snd_stream.write, (8000 + 1102) % 8192);
}

TEST_F(SndStream, StartUpOrderKeepsTheGameAudible) {
    // The start-up resumes sound before the main loop, then the frames run.
    snd_set_volume(64);
    snd_stream_resync();
    snd_service();  // the pacing wait before the first frame: nothing to service yet
    EXPECT_EQ(aud_wo.blocks_written, 0u);
    fm_opm_write(0, 0x20, 0xC7);
    fm_opm_write(0, 0x28, 0x4A);
    fm_opm_write(0, 0x40, 0x01);
    fm_opm_write(0, 0x60, 0x00);
    fm_opm_write(0, 0x80, 0x1F);
    fm_opm_write(0, 0xE0, 0x0F);
    fm_opm_write(0, 0x08, 0x08);
    snd_frame_update();
    EXPECT_EQ(voice_status(0), 0u) << "voice 0 plays from the first frame";
    EXPECT_EQ(aud_wo.blocks_written, 3u);
    for (int i = 0; i < 20; i++) play_ms(20);
    int peak = 0;
    for (int i = 0; i < 8192; i++) peak = std::max(peak, std::abs(static_cast<int>(static_cast<int8_t>(snd_stream_rings[0].data[i]))));
    EXPECT_GT(peak, 40);
}

}  // namespace
