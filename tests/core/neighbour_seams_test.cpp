// The parts of the neighbouring seams that already compute something: the System 16B
// divider and multiplier, the fixed-bank pointers, the view rotations, the colour
// row conversion and the per-game default tables.
#include <gtest/gtest.h>

#include <vector>

#include "boards68k/board16.h"
#include "cpu68k/m68k.h"
#include "platform/bitmap.h"
#include "video/video.h"

namespace {

// Bank 0x12 is plain big-endian memory.
class Bus : public testing::Test {
protected:
    // Tests in this fixture start from freshly initialised memory tables and a zeroed bank, so an
    // operand a test doesn't write reads as 0.
    void SetUp() override {
        m68k_memory_init();
        board16_init();
        mem.assign(M68K_BANK_SIZE + M68K_BANK_PADDING, 0);
        // Steps through 0x0012, 0x0112 and so on to 0xFF12, so the bank is found whatever the
        // upper byte of the table index is.
        for (uint32_t e = 0x12; e < 0x10000; e += 0x100) {
            m68k_bank_ptr[e] = mem.data();
            m68k_read_word_table[e] = m68k_bank_read_word;
            m68k_read_long_table[e] = m68k_bank_read_long;
        }
    }
    // The global tables still point into mem, which dies with the fixture, so they are initialised
    // again first.
    void TearDown() override { m68k_memory_init(); }
    // Most significant byte first: 100 is stored as 00 00 00 64.
    void put_long(uint32_t off, uint32_t v) {
        for (int i = 0; i < 4; i++) mem[off + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
    void put_word(uint32_t off, uint16_t v) {
        mem[off] = static_cast<uint8_t>(v >> 8);
        mem[off + 1] = static_cast<uint8_t>(v);
    }
    std::vector<uint8_t> mem;
};

}  // namespace

// Operands are written to bank memory and the results read straight back. Division is signed and
// truncates toward zero, the remainder taking the dividend's sign: -100 / 7 gives -14 and -2,
// while 100 / -7 gives -14 and 2.
TEST_F(Bus, DividerAndMultiplier) {
    struct Case {
        uint32_t dividend;
        uint16_t divisor;
        uint32_t quotient, remainder;
    } cases[] = {
        {100, 7, 14, 2},
        {static_cast<uint32_t>(-100), 7, static_cast<uint32_t>(-14), static_cast<uint32_t>(-2)},
        {100, 0xFFF9, static_cast<uint32_t>(-14), 2},  // -7
        {0x80000000u, 0xFFFF, 0x80000000u, 0},         // the quotient that cannot fit wraps
        {1234, 0, 0, 1234},                            // no divisor
    };
    for (const Case& c : cases) {
        put_long(0x8000, c.dividend);
        put_word(0x8004, c.divisor);
        EXPECT_EQ(board16_divider_read(0x12800E), c.quotient) << c.dividend;
        EXPECT_EQ(board16_divider_read(0x128006), c.remainder) << c.dividend;
    }
    // A second operand pair, at 0x4000. The pair at 0x8000 still holds 1234 and 0, whose quotient
    // is 0, so a result of 10 can only come from here.
    put_long(0x4000, 90);
    put_word(0x4004, 9);
    EXPECT_EQ(board16_divider_read(0x120008), 10u);
    EXPECT_EQ(board16_divider_read(0x120010), 0u);  // any other offset
    put_word(0, 0xFFFE);                            // -2
    put_word(2, 300);
    EXPECT_EQ(board16_multiplier_read(0x120004), static_cast<uint32_t>(-600));
}

// The order matters: io must be in the table before the snapshot and other must replace it
// afterwards, so the two pointers tell the saved entry from the live one. Clearing the flag brings
// back the live table.
TEST_F(Bus, FixedBanksComeFromTheSnapshot) {
    uint8_t io[4], other[4];
    m68k_bank_ptr[0xC4] = io;
    board16_snapshot_fixed_banks();
    EXPECT_EQ(board16_fixed_banks, 1);
    m68k_bank_ptr[0xC4] = other;  // a later remap of the live table
    EXPECT_EQ(board16_bank_pointer(0xC4), io);
    EXPECT_EQ(board16_bank_pointer(0x12), mem.data());
    board16_fixed_banks = 0;
    EXPECT_EQ(board16_bank_pointer(0xC4), other);
}

TEST(VideoSeam, ViewRotations) {
    // The 320x224 view sits centred in the work bitmap: 352 + 320 + 352 = 1024 and 88 + 224 + 88 =
    // 400.
    Bitmap* work = bmp_create(1024, 400);
    vid_view_bitmap = bmp_create_sub(work, 352, 88, 320, 224);
    vid_vertical_bitmap = bmp_create(224, 320);
    vid_view_bitmap->rows[0][319] = 1;  // top right
    vid_view_bitmap->rows[223][0] = 2;  // bottom left
    // Counter-clockwise, the top right corner moves to the top left and the bottom left to the
    // bottom right.
    vid_rotate_view_ccw();
    EXPECT_EQ(vid_vertical_bitmap->rows[0][0], 1);
    EXPECT_EQ(vid_vertical_bitmap->rows[319][223], 2);
    // Wipes the first rotation's marks, so the next checks see only what the clockwise pass
    // writes.
    bmp_clear(vid_vertical_bitmap);
    vid_rotate_view_cw();
    EXPECT_EQ(vid_vertical_bitmap->rows[319][223], 1);
    EXPECT_EQ(vid_vertical_bitmap->rows[0][0], 2);
    bmp_destroy(vid_vertical_bitmap);
    // The sub-bitmap goes before the bitmap it was made from.
    bmp_destroy(vid_view_bitmap);
    bmp_destroy(work);
    vid_seam_init();
}

TEST(VideoSeam, IndexedRowToRgb32) {
    uint32_t colours[256];
    // Entry i is the grey with i in each of its three bytes, so a wrong index shows directly in
    // the result.
    for (int i = 0; i < 256; i++) colours[i] = 0x010101u * i;
    const uint8_t src[3] = {0, 7, 255};
    uint32_t dst[3];
    vid_indexed_row_to_rgb32(dst, src, colours, 3);
    EXPECT_EQ(dst[0], 0u);
    EXPECT_EQ(dst[1], 0x070707u);
    EXPECT_EQ(dst[2], 0xFFFFFFu);
}

// The defaults depend on global board kinds, so each expectation holds for the kind set just
// before it. The same key query (1, 0) gives 57 for kind 0 and 29 for kind 4.
TEST(BoardDefaults, Tables) {
    board16_init();
    mp_board_kind = 2;
    EXPECT_EQ(mp_default_dipswitch2(), 250);
    mp_board_kind = 11;
    EXPECT_EQ(mp_default_dipswitch2(), 240);
    yboard_kind = 3;
    EXPECT_EQ(yboard_default_dipswitch1(), 91);
    yboard_kind = 9;
    EXPECT_EQ(yboard_default_dipswitch1(), 234);
    yboard_kind = 0;
    EXPECT_EQ(yboard_default_key(1, 0), 57);
    yboard_kind = 4;
    EXPECT_EQ(yboard_default_key(1, 0), 29);
    EXPECT_EQ(yboard_default_key(2, 7), 30);
    EXPECT_EQ(yboard_default_key(0, 6), 73);
    EXPECT_EQ(yboard_default_key(0, 8), 127);
    EXPECT_EQ(yboard_default_key(3, 0), 127);
    board16_init();
}
