// System C2 uPD7759: banking, command timing, repeats, decoding, enable.
#include <gtest/gtest.h>

#include <vector>

#include "boards68k/board16.h"
#include "core/hash.h"
#include "sound/c2_upd7759.h"

namespace {

// A one-bank ROM whose sample 0 starts at byte `start` (word address (start-1)/2).
std::vector<uint8_t> make_rom(const std::vector<uint8_t>& data, uint32_t size = 131072) {
    std::vector<uint8_t> rom(size, 0);
    rom[0] = 0;  // one sample (number 0)
    const uint32_t start = 0x21;
    rom[5] = 0;
    rom[6] = (start - 1) / 2;
    for (size_t i = 0; i < data.size(); i++) rom[start + i] = data[i];
    return rom;
}

class Upd : public ::testing::Test {
protected:
    void SetUp() override {
        upd7759_init();
        c2_board_kind = 0;
    }
    void TearDown() override { upd7759_attach_rom(nullptr, 0); }
    // Ticks until the busy line drops (or the limit).
    static int ticks_until_idle(int limit) {
        for (int t = 1; t <= limit; t++) {
            upd7759_run(1);
            if (!upd7759_busy()) return t;
        }
        return -1;
    }
};

}  // namespace

TEST_F(Upd, BankSelectionWrapsOverTheRom) {
    std::vector<uint8_t> rom(3 * 131072, 0);
    upd7759_attach_rom(rom.data(), (uint32_t)rom.size());
    upd7759_set_bank(4);
    EXPECT_EQ(upd7759_c2.bank, 1);
    std::vector<uint8_t> small(1000, 0);
    upd7759_attach_rom(small.data(), (uint32_t)small.size());
    upd7759_set_bank(3);
    EXPECT_EQ(upd7759_c2.bank, 0);
}

// 00 00 40 <128 data bytes> 00: two 1024-tick silences, 256 codes of 4 ticks, then the end.
TEST_F(Upd, SilencesThenACodeRunThenTheEnd) {
    std::vector<uint8_t> data = {0x00, 0x00, 0x40};
    for (int i = 0; i < 128; i++) data.push_back(0x11);
    data.push_back(0x00);
    auto rom = make_rom(data);
    upd7759_attach_rom(rom.data(), (uint32_t)rom.size());
    upd7759_set_enable(1);
    upd7759_start(0);
    EXPECT_EQ(upd7759_busy(), 1);
    EXPECT_EQ(ticks_until_idle(100000), 290 + 1024 + 1024 + 36 + 256 * 4);
    EXPECT_EQ(upd7759_c2.codes_decoded, 256u);
    EXPECT_EQ(upd7759_c2.sample_starts, 1u);
}

TEST_F(Upd, FirstCommandDelayDependsOnTheBoardKind) {
    auto rom = make_rom({0x40});
    upd7759_attach_rom(rom.data(), (uint32_t)rom.size());
    upd7759_set_enable(1);
    for (int kind : {5, 1}) {
        upd7759_reset_playback();
        c2_board_kind = kind;
        upd7759_start(0);
        const int delay = kind == 5 ? 540 : 290;
        upd7759_run(delay - 1);
        EXPECT_EQ(upd7759_c2.address, 0x21) << "kind " << kind;  // command not read yet
        upd7759_run(1);
        EXPECT_EQ(upd7759_c2.address, 0x22) << "kind " << kind;
    }
}

TEST_F(Upd, RepeatCommandRunsTheNextCommandThreeTimes) {
    std::vector<uint8_t> data = {0xC2, 0x40};
    for (int i = 0; i < 128; i++) data.push_back(0x22);
    data.push_back(0x00);
    auto rom = make_rom(data);
    upd7759_attach_rom(rom.data(), (uint32_t)rom.size());
    upd7759_set_enable(1);
    upd7759_start(0);
    ASSERT_GT(ticks_until_idle(1000000), 0);
    EXPECT_EQ(upd7759_c2.codes_decoded, 768u);
}

// Decoding by hand from the step table: index 0 code 7 -> +10 (index 3), code 7 -> +19
// (index 6), code 15 -> -33 (index 9), code 0 -> +1 (index 8).
TEST_F(Upd, StepTableDecoding) {
    auto rom = make_rom({0x80, 0x03, 0x77, 0xF0, 0x00});
    upd7759_attach_rom(rom.data(), (uint32_t)rom.size());
    upd7759_set_enable(1);
    upd7759_start(0);
    upd7759_run(290 + 36);  // command, then the count byte
    std::vector<int> samples;
    for (int i = 0; i < 4; i++) {
        upd7759_run(i == 0 ? 36 : 4);
        samples.push_back(upd7759_current_sample());
    }
    EXPECT_EQ(samples, (std::vector<int>{10, 29, -4, -3}));
    EXPECT_EQ(upd7759_c2.step_index, 8);
}

TEST_F(Upd, EnableStartAndRangeRules) {
    auto rom = make_rom({0x40, 0x77, 0x77});
    upd7759_attach_rom(rom.data(), (uint32_t)rom.size());
    upd7759_start(0);  // disabled: ignored
    EXPECT_EQ(upd7759_busy(), 0);
    upd7759_set_enable(1);
    upd7759_start(1);  // above the bank's count (0): ignored
    EXPECT_EQ(upd7759_busy(), 0);
    upd7759_start(0);
    upd7759_run(290 + 36 + 8);
    EXPECT_NE(upd7759_current_sample(), 0);
    upd7759_set_enable(0);  // disabling clears the output at once
    EXPECT_EQ(upd7759_current_sample(), 0);
    EXPECT_EQ(upd7759_busy(), 0);
    upd7759_attach_rom(nullptr, 0);
    upd7759_set_enable(1);
    upd7759_start(0);  // no ROM: ignored
    EXPECT_EQ(upd7759_busy(), 0);
}

// Regression: two samples in the second bank, played back to back at 22050 Hz.
TEST_F(Upd, GoldenSampleSequenceHash) {
    std::vector<uint8_t> rom(2 * 131072, 0);
    uint8_t* b = &rom[131072];
    b[0] = 1;  // samples 0 and 1
    b[6] = 0x10;  // sample 0 at byte 0x21
    b[8] = 0x40;  // sample 1 at byte 0x81
    const uint8_t s0[] = {0x00, 0x45, 0xC1, 0x83, 0x20};
    std::copy(s0, s0 + 5, b + 0x21);
    for (int i = 0; i < 0x60; i++) b[0x26 + i] = (uint8_t)(i * 29 + 7);
    b[0x81] = 0x52;
    for (int i = 0; i < 0x80; i++) b[0x82 + i] = (uint8_t)(0xF0 - i * 13);
    upd7759_attach_rom(rom.data(), (uint32_t)rom.size());
    upd7759_set_bank(1);
    upd7759_set_enable(1);
    uint32_t h = FNV1A_BASIS, rem = 0;
    int started = 0;
    for (int i = 0; i < 22050; i++) {
        if (!upd7759_busy() && started < 2) upd7759_start(started++);
        rem += 640000;
        upd7759_run((int32_t)(rem / 22050));
        rem %= 22050;
        int32_t v = upd7759_current_sample();
        h = fnv1a(h, &v, 4);
    }
    EXPECT_EQ(upd7759_c2.sample_starts, 2u);
    EXPECT_EQ(h, 0x522ba42au) << std::hex << h;
}
