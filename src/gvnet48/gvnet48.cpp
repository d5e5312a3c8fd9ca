/*
 * Turns time-stamped sound writes into audio samples by running an analog circuit in the netlist
 * simulator. Writes are queued in seconds; each sample call replays those that are due, moving the
 * circuit to the time of each one before changing its inputs, then runs on to the sample's own
 * time. The circuit reports its voltage through a callback that stores it in the wrapper, where
 * the gain is applied. One global owner holds the live wrapper, and the free functions act on it,
 * so init or install must come before the others have an effect.
 */
#include "gvnet48/gvnet48.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>

#include "circuits/circuits.h"
#include "netlist/runtime/machine.h"

#include "netlist/plib/pdynlib.h"

// The static-solver table (gvnet48_solvers.cpp).
const plib::static_library::symbol *gvnet48_solver_table();

namespace {

// The wrapper in turn owns its circuit, so resetting this pointer releases both.
std::unique_ptr<gvnet48> owner;

netlist::netlist_time to_ticks(double seconds) {
    return static_cast<netlist::netlist_time>(std::floor(seconds * 1e10 + 0.5));
}

// Simulator errors and fatal errors reach the error output; the rest is dropped.
void log_cb(void *, netlist::log_level l, std::string_view text) {
    if (l == netlist::log_level::error || l == netlist::log_level::fatal)
        std::fprintf(stderr, "GVNET: %.*s\n", static_cast<int>(text.size()), text.data());
}

// The context is the wrapper handed over at registration, so it must stay at the same address
// while the circuit lives.
void store_output(void *ctx, double volts, netlist::netlist_time) { static_cast<gvnet48 *>(ctx)->on_output(volts); }

// Slots are 8 * port + bit. Slot 10 gives "I_HI_D2.IN" in the lo_hi style, and slot 3 gives
// "I_SOUND_3.IN" in the bit style.
std::string input_name(const Gvnet48Board &b, int slot) {
    char name[64];
    if (b.names == Gvnet48Names::lo_hi)
        std::snprintf(name, sizeof name, b.input_format, slot < 8 ? "LO" : "HI", slot % 8);
    else
        std::snprintf(name, sizeof name, b.input_format, slot);
    return name;
}

// The circuit in the simulator: the machine "gv" with the board included, its output device
// GVOUT on OUTPUT and the parameters the writes and the sound generator drive.
class netlist_circuit final : public gvnet48_circuit {
 public:
    netlist_circuit(gvnet48 &owner, bool reference) : m("gv", &log_cb, nullptr) {
        // A table holding just its terminator offers no precompiled solver, which leaves the
        // machine on its generic ones.
        static const plib::static_library::symbol none[] = {{"", nullptr}};
        m.set_static_solver_library(std::make_unique<plib::static_library>(reference ? none : gvnet48_solver_table()));
        netlist::builder &b = m.setup();
        // Each known circuit is registered as a source, so that the include below can find the
        // board's one by name.
        for (const CircuitEntry *e = circuits_table; e->name; ++e) b.local_source(e->name, e->proc);
        m.register_analog_callback_type("GVOUT", 1e-9, &store_output, &owner);
        b.include(owner.board.circuit);
        // The device type has to be registered before it is instantiated, and the circuit included
        // before its OUTPUT can be linked.
        b.register_dev("GVOUT", "GVOUT");
        b.link("GVOUT.IN", "OUTPUT");
        m.prepare();
        m.reset();
        for (int i = 0; i < 16; i++) {
            // Bits outside the mask keep a null pointer and are skipped later: 0xFE on port 0
            // leaves slot 0 unbound.
            if (!((owner.board.port_mask[i / 8] >> (i % 8)) & 1)) continue;
            inputs[i] = netlist::param_cast<bool>(m.find_param(input_name(owner.board, i)));
        }
        if (owner.board.psg)
            for (int ch = 0; ch < 3; ch++)
                psg[ch] = netlist::param_cast<double>(m.find_param("R_PSG_" + std::to_string(ch + 1) + ".R"));
    }

    netlist::netlist_time time() const override { return m.time(); }
    void run_to(netlist::netlist_time t) override { m.run_to(t); }
    bool input_bound(int slot) const override { return inputs[slot] != nullptr; }
    // Dereferences without a test, so callers ask input_bound first; the psg accessors follow the
    // same rule with psg_bound.
    void set_input(int slot, bool v) override { inputs[slot]->set(v); }
    bool psg_bound(int ch) const override { return psg[ch] != nullptr; }
    double psg_resistance(int ch) const override { return (*psg[ch])(); }
    void set_psg_resistance(int ch, double ohms) override { psg[ch]->set(ohms); }
    uint64_t nonconverged() const override { return m.statistics().nonconverged; }
    bool reference() const override { return m.reference_path(); }

    // Public because gvnet48_generate_solvers reads the solver sources from the machine directly.
    netlist::machine m;

 private:
    netlist::param_num_t<bool> *inputs[16] = {};
    netlist::param_num_t<double> *psg[3] = {};
};

}  // namespace

// Per game: circuit, write clock, gain, bound bits of ports 0 and 1, input names.
const Gvnet48Board gvnet48_boards[] = {
    {0, "elim", 3867120, 0.15, {0xFE, 0xFF}, "I_%s_D%d.IN", Gvnet48Names::lo_hi, false},
    {1, "spacfury", 3867120, 2.0, {0xC7, 0x3F}, "I_%s_D%d.IN", Gvnet48Names::lo_hi, false},
    {2, "zektor", 3867120, 0.15, {0xFE, 0xFF}, "I_%s_D%d.IN", Gvnet48Names::lo_hi, true},
    {3, "frogs", 1933560, 1.0, {0xFF, 0x00}, "I_SOUND_%d.IN", Gvnet48Names::bit, false},
    {4, "brdrline", 1933560, 1.0, {0xFF, 0x00}, "I_SOUND_%d.IN", Gvnet48Names::bit, false},
    {5, "spacewar", 4980750, 4.5, {0x1F, 0x00}, "I_OUT_%d.IN", Gvnet48Names::bit, false},
};
const int gvnet48_board_count = sizeof gvnet48_boards / sizeof gvnet48_boards[0];

const Gvnet48Board *gvnet48_find_board(int32_t game) {
    for (const Gvnet48Board &b : gvnet48_boards)
        if (b.game == game) return &b;
    return nullptr;
}

// Keeps a reference to the board, which must outlive the wrapper. A rate of 0 or less falls back
// to 22050, which also keeps the division in sample defined.
gvnet48::gvnet48(const Gvnet48Board &b, int32_t r)
    : board(b), psg_mode(b.psg), write_clock(b.write_clock), gain(b.gain), rate(r > 0 ? r : 22050) {
    gvnet48_psg_reset(psg);
    for (int k = 0; k < 16; k++) psg_table[k] = gvnet48_psg_resistance(k);
}

void gvnet48::on_output(double volts) {
    // A NaN or infinite voltage is dropped, leaving the last finite one in place.
    if (std::isfinite(volts)) output = volts;
}

// Extends the 32-bit counter to 64 bits: going from 0xFFFFFFF0 to 0x10 drops by 0xFFFFFFE0, so
// 2^32 is added to the base. A smaller step back counts as an earlier time and leaves the base
// alone.
void gvnet48::write(uint32_t cycles, int32_t port, int32_t value) {
    // A counter that went back by more than half its range has wrapped.
    if (last_cycles > cycles && last_cycles - cycles >= 0x80000001u) cycle_base += 0x100000000ull;
    last_cycles = cycles;
    queue.push_back({static_cast<double>(cycle_base + cycles) / write_clock, port, value});
}

// The failed state lasts for the life of the wrapper. The warned flag is shared with the
// convergence message, so just one of the two is printed.
void gvnet48::fail(const char *what) {
    failed = true;
    if (warned) return;
    warned = true;
    std::fprintf(stderr, "GVNET: %s; the circuit holds its last output\n", what);
}

void gvnet48::run_until(netlist::netlist_time t) {
    // The circuit cannot go back, so a time already passed leaves it where it is.
    if (circuit->time() < t) circuit->run_to(t);
}

void gvnet48::advance_to(double t) {
    if (psg_mode) {
        // The small addend keeps a product that rounding left just below a whole number from
        // losing a tick.
        const uint64_t target = static_cast<uint64_t>(std::floor(GVNET48_PSG_RATE * t + 1e-9));
        while (psg.ticks < target) {
            psg.ticks++;
            if (!gvnet48_psg_tick(psg)) continue;
            // The circuit is brought to the tick's time before the resistors change, so the old
            // values hold exactly up to that moment.
            run_until(to_ticks(static_cast<double>(psg.ticks) / GVNET48_PSG_RATE));
            for (int ch = 0; ch < 3; ch++) {
                const int32_t level = gvnet48_psg_level(psg, ch);
                if (level == psg.prev_level[ch]) continue;
                psg.prev_level[ch] = level;
                // Setting an unchanged resistance is avoided, so the circuit is not disturbed for
                // nothing.
                if (circuit->psg_bound(ch) && circuit->psg_resistance(ch) != psg_table[level])
                    circuit->set_psg_resistance(ch, psg_table[level]);
            }
        }
    }
    run_until(to_ticks(t));
}

// Acts at the circuit's current time. On port 1 the value 0x05 sets slots 8 and 10 and clears the
// other bound ones. With the generator model, even ports from 2 up select and odd ones write data.
// The write is counted even if it is then ignored.
void gvnet48::apply(int32_t port, int32_t value) {
    writes++;
    if (!circuit || failed) return;
    if (port == 0 || port == 1) {
        for (int b = 0; b < 8; b++) {
            const int slot = 8 * port + b;
            if (circuit->input_bound(slot)) circuit->set_input(slot, (value >> b) & 1);
        }
    } else if (port >= 2 && psg_mode) {
        if (port % 2 == 0)
            gvnet48_psg_write_select(psg, value);
        else
            gvnet48_psg_write_data(psg, value);
    }
}

float gvnet48::sample() {
    const double now = static_cast<double>(samples) / rate;
    // Remembered because the callback may overwrite output during a run that later turns out to be
    // unusable.
    const double held = output;
    if (circuit && !failed) {
        const uint64_t gave_up = circuit->nonconverged();
        try {
            while (!queue.empty() && queue.front().time <= now) {
                const Gvnet48Write w = queue.front();
                queue.pop_front();
                // A late write is still applied, at the circuit's present time, since advance_to
                // will not move backwards.
                if (to_ticks(w.time) < circuit->time()) late++;
                advance_to(w.time);
                apply(w.port, w.value);
            }
            advance_to(now);
        } catch (const std::exception &e) {
            fail(e.what());
        }
        if (failed) {
            output = held;
        } else if (circuit->nonconverged() != gave_up) {
            // Unlike a raised error, this discards just the current sample's voltage; the next
            // call runs the circuit again.
            output = held;
            if (!warned) {
                warned = true;
                std::fprintf(stderr, "GVNET: circuit %s did not converge at %.6f s; holding its last output\n",
                             board.circuit, now);
            }
        }
    } else {
        // Nothing will replay these writes, so they are dropped to keep the queue from growing.
        queue.clear();
    }
    samples++;
    return static_cast<float>(output * gain);
}

void gvnet48::print_stats(std::FILE *f) const {
    std::fprintf(f, "GVNET48 writes=%u late=%u pending=%u samples=%llu reference=%d\n", writes, late,
                 static_cast<unsigned>(queue.size()), static_cast<unsigned long long>(samples),
                 std::getenv("VLD_NETLIST_REFERENCE48") ? 1 : 0);
}

namespace {

// Builds the wrapper of a game with its circuit; throws what the simulator raises.
std::unique_ptr<gvnet48> build(int32_t game, int32_t rate, netlist_circuit **machine_out = nullptr) {
    const Gvnet48Board *b = gvnet48_find_board(game);
    if (!b) throw std::runtime_error("no analog sound circuit for game " + std::to_string(game));
    auto g = std::make_unique<gvnet48>(*b, rate);
    // The circuit receives the wrapper's address as callback context, so the wrapper is created
    // first, on the heap; moving the unique_ptr does not change that address.
    auto c = std::make_unique<netlist_circuit>(*g, std::getenv("VLD_NETLIST_REFERENCE48") != nullptr);
    // This raw pointer stays valid only as long as the returned wrapper keeps the circuit.
    if (machine_out) *machine_out = c.get();
    g->attach(std::move(c));
    return g;
}

}  // namespace

int gvnet48_init(int32_t game, int32_t rate) {
    // The old instance goes first, so after a failed init there is none: writes are ignored and
    // samples are 0.
    owner.reset();
    try {
        owner = build(game, rate);
    } catch (const std::exception &e) {
        owner.reset();
        std::fprintf(stderr, "GVNET INIT: %s\n", e.what());
        return 0;
    }
    return 1;
}

void gvnet48_write(uint32_t cycles, int32_t port, int32_t value) {
    if (owner) owner->write(cycles, port, value);
}

float gvnet48_sample() { return owner ? owner->sample() : 0.0f; }

void gvnet48_print_stats() {
    if (owner) owner->print_stats(stderr);
}

// Bypasses the queue. An error is printed here but does not put the wrapper in its failed state.
void gvnet48_apply_now(int32_t port, int32_t value) {
    if (!owner) return;
    try {
        owner->apply(port, value);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "GVNET: %s\n", e.what());
    }
}

void gvnet48_shutdown() { owner.reset(); }

gvnet48 *gvnet48_instance() { return owner.get(); }

void gvnet48_install(std::unique_ptr<gvnet48> g) { owner = std::move(g); }

int gvnet48_generate_solvers(const char *path) {
    std::FILE *f = std::fopen(path, "w");
    if (!f) return 0;
    // Keyed by solver name, so a solver shared by several boards is written once and the output
    // order is stable.
    std::map<std::string, std::string> code;
    try {
        for (const Gvnet48Board &b : gvnet48_boards) {
            if (!circuits_find(b.circuit)) continue;  // described later; nothing to collect yet
            netlist_circuit *c = nullptr;
            auto g = build(b.game, 48000, &c);
            // The wrapper g must stay in scope here, as c points into it.
            for (const plib::source_code &s : c->m.static_solver_sources()) code.emplace(s.name, s.code);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "GVNET GENERATE: %s\n", e.what());
        // Nothing has been written yet, but opening the file already emptied it, so a failure
        // leaves an empty file.
        std::fclose(f);
        return 0;
    }
    std::fprintf(f, "// Static solvers of the analog sound boards described in src/circuits.\n");
    std::fprintf(f, "#include \"plib/pdynlib.h\"\n");
    std::fprintf(f, "#ifndef VLD_SOLVER\n#define VLD_SOLVER extern \"C\"\n#endif\n");
    for (const auto &[name, text] : code) std::fprintf(f, "%s\n", text.c_str());
    std::fprintf(f, "static const plib::static_library::symbol gvnet48_symbols[]={\n");
    for (const auto &[name, text] : code)
        std::fprintf(f, "{\"%s\",reinterpret_cast<void*>(&%s)},\n", name.c_str(), name.c_str());
    // The empty name closes the table, as in the one used for reference mode.
    std::fprintf(f, "{\"\",nullptr}};\n");
    // Buffered data may reach the disk only at the close, so its result decides success.
    return std::fclose(f) == 0 ? 1 : 0;
}
