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
