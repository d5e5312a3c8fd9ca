// Renderers of types 17-27: the row path and the per-pixel path agree on random
// memory, a tile layer matches its pixel formula computed here, and the edge cases of
// each board (sprite entries never shown, overlay stamps, flips, priorities, stars,
// the half turn).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/render_t17_27.h"
#include "boards8/dedicated/video.h"
#include "boards8/dedicated/z80bus.h"
#include "tools/dpacket_kit.h"

namespace {

class Renderers : public testing::Test {
protected:
    dpk::Bytes packet;
    std::mt19937 rng{17};

    void SetUp() override {
        boards8_seam_init();
        boardd_init();
    }
    void TearDown() override {
        unsetenv("VLD_VIDEO_REFERENCE48");
        boards8_seam_init();
        boardd_init();
    }
    void load(int type, int variant = 0) {
        packet = dpk::make(type, variant);
        boardd_board_type = type;
        boardd_packet = packet.data();
        boardd_packet_size = static_cast<uint32_t>(packet.size());
        boardd_packet_bind();
        boardd_bus_init();
        boardd_video_setup();
    }
    void randomise() {
        for (int r = 3; r <= 8; r++) dpk::fill(packet, r, [this](uint32_t) { return rng() & 15; });
        for (int r : {9, 10, 11, 12, 13}) dpk::fill(packet, r, [this](uint32_t) { return rng() & 255; });
        for (uint32_t a = 0; a < BOARDD_IMAGE_SIZE; a++) boardd_main_image[a] = static_cast<uint8_t>(rng());
        for (uint8_t& b : boardd_t27_vram) b = static_cast<uint8_t>(rng());
        for (uint8_t& b : boardd_control) b = rng() & 1;
        for (uint8_t& b : boardd_latch_bits) b = rng() & 1;
        boardd_t18.last = rng() & 3;
        boardd_t18.line_count = rng() & 31;
        boardd_t21.flag_a = rng() & 1;
        boardd_t21.flag_b = rng() & 1;
        boardd_t26.scroll_x = rng() & 255;
        boardd_t26.scroll_y = rng() & 255;
        BoarddDjboyVideo& v = boardd_djboy_video;
        for (uint16_t& p : v.sprite_layer[0]) p = (rng() % 5 == 0) ? static_cast<uint16_t>(rng() & 1023) : 0;
        v.bank = 0;
        v.r0 = static_cast<uint8_t>(rng());
        v.r6 = static_cast<uint8_t>(rng());
        v.r8 = static_cast<uint8_t>(rng());
        boardd_frames = rng() % 400;
    }
    std::vector<uint16_t> render(bool reference) {
        if (reference) setenv("VLD_VIDEO_REFERENCE48", "1", 1);
        else unsetenv("VLD_VIDEO_REFERENCE48");
        boardd_render_video();
        return {std::begin(boardd_frame), std::end(boardd_frame)};
    }
    uint16_t at(int x, int y) const {
        return boardd_frame[(y - boardd_window.y0) * BOARDD_FRAME_WIDTH + x - boardd_window.x0];
    }
    void clear_memory(uint8_t value = 0) { std::fill_n(boardd_main_image, BOARDD_IMAGE_SIZE, value); }
};

uint8_t z(uint32_t a) { return boardd_main_image[a & 0xFFFF]; }

}  // namespace

TEST_F(Renderers, RowPathEqualsPerPixelPathOnRandomMemory) {
    struct Case { int type, variant; };
    const std::vector<Case> cases = {{17, 0}, {18, 0}, {19, 0}, {19, 1}, {19, 3}, {20, 0}, {21, 0}, {21, 1}, {22, 0},
                                     {23, 0}, {23, 1}, {23, 2}, {24, 0}, {25, 0}, {26, 0}, {27, 0}, {27, 1}};
    for (const Case& c : cases) {
        for (int trial = 0; trial < 4; trial++) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " variant " << c.variant << " trial " << trial);
            load(c.type, c.variant);
            randomise();
            const std::vector<uint16_t> fast = render(false);
            const std::vector<uint16_t> reference = render(true);
            ASSERT_EQ(fast, reference);
        }
    }
}

// Type 17's tilemap pixel from its formula: map and attribute bytes, tile flips and
// the screen flips of latch bits 1 and 2.
TEST_F(Renderers, Type17TilemapMatchesItsFormula) {
    load(17);
    randomise();
    for (uint32_t v = 1; v < 16; v++) boardd_main_image[0x9010 + v] = 240;   // sprites off the window either way
    for (int flips = 0; flips < 4; flips++) {
        boardd_latch_bits[1] = flips & 1;
        boardd_latch_bits[2] = (flips >> 1) & 1;
        render(false);
        for (int y = 16; y < 240; y += 7) {
            for (int x = 0; x < 256; x += 3) {
                const uint32_t xp = boardd_latch_bits[2] ? 255 - x : x, yp = boardd_latch_bits[1] ? 255 - y : y;
                const uint32_t o = 32 * (yp >> 3) + (xp >> 3), a = z(0x9000 + o);
                const uint32_t code = (z(0x8800 + o) + 256 * (a >> 6)) % (0x10000 / 64);
                const uint32_t row = (yp & 7) ^ ((a & 0x10) ? 7 : 0), col = (xp & 7) ^ ((a & 0x20) ? 7 : 0);
                const uint32_t pen = (dpk::region(packet, 3)[code * 64 + row * 8 + col] + 4 * (a & 15) + 64 * boardd_control[0]) & 1023;
                ASSERT_EQ(at(x, y), pen) << x << "," << y << " flips " << flips;
            }
        }
    }
}

// Type 21's column-scrolled layer from its formula, and the blink phases of its stars.
TEST_F(Renderers, Type21ScrollAndStarPhases) {
    load(21, 0);
    randomise();
    for (uint32_t a = 0x9040; a < 0x9080; a++) boardd_main_image[a] = 0;   // sprites and bullets parked
    boardd_main_image[0x907D] = 0;
    boardd_control[4] = 0;
    boardd_t21.flag_a = 1;
    boardd_t21.flag_b = 0;
    render(false);
    for (int y = 16; y < 240; y += 5) {
        for (int x = 0; x < 256; x += 3) {
            const uint32_t k = x >> 3, r = (z(0x9000 + 2 * k) + 255 - y) & 255;
            const uint32_t p = dpk::region(packet, 3)[(z(0x8800 + 32 * (r >> 3) + k) % 256) * 64 + (r & 7) * 8 + (x & 7)];
            const uint32_t want = p ? p + 4 * (z(0x9001 + 2 * k) & 7) : 32 + 4 * boardd_control[3];
            ASSERT_EQ(at(x, y), want) << x << "," << y;
        }
    }
    // Phases: 0 for frames 0-50, 1 for 51-101, 2 for 102-151, 3 for 152-202, 0 from 203.
    const uint32_t edges[][2] = {{0, 0}, {50, 0}, {51, 1}, {101, 1}, {102, 2}, {151, 2}, {152, 3}, {202, 3}, {203, 0}};
    for (const auto& e : edges) EXPECT_EQ(boardd_type21_star_phase(e[0]), e[1]) << e[0];
}

TEST_F(Renderers, Type21StarsBulletsAndShells) {
    load(21, 0);
    clear_memory();
    dpk::fill(packet, 3, [](uint32_t) { return 0; });
    boardd_control[4] = 1;
    boardd_frames = 110;   // phase 2: stars with position bit 9 only, any colour
    render(false);
    ASSERT_TRUE(boardd_type21_stars.built);
    ASSERT_GT(boardd_type21_stars.count, 100u);
    ASSERT_LE(boardd_type21_stars.count, 512u);
    int shown = 0;
    for (uint32_t i = 0; i < boardd_type21_stars.count; i++) {
        const BoarddStar& s = boardd_type21_stars.stars[i];
        EXPECT_LT(s.colour, 64);
        const int x = s.position & 255, y = s.position >> 8;
        if (y < 16 || y > 239 || !s.colour) continue;
        const bool visible = (s.position & 0x200) != 0;
        if (visible) {
            EXPECT_EQ(at(x, y), 64 + s.colour);
            shown++;
        }
    }
    EXPECT_GT(shown, 0);
    // Shells 1 and 4 on row 100, the missile too: only shell 4 and the missile show.
    boardd_control[4] = 0;
    boardd_main_image[0x9061 + 4 * 1] = static_cast<uint8_t>(255 - 99);    // (y + R1) & 255 = 255 at R = 100
    boardd_main_image[0x9063 + 4 * 1] = 10;
    boardd_main_image[0x9061 + 4 * 4] = static_cast<uint8_t>(255 - 100);   // (y + R2) & 255 = 255
    boardd_main_image[0x9063 + 4 * 4] = 20;
    boardd_main_image[0x907D] = static_cast<uint8_t>(255 - 100);
    boardd_main_image[0x907F] = 40;
    render(false);
    EXPECT_EQ(at(255 - 20 - 5, 100), 128);
    EXPECT_EQ(at(255 - 20 - 6, 100), 128);
    EXPECT_EQ(at(255 - 40 - 5, 100), 128);
    EXPECT_NE(at(255 - 10 - 5, 100), 128);
    EXPECT_NE(at(255 - 20 - 5, 101), 128);
}

TEST_F(Renderers, Type17NeverDrawsEntriesZeroAndTwo) {
    load(17);
    clear_memory();
    dpk::fill(packet, 6, [](uint32_t) { return 9; });
    dpk::fill(packet, 7, [](uint32_t) { return 9; });
    for (uint32_t v : {0u, 2u}) {
        boardd_main_image[0x8830 + v] = 100;   // x 99
        boardd_main_image[0x9010 + v] = 100;   // y 256 - 32 - 100 = 124
        boardd_main_image[0x9030 + v] = 3;
    }
    for (uint32_t v = 1; v < 16; v++)
        if (v != 2) boardd_main_image[0x9010 + v] = 0;   // the others below the window
    render(false);
    for (int y = 110; y < 170; y++)
        for (int x = 90; x < 140; x++) ASSERT_EQ(at(x, y), 0) << x << "," << y;
    boardd_main_image[0x8830 + 3] = 100;
    boardd_main_image[0x9010 + 3] = 100;
    boardd_main_image[0x9030 + 3] = 3;
    render(false);
    EXPECT_EQ(at(99, 124), 9 + 12);       // entry 3: 32 x 32 at x byte - 1, 256 - 32 - y byte
    EXPECT_EQ(at(99 + 31, 124 + 31), 9 + 12);
    EXPECT_EQ(at(99 + 32, 124), 0);
}

TEST_F(Renderers, Type18OverlayStamps) {
    load(18);
    clear_memory();
    dpk::fill(packet, 4, [](uint32_t i) { return (i / 384) == 31 ? 1 : 2; });   // stamp 31 draws pen 5, the rest 6
    boardd_t18.last = 2;
    // Counter 0-16: the fixed stamp 31 at rows 112-127 and the moving stamp (c ^ 31)
    // from row 96 + (c AND 16); 17-31: the moving stamp alone.
    struct Case { uint32_t c; uint16_t at112, at96; };
    for (const Case& k : std::vector<Case>{{0, 5, 5}, {15, 5, 6}, {16, 6, 0}, {17, 6, 0}, {31, 6, 0}}) {
        boardd_t18.line_count = k.c;
        render(false);
        EXPECT_EQ(at(120, 112), k.at112) << k.c;
        EXPECT_EQ(at(120, 96), k.at96) << k.c;
    }
    boardd_t18.last = 0;
    render(false);
    EXPECT_EQ(at(120, 112), 0);
}

TEST_F(Renderers, Type19Variant0RowFlipOnly) {
    load(19, 0);
    clear_memory();
    dpk::fill(packet, 6, [](uint32_t i) { return (i & 0xFF) < 16 ? 7 : 1; });   // row 0 of every sprite is 7
    boardd_latch_bits[0] = 1;
    boardd_latch_bits[1] = 0;
    for (uint32_t n = 0; n < 64; n++) boardd_main_image[0xD800 + 4 * n + 2] = 0;   // y 240 - 256 = -16: off
    boardd_main_image[0xD800 + 2] = 100;   // entry 0: y byte 100, x byte 50
    boardd_main_image[0xD800 + 3] = 50;
    render(false);
    EXPECT_EQ(at(50, 84 + 15), 7 + 256);   // rows read reversed: row 0 at the bottom
    EXPECT_EQ(at(50, 84), 1 + 256);
}

TEST_F(Renderers, Type20BackgroundOffShowsPenZero) {
    load(20);
    clear_memory();
    dpk::fill(packet, 3, [](uint32_t) { return 0; });
    dpk::fill(packet, 4, [](uint32_t) { return 5; });
    boardd_control[0] = 0;
    render(false);
    EXPECT_EQ(at(100, 100), 0);
    boardd_control[0] = 0x10;
    render(false);
    EXPECT_EQ(at(100, 100), 5);
}

TEST_F(Renderers, Type22SecondBackgroundOverSprites) {
    load(22);
    clear_memory();
    dpk::fill(packet, 3, [](uint32_t) { return 0; });
    dpk::fill(packet, 4, [](uint32_t) { return 3; });
    dpk::fill(packet, 6, [](uint32_t) { return 2; });
    boardd_main_image[0x98DD] = 0;      // g: no flips, colour 0
    boardd_main_image[0x98DE] = 0;      // v: native rows 128-239 show the layer
    boardd_main_image[0x98DF] = 0x88;   // h: x' = x + 0x80
    boardd_main_image[0x9880 + 2] = 240 - 130;   // sprite 0 at y 130, x 40
    boardd_main_image[0x9880 + 3] = 40;
    boardd_main_image[0x98DC] = 0;
    render(false);
    EXPECT_EQ(at(45, 135), 64 + 3);   // the second background covers the sprite
    boardd_main_image[0x98DC] = 1;
    render(false);
    EXPECT_EQ(at(45, 135), 2);
}

TEST_F(Renderers, Type23PriorityMaskAndStars) {
    load(23);
    clear_memory();
    dpk::fill(packet, 3, [](uint32_t) { return 1; });
    dpk::fill(packet, 6, [](uint32_t) { return 2; });
    dpk::fill(packet, 10, [](uint32_t i) { return i < 32 ? 0 : 1; });   // every pen's lookup value 1
    // Attributes of the tile under (100, 100) get the priority bit.
    const uint32_t o = 32 * (100 >> 3) + (100 >> 3);
    boardd_main_image[0x8C00 + o] = 0x20;
    for (uint32_t j = 20; j <= 30; j += 2) boardd_main_image[0x8800 + j] = 0;   // sprites parked below the window
    // Sprite 30 over the priority tile, sprite 28 over the same pixels.
    for (uint32_t j : {30u, 28u}) {
        boardd_main_image[0x8001 + j] = 96;
        boardd_main_image[0x8800 + j] = 241 - 96;
        boardd_main_image[0x8801 + j] = static_cast<uint8_t>(j == 30 ? 1 : 2);
    }
    render(false);
    EXPECT_EQ(at(100, 100), 1 + 128);   // the tile with priority covers both sprites
    EXPECT_EQ(at(108, 108), 2 + 4);     // elsewhere sprite 30 (drawn first) covers sprite 28
    EXPECT_EQ(boardd_type23_mask[100 * 288 + 100], 3);
    // Stars appear only where the pen's lookup value is 0.
    dpk::fill(packet, 10, [](uint32_t) { return 0; });
    clear_memory();
    boardd_latch_bits[7] = 1;
    render(false);
    ASSERT_TRUE(boardd_type23_stars.built);
    ASSERT_GT(boardd_type23_stars.count, 0u);
    int shown = 0, hidden = 0;
    for (uint32_t i = 0; i < boardd_type23_stars.count; i++) {
        const BoarddStar& s = boardd_type23_stars.stars[i];
        const int x = s.position % 288, y = s.position / 288;
        if (y < 16 || y > 239 || x > 255) continue;
        EXPECT_EQ(at(x, y), 260 + s.colour);
        shown++;
    }
    EXPECT_GT(shown, 50);
    // Over pens with a lookup value the stars stay hidden; flipped, a star beyond
    // column 255 would land left of the window and is not shown.
    dpk::fill(packet, 10, [](uint32_t) { return 1; });
    render(false);
    for (uint32_t i = 0; i < boardd_type23_stars.count; i++) {
        const BoarddStar& s = boardd_type23_stars.stars[i];
        const int x = s.position % 288, y = s.position / 288;
        if (y >= 16 && y <= 239 && x <= 255) hidden += at(x, y) == 1;
    }
    EXPECT_EQ(hidden, shown);
}

TEST_F(Renderers, Type24SpritesMirroredWithFlagsClear) {
    load(24);
    clear_memory();
    dpk::fill(packet, 6, [](uint32_t i) { return (i & 15) < 15 ? (i & 15) + 1 : 15; });   // columns 0-14 draw c + 1
    dpk::fill(packet, 10, [](uint32_t) { return 1; });   // every pen's lookup value 1
    boardd_latch_bits[3] = 1;   // no screen flip
    for (int k = 0; k < 16; k += 2) boardd_main_image[0xA060 + k] = 0;   // y 255: off the window
    boardd_main_image[0x8FF0] = 0;      // flags 0 and 1 clear
    boardd_main_image[0xA060] = 155;    // y 100
    boardd_main_image[0xA061] = 66;     // x 50 and 306
    render(false);
    EXPECT_EQ(at(50, 100), 15);   // column 0 shows source column 15
    EXPECT_EQ(at(51, 100), 15);   // source column 14
    EXPECT_EQ(at(52, 100), 14);
    EXPECT_EQ(at(65, 100), 1);
}

TEST_F(Renderers, Type25HalfTurnIncludesText) {
    load(25);
    randomise();
    // Sprites have their own turned positions: park them off the picture either way.
    for (uint32_t e = 0xDE08; e <= 0xDFF8; e += 8) {
        boardd_main_image[e + 4] = 0;
        boardd_main_image[e + 5] = 2;   // x word 512
    }
    boardd_latch_bits[1] = 0;
    const std::vector<uint16_t> plain = render(false);
    boardd_latch_bits[1] = 1;
    const std::vector<uint16_t> turned = render(false);
    for (int r = 0; r < 224; r++)
        for (int c = 0; c < 288; c++)
            ASSERT_EQ(turned[r * BOARDD_FRAME_WIDTH + c], plain[(223 - r) * BOARDD_FRAME_WIDTH + 287 - c]) << r << "," << c;
}

TEST_F(Renderers, Type26SpriteWithXByte248IsNotDrawn) {
    load(26);
    clear_memory();
    dpk::fill(packet, 3, [](uint32_t) { return 0; });
    dpk::fill(packet, 4, [](uint32_t i) { return i < 0x40000 ? 0 : 4; });   // tiles 4096 up draw 4
    for (uint32_t n = 0; n < 64; n++) boardd_main_image[0xD001 + 32 * n] = 248;
    boardd_main_image[0xD000] = 0;
    boardd_main_image[0xD002] = 100;
    boardd_main_image[0xD800] = 4;   // bank 4: tiles 4096 up
    render(false);
    EXPECT_EQ(at(100, 100), 512);    // layer 1 of pen 0 + 512 shows
    boardd_main_image[0xD001] = 100;
    render(false);
    EXPECT_EQ(at(100, 100), 256 + 4);
    EXPECT_EQ(at(115, 115), 256 + 4);
}
