// Presentation: what is redrawn when (unchanged frames, palette changes, the band of
// changed rows), the three presentation modes giving one picture, the X/Y-board RGB
// layer mixed through palette index 0.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "boards68k/board16.h"
#include "core/emu_main.h"
#include "core/emu_seams.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_window.h"
#include "platform/platform.h"

namespace {

class PresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_clock_use_fake(1);
    win_init();
    win_test_seconds = 0;
    win_reference = 0;
    win_present_mode = 2;
    file_init();
    bmp_init();
    emu_main_init();
    host_select_backend(1);
    road_board_kind = 0;
    road_rgb_layer_valid = 0;
    emu_center_x = emu_center_y = 0;
    ASSERT_EQ(win_set_gfx_mode(1, 320, 224, 0, 0), 0);
    // A picture with something in every row: a diagonal, a box and a few colours.
    for (int i = 1; i < 16; ++i) bmp_set_color(i, PaletteEntry{uint8_t(i * 4), uint8_t(63 - i), uint8_t(i), 0});
    for (int y = 0; y < 224; ++y) bmp_putpixel(bmp_screen, y, y, 1 + y % 15);
    bmp_rectfill(bmp_screen, 40, 60, 200, 90, 7);
  }
  void TearDown() override {
    win_shutdown();
    if (bmp_screen) bmp_destroy(bmp_screen);
    road_board_kind = 0;
    road_rgb_layer_valid = 0;
    host_clock_use_fake(0);
  }
  std::vector<uint32_t> back() {
    int32_t w = 0, h = 0;
    uint32_t* p = host_backbuffer(&w, &h);
    return p ? std::vector<uint32_t>(p, p + size_t(w) * size_t(h)) : std::vector<uint32_t>{};
  }
};

TEST_F(PresentTest, UnchangedFrameDrawsNothingUnlessFull) {
  win_present(0);
  uint32_t shown = host_present_count, composed = win_present_stats.composed;
  win_present(0);
  EXPECT_EQ(host_present_count, shown);
  EXPECT_EQ(win_present_stats.composed, composed);
  win_present(1);  // a paint: shown again, nothing composed
  EXPECT_EQ(host_present_count, shown + 1);
  EXPECT_EQ(win_present_stats.composed, composed);
  EXPECT_EQ(win_present_stats.copied, 1u);
  // The reference switch turns the comparisons off: every presentation draws.
  win_reference = 1;
  win_present(0);
  EXPECT_EQ(win_present_stats.composed, composed + 1);
}

TEST_F(PresentTest, ChangedRowsGiveABand) {
  win_present(0);
  // Rows 100 and 101 of 224, drawn 672 high at y 24: q = 300, r = 306 -> rows 323..331.
  bmp_putpixel(bmp_screen, 5, 100, 3);
  bmp_putpixel(bmp_screen, 300, 101, 4);
  uint32_t composed = win_present_stats.composed;
  win_present(0);
  EXPECT_EQ(win_present_stats.composed, composed + 1);
  EXPECT_EQ(host_last_show_top, 323);
  EXPECT_EQ(host_last_show_bottom, 331);
  std::vector<uint32_t> banded = back();
  // The same change presented whole in a fresh window gives the same picture.
  win_release_gdi();
  win_present(0);
  EXPECT_EQ(host_last_show_top, 0);
  EXPECT_EQ(host_last_show_bottom, 720);
  EXPECT_EQ(back(), banded);
  // The first row: the band starts at the picture's top (q below 1).
  bmp_putpixel(bmp_screen, 0, 0, 9);
  win_present(0);
  EXPECT_EQ(host_last_show_top, 24);
  EXPECT_EQ(host_last_show_bottom, 24 + 3 + 1);
  // The last row: the band ends at the picture's bottom.
  bmp_putpixel(bmp_screen, 0, 223, 9);
  win_present(0);
  EXPECT_EQ(host_last_show_top, 24 + 669 - 1);
  EXPECT_EQ(host_last_show_bottom, 24 + 672);
}

TEST_F(PresentTest, PaletteChangeRedrawsAllWithoutBand) {
  win_present(0);
  bmp_set_color(7, PaletteEntry{63, 63, 0, 0});
  win_present(0);
  EXPECT_EQ(host_last_show_top, 0);
  EXPECT_EQ(host_last_show_bottom, 720);
  std::vector<uint32_t> px = back();
  EXPECT_EQ(px[size_t(24 + 60 * 3) * 960 + 40 * 3], 0xFFFF00u);
}

TEST_F(PresentTest, ModesDrawTheSamePicture) {
  // Each mode: a first presentation, then a change of rows and of the palette.
  std::vector<uint32_t> pictures[3], partial[3];
  for (int mode = 0; mode < 3; ++mode) {
    win_present_mode = mode;
    win_release_gdi();
    bmp_rectfill(bmp_screen, 40, 60, 200, 90, 7);
    bmp_set_color(7, PaletteEntry{10, 20, 30, 0});
    bmp_set_color(2, PaletteEntry{40, 50, 60, 0});
    win_present(0);
    bmp_rectfill(bmp_screen, 100, 150, 110, 160, 2);
    win_present(0);
    partial[mode] = back();
    bmp_set_color(2, PaletteEntry{1, 2, 3, 0});
    win_present(0);
    pictures[mode] = back();
    bmp_rectfill(bmp_screen, 100, 150, 110, 160, 0);
  }
  EXPECT_EQ(partial[0], partial[1]);
  EXPECT_EQ(partial[0], partial[2]);
  EXPECT_NE(partial[0], pictures[0]);
  EXPECT_EQ(pictures[0], pictures[1]);
  EXPECT_EQ(pictures[0], pictures[2]);
  // Modes 0 and 1 redraw the whole picture for a row change: no band.
  win_present_mode = 0;
  win_present(0);
  bmp_putpixel(bmp_screen, 5, 100, 3);
  win_present(0);
  EXPECT_EQ(host_last_show_bottom - host_last_show_top, 720);
}

TEST_F(PresentTest, ResizeAndFullScreenRecompose) {
  win_present(0);
  host_headless_resize(1920, 1080);
  win_pump_messages();  // the resize redraws at once
  win_toggle_fullscreen();
  std::vector<uint32_t> px = back();
  ASSERT_EQ(px.size(), 1920u * 1080u);
  // Scale 4 at (320, 92): the diagonal's pixel (50, 50) covers 4 x 4 window pixels.
  uint32_t c = px[size_t(92 + 200) * 1920 + 320 + 200];
  EXPECT_NE(c, 0u);
  EXPECT_EQ(px[size_t(92 + 203) * 1920 + 320 + 203], c);
  EXPECT_EQ(px[size_t(91) * 1920 + 320], 0u);   // black band above
  EXPECT_EQ(px[size_t(92) * 1920 + 319], 0u);   // and to the left
}

TEST_F(PresentTest, MinimisedWindowPresentsNothing) {
  host_headless_resize(0, 0);
  win_pump_messages();
  uint32_t shown = host_present_count;
  win_present(1);
  EXPECT_EQ(host_present_count, shown);
}

TEST_F(PresentTest, RgbLayerShowsThroughIndexZero) {
  // X-board: the layer is a gradient; the screen is 320 x 224 with no view offset.
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 320; ++x) road_rgb_layer[y * 320 + x] = uint32_t(x) << 8 | uint32_t(y);
  road_board_kind = 8;
  road_rgb_layer_valid = 1;
  bmp_clear(bmp_screen);
  bmp_putpixel(bmp_screen, 10, 20, 7);  // a sprite pixel over the layer
  win_present(0);
  std::vector<uint32_t> px = back();
  auto at = [&](int x, int y) { return px[size_t(24 + y * 3) * 960 + size_t(x * 3)]; };
  EXPECT_EQ(at(10, 20), (uint32_t(28 * 255 / 63) << 16) | (uint32_t(56 * 255 / 63) << 8) | 7 * 255 / 63);
  EXPECT_EQ(at(11, 20), 11u << 8 | 20u);   // the layer, per pixel in a mixed row
  EXPECT_EQ(at(300, 200), 300u << 8 | 200u);  // a blank row: the layer row whole
  EXPECT_EQ(px[0], 0u);
  // Not an X/Y board, or a layer not valid this frame: the indexed picture.
  road_rgb_layer_valid = 0;
  win_present(0);  // the layer presentation left the caches stale: a full redraw
  EXPECT_EQ(back()[size_t(24 + 200 * 3) * 960 + 900], 0u);
  // A view offset moves the layer; outside its 320 x 224 the background is black.
  road_rgb_layer_valid = 1;
  win_set_gfx_mode(1, 336, 240, 0, 0);
  emu_center_x = 8;
  emu_center_y = 8;
  win_present(0);
  px = back();
  WinFitRect r = win_fit_rect(336, 240, 960, 720, 0);
  auto at2 = [&](int x, int y) {
    // The centre of source pixel (x, y) in the window.
    return px[size_t(r.y + (2 * y + 1) * r.h / 480) * 960 + size_t(r.x + (2 * x + 1) * r.w / 672)];
  };
  EXPECT_EQ(at2(8 + 5, 8 + 6), 5u << 8 | 6u);
  EXPECT_EQ(at2(2, 2), 0u);
}

}  // namespace
