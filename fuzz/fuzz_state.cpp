// Fuzz target: loading a save state. Random bytes never have a state's exact length,
// so the input edits a valid state of a small machine (fuzz_apply_edits after the
// first byte). The first byte's low seven bits pick the board (kBoards below: a plain
// one-CPU System 16 board with extra save ranges, a bank-mapper board with the B12S
// and B16S parts, a two-CPU board, a mapper board with an 8751 (B16S and M51S), and
// pre-System 16 boards: with the microcontroller (an M51S part inside the block), with
// the FD1094 and the dial bytes of kind 10, and kind 11 whose dial check depends on a
// byte of the block). Its top bit reseals the edited parts: every part ends in an
// FNV-1a of its other bytes, which an edit would break, so without the reseal only the
// checks' hashes are met; with it the bounds checks decide, and what they let through
// is applied. After a load the microcontroller boards run one slice, so the restored
// 8751 context and lines drive the processor. Whatever the file, the load either
// refuses it and leaves the machine as it was, or applies it, without reading or
// writing outside any buffer.
// Seeds: fuzz/corpus/state/, written by fuzz/make_corpus.py.
#include "fuzz_machine.h"

#include "boards68k/fd1094.h"
#include "boards68k/mcu.h"
#include "core/hash.h"
#include "core/rom/rom_memory.h"
#include "core/state/state_save.h"

namespace {

FuzzMachine& machine() {
    static FuzzMachine m;
    return m;
}

// A part that ends in the FNV-1a of its other bytes: its start counted back from the
// end of the file, and its length.
struct Part {
    size_t from_end, length;
};

struct Board {
    void (*set_up)();
    int32_t cpus;
    bool mcu;          // runs microcontroller slices
    Part parts[2];     // inner part first (an M51S inside the pre-System 16 block)
};

void fill_mcu() {
    for (size_t i = 0; i < sizeof i8751_rom; i++) i8751_rom[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
}

void mapper_board() {
    board16_snapshot_fixed_banks();
    board16_variant = 4;
}

void pre16_board(int32_t kind) {
    board16_select_pre16_kind(kind);
    board16_ppi_control = 0x92;
    board16_ppi_port_c = 0x0F;
    board16_pre16_control = 0x21;
    for (int i = 0; i < 8; i++) board16_pre16_latches[i] = static_cast<uint8_t>(0x10 + i);
    for (int i = 0; i < 64; i++) board16_pre16_regs[i] = static_cast<uint8_t>(i % 10);
}

const Board kBoards[] = {
    {[] {
         emu_save_extra[0] = {0xFF8000, 16};
         emu_save_extra[1] = {0x41FFF8, 16};  // crosses into the next bank
         emu_save_extra_count = 2;
     },
     1, false, {}},
    {[] {
         mapper_board();
         board16_b12_profile = 2;
     },
     1, false, {{40 + 128 + 64, 64}, {40 + 128, 128}}},
    {[] {}, 2, false, {}},
    {[] {
         mapper_board();
         i8751_present = 1;
         fill_mcu();
     },
     1, true, {{40 + 336 + 128, 128}, {40 + 336, 336}}},
    {[] {
         pre16_board(1);
         fill_mcu();
     },
     1, true, {{512 - 16, 336}, {512, 512}}},
    {[] {
         pre16_board(10);
         fd1094_enabled = 1;
         fd1094_state = 0x21;
         fd1094_irq_mode = 1;
     },
     1, false, {{512, 512}}},
    {[] {
         pre16_board(11);
         board16_pre16_regs[410 - 368] = 6;  // the dial bytes are checked
     },
     1, false, {{512, 512}}},
};
constexpr int kBoardCount = static_cast<int>(sizeof kBoards / sizeof kBoards[0]);

void run_slice() {
    if (board16_pre16_kind) board16_pre16_run_slice(0);
    else i8751_run_slice(0);
}

// The board of entry v, as the script would have set it up, and running: a
// microcontroller board has run a slice (the first one starts its processor).
void set_up_board(int v) {
    FuzzMachine& m = machine();
    m.reset();
    m.use_cpus(kBoards[v].cpus);
    kBoards[v].set_up();
    for (int i = 0; i < 16; i++) m68k_ctx.r[i] = 0x1000u * static_cast<uint32_t>(i) + static_cast<uint32_t>(v);
    m68k_ctx.pc = 0x1234;
    if (kBoards[v].mcu) run_slice();
}

const std::vector<uint8_t>& valid_state(int v) {
    static std::vector<uint8_t> states[kBoardCount];
    if (states[v].empty()) {
        set_up_board(v);
        if (state_save("base.saq", "Fuzz") != 0) std::abort();
        states[v] = machine().read("base.saq");
    }
    return states[v];
}

void reseal(std::vector<uint8_t>& file, const Board& b) {
    for (const Part& p : b.parts) {
        if (p.length == 0 || p.from_end > file.size()) continue;
        uint8_t* at = file.data() + file.size() - p.from_end;
        const uint32_t h = fnv1a(FNV1A_BASIS, at, p.length - 4);
        for (int i = 0; i < 4; i++) at[p.length - 4 + i] = static_cast<uint8_t>(h >> (8 * i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const int v = (data[0] & 0x7F) % kBoardCount;
    std::vector<uint8_t> file = fuzz_apply_edits(valid_state(v), data + 1, size - 1);
    if (data[0] & 0x80) reseal(file, kBoards[v]);
    set_up_board(v);
    machine().write("fz.saq", file);
    try {
        if (state_load("fz.saq") == 0 && kBoards[v].mcu) run_slice();
    } catch (const FuzzExit&) {
        std::abort();  // a state never ends the program
    }
    return 0;
}
