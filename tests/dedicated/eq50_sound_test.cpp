// The EQ50 (type 32) sound output: the DC tracker, the group volumes over the tone
// generator, the noise offset, and the bongo samples with their volumes.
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

// A silent board: the counter term (-63 / 180) starts at -44 and the tracker takes it
// away within a few thousand samples.
TEST_F(Eq50Sound, SilentBoardSettlesToZero) {
    boardd_board_type = 32;
    EXPECT_EQ(boardd_generate_sample(), -44);
    int last = 0;
    for (int i = 0; i < 5000; i++) last = boardd_eq50_sample();
    EXPECT_EQ(last, 0);
}

// A keyed tone is heard through its group's volume only; the noise output follows the
// offset the 8085's port B sets.
TEST_F(Eq50Sound, GroupVolumesAndNoiseOffset) {
    tonegen_write(12, 0x1F);   // group 0: all four octave sums, the envelope held
    tonegen_write(0, 0x80 | 40);
    boardd_eq50.volume_a = 0;
    const double quiet = energy(6000, 4410);
    boardd_eq50.volume_a = 15;
    const double loud = energy(6000, 4410);
    EXPECT_EQ(quiet, 0.0);
    EXPECT_GT(loud, 4410.0 * 4);    // an rms above 2 steps
    tonegen_write(0, 0x00);         // key off
    boardd_eq50.volume_a = 0;
    tonegen_write(0, 0x80 | 0x7F);
    tonegen_write(0, 0xD8);         // voice 0 on noise
    boardd_eq50.offset = 0.0;
    const double no_offset = energy(6000, 4410);
    boardd_eq50.offset = 0.8;
    const double with_offset = energy(100, 4410);
    EXPECT_GT(with_offset, no_offset);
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
