// Audio library: error texts, registry and device open/close, voice handles, null driver.
#include <cstring>

#include "audio_fixture.h"

namespace {

using AudioLibTest = AudioTest;

// Code 11 is the highest one accepted here and 12 is refused. A refused 12 still fills the buffer,
// with the same generic text that code 0 gives, so the return value is what tells the two apart.
TEST_F(AudioLibTest, ErrorTexts) {
    char buf[64];
    EXPECT_EQ(aud_error_text(0, buf, sizeof buf), AUD_OK);
    EXPECT_STREQ(buf, "Unknown audio system error");
    EXPECT_EQ(aud_error_text(5, buf, sizeof buf), AUD_OK);
    EXPECT_STREQ(buf, "No audio device found");
    EXPECT_EQ(aud_error_text(11, buf, sizeof buf), AUD_OK);
    EXPECT_STREQ(buf, "Bad file format");
    EXPECT_EQ(aud_error_text(12, buf, sizeof buf), AUD_ERR_BAD_PARAM);
    EXPECT_STREQ(buf, "Unknown audio system error");
    EXPECT_EQ(aud_error_text(-1, buf, sizeof buf), AUD_ERR_BAD_PARAM);
    EXPECT_EQ(aud_error_text(1, nullptr, 10), AUD_ERR_BAD_PARAM);
    // Eight bytes leave room for seven characters and the terminator, which is exactly "File no".
    char small[8];
    EXPECT_EQ(aud_error_text(10, small, sizeof small), AUD_OK);
    EXPECT_STREQ(small, "File no");  // cut at the length, still terminated
    EXPECT_EQ(aud_get_version(), 0x106);
}

// The two built-in drivers plus six extra ones fill the eight slots. The seventh extra is refused,
// and the count must stay at 8 after the refusal.
TEST_F(AudioLibTest, RegistryFillsEightSlots) {
    ASSERT_EQ(aud_initialize(), AUD_OK);
    EXPECT_EQ(aud_driver_count(), 2);
    EXPECT_EQ(aud_drivers[0], &aud_null_driver);
    EXPECT_EQ(aud_drivers[1], &aud_wave_driver);
    ASSERT_EQ(aud_initialize(), AUD_OK);  // registering again reuses the slots
    EXPECT_EQ(aud_driver_count(), 2);
    // The registry holds addresses, so these entries are static: they must outlive the test body,
    // because TearDown still calls into the library afterwards.
    static AudioDriver extra[7];
    for (int i = 0; i < 6; i++) EXPECT_EQ(aud_register_driver(&extra[i]), AUD_OK);
    EXPECT_EQ(aud_register_driver(&extra[6]), AUD_ERR_NO_MEMORY);
    EXPECT_EQ(aud_driver_count(), 8);
}

// Slot 2 lies inside the registry but is empty, while 8 is one past its last slot; both give the
// same error. The null check uses slot 0, which is filled, so the pointer is the one thing wrong
// with that call.
TEST_F(AudioLibTest, DeviceCaps) {
    ASSERT_EQ(aud_initialize(), AUD_OK);
    AudioCaps caps;
    EXPECT_EQ(aud_get_device_caps(0, nullptr), AUD_ERR_BAD_PARAM);
    EXPECT_EQ(aud_get_device_caps(8, &caps), AUD_ERR_BAD_DEVICE);
    EXPECT_EQ(aud_get_device_caps(2, &caps), AUD_ERR_BAD_DEVICE);
    ASSERT_EQ(aud_get_device_caps(0, &caps), AUD_OK);
    EXPECT_STREQ(caps.name, "Silence");
    EXPECT_EQ(caps.formats, 0xFFFu);
    ASSERT_EQ(aud_get_device_caps(1, &caps), AUD_OK);
    EXPECT_STREQ(caps.name, "Headless audio");
    EXPECT_EQ(caps.product_id, 256);
}

// AUD_NO_DEVICE as the requested id leaves the choice to the ping, and the chosen slot is written
// back into info. The test then checks that an open device locks out a second open, a new
// initialize and a ping.
TEST_F(AudioLibTest, OpenByPingChoosesTheOutputDriverAndRefusesReopen) {
    AudioInfo info{AUD_NO_DEVICE, 0x0101, 22050};
    EXPECT_EQ(aud_update(), AUD_OK);  // nothing open: nothing to do
    ASSERT_EQ(aud_initialize(), AUD_OK);
    ASSERT_EQ(aud_open_device(&info), AUD_OK);
    EXPECT_EQ(info.device_id, 1u);
    EXPECT_EQ(aud_device_id, 1u);
    EXPECT_EQ(aud_synth.prime_voice, aud_mix_ops.prime_voice);  // no synth half: the mixer
    EXPECT_EQ(aud_wo.block_cb, aud_mix_block);
    EXPECT_EQ(aud_open_device(&info), AUD_ERR_BAD_CALL);
    EXPECT_EQ(aud_initialize(), AUD_ERR_BAD_CALL);
    uint32_t id;
    EXPECT_EQ(aud_ping_device(&id), AUD_ERR_BAD_CALL);
    EXPECT_EQ(aud_close_device(), AUD_OK);
    EXPECT_EQ(aud_device_id, AUD_NO_DEVICE);
    // Closing puts the null driver's voice functions back, so voice calls made after the close
    // still have somewhere to go.
    EXPECT_EQ(aud_synth.prime_voice, aud_null_driver.synth->prime_voice);
}

// aud_initialize is left out on purpose of the set-up here, so the output driver in slot 1 is
// missing. Id 5 is an empty slot and 9 is outside the table. Whatever the failure, aud_device_id
// must still say that nothing is open.
TEST_F(AudioLibTest, OpenFailures) {
    AudioInfo info{AUD_NO_DEVICE, 0x0101, 22050};
    EXPECT_EQ(aud_open_device(nullptr), AUD_ERR_BAD_PARAM);
    aud_register_driver(&aud_null_driver);  // only slot 0, which ping never chooses
    EXPECT_EQ(aud_open_device(&info), AUD_ERR_NO_DEVICE);
    info.device_id = 5;
    EXPECT_EQ(aud_open_device(&info), AUD_ERR_BAD_DEVICE);
    info.device_id = 9;
    EXPECT_EQ(aud_open_device(&info), AUD_ERR_BAD_DEVICE);
    EXPECT_EQ(aud_device_id, AUD_NO_DEVICE);
    // Starts at 7 so that the 0 stored by the failed ping can be told from a variable left alone.
    uint32_t id = 7;
    EXPECT_EQ(aud_ping_device(nullptr), AUD_ERR_BAD_PARAM);
    EXPECT_EQ(aud_ping_device(&id), AUD_ERR_NO_DEVICE);
    EXPECT_EQ(id, 0u);
}

// Handles count from 1, so with two voices open 1 and 2 are valid while 0 and 3 are refused. A
// freed handle is given out again: c receives the 1 that a gave back.
TEST_F(AudioLibTest, VoiceHandles) {
    ASSERT_EQ(aud_initialize(), AUD_OK);
    AudioInfo info{1, 0x0101, 22050};
    ASSERT_EQ(aud_open_device(&info), AUD_OK);
    EXPECT_EQ(aud_open_voices(33), AUD_ERR_BAD_PARAM);
    ASSERT_EQ(aud_open_voices(2), AUD_OK);
    uint32_t a = 0, b = 0, c = 0;
    EXPECT_EQ(aud_alloc_voice(nullptr), AUD_ERR_BAD_PARAM);
    EXPECT_EQ(aud_alloc_voice(&a), AUD_OK);
    EXPECT_EQ(aud_alloc_voice(&b), AUD_OK);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(aud_alloc_voice(&c), AUD_ERR_NO_MEMORY);
    EXPECT_EQ(aud_free_voice(3), AUD_ERR_BAD_HANDLE);
    EXPECT_EQ(aud_free_voice(0), AUD_ERR_BAD_HANDLE);
    EXPECT_EQ(aud_free_voice(a), AUD_OK);
    EXPECT_EQ(aud_close_voices(), AUD_ERR_BAD_CALL);  // b still allocated: voices stay open
    EXPECT_EQ(aud_alloc_voice(&c), AUD_OK);
    EXPECT_EQ(c, 1u);
    // Missing data is reported as a bad handle, not as a bad parameter as in aud_alloc_voice.
    EXPECT_EQ(aud_play_voice(c, nullptr), AUD_ERR_BAD_HANDLE);
    EXPECT_EQ(aud_start_voice(3), AUD_ERR_BAD_HANDLE);
    aud_free_voice(b);
    aud_free_voice(c);
    EXPECT_EQ(aud_close_voices(), AUD_OK);
}

// The length of 6 does not include the guard: the buffer has four more bytes behind it, which
// aud_write_data fills when a write reaches the end of the data.
TEST_F(AudioLibTest, DataCreateWriteDestroy) {
    ASSERT_EQ(aud_initialize(), AUD_OK);
    AudioInfo info{1, 0x0101, 22050};
    ASSERT_EQ(aud_open_device(&info), AUD_OK);
    AudioData d{};
    d.length = 6;
    EXPECT_EQ(aud_create_data(nullptr), AUD_ERR_BAD_PARAM);
    ASSERT_EQ(aud_create_data(&d), AUD_OK);
    EXPECT_EQ(d.handle, reinterpret_cast<uintptr_t>(d.data));
    // Fills the data and the guard with a value other than zero, so the checks below can see which
    // write changed the guard.
    memset(d.data, 0x55, 10);
    EXPECT_EQ(aud_write_data(&d, 0, 0), AUD_ERR_BAD_PARAM);
    EXPECT_EQ(aud_write_data(&d, 0, 3), AUD_OK);  // not up to the end: guard untouched
    EXPECT_EQ(d.data[6], 0x55);
    EXPECT_EQ(aud_write_data(&d, 3, 3), AUD_OK);  // reaches the end: 4 zero guard bytes
    for (int i = 6; i < 10; i++) EXPECT_EQ(d.data[i], 0);
    EXPECT_EQ(aud_destroy_data(&d), AUD_OK);
    EXPECT_EQ(d.data, nullptr);
    EXPECT_EQ(aud_write_data(&d, 0, 1), AUD_ERR_BAD_HANDLE);
    EXPECT_EQ(aud_destroy_data(nullptr), AUD_ERR_BAD_HANDLE);
}

// With no device open every call reaches the null driver.
TEST_F(AudioLibTest, NullDriverValidation) {
    // No device is opened after this, so the limits tested are the null driver's own. It accepts
    // handle 1 although no voices have been opened yet.
    aud_initialize();
    AudioData d{};
    d.length = 100;
    ASSERT_EQ(aud_create_data(&d), AUD_OK);
    EXPECT_EQ(aud_write_data(&d, 0, 10), AUD_ERR_BAD_HANDLE);  // the null driver gives no handle
    // A made-up handle gets the writes below past the handle check and on to the range check: 90 +
    // 10 = 100 fits the length, 91 + 10 = 101 does not.
    d.handle = 1;
    // The calls run in the order listed while the array is being initialised, and the results are
    // compared afterwards. The label "voice 32" counts from 0, which is why its handle is 33.
    struct Case { const char* what; int got, want; } cases[] = {
        {"write ending at the length", aud_write_data(&d, 90, 10), AUD_OK},
        {"write past the length", aud_write_data(&d, 91, 10), AUD_ERR_BAD_PARAM},
        {"volume 64", aud_set_voice_volume(1, 64), AUD_OK},
        {"volume 65", aud_set_voice_volume(1, 65), AUD_ERR_BAD_PARAM},
        {"panning 255", aud_set_voice_panning(1, 255), AUD_OK},
        {"panning 256", aud_set_voice_panning(1, 256), AUD_ERR_BAD_PARAM},
        {"frequency 511", aud_set_voice_frequency(1, 511), AUD_ERR_BAD_PARAM},
        {"frequency 524288", aud_set_voice_frequency(1, 524288), AUD_OK},
        {"position 1048576", aud_set_voice_position(1, 1048576), AUD_OK},
        {"position 1048577", aud_set_voice_position(1, 1048577), AUD_ERR_BAD_PARAM},
        {"voice 32", aud_start_voice(33), AUD_ERR_BAD_HANDLE},
        {"prime without data", aud_prime_voice(1, nullptr), AUD_ERR_BAD_HANDLE},
        {"31 voices", aud_open_voices(31), AUD_OK},
        {"32 voices", aud_open_voices(32), AUD_ERR_BAD_PARAM},
        {"timer rate 31", aud_set_timer_rate(31), AUD_ERR_BAD_PARAM},
        {"timer rate 255", aud_set_timer_rate(255), AUD_OK},
        {"mixer value id 0", aud_set_mixer_value(0, 1), AUD_ERR_BAD_PARAM},
        {"mixer value id 5", aud_set_mixer_value(5, 1), AUD_OK},
    };
    for (auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    uint32_t v = 9;
    EXPECT_EQ(aud_get_voice_status(1, &v), AUD_OK);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(aud_get_voice_volume(1, nullptr), AUD_ERR_BAD_PARAM);
    // Takes back the invented handle before the destroy, as no driver ever issued it.
    d.handle = 0;
    aud_destroy_data(&d);
}

// The null device runs the timer callback from its update, by its millisecond clock.
TEST_F(AudioLibTest, NullDeviceTimer) {
    // These are static because a lambda without captures can reach no local variables. Statics
    // keep their values when the test is repeated in one process, hence the assignments below.
    static uint64_t now_ms;
    static int calls;
    now_ms = 5000;
    calls = 0;
    aud_null_time_ms = [] { return now_ms; };
    aud_initialize();
    AudioInfo info{0, 0, 22050};
    ASSERT_EQ(aud_open_device(&info), AUD_OK);
    aud_set_timer_callback([] { calls++; });
    ASSERT_EQ(aud_set_timer_rate(50), AUD_OK);  // 60000 / 1200 = 50 ms
    // Each update runs the callback at most once and carries the rest over: 120 ms gives one call
    // and leaves 70, the next update gives one and leaves 20, and 20 is short of the 50 ms period,
    // so the third gives none.
    now_ms += 120;
    aud_update();
    EXPECT_EQ(calls, 1);
    aud_update();
    EXPECT_EQ(calls, 2);  // 70 ms were still owed
    aud_update();
    EXPECT_EQ(calls, 2);
}

}  // namespace
