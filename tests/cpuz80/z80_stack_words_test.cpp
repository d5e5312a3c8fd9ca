// The stack words of the stack-handler builds go through the board's word handlers:
// a recorder reproduces, for each instruction, the order of the calls, their
// arguments and what the handler finds in the context (SP, the PC field, elapsed),
// including the wraps at SP 0xFFFF / 0x0000.
#include <memory>
#include <vector>

#include "cpuz80/z80_harness.h"

using namespace z80test;

namespace {

struct Call {
  char kind;       // 'R' read, 'W' write
  uint32_t addr;
  uint32_t value;  // written value, or 0 for a read
  uint16_t sp;     // context SP during the call
  uint16_t pc;     // context PC field during the call
  uint32_t elapsed;
  bool operator==(const Call& o) const {
    return kind == o.kind && addr == o.addr && value == o.value && sp == o.sp && pc == o.pc &&
           elapsed == o.elapsed;
  }
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << c.kind << std::hex << " addr=" << c.addr << " value=" << c.value << " sp=" << c.sp
            << " pc=" << c.pc << std::dec << " elapsed=" << c.elapsed;
}

std::vector<Call> g_calls;
Z80Instance* g_rec;

uint32_t rec_read(uint32_t a) {
  g_calls.push_back({'R', a, 0, g_rec->context.sp, g_rec->context.pc, g_rec->elapsed});
  return 0xABCD;
}
void rec_write(uint32_t a, uint32_t v) {
  g_calls.push_back({'W', a, v, g_rec->context.sp, g_rec->context.pc, g_rec->elapsed});
}

class Z80StackWords : public testing::TestWithParam<int> {
 protected:
  Machine& machine() {
    m_ = std::make_unique<Machine>(GetParam());
    g_rec = m_->z.instance;
    g_calls.clear();
    m_->st().read_word = rec_read;
    m_->st().write_word = rec_write;
    return *m_;
  }
  std::unique_ptr<Machine> m_;
};

struct Case {
  const char* name;
  std::vector<int> code;  // at 0x1000
  uint16_t sp, af;        // start state (PC = 0x1000, HL = 0x1234, IX = 0x5678)
  int32_t budget;         // plain costs; wait-state builds add their own figure
  int32_t budget_wait;
  std::vector<Call> calls;
  uint16_t sp_after, pc_after;
};

TEST_P(Z80StackWords, CallOrdersArgumentsAndContext) {
  const bool w = wait_states(GetParam());
  // elapsed figures in calls are for the plain-cost builds; wait-state builds are
  // checked with their own table below.
  const Case cases[] = {
      {"CALL nn", {0xCD, 0x00, 0x20}, 0x8000, 0, 17, 27, {{'W', 0x7FFE, 0x1003, 0x8000, 0x2000, 17}}, 0x7FFE, 0x2000},
      {"CALL nn, SP 0", {0xCD, 0x00, 0x20}, 0x0000, 0, 17, 27, {{'W', 0xFFFE, 0x1003, 0x0000, 0x2000, 17}}, 0xFFFE, 0x2000},
      {"CALL nn, SP 1", {0xCD, 0x00, 0x20}, 0x0001, 0, 17, 27, {{'W', 0xFFFF, 0x1003, 0x0001, 0x2000, 17}}, 0xFFFF, 0x2000},
      {"CALL NZ taken", {0xC4, 0x00, 0x20}, 0x8000, 0, 10, 16, {{'W', 0x7FFE, 0x1003, 0x8000, 0x2000, 17}}, 0x7FFE, 0x2000},
      {"CALL Z not taken", {0xCC, 0x00, 0x20}, 0x8000, 0, 10, 16, {}, 0x8000, 0x1003},
      {"RST 38h", {0xFF}, 0x8000, 0, 11, 17, {{'W', 0x7FFE, 0x1001, 0x7FFE, 0x1000, 11}}, 0x7FFE, 0x0038},
      {"RET", {0xC9}, 0x8000, 0, 10, 16, {{'R', 0x8000, 0, 0x8000, 0x1000, 10}}, 0x8002, 0xABCD},
      {"RET, SP FFFF", {0xC9}, 0xFFFF, 0, 10, 16, {{'R', 0xFFFF, 0, 0xFFFF, 0x1000, 10}}, 0x0001, 0xABCD},
      {"RET, SP FFFE", {0xC9}, 0xFFFE, 0, 10, 16, {{'R', 0xFFFE, 0, 0xFFFE, 0x1000, 10}}, 0x0000, 0xABCD},
      {"RET NZ taken", {0xC0}, 0x8000, 0, 5, 7, {{'R', 0x8000, 0, 0x8000, 0x1000, 11}}, 0x8002, 0xABCD},
      {"RET NZ, Z set", {0xC0}, 0x8000, 0x0040, 5, 7, {}, 0x8000, 0x1001},
      {"EX (SP),HL", {0xE3}, 0x8000, 0, 19, 29,
       {{'R', 0x8000, 0, 0x8000, 0x1000, 19}, {'W', 0x8000, 0x1234, 0x8000, 0x1000, 19}}, 0x8000, 0x1001},
      {"EX (SP),IX, SP FFFF", {0xDD, 0xE3}, 0xFFFF, 0, 23, 35,
       {{'R', 0xFFFF, 0, 0xFFFF, 0x1000, 23}, {'W', 0xFFFF, 0x5678, 0xFFFF, 0x1000, 23}}, 0xFFFF, 0x1002},
      {"RETN", {0xED, 0x45}, 0x8000, 0, 14, 22, {{'R', 0x8000, 0, 0x8000, 0x1000, 14}}, 0x8002, 0xABCD},
      {"RETI", {0xED, 0x4D}, 0x8000, 0, 14, 22, {{'R', 0x8000, 0, 0x8000, 0x1000, 14}}, 0x8002, 0xABCD},
      {"PUSH BC / POP BC use the lists", {0xC5, 0xC1}, 0x8000, 0, 21, 33, {}, 0x8000, 0x1002},
  };
  // Wait-state elapsed during the call, by case (the taken extras of CALL cc and
  // RET cc are 11 and 10 there).
  const uint32_t wait_elapsed[] = {27, 27, 27, 27, 0, 17, 16, 16, 16, 17, 0, 29, 35, 22, 22, 0};
  int i = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Machine& m = machine();
    m.poke(0x1000, {});
    for (size_t j = 0; j < k.code.size(); ++j) m.poke(uint16_t(0x1000 + j), {k.code[j]});
    Z80Context c = m.ctx();
    c.pc = 0x1000;
    c.sp = k.sp;
    c.af = k.af;
    c.hl = 0x1234;
    c.ix = 0x5678;
    m.set(c);
    m.run(w ? k.budget_wait : k.budget);
    std::vector<Call> want = k.calls;
    for (Call& call : want) call.elapsed = w ? wait_elapsed[i] : call.elapsed;
    EXPECT_EQ(g_calls, want);
    c = m.ctx();
    EXPECT_EQ(c.sp, k.sp_after);
    EXPECT_EQ(c.pc, k.pc_after);
    if (std::string(k.name).rfind("EX (SP),HL", 0) == 0) {
      EXPECT_EQ(c.hl, 0xABCD);
    }
    if (std::string(k.name).rfind("EX (SP),IX", 0) == 0) {
      EXPECT_EQ(c.ix, 0xABCD);
    }
    ++i;
  }
}

TEST_P(Z80StackWords, InterruptAcceptance) {
  int b = GetParam();
  Machine& m = machine();
  Z80Context c = m.ctx();
  c.pc = 0x4321;
  c.sp = 0x0001;
  c.int_mode = 2;
  c.i = 0x12;
  m.set(c);
  m.z.int_(0xFF);
  c = m.ctx();
  if (b == 4) {
    // Build 4 pushes straight into the data image and reads the vector from it.
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(m.image[0xFFFF], 0x21);
    EXPECT_EQ(m.image[0x0000], 0x43);
    EXPECT_EQ(c.pc, m.image[0x12FF] | (m.image[0x1300] << 8));
  } else {
    std::vector<Call> want = {{'W', 0xFFFF, 0x4321, 0xFFFF, 0x4321, 0}, {'R', 0x12FF, 0, 0xFFFF, 0x4321, 0}};
    EXPECT_EQ(g_calls, want);
    EXPECT_EQ(c.pc, 0xABCD);
  }
  EXPECT_EQ(c.sp, 0xFFFF);
  g_calls.clear();
  c.iff1 = 1;
  m.set(c);
  m.z.nmi();
  c = m.ctx();
  EXPECT_EQ(c.pc, 0x66);
  EXPECT_EQ(c.sp, 0xFFFD);
  if (b != 4) {
    std::vector<Call> want = {{'W', 0xFFFD, 0xABCD, 0xFFFD, 0xABCD, 0}};
    EXPECT_EQ(g_calls, want);
  }
}

std::vector<int> word_builds() {
  std::vector<int> v;
  for (int b : present_builds())
    if (stack_words(b)) v.push_back(b);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Builds, Z80StackWords, testing::ValuesIn(word_builds()), build_name);

}  // namespace
