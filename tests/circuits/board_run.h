// Helpers of the sound board tests: a board built in the simulator as the wrapper builds
// it (strict preparation, errors counted), a scripted run with latch writes and recorded
// nets, and measures on a recorded net (AC rms, extremes, edges, tone power).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "netlist/runtime/machine.h"

namespace board_run {

struct Log {
    int errors = 0;
    int warnings = 0;
    std::string texts;  // every warning and error, one a line
};

// A machine with the board registered under its name and included, not yet prepared.
std::unique_ptr<netlist::machine> build_board(Log &log, const char *name, void (*proc)(netlist::builder &));
// The Borderline board.
std::unique_ptr<netlist::machine> build_board(Log &log);

// A recorded net: its voltage after every solve of its group (analog nets) or at every
// change (digital and fixed nets), in seconds.
struct Trace {
    std::vector<std::pair<double, double>> pts;

    // Value at t, held from the last point at or before t (the first value before it).
    double at(double t) const;
    // Time-weighted AC rms over [t0, t1] (the value held between points).
    double rms_ac(double t0, double t1) const;
    double mean(double t0, double t1) const;
    double min(double t0, double t1) const;
    double max(double t0, double t1) const;
    double time_of_min(double t0, double t1) const;
    double time_of_max(double t0, double t1) const;
    // Times at which the value rises through `level` inside [t0, t1].
    std::vector<double> rising(double level, double t0, double t1) const;
    // Power of the component at `hz` over [t0, t1] (the value sampled at 44.1 kHz).
    double tone_power(double hz, double t0, double t1) const;
};

// Latch writes: at `time`, input `bit` set to `value` (the input's name comes from the
// bit: "I_SOUND_<bit>" unless run_board is given a naming function).
struct Write {
    double time;
    int bit;
    int value;
};

// Runs the prepared and reset board to `seconds`, applying the writes in time order, and
// returns one trace per net name.
std::vector<Trace> run_board(netlist::machine &m, double seconds, const std::vector<Write> &writes,
                             const std::vector<std::string> &nets, std::string (*input_name)(int bit) = nullptr);

}  // namespace board_run
