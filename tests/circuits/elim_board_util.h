// A running Eliminator or Zektor board for behaviour tests: latch inputs set by name at the
// current time, nets traced through analog callbacks (every solved change, with its time),
// and the measures the tests take from a trace.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "circuits/elim.h"
#include "netlist/runtime/machine.h"

namespace elimtest {

using Trace = std::vector<std::pair<double, double>>;  // (seconds, volts)

class Board {
 public:
    // probes: nets to trace; each gets a callback device of its own.
    Board(bool zektor, const std::vector<std::string> &probes = {}) : m("gv", nullptr, nullptr) {
        const char *name = zektor ? "zektor" : "elim";
        m.setup().local_source(name, zektor ? &circuit_zektor : &circuit_elim);
        m.setup().include(name);
        traces.resize(probes.size());
        for (std::size_t i = 0; i < probes.size(); ++i) {
            std::string type = "PROBE" + std::to_string(i);
            m.register_analog_callback_type(type, 1e-9, &Board::on_value, &traces[i]);
            m.setup().register_dev(type, type);
            m.setup().net_c(type + ".IN, " + probes[i]);
        }
        m.prepare();
        m.reset();
    }
    void set(const std::string &input, int v) { netlist::param_cast<bool>(m.find_param(input + ".IN"))->set(v != 0); }
    // Writes a whole latch ("LO": bits 1-7, "HI": bits 0-7).
    void latch(const std::string &which, int byte) {
        for (int b = which == "LO" ? 1 : 0; b < 8; ++b) set("I_" + which + "_D" + std::to_string(b), (byte >> b) & 1);
    }
    void run_to(double s) { m.run_to(static_cast<netlist::netlist_time>(std::llround(s * 1e10))); }
    double v(const std::string &net) const { return m.net_voltage(net); }
    // Bias current of a CA3080 instance: the voltage across its 1 ohm bias resistor.
    double bias(const std::string &u) const { return v(u + ".5") - v(u + ".4"); }

    netlist::machine m;
    std::vector<Trace> traces;

 private:
    static void on_value(void *ctx, double volts, netlist::netlist_time t) {
        static_cast<Trace *>(ctx)->push_back({static_cast<double>(t) * 1e-10, volts});
    }
};

// Times of upward crossings of level in [t0, t1), linearly interpolated.
inline std::vector<double> rising(const Trace &tr, double level, double t0, double t1) {
    std::vector<double> r;
    for (std::size_t i = 1; i < tr.size(); ++i) {
        auto [ta, va] = tr[i - 1];
        auto [tb, vb] = tr[i];
        if (va < level && vb >= level) {
            double t = ta + (tb - ta) * (level - va) / (vb - va);
            if (t >= t0 && t < t1) r.push_back(t);
        }
    }
    return r;
}

// Mean frequency from the first to the last upward crossing in the window.
inline double frequency(const Trace &tr, double level, double t0, double t1) {
    std::vector<double> r = rising(tr, level, t0, t1);
    if (r.size() < 2) return 0;
    return static_cast<double>(r.size() - 1) / (r.back() - r.front());
}

// Value held at time t (the last traced value at or before t).
inline double at(const Trace &tr, double t) {
    auto it = std::upper_bound(tr.begin(), tr.end(), t, [](double x, const std::pair<double, double> &p) { return x < p.first; });
    return it == tr.begin() ? tr.front().second : std::prev(it)->second;
}

}  // namespace elimtest
