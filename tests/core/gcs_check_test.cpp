// The error report, the check and test modes (in process, with the exit hook
// throwing), the three-pass loader's order, the light readers, the ROM presence
// probe, the load fingerprint and the small services.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "core/gcs/gcs_fingerprint.h"
#include "core/hash.h"
#include "core/config/settings.h"

namespace {

struct Exited {
    int code;
};
[[noreturn]] void throw_exit(int code) { throw Exited{code}; }

// One folder per test: ctest runs the tests in parallel processes.
std::string dir() {
    return std::string(VLD_TEST_BINARY_DIR) + "/gcs_files_" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
}

std::string write_script(const std::string& name, const std::string& text) {
    mkdir(dir().c_str(), 0755);
    std::string path = dir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Result of one call with both streams captured and the exit hook armed.
struct CallResult {
    int code;  // returned value, or the exit code when the run ended
    bool exited;
    std::string out, err;
};

template <typename Fn>
CallResult capture(Fn fn) {
    CallResult r{0, false, "", ""};
    emu_exit_hook = throw_exit;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        r.code = fn();
    } catch (const Exited& e) {
        r.code = e.code;
        r.exited = true;
    }
    std::fflush(stdout);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    emu_exit_hook = nullptr;
    return r;
}

CallResult command(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return capture([&] { return gcs_check_command(static_cast<int>(args.size()), argv.data()); });
}

class GcsCheck : public testing::Test {
protected:
    void SetUp() override {
        saved_paths = PathSettings;
        gcs_init();
        emu_exit_init();
    }
    void TearDown() override {
        gcs_init();
        emu_exit_init();
        PathSettings = saved_paths;
    }
    PathSettingsRecord saved_paths;
};

const std::string kGood = "!REM Test_Game\n.romsize 1\n.defram 0x30 64\n.game test\n.end\n";

}  // namespace

TEST_F(GcsCheck, ModeSwitchesAndUsage) {
    EXPECT_EQ(command({"veldrane"}).code, -1);
    EXPECT_EQ(command({"veldrane", "outrun"}).code, -1);
    CallResult r = command({"veldrane", "--CHECK-GCS", "x"});  // capitals: no mode switch
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(gcs_check_mode, 0);
    for (auto args : {std::vector<std::string>{"veldrane", "--check-gcs"},
                      std::vector<std::string>{"veldrane", "--test-gcs", "a", "b"}}) {
        r = command(args);
        EXPECT_FALSE(r.exited);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, "Usage: --check-gcs FILE or --test-gcs FILE\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(GcsCheck, GoodScriptPrintsCheckOk) {
    std::string path = write_script("good.gcs", kGood);
    CallResult r = command({"veldrane", "--check-gcs", path});
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "GCS CHECK OK\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(gcs_current_script.text, nullptr);  // freed
}

TEST_F(GcsCheck, RuleViolationReportsOnBothStreamsWithoutPanel) {
    std::string text;
    for (int i = 1; i <= 11; i++) text += i == 1 ? ".romsize 1\n" : "* filler\n";
    text += ".defram 0xFF 65\n.game t\n.end\n";  // line 12 breaks BANK_RANGE
    std::string path = write_script("line12.gcs", text);
    CallResult r = command({"veldrane", "--check-gcs", path});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 2);
    std::string line = "GCS " + path + ":12 .defram: BANK_RANGE\n";
    EXPECT_EQ(r.err, line);
    EXPECT_EQ(r.out, line);  // one line, no panel text
}

TEST_F(GcsCheck, ReportsOfReaderAndMissingEnd) {
    std::string path = write_script("noend.gcs", ".romsize 1\n.game t\n* last\n");
    CallResult r = command({"veldrane", "--check-gcs", path});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "GCS " + path + ":3 .: MISSING_END\n");

    gcs_init();
    std::string missing = dir() + "/absent.gcs";
    r = command({"veldrane", "--check-gcs", missing});
    EXPECT_EQ(r.err, "GCS " + missing + ":0 .: OPEN\n");

    gcs_init();
    path = write_script("ctrl.gcs", ".romsize 1\n.game t\x01\n.end\n");
    r = command({"veldrane", "--check-gcs", path});
    EXPECT_EQ(r.err, "GCS " + path + ":2 .: CONTROL_CHAR\n");
}

TEST_F(GcsCheck, TestModeValidatesEverythingBeforeRunning) {
    // The only error is on the last line: it is reported, no directive ran.
    std::string path = write_script("late.gcs", kGood + ".game again\n");
    CallResult r = command({"veldrane", "--test-gcs", path});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "GCS " + path + ":6 .game: AFTER_END\n");
}

TEST_F(GcsCheck, TestModeLoadsAndPrintsTheFingerprint) {
    std::string path = write_script("sys.gcs", ".system 3\n" + kGood);
    CallResult r = command({"veldrane", "--test-gcs", path});
    EXPECT_EQ(r.code, 0);
    // 64 KB of zeroed code, bank 0 (the code again) and the 64 KB of bank 0x30:
    // FNV-1a over 196,608 zero bytes (computed apart).
    EXPECT_EQ(r.out, "GCS LOAD OK 18b89dc5\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(GcsCheck, NormalRunShowsThePanelTextAndRunsExitHandlers) {
    static int handler_runs;
    handler_runs = 0;
    emu_register_exit_handler([] { handler_runs++; });
    // saverom refuses a name with a folder part (a script error of the directive).
    std::string path = write_script(
        "panel.gcs", "!REM Test_Game\n.romsize 1\n.defram 0x30 64\n.saverom 0x30 64 sub/x.bin\n.game test\n.end\n");
    CallResult r = capture([&] {
        gcs_load_script(path.c_str());
        return 0;
    });
    EXPECT_EQ(r.code, 2);
    std::string line = "GCS " + path + ":4 .saverom: PATH_NAME\n";
    EXPECT_EQ(r.err, line);
    // With no front-end screen up the panel text follows on standard output, no LF.
    EXPECT_EQ(r.out, line + "GCS line 4 .saverom: PATH_NAME");
    EXPECT_EQ(handler_runs, 1);
}

TEST_F(GcsCheck, LookAheadSeesBoard18BeforeExecution) {
    const std::string common =
        ".defram 0xFF 64\n.defram 0x10 64\n.defram 0x11 64\n.defram 0x14 64\n.defram 0x20 64\n.defram 0xC4 64\n";
    for (int profile : {1, 2, 4}) {
        gcs_init();
        gcs_check_mode = 1;  // the missing sound ROM is a script error, not a restart
        std::string path = write_script("s18.gcs", ".romsize 4\n" + common + ".s18sound s\n.board18 " +
                                                       std::to_string(profile) + "\n.game t\n.end\n");
        CallResult r = capture([&] {
            gcs_load_script(path.c_str());
            return 0;
        });
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(gcs_board18_high_profile, profile >= 2 ? 1 : 0) << profile;
    }
}

TEST_F(GcsCheck, GameNameTooLongForThePath) {
    ini_read_folders();
    std::string name(260, 'a');
    CallResult r = capture([&] { return gcs_load_game(name.c_str()); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "GCS ?:0 .: PATH_LENGTH\n");
}

TEST_F(GcsCheck, TitleAndSystemKindReaders) {
    char name[40], title[80];
    std::string path = write_script("title.gcs", ".system 27\n" + kGood);
    ASSERT_EQ(gcs_read_title(path.c_str(), name, sizeof name, title, sizeof title), 1);
    EXPECT_STREQ(name, "test");
    EXPECT_STREQ(title, "Test_Game");
    EXPECT_EQ(gcs_read_system_kind(path.c_str()), 27);

    // A title word as long as title_size leaves the title empty but keeps the name.
    path = write_script("longtitle.gcs", "!REM " + std::string(10, 'T') + "\n" + kGood.substr(kGood.find('\n') + 1));
    char small[10];
    ASSERT_EQ(gcs_read_title(path.c_str(), name, sizeof name, small, sizeof small), 1);
    EXPECT_STREQ(small, "");

    // A game name as long as name_size: not listed.
    path = write_script("longname.gcs", ".romsize 1\n.game " + std::string(39, 'n') + "\n.end\n");
    EXPECT_EQ(gcs_read_title(path.c_str(), name, 39, title, sizeof title), 0);
    EXPECT_EQ(gcs_read_title(path.c_str(), name, 40, title, sizeof title), 1);

    // Broken scripts: no message, result 0; system kind 8 without validation.
    path = write_script("broken.gcs", ".system 28\n" + kGood);
    CallResult r = capture([&] { return gcs_read_title(path.c_str(), name, 40, title, 80); });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(gcs_read_system_kind(path.c_str()), 8);
    path = write_script("noend2.gcs", ".romsize 1\n.game t\n");
    EXPECT_EQ(gcs_read_title(path.c_str(), name, 40, title, 80), 0);
    EXPECT_EQ(gcs_read_system_kind(path.c_str()), 8);
    EXPECT_EQ(gcs_read_system_kind((dir() + "/absent.gcs").c_str()), 8);
    // The readers leave the loader's globals alone.
    EXPECT_EQ(gcs_file_name, nullptr);
    EXPECT_EQ(gcs_current_script.text, nullptr);
}

TEST_F(GcsCheck, RomPresenceProbe) {
    ini_read_folders();  // once per process: the folders set below stay
    // A short folder of its own: the folders must fit the 80-byte settings fields.
    char templ[] = "/tmp/gcs_probe_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    std::string base = templ;
    mkdir((base + "/gcs").c_str(), 0755);
    mkdir((base + "/roms").c_str(), 0755);
    std::snprintf(PathSettings.gcs_folder, 80, "%s/gcs/", base.c_str());
    std::snprintf(PathSettings.rom_folder, 80, "%s/roms/", base.c_str());
    std::snprintf(PathSettings.archive_folder, 80, "%s/roms/", base.c_str());
    auto script = [&](const char* name, const std::string& text) {
        std::ofstream(base + "/gcs/" + name + ".GCS", std::ios::binary) << text;
    };
    std::ofstream(base + "/roms/present.zip") << "zip";
    std::ofstream(base + "/roms/loose.bin") << "rom";
    std::string long_zip = std::string(55, 'z') + ".zip";
    script("ownpath", ".rompath nowhere\n.zip absent.zip\n.romsize 1\n.romload nothing.bin x\n");
    script("haszip", ".zip present.zip\n.romsize 1\n.romload nothing.bin x\n");
    script("loose", ".zip absent.zip\n.romsize 1\n.romload loose.bin x\n");
    script("missing", ".romload loose.bin x\n.zip " + long_zip + "\n.romsize 1\n.romload nothing.bin x\n");
    char msg[128] = "unchanged";
    EXPECT_EQ(gcs_probe_missing_rom("ownpath", msg, sizeof msg), 0);
    EXPECT_EQ(gcs_probe_missing_rom("haszip", msg, sizeof msg), 0);
    EXPECT_EQ(gcs_probe_missing_rom("loose", msg, sizeof msg), 0);
    EXPECT_EQ(gcs_probe_missing_rom("nosuchgame", msg, sizeof msg), 0);
    EXPECT_STREQ(msg, "unchanged");
    ASSERT_EQ(gcs_probe_missing_rom("missing", msg, sizeof msg), 1);
    EXPECT_EQ(std::string(msg), "Missing " + long_zip.substr(0, 48) + " - check your ROMs folder");
    char tiny[12];
    ASSERT_EQ(gcs_probe_missing_rom("missing", tiny, sizeof tiny), 1);
    EXPECT_STREQ(tiny, "Missing zzz");
    std::filesystem::remove_all(base);
}

TEST_F(GcsCheck, AllocationGuard) {
    CallResult r = capture([] {
        gcs_alloc(0);
        return 0;
    });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "GCS ?:0 .: ALLOCATION_SIZE\n");
    r = capture([] {
        gcs_alloc(-5);
        return 0;
    });
    EXPECT_EQ(r.err, "GCS ?:0 .: ALLOCATION_SIZE\n");
#ifndef __SANITIZE_ADDRESS__  // the sanitizer aborts on an impossible request instead of failing it
    r = capture([] {
        gcs_alloc(INT64_MAX);
        return 0;
    });
    // (a sanitizer that lets the request fail prints its own warning first)
    EXPECT_TRUE(r.err.ends_with("GCS ?:0 .: MEMORY\n")) << r.err;
#endif
    auto* block = static_cast<uint8_t*>(gcs_alloc(100));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0] | block[99], 0);
    std::free(block);
}

TEST_F(GcsCheck, SmallServices) {
    char text[] = "-RegSpeed=ABC_xyz9";
    opt_to_lower(text);
    EXPECT_STREQ(text, "-regspeed=abc_xyz9");

    ini_read_folders();
    char saved[80];
    std::memcpy(saved, PathSettings.save_folder, 80);
    char templ[] = "/tmp/gcs_save_XXXXXX";  // short: the folder must fit its 80-byte field
    ASSERT_NE(mkdtemp(templ), nullptr);
    std::snprintf(PathSettings.save_folder, 80, "%s\\", templ);  // as the settings write it
    FILE* f = nvram_open_file("TEST.NVR", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("nv", f);
    std::fclose(f);
    f = std::fopen((std::string(templ) + "/TEST.NVR").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(nvram_open_file("ABSENT.NVR", "rb"), nullptr);
    std::memcpy(PathSettings.save_folder, saved, 80);
    std::filesystem::remove_all(templ);

    CallResult r = capture([] { return emu_alert("Sound card not found"); });
    EXPECT_EQ(r.out, "Sound card not found");
}

TEST(GcsFingerprint, OrderOfRegionsAndBanks) {
    std::vector<uint8_t> code(0x20000);
    for (size_t i = 0; i < code.size(); i++) code[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    std::vector<uint8_t> ram(0x10000, 0x5A);
    uint32_t extent[256] = {};
    uint8_t* ptr[256] = {};
    extent[0] = 0x20000;  // code banks, hashed a second time through their pointers
    extent[1] = 0x10000;
    extent[0x30] = 0x8000;  // 32 KB of RAM
    extent[0x40] = 0x10000; // mapped in the state, no host pointer: adds nothing
    ptr[0] = code.data();
    ptr[1] = code.data() + 0x10000;
    ptr[0x30] = ram.data();
    GcsLoadImage im{};
    im.code = code.data();
    im.code_size = code.size();
    im.bank_extent = extent;
    im.bank_ptr = ptr;

    uint32_t expect = fnv1a(FNV1A_BASIS, code.data(), code.size());
    expect = fnv1a(expect, code.data(), 0x10000);
    expect = fnv1a(expect, code.data() + 0x10000, 0x10000);
    expect = fnv1a(expect, ram.data(), 0x8000);
    EXPECT_EQ(gcs_fingerprint_image(im), expect);
    EXPECT_EQ(gcs_fingerprint_image(im), expect);  // the same load gives the same print

    code[0x1FFFF] ^= 1;
    EXPECT_NE(gcs_fingerprint_image(im), expect);
    code[0x1FFFF] ^= 1;

    // Keys and fixed-size images come after the ROM regions, before the banks.
    std::vector<uint8_t> key(8192, 3);
    im.fd1094_key = key.data();
    uint32_t with_key = fnv1a(FNV1A_BASIS, code.data(), code.size());
    with_key = fnv1a(with_key, key.data(), key.size());
    with_key = fnv1a(with_key, code.data(), 0x10000);
    with_key = fnv1a(with_key, code.data() + 0x10000, 0x10000);
    with_key = fnv1a(with_key, ram.data(), 0x8000);
    EXPECT_EQ(gcs_fingerprint_image(im), with_key);

    GcsLoadImage empty{};
    EXPECT_EQ(gcs_fingerprint_image(empty), FNV1A_BASIS);
}
