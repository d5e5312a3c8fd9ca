// The game-data packet check of the dedicated boards, its tables and its queries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "boards8/boards8.h"
#include "boards8/dedicated/packet.h"
#include "tools/dpacket_kit.h"

namespace {

// The packet length of every type as the board documentation lists it (256 plus the
// region sizes): an independent figure for the region-size table.
const uint32_t kLength[32] = {229664, 263968, 296736, 394016, 394016, 820000,  1409824, 1704224,
                              1245472, 541760, 541760, 366880, 196960, 197216, 477952,  486400,
                              344832, 242720, 567040, 663840, 229664, 369056, 263264,  270880,
                              476160, 1376768, 7344416, 269664, 213280, 203168, 197344, 485376};

// The eight header values of each type as documented, for the header table.
const uint32_t kHeader[32][8] = {
    {256, 224, 0, 16, 3072000, 1789772, 60606061, 1000000}, {288, 224, 0, 0, 3072000, 0, 60606061, 1000000},
    {240, 224, 8, 0, 4000000, 4000000, 60000000, 1000000},  {224, 224, 24, 16, 2578080, 0, 61034091, 1000000},
    {224, 224, 24, 16, 2578080, 0, 61034091, 1000000},      {256, 224, 0, 16, 3072000, 0, 60000000, 1000000},
    {256, 224, 0, 16, 3072000, 0, 60000000, 1000000},       {256, 240, 0, 8, 6000000, 4000000, 60000000, 1000000},
    {256, 240, 0, 8, 6000000, 4000000, 60000000, 1000000},  {288, 224, 0, 16, 3072000, 3072000, 59673660, 1000000},
    {288, 224, 0, 16, 3072000, 3072000, 59673660, 1000000}, {256, 224, 0, 0, 4992000, 0, 59090909, 1000000},
    {128, 192, 0, 0, 4000000, 0, 15625, 256},               {256, 224, 0, 0, 1933560, 0, 60, 1},
    {512, 224, 0, 0, 4992000, 0, 59090909, 1000000},        {512, 224, 0, 0, 4992000, 4992000, 59090909, 1000000},
    {256, 224, 0, 16, 3000000, 0, 60, 1},                   {288, 224, 0, 0, 3072000, 0, 60606061, 1000000},
    {256, 224, 0, 16, 3000000, 0, 15625, 263},              {256, 224, 0, 16, 4000000, 3000000, 15625, 264},
    {256, 224, 0, 16, 3072000, 1789772, 2000, 33},          {256, 224, 0, 16, 3000000, 1500000, 60, 1},
    {256, 224, 0, 16, 3072000, 1789772, 2000, 33},          {256, 224, 0, 16, 3072000, 3072000, 60, 1},
    {288, 224, 0, 16, 4608000, 4608000, 2000, 33},          {240, 192, 8, 32, 3000000, 3000000, 60, 1},
    {256, 224, 0, 16, 6000000, 6000000, 115, 2},            {1024, 832, 0, 0, 3867120, 0, 40, 1},
    {256, 224, 0, 0, 2079000, 0, 5197500, 86460},           {256, 232, 0, 0, 1933560, 0, 5156160, 85936},
    {1024, 768, 0, 0, 4980750, 0, 4980750, 131072},         {256, 208, 0, 24, 3000000, 6000000, 60, 1},
};

int check(const dpk::Bytes& p, int type) { return boardd_check_packet(p.data(), static_cast<uint32_t>(p.size()), type); }

// Port bytes a type's rule examines (by variant), from the documented rule table.
uint8_t checked_ports(int type) {
    switch (type) {
    case 14: return 0x0F;
    case 19: return 0x1F;
    case 17: case 18: case 20: case 21: case 22: case 23: case 24: case 25:
    case 26: case 27: case 28: case 29: case 30: case 31: case 32: return 0xFF;
    default: return 0;
    }
}

bool layout_fixed(int type) { return type == 12 || type == 14 || type >= 15; }

}  // namespace

TEST(DPacket, TablesMatchTheDocumentedRowsAndLengths) {
    for (int t = 1; t <= 32; t++) {
        SCOPED_TRACE(t);
        const DPacketTypeHeader& h = boardd_type_headers[t - 1];
        const uint32_t row[8] = {h.width, h.height, h.x_offset, h.y_offset, h.main_clock, h.second_clock, h.rate_num, h.rate_den};
        EXPECT_EQ(0, std::memcmp(row, kHeader[t - 1], sizeof row));
        EXPECT_EQ(boardd_packet_length(t), kLength[t - 1]);
    }
    EXPECT_EQ(boardd_packet_length(0), 0u);
    EXPECT_EQ(boardd_packet_length(33), 0u);
    // Spot rows of the VIC Dual variant table.
    EXPECT_EQ(boardd_vic_variants[7].map, 3);
    EXPECT_EQ(boardd_vic_variants[7].layout, 3);
    EXPECT_EQ(0, std::memcmp(boardd_vic_variants[7].ports, "\xFF\x60\x7E\x00", 4));
    EXPECT_EQ(boardd_vic_variants[0].palette, 0);
    EXPECT_EQ(0, std::memcmp(boardd_vic_variants[22].ports, "\xF7\xF7\xD5\xF3", 4));
}

// Every type and variant: accepted at its exact length; refused with a trailing byte,
// a shifted region descriptor, a pixel of 16 in any pixel region, a wrong layout, a
// wrong port byte, or a variant past the type's last.
TEST(DPacket, EveryTypeAndVariantAcceptedAndEachRuleRefuses) {
    for (int t = 1; t <= 32; t++) {
        for (int v = 0; v < dpk::variant_count(t); v++) {
            SCOPED_TRACE(testing::Message() << "type " << t << " variant " << v);
            dpk::Bytes p = dpk::make(t, v);
            ASSERT_EQ(p.size(), kLength[t - 1]);
            ASSERT_EQ(check(p, t), 1);
            EXPECT_EQ(check(p, t == 1 ? 2 : 1), 0);  // another board type

            dpk::Bytes longer = p;
            longer.push_back(0);
            EXPECT_EQ(check(longer, t), 0);

            for (int r = 0; r < DPACKET_REGIONS; r++) {
                dpk::Bytes shifted = p;
                dpk::put32(shifted, DPK_REGION_TABLE + 8 * r, dpk::region_offset(p, r) + 1);
                EXPECT_EQ(check(shifted, t), 0) << "region " << r;
                const bool pixels = r >= 3 && r <= 8 && !(t == 12 && r == 4);
                if (dpk::region_size(p, r) == 0) continue;
                dpk::Bytes hot = p;
                dpk::region(hot, r)[dpk::region_size(p, r) - 1] = 16;
                EXPECT_EQ(check(hot, t), pixels ? 0 : 1) << "region " << r;
            }
            if (layout_fixed(t)) {
                dpk::Bytes turned = p;
                turned[DPK_LAYOUT] ^= 2;
                EXPECT_EQ(check(turned, t), 0);
            }
            for (int i = 0; i < 8; i++) {
                dpk::Bytes port = p;
                port[DPK_PORTS + i] ^= 0x01;
                EXPECT_EQ(check(port, t), (checked_ports(t) >> i & 1) ? 0 : 1) << "port byte " << i;
            }
        }
        dpk::Bytes past = dpk::make(t, 0);
        past[DPK_VARIANT] = static_cast<uint8_t>(dpk::variant_count(t));
        const bool free_variant = t <= 13 && t != 10;
        EXPECT_EQ(check(past, t), free_variant ? 1 : 0) << "type " << t;
    }
}

TEST(DPacket, CommonRulesAndDocumentedEdges) {
    dpk::Bytes p = dpk::make(3);
    // 255 bytes: refused before any header byte is read (an exact-size copy, so a
    // read past it would be caught by the address sanitizer build).
    std::vector<uint8_t> short_packet(p.begin(), p.begin() + 255);
    EXPECT_EQ(boardd_check_packet(short_packet.data(), 255, 3), 0);
    EXPECT_EQ(boardd_check_packet(nullptr, 0, 3), 0);
    for (int bad : {0, 33}) EXPECT_EQ(check(p, bad), 0);
    for (auto [at, value] : std::vector<std::pair<int, int>>{{0, 'z'}, {4, 4}, {5, 4}, {6, 2}}) {
        dpk::Bytes q = p;
        q[at] = static_cast<uint8_t>(value);
        EXPECT_EQ(check(q, 3), 0) << "byte " << at;
    }
    // Header values must equal the row.
    dpk::Bytes wide = p;
    dpk::put16(wide, DPK_WIDTH, 256);
    EXPECT_EQ(check(wide, 3), 0);
    dpk::Bytes slow = p;
    dpk::put32(slow, DPK_MAIN_CLOCK, 3999999);
    EXPECT_EQ(check(slow, 3), 0);

    // Type 27 is allowed past 4 MB; the same length for another type is refused by rule 1.
    dpk::Bytes big = dpk::make(27);
    EXPECT_GT(big.size(), 4194304u);
    EXPECT_EQ(check(big, 27), 1);
    EXPECT_EQ(boardd_check_packet(big.data(), static_cast<uint32_t>(big.size()), 26), 0);

    // Type 12: layout 3 required, then any variant byte.
    dpk::Bytes turbo = dpk::make(12);
    turbo[DPK_VARIANT] = 0xA7;
    EXPECT_EQ(check(turbo, 12), 1);
    turbo[DPK_LAYOUT] = 0;
    EXPECT_EQ(check(turbo, 12), 0);

    // Type 19: variant 2 needs port byte 10 = 3F and layout 3; variant 0 needs 1F and 0.
    dpk::Bytes kick = dpk::make(19, 2);
    EXPECT_EQ(kick[DPK_PORTS + 2], 0x3F);
    EXPECT_EQ(kick[DPK_LAYOUT], 3);
    kick[DPK_LAYOUT] = 0;
    EXPECT_EQ(check(kick, 19), 0);
    kick = dpk::make(19, 0);
    kick[DPK_PORTS + 2] = 0x3F;
    EXPECT_EQ(check(kick, 19), 0);

    // Type 29 variant 4 needs its own header values, not the type's row.
    dpk::Bytes b49 = dpk::make(29, 4);
    ASSERT_EQ(check(b49, 29), 1);
    const DPacketTypeHeader& row = boardd_type_headers[28];
    dpk::put32(b49, DPK_MAIN_CLOCK, row.main_clock);
    dpk::put32(b49, DPK_RATE_NUM, row.rate_num);
    dpk::put32(b49, DPK_RATE_DEN, row.rate_den);
    EXPECT_EQ(check(b49, 29), 0);

    // Type 23 variant 1 needs width 288.
    dpk::Bytes t23 = dpk::make(23, 1);
    dpk::put16(t23, DPK_WIDTH, 256);
    EXPECT_EQ(check(t23, 23), 0);
    dpk::put16(t23, DPK_WIDTH, 288);
    EXPECT_EQ(check(t23, 23), 1);

    // Type 14 and 28 option bytes.
    dpk::Bytes vic = dpk::make(14, 9);
    vic[DPK_OPTION_A] = 3;
    EXPECT_EQ(check(vic, 14), 0);
    vic = dpk::make(14, 9);
    vic[DPK_OPTION_B] = 0;
    EXPECT_EQ(check(vic, 14), 0);
    dpk::Bytes g80v = dpk::make(28, 2);
    EXPECT_EQ(g80v[DPK_OPTION_A], 0x52);
    g80v[DPK_OPTION_A] = 0x40;
    EXPECT_EQ(check(g80v, 28), 0);
}

class DPacketLoaded : public testing::Test {
protected:
    void TearDown() override { boards8_seam_init(); }
    void load(dpk::Bytes& p) {
        boardd_board_type = p[DPK_TYPE];
        boardd_packet = p.data();
        boardd_packet_size = static_cast<uint32_t>(p.size());
    }
};

TEST_F(DPacketLoaded, FrameRateAndQueries) {
    boards8_seam_init();
    EXPECT_EQ(boardd_audio_buses(), 0);
    boardd_board_type = 30;
    EXPECT_FALSE(boardd_has_analog_input());   // no packet yet

    dpk::Bytes t13 = dpk::make(13);
    load(t13);
    EXPECT_EQ(boardd_frame_rate(), 61.03515625);
    dpk::Bytes b49 = dpk::make(29, 4);
    load(b49);
    EXPECT_EQ(boardd_frame_rate(), 60.0);
    EXPECT_EQ(boardd_variant(), 4);

    struct Case { int type, variant; bool analog; int buses; };
    for (const Case& c : std::vector<Case>{{30, 0, true, 0}, {28, 1, false, 0}, {28, 2, true, 0}, {19, 0, false, 0},
                                           {19, 3, true, 0}, {12, 0, false, 4}, {15, 0, false, 2}, {27, 1, false, 2},
                                           {16, 0, false, 0}}) {
        dpk::Bytes p = dpk::make(c.type, c.variant);
        load(p);
        EXPECT_EQ(boardd_has_analog_input(), c.analog) << c.type << "/" << c.variant;
        EXPECT_EQ(boardd_audio_buses(), c.buses) << c.type;
    }
}
