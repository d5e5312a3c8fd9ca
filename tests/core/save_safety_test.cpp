// What a run writes and where: saves into save folders a fresh program folder does
// not have yet, a script's folders for its own run only, the left-overs of a save a
// kill interrupted, saverom kept to new files of its own, and game names that stay
// in the script folder.
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>

#include "core/input/movie.h"
#include "core/state/nvram.h"
#include "core/state/state_save.h"
#include "program_run.h"

namespace fs = std::filesystem;

namespace {

class SaveSafety : public ProgramRun {
protected:
    // Runs args with both outputs captured.
    int run_quiet(std::vector<std::string> args, std::string* err = nullptr) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int code = run_again(std::move(args));
        std::string e = ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        if (err) *err = e;
        return code;
    }
};

}  // namespace

TEST_F(SaveSafety, MissingSaveFoldersAreMadeAtTheFirstSave) {
    fs::remove_all(root / "bin/datas");
    fs::remove_all(root / "bin/saves");
    write_game("fresh", cpu() + ".defram 0xFF 64\n.shortname fresh\n");
    ASSERT_EQ(run_quiet({"veldrane", "fresh", "-notitle"}), 0);
    EXPECT_EQ(fs::file_size(root / "bin/datas/fresh.ram"), 65536u);  // SRAM at the end of the run

    // The machine of that run is still up: NVRAM, quicksave, snapshot and movie.
    nvram_save_block("TEST.NVR", "nv", 2);
    EXPECT_EQ(read_file("bin/saves/TEST.NVR"), "nv");
    fs::remove_all(root / "bin/saves");
    EXPECT_EQ(state_save("fresh.saq", "Quicksave"), 0);
    EXPECT_TRUE(exists("bin/saves/fresh.saq"));
    ASSERT_NE(vid_view_bitmap, nullptr);
    EXPECT_EQ(emu_save_snapshot(), 0);
    EXPECT_TRUE(exists("bin/pcx/fresh00.PCX"));
    ASSERT_EQ(movie_init(), 0);
    uint8_t frame[16];
    movie_record_start(frame, "fresh movie");
    EXPECT_EQ(movie_record_stop(), 0);
    EXPECT_TRUE(exists("bin/movie/fresh.mov"));
}

TEST_F(SaveSafety, ScriptFoldersHoldForTheirRunOnly) {
    write_file("bin/VELDRANE.INI", "[paths]\nram=.\\datas\\\nsav=.\\saves\\\npcx=.\\pcx\\\n");
    write_game("own", cpu() + ".defram 0xFF 64\n.shortname own\n.rampath mine\n.savpath mine\n.pcxpath mine\n");
    ASSERT_EQ(run_quiet({"veldrane", "own", "-notitle"}), 0);
    EXPECT_TRUE(exists("bin/mine/own.ram"));  // the run itself saves where the script said
    std::string ini = read_file("bin/VELDRANE.INI");
    EXPECT_NE(ini.find("ram=.\\datas\\"), std::string::npos) << ini;
    EXPECT_NE(ini.find("sav=.\\saves\\"), std::string::npos) << ini;
    EXPECT_NE(ini.find("pcx=.\\pcx\\"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("mine"), std::string::npos) << ini;
}

// The start-up removes only the program's own marked temporary files (one of two
// links too: a kill between the link and the unlink of a new dump) in the folders it
// writes; a user's files of that look and other programs' temporaries stay.
TEST_F(SaveSafety, LeftOversOfInterruptedSavesAreRemovedAtStartUp) {
    write_game("tidy", cpu() + ".defram 0xFF 64\n");
    const char* removed[] = {"bin/.VELDRANE.INI.veldrane-tmp-Ab12Cd", "bin/saves/.tidy.saq.veldrane-tmp-x9Y8z7",
                             "bin/datas/.tidy.ram.veldrane-tmp-QWE123", "bin/datas/.dump.bin.veldrane-tmp-Tw0Lnk"};
    const char* kept[] = {
        "bin/.VELDRANE.INI.backup", "bin/datas/.outrun.ram.before", "bin/saves/.LOFFIRE.NVR.v2copy",  // the user's
        "bin/datas/.notes.txt.a1b2c3",  // another program's save in progress
        "bin/datas/.tidy.ram.QWE123",   // an older build's, no longer known for sure
        "bin/saves/.busy.ram.veldrane-tmp-L0cked",  // a save still running holds it locked
    };
    for (const char* f : removed) write_file(f, "partial");
    for (const char* f : kept) write_file(f, "keep");
    write_file("bin/datas/dump.bin", "whole");
    fs::remove(root / "bin/datas/.dump.bin.veldrane-tmp-Tw0Lnk");
    fs::create_hard_link(root / "bin/datas/dump.bin", root / "bin/datas/.dump.bin.veldrane-tmp-Tw0Lnk");
    fs::create_symlink(root / "bin/.VELDRANE.INI.backup", root / "bin/saves/.link.ram.veldrane-tmp-Sym123");
    int busy = ::open((root / "bin/saves/.busy.ram.veldrane-tmp-L0cked").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    std::string err;
    ASSERT_EQ(run_quiet({"veldrane", "tidy", "-notitle"}, &err), 0) << err;
    ::close(busy);
    for (const char* f : removed) EXPECT_FALSE(exists(f)) << f;
    for (const char* f : kept) EXPECT_EQ(read_file(f), "keep") << f;
    EXPECT_EQ(read_file("bin/datas/dump.bin"), "whole");
    EXPECT_TRUE(fs::is_symlink(root / "bin/saves/.link.ram.veldrane-tmp-Sym123"));
}

// Every way a script tried to make saverom replace a file it does not own, or write
// outside the save folders: the run stops with a script error, the check refuses
// the same script, and the file is untouched.
TEST_F(SaveSafety, SaveromWritesOnlyNewFilesOfItsOwn) {
    write_file("bin/helper.sh", "#!/bin/sh\necho hello\n");
    ::chmod((root / "bin/helper.sh").c_str(), 0755);
    write_file("bin/vdlogo.pcx", "logo");
    write_file("bin/datas/outrun.ram", "outrun's save");
    write_file("bin/datas/other.bin", "a user's file");
    fs::create_directories(root / "outside");
    write_file("outside/victim.bin", "outside");
    fs::create_symlink(root / "outside", root / "bin/datas/link");
    fs::create_symlink(root / "outside", root / "bin/away");
    const std::string ram = ".defram 0xFF 64\n.defram 0x30 64\n";
    struct Case {
        std::string lines;
        const char* file;  // what must stay as it was
        const char* token;
    } cases[] = {
        {".rampath .\n.saverom 0x30 64 helper.sh\n", "bin/helper.sh", "rampath: PATH_NAME"},
        {".saverom 0x30 64 vdlogo.pcx\n", "bin/vdlogo.pcx", "saverom: PATH_NAME"},
        {".rampath .\\\n.saverom 0x30 64 vdlogo.pcx\n", "bin/vdlogo.pcx", "rampath: PATH_NAME"},
        {".saverom 0x30 64 outrun.ram\n", "bin/datas/outrun.ram", "saverom: PATH_NAME"},
        {".rampath datas\\link\n.saverom 0x30 64 victim.bin\n", "outside/victim.bin", "rampath: PATH_NAME"},
        {".rampath away\n.saverom 0x30 64 victim.bin\n", "outside/victim.bin", "rampath: PATH_NAME"},
        {".saverom 0x30 64 other.bin\n", "bin/datas/other.bin", "saverom: FILE_EXISTS"},
        // The program's own pictures: a splash picture written there shows at every start.
        {".rampath ART\n.saverom 0x30 64 30YEARS.BMP\n", "bin/ART/30YEARS.BMP", "rampath: PATH_NAME"},
        {".rampath art\\\n.saverom 0x30 64 30YEARS.BMP\n", "bin/art/30YEARS.BMP", "rampath: PATH_NAME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string before = read_file(c.file);
        write_game("dump", cpu() + ram + c.lines);
        std::string err;
        EXPECT_EQ(run_quiet({"veldrane", "dump", "-notitle"}, &err), 2);
        EXPECT_NE(err.find(c.token), std::string::npos) << err;
        EXPECT_EQ(read_file(c.file), before);
        EXPECT_FALSE(fs::exists(root / "outside/dump.bin"));
        // The check reports what a run refuses (the differing contents of an
        // existing plain file only a run can see).
        if (std::string(c.token).find("FILE_EXISTS") != std::string::npos) continue;
        std::string script = (root / "GCS/dump.gcs").string();
        const char* argv[] = {"veldrane", "--check-gcs", script.c_str(), nullptr};
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int code = 0;
        try {
            code = gcs_check_command(3, const_cast<char**>(argv));
        } catch (const ProgramExit& e) {
            code = e.code;
        }
        std::string check_err = ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, 2);
        EXPECT_NE(check_err.find(c.token), std::string::npos) << check_err;
    }
    // A dump of its own is written once; the same run again finds it as it left it.
    write_game("dump", cpu() + ram + ".patchcode 0 0x12\n.saverom 0 1 code.bin\n");
    ASSERT_EQ(run_quiet({"veldrane", "dump", "-notitle"}), 0);
    const std::string dump = read_file("bin/datas/code.bin");
    ASSERT_EQ(dump.size(), 1024u);
    EXPECT_EQ(dump[0], '\x12');
    EXPECT_EQ(run_quiet({"veldrane", "dump", "-notitle"}), 0);
    EXPECT_EQ(read_file("bin/datas/code.bin"), dump);
}

// The link rule is for the folders a script gives: the user's own RAM folder may lie
// behind a symbolic link, and saverom writes there as the SRAM save of the run does.
TEST_F(SaveSafety, UsersRamFolderBehindALinkTakesTheDump) {
    fs::create_directories(root / "elsewhere/ram");
    fs::create_directory_symlink(root / "elsewhere", root / "bin/linked");
    write_file("bin/VELDRANE.INI", "[paths]\nram=.\\linked\\ram\\\n");
    write_game("dump", cpu() + ".defram 0xFF 64\n.shortname dump\n.patchcode 0 0x12\n.saverom 0 1 code.bin\n");
    std::string err;
    ASSERT_EQ(run_quiet({"veldrane", "dump", "-notitle"}, &err), 0) << err;
    const std::string dump = read_file("elsewhere/ram/code.bin");
    ASSERT_EQ(dump.size(), 1024u);
    EXPECT_EQ(dump[0], '\x12');
    EXPECT_TRUE(exists("elsewhere/ram/dump.ram"));
}

// A dump that cannot be written ends the run naming the file and the system's reason.
TEST_F(SaveSafety, FailedDumpSaysWhichFileAndWhy) {
    const std::string folder = (root / "missing/deeper").string() + "/";
    write_file("bin/VELDRANE.INI", "[paths]\nram=" + folder + "\n");
    write_game("dump", cpu() + ".patchcode 0 0x12\n.saverom 0 1 code.bin\n");
    std::string err;
    EXPECT_EQ(run_quiet({"veldrane", "dump", "-notitle"}, &err), -1);
    EXPECT_NE(err.find("Cannot save memory dump to " + folder + "code.bin: No such file or directory\n"),
              std::string::npos)
        << err;
}

TEST_F(SaveSafety, GameNamesStayInTheScriptFolder) {
    fs::create_directories(root / "elsewhere");
    std::ofstream(root / "elsewhere/evil.gcs") << "!REM Evil\n.game evil\n.romsize 1\n.end\n";
    for (const char* name : {"../elsewhere/evil", "..\\elsewhere\\evil.gcs", "/tmp/evil", "..", "c:evil"}) {
        SCOPED_TRACE(name);
        write_file("bin/VELDRANE.INI", std::string("[general]\ndefaultgcs=") + name + "\n");
        std::string err;
        // An option first: the settings' default game runs.
        EXPECT_EQ(run_quiet({"veldrane", "-notitle"}, &err), 2);
        EXPECT_NE(err.find("Invalid GCS name."), std::string::npos) << err;
        EXPECT_NE(err.find("PATH_NAME"), std::string::npos) << err;
    }
}
