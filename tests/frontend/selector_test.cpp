// The game selector: the folder scan and its order, the remembered game, keys,
// scrolling, pointer and wheel, the ROM probe and the folders row.
#include "frontend_fixture.h"

#include <filesystem>

namespace {

class Selector : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    std::filesystem::create_directory(path("gcs"));
    std::snprintf(PathSettings.gcs_folder, sizeof PathSettings.gcs_folder, "gcs/");
    file_ini_set_path("VELDRANE.INI");
    use_log();
  }
  void script(const std::string& file, const std::string& game, int kind, const std::string& title = "",
              const std::string& extra = "") {
    std::string text = (title.empty() ? "" : "!REM " + title + "\n") + extra + ".game " + game + "\n.system " +
                       std::to_string(kind) + "\n.end\n";
    write("gcs/" + file, text);
  }
  // Thirty games of System 16A, "Game 00" to "Game 29".
  void thirty() {
    for (int i = 0; i < 30; ++i) {
      char file[16], game[16];
      std::snprintf(file, sizeof file, "g%02d.gcs", i);
      std::snprintf(game, sizeof game, "Game_%02d", i);
      script(file, game, 1);
    }
  }
  // Runs the selector with the given events, ending with a quit; its result.
  int run(const std::string& ev, char* dst = nullptr) {
    char buf[80] = {};
    events(ev);
    int r = sel_run(dst ? dst : buf);
    emu_quit = 0;
    memset(inp_key_state, 0, sizeof inp_key_state);  // the quit event holds Esc down
    return r;
  }
};

std::string key(uint32_t t, int code) { return key_tap(t, code); }
std::string quit(uint32_t t) { return std::to_string(t) + " Q\n"; }

}  // namespace

TEST_F(Selector, ScanSortsGroupsAndSkips) {
  script("a.gcs", "Zeta", 1);
  script("b.gcs", "Alpha_One", 1, "The_Title");
  script("c.gcs", "Same", 22);
  script("d.gcs", "Same", 22);
  write("gcs/e.gcs", ".game Other\n.end\n");  // no system line
  script("toolongname1.gcs", "Too_Long", 1);   // file name of 16 characters
  write("gcs/bad.gcs", ".game Broken\n");      // fails the script checks (no end)
  write("gcs/x.txt", ".game Text\n.end\n");
  sel_entries = static_cast<SelectorEntry*>(calloc(SEL_MAX_ENTRIES, sizeof(SelectorEntry)));
  sel_scan();
  ASSERT_EQ(sel_count, 5);
  EXPECT_STREQ(sel_entries[0].name, "Alpha One");
  EXPECT_STREQ(sel_entries[0].title, "The Title");
  EXPECT_STREQ(sel_entries[1].name, "Other");
  EXPECT_EQ(sel_entries[1].kind, 8);  // "Other systems"
  EXPECT_STREQ(sel_entries[2].file, "c.gcs");  // equal names keep the search order
  EXPECT_STREQ(sel_entries[3].file, "d.gcs");
  EXPECT_STREQ(sel_entries[4].name, "Zeta");
  EXPECT_EQ(sel_kind_counts[1], 2);
  EXPECT_EQ(sel_kind_counts[22], 2);
  int32_t rows[SEL_MAX_ENTRIES + 1];
  // The systems page: kinds with games in the display order, then the folders row.
  ASSERT_EQ(sel_page_rows(-1, rows), 4);
  EXPECT_EQ(rows[0], 22);
  EXPECT_EQ(rows[1], 1);
  EXPECT_EQ(rows[2], 8);
  EXPECT_EQ(rows[3], -1);
  ASSERT_EQ(sel_page_rows(1, rows), 2);
  EXPECT_EQ(rows[0], 0);
  EXPECT_EQ(rows[1], 4);
  sel_init();
}

TEST_F(Selector, RememberedGameIsFoundOnTheFirstScanOnly) {
  EXPECT_EQ(sel_remembered_name("game"), "game.GCS");
  EXPECT_EQ(sel_remembered_name("..\\GCS\\x.gcs"), "x.gcs");
  EXPECT_EQ(sel_remembered_name("a/b.c"), "b.c");
  EXPECT_EQ(sel_remembered_name(""), "");
  EXPECT_EQ(sel_remembered_name(std::string(75, 'n').c_str()), std::string(75, 'n'));

  script("A1.gcs", "Aaa", 1);
  script("GAME.gcs", "Bbb", 1);
  script("zz.gcs", "Ccc", 14);
  file_ini_write_string("window", "lastgcs", "game");
  // Restored: System 16A list, "Bbb" (its second game) selected. Esc goes back to the
  // systems page with the first row selected.
  EXPECT_EQ(run(key(20, 1) + quit(60)), 0);
  EXPECT_EQ(log_text(), "SYSTEMS noname\nRESTORE_LAST_GAME noname\nSYSTEMS noname\n");
  EXPECT_EQ(sel_page, -1);
  EXPECT_EQ(sel_selected, 0);
  // Through the folders editor (F1, then BACK) the list is read again and the
  // selector stays on the systems page.
  std::remove(path("ui.log").c_str());
  EXPECT_EQ(run(key(20, 59) + key(60, 1) + quit(120)), 0);
  EXPECT_EQ(log_text(), "SYSTEMS noname\nRESTORE_LAST_GAME noname\nPATHS noname\nFOLDERS / PATHS noname\n"
                        "SYSTEMS noname\n");
  EXPECT_EQ(sel_page, -1);
}

TEST_F(Selector, KeysWrapPageAndStayInTheList) {
  thirty();
  struct {
    std::string keys;
    int selected;
  } cases[] = {
      {key(40, 72), 29},                                   // Up on the first row: the last
      {key(40, 79) + key(60, 80), 0},                      // Down on the last: the first
      {key(40, 81) + key(60, 73), 0},                      // Page Down, Page Up from 22: 0
      {key(40, 79) + key(60, 81), 29},                     // Page Down never passes the last
      {key(40, 81) + key(60, 81), 29},
      {key(40, 79) + key(60, 71), 0},                      // End, Home
      {"40 W 1 0\n", 29},                                  // wheel up: one row per step
      {"40 W -2 0\n", 2},
  };
  for (auto& c : cases) {
    run(key(20, 28) + c.keys + quit(100));  // Enter opens System 16A first
    EXPECT_EQ(sel_page, 1);
    EXPECT_EQ(sel_selected, c.selected) << c.keys;
  }
}

TEST_F(Selector, SelectingRow25ShowsRows4To25) {
  thirty();
  run(key(20, 28) + key(40, 81) + key(60, 80) + key(80, 80) + key(100, 80) + quit(140));
  ASSERT_EQ(sel_selected, 25);
  EXPECT_EQ(sel_first, 4);
  // The bar of the selected row is the last visible row (21); the first visible row
  // shows "Game 04" exactly as it is drawn alone.
  EXPECT_EQ(px(ui_screen, 300, 133 + 14 * 21 - 1), 50);
  EXPECT_NE(px(ui_screen, 300, 133 + 14 * 20 - 1), 50);
  Bitmap* expect = bmp_create(640, 480);
  bmp_clear_to_color(expect, 255);
  ui_draw_outlined(expect, 45, 123, 54, 51, "Game 04");
  for (int y = 122; y < 132; ++y)
    for (int x = 44; x < 110; ++x) ASSERT_EQ(px(ui_screen, x, y), px(expect, x, y)) << x << "," << y;
  bmp_destroy(expect);
}

TEST_F(Selector, ChoosingAGameWritesLastgcsAndReturnsItsFile) {
  script("first.gcs", "First", 1);
  script("second.gcs", "Second", 1);
  char dst[80] = {};
  // Enter on System 16A, then the pointer over the second row and a click.
  int y = 120 + 14 + 5;
  std::string ev = key(20, 28) + "60 P 300 300 0\n70 P 300 " + std::to_string(y) + " 1\n80 P 300 " +
                   std::to_string(y) + " 0\n";
  EXPECT_EQ(run(ev, dst), 1);
  EXPECT_STREQ(dst, "second.gcs");
  EXPECT_STREQ(file_ini_read_string("window", "lastgcs", ""), "second.gcs");
  EXPECT_EQ(log_text(), "SYSTEMS noname\nSystem 16A noname\nSELECT_GAME noname\n");
  EXPECT_EQ(sel_entries, nullptr);  // freed
  EXPECT_NE(ui_screen, nullptr);    // the screen stays up for the information page
}

TEST_F(Selector, MissingArchiveAlertsAndStays) {
  script("zipped.gcs", "Zipped", 1, "", ".zip nothere.zip\n.romsize 1\n.romload AE.BIN AO.BIN\n");
  // Enter on the system, Enter on the game: alert (a key closes it), then quit.
  EXPECT_EQ(run(key(20, 28) + key(60, 28) + key(200, 57) + quit(260)), 0);
  EXPECT_EQ(log_text(), "SYSTEMS noname\nSystem 16A noname\nMISSING_ROM noname\n");
  EXPECT_EQ(sel_page, 1);
}

TEST_F(Selector, RightClickIsEscAndQuitAsks) {
  script("a.gcs", "Aaa", 1);
  // Into System 16A, right click back, Esc on the systems page asks, Y quits.
  EXPECT_EQ(run(key(20, 28) + "60 P 300 300 2\n70 P 300 300 0\n" + key(100, 1) + key(160, 21)), 0);
  EXPECT_EQ(log_text(), "SYSTEMS noname\nSystem 16A noname\nSYSTEMS noname\nQUIT THE EMULATOR? noname\n"
                        "QUIT THE EMULATOR? noname\n");
  EXPECT_EQ(emu_quit, 0);
}

// The window's own pointer, as the host sends it, before any game has set up the
// mouse: moving over a row selects it, a left click opens it, a right click goes back.
TEST_F(Selector, HostPointerSelectsOpensAndGoesBack) {
  script("a.gcs", "Aaa", 1);
  script("c.gcs", "Ccc", 14);  // System 1 is listed first, System 16A second
  int y = 120 + 14 + 5;
  pointer_at(20, 300, 300);
  pointer_at(30, 300, y);  // over the second row: selected
  pointer_at(60, 300, y, 1, 1);
  pointer_at(70, 300, y, 1, 0);
  pointer_at(120, 300, 300, 2, 1);  // on the game page: back
  pointer_at(130, 300, 300, 2, 0);
  EXPECT_EQ(run(quit(200)), 0);
  EXPECT_EQ(log_text(), "SYSTEMS noname\nSystem 16A noname\nSYSTEMS noname\n");
  EXPECT_EQ(sel_page, -1);
}

TEST_F(Selector, NoScriptsShowTheFolderHelpAndTheFoldersRow) {
  std::snprintf(PathSettings.gcs_folder, sizeof PathSettings.gcs_folder, "empty/");
  EXPECT_EQ(run(quit(40)), 0);
  EXPECT_EQ(log_text(), "SYSTEMS noname\nNO_GCS noname\n");
  EXPECT_EQ(sel_count, 0);
  // The help lines in 52 and 55 below the title.
  EXPECT_GT(count(ui_screen, 45, 170, 400, 177, 52), 50);
  EXPECT_GT(count(ui_screen, 45, 260, 400, 267, 55), 50);
  // Without a logo picture the selector cannot start.
  frontend_init();
  std::remove("vdlogo.pcx");
  EXPECT_EQ(run(quit(40)), 0);
  EXPECT_EQ(ui_screen, nullptr);
}
