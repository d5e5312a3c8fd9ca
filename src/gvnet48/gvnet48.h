// gvnet48.h — the analog-circuit sound wrapper. A board driver hands it sound-latch writes
// time-stamped in its CPU's cycles and asks it for output samples at the output rate (22050
// Hz); the wrapper replays every write at its exact time in the circuit simulator, advances
// the simulation to each sample time and returns the circuit's OUTPUT voltage times a
// per-game gain. For `zektor` a small sound-generator model drives three resistors.
//
// Public calls: gvnet48_init, gvnet48_write, gvnet48_sample, gvnet48_print_stats,
// gvnet48_apply_now, gvnet48_shutdown, gvnet48_generate_solvers; the per-game table
// gvnet48_boards (add a row for a new board); gvnet48_instance for tests and tools.
//
// Faults: an unknown game or a circuit whose description is not in circuits_table is
// refused with "GVNET INIT: ..." (the caller runs the game without that sound); a circuit
// that fails to converge or raises an error while running logs once and holds its last
// output, and the game goes on.
// Not done: the simulator itself (src/netlist), the circuits (src/circuits).
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>

#include "gvnet48/gvnet48_psg.h"
#include "netlist/nl_base.h"

// How the parameter names of the input bits are built.
enum class Gvnet48Names {
    bit,    // format with the bit number 0..15 ("I_SOUND_%d.IN")
    lo_hi,  // format with "LO" (port 0) or "HI" (port 1) and the bit 0..7 ("I_%s_D%d.IN")
};

// One board: which circuit, the clock of its time stamps, its gain and its input bindings.
struct Gvnet48Board {
    int32_t game;
    const char *circuit;      // source name in circuits_table
    double write_clock;       // Hz of the cycle counter the writes are stamped with
    double gain;              // output volts to sample scale
    uint8_t port_mask[2];     // bits bound on ports 0 and 1
    const char *input_format;
    Gvnet48Names names;
    bool psg;                 // sound-generator model on ports 2 and 3, R_PSG_1..3.R
};
extern const Gvnet48Board gvnet48_boards[];
extern const int gvnet48_board_count;
const Gvnet48Board *gvnet48_find_board(int32_t game);

// What the wrapper needs of a running circuit. The netlist implementation lives in
// gvnet48.cpp; tests put a recording fake in its place to check the timing.
class gvnet48_circuit {
 public:
    virtual ~gvnet48_circuit() = default;
    virtual netlist::netlist_time time() const = 0;
    virtual void run_to(netlist::netlist_time t) = 0;
    virtual bool input_bound(int slot) const = 0;            // slot 8 * port + bit
    virtual void set_input(int slot, bool value) = 0;        // no-op when equal
    virtual bool psg_bound(int ch) const = 0;
    virtual double psg_resistance(int ch) const = 0;
    virtual void set_psg_resistance(int ch, double ohms) = 0;
    virtual uint64_t nonconverged() const = 0;               // solves that gave up so far
    virtual bool reference() const = 0;                      // generic solvers in use
};

struct Gvnet48Write {
    double time;  // seconds
    int32_t port;
    int32_t value;
};

class gvnet48 {
 public:
    gvnet48(const Gvnet48Board &board, int32_t rate);
    void attach(std::unique_ptr<gvnet48_circuit> c) { circuit = std::move(c); }

    void write(uint32_t cycles, int32_t port, int32_t value);  // queue at its time
    float sample();                                            // next output sample
    void apply(int32_t port, int32_t value);                   // at once, no queue
    void print_stats(std::FILE *f) const;
    void on_output(double volts);                              // the output device's callback

    const Gvnet48Board &board;
    std::unique_ptr<gvnet48_circuit> circuit;
    std::deque<Gvnet48Write> queue;
    Gvnet48Psg psg;
    double psg_table[16];
    uint64_t cycle_base = 0;
    uint32_t last_cycles = 0;
    uint32_t late = 0;
    uint32_t writes = 0;
    bool psg_mode = false;
    double write_clock;
    double output = 0;
    double gain;
    uint64_t samples = 0;
    int32_t rate;
    bool failed = false;       // the circuit raised an error: held at its last output
    bool warned = false;       // the one convergence or error message was printed

 private:
    void advance_to(double t);
    void run_until(netlist::netlist_time t);
    void fail(const char *what);
};

// 1 on success, 0 when refused or when the circuit could not be built (message printed).
int gvnet48_init(int32_t game, int32_t rate);
void gvnet48_write(uint32_t cycles, int32_t port, int32_t value);
float gvnet48_sample();
void gvnet48_print_stats();
void gvnet48_apply_now(int32_t port, int32_t value);
void gvnet48_shutdown();
int gvnet48_generate_solvers(const char *path);

// The live instance (null when none).
gvnet48 *gvnet48_instance();
// Puts a wrapper with a caller-made circuit in place of the live one (tests).
void gvnet48_install(std::unique_ptr<gvnet48> g);
