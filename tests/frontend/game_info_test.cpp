// Game-information pages: key names, binding lines, the two lists and the pages.
#include "frontend_fixture.h"

#include "boards68k/board16.h"
#include "boards8/boards8.h"
#include "core/emu_seams.h"
#include "core/gcs/gcs_cmd_input.h"

namespace {

class GameInfo : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    const char* labels[8] = {"FIRE", "JUMP", "BOMB", "START_2", "DOWN", "UP", "RIGHT", "LEFT"};
    for (int i = 0; i < 8; ++i) std::snprintf(joy_labels[i], 20, "%s", labels[i]);
    const int keys[8] = {29, 56, 57, 42, 80, 72, 77, 75};
    for (int i = 0; i < 8; ++i) GameConfig.keys[1][i] = keys[i];
    Settings.joystick_mode = 0;
  }
  void TearDown() override {
    board16_pre16_kind = 0;
    FrontendTest::TearDown();
  }
  static std::vector<std::string> lines(const InfoLines& l) {
    return std::vector<std::string>(l.text, l.text + l.count);
  }
};

}  // namespace

TEST_F(GameInfo, KeyNames) {
  struct {
    int code;
    const char* name;
  } cases[] = {{0, "NONE"},  {1, "ESC"},   {14, "BACKSPACE"}, {28, "ENTER"},     {43, "\\"},
               {54, "RSHIFT"}, {57, "SPACE"}, {68, "F10"},    {83, "DELETE"},    {84, "SCAN 84"},
               {87, "F11"},  {88, "F12"},  {100, "SCAN 100"}, {120, "RIGHT CTRL"}, {121, "ALT GR"},
               {127, "SCAN 127"}};
  for (auto c : cases) EXPECT_EQ(menu_key_name(c.code), c.name) << c.code;
  // Each call has its own text: several names in one line stay apart.
  char line[64];
  std::snprintf(line, sizeof line, "%s/%s/%s", menu_key_name(120).c_str(), menu_key_name(100).c_str(),
                menu_key_name(1).c_str());
  EXPECT_STREQ(line, "RIGHT CTRL/SCAN 100/ESC");
}

TEST_F(GameInfo, BindingLines) {
  struct {
    int joystick, player;
    const char* label;
    int key, button;
    const char* line;  // null: no line
  } cases[] = {
      {0, 0, "FIRE", 29, 0, "FIRE                        : CTRL"},
      {0, 2, "FIRE", 29, 0, "P2 FIRE                     : CTRL"},
      {0, 0, "START_2", 120, 0, "START 2                     : RIGHT CTRL"},
      {0, 0, "FIRE", 0, 0, nullptr},        // unassigned and no button
      {0, 0, "FIRE", 127, 3, nullptr},      // joystick off: no button shown
      {1, 0, "FIRE", 127, 3, "FIRE                        : UNASSIGNED / JOY BUTTON 3"},
      {1, 1, "FIRE", 29, 3, "P1 FIRE                     : CTRL / JOY BUTTON 3"},
      {1, 2, "FIRE", 29, 3, "P2 FIRE                     : CTRL"},  // not the joystick's player
      {1, 2, "FIRE", 0, 3, nullptr},
      {0, 0, "_", 29, 0, nullptr},
      {0, 0, "", 29, 0, nullptr},
  };
  for (auto c : cases) {
    Settings.joystick_mode = uint8_t(c.joystick);
    info_lines.count = 0;
    menu_list_bindings(c.player, c.label, c.key, c.button);
    if (!c.line) {
      EXPECT_EQ(info_lines.count, 0) << c.label << " " << c.key;
    } else {
      ASSERT_EQ(info_lines.count, 1) << c.line;
      EXPECT_STREQ(info_lines.text[0], c.line);
    }
  }
  // Labels are cut at 39 characters, lines at 79, and the list holds 180 lines.
  info_lines.count = 0;
  menu_list_bindings(0, std::string(50, 'L').c_str(), 30, 0);
  EXPECT_EQ(std::string(info_lines.text[0]), std::string(39, 'L') + " : A");
  menu_add_line(std::string(100, 'x').c_str());
  EXPECT_EQ(std::string(info_lines.text[1]), std::string(79, 'x'));
  for (int i = 0; i < 300; ++i) menu_add_line("more");
  EXPECT_EQ(info_lines.count, INFO_MAX_LINES);
}

TEST_F(GameInfo, ListsOfAPlainBoard) {
  menu_build_details("Space Game", "The Title");
  std::vector<std::string> d = lines(info_lines);
  ASSERT_GE(d.size(), 12u);
  EXPECT_EQ(d[0], "Space Game");
  EXPECT_EQ(d[1], "The Title");
  EXPECT_EQ(d[2], "UP                          : UP");  // player 1's directions, no number
  EXPECT_EQ(d[6], "FIRE                        : CTRL");
  EXPECT_EQ(d[10], "P1 FIRE                     : CTRL");
  EXPECT_EQ(d.back(), "SCROLL LOCK: capture / release mouse. F12: screenshot.");
  info_details = info_lines;
  menu_build_summary("Space Game", "");
  std::vector<std::string> s = lines(info_lines);
  EXPECT_EQ(s[0], "Space Game");
  EXPECT_EQ(s[1], "UP                          : UP");
  EXPECT_EQ(s[2], "FIRE                        : CTRL");
  EXPECT_EQ(s[3], "MOVE : UP / DOWN / LEFT / RIGHT");
  EXPECT_EQ(s[s.size() - 2], "F1 : configuration   ESC : return to selection");
}

TEST_F(GameInfo, HasGameInfoByBoard) {
  EXPECT_EQ(menu_has_game_info(), 0);
  board16_b12_profile = 9;
  EXPECT_EQ(menu_has_game_info(), 1);
  board16_b12_profile = 3;
  EXPECT_EQ(menu_has_game_info(), 0);
  road_board_kind = 17;
  EXPECT_EQ(menu_has_game_info(), 0);
  road_board_kind = 12;
  EXPECT_EQ(menu_has_game_info(), 1);
  road_board_kind = 0;
  board16_b12_profile = 0;
}

TEST_F(GameInfo, PagesTurnStopAtTheLastAndPlay) {
  std::filesystem::create_directory(path("gcs"));
  std::snprintf(PathSettings.gcs_folder, sizeof PathSettings.gcs_folder, "gcs/");
  write("gcs/info.gcs", "!REM A_Title\n.game Info_Game\n.end\n");
  std::snprintf(Settings.gcs_name, sizeof Settings.gcs_name, "info");
  board16_pre16_kind = 2;  // four players of seven keys: three pages of details
  use_log();
  // F2: the details; Right three times (the third stays on the last page); Enter plays.
  events(key_tap(20, 60) + key_tap(40, 77) + key_tap(60, 77) + key_tap(80, 77) + key_tap(100, 28));
  EXPECT_EQ(menu_game_info(), 1);
  EXPECT_EQ(log_text(), "GAME_INFO noname\n");
  ASSERT_GT(info_details.count, 32);
  ASSERT_LE(info_details.count, 48);
  EXPECT_STREQ(info_details.text[0], "Info Game");
  EXPECT_STREQ(info_details.text[1], "A Title");
  // The page on the display starts with line 32.
  Bitmap* expect = bmp_create(640, 480);
  bmp_clear_to_color(expect, 63);
  bmp_text_mode(-1);
  bmp_textout(expect, bmp_font, info_details.text[32], 30, 155, 0);
  for (int y = 155; y < 163; ++y)
    for (int x = 30; x < 600; ++x) ASSERT_EQ(px(bmp_screen, x, y), px(expect, x, y)) << x << "," << y;
  bmp_destroy(expect);
  // The summary of a board with its own controls shows its first "P1 " lines.
  EXPECT_STREQ(info_lines.text[4], "P1 UP                       : UP");

  // A right click goes back to the selector.
  events("20 P 300 300 2\n30 P 300 300 0\n");
  EXPECT_EQ(menu_game_info(), 0);
}

TEST_F(GameInfo, SkipSwitchShowsNothing) {
  setenv("VLD_SKIP_INFO", "1", 1);
  EXPECT_EQ(menu_game_info(), 1);
  EXPECT_EQ(bmp_screen, nullptr);
  unsetenv("VLD_SKIP_INFO");
}
