// Vector CPU: accumulator switching, inputs, arithmetic and the compare fields, jumps
// and pages, normalise, multiply, wait-for-frame, the watchdog, budgets, 4 KB wrap,
// and a program that draws a known figure into a test frame.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/hash.h"
#include "cpu8/vcpu.h"

namespace {

uint8_t image[VCPU_IMAGE_SIZE];
std::vector<int32_t> inputs_read;
std::vector<std::pair<int32_t, int32_t>> outputs;
struct Vector {
  int16_t x0, y0, x1, y1;
  int32_t shift;
  bool operator==(const Vector&) const = default;
};
std::vector<Vector> vectors;
uint32_t input_bits;  // bit n: what input n reads

int32_t input(int32_t index) {
  inputs_read.push_back(index);
  return (input_bits >> index) & 1;
}
void output(int32_t bit, int32_t value) { outputs.push_back({bit, value}); }
void draw(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int32_t shift) { vectors.push_back({x0, y0, x1, y1, shift}); }

void start(std::initializer_list<uint8_t> program, uint16_t at = 0) {
  std::memset(image, 0x5F, sizeof image);  // 0x5F does nothing for 2 cycles
  for (uint8_t b : program) image[at++ & 0xFFF] = b;
  inputs_read.clear();
  outputs.clear();
  vectors.clear();
  input_bits = 0;
  vcpu_init(image);
  vcpu_set_bus({input, output, draw});
}

// Runs exactly n instructions.
void steps(int n) {
  for (int i = 0; i < n; i++) {
    uint64_t before = vcpu_instructions;
    while (vcpu_instructions == before) vcpu_run(1);
  }
}

TEST(Vcpu, AccumulatorSwitchLastsOneInstruction) {
  start({0x57, 0x03, 0x02, 0x57, 0x57, 0x04, 0x57, 0x5F, 0x05});
  steps(3);  // switch; B = 0x300; A = 0x200
  EXPECT_EQ(vcpu_state.B, 0x300);
  EXPECT_EQ(vcpu_state.A, 0x200);
  steps(3);  // two switches: back on A
  EXPECT_EQ(vcpu_state.A, 0x400);
  EXPECT_EQ(vcpu_state.B, 0x300);
  steps(3);  // switch, then any other instruction returns to A
  EXPECT_EQ(vcpu_state.A, 0x500);
  EXPECT_EQ(vcpu_state.B, 0x300);
}

TEST(Vcpu, InputIndexDependsOnTheAccumulator) {
  start({0x1F, 0x57, 0x1F, 0x57, 0x18});
  input_bits = 1u << 23;
  steps(3);
  EXPECT_EQ(vcpu_state.A, 0);  // input 15
  EXPECT_EQ(vcpu_state.B, 1);  // input 23 (index 7 + 16)
  EXPECT_EQ(vcpu_state.carry_word, 0xFFFE);
  steps(2);
  EXPECT_EQ(vcpu_state.B, 0);  // input 16
  EXPECT_EQ(vcpu_state.carry_word, 0xFFFF);
  EXPECT_EQ(inputs_read, (std::vector<int32_t>{15, 23, 16}));
}

TEST(Vcpu, AddSubtractAndTheCompareFields) {
  // 3 - 5: A = 0x003 then 0x35.
  start({0x23, 0x35});
  steps(2);
  EXPECT_EQ(vcpu_state.A, 0xFFE);
  EXPECT_TRUE(vcpu_state.carry_word & 0x1000);
  EXPECT_EQ(vcpu_state.cmp_old, 3);
  EXPECT_EQ(vcpu_state.cmp_operand, 5);
  EXPECT_EQ(vcpu_state.last_result, 0xFFE);
  // 0xFFF + 0x21: 0x0F, 0x20 0xFF (0xFFF), then 0x20 0x21.
  start({0x0F, 0x20, 0xFF, 0x20, 0x21});
  steps(3);
  EXPECT_EQ(vcpu_state.A, 0x020);
  EXPECT_FALSE(vcpu_state.carry_word & 0x1000);
  EXPECT_EQ(vcpu_state.cmp_old, 0xFFF);
  EXPECT_EQ(vcpu_state.cmp_operand, 0x21);
  EXPECT_EQ(vcpu_state.PC, 5);
}

TEST(Vcpu, ConditionalJumps) {
  // 0x51 tests X: not taken when X's low 12 bits are 0x800.
  for (auto [a, taken] : {std::pair{0x800, false}, std::pair{0x7FF, true}, std::pair{0x000, true}}) {
    start({0x42, 0x00, 0xF0, 0x51});  // J = 0x002; X = A; jump unless X is -2048
    vcpu_state.A = uint16_t(a);
    steps(3);
    EXPECT_EQ(vcpu_state.X, int16_t(a & 0x800 ? a - 0x1000 : a));
    EXPECT_EQ(vcpu_state.PC, taken ? 0x002 : 0x004) << a;
    EXPECT_EQ(vcpu_state.acc, VCPU_ACC_B);  // switched either way
  }
  // 0x5B/0x5C compare, 0x5D borrow, 0x5E bit 0 of cmp_a, 0x5A never (ready flag).
  struct Case {
    uint8_t jump;
    std::initializer_list<uint8_t> setup;  // leaves the compare fields
    bool taken;
  };
  const Case cases[] = {
      {0x5B, {0x23, 0x32}, true},   // A = 3; operand 2 < old 3
      {0x5B, {0x23, 0x33}, false},  // equal
      {0x5C, {0x23, 0x33}, true},
      {0x5D, {0x23, 0x35}, true},   // borrow
      {0x5D, {0x23, 0x21}, true},   // add without carry out
      {0x5D, {0x23, 0x31}, false},  // subtract without borrow
      {0x5E, {0x21}, false},        // cmp_a = A before the add (0)
      {0x5E, {0x21, 0x21}, true},   // cmp_a = 1
      {0x5A, {0x23}, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> prog = {0x40, 0x30};  // J = 0x030 (the jump's page is 0)
    prog.insert(prog.end(), c.setup.begin(), c.setup.end());
    prog.push_back(c.jump);
    start({});
    std::copy(prog.begin(), prog.end(), image);
    steps(int(prog.size()) - 1);
    EXPECT_EQ(vcpu_state.PC, c.taken ? 0x030 : prog.size()) << std::hex << int(c.jump);
    EXPECT_EQ(vcpu_state.acc, VCPU_ACC_A);
  }
}

TEST(Vcpu, PagesOnlyChangeByJumps) {
  // 0x50 with P = 1 goes to page 1; the fetch ignores the page, so execution continues
  // from image address J; a later 0x58 stays in page 1.
  start({0x81, 0x40, 0x20, 0x50});
  image[0x020] = 0x40;
  image[0x021] = 0x40;  // J = 0x040
  image[0x022] = 0x58;
  image[0x040] = 0x07;
  steps(3);
  EXPECT_EQ(vcpu_state.PC, 0x1020);
  steps(3);
  EXPECT_EQ(vcpu_state.PC, 0x1041);
  EXPECT_EQ(vcpu_state.A, 0x700);
  // Operand bytes and PC advance wrap inside the 4 KB image and keep the page.
  start({});
  image[0x000] = 0x12;
  image[0xFFF] = 0x20;  // add 0x12 (operand at 0x000)
  vcpu_state.PC = 0x3FFF;
  steps(1);
  EXPECT_EQ(vcpu_state.A, 0x012);
  EXPECT_EQ(vcpu_state.PC, 0x3001);
}

TEST(Vcpu, NormaliseCountsShifts) {
  start({0xE4});
  vcpu_state.A = 0x100;
  EXPECT_EQ(vcpu_run(1), 2);  // 1 + one shift
  EXPECT_EQ(vcpu_state.A, 0x200);
  EXPECT_EQ(vcpu_state.T, 1);
  start({0xE4});  // zero pairs shift all sixteen times
  EXPECT_EQ(vcpu_run(1), 17);
  EXPECT_EQ(vcpu_state.T, 16);
}

TEST(Vcpu, MultiplyStep) {
  struct Case {
    uint8_t acc;
    uint16_t a, b, m;
    uint16_t want_a, want_b, want_old, carry_bit;
  };
  const Case cases[] = {
      {VCPU_ACC_A, 0x002, 0x001, 0x100, 0x801, 0x000, 0x002, 0x1000},  // A even: shift only
      {VCPU_ACC_A, 0x003, 0x002, 0x100, 0x001, 0x101, 0x002, 0x1000},  // A odd: B += m
      {VCPU_ACC_A, 0x001, 0xFFE, 0x002, 0x000, 0x001, 0xFFE, 0x0000},  // sum carries out
      {VCPU_ACC_B, 0x001, 0x804, 0x010, 0x001, 0xC12, 0x804, 0x1000},  // B: A bit 0 set
      {VCPU_ACC_B, 0x002, 0x804, 0x010, 0x002, 0xC02, 0x804, 0x1000},  // B: A bit 0 clear
  };
  for (const Case& c : cases) {
    start({0xE3});
    vcpu_ram[0] = c.m;
    vcpu_state.A = c.a;
    vcpu_state.B = c.b;
    vcpu_state.acc = c.acc;
    vcpu_run(1);
    EXPECT_EQ(vcpu_state.A, c.want_a);
    EXPECT_EQ(vcpu_state.B, c.want_b);
    EXPECT_EQ(vcpu_state.cmp_old, c.want_old);
    EXPECT_EQ(vcpu_state.cmp_operand, c.m & 0xFFF);
    EXPECT_EQ(vcpu_state.cmp_a, c.a);
    EXPECT_EQ(vcpu_state.carry_word & 0x1000, c.carry_bit);
    EXPECT_EQ(vcpu_state.last_result, c.acc == VCPU_ACC_A ? c.want_a : c.want_b);
  }
}

TEST(Vcpu, ShiftsSetTheirCompareConstants) {
  struct Case {
    uint8_t op, acc;
    uint16_t a, b, want_a, want_b, operand;
  };
  const Case cases[] = {
      {0xEB, VCPU_ACC_A, 0x801, 0x000, 0x400, 0x000, 0xBEB},  // A: logical
      {0xFB, VCPU_ACC_B, 0x000, 0x801, 0x000, 0xC00, 0xBFB},  // B: arithmetic
      {0xEC, VCPU_ACC_A, 0x801, 0x000, 0x002, 0x000, 0xCEC},
      {0xFD, VCPU_ACC_A, 0x802, 0x000, 0xC01, 0x000, 0xDFD},
      {0xEE, VCPU_ACC_A, 0x002, 0x803, 0x801, 0xC01, 0xEEE},  // pair right, B bit 0 into A
      {0xEE, VCPU_ACC_B, 0x002, 0x803, 0x002, 0xC01, 0xEEE},
      {0xEF, VCPU_ACC_A, 0x801, 0x401, 0x002, 0x802, 0xFEF},  // no bit passes from A to B
  };
  for (const Case& c : cases) {
    start({c.op});
    vcpu_state.A = c.a;
    vcpu_state.B = c.b;
    vcpu_state.acc = c.acc;
    EXPECT_EQ(vcpu_run(1), 1);
    EXPECT_EQ(vcpu_state.A, c.want_a) << std::hex << int(c.op);
    EXPECT_EQ(vcpu_state.B, c.want_b) << std::hex << int(c.op);
    EXPECT_EQ(vcpu_state.cmp_operand, c.operand) << std::hex << int(c.op);
  }
  // 0xEB with A = 0x801: carry_word = ~(((0x801 + 0xBEB) & 0x1000) | 0x400).
  start({0xEB});
  vcpu_state.A = 0x801;
  vcpu_run(1);
  EXPECT_EQ(vcpu_state.carry_word, uint16_t(~(0x1000 | 0x400)));
}

TEST(Vcpu, RamIndexAndTableRead) {
  // P = 2; store A at RAM[0x25]; I = low byte of RAM[0x25]; J = RAM[I]; table read.
  start({0x82, 0x03, 0xD5, 0xC5, 0xE1, 0x03, 0xE2, 0x00, 0xA5});
  vcpu_ram[0x00] = 0x777;
  image[0x300] = 0x9A;
  steps(5);
  EXPECT_EQ(vcpu_ram[0x25], 0x300);
  EXPECT_EQ(vcpu_state.I, 0x00);
  EXPECT_EQ(vcpu_state.J, 0x777);
  steps(1);
  EXPECT_EQ(vcpu_run(1), 7);  // table read at A, its second byte skipped
  EXPECT_EQ(vcpu_state.A, 0x09A);
  EXPECT_EQ(vcpu_state.PC, 8);
  steps(1);
  EXPECT_EQ(vcpu_state.I, 0x25);
  EXPECT_EQ(vcpu_state.A, 0x300);
}

TEST(Vcpu, BudgetOvershootAndWaitForFrame) {
  // 511 one-cycle instructions then a two-cycle one: 1 cycle left becomes -1.
  start({});
  std::memset(image, 0x21, 511);
  image[511] = 0x5F;
  EXPECT_EQ(vcpu_run(512), 513);
  EXPECT_EQ(vcpu_state.cycles_left, -1);
  EXPECT_EQ(vcpu_slice_elapsed(), 513);

  // 0xE5 0xE5 skips both bytes; the frame's later slices return their budget.
  start({0x21, 0xE5, 0xE5, 0x22});
  EXPECT_EQ(vcpu_run(512), 513);  // wait-for-frame ends the run at -1
  EXPECT_EQ(vcpu_state.PC, 3);
  EXPECT_EQ(vcpu_state.halted, 1);
  uint64_t n = vcpu_instructions;
  EXPECT_EQ(vcpu_run(512), 512);
  EXPECT_EQ(vcpu_instructions, n);
  vcpu_frame_start();
  vcpu_run(1);
  EXPECT_EQ(vcpu_state.A, 0x003);  // 1 + 2
  // A single 0xE5 leaves PC on the next byte.
  start({0xE5, 0x21});
  vcpu_run(512);
  EXPECT_EQ(vcpu_state.PC, 1);
}

TEST(Vcpu, WatchdogResetsRegistersOnTheThirdFrame) {
  start({0x23, 0xD1, 0xE5});  // A = 3; RAM[1] = A; wait
  vcpu_run(512);
  vcpu_frame_start();
  vcpu_frame_start();
  EXPECT_EQ(vcpu_state.A, 3);
  vcpu_frame_start();  // third start without 0xF7
  EXPECT_EQ(vcpu_state.A, 0);
  EXPECT_EQ(vcpu_state.PC, 0);
  EXPECT_EQ(vcpu_state.cmp_operand, 1);
  EXPECT_EQ(vcpu_state.watchdog, 0);
  EXPECT_EQ(vcpu_ram[1], 3);  // RAM kept
  start({0xF7, 0xE5, 0x58});  // the jump (J = 0) closes the loop
  vcpu_run(512);
  vcpu_frame_start();
  vcpu_frame_start();
  vcpu_run(512);  // 0xF7 again clears it
  vcpu_frame_start();
  EXPECT_EQ(vcpu_state.watchdog, 1);
}

TEST(Vcpu, OutputsOnlyFromA) {
  start({0x01, 0x96, 0x57, 0x95, 0x00, 0x90});
  steps(6);
  EXPECT_EQ(outputs, (std::vector<std::pair<int32_t, int32_t>>{{6, 1}, {0, 1}}));
}

// --- a figure drawn into a 1024 x 768 frame the way the board's draw handler does ---

uint16_t frame[768][1024];
int32_t beam_dim;  // output bit 6

void frame_output(int32_t bit, int32_t value) {
  if (bit == 6) beam_dim = value;
}

void frame_plot(int32_t x, int32_t y, uint16_t level) {
  if (x < 0 || x > 1023 || y < 0 || y > 767) return;
  uint16_t& cell = frame[767 - y][x];
  if (cell < level) cell = level;
}

void frame_draw(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int32_t shift) {
  int32_t level = beam_dim ? 128 : 255;
  if (x0 == x1 && y0 == y1) {
    frame_plot(x0, y0, uint16_t(std::min(level * ((511 * shift) >> 3) / 255, 255)));
    return;
  }
  int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int32_t err = dx + dy, x = x0, y = y0;
  for (;;) {
    frame_plot(x, y, uint16_t(level));
    if (x == x1 && y == y1) break;
    int32_t e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

TEST(Vcpu, DrawsAKnownFigure) {
  // Loads of a point: A first, then B through the one-instruction switch (0x57).
  // 0x280 is 0x02 then "add 0x80" (0x20 0x80); 0x3C0 is 0x03, 0x20 0xC0.
  start({
      0x01, 0x57, 0x01, 0xF0,                          // start (0x100, 0x100)
      0x03, 0x57, 0x01, 0xE0,                          // line to (0x300, 0x100)
      0x03, 0x57, 0x01, 0xF0,                          //
      0x03, 0x57, 0x02, 0x57, 0x20, 0x80, 0xE0,        // line to (0x300, 0x280)
      0x03, 0x57, 0x02, 0x57, 0x20, 0x80, 0xF0,        //
      0x01, 0x57, 0x02, 0x57, 0x20, 0x80, 0xE0,        // line to (0x100, 0x280)
      0x01, 0x57, 0x02, 0x57, 0x20, 0x80, 0xF0,        //
      0x01, 0x57, 0x01, 0xE0,                          // line back to (0x100, 0x100)
      0x01, 0x57, 0x00, 0xE4,                          // normalise: T = 1
      0x01, 0x57, 0x01, 0xF0,                          //
      0x03, 0x57, 0x02, 0x57, 0x20, 0x80, 0xE0,        // half of (0x100,0x100)-(0x300,0x280)
      0x03, 0x20, 0xC0, 0x57, 0x00, 0x57, 0x20, 0x40,  // (0x3C0, 0x040)
      0xF0, 0xE0,                                      // a dot there (ends equal)
      0x00, 0x96,                                      // output bit 6 = 1: dim beam
      0x02, 0xE4,                                      // normalise: T = 0
      0x01, 0x57, 0x02, 0x57, 0x20, 0x80, 0xF0,        //
      0x03, 0x57, 0x01, 0xE0,                          // dim line (0x100,0x280)-(0x300,0x100)
      0xF7, 0xE5,                                      // watchdog, wait for frame
  });
  std::memset(frame, 0, sizeof frame);
  beam_dim = 0;
  vcpu_set_bus({input, frame_output, frame_draw});
  vcpu_frame_start();
  int32_t total = 0;
  for (int slice = 0; slice < 256; slice++) total += vcpu_run(512);
  EXPECT_EQ(total, 256 * 512 + 1 + 0);  // the first slice ends at -1, the rest do nothing

  // What the figure must be: a 513 x 385 rectangle outline (1792 cells), a half
  // diagonal of 257 cells sharing its first cell with the rectangle, one dot of level
  // (255 * ((511 * 1) >> 3)) / 255 = 63, and a dim diagonal of 513 cells of which its
  // two ends and the end of the half diagonal were already bright.
  int32_t bright = 0, dim = 0, dots = 0;
  for (auto& row : frame)
    for (uint16_t c : row) {
      bright += c == 255;
      dim += c == 128;
      dots += c == 63;
    }
  EXPECT_EQ(bright, 1792 + 256);
  EXPECT_EQ(dim, 513 - 3);
  EXPECT_EQ(dots, 1);
  EXPECT_EQ(frame[767 - 0x040][0x3C0], 63);
  EXPECT_EQ(frame[767 - 0x1C0][0x200], 255);  // the half diagonal ends at the middle
  EXPECT_EQ(frame[767 - 0x1C0][0x201], 0);

  uint8_t bytes[sizeof frame];
  for (size_t i = 0; i < sizeof frame / 2; i++) {
    uint16_t v = (&frame[0][0])[i];
    bytes[2 * i] = uint8_t(v);
    bytes[2 * i + 1] = uint8_t(v >> 8);
  }
  EXPECT_EQ(fnv1a(FNV1A_BASIS, bytes, sizeof bytes), 0x1b069ffau);

  // Registers at the wait: PC past the 0xE5 at 85; A, B the last vector's start; the
  // compare fields of 0xF7 (A + RAM[0]); halted, watchdog cleared.
  VcpuSnapshot snap;
  vcpu_snapshot(snap);
  uint8_t snap_bytes[VCPU_SNAPSHOT_BYTES];
  vcpu_snapshot_bytes(snap, snap_bytes);
  const uint32_t fields[19] = {86,    0x100, 0x280, 0, 0,     0,     0x100, 0x280, 0, 0x100,
                               0xFEFF, 0x100, 0,     0x100, 0x100, 0x100, 0,     1,     0};
  for (int i = 0; i < 19; i++)
    for (int b = 0; b < 4; b++) EXPECT_EQ(snap_bytes[4 * i + b], uint8_t(fields[i] >> (8 * b))) << i;
}

}  // namespace
