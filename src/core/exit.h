// Process exit and the ordered list of exit handlers.
//
// Every way the program ends goes through emu_exit(code), so tests can replace the
// final step (emu_exit_hook) with one that throws instead of ending the process.
// Exit handlers (NVRAM savers, exit reports) are registered by the board set-ups;
// they run once each, in registration order, either at emu_exit or earlier when the
// restart into the selector runs them (emu_run_exit_handlers), never twice.
// Exit code -1 becomes 255 on Linux.
#pragma once

using EmuExitHandler = void (*)();

// Runs the handlers not yet run, writes the settings file back when it changed,
// flushes standard output, then ends the process with code (through emu_exit_hook
// when a test has set one).
[[noreturn]] void emu_exit(int code);

// When set, emu_exit calls it instead of ending the process; it must not return
// (a test hook throws). Handlers still run first.
extern void (*emu_exit_hook)(int code);

// Adds fn to the end of the list; registering the same function again is ignored.
void emu_register_exit_handler(EmuExitHandler fn);

// Runs every handler not yet run, in registration order.
void emu_run_exit_handlers();

// Empties the list (tests).
void emu_exit_init();
