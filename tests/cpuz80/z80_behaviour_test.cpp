// Behaviour of the Z80 builds at the edges their rules name: empty budgets, HALT,
// interrupts and the flip-flop rule, invalid opcodes, block instructions, R, the flags
// the system defines its own way, the call bridges, list matching, ports, 64 KB wraps
// and the separate opcode space. Each test runs on every build present.
#include <cstddef>

#include "cpuz80/z80_harness.h"

using namespace z80test;

namespace {

class Z80Edge : public testing::TestWithParam<int> {};

uint32_t nop_cost(int b) { return wait_states(b) ? 6 : 4; }

TEST_P(Z80Edge, EmptyAndShortBudgetsRunNothing) {
  int b = GetParam();
  for (int32_t budget : {0, -5, int32_t(nop_cost(b)) - 1}) {
    Machine m(b);
    m.set_pc(0x1000);
    EXPECT_EQ(m.run(budget), Z80_OUT_OF_CYCLES);
    EXPECT_EQ(m.elapsed(), 0u);
    EXPECT_EQ(m.pc(), 0x1000);
    EXPECT_EQ(m.m1(), 0u);
  }
  Machine m(b);
  m.set_pc(0x1000);
  m.run(int32_t(nop_cost(b)));
  EXPECT_EQ(m.pc(), 0x1001);
  EXPECT_EQ(m.elapsed(), nop_cost(b));
  EXPECT_EQ(m.m1(), has_opspace(b) ? 1u : 0u);
}

TEST_P(Z80Edge, HaltConsumesBudgetsUntilAnInterrupt) {
  int b = GetParam();
  Machine m(b);
  m.poke(0x1000, {0x76});
  m.set_pc(0x1000);
  EXPECT_EQ(m.run(100), Z80_OUT_OF_CYCLES);
  Z80Context c = m.ctx();
  EXPECT_EQ(c.pc, 0x1001);
  EXPECT_EQ(c.halted, 1u);
  EXPECT_EQ(m.elapsed(), 100u);
  uint32_t m1 = m.m1();
  EXPECT_EQ(m.run(50), Z80_OUT_OF_CYCLES);
  EXPECT_EQ(m.elapsed(), 50u);
  EXPECT_EQ(m.m1(), m1 + (b == 6 ? 50 / 6 : 0));  // build 6 counts halted time for R
  c.int_mode = 1;
  m.set(c);
  m.z.int_(0xFF);
  c = m.ctx();
  EXPECT_EQ(c.halted, 0u);
  EXPECT_EQ(c.pc, 0x38);
  EXPECT_EQ(c.sp, 0x7FFE);
  EXPECT_EQ(m.image[0x7FFE] | (m.image[0x7FFF] << 8), 0x1001);
}

TEST_P(Z80Edge, InterruptVectorsAndFlipFlops) {
  int b = GetParam();
  for (int road : {0, 1}) {
    Machine m(b);
    z80_road_iff = uint32_t(road);
    m.poke_data(0x1234, {0x78, 0x56});
    Z80Context c = m.ctx();
    c.int_mode = 2;
    c.i = 0x12;
    c.iff1 = 1;
    c.pc = 0x4321;
    m.set(c);
    m.st().iff2 = 1;
    m.z.int_(0x34);
    c = m.ctx();
    EXPECT_EQ(c.pc, 0x5678);
    EXPECT_EQ(c.int_count, 1u);
    bool cleared = b != 1 || road;
    EXPECT_EQ(c.iff1, cleared ? 0u : 1u);
    EXPECT_EQ(m.st().iff2, cleared ? 0u : 1u);
    // IM 0 ignores the data byte and goes to the IM 0/1 address.
    c.int_mode = 0;
    m.set(c);
    m.z.int_(0xCF);
    EXPECT_EQ(m.ctx().pc, 0x38);
    // NMI clears IFF1 only; RETN copies IFF2 back.
    c = m.ctx();
    c.iff1 = 1;
    c.pc = 0x2000;
    m.set(c);
    m.st().iff2 = 1;
    m.poke(0x66, {0xED, 0x45});
    m.z.nmi();
    c = m.ctx();
    EXPECT_EQ(c.pc, 0x66);
    EXPECT_EQ(c.iff1, cleared ? 0u : 1u);
    EXPECT_EQ(m.st().iff2, 1u);
    EXPECT_EQ(c.int_count, 2u);  // NMI leaves the count
    m.run(wait_states(b) ? 22 : 14);
    EXPECT_EQ(m.ctx().pc, 0x2000);
    EXPECT_EQ(m.ctx().iff1, 1u);
  }
}

TEST_P(Z80Edge, InvalidOpcodesEndTheRunAtTheirAddress) {
  int b = GetParam();
  uint32_t m1 = has_opspace(b) ? 2 : 0;
  struct Case { std::initializer_list<int> bytes; uint32_t result; };
  const Case cases[] = {
      {{0xED, 0x00}, 0x1000}, {{0xED, 0x4C}, 0x1000}, {{0xED, 0x70}, 0x1000},
      {{0xED, 0x6B}, 0x1000}, {{0xDD, 0xDD, 0x21}, 0x1000}, {{0xFD, 0xED, 0x45}, 0x1000},
      {{0xDD, 0x76}, 0x1000}, {{0xDD, 0xEB}, 0x1000},
      {{0xDD, 0xCB, 0x05, 0x36}, 0x1002}, {{0xFD, 0xCB, 0x05, 0x07}, 0x1002},
  };
  for (const Case& k : cases) {
    Machine m(b);
    m.poke(0x1000, k.bytes);
    m.set_pc(0x1000);
    EXPECT_EQ(m.run(1000), k.result);
    EXPECT_EQ(m.pc(), k.result);
    EXPECT_EQ(m.elapsed(), 0u);
    EXPECT_EQ(m.m1(), m1);
  }
}

TEST_P(Z80Edge, LdirCopiesWithTheDocumentedCharges) {
  int b = GetParam();
  for (int stepwise_switch : {0, 1}) {
    Machine m(b);
    z80_ldir_stepwise = uint32_t(stepwise_switch);
    m.poke(0x1000, {0xED, 0xB0, 0x01, 0x00, 0x00});  // LDIR; LD BC,0
    m.poke_data(0x4000, {1, 2, 3});
    Z80Context c = m.ctx();
    c.pc = 0x1000;
    c.hl = 0x4000;
    c.de = 0x6000;
    c.bc = 3;
    m.set(c);
    // Stepwise: every iteration is tested against the full 21 (29), the last gives 5
    // back; the whole-block form is tested once against 21. Either way elapsed is
    // 21 + 21 + 16 (29 + 29 + 24) and the 5 left do not cover the LD BC,nn after it.
    bool stepwise = b != 1 || stepwise_switch;
    int32_t step = wait_states(b) ? 29 : 21;
    m.run(stepwise ? 3 * step : step);
    c = m.ctx();
    EXPECT_EQ(m.elapsed(), wait_states(b) ? 82u : 58u);
    EXPECT_EQ(c.bc, 0);
    EXPECT_EQ(c.pc, 0x1002);
    EXPECT_EQ(c.af & 0x04, 0);  // P/V clear
    EXPECT_EQ(m.image[0x6002], 3);
    EXPECT_EQ(m.m1(), has_opspace(b) ? 6u : 0u);
    // One cycle short of the first iteration: nothing happens.
    Machine n(b);
    z80_ldir_stepwise = uint32_t(stepwise_switch);
    n.poke(0x1000, {0xED, 0xB0});
    Z80Context d = n.ctx();
    d.pc = 0x1000;
    d.bc = 3;
    n.set(d);
    n.run(wait_states(b) ? 28 : 20);
    EXPECT_EQ(n.pc(), 0x1000);
    EXPECT_EQ(n.ctx().bc, 3);
    // A budget of one iteration stops a stepwise block between iterations.
    n.run(wait_states(b) ? 29 : 21);
    EXPECT_EQ(n.ctx().bc, stepwise ? 2 : 0);
  }
}

TEST_P(Z80Edge, BlockIoRunsWholeAndChargesOnce) {
  int b = GetParam();
  Machine m(b);
  m.poke(0x1000, {0xED, 0xB2, 0x01, 0x00, 0x00});  // INIR; LD BC,0
  Z80Context c = m.ctx();
  c.pc = 0x1000;
  c.bc = 0x0010;  // B = 0: 256 transfers
  c.hl = 0x4000;
  c.af = 0x0000;
  m.set(c);
  m.run(wait_states(b) ? 27 : 21);
  c = m.ctx();
  EXPECT_EQ(c.hl, 0x4100);
  EXPECT_EQ(c.bc >> 8, 0);
  EXPECT_EQ(c.af & 0x42, 0x42);  // Z and N
  EXPECT_EQ(m.image[0x40FF], 0xFF);
  EXPECT_EQ(c.pc, 0x1002);
}

TEST_P(Z80Edge, RefreshRegister) {
  int b = GetParam();
  // Pseudo R: LD A,R gives R, then R = ((R + L + 1 + B) mod 256) XOR R.
  if (b != 6) {
    Machine m(b);
    m.poke(0x1000, {0xED, 0x5F, 0xED, 0x5F});
    Z80Context c = m.ctx();
    c.pc = 0x1000;
    c.r = 0x10;
    c.hl = 0x0034;
    c.bc = 0x0000;
    m.set(c);
    m.run(wait_states(b) ? 13 : 9);
    EXPECT_EQ(m.A(), 0x10);
    EXPECT_EQ(m.F() & 0x04, 0x04);  // no interrupt since the last DI/EI/RETI
    m.run(wait_states(b) ? 13 : 9);
    EXPECT_EQ(m.A(), 0x55);
  }
  // Exact R: 200 NOPs after set_context, then LD A,R (202 fetches in all).
  if (b >= 5) {
    Machine m(b);
    if (b == 5) m.st().r_exact = 1;
    for (int i = 0; i < 200; ++i) m.image[0x1000 + i] = 0;
    m.poke(0x1000 + 200, {0xED, 0x5F, 0x76});
    Z80Context c = m.ctx();
    c.pc = 0x1000;
    c.r = 0x85;
    m.set(c);
    m.run(100000);
    EXPECT_EQ(m.A(), 0xCF);
    Z80Context g1 = m.ctx(), g2 = m.ctx();
    EXPECT_EQ(g1.r, g2.r);
    EXPECT_EQ(g1.r & 0x80, 0x80);
  }
}

TEST_P(Z80Edge, FlagsOfTheSystemsOwnRules) {
  int b = GetParam();
  struct Case { std::initializer_list<int> code; uint16_t af_in, bc_in; uint16_t af_out, bc_out; };
  const Case cases[] = {
      {{0xCB, 0x30}, 0x0000, 0x0000, 0x0044, 0x0100},  // SLL B: 00 -> 01, Z and P/V from 00
      {{0xCB, 0x30}, 0x0000, 0x8000, 0x0045, 0x0100},
      {{0xCB, 0x30}, 0x0000, 0x0100, 0x0000, 0x0300},
      {{0xCB, 0x30}, 0x0000, 0x7F00, 0x0080, 0xFF00},
      {{0xCB, 0x07}, 0x8028, 0x0000, 0x0101, 0x0000},  // RLC A clears bits 5 and 3
      {{0xCB, 0x40}, 0x0029, 0x0000, 0x007D, 0x0000},  // BIT 0,B keeps C, 5 and 3
      {{0xCB, 0x7C}, 0x0000, 0x0000, 0x0054, 0x0000},  // BIT 7,H with H = 0
      {{0x27}, 0x0F12, 0x0000, 0x0916, 0x0000},        // DAA after a subtraction: H stays 1
      {{0xED, 0x44}, 0x8000, 0x0000, 0x8087, 0x0000},  // NEG 80: S, P/V, N, C
      {{0xB8}, 0x1000, 0x1000, 0x1042, 0x1000},        // CP B equal: Z, N; bits 5/3 0
  };
  for (const Case& k : cases) {
    Machine m(b);
    m.poke(0x1000, k.code);
    Z80Context c = m.ctx();
    c.pc = 0x1000;
    c.af = k.af_in;
    c.bc = k.bc_in;
    c.hl = 0;
    m.set(c);
    m.run(wait_states(b) ? 12 : 8);
    c = m.ctx();
    EXPECT_EQ(c.af, k.af_out) << std::hex << "code " << *k.code.begin();
    EXPECT_EQ(c.bc, k.bc_out);
  }
}

// Records what a board handler sees in the context.
struct Seen {
  uint16_t pc, af, hl;
  uint32_t elapsed;
};
Seen g_seen;
Z80Instance* g_inst;
uint8_t* g_other_image;

uint32_t read_and_look(uint32_t a, Z80MemRange*) {
  g_seen = {g_inst->context.pc, g_inst->context.af, g_inst->context.hl, g_inst->elapsed};
  return 0x5A;
}
void write_and_swap_image(uint32_t a, uint32_t v, Z80MemRange*) {
  g_inst->context.mem_base = g_other_image;  // later accesses use the other image
}
uint32_t read_and_release(uint32_t a, Z80MemRange*) {
  g_inst->cycles_left = 1;
  return 0;
}

TEST_P(Z80Edge, BridgesShowTheWholeStateAndTakeItBack) {
  int b = GetParam();
  Machine m(b);
  g_inst = m.z.instance;
  Z80MemRange rd[] = {{0x4000, 0x40FF, {.read = read_and_look}, 0}, {0xFFFF, 0, {nullptr}, 0}};
  m.poke(0x1000, {0x7E});  // LD A,(HL)
  Z80Context c = m.ctx();
  c.pc = 0x1000;
  c.af = 0x12C3;  // A 12, F C3
  c.hl = 0x4010;
  c.mem_read = rd;
  m.set(c);
  m.run(wait_states(b) ? 11 : 7);
  EXPECT_EQ(g_seen.pc, 0x1001);
  EXPECT_EQ(g_seen.af, 0xC312);  // in-run order: A low, F high
  EXPECT_EQ(g_seen.elapsed, wait_states(b) ? 11u : 7u);
  EXPECT_EQ(m.A(), 0x5A);
  EXPECT_EQ(m.F(), 0xC3);

  // PUSH BC whose low-byte write swaps the memory base: the high byte lands in the new
  // image, and the next opcode is fetched from it.
  Machine n(b);
  g_inst = n.z.instance;
  std::vector<uint8_t> other(0x20010, 0);
  g_other_image = other.data();
  Z80MemRange wr[] = {{0x7FFE, 0x7FFE, {.write = write_and_swap_image}, 0}, {0xFFFF, 0, {nullptr}, 0}};
  n.poke(0x1000, {0xC5});
  other[0x1001] = other[0x11001] = 0x3C;  // INC A in the new image
  c = n.ctx();
  c.pc = 0x1000;
  c.bc = 0xABCD;
  c.af = 0;
  c.mem_write = wr;
  n.set(c);
  n.run(wait_states(b) ? 17 + 6 : 11 + 4);
  EXPECT_EQ(other[0x7FFF], 0xAB);
  EXPECT_EQ(n.image[0x7FFF], 0);
  EXPECT_EQ(n.A(), 1);

  // release_timeslice from a handler: the instruction completes, the next is turned back.
  Machine r(b);
  g_inst = r.z.instance;
  Z80MemRange rel[] = {{0x4000, 0x4000, {.read = read_and_release}, 0}, {0xFFFF, 0, {nullptr}, 0}};
  r.poke(0x1000, {0x2A, 0x00, 0x40, 0x00});  // LD HL,(4000h); NOP
  c = r.ctx();
  c.pc = 0x1000;
  c.mem_read = rel;
  r.set(c);
  EXPECT_EQ(r.run(1000), Z80_OUT_OF_CYCLES);
  EXPECT_EQ(r.pc(), 0x1003);
  EXPECT_EQ(r.elapsed(), wait_states(b) ? 26u : 16u);
}

uint32_t read_7(uint32_t, Z80MemRange*) { return 7; }
uint32_t read_9(uint32_t, Z80MemRange*) { return 9; }
uint32_t port_in_echo(uint32_t p, Z80PortRange*) { return p; }
uint32_t g_port, g_value;
void port_out_rec(uint32_t p, uint32_t v, Z80PortRange*) { g_port = p; g_value = v; }

TEST_P(Z80Edge, ListsAndPorts) {
  int b = GetParam();
  Machine m(b);
  // First match wins; an entry with low 0xFFFF ends the list even before others.
  Z80MemRange rd[] = {{0x4000, 0x4FFF, {.read = read_7}, 0},
                      {0x4000, 0x40FF, {.read = read_9}, 0},
                      {0xFFFF, 0, {nullptr}, 0},
                      {0x5000, 0x5FFF, {.read = read_9}, 0}};
  Z80PortRange pin[] = {{0x10, 0x1F, {.in = port_in_echo}, 0}, {0xFFFF, 0, {nullptr}, 0}};
  Z80PortRange pout[] = {{0x00, 0xFF, {.out = port_out_rec}, 0}, {0xFFFF, 0, {nullptr}, 0}};
  m.poke(0x1000, {0x3A, 0x10, 0x40,    // LD A,(4010h)  -> 7
                  0x47,                // LD B,A
                  0x3A, 0x00, 0x50,    // LD A,(5000h)  -> image (list ended)
                  0x4F,                // LD C,A
                  0xDB, 0x12,          // IN A,(12h)    -> 12
                  0x57,                // LD D,A
                  0xDB, 0x20,          // IN A,(20h)    -> FF
                  0x5F,                // LD E,A
                  0x3E, 0x34, 0xD3, 0x77,  // LD A,34h; OUT (77h),A
                  0x76});
  m.image[0x5000] = 0x66;
  Z80Context c = m.ctx();
  c.pc = 0x1000;
  c.af = 0x00FF;
  c.mem_read = rd;
  c.port_in = pin;
  c.port_out = pout;
  m.set(c);
  m.run(10000);
  c = m.ctx();
  EXPECT_EQ(c.bc, 0x0766);
  EXPECT_EQ(c.de, 0x12FF);
  EXPECT_EQ(g_port, 0x77u);
  EXPECT_EQ(g_value & 0xFF, 0x34u);
  // Null lists are empty lists.
  Machine n(b);
  n.poke(0x1000, {0x3A, 0x00, 0x20, 0xDB, 0x05, 0x76});
  n.image[0x2000] = 0x42;
  c = n.ctx();
  c.pc = 0x1000;
  c.mem_read = c.mem_write = nullptr;
  c.port_in = c.port_out = nullptr;
  n.set(c);
  n.run(1000);
  EXPECT_EQ(n.A(), 0xFF);
}

TEST_P(Z80Edge, AddressesWrapAt64K) {
  int b = GetParam();
  {
    Machine m(b);  // LD A,n at FFFF takes n from 0000
    m.poke(0xFFFF, {0x3E});
    m.poke(0x0000, {0x99});
    m.set_pc(0xFFFF);
    m.run(wait_states(b) ? 11 : 7);
    EXPECT_EQ(m.A(), 0x99);
    EXPECT_EQ(m.pc(), 0x0001);
  }
  {
    Machine m(b);  // JR at FFF0 with +20h lands at 0012
    m.poke(0xFFF0, {0x18, 0x20});
    m.set_pc(0xFFF0);
    m.run(wait_states(b) ? (b == 6 ? 16 : 11) : 7);
    EXPECT_EQ(m.pc(), 0x0012);
  }
  {
    Machine m(b);  // LD (FFFF),HL; PUSH BC with SP = 1; DD 21 across the top
    m.poke(0x1000, {0x22, 0xFF, 0xFF, 0xC5, 0x76});
    Z80Context c = m.ctx();
    c.pc = 0x1000;
    c.hl = 0x1234;
    c.bc = 0xABCD;
    c.sp = 0x0001;
    m.set(c);
    m.run(1000);
    EXPECT_EQ(m.image[0xFFFF], 0xCD);  // C over L, pushed last at FFFF
    EXPECT_EQ(m.image[0x0000], 0xAB);
    EXPECT_EQ(m.ctx().sp, 0xFFFF);
  }
  {
    Machine m(b);
    m.poke(0xFFFE, {0xDD, 0x21});
    m.poke(0x0000, {0x34, 0x12});
    m.set_pc(0xFFFE);
    m.run(wait_states(b) ? 22 : 14);
    EXPECT_EQ(m.ctx().ix, 0x1234);
  }
}

TEST_P(Z80Edge, OpcodesComeFromTheOpcodeSpace) {
  int b = GetParam();
  if (!has_opspace(b)) GTEST_SKIP() << "build 1 fetches opcodes from the data image";
  Machine m(b);
  m.use_opcode_image();
  m.image[0x10000 + 0x1000] = 0x3E;  // LD A,n in the opcode image
  m.image[0x1000] = 0x00;
  m.image[0x1001] = 0x55;            // n from the data image
  m.image[0x10000 + 0x1001] = 0x77;
  m.image[0x10000 + 0x1002] = 0xDD;  // DD CB d op: d and op from the data image
  m.image[0x10000 + 0x1003] = 0xCB;
  m.image[0x1004] = 0x05;
  m.image[0x1005] = 0xC6;            // SET 0,(IX+5)
  m.image[0x10000 + 0x1006] = 0x76;
  Z80Context c = m.ctx();
  c.pc = 0x1000;
  c.ix = 0x3000;
  m.set(c);
  m.run(1000);
  EXPECT_EQ(m.A(), 0x55);
  EXPECT_EQ(m.image[0x3005], 0x01);
  EXPECT_EQ(m.m1(), 4u);  // 3E, DD, CB, HALT
}

TEST_P(Z80Edge, GiveBackNeverDrivesElapsedBelowZero) {
  int b = GetParam();
  if (b == 1) z80_ldir_stepwise = 1;
  Machine m(b);
  if (b == 1) z80_ldir_stepwise = 1;
  g_inst = m.z.instance;
  static auto reset_elapsed = [](uint32_t a, uint32_t v, Z80MemRange*) { g_inst->elapsed = 0; };
  Z80MemRange wr[] = {{0x6000, 0x6000, {.write = +reset_elapsed}, 0}, {0xFFFF, 0, {nullptr}, 0}};
  m.poke(0x1000, {0xED, 0xB0, 0x01, 0, 0});
  Z80Context c = m.ctx();
  c.pc = 0x1000;
  c.bc = 1;
  c.hl = 0x4000;
  c.de = 0x6000;
  c.mem_write = wr;
  m.set(c);
  m.run(wait_states(b) ? 29 : 21);
  EXPECT_EQ(m.elapsed(), 0u);
}

TEST_P(Z80Edge, HaltedTimeCountsM1ForExactR) {
  int b = GetParam();
  if (b != 5 && b != 6) GTEST_SKIP() << "only builds 5 and 6 count halted time";
  Machine m(b);
  if (b == 5) m.st().r_exact = 1;
  Z80Context c = m.ctx();
  c.halted = 1;
  m.set(c);
  m.run(25);
  EXPECT_EQ(m.m1(), b == 5 ? 6u : 4u);
  m.run(25);
  EXPECT_EQ(m.m1(), b == 5 ? 12u : 8u);
  if (b == 6) {
    EXPECT_EQ(m.st().halt_m1_carry, 2u);
  }
}

TEST_P(Z80Edge, ContextSizeIsNative) {
  EXPECT_EQ(sizeof(Z80Context) % alignof(Z80Context), 0u);
  EXPECT_EQ(offsetof(Z80Instance, iff2), sizeof(Z80Context));
}

INSTANTIATE_TEST_SUITE_P(Builds, Z80Edge, testing::ValuesIn(present_builds()), build_name);

}  // namespace
