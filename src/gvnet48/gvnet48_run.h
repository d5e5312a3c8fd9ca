// gvnet48_run.h — the board mode of the circuit_run tool: drives an analog sound board
// through the wrapper (gvnet48_init, gvnet48_write with cycle stamps, gvnet48_sample) from
// a script of timed latch writes and writes the 22050 Hz output as a 16-bit WAV file.
//   circuit_run --board spacewar|frogs|<game> --seconds S [--script w.txt] [--wav out.wav]
//               [--rate R] [--reference]
// Script lines: "<seconds> <port> <value>" (value decimal or 0x hex), "#" comments.
// Not here: the simulator's own run mode (netlist::circuit_run_main).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Gvnet48ScriptWrite {
    double time;
    int32_t port;
    int32_t value;
};

// Parses a write script; throws std::runtime_error with the line on a bad line.
std::vector<Gvnet48ScriptWrite> gvnet48_parse_script(const std::string &text);
// Writes mono 16-bit PCM; false when the file cannot be written.
bool gvnet48_write_wav(const std::string &path, const std::vector<int16_t> &samples, int32_t rate);
// The tool's board mode; returns the exit code (0 done, 1 failure, 2 usage).
int gvnet48_run_main(int argc, char **argv);
