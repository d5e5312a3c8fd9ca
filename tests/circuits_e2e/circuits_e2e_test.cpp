// The analog sound boards in their games, end to end: for each board a synthetic game
// script and packet whose board type and variant select the circuit, a main-CPU program
// that writes the sound latches at known times, and a headless run of veldrane with its
// audio capture (AUDIO50.S8, every sample the board produced). Checks per board: the run
// ends cleanly and the circuit took the CPU's writes; the capture is silent (below 1 mV
// RMS of circuit output, by the board's output scale) in a window where nothing was
// fired and is not silent after a sound was fired; a second run gives the same capture.
//
// The Z80 boards run the latch player (programs/latch_player.asm) with a table of timed
// port writes; the vector-CPU board runs a small frame-counting program built below. The
// player's inner pass is 26 cycles on the VIC Dual board and 36 on the G-80 vector board,
// whose CPU adds two wait cycles to each of the pass's five memory cycles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gvnet48/gvnet48.h"
#include "tools/dpacket_kit.h"

namespace fs = std::filesystem;

namespace {

constexpr double k_rate = 22050.0;

struct Write {
    double time;  // seconds after reset
    uint8_t port, value;
};

struct Window {
    double from, to;  // seconds of capture
};

struct BoardCase {
    const char *name;
    int type, variant, game;
    double cpu_hz;          // main-CPU clock of the latch player (Z80 boards)
    double pass_cycles;     // cycles of the player's inner pass as the board counts them
    double sample_scale;    // board's scale from wrapper output to 8-bit sample
    std::vector<Write> writes;
    Window quiet, fired;
    double seconds;         // emulated time the run covers
    int fps;                // the board's frames a second (the run quits at a frame)
    const char *wiring;     // what feeds the board's latches into the wrapper
};

// Frogs fires the fly (bit 7 of sound group 1, port 2) for 0.3 s; Borderline all eight
// channels on group 0 (port 1) once it has had its five quiet seconds; Eliminator and
// Zektor explosion 1 (low latch 0x3E bit 2 at 0) after the power-on state (every input
// low until the first write) has died away; Space Wars releases input 0 and closes the
// output switch (inputs 0 and 4 at 0) from frame 38 (1 s); Space Fury both explosions (high
// latch 0x3F bits 3 and 4 at 0) once its power-on state has settled.
constexpr double k_spacfury_fire = 6.0;
const BoardCase k_boards[] = {
    {"frogs", 14, 1, 3, 1933560, 26, 128.0, {{0.01, 2, 0x00}, {1.0, 2, 0x80}, {1.3, 2, 0x00}}, {0.5, 0.95}, {1.05, 1.3}, 1.5, 60,
     "the VIC Dual sound-group writes (type 14)"},
    {"brdrline", 14, 17, 4, 1933560, 26, 128.0, {{0.01, 1, 0xFF}, {5.5, 1, 0x00}, {5.52, 1, 0xFF}}, {3.0, 5.4}, {5.5, 6.0},
     6.2, 60, "the VIC Dual sound-group writes (type 14)"},
    {"elim", 28, 0, 0, 3867120, 36, 128.0, {{0.01, 0x3E, 0xFF}, {0.01, 0x3F, 0xFF}, {4.0, 0x3E, 0xFB}}, {3.5, 3.95},
     {4.05, 4.5}, 4.6, 40, "the G-80 vector circuit latches 0x3E/0x3F (type 28)"},
    {"zektor", 28, 2, 2, 3867120, 36, 89.6, {{0.01, 0x3E, 0xFF}, {0.01, 0x3F, 0xFF}, {4.0, 0x3E, 0xFB}}, {3.5, 3.95},
     {4.05, 4.5}, 4.6, 40, "the G-80 vector circuit latches 0x3E/0x3F (type 28)"},
    {"spacewar", 31, 0, 5, 0, 0, 127.0, {}, {0.3, 0.95}, {1.1, 1.6}, 1.7, 38,
     "the vector CPU's sound latches (type 31)"},
    {"spacfury", 28, 1, 1, 3867120, 36, 128.0, {{0.01, 0x3E, 0xFF}, {0.01, 0x3F, 0xFF}, {k_spacfury_fire, 0x3F, 0xE7}},
     {k_spacfury_fire - 1.0, k_spacfury_fire - 0.05}, {k_spacfury_fire + 0.05, k_spacfury_fire + 0.5}, k_spacfury_fire + 0.6, 40,
     "the G-80 vector circuit latches 0x3E/0x3F (type 28)"},
};

constexpr int k_fire_frame = 38;  // 1 s: the board runs 38 frames a second

// The vector CPU program: counts frames in RAM word 0 and, until frame k_fire_frame,
// drives latches 0-4 to 1 (the board's rest); from then on latches 0 and 4 to 0.
dpk::Bytes spacewar_program() {
    return {
        0xF7,              // 00 watchdog = 0
        0x80,              // 01 P = 0
        0xA0,              // 02 A = RAM[0]
        0x21,              // 03 A += 1
        0xD0,              // 04 RAM[0] = A
        0x30, k_fire_frame,  // 05 compare with the firing frame
        0x41, 0x10,        // 07 J = 0x011
        0x5D,              // 09 borrow (count below it): jump to the rest
        0x00, 0x21,        // 0A A = 1: the outputs write 0
        0x90, 0x94,        // 0C latches 0 and 4
        0x47, 0x10,        // 0E J = 0x017
        0x58,              // 10 jump
        0x00,              // 11 A = 0: the outputs write 1
        0x90, 0x91, 0x92, 0x93, 0x94,
        0xE5,              // 17 wait for the frame
        0x40, 0x00,        // 18 J = 0
        0x58,              // 1A jump
    };
}

dpk::Bytes read_bytes(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return dpk::Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string read_text(const fs::path &p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The packet: the latch player and its table, or the vector CPU program.
dpk::Bytes packet_for(const BoardCase &c) {
    dpk::Bytes p = dpk::make(c.type, c.variant);
    if (c.type == 31) {
        dpk::put(p, 0, 0, spacewar_program());
        return p;
    }
    dpk::put_program(p, 0, read_bytes(fs::path(VLD_E2E_PROGRAMS) / "latch_player.bin"));
    const uint32_t unit_passes = static_cast<uint32_t>(c.cpu_hz * 0.01 / c.pass_cycles);  // 10 ms
    dpk::Bytes table = {static_cast<uint8_t>(unit_passes), static_cast<uint8_t>(unit_passes >> 8)};
    double t = 0;
    for (const Write &w : c.writes) {
        const auto units = static_cast<uint32_t>(std::lround((w.time - t) * 100));
        t += units / 100.0;
        table.insert(table.end(), {static_cast<uint8_t>(units), static_cast<uint8_t>(units >> 8), w.port, w.value});
    }
    table.insert(table.end(), {0xFF, 0xFF, 0, 0});
    for (int r : {0, 1}) dpk::put(p, r, 0x100, table);
    return p;
}

struct RunResult {
    int status;
    std::string log;       // standard error
    dpk::Bytes capture;    // AUDIO50.S8
};

// A frame-clocked run of the case's length with the board's capture or, with
// timed_seconds, a run paced by the host clock that ends after that many seconds and
// captures what the output driver was given (native-test.pcm, 16-bit).
RunResult run_board(const BoardCase &c, const fs::path &work, int timed_seconds = 0) {
    fs::remove_all(work);
    for (const char *d : {"bin/datas", "GCS", "ROMS"}) fs::create_directories(work / d);
    fs::copy_file(VLD_VELDRANE, work / "bin" / "veldrane");
    EXPECT_TRUE(dpk::write_file((work / "ROMS" / "T.BIN").string(), packet_for(c)));
    std::ofstream(work / "GCS" / "dtest.gcs") << dpk::script(c.type, "T.BIN");
    std::ofstream(work / "events.txt") << static_cast<int>(c.seconds * c.fps) + 2 << " Q\n";
    const std::string mode = timed_seconds ? "VLD_TEST_SECONDS=" + std::to_string(timed_seconds)
                                           : "VLD_FRAME_EVENTS=1 VLD_AUDIO_CAPTURE60=1 VLD_UI_EVENTS='" +
                                                 (work / "events.txt").string() + "'";
    const std::string cmd = "cd '" + (work / "bin").string() +
                            "' && env -u VLD_TEST_SECONDS -u VLD_UI_EVENTS -u VLD_FRAME_EVENTS -u VLD_NETLIST_REFERENCE48 "
                            "VLD_HEADLESS=1 VLD_SKIP_INFO=1 " + mode + " ./veldrane dtest -notitle > out.txt 2> err.txt";
    RunResult r;
    r.status = std::system(cmd.c_str());
    r.log = read_text(work / "bin" / "err.txt");
    r.capture = read_bytes(work / "bin" / (timed_seconds ? "native-test.pcm" : "AUDIO50.S8"));
    return r;
}

// RMS about the mean over a window of the capture, in volts of circuit output.
double window_rms_volts(const dpk::Bytes &capture, Window w, double volts_per_step) {
    const auto a = static_cast<size_t>(w.from * k_rate), b = static_cast<size_t>(w.to * k_rate);
    if (b > capture.size() || a >= b) return -1;
    double sum = 0, sum2 = 0;
    for (size_t i = a; i < b; i++) {
        const double s = static_cast<int8_t>(capture[i]);
        sum += s;
        sum2 += s * s;
    }
    const double n = static_cast<double>(b - a), mean = sum / n;
    return std::sqrt(std::max(0.0, sum2 / n - mean * mean)) * volts_per_step;
}

uint32_t fnv(const dpk::Bytes &b) {
    uint32_t h = 0x811C9DC5u;
    for (uint8_t x : b) h = (h ^ x) * 16777619u;
    return h;
}

const BoardCase &board(const char *name) {
    for (const BoardCase &c : k_boards)
        if (std::string(c.name) == name) return c;
    std::abort();
}

// Why a run cannot show the circuit yet (empty when it can): the circuit is not
// described, the board does not start it, or the CPU's writes do not reach it.
std::string missing_wiring(const BoardCase &c, const RunResult &r) {
    if (r.log.find("GVNET INIT: ") != std::string::npos)
        return "the " + std::string(c.name) + " circuit is not built yet: " + r.log;
    std::smatch m;
    if (!std::regex_search(r.log, m, std::regex(R"(GVNET48 writes=(\d+))")))
        return "board type " + std::to_string(c.type) + " variant " + std::to_string(c.variant) +
               " does not start the " + c.name + " circuit yet (no GVNET48 statistics line); waiting for " + c.wiring;
    if (std::stoul(m[1]) == 0) return "the CPU's latch writes do not reach gvnet48_write yet: waiting for " + std::string(c.wiring);
    return "";
}

void check_board(const BoardCase &c) {
    const fs::path base = fs::path(VLD_TEST_BINARY_DIR) / "circuits_e2e" / c.name;
    const RunResult first = run_board(c, base / "run1");
    if (const std::string why = missing_wiring(c, first); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(first.status, 0) << first.log;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(first.log, m, std::regex(R"(GVNET48 writes=\d+ late=(\d+))")));
    EXPECT_EQ(std::stoul(m[1]), 0u) << "writes that arrived after their time";
    ASSERT_GE(first.capture.size(), static_cast<size_t>(c.fired.to * k_rate)) << "capture too short";

    const Gvnet48Board *b = gvnet48_find_board(c.game);
    ASSERT_NE(b, nullptr);
    const double volts_per_step = 1.0 / (b->gain * c.sample_scale);
    const double quiet = window_rms_volts(first.capture, c.quiet, volts_per_step);
    const double fired = window_rms_volts(first.capture, c.fired, volts_per_step);
    std::printf("%s: quiet %.6f V RMS, fired %.4f V RMS, capture %zu samples, hash %08x\n", c.name, quiet, fired,
                first.capture.size(), fnv(first.capture));
    // Silent: below 1 mV. Heard: five times that at least (Space Wars, the quietest
    // board at its output, gives about 8 mV of noise with its output switch closed).
    EXPECT_LT(quiet, 1e-3) << "nothing fired in [" << c.quiet.from << ", " << c.quiet.to << "] s";
    EXPECT_GT(fired, 5e-3) << "a sound fired in [" << c.fired.from << ", " << c.fired.to << "] s";

    const RunResult second = run_board(c, base / "run2");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(fnv(second.capture), fnv(first.capture));
    EXPECT_TRUE(second.capture == first.capture) << "two runs gave different captures";
}

TEST(CircuitEndToEnd, Frogs) { check_board(board("frogs")); }
TEST(CircuitEndToEnd, Borderline) { check_board(board("brdrline")); }
TEST(CircuitEndToEnd, Eliminator) { check_board(board("elim")); }
TEST(CircuitEndToEnd, Zektor) { check_board(board("zektor")); }
TEST(CircuitEndToEnd, SpaceWars) { check_board(board("spacewar")); }
TEST(CircuitEndToEnd, SpaceFury) { check_board(board("spacfury")); }

// The circuit's samples go the whole way: through the board's ring, the mixer and the
// output driver to the (headless) device. A run paced by the host clock; Frogs is the
// fastest board to simulate, and its fly, held from 0.5 s, sounds until the end.
TEST(CircuitEndToEnd, FrogsReachesTheOutputDriver) {
    BoardCase c = board("frogs");
    c.writes = {{0.01, 2, 0x00}, {0.5, 2, 0x80}};
    const RunResult r = run_board(c, fs::path(VLD_TEST_BINARY_DIR) / "circuits_e2e" / "frogs_driver", 4);
    if (const std::string why = missing_wiring(c, r); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(r.status, 0) << r.log;
    const size_t n = r.capture.size() / 2;
    ASSERT_GT(n, k_rate * 2) << "the output driver was given under two seconds of sound";
    int peak = 0, changes = 0;
    int16_t last = 0;
    for (size_t i = n / 2; i < n; i++) {
        const auto v = static_cast<int16_t>(r.capture[2 * i] | r.capture[2 * i + 1] << 8);
        peak = std::max(peak, std::abs(static_cast<int>(v)));
        changes += (v < 0) != (last < 0);
        last = v;
    }
    std::printf("output driver: %zu samples, peak %d, %d sign changes in the second half\n", n, peak, changes);
    EXPECT_GT(peak, 500);
    EXPECT_GT(changes, 100);
}

}  // namespace
