// Whole headless runs of the program: start-up, sixty frames, shutdown.
#include "program_run.h"

// A sound Z80 program with no sound line (and with sound 0): the sound CPU has been
// given a program but nothing set it up for this board; the run must still go its
// sixty frames and end normally.
TEST_F(ProgramRun, SoundZ80WithoutSoundLineRunsSixtyFrames) {
    write_file("ROMS/Z.BIN", std::string("\x18\xFE", 2));  // JR to itself
    for (const char* sound : {"", ".sound 0\n"}) {
        SCOPED_TRACE(sound);
        write_game("zsilent", std::string(".defram 0xff 64\n.z80load Z.BIN\n") + sound);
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
        write_game("mouse", ".defram 0xff 64\n" + mouse);
        std::filesystem::remove(root / "bin/datas/noname.ram");
        ASSERT_EQ(run_again({"veldrane", "mouse", "-notitle"}), 0);
        EXPECT_EQ(inp_game_mouse, request ? 1 : 0);
        EXPECT_EQ(MouseMap.enabled, 0);
        std::string ram = read_file("bin/datas/noname.ram");
        ASSERT_EQ(ram.size(), 0x10000u);
        EXPECT_EQ(ram.substr(0x10, 3), std::string(3, '\0'));
    }
}
