// The on-screen message line: placement, drawing, deferred show, count-down, erase.
#include "frontend_fixture.h"

namespace {

struct Display {
  int w, h;         // display (screen bitmap)
  int view_w;       // game view width
  int cx, cy;       // view offsets
};

void set_display(const Display& d) {
  if (bmp_screen) bmp_destroy(bmp_screen);
  bmp_screen = bmp_create(d.w, d.h);
  emu_frame_width = d.view_w;
  emu_center_x = d.cx;
  emu_center_y = d.cy;
}

}  // namespace

using MessageLine = FrontendTest;

TEST_F(MessageLine, Placement) {
  struct Case {
    Display d;
    const char* text;
    int x, y;
  } cases[] = {
      // Room above the view: the 8 rows just above it, at the view's left edge.
      {{320, 240, 320, 0, 8}, "Game paused !", 0, 0},
      {{400, 300, 320, 40, 38}, "Game paused !", 40, 30},
      // Less than 8 rows above the view: the bottom rows of the display.
      {{320, 224, 320, 0, 0}, "Game paused !", 0, 216},
      {{320, 230, 320, 0, 3}, "Game paused !", 0, 222},
      // Wider than the view: centred on the view, never left of the display.
      {{320, 240, 320, 0, 8}, "0123456789012345678901234567890123456789012345678", 0, 0},
      {{640, 480, 320, 160, 128}, "0123456789012345678901234567890123456789012345678", 124, 120},
  };
  for (const Case& c : cases) {
    set_display(c.d);
    ui_message_show(0, 2, c.text);
    EXPECT_EQ(ui_message.x, c.x) << c.text << " on " << c.d.w << "x" << c.d.h;
    EXPECT_EQ(ui_message.y, c.y) << c.text << " on " << c.d.w << "x" << c.d.h;
    EXPECT_EQ(ui_message.width, 8 * int(strlen(c.text)));
    EXPECT_EQ(ui_message.frames, 120);
  }
}

TEST_F(MessageLine, DrawsInTheOverlaySlotAndEmptyTextDrawsNothing) {
  set_display({320, 240, 320, 0, 16});
  ui_message_show(0, 1, "");
  EXPECT_EQ(ui_message.width, 0);
  EXPECT_EQ(count(bmp_screen, 0, 0, 319, 239, 255), 0);
  ui_message_show(0, 1, "ABC");
  EXPECT_GT(count(bmp_screen, 0, 8, 23, 15, 255), 10);
  EXPECT_EQ(count(bmp_screen, 24, 0, 319, 239, 255), 0);
}

TEST_F(MessageLine, DeferredShowKeepsTheOldTextUntilRedrawn) {
  set_display({320, 240, 320, 0, 16});
  ui_message_show(0, 1, "OLD OLD OLD");
  int old_pixels = count(bmp_screen, 0, 8, 319, 15, 255);
  ui_message_show(-1, 1, "NEW");
  EXPECT_EQ(count(bmp_screen, 0, 8, 319, 15, 255), old_pixels);  // nothing erased or drawn
  bmp_clear(bmp_screen);  // the next frame covers the area
  ui_message_redraw();
  EXPECT_EQ(count(bmp_screen, 24, 8, 319, 15, 255), 0);
  EXPECT_GT(count(bmp_screen, 0, 8, 23, 15, 255), 10);
  // A shown message replaces the previous one by erasing it first.
  ui_message_show(0, 1, "OLD OLD OLD");
  ui_message_show(0, 1, "NEW");
  EXPECT_EQ(count(bmp_screen, 24, 8, 319, 15, 255), 0);
}

TEST_F(MessageLine, CountDownErasesAtZeroButNotWithZeroSeconds) {
  set_display({320, 240, 320, 0, 16});
  ui_message_show(0, 1, "ONE SECOND");
  for (int i = 0; i < 59; ++i) ui_message_tick();
  EXPECT_EQ(ui_message.width, 80);
  EXPECT_GT(count(bmp_screen, 0, 8, 79, 15, 255), 10);
  ui_message_tick();
  EXPECT_EQ(ui_message.width, 0);
  EXPECT_EQ(count(bmp_screen, 0, 8, 80, 15, 0), 81 * 8);  // erased to colour 0

  ui_message_show(0, 0, "FOREVER");
  for (int i = 0; i < 1000; ++i) ui_message_tick();
  EXPECT_EQ(ui_message.width, 56);
  ui_message_clear();
  EXPECT_EQ(ui_message.width, 0);
  EXPECT_EQ(count(bmp_screen, 0, 8, 56, 15, 0), 57 * 8);
}

TEST_F(MessageLine, BottomRowsAreLeftToTheNextFrame) {
  set_display({320, 224, 320, 0, 0});
  bmp_clear_to_color(bmp_screen, 7);
  ui_message_show(0, 1, "BOTTOM");
  ui_message_clear();  // within the view's width: not erased, the frame covers it
  EXPECT_GT(count(bmp_screen, 0, 216, 47, 223, 255), 10);
  // Wider than the view: erased.
  ui_message_show(0, 1, "0123456789012345678901234567890123456789012345678");
  ui_message_clear();
  EXPECT_EQ(count(bmp_screen, 0, 216, 319, 223, 255), 0);
}
