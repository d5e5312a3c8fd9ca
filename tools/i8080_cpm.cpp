// i8080_cpm: runs a CP/M-80 program on the 8080 (or 8085) interpreter and prints its
// console output.
//
//   i8080_cpm [--8085] [--no-fast-read] FILE.COM
//
// Flat 64 KB memory, the program loaded at 0x0100 and started there with SP = 0xEFFE
// (a 0x0000 return address on the stack); the bytes at 6-7 read 0xF000 (top of
// memory). BDOS is a shim: address 0x0005 holds HLT, so a call to it ends the run
// halted there; the shim then performs console output (C = 2: the character in E;
// C = 9: the string at DE up to '$') and returns to the caller. Address 0x0000 (warm
// boot) holds HLT too; reaching it ends the program. The 8080 reads through its page
// table (every page mapped) unless --no-fast-read sends every read to the handler;
// the 8085 always reads through its handler.
// Exit code: 0 at warm boot, 1 on a usage or file error, 2 on an unsupported BDOS call
// or a HLT elsewhere.
#include <cstdio>
#include <cstring>

#include "cpu8/i8080.h"
#include "cpu8/i8085.h"
#include "cpm_shim.h"

static uint8_t cpm_mem[65536];

static uint8_t mem_read(uint16_t a) { return cpm_mem[a]; }
static void mem_write(uint16_t a, uint8_t v) { cpm_mem[a] = v; }

// The registers the shim needs, whichever processor runs.
struct Cpm {
  bool i8085;
  uint64_t instructions() const { return i8085 ? i8085_state.instructions : i8080_state.instructions; }
  int32_t run(int32_t cycles) const { return i8085 ? i8085_run(cycles) : i8080_run(cycles); }
  bool halted() const { return i8085 ? i8085_state.halted : i8080_state.halted; }
  uint16_t pc() const { return i8085 ? i8085_state.PC : i8080_state.PC; }
  uint8_t c() const { return uint8_t(i8085 ? i8085_state.BC : i8080_state.BC); }
  uint16_t de() const { return i8085 ? i8085_state.DE : i8080_state.DE; }
  // Leaves the HLT at 0x0005 as its RET would: PC from the stack.
  void ret() const {
    uint16_t& sp = i8085 ? i8085_state.SP : i8080_state.SP;
    uint16_t& pc = i8085 ? i8085_state.PC : i8080_state.PC;
    pc = uint16_t(cpm_mem[sp] | cpm_mem[uint16_t(sp + 1)] << 8);
    sp = uint16_t(sp + 2);
    if (i8085) i8085_state.halted = 0;
    else i8080_state.halted = 0;
  }
};

int main(int argc, char** argv) {
  bool i8085 = false, fast = true;
  const char* path = nullptr;
  bool usage = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--8085")) i8085 = true;
    else if (!std::strcmp(argv[i], "--no-fast-read")) fast = false;
    else if (argv[i][0] == '-' || path) usage = true;
    else path = argv[i];
  }
  if (!path || usage) {
    std::fprintf(stderr, "usage: i8080_cpm [--8085] [--no-fast-read] FILE.COM\n");
    return 1;
  }
  if (!cpm_load_com("i8080_cpm", path, cpm_mem)) return 1;
  cpm_mem[0x0000] = 0x76;  // warm boot: HLT
  cpm_mem[0x0005] = 0x76;  // BDOS: HLT; bytes 6-7 = 0xF000

  Cpm cpu{i8085};
  if (i8085) {
    i8085_init();
    i8085_set_bus({mem_read, mem_write, nullptr, nullptr, nullptr});
    i8085_reset();
    i8085_state.PC = 0x0100;
    i8085_state.SP = 0xEFFE;
  } else {
    i8080_init();
    i8080_set_bus({mem_read, mem_write, nullptr, nullptr, nullptr});
    i8080_set_fast_read(fast ? 1 : 0);
    for (uint32_t p = 0; p < 256; p++) i8080_set_page(p, cpm_mem + p * 256);
    i8080_reset();
    i8080_state.PC = 0x0100;
    i8080_state.SP = 0xEFFE;
  }

  // A halted 8085 spends the rest of its budget in 4-cycle steps, so its runs are short.
  const int32_t budget = i8085 ? 10000 : 10000000;
  int code = 0;
  for (;;) {
    cpu.run(budget);
    if (!cpu.halted()) continue;
    uint16_t pc = cpu.pc();
    if (pc == 0x0000) break;
    if (pc != 0x0005) {
      std::fprintf(stderr, "i8080_cpm: HLT at %04x\n", pc);
      code = 2;
      break;
    }
    if (!cpm_bdos_console("i8080_cpm", cpu.c(), cpu.de(), cpm_mem)) {
      code = 2;
      break;
    }
    cpu.ret();
  }
  std::fflush(stdout);
  std::fprintf(stderr, "i8080_cpm: %s, %llu instructions\n", i8085 ? "8085" : "8080",
               (unsigned long long)cpu.instructions());
  return code;
}
