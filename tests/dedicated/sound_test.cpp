// The dedicated boards' output ring, its pulls, the DC stage and the generators.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/sound_chips.h"
#include "boards8/dedicated/soundgen.h"
#include "boards8/dedicated/turbo_family.h"
#include "boards8/dedicated/z80bus.h"
#include "boards8/recorded/tpcm.h"
#include "tools/dpacket_kit.h"
#include "tools/tpcm_kit.h"

namespace {

class DedicatedSound : public testing::Test {
protected:
    void SetUp() override {
        boards8_seam_init();
        boardd_init();
    }
    void TearDown() override {
        boards8_seam_init();
        boardd_init();
    }
    // Puts n samples 1, 2, 3 ... (as bytes) into the ring as the step would.
    static void fill(uint32_t n) {
        for (uint32_t i = 0; i < n; i++) board_ring_push(boardd_audio.ring, static_cast<int8_t>(i + 1));
    }
};

// The public Dialogic/OKI ADPCM decoder, written from its published description: a
// 49-step table, the difference built from step/8 plus the nibble's magnitude bits,
// the index moved by -1 for magnitudes 0-3 and +2, +4, +6, +8 for 4-7.
struct OkiReference {
    int signal = 0, index = 0;
    int decode(int nibble) {
        static const int steps[49] = {16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,   50,   55,   60,   66,  73,
                                      80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209, 230,  253,  279,  307,  337, 371,
                                      408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
        const int step = steps[index];
        int diff = step >> 3;
        if (nibble & 4) diff += step;
        if (nibble & 2) diff += step >> 1;
        if (nibble & 1) diff += step >> 2;
        signal += (nibble & 8) ? -diff : diff;
        signal = std::max(-2048, std::min(2047, signal));
        index += (nibble & 4) ? 2 * ((nibble & 3) + 1) : -1;
        index = std::max(0, std::min(48, index));
        return signal;
    }
};

}  // namespace

TEST_F(DedicatedSound, PullsHoldSamplesAndCountEveryMissingOne) {
    std::vector<int8_t> out(800);
    fill(1000);
    boardd_audio_pull(out.data(), 735, 22050);
    EXPECT_EQ(board_ring_count(boardd_audio.ring), 265u);
    EXPECT_EQ(boardd_audio.underruns, 0u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[734], static_cast<int8_t>(735));

    boardd_sound_init();
    boardd_frames = 61;
    fill(700);
    boardd_audio_pull(out.data(), 735, 0);   // rate 0 is 22050
    EXPECT_EQ(out[699], static_cast<int8_t>(700));
    for (int i = 700; i < 735; i++) EXPECT_EQ(out[i], 0);
    EXPECT_EQ(boardd_audio.underruns, 35u);
    EXPECT_EQ(boardd_audio.late_underruns, 35u);
    EXPECT_EQ(boardd_audio.first_underrun_frame, 61u);

    // At 44100 Hz each ring sample comes out twice (the first output holds the last).
    boardd_sound_init();
    fill(4);
    boardd_audio_pull(out.data(), 8, 44100);
    const int8_t want[8] = {0, 1, 1, 2, 2, 3, 3, 4};
    for (int i = 0; i < 8; i++) EXPECT_EQ(out[i], want[i]) << i;
    boardd_audio_pull(out.data(), 0, 44100);   // count 0 touches nothing
    EXPECT_EQ(boardd_audio.ring.pull_phase, 0u);
}

TEST_F(DedicatedSound, FullRingKeepsTheNewestSamplesAndBusesShareTheIndex) {
    // Type 15's voices make the buses: voice 0 puts its sample (a ramp) on bus 0,
    // voice 1 twice its sample (-30000) on bus 1, which clamps.
    boardd_board_type = 15;
    boardd_line_divisor = 22050 * 256;   // one sample per step
    std::vector<int16_t> ramp(20000);
    for (int i = 0; i < 20000; i++) ramp[i] = static_cast<int16_t>(i);
    tpcm::Bytes file = tpcm::make({ramp, std::vector<int16_t>(20000, -30000)});
    PcmContainer& pcm = boardd_t3.pcm;
    ASSERT_EQ(tpcm_check(&pcm, file.data(), static_cast<uint32_t>(file.size()), {"T", 2, 1u << 24, 0, 1}), nullptr);
    pcm.image = file.data();
    boardd_t3.ppi[6] = 0x80;   // PPI 1 port C bit 7: sound on
    boardd_t3.active = 3;
    boardd_t3.voice[0] = {0, 0, 65536, 0, 0, 4 * 65536, 0};
    boardd_t3.voice[1] = {1, 0, 65536, 0, 0, 0, 8 * 65536};
    for (int i = 0; i < 16384; i++) boardd_sound_step();
    pcm.image = nullptr;
    EXPECT_EQ(board_ring_count(boardd_audio.ring), 16383u);
    EXPECT_EQ(boardd_audio.produced, 16384u);
    std::vector<int16_t> buses(4 * 2);
    boardd_audio_pull_buses(buses.data(), 2, 22050);
    EXPECT_EQ(buses[0], 1);          // sample 0 was dropped; bus 0 holds the ramp
    EXPECT_EQ(buses[1], 2);
    EXPECT_EQ(buses[2], -32768);     // bus 1 clamped
    EXPECT_EQ(board_ring_count(boardd_audio.ring), 16381u);
}

TEST_F(DedicatedSound, StepsProduce22050SamplesPerEmulatedSecond) {
    boardd_board_type = 3;
    boardd_line_divisor = 60 * 264 * 256;
    uint32_t two = 0;
    for (int line = 0; line < 60 * 264; line++) {
        const uint32_t before = boardd_audio.produced;
        boardd_sound_step();
        if (boardd_audio.produced - before == 2) two++;
    }
    EXPECT_EQ(boardd_audio.produced, 22050u);
    EXPECT_EQ(two, 22050u - 60 * 264);   // most lines one sample, the rest two
}

TEST_F(DedicatedSound, DcStageRemovesAConstantAndScales) {
    int8_t first = boardd_dc_stage(6400);
    EXPECT_EQ(first, 99);                 // (6400 - 12) / 64 after one step of the mean
    int8_t last = 0;
    for (int i = 0; i < 20000; i++) last = boardd_dc_stage(6400);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(boardd_dc_stage(64 * 1000 + 6400), 127);   // clamped
}

TEST_F(DedicatedSound, AdpcmMatchesTheOkiAlgorithm) {
    OkiReference ref;
    BoarddAdpcm ours{};
    // A fixed nibble string that walks the index up to its top and back down.
    const char* nibbles = "7777777777777777fffff00000000123456789abcdef0f0f0f0f77ff8080101c3a5";
    for (const char* c = nibbles; *c; c++) {
        const int n = *c <= '9' ? *c - '0' : *c - 'a' + 10;
        const int want = ref.decode(n);
        boardd_adpcm_decode(ours, static_cast<uint32_t>(n));
        ASSERT_EQ(ours.signal, want) << "nibble " << (c - nibbles);
        ASSERT_EQ(ours.index, ref.index);
    }
    EXPECT_EQ(ref.signal, ours.signal);
}

TEST_F(DedicatedSound, SteppedToneChipPitchPeriodZeroAndNoiseTaps) {
    // Tone 0 at period 254 of a 4 MHz chip: clock / (32 x N) Hz.
    Sn76489State s;
    sn76489_reset(s, 0x10000);
    sn76489_write(s, 0x8E, 0x10000);
    sn76489_write(s, 0x0F, 0x10000);
    sn76489_write(s, 0x90, 0x10000);
    int rises = 0, previous = 0;
    for (int i = 0; i < 22050; i++) {
        const int level = boardd_sn_stepped(s, 4000000) > 0;
        rises += level && !previous;
        previous = level;
    }
    const double want = 4000000.0 / (32 * 254);
    EXPECT_NEAR(rises, want, want * 0.005);

    // Period 0 toggles every 1024 x 16 chip clocks.
    sn76489_reset(s, 0x10000);
    s.phase[0] = 0;
    int toggles = 0;
    uint32_t last = s.level[0];
    for (int i = 0; i < 22050; i++) {
        boardd_sn_stepped(s, 3072000);
        toggles += s.level[0] != last;
        last = s.level[0];
    }
    EXPECT_NEAR(toggles, 3072000.0 / (1024 * 16), 1.0);

    // Noise: white feeds back bit 3 XOR bit 2, periodic bit 0 (the shift happens on
    // every other toggle of the noise channel).
    for (uint32_t control : {4u, 0u}) {
        sn76489_reset(s, 0x10000);
        s.reg[6] = control;   // rate 0: 16 << 0
        s.lfsr = 0x0000D;     // bits 0, 2, 3 set
        s.phase[3] = 0;
        s.level[3] = 0;
        const uint32_t before = s.lfsr;
        while (s.lfsr == before) boardd_sn_stepped(s, 16 * 352800);
        const uint32_t feedback = control ? ((before >> 3) ^ (before >> 2)) & 1 : before & 1;
        EXPECT_EQ(s.lfsr, feedback << 16 | before >> 1) << control;
    }
}

TEST_F(DedicatedSound, ExactAreaModelAveragesTheSquare) {
    // Period 1 is 352,800 units a half wave: at half that per sample the output stays
    // high for two whole samples, then low for two.
    Sn76489State s;
    sn76489_reset(s, 0x10000);
    s.reg[0] = 1;
    s.reg[1] = 0;
    const int32_t want[4] = {1024, 1024, -1024, -1024};
    for (int i = 0; i < 4; i++) EXPECT_EQ(boardd_sn_exact_area(s, 352800 / 2), want[i]) << i;
    // A sample two half waves long holds one of each: its area is 0.
    sn76489_reset(s, 0x10000);
    s.reg[0] = 1;
    s.reg[1] = 0;
    EXPECT_EQ(boardd_sn_exact_area(s, 2 * 352800), 0);
}

// Type 25's wavetable voices, started through the sound CPU's register writes: a
// one-shot voice plays its bytes until a 0xFF byte (never played); a looping voice
// stays inside its 512-byte window and stops when its loop enable (control A bit 4)
// is clear.
TEST_F(DedicatedSound, Type25WavetableVoices) {
    dpk::Bytes p = dpk::make(25);
    boardd_board_type = 25;
    boardd_packet = p.data();
    boardd_packet_size = static_cast<uint32_t>(p.size());
    uint8_t* samples = dpk::region(p, 11);
    uint8_t* levels = dpk::region(p, 12);
    for (uint32_t i = 0; i < 0x4000; i++) levels[i] = static_cast<uint8_t>(i);   // level = byte (page 0)
    for (uint32_t i = 0; i < 0x8000; i++) samples[i] = 0x90;                      // +16 a voice
    samples[3] = 0xFF;                                                            // voice 0 ends at byte 3
    boardd_packet_bind();
    auto start = [](uint32_t voice, uint8_t step_nibble, uint8_t loop, uint8_t start_value) {
        const uint32_t a = 0x8000 + 8 * voice, b = 0xA000 + 8 * voice;
        boardd_t25_cpu1_write_byte(a + 3, 0);
        boardd_t25_cpu1_write_byte(a + 0, step_nibble);   // step = nibble << 4 (1/128 byte a tick)
        boardd_t25_cpu1_write_byte(a + 4, loop);
        boardd_t25_cpu1_write_byte(b + 7, start_value);
    };
    start(0, 0x8, 0, 0);   // step 0x80: one byte a tick, one-shot
    EXPECT_EQ(boardd_t25.voice[0][0], 0x80);
    EXPECT_EQ(boardd_t25.voice[0][16], 1);
    EXPECT_EQ(boardd_t25.starts, 1u);
    // Two or three ticks an output sample: the voice ends within three samples.
    boardd_init_sound_chips();
    for (int i = 0; i < 3; i++) boardd_generate_sample();
    EXPECT_EQ(boardd_t25.voice[0][16], 0);
    EXPECT_EQ(boardd_t25.voice[0][12], 3 * 0x80);   // bytes 0-2 played, the 0xFF not
    // A looping voice without its loop enable stops at the first tick; with it, it runs on.
    start(1, 0x8, 0x00, 0x01);
    boardd_generate_sample();
    EXPECT_EQ(boardd_t25.voice[1][16], 0);
    start(2, 0x8, 0x10, 0x01);
    for (int i = 0; i < 2000; i++) boardd_generate_sample();
    EXPECT_EQ(boardd_t25.voice[2][16], 1);
    EXPECT_GT(boardd_t25.voice[2][12], 0x80 * 512);   // past the window's length: it wrapped inside it
}
