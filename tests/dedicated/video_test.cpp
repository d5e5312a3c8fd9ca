// Colour tables, the palette word, geometry and transfer, and the renderers of
// types 1-11 (fast and per-pixel paths alike).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "boards8/boards8.h"
#include "boards8/common/frame_transfer.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/bus_t1_11.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/render_t1_11.h"
#include "boards8/dedicated/turbo_family.h"
#include "boards8/dedicated/video.h"
#include "platform/platform.h"
#include "tools/dpacket_kit.h"

namespace {

class DedicatedVideo : public testing::Test {
protected:
    dpk::Bytes packet;
    void SetUp() override {
        boards8_seam_init();
        boardd_init();
    }
    void TearDown() override {
        win_gfx_simd = 1;
        unsetenv("VLD_TRANSFER_REFERENCE48");
        boards8_seam_init();
        boardd_init();
    }
    void load(int type, int variant = 0, int layout = -1) {
        packet = dpk::make(type, variant);
        if (layout >= 0) packet[DPK_LAYOUT] = static_cast<uint8_t>(layout);
        boardd_board_type = type;
        boardd_packet = packet.data();
        boardd_packet_size = static_cast<uint32_t>(packet.size());
        boardd_packet_bind();
        boardd_video_setup();
    }
    uint32_t colour(uint32_t pen) { return boardd_colours[pen]; }
};

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

}  // namespace

TEST_F(DedicatedVideo, ColourTableSpotChecks) {
    load(3);
    dpk::region(packet, 10)[521 - 256] = 0xFF;   // all bits set
    dpk::region(packet, 10)[9] = 0x00;
    boardd_build_colours();
    EXPECT_EQ(colour(521), rgb(255, 255, 255));   // blue forced to 255 whatever the PROM
    EXPECT_EQ(colour(9), 0u);
    EXPECT_EQ(colour(1023), 0u);                  // pen 1023 is black on every type but 16

    for (int variant : {0, 1}) {
        load(21, variant);
        boardd_build_colours();
        for (uint32_t pen = 36; pen <= 39; pen++)
            EXPECT_EQ(colour(pen) & 0xFF, variant ? 85u : 86u) << pen << " variant " << variant;
        EXPECT_EQ(colour(32), 0u);
        EXPECT_EQ(colour(128), rgb(255, 255, 0));
        EXPECT_EQ(colour(64 + 0b110110), rgb(255, 214, 194));   // Q[2 P4 + P5], Q[2 P2 + P3], Q[2 P0 + P1]
    }

    load(1);
    dpk::region(packet, 10)[5] = 0b10'011'101;   // R 5 -> 162, G 3 -> 91, B 2 -> 148
    boardd_build_colours();
    EXPECT_EQ(colour(5), rgb(162, 91, 148));
    EXPECT_EQ(colour(37), rgb(162, 91, 148));     // PROM[P AND 31]
    EXPECT_EQ(colour(32), rgb(0, 0, 71));
    EXPECT_EQ(colour(33), 0u);
    EXPECT_EQ(boardd_pen_lookup[33], 1);

    load(8);
    boardd_main_image[0xED07] = 0x3C;
    boardd_main_image[0xEE07] = 0x0F;
    boardd_build_colours();
    EXPECT_EQ(colour(7), rgb(0xC * 17, 3 * 17, 255));
    EXPECT_EQ(colour(263), colour(7));

    load(10);
    dpk::region(packet, 10)[0x12] = 0x0F;
    dpk::region(packet, 10)[0x112] = 0x05;
    dpk::region(packet, 10)[0x212] = 0x0A;
    boardd_build_colours();
    EXPECT_EQ(colour(0x112), rgb(255, 14 + 67, 31 + 143));

    load(16);
    boardd_build_colours();
    EXPECT_NE(colour(1023), 0u);                   // type 16 keeps its computed pen 1023
}

TEST_F(DedicatedVideo, PaletteWordPacking) {
    load(13);
    boardd_colours[5] = rgb(0xA8, 0x74, 0x58);    // R 1010 1 000, G 0111 0 1 00, B 0101 1 000
    EXPECT_EQ(boardd_palette_word(5), 0x5u | 0xAu << 8 | 1u << 4 | 0x7u << 12 | 0u << 5 | 1u << 7 | 1u << 6);
    boardd_colours[6] = rgb(255, 255, 255);
    EXPECT_EQ(boardd_palette_word(6 + 1024), 0xFFFFu);   // only 10 pen bits are used
}

TEST_F(DedicatedVideo, GeometryAndLayouts) {
    struct Case { int type, variant, layout, width, height; };
    for (const Case& c : std::vector<Case>{{3, 0, 0, 240, 224}, {10, 0, 3, 224, 288}, {21, 0, 1, 224, 256},
                                           {12, 0, 3, 320, 256}, {13, 0, 0, 384, 384}, {15, 0, 0, 512, 512},
                                           {16, 0, 0, 640, 448}, {28, 3, 0, 832, 1024}, {28, 0, 0, 1024, 832},
                                           {30, 0, 0, 256, 280}}) {
        load(c.type, c.variant, c.layout);
        EXPECT_EQ(boardd_screen_width(), c.width) << c.type;
        EXPECT_EQ(boardd_screen_height(), c.height) << c.type;
    }
    // Layout 3, 288 x 224: the output's top row is native column 287, from native
    // row 0 at the left to row 223 at the right.
    load(10, 0, 3);
    for (int r = 0; r < 224; r++)
        for (int c = 0; c < 288; c++) boardd_frame[r * BOARDD_FRAME_WIDTH + c] = static_cast<uint16_t>(r * 4 + (c == 287));
    std::vector<uint16_t> out(224 * 288);
    boardd_transfer_frame(out.data(), 2);
    for (int c = 0; c < 224; c++) ASSERT_EQ(out[c], c * 4 + 1) << c;
    // Layout 1 (height H): pixel x = 0 reads native row H - 1.
    load(21, 0, 1);
    boardd_frame[223 * BOARDD_FRAME_WIDTH + 5] = 77;
    EXPECT_EQ(boardd_frame_pixel(0, 5), 77);
    // Layouts 0 and 2 leave the picture as drawn.
    for (int layout : {0, 2}) {
        load(10, 0, layout);
        boardd_frame[3 * BOARDD_FRAME_WIDTH + 9] = 55;
        EXPECT_EQ(boardd_frame_pixel(9, 3), 55);
    }
}

TEST_F(DedicatedVideo, FastTransferEqualsPerPixelOnRandomFrames) {
    std::mt19937 rng(7);
    struct Case { int type, variant, layout; };
    for (const Case& c : std::vector<Case>{{21, 0, 1}, {19, 1, 3}, {20, 0, 0}, {14, 2, 3}, {13, 0, 0}}) {
        SCOPED_TRACE(c.type);
        load(c.type, c.variant, c.layout);
        for (uint16_t& p : boardd_frame) p = static_cast<uint16_t>(rng() & 1023);
        const size_t n = static_cast<size_t>(boardd_screen_width()) * boardd_screen_height();
        std::vector<uint16_t> fast(n), reference(n);
        boardd_transfer_frame(fast.data(), 2);
        setenv("VLD_TRANSFER_REFERENCE48", "1", 1);
        boardd_transfer_frame(reference.data(), 2);
        unsetenv("VLD_TRANSFER_REFERENCE48");
        EXPECT_EQ(fast, reference);
        std::vector<uint16_t> by_pixel(n);
        for (int r = 0; r < boardd_screen_height(); r++)
            for (int x = 0; x < boardd_screen_width(); x++) by_pixel[r * boardd_screen_width() + x] = boardd_frame_pixel(x, r);
        EXPECT_EQ(fast, by_pixel);
    }
}

// Type 15's rows below its panel are the game rows mirrored, each twice, with the
// reticle's pixels in the brightened half of the table. The one-pass fast path and the
// plain loop of VLD_TRANSFER_C48 give the same picture (on pens and mask bytes of every
// value, not only 0 and 1), and the switch really takes the plain loop: one row of it
// for each of the 448 mirrored rows, none without the switch.
TEST_F(DedicatedVideo, Type15MirrorIsTheSameWithThePlainLoop) {
    std::mt19937 rng(15);
    for (uint16_t& p : boardd_t3_game) p = static_cast<uint16_t>(rng());
    for (uint8_t& m : boardd_t3.reticle_mask) m = (rng() & 7) == 0 ? static_cast<uint8_t>(rng() | 1) : 0;
    boardd_t3_game[0] = 0xFFFF;   // the last column of row 64, brightened: the pen wraps
    boardd_t3.reticle_mask[511] = 0x80;
    std::vector<uint16_t> rows[2];
    for (int plain = 0; plain < 2; plain++) {
        boardd_plain_mirror_rows = 0;
        if (plain) setenv("VLD_TRANSFER_C48", "", 1);
        load(15);
        unsetenv("VLD_TRANSFER_C48");
        ASSERT_EQ(boardd_screen_width(), 512);
        rows[plain].resize(512 * 512);
        boardd_transfer_frame(rows[plain].data(), 2);
        EXPECT_EQ(boardd_plain_mirror_rows, plain ? 448u : 0u) << "plain " << plain;
    }
    EXPECT_EQ(rows[0], rows[1]);
    EXPECT_EQ(rows[0][64 * 512 + 511], 0x00FF);
    for (int y : {0, 63, 64, 65, 300, 511})
        for (int x : {0, 1, 7, 8, 255, 504, 511})
            EXPECT_EQ(rows[0][y * 512 + x], boardd_frame_pixel(x, y)) << x << "," << y;
    const int r = 300 - 64;
    EXPECT_EQ(rows[0][300 * 512 + 7], static_cast<uint16_t>(boardd_t3_game[(r / 2) * 512 + 504] +
                                                           (boardd_t3.reticle_mask[r * 512 + 7] ? 256 : 0)));
}

// Every renderer of types 1-11 on random memory, latches and graphics: the fast path
// and the per-pixel path draw the same frame.
TEST_F(DedicatedVideo, RenderersFastEqualsPerPixel) {
    std::mt19937 rng(11);
    for (int type = 1; type <= 11; type++) {
        for (int trial = 0; trial < 3; trial++) {
            SCOPED_TRACE(testing::Message() << "type " << type << " trial " << trial);
            load(type, type == 10 ? trial & 1 : 0);
            for (int r = 3; r <= 8; r++) dpk::fill(packet, r, [&rng](uint32_t) { return rng() & 15; });
            for (int r : {9, 10, 11, 12, 13}) dpk::fill(packet, r, [&rng](uint32_t) { return rng() & 255; });
            for (uint32_t a = 0; a < BOARDD_IMAGE_SIZE; a++) boardd_main_image[a] = static_cast<uint8_t>(rng());
            for (uint8_t& b : boardd_control) b = static_cast<uint8_t>(rng());
            boardd_control[0] |= 4;   // types 4/5: the layers on
            for (uint8_t& b : boardd_latch_bits) b = rng() & 1;
            boardd_flip_x = rng() & 1;
            boardd_flip_y = rng() & 1;
            win_gfx_simd = 1;
            boardd_render_video();
            const std::vector<uint16_t> fast(std::begin(boardd_frame), std::end(boardd_frame));
            win_gfx_simd = 0;
            boardd_render_video();
            const std::vector<uint16_t> scalar(std::begin(boardd_frame), std::end(boardd_frame));
            ASSERT_EQ(fast, scalar);
        }
    }
}

TEST_F(DedicatedVideo, RendererEdges) {
    // Types 4/5 with latch A[0] bit 2 clear: the whole window is pen 1023.
    load(4);
    std::memset(boardd_main_image, 0x5A, BOARDD_IMAGE_SIZE);
    boardd_control[0] = 0;
    boardd_render_video();
    for (int r = 0; r < 224; r++)
        for (int c = 0; c < 224; c++) ASSERT_EQ(boardd_frame[r * BOARDD_FRAME_WIDTH + c], 1023);

    // Type 2: a sprite with x byte 0 lands at 272 (clipped) and at 16.
    load(2);
    dpk::fill(packet, 6, [](uint32_t) { return 5; });
    dpk::fill(packet, 10, [](uint32_t i) { return i < 32 ? 0 : 1; });   // every pen's lookup value 1
    for (int k = 0; k < 8; k++) boardd_main_image[0x9020 + 2 * k] = 0;    // all sprites off the top...
    boardd_main_image[0x9020] = 31 + 100;                                 // ...but entry 0 at native y 100
    boardd_main_image[0x9021] = 0;
    boardd_render_video();
    const uint16_t tile = boardd_frame[100 * BOARDD_FRAME_WIDTH + 15];
    EXPECT_NE(boardd_frame[100 * BOARDD_FRAME_WIDTH + 16], tile);
    EXPECT_EQ(boardd_frame[100 * BOARDD_FRAME_WIDTH + 16], 5 + 4 * (boardd_main_image[0x8FF1] & 31));
    EXPECT_EQ(boardd_frame[100 * BOARDD_FRAME_WIDTH + 31], 5 + 4 * (boardd_main_image[0x8FF1] & 31));

    // Type 3 line objects: step 0 repeats one source row; a first nibble of 15 draws nothing.
    load(3);
    std::fill_n(boardd_main_image, BOARDD_IMAGE_SIZE, 0);
    uint8_t* rec = boardd_main_image + 0xC000;
    for (int i = 0; i < 32; i++) rec[16 * i + 2] = 255;   // every record off
    const uint8_t line[8] = {10, 13, 20, 1, 0, 0, 0x00, 0x01};   // rows 11-13, column 20, colour 1, step 0, source 0x100
    std::copy(line, line + 8, rec);
    dpk::region(packet, 9)[0x100] = 0x12;
    dpk::region(packet, 9)[0x101] = 0x3F;   // pixels 1, 2, 3, then the end
    boardd_render_video();
    for (int y = 11; y <= 13; y++) {
        const uint16_t* row = boardd_frame + y * BOARDD_FRAME_WIDTH - 8;
        EXPECT_EQ(row[20], 1 + 16 + 256);
        EXPECT_EQ(row[22], 3 + 16 + 256);
        EXPECT_EQ(row[23], 0);   // the tiles' pen 0 stays
    }
    dpk::region(packet, 9)[0x100] = 0xF1;
    boardd_render_video();
    EXPECT_EQ(boardd_frame[11 * BOARDD_FRAME_WIDTH + 20 - 8], 0);

    // A narrower window shifts every layer left by its x offset (type 3: x0 = 8).
    EXPECT_EQ(boardd_window.x0, 8);
    EXPECT_EQ(boardd_window.x1, 247);
}
