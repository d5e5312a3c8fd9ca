// ROM loading through game scripts: loose file first, then the archive; the
// interleaved lanes and the load window; the folder directives; the reports of a
// missing ROM in check mode and in a normal run.
#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "core/gcs/gcs_cmd.h"
#include "rom_fixture.h"
#include "tools/zip_writer.h"

namespace {

// The 68000 word at an address of the code memory.
uint32_t word_at(uint32_t address) { return m68k_read_word(address); }

using RomLoad = RomFolder;

const char* kFolders = ".rompath roms\n.zippath arc\n.zip game.zip\n";  // lines 2-4

}  // namespace

TEST_F(RomLoad, LooseFileWinsAndLanesInterleave) {
    mkdir("roms", 0755);
    mkdir("arc", 0755);
    auto even = pattern(0x4000, 1), odd = pattern(0x4000, 2), other = pattern(0x4000, 3);
    put("roms/EVEN.BIN", even);
    write_zip("arc/game.zip", {{"EVEN.BIN", other}, {"ODD.BIN", odd}});
    Captured c = load(std::string(kFolders) + ".romsize 1\n.romload even.bin odd.bin\n.romload EVEN.BIN ODD.BIN\n");
    ASSERT_EQ(c.code, -1000) << c.err;
    for (uint32_t j : {0u, 1u, 0x1234u, 0x3FFFu}) {
        // The first file gives the bytes at even addresses (the word's high byte).
        EXPECT_EQ(word_at(2 * j), (uint32_t(even[j]) << 8) | odd[j]) << j;
        // The second romload continues where the first one ended.
        EXPECT_EQ(word_at(0x8000 + 2 * j), (uint32_t(even[j]) << 8) | odd[j]) << j;
    }
    EXPECT_EQ(rom_load_window.used, 0x10000u);
    EXPECT_EQ(rom_load_window.write_ptr, m68k_code_base + 0x10000);
}

TEST_F(RomLoad, WindowAndLaneErrors) {
    mkdir("roms", 0755);
    mkdir("arc", 0755);
    put("roms/A.BIN", pattern(0x20000, 1));
    put("roms/B.BIN", pattern(0x20000, 2));
    put("roms/C.BIN", pattern(0x10000, 3));
    put("roms/EMPTY.BIN", {});
    write_zip("arc/game.zip", {{"ZA.BIN", pattern(0x20000, 4)}, {"ZB.BIN", pattern(0x20000, 5)}});
    struct Case {
        const char* body;
        int line;
        const char* keyword;
        const char* token;
    } cases[] = {
        {".romsize 4\n.romload A.BIN C.BIN\n", 6, "romload", "ROM_LANE_SIZE"},
        {".romsize 4\n.romload A.BIN B.BIN\n.romload A.BIN B.BIN\n", 7, "romload", "ROM_BOUNDS"},
        {".romsize 4\n.romload A.BIN B.BIN\n.romload ZA.BIN ZB.BIN\n", 7, "romload", "ROM_MISSING_OR_ZIP_INVALID"},
        {".romsize 1\n.romload EMPTY.BIN EMPTY.BIN\n", 6, "romload", "ROM_SIZE"},
        {".romsize 1\n.romload NONE.BIN NONE.BIN\n", 6, "romload", "ROM_MISSING_OR_ZIP_INVALID"},
    };
    for (const Case& k : cases) {
        Captured c = load(std::string(kFolders) + k.body);
        EXPECT_EQ(c.code, 2) << k.body;
        EXPECT_EQ(c.err, report(k.line, k.keyword, k.token)) << k.body;
    }
    // Two files of 0x20000 fill four banks of code memory exactly.
    Captured ok = load(std::string(kFolders) + ".romsize 4\n.romload A.BIN B.BIN\n");
    EXPECT_EQ(ok.code, -1000) << ok.err;
    EXPECT_EQ(rom_load_window.used, rom_load_window.size);
}

TEST_F(RomLoad, ArchiveMembersLoadWithoutLooseFiles) {
    mkdir("arc", 0755);
    auto even = pattern(0x8000, 6), odd = pattern(0x8000, 7);
    write_zip("arc/game.zip", {{"sub/EVEN.BIN", even}, {"ODD.BIN", odd}});
    Captured c = load(std::string(kFolders) + ".romsize 1\n.romload EVEN.BIN ODD.BIN\n");
    ASSERT_EQ(c.code, -1000) << c.err;
    EXPECT_EQ(word_at(0x2468), (uint32_t(even[0x1234]) << 8) | odd[0x1234]);
}

TEST_F(RomLoad, NormalRunReportsCannotLoadAndRestarts) {
    gcs_check_mode = 0;
    rom_restart_hook = [] { throw RomTestExit{77}; };
    mkdir("roms", 0755);
    put("roms/EVEN.BIN", pattern(0x100, 1));
    Captured c = load(std::string(kFolders) + ".romsize 1\n.romload EVEN.BIN ODD.BIN\n");
    EXPECT_EQ(c.code, 77);
    EXPECT_EQ(c.err, "Cannot load ODD.BIN from arc\\game.zip\n");
    // The loose file showed its progress box; the panel names only the archive file.
    EXPECT_EQ(c.out, "Loading 'EVEN.BIN' ...Cannot load ODD.BIN from game.zip");
}

TEST_F(RomLoad, ArchiveOutOfMemoryIsAScriptErrorInEveryMode) {
    for (uint8_t mode : {0, 1}) {
        gcs_check_mode = mode;
        Captured c = capture([] { rom_fail_missing(-2, "X.BIN"); });
        EXPECT_EQ(c.code, 2);
        EXPECT_NE(c.err.find(": ROM_MEMORY_EXHAUSTED\n"), std::string::npos);
    }
}

TEST_F(RomLoad, FolderDirectives) {
    auto path = [](int kind, const char* text) {
        std::snprintf(gcs_params.text[0], GCS_PARAM_SIZE, "%s", text);
        return capture([kind] { gcs_cmd_path(kind); });
    };
    EXPECT_EQ(path(1, "ROMS").code, -1000);
    EXPECT_STREQ(gcs_rom_folder, "ROMS\\");
    path(1, "ROMS/");
    EXPECT_STREQ(gcs_rom_folder, "ROMS/");
    path(2, "SAMPLES\\ab");
    EXPECT_STREQ(PathSettings.sample_prefix, "SAMPLES\\ab");
    path(6, "shots");
    EXPECT_STREQ(PathSettings.pcx_folder, "shots\\");
    path(5, "saves\\game");
    EXPECT_STREQ(PathSettings.save_folder, "saves\\game\\");
    // Folders the program writes into stay below its own folder.
    // Nor may they be the program's folder itself, lead through a symbolic link or
    // be a folder games are read from.
    symlink("/tmp", "away");
    mkdir("real", 0755);
    symlink("../away", "real/link");
    mkdir("scripts", 0755);
    std::snprintf(PathSettings.gcs_folder, 80, "%s", ".\\scripts\\");
    for (const char* bad : {"..", "a/../../b", "/tmp", "\\x", "C:\\SAVES", "", ".", ".\\", "./.", "away",
                            "AWAY\\sub", "real\\link", "real/link/deeper", "scripts", "Scripts/"}) {
        for (int kind : {5, 6, 7}) {
            Captured c = path(kind, bad);
            EXPECT_EQ(c.code, 2) << bad;
            EXPECT_NE(c.err.find(": PATH_NAME\n"), std::string::npos) << bad;
        }
    }
    EXPECT_STREQ(PathSettings.save_folder, "saves\\game\\");
    EXPECT_EQ(path(7, "real\\new").code, -1000);  // a subfolder still to be made
    EXPECT_EQ(path(1, "/any/folder").code, -1000);  // reading ROMs may use any folder
    // The sample prefix is read from below the program's folder.
    for (const char* bad : {"/etc/x", "\\x", "..\\x", "a/../../x", "C:x"}) {
        Captured c = path(2, bad);
        EXPECT_EQ(c.code, 2) << bad;
        EXPECT_NE(c.err.find(": PATH_NAME\n"), std::string::npos) << bad;
    }
    EXPECT_STREQ(PathSettings.sample_prefix, "SAMPLES\\ab");
    EXPECT_EQ(path(4, "x").code, 2);                // PATH_KIND

    // zippath, then zip (twice appends twice); the samples archive takes the name.
    std::snprintf(PathSettings.samples_folder, 80, "%s", ".\\ZIPSAMPL\\");
    path(3, "D:\\ARC");
    std::snprintf(gcs_params.text[0], GCS_PARAM_SIZE, "GAME.ZIP");
    capture([] { gcs_cmd_zip(); });
    EXPECT_STREQ(PathSettings.archive_path, "D:\\ARC\\GAME.ZIP");
    EXPECT_STREQ(PathSettings.samples_archive_path, ".\\ZIPSAMPL\\GAME.ZIP");
    capture([] { gcs_cmd_zip(); });
    EXPECT_STREQ(PathSettings.archive_path, "D:\\ARC\\GAME.ZIPGAME.ZIP");

    // A folder of 79 characters without a separator has no room for one.
    char folder[80];
    std::memset(folder, 'f', 79);
    folder[79] = 0;
    Captured c = capture([&] { gcs_path_add_separator(folder); });
    EXPECT_NE(c.err.find(": PATH_LENGTH\n"), std::string::npos);
}
