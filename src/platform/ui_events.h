// Scripted input events of automated runs: a small text script of timed events
// (VLD_UI_EVENTS) that drives the program instead of a player.
//
// What it models: the event table (at most 256 events, in file order) loaded once at
// start-up, and the player that performs every event whose time has come: key
// presses and typed keys, mouse motion, pointer positions and wheel steps, virtual
// controller input (VLD_PAD_TEST), mouse-capture toggles, picture captures, the
// memory dumps of the 68000 boards and the quit request. Times count milliseconds
// since start-up, or emulated frames when VLD_FRAME_EVENTS is set. While the front end
// waits for input and no frame runs (the selector, the title banner, the information
// page, an in-game menu), frame-timed events go on by a clock of the wait's own: the
// frames run so far plus the frame periods waited since the last frame began, so a
// script leads the selector to a game by frames too (the dumps keep the numbers of
// the frames run). In the program's
// own scripted runs the milliseconds are those of a virtual clock, so one script gives
// one run whatever the machine's load: it advances only by the waits for input (the
// 1 ms idle steps of menus, prompts and banners, the rests of message boxes) and by one
// frame period per emulated frame; loading, drawing and a slow host add nothing.
//
// Script lines: "TIME KIND [values]", TIME an unsigned decimal, KIND one character.
// K, A, T, W take two signed values, J, M, P three, C a file name (at most 95
// characters without blanks); every other line is skipped. Events are not sorted:
// the player stops at the first event whose time has not come.
//
// Public calls: inp_script_init, inp_script_parse_line, inp_script_load,
// inp_script_load_file, inp_script_play, inp_script_perform, inp_script_idle,
// inp_script_advance_us, inp_script_frame_begins, inp_script_frame_clock,
// inp_bank_memory, inp_work_ram.
//
// Dumps on boards without the memory they name: a bank with no host memory of its
// own (null, or the shared block every unmapped bank reads) writes no file, and no
// dump reads beyond the block a bank pointer points into.
// Not emulated: nothing of the script format is left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct UiEvent {
  uint32_t time;   // milliseconds since start-up, or frames (inp_script_frame_clock) in frame mode
  char kind;       // event letter
  int32_t a, b, c;
  char path[96];   // capture file name (C), at most 95 characters
};

constexpr int32_t UI_EVENT_MAX = 256;
constexpr int32_t UI_EVENT_LINE = 160;  // a line is read in pieces of at most 159 characters

extern UiEvent inp_script_events[UI_EVENT_MAX];
extern int32_t inp_script_count;      // events loaded
extern int32_t inp_script_pos;        // next event to play
extern uint32_t inp_script_start_tick;  // host tick at start-up: the origin of event times
extern int32_t inp_script_virtual;      // 1: event times read the virtual clock, not the host's

// Empties the table, forgets the scripted Scroll Lock state and sets the virtual clock
// back to 0 and off (tests, start-up).
void inp_script_init();
// One line into ev: 1 when it is an event, 0 when it is skipped.
int32_t inp_script_parse_line(const char* line, UiEvent* ev);
// Appends the events of an open script (stopping at the table's end); returns the count.
int32_t inp_script_load(FILE* f);
// Loads the named script; a file that does not open means no script. Returns the count.
int32_t inp_script_load_file(const char* path);
// One idle step of a wait for input: sleeps ms on the host and advances the virtual
// clock and the wait's frame clock by ms; in frame mode, then plays the events due.
void inp_script_idle(uint32_t ms);
// An emulated frame begins: frame-timed events follow the frames run again.
void inp_script_frame_begins();
// The time of frame-timed events: frames run, plus the frame periods (at win_fps)
// waited for input since the last frame began.
uint32_t inp_script_frame_clock();
// Advances the virtual clock (an emulated frame, a rest of a message box).
void inp_script_advance_us(uint64_t us);
// The virtual clock's reading, in microseconds since start-up.
uint64_t inp_script_clock_us();
// Performs every event whose time has come, in table order.
void inp_script_play();
// Performs one event now (the player calls it; tests too).
void inp_script_perform(const UiEvent& ev);

// Host memory of one 64 KB bank of the 68000 map (68000 byte order), or null when the
// bank has none of its own. *span receives the bytes that may be read from it.
const uint8_t* inp_bank_memory(uint32_t bank, size_t* span);
// The work RAM (bank 0xFF: through the fixed-bank snapshot on System 16C boards) and
// the bytes that may be read of it, at most the board's work-RAM size; null when none.
const uint8_t* inp_work_ram(size_t* size);
