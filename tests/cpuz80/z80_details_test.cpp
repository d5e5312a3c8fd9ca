// Instruction details the builds' rules spell out, as one table of small programs run
// to HALT on every build: index halves, indexed addressing and its wraps, indexed
// rotates and bit tests, the ED group's block steps and loads, the interrupt-mode and
// I/R transfers; then the call interface (context copies, elapsed ticks, reset) and the
// read-modify-write paths through one-sided ranges.
#include <functional>

#include "cpuz80/z80_harness.h"

using namespace z80test;

namespace {

// Runs small Z80 programs on a chosen build and checks the registers and memory they leave. The
// table test gives each entry a fresh Machine, pokes its data and code, loads its registers, runs
// it and hands the final context and memory image to the entry's own check. A second test drives
// the build's function table directly, and a third installs separate read and write handler lists
// and compares a global log of calls. Contexts are copies throughout: a change takes effect only
// through set, and results must be fetched again after a run.
struct Regs {
  uint16_t af = 0, bc = 0, de = 0, hl = 0, ix = 0, iy = 0, sp = 0x8000;
};
struct Program {
  const char* name;
  // Appending the HALT at load time lets an entry list only the instructions under test; a program
  // that jumps away, like JP (IY), has to supply its own 76 at the target through mem_in.
  std::vector<int> code;                       // at 0x1000, HALT appended
  Regs in;
  // Poked into the opcode image as well as the data image, so an entry can also place code here.
  std::vector<std::pair<int, int>> mem_in;     // data bytes before
  // The second argument is the whole image; indexes 0 to FFFF are the data half, which is where
  // the checks look for stored bytes.
  std::function<void(const Z80Context&, const std::vector<uint8_t>&)> check;
};

// The parameter is the 1-based build number, which Machine turns into an index by subtracting one.
class Z80Details : public testing::TestWithParam<int> {};

TEST_P(Z80Details, ProgramTable) {
  int b = GetParam();
  // Expected low bytes of AF are sums of flag bits: S 80, Z 40, H 10, P/V 04, N 02, C 01. DEC IXH
  // from 80 gives 10+04+02 plus the kept C, so 17; BIT 7 gives 80+10 plus the kept 29, so B9.
  // Indexed addresses are taken modulo 10000: FFF0+20 is 0010. In the SBC/ADC pair, 0000-0001
  // leaves FFFF with carry, then FFFF+0001+1 leaves 0001 with H and C, so 11.
  const Program programs[] = {
      {"LD IXH,IXL copies IXL; LD IXL,IXL keeps IX; H and L untouched", {0xDD, 0x65, 0xDD, 0x6D},
       {.hl = 0x5566, .ix = 0x12AB}, {},
       [](const Z80Context& c, auto&) { EXPECT_EQ(c.ix, 0xABAB); EXPECT_EQ(c.hl, 0x5566); }},
      {"LD IXL,IXH copies IXH", {0xDD, 0x6C}, {.ix = 0x12AB}, {},
       [](const Z80Context& c, auto&) { EXPECT_EQ(c.ix, 0x1212); }},
      {"DEC IXH from 80: 7F with P/V, H and N; C kept", {0xDD, 0x25}, {.af = 0x0001, .ix = 0x8000}, {},
       [](const Z80Context& c, auto&) { EXPECT_EQ(c.ix, 0x7F00); EXPECT_EQ(c.af & 0xFF, 0x17); }},
      {"DEC IXH from 01: Z and N", {0xDD, 0x25}, {.ix = 0x0100}, {},
       [](const Z80Context& c, auto&) { EXPECT_EQ(c.ix, 0x0000); EXPECT_EQ(c.af & 0xFF, 0x42); }},
      {"INC IYL from FF: Z and H, C kept", {0xFD, 0x2C}, {.af = 0x0001, .iy = 0x00FF}, {},
       [](const Z80Context& c, auto&) { EXPECT_EQ(c.iy, 0x0000); EXPECT_EQ(c.af & 0xFF, 0x51); }},
      {"LD A,(IX+20h) with IX FFF0 reads 0010", {0xDD, 0x7E, 0x20}, {.ix = 0xFFF0}, {{0x0010, 0x77}},
       [](const Z80Context& c, auto&) { EXPECT_EQ(c.af >> 8, 0x77); }},
      {"LD B,(IX-5) with IX 0005 reads 0000", {0xDD, 0x46, 0xFB}, {.ix = 0x0005}, {{0x0000, 0x42}},
       [](const Z80Context& c, auto&) { EXPECT_EQ(c.bc >> 8, 0x42); }},
      {"LD H,(IX+d) loads H of HL; LD (IX+d),L stores L", {0xDD, 0x66, 0x01, 0xDD, 0x75, 0x02},
       {.hl = 0x0099, .ix = 0x3000}, {{0x3001, 0x55}},
       [](const Z80Context& c, auto& m) { EXPECT_EQ(c.hl, 0x5599); EXPECT_EQ(c.ix, 0x3000); EXPECT_EQ(m[0x3002], 0x99); }},
      {"SET 0,(IX-128) and (IX+127)", {0xDD, 0xCB, 0x80, 0xC6, 0xDD, 0xCB, 0x7F, 0xC6}, {.ix = 0x1100}, {},
       [](const Z80Context&, auto& m) { EXPECT_EQ(m[0x1080], 1); EXPECT_EQ(m[0x117F], 1); }},
      {"SET 0,(IX+20h) with IX FFF0 writes 0010", {0xDD, 0xCB, 0x20, 0xC6}, {.ix = 0xFFF0}, {},
       [](const Z80Context&, auto& m) { EXPECT_EQ(m[0x0010], 1); }},
      {"RLC (IX+d) on 80: 01, C set, S Z P/V clear", {0xDD, 0xCB, 0x00, 0x06}, {.af = 0x00FF, .ix = 0x3000}, {{0x3000, 0x80}},
       [](const Z80Context& c, auto& m) { EXPECT_EQ(m[0x3000], 0x01); EXPECT_EQ(c.af & 0xFF, 0x01); }},
      {"SRL (IY+d) on 01: 00 with C, Z and P/V", {0xFD, 0xCB, 0x01, 0x3E}, {.iy = 0x3000}, {{0x3001, 0x01}},
       [](const Z80Context& c, auto& m) { EXPECT_EQ(m[0x3001], 0x00); EXPECT_EQ(c.af & 0xFF, 0x45); }},
      {"BIT 7,(IX+d) on 80: S and H, C and bits 5/3 kept, nothing written", {0xDD, 0xCB, 0x00, 0x7E},
       {.af = 0x0029, .ix = 0x3000}, {{0x3000, 0x80}},
       [](const Z80Context& c, auto& m) { EXPECT_EQ(c.af & 0xFF, 0xB9); EXPECT_EQ(m[0x3000], 0x80); }},
      {"LD (nn),IX and LD IY,(nn) across FFFF", {0xDD, 0x22, 0xFF, 0xFF, 0xFD, 0x2A, 0xFF, 0xFF},
       {.ix = 0xBEEF}, {},
       [](const Z80Context& c, auto& m) { EXPECT_EQ(m[0xFFFF], 0xEF); EXPECT_EQ(m[0x0000], 0xBE); EXPECT_EQ(c.iy, 0xBEEF); }},
      {"PUSH IX with SP 0001, POP IY back", {0xDD, 0xE5, 0xFD, 0xE1}, {.ix = 0x1234, .sp = 0x0001}, {},
       [](const Z80Context& c, auto& m) { EXPECT_EQ(m[0xFFFF], 0x34); EXPECT_EQ(m[0x0000], 0x12); EXPECT_EQ(c.iy, 0x1234); EXPECT_EQ(c.sp, 0x0001); }},
      {"ED 63 stores L then H; LD (FFFF),SP wraps", {0xED, 0x63, 0x00, 0x30, 0xED, 0x73, 0xFF, 0xFF},
       {.hl = 0xA1B2, .sp = 0xC3D4}, {},
       [](const Z80Context&, auto& m) { EXPECT_EQ(m[0x3000], 0xB2); EXPECT_EQ(m[0x3001], 0xA1); EXPECT_EQ(m[0xFFFF], 0xD4); EXPECT_EQ(m[0x0000], 0xC3); }},
      {"CPIR finds 2 in 1,2,3", {0x3E, 0x02, 0xED, 0xB1}, {.bc = 3, .hl = 0x3000}, {{0x3000, 1}, {0x3001, 2}, {0x3002, 3}},
       [](const Z80Context& c, auto&) { EXPECT_EQ(c.hl, 0x3002); EXPECT_EQ(c.bc, 1); EXPECT_EQ(c.af & 0x46, 0x46); }},
      {"CPDR with BC 1 and no match: Z and P/V clear", {0x3E, 0x09, 0xED, 0xB9}, {.bc = 1, .hl = 0x3000}, {{0x3000, 1}},
       [](const Z80Context& c, auto&) { EXPECT_EQ(c.bc, 0); EXPECT_EQ(c.af & 0x44, 0x00); EXPECT_EQ(c.hl, 0x2FFF); }},
      {"LDDR copies downwards", {0xED, 0xB8}, {.bc = 2, .de = 0x4001, .hl = 0x3001}, {{0x3000, 7}, {0x3001, 8}},
       [](const Z80Context& c, auto& m) { EXPECT_EQ(m[0x4000], 7); EXPECT_EQ(m[0x4001], 8); EXPECT_EQ(c.de, 0x3FFF); }},
      {"OTDR with B 5 to an unmapped port: HL 5 lower, A kept", {0x3E, 0x66, 0xED, 0xBB}, {.bc = 0x0510, .hl = 0x3005}, {},
       [](const Z80Context& c, auto&) { EXPECT_EQ(c.hl, 0x3000); EXPECT_EQ(c.bc, 0x0010); EXPECT_EQ(c.af >> 8, 0x66); }},
      {"IN A,(C) unmapped: FF with S and P/V, C kept", {0xED, 0x78}, {.af = 0x0001, .bc = 0x0010}, {},
       [](const Z80Context& c, auto&) { EXPECT_EQ(c.af, 0xFF85); }},
      {"RRD then RLD twice: A 12/34 -> 14/23 -> 12/34 -> 13/42", {0x3E, 0x12, 0xED, 0x67, 0xED, 0x6F, 0xED, 0x6F}, {.hl = 0x3000}, {{0x3000, 0x34}},
       [](const Z80Context& c, auto& m) { EXPECT_EQ(c.af >> 8, 0x13); EXPECT_EQ(m[0x3000], 0x42); }},
      {"IM 1 resets the IM 0/1 address; LD I,A / LD A,I", {0x3E, 0x00, 0xED, 0x47, 0xED, 0x56, 0xED, 0x57}, {}, {},
       [](const Z80Context& c, auto&) { EXPECT_EQ(c.im01_addr, 0x38); EXPECT_EQ(c.int_mode, 1u); EXPECT_EQ(c.af & 0x40, 0x40); }},
      {"SBC HL,DE and ADC HL,BC", {0xED, 0x52, 0xED, 0x4A}, {.af = 0x0000, .bc = 0x0001, .de = 0x0001, .hl = 0x0000}, {},
       [](const Z80Context& c, auto&) { EXPECT_EQ(c.hl, 0x0001); EXPECT_EQ(c.af & 0xFF, 0x11); }},
      {"JP (IY)", {0xFD, 0xE9}, {.iy = 0x2000}, {{0x2000, 0x76}},
       [](const Z80Context& c, auto&) { EXPECT_EQ(c.pc, 0x2001); }},
      {"EX (SP),IX with SP FFFF", {0xDD, 0xE3}, {.ix = 0x1234, .sp = 0xFFFF}, {{0xFFFF, 0x78}, {0x0000, 0x56}},
       [](const Z80Context& c, auto& m) { EXPECT_EQ(c.ix, 0x5678); EXPECT_EQ(m[0xFFFF], 0x34); EXPECT_EQ(m[0x0000], 0x12); EXPECT_EQ(c.sp, 0xFFFF); }},
  };
  for (const Program& p : programs) {
    // Checks use EXPECT, so a failing entry doesn't stop the loop; the trace tells which entry a
    // failure belongs to.
    SCOPED_TRACE(p.name);
    Machine m(b);
    for (auto [a, v] : p.mem_in) m.poke(uint16_t(a), {v});
    for (size_t i = 0; i < p.code.size(); ++i) m.poke(uint16_t(0x1000 + i), {p.code[i]});
    m.poke(uint16_t(0x1000 + p.code.size()), {0x76});
    // Starting from the machine's own context keeps the memory base and the empty range lists its
    // constructor installed.
    Z80Context c = m.ctx();
    c.pc = 0x1000;
    c.af = p.in.af; c.bc = p.in.bc; c.de = p.in.de; c.hl = p.in.hl;
    c.ix = p.in.ix; c.iy = p.in.iy; c.sp = p.in.sp;
    // A value other than 0038, so the IM 1 entry can pass only if the instruction really rewrites
    // the address.
    c.im01_addr = 0x1234;
    m.set(c);
    // The budget is far above what any table program needs, so the repeating block instructions
    // finish and HALT is reached.
    m.run(100000);
    p.check(m.ctx(), m.image);
  }
}

TEST_P(Z80Details, CallInterface) {
  int b = GetParam();
  Machine m(b);
  const Z80BuildApi& z = m.z;
  Z80Context c = m.ctx();
  c.iff1 = 1;
  c.af = 0x1234;
  m.set(c);
  m.st().iff2 = 1;
  // This and the M1 count are arbitrary nonzero marks, so that a reset which cleared them would
  // show.
  m.st().opcode_offset = 0x10000;
  m.st().m1_count = 77;
  // Taken while IFF2 is 1. IFF2 is then cleared by hand before this copy is put back, so finding
  // it still 0 proves the copy doesn't carry it.
  Z80Context saved = m.ctx();
  // set/get context do not carry IFF2.
  m.st().iff2 = 0;
  m.set(saved);
  EXPECT_EQ(m.st().iff2, 0u);
  // reset: registers to their start values; lists, base, offset and M1 untouched.
  z.reset();
  c = m.ctx();
  EXPECT_EQ(c.af, 0);
  EXPECT_EQ(c.ix, 0xFFFF);
  EXPECT_EQ(c.iy, 0xFFFF);
  EXPECT_EQ(c.nmi_addr, 0x66);
  EXPECT_EQ(c.im01_addr, 0x38);
  EXPECT_EQ(c.iff1, 0u);
  EXPECT_EQ(c.mem_base, saved.mem_base);
  EXPECT_EQ(c.mem_read, saved.mem_read);
  EXPECT_EQ(m.st().opcode_offset, 0x10000);
  EXPECT_EQ(m.st().m1_count, 77u);
  // elapsed ticks: argument 1 returns the count and clears it.
  m.st().elapsed = 123;
  EXPECT_EQ(z.get_elapsed_ticks(0), 123u);
  // The order matters: the call with 0 before this one shows that a plain read leaves the count
  // alone, and the one after it shows that argument 1 cleared it.
  EXPECT_EQ(z.get_elapsed_ticks(1), 123u);
  EXPECT_EQ(z.get_elapsed_ticks(0), 0u);
  // EI takes effect at once; a run ending right after it leaves both flip-flops set.
  m.st().opcode_offset = 0;
  m.poke(0x1000, {0xFB});
  m.set_pc(0x1000);
  // The budget is exactly one EI: 4 cycles, or 6 on the builds with wait states. Nothing after the
  // EI gets to run, so the flip-flops are seen just as it left them.
  m.run(wait_states(b) ? 6 : 4);
  EXPECT_EQ(m.ctx().iff1, 1u);
  EXPECT_EQ(m.st().iff2, 1u);
}

// Read-modify-write through one-sided ranges: one read, then one write, each list
// searched on its own.
std::vector<std::pair<char, uint32_t>> g_rmw;
// The fixed 18 has bit 3 set and bit 0 clear, so INC and SET 0 both turn it into 19.
uint32_t rmw_read(uint32_t a, Z80MemRange*) { g_rmw.push_back({'R', a}); return 0x18; }
// Packs address and value into one number so reads and writes share a log: 05 written to 3110 is
// logged as 311005. The mask keeps higher value bits out of the address part.
void rmw_write(uint32_t a, uint32_t v, Z80MemRange*) { g_rmw.push_back({'W', (a << 8) | (v & 0xFF)}); }

TEST_P(Z80Details, ReadModifyWriteThroughOneSidedRanges) {
  int b = GetParam();
  // The two lists cover different pages, so an access in 3000-30FF has only a read handler and one
  // in 3100-31FF only a write handler; the other direction goes to the image. The closing entry
  // runs from FFFF down to 0 and so holds no address.
  Z80MemRange rd[] = {{0x3000, 0x30FF, {.read = rmw_read}, 0}, {0xFFFF, 0, {nullptr}, 0}};
  Z80MemRange wr[] = {{0x3100, 0x31FF, {.write = rmw_write}, 0}, {0xFFFF, 0, {nullptr}, 0}};
  // The image fields give the byte expected in memory afterwards. Where the handler takes the
  // write, that is the old byte: RES 3 sends 05 to the handler while 3110 keeps 0D.
  struct Case { std::vector<int> code; uint16_t hl; std::vector<std::pair<char, uint32_t>> calls; int image_addr, image_value; };
  const Case cases[] = {
      {{0x34}, 0x3010, {{'R', 0x3010}}, 0x3010, 0x19},                 // INC (HL): read handler, image write
      {{0xCB, 0x9E}, 0x3110, {{'W', 0x311000 | 0x05}}, 0x3110, 0x0D},  // RES 3,(HL): image read, handler write
      {{0xCB, 0xDE}, 0x3110, {{'W', 0x311000 | 0x0D}}, 0x3110, 0x0D},  // SET 3,(HL) with bit set: still written
      {{0xCB, 0x5E}, 0x3010, {{'R', 0x3010}}, 0x3010, 0x00},           // BIT 3,(HL): one read only
      {{0xCB, 0xC6}, 0x3020, {{'R', 0x3020}}, 0x3020, 0x19},           // SET 0,(HL): handler read, image write
  };
  for (const Case& k : cases) {
    Machine m(b);
    // The log is global because the handlers are plain functions, so the calls of the previous
    // case must be dropped first.
    g_rmw.clear();
    for (size_t i = 0; i < k.code.size(); ++i) m.poke(uint16_t(0x1000 + i), {k.code[i]});
    m.poke(uint16_t(0x1000 + k.code.size()), {0x76});
    // Operand for the cases that read from the image: 0D has bit 3 set, so RES changes it to 05
    // and SET leaves it as it is.
    m.image[0x3110] = 0x0D;
    Z80Context c = m.ctx();
    c.pc = 0x1000;
    c.hl = k.hl;
    // The context holds only pointers to these lists, so the arrays have to outlive the run; they
    // are declared outside the loop for all cases.
    c.mem_read = rd;
    c.mem_write = wr;
    m.set(c);
    m.run(1000);
    // Comparing the whole log checks number, order, address and value at once, so a repeated read
    // or an extra write also fails.
    EXPECT_EQ(g_rmw, k.calls);
    EXPECT_EQ(m.image[k.image_addr], k.image_value);
  }
}

// Builds without an exec function are left out of the list, so the tests never index an absent
// build.
INSTANTIATE_TEST_SUITE_P(Builds, Z80Details, testing::ValuesIn(present_builds()), build_name);

}  // namespace
