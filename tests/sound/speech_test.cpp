// Speech: the uPD7759 pre-decoder and its two voices, the streamed uPD7759 decoder, the
// uPD7751 on the MCS-48 core, and the adaptive resampler that reads their queues.
#include "snd_fixture.h"

#include "sound/snd_resample.h"
#include "sound/upd7751.h"
#include "sound/upd7759_speech.h"
#include "sound/upd7759_stream.h"

namespace {

// ---- pre-decoded uPD7759 speech ---------------------------------------------------------

class Predecode : public SndTest {
protected:
    // snd_speech_data points into this vector, so it must not be resized or freed while sound code
    // can still read through the pointer.
    std::vector<uint8_t> rom;
    void SetUp() override {
        SndTest::SetUp();
        snd_use_ym2151 = 1;
        snd_speech_upd7759 = 1;
    }
    // The pointer is dropped before the shared reset runs and before the vector is destroyed.
    void TearDown() override {
        snd_speech_data = nullptr;
        SndTest::TearDown();
    }
    // A ROM of `size` bytes of 0x55 with block headers at the given offsets.
    void make(size_t size, std::initializer_list<size_t> headers) {
        // A header is 0xFF followed by four zeros. The filler 0x55 is neither value, so no header
        // can appear by accident. Offsets are not checked here: one beyond size - 5 would write
        // outside the vector.
        rom.assign(size, 0x55);
        for (size_t h : headers)
            for (size_t k = 0; k < 5; k++) rom[h + k] = k == 0 ? 0xFF : 0x00;
        snd_speech_data = rom.data();
        snd_speech_size = static_cast<uint32_t>(size);
    }
    // Opening the sound with snd_speech_upd7759 set runs the pre-decoder, and the returned text
    // holds its report with the number of blocks.
    std::string predecode() {
        testing::internal::CaptureStdout();
        EXPECT_EQ(open_sound(), 0);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(Predecode, BlocksAreFoundAtTheirHeaders) {
    struct Case {
        const char* name;
        size_t size;
        std::vector<size_t> headers;
        std::vector<int32_t> found;
    } cases[] = {
        {"no header: no blocks", 4096, {}, {}},
        {"a header closer than five bytes to the end is not found", 4096, {4092}, {}},
        {"a header ending exactly at the end is found", 4096, {4091}, {4091}},
        {"three blocks", 8192, {0, 1000, 5000}, {0, 1000, 5000}},
    };
    for (const Case& c : cases) {
        snd_test_reset();
        snd_use_ym2151 = 1;
        snd_speech_upd7759 = 1;
        // The ROM is made without headers and they are added below with a bounds check, because
        // the header at 4092 would need byte 4096, one past the end. The one at 4091 just fits.
        make(c.size, {});
        for (size_t h : c.headers)
            for (size_t k = 0; k < 5 && h + k < rom.size(); k++) rom[h + k] = k == 0 ? 0xFF : 0x00;
        std::string out = predecode();
        EXPECT_NE(out.find(std::to_string(c.found.size()) + " blocks\n"), std::string::npos) << c.name << out;
        ASSERT_EQ(upd_block_count, static_cast<int32_t>(c.found.size())) << c.name;
        for (size_t k = 0; k < c.found.size(); k++) EXPECT_EQ(upd_blocks[k].offset, c.found[k]) << c.name;
    }
}

TEST_F(Predecode, DecodingStopsAtTheNextHeaderAndFades) {
    make(4096, {100, 600});  // no 00 FF pair ends the first block: the next header does
    predecode();
    // The first block covers 500 bytes of two samples each, taken from 8000 Hz to 22050 Hz: 1000 *
    // 22050 / 8000 is 2756 after truncation.
    ASSERT_EQ(upd_block_count, 2);
    // The first block decodes its own header and its 500 bytes up to the next header.
    EXPECT_EQ(upd_blocks[0].length, static_cast<int32_t>(2 * 500 * 22050 / 8000));
    const int8_t* b = upd_blocks[0].data;
    EXPECT_EQ(b[0], 0) << "faded in";
    int tail_zeros = 0;
    // The scan runs backwards from sample 2749, using the ratio 11/4, which is slightly less than
    // 22050 / 8000 and so starts just inside the block's length of 2756.
    for (int i = 2 * 500 * 11 / 4 - 1; i >= 0 && b[i] == 0; i--) tail_zeros++;
    EXPECT_GE(tail_zeros, 40) << "faded out into zeros";
}

TEST_F(Predecode, AShortBlockIsSilent) {
    // The second header at 16 ends the first block. Of its six bytes five are the header, so byte
    // 15 is the one data byte, and it is given a value of its own to make sound if it were not
    // silenced.
    make(64, {10, 16});  // six bytes: twelve samples
    rom[15] = 0x77;
    predecode();
    // This has to stop the test when no block was found, since the loop reads block 0.
    ASSERT_GE(upd_block_count, 1);
    for (int i = 0; i < upd_blocks[0].length; i++) EXPECT_EQ(upd_blocks[0].data[i], 0) << i;
}

TEST_F(Predecode, MoreThan256HeadersLeaveNoTable) {
    std::vector<size_t> headers;
    // 257 headers at a spacing of 8 bytes are one more than the table takes. The pre-decoder is
    // called directly so that its return value can be checked.
    rom.assign(257 * 8, 0x55);
    for (size_t h = 0; h < 257; h++)
        for (size_t k = 0; k < 5; k++) rom[h * 8 + k] = k == 0 ? 0xFF : 0x00;
    snd_speech_data = rom.data();
    snd_speech_size = static_cast<uint32_t>(rom.size());
    testing::internal::CaptureStderr();
    EXPECT_EQ(upd7759_predecode(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Too many uPD7759 sample blocks\n");
    // The count must fall back to 0 and not stay at a partial value, because the start call below
    // searches the blocks by that count.
    EXPECT_EQ(upd_block_count, 0);
    upd7759_speech_start(0);  // plays nothing, touches nothing
    EXPECT_EQ(upd_speech_voices[0].playing, 0);
}

TEST_F(Predecode, StartsAlternateBetweenTheTwoVoices) {
    make(8192, {0, 2000, 4000});
    predecode();
    snd_set_volume(64);
    // The argument is a ROM offset, not a block number: the search takes the first block that
    // begins at or after it. Each successful start then hands the next one to the other voice.
    upd7759_speech_start(1);  // the first block at or after offset 1: the one at 2000
    EXPECT_EQ(upd_speech_voices[0].playing, 1);
    EXPECT_EQ(upd_speech_voices[0].start, upd_blocks[1].data);
    upd7759_speech_start(0);
    EXPECT_EQ(upd_speech_voices[1].playing, 1);
    EXPECT_EQ(voice_status(10), 0u);
    EXPECT_EQ(voice_status(11), 0u);
    upd7759_speech_start(4000);  // a third start takes voice 0 again
    EXPECT_EQ(upd_speech_voices[0].start, upd_blocks[2].data);
    // A failed search must not use up a turn, or the alternation would get out of step and cut off
    // the voice that started last.
    upd7759_speech_start(4001);  // beyond every block: nothing, the next voice stays 1
    EXPECT_EQ(upd_next_voice, 1);
    EXPECT_EQ(upd_speech_voices[1].start, upd_blocks[0].data);
    // A voice without a ring is skipped.
    aud_destroy_data(&upd_speech_voices[1].ring);
    // Clearing the structure after destroying the ring leaves voice 1 with no data pointer. The
    // start meant for it falls to voice 0, and the turn goes back to voice 1.
    upd_speech_voices[1].ring = AudioData{};
    upd7759_speech_start(0);
    EXPECT_EQ(upd_speech_voices[0].start, upd_blocks[0].data);
    EXPECT_EQ(upd_next_voice, 1);
}

TEST_F(Predecode, StepTableAndStandaloneDecoders) {
    make(64, {});
    predecode();
    EXPECT_EQ(upd_step_table[0][0], 2);
    // An entry is an eighth of the step plus the step, its half and its quarter for bits 2, 1 and
    // 0, negated by bit 3. With a step of 16, code 7 gives 2 + 16 + 8 + 4 = 30 and code 15 gives
    // -30.
    EXPECT_EQ(upd_step_table[0][7], 2 + 16 + 8 + 4);
    EXPECT_EQ(upd_step_table[0][15], -(2 + 16 + 8 + 4));
    EXPECT_EQ(upd_step_table[48][4], 1552 / 8 + 1552);
    int16_t out[4];
    // The return value counts two samples for each of the two bytes, the skipped 0xFF included.
    // Code 7, the high half of 0x70, is decoded first: 7 * 1166 = 8162, shifted right by 2, is
    // 2040.
    const uint8_t data[] = {0xFF, 0x70};
    EXPECT_EQ(adpcm_decode_block(data, out, 0, 2), 4) << "a first 0xFF is skipped";
    EXPECT_EQ(out[0], (4 * 1166 + 2 * 1166 + 1166) >> 2);
    EXPECT_EQ(adpcm_index, 8) << "1 + 8 for code 7, - 1 for code 0";
    // 31 is the top of the index range. Code 4 would raise it, so without the clamp the step would
    // be read from past the end of its table.
    adpcm_index = 31;
    adpcm_decode_nibble(4);  // the index stays at 31
    EXPECT_EQ(adpcm_step, 22385);
}

// ---- streamed uPD7759 ---------------------------------------------------------------------

class Streamed : public SndTest {
protected:
    void SetUp() override {
        SndTest::SetUp();
        // The Z80 gets memory and a stack pointer so that an interrupt raised by the decoder has
        // somewhere to push its return address.
        z80_init();
        z80_context.mem_base = snd_z80_ram;
        z80_context.sp = 0xF000;
        upd7759s_reset();
    }
    // Bit 6 is the reset line and bit 7 the start line. Two writes are needed because the start
    // counts on the rise of bit 7 with bit 6 already high from the write before.
    void start() {
        upd7759s_control(0x40);  // reset line high, start line low
        upd7759s_control(0xC0);  // start
    }
};

TEST_F(Streamed, StartNeedsTheResetLineHigh) {
    upd7759s_control(0x00);  // reset low
    upd7759s_control(0x80);  // start while the previous reset line was low
    EXPECT_EQ(upd7759s.state, 0);
    // The busy value is active low: 0x80 means idle and 0 means speaking.
    EXPECT_EQ(upd7759s_busy(), 0x80);
    start();
    EXPECT_EQ(upd7759s.state, 1);
    EXPECT_EQ(upd7759s.starts, 1u);
    EXPECT_EQ(upd7759s_busy(), 0);
}

TEST_F(Streamed, HeaderBelowSixteenReturnsToIdle) {
    start();
    // 0x05 is never replaced, so it serves as the header too, and being below 0x10 it ends the
    // speech. 20000 cycles at 5 MHz are 4 ms, which is 2560 ticks at 640 kHz.
    upd7759s_data(0x05);
    upd7759s_clock(20000);  // 2560 ticks: through states 1, 2 and 3
    EXPECT_EQ(upd7759s.state, 0);
    EXPECT_GE(upd7759s.requests, 2u);
}

TEST_F(Streamed, WithoutAnswersTheDecoderReusesTheLastByte) {
    start();
    // 0x40 is at least 0x10, so it passes as a header and the decoder goes on to produce nibbles
    // instead of returning to idle.
    upd7759s_data(0x40);  // header bytes and then a 256-nibble command, forever
    upd7759s_clock(100000);
    EXPECT_GT(upd7759s.nibbles, 0u);
    EXPECT_GT(upd7759s.requests, 6u);
    EXPECT_NE(upd7759s.state, 0);
}

TEST_F(Streamed, SamplesFollowTheTicksNotTheZ80Clock) {
    // The remainder has to be kept between calls. A call of 7 cycles is worth about 0.03 of a
    // sample, so rounding each call down would produce nothing at all.
    for (int32_t cycles_per_call : {128, 1000, 7}) {
        upd7759s_reset();
        // The counter is compared with its value after the reset, so the test does not depend on
        // whether the reset clears it.
        const uint32_t before = upd7759s.produced;
        int64_t total = 0;
        while (total < 5000000) {
            upd7759s_clock(cycles_per_call);
            total += cycles_per_call;
        }
        // The last call can run past 5000000 cycles, so the expected number is worked out from the
        // real total.
        EXPECT_NEAR(static_cast<double>(upd7759s.produced - before), 22050.0 * total / 5000000.0, 1.0) << cycles_per_call;
    }
}

TEST_F(Streamed, AFullQueueKeepsTheNewestSamples) {
    upd7759s_queue.reader.read = 0;
    upd7759s_queue.write = 0;
    // Enough cycles for 16384 samples plus 50000 more, about 220 samples, with nobody reading. The
    // fill stops one below the size because equal read and write positions mean an empty queue.
    upd7759s_clock(static_cast<int32_t>(5000000LL * 16384 / 22050 + 50000));
    EXPECT_GT(upd7759s.overflows, 0u);
    EXPECT_EQ(snd_queue_fill(upd7759s_queue.write, upd7759s_queue.reader.read), SND_QUEUE_SIZE - 1);
}

// ---- adaptive resampler -------------------------------------------------------------------

TEST(Resampler, StepFollowsTheFill) {
    // The step is a 16.16 fraction with 0x10000 as normal speed. It changes by 8 for each sample
    // above 2048 or below 256, up to 655, about one percent: a fill of 100 is 156 short, 1248 in
    // units of the step, and is held to 655.
    const std::pair<uint32_t, int32_t> cases[] = {
        {3000, 0x1028F}, {2049, 0x10008}, {2048, 0x10000}, {256, 0x10000}, {255, 0x10000 - 8}, {100, 0x10000 - 655}};
    for (auto [q, step] : cases) EXPECT_EQ(snd_resample_step(q), step) << q;
}

TEST(Resampler, InterpolatesAndGivesZerosWhenEmpty) {
    // The queue is static to keep it off the stack, so it is cleared by hand before use.
    static SndQueue16 q;
    q = SndQueue16{};
    for (int i = 0; i < 300; i++) q.data[i] = static_cast<int16_t>(i * 100);
    // A fill of 300 lies in the range where the step is exactly 0x10000, so each output moves on
    // by one input: half way between 0 and 100 is 50, then 150.
    q.write = 300;
    q.reader.fraction = 0x8000;  // half way
    int16_t out[3];
    const int16_t* in[1] = {q.data};
    int16_t* o[1] = {out};
    snd_resample(in, o, 1, q.write, q.reader, 3);
    EXPECT_EQ(out[0], 50);
    EXPECT_EQ(out[1], 150);
    // Equal positions make the queue empty. Both requested outputs count as underflows, not just
    // the first.
    q.reader.read = q.write;
    snd_resample(in, o, 1, q.write, q.reader, 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(q.reader.underflows, 2u);
}

// ---- uPD7751 --------------------------------------------------------------------------------

class Upd7751 : public SndTest {
protected:
    std::vector<uint8_t> speech;
    void SetUp() override {
        SndTest::SetUp();
        snd_speech_upd7751 = 1;
        speech.assign(0x8000, 0x11);
        // One byte differs from the 0x11 filler, so a read from a wrong address shows up as 0x11.
        speech[0x1234] = 0xC8;
        snd_speech_data = speech.data();
        snd_speech_size = static_cast<uint32_t>(speech.size());
        z80_init();
    }
    void TearDown() override {
        snd_speech_data = nullptr;
        SndTest::TearDown();
    }
    // Clears the whole program memory first, so what follows the given bytes is 0x00, a NOP. The
    // reset comes last and starts the processor at address 0 of the new program. The code must fit
    // the array, as its length is not checked.
    void firmware(std::initializer_list<uint8_t> code) {
        std::memset(snd_upd7751_firmware, 0, sizeof snd_upd7751_firmware);
        std::copy(code.begin(), code.end(), snd_upd7751_firmware);
        upd7751_reset();
    }
    // Lets the Z80 side run `z80_cycles` and the processor catch up.
    static void run(uint32_t z80_cycles) {
        // The reset comes before the elapsed count is set, so that upd7751_run sees exactly
        // z80_cycles of time to catch up on.
        upd7751_sync_reset();
        z80_instance.elapsed = z80_cycles;
        upd7751_run();
    }
    // Takes everything between the read and write positions and leaves the queue empty. Tests also
    // call it just to throw away samples queued before the part they measure.
    static std::vector<int8_t> drain() {
        std::vector<int8_t> v;
        SndResampler& r = upd7751_queue.reader;
        while (r.read != upd7751_queue.write) {
            v.push_back(upd7751_queue.data[r.read]);
            r.read = (r.read + 1) & SND_QUEUE_MASK;
        }
        return v;
    }
};

TEST_F(Upd7751, HeldProcessorLeavesTheDacAtItsResetValue) {
    firmware({0x23, 0xC0, 0x39});  // MOV A,#0xC0; OUTL P1,A
    drain();
    // No control write has released the processor, yet time still has to produce samples: 400000
    // cycles at 4 MHz are a tenth of a second, 2205 samples at 22050 Hz. Port 1 rests at 0x80,
    // which is 0 once 128 is taken off.
    run(400000);  // 40000 cycles: about 2205 samples, all silence
    std::vector<int8_t> q = drain();
    EXPECT_NEAR(static_cast<double>(q.size()), 2205.0, 1.0);
    for (int8_t s : q) ASSERT_EQ(s, 0);
    EXPECT_EQ(upd7751_cpu.instructions, 0u);
}

TEST_F(Upd7751, UnsupportedOpcodeHaltsAndTheDacKeepsItsValue) {
    firmware({0x23, 0xC0, 0x39, 0x01});  // ...; 0x01 is not in the set
    upd7751_control(0xC0);  // run, interrupt line inactive
    drain();
    testing::internal::CaptureStderr();
    run(100000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "uPD7751 unsupported opcode 01 at 003\n");
    EXPECT_EQ(upd7751_cpu.failed, 1);
    std::vector<int8_t> q = drain();
    ASSERT_GT(q.size(), 100u);
    // The check starts at 1 because the first sample may fall before the port write. The held
    // value is 0xC0 - 128 = 64.
    for (size_t i = 1; i < q.size(); i++) ASSERT_EQ(q[i], 0xC0 - 128) << i;
}

TEST_F(Upd7751, BusReadsTheSpeechRomAtTheAddressRegister) {
    // MOVD P4..P7 build address 0x1234; INS A,BUS; OUTL P1,A; JMP 0x300 (page 7, masked to 10 bits)
    firmware({0x23, 0x04, 0x3C, 0x23, 0x03, 0x3D, 0x23, 0x02, 0x3E, 0x23, 0x01, 0x3F, 0x08, 0x39, 0xE4, 0x00});
    // The program jumps to 0x700, which the 10-bit mask turns into 0x300. There a NOP leads to a
    // jump to itself, so the program counter stays in that page however long the run lasts.
    snd_upd7751_firmware[0x300] = 0x00;   // NOP
    snd_upd7751_firmware[0x301] = 0x64;   // JMP 0x301
    snd_upd7751_firmware[0x302] = 0x01;
    upd7751_control(0xC0);
    // 1000 Z80 cycles are 100 processor cycles, enough to build the address from its lowest digit
    // up, read the byte and reach the loop.
    run(1000);
    EXPECT_EQ(upd7751_cpu.p1, 0xC8);
    EXPECT_LT(upd7751_cpu.pc, 0x400);
    EXPECT_EQ(upd7751_cpu.pc & 0x300, 0x300);
    upd7751_control(0x00);  // reset
    EXPECT_EQ(upd7751_cpu.p1, 0x80);
    EXPECT_EQ(upd7751_cpu.pc, 0);
}

TEST_F(Upd7751, ShortRomReadsOneEntryPerSampleAndRepeatsWhenEmpty) {
    firmware({});
    // The queue is emptied and then given a single sample, so the second and third outputs have
    // nothing to read. This reader repeats the last sample where the 16-bit one gives zeros, and
    // counts two underflows.
    upd7751_queue.reader.read = upd7751_queue.write;
    upd7751_queue.data[upd7751_queue.write] = 7;
    upd7751_queue.write = (upd7751_queue.write + 1) & SND_QUEUE_MASK;
    int8_t out[3];
    upd7751_resample(out, 3);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 7);
    EXPECT_EQ(out[2], 7);
    EXPECT_EQ(upd7751_queue.reader.underflows, 2u);
}

}  // namespace
