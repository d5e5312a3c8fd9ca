// The spine of the emulator: start-up, the frame loop with frames-due pacing, and
// the shutdown that ends the process or restarts it into the game selector.
//
// Public calls: emu_main, emu_open_log_and_allocate, emu_probe_joystick,
// emu_init_cpus, emu_reset_other_cpus, emu_loop_pass, emu_pause, emu_resume,
// emu_get_pause_depth, emu_main_init.
//
// The steps that touch the 68000s live in emu_cpus.cpp. Right after the settings
// are read the start-up removes the temporary files that saves ended by a kill left
// behind (core/state/save_files.h).
//
// The frame runners, hotkeys, SRAM, movies and input mapping it calls live in
// core/frame_runner.h, core/hotkeys.h, core/nvram.h, core/movie.h and
// core/input_map.h. Not emulated yet: the per-game sections (seams in
// core/emu_seams.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern uint32_t emu_frames_done;     // frames accounted for since the pacing clock was reset
extern int32_t emu_frames_behind;    // frames due minus frames done, top of a pass
extern int32_t emu_frame_counter;    // frames rendered (the dispatcher counts them)
extern uint8_t emu_quit;             // 1 ends the frame loop
extern uint8_t emu_return_to_selector;  // 1: the shutdown restarts into the selector
extern int32_t emu_pause_depth;      // pause nesting
extern uint8_t emu_joystick_found;   // a controller answered at start-up
extern uint8_t emu_vertical;         // the game's display is vertical (vertical directive)
extern uint8_t emu_masked_irq_count; // frames the interleaved runner withholds CPU 0's interrupt

int emu_main(int argc, char** argv);
void emu_open_log_and_allocate();
void emu_mirror_memory_map();  // entries 0-255 of the 68000 tables into every block of 256
void emu_probe_joystick();
void emu_init_cpus();
void emu_reset_other_cpus();

// One pass of the frame loop: frames due, at most one emulated frame, the quit
// confirmation, the hotkeys and the pacing wait.
void emu_loop_pass();

// The argument vector of the restart into the selector (both restart paths): the
// program, "select", the arguments after the program name less the game name, and
// "-notitle" unless the arguments already hold it.
std::vector<std::string> emu_restart_args(int argc, char** argv);

// The shutdown's statistics: video mode, resolution, average frame rate (frames
// rendered over the time of the frames done at the option's rate), closing block.
void emu_print_statistics();

// Pauses nest; leaving the last level re-bases emu_frames_done on the frames due so
// paused time is not caught up.
void emu_pause();
void emu_resume();
int32_t emu_get_pause_depth();

// Puts the frame-loop state back to zero (tests).
void emu_main_init();
