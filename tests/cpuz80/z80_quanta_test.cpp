// Quantum runs (P_exec_quanta) against the runner they stand for: one P_exec call per
// quantum with the remainder carried by hand. Random memory as program (branches with
// taken extras, HALT, EI/DI, block instructions, invalid opcodes all occur), every
// build, with and without the stop-on-IFF1 switch; then the PC watch.
#include <random>

#include "cpuz80/z80_harness.h"

using namespace z80test;

namespace {

struct Outcome {
  Z80Context c;
  uint32_t iff2, total, stops, m1;
  int32_t r;
  std::vector<uint8_t> mem;
};

// A machine on build b with random data and opcode images and a random start state.
void seed_machine(Machine& m, uint32_t seed, int32_t* r) {
  std::mt19937 rng(seed);
  for (size_t i = 0; i + 4 <= m.image.size(); i += 4) {
    const uint32_t w = rng();
    std::memcpy(&m.image[i], &w, 4);
  }
  if (has_opspace(m.build) && (rng() & 1)) m.use_opcode_image();
  Z80Context c = m.ctx();
  c.pc = uint16_t(rng());
  c.sp = uint16_t(rng());
  c.af = uint16_t(rng());
  c.bc = uint16_t(rng());
  c.de = uint16_t(rng());
  c.hl = uint16_t(rng());
  c.iff1 = rng() & 1;
  c.int_mode = rng() % 3;
  c.halted = (rng() % 8) == 0;
  m.set(c);
  *r = int32_t(rng() % 33) - 20;
}

Outcome finish(Machine& m, uint32_t total, uint32_t stops, int32_t r) {
  return {m.ctx(), m.st().iff2, total, stops, m.st().m1_count, r,
          std::vector<uint8_t>(m.image.begin(), m.image.begin() + 0x10000)};
}

// What the caller does where a run stops early: takes an interrupt (a stop on IFF1)
// or steps over the invalid opcode.
void serve(Machine& m, uint32_t result) {
  if (result == Z80_OUT_OF_CYCLES) {
    m.z.int_(0xFF);
    Z80Context c = m.ctx();
    c.iff1 = 0;   // build 1 keeps it
    m.set(c);
  } else {
    m.set_pc(uint16_t(m.pc() + 2));
  }
}

Outcome by_hand(int build, uint32_t seed, uint32_t quanta, uint32_t quantum, bool stop) {
  Machine m(build);
  int32_t r;
  seed_machine(m, seed, &r);
  uint32_t total = 0, stops = 0;
  for (uint32_t q = 0; q < quanta; q++) {
    const int32_t b = int32_t(quantum) - r;
    if (b <= 0) {
      r = -b;
      continue;
    }
    if (stop && m.ctx().iff1) {
      serve(m, Z80_OUT_OF_CYCLES);
      stops++;
      q--;   // the same quantum again
      continue;
    }
    const uint32_t result = m.run(b);
    total += m.elapsed();
    r = int32_t(m.elapsed()) - b;
    if (result != Z80_OUT_OF_CYCLES) {
      serve(m, result);
      stops++;
    }
  }
  return finish(m, total, stops, r);
}

Outcome in_one_call(int build, uint32_t seed, uint32_t quanta, uint32_t quantum, bool stop) {
  Machine m(build);
  int32_t r;
  seed_machine(m, seed, &r);
  uint32_t n = quanta, total = 0, stops = 0;
  while (n) {
    const uint32_t result = [&] {
      switch (build) {
        case 1: return z80_exec_quanta(&n, quantum, &r, stop);
        case 2: return z80b_exec_quanta(&n, quantum, &r, stop);
        case 3: return z80c_exec_quanta(&n, quantum, &r, stop);
        case 4: return z80d_exec_quanta(&n, quantum, &r, stop);
        case 5: return z80e_exec_quanta(&n, quantum, &r, stop);
        default: return z80f_exec_quanta(&n, quantum, &r, stop);
      }
    }();
    total += m.elapsed();
    EXPECT_EQ(m.st().quanta_left, 0u);
    if (n || result != Z80_OUT_OF_CYCLES) {
      serve(m, result);
      stops++;
    }
  }
  return finish(m, total, stops, r);
}

TEST(Z80Quanta, OneCallEqualsOneRunPerQuantum) {
  for (int build : present_builds()) {
    for (uint32_t seed = 1; seed <= 150; seed++) {
      for (int stop = 0; stop < 2; stop++) {
        const uint32_t quantum = seed % 3 == 0 ? 7 : 4, quanta = 400 + seed % 37;
        SCOPED_TRACE(testing::Message() << "build " << build << " seed " << seed << " stop " << stop);
        const Outcome a = by_hand(build, seed, quanta, quantum, stop);
        const Outcome b = in_one_call(build, seed, quanta, quantum, stop);
        ASSERT_EQ(0, std::memcmp(&a.c.int_count, &b.c.int_count, sizeof(Z80Context) - offsetof(Z80Context, int_count)));
        ASSERT_EQ(a.iff2, b.iff2);
        ASSERT_EQ(a.total, b.total);
        ASSERT_EQ(a.stops, b.stops);
        ASSERT_EQ(a.r, b.r);
        ASSERT_EQ(a.m1, b.m1);
        ASSERT_TRUE(a.mem == b.mem);
      }
    }
  }
}

std::vector<uint16_t> hook_pcs;
void record_pc() { hook_pcs.push_back(z80e_context.pc); }

// Build 5 with the watch at 0x8000: jumps landing there call the hook with the state
// current; a quantum run also calls it at each quantum that starts there.
TEST(Z80Quanta, PcWatchOnJumpsAndQuantumStarts) {
  Machine m(5);
  m.st().pc_hook = record_pc;
  m.st().pc_watch = 0x8000;
  m.poke(0x0000, {0xC3, 0x00, 0x80});             // JP 0x8000
  m.poke(0x8000, {0x00, 0x00, 0x18, 0x00});       // NOP; NOP; JR +0 (lands at 0x8004)
  m.poke(0x8004, {0xE9});                         // JP (HL) with HL = 0x0100
  m.poke(0x0100, {0x18, 0xFE});                   // JR $ below the watch
  Z80Context c = m.ctx();
  c.hl = 0x0100;
  m.set(c);
  uint32_t n = 9;
  int32_t r = 0;
  hook_pcs.clear();
  EXPECT_EQ(z80e_exec_quanta(&n, 4, &r, 0), Z80_OUT_OF_CYCLES);
  // Quanta 0-1 offer 4 and 8 cycles: the JP (10) waits. Quantum 2 runs it: it lands at
  // 0x8000; quanta 3-5 start at 0x8000, 0x8001, 0x8002 (a NOP each, the JR waiting in
  // 5); quantum 6 starts at 0x8002 and runs the JR, which lands at 0x8004; quanta 7
  // and 8 start there, 8 leaving through JP (HL).
  const std::vector<uint16_t> want = {0x8000, 0x8000, 0x8001, 0x8002, 0x8002, 0x8004, 0x8004, 0x8004};
  EXPECT_EQ(hook_pcs, want);
  EXPECT_EQ(m.pc(), 0x0100);
  // Outside quantum runs only the jumps call it; 0x10000 watches nothing.
  m.set_pc(0x0000);
  hook_pcs.clear();
  m.run(10);
  EXPECT_EQ(hook_pcs, std::vector<uint16_t>{0x8000});
  m.st().pc_watch = 0x10000;
  m.set_pc(0x0000);
  hook_pcs.clear();
  m.run(40);
  EXPECT_TRUE(hook_pcs.empty());
}

}  // namespace
