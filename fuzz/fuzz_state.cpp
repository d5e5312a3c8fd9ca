// Fuzz target: loading a save state. Random bytes never have a state's exact length,
// so the input edits a valid state of a small machine (fuzz_apply_edits after the
// first byte, which picks the board: a plain one-CPU System 16 board with extra save
// ranges, a bank-mapper board whose state carries the B16S and B12S parts with their
// checks, or a two-CPU board with the multi-CPU layout). Whatever the file, the load
// either refuses it and leaves the machine as it was, or applies it, without reading
// or writing outside any buffer.
#include "fuzz_machine.h"

#include "core/rom/rom_memory.h"
#include "core/state/state_save.h"

namespace {

FuzzMachine& machine() {
    static FuzzMachine m;
    return m;
}

// The board of variant v, as the script would have set it up.
void set_up_board(int v) {
    FuzzMachine& m = machine();
    m.reset();
    if (v == 0) {
        m.use_cpus(1);
        emu_save_extra[0] = {0xFF8000, 16};
        emu_save_extra[1] = {0x41FFF8, 16};  // crosses into the next bank
        emu_save_extra_count = 2;
    } else if (v == 1) {
        m.use_cpus(1);
        board16_snapshot_fixed_banks();
        board16_variant = 4;
        board16_b12_profile = 2;
    } else {
        m.use_cpus(2);
    }
    for (int i = 0; i < 16; i++) m68k_ctx.r[i] = 0x1000u * static_cast<uint32_t>(i) + static_cast<uint32_t>(v);
    m68k_ctx.pc = 0x1234;
}

const std::vector<uint8_t>& valid_state(int v) {
    static std::vector<uint8_t> states[3];
    if (states[v].empty()) {
        set_up_board(v);
        if (state_save("base.saq", "Fuzz") != 0) std::abort();
        states[v] = machine().read("base.saq");
    }
    return states[v];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    int v = data[0] % 3;
    std::vector<uint8_t> file = fuzz_apply_edits(valid_state(v), data + 1, size - 1);
    set_up_board(v);
    machine().write("fz.saq", file);
    try {
        state_load("fz.saq");
    } catch (const FuzzExit&) {
        std::abort();  // a state never ends the program
    }
    return 0;
}
