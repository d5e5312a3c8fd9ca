// 68000 interpreter throughput, in emulated instructions per host second, on five
// small loops: a register ALU mix, memory through the plain bank handlers, a
// branch-heavy loop, MOVEM blocks, and I/O through the board bus bridges.
// Every instruction costs one unit of the budget, so instructions = budget run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "boards68k/board16.h"
#include "cpu68k/m68k.h"

namespace {

std::vector<uint8_t> image(0x10000 + M68K_BANK_PADDING, 0xFF);  // code, host-order words
std::vector<uint8_t> ram(0x10000 + M68K_BANK_PADDING, 0);       // bank 1, 68000 order

void setup(std::initializer_list<uint16_t> words) {
    board16_init();
    m68k_memory_init();
    m68k_init();
    std::fill(image.begin(), image.end(), 0xFF);
    uint32_t at = 0x1000;
    for (uint16_t w : words) {
        std::memcpy(image.data() + at, &w, 2);
        at += 2;
    }
    m68k_code_base = image.data();
    m68k_fetch_base[0] = image.data();
    m68k_read_byte_table[0] = m68k_image_read_byte;
    m68k_read_word_table[0] = m68k_image_read_word;
    m68k_read_long_table[0] = m68k_image_read_long;
    m68k_bank_ptr[1] = ram.data();
    m68k_read_byte_table[1] = m68k_bank_read_byte;
    m68k_read_word_table[1] = m68k_bank_read_word;
    m68k_read_long_table[1] = m68k_bank_read_long;
    m68k_write_byte_table[1] = m68k_bank_write_byte;
    m68k_write_word_table[1] = m68k_bank_write_word;
    m68k_write_long_table[1] = m68k_bank_write_long;
    m68k_read_byte_table[0xC4] = m68k_slow_read_byte;
    m68k_read_word_table[0xC4] = m68k_slow_read_word;
    m68k_read_long_table[0xC4] = m68k_slow_read_long;
    m68k_write_byte_table[0xC4] = m68k_slow_write_byte;
    m68k_write_word_table[0xC4] = m68k_slow_write_word;
    m68k_write_long_table[0xC4] = m68k_slow_write_long;
    std::memset(&m68k_ctx, 0, sizeof m68k_ctx);
    m68k_ctx.status = M68K_STATUS_S;
    m68k_ctx.a[7] = 0x10800;
    m68k_ctx.d[3] = 1000;
    m68k_ctx.pc = 0x1000;
}

void run(benchmark::State& state) {
    const int32_t slice = 100000;
    for (auto _ : state) {
        m68k_execute(slice);
        benchmark::DoNotOptimize(m68k_ctx.d[0]);
    }
    state.SetItemsProcessed(state.iterations() * slice);
    state.counters["Minstr"] =
        benchmark::Counter((double)state.iterations() * slice / 1e6, benchmark::Counter::kIsRate);
}

void BM_AluMix(benchmark::State& state) {
    setup({0xD081, 0x9642, 0xCA84, 0x8C40, 0xB387, 0xE78A, 0xE243, 0x7805, 0x5281, 0xB280,
           0x4645, 0x4846, 0x2400, 0xE59F, 0x60E2});
    run(state);
}

void BM_MemoryBankHandlers(benchmark::State& state) {
    setup({0x41F9, 0x0001, 0x0000,  // LEA $10000,A0
           0x2018,                  // MOVE.L (A0)+,D0
           0xD190,                  // ADD.L D0,(A0)
           0x3210,                  // MOVE.W (A0),D1
           0x3141, 0x0004,          // MOVE.W D1,4(A0)
           0x1428, 0x0001,          // MOVE.B 1(A0),D2
           0x2100,                  // MOVE.L D0,-(A0)
           0xD658,                  // ADD.W (A0)+,D3
           0x2168, 0x0008, 0x000C,  // MOVE.L 8(A0),12(A0)
           0x60E0});                // BRA.S loop
    run(state);
}

void BM_BranchLoop(benchmark::State& state) {
    setup({0x5340,          // SUBQ.W #1,D0
           0x6702,          // BEQ.S +2
           0x5241,          // ADDQ.W #1,D1
           0x0800, 0x0000,  // BTST #0,D0
           0x6602,          // BNE.S +2
           0x5442,          // ADDQ.W #2,D2
           0x51CB, 0xFFF0,  // DBF D3,loop
           0x60EC});        // BRA.S loop
    run(state);
}

void BM_Movem(benchmark::State& state) {
    setup({0x41F9, 0x0001, 0x0100,  // LEA $10100,A0
           0x48E0, 0xFF7E,          // MOVEM.L D0-D7/A1-A6,-(A0)
           0x4CD8, 0x7EFF,          // MOVEM.L (A0)+,D0-D7/A1-A6
           0x60F0});                // BRA.S loop
    run(state);
}

void BM_IoBridgeMix(benchmark::State& state) {
    setup({0x1039, 0x00C4, 0x0001,  // MOVE.B $C40001,D0
           0x33C0, 0x00C4, 0x0002,  // MOVE.W D0,$C40002
           0xD240,                  // ADD.W D0,D1
           0x2439, 0x00C4, 0x0004,  // MOVE.L $C40004,D2
           0x13C1, 0x00C4, 0x0003,  // MOVE.B D1,$C40003
           0x60E4});                // BRA.S loop
    run(state);
}

}  // namespace

BENCHMARK(BM_AluMix);
BENCHMARK(BM_MemoryBankHandlers);
BENCHMARK(BM_BranchLoop);
BENCHMARK(BM_Movem);
BENCHMARK(BM_IoBridgeMix);
