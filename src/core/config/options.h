// Command-line options: the game script name, then options from a fixed table of 42
// (case-insensitive), some with a numeric argument tested against a range.
//
// Public calls: opt_parse, opt_print_usage, opt_table.
//
// An error is shown through the alert panel (standard output while no front-end
// screen is up, which is always the case here); the caller then shows "Command line
// error !" and the usage text, which ends the program with exit code 0.
//
// Not emulated: nothing is left out; "-nomidi" and "-noleds" are accepted and change
// nothing, and the display options the start-up forces off have no lasting effect.
#pragma once

#include <cstdint>

struct OptRow {
    const char* name;   // as typed, lower case
    int32_t args;       // argument count; above 1600: (args - 1600) hexadecimal arguments
    int32_t lowest;     // -1: no bound
    int32_t highest;    // -1: no bound
};

constexpr int OPT_COUNT = 42;
extern const OptRow opt_table[OPT_COUNT];

// 0 when the command line is accepted, 1 on an error (already shown). Lower-cases
// every argument in place; argv[1], when it does not begin with "-", is the game name.
int32_t opt_parse(int32_t argc, char** argv);

// Prints the usage text on standard output and ends the program with exit code 0.
[[noreturn]] void opt_print_usage();
