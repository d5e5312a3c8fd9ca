// Fuzz target that runs the dedicated boards: a packet that passes the packet check is
// set up as the runner's first frame sets it up and run for a frame or two, so the
// buses, interrupts, video and sound of every board type meet arbitrary programs.
// Input: byte 0 picks the board type (1 + byte % 32), byte 1 the variant, byte 2 the
// frames (1 + bit 0) and, with bit 2 set, the second CPU's program too; the rest is
// the main CPU's program (its data and opcode regions), the bytes of a valid packet
// of that type (tests/tools/dpacket_kit.h) otherwise zeros. A run that stops the
// program (emu_exit) ends the input; every board state is reset before the next. The
// 68000's dispatch table (type 32) is built once, as at the program's start.
// The boards with an analog sound circuit (types 14, 28 and 31) get their circuit
// wrapper with a stand-in circuit (HeldCircuit): the latch writes are stamped, queued
// and replayed at their times, the sound-generator model runs, and the output follows
// how many bound inputs are high, but nothing is solved. Simulating the circuits takes
// one to three seconds a frame in the sanitizer build, so one such input would cost as
// much as a hundred others; the circuits' own tests run them.
// Seeds: fuzz/corpus/dpacket_run/, written by fuzz/make_corpus.py.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/soundgen.h"
#include "core/exit.h"
#include "cpu68k/m68k.h"
#include "gvnet48/gvnet48.h"
#include "tools/dpacket_kit.h"

namespace {

struct Stopped {
    int code;
};

[[noreturn]] void stop(int code) { throw Stopped{code}; }

// A circuit that solves nothing: its time is where the wrapper runs it to, its inputs
// and resistances are what the wrapper set, its output (volts) moves with the inputs.
struct HeldCircuit final : gvnet48_circuit {
    gvnet48& wrapper;
    netlist::netlist_time now = 0;
    bool inputs[16] = {};
    double resistance[3] = {};

    explicit HeldCircuit(gvnet48& w) : wrapper(w) {}
    netlist::netlist_time time() const override { return now; }
    void run_to(netlist::netlist_time t) override { now = t; }
    bool input_bound(int slot) const override { return (wrapper.board.port_mask[slot / 8] >> (slot % 8)) & 1; }
    void set_input(int slot, bool value) override {
        inputs[slot] = value;
        int high = 0;
        for (bool b : inputs) high += b;
        wrapper.on_output(0.5 * high - 2.0);
    }
    bool psg_bound(int) const override { return wrapper.board.psg; }
    double psg_resistance(int ch) const override { return resistance[ch]; }
    void set_psg_resistance(int ch, double ohms) override { resistance[ch] = ohms; }
    uint64_t nonconverged() const override { return 0; }
    bool reference() const override { return false; }
};

// What the boards call to start their circuit: the wrapper of board `game` with the
// stand-in circuit.
int start_held_circuit(int32_t game, int32_t rate) {
    const Gvnet48Board* board = gvnet48_find_board(game);
    if (!board) return 0;
    auto w = std::make_unique<gvnet48>(*board, rate);
    w->attach(std::make_unique<HeldCircuit>(*w));
    gvnet48_install(std::move(w));
    return 1;
}

void reset_board() {
    static bool once = false;
    if (!once) {
        once = true;
        m68k_init();  // the 68000's dispatch table, built once at the program's start (type 32)
    }
    gvnet48_shutdown();
    boards8_seam_init();
    boardd_init();
    boardd_circuit_start = start_held_circuit;
    emu_exit_init();
    emu_exit_hook = stop;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 8192) return 0;
    const int type = 1 + data[0] % 32;
    const int variant = data[1] % dpk::variant_count(type);
    const int frames = 1 + (data[2] & 1);
    static std::map<int, dpk::Bytes> valid;
    dpk::Bytes& base = valid[type * 32 + variant];
    if (base.empty()) base = dpk::make(type, variant);
    dpk::Bytes packet = base;
    const dpk::Bytes program(data + 3, data + size);
    dpk::put_program(packet, 0, program);
    if (data[2] & 4) dpk::put_program(packet, 1, program);
    if (!boardd_check_packet(packet.data(), static_cast<uint32_t>(packet.size()), type)) return 0;

    reset_board();
    boardd_board_type = type;
    boardd_packet = packet.data();
    boardd_packet_size = static_cast<uint32_t>(packet.size());
    try {
        boardd_setup();
        for (int f = 0; f < frames; f++) boardd_run_frame(0);
    } catch (const Stopped&) {
    }
    reset_board();
    boardd_packet = nullptr;
    boardd_packet_size = 0;
    return 0;
}
