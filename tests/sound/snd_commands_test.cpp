// Sound commands and sample sets: WAV files from a folder and from an archive, the voice
// queue, the five effect slots, looping music samples, and the codes that reach the Z80.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "snd_fixture.h"
#include "tools/zip_writer.h"

namespace {

namespace fs = std::filesystem;

// Sends command codes to the sound layer and checks where each ends up: in the voice queue, in an
// effect slot, or in the latch read by the sound CPU. Tests that use samples must set the paths,
// write the WAV files or the archive and fill in the code ranges before open_sound(), because
// samples are loaded there. snd_write_command() only queues a sample code; snd_start_samples()
// later hands it to a voice, and play_ms() lets that voice run. voice_status() is 0 while a voice
// plays and 1 once it has stopped.
void write_file(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

// A square wave with a period of 16 samples, swinging evenly around 0x80. One byte is one sample,
// so n is also the length the tests expect after loading.
std::vector<uint8_t> tone(size_t n) {
    std::vector<uint8_t> s(n);
    for (size_t i = 0; i < n; i++) s[i] = (i & 8) ? 0xC0 : 0x40;
    return s;
}

// The YM2151 flag is set after the base SetUp(). Tests that call snd_test_reset() in a loop have
// to set up their state again themselves, as SetUp() runs once per test.
class SndCommands : public SndTest {
protected:
    ScratchDir dir;
    void SetUp() override {
        SndTest::SetUp();
        snd_use_ym2151 = 1;
    }
    // Samples path "<scratch>/sm" (member prefix "sm"), archive "<scratch>/game.zip".
    void paths(const char* prefix = "sm") {
        // Both paths are cut at 79 characters, so the scratch folder's path has to be short enough
        // to fit.
        std::snprintf(PathSettings.sample_prefix, 80, "%s%s", (dir.path() + "/").c_str(), prefix);
        std::snprintf(PathSettings.samples_archive_path, 80, "%s/game.zip", dir.path().c_str());
    }
    // Writes code 0x31 as "sm31.wav", with two lower-case hex digits. The "sm" is fixed, so these
    // files match only the default prefix of paths().
    void loose(int code, size_t n = 200) {
        char name[16];
        std::snprintf(name, sizeof name, "sm%02x.wav", code);
        write_file(fs::path(dir.path()) / name, wav_image(tone(n)));
    }
    // Lets the output play until every one-shot voice has had time to end.
    void run_frames(int frames) {
        for (int f = 0; f < frames; f++) {
            play_ms(17);
            snd_start_samples();
        }
    }
};

TEST_F(SndCommands, VoiceCodesQueueOnVoiceFourAndPlayInTurn) {
    paths();
    loose(0x20);
    loose(0x21);
    // Entries 4 and 5 bound the voice codes; entries 2 and 3, used further down, bound the effect
    // codes.
    snd_code_ranges[4] = 0x20, snd_code_ranges[5] = 0x2F;
    ASSERT_EQ(open_sound(), 0);
    EXPECT_EQ(snd_sample_loaded[0x20], 1);
    EXPECT_EQ(snd_sample_loaded[0x21], 1);
    EXPECT_EQ(snd_sample_loaded[0x22], 0);
    snd_set_volume(64);
    snd_frame_update();

    snd_write_command(0x20);
    snd_write_command(0x21);
    // 0x22 lies inside the voice range but has no file, so being in range is not enough to be
    // queued.
    snd_write_command(0x22);
    EXPECT_EQ(snd_command_latch, 0x22) << "a code without a sample goes to the sound CPU";
    EXPECT_EQ(snd_queue_write - snd_queue_read, 2);
    snd_start_samples();
    EXPECT_EQ(voice_status(4), 0u);
    EXPECT_EQ(snd_queue_read, 1);
    snd_start_samples();  // voice 4 still plays: the second code waits
    EXPECT_EQ(snd_queue_read, 1);
    run_frames(10);
    EXPECT_EQ(snd_queue_read, 2);
    EXPECT_EQ(voice_status(4), 1u);
}

TEST_F(SndCommands, ArchiveMembersLoadFromMemory) {
    struct Case {
        const char* prefix;
        const char* member;
    } cases[] = {{"sm", "sm31.wav"}, {"nofolder", "31.wav"}};
    for (const Case& c : cases) {
        snd_test_reset();
        snd_use_ym2151 = 1;
        paths(c.prefix);
        // Replaces the prefix paths() has just built, while keeping its archive path. Without a
        // separator the prefix adds nothing to the member name, so code 0x31 is looked up as
        // "31.wav" and not "nofolder31.wav".
        if (std::string(c.prefix) == "nofolder")
            std::snprintf(PathSettings.sample_prefix, 80, "%s", c.prefix);  // no separator at all
        write_zip(PathSettings.samples_archive_path, {{c.member, wav_image(tone(300))}});
        snd_code_ranges[2] = 0x30, snd_code_ranges[3] = 0x3F;
        testing::internal::CaptureStdout();
        ASSERT_EQ(open_sound(), 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(snd_sample_loaded[0x31], 1) << c.prefix;
        ASSERT_NE(snd_samples[0x31], nullptr);
        EXPECT_EQ(snd_samples[0x31]->length, 300u);
        EXPECT_NE(out.find(std::string("Loading ") + c.member + " from "), std::string::npos) << out;
        // The member is decoded from memory, so no temporary file may be left in the working
        // directory.
        EXPECT_FALSE(fs::exists("__temp__"));
    }
}

// A FIFO named like a sample is no sample file: it is passed over at once (the archive
// member loads instead) and never read. A writer holds the FIFO open, so an open that
// blocks would return here and show up as a failed load rather than a hang.
TEST_F(SndCommands, AFifoNamedLikeASampleIsPassedOver) {
    paths();
    const std::string fifo = dir.path() + "/sm31.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // O_RDWR because a non-blocking open for writing alone fails when the FIFO has no reader yet.
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    AudioData* direct = nullptr;
    // Checks the loader by itself first: it reports a missing file and leaves the pointer null.
    // The rest of the test covers the fallback to the archive.
    EXPECT_EQ(aud_load_wave_file(fifo.c_str(), &direct, 0), AUD_ERR_NO_FILE);
    EXPECT_EQ(direct, nullptr);
    write_zip(PathSettings.samples_archive_path, {{"sm31.wav", wav_image(tone(300))}});
    snd_code_ranges[2] = 0x30, snd_code_ranges[3] = 0x3F;
    testing::internal::CaptureStdout();
    ASSERT_EQ(open_sound(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    close(writer);
    EXPECT_EQ(snd_sample_loaded[0x31], 1) << out;
    ASSERT_NE(snd_samples[0x31], nullptr);
    EXPECT_EQ(snd_samples[0x31]->length, 300u);
    EXPECT_NE(out.find("Loading sm31.wav from "), std::string::npos) << out;
}

TEST_F(SndCommands, SixEffectCodesShareFiveSlots) {
    paths();
    // 20000 samples keep every voice playing until its status has been read.
    for (int c = 0x30; c <= 0x35; c++) loose(c, 20000);
    snd_code_ranges[2] = 0x30, snd_code_ranges[3] = 0x3F;
    ASSERT_EQ(open_sound(), 0);
    snd_set_volume(64);
    for (int c = 0x30; c <= 0x35; c++) snd_write_command(static_cast<uint32_t>(c));
    // Slot i feeds voice 5 + i and the cursor holds a voice number. It runs from 5 to 9 and wraps,
    // so the sixth code lands in slot 0 and leaves the cursor at 6.
    EXPECT_EQ(snd_sfx_slots[0], 0x35) << "the sixth code replaces the first";
    EXPECT_EQ(snd_sfx_slots[4], 0x34);
    EXPECT_EQ(snd_sfx_cursor, 6);
    snd_start_samples();
    for (int v = 5; v <= 9; v++) EXPECT_EQ(voice_status(v), 0u) << v;
    snd_write_command(0x31);  // slot 6 is taken while voice 6 still plays
    snd_start_samples();
    EXPECT_EQ(snd_sfx_slots[1], 0x31);
}

TEST_F(SndCommands, MusicSamplesLoopUntilCodeZero) {
    paths();
    loose(0x31, 100);
    snd_code_ranges[2] = 0x30, snd_code_ranges[3] = 0x3F;
    // Must be set before open_sound(), since the loop flag and loop end are given to the sample as
    // it loads.
    snd_bgm_codes[0x31] = 1;
    ASSERT_EQ(open_sound(), 0);
    EXPECT_EQ(snd_samples[0x31]->format & AUD_DATA_LOOP, AUD_DATA_LOOP);
    EXPECT_EQ(snd_samples[0x31]->loop_end, 100u);
    snd_set_volume(64);
    snd_frame_update();
    snd_write_command(0x31);
    snd_start_samples();
    run_frames(20);
    EXPECT_EQ(voice_status(5), 0u) << "still looping";
    // Code 0 acts at once, without snd_start_samples(): it stops voices 4 to 9 and puts the effect
    // cursor back to 5.
    snd_write_command(0);
    for (int v = 4; v <= 9; v++) EXPECT_EQ(voice_status(v), 1u) << v;
    EXPECT_EQ(snd_sfx_cursor, 5);
}

TEST_F(SndCommands, AFullQueueDropsOnlyItsOldestCode) {
    paths();
    loose(0x20);
    loose(0x21);
    snd_code_ranges[4] = 0x20, snd_code_ranges[5] = 0x2F;
    ASSERT_EQ(open_sound(), 0);
    snd_write_command(0x21);  // the oldest
    for (int i = 0; i < 49; i++) snd_write_command(0x20);
    // 50 codes were written and none started, so one had to go. The write index may have wrapped
    // below the read index; adding the length before the modulo keeps the count positive.
    EXPECT_EQ((snd_queue_write - snd_queue_read + SND_QUEUE_LENGTH) % SND_QUEUE_LENGTH, 49);
    EXPECT_EQ(snd_voice_queue[snd_queue_read], 0x20) << "0x21 was dropped, the 49 newest stay";
}

// 0x12 is put in the latch first so that an ignored code can be told from a stored one. Codes are
// cut to 8 bits before they are judged: 0x180 is ignored like 0x80, and 0x145 counts as music code
// 0x45.
TEST_F(SndCommands, IgnoredCodesAndMusicCodes) {
    ASSERT_EQ(open_sound(), 0);
    snd_music_codes[0x45] = 1;
    snd_write_command(0x12);
    for (uint32_t code : {0xFFu, 0x80u, 0x180u}) {
        snd_write_command(code);
        EXPECT_EQ(snd_command_latch, 0x12) << code;
    }
    snd_write_command(0x145);
    EXPECT_EQ(snd_command_latch, 0x45);
    EXPECT_EQ(snd_current_bgm, 0x45);
}

// Methods 0 and 2 raise an interrupt to 0x38, method 3 an NMI to 0x66, and methods 1 and 4 leave
// the Z80 where it was. Only 1 and 2 store the code in memory.
TEST_F(SndCommands, DeliveryByCommunicationMethod) {
    struct Case {
        uint8_t method;
        uint16_t pc;       // where the Z80 continues
        uint8_t stored;    // what the latch address holds afterwards
    } cases[] = {{0, 0x38, 0}, {1, 0x100, 0x5A}, {2, 0x38, 0x5A}, {3, 0x66, 0}, {4, 0x100, 0}};
    for (const Case& c : cases) {
        // Clears the byte stored by the previous case; method 3 expects 0 right after method 2
        // left 0x5A.
        snd_test_reset();
        snd_z80_present = 1;
        snd_z80_com_method = c.method;
        snd_z80_com_z80_ptr = snd_z80_ram + 0x1F00;
        z80_init();
        z80_context.mem_base = snd_z80_ram;
        z80_context.pc = 0x100;
        // An accepted interrupt pushes the return address, so the stack is placed well away from
        // the latch byte at 0x1F00.
        z80_context.sp = 0xF000;
        snd_write_command(0x5A);
        EXPECT_EQ(z80_context.pc, c.pc) << int(c.method);
        EXPECT_EQ(snd_z80_ram[0x1F00], c.stored) << int(c.method);
    }
}

}  // namespace
