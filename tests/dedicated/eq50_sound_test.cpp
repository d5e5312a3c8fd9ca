// The EQ50 (type 32) sound output: the DC tracker, every register term of the mix as
// the 8085's handlers set it, and the bongo samples with their volumes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "board_fixture.h"
#include "boards8/dedicated/eq50.h"
#include "boards8/dedicated/eq50_sound.h"
#include "boards8/dedicated/soundgen.h"
#include "boards8/dedicated/tonegen.h"
#include "boards8/recorded/tpcm.h"
#include "tools/tpcm_kit.h"

namespace {

class Eq50Sound : public DedicatedBoardTest {
protected:
    tpcm::Bytes bongos;
    void SetUp() override {
        DedicatedBoardTest::SetUp();
        packet = dpk::make(32, 0);
        start();
    }
    void TearDown() override {
        boardd_eq50.bongos.image = nullptr;   // the test's own bytes
        DedicatedBoardTest::TearDown();
    }
    // Sum of squares of n samples after the tracker has settled for `settle`.
    static double energy(int settle, int n) {
        for (int i = 0; i < settle; i++) boardd_eq50_sample();
        double e = 0;
        for (int i = 0; i < n; i++) {
            const double s = boardd_eq50_sample();
            e += s * s;
        }
        return e;
    }
};

}  // namespace

// A silent board: the level of the two 6-bit tone-group volumes ((c1 + c2 - 63) / 180)
// is the first sample, and the tracker takes it away within a few thousand samples.
// The volumes reach the mix through the 8085's writes: the 8155's port B picks the
// groups the volume byte at 0xC0D0 goes to.
TEST_F(Eq50Sound, ToneGroupVolumesGiveALevelTheTrackerRemoves) {
    struct Row {
        uint8_t select, volume;
        int first;
    };
    for (const Row& row : {Row{0, 63, -44}, Row{1, 63, 0}, Row{3, 63, 44}, Row{3, 0x7F, 44}}) {
        SCOPED_TRACE(testing::Message() << "select " << int(row.select) << " volume " << int(row.volume));
        reset_all();
        start();
        boardd_i8155_port_out(0xE2, row.select);
        boardd_i8085_write(0xC0D0, row.volume);
        boardd_board_type = 32;
        EXPECT_EQ(boardd_generate_sample(), row.first);
        int last = 0;
        for (int i = 0; i < 5000; i++) last = boardd_eq50_sample();
        EXPECT_EQ(last, 0);
    }
}

// Each register the mix reads, set through the 8085's handlers (memory writes, or 8155
// port writes where `port` is set): after the `common` writes, the `on` writes make the
// board louder than the `off` writes (silent ones where `off_silent`).
TEST_F(Eq50Sound, EachMixRegisterIsHeardThroughThe8085Handlers) {
    struct Write {
        bool port;
        uint16_t address;
        uint8_t value;
    };
    struct Row {
        const char* what;
        std::vector<Write> common, off, on;
        bool off_silent;
    };
    const std::vector<Write> group0 = {{false, 0xC08C, 0x1F}, {false, 0xC080, 0x80 | 40}};
    const std::vector<Write> group1 = {{false, 0xC08D, 0x1F}, {false, 0xC084, 0x80 | 40}};
    const std::vector<Write> ay_tone = {{false, 0xC0A1, 7}, {false, 0xC0A0, 0x3E}, {false, 0xC0A1, 0},
                                        {false, 0xC0A0, 0x80}, {false, 0xC0A1, 8}};
    const Row rows[] = {
        {"gain high nibble: group 0", group0, {{true, 0xE1, 0x0F}}, {{true, 0xE1, 0xF0}}, true},
        {"gain low nibble: group 1", group1, {{true, 0xE1, 0xF0}}, {{true, 0xE1, 0x0F}}, true},
        {"control low nibble: voice 7 solo", {{false, 0xC087, 0x80 | 52}}, {{true, 0xE3, 0x00}},
         {{true, 0xE3, 0x0F}}, true},
        {"control bit 5: the second solo output", {{false, 0xC087, 0x80 | 52}}, {{true, 0xE3, 0x0F}},
         {{true, 0xE3, 0x2F}}, false},
        // AY port B: bit 3 restarts the noise level; bits 0-1 weigh it.
        {"noise control bits 0-1", {{false, 0xC0A1, 15}}, {{false, 0xC0A0, 0x08}}, {{false, 0xC0A0, 0x0B}}, true},
        {"noise offset (port B bit 6, with bit 2 rising)", {{false, 0xC0A1, 15}}, {{false, 0xC0A0, 0x00}}, {{false, 0xC0A0, 0x44}},
         true},
        {"DAC: the AY's own tone", ay_tone, {{false, 0xC0A0, 0}}, {{false, 0xC0A0, 15}}, true},
    };
    auto apply = [](const std::vector<Write>& writes) {
        for (const Write& w : writes) {
            if (w.port) {
                boardd_i8155_port_out(static_cast<uint8_t>(w.address), w.value);
            } else {
                boardd_i8085_write(w.address, w.value);
            }
        }
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        reset_all();
        start();
        apply(row.common);
        apply(row.off);
        const double off = energy(6000, 4410);
        apply(row.on);
        const double on = energy(100, 4410);
        if (row.off_silent) {
            EXPECT_EQ(off, 0.0);
        }
        EXPECT_GT(on, 4410.0);   // an rms above 1 step
        EXPECT_GT(on, off * 1.5);
    }
}

// Bongo k plays its entry once at volume/3 of 0.0693 of full scale, then stops.
TEST_F(Eq50Sound, BongosPlayOnceAtTheirVolume) {
    bongos = tpcm::make({std::vector<int16_t>(64, 16384), {}, std::vector<int16_t>(8, -32768)});
    ASSERT_EQ(tpcm_check(&boardd_eq50.bongos, bongos.data(), static_cast<uint32_t>(bongos.size()), tpcm_eq50_limits()),
              nullptr);
    boardd_eq50.bongos.image = bongos.data();
    for (int i = 0; i < 20000; i++) boardd_eq50_sample();   // settled
    boardd_eq50.bongo[0] = {0, 1, 3};
    boardd_eq50.bongo[1] = {0, 1, 3};   // an empty entry: ends at once
    boardd_eq50.bongo[2] = {0, 1, 2};
    // First sample: 0.5 x 3 + (-1) x 2, each x 0.33 x 0.21 = -0.03465, x 127 = -4.4.
    EXPECT_EQ(boardd_eq50_sample(), -4);
    EXPECT_EQ(boardd_eq50.bongo[1].active, 0u);
    for (int i = 1; i < 8; i++) boardd_eq50_sample();
    EXPECT_EQ(boardd_eq50.bongo[2].active, 0u);
    EXPECT_EQ(boardd_eq50_sample(), 13);   // 0.5 x 3 x 0.0693 x 127 = 13.2, less what the tracker took
    for (int i = 9; i < 64; i++) boardd_eq50_sample();
    EXPECT_EQ(boardd_eq50.bongo[0].active, 0u);
    EXPECT_EQ(boardd_eq50.bongo[0].position, 64u);
}
