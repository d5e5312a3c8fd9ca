/*
 * Builds a machine holding one board, drives its switch inputs at given times and records net
 * voltages as traces that can then be measured. build_board returns the machine unprepared; the
 * caller prepares it and hands it to run_board, which probes the nets, applies the writes in time
 * order and converts ticks to seconds. A trace holds each value until its next point, so the
 * measurements need points in ascending time. The Log given to build_board is written through a
 * pointer and must outlive the machine.
 */
#include "board_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "circuits/circuits.h"
#include "netlist/analog/engine.h"

namespace board_run {

namespace {

void log_fn(void *ctx, netlist::log_level l, std::string_view text) {
    auto *log = static_cast<Log *>(ctx);
    // Errors and anything above count as errors, plain warnings as warnings; both add to the same
    // text.
    if (l < netlist::log_level::warning) return;
    (l >= netlist::log_level::error ? log->errors : log->warnings)++;
    log->texts += std::string(text) + "\n";
}

constexpr double k_pi = 3.14159265358979323846;

}  // namespace

std::unique_ptr<netlist::machine> build_board(Log &log, const char *name, void (*proc)(netlist::builder &)) {
    auto m = std::make_unique<netlist::machine>(name, &log_fn, &log);
    m->setup().local_source(name, proc);
    m->setup().include(name);
    return m;
}

std::unique_ptr<netlist::machine> build_board(Log &log) { return build_board(log, "brdrline", &circuit_brdrline); }

double Trace::at(double t) const {
    // Finds the first point strictly after t, so the one before it is the value held at t. With
    // points (0, 1) and (2, 5), at(1.9) is 1 and at(2) is 5. Times before the first point give its
    // value, and an empty trace gives 0.
    auto it = std::upper_bound(pts.begin(), pts.end(), t, [](double x, const auto &p) { return x < p.first; });
    if (it == pts.begin()) return pts.empty() ? 0.0 : pts.front().second;
    return std::prev(it)->second;
}

// Averages 20000 evenly spaced midpoints, so the result is approximate: over 0.1 s the step is 5
// us.
double Trace::mean(double t0, double t1) const {
    double sum = 0;
    const double dt = (t1 - t0) / 20000;
    for (int i = 0; i < 20000; i++) sum += at(t0 + (i + 0.5) * dt);
    return sum / 20000;
}

double Trace::rms_ac(double t0, double t1) const {
    // Exact for a held value: integrate over the pieces between points.
    auto piece = [&](auto fn) {
        double t = t0, v = at(t0);
        // Points at t0 itself are skipped because at(t0) has already taken their value.
        auto it = std::upper_bound(pts.begin(), pts.end(), t0, [](double x, const auto &p) { return x < p.first; });
        for (; it != pts.end() && it->first < t1; ++it) {
            fn(v, it->first - t);
            t = it->first;
            v = it->second;
        }
        // The last value is held up to t1.
        fn(v, t1 - t);
    };
    // The first pass finds the mean, the second the squared deviation from it. A trace at 0 for
    // half the window and 2 for the other half has mean 1 and result 1. t1 must be later than t0.
    double s = 0;
    piece([&](double v, double d) { s += v * d; });
    const double m = s / (t1 - t0);
    double q = 0;
    piece([&](double v, double d) { q += (v - m) * (v - m) * d; });
    return std::sqrt(q / (t1 - t0));
}

namespace {

template <class Better>
std::pair<double, double> extreme(const Trace &tr, double t0, double t1, Better better) {
    // Starting from the value held at t0 gives an answer even when no point falls in the window.
    // The comparison is strict, so the earliest of equal values wins.
    std::pair<double, double> best{t0, tr.at(t0)};
    for (const auto &p : tr.pts)
        if (p.first >= t0 && p.first <= t1 && better(p.second, best.second)) best = p;
    return best;
}

}  // namespace

double Trace::min(double t0, double t1) const { return extreme(*this, t0, t1, std::less<double>()).second; }
double Trace::max(double t0, double t1) const { return extreme(*this, t0, t1, std::greater<double>()).second; }
double Trace::time_of_min(double t0, double t1) const { return extreme(*this, t0, t1, std::less<double>()).first; }
double Trace::time_of_max(double t0, double t1) const {
    return extreme(*this, t0, t1, std::greater<double>()).first;
}

std::vector<double> Trace::rising(double level, double t0, double t1) const {
    std::vector<double> out;
    // Starts at 1 because a crossing needs the point before it, which may lie ahead of t0. The
    // time returned is that of the recorded point, not interpolated.
    for (std::size_t i = 1; i < pts.size(); i++)
        if (pts[i].first >= t0 && pts[i].first <= t1 && pts[i - 1].second < level && pts[i].second >= level)
            out.push_back(pts[i].first);
    return out;
}

double Trace::tone_power(double hz, double t0, double t1) const {
    const double rate = 44100;
    const int n = static_cast<int>((t1 - t0) * rate);
    // Removing the mean keeps a steady offset from leaking into low frequencies through the
    // window.
    const double m = mean(t0, t1);
    double re = 0, im = 0;
    for (int i = 0; i < n; i++) {
        const double v = at(t0 + i / rate) - m;
        const double w = 0.5 - 0.5 * std::cos(2 * k_pi * i / n);  // Hann window against leakage
        re += w * v * std::cos(2 * k_pi * hz * i / rate);
        im += w * v * std::sin(2 * k_pi * hz * i / rate);
    }
    // Dividing by n squared makes the result independent of the window's length: a sine of
    // amplitude A at hz, over many cycles, gives about A * A / 16.
    return (re * re + im * im) / (static_cast<double>(n) * n);
}

std::vector<Trace> run_board(netlist::machine &m, double seconds, const std::vector<Write> &writes0,
                             const std::vector<std::string> &nets, std::string (*input_name)(int bit)) {
    std::vector<Trace> out(nets.size());
    // Sized once and never resized, since the engine keeps pointers to its elements while probing.
    std::vector<std::vector<std::pair<netlist::netlist_time, double>>> rec(nets.size());
    for (std::size_t i = 0; i < nets.size(); i++) {
        const int net = m.netlist().find_net(nets[i]);
        EXPECT_GE(net, 0) << nets[i];
        if (net < 0) return out;
        // Gives the trace a value before the first recorded change; tick 0 assumes a machine that
        // has not run yet.
        rec[i].push_back({0, m.net_voltage(net)});
        m.engine()->add_probe(net, &rec[i]);
    }
    std::vector<Write> writes = writes0;
    // Stable, so writes at the same time keep the caller's order and the last one to a bit wins.
    std::stable_sort(writes.begin(), writes.end(), [](const Write &a, const Write &b) { return a.time < b.time; });
    // A tick is 1e-10 s, so 0.02 s is 200,000,000 ticks; the loop at the end converts back.
    auto ticks = [](double s) { return static_cast<netlist::netlist_time>(std::llround(s * 1e10)); };
    for (const Write &w : writes) {
        // The machine runs up to the write's time first, so the new value acts only from there on.
        m.run_to(ticks(w.time));
        const std::string input = input_name ? input_name(w.bit) : "I_SOUND_" + std::to_string(w.bit);
        auto *p = netlist::param_cast<bool>(m.find_param(input + ".IN"));
        EXPECT_NE(p, nullptr) << input;
        if (p) p->set(w.value != 0);
    }
    m.run_to(ticks(seconds));
    // The probes point into rec, which ends with this function, so they are removed first.
    m.engine()->clear_probes();
    for (std::size_t i = 0; i < nets.size(); i++)
        for (const auto &[t, v] : rec[i]) out[i].pts.push_back({t * 1e-10, v});
    return out;
}

}  // namespace board_run
