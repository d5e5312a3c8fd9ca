// The TURBO family: TURBO's map, sound triggers, voices, line renderer, dashboard and
// steering; the T3 boards' reticle, panel, sound triggers, voices and picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/bus_t1_11.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/turbo_family.h"
#include "boards8/dedicated/video.h"
#include "boards8/recorded/tpcm.h"
#include "core/emu_seams.h"
#include "core/exit.h"
#include "platform/platform.h"
#include "tools/dpacket_kit.h"
#include "tools/tpcm_kit.h"

namespace {

class TurboFamily : public testing::Test {
protected:
    dpk::Bytes packet;
    tpcm::Bytes samples;
    void SetUp() override {
        boards8_seam_init();
        boardd_init();
        emu_exit_init();
    }
    void TearDown() override {
        for (PcmContainer* c : {&boardd_turbo.pcm, &boardd_t3.pcm})
            if (c->image == samples.data()) c->image = nullptr;
        boards8_seam_init();
        boardd_init();
        emu_exit_init();
    }
    void board(int type) {
        packet = dpk::make(type);
        boardd_board_type = type;
        boardd_packet = packet.data();
        boardd_packet_size = static_cast<uint32_t>(packet.size());
        boardd_setup();
    }
    // Gives the board's voices a container of `count` entries (entry k: value k + 1).
    void give_samples(PcmContainer& c, uint32_t count, uint32_t n) {
        samples = tpcm::make_flat(count, n);
        ASSERT_EQ(tpcm_check(&c, samples.data(), static_cast<uint32_t>(samples.size()), {"T", count, 1u << 24, 0, 0}),
                  nullptr);
        c.image = samples.data();
        c.missing = 0;
    }
};

uint8_t* sprite_entry(uint32_t base, uint32_t e) { return boardd_main_image + base + 8 * e; }

}  // namespace

TEST_F(TurboFamily, TurboSpritesActiveBetweenStartAndEndAdvanceInBothImages) {
    board(12);
    // Entry 0: start == end, never on a line. Entry 1: on lines 156-164 (start 100,
    // end 90, stored inverted); the enable PROM is 0, so its address grows each line.
    for (uint32_t e : {0u, 1u}) {
        uint8_t* s = sprite_entry(0xA000, e);
        const uint8_t start = e ? 100 : 40, end = e ? 90 : 40;
        const uint8_t bytes[8] = {static_cast<uint8_t>(~start), static_cast<uint8_t>(~end), 0, 0, 0x10, 0x00, 0x00, 0x10};
        std::memcpy(s, bytes, 8);
        std::memcpy(boardd_opcode_image + 0xA000 + 8 * e, bytes, 8);
    }
    boardd_turbo.line = 400;   // past the picture: the step stops at line 223
    boardd_turbo_line_step();
    EXPECT_EQ(boardd_turbo.line_marker, 223);
    const uint8_t* s0 = sprite_entry(0xA000, 0);
    EXPECT_EQ(s0[6] | s0[7] << 8, 0x1000);
    for (const uint8_t* image : {boardd_main_image, boardd_opcode_image})
        EXPECT_EQ(image[0xA00E] | image[0xA00F] << 8, 0x1000 + 9 * 0x10);
    boardd_turbo_line_step();   // nothing left to draw
    EXPECT_EQ(boardd_turbo.line_marker, 223);
}

TEST_F(TurboFamily, TurboMapWheelLatchCollisionAndPpiSound) {
    board(12);
    BoarddTurboState& t = boardd_turbo;
    t.wheel = 200;
    boardd_main_write(0xB800, 0);
    t.wheel = 205;
    EXPECT_EQ(boardd_main_read(0xFB00), 5u);
    t.wheel = 2;   // wrapped past 255
    EXPECT_EQ(boardd_main_read(0xFB00), 58u);
    EXPECT_EQ(boardd_main_read(0xFB01), 0xFFu);
    // Sprite RAM folds address bits 4-7 onto 3-6.
    boardd_main_write(0xA0F3, 0x42);
    EXPECT_EQ(boardd_main_image[0xA07B], 0x42);
    EXPECT_EQ(boardd_main_read(0xA0F3), 0x42u);
    t.collision = 0x1A;
    EXPECT_EQ(boardd_main_read(0xFE00), 0x3Au);
    boardd_main_write(0xE800, 0);
    EXPECT_EQ(t.collision, 0);
    EXPECT_EQ(t.clears, 1u);
    EXPECT_EQ(boardd_main_read(0xFC00), 4u);   // digits not in display mode
    // Voice 5's pitch follows PPI 2 port B.
    boardd_main_write(0xFA01, 0x3F);
    EXPECT_EQ(t.step5, 3328u);
    boardd_main_write(0xFA01, 0x00);
    EXPECT_EQ(t.step5, 256u);
}

TEST_F(TurboFamily, TurboSoundTriggersOnFallingBits) {
    board(12);
    BoarddTurboState& t = boardd_turbo;
    struct Case {
        uint32_t reg, from, to;
        int voice, sample;
    };
    const Case cases[] = {{0, 0x01, 0x00, 0, 5}, {0, 0x02, 0x00, 1, 0}, {0, 0x10, 0x00, 1, 3}, {0, 0x40, 0x00, 2, 4},
                          {0, 0x80, 0x00, 3, 5}, {1, 0x80, 0x00, 2, 6}, {1, 0x40, 0x00, 4, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "register " << c.reg << " " << c.from << " -> " << c.to);
        for (BoarddTurboVoice& v : t.voice) v.sample = -1;
        boardd_turbo_ppi_write(c.reg, 2, c.from);
        t.voice[c.voice].sample = -1;
        boardd_turbo_ppi_write(c.reg, 2, c.to);
        EXPECT_EQ(t.voice[c.voice].sample, c.sample);
    }
    boardd_turbo_ppi_write(1, 2, 0x40);   // bit 6 set silences voice 4
    EXPECT_EQ(t.voice[4].sample, -1);
    boardd_turbo_ppi_write(2, 2, 0x0C);   // port C bits 2 and 3 silence voice 5
    EXPECT_EQ(t.voice[5].sample, -1);
    boardd_turbo_ppi_write(2, 2, 0x04);
    EXPECT_EQ(t.voice[5].sample, 7);
    EXPECT_EQ(t.loop[5], 1);
}

TEST_F(TurboFamily, TurboVoicesStepLoopAndFeedTheBuses) {
    board(12);
    BoarddTurboState& t = boardd_turbo;
    give_samples(t.pcm, 9, 4);
    for (BoarddTurboVoice& v : t.voice) v.sample = -1;
    t.voice[3] = {2, 0, 0};   // step 0: repeats its sample
    t.voice[5] = {0, 0, 0};
    t.loop[5] = 1;
    t.step5 = 512;            // two samples a step: a 4-sample entry loops every 2 outputs
    for (int i = 0; i < 10; i++) boardd_turbo_sample();
    EXPECT_EQ(t.voice[3].sample, 2);
    EXPECT_EQ(t.voice[3].position, 0u);
    EXPECT_EQ(t.voice[5].sample, 0);
    EXPECT_EQ(t.voice[5].position, 1024u);   // 0, 512, 1024, wrapped to 0 and played, ...
    EXPECT_EQ(boardd_audio.pending_bus[3], (3 + 1) / 4);
    EXPECT_EQ(boardd_audio.pending_bus[2], 1 / 4);
    t.voice[1] = {4, 3 * 256, 1};   // one sample left: plays it, then goes idle
    boardd_turbo_sample();
    EXPECT_EQ(boardd_audio.pending_bus[0], 5 / 4);
    boardd_turbo_sample();
    EXPECT_EQ(t.voice[1].sample, -1);
}

TEST_F(TurboFamily, TurboDashboardBarsDigitsAndGear) {
    board(12);
    BoarddTurboState& t = boardd_turbo;
    auto count = [&](int row, uint16_t pen) {
        return std::count(t.panel + row * 96, t.panel + row * 96 + 96, pen);
    };
    struct Case {
        uint8_t speed, rpm;
        long bar, rpm_bar;
    };
    for (const Case c : {Case{255, 0x7F, 75, 63}, Case{15, 0x40, 0, 0}, Case{16, 5, 5, 5}}) {
        t.ppi[10] = c.speed;
        t.ppi[9] = c.rpm;
        boardd_draw_turbo_panel();
        EXPECT_EQ(count(199, 56), c.bar) << int(c.speed);
        EXPECT_EQ(count(222, 63), c.rpm_bar) << int(c.rpm);
    }
    // Score 8 (all segments) in the first digit: 5 + 5 + 5 + 4 x 4 pixels.
    boardd_digit_ram.digits[15] = 0x80;
    boardd_draw_turbo_panel();
    long lit = 0;
    for (int r = 39; r <= 49; r++)
        for (int c = 8; c <= 14; c++) lit += t.panel[r * 96 + c] == 7;
    EXPECT_EQ(lit, 31);
    // The second column of H (0x08) lights row 3 of the glyph, L's (0x40) does not.
    EXPECT_EQ(t.panel[243 * 96 + 8 + 6 * 5 + 1], 0);
    t.gear = 1;
    boardd_draw_turbo_panel();
    EXPECT_EQ(t.panel[243 * 96 + 8 + 6 * 5 + 1], 255);
}

TEST_F(TurboFamily, TurboSteeringClampsAndWraps) {
    board(12);
    BoarddTurboState& t = boardd_turbo;
    const GameControlsRecord saved = GameControls;
    GameControls.mouse_enabled = 1;
    GameControls.mouse_gain = 100;
    int32_t dx, dy, b;
    inp_mouse_poll(&dx, &dy, &b);   // nothing left over
    t.wheel = 250;
    inp_mouse_inject(200, 0, 0);
    boardd_map_turbo_inputs();
    EXPECT_EQ(t.wheel, static_cast<uint8_t>(250 + 64));
    EXPECT_EQ(t.steer_frames, 1u);
    inp_mouse_inject(0, 0, 2);   // right button: gear up, once per press
    boardd_map_turbo_inputs();
    inp_mouse_inject(0, 0, 2);
    boardd_map_turbo_inputs();
    EXPECT_EQ(t.gear, 1);
    EXPECT_EQ(t.gear_shifts, 1u);
    EXPECT_EQ(t.control, 0xFB ^ 0x04);
    inp_mouse_inject(0, 0, 0);
    inp_mouse_poll(&dx, &dy, &b);
    GameControls = saved;
}

// --- T3 ---

TEST_F(TurboFamily, T3ReticleIsTwoEllipsesAndACrossWithinTheLimit) {
    board(15);
    const BoarddT3State& t = boardd_t3;
    ASSERT_GT(t.reticle_count, 0u);
    EXPECT_LE(t.reticle_count, 4096u);
    for (uint32_t i = 0; i < t.reticle_count; i++) {
        const int32_t row = static_cast<int32_t>(t.reticle[i] / 512), col = static_cast<int32_t>(t.reticle[i] % 512);
        const double dy = (row + 0.5 - 224) / 89.6, dx = (col + 0.5 - 256) / 76.8;
        EXPECT_LE(dx * dx + dy * dy, 1.0) << row << "," << col;
        EXPECT_EQ(t.reticle_mask[t.reticle[i]], 1);
    }
    EXPECT_EQ(t.reticle_mask[224 * 512 + 256 + 76], 1);   // right edge of the outer ring
    EXPECT_EQ(t.reticle_mask[223 * 512 + 300], 1);        // the cross
    EXPECT_EQ(t.reticle_mask[230 * 512 + 300], 0);
}

TEST_F(TurboFamily, T3PanelIsDrawnOnlyWhenTheDigitsChange) {
    board(16);
    boardd_digit_ram.digits[0] = 0x88;
    boardd_run_frame(0);
    boardd_run_frame(0);
    EXPECT_EQ(boardd_t3.panel_draws, 1u);
    // Digits 0 and 1 are the last two of "YOUR SCORE": two 8s, every bar of their cells.
    long lit = 0;
    for (int r = 365; r < 365 + 22; r++)
        for (int c = 20 + 18 * 3; c < 20 + 18 * 5; c++) lit += boardd_t3_panel[r * 128 + c] == 7;
    EXPECT_EQ(lit, 2 * (3 * 20 + 4 * 16));
    boardd_digit_ram.digits[0] = 0x11;
    boardd_run_frame(0);
    EXPECT_EQ(boardd_t3.panel_draws, 2u);
}

TEST_F(TurboFamily, T3SoundTriggersAndPanning) {
    board(15);
    BoarddT3State& t = boardd_t3;
    boardd_t3_ppi_write(0, 1, 0x70);   // PPI 1 port A: position 7 mutes
    boardd_t3_ppi_write(1, 1, 0x07);   // bits 0-2 rise: voices 0-2 start looping
    for (int v = 0; v < 3; v++) {
        EXPECT_EQ(t.voice[v].gain_main | t.voice[v].gain_a | t.voice[v].gain_b, 0) << v;
        EXPECT_TRUE(t.active >> v & 1);
        EXPECT_EQ(t.voice[v].loop, 1u);
    }
    boardd_t3_ppi_write(0, 1, 0x22);   // position 2, level 0x0D
    boardd_t3_ppi_write(1, 1, 0x00);
    boardd_t3_ppi_write(1, 1, 0x08);   // bit 3 rises: voice 3's gains only
    EXPECT_EQ(t.voice[3].gain_main, 13 * 8);
    EXPECT_EQ(t.voice[3].gain_a, 4 * 13 * 65536 / 96);
    EXPECT_EQ(t.voice[3].gain_b, 2 * 13 * 65536 / 96);
    EXPECT_FALSE(t.active >> 3 & 1);
    boardd_t3_ppi_write(2, 1, 0x03);   // port C bit 0 rises with bit 1: voice 4 sample 6; voice 7 loops
    EXPECT_EQ(t.voice[4].sample, 6);
    EXPECT_EQ(t.voice[7].sample, 8);
    EXPECT_EQ(t.voice[7].gain_main, 256);
    boardd_t3_ppi_write(2, 1, 0x43);   // bit 6 set: voice 7's gains 0
    EXPECT_EQ(t.voice[7].gain_main, 0);
}

TEST_F(TurboFamily, T3LoopingVoiceWithALargeStepWrapsByTheModulo) {
    board(15);
    BoarddT3State& t = boardd_t3;
    give_samples(t.pcm, 11, 3);
    t.ppi[6] = 0x80;
    t.active = 1;
    t.voice[0] = {0, 0, 7 * 65536, 1, 256, 0, 0};   // 7 samples a step over a 3-sample entry
    boardd_t3_sample();
    boardd_t3_sample();   // at 7 it wraps to 7 mod 3 = 1, plays it and steps on to 8
    EXPECT_EQ(t.voice[0].position, 8u * 65536);
    EXPECT_TRUE(t.active & 1);
    t.ppi[6] = 0;   // gated off: silence, the voice runs on
    EXPECT_EQ(boardd_t3_sample(), 0);
    EXPECT_EQ(boardd_audio.pending_bus[0], 0);
    t.voice[0].loop = 0;
    t.voice[0].position = 3 * 65536;
    boardd_t3_sample();
    EXPECT_EQ(t.active, 0u);
}

TEST_F(TurboFamily, T3PictureBackgroundPrioritiesAndOverlay) {
    // Type 16: a background byte of 0xC0 or more shows the overlay (0xFF) or the line
    // colour of region 11; below 0x80 the background index shows even over a sprite.
    board(16);
    uint8_t* q = dpk::region(packet, 10);
    const auto picture = [&]() {
        boardd_t3.line_marker = -1;
        boardd_t3.line = 0;
        boardd_t3_line_step();
        return std::vector<uint16_t>(boardd_t3_game, boardd_t3_game + 512);
    };
    q[0x500] = 0xC0;                       // every tile pixel 0: background byte 0xC0
    dpk::region(packet, 11)[0] = 0xF5;     // line 0 colour: (0x30 << 4) | 0xC0 | (5 << 2)
    boardd_t3.overlay[3] = 1;
    std::vector<uint16_t> row = picture();
    EXPECT_EQ(row[6], 0xFF);
    EXPECT_EQ(row[7], 0xFF);
    EXPECT_EQ(row[8], 0x300 | 0xC0 | 0x14);
    q[0x500] = 0x3E;                       // below 0x80: G = 0 + 2 x 6 + 4 x 0x3C
    row = picture();
    EXPECT_EQ(row[8], 2 * 6 + 4 * 0x3C);

    // Type 15: a tile pixel with C <= 127 and a background low nibble hides sprites.
    boardd_init();
    board(15);
    q = dpk::region(packet, 10);
    uint8_t* e = sprite_entry(0xA400, 0);
    const uint8_t entry[8] = {0x80, 0x00, 0, 0, 0, 0, 0, 0};   // on line 128 onward
    std::memcpy(e, entry, 8);
    boardd_main_image[0xA000 + 2 * 10] = 0x01;   // entry 0 starts at column 10
    q[0x200] = 0x05;                               // C = 0: a low nibble of 5
    for (uint32_t i = 0; i < 0x100; i++) q[0x500 + i] = 0x08;   // J: show slot 0's nibble
    q[0x005] = 0x21;                               // colour of background nibble 5
    q[0x010] = 0x33;                               // colour of sprite nibble 0
    boardd_t3.line_marker = 127;
    boardd_t3.line = 128;
    boardd_t3_line_step();
    EXPECT_EQ(boardd_t3_game[128 * 512 + 2 * 12], 0x21);   // hidden by the background
    q[0x200] = 0x00;
    boardd_t3.line_marker = 127;
    boardd_t3_line_step();
    EXPECT_EQ(boardd_t3_game[128 * 512 + 2 * 12], 0x33);   // now the sprite's colour shows
}

namespace {

// The row fetch of the panel boards gives the pens of the per-pixel fetch, panel and
// game side, reticle included.
TEST_F(TurboFamily, RowFetchMatchesThePixelFetch) {
    for (int type : {12, 15, 16}) {
        SCOPED_TRACE(type);
        board(type);
        uint32_t seed = 12345;
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u, static_cast<uint16_t>(seed >> 16); };
        for (uint16_t& p : boardd_t3_game) p = next() & 0xFF;
        for (uint16_t& p : boardd_t3_panel) p = next() & 0xFF;
        for (uint8_t& m : boardd_t3.reticle_mask) m = (next() & 7) == 0;
        for (uint16_t& p : boardd_turbo.panel) p = next() & 0xFF;
        for (uint16_t& p : boardd_frame) p = next() & 0x3FF;
        const int32_t w = boardd_screen_width(), h = boardd_screen_height();
        std::vector<uint16_t> row(static_cast<size_t>(w));
        for (int32_t y = 0; y < h; y++) {
            boardd_frame_row(row.data(), y, w);
            for (int32_t x = 0; x < w; x++) ASSERT_EQ(row[x], boardd_frame_pixel(x, y)) << x << "," << y;
        }
    }
}

}  // namespace

namespace {

// The fast line renderers draw what the checked, pixel-by-pixel reference draws, on
// random boards: sprite entries starting and ending on the picture's lines, channels
// that end on a marker nibble, the road flag set part-way along a line (type 12), the
// column remap (types 15 and 16) and the overlay and line colours (type 16).
TEST_F(TurboFamily, FastLineRenderersMatchTheReference) {
    for (int type : {12, 15, 16}) {
        for (uint32_t seed0 : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " seed " << seed0);
            boardd_init();
            board(type);
            uint32_t seed = seed0 * 7919u;
            auto next = [&seed] { return seed = seed * 1103515245u + 12345u, static_cast<uint8_t>(seed >> 16); };
            for (int r : {3, 4, 9, 10, 11})
                for (uint32_t i = 0, n = dpk::region_size(packet, r); i < n; i++) dpk::region(packet, r)[i] = next();
            for (uint32_t a = 0x8000; a < 0x10000; a++) boardd_ram_store(a, next());
            const uint32_t table = type == 12 ? 0xA000 : type == 15 ? 0xA400 : 0xE400;
            // Entries on lines a to a + n: start 256 - a and end 255 - a - n (stored
            // inverted on type 12), a = 1-223, n = 1-64.
            const uint32_t invert = type == 12 ? 0xFF : 0;
            for (uint32_t e = 0; e < 16; e++) {
                const uint32_t a = 1 + next() % 223, n = 1 + next() % 64;
                boardd_ram_store(table + 8 * e, ((256 - a) ^ invert) & 0xFF);
                boardd_ram_store(table + 8 * e + 1, ((255 - a - n) ^ invert) & 0xFF);
            }
            uint8_t* ppi = type == 12 ? boardd_turbo.ppi : boardd_t3.ppi;
            for (int i = 0; i < (type == 12 ? 16 : 8); i++) ppi[i] = next();
            for (uint8_t& o : boardd_t3.overlay) o = (next() & 3) == 0;
            const BoarddTurboState turbo = boardd_turbo;
            const BoarddT3State t3 = boardd_t3;
            const std::vector<uint8_t> main(boardd_main_image, boardd_main_image + 0x10000);
            auto draw = [&](bool reference) {
                boardd_turbo = turbo;
                boardd_t3 = t3;
                std::copy(main.begin(), main.end(), boardd_main_image);
                std::copy(main.begin(), main.end(), boardd_opcode_image);
                boardd_turbo.video_reference = boardd_t3.video_reference = reference;
                uint32_t change = 99;   // the colour registers change between calls
                for (int32_t line = 0; line < 224; line += 37) {   // several lines per call
                    boardd_turbo.line = boardd_t3.line = line;
                    type == 12 ? boardd_turbo_line_step() : boardd_t3_line_step();
                    change = change * 69069u + 1u;
                    for (int r : {0, 2, 6, 14}) ppi[r & (type == 12 ? 15 : 7)] ^= static_cast<uint8_t>(change >> (r + 8));
                }
                boardd_turbo.line = boardd_t3.line = 223;
                type == 12 ? boardd_turbo_line_step() : boardd_t3_line_step();
                std::vector<uint16_t> picture = type == 12 ? std::vector<uint16_t>(boardd_frame, boardd_frame + 224 * BOARDD_FRAME_WIDTH)
                                                           : std::vector<uint16_t>(boardd_t3_game, boardd_t3_game + 512 * 224);
                picture.insert(picture.end(), boardd_main_image + table, boardd_main_image + table + 128);
                picture.insert(picture.end(), boardd_opcode_image + table, boardd_opcode_image + table + 128);
                picture.push_back(static_cast<uint16_t>(boardd_turbo.collision));
                for (uint32_t n : {boardd_turbo.collision_lines, boardd_t3.sprite_lines}) picture.push_back(static_cast<uint16_t>(n));
                return picture;
            };
            const std::vector<uint16_t> reference = draw(true), fast = draw(false);
            ASSERT_EQ(reference.size(), fast.size());
            EXPECT_EQ(reference, fast);
        }
    }
}

}  // namespace
