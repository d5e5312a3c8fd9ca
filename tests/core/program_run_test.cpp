// Whole headless runs of the program: start-up, sixty frames, shutdown.
#include "program_run.h"

#include "boards68k/system24.h"

// A sound Z80 program with no sound line (and with sound 0): the sound CPU has been
// given a program but nothing set it up for this board; the run must still go its
// sixty frames and end normally.
TEST_F(ProgramRun, SoundZ80WithoutSoundLineRunsSixtyFrames) {
    write_file("ROMS/Z.BIN", std::string("\x18\xFE", 2));  // JR to itself
    for (const char* sound : {"", ".sound 0\n"}) {
        SCOPED_TRACE(sound);
        write_game("zsilent", cpu() + ".defram 0xff 64\n.z80load Z.BIN\n" + sound);
        EXPECT_EQ(run_again({"veldrane", "zsilent", "-notitle"}), 0);
        EXPECT_GE(emu_frames_done, 60u);
    }
}

// The script's mouse request: the platform has no legacy mouse driver, so the
// start-up drops it (the directive's bytes in work RAM stay untouched all run) and
// the request only allows the platform to capture the mouse for the game.
TEST_F(ProgramRun, MouseRequestAllowsCaptureAndWritesNoBytes) {
    for (bool request : {true, false}) {
        SCOPED_TRACE(request);
        std::string mouse = request ? ".mouse 0xFF0010 0xFF0011 0xFF0012 0 128 255 0 128 255 1\n" : "";
        write_game("mouse", cpu() + ".defram 0xff 64\n" + mouse);
        std::filesystem::remove(root / "bin/datas/noname.ram");
        ASSERT_EQ(run_again({"veldrane", "mouse", "-notitle"}), 0);
        EXPECT_EQ(inp_game_mouse, request ? 1 : 0);
        EXPECT_EQ(MouseMap.enabled, 0);
        std::string ram = read_file("bin/datas/noname.ram");
        ASSERT_EQ(ram.size(), 0x10000u);
        EXPECT_EQ(ram.substr(0x10, 3), std::string(3, '\0'));
    }
}

namespace {
std::string banks(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out += ".defram " + std::to_string(b) + " 64\n";
    return out;
}
}  // namespace

namespace {

// A board with an NVRAM file of its own: the file, the script body, the block the
// file fills (null: the work RAM, of which the light-gun board keeps 16 KB), its
// size and the file's folder.
struct NvramBoard {
    const char* file;
    std::string body;
    uint8_t* block;
    size_t size;
    const char* folder = "bin/saves/";
};

class NvramRun : public ProgramRun {
protected:
    // The boards with NVRAM files, after writing the ROM images their scripts load.
    std::vector<NvramBoard> boards() const {
        const std::string road = banks({0xFF, 0x10, 0x11, 0x14, 0x20, 0xC4, 0xC6, 0xC7});
        const std::string common = banks({0xFF, 0x10, 0x11, 0x14, 0x20, 0xC4});
        write_file("ROMS/Z.BIN", std::string("\x18\xFE", 2));
        write_file("ROMS/KEY.BIN", std::string(8192, '\x01'));
        write_file("ROMS/ROAD.BIN", std::string(0x8000, '\x02'));
        write_file("ROMS/OBJ.BIN", std::string(0x40000, '\x03'));
        for (int b = 0; b < 8; b++) write_file("ROMS/Y" + std::to_string(b) + ".BIN", std::string(0x80000, '\x04'));
        write_file("ROMS/S18.BIN", std::string(0x200000, '\x05'));
        write_file("ROMS/DISK.BIN", std::string(1843200, '\x06'));
        return {
            {"LOFFIRE.NVR", cpu(4) + road + cpu(2) + ".z80load Z.BIN\n.xboard 12 KEY.BIN\n.xroad ROAD.BIN\n",
             road_backup_ram, sizeof road_backup_ram},
            {"GFORCE2.NVR",
             cpu(8) + road + cpu(4) + cpu(4) +
                 ".objsize 512\n.objload OBJ.BIN OBJ.BIN\n.ysize 4096\n"
                 ".yload Y0.BIN Y1.BIN Y2.BIN Y3.BIN Y4.BIN Y5.BIN Y6.BIN Y7.BIN\n.z80load Z.BIN\n.yboard 1\n",
             yboard_backup_ram, sizeof yboard_backup_ram},
            {"LGHOST.NVR", cpu(4) + common + ".s18controls 1\n.s18sound S18.BIN\n.board18 1\n", nullptr, 16384},
            {"S2404.NVR", cpu(4) + common + ".board24 4\n.s24data disk DISK.BIN\n", s24_nvram, sizeof s24_nvram},
        };
    }
    static uint8_t* block_of(const NvramBoard& b) { return b.block ? b.block : board16_bank_pointer(0xFF); }
};

}  // namespace

// Each board's NVRAM: the board set-up loads its file and registers its saver; the
// saver writes the block at exit; the next run loads what the last one left.
TEST_F(NvramRun, SaversWriteAtExitAndTheNextRunLoads) {
    for (const NvramBoard& c : boards()) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove(root / "bin/saves" / c.file);
        write_game("nv", c.body);
        ASSERT_EQ(run_again({"veldrane", "nv", "-notitle"}), 0);
        EXPECT_FALSE(exists(std::string("bin/saves/") + c.file));  // the savers run at exit
        // What the game left in its battery-backed RAM (on the light-gun board, the
        // first 16 KB of its work RAM).
        uint8_t* block = block_of(c);
        std::memset(block, 0x5A, c.size);
        emu_run_exit_handlers();
        std::string saved = read_file(std::string("bin/saves/") + c.file);
        ASSERT_GE(saved.size(), c.size);
        EXPECT_EQ(saved.substr(0, c.size), std::string(c.size, '\x5A'));

        std::filesystem::remove(root / "bin/datas/noname.ram");  // SRAM would refill the work RAM
        ASSERT_EQ(run_again({"veldrane", "nv", "-notitle"}), 0);
        block = block_of(c);
        EXPECT_EQ(block[0], 0x5A);
        EXPECT_EQ(block[c.size - 1], 0x5A);
    }
}

// A file longer than its block (a 1 MB SRAM file, a 64 KB LOFFIRE.NVR) is not that
// game's save: it is not loaded, the run says so in one line and the file stays
// whole. A shorter one fills its length and is saved whole.
TEST_F(NvramRun, FilesOfAnotherSizeAreKeptOrSavedWhole) {
    std::vector<NvramBoard> cases = boards();
    cases.push_back({"noname.ram", cpu() + ".defram 0xFF 64\n", nullptr, 0x10000, "bin/datas/"});  // SRAM
    for (const NvramBoard& c : cases) {
        const bool sram = std::string(c.folder) == "bin/datas/";
        const std::string file = c.folder + std::string(c.file);
        for (size_t length : {c.size + 1, c.size * 16, size_t(16)}) {
            SCOPED_TRACE(file + " " + std::to_string(length));
            std::filesystem::remove(root / "bin/datas/noname.ram");
            write_file(file, std::string(length, '\x33'));
            write_game("nv", c.body);
            ::testing::internal::CaptureStderr();
            ASSERT_EQ(run_again({"veldrane", "nv", "-notitle"}), 0);
            uint8_t* block = block_of(c);
            if (!sram) std::memset(block + 0x20, 0x5A, 16);  // the game changed its NVRAM
            emu_run_exit_handlers();
            std::string err = ::testing::internal::GetCapturedStderr();
            std::string saved = read_file(file);
            if (length > c.size) {
                EXPECT_NE(block[0], 0x33);  // not loaded
                EXPECT_TRUE(saved == std::string(length, '\x33')) << saved.size();
                EXPECT_NE(err.find(std::string(c.file) + " invalid size: preserved, saving disabled\n"),
                          std::string::npos) << err;
            } else {
                EXPECT_EQ(saved.substr(0, 16), std::string(16, '\x33'));
                EXPECT_TRUE(saved == std::string(block, block + c.size)) << saved.size();
                EXPECT_EQ(err.find("invalid size"), std::string::npos) << err;
            }
        }
        std::filesystem::remove(root / file);
    }
}

// A run that stops before its game's first frame (a ROM missing, or a script error,
// after the board's lines) leaves every NVRAM file as it was and makes none.
TEST_F(NvramRun, RunThatNeverStartsItsGameSavesNothing) {
    write_file("ROMS/EMPTY.BIN", "");
    for (const NvramBoard& c : boards()) {
        struct Stop {
            const char* rom;
            const char* report;
        };
        for (const Stop& stop : {Stop{"ABSENT.BIN", "Cannot load ABSENT.BIN"}, Stop{"EMPTY.BIN", "ROM_SIZE"}}) {
            const char* rom = stop.rom;
            for (bool present : {false, true}) {
                SCOPED_TRACE(std::string(c.file) + " " + rom + (present ? " present" : " absent"));
                const std::string file = std::string("bin/saves/") + c.file;
                std::filesystem::remove(root / file);
                if (present) write_file(file, std::string(16, '\x33'));
                write_game("nv", c.body + ".loaddata 0xFF0000 1 " + rom + "\n");
                emu_run_exit_handlers();
                reset_modules();
                rom_restart_hook = [] {  // the restart into the selector, without the re-execution
                    emu_run_exit_handlers();
                    throw ProgramExit{2};
                };
                ::testing::internal::CaptureStdout();
                ::testing::internal::CaptureStderr();
                EXPECT_EQ(run({"veldrane", "nv", "-notitle"}), 2);
                std::string err = ::testing::internal::GetCapturedStderr();
                EXPECT_NE(err.find(stop.report), std::string::npos) << err;
                ::testing::internal::GetCapturedStdout();
                EXPECT_EQ(exists(file), present);
                if (present) {
                    EXPECT_EQ(read_file(file), std::string(16, '\x33'));
                }
            }
        }
    }
}

// System 24: the sub CPU gets its slot beside the main CPU's, whichever of romsize
// and board24 comes first; its NVRAM is written only when it changed.
TEST_F(ProgramRun, System24SubCpuAndUnchangedNvram) {
    write_file("ROMS/DISK.BIN", std::string(1843200, '\x06'));
    const std::string common = banks({0xFF, 0x10, 0x11, 0x14, 0x20, 0xC4});
    for (bool board_first : {false, true}) {
        SCOPED_TRACE(board_first);
        std::string board = ".board24 4\n.s24data disk DISK.BIN\n";
        write_game("s24", board_first ? common + board + cpu(4) : cpu(4) + common + board);
        ASSERT_EQ(run_again({"veldrane", "s24", "-notitle"}), 0);
        ASSERT_EQ(board16_cpu_count, 2);
        EXPECT_EQ(board16_cpu_slots[1].code, board16_cpu_slots[0].code);
        EXPECT_EQ(board16_cpu_slots[1].code_banks, 4);
        emu_run_exit_handlers();
        EXPECT_FALSE(exists("bin/saves/S2404.NVR"));
    }
}

// Without the front end's logo picture beside the program neither the title nor the
// selector can open: the run says which file is missing instead of ending silently, in
// the log and, as the log reaches no terminal here, on the error output.
TEST_F(ProgramRun, MissingLogoIsReported) {
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {{{"veldrane", "select"}, -1}, {{"veldrane", "select", "-notitle"}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int code = run_again(c.args);
        std::string err = ::testing::internal::GetCapturedStderr();
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, c.code);
        EXPECT_NE(out.find("Error, can't load vdlogo.pcx !"), std::string::npos) << out;
        EXPECT_NE(err.find("Error, can't load vdlogo.pcx !"), std::string::npos) << err;
    }
}
