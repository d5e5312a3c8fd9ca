// The front-end screen: logo and palette, the message and prompt boxes, the banner,
// the title, the close and the UI event log.
#include "frontend_fixture.h"

#include "platform/window_internal.h"

using UiScreen = FrontendTest;

TEST_F(UiScreen, BoxesWithoutAScreenPrintTheirText) {
  testing::internal::CaptureStdout();
  ui_message_box("Loading samples...\n", 47, 46, 0, 0);
  ui_message_box("Command line error !", 55, 48, 1, 2);  // no wait for a key either
  ui_prompt_box("one", nullptr);
  ui_prompt_box("one", "two");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Loading samples...\nCommand line error !one\none\ntwo\n");
  EXPECT_EQ(bmp_screen, nullptr);
}

TEST_F(UiScreen, LogoLoadSetsTheScreenPaletteAndMenuMode) {
  ASSERT_EQ(ui_load_logo(), 0);
  ASSERT_NE(ui_screen, nullptr);
  EXPECT_EQ(ui_screen->width, 640);
  EXPECT_EQ(ui_screen->height, 480);
  ASSERT_NE(bmp_screen, nullptr);
  EXPECT_EQ(bmp_screen->width, 640);
  EXPECT_EQ(ui_menu_mode, 1);
  EXPECT_NE(win_menu_screen_up(), 0);
  // Fixed entries 46-55; 255 keeps the picture's background colour (not black).
  EXPECT_EQ(ui_palette[46].b, 63);
  EXPECT_EQ(ui_palette[50].r, 40);
  EXPECT_EQ(ui_palette[52].g, 50);
  EXPECT_EQ(ui_palette[55].g, 63);
  EXPECT_GT(ui_palette[255].b, 0);
  // Not installed by the load.
  EXPECT_EQ(bmp_palette[55].g, 0);

  ui_screen_init();
  std::remove("vdlogo.pcx");
  EXPECT_EQ(ui_load_logo(), 1);
  EXPECT_EQ(ui_screen, nullptr);
  EXPECT_EQ(ui_title_screen(), 1);
}

TEST_F(UiScreen, MenuVideoModesAreAlwaysUsable) {
  const int expected[10] = {0, 3, 1, 1, 1, 1, 2, 1, 1, 1};
  for (int v = 0; v < 10; ++v) EXPECT_EQ(ui_menu_video_mode(v), expected[v]) << v;
  for (int v : {10, 11, 12, 200, -1}) EXPECT_NE(ui_menu_video_mode(v), 0) << v;
  // Mode 0 with no 640 x 480 display yet still gives the front end a display.
  Settings.menuvideomode = 0;
  ASSERT_EQ(ui_load_logo(), 0);
  ASSERT_NE(bmp_screen, nullptr);
  EXPECT_EQ(bmp_screen->height, 480);
}

TEST_F(UiScreen, MessageBoxStaysWithoutWaitAndGoesAfterAKey) {
  ASSERT_EQ(ui_load_logo(), 0);
  bmp_clear_to_color(ui_screen, 255);
  ui_present(0);
  ui_message_box("HELLO", 47, 46, 0, 0);
  EXPECT_EQ(px(bmp_screen, 20, 215), 47);   // outer frame
  EXPECT_EQ(px(bmp_screen, 21, 216), 47);   // inner frame
  EXPECT_EQ(px(bmp_screen, 30, 225), 46);   // fill
  EXPECT_EQ(px(bmp_screen, 19, 215), 255);  // outside the box
  EXPECT_GT(count(bmp_screen, 280, 236, 360, 245, 47), 20);  // the text, centred at 320
  ui_present(0);
  EXPECT_TRUE(same(bmp_screen, ui_screen));

  // Placement 2 slides in over 61 steps, each pumping the messages (1 ms on the fake
  // clock); the key at 100 ms ends the wait and the screen comes back.
  events(tap(100, 57));
  uint32_t sleeps = host_fake_sleep_calls();
  ui_message_box("ALERT", 55, 48, 1, 2);
  EXPECT_GE(host_fake_sleep_calls() - sleeps, 61u);
  EXPECT_GE(host_ticks_ms() - inp_script_start_tick, 100u);
  EXPECT_TRUE(same(bmp_screen, ui_screen));
}

TEST_F(UiScreen, PromptBoxDrawsOneOrTwoLines) {
  ASSERT_EQ(ui_load_logo(), 0);
  ui_prompt_box("ONE", nullptr);
  int one_line = count(bmp_screen, 20, 236, 619, 245, 47);
  EXPECT_EQ(count(bmp_screen, 20, 230, 619, 233, 47), 4 * 4);  // only the frame columns
  ui_prompt_box("ONE", "TWO");
  EXPECT_GT(count(bmp_screen, 20, 231, 619, 240, 47), 20);  // first line at y 17
  EXPECT_GT(count(bmp_screen, 20, 241, 619, 250, 47), 20);  // second at y 27
  EXPECT_GT(one_line, 20);
  ui_prompt_clear();
  EXPECT_TRUE(same(bmp_screen, ui_screen));
}

TEST_F(UiScreen, OutlinedTextClipsAtTheLeftEdge) {
  ASSERT_EQ(ui_load_logo(), 0);
  bmp_clear_to_color(ui_screen, 255);
  ui_text_outlined(0, 10, 55, "M");
  // Column 0 carries outline or text; the character cell is outlined in 54.
  EXPECT_GT(count(ui_screen, 0, 9, 0, 18, 54) + count(ui_screen, 0, 9, 0, 18, 55), 0);
  EXPECT_GT(count(ui_screen, 0, 9, 9, 18, 54), 0);
  EXPECT_GT(count(ui_screen, 0, 10, 7, 17, 55), 0);
  ui_text_outlined_centred(320, 40, 51, "AB");  // left edge at 312
  EXPECT_EQ(count(ui_screen, 0, 39, 310, 48, 51), 0);
  EXPECT_GT(count(ui_screen, 312, 40, 327, 47, 51), 0);
}

TEST_F(UiScreen, BannerPitchCountsTextRowsAndColourRows) {
  ASSERT_EQ(ui_load_logo(), 0);
  EXPECT_EQ(ui_draw_banner_rows(ui_banner), 15);  // 20 rows and the end: 320 / 21
  EXPECT_EQ(px(ui_screen, 35, 95), 54);
  EXPECT_EQ(px(ui_screen, 36, 96), 53);
  EXPECT_EQ(px(ui_screen, 300, 420), 50);
  EXPECT_GT(count(ui_screen, 37, 110, 603, 117, 51), 50);  // first row, green

  // A slot beginning with byte 1 is not counted; one beginning with 11 turns the
  // following rows green (11 + 40), 12 yellow-orange.
  const char rows[5][80] = {"\x0c", "FIRST", "\x01", "SECOND", ""};
  EXPECT_EQ(ui_draw_banner_rows(rows), 320 / 4);
  EXPECT_GT(count(ui_screen, 37, 110, 603, 117, 52), 20);
  EXPECT_GT(count(ui_screen, 37, 190, 603, 197, 41), 20);  // after byte 1: colour 41
}

TEST_F(UiScreen, TitleShowsTheBannerUntilAKeyAndLeavesTheKey) {
  events(tap(50, 57));
  ASSERT_EQ(ui_title_screen(), 0);
  EXPECT_EQ(inp_last_key >> 8, 57);
  EXPECT_TRUE(same(bmp_screen, ui_screen));
  EXPECT_EQ(bmp_palette[50].r, 40);
  EXPECT_EQ(px(bmp_screen, 300, 420), 50);
}

TEST_F(UiScreen, CloseBlanksTheDisplayAndFreesTheScreen) {
  ASSERT_EQ(ui_load_logo(), 0);
  bmp_set_palette(ui_palette);
  bmp_clear_to_color(ui_screen, 255);
  ui_message_box("X", 47, 46, 0, 0);
  ui_present(0);
  ui_close();
  EXPECT_EQ(ui_screen, nullptr);
  EXPECT_EQ(ui_logo_bitmap, nullptr);
  EXPECT_EQ(ui_box_bitmap, nullptr);
  EXPECT_EQ(count(bmp_screen, 0, 0, 639, 479, 0), 640 * 480);
  EXPECT_EQ(bmp_palette[255].b, 0);
  testing::internal::CaptureStdout();
  ui_message_box("after", 55, 48, 1, 2);  // printed again
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "after");
}

TEST_F(UiScreen, EventLogAppendsEventAndShortName) {
  ui_log_event("NOT_LOGGED");
  use_log();
  ui_log_event("SYSTEMS");
  std::strcpy(Settings.short_name, "outrun");
  ui_log_event("SELECT_GAME");
  EXPECT_EQ(log_text(), "SYSTEMS noname\nSELECT_GAME outrun\n");
}
