// The pieces every 8-bit family shares: the SN76489-type tone chip, the audio ring
// and the frame transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "boards8/boards8.h"
#include "boards8/common/audio_ring.h"
#include "boards8/common/frame_transfer.h"
#include "boards8/common/sn76489.h"
#include "boards8/system1/sys1.h"
#include "core/config/settings.h"
#include "core/gcs/gcs_cmd_define.h"
#include "platform/bitmap.h"
#include "video/video.h"
#include "video/vid_rows.h"

namespace {

const Sn76489Config kSystem1 = {4000000, sn76489_atten_sega, 0x10000, 2, 16, 1024, 0};
const Sn76489Config kSystemE = {3579545, sn76489_atten_sega, 0x8000, 0, 15, 1, 1};

TEST(Sn76489, LatchAndDataBytes) {
    Sn76489State s;
    sn76489_reset(s, 0x10000);
    sn76489_write(s, 0x8A, 0x10000);  // latch tone 0, low bits 0xA
    sn76489_write(s, 0x3F, 0x10000);  // data: bits 4-9
    EXPECT_EQ(s.reg[0], 0x3FAu);
    sn76489_write(s, 0x05, 0x10000);  // a second data byte changes only bits 4-9
    EXPECT_EQ(s.reg[0], 0x05Au);
    sn76489_write(s, 0x9B, 0x10000);  // latch attenuation 0
    sn76489_write(s, 0x05, 0x10000);  // data to a 4-bit register: the low bits
    EXPECT_EQ(s.reg[1], 5u);
    s.lfsr = 0x1234;
    sn76489_write(s, 0xE7, 0x8000);  // noise control keeps bits 0-2, restarts the noise
    EXPECT_EQ(s.reg[6], 7u);
    EXPECT_EQ(s.lfsr, 0x8000u);
    s.lfsr = 0x1234;
    sn76489_write(s, 0x0D, 0x10000);  // a data byte to the latched noise register too
    EXPECT_EQ(s.reg[6], 5u);
    EXPECT_EQ(s.lfsr, 0x10000u);
}

// A tone of period P at clock C flips floor(n x C / (P x 352800)) times in n samples.
TEST(Sn76489, ToneFlipsAtTheChipRate) {
    struct Case { uint32_t period; uint32_t expected_period; const Sn76489Config* cfg; };
    for (Case c : {Case{100, 100, &kSystem1}, Case{0, 1024, &kSystem1}, Case{0, 1, &kSystemE}, Case{3, 3, &kSystemE}}) {
        Sn76489State s;
        sn76489_reset(s, c.cfg->noise_reset);
        s.reg[0] = c.period;
        uint32_t flips = 0, last = 0;
        const uint32_t n = 5000;
        for (uint32_t i = 0; i < n; i++) {
            sn76489_step(s, *c.cfg);
            flips += s.level[0] != last;
            last = s.level[0];
        }
        const uint64_t total = uint64_t(n) * c.cfg->clock / (uint64_t(c.expected_period) * 352800);
        if (total < n) EXPECT_EQ(flips, total) << c.period;  // below one flip a sample each flip shows
        else EXPECT_EQ(s.level[0], total & 1) << c.period;
    }
}

TEST(Sn76489, SilentChannelAndMixWeights) {
    Sn76489State s;
    sn76489_reset(s, 0x10000);
    EXPECT_EQ(sn76489_mix(s, sn76489_atten_sega, 1, 1), 0);  // all attenuations 15
    s.reg[1] = 0;          // channel 0 loud, level 0: -1500
    s.reg[3] = 1;          // channel 1: -1192
    s.level[1] = 1;        // +1192
    EXPECT_EQ(sn76489_mix(s, sn76489_atten_sega, 1, 1), -1500 + 1192);
    // Weighted per channel, each quotient truncated toward zero: 1500 x 2 / 3 = 1000,
    // 1192 x 2 / 3 = 794.
    EXPECT_EQ(sn76489_mix(s, sn76489_atten_sega, 2, 3), -1000 + 794);
}

// Periodic noise: the single 1 bit circulates, so the output is 1 once per cycle of
// 15 shifts (taps 2 -> 16) or 16 shifts (tap 0 -> 15). At rate 0 a shift takes about
// three samples, so every shift shows as one change of the register.
TEST(Sn76489, PeriodicNoiseCycleLength) {
    for (auto* cfg : {&kSystem1, &kSystemE}) {
        Sn76489State s;
        sn76489_reset(s, cfg->noise_reset);
        std::vector<uint32_t> outs;
        uint32_t prev = s.lfsr;
        for (int i = 0; i < 4000 && outs.size() < 64; i++) {
            sn76489_step(s, *cfg);
            if (s.lfsr != prev) outs.push_back(s.lfsr);
            prev = s.lfsr;
        }
        const size_t cycle = cfg == &kSystem1 ? 15 : 16;
        ASSERT_GE(outs.size(), 3 * cycle);
        for (size_t i = cycle; i + cycle < outs.size(); i++) EXPECT_EQ(outs[i], outs[i + cycle]);
    }
}

TEST(Sn76489, NoiseRate3FollowsTone2) {
    // System 1 form: twice tone 2's period; masked form: (2 x reg 4) & 0x7FE.
    Sn76489State a, b;
    sn76489_reset(a, 0x10000);
    sn76489_reset(b, 0x8000);
    a.reg[6] = b.reg[6] = 3;
    a.reg[4] = 0;       // counts as 1024, doubled: 2048
    b.reg[4] = 0x200;   // (0x400 & 0x7FE) = 0x400
    uint32_t fa = 0, fb = 0;
    for (int i = 0; i < 20000; i++) {
        uint32_t la = a.level[3], lb = b.level[3];
        sn76489_step(a, kSystem1);
        sn76489_step(b, kSystemE);
        fa += a.level[3] != la;
        fb += b.level[3] != lb;
    }
    EXPECT_EQ(fa, 20000ull * 4000000 / (2048ull * 352800));
    EXPECT_EQ(fb, 20000ull * 3579545 / (1024ull * 352800));
}

TEST(AudioRing, DropsOldestAndHoldsAtOtherRates) {
    static BoardAudioRing r;
    board_ring_reset(r);
    int8_t out[8];
    board_ring_pull_hold(r, out, 4, 22050);
    EXPECT_EQ(std::vector<int8_t>(out, out + 4), std::vector<int8_t>(4, 0));  // empty: silence
    EXPECT_EQ(r.read, 0u);
    for (int i = 0; i < 3; i++) board_ring_push(r, static_cast<int8_t>(10 + i));
    board_ring_pull_hold(r, out, 6, 44100);  // each sample twice
    EXPECT_EQ(std::vector<int8_t>(out, out + 6), (std::vector<int8_t>{10, 10, 11, 11, 12, 12}));
    board_ring_pull_hold(r, out, 0, 44100);
    board_ring_reset(r);
    for (uint32_t i = 0; i < BOARD_RING_SIZE + 5; i++) board_ring_push(r, static_cast<int8_t>(i));
    EXPECT_EQ(board_ring_count(r), BOARD_RING_SIZE - 1);
    board_ring_pull_hold(r, out, 1, 0);
    EXPECT_EQ(out[0], static_cast<int8_t>(6));  // the oldest six were dropped
}

class Transfer : public testing::Test {
protected:
    void SetUp() override {
        boards8_seam_init();
        for (auto& f : boardd_native_frame) f = nullptr;
        syse_native_frame = nullptr;
        for (uint32_t y = 0; y < 224; y++)
            for (uint32_t x = 0; x < 256; x++) frame[y * 256 + x] = static_cast<uint16_t>(y * 256 + x);
    }
    void TearDown() override { SetUp(); }
    uint16_t frame[256 * 224];
    std::vector<uint16_t> out = std::vector<uint16_t>(256 * 256, 0xFFFF);
};

TEST_F(Transfer, RotatedFamiliesPutTheRightCornerOnTop) {
    boardd_native_frame[3] = frame;
    boardd_transfer_frame(out.data(), 3);  // G-80: out(r, c) = F(c, 255 - r)
    for (int r : {0, 17, 255})
        for (int c : {0, 5, 223}) EXPECT_EQ(out[r * 224 + c], frame[c * 256 + 255 - r]) << r << "," << c;
    zaxxon_board_kind = 3;
    boardd_native_frame[4] = frame;
    boardd_transfer_frame(out.data(), 4);  // clockwise: out(r, c) = F(223 - c, r)
    for (int r : {0, 17, 255})
        for (int c : {0, 5, 223}) EXPECT_EQ(out[r * 224 + c], frame[(223 - c) * 256 + r]) << r << "," << c;
    zaxxon_board_kind = 6;
    boardd_transfer_frame(out.data(), 4);  // kind 6 turns the other way
    EXPECT_EQ(out[0], frame[255]);
}

TEST_F(Transfer, SystemEByteFrameTurnsWhenThePacketSaysSo) {
    static uint8_t bytes[256 * 192];
    for (uint32_t i = 0; i < sizeof bytes; i++) bytes[i] = static_cast<uint8_t>(i * 7);
    syse_native_frame = bytes;
    uint8_t packet[16] = {};
    syse_packet = packet;
    boardd_transfer_frame(out.data(), 5);
    EXPECT_EQ(out[191 * 256 + 255], bytes[191 * 256 + 255]);
    packet[5] = 1;  // clockwise: out(r, c) = F(191 - c, r), 192 wide
    boardd_transfer_frame(out.data(), 5);
    EXPECT_EQ(out[0], bytes[191 * 256]);
    EXPECT_EQ(out[255 * 192 + 191], bytes[255]);
    int32_t w, h;
    boardd_transfer_size(5, &w, &h);
    EXPECT_EQ(w, 192);
    EXPECT_EQ(h, 256);
}

TEST_F(Transfer, SystemOneCentredBand) {
    sys1_board_kind = 1;  // 240 columns
    boardd_native_frame[1] = frame;
    boardd_transfer_frame(out.data(), 1);
    EXPECT_EQ(out[0], frame[8]);
    EXPECT_EQ(out[223 * 240 + 239], frame[223 * 256 + 247]);
    sys1_board_kind = 2;  // 256: the whole frame
    boardd_transfer_frame(out.data(), 1);
    EXPECT_EQ(std::memcmp(out.data(), frame, sizeof frame), 0);
}

// System 1/2 kinds 1-4 turn their 240-column band anticlockwise: the band's top-left
// pixel ends at the bottom-left of the 224 x 240 bitmap; its top-right at the top-left.
TEST_F(Transfer, SystemOneQuarterTurn) {
    static uint16_t native[256 * 224];
    std::fill(native, native + 256 * 224, 0);
    native[8] = 5;          // band column 0, row 0
    native[8 + 239] = 6;    // band column 239, row 0
    native[223 * 256 + 8] = 7;
    sys1_board_kind = 1;
    boardd_native_frame[1] = native;
    vid_present8_init();
    vid_render_system1();
    const Bitmap* b = vid_system1_bitmap();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 224);
    EXPECT_EQ(b->height, 240);
    const uint8_t pen5 = static_cast<uint8_t>(pal_map_color(sys1_palette_word(5)));
    EXPECT_EQ(b->rows[239][0], pen5);
    EXPECT_EQ(b->rows[0][0], static_cast<uint8_t>(pal_map_color(sys1_palette_word(6))));
    EXPECT_EQ(b->rows[239][223], static_cast<uint8_t>(pal_map_color(sys1_palette_word(7))));
    EXPECT_NE(b->rows[239][1], pen5);
    vid_present8_init();
}

// The palette-slot cache's colours go through the gamma and brightness tables: the
// identity until they are built, the output gamma bending the middle of the range,
// the brightness added and kept to 0-63; building them forgets the cached slots.
TEST(PaletteSlots, GammaAndBrightness) {
    const double saved_gamma = Settings.gamma;
    const int32_t saved_brightness = gcs_def_brightness;
    auto mapped = [](uint32_t r5, uint32_t g6, uint32_t b5) {
        const PaletteEntry& e = bmp_palette[pal_map_color(vid_palette_word(r5, g6, b5))];
        return std::vector<uint32_t>{e.r, e.g, e.b};
    };
    vid_present8_init();
    EXPECT_EQ(mapped(31, 63, 0), (std::vector<uint32_t>{63, 63, 0}));
    EXPECT_EQ(mapped(8, 16, 4), (std::vector<uint32_t>{16, 16, 8}));  // 5-bit values widened to 6
    struct Case { double gamma; int32_t brightness; std::vector<uint32_t> expected; };
    for (const Case& c : {Case{2.0, 0, {32, 32, 22}}, Case{1.0, 10, {26, 26, 18}}, Case{1.0, 50, {63, 63, 58}},
                          Case{1.0, -20, {0, 0, 0}}, Case{0.0, 0, {16, 16, 8}}, Case{-3.0, 0, {16, 16, 8}}}) {
        Settings.gamma = c.gamma;
        gcs_def_brightness = c.brightness;
        pal_build_gamma_tables();
        EXPECT_EQ(mapped(8, 16, 4), c.expected) << c.gamma << " " << c.brightness;
    }
    Settings.gamma = saved_gamma;
    gcs_def_brightness = saved_brightness;
    vid_present8_init();
    EXPECT_EQ(mapped(8, 16, 4), (std::vector<uint32_t>{16, 16, 8}));
}

}  // namespace
