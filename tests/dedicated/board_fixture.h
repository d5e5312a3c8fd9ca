// A dedicated board started from a synthetic packet, as the runner's first frame
// would start it, with the driver's whole state reset before and after each test.
#pragma once

#include <gtest/gtest.h>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/runner.h"
#include "core/exit.h"
#include "tools/dpacket_kit.h"

class DedicatedBoardTest : public testing::Test {
protected:
    dpk::Bytes packet;
    void SetUp() override { reset_all(); }
    void TearDown() override { reset_all(); }
    static void reset_all() {
        boards8_seam_init();
        boardd_init();
        emu_exit_init();
    }
    // Sets up the board of `packet` (its type from the header).
    void start() {
        boardd_board_type = packet[DPK_TYPE];
        boardd_packet = packet.data();
        boardd_packet_size = static_cast<uint32_t>(packet.size());
        boardd_setup();
    }
};
