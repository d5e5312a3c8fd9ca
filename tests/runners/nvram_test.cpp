// SRAM and the NVRAM exit savers.
#include <fstream>

#include "boards68k/system24.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/runner.h"
#include "core/state/nvram.h"
#include "machine.h"

namespace {
class Nvram : public Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        nvram_game_ran = 1;  // a game that has run, unless a test says otherwise
    }
    size_t size_of(const char* name) { return std::filesystem::file_size(path(name)); }
};
}  // namespace

TEST_F(Nvram, SramRoundTripAndSizes) {
    EXPECT_EQ(nvram_sram_path(), path("noname.ram"));  // no shortname line
    work[10] = 0xAB;
    nvram_save_sram();
    EXPECT_EQ(size_of("noname.ram"), 65536u);
    work[10] = 0;
    nvram_load_sram();
    EXPECT_EQ(work[10], 0xAB);

    std::vector<uint8_t> big(0x40000 + M68K_BANK_PADDING, 0x5C);
    m68k_bank_ptr[0xFF] = big.data();
    board16_16c = 1;
    nvram_save_sram();
    EXPECT_EQ(size_of("noname.ram"), 262144u);
}

TEST_F(Nvram, ShortFileFillsItsLengthAndMissingFileNothing) {
    std::fill(work.begin(), work.end(), 0x11);
    nvram_load_sram();  // first run: no file
    EXPECT_EQ(work[0], 0x11);
    {
        std::ofstream f(path("noname.ram"), std::ios::binary);
        f.write("\x01\x02", 2);
    }
    nvram_load_sram();
    EXPECT_EQ(work[0], 1);
    EXPECT_EQ(work[1], 2);
    EXPECT_EQ(work[2], 0x11);
}

TEST_F(Nvram, NotLoadedIntoTheSharedUnmappedBlock) {
    {
        std::ofstream f(path("noname.ram"), std::ios::binary);
        f.write("\x00\x00\x00\x00", 4);
    }
    m68k_bank_ptr[0xFF] = m68k_unmapped_block;
    nvram_load_sram();
    for (int i = 0; i < 4; i++) EXPECT_EQ(m68k_unmapped_block[i], 0xFF);
}

TEST_F(Nvram, UnwritableSramIsReported) {
    std::filesystem::create_directory(path("noname.ram"));  // a folder cannot be replaced by a file
    testing::internal::CaptureStdout();
    nvram_save_sram();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Saving game SRAM to " + path("noname.ram")), std::string::npos);
    EXPECT_NE(out.find("Cannot save game SRAM to "), std::string::npos);
}

TEST_F(Nvram, SaversWriteOnlyForTheirBoard) {
    nvram_save_yboard();
    nvram_save_loffire();
    nvram_save_lghost();
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    road_board_kind = 18;
    yboard_kind = 9;  // unknown kinds use the first name
    nvram_save_yboard();
    EXPECT_EQ(size_of("PDRIFT.NVR"), 16384u);
    road_board_kind = 12;
    nvram_save_loffire();
    EXPECT_EQ(size_of("LOFFIRE.NVR"), 32768u);
    s18_controls_kind = 1;
    nvram_save_lghost();
    EXPECT_EQ(size_of("LGHOST.NVR"), 16384u);
}

TEST_F(Nvram, CheckModeRegistersAndWritesNothing) {
    emu_exit_init();
    gcs_check_mode = 1;
    road_board_kind = 12;
    nvram_register_saver(nvram_save_loffire);
    nvram_save_loffire();
    emu_run_exit_handlers();
    gcs_check_mode = 0;
    EXPECT_FALSE(std::filesystem::exists(path("LOFFIRE.NVR")));
    nvram_register_saver(nvram_save_loffire);
    emu_run_exit_handlers();
    EXPECT_TRUE(std::filesystem::exists(path("LOFFIRE.NVR")));
    emu_exit_init();
}

TEST_F(Nvram, WindowsSeparatorsInTheFolder) {
    std::filesystem::create_directory(path("Sub"));
    std::snprintf(PathSettings.ram_folder, 80, "%s\\sub\\", dir.string().c_str());
    work[0] = 0x42;
    nvram_save_sram();
    EXPECT_EQ(std::filesystem::file_size(path("Sub/noname.ram")), 65536u);
    work[0] = 0;
    nvram_load_sram();
    EXPECT_EQ(work[0], 0x42);
}

TEST_F(Nvram, AttachLoadsBeforeItRegisters) {
    emu_exit_init();
    road_board_kind = 18;
    std::memset(yboard_backup_ram, 0x5A, sizeof yboard_backup_ram);
    nvram_save_yboard();  // a user's file from an earlier run
    std::memset(yboard_backup_ram, 0, sizeof yboard_backup_ram);
    EXPECT_EQ(nvram_attach("PDRIFT.NVR", yboard_backup_ram, sizeof yboard_backup_ram, nvram_save_yboard), 16384u);
    EXPECT_EQ(yboard_backup_ram[100], 0x5A);
    yboard_backup_ram[100] = 0x11;
    emu_run_exit_handlers();  // the exit writes what the game left
    std::memset(yboard_backup_ram, 0, sizeof yboard_backup_ram);
    nvram_attach("PDRIFT.NVR", yboard_backup_ram, sizeof yboard_backup_ram, nvram_save_yboard);
    EXPECT_EQ(yboard_backup_ram[100], 0x11);
    emu_exit_init();
}

// A game with no RAM of its own at bank 0xFF has nothing to save: another game's
// file of the same name (every script without shortname is "noname") stays whole.
TEST_F(Nvram, NoWorkRamSavesNothing) {
    {
        std::ofstream f(path("noname.ram"), std::ios::binary);
        f.write("\x01\x02\x03", 3);
    }
    m68k_bank_ptr[0xFF] = m68k_unmapped_block;
    testing::internal::CaptureStdout();
    nvram_save_sram();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(size_of("noname.ram"), 3u);
}

// Every saver writes only once the game has run (a frame emulated): before, it
// neither makes its file nor replaces one.
TEST_F(Nvram, SaversWriteOnlyOnceTheGameHasRun) {
    struct Case {
        const char* file;
        void (*board)();
        void (*saver)();
    } cases[] = {
        {"noname.ram", [] {}, nvram_save_sram},
        {"LGHOST.NVR", [] { s18_controls_kind = 1; }, nvram_save_lghost},
        {"LOFFIRE.NVR", [] { road_board_kind = 12; }, nvram_save_loffire},
        {"GLOC.NVR", [] { road_board_kind = 18, yboard_kind = 2; }, nvram_save_yboard},
        {"S2403.NVR", [] { s24_board_kind = 3, s24_nvram_hash = 0; }, s24_save_nvram},  // changed since loaded
        {"WITCHS.NVR", [] { boardd_board_type = 26, boardd_frames = 400; }, boardd_save_witch_nvram},
    };
    for (bool ran : {false, true}) {
        nvram_game_ran = ran;
        for (const Case& c : cases) {
            c.board();
            c.saver();
            EXPECT_EQ(std::filesystem::exists(path(c.file)), ran) << c.file;
        }
    }
}
