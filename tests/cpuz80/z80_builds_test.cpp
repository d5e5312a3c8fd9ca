// What builds 2, 3 and 6 add to the plain build, checked against it:
// - the cost rule: every slot's charge on build 2 equals the plain build's (a taken
//   JP cc excepted: flat 10); on builds 3 and 6 it is the plain charge plus 2 for every
//   memory machine cycle (opcode fetches, operand, data and stack bytes), the taken
//   JP cc (build 6: no extra) and JR e (build 6: the standard 12, the plain build's 7)
//   being the listed exceptions;
// - the LD (nn),A publication, visible only inside that instruction's write handler;
// - a differential run of random instruction streams: identical registers and memory
//   on all six builds, elapsed as the cost tables say;
// - build 6's taken extras also leave the budget, held at 0.
#include <cstddef>
#include <cstring>
#include <random>

#include "cpuz80/z80_harness.h"

using namespace z80test;

namespace {

enum Table { MAIN, CB, ED, DD, DDCB };

bool valid(Table t, int op) {
  switch (t) {
    case MAIN: return op != 0xCB && op != 0xDD && op != 0xED && op != 0xFD;
    case CB: return true;
    case ED:
      if (op >= 0x40 && op <= 0x7F) {
        static const int bad[] = {0x4C, 0x4E, 0x54, 0x55, 0x5C, 0x5D, 0x64, 0x65, 0x66, 0x6B, 0x6C,
                                  0x6D, 0x6E, 0x70, 0x71, 0x74, 0x75, 0x76, 0x77, 0x7C, 0x7D, 0x7E, 0x7F};
        for (int b : bad) if (b == op) return false;
        return true;
      }
      return (op & 0xE4) == 0xA0;  // A0-A3, A8-AB, B0-B3, B8-BB
    case DD: {
      static const int ok[] = {0x09, 0x19, 0x29, 0x39, 0x21, 0x22, 0x2A, 0x23, 0x2B, 0x24, 0x25, 0x26,
                               0x2C, 0x2D, 0x2E, 0x34, 0x35, 0x36, 0xE1, 0xE3, 0xE5, 0xE9, 0xF9};
      for (int b : ok) if (b == op) return true;
      if (op >= 0x40 && op <= 0x7F && op != 0x76) {
        int d = (op >> 3) & 7, s = op & 7;
        return d == 4 || d == 5 || d == 6 || s == 4 || s == 5 || s == 6;
      }
      if (op >= 0x80 && op <= 0xBF) return (op & 7) >= 4 && (op & 7) <= 6;
      return false;
    }
    case DDCB: return (op & 7) == 6 && op != 0x36;
  }
  return false;
}

// Operand bytes after the opcode bytes.
int operands(Table t, int op) {
  if (t == CB) return 0;
  if (t == DDCB) return 2;
  if (t == ED) return (op & 0xC7) == 0x43 ? 2 : 0;
  if (t == DD) {
    int n = 0;
    if ((op >= 0x40 && op <= 0xBF && ((op & 7) == 6 || (op >= 0x70 && op <= 0x77))) || op == 0x34 ||
        op == 0x35 || op == 0x36)
      n = 1;
    if (op == 0x26 || op == 0x2E || op == 0x36) ++n;
    if (op == 0x21 || op == 0x22 || op == 0x2A) n += 2;
    return n;
  }
  static const int imm8[] = {0x06, 0x0E, 0x16, 0x1E, 0x26, 0x2E, 0x36, 0x3E, 0x10, 0x18, 0x20, 0x28,
                             0x30, 0x38, 0xD3, 0xDB, 0xC6, 0xCE, 0xD6, 0xDE, 0xE6, 0xEE, 0xF6, 0xFE};
  for (int o : imm8) if (o == op) return 1;
  static const int imm16[] = {0x01, 0x11, 0x21, 0x31, 0x22, 0x2A, 0x32, 0x3A, 0xC3, 0xCD};
  for (int o : imm16) if (o == op) return 2;
  if ((op & 0xC7) == 0xC2 || (op & 0xC7) == 0xC4) return 2;
  return 0;
}

// Data bytes read or written (stack bytes included), given whether a condition holds.
int data_cycles(Table t, int op, bool taken) {
  switch (t) {
    case CB: return (op & 7) != 6 ? 0 : (op >= 0x40 && op < 0x80) ? 1 : 2;
    case DDCB: return (op >= 0x40 && op < 0x80) ? 1 : 2;
    case ED:
      if ((op & 0xC7) == 0x43) return 2;
      if (op == 0x45 || op == 0x4D || op == 0x67 || op == 0x6F) return 2;
      if (op >= 0xA0) return (op & 3) == 0 ? 2 : 1;
      return 0;
    case DD:
      if (op == 0x22 || op == 0x2A || op == 0xE1 || op == 0xE5) return 2;
      if (op == 0xE3) return 4;
      if (op == 0x34 || op == 0x35) return 2;
      return operands(DD, op) >= 1 && op != 0x21 && op != 0x26 && op != 0x2E ? 1 : 0;
    case MAIN:
      break;
  }
  if ((op >= 0x40 && op <= 0xBF && ((op & 7) == 6 || (op >= 0x70 && op <= 0x77)) && op != 0x76) ||
      op == 0x02 || op == 0x12 || op == 0x0A || op == 0x1A || op == 0x36 || op == 0x32 || op == 0x3A)
    return 1;
  if (op == 0x34 || op == 0x35 || op == 0x22 || op == 0x2A || op == 0xC9 || op == 0xCD) return 2;
  if ((op & 0xCF) == 0xC1 || (op & 0xCF) == 0xC5 || (op & 0xC7) == 0xC7) return 2;  // POP, PUSH, RST
  if (op == 0xE3) return 4;
  if ((op & 0xC7) == 0xC0 || (op & 0xC7) == 0xC4) return taken ? 2 : 0;  // RET cc, CALL cc
  return 0;
}

int fetches(Table t) { return t == MAIN ? 1 : 2; }

std::vector<int> prefix_of(Table t, int op) {
  switch (t) {
    case MAIN: return {op};
    case CB: return {0xCB, op};
    case ED: return {0xED, op};
    case DD: return {0xDD, op};
    case DDCB: return {0xDD, 0xCB, 0x00, op};
  }
  return {};
}

// Runs one slot from a fixed state and returns the elapsed count: the instruction is
// followed by ED 00 (invalid), as are all its possible jump targets, so the run ends
// right after it.
uint32_t elapsed_of(int b, Table t, int op) {
  Machine m(b);
  for (int a : {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x4000, 0x5000}) m.poke(uint16_t(a), {0xED, 0x00});
  std::vector<int> bytes = prefix_of(t, op);
  int len = int(bytes.size()) + (t == DDCB ? 0 : operands(t, op));
  for (size_t i = bytes.size(); i < size_t(len); ++i) bytes.push_back(0);
  bytes.push_back(0xED);
  bytes.push_back(0x00);
  for (size_t i = 0; i < bytes.size(); ++i) m.poke(uint16_t(0x1000 + i), {bytes[i]});
  Z80Context c = m.ctx();
  c.af = 0;
  c.bc = 0x0001;
  c.de = 0x6000;
  c.hl = 0x4000;
  c.ix = c.iy = 0x5000;
  c.sp = 0x8000;
  c.pc = 0x1000;
  c.int_mode = 1;
  m.set(c);
  m.run(100000);
  return m.elapsed();
}

bool jp_cc(Table t, int op) { return t == MAIN && (op & 0xC7) == 0xC2; }
bool cond_taken(Table t, int op) {  // with F = 0 and B = 0
  if (t != MAIN) return false;
  if (op == 0x10) return true;
  if ((op >= 0x20 && op <= 0x38 && (op & 7) == 0)) return ((op >> 3) & 1) == 0;
  if ((op & 0xC7) == 0xC0 || (op & 0xC7) == 0xC2 || (op & 0xC7) == 0xC4) return ((op >> 3) & 1) == 0;
  return false;
}

TEST(Z80CostRule, Builds2And3And6AgainstThePlainBuild) {
  for (Table t : {MAIN, CB, ED, DD, DDCB}) {
    for (int op = 0; op < 256; ++op) {
      if (!valid(t, op) || (t == MAIN && op == 0x76)) continue;
      SCOPED_TRACE(testing::Message() << "table " << t << " op " << std::hex << op);
      uint32_t plain = elapsed_of(1, t, op);
      bool taken = cond_taken(t, op);
      int mc = fetches(t) + operands(t, op) + data_cycles(t, op, taken);
      // Build 2: the plain charge, except a taken JP cc (plain + 7 on elapsed).
      uint32_t want2 = plain - ((jp_cc(t, op) && taken) ? 7 : 0);
      EXPECT_EQ(elapsed_of(2, t, op), want2);
      // Build 3: plain + 2 per memory machine cycle.
      EXPECT_EQ(elapsed_of(3, t, op), plain + 2 * mc);
      // Build 6: the same, with the two listed exceptions.
      uint32_t want6 = plain + 2 * mc;
      if (jp_cc(t, op) && taken) want6 -= 7;
      if (t == MAIN && op == 0x18) want6 += 5;
      EXPECT_EQ(elapsed_of(6, t, op), want6);
    }
  }
}

// LD (nn),A publication.
Z80Instance* g_inst;
std::vector<int32_t> g_seen_pub;
void record_pub(uint32_t, uint32_t, Z80MemRange*) { g_seen_pub.push_back(g_inst->ld_nn_a_pc); }

TEST(Z80Publication, OnlyInsideTheWriteOfLdNnA) {
  for (int b : present_builds()) {
    SCOPED_TRACE(b);
    Machine m(b);
    g_inst = m.z.instance;
    g_seen_pub.clear();
    Z80MemRange wr[] = {{0x9000, 0x9FFF, {.write = record_pub}, 0}, {0xFFFF, 0, {nullptr}, 0}};
    m.poke(0x1000, {0x32, 0x34, 0x92,        // LD (9234h),A  -> publishes 1000h
                    0x21, 0x00, 0x90, 0x77,  // LD HL,9000h; LD (HL),A
                    0xC5,                    // PUSH BC (SP in the range)
                    0xED, 0x73, 0x10, 0x90,  // LD (9010h),SP
                    0x32, 0x00, 0x20,        // LD (2000h),A: no range, nothing published
                    0x76});
    Z80Context c = m.ctx();
    c.pc = 0x1000;
    c.sp = 0x9800;
    c.mem_write = wr;
    m.set(c);
    m.run(100000);
    bool publishes = b == 3 || b == 6;
    std::vector<int32_t> want = {publishes ? 0x1000 : -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(g_seen_pub, want);
    EXPECT_EQ(m.st().ld_nn_a_pc, -1);
  }
}

TEST(Z80Build6, TakenExtrasLeaveTheBudgetHeldAtZero) {
  struct Case { std::initializer_list<int> code; int32_t budget; uint32_t elapsed; uint16_t pc; };
  const Case cases[] = {
      {{0x20, 0x10}, 11, 16, 0x1012},        // JR NZ taken with 11 left
      {{0xC4, 0x00, 0x20}, 16, 27, 0x2000},  // CALL NZ taken with exactly 16 left
      {{0xC2, 0x00, 0x20}, 16, 16, 0x2000},  // JP NZ: 16 taken or not
      {{0x10, 0x10}, 12, 17, 0x1012},        // DJNZ taken
  };
  for (const Case& k : cases) {
    Machine m(6);
    m.poke(0x1000, k.code);
    m.set_pc(0x1000);
    EXPECT_EQ(m.run(k.budget), Z80_OUT_OF_CYCLES);
    EXPECT_EQ(m.elapsed(), k.elapsed);
    // Cycles left were 0: the NOP at the target was turned back (0 - 6, wrapped).
    EXPECT_EQ(m.st().cycles_left, uint32_t(-6));
    EXPECT_EQ(m.pc(), k.pc);
  }
  // Build 3 keeps the extras on elapsed only: a taken JP cc charges 16 and reports 23.
  Machine m(3);
  m.poke(0x1000, {0xC2, 0x00, 0x20, 0x00});
  m.set_pc(0x1000);
  m.run(16);
  EXPECT_EQ(m.elapsed(), 23u);
  EXPECT_EQ(m.pc(), 0x2000);
}

// Differential run: random streams of instructions whose effect is the same on every
// build (no branches, stack words, HALT, R, block repeats or I/O); memory writes only
// through (IX+d) with IX fixed and PUSH/POP around a fixed SP.
struct Insn { std::vector<int> bytes; };

std::vector<Insn> random_program(std::mt19937& rng, int n) {
  std::vector<Insn> p;
  auto r8 = [&] { return int(rng() & 0xFF); };
  auto reg = [&] { int r; do r = int(rng() % 8); while (r == 6); return r; };
  for (int i = 0; i < n; ++i) {
    switch (rng() % 14) {
      case 0: p.push_back({{0x40 | (reg() << 3) | reg()}}); break;              // LD r,r'
      case 1: p.push_back({{0x06 | (reg() << 3), r8()}}); break;                // LD r,n
      case 2: p.push_back({{0x80 | int(rng() % 8) << 3 | reg()}}); break;       // ALU r
      case 3: p.push_back({{0xC6 | int(rng() % 8) << 3, r8()}}); break;         // ALU n
      case 4: p.push_back({{0x04 | (reg() << 3) | int(rng() % 2)}}); break;     // INC/DEC r
      case 5: { static const int o[] = {0x07, 0x0F, 0x17, 0x1F, 0x27, 0x2F, 0x37, 0x3F, 0x08, 0xD9,
                                        0xEB, 0x09, 0x19, 0x29, 0x03, 0x0B, 0x13, 0x23};
                p.push_back({{o[rng() % (sizeof o / sizeof *o)]}}); break; }
      case 6: {  // CB on registers; on (HL) only BIT (a read)
        int op = int(rng() % 256);
        if ((op & 7) == 6) op = (op & 0x3F) | 0x40;
        p.push_back({{0xCB, op}});
        break;
      }
      case 7: p.push_back({{0xDD, 0x86 | int(rng() % 8) << 3, int(rng() % 64)}}); break;  // ALU (IX+d)
      case 8: p.push_back({{0xDD, 0x70 | reg(), int(rng() % 64)}}); break;      // LD (IX+d),r
      case 9: p.push_back({{0xDD, 0x46 | (reg() << 3), int(rng() % 64)}}); break;  // LD r,(IX+d)
      case 10: {  // DD CB d op, SLL (invalid) replaced by SRL
        int d = int(rng() % 64), op = 0x06 | int(rng() % 32) << 3;
        p.push_back({{0xDD, 0xCB, d, op == 0x36 ? 0x3E : op}});
        break;
      }
      case 11: { static const int o[] = {0x44, 0x42, 0x52, 0x4A, 0x5A, 0x6A, 0x7A, 0x62};
                 p.push_back({{0xED, o[rng() % 8]}}); break; }                  // NEG, ADC/SBC HL
      case 12: p.push_back({{0xFD, 0x24 | int(rng() % 2) | (int(rng() % 2) << 3)}}); break;  // INC/DEC IYH/IYL
      case 13: p.push_back({{0xC5 | int(rng() % 3) << 4}}); p.push_back({{0xC1 | int(rng() % 3) << 4}}); break;  // PUSH, POP
    }
  }
  return p;
}

uint32_t insn_cost(int b, const Insn& in) {
  // Charges from the transcribed groups of the builds' tables.
  bool w = wait_states(b);
  const auto& x = in.bytes;
  if (x[0] == 0xCB) return (x[1] & 7) == 6 ? (w ? 18 : 12) : (w ? 12 : 8);
  if (x[0] == 0xED) return x[1] == 0x44 ? (w ? 12 : 8) : (w ? 19 : 15);
  if (x[0] == 0xFD) return w ? 13 : 9;
  if (x[0] == 0xDD) {
    if (x[1] == 0xCB) return (x[3] >= 0x40 && x[3] < 0x80) ? (w ? 30 : 20) : (w ? 35 : 23);
    return w ? 27 : 19;
  }
  int op = x[0];
  if ((op & 0xCF) == 0xC5) return w ? 17 : 11;
  if ((op & 0xCF) == 0xC1) return w ? 16 : 10;
  if ((op & 0xC7) == 0x06 || (op & 0xC7) == 0xC6) return w ? 11 : 7;
  if ((op & 0xCF) == 0x09) return w ? 13 : 11;
  if ((op & 0xC7) == 0x03) return w ? 8 : 6;
  return w ? 6 : 4;
}

TEST(Z80Differential, RandomStreamsAgreeOnEveryBuild) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    std::vector<Insn> prog = random_program(rng, 60);
    std::vector<uint8_t> bytes;
    for (const Insn& in : prog) bytes.insert(bytes.end(), in.bytes.begin(), in.bytes.end());
    Z80Context first{};
    std::vector<uint8_t> first_mem;
    uint16_t seed_regs[4] = {uint16_t(rng()), uint16_t(rng()), uint16_t(rng()), uint16_t(rng())};
    for (int b : present_builds()) {
      SCOPED_TRACE(testing::Message() << "round " << round << " build " << b);
      Machine m(b);
      for (size_t i = 0; i < bytes.size(); ++i) m.poke(uint16_t(0x1000 + i), {bytes[i]});
      for (int i = 0; i < 0x100; ++i) m.image[0x8000 + i] = uint8_t(i * 7);
      Z80Context c = m.ctx();
      c.pc = 0x1000;
      c.af = seed_regs[0];
      c.bc = seed_regs[1];
      c.de = seed_regs[2];
      c.hl = seed_regs[3];
      c.ix = 0x8000;
      c.iy = 0x1234;
      c.sp = 0xC000;
      m.set(c);
      uint32_t want = 0;
      for (const Insn& in : prog) want += insn_cost(b, in);
      EXPECT_EQ(m.run(int32_t(want)), Z80_OUT_OF_CYCLES);
      EXPECT_EQ(m.elapsed(), want);
      c = m.ctx();
      EXPECT_EQ(c.pc, 0x1000 + bytes.size());
      EXPECT_EQ(m.m1(), has_opspace(b) ? [&] { uint32_t n = 0; for (auto& in : prog) n += in.bytes[0] == 0xCB || in.bytes[0] == 0xDD || in.bytes[0] == 0xED || in.bytes[0] == 0xFD ? 2 : 1; return n; }() : 0u);
      std::vector<uint8_t> mem(m.image.begin(), m.image.begin() + 0x10000);
      if (b == present_builds().front()) {
        first = c;
        first_mem = mem;
        continue;
      }
      c.r = first.r;  // R is pseudo on some builds, exact on others
      const size_t from = offsetof(Z80Context, int_count);
      EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&c) + from,
                            reinterpret_cast<const char*>(&first) + from, sizeof c - from), 0);
      EXPECT_TRUE(mem == first_mem);
    }
  }
}

}  // namespace
