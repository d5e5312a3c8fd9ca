// The dedicated boards that carry an analog sound circuit start it at set-up and take
// every output sample from the wrapper: type 31 (Space Wars), type 14 variant 1 (Frogs)
// and type 14 variants 17 and 20 (Borderline).
#include <gtest/gtest.h>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/report.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/soundgen.h"
#include "core/exit.h"
#include "gvnet48/gvnet48.h"
#include "tools/dpacket_kit.h"

namespace {

class CircuitBoards : public testing::Test {
protected:
    dpk::Bytes packet;
    void SetUp() override {
        boards8_seam_init();
        boardd_init();
        emu_exit_init();
    }
    void TearDown() override {
        boards8_seam_init();
        boardd_init();
        emu_exit_init();
        gvnet48_shutdown();
    }
    void board(int type, int variant) {
        packet = dpk::make(type, variant);
        boardd_board_type = type;
        boardd_packet = packet.data();
        boardd_packet_size = static_cast<uint32_t>(packet.size());
    }
};

TEST_F(CircuitBoards, EachCircuitBoardSamplesItsCircuit) {
    struct Case {
        int type, variant, game;
    };
    for (const Case k : {Case{31, 0, 5}, Case{14, 1, 3}, Case{14, 17, 4}, Case{14, 20, 4}}) {
        SCOPED_TRACE(std::to_string(k.type) + "/" + std::to_string(k.variant));
        SetUp();
        board(k.type, k.variant);
        testing::internal::CaptureStderr();
        for (int f = 0; f < 30; f++) boardd_run_frame(0);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(boardd_netlist_active, 1);
        gvnet48 *g = gvnet48_instance();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->board.game, k.game);
        EXPECT_EQ(g->samples, boardd_audio.produced);  // one circuit sample per ring sample
        EXPECT_GT(boardd_audio.produced, 10000u);
        // A latch write stamped in the board's cycles reaches the circuit's inputs.
        gvnet48_write(static_cast<uint32_t>((g->samples + 1) / 22050.0 * g->write_clock), 0, 0x01);
        boardd_run_frame(0);
        EXPECT_EQ(g->writes, 1u);
        testing::internal::CaptureStderr();
        boardd_exit_report();
        EXPECT_NE(testing::internal::GetCapturedStderr().find("GVNET48 writes=1 late=0 pending=0"), std::string::npos);
    }
}

TEST_F(CircuitBoards, SpaceWarsPowerOnNoiseReachesTheRing) {
    board(31, 0);
    for (int f = 0; f < 30; f++) boardd_run_frame(0);
    int nonzero = 0;
    for (uint32_t i = 0; i < BOARD_RING_SIZE; i++) nonzero += boardd_audio.ring.data[i] != 0;
    EXPECT_GT(nonzero, 1000);  // all inputs 0: the switches conduct and the noise paths sound
}

}  // namespace
