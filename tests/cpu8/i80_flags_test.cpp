// The flag formulas the 8080 and 8085 share, one instruction at a time on both
// processors; then the few instructions where the 8085's flags differ.
#include <string>
#include <vector>

#include "cpu8/i80_harness.h"

using namespace i80test;

namespace {

// Holds what a case loads and then checks. DE is not among them: the XCHG row expects HL to become
// 0x0000, so it relies on DE being zero after the start call.
struct Regs {
  // In f, 0x80 is sign, 0x40 zero, 0x10 AC, 0x04 parity and 0x01 CY; the 8085 also uses 0x20 as K
  // and 0x02 as V.
  uint8_t a, f;
  uint16_t bc, hl;
};

struct Case {
  const char* name;
  // One instruction: the opcode, then its immediate byte if it has one.
  std::vector<uint8_t> code;
  Regs in, want;
};

// Must run after the start call, whose reset would wipe these values. PC has to match the address
// where the runners place the code.
template <class S>
void load(S& s, const Regs& r) {
  s.A = r.a;
  s.F = r.f;
  s.BC = r.bc;
  s.HL = r.hl;
  s.PC = 0x1000;
  s.SP = 0x8000;
}

// Compares the whole flag byte, so bits 1, 3 and 5 are checked as strictly as the named flags. PC,
// SP and DE are not checked.
template <class S>
void expect(const S& s, const Regs& want, const char* cpu) {
  SCOPED_TRACE(cpu);
  EXPECT_EQ(s.A, want.a);
  // The casts make the flag bytes print as hex numbers instead of characters.
  EXPECT_EQ(s.F, want.f) << std::hex << "F=" << int(s.F) << " want " << int(want.f);
  EXPECT_EQ(s.BC, want.bc);
  EXPECT_EQ(s.HL, want.hl);
}

// The start call zeroes memory, so the code bytes go in after it. That zero fill is also the
// operand of the INR M row: the byte at 0x2000 goes from 0 to 1, leaving every flag clear.
void run_8080(const Case& c) {
  start_8080();
  for (size_t i = 0; i < c.code.size(); i++) mem[0x1000 + i] = c.code[i];
  load(i8080_state, c.in);
  // A budget of one cycle still completes a whole instruction, so exactly one runs.
  i8080_run(1);
}

void run_8085(const Case& c) {
  start_8085();
  for (size_t i = 0; i < c.code.size(); i++) mem[0x1000 + i] = c.code[i];
  load(i8085_state, c.in);
  i8085_run(1);
}

// {name, code, in {A, F, BC, HL}, want {A, F, BC, HL}}
const Case kShared[] = {
    {"ADD 0F+01 sets AC", {0x80}, {0x0F, 0x00, 0x0100, 0}, {0x10, 0x10, 0x0100, 0}},
    {"ADD clears bits 1,3,5", {0x80}, {0x01, 0xFF, 0x0100, 0}, {0x02, 0x00, 0x0100, 0}},
    {"ADC FF+00+CY", {0x88}, {0xFF, 0x01, 0x0000, 0}, {0x00, 0x55, 0x0000, 0}},
    {"ADI carry out", {0xC6, 0x90}, {0x90, 0x00, 0, 0}, {0x20, 0x01, 0, 0}},
    {"SUB 10-01: AC clear, bit 1 set", {0x90}, {0x10, 0x00, 0x0100, 0}, {0x0F, 0x06, 0x0100, 0}},
    {"SUB 15-03: no half borrow sets AC", {0x90}, {0x15, 0x00, 0x0300, 0}, {0x12, 0x16, 0x0300, 0}},
    {"SUB A", {0x97}, {0x55, 0x00, 0, 0}, {0x00, 0x56, 0, 0}},
    {"SBB 00-00-CY borrows", {0x98}, {0x00, 0x01, 0x0000, 0}, {0xFF, 0x87, 0x0000, 0}},
    {"SBI borrow", {0xDE, 0x01}, {0x00, 0x00, 0, 0}, {0xFF, 0x87, 0, 0}},
    {"CMP A keeps A", {0xBF}, {0x55, 0x00, 0, 0}, {0x55, 0x56, 0, 0}},
    {"CPI below", {0xFE, 0x40}, {0x30, 0x00, 0, 0}, {0x30, 0x97, 0, 0}},
    {"XRA A", {0xAF}, {0x55, 0xFF, 0, 0}, {0x00, 0x44, 0, 0}},
    {"ORA C clears CY and AC", {0xB1}, {0x80, 0x11, 0x0001, 0}, {0x81, 0x84, 0x0001, 0}},
    {"ORI", {0xF6, 0x0F}, {0xF0, 0x00, 0, 0}, {0xFF, 0x84, 0, 0}},
    {"INR B: 0F -> 10 sets AC, keeps CY", {0x04}, {0, 0x01, 0x0F00, 0}, {0, 0x11, 0x1000, 0}},
    {"INR B: FF -> 00 clears bits 1,3,5", {0x04}, {0, 0xFF, 0xFF00, 0}, {0, 0x55, 0x0000, 0}},
    {"DCR B: 10 -> 0F", {0x05}, {0, 0x00, 0x1000, 0}, {0, 0x06, 0x0F00, 0}},
    {"DCR B: 01 -> 00", {0x05}, {0, 0x01, 0x0100, 0}, {0, 0x57, 0x0000, 0}},
    {"INR M", {0x34}, {0, 0x00, 0, 0x2000}, {0, 0x00, 0, 0x2000}},
    {"DAA 9A", {0x27}, {0x9A, 0x00, 0, 0}, {0x00, 0x55, 0, 0}},
    {"DAA 99 with AC", {0x27}, {0x99, 0x10, 0, 0}, {0x9F, 0x84, 0, 0}},
    {"DAA keeps CY, bits 1 and 5", {0x27}, {0x15, 0x23, 0, 0}, {0x75, 0x23, 0, 0}},
    {"RLC", {0x07}, {0x80, 0xD6, 0, 0}, {0x01, 0xD7, 0, 0}},
    {"RRC", {0x0F}, {0x01, 0x00, 0, 0}, {0x80, 0x01, 0, 0}},
    {"RAL through CY", {0x17}, {0x80, 0x00, 0, 0}, {0x00, 0x01, 0, 0}},
    {"RAR through CY", {0x1F}, {0x01, 0x01, 0, 0}, {0x80, 0x01, 0, 0}},
    {"DAD H: CY = old bit 15", {0x29}, {0, 0xD6, 0, 0x8001}, {0, 0xD7, 0, 0x0002}},
    {"DAD B no carry clears CY", {0x09}, {0, 0x01, 0x0001, 0x1000}, {0, 0x00, 0x0001, 0x1001}},
    {"STC", {0x37}, {0, 0x00, 0, 0}, {0, 0x01, 0, 0}},
    {"CMC", {0x3F}, {0, 0x01, 0, 0}, {0, 0x00, 0, 0}},
    {"XCHG keeps flags", {0xEB}, {0, 0x57, 0, 0x1234}, {0, 0x57, 0, 0x0000}},
};

// Each row runs from a fresh start on both processors against one expected result. For example,
// SBB 00-00-CY gives A = 0xFF and F = 0x87: sign 0x80, even parity 0x04, bit 1 0x02 and borrow
// 0x01.
TEST(I80Flags, SharedFormulasOnBothProcessors) {
  for (const Case& c : kShared) {
    SCOPED_TRACE(c.name);
    run_8080(c);
    expect(i8080_state, c.want, "8080");
    run_8085(c);
    expect(i8085_state, c.want, "8085");
  }
}

// Rows where both results agree, such as ANI FF, mark where the two rules meet. In ANI 07, 0x81 &
// 0x07 = 0x01 and neither operand has bit 3, so the 8080 leaves F at 0x00 while the 8085 gives
// 0x10.
TEST(I80Flags, WhereThe8085Differs) {
  // {name, code, in, 8080 result, 8085 result}
  struct Diff {
    const char* name;
    std::vector<uint8_t> code;
    Regs in, want80, want85;
  };
  // The INX row without a wrap starts with bit 5 set, to show the 8080 leaving it alone and the
  // 8085 clearing it. DCX sets it when going from 0 to 0xFFFF.
  const Diff cases[] = {
      // 8080: AC is the OR of bit 3 of the operands; 8085: AC always set.
      {"ANA B, bit 3 in A", {0xA0}, {0x08, 0x00, 0x0000, 0}, {0x00, 0x54, 0x0000, 0}, {0x00, 0x54, 0x0000, 0}},
      {"ANA B, no bit 3", {0xA0}, {0x01, 0x00, 0x0200, 0}, {0x00, 0x44, 0x0200, 0}, {0x00, 0x54, 0x0200, 0}},
      {"ANI FF", {0xE6, 0xFF}, {0x81, 0x01, 0, 0}, {0x81, 0x94, 0, 0}, {0x81, 0x94, 0, 0}},
      {"ANI 07", {0xE6, 0x07}, {0x81, 0x01, 0, 0}, {0x01, 0x00, 0, 0}, {0x01, 0x10, 0, 0}},
      // CMA: the 8085 sets V (bit 1).
      {"CMA", {0x2F}, {0x55, 0x00, 0, 0}, {0xAA, 0x00, 0, 0}, {0xAA, 0x02, 0, 0}},
      // INX: the 8085 sets K (bit 5) on the wrap to 0 and clears it otherwise.
      {"INX H wraps", {0x23}, {0, 0x00, 0, 0xFFFF}, {0, 0x00, 0, 0x0000}, {0, 0x20, 0, 0x0000}},
      {"INX H no wrap", {0x23}, {0, 0x20, 0, 0x1234}, {0, 0x20, 0, 0x1235}, {0, 0x00, 0, 0x1235}},
      {"DCX B from 0", {0x0B}, {0, 0x00, 0x0000, 0}, {0, 0x00, 0xFFFF, 0}, {0, 0x20, 0xFFFF, 0}},
  };
  for (const Diff& d : cases) {
    SCOPED_TRACE(d.name);
    // The runners read only the code and the input; the last field just completes the Case, and
    // each expected result is passed to expect directly.
    Case c{d.name, d.code, d.in, d.want80};
    run_8080(c);
    expect(i8080_state, d.want80, "8080");
    run_8085(c);
    expect(i8085_state, d.want85, "8085");
  }
}

}  // namespace
