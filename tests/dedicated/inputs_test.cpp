// Inputs of the dedicated boards, and the reach of every generator and renderer into
// its packet regions.
#include <gtest/gtest.h>

#include <vector>

#include "boards8/boards8.h"
#include "boards8/dedicated/board8080.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/eq50.h"
#include "boards8/dedicated/inputs.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/ss50.h"
#include "boards8/dedicated/z80bus.h"
#include "cpu68k/m68k.h"
#include "tools/dpacket_kit.h"

namespace {

uint8_t input_bank[0x10000];

class DedicatedInputs : public testing::Test {
protected:
    dpk::Bytes packet;
    uint8_t* saved_bank = nullptr;
    void SetUp() override {
        boards8_seam_init();
        boardd_init();
        std::fill(std::begin(input_bank), std::end(input_bank), 0xFF);
        saved_bank = m68k_bank_ptr[0xC4];
        m68k_bank_ptr[0xC4] = input_bank;
    }
    void TearDown() override {
        m68k_bank_ptr[0xC4] = saved_bank;
        boards8_seam_init();
        boardd_init();
    }
    void load(int type, int variant = 0) {
        packet = dpk::make(type, variant);
        boardd_board_type = type;
        boardd_packet = packet.data();
        boardd_packet_size = static_cast<uint32_t>(packet.size());
        boardd_packet_bind();
        boardd_inputs_init();
    }
    // Pressed controls (active low in the bank).
    static void press(uint8_t system, uint8_t p1 = 0, uint8_t p2 = 0) {
        input_bank[0x1001] = static_cast<uint8_t>(~system);
        input_bank[0x1003] = static_cast<uint8_t>(~p1);
        input_bank[0x1007] = static_cast<uint8_t>(~p2);
    }
};

}  // namespace

TEST_F(DedicatedInputs, CoinOfTypes1To11IsStretchedOverThreeFrames) {
    load(3);
    packet[DPK_PORTS] = 0xFF;
    std::vector<int> seen;
    for (int frame = 0; frame < 6; frame++) {
        press(frame == 1 ? 0x01 : 0x00);
        boardd_map_inputs();
        seen.push_back(!(boardd_input_ports[0] & 0x01));   // type 3: port 0 bit 0, a press clears it
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 1, 0, 0}));
}

TEST_F(DedicatedInputs, WiringByTypeFromTheRestingBytes) {
    load(4);   // sets: P1 right -> port 0 bit 1, coin 2 -> port 2 bit 2
    press(0x02, 0x40);
    boardd_map_inputs();
    EXPECT_EQ(boardd_input_ports[0], 0x02);
    EXPECT_EQ(boardd_input_ports[2], 0x04);
    load(8);   // clears from the resting 0xFF we give the packet; right stick adds buttons
    for (int i = 0; i < 8; i++) packet[DPK_PORTS + i] = 0xFF;
    press(0x10, 0x40 | 0x01, 0x20);
    boardd_map_inputs();
    EXPECT_EQ(boardd_input_ports[2], 0xFF & ~0x08);          // start 1
    EXPECT_EQ(boardd_input_ports[3], 0xFF & ~(0x80 | 0x01));  // P1 right (bit 7), b1 (bit 0)
    EXPECT_EQ(boardd_input_ports[4], 0xFF & ~0x10);          // P2 up (bit 4)
    load(23, 2);   // variant rows: P1 b2 on 0.3, P1 b1 on 2.6
    press(0x00, 0x01 | 0x02);
    boardd_map_inputs();
    EXPECT_EQ(boardd_input_ports[0], 0xFF & ~0x08);
    EXPECT_EQ(boardd_input_ports[2], 0xFF & ~0x40);
    load(23, 0);
    boardd_map_inputs();
    EXPECT_EQ(boardd_input_ports[0], 0xFF & ~0x08);          // variant 0: P1 b1 on 0.3
    EXPECT_EQ(boardd_input_ports[2], 0xF6);
    load(17);   // sets: either coin -> 3.0
    press(0x02);
    boardd_map_inputs();
    EXPECT_EQ(boardd_input_ports[3], 0x01);
    EXPECT_EQ(boardd_input_ports[2], 0x40);                  // resting byte kept
}

TEST_F(DedicatedInputs, Kick48DialsAndFlowerCoinAndWitchFirstRun) {
    load(19, 0);
    press(0x00, 0x80);   // P1 left: 3 steps a frame even on variant 0
    for (int f = 0; f < 90; f++) boardd_map_inputs();
    EXPECT_EQ(boardd_t19.dial[0], (90u * 3) & 255);   // wraps modulo 256
    EXPECT_EQ(boardd_input_ports[0] & 0x08, 0);        // left on variant 0 clears bit 3

    load(25);
    press(0x01);
    boardd_map_inputs();
    EXPECT_EQ(boardd_flower_coin_request, 1);
    boardd_flower_coin_request = 0;
    boardd_map_inputs();   // held, not a new press
    EXPECT_EQ(boardd_flower_coin_request, 0);

    load(26);
    press(0x00);
    boardd_witch_nvram.not_loaded = 1;
    for (uint32_t frame : {299u, 300u, 311u, 312u}) {
        boardd_frames = frame;
        boardd_map_inputs();
        EXPECT_EQ((boardd_input_ports[2] & 0x08) == 0, frame >= 300 && frame <= 311) << frame;
    }
}

// The largest index every generator, renderer and bank copy reads from a region lies
// inside the size the packet check demands for that region.
TEST(DedicatedRegions, EveryMaskFitsItsRegion) {
    struct Reach { int type, region; uint32_t largest; const char* what; };
    const Reach reaches[] = {
        {2, 12, 7 * 32 + 31, "waveform PROM"},
        {18, 12, 7 * 32 + 31, "waveform PROM"},
        {6, 11, 0xFFFF, "ADPCM stream"},
        {7, 11, 0xFFFF, "ADPCM stream"},
        {26, 11, 0x3FFFF, "ADPCM stream"},
        {3, 9, 0x7FFF, "line objects"},
        {10, 10, 0x300 + 255 / 8, "foreground colour"},
        {11, 10, 0x300 + 255 / 8, "foreground colour"},
        {19, 11, 0x7FFF, "8255 ROM window"},
        {19, 13, 0x8000 + 0x4000 + 0x3FFF, "bank copy"},
        {26, 13, 3 * 0x8000 + 0x800 + 30719, "bank copy"},
        {8, 13, 15 * 0x4000 + 0x3FFF, "bank select"},
        {9, 13, 15 * 0x4000 + 0x3FFF, "bank select"},
        {6, 0, 0x10000 + 0x3FFF, "bank select"},
        {7, 1, 0x10000 + 0x3FFF, "bank select"},
        {1, 10, 31, "colour PROM"},
        {2, 10, 32 + 255, "colour PROM"},
        {18, 10, 32 + 255, "colour PROM"},
        {24, 10, 32 + 255, "colour PROM"},
        {3, 10, 767, "colour PROM"},
        {4, 10, 32 + 127 + 256, "colour PROM"},
        {6, 10, 32 + 511, "colour PROM"},
        {10, 10, 512 + 255, "colour PROM"},
        {25, 10, 512 + 255, "colour PROM"},
        {17, 10, 256 + 255, "colour PROM"},
        {19, 10, 1024 + 511, "colour PROM"},
        {21, 10, 31, "colour PROM"},
        {22, 10, 95 + 64, "colour PROM"},
        {22, 9, 4096 + 7 * 256 + 128 + 127, "palette RAM"},
        {23, 10, 32 + 255, "colour PROM"},
        {30, 10, 1023, "colour PROM"},
        {32, 10, 0x380 + 127, "colour PROM"},
    };
    for (const Reach& r : reaches)
        EXPECT_LT(r.largest, boardd_type_region_sizes[r.type - 1][r.region])
            << "type " << r.type << " region " << r.region << " " << r.what;
}

// The boards without a Z80 keep their own latches: the SS50 switch words (active low)
// and coin latch, the EQ50 player and coin words (active high), and the BOARD49
// four-way directions (up beats the sideways ones, left beats right).
TEST_F(DedicatedInputs, Boards29To32MapTheirOwnLatches) {
    using namespace boardd_in;
    load(31);
    press(0, LEFT | B1, UP);
    boardd_map_inputs();
    EXPECT_EQ(boardd_ss50.switches, 0xFFFFu & ~(1u << 8) & ~(1u << 9));
    EXPECT_EQ(boardd_ss50.options & 0xFC, 0xECu);
    press(COIN1);
    boardd_map_inputs();
    EXPECT_EQ(boardd_ss50.coin, 1);
    boardd_ss50.coin = 0;   // the CPU side takes it; a held coin is not a new one
    boardd_map_inputs();
    EXPECT_EQ(boardd_ss50.coin, 0);

    load(32);
    press(COIN1 | START2, UP | B1, LEFT);
    boardd_map_inputs();
    EXPECT_EQ(boardd_eq50.player_word, 0x11u | (0x08u | 0x80u) << 8);
    EXPECT_EQ(boardd_eq50.coin_word & 0x300, 0x100u);

    const struct {
        uint8_t p1;
        uint8_t port1;   // variant 0: player 1 up, right, down, left in bits 4-7, active low
    } four_way[] = {{UP | LEFT, 0xEF}, {LEFT | RIGHT, 0x7F}, {UP | DOWN, 0xEF}, {DOWN | RIGHT, 0xBF}};
    for (const auto& c : four_way) {
        load(29);
        press(0, c.p1);
        boardd_map_inputs();
        EXPECT_EQ(boardd_input_ports[1], c.port1) << std::hex << int(c.p1);
    }
}
