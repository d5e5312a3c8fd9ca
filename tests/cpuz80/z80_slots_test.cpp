// Every slot of every dispatch table on every build: a budget equal to the slot's cost
// runs it (elapsed = cost + the taken extra, M1 +1 or +2, PC past it), one cycle less
// turns it back whole (PC on its first byte, M1 and elapsed unchanged); invalid slots
// end the run with the prefix address (d's address for DD CB / FD CB). The expected
// costs are transcribed here from the cost tables of the builds, independently of the
// engine's own tables.
#include <map>

#include "cpuz80/z80_harness.h"

using namespace z80test;

namespace {

// Plain main table (builds 1, 2, 4, 5 base costs), row = high nibble. 0 = prefix.
const uint8_t kPlainMain[256] = {
    4, 10, 7, 6, 4, 4, 7, 4, 4, 11, 7, 6, 4, 4, 7, 4,         // 0
    8, 10, 7, 6, 4, 4, 7, 4, 7, 11, 7, 6, 4, 4, 7, 4,         // 1
    7, 10, 16, 6, 4, 4, 7, 4, 7, 11, 16, 6, 4, 4, 7, 4,       // 2
    7, 10, 13, 6, 11, 11, 10, 4, 7, 11, 13, 6, 4, 4, 7, 4,    // 3
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // 4
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // 5
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // 6
    7, 7, 7, 7, 7, 7, 4, 7, 4, 4, 4, 4, 4, 4, 7, 4,           // 7
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // 8
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // 9
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // A
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // B
    5, 10, 10, 10, 10, 11, 7, 11, 5, 10, 10, 0, 10, 17, 7, 11,  // C
    5, 10, 10, 11, 10, 11, 7, 11, 5, 4, 10, 11, 10, 0, 7, 11,   // D
    5, 10, 10, 19, 10, 11, 7, 11, 5, 4, 10, 4, 10, 0, 7, 11,    // E
    5, 10, 10, 4, 10, 11, 7, 11, 5, 6, 10, 4, 10, 0, 7, 11,     // F
};

// Wait-state main table as build 6's grid gives it (build 3 differs only at JR e).
const uint8_t kWaitMain[256] = {
    6, 16, 11, 8, 6, 6, 11, 6, 6, 13, 11, 8, 6, 6, 11, 6,         // 0
    12, 16, 11, 8, 6, 6, 11, 6, 16, 13, 11, 8, 6, 6, 11, 6,       // 1
    11, 16, 26, 8, 6, 6, 11, 6, 11, 13, 26, 8, 6, 6, 11, 6,       // 2
    11, 16, 21, 8, 17, 17, 16, 6, 11, 13, 21, 8, 6, 6, 11, 6,     // 3
    6, 6, 6, 6, 6, 6, 11, 6, 6, 6, 6, 6, 6, 6, 11, 6,             // 4
    6, 6, 6, 6, 6, 6, 11, 6, 6, 6, 6, 6, 6, 6, 11, 6,             // 5
    6, 6, 6, 6, 6, 6, 11, 6, 6, 6, 6, 6, 6, 6, 11, 6,             // 6
    11, 11, 11, 11, 11, 11, 6, 11, 6, 6, 6, 6, 6, 6, 11, 6,       // 7
    6, 6, 6, 6, 6, 6, 11, 6, 6, 6, 6, 6, 6, 6, 11, 6,             // 8
    6, 6, 6, 6, 6, 6, 11, 6, 6, 6, 6, 6, 6, 6, 11, 6,             // 9
    6, 6, 6, 6, 6, 6, 11, 6, 6, 6, 6, 6, 6, 6, 11, 6,             // A
    6, 6, 6, 6, 6, 6, 11, 6, 6, 6, 6, 6, 6, 6, 11, 6,             // B
    7, 16, 16, 16, 16, 17, 11, 17, 7, 16, 16, 0, 16, 27, 11, 17,  // C
    7, 16, 16, 15, 16, 17, 11, 17, 7, 6, 16, 15, 16, 0, 11, 17,   // D
    7, 16, 16, 29, 16, 17, 11, 17, 7, 6, 16, 6, 16, 0, 11, 17,    // E
    7, 16, 16, 6, 16, 17, 11, 17, 7, 8, 16, 6, 16, 0, 11, 17,     // F
};

// ED table: {plain, wait} per valid second byte (repeats: the per-iteration charge).
const std::map<int, std::pair<int, int>>& ed_costs() {
  static const std::map<int, std::pair<int, int>> m = [] {
    std::map<int, std::pair<int, int>> t;
    for (int op : {0x40, 0x48, 0x50, 0x58, 0x60, 0x68, 0x78}) t[op] = {12, 16};
    for (int op : {0x41, 0x49, 0x51, 0x59, 0x61, 0x69, 0x79}) t[op] = {12, 16};
    for (int op : {0x42, 0x52, 0x62, 0x72, 0x4A, 0x5A, 0x6A, 0x7A}) t[op] = {15, 19};
    for (int op : {0x43, 0x53, 0x63, 0x73, 0x4B, 0x5B, 0x7B}) t[op] = {20, 32};
    t[0x44] = {8, 12};
    t[0x45] = t[0x4D] = {14, 22};
    for (int op : {0x46, 0x56, 0x5E}) t[op] = {8, 12};
    for (int op : {0x47, 0x4F, 0x57, 0x5F}) t[op] = {9, 13};
    t[0x67] = t[0x6F] = {18, 26};
    t[0xA0] = t[0xA8] = {16, 24};
    t[0xA1] = t[0xA9] = {16, 22};
    t[0xA2] = t[0xAA] = {16, 22};
    t[0xA3] = t[0xAB] = {16, 22};
    t[0xB0] = t[0xB8] = {21, 29};
    t[0xB1] = t[0xB9] = {21, 27};
    t[0xB2] = t[0xBA] = {21, 27};
    t[0xB3] = t[0xBB] = {16, 22};
    return t;
  }();
  return m;
}

// DD / FD table: {plain, wait}; the CB slot is the DD CB step (charges nothing).
const std::map<int, std::pair<int, int>>& dd_costs() {
  static const std::map<int, std::pair<int, int>> m = [] {
    std::map<int, std::pair<int, int>> t;
    for (int op : {0x09, 0x19, 0x29, 0x39}) t[op] = {15, 19};
    t[0x21] = {14, 22};
    t[0x22] = t[0x2A] = {20, 32};
    t[0x23] = t[0x2B] = {10, 14};
    for (int op : {0x24, 0x25, 0x2C, 0x2D}) t[op] = {9, 13};
    t[0x26] = t[0x2E] = {9, 15};
    t[0x34] = t[0x35] = {23, 33};
    t[0x36] = {19, 29};
    for (int op : {0x44, 0x4C, 0x54, 0x5C, 0x7C, 0x45, 0x4D, 0x55, 0x5D, 0x7D, 0x60, 0x61, 0x62,
                   0x63, 0x64, 0x65, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6F})
      t[op] = {9, 13};
    for (int op : {0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x7E, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77})
      t[op] = {19, 27};
    for (int k = 0; k < 8; ++k) {
      t[0x84 + 8 * k] = t[0x85 + 8 * k] = {9, 13};
      t[0x86 + 8 * k] = {19, 27};
    }
    t[0xE1] = {14, 22};
    t[0xE3] = {23, 35};
    t[0xE5] = {15, 23};
    t[0xE9] = {8, 12};
    t[0xF9] = {10, 14};
    t[0xCB] = {0, 0};
    return t;
  }();
  return m;
}

// Taken extras per build: DJNZ, JR cc, JP cc, CALL cc, RET cc, JR e.
struct Extras { int djnz, jrcc, jpcc, callcc, retcc, jr; };
Extras extras(int b) {
  switch (b) {
    case 1: return {5, 5, 7, 7, 6, 0};
    case 2: return {5, 5, 0, 7, 6, 0};
    case 3: return {5, 5, 7, 11, 10, 0};
    case 4: case 5: return {5, 5, 0, 7, 6, 5};
    default: return {5, 5, 0, 11, 10, 0};
  }
}

// Base cost of a main-table slot on build b.
int main_cost(int b, int op) {
  if (!wait_states(b)) return kPlainMain[op];
  if (b == 3 && op == 0x18) return 11;  // JR e: plain 7 + two memory cycles
  return kWaitMain[op];
}

// Start state: F = 0, so NZ, NC, PO and P hold; B = 0 (DJNZ jumps), BC = 1 (block
// transfers and searches end after one step), HL/DE/IX/IY point at free memory.
Z80Context start_state(Machine& m, uint16_t pc) {
  Z80Context c = m.ctx();
  c.af = 0x0000;
  c.bc = 0x0001;
  c.de = 0x6000;
  c.hl = 0x4000;
  c.ix = c.iy = 0x5000;
  c.sp = 0x8000;
  c.pc = pc;
  c.int_mode = 1;
  return c;
}

bool cond_holds(int k) { return (k & 1) == 0; }  // with F = 0

// Expected elapsed after running one main-table slot with a budget of exactly its cost,
// and whether the PC is checked against the instruction length.
struct MainExpect { int elapsed; bool check_pc; int len; };
MainExpect main_expect(int b, int op) {
  Extras x = extras(b);
  int cost = main_cost(b, op);
  int len = 1;
  static const int imm8[] = {0x06, 0x0E, 0x16, 0x1E, 0x26, 0x2E, 0x36, 0x3E, 0x10, 0x18, 0x20,
                             0x28, 0x30, 0x38, 0xD3, 0xDB, 0xC6, 0xCE, 0xD6, 0xDE, 0xE6, 0xEE,
                             0xF6, 0xFE};
  static const int imm16[] = {0x01, 0x11, 0x21, 0x31, 0x22, 0x2A, 0x32, 0x3A, 0xC3, 0xCD};
  for (int o : imm8) if (o == op) len = 2;
  for (int o : imm16) if (o == op) len = 3;
  if ((op & 0xC7) == 0xC2 || (op & 0xC7) == 0xC4) len = 3;
  int el = cost;
  bool taken = false, control = false;
  if (op == 0x10) { taken = true; el += x.djnz; }
  else if (op == 0x18) { control = true; el += x.jr; }
  else if (op >= 0x20 && op <= 0x38 && (op & 7) == 0) { taken = cond_holds((op >> 3) & 3); if (taken) el += x.jrcc; }
  else if ((op & 0xC7) == 0xC2) { taken = cond_holds((op >> 3) & 7); if (taken) el += x.jpcc; }
  else if ((op & 0xC7) == 0xC4) { taken = cond_holds((op >> 3) & 7); if (taken) el += x.callcc; }
  else if ((op & 0xC7) == 0xC0) { taken = cond_holds((op >> 3) & 7); if (taken) el += x.retcc; }
  else if ((op & 0xC7) == 0xC7 || op == 0xC3 || op == 0xC9 || op == 0xCD || op == 0xE9) control = true;
  return {el, !(taken || control), len};
}

class Z80Slots : public testing::TestWithParam<int> {};

// Runs bytes at 0x1000 with the budget; returns the machine for inspection.
void run_slot(Machine& m, std::initializer_list<int> bytes, int32_t budget) {
  m.poke(0x1000, bytes);
  m.set(start_state(m, 0x1000));
  m.st().m1_count = 100;
  m.run(budget);
}

TEST_P(Z80Slots, MainTableEverySlot) {
  int b = GetParam();
  int m1_step = has_opspace(b) ? 1 : 0;
  for (int op = 0; op < 256; ++op) {
    if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD) continue;
    SCOPED_TRACE(testing::Message() << "opcode " << std::hex << op);
    int cost = main_cost(b, op);
    MainExpect e = main_expect(b, op);
    {
      Machine m(b);
      run_slot(m, {op, 0x00, 0x00}, cost);
      EXPECT_EQ(m.elapsed(), uint32_t(e.elapsed));
      EXPECT_EQ(m.m1(), uint32_t(100 + m1_step));
      if (e.check_pc) {
        EXPECT_EQ(m.pc(), 0x1000 + e.len);
      }
    }
    {
      Machine m(b);
      run_slot(m, {op, 0x00, 0x00}, cost - 1);
      EXPECT_EQ(m.elapsed(), 0u);
      EXPECT_EQ(m.m1(), 100u);
      EXPECT_EQ(m.pc(), 0x1000);
      EXPECT_EQ(m.ctx().halted, 0u);
    }
  }
}

TEST_P(Z80Slots, CbTableEverySlot) {
  int b = GetParam();
  int m1_step = has_opspace(b) ? 2 : 0;
  for (int op = 0; op < 256; ++op) {
    SCOPED_TRACE(testing::Message() << "CB " << std::hex << op);
    bool hl = (op & 7) == 6, bit = op >= 0x40 && op < 0x80;
    int cost = wait_states(b) ? (hl ? (bit ? 18 : 23) : 12) : (hl ? (bit ? 12 : 15) : 8);
    Machine m(b);
    run_slot(m, {0xCB, op}, cost);
    EXPECT_EQ(m.elapsed(), uint32_t(cost));
    EXPECT_EQ(m.m1(), uint32_t(100 + m1_step));
    EXPECT_EQ(m.pc(), 0x1002);
    Machine n(b);
    run_slot(n, {0xCB, op}, cost - 1);
    EXPECT_EQ(n.elapsed(), 0u);
    EXPECT_EQ(n.m1(), 100u);
    EXPECT_EQ(n.pc(), 0x1000);
  }
}

TEST_P(Z80Slots, EdTableEverySlot) {
  int b = GetParam();
  int m1_step = has_opspace(b) ? 2 : 0;
  int valid = 0;
  for (int op = 0; op < 256; ++op) {
    SCOPED_TRACE(testing::Message() << "ED " << std::hex << op);
    auto it = ed_costs().find(op);
    Machine m(b);
    if (it == ed_costs().end()) {
      m.poke(0x1000, {0xED, op});
      m.set(start_state(m, 0x1000));
      EXPECT_EQ(m.run(1000), 0x1000u);
      EXPECT_EQ(m.elapsed(), 0u);
      EXPECT_EQ(m.m1(), uint32_t(m1_step));
      EXPECT_EQ(m.pc(), 0x1000);
      continue;
    }
    ++valid;
    int cost = wait_states(b) ? it->second.second : it->second.first;
    bool ends_block = op == 0xB0 || op == 0xB8 || op == 0xB1 || op == 0xB9;  // BC = 1: last step
    bool is_ret = op == 0x45 || op == 0x4D;
    int len = (op & 0xC7) == 0x43 ? 4 : 2;
    // After the last step of a block the 5 given back would run a NOP; LD BC,nn follows.
    if (ends_block) run_slot(m, {0xED, op, 0x01, 0x00, 0x00}, cost);
    else run_slot(m, {0xED, op, 0x00, 0x30}, cost);
    EXPECT_EQ(m.elapsed(), uint32_t(ends_block ? cost - 5 : cost));
    EXPECT_EQ(m.m1(), uint32_t(100 + m1_step));
    if (!is_ret) {
      EXPECT_EQ(m.pc(), 0x1000 + len);
    }
    Machine n(b);
    run_slot(n, {0xED, op, 0x00, 0x30}, cost - 1);
    EXPECT_EQ(n.elapsed(), 0u);
    EXPECT_EQ(n.m1(), 100u);
    EXPECT_EQ(n.pc(), 0x1000);
  }
  EXPECT_EQ(valid, 57);
}

TEST_P(Z80Slots, IndexTablesEverySlot) {
  int b = GetParam();
  int m1_step = has_opspace(b) ? 2 : 0;
  for (int prefix : {0xDD, 0xFD}) {
    int valid = 0;
    for (int op = 0; op < 256; ++op) {
      SCOPED_TRACE(testing::Message() << std::hex << prefix << " " << op);
      if (op == 0xCB) { ++valid; continue; }  // the DD CB table below
      auto it = dd_costs().find(op);
      Machine m(b);
      if (it == dd_costs().end()) {
        m.poke(0x1000, {prefix, op, 0x00, 0x00});
        m.set(start_state(m, 0x1000));
        EXPECT_EQ(m.run(1000), 0x1000u);
        EXPECT_EQ(m.elapsed(), 0u);
        EXPECT_EQ(m.m1(), uint32_t(m1_step));
        continue;
      }
      ++valid;
      int cost = wait_states(b) ? it->second.second : it->second.first;
      bool disp = (op >= 0x40 && op < 0xC0 && ((op & 7) == 6 || (op >= 0x70 && op <= 0x77))) ||
                  op == 0x34 || op == 0x35 || op == 0x36;
      int len = 2 + (disp ? 1 : 0) + ((op == 0x26 || op == 0x2E || op == 0x36) ? 1 : 0) +
                ((op == 0x21 || op == 0x22 || op == 0x2A) ? 2 : 0);
      run_slot(m, {prefix, op, 0x02, 0x30}, cost);
      EXPECT_EQ(m.elapsed(), uint32_t(cost));
      EXPECT_EQ(m.m1(), uint32_t(100 + m1_step));
      if (op != 0xE9) {
        EXPECT_EQ(m.pc(), 0x1000 + len);
      }
      Machine n(b);
      run_slot(n, {prefix, op, 0x02, 0x30}, cost - 1);
      EXPECT_EQ(n.elapsed(), 0u);
      EXPECT_EQ(n.m1(), 100u);
      EXPECT_EQ(n.pc(), 0x1000);
    }
    EXPECT_EQ(valid, 86);
  }
}

TEST_P(Z80Slots, IndexBitTableEverySlot) {
  int b = GetParam();
  int m1_step = has_opspace(b) ? 2 : 0;
  for (int prefix : {0xDD, 0xFD}) {
    int valid = 0;
    for (int op = 0; op < 256; ++op) {
      SCOPED_TRACE(testing::Message() << std::hex << prefix << " CB 05 " << op);
      Machine m(b);
      if ((op & 7) != 6 || op == 0x36) {
        m.poke(0x1000, {prefix, 0xCB, 0x05, op});
        m.set(start_state(m, 0x1000));
        EXPECT_EQ(m.run(1000), 0x1002u);  // the displacement byte's address
        EXPECT_EQ(m.pc(), 0x1002);
        EXPECT_EQ(m.elapsed(), 0u);
        EXPECT_EQ(m.m1(), uint32_t(m1_step));
        continue;
      }
      ++valid;
      bool bit = op >= 0x40 && op < 0x80;
      int cost = wait_states(b) ? (bit ? 30 : 35) : (bit ? 20 : 23);
      run_slot(m, {prefix, 0xCB, 0x05, op}, cost);
      EXPECT_EQ(m.elapsed(), uint32_t(cost));
      EXPECT_EQ(m.m1(), uint32_t(100 + m1_step));
      EXPECT_EQ(m.pc(), 0x1004);
      Machine n(b);
      run_slot(n, {prefix, 0xCB, 0x05, op}, cost - 1);
      EXPECT_EQ(n.elapsed(), 0u);
      EXPECT_EQ(n.m1(), 100u);
      EXPECT_EQ(n.pc(), 0x1000);
    }
    EXPECT_EQ(valid, 31);
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, Z80Slots, testing::ValuesIn(present_builds()), build_name);

}  // namespace
