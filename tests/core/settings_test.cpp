// The general part of VELDRANE.INI: defaults, conversions, folder rules, write-back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "boards8/boards8.h"
#include "core/emu_main.h"
#include "core/exit.h"
#include "core/config/settings.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

struct Exited {
    int code;
};
[[noreturn]] void throw_exit(int code) { throw Exited{code}; }

// Each test works in a fresh folder of its own (the settings file lives in the
// current folder).
class SettingsFile : public testing::Test {
protected:
    void SetUp() override {
        old_dir = fs::current_path();
        dir = fs::temp_directory_path() /
              ("vld_settings_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "work");
        fs::current_path(dir / "work");  // "..\ROMS\" and "..\GCS\" stay inside dir
        settings_init();
        emu_main_init();
        boards8_seam_init();
        emu_exit_init();
    }
    void TearDown() override {
        emu_exit_hook = nullptr;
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

TEST_F(SettingsFile, MissingFileGivesTheDefaults) {
    ini_read_settings();
    EXPECT_STREQ(Settings.gcs_name, "select");
    EXPECT_STREQ(PathSettings.rom_folder, "..\\ROMS\\");
    EXPECT_STREQ(PathSettings.archive_folder, "..\\ROMS\\");
    EXPECT_STREQ(PathSettings.archive_path, "..\\ROMS\\");
    EXPECT_STREQ(PathSettings.gcs_folder, "..\\GCS\\");
    EXPECT_STREQ(PathSettings.ram_folder, ".\\datas\\");
    EXPECT_STREQ(PathSettings.save_folder, ".\\saves\\");
    EXPECT_STREQ(PathSettings.pcx_folder, ".\\pcx\\");
    EXPECT_STREQ(PathSettings.samples_folder, ".\\zipsampl\\");
    EXPECT_STREQ(PathSettings.samples_archive_path, ".\\zipsampl\\");
    EXPECT_STREQ(PathSettings.movie_folder, ".\\movie\\");
    EXPECT_EQ(Settings.xres_vert, 400);
    EXPECT_EQ(Settings.yres_vert, 300);
    EXPECT_EQ(Settings.soundcard, -1);
    EXPECT_EQ(Settings.sample_rate, 22050);
    EXPECT_EQ(Settings.arc_h, 105);
    EXPECT_EQ(Settings.centery, 4);
    EXPECT_EQ(Settings.rdtsc, 0);
    EXPECT_EQ(emu_hotkeys[0], 59);
    EXPECT_EQ(emu_hotkeys[8], 65);
    EXPECT_FALSE(fs::exists("VELDRANE.INI"));  // reading alone writes nothing
}

TEST_F(SettingsFile, MissingDefaultFoldersMoveToTheLocalOnes) {
    fs::create_directory("ROMS");
    fs::create_directory("gcs");  // found without regard to case
    fs::create_directory("SAMPLES");
    ini_read_settings();
    EXPECT_STREQ(PathSettings.rom_folder, ".\\ROMS\\");
    EXPECT_STREQ(PathSettings.archive_folder, ".\\ROMS\\");
    EXPECT_STREQ(PathSettings.gcs_folder, ".\\GCS\\");
    EXPECT_STREQ(PathSettings.samples_folder, ".\\SAMPLES\\");

    // An existing "..\ROMS\" keeps the default.
    settings_init();
    fs::create_directory("../ROMS");
    ini_read_settings();
    EXPECT_STREQ(PathSettings.rom_folder, "..\\ROMS\\");
}

TEST_F(SettingsFile, ValuesAsTheFileGivesThem) {
    std::string ram79(78, 'r');
    ram79 += '\\';
    write_ini(
        "[general]\njoytype=300\nuses=255\ndefaultgcs=OutRun\n"
        "[paths]\nzip=D:\\ARC\npcx=\nram=" + ram79 + "\n"
        "[screen]\nxres=12abc\nyres= -7\ngamma=2.5x\nscanlines=2\n"
        "[sound]\nsoundcard=-1\nsamplerate=0\n"
        "[keys]\npause=26\n");
    ini_read_settings();
    EXPECT_EQ(Settings.joytype, 44);  // low 8 bits of 300
    EXPECT_EQ(Settings.uses, 255);
    EXPECT_STREQ(Settings.gcs_name, "OutRun");
    EXPECT_STREQ(PathSettings.rom_folder, "D:\\ARC\\");
    EXPECT_STREQ(PathSettings.pcx_folder, ".\\");
    EXPECT_STREQ(PathSettings.ram_folder, ram79.c_str());
    EXPECT_EQ(Settings.xres, 12);
    EXPECT_EQ(Settings.yres, -7);
    EXPECT_DOUBLE_EQ(Settings.gamma, 2.5);
    EXPECT_EQ(Settings.scanlines, 2);
    EXPECT_EQ(Settings.soundcard, -1);
    EXPECT_EQ(Settings.sample_rate, 22050);  // 0 divides later
    EXPECT_EQ(emu_hotkeys[2], 26);
    EXPECT_EQ(emu_hotkeys[3], 31);

    // Write-back: uses wraps, the ROM folder goes under both keys, the forced values.
    Settings.video_width = 400;
    Settings.video_height = 300;
    Settings.scanlines = 0;
    ini_write_settings();
    settings_init();
    ini_read_settings();
    EXPECT_EQ(Settings.uses, 0);
    EXPECT_EQ(Settings.xres, 400);
    EXPECT_EQ(Settings.yres, 300);
    std::string text = read_ini();
    EXPECT_NE(text.find("roms=D:\\ARC\\"), std::string::npos) << text;
    EXPECT_NE(text.find("zip=D:\\ARC\\"), std::string::npos) << text;
    EXPECT_NE(text.find("samplerate=0"), std::string::npos) << text;  // not written back
}

TEST_F(SettingsFile, SampleRatesOutsideTheOutputRangeAreTaken22050) {
    for (const char* v : {"abc", "8000", "48000", "-22050"}) {
        write_ini(std::string("[sound]\nsamplerate=") + v + "\n");
        settings_init();
        ini_read_settings();
        EXPECT_EQ(Settings.sample_rate, 22050) << v;
    }
    write_ini("[sound]\nsamplerate=44100\n");
    settings_init();
    ini_read_settings();
    EXPECT_EQ(Settings.sample_rate, 44100);
    Settings.sample_rate = 0;  // whatever set it later, readers get a usable rate
    EXPECT_EQ(settings_sample_rate(), 22050);
}

// The file gives the first section of a name: a digest standing only in a second
// [sound] section is not read, and the setting says so instead of "none set".
TEST_F(SettingsFile, DigestInASecondSoundSectionIsKnownUnread) {
    const struct {
        const char* text;
        uint8_t state;
        uint32_t digest;
    } cases[] = {
        {"[sound]\nsoundcard=1\n[keys]\n[sound]\nupd7751digest=6a3c1b52\n", SETTINGS_DIGEST_UNREAD, 0},
        {"[sound]\nupd7751digest=0x0000ff\n[SOUND]\nupd7751digest=6a3c1b52\n", SETTINGS_DIGEST_SET, 0xFF},
        {"[sound]\nsoundcard=1\n[sound2]\nupd7751digest=6a3c1b52\n", SETTINGS_DIGEST_NONE, 0},
        {"[sound]\nupd7751digest=123456789\n", SETTINGS_DIGEST_TOO_LONG, 0},
    };
    for (const auto& c : cases) {
        write_ini(c.text);
        settings_init();
        ini_read_settings();
        EXPECT_EQ(Settings.upd7751_digest_set, c.state) << c.text;
        EXPECT_EQ(Settings.upd7751_digest, c.digest) << c.text;
    }
}

TEST_F(SettingsFile, ArcadeResetsTheResolutions) {
    write_ini("[screen]\narcade=1\nxres=800\nyres=600\nxres_vert=1024\nscanlines=1\neagle=1\n");
    ini_read_settings();
    EXPECT_EQ(Settings.xres, 320);
    EXPECT_EQ(Settings.yres, 240);
    EXPECT_EQ(Settings.xres_vert, 320);
    EXPECT_EQ(Settings.yres_vert, 240);
    EXPECT_EQ(Settings.scanlines, 0);
    EXPECT_EQ(Settings.eagle, 0);
}

// Every folder key too long for its field stops the run the same way, naming the
// key; the user's text stays in the file (nothing is written back in its place).
TEST_F(SettingsFile, OverlongFoldersStopTheRun) {
    struct Case {
        std::string line;
        const char* key;
        size_t length;
    } cases[] = {
        {"roms=" + std::string(78, 'x'), "roms", 78},
        {"zip=" + std::string(78, 'z'), "roms", 78},  // "roms" falls back on "zip"
        {"gcs=" + std::string(78, 'y'), "gcs", 78},
        {"ram=" + std::string(79, 'r'), "ram", 79},  // no room for the separator
        {"movie=" + std::string(80, 'm') , "movie", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        write_ini("[paths]\n" + c.line + "\n");
        settings_init();
        emu_exit_hook = throw_exit;
        int code = 0;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        try {
            ini_read_settings();
        } catch (const Exited& e) {
            code = e.code;
        }
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 2);
        EXPECT_EQ(err, "VELDRANE.INI [paths] \"" + std::string(c.key) + "\": the folder is too long (" +
                           std::to_string(c.length) + " characters)\nGCS ?:0 .: PATH_LENGTH\n");
        EXPECT_EQ(out, "GCS ?:0 .: PATH_LENGTH\nGCS line 0 .: PATH_LENGTH");
        EXPECT_NE(read_ini().find(c.line + "\n"), std::string::npos);
    }
    // 77 characters are still accepted.
    write_ini("[paths]\nroms=" + std::string(77, 'x') + "\n");
    settings_init();
    ini_read_settings();
    EXPECT_EQ(std::string(PathSettings.rom_folder), std::string(77, 'x') + "\\");
}

// Every folder the program accepts is written back in a form it accepts again: each
// key at its longest accepted length, set in the file or in the folders editor, read,
// written back at the end of the run and read by the next run unchanged.
TEST_F(SettingsFile, LongestFoldersSurviveTheirRoundTrip) {
    // The next run: the file as this run left it, every record afresh.
    auto next_run = [this]() -> std::string {
        read_ini();
        file_init();
        file_ini_set_path("VELDRANE.INI");
        settings_init();
        emu_exit_hook = throw_exit;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        std::string stopped;
        try {
            ini_read_settings();
        } catch (const Exited&) {
            stopped = "stopped";
        }
        testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        return stopped.empty() ? "" : err;
    };
    struct Case {
        const char* key;
        int index;  // of ini_get_folder
        size_t longest;  // without a separator; one more with it
    } cases[] = {
        {"roms", 0, 77}, {"zip", 0, 77}, {"gcs", 1, 77}, {"sav", 2, 78},
        {"ram", 3, 78},  {"pcx", 4, 78}, {"movie", 5, 78}, {"zsmp", 6, 78},
    };
    for (const Case& c : cases) {
        for (const char* end : {"", "\\", "/"}) {
            std::string text = std::string(c.longest, static_cast<char>('a' + c.index)) + end;
            SCOPED_TRACE(std::string(c.key) + "=" + text);
            write_ini(std::string("[paths]\n") + c.key + "=" + text + "\n");
            ASSERT_EQ(next_run(), "");
            const std::string folder = ini_get_folder(c.index);
            EXPECT_EQ(folder, *end ? text : text + "\\");
            Settings.video_width = 320;
            Settings.video_height = 240;
            ini_write_settings();
            ASSERT_EQ(next_run(), "");
            EXPECT_EQ(ini_get_folder(c.index), folder);
        }
    }
    // The folders editor: the longest text it takes for each folder, saved at once.
    for (int index = 0; index <= 6; index++) {
        for (const char* end : {"", "\\"}) {
            std::string text = std::string(77, static_cast<char>('a' + index)) + end;
            SCOPED_TRACE(std::to_string(index) + ": " + text);
            write_ini("");
            ASSERT_EQ(next_run(), "");
            ASSERT_EQ(ini_set_folder(index, text.c_str()), 1);
            const std::string folder = ini_get_folder(index);
            ini_write_folders();
            ASSERT_EQ(next_run(), "");
            EXPECT_EQ(ini_get_folder(index), folder);
        }
    }
}

// A script's savpath, rampath and pcxpath hold for its run; the file keeps the
// user's folders, and the folders editor still changes them.
TEST_F(SettingsFile, ScriptFoldersAreNotWrittenBack) {
    write_ini("[paths]\nram=.\\myram\\\nsav=.\\mysav\\\npcx=.\\mypcx\\\n");
    ini_read_settings();
    std::snprintf(PathSettings.ram_folder, 80, "%s", "script\\");  // as rampath sets it
    std::snprintf(PathSettings.save_folder, 80, "%s", "script\\");
    std::snprintf(PathSettings.pcx_folder, 80, "%s", "script\\");
    ini_write_settings();
    std::string text = read_ini();
    EXPECT_NE(text.find("ram=.\\myram\\\n"), std::string::npos) << text;
    EXPECT_NE(text.find("sav=.\\mysav\\\n"), std::string::npos) << text;
    EXPECT_NE(text.find("pcx=.\\mypcx\\\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("script"), std::string::npos) << text;
    EXPECT_EQ(ini_set_folder(3, "edited"), 1);
    ini_write_folders();
    text = read_ini();
    EXPECT_NE(text.find("ram=edited\\\n"), std::string::npos) << text;
    EXPECT_NE(text.find("sav=.\\mysav\\\n"), std::string::npos) << text;
}

TEST_F(SettingsFile, ResolutionIsNotWrittenForFixedSizes) {
    Settings.video_width = 640;
    boardd_board_type = 3;  // an 8-bit family chooses its own size
    ini_write_settings();
    settings_init();
    ini_read_settings();
    EXPECT_EQ(Settings.xres, 320);
}

TEST_F(SettingsFile, FolderHelpers) {
    char out[128];
    ini_read_folders();
    ASSERT_EQ(gcs_make_path("outrun", out, sizeof out), 1);
    EXPECT_STREQ(out, "..\\GCS\\outrun.GCS");
    ASSERT_EQ(gcs_make_path("games\\x.gcs", out, sizeof out), 1);
    EXPECT_STREQ(out, "games\\x.gcs");
    ASSERT_EQ(gcs_make_path("a.b", out, sizeof out), 1);
    EXPECT_STREQ(out, "..\\GCS\\a.b");
    ASSERT_EQ(gcs_make_path("c:x", out, sizeof out), 1);
    EXPECT_STREQ(out, "c:x.GCS");
    // name + folder + 5 must stay below the size
    EXPECT_EQ(gcs_make_path("abc", out, 3 + 7 + 6), 1);
    EXPECT_EQ(gcs_make_path("abc", out, 3 + 7 + 5), 0);

    EXPECT_EQ(ini_set_folder(0, "D:/ROMS"), 1);
    EXPECT_STREQ(PathSettings.rom_folder, "D:/ROMS\\");
    EXPECT_STREQ(PathSettings.archive_folder, "D:/ROMS\\");
    EXPECT_EQ(ini_set_folder(4, ""), 1);
    EXPECT_STREQ(PathSettings.pcx_folder, ".\\");
    EXPECT_EQ(ini_set_folder(6, "snd/"), 1);
    EXPECT_STREQ(PathSettings.samples_archive_path, "snd/");
    EXPECT_EQ(ini_set_folder(3, std::string(77, 'a').c_str()), 1);
    EXPECT_EQ(ini_set_folder(3, std::string(78, 'a').c_str()), 0);
    EXPECT_EQ(ini_set_folder(0, (std::string(77, 'a') + "/").c_str()), 1);  // it adds none
    EXPECT_EQ(ini_set_folder(0, (std::string(78, 'a') + "/").c_str()), 0);
    EXPECT_EQ(ini_set_folder(7, "x"), 0);
    EXPECT_EQ(ini_get_folder(7), nullptr);

    char p1[] = "a\\b\\c.zip";
    ini_strip_to_folder(p1);
    EXPECT_STREQ(p1, "a\\b\\");
    char p2[] = "\\\\server\\\\x";  // the second of a doubled separator is passed over
    ini_strip_to_folder(p2);
    EXPECT_STREQ(p2, "\\\\server\\");

    fs::create_directory("here");
    EXPECT_TRUE(ini_is_directory(".\\here\\"));
    EXPECT_TRUE(ini_is_directory("HERE"));
    EXPECT_FALSE(ini_is_directory(".\\nowhere\\"));
    EXPECT_FALSE(ini_is_directory(std::string(80, 'a').c_str()));
}
