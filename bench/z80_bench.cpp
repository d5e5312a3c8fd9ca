// Z80 engine benchmarks, per build: emulated T-states per host second on
//  - an ALU/load/branch mix with empty range lists (the plain path),
//  - the same mix with one full-range memory-read and memory-write handler,
//  - a CALL/RET loop (through the board word handlers on builds 4-6),
//  - 41-cycle slices, each with a context swap in and out (the G-80 raster pattern).
// "Tstates/s" is the emulated rate; "x4MHz" the real-time factor against a 4 MHz Z80.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpuz80/z80.h"

namespace {

uint8_t bench_mem[0x20000];

// LD HL,8000h; LD B,0; loop: LD A,C; ADD A,B; XOR C; INC E; LD D,A; SUB E; AND 7Fh;
// LD (HL),A; LD A,(HL); INC L; OR D; CP 3; INC C; DJNZ loop; JP loop
const uint8_t kMix[] = {0x21, 0x00, 0x80, 0x06, 0x00, 0x79, 0x80, 0xA9, 0x1C, 0x57, 0x93,
                        0xE6, 0x7F, 0x77, 0x7E, 0x2C, 0xB2, 0xFE, 0x03, 0x0C, 0x10, 0xEF,
                        0xC3, 0x05, 0x01};
// LD SP,F000h; loop: CALL sub; INC A; JP loop; sub: RET
const uint8_t kCall[] = {0x31, 0x00, 0xF0, 0xCD, 0x10, 0x01, 0x3C, 0xC3, 0x03, 0x01,
                         0, 0, 0, 0, 0, 0, 0xC9};

uint32_t full_read(uint32_t a, Z80MemRange*) { return bench_mem[a]; }
void full_write(uint32_t a, uint32_t v, Z80MemRange*) { bench_mem[a] = uint8_t(v); }
uint32_t word_read(uint32_t a) { return bench_mem[a] | (bench_mem[(a + 1) & 0xFFFF] << 8); }
void word_write(uint32_t a, uint32_t v) {
  bench_mem[(a + 1) & 0xFFFF] = uint8_t(v >> 8);
  bench_mem[a] = uint8_t(v);
}

Z80MemRange no_mem[] = {{0xFFFF, 0xFFFF, {nullptr}, 0}};
Z80MemRange all_read[] = {{0x0000, 0xFFFE, {.read = full_read}, 0}, {0xFFFF, 0, {nullptr}, 0}};
Z80MemRange all_write[] = {{0x0000, 0xFFFE, {.write = full_write}, 0}, {0xFFFF, 0, {nullptr}, 0}};
Z80PortRange no_port[] = {{0xFFFF, 0xFFFF, {nullptr}, 0}};

void load(const Z80BuildApi& z, const uint8_t* prog, size_t n, bool handlers) {
  std::memset(bench_mem, 0, sizeof bench_mem);
  std::memcpy(bench_mem + 0x100, prog, n);
  z.init();
  Z80Context c;
  z.get_context(&c);
  c.mem_base = bench_mem;
  c.mem_read = handlers ? all_read : no_mem;
  c.mem_write = handlers ? all_write : no_mem;
  c.port_in = c.port_out = no_port;
  c.pc = 0x100;
  c.sp = 0xF000;
  z.set_context(&c);
  z.instance->read_word = word_read;
  z.instance->write_word = word_write;
}

void report(benchmark::State& state, double tstates) {
  state.counters["Tstates/s"] = benchmark::Counter(tstates, benchmark::Counter::kIsRate);
  state.counters["x4MHz"] = benchmark::Counter(tstates / 4e6, benchmark::Counter::kIsRate);
}

void run_program(benchmark::State& state, int build, const uint8_t* prog, size_t n, bool handlers) {
  const Z80BuildApi& z = z80_builds[build - 1];
  load(z, prog, n, handlers);
  double total = 0;
  for (auto _ : state) {
    z.exec(1000000);
    total += z.get_elapsed_ticks(0);
  }
  report(state, total);
}

void BM_Mix(benchmark::State& s, int b) { run_program(s, b, kMix, sizeof kMix, false); }
void BM_MixHandlers(benchmark::State& s, int b) { run_program(s, b, kMix, sizeof kMix, true); }
void BM_CallRet(benchmark::State& s, int b) { run_program(s, b, kCall, sizeof kCall, false); }

void BM_Slice41(benchmark::State& state, int build) {
  const Z80BuildApi& z = z80_builds[build - 1];
  load(z, kMix, sizeof kMix, false);
  Z80Context saved;
  z.get_context(&saved);
  uint32_t iff2 = 0;
  int32_t carry = 0;
  double total = 0;
  for (auto _ : state) {
    z.set_context(&saved);
    z.instance->iff2 = iff2;
    int32_t budget = 41 - carry;
    if (budget > 0) {
      z.exec(budget);
      uint32_t el = z.get_elapsed_ticks(0);
      total += el;
      carry = int32_t(el) - budget;
    } else {
      carry -= 41;
    }
    z.get_context(&saved);
    iff2 = z.instance->iff2;
  }
  report(state, total);
}

const int kRegistered = [] {
  for (int b = 1; b <= 6; ++b) {
    if (!z80_builds[b - 1].exec) continue;
    std::string p = "build" + std::to_string(b);
    benchmark::RegisterBenchmark(("z80_mix/" + p).c_str(), BM_Mix, b);
    benchmark::RegisterBenchmark(("z80_mix_handlers/" + p).c_str(), BM_MixHandlers, b);
    benchmark::RegisterBenchmark(("z80_call_ret/" + p).c_str(), BM_CallRet, b);
    benchmark::RegisterBenchmark(("z80_slice41_swap/" + p).c_str(), BM_Slice41, b);
  }
  return 0;
}();

}  // namespace
