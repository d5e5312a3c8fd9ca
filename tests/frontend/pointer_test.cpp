// The menus' pointer as a user moves and clicks it, through the host's own events
// (headless back end): the arrow's shape, what every presented picture shows while
// the pointer is over the window, leaving the window, clicks with no hold time, and
// text redrawn under the arrow.
#include "frontend_fixture.h"

#include <vector>

#include "core/gcs/gcs_cmd_input.h"
#include "core/emu_seams.h"

namespace {

// What every presentation showed at the arrow's place while the last poll had the
// pointer at (x, y).
struct ArrowWatch {
  static int x, y;
  static int checked, lacking;
  static uint32_t rgb(int index) {
    const PaletteEntry& e = bmp_palette[index];
    return bmp_component8(e.r) << 16 | bmp_component8(e.g) << 8 | bmp_component8(e.b);
  }
  static uint32_t at(int px, int py) {  // as FrontendTest::shown
    int32_t w = 0, h = 0;
    const uint32_t* back = host_backbuffer(&w, &h);
    return back[size_t(py * 3 / 2 + 1) * size_t(w) + size_t(px * 3 / 2 + 1)];
  }
  // The black left edge of all 12 rows and the white inside of rows 2 to 11.
  static bool arrow_in_picture(int ax, int ay) {
    for (int i = 0; i < 12; ++i) {
      if (at(ax, ay + i) != rgb(0)) return false;
      if (i >= 2 && at(ax + 1, ay + i) != rgb(63)) return false;
    }
    return true;
  }
  static void on_show() {
    if (menu_pointer.x != x || menu_pointer.y != y) return;
    ++checked;
    if (!arrow_in_picture(x, y)) ++lacking;
  }
  ArrowWatch(int ax, int ay) {
    x = ax;
    y = ay;
    checked = lacking = 0;
    host_show_hook = on_show;
  }
  ~ArrowWatch() { host_show_hook = nullptr; }
};
int ArrowWatch::x, ArrowWatch::y, ArrowWatch::checked, ArrowWatch::lacking;

class Pointer : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    menu_set_mode();
    menu_load_logo();
  }
  void TearDown() override {
    gcs_dip_count = 0;
    FrontendTest::TearDown();
  }
  // A key of the host's keyboard pressed at ms and released 5 ms later.
  static void key_at(uint32_t ms, int code) {
    HostEvent e{};
    e.type = HOST_EVENT_KEY;
    e.code = code;
    e.down = 1;
    host_push_event_at(host_ticks_ms() + ms, e);
    e.down = 0;
    host_push_event_at(host_ticks_ms() + ms + 5, e);
  }
  // A click with no hold time: press and release arrive together, between two polls.
  static void quick_click(uint32_t ms, int x, int y, int bit) {
    pointer_at(ms, x, y, bit, 1);
    pointer_at(ms, x, y, bit, 0);
  }
  static void leave_window() {
    HostEvent e{};
    e.type = HOST_EVENT_MOUSE_LEAVE;
    host_push_event(e);
  }
  // The DIP page of a script game: COINS MODE and one field, DIFFICULTY, at HARD.
  static void dip_field() {
    DipSetting field{};
    field.mask = 0x01;
    std::strcpy(field.title, "DIFFICULTY");
    std::strcpy(field.labels[0], "HARD");
    std::strcpy(field.labels[1], "NORMAL");
    gcs_dip_settings[0] = field;
    gcs_dip_count = 1;
    GameConfig.dip[1] = 0;
    GameConfig.free_play = 0;
  }
  static std::vector<uint8_t> band(int y1, int y2) {
    std::vector<uint8_t> b;
    for (int y = y1; y <= y2; ++y) b.insert(b.end(), bmp_screen->rows[y] + 328, bmp_screen->rows[y] + 640);
    return b;
  }
};

}  // namespace

// Rows 0 and 1 one black pixel at x; row i (2..11) black at x and white (63) from
// x + 1 to x + i/2; nothing else of the 12 x 16 block changes.
TEST_F(Pointer, ArrowShape) {
  build_menu(4);
  bmp_rectfill(bmp_screen, 190, 190, 230, 230, 15);
  pointer_at(0, 200, 200);
  menu_poll_pointer();
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 12; ++j) {
      int want = j == 0 && i < 12 ? 0 : i >= 2 && i < 12 && j >= 1 && j <= i / 2 ? 63 : 15;
      EXPECT_EQ(px(bmp_screen, 200 + j, 200 + i), want) << "row " << i << " column " << j;
    }
  menu_restore_pointer();
  EXPECT_EQ(count(bmp_screen, 190, 190, 230, 230, 15), 41 * 41);
}

// While the pointer stays over the window, the pages redraw under it (the menu's
// items on Up and Down, a DIP value, the selector's rows, whole pages of the folders
// editor) and every picture presented holds the arrow.
TEST_F(Pointer, EveryPresentedPictureHoldsTheArrow) {
  {
    SCOPED_TRACE("menu items");
    build_menu(5);
    int y = menu_table.top + menu_table.pitch;  // over item 1
    ArrowWatch watch(320, y);
    pointer_at(5, 320, y);
    key_at(20, 80);
    key_at(40, 80);
    key_at(60, 72);
    key_at(80, 28);
    EXPECT_EQ(menu_loop(), 101);
    EXPECT_GE(watch.checked, 3);
    EXPECT_EQ(watch.lacking, 0);
  }
  {
    SCOPED_TRACE("DIP value");
    dip_field();
    ArrowWatch watch(336, 192);  // over the COINS MODE value
    pointer_at(5, 336, 192);
    key_at(20, 77);
    key_at(40, 77);
    key_at(60, 28);
    menu_dip_editor();
    EXPECT_GE(watch.checked, 2);
    EXPECT_EQ(watch.lacking, 0);
  }
  {
    SCOPED_TRACE("selector rows");
    std::filesystem::create_directory(path("gcs"));
    std::snprintf(PathSettings.gcs_folder, sizeof PathSettings.gcs_folder, "gcs/");
    write("gcs/a.gcs", ".game Aaa\n.system 1\n.end\n");
    write("gcs/c.gcs", ".game Ccc\n.system 14\n.end\n");
    ArrowWatch watch(300, 140);  // over the first row's text
    pointer_at(5, 300, 140);
    key_at(20, 80);
    key_at(40, 80);
    events("80 Q\n");
    char dst[80] = {};
    EXPECT_EQ(sel_run(dst), 0);
    emu_quit = 0;
    EXPECT_GE(watch.checked, 2);
    EXPECT_EQ(watch.lacking, 0);
  }
  {
    SCOPED_TRACE("folders pages");
    ArrowWatch watch(100, 300);
    pointer_at(5, 100, 300);
    key_at(20, 59);  // the first folder's editor, redrawn whole at every key
    key_at(40, 75);
    key_at(60, 77);
    key_at(80, 1);   // back to the list, then out
    key_at(120, 1);
    menu_paths();
    EXPECT_GE(watch.checked, 4);
    EXPECT_EQ(watch.lacking, 0);
  }
}

// A pointer that leaves the window has no position (-1, -1) and leaves no arrow in
// the presented picture; coming back draws it again.
TEST_F(Pointer, LeavingTheWindowTakesTheArrowAway) {
  build_menu(4);
  win_present(1);
  std::vector<uint32_t> before;
  for (int i = 0; i < 12; ++i) before.push_back(shown(300, 200 + i));
  pointer_at(0, 300, 200);
  menu_poll_pointer();
  ASSERT_TRUE(ArrowWatch::arrow_in_picture(300, 200));
  leave_window();
  menu_poll_pointer();
  EXPECT_EQ(menu_pointer.x, -1);
  EXPECT_EQ(menu_pointer.y, -1);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(shown(300, 200 + i), before[size_t(i)]) << "row " << i;
  int32_t x = 0, y = 0, b = 7;
  EXPECT_EQ(inp_mouse_frame_pos(&x, &y, &b), 0);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(b, 0);
  pointer_at(0, 310, 210);
  menu_poll_pointer();
  EXPECT_TRUE(ArrowWatch::arrow_in_picture(310, 210));
  menu_restore_pointer();
}

// A press and its release that both arrive between two polls are a click: the left
// button chooses the item under the pointer (and opens the selector's row), the right
// one is Esc. Each run has a scripted key or quit later on that would end it otherwise.
TEST_F(Pointer, AClickWithNoHoldTimeCounts) {
  build_menu(4);
  int y2 = menu_table.top + 2 * menu_table.pitch;
  pointer_at(10, 320, y2);
  quick_click(30, 320, y2, 1);
  events(tap(100, 28));
  EXPECT_EQ(menu_loop(), 101);

  build_menu(4);
  menu_table.codes[3] = 1;
  quick_click(30, 320, y2, 2);
  events(tap(100, 28));
  EXPECT_EQ(menu_loop(), 1);
  EXPECT_EQ(menu_pointer.closed_by_right, 1);

  use_log();
  std::filesystem::create_directory(path("gcs"));
  std::snprintf(PathSettings.gcs_folder, sizeof PathSettings.gcs_folder, "gcs/");
  write("gcs/a.gcs", ".game Aaa\n.system 1\n.end\n");
  write("gcs/c.gcs", ".game Ccc\n.system 14\n.end\n");  // System 1 first, System 16A second
  int row2 = 120 + 14 + 5;
  pointer_at(20, 300, row2);
  quick_click(60, 300, row2, 1);
  events("200 Q\n");
  char dst[80] = {};
  EXPECT_EQ(sel_run(dst), 0);
  emu_quit = 0;
  EXPECT_EQ(log_text(), "SYSTEMS noname\nSystem 16A noname\n");
}

// A DIP value changed while the arrow lies over it reads, once the pointer has moved
// on, exactly as the same change made with the pointer elsewhere: no piece of the old
// text comes back with the arrow's saved block.
TEST_F(Pointer, ValueRedrawnUnderTheArrowReadsTrue) {
  for (int row : {0, 1}) {
    SCOPED_TRACE(row == 0 ? "COINS MODE" : "DIFFICULTY");
    const int y = 190 + 15 * row;
    auto change = [&](int px_, int py_) {
      dip_field();
      pointer_at(5, px_, py_);
      if (row == 1) key_at(20, 80);
      key_at(40, 77);
      pointer_at(60, 50, 400);  // away, over the plain background
      key_at(80, 28);
      menu_dip_editor();
      return band(y - 2, y + 12);
    };
    std::vector<uint8_t> elsewhere = change(50, 400);
    std::vector<uint8_t> over = change(334, y + 1);
    EXPECT_EQ(over, elsewhere);
  }
  EXPECT_EQ(GameConfig.dip[1], 1);  // NORMAL
}
