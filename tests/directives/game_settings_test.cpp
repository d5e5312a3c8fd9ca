// The per-game sections of the settings file: defaults by board family, clamping,
// and the golden text written back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "boards68k/board16.h"
#include "boards8/boards8.h"
#include "core/config/game_settings.h"
#include "core/config/settings.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

class GameSettings : public testing::Test {
protected:
    void SetUp() override {
        old_dir = fs::current_path();
        dir = fs::temp_directory_path() /
              ("vld_game_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        settings_init();
        board16_init();
        boards8_seam_init();
        game_settings_init();
        std::snprintf(Settings.short_name, sizeof Settings.short_name, "%s", "mygame");
        Settings.vsync = 0;
        file_ini_set_path("VELDRANE.INI");
    }
    void TearDown() override {
        fs::current_path(old_dir);
        fs::remove_all(dir);
    }
    // A settings file as a new run finds it (the program reads it once per run).
    void write_ini(const std::string& text) {
        std::ofstream("VELDRANE.INI") << text;
        file_init();
        file_ini_set_path("VELDRANE.INI");
    }
    std::string read_ini() {
        file_ini_flush();  // what the program would write back at its end
        std::ifstream in("VELDRANE.INI");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path old_dir, dir;
};

}  // namespace

TEST_F(GameSettings, PlainBoardWithoutSectionReadsDefaultsAndWritesTheGoldenSection) {
    ini_read_game_settings();
    const GameConfigRecord& g = GameConfig;
    EXPECT_EQ(g.dip[0], 0);
    EXPECT_EQ(g.dip[1], 0);
    for (int r = 0; r < 4; r++)
        for (int i = 0; i < 8; i++) EXPECT_EQ(g.keys[r][i], 127) << r << " " << i;
    for (int i = 0; i < 50; i++) {
        int want = i == 0 ? 7 : i == 4 ? 8 : (i >= 10 && i <= 13) ? i - 9 : 0;
        EXPECT_EQ(g.joy_info[i], want) << i;
    }
    EXPECT_EQ(g.uses, 1);
    ini_write_game_config();
    EXPECT_EQ(read_ini(),
              "[mygame_config]\nuses=1\ndipswitch1=0\ndipswitch2=0\njoyinfo_0=7\njoyinfo_4=8\njoyinfo_10=1\n"
              "joyinfo_11=2\njoyinfo_12=3\njoyinfo_13=4\nvsync=0\n");
}

// The DIP editor's free play is kept with the game's DIP switches: written once set,
// read back in the next run, and switching it off again is written too.
TEST_F(GameSettings, FreePlayIsStoredWithTheDipSwitches) {
    ini_read_game_settings();
    EXPECT_EQ(GameConfig.free_play, 0);
    GameConfig.free_play = 1;
    GameConfig.dip[0] = 0xFF;  // coin play's 0 inverted
    ini_write_game_config();
    std::string text = read_ini();
    EXPECT_NE(text.find("dipswitch1=255\ndipswitch2=0\nfreeplay=1\n"), std::string::npos) << text;
    write_ini(text);
    ini_read_game_settings();
    EXPECT_EQ(GameConfig.free_play, 1);
    EXPECT_EQ(GameConfig.dip[0], 0xFF);
    GameConfig.free_play = 0;
    GameConfig.dip[0] = 0;
    ini_write_game_config();
    text = read_ini();
    EXPECT_NE(text.find("freeplay=0\n"), std::string::npos) << text;
    write_ini(text);
    ini_read_game_settings();
    EXPECT_EQ(GameConfig.free_play, 0);
}

TEST_F(GameSettings, UnsetKeyIsNotWrittenBackAndFamilyDefaultsApply) {
    s24_board_kind = 3;  // not a plain board: machine and player keys have defaults
    write_ini("[mygame_config]\nplayer1_0=127\nplayer2_3=40\n");
    ini_read_game_settings();
    EXPECT_EQ(GameConfig.keys[1][0], 127);
    EXPECT_EQ(GameConfig.keys[1][1], 56);
    EXPECT_EQ(GameConfig.keys[2][3], 40);
    EXPECT_EQ(GameConfig.keys[0][6], 8);
    EXPECT_EQ(GameConfig.keys[3][0], 16);
    EXPECT_EQ(GameConfig.joy_info[10], 1);
    write_ini("");  // the writer keeps lines it does not write: start from an empty file
    ini_write_game_config();
    std::string text = read_ini();
    EXPECT_EQ(text.find("player1_0="), std::string::npos);
    EXPECT_NE(text.find("player1_1=56\n"), std::string::npos);
    EXPECT_NE(text.find("cp_6=8\n"), std::string::npos);
}

TEST_F(GameSettings, ExtraKeysOutOfRangeStoreZero) {
    boardd_board_type = 30;
    write_ini("[mygame_config]\nextra_0=200\nextra_1=-1\nextra_2=127\n");
    ini_read_game_settings();
    EXPECT_EQ(GameConfig.extra[0], 0);
    EXPECT_EQ(GameConfig.extra[1], 0);
    EXPECT_EQ(GameConfig.extra[2], 127);
    EXPECT_EQ(GameConfig.extra[3], 19);
    EXPECT_EQ(GameConfig.board50_switch0, 63);
    EXPECT_EQ(GameConfig.board50_switch1, 76);
}

TEST_F(GameSettings, ControlsClampGainAndTrackballSpeed) {
    board16_variant = 4;  // four-player panels: case D
    write_ini("[mygame_controls]\nmouse_gain=10\ntrackball_speed=0\nplayer1_direction0=0\nplayer2_button1=44\n");
    ini_read_controls(0);
    EXPECT_EQ(GameControls.mouse_gain, 25);
    EXPECT_EQ(GameControls.trackball_speed, 1);
    EXPECT_EQ(GameControls.directions[0][0], 72);  // 0 is out of range: the default stays
    EXPECT_EQ(GameControls.buttons[1][0], 44);
    write_ini("[mygame_controls]\nmouse_gain=1000\ntrackball_speed=20\nmouse_enabled=5\n");
    ini_read_controls(0);
    EXPECT_EQ(GameControls.mouse_gain, 400);
    EXPECT_EQ(GameControls.trackball_speed, 12);
    EXPECT_EQ(GameControls.mouse_enabled, 1);
}

TEST_F(GameSettings, MahjongAcceptsZeroAndHasNoMouseKeys) {
    s24_board_kind = 13;  // case A
    write_ini("[mygame_controls]\nmahjong_0_0=0\nmahjong_5_3=200\n");
    ini_read_controls(0);
    EXPECT_EQ(GameControls.mahjong[0][0], 0);
    EXPECT_EQ(GameControls.mahjong[5][3], 0);  // 200 refused: the default (0) stays
    write_ini("");
    ini_read_controls(1);
    std::string text = read_ini();
    EXPECT_EQ(text.find("mouse_enabled"), std::string::npos);
    EXPECT_NE(text.find("mahjong_0_1=48\n"), std::string::npos);
    EXPECT_EQ(text.find("mahjong_0_4"), std::string::npos);

    // Case E ignores a key value of 0 but takes mahjong 0.
    s24_board_kind = 0;
    board16_pre16_kind = 4;
    game_settings_init();
    write_ini("[mygame_precontrols]\nplayer1_key0=0\nmahjong_1_4=0\nmahjong_0_0=0\n");
    ini_read_controls(0);
    EXPECT_EQ(GameControls.pre16_keys[0][0], 72);
    EXPECT_EQ(GameControls.mahjong[0][0], 0);
}

TEST_F(GameSettings, NoControlsSectionForOtherBoards) {
    ini_read_controls(1);
    EXPECT_FALSE(fs::exists("VELDRANE.INI") && read_ini().find("controls") != std::string::npos);
}
