// pgo_train: the fixed workload whose branch and call counts the optimised build of the
// circuit simulator is compiled with (cmake/pgo.cmake builds this program against the
// instrumented simulator and runs it once per change of the simulator's sources).
// Each of the six analog sound boards runs one second from power-on with no writes (idle:
// the power-on settling, then the quiet circuit) and one second with its inputs
// retriggered every 40 ms (busy), with the latch patterns of bench/gvnet48_bench.cpp,
// through the wrapper as a board drives it (cycle-stamped writes, one sample per
// 22050 Hz output sample). Deterministic: the counts, and so the optimised build, do not
// depend on the host. Exit 1 when a board cannot be built or its circuit fails.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "gvnet48/gvnet48.h"

namespace {

struct Workload {
    int32_t game;
    const char *name;
    std::vector<uint8_t> busy_lo, busy_hi;  // busy_hi empty: port 1 is not written
    bool quiet_start;                       // both latches 0xFF first, as a game's first writes
};

const std::vector<uint8_t> k_elim_lo = {0xFA, 0xFE, 0xF6, 0xFE, 0xEE, 0xFE, 0xDE, 0xFE, 0xBE, 0xFE, 0x7E, 0xFE, 0xFC};
const std::vector<uint8_t> k_elim_hi = {0x00, 0x3F, 0x2F, 0x1E, 0x4F, 0xBF, 0x03, 0x0C, 0xC0, 0xFF, 0x10};

const Workload k_workloads[] = {
    {0, "Eliminator", k_elim_lo, k_elim_hi, false},
    {1, "Space Fury", {0xFE, 0xFD, 0xFB, 0xBF, 0x7F, 0xFF}, {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xFF}, true},
    {2, "Zektor", k_elim_lo, k_elim_hi, false},
    {3, "Frogs", {0x01, 0x00, 0x02, 0x10, 0x04, 0x10, 0x08, 0x00, 0x80, 0x00, 0x13, 0x9F, 0x00}, {}, false},
    {4, "Borderline", {0x00, 0xFF, 0x7E, 0xFF, 0x00, 0xBD, 0xFF, 0x00, 0xFF}, {}, false},
    {5, "Space Wars", {0x00, 0x03, 0x01, 0x0C, 0x02, 0x08, 0x07, 0x04, 0x00, 0x13, 0x0F, 0x00}, {}, false},
};

constexpr uint64_t k_rate = 22050;
constexpr uint64_t k_write_period = k_rate / 25;  // 40 ms

bool run(const Workload &w) {
    if (!gvnet48_init(w.game, static_cast<int32_t>(k_rate))) return false;
    gvnet48 *g = gvnet48_instance();
    if (w.quiet_start)
        for (int32_t port : {0, 1}) gvnet48_write(0, port, 0xFF);
    size_t step = 0;
    for (uint64_t sample = 0; sample < 2 * k_rate; sample++) {
        if (sample >= k_rate && sample % k_write_period == 0) {
            const double t = static_cast<double>(sample) / k_rate;
            const auto cycles = static_cast<uint32_t>(static_cast<uint64_t>(t * g->write_clock));
            gvnet48_write(cycles, 0, w.busy_lo[step % w.busy_lo.size()]);
            if (!w.busy_hi.empty()) gvnet48_write(cycles, 1, w.busy_hi[step % w.busy_hi.size()]);
            step++;
        }
        gvnet48_sample();
    }
    const bool ok = !g->failed;
    gvnet48_shutdown();
    return ok;
}

}  // namespace

int main() {
    for (const Workload &w : k_workloads) {
        if (!run(w)) {
            std::fprintf(stderr, "pgo_train: %s failed\n", w.name);
            return 1;
        }
    }
    return 0;
}
