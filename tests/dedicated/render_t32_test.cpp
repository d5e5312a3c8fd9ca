// The EQ50 (type 32) renderer: transparent and opaque text colours over the fill pen,
// the playfield tile flips and colours, the tile caches' reuse and dirty marks, and
// the sprites with their colour-PROM transparency, mirrored and under the flip.
#include <gtest/gtest.h>

#include <cstdlib>

#include "board_fixture.h"
#include "boards8/dedicated/eq50.h"
#include "boards8/dedicated/render_t32.h"
#include "boards8/dedicated/video.h"

namespace {

class Type32Render : public DedicatedBoardTest {
protected:
    void SetUp() override {
        DedicatedBoardTest::SetUp();
        packet = dpk::make(32, 0);
        // Region 3: 8 x 8 tile 1 all 2s (tile 0 empty). Region 4: 16 x 16 tile 1 with
        // pixel (row, column) = row + 16 column (tile 0 empty). Region 6: 16 x 16 sprite
        // 1 with pixel (row, column) = 1 + column (columns 0-15: values 1-16). Region
        // 10: the sprite PROM passes every value but 5.
        dpk::fill(packet, 3, [](uint32_t i) { return i / 64 == 1 ? 2 : 0; });
        dpk::fill(packet, 4, [](uint32_t i) { return i / 256 == 1 ? (i / 16 % 16) + 16 * (i % 16) : 0; });
        dpk::fill(packet, 6, [](uint32_t i) { return i / 256 == 1 ? 1 + i % 16 : 0; });
        dpk::fill(packet, 10, [](uint32_t i) { return i >= 0x380 && (i - 0x380) % 8 == 5 ? 0 : 1; });
        start();
        boardd_eq50.control = 0x55;
        for (uint8_t& b : boardd_eq50.ram_d) b = 8;   // every sprite entry off
    }
    static uint16_t at(int x, int y) {
        return boardd_frame[(y - boardd_window.y0) * BOARDD_FRAME_WIDTH + x - boardd_window.x0];
    }
};

}  // namespace

// Text entry t covers columns 8 (t >> 5), rows 8 (t & 31). Value 0 shows through
// with colours 0-15 and is drawn with 16-31; empty playfield cells show the fill pen.
TEST_F(Type32Render, TextColoursAndFillPen) {
    auto text = [](uint32_t t, uint8_t code, uint8_t colour) {
        boardd_eq50.ram_b[2 * t] = code;
        boardd_eq50.ram_b[2 * t + 1] = colour;
    };
    text(3, 0, 3);     // rows 24-31, columns 0-7: transparent
    text(4, 0, 20);    // rows 32-39: value 0 drawn as 0 + 4 x 20
    text(5, 1, 3);     // rows 40-47: value 2 + 4 x 3
    boardd_render_video();
    EXPECT_EQ(at(2, 25), 0x55);
    EXPECT_EQ(at(2, 33), 80);
    EXPECT_EQ(at(2, 41), 14);
    EXPECT_EQ(at(200, 100), 0x55);
}

// Playfield entry t: attribute a, code; bits 1 and 2 of a mirror rows and columns,
// a >> 4 picks the colour (128 + 8 (a >> 4)); scroll moves the cache under the window
// and the flip reads it back to front. Unmarked tiles keep their cached pixels.
TEST_F(Type32Render, PlayfieldFlipsScrollAndCacheReuse) {
    const uint32_t t = 16;   // cache rows 16-31, columns 0-15
    boardd_eq50.ram_c[2 * t] = 0x36;
    boardd_eq50.ram_c[2 * t + 1] = 1;
    boardd_render_video();
    // (3, 26): u = 3, v = 10 -> source row 5, column 12 = 5 + 16 x 12, + 128 + 24.
    EXPECT_EQ(at(3, 26), 5 + 16 * 12 + 152);
    EXPECT_EQ(boardd_eq50.tiles_drawn, 256u + 1024u);
    boardd_eq50.scroll[0] = 2;
    boardd_eq50.scroll[1] = 4;
    boardd_eq50.ram_c[2 * t] = 0x06;   // no mark: the cache keeps colour 3
    boardd_render_video();
    EXPECT_EQ(boardd_eq50.tiles_reused, 256u + 1024u);
    // (1, 26) reads cache column 3, row 30: u = 3, v = 14 -> source row 1, column 12.
    EXPECT_EQ(at(1, 26), 1 + 16 * 12 + 152);
    boardd_eq50.dirty_c[t] = 1;   // marked: colour 0 now
    boardd_render_video();
    EXPECT_EQ(at(1, 26), 1 + 16 * 12 + 128);
    // Flip: native (x, y) reads cache row (sy + 255 - y), column (sx + 9 - x).
    boardd_eq50.flip = 1;
    boardd_eq50.scroll[0] = 0;
    boardd_eq50.scroll[1] = 0;
    boardd_render_video();
    EXPECT_EQ(at(6, 229), 5 + 16 * 12 + 128);   // cache row 26, column 3
}

// A sprite at (x, y) covers columns x - 4 .. x + 11 and rows y + 1 .. y + 14; columns
// run reversed when f bit 2 is clear; a value whose PROM byte is 0 is not drawn; under
// the flip the sprite moves to (240 - x, 240 - y) and reverses when the bit is set.
TEST_F(Type32Render, SpritesMirrorsPromTransparencyAndFlip) {
    uint8_t* s = boardd_eq50.ram_d + 4 * 10;
    s[0] = 100, s[1] = 50, s[2] = 0x26, s[3] = 1;   // colour 15 - 2 = 13, columns forward, rows forward
    boardd_render_video();
    const uint32_t base = 256 + 8 * 13;
    EXPECT_EQ(at(96, 51), base + 1);
    EXPECT_EQ(at(100, 51), 0x55);         // value 5: the PROM hides it
    EXPECT_EQ(at(111, 64), base + 16);
    EXPECT_EQ(at(111, 65), 0x55);          // row 14 is not shown
    s[2] = 0x22;                            // columns reversed
    boardd_render_video();
    EXPECT_EQ(at(96, 51), base + 16);
    boardd_eq50.flip = 1;                   // at (140, 190), bit 2 clear: forward
    boardd_render_video();
    EXPECT_EQ(at(136, 191), base + 1);
    s[2] = 0x2E;                            // bit 3: not drawn
    boardd_render_video();
    EXPECT_EQ(at(136, 191), 0x55);
}
