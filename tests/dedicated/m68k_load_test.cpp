// Program load of the 68000 board (type 32).
#include <gtest/gtest.h>

#include <cstring>

#include "boards68k/board16.h"
#include "boards8/boards8.h"
#include "boards8/dedicated/m68k_board.h"
#include "boards8/dedicated/packet.h"
#include "cpu68k/m68k.h"
#include "tools/dpacket_kit.h"

class M68kLoad : public testing::Test {
protected:
    dpk::Bytes packet = dpk::make(32);
    void SetUp() override {
        board16_init();
        boards8_seam_init();
        m68k_memory_init();
        m68k_init();
        boardd_m68k_init();
        // Vectors: SP 0x00040800, PC 0x00000400; program bytes 12 34 at 0x0008.
        dpk::put(packet, 0, 0, {0x00, 0x04, 0x08, 0x00, 0x00, 0x00, 0x04, 0x00, 0x12, 0x34});
        boardd_board_type = 32;
        boardd_packet = packet.data();
        boardd_packet_bind();
    }
    void TearDown() override {
        boards8_seam_init();
        board16_init();
        m68k_memory_init();
    }
};

TEST_F(M68kLoad, ByteOrderFetchBasesVectorsAndMask) {
    boardd_m68k_load(boardd_region[0].data);
    uint16_t word;
    std::memcpy(&word, m68k_code_base + 8, 2);
    EXPECT_EQ(word, 0x1234);                       // host word at code offset 8
    EXPECT_EQ(m68k_read_byte(8), 0x12u);           // a data read sees the 68000 order
    EXPECT_EQ(m68k_read_word(0x01000008), 0x1234u);  // the map repeats every 256 banks
    EXPECT_EQ(m68k_fetch_base[0], m68k_code_base);
    EXPECT_EQ(m68k_fetch_base[4], boardd_m68k_ram_fetch);
    EXPECT_EQ(m68k_fetch_base[1][0], 0xFF);        // a fetch from bank 1 reads 0xFF bytes
    EXPECT_EQ(m68k_fetch_base[1][0xFFFF], 0xFF);
    EXPECT_EQ(m68k_ctx.a[7], 0x00040800u);
    EXPECT_EQ(m68k_ctx.pc, 0x00000400u);
    EXPECT_EQ(m68k_ctx.int_mask, 7u);              // although the reset itself sets 0
    EXPECT_EQ(board16_rte_ack, 1);
    EXPECT_EQ(m68k_get_status(), 0u);
    // Work RAM writes reach the data map and the fetch copy in host word order.
    m68k_write_word(0x40010, 0xBEEF);
    EXPECT_EQ(m68k_read_word(0x40010), 0xBEEFu);
    std::memcpy(&word, boardd_m68k_ram_fetch + 0x10, 2);
    EXPECT_EQ(word, 0xBEEF);
    EXPECT_EQ(m68k_read_long(0x123456), 0xFFFFFFFFu);
}
