// The pages of the in-game menu: save slots and movies, DIP switches, controls and
// folders.
#include "frontend_fixture.h"

#include <fstream>

#include "boards8/boards8.h"
#include "core/emu_seams.h"
#include "core/gcs/gcs_cmd_input.h"
#include "core/input/movie.h"

namespace {

class Pages : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    menu_set_mode();
    menu_load_logo();
    std::strcpy(Settings.short_name, "game");
  }
  // Typed characters as T events (scan code 0 unless given), one every 10 ms from t.
  static std::string typed(uint32_t t, const std::string& text) {
    std::string ev;
    for (char c : text) ev += std::to_string(t += 10) + " T " + std::to_string(uint8_t(c)) + " 0\n";
    return ev;
  }
};

}  // namespace

// ---- Save slots and movies -----------------------------------------------------------

TEST_F(Pages, SlotListOrderLabelsAndLoad) {
  std::string folder = dir + "/";
  std::snprintf(PathSettings.save_folder, sizeof PathSettings.save_folder, "%s", folder.c_str());
  std::string first(60, '\0');
  first.replace(0, 10, "FIRST SLOT");
  write("game.sa1", first + "rest of the state");
  write("game.sa0", std::string(70, 'X'));  // no NUL within 60 bytes: cut at 60
  EXPECT_EQ(menu_slot_label(path("game.sa1")), "FIRST SLOT");
  EXPECT_EQ(menu_slot_label(path("game.sa0")), std::string(60, 'X'));
  EXPECT_EQ(menu_slot_label(path("game.sa5")), "FREE");

  // Key 0 picks slot 0, listed last; the page closes the menu whatever the load gives.
  menu_last_action = 0;
  events(tap(20, 11));
  menu_load_slot();
  EXPECT_EQ(menu_last_action, 28);
  EXPECT_STREQ(menu_table.labels[0], "SELECT GAME TO LOAD");
  EXPECT_STREQ(menu_table.keys[1], "1");
  EXPECT_EQ(menu_table.codes[1], 2);
  EXPECT_STREQ(menu_table.labels[1], "FIRST SLOT");
  EXPECT_STREQ(menu_table.labels[2], "FREE");
  EXPECT_STREQ(menu_table.keys[10], "0");
  EXPECT_EQ(menu_table.codes[10], 11);
  EXPECT_STREQ(menu_table.labels[11], "BACK TO MENU");
  EXPECT_EQ(menu_slot_digit(2), 1);
  EXPECT_EQ(menu_slot_digit(11), 0);
  EXPECT_EQ(menu_slot_digit(1), -1);
}

TEST_F(Pages, SaveAsksADescriptionAndEscLeavesTheSlot) {
  g80_board_kind = 1;  // a board whose refusal shows that the save was asked for
  // Slot 1, Esc in the description (nothing saved), then BACK.
  events(tap(20, 2) + "60 T " + std::to_string(256 + 27) + " 0\n" + tap(100, 1));
  menu_save_slot();
  EXPECT_EQ(ui_message.width, 0);
  // Slot 1, Enter: saved (here refused by the board), then BACK.
  events(tap(20, 2) + "60 T " + std::to_string(28 * 256 + 13) + " 0\n" + tap(100, 1));
  menu_save_slot();
  EXPECT_STREQ(ui_message.text, "G80 SAVE STATES NOT AVAILABLE");
  g80_board_kind = 0;
}

TEST_F(Pages, MoviePagesStopARunningMovieWithoutAList) {
  use_log();
  movie_state = 1;
  menu_last_action = 0;
  menu_record_movie();
  EXPECT_EQ(movie_state, 0);
  EXPECT_STREQ(ui_message.text, "STOP RECORDING");
  EXPECT_EQ(menu_last_action, 28);
  movie_state = 2;
  menu_play_movie();
  EXPECT_EQ(movie_state, 0);
  EXPECT_STREQ(ui_message.text, "STOP PLAYING");
  EXPECT_EQ(log_text(), "<missing>");  // no list was shown: nothing logged
  // A movie that cannot be loaded keeps the player in the list.
  events(tap(20, 3) + tap(60, 1));
  menu_play_movie();
  EXPECT_EQ(movie_state, 0);
  EXPECT_EQ(log_text(), "SELECT MOVIE TO PLAY game\nSELECT MOVIE TO PLAY game\n");
  EXPECT_EQ(Settings.movie_slot, 2);
}

// ---- DIP switches --------------------------------------------------------------------

TEST_F(Pages, ScriptDipFieldsAndCoinsMode) {
  DipSetting field{};
  field.mask = 0x03;
  std::strcpy(field.title, "LIVES");
  for (int i = 0; i < 4; ++i) std::snprintf(field.labels[i], 20, "%d", i + 2);
  DipSetting list{};
  list.mask = 0x30;
  list.is_list = 1;
  list.values[0] = 0x10;
  list.values[1] = 0x20;
  std::strcpy(list.title, "DIFFICULTY");
  std::strcpy(list.labels[0], "EASY");
  std::strcpy(list.labels[1], "HARD");
  gcs_dip_settings[0] = field;
  gcs_dip_settings[1] = list;
  gcs_dip_count = 2;
  GameConfig.dip[1] = 0x33;  // field at 3; list bits 0x30 match nothing
  GameConfig.dip[0] = 0x36;
  GameConfig.free_play = 0;
  // COINS MODE: Left, Right, Right toggle free play three times, each time inverting
  // every bit of DIP switch byte 1. Up from it goes to
  // the last field: Right picks option 1. Up: the 2-bit field goes 3 -> 0 on Right,
  // 0 -> 3 and 3 -> 2 on Left. Enter leaves.
  events(tap(20, 75) + tap(40, 77) + tap(60, 77) + tap(80, 72) + tap(100, 77) + tap(120, 72) + tap(140, 77) +
         tap(160, 75) + tap(180, 75) + tap(200, 28));
  menu_run(1);
  EXPECT_EQ(GameConfig.free_play, 1);
  EXPECT_EQ(GameConfig.dip[0], 0xC9);
  EXPECT_EQ(GameConfig.dip[1], 0x22);
  EXPECT_EQ(gcs_dip_index(list, 0x33), 0);  // what the page showed for the list
  // Clicks: the right half of the LIVES row adds one; the band below the last row
  // (the click area reaches one row past it) does nothing and leaves the cursor on
  // LIVES, which Left then changes.
  events("20 P 400 205 1\n30 P 400 205 0\n50 P 200 232 1\n60 P 200 232 0\n" + tap(80, 75) + tap(100, 28));
  menu_run(1);
  EXPECT_EQ(GameConfig.dip[1], 0x22);
  EXPECT_EQ(GameConfig.free_play, 1);
  EXPECT_EQ(GameConfig.dip[0], 0xC9);
  // A click on the left half of COINS MODE switches back to coin play.
  events("20 P 200 190 1\n30 P 200 190 0\n" + tap(60, 28));
  menu_run(1);
  EXPECT_EQ(GameConfig.free_play, 0);
  EXPECT_EQ(GameConfig.dip[0], 0x36);
  gcs_dip_count = 0;
}

TEST_F(Pages, DedicatedBoardSettings) {
  struct {
    int type, variant, item, b0, b1;
    const char* text;
    int after0, after1;
  } cases[] = {
      {31, 0, 0, 3, 0, "TIME: 2:30 / COIN", 0, 0},
      {31, 0, 0, 0, 0, "TIME: 1:00 / COIN", 1, 0},
      {32, 1, 0, 0x0C, 0, "GAME TIME: 3:00", 0x00, 0},
      {32, 1, 1, 0x20, 0, "DIFFICULTY: HARD", 0x00, 0},
      {32, 1, 2, 0x00, 0, "DEMO SOUNDS: OFF", 0x40, 0},
      {32, 0, 0, 0x10, 0, "LIVES: 5", 0x00, 0},
      {32, 0, 2, 0x08, 0, "THREE BUTTONS: ON", 0x00, 0},
      {30, 0, 0, 0, 0x04, "BARRIERS: 4", 0, 0x00},
      {30, 0, 1, 0, 0x00, "BONUS BARRIERS: 2", 0, 0x08},
      {30, 0, 2, 0, 0x10, "EXTENDED PLAY: OFF", 0, 0x00},
      {30, 0, 3, 0, 0x00, "FREE PLAY: ON", 0, 0x40},
  };
  for (auto c : cases) {
    EXPECT_EQ(menu_board50_text(c.type, c.variant, c.item, c.b0, c.b1), c.text);
    int b0 = c.b0, b1 = c.b1;
    menu_board50_change(c.type, c.variant, c.item, &b0, &b1);
    EXPECT_EQ(b0, c.after0) << c.text;
    EXPECT_EQ(b1, c.after1) << c.text;
  }
  EXPECT_EQ(menu_board50_text(31, 0, 1, 0, 0), "");
  // Type 29 lives: 0x10 reads 6 lives and goes to 4 (0x50); 0x70 (also 6) goes to 3.
  EXPECT_EQ(menu_board49_next_lives(0x10), 0x50);
  EXPECT_EQ(menu_board49_next_lives(0x70 | 0x05), 0x60 | 0x05);
  EXPECT_EQ(menu_board49_next_lives(0x30), 0x70);
  // Free game: DISABLED -> 11000 -> 13000 -> 15000 -> 17000 -> DISABLED; bits 1-3 kept.
  int byte = 0x0E | 0xF0;
  const int scores[6] = {0, 11000, 13000, 15000, 17000, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(menu_board49_free_game(byte), scores[i]) << i;
    byte = menu_board49_next_free_game(byte);
    EXPECT_EQ(byte & 0x0E, 0x0E);
  }
}

TEST_F(Pages, Board49PageChangesTheSwitchAndLogs) {
  std::vector<uint8_t> packet(256, 0);  // variant 0 (byte 7)
  boardd_packet = packet.data();
  boardd_packet_size = 256;
  boardd_board_type = 29;
  GameConfig.board49_switch0 = 0x70;
  use_log();
  events(tap(20, 59) + tap(60, 1));
  menu_dip_editor();
  EXPECT_EQ(GameConfig.board49_switch0, 0x60);
  EXPECT_EQ(log_text(), "BOARD49_SETTINGS game\nORIGINAL BOARD SETTINGS game\n"
                        "BOARD49_SETTINGS game\nORIGINAL BOARD SETTINGS game\n");
  EXPECT_STREQ(menu_table.labels[1], "LIVES: 3");
  boardd_board_type = 0;
  boardd_packet = nullptr;
}

// ---- Controls --------------------------------------------------------------------------

TEST_F(Pages, CaptureTakesModifiersAndRefusesDuplicates) {
  int32_t keys[3] = {72, 80, 75};
  const char* names[3] = {"UP", "DOWN", "LEFT"};
  int32_t* slots[3] = {&keys[0], &keys[1], &keys[2]};
  // UP: right Shift (no character); DOWN: right Shift again is refused with a notice
  // (a key dismisses it), then A; LEFT: Esc keeps the old binding.
  events("20 K 54 1\n30 K 54 0\n" + std::string("60 K 54 1\n70 K 54 0\n") + tap(100, 57) + tap(140, 30) +
         tap(180, 1));
  menu_capture_keys(names, slots, 3);
  EXPECT_EQ(keys[0], 54);
  EXPECT_EQ(keys[1], 30);
  EXPECT_EQ(keys[2], 75);
  // The same key for player 1 and player 2: each list is checked on its own.
  GameConfig.keys[1][0] = GameConfig.keys[2][0] = 127;
  const char* one[1] = {"FIRE"};
  events(tap(20, 29));
  menu_capture_key(10, one, 1);
  events(tap(20, 29));
  menu_capture_key(20, one, 1);
  EXPECT_EQ(GameConfig.keys[1][0], 29);
  EXPECT_EQ(GameConfig.keys[2][0], 29);
}

TEST_F(Pages, ControllerButtonsOnlyWithTheJoystickEnabled) {
  setenv("VLD_PAD_TEST", "1", 1);
  const char* one[1] = {"FIRE"};
  GameConfig.joy_info[10] = 0;
  GameConfig.keys[1][0] = 127;
  // Disabled: the pad's A button is ignored, the key is taken.
  Settings.joystick_mode = 0;
  events("20 J 0 0 4096\n60 J 0 0 0\n" + tap(100, 30));
  menu_capture_key(10, one, 1);
  EXPECT_EQ(GameConfig.joy_info[10], 0);
  EXPECT_EQ(GameConfig.keys[1][0], 30);
  // Enabled: button 1 (A) is taken once released; the key stays.
  Settings.joystick_mode = 1;
  events("20 J 0 0 4096\n80 J 0 0 0\n");
  menu_capture_key(10, one, 1);
  EXPECT_EQ(GameConfig.joy_info[10], 1);
  EXPECT_EQ(GameConfig.keys[1][0], 30);
  unsetenv("VLD_PAD_TEST");
}

TEST_F(Pages, ControlsPageItemsAndMouseSettings) {
  EXPECT_EQ(menu_next_sensitivity(400), 25);
  EXPECT_EQ(menu_next_sensitivity(100), 125);
  // A boxing board (profile 2): no player two or three item, the mouse items shown.
  board16_b12_profile = 2;
  GameControls.mouse_enabled = 1;
  GameControls.mouse_gain = 400;
  events(tap(20, 65) + tap(60, 66) + tap(100, 1));
  menu_controls();
  for (int i = 0; i < menu_table.count; ++i) {
    EXPECT_STRNE(menu_table.labels[i], "DEFINE PLAYER TWO KEYS");
    EXPECT_STRNE(menu_table.labels[i], "DEFINE PLAYER THREE KEYS");
  }
  EXPECT_EQ(GameControls.mouse_enabled, 0);
  EXPECT_EQ(GameControls.mouse_gain, 25);
  EXPECT_STREQ(menu_table.labels[menu_table.count - 3], "MOUSE P1: OFF");
  EXPECT_STREQ(menu_table.labels[menu_table.count - 2], "MOUSE SENSITIVITY: 25%");
  board16_b12_profile = 0;
  // The emulator keys: the menu key is rebound through the hotkey table.
  events(tap(20, 63) + tap(60, 68) + tap(100, 1) + tap(140, 1) + tap(180, 1) + tap(220, 1) + tap(260, 1) +
         tap(300, 1) + tap(340, 1) + tap(380, 1) + tap(420, 1));
  menu_controls();
  EXPECT_EQ(emu_hotkeys[0], 68);
}

// ---- Folders ---------------------------------------------------------------------------

TEST_F(Pages, FolderTestAndEditKeys) {
  EXPECT_EQ(menu_folder_to_test("C:\\"), "C:\\");
  EXPECT_EQ(menu_folder_to_test("..\\GCS\\"), "..\\GCS");
  EXPECT_EQ(menu_folder_to_test(""), ".");
  EXPECT_EQ(menu_folder_to_test("/"), "/");
  EXPECT_EQ(menu_folder_exists(""), 1);
  std::filesystem::create_directory(path("Saves"));
  EXPECT_EQ(menu_folder_exists("saves\\"), 1);  // any case, either separator
  EXPECT_EQ(menu_folder_exists("nothere/"), 0);

  std::string text(77, 'a');
  int32_t cursor = 77;
  EXPECT_EQ(menu_path_edit_key(text, cursor, 48 * 256 + 'b', false), 0);
  EXPECT_EQ(text.size(), 77u);                      // full: nothing inserted
  menu_path_edit_key(text, cursor, 43 * 256 + '\\', false);
  EXPECT_EQ(text, std::string(77, 'a') + "\\");  // but a final separator, which the core adds
  menu_path_edit_key(text, cursor, 14 * 256 + 8, false);
  cursor = 10;
  menu_path_edit_key(text, cursor, 43 * 256 + '\\', false);
  EXPECT_EQ(text.size(), 77u);  // inside the text it does not end it: refused
  cursor = 77;
  menu_path_edit_key(text, cursor, 14 * 256 + 8, false);  // Backspace still works
  EXPECT_EQ(text.size(), 76u);
  menu_path_edit_key(text, cursor, 40 * 256 + '"', false);
  EXPECT_EQ(text.size(), 76u);  // a double quote is never inserted
  menu_path_edit_key(text, cursor, 71 * 256, false);  // Home, then insert at 0
  menu_path_edit_key(text, cursor, 48 * 256 + 'b', false);
  EXPECT_EQ(text[0], 'b');
  EXPECT_EQ(cursor, 1);
  menu_path_edit_key(text, cursor, 83 * 256, false);  // Delete at the cursor
  EXPECT_EQ(text.size(), 76u);
  EXPECT_EQ(menu_path_edit_key(text, cursor, 28 * 256 + 13, false), 28);
  EXPECT_EQ(menu_path_edit_key(text, cursor, 256 + 27, false), 1);
  menu_path_edit_key(text, cursor, 22 * 256 + 'u', true);  // Ctrl+U
  EXPECT_EQ(text, "");
  EXPECT_EQ(cursor, 0);
}

TEST_F(Pages, FoldersEditorRefusesMissingFoldersAndSaves) {
  file_ini_set_path("VELDRANE.INI");
  std::filesystem::create_directory(path("newgcs"));
  use_log();
  // F2, Ctrl+U, "nothere", Enter: refused (a key closes the notice); Ctrl+U, "newgcs",
  // Enter: saved; then BACK.
  std::string ev = tap(20, 60) + "60 K 29 1\n70 T " + std::to_string(22 * 256 + 'u') + " 0\n80 K 29 0\n" +
                   typed(90, "nothere") + "200 T " + std::to_string(28 * 256 + 13) + " 0\n" + tap(240, 57) +
                   "300 K 29 1\n310 T " + std::to_string(22 * 256 + 'u') + " 0\n320 K 29 0\n" + typed(330, "newgcs") +
                   "450 T " + std::to_string(28 * 256 + 13) + " 0\n" + tap(500, 1);
  events(ev);
  menu_paths();
  EXPECT_STREQ(PathSettings.gcs_folder, "newgcs\\");
  file_ini_flush();  // the settings are written back whole at the end of the run
  EXPECT_NE(read("VELDRANE.INI").find("gcs=newgcs\\"), std::string::npos);
  EXPECT_EQ(log_text(), "PATHS game\nFOLDERS / PATHS game\nPATH_SAVED game\nFOLDERS / PATHS game\n");
}
