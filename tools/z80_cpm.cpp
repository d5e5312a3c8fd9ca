// z80_cpm: runs a CP/M-80 program on one build of the Z80 engine and prints its
// console output.
//
//   z80_cpm [--build N] [--quiet-invalid] FILE.COM
//
// Flat 64 KB memory, opcode space = data image (offset 0), the program loaded at
// 0x0100 and started there with SP = 0xEFFE (a 0x0000 return address on the stack).
// BDOS is a shim: address 0x0005 holds an invalid opcode (ED 00) that ends each run
// with its address; the shim then performs console output (C = 2: the character in E;
// C = 9: the string at DE up to '$') and returns to the caller. The bytes at 6-7 read
// 0xF000 (top of memory). Reaching 0x0000 (warm boot) ends the program. Another
// invalid opcode is reported on the error output and stepped over so that an
// exerciser can run on past an instruction a build does not implement: for DD xx or
// FD xx only the prefix is stepped over and xx then runs unprefixed (what a Z80 does
// with a prefix that selects nothing); ED xx and DD CB d xx are stepped over whole.
// Exit code: 0 at warm boot, 1 on a usage or file error, 2 on an unsupported BDOS call
// or a HALT with no way out.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cpuz80/z80.h"
#include "cpm_shim.h"

static uint8_t cpm_mem[65536];

static uint16_t word_at(uint16_t a) { return uint16_t(cpm_mem[a] | (cpm_mem[uint16_t(a + 1)] << 8)); }

int main(int argc, char** argv) {
  int build = 1;
  bool quiet_invalid = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--build") && i + 1 < argc) build = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--quiet-invalid")) quiet_invalid = true;
    else if (argv[i][0] == '-') path = nullptr, i = argc;
    else path = argv[i];
  }
  if (!path || build < 1 || build > 6) {
    std::fprintf(stderr, "usage: z80_cpm [--build N] [--quiet-invalid] FILE.COM\n");
    return 1;
  }
  const Z80BuildApi& z = z80_builds[build - 1];
  if (!z.exec) {
    std::fprintf(stderr, "z80_cpm: build %d is not available\n", build);
    return 1;
  }
  if (!cpm_load_com("z80_cpm", path, cpm_mem)) return 1;
  cpm_mem[0x0000] = 0xED;  // warm boot trap
  cpm_mem[0x0001] = 0x00;
  cpm_mem[0x0005] = 0xED;  // BDOS trap; bytes 6-7 = 0xF000

  z.init();
  Z80Context ctx{};
  z.get_context(&ctx);
  ctx.mem_base = cpm_mem;
  ctx.mem_read = ctx.mem_write = nullptr;
  ctx.port_in = ctx.port_out = nullptr;
  ctx.pc = 0x0100;
  ctx.sp = 0xEFFE;
  z.set_context(&ctx);

  uint64_t tstates = 0;
  unsigned long invalid = 0;
  int code = 0;
  for (;;) {
    uint32_t r = z.exec(100000000);
    tstates += z.get_elapsed_ticks(0);
    if (r == Z80_OUT_OF_CYCLES) {
      z.get_context(&ctx);
      if (ctx.halted) {
        std::fprintf(stderr, "z80_cpm: HALT at %04x\n", uint16_t(ctx.pc - 1));
        code = 2;
        break;
      }
      continue;
    }
    z.get_context(&ctx);
    if (r == 0x0000) break;
    if (r == 0x0005) {
      if (!cpm_bdos_console("z80_cpm", uint8_t(ctx.bc), ctx.de, cpm_mem)) {
        code = 2;
        break;
      }
      ctx.pc = word_at(ctx.sp);
      ctx.sp = uint16_t(ctx.sp + 2);
    } else {
      ++invalid;
      if (!quiet_invalid)
        std::fprintf(stderr, "z80_cpm: invalid opcode at %04x: %02x %02x\n", r, cpm_mem[r],
                     cpm_mem[uint16_t(r + 1)]);
      bool index_prefix = (cpm_mem[r] == 0xDD || cpm_mem[r] == 0xFD) && cpm_mem[uint16_t(r + 1)] != 0xCB;
      ctx.pc = uint16_t(r + (index_prefix ? 1 : 2));
    }
    z.set_context(&ctx);
  }
  std::fflush(stdout);
  std::fprintf(stderr, "z80_cpm: build %d, %llu T-states, %lu invalid opcodes stepped over\n",
               build, (unsigned long long)tstates, invalid);
  return code;
}
