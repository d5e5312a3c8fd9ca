// RF5C68 (register model, System 18 renderer, voice model) and SegaPCM voices.
#include "snd_fixture.h"

#include "sound/pcm_voices.h"
#include "sound/rf5c68.h"
#include "sound/segapcm.h"

namespace {

using Rf5c68 = SndTest;

void reg(uint32_t r, uint8_t v) { rf5c68_write(r, v); }

TEST_F(Rf5c68, KeyRegisterParksTheChannelsItTurnsOff) {
    for (int c = 0; c < 8; c++) {
        // Bit 6 of register 7 makes the low bits a channel number; without it they pick a wave
        // bank. Register 6 then sets that channel's start page, which the position holds above 11
        // fraction bits: page 0x10 is address 0x1000, shifted by 11, or 0x10 << 19.
        reg(7, static_cast<uint8_t>(0x40 | c));
        reg(6, static_cast<uint8_t>(0x10 + c));
    }
    // The key register is active low, so 0xFE turns channel 0 on and the rest off.
    reg(8, 0xFE);
    EXPECT_EQ(s18_pcm_chip.enabled[0], 1);
    for (int c = 1; c < 8; c++) {
        EXPECT_EQ(s18_pcm_chip.enabled[c], 0) << c;
        EXPECT_EQ(s18_pcm_chip.position[c], static_cast<uint32_t>(0x10 + c) << 19) << c;
    }
    const uint32_t running = s18_pcm_chip.position[0];
    reg(7, 0x40);
    reg(6, 0x33);  // enabled: the play address stays
    EXPECT_EQ(s18_pcm_chip.position[0], running);
    reg(7, 0x41);
    reg(6, 0x44);  // disabled: it moves
    EXPECT_EQ(s18_pcm_chip.position[1], 0x44u << 19);
}

TEST_F(Rf5c68, ReadsGiveThePlayAddressAndTheWaveBank) {
    // The eleven low bits are set to show that reads drop the fraction: registers 1 and 0 give the
    // two bytes of address 0x1234.
    s18_pcm_chip.position[0] = (0x1234u << 11) | 0x7FF;
    EXPECT_EQ(rf5c68_read(1), 0x12);
    EXPECT_EQ(rf5c68_read(0), 0x34);
    reg(7, 0x03);  // wave bank 3
    // Offsets from 0x1000 are a 4 KB window onto the selected bank, so 0x1005 lands at 3 * 4096 +
    // 5 = 12293.
    reg(0x1005, 0x9A);
    EXPECT_EQ(s18_pcm_chip.wave[3 * 4096 + 5], 0x9A);
    EXPECT_EQ(rf5c68_read(0x1005), 0x9A);
    reg(9, 0x55);  // registers 9-15 change nothing
    EXPECT_EQ(s18_pcm_chip.env[0], 0);
}

TEST_F(Rf5c68, System18RendererOutputs) {
    struct Case {
        const char* name;
        uint8_t byte, loop_byte;
        int16_t value;
    } cases[] = {
        {"positive sample", 0x90, 0, 1856},
        {"negative sample", 0x10, 0, -1920},
        {"loop marker: the loop start's byte", 0xFF, 0x90, 1856},
        {"loop start holding a marker: silent, still enabled", 0xFF, 0xFF, 0},
    };
    for (const Case& c : cases) {
        s18_pcm_reset();
        s18_pcm_chip.wave[0] = c.byte;
        s18_pcm_chip.wave[0x100] = c.loop_byte;
        reg(7, 0xC0);  // sounding, channel 0
        reg(0, 255);
        reg(1, 0xFF);
        reg(5, 0x01);  // loop start 0x100
        reg(8, 0xFE);
        int16_t out[4];
        s18_pcm_render(out, 4, 22050);
        // Bit 7 set means positive here, so 0x90 and 0x10 are +16 and -16. The results lie on a
        // grid of 64, at 29 * 64 and -30 * 64: the low bits are cut downwards, which takes the
        // negative one further from zero.
        EXPECT_EQ(out[0], c.value) << c.name;
        EXPECT_EQ(s18_pcm_chip.enabled[0], 1) << c.name;
    }
    reg(7, 0x40);  // not sounding: the chip gives nothing
    int16_t out[2];
    s18_pcm_render(out, 2, 22050);
    EXPECT_EQ(out[1], 0);
}

TEST(PcmConvert, InterpolationGivesElevenForFourRoundingTiesToEven) {
    const int8_t in[] = {10, 20, 30, 40, 1, 3};
    int8_t out[20];
    EXPECT_EQ(pcm_interpolate_275(in, 6, out), 16u);
    // Four inputs spend 2, 3, 3 and 3 outputs, each run leading from the previous input to its
    // own, with 0 before the first. So 10 gives 5 and 10, and 20 gives 13, 17 and 20. The fifth
    // input starts a new group: (40 + 1) / 2 is 20.5 and goes to the even 20. Six inputs give 11 +
    // 5 = 16.
    const int8_t expected[] = {5, 10, 13, 17, 20, 23, 27, 30, 33, 37, 40, /* tie 20.5 */ 20, 1, 2, 2, 3};
    for (int i = 0; i < 16; i++) EXPECT_EQ(out[i], expected[i]) << i;
}

class Rf5c68Voices : public SndTest {
protected:
    std::vector<uint8_t> rom;
    void SetUp() override {
        SndTest::SetUp();
        rom.assign(0x8000, 0x85);  // -5 after conversion
        rom[0] = 0xFF;
        rom[1] = 0x05;
        // The ROM has to be in place before open_sound, which converts it and leaves snd_rom_data
        // pointing at the converted copy.
        snd_rom_data = rom.data();
        snd_rom_size = static_cast<uint32_t>(rom.size());
        snd_use_ym3438 = 1;
        snd_subboard = 1;
        ASSERT_EQ(open_sound(), 0);
        snd_set_volume(64);
    }
    void TearDown() override {
        snd_rom_data = nullptr;
        SndTest::TearDown();
    }
    void page_write(int channel, uint8_t source_page) {
        // Voice register 7 takes twice the channel number with bit 7 set, and register 255 takes
        // the page. Pages count from 0xA0 in units of 256 bytes, so 0xA3 gives offset 768.
        rf5c68_voice_write(7, static_cast<uint8_t>(0x80 | (channel * 2)));
        rf5c68_voice_write(255, source_page);
    }
};

TEST_F(Rf5c68Voices, RomConvertedInPlaceAndInterpolated) {
    EXPECT_EQ(pcm_raw_data[0], 0);
    EXPECT_EQ(pcm_raw_data[1], 5);
    EXPECT_EQ(pcm_raw_data[2], -5);
    EXPECT_EQ(snd_rom_data, reinterpret_cast<uint8_t*>(pcm_converted));
    // The first two inputs, 0 and 5, end at outputs 1 and 4, because the first takes two output
    // samples and the second three.
    EXPECT_EQ(pcm_converted[1], 0);
    EXPECT_EQ(pcm_converted[4], 5);
}

TEST_F(Rf5c68Voices, KeyByteTogglesChangedChannelsInOrder) {
    for (int c = 0; c < 8; c++) page_write(c, static_cast<uint8_t>(0xA0 + c));
    rf5c68_voice_write(8, 0xFF);  // equal to the last key byte: nothing
    for (int c = 0; c < 8; c++) EXPECT_EQ(pcm_voices[c].active, 0);
    rf5c68_voice_write(8, 0x00);
    for (int c = 0; c < 8; c++) {
        EXPECT_EQ(pcm_voices[c].active, 1) << c;
        EXPECT_EQ(pcm_voices[c].rom_offset, c * 256) << c;
        EXPECT_EQ(voice_status(10 + c), 0u) << c;
    }
    rf5c68_voice_write(8, 0x01);  // channel 0 stops and forgets its data
    EXPECT_EQ(pcm_voices[0].active, 0);
    EXPECT_EQ(pcm_voices[0].rom_offset, -1);
    EXPECT_EQ(voice_status(10), 1u);
}

TEST_F(Rf5c68Voices, FastStartsPlayTheRawData) {
    struct {
        uint16_t fd;
        int32_t period;
        uint32_t rate;
    } cases[] = {{635, 704, 22050}, {1600, 256, 1600 * 8000 / 635}};
    for (auto c : cases) {
        // The channels go off first so that 0xFE below changes bit 0; an unchanged bit would start
        // nothing.
        rf5c68_voice_write(8, 0xFF);
        page_write(0, 0xA0);
        rf5c68_voice_write(7, 0xC0);  // channel 0
        rf5c68_voice_write(2, static_cast<uint8_t>(c.fd));
        rf5c68_voice_write(3, static_cast<uint8_t>(c.fd >> 8));
        rf5c68_voice_write(8, 0xFE);
        // The rate is fd * 8000 / 635. fd 635 is 8 kHz and plays converted data at 22050 Hz, where
        // 256 bytes become 256 * 11 / 4 = 704; fd 1600 is 20157 Hz and plays the raw bytes in
        // periods of 256. Four periods are already written at the start.
        EXPECT_EQ(pcm_voices[0].period, c.period) << c.fd;
        EXPECT_EQ(pcm_voices[0].ring.rate, c.rate) << c.fd;
        EXPECT_EQ(pcm_voices[0].write, 4 * c.period);
    }
}

TEST_F(Rf5c68Voices, AKeyOnWithNoKnownDataIsSilentAndSafe) {
    rf5c68_voice_write(8, 0xFE);
    EXPECT_EQ(pcm_voices[0].active, 1);
    EXPECT_EQ(pcm_voices[0].period, 0);
    for (int i = 0; i < 5; i++) play_ms(20);
    snd_sample_cb_rf5c68();  // a period of 0 never reaches the period test
    EXPECT_EQ(voice_status(10), 1u);
    page_write(0, 0x00);  // a page below the window gives no offset
    EXPECT_EQ(pcm_voices[0].rom_offset, -1);
}

TEST_F(Rf5c68Voices, StartOffsetsPastTheRomPlaySilence) {
    snd_bank = 0x40000;  // far beyond the 32 KB ROM
    page_write(0, 0xA0);
    rf5c68_voice_write(8, 0xFE);
    // The end offset is held to the data size, so there is nothing to copy and the ring stays at
    // zero.
    EXPECT_EQ(pcm_voices[0].src_end, pcm_voices[0].size);
    for (int i = 0; i < 10; i++) play_ms(20);
    int nonzero = 0;
    for (uint32_t i = 0; i < PCM_RING_BYTES; i++) nonzero += pcm_voices[0].ring.data[i] != 0;
    EXPECT_EQ(nonzero, 0);
}

class SegaPcm : public SndTest {
protected:
    std::vector<uint8_t> rom;
    void SetUp() override {
        SndTest::SetUp();
        rom.assign(0x40000, 0x90);  // +16 after conversion
        snd_rom_data = rom.data();
        snd_rom_size = static_cast<uint32_t>(rom.size());
        snd_use_ym2151 = 1;
        snd_subboard = 3;
        ASSERT_EQ(open_sound(), 0);
        snd_set_volume(64);
    }
    void TearDown() override {
        snd_rom_data = nullptr;
        SndTest::TearDown();
    }
    static void channel(int c, uint8_t vol, uint16_t loop, uint8_t end_high, uint8_t freq) {
        const uint32_t b = 8u * static_cast<uint32_t>(c);
        segapcm_write(b + 2, vol), segapcm_write(b + 3, vol);
        segapcm_write(b + 4, static_cast<uint8_t>(loop)), segapcm_write(b + 5, static_cast<uint8_t>(loop >> 8));
        segapcm_write(b + 6, end_high), segapcm_write(b + 7, freq);
    }
    // Bit 0 of the flags stops the channel and bit 1 makes it a one-shot; with both clear it
    // loops. The other registers have to be written before a key-on, which uses them.
    static void key(int c, uint8_t flags) { segapcm_write(0x86 + 8u * static_cast<uint32_t>(c), flags); }
};

TEST_F(SegaPcm, ConversionCentresOnZeroWithADeadZone) {
    const std::pair<uint8_t, int8_t> cases[] = {{128, 0}, {132, 0}, {124, 0}, {133, 5}, {123, -5}, {0, -128}, {255, 127}};
    for (size_t i = 0; i < std::size(cases); i++) rom[i] = cases[i].first;
    // The fixture has already converted once, so the pointer is set back to the edited bytes. The
    // result is the byte minus 128, with differences of up to 4 becoming 0: 132 gives 0 and 133
    // gives 5.
    snd_rom_data = rom.data();
    segapcm_voices_init();
    for (size_t i = 0; i < std::size(cases); i++) EXPECT_EQ(pcm_raw_data[i], cases[i].second) << int(cases[i].first);
}

TEST_F(SegaPcm, StartRules) {
    struct Case {
        const char* name;
        uint8_t vol, end_high, freq, flags;
        uint16_t loop;
        uint8_t active, looping;
        int32_t period;
        int64_t raw_length;  // src_end - loop_src on the raw data (0: converted)
    } cases[] = {
        {"no volume: nothing starts", 0, 0x10, 68, 0x01 | 0x02, 0x0000, 0, 0, 0, 0},
        {"one-shot at 8 kHz: converted data", 0x40, 0x0F, 68, 0x02, 0x0000, 1, 0, 704, 0},
        {"looping: the raw data whatever the rate", 0x40, 0x0F, 68, 0x00, 0x0000, 1, 1, 256, 0x0FFF},
        {"end below the loop address wraps into the next 64 KB", 0x40, 0x10, 200, 0x02, 0xF000, 1, 0, 256,
         0x10FF + 0x10000 - 0xF000},
    };
    for (const Case& c : cases) {
        pcm_voices[0].active = 0;
        channel(0, c.vol, c.loop, c.end_high, c.freq);
        segapcm_start_voice(0, c.flags);
        EXPECT_EQ(pcm_voices[0].active, c.active) << c.name;
        if (!c.active) continue;
        EXPECT_EQ(pcm_voices[0].loop, c.looping) << c.name;
        EXPECT_EQ(pcm_voices[0].period, c.period) << c.name;
        // The end address is the high byte with 0xFF below it, so 0x0F gives 0x0FFF. In the wrap
        // case 0x10FF lies below 0xF000, so 0x10000 is added and the length is 0x20FF.
        if (c.raw_length) {
            EXPECT_EQ(pcm_voices[0].src_end - pcm_voices[0].loop_src, c.raw_length) << c.name;
        }
    }
}

TEST_F(SegaPcm, KeyOnStartsAtTheNextCallTwoOnGameTwentyAtOnceForHangOn) {
    struct {
        uint8_t game, hangon;
        int calls;
    } cases[] = {{0, 0, 1}, {20, 0, 2}, {0, 1, 0}};
    for (auto c : cases) {
        Settings.game_number = c.game;
        board16_hangon_link = c.hangon;
        // The key-off stops the voice left by the case before; otherwise the loop below would
        // count 0 calls.
        key(0, 0x01);
        channel(0, 0x40, 0, 0x0F, 68);
        key(0, 0x02);
        int calls = 0;
        while (!pcm_voices[0].active && calls < 5) {
            snd_sample_cb_segapcm();
            calls++;
        }
        EXPECT_EQ(calls, c.calls) << int(c.game) << " " << int(c.hangon);
    }
}

TEST_F(SegaPcm, ReadsGiveTheLastWriteAndKeyOffReadsOne) {
    segapcm_write(0x13, 0x77);
    EXPECT_EQ(segapcm_read(0x13), 0x77);
    channel(2, 0x40, 0, 0x0F, 68);
    key(2, 0x02);
    key(2, 0x07);
    // 7 was written, but a channel that is off reads back as 1.
    EXPECT_EQ(segapcm_read(0x86 + 16), 1);
    EXPECT_EQ(pcm_voices[2].active, 0);
}

TEST_F(SegaPcm, AOneShotThatEndsStopsAndLaterChannelsWait) {
    snd_frame_update();
    channel(0, 0x40, 0x0000, 0x00, 68);  // 256 bytes: a short one-shot
    channel(1, 0x40, 0x0000, 0x0F, 68);
    segapcm_start_voice(0, 0x02);
    segapcm_start_voice(1, 0x02);
    int32_t write1_before = -1;
    bool stopped_in_call = false;
    for (int call = 0; call < 40 && !stopped_in_call; call++) {
        // Taken before the callback, so after the loop it holds channel 1's write position from
        // just before the call in which channel 0 ended.
        write1_before = pcm_voices[1].write;
        // The play position is moved by hand: 441 bytes are 20 ms at 22050 Hz in 8 bits, wrapped
        // at the 8192-byte ring.
        aud_set_voice_position(snd_voice(10), (voice_position(10) + 441) % 8192);
        aud_set_voice_position(snd_voice(11), (voice_position(11) + 441) % 8192);
        snd_sample_cb_segapcm();
        stopped_in_call = !pcm_voices[0].active;
    }
    ASSERT_TRUE(stopped_in_call);
    EXPECT_EQ(voice_status(10), 1u);
    EXPECT_EQ(segapcm_read(0x86), 1);
    EXPECT_EQ(pcm_voices[1].write, write1_before) << "channel 1 waits for the next block";
    snd_sample_cb_segapcm();
    EXPECT_EQ(pcm_voices[1].write, (write1_before + 441) % 8192) << "and catches up at the next block";
}

TEST_F(SegaPcm, StreamDataRecords) {
    AudioData d{};
    const std::tuple<int32_t, uint32_t, uint16_t> cases[] = {{8, 8192, AUD_DATA_LOOP}, {16, 8192, AUD_DATA_LOOP | AUD_DATA_16BIT},
                                                             {32, 16384, AUD_DATA_LOOP | AUD_DATA_16BIT}};
    for (auto [width, length, format] : cases) {
        ASSERT_EQ(snd_create_stream_data(&d, width), 0);
        EXPECT_EQ(d.length, length);
        EXPECT_EQ(d.loop_end, length);
        EXPECT_EQ(d.format, format);
        EXPECT_EQ(d.rate, 22050);
    }
    aud_destroy_data(&d);
}

}  // namespace
