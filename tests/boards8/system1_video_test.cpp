// System 1/2 line composition on tiny fixtures: a hand-made tile ROM, sprite ROM and
// priority PROM, the sprite list and tile maps written straight into the driver's
// memory. Every case runs on both paths (plain and fast); a randomised state check
// then compares the two paths' lines and collision flags.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "boards8/boards8.h"
#include "boards8/system1/sys1.h"

namespace {

// PROM: a sprite pixel shows over everything, then the fixed layer, then the
// scrolled layer. A sprite pixel over a non-zero background pixel reports a
// collision (bit 2 = 0), in the second half of the flags (bit 3) when that pixel is
// the scrolled layer's.
std::vector<uint8_t> layered_prom() {
    std::vector<uint8_t> prom(256);
    for (uint32_t i = 0; i < 256; i++) {
        const bool sprite = !(i & 1), fixed = !(i & 2), scroll = !(i & 0x10);
        uint8_t o = sprite ? 0 : fixed ? 1 : 2;
        o |= 4;
        if (sprite && fixed) o &= ~4;
        else if (sprite && scroll) o = (o & ~4) | 8;
        prom[i] = o;
    }
    return prom;
}

class System1Lines : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        boards8_seam_init();
        sys1_reset_state();
        sys1_board_kind = 5;
        tiles.assign(3 * 16384, 0);
        // The colour group (map word bits 5-10) is also part of the tile code, so the
        // tile decides by code bits 0-4: 1 every pixel 7, 2 only its leftmost pixel (4).
        for (uint32_t t = 0; t < 2048; t++)
            for (uint32_t r = 0; r < 8; r++) {
                if ((t & 31) == 1)
                    for (uint32_t k = 0; k < 3; k++) tiles[k * 16384 + 8 * t + r] = 0xFF;
                if ((t & 31) == 2) tiles[8 * t + r] = 0x80;
            }
        sprites.assign(32768, 0);
        prom = layered_prom();
        sys1.tile_rom = tiles.data();
        sys1.sprite_rom = sprites.data();
        sys1.priority_prom = prom.data();
        sys1.plane_size = 16384;
        sys1.sprite_banks = 1;
        for (uint32_t i = 0; i < 0x800; i++) sys1.mem[0xD800 + i] = static_cast<uint8_t>(i * 7 + 1);
        sys1.mem[0xD000] = 0xFF;  // no sprites
        sys1_video_init(GetParam());
    }
    void TearDown() override {
        sys1_reset_state();
        boards8_seam_init();
    }
    // Sprite s: lines top+1..bottom, x (9 bits), its rows stride bytes apart from start.
    void sprite(uint32_t s, uint8_t top, uint8_t bottom, uint32_t x, uint16_t stride, uint16_t start) {
        uint8_t* e = sys1.mem + 0xD000 + 16 * s;
        const uint8_t entry[8] = {top, bottom, static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8),
                                  static_cast<uint8_t>(stride), static_cast<uint8_t>(stride >> 8),
                                  static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8)};
        std::memcpy(e, entry, 8);
        e[16] = 0xFF;
    }
    void map_word(uint32_t base, uint32_t row, uint32_t col, uint16_t w) {
        sys1.mem[base + 64 * row + 2 * col] = static_cast<uint8_t>(w);
        sys1.mem[base + 64 * row + 2 * col + 1] = static_cast<uint8_t>(w >> 8);
    }
    // Horizontal scroll X of the scrolled layer (kinds below 25: the register holds X - 28).
    void scroll_x(int32_t x) {
        const uint16_t v = static_cast<uint16_t>(x - 28);
        sys1.mem[0xEFFC] = static_cast<uint8_t>(v);
        sys1.mem[0xEFFD] = static_cast<uint8_t>(v >> 8);
    }
    uint16_t pal(uint32_t index) const { return sys1.mem[0xD800 + index]; }
    // Nothing drawn: the PROM falls through to the scrolled layer's group 0, pixel 0.
    uint16_t background() const { return pal(0x400); }
    const uint16_t* line(int32_t n) const { return sys1.frame + 256 * n; }
    std::vector<uint8_t> tiles, sprites, prom;
};

TEST_P(System1Lines, SpriteStartsOneLineBelowItsTopWithItsSecondRow) {
    sprites[0] = 0x11;  // row 0
    sprites[8] = 0x22;  // row 1 (stride 8)
    sprites[80] = 0x33; // row 10, the bottom line's
    sprite(0, 10, 20, 40, 8, 0);
    sys1_compose_line(10);
    EXPECT_EQ(line(10)[20], background());  // the top line shows nothing of the sprite
    sys1_compose_line(11);
    EXPECT_EQ(line(11)[20], pal(2));        // the first drawn line takes row 1
    EXPECT_EQ(line(11)[21], pal(2));
    sys1_compose_line(20);
    EXPECT_EQ(line(20)[20], pal(3));  // the bottom line is drawn
    sys1_compose_line(21);
    EXPECT_EQ(line(21)[20], background());
}

TEST_P(System1Lines, PixelFifteenEndsTheRow) {
    sprites[0] = 0x12;
    sprites[1] = 0x3F;   // pixel 3, then the end
    sprites[2] = 0x44;   // never reached
    sprites[16] = 0xF1;  // sprite 1 ends at its first nibble
    sprite(0, 0, 5, 40, 0, 0);
    sprite(1, 0, 5, 100, 0, 16);
    sys1_compose_line(1);
    EXPECT_EQ(line(1)[20], pal(1));
    EXPECT_EQ(line(1)[21], pal(2));
    EXPECT_EQ(line(1)[22], pal(3));
    EXPECT_EQ(line(1)[23], background());
    EXPECT_EQ(line(1)[50], background());  // nothing of sprite 1
}

// Half pixels run 0-511: a row is cut at 511 and never wraps; positions outside
// 0-511 are skipped, also after the flip's mirroring (h becomes 510 - h).
TEST_P(System1Lines, HalfPixelClipAtBothEnds) {
    std::memset(sprites.data(), 0x56, 64);
    sprite(0, 0, 5, 510, 0, 0);
    sys1_compose_line(1);
    EXPECT_EQ(line(1)[255], pal(5));  // half pixels 510-511: the first pixel
    EXPECT_EQ(line(1)[0], background());
    EXPECT_EQ(line(1)[1], background());

    // System 2 flipped: 14 half pixels to the left, so the row starts at h = -14.
    // Byte i covers h = -14 + 4i to -11 + 4i; mirrored, the first two bytes and a half
    // fall beyond 511. Byte 3's second pixel (h 0-1) lands on 510-509, byte 4's first
    // (h 2-3) on 508-507.
    uint8_t header[64] = {};
    sys1_packet = header;
    sys1_board_kind = 25;
    sys1.video_control = 0x80;
    sprite(0, 250, 255, 0, 0, 0);  // flipped, line 1 is sprite line 254
    sys1_compose_line(1);
    EXPECT_EQ(line(1)[255], pal(6));
    EXPECT_EQ(line(1)[254], pal(5));
    EXPECT_EQ(line(1)[0], background());
}

// With an odd X the half pixel h = X - 1 takes scrolled column 0: (h - X) / 2 is
// -1 / 2, which truncates to 0; h = X - 2 and X - 3 take column 255.
TEST_P(System1Lines, OddScrollSharesColumnZeroWithTheHalfPixelBefore) {
    map_word(0xE000, 0, 0, 1 | 5 << 5);   // scrolled tile column 0: group 5, pixel 7
    map_word(0xE000, 0, 31, 1 | 9 << 5);  // tile column 31: group 9
    scroll_x(5);
    sys1_compose_line(0);
    EXPECT_EQ(line(0)[2], pal(0x400 + 8 * 5 + 7));  // h = 4
    EXPECT_EQ(line(0)[3], pal(0x400 + 8 * 5 + 7));  // h = 6
    EXPECT_EQ(line(0)[1], pal(0x400 + 8 * 9 + 7));  // h = 2
    EXPECT_EQ(line(0)[0], pal(0x400 + 8 * 9 + 7));  // h = 0
    scroll_x(4);                                     // even: h = 2 is column 255
    sys1_compose_line(0);
    EXPECT_EQ(line(0)[1], pal(0x400 + 8 * 9 + 7));
    EXPECT_EQ(line(0)[2], pal(0x400 + 8 * 5 + 7));
}

// Collisions are tested at every half pixel, also the odd ones that never reach
// the frame buffer.
TEST_P(System1Lines, CollisionsAtOddHalfPixels) {
    sprites[0] = 0x1F;   // one pixel each
    sprites[16] = 0x2F;
    sprites[32] = 0x3F;
    sprite(0, 0, 5, 4, 0, 0);    // halves 4-5
    sprite(1, 0, 5, 5, 0, 16);   // halves 5-6: over sprite 0 at half 5 only
    sprite(2, 0, 5, 1, 0, 32);   // halves 1-2: over the fixed pixel 0 at half 1 only
    map_word(0xE800, 0, 0, 2);   // fixed tile 2: pixel 0 is 4, the rest 0
    sys1_compose_line(1);
    EXPECT_EQ(sys1.sprite_collision[32 * 1 + 0], 1);
    EXPECT_EQ(sys1.sprite_summary, 1);
    EXPECT_EQ(sys1.bg_collision[2], 1);
    EXPECT_EQ(sys1.bg_summary, 1);
    uint32_t others = 0;
    for (uint32_t i = 0; i < 64; i++) others += i != 2 && sys1.bg_collision[i];
    for (uint32_t i = 0; i < 1024; i++) others += i != 32 && sys1.sprite_collision[i];
    EXPECT_EQ(others, 0u);
    EXPECT_EQ(line(1)[0], pal(0x200 + 4));  // h = 0: the fixed pixel, no sprite there
    EXPECT_EQ(line(1)[1], pal(32 + 3));     // h = 2: sprite 2
    EXPECT_EQ(line(1)[2], pal(1));          // h = 4: sprite 0
    EXPECT_EQ(line(1)[3], pal(16 + 2));     // h = 6: sprite 1
}

// The PROM's bit 3 picks the second half of the background flags: sprite s over the
// scrolled layer reports flag s + 32. A blanked line is all 0, collisions still count.
TEST_P(System1Lines, BlankedLineStillReportsCollisions) {
    std::memset(sprites.data(), 0x77, 8);
    for (uint32_t s = 0; s < 3; s++) sprite(s, 200, 200, 0, 0, 0);  // not on the line
    sprite(3, 0, 5, 40, 0, 0);
    map_word(0xE000, 0, 2, 1);  // scrolled tile column 2 (pixels 16-23): all 7
    scroll_x(0);
    sys1.video_control = 0x10;
    sys1_compose_line(1);
    for (uint32_t x = 0; x < 256; x++) ASSERT_EQ(line(1)[x], 0) << x;
    EXPECT_EQ(sys1.bg_collision[3 + 32], 1);
    EXPECT_EQ(sys1.bg_collision[3], 0);
    EXPECT_EQ(sys1.bg_summary, 1);
}

INSTANTIATE_TEST_SUITE_P(Paths, System1Lines, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Fast" : "Plain"; });

// Random machine states on both packet forms: flipped and blanked lines, odd and
// negative scrolls, System 2 pages and row scroll, long and overlapping sprite rows,
// a random PROM. Both paths must give the same lines and the same collision flags.
TEST(System1Paths, RandomStatesGiveTheSameLinesAndFlags) {
    uint32_t seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16 & 0xFF; };
    std::vector<uint8_t> tiles(3 * 32768), sprites(4 * 32768), prom(256), header(64);
    const int32_t kinds[3] = {5, 25, 30};
    for (uint32_t trial = 0; trial < 24; trial++) {
        boards8_seam_init();
        sys1_reset_state();
        sys1_board_kind = kinds[trial % 3];
        header[17] = sys1_board_kind == 30;
        sys1_packet = header.data();
        for (auto& b : tiles) b = static_cast<uint8_t>(next() & next());  // sparse: zero pixels too
        const bool long_rows = trial & 1;  // no nibble 15: rows run to the edge
        for (auto& b : sprites) {
            b = static_cast<uint8_t>(next() & (trial & 2 ? 0x33 : 0xFF));
            if (long_rows && (b >> 4) == 15) b &= 0x7F;
            if (long_rows && (b & 15) == 15) b &= 0xF7;
        }
        for (auto& b : prom) b = static_cast<uint8_t>(next());
        for (uint32_t a = 0xD000; a < 0xF000; a++) sys1.mem[a] = static_cast<uint8_t>(next());
        for (auto& b : sys1.vram2) b = static_cast<uint8_t>(next());
        for (uint32_t s = 0; s < 32; s++) {
            uint8_t* e = sys1.mem + 0xD000 + 16 * s;
            if (e[0] == 0xFF) e[0] = 0xFE;
            e[1] = static_cast<uint8_t>(e[0] + 1 + next() % 64);  // rows a few dozen lines tall
            e[5] &= 0x01;                                            // strides below 512
        }
        if (trial % 4 == 3) sys1.mem[0xD000 + 16 * (8 + trial % 20)] = 0xFF;  // an early end of the list
        sys1.video_control = next() & 0x90;
        sys1.tile_rom = tiles.data();
        sys1.sprite_rom = sprites.data();
        sys1.priority_prom = prom.data();
        sys1.plane_size = sys1_board_kind >= 25 ? 32768 : 16384;
        sys1.sprite_banks = 4;
        std::vector<uint16_t> frames[2];
        std::vector<uint8_t> flags[2];
        for (int fast = 0; fast < 2; fast++) {
            std::memset(sys1.bg_collision, 0, sizeof sys1.bg_collision);
            std::memset(sys1.sprite_collision, 0, sizeof sys1.sprite_collision);
            sys1.bg_summary = sys1.sprite_summary = 0;
            sys1_video_init(fast != 0);
            for (int32_t n = 0; n < 224; n++) sys1_compose_line(n);
            frames[fast].assign(sys1.frame, sys1.frame + 224 * 256);
            flags[fast].assign(sys1.bg_collision, sys1.bg_collision + 64);
            flags[fast].insert(flags[fast].end(), sys1.sprite_collision, sys1.sprite_collision + 1024);
            flags[fast].push_back(sys1.bg_summary);
            flags[fast].push_back(sys1.sprite_summary);
        }
        ASSERT_EQ(frames[0], frames[1]) << "trial " << trial;
        ASSERT_EQ(flags[0], flags[1]) << "trial " << trial;
    }
    sys1_reset_state();
    boards8_seam_init();
}

}  // namespace
