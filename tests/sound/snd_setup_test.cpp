// Sound set-up: routing by FM chip and sub-board, the output format, the balance table, the
// volume switch, and what a refused device, card or ring leaves behind.
#include "snd_fixture.h"

#include "sound/fm_opm.h"
#include "sound/rf5c68.h"
#include "sound/segapcm.h"
#include "sound/upd7759_speech.h"
#include "sound/ym2151b_core.h"
#include "sound/psg_ay8910.h"

namespace {

using SndSetup = SndTest;

// The chip flags, board kinds and speech flags are the inputs of a row; the two callbacks and
// snd_segapcm_param are what snd_init must leave behind. A null callback in a row means the
// pointer must stay null.
struct RouteCase {
    const char* name;
    uint8_t ym2151, ym2203, ym3438, old2151;
    int32_t subboard, s18;
    uint8_t upd7759, streamed;
    void (*stream)();
    void (*sample)();
    int32_t segapcm_param;
};

TEST_F(SndSetup, RoutingFollowsTheFmChipAndTheSubBoard) {
    // The row with all three FM flags set expects the YM2151 callback, which fixes the priority
    // between the chips. The parameter is 68 even in rows without SegaPCM; sub-board 2 is the case
    // that changes it, to 33.
    const RouteCase cases[] = {
        {"YM2151", 1, 0, 0, 0, 0, 0, 0, 0, snd_stream_cb_opm, nullptr, 68},
        {"YM2203", 0, 1, 0, 0, 0, 0, 0, 0, snd_stream_cb_opn, nullptr, 68},
        {"YM3438", 0, 0, 1, 0, 0, 0, 0, 0, snd_stream_cb_opn2, nullptr, 68},
        {"no FM chip", 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 68},
        {"first match wins", 1, 1, 1, 0, 0, 0, 0, 0, snd_stream_cb_opm, nullptr, 68},
        {"SegaPCM board 3", 1, 0, 0, 0, 3, 0, 0, 0, snd_stream_cb_opm, snd_sample_cb_segapcm, 68},
        {"SegaPCM board 2", 1, 0, 0, 0, 2, 0, 0, 0, snd_stream_cb_opm, snd_sample_cb_segapcm, 33},
        {"RF5C68 voices", 0, 0, 1, 0, 1, 0, 0, 0, snd_stream_cb_opn2, snd_sample_cb_rf5c68, 68},
        {"System 18 renders its own PCM", 0, 0, 1, 0, 1, 1, 0, 0, snd_stream_cb_opn2, nullptr, 68},
        {"uPD7759 speech voices", 1, 0, 0, 0, 0, 0, 1, 0, snd_stream_cb_opm, snd_sample_cb_upd7759, 68},
        {"streamed uPD7759 has no sample callback", 1, 0, 0, 0, 0, 0, 1, 1, snd_stream_cb_opm, nullptr, 68},
    };
    for (const RouteCase& c : cases) {
        // The routing inputs are globals, so each row starts from a reset; otherwise a flag set by
        // an earlier row would steer the next one.
        snd_test_reset();
        snd_use_ym2151 = c.ym2151, snd_use_ym2203 = c.ym2203, snd_use_ym3438 = c.ym3438;
        Settings.old2151 = c.old2151;
        snd_subboard = c.subboard;
        s18_board_kind = c.s18;
        snd_speech_upd7759 = c.upd7759, snd_upd7759_streamed = c.streamed;
        ASSERT_EQ(open_sound(), 0) << c.name;
        EXPECT_EQ(snd_stream_callback, c.stream) << c.name;
        EXPECT_EQ(snd_sample_callback, c.sample) << c.name;
        EXPECT_EQ(snd_segapcm_param, c.segapcm_param) << c.name;
        EXPECT_EQ(snd_audio_active, 1) << c.name;
    }
}

// The two function pointers show where writes and updates go, and the two counts show that one
// chip was created in the second core and none in the first.
TEST_F(SndSetup, TheSecondYm2151CoreTakesTheWritesAndUpdates) {
    snd_use_ym2151 = 1;
    Settings.old2151 = 1;
    ASSERT_EQ(open_sound(), 0);
    EXPECT_EQ(snd_fm_write, opm2_write);
    EXPECT_EQ(snd_fm_update, opm2_update);
    EXPECT_EQ(opm2_count, 1);
    EXPECT_EQ(fm_opm_count, 0);
}

TEST_F(SndSetup, FourBusesGiveFormat0301AndPanningsAcrossTheField) {
    // Pannings are spread evenly from 0 to 255: four buses are 255 / 3 = 85 apart, while two buses
    // take just the two ends.
    struct {
        int32_t board_type;
        uint16_t format;
        std::vector<uint32_t> pannings;
    } cases[] = {{12, 0x0301, {0, 85, 170, 255}}, {15, 0x0101, {0, 255}}};
    for (const auto& c : cases) {
        snd_test_reset();
        boardd_board_type = c.board_type;
        snd_use_ym2151 = 1;
        ASSERT_EQ(open_sound(), 0);
        EXPECT_EQ(snd_audio_info.format, c.format);
        // At master volume 64 each bus is expected at half, 32. A voice status of 0 below means
        // that the voice is playing.
        snd_set_volume(64);
        snd_stream_cb_opm();  // the first call starts the bus rings
        for (size_t i = 0; i < c.pannings.size(); i++) {
            EXPECT_EQ(voice_panning(static_cast<int>(i)), c.pannings[i]) << c.board_type << " bus " << i;
            EXPECT_EQ(voice_volume(static_cast<int>(i)), 32u);
            EXPECT_EQ(voice_status(static_cast<int>(i)), 0u);
        }
    }
}

// A row lists just the voices it cares about, so a voice left out is not checked. No stream
// callback runs here: the volumes and pannings must already be in place after snd_init and
// snd_set_volume.
TEST_F(SndSetup, BalanceTable) {
    struct Case {
        const char* name;
        void (*board)();
        std::vector<std::pair<int, uint32_t>> volumes;   // voice, volume at master 64
        std::vector<std::pair<int, uint32_t>> pannings;
    };
    // Volumes are written as the balance gives them, before the mixer's rounding: the 13 of System
    // 18 is compared as 12, while 32 and 64 are even and compare unchanged.
    const Case cases[] = {
        {"System 24, default YM2151: both outputs hard left and right at half volume",
         [] { s24_board_kind = 1, snd_use_ym2151 = 1; }, {{0, 32}, {1, 32}}, {{0, 0}, {1, 255}}},
        {"System 18", [] { s18_board_kind = 1, snd_use_ym3438 = 1, snd_subboard = 1; },
         {{0, 13}, {3, 13}, {10, 64}}, {{0, 128}}},
        {"streamed uPD7759", [] { snd_use_ym2151 = 1, snd_upd7759_streamed = 1; }, {{0, 64}, {1, 32}}, {}},
        {"System C2", [] { c2_board_kind = 1, snd_use_ym3438 = 1; }, {{0, 32}, {1, 32}, {2, 64}},
         {{0, 0}, {1, 255}}},
        {"Out Run: YM2151 both outputs and PCM sides", [] { road_board_kind = 5, snd_use_ym2151 = 1; },
         {{0, 13}, {1, 13}, {10, 32}, {11, 32}}, {{0, 0}, {1, 255}, {10, 0}, {11, 255}}},
        {"Hang-On with YM2203", [] { road_board_kind = 1, snd_use_ym2203 = 1; },
         {{0, 24}, {1, 16}, {10, 32}, {11, 32}}, {{10, 0}, {11, 255}}},
    };
    for (const Case& c : cases) {
        snd_test_reset();
        c.board();
        ASSERT_EQ(open_sound(), 0) << c.name;
        snd_set_volume(64);
        // The mixer keeps half the volume: odd values read back one lower.
        for (auto [voice, v] : c.volumes) EXPECT_EQ(voice_volume(voice), v & ~1u) << c.name << " voice " << voice;
        for (auto [voice, p] : c.pannings) EXPECT_EQ(voice_panning(voice), p) << c.name << " voice " << voice;
    }
}

// Volume 0 must not lose the balance. After the return to 64, voice 0 is back at its System 24
// half, 32, and voice 5 at the full 64.
TEST_F(SndSetup, VolumeZeroSilencesAndPausesSixtyFourRestores) {
    s24_board_kind = 1;
    snd_use_ym2151 = 1;
    ASSERT_EQ(open_sound(), 0);
    snd_set_volume(0);
    for (int v = 0; v < SND_VOICES; v++) EXPECT_EQ(voice_volume(v), 0u) << v;
    EXPECT_TRUE(aud_wo.paused);
    snd_set_volume(64);
    EXPECT_FALSE(aud_wo.paused);
    EXPECT_EQ(voice_volume(0), 32u);
    EXPECT_EQ(voice_volume(5), 64u);
    EXPECT_EQ(snd_master_volume, 64);
}

// open_sound stores mode 3 before it calls snd_init, so the 0 read back shows that the refusal
// itself switches the mode off.
TEST_F(SndSetup, SoundcardZeroOpensNothing) {
    snd_use_ym2151 = 1;
    Settings.soundcard = 0;
    EXPECT_EQ(open_sound(), -1);
    EXPECT_EQ(aud_device_id, AUD_NO_DEVICE);
    EXPECT_EQ(snd_sound_mode, 0);
    EXPECT_EQ(snd_audio_active, 0);
}

TEST_F(SndSetup, SoundTypesOneAndTwoOpenTheDeviceButNeverServiceIt) {
    ScratchDir dir;
    snd_use_ym2151 = 1;
    gcs_verbose = 1;
    // The format line goes to standard output while the sound opens, so the capture has to
    // surround open_sound.
    testing::internal::CaptureStdout();
    ASSERT_EQ(open_sound(1), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Using Headless audio at 16-bit mono 22050 Hz\n"), std::string::npos) << out;
    EXPECT_EQ(snd_audio_active, 0);
    EXPECT_NE(aud_device_id, AUD_NO_DEVICE);
    // Two services with 100 ms of device time between them would give an active output blocks to
    // refill. With snd_audio_active at 0 both must return without writing one.
    snd_service();
    host_fake_advance_ns(100000000);
    snd_service();
    EXPECT_EQ(aud_wo.blocks_written, 0u);
}

TEST_F(SndSetup, ARingOrChipThatCannotBeMadeLeavesTheGameSilent) {
    // Both outputs of the chip share one mix buffer, since nothing is rendered from it in this
    // test.
    void* pairs[1][2] = {{snd_mix_buffers[0], snd_mix_buffers[0]}};
    // Creating a chip here first makes the set-up inside snd_init fail, which forces the error
    // path after the device has been opened.
    ASSERT_EQ(fm_opm_init(1, 4000000, 22050, 8, 8192, pairs), 0);  // the chip slot is taken
    snd_use_ym2151 = 1;
    EXPECT_EQ(open_sound(), -1);
    EXPECT_EQ(snd_audio_active, 0);
    EXPECT_EQ(aud_device_id, AUD_NO_DEVICE);
    EXPECT_EQ(snd_stream_callback, nullptr);
    // The stream callback is null at this point, so the hook has to check it before calling
    // through it.
    snd_block_hook();  // nothing left to call
    // A ring that was never created is never written.
    AudioData none{};
    snd_ring_write(&none, 10, snd_mix_buffers[0], 100, 1);
    EXPECT_EQ(none.data, nullptr);
    // The chip was made by the test and not by snd_init, so the test releases it; a chip left
    // behind would make the next YM2151 set-up fail in the same way.
    fm_opm_shutdown();
}

// A rate of 0 and one of 99999 are both refused and replaced by 22050, while 11025 is kept. The
// device format, the rate reported to callers and the ring must agree, or the pitch and the stream
// advance would drift apart.
TEST_F(SndSetup, RateIsValidatedAndTheOpenedRateIsUsed) {
    for (auto [setting, expected] : std::vector<std::pair<int32_t, int32_t>>{{0, 22050}, {99999, 22050}, {11025, 11025}}) {
        snd_test_reset();
        Settings.sample_rate = setting;
        snd_use_ym2151 = 1;
        ASSERT_EQ(open_sound(), 0);
        EXPECT_EQ(snd_audio_info.rate, expected) << setting;
        EXPECT_EQ(snd_output_rate(), expected);
        EXPECT_EQ(snd_stream_rings[0].rate, expected);
    }
}

TEST_F(SndSetup, PsgCallsIgnoreChipsOutsideTheRange) {
    // One chip is created, so index 0 is valid and 1 is the first index outside the range.
    int8_t* b[1] = {snd_mix_buffers[1]};
    ASSERT_EQ(psg_init(1, 2000000, 22050, 8192, b), 0);
    for (int chip : {-1, 1, PSG_MAX_CHIPS, 1000}) {
        psg_write(chip, 8, 15);
        EXPECT_EQ(psg_read(chip, 8), 0) << chip;
        psg_update(chip, 10);
        psg_set_clock(chip, 1, 1);
        psg_load_fixed_volume_table(chip);
    }
    // Register 8 of chip 0 still reads 0, so none of the writes of 15 was folded onto the valid
    // chip.
    EXPECT_EQ(psg_read(0, 8), 0);
}

}  // namespace
