// Test harness for the Z80 builds: one machine per test on a chosen build, with a
// 64 KB data image followed by a 64 KB opcode image, empty range lists, and helpers to
// poke programs and read registers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpuz80/z80.h"

namespace z80test {

// Builds present in this tree (1-based numbers).
inline std::vector<int> present_builds() {
  std::vector<int> v;
  for (int i = 0; i < 6; ++i)
    if (z80_builds[i].exec) v.push_back(i + 1);
  return v;
}
inline bool has_opspace(int b) { return b != 1; }
inline bool wait_states(int b) { return b == 3 || b == 6; }
inline bool stack_words(int b) { return b >= 4; }

struct Machine {
  int build;
  const Z80BuildApi& z;
  std::vector<uint8_t> image;  // data image at 0, opcode image at 0x10000
  Z80MemRange no_mem[1] = {{0xFFFF, 0xFFFF, {nullptr}, 0}};
  Z80PortRange no_port[1] = {{0xFFFF, 0xFFFF, {nullptr}, 0}};

  explicit Machine(int b) : build(b), z(z80_builds[b - 1]), image(0x20000 + 16, 0) {
    z80_ldir_stepwise = 0;
    z80_road_iff = 0;
    z.init();
    Z80Context c = ctx();
    c.mem_base = image.data();
    c.mem_read = c.mem_write = no_mem;
    c.port_in = c.port_out = no_port;
    c.sp = 0x8000;
    set(c);
  }
  Z80Instance& st() { return *z.instance; }
  Z80Context ctx() {
    Z80Context c;
    z.get_context(&c);
    return c;
  }
  void set(const Z80Context& c) { z.set_context(&c); }
  // Writes bytes at a, into the data image and (same bytes) the opcode image.
  void poke(uint16_t a, std::initializer_list<int> bytes) {
    for (int v : bytes) {
      image[a] = uint8_t(v);
      image[0x10000 + a] = uint8_t(v);
      a = uint16_t(a + 1);
    }
  }
  void poke_data(uint16_t a, std::initializer_list<int> bytes) {
    for (int v : bytes) image[a] = uint8_t(v), a = uint16_t(a + 1);
  }
  void set_pc(uint16_t pc) { auto c = ctx(); c.pc = pc; set(c); }
  void use_opcode_image() { st().opcode_offset = 0x10000; }
  uint32_t run(int32_t budget) { return z.exec(budget); }
  uint32_t elapsed() { return st().elapsed; }
  uint32_t m1() { return st().m1_count; }
  uint16_t pc() { return ctx().pc; }
  uint8_t A() { return uint8_t(ctx().af >> 8); }
  uint8_t F() { return uint8_t(ctx().af); }
};

inline std::string build_name(const testing::TestParamInfo<int>& i) {
  return "build" + std::to_string(i.param);
}

}  // namespace z80test
