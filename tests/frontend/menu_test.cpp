// The menu framework: layout, the loop's keys, pointer and wheel, the yes/no
// question, the text entry and the in-game menu entry.
#include "frontend_fixture.h"

#include "sound/snd_setup.h"
#include "sound/sound_seam.h"

namespace {

class Menu : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    menu_set_mode();
    menu_load_logo();
  }
};

}  // namespace

TEST_F(Menu, LayoutPitchAndTop) {
  struct {
    int items, pitch, top;
  } cases[] = {{12, 30, 110}, {3, 40, 230}, {9, 40, 110}, {13, 28, 108}, {20, 18, 110}};
  for (auto c : cases) {
    build_menu(c.items);
    EXPECT_EQ(menu_table.pitch, c.pitch) << c.items;
    EXPECT_EQ(menu_table.top, c.top) << c.items;
  }
  // Widths in pixels: 8 per character plus 20; the title box is filled with 64.
  EXPECT_EQ(menu_table.label_width, 8 * 7 + 20);
  EXPECT_EQ(menu_table.key_width, 8 * 1 + 20);
  int w = menu_table.label_width + menu_table.key_width + 20;
  EXPECT_EQ(px(bmp_screen, (640 - w) / 2 + 1, menu_table.top + 1), 64);
}

TEST_F(Menu, KeysMoveWrapAndChoose) {
  // Up from the first item selects the last; Down from the last the first.
  build_menu(5);
  events(tap(10, 72) + tap(30, 28));
  EXPECT_EQ(menu_loop(), 103);
  build_menu(5);
  events(tap(10, 72) + tap(30, 80) + tap(50, 80) + tap(70, 28));
  EXPECT_EQ(menu_loop(), 101);
  // The listed code of an item chooses it directly; Esc only where an item has code 1.
  build_menu(5);
  events(tap(10, 102));
  EXPECT_EQ(menu_loop(), 102);
  build_menu(5);
  events(tap(10, 1) + tap(30, 28));
  EXPECT_EQ(menu_loop(), 100);
  build_menu(5);
  menu_table.codes[2] = 1;
  events(tap(10, 1));
  EXPECT_EQ(menu_loop(), 1);
  // Wheel steps move the selection (up one row per step), and the title is never chosen.
  build_menu(4);
  events("10 W -1 0\n" + tap(30, 28));
  EXPECT_EQ(menu_loop(), 101);
  build_menu(4);
  events("10 W 1 0\n" + tap(30, 28));
  EXPECT_EQ(menu_loop(), 102);
  // The quit flag ends the loop with 1.
  build_menu(4);
  events("10 Q\n");
  EXPECT_EQ(menu_loop(), 1);
}

TEST_F(Menu, YesNoStartsOnNoAndTakesItsKeys) {
  struct {
    const char* script;
    int yes;
  } cases[] = {
      {"", 0},  // Enter alone: the selection starts on "NO - CONTINUE"
      {"Y", 1}, {"1", 1}, {"N", 0}, {"2", 0}, {"ESC", 0}, {"RIGHT", 0},
  };
  for (auto c : cases) {
    std::string s = c.script;
    std::string ev;
    if (s == "Y") ev = tap(10, 21);
    else if (s == "1") ev = tap(10, 2);
    else if (s == "N") ev = tap(10, 49);
    else if (s == "2") ev = tap(10, 3);
    else if (s == "ESC") ev = tap(10, 1);
    else if (s == "RIGHT") ev = "10 P 300 300 2\n20 P 300 300 0\n";
    else ev = tap(10, 28);
    menu_init();
    menu_load_logo();
    events(ev);
    EXPECT_EQ(menu_confirm("QUESTION?"), c.yes) << c.script;
  }
}

TEST_F(Menu, PointerClicksAnItemButNotBetweenRows) {
  build_menu(4);  // pitch 40, top 220: item i's band is [200 + 40 i, 240 + 40 i)
  int y2 = menu_table.top + 2 * menu_table.pitch;
  std::string click = "10 P 320 " + std::to_string(y2) + " 1\n20 P 320 " + std::to_string(y2) + " 0\n";
  events(click);
  EXPECT_EQ(menu_loop(), 101);
  // Outside every band horizontally: nothing chosen, then Enter takes item 1.
  build_menu(4);
  int half = (menu_table.label_width + menu_table.key_width) / 2;
  std::string miss = "10 P " + std::to_string(340 + half + 1) + " " + std::to_string(y2) + " 1\n" +
                     "20 P 0 0 0\n" + tap(40, 28);
  events(miss);
  EXPECT_EQ(menu_loop(), 100);
  // The pointer at the bottom-right corner is drawn at (627, 463).
  events("0 P 639 479 0\n");
  menu_poll_pointer();
  EXPECT_EQ(menu_pointer.x, 627);
  EXPECT_EQ(menu_pointer.y, 463);
  EXPECT_EQ(px(bmp_screen, 627, 463), 0);
  menu_restore_pointer();
}

// The arrow is in the presented picture where the host's pointer is, and moves with
// it; a poll that changes nothing presents nothing.
TEST_F(Menu, ArrowIsPresentedWhereTheHostPointerIs) {
  build_menu(4);
  win_present(1);
  ASSERT_NE(shown(300, 205), 0u);  // white background
  pointer_at(0, 300, 200);
  menu_poll_pointer();
  EXPECT_EQ(shown(300, 205), 0u);  // the arrow's black edge, row 5
  EXPECT_NE(shown(301, 205), 0u);  // its white inside
  uint32_t presented = host_present_count;
  menu_poll_pointer();
  EXPECT_EQ(host_present_count, presented);
  pointer_at(0, 400, 150);
  menu_poll_pointer();
  EXPECT_NE(shown(300, 205), 0u);
  EXPECT_EQ(shown(400, 155), 0u);
  menu_restore_pointer();
}

// The menu's sum of wheel steps saturates instead of overflowing (an event script or a
// host may send any number of steps before the menu takes them one by one).
TEST_F(Menu, WheelSumSaturates) {
  for (int32_t end : {INT32_MAX, INT32_MIN}) {
    menu_pointer.wheel = end;
    inp_mouse_add_wheel(end > 0 ? 5 : -5);
    menu_poll_pointer();
    EXPECT_EQ(menu_pointer.wheel, end);
    menu_restore_pointer();
  }
  menu_pointer.wheel = 0;
}

TEST_F(Menu, TextEntryFilters) {
  struct {
    int key;
    int result;
  } cases[] = {
      {30 * 256 + 'a', 'A'}, {16 * 256 + 'Q', 'Q'}, {11 * 256 + '0', '0'}, {51 * 256 + ',', ','},
      {12 * 256 + '-', '-'}, {57 * 256 + ' ', ' '}, {52 * 256 + '.', 0},   {40 * 256 + '"', 0},
      {14 * 256 + 8, 8},     {28 * 256 + 13, 13},   {1 * 256 + 27, 27},    {28 * 256, 13},
      {42 * 256, 0},
  };
  for (auto c : cases) EXPECT_EQ(menu_text_char(c.key), c.result) << c.key;

  // At max_len nothing more is appended, Backspace still works; Enter gives 1.
  char text[61] = "AB";
  std::string ev;
  int t = 10;
  for (int key : {30 * 256 + 'c', 31 * 256 + 's', 32 * 256 + 'd', 14 * 256 + 8, 52 * 256 + '.',
                  33 * 256 + 'f', 28 * 256 + 13})
    ev += std::to_string(t += 10) + " T " + std::to_string(key) + " 0\n";
  events(ev);
  EXPECT_EQ(menu_text_entry(3, "PROMPT", text), 1);
  EXPECT_STREQ(text, "ABF");
  // Esc gives 0 (the text stays as edited).
  events("10 T " + std::to_string(256 + 27) + " 0\n");
  EXPECT_EQ(menu_text_entry(3, "PROMPT", text), 0);
}

TEST_F(Menu, RunRestoresGamePaletteModeAndSound) {
  win_set_gfx_mode(1, 320, 224, 0, 0);
  Settings.video_width = 320;
  Settings.video_height = 224;
  PaletteEntry game[256];
  for (int i = 0; i < 256; ++i) game[i] = PaletteEntry{uint8_t(i & 63), 1, 2, 0};
  bmp_set_palette(game);
  snd_audio_active = 1;
  events(tap(20, 21));
  EXPECT_EQ(menu_run(2), 1);
  EXPECT_EQ(bmp_screen->width, 320);
  EXPECT_EQ(bmp_palette[10].r, 10);
  EXPECT_EQ(snd_master_volume, 64);
  EXPECT_EQ(ui_menu_mode, 0);
  snd_audio_active = 0;
  // Esc that answered "no" is released before the game sees it again.
  events("10 K 1 1\n200 K 1 0\n");
  EXPECT_EQ(menu_run(2), 0);
  EXPECT_EQ(inp_key_state[1], 0);
}

TEST_F(Menu, MainMenuRightClickClosesEscAsks) {
  // Esc by key asks; "no" keeps the menu; then a right click closes it.
  events(tap(20, 1) + tap(80, 1) + "150 P 300 300 2\n160 P 300 300 0\n");
  use_log();
  EXPECT_EQ(menu_main(), 0);
  EXPECT_EQ(log_text(),
            "MAIN MENU noname\n"
            "END THIS GAME AND RETURN TO SELECTION? noname\n"
            "END THIS GAME AND RETURN TO SELECTION? noname\n"
            "MAIN MENU noname\n");
  // END asks too, and yes ends the game.
  events(tap(20, 79) + tap(80, 21));
  EXPECT_EQ(menu_main(), 1);
}
