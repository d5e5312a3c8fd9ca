// Small-processor benchmarks: emulated instructions per host second of
//  - the 8080 on an ALU/load/branch mix, reading through its page table (the fast
//    path) and through its read handler (the reference path), on a CALL/RET loop, and
//    in the 132-cycle scanline slices of board type 29;
//  - the 8085 on the same mix (every read through its handler, timer called per step);
//  - the vector CPU on an arithmetic/RAM/jump mix in the 512-cycle slices of board
//    type 31.
// "instr/s" is the emulated rate; "xRT" the real-time factor against the processor's
// clock on its board (8080 and 8085: about 2.07 MHz and 3.07 MHz of cycles; vector
// CPU: 256 slices of 512 cycles per 60 Hz frame).
#include <benchmark/benchmark.h>

#include <cstring>

#include "cpu8/i8080.h"
#include "cpu8/i8085.h"
#include "cpu8/vcpu.h"

namespace {

uint8_t mem[65536];

// LXI H,8000h; MVI B,0; loop: MOV A,C; ADD B; XRA C; INR E; MOV D,A; SUB E; ANI 7Fh;
// MOV M,A; MOV A,M; INR L; ORA D; CPI 3; INR C; DCR B; JNZ loop; JMP loop
const uint8_t kMix[] = {0x21, 0x00, 0x80, 0x06, 0x00, 0x79, 0x80, 0xA9, 0x1C, 0x57, 0x93,
                        0xE6, 0x7F, 0x77, 0x7E, 0x2C, 0xB2, 0xFE, 0x03, 0x0C, 0x05, 0xC2,
                        0x05, 0x01, 0xC3, 0x05, 0x01};
// LXI SP,F000h; loop: CALL sub; INR A; PUSH PSW; POP B; JMP loop; sub: RET
const uint8_t kCall[] = {0x31, 0x00, 0xF0, 0xCD, 0x10, 0x01, 0x3C, 0xF5, 0xC1, 0xC3, 0x03, 0x01,
                         0, 0, 0, 0, 0xC9};

uint8_t mem_read(uint16_t a) { return mem[a]; }
void mem_write(uint16_t a, uint8_t v) { mem[a] = v; }
void timer(int32_t) {}

void load_8080(const uint8_t* prog, size_t n, bool fast) {
  std::memset(mem, 0, sizeof mem);
  std::memcpy(mem + 0x100, prog, n);
  i8080_init();
  i8080_set_bus({mem_read, mem_write, nullptr, nullptr, nullptr});
  i8080_set_fast_read(fast ? 1 : 0);
  for (uint32_t p = 0; p < 256; p++) i8080_set_page(p, mem + p * 256);
  i8080_reset();
  i8080_state.PC = 0x100;
}

void report(benchmark::State& state, double instructions, double cycles, double realtime_cycles) {
  state.counters["instr/s"] = benchmark::Counter(instructions, benchmark::Counter::kIsRate);
  state.counters["xRT"] = benchmark::Counter(cycles / realtime_cycles, benchmark::Counter::kIsRate);
}

constexpr double k8080Clock = 132.0 * 262 * 60;  // board type 29's cycles per second
constexpr double k8085Clock = 51200.0 * 60;      // board type 32's sound CPU

void run_8080(benchmark::State& state, const uint8_t* prog, size_t n, bool fast, int32_t budget) {
  load_8080(prog, n, fast);
  uint64_t start = i8080_state.instructions;
  double cycles = 0;
  int32_t carry = 0;
  for (auto _ : state) {
    // The board's scanline pattern: run the budget less what the last slice overshot.
    int32_t need = budget - carry;
    int32_t done = i8080_run(need);
    carry = done - need;
    cycles += done;
  }
  report(state, double(i8080_state.instructions - start), cycles, k8080Clock);
}

void BM_8080Mix(benchmark::State& s) { run_8080(s, kMix, sizeof kMix, true, 1000000); }
void BM_8080MixReference(benchmark::State& s) { run_8080(s, kMix, sizeof kMix, false, 1000000); }
void BM_8080CallRet(benchmark::State& s) { run_8080(s, kCall, sizeof kCall, true, 1000000); }
void BM_8080Scanline(benchmark::State& s) { run_8080(s, kMix, sizeof kMix, true, 132); }

void BM_8085Mix(benchmark::State& state) {
  std::memset(mem, 0, sizeof mem);
  std::memcpy(mem + 0x100, kMix, sizeof kMix);
  i8085_init();
  i8085_set_bus({mem_read, mem_write, nullptr, nullptr, timer});
  i8085_reset();
  i8085_state.PC = 0x100;
  uint32_t start = i8085_state.instructions;
  double cycles = 0;
  for (auto _ : state) cycles += i8085_run(1000000);
  report(state, double(i8085_state.instructions - start), cycles, k8085Clock);
}

// Vector CPU: loop: 0x8n page; 0xA0 load RAM; 0x23 add 3; 0xD0 store; 0x61 add RAM;
// 0xEB shift; 0x71 subtract RAM; 0xE9 and; 0x40 0x00 J = 0; 0x58 jump to 0.
const uint8_t kVcpuMix[] = {0x80, 0xA0, 0x23, 0xD0, 0x61, 0xEB, 0x71, 0xE9, 0xF7, 0x40, 0x00, 0x58};
uint8_t vcpu_image[4096];
int32_t vcpu_in(int32_t) { return 0; }
void vcpu_out(int32_t, int32_t) {}
void vcpu_draw(int16_t, int16_t, int16_t, int16_t, int32_t) {}

void BM_VcpuMix(benchmark::State& state) {
  std::memset(vcpu_image, 0, sizeof vcpu_image);
  std::memcpy(vcpu_image, kVcpuMix, sizeof kVcpuMix);
  vcpu_init(vcpu_image);
  vcpu_set_bus({vcpu_in, vcpu_out, vcpu_draw});
  double cycles = 0;
  uint64_t start = vcpu_instructions;
  for (auto _ : state) {
    vcpu_run(512);
    cycles += 512;
  }
  report(state, double(vcpu_instructions - start), cycles, 512.0 * 256 * 60);
}

BENCHMARK(BM_8080Mix);
BENCHMARK(BM_8080MixReference);
BENCHMARK(BM_8080CallRet);
BENCHMARK(BM_8080Scanline);
BENCHMARK(BM_8085Mix);
BENCHMARK(BM_VcpuMix);

}  // namespace
