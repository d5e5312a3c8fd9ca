// Vector CPU: instruction loop, compare fields, multiply, normalise and draw.
#include "cpu8/vcpu.h"

#include "cpu8/cpu8_bytes.h"

// Fetches one-byte instructions from a program image and runs them against a single global state
// record. vcpu_run sets the cycle budget, and the core loop passes each opcode to execute, which
// changes registers, RAM and PC and returns a cost to deduct. Arithmetic and loads leave their
// inputs in the compare fields, from which later conditional jumps decide. Input, output and
// drawing go through vcpu_bus. A wait-for-frame ends the run, and further runs execute nothing
// until a frame start or reset clears halted.
VcpuState vcpu_state;
const uint8_t* vcpu_program;
uint16_t vcpu_ram[VCPU_RAM_WORDS];
uint64_t vcpu_instructions;

namespace {

// Opcode 0x00 loads zero for one cycle, so running this image only spends the budget.
const uint8_t kBlankImage[VCPU_IMAGE_SIZE] = {};

int32_t no_input(int32_t) { return 0; }
void no_output(int32_t, int32_t) {}
void no_draw(int16_t, int16_t, int16_t, int16_t, int32_t) {}

VcpuState& s = vcpu_state;

inline uint16_t sext12(uint16_t v) { return uint16_t((v & 0x800) ? (v | 0xF000) : (v & 0xFFF)); }
// Bit 11 is put back after the shift: 0x801 gives 0xC00. Bits 12-15 must be clear on entry, or bit
// 12 would slide into the sign position.
inline uint16_t asr12(uint16_t v) { return uint16_t((v >> 1) | (v & 0x800)); }
inline uint8_t image(uint32_t address) { return vcpu_program[address & 0xFFF]; }
// PC advance: the page bits (12-15) stay.
inline uint16_t step_pc(uint16_t pc, uint32_t n) { return uint16_t((pc & 0xF000) | ((pc + n) & 0xFFF)); }
inline uint16_t& acc_reg() { return s.acc == VCPU_ACC_B ? s.B : s.A; }
// P = 3 with opcode 0x65 gives word 0x35; P stays within 0-15, so the index fits a byte.
inline uint8_t ram_index(uint8_t op) { return uint8_t(s.P * 16 + (op & 0x0F)); }

// The fields the conditional jumps test, stored before the instruction changes anything.
inline void compare(uint16_t old, uint16_t operand, uint16_t carry_word) {
  // A is recorded even while B is selected; condition 6 tests its bit 0.
  s.cmp_a = s.A;
  s.cmp_old = old;
  s.cmp_operand = operand;
  s.carry_word = carry_word;
}

inline void add(uint16_t operand) {
  uint16_t& r = acc_reg();
  uint16_t sum = uint16_t(r + operand);
  // The complement makes bit 12 mean "no carry": 0xFFF + 1 = 0x1000 stores 0xEFFF (bit clear), 5 +
  // 3 stores 0xFFF7 (bit set).
  compare(r, uint16_t(operand & 0xFFF), uint16_t(~sum));
  r = sum & 0xFFF;
}

// Subtraction: the operand's 12-bit complement plus one; bit 12 of carry_word ends set
// when the subtraction borrows. store = false makes it a compare.
inline void subtract(uint16_t operand, bool store) {
  uint16_t& r = acc_reg();
  // 5 - 3 sums to 0x1002, so bit 12 of the complement is clear; 3 - 5 sums to 0xFFE, so it is set
  // and the borrow shows.
  uint16_t sum = uint16_t(r + (operand ^ 0xFFF) + 1);
  compare(r, uint16_t(operand & 0xFFF), uint16_t(~sum));
  if (store) r = sum & 0xFFF;
}

inline void load(uint16_t v, uint16_t carry_word) {
  uint16_t& r = acc_reg();
  compare(r, uint16_t(v & 0xFFF), carry_word);
  r = v & 0xFFF;
}

// 0xEB/0xEC/0xEE/0xEF and their 0xF_ twins: operand K = high nibble + a constant per
// instruction; carry_word from bit 12 of (old acc + K) and the shifted value.
inline void shift_compare(uint8_t op, uint16_t old, uint16_t shifted) {
  // 0xEB gives 0xE0 + 0xB0B = 0xBEB, 0xFB gives 0xBFB. The shifted value stays below 0x1000, so
  // bit 12 depends on old + K alone.
  uint16_t k = uint16_t((op & 0xF0) + (op & 0x0F) * 0x101);
  compare(old, k, uint16_t(~(((old + k) & 0x1000) | shifted)));
}

bool condition(uint8_t op) {
  // 0x51-0x56 and 0x59-0x5E share these tests; execute filters out low bits 0 and 7, so default is
  // condition 6.
  switch (op & 7) {
    case 1: return s.x_flag != 0;
    case 2: return s.ready_flag != 0;
    case 3: return s.cmp_operand < s.cmp_old;
    case 4: return s.cmp_operand == s.cmp_old;
    case 5: return (s.carry_word & 0x1000) != 0;
    default: return (s.cmp_a & 1) != 0;
  }
}

void multiply_step() {
  uint16_t m = vcpu_ram[s.I];
  s.cmp_a = s.A;
  s.cmp_operand = m & 0xFFF;
  if (s.acc == VCPU_ACC_A) {
    bool odd = s.A & 1;
    s.cmp_old = odd ? s.B : s.A;
    if (!odd) s.carry_word = uint16_t(~(m + s.A));
    // A takes bit 0 of B before B shifts: B = 1, A = 2 become B = 0, A = 0x801.
    s.A = uint16_t((s.A >> 1) + (s.B & 1) * 0x800);
    s.B = asr12(s.B);
    if (odd) {
      uint16_t sum = uint16_t(m + s.B);
      s.carry_word = uint16_t(~sum);
      s.B = sum & 0xFFF;
    }
  } else {
    // With B selected A keeps its value; its bit 0 still decides whether the sum is stored, but
    // carry_word is set either way.
    s.cmp_old = s.B;
    s.B = asr12(s.B);
    uint16_t sum = uint16_t(m + s.B);
    s.carry_word = uint16_t(~sum);
    if (s.A & 1) s.B = sum & 0xFFF;
  }
}

int32_t normalise() {
  s.T = 0;
  auto same = [](uint16_t v) { return ((v >> 11) & 1) == ((v >> 9) & 1); };
  // A = 0x040, B = 0x010 shift three times, until A is 0x200, and cost 4 cycles. Zero in both
  // would never stop, hence the limit of 16.
  while (same(s.A) && same(s.B) && s.T < 16) {
    s.A = (s.A * 2) & 0xFFE;
    s.B = (s.B * 2) & 0xFFE;
    ++s.T;
  }
  return 1 + s.T;
}

void draw() {
  int16_t a = int16_t(sext12(s.A)), b = int16_t(sext12(s.B));
  // The end point lies 1/2^T of the way from X to A: X = 0x100, A = 0x300, T = 1 end at 0x200.
  int16_t x1 = int16_t(s.X + (int32_t(int16_t(a - s.X)) >> s.T));
  int16_t y1 = int16_t(s.Y + (int32_t(int16_t(b - s.Y)) >> s.T));
  vcpu_bus.draw_vector(s.X, s.Y, x1, y1, s.T);
  s.A = uint16_t(s.X & 0xFFF);
  s.B = uint16_t(s.Y & 0xFFF);
}

// Executes the instruction at address whose opcode is op (PC already past the
// opcode); returns its cycles, or -1 for wait-for-frame, which ends the run.
int32_t execute(uint8_t op, uint16_t address) {
  uint8_t lo = op & 0x0F;
  if (op >= 0x50 && op <= 0x57) {  // jumps that switch the accumulator
    // Taken before the switch below, so it is the accumulator this instruction ran with.
    s.last_result = acc_reg();
    int32_t cycles = 2;
    if (op == 0x50) {
      s.PC = uint16_t(s.P * 4096 + s.J);
      cycles = 4;
    } else if (op != 0x57 && condition(op)) {
      s.PC = uint16_t((address & 0xF000) + s.J);
      cycles = 4;
    }
    // Happens whether or not the jump was taken; the early return skips the reset to A at the end
    // of execute.
    s.acc ^= 1;
    return cycles;
  }
  int32_t cycles = 1;
  switch (op >> 4) {
    case 0x0: load(uint16_t(lo * 256), uint16_t(~(lo * 256))); break;
    case 0x1: {
      // A selected reaches inputs 0-15, B selected 16-23.
      int32_t index = s.acc == VCPU_ACC_A ? lo : (op & 7) + 16;
      uint16_t v = vcpu_bus.input(index) ? 1 : 0;
      load(v, uint16_t(~v));
      break;
    }
    case 0x2:
      // A zero nibble means the operand is the next byte: 0x25 adds 5, while 0x20 0x80 adds 0x80.
      if (lo == 0) {
        add(image(address + 1u));
        s.PC = step_pc(address, 2);
        cycles = 3;
      } else {
        add(lo);
      }
      break;
    case 0x3:
      if (lo == 0) {
        subtract(image(address + 1u), true);
        s.PC = step_pc(address, 2);
        cycles = 3;
      } else {
        subtract(lo, true);
      }
      break;
    case 0x4: {
      uint8_t d = image(address + 1u);
      // The operand's nibbles are swapped around the opcode's: 0x43 0x21 gives J = 0x123.
      s.J = uint16_t((d & 0x0F) * 256 + (d & 0xF0) + lo);
      s.PC = step_pc(address, 2);
      cycles = 3;
      break;
    }
    case 0x5:  // 0x58-0x5F
      cycles = 2;
      if (op == 0x58) {
        s.PC = uint16_t((address & 0xF000) + s.J);
        cycles = 4;
      } else if (op != 0x5F && condition(op)) {
        s.PC = uint16_t((address & 0xF000) + s.J);
        cycles = 4;
      }
      break;
    case 0x6: s.I = ram_index(op); add(vcpu_ram[s.I]); cycles = 3; break;
    case 0x7: s.I = ram_index(op); subtract(vcpu_ram[s.I], true); cycles = 3; break;
    case 0x8: s.P = lo; break;
    case 0x9:
      if (s.acc == VCPU_ACC_A) vcpu_bus.output(op & 7, ~s.A & 1);
      break;
    case 0xA: s.I = ram_index(op); load(vcpu_ram[s.I], uint16_t(~vcpu_ram[s.I])); cycles = 3; break;
    case 0xB: s.I = ram_index(op); subtract(vcpu_ram[s.I], false); cycles = 3; break;
    case 0xC: s.I = uint8_t(vcpu_ram[ram_index(op)]); cycles = 3; break;
    // Stores leave the compare fields alone, so a following jump still tests the earlier result.
    case 0xD: s.I = ram_index(op); vcpu_ram[s.I] = acc_reg() & 0xFFF; cycles = 3; break;
    default: {  // 0xE0-0xFF
      // A reference, so shifts written through s.A or s.B below show up in r; old keeps the value
      // from before.
      uint16_t& r = acc_reg();
      uint16_t old = r;
      switch (lo) {
        case 0x0:
          if (op == 0xE0) draw();
          else s.X = int16_t(sext12(s.A)), s.Y = int16_t(sext12(s.B));
          break;
        case 0x1:
          if (op == 0xE1) s.J = vcpu_ram[s.I];
          else s.I = uint8_t(vcpu_ram[s.I]);
          cycles = 3;
          break;
        case 0x2: {
          uint8_t v = image(r);
          load(v, uint16_t(~v));
          // The byte after the opcode is skipped, not used.
          s.PC = step_pc(address, 2);
          cycles = 7;
          break;
        }
        case 0x3: multiply_step(); cycles = 2; break;
        case 0x4: cycles = normalise(); break;
        case 0x5:
          s.halted = 1;
          s.last_result = r;
          s.acc = VCPU_ACC_A;
          // A doubled opcode counts as one wait; otherwise the second byte would halt the next
          // frame too.
          if (image(address + 1u) == op) s.PC = step_pc(address, 2);
          return -1;
        case 0x6: vcpu_ram[s.I] = r & 0xFFF; cycles = 2; break;
        case 0x7:
          if (op == 0xF7) s.watchdog = 0;
          add(vcpu_ram[s.I]);
          cycles = 2;
          break;
        case 0x8: subtract(vcpu_ram[s.I], true); cycles = 3; break;
        case 0x9: {
          uint16_t m = vcpu_ram[s.I];
          uint16_t v = r & m;
          compare(old, m & 0xFFF, uint16_t(~v));
          r = v & 0xFFF;
          cycles = 2;
          break;
        }
        case 0xA: load(vcpu_ram[s.I], uint16_t(~vcpu_ram[s.I])); cycles = 2; break;
        case 0xB:  // shift right: A logical, B arithmetic
          r = s.acc == VCPU_ACC_A ? uint16_t(r >> 1) : asr12(r);
          shift_compare(op, old, r);
          break;
        case 0xC:
          r = (r * 2) & 0xFFE;
          shift_compare(op, old, r);
          break;
        case 0xD:
          r = asr12(r);
          // carry_word comes from the shifted value alone, so its bit 12 is always set here.
          compare(old, uint16_t((op & 0xF0) + 0xD0D), uint16_t(~r));
          break;
        case 0xE:  // long shift right of the pair B:A (only B when B is selected)
          if (s.acc == VCPU_ACC_A) s.A = uint16_t((s.A >> 1) + (s.B & 1) * 0x800);
          s.B = asr12(s.B);
          shift_compare(op, old, r);
          break;
        default:  // 0xF: long shift left; no bit passes from A to B
          if (s.acc == VCPU_ACC_A) s.A = (s.A * 2) & 0xFFE;
          s.B = (s.B * 2) & 0xFFE;
          shift_compare(op, old, r);
          break;
      }
      break;
    }
  }
  s.last_result = acc_reg();
  // Ends the one-instruction switch to B.
  s.acc = VCPU_ACC_A;
  return cycles;
}

}  // namespace

VcpuBus vcpu_bus = {no_input, no_output, no_draw};

void vcpu_reset_registers() {
  s.PC = s.A = s.B = s.J = 0;
  s.X = s.Y = 0;
  s.T = 0;
  s.I = s.P = 0;
  s.halted = s.watchdog = 0;
  s.cmp_a = s.carry_word = s.cmp_old = 0;
  // Differs from cmp_old and is not below it, so neither compare jump is taken straight after a
  // reset.
  s.cmp_operand = 1;
  s.history[0] = s.history[1] = 0;
  s.last_result = s.ready_flag = 0;
  s.acc = VCPU_ACC_A;
}

void vcpu_init(const uint8_t* program) {
  // Also clears x_flag and cycles_left, which vcpu_reset_registers leaves alone.
  s = VcpuState{};
  vcpu_program = program ? program : kBlankImage;
  vcpu_reset_registers();
  for (uint16_t& w : vcpu_ram) w = 0;
  vcpu_instructions = 0;
}

void vcpu_set_bus(const VcpuBus& bus) {
  vcpu_bus.input = bus.input ? bus.input : no_input;
  vcpu_bus.output = bus.output ? bus.output : no_output;
  vcpu_bus.draw_vector = bus.draw_vector ? bus.draw_vector : no_draw;
}

void vcpu_frame_start() {
  s.halted = 0;
  if (++s.watchdog >= 3) vcpu_reset_registers();
}

void vcpu_run_core() {
  if (s.halted) {
    // vcpu_run then reports the whole budget as spent.
    s.cycles_left = 0;
    return;
  }
  if (!vcpu_program) vcpu_program = kBlankImage;
  while (s.cycles_left > 0) {
    s.history[0] = s.history[1];
    s.history[1] = s.last_result;
    uint16_t address = s.PC;
    uint8_t op = image(address);
    // Sampled before execute, because condition 1 reads the flag rather than X.
    if (op == 0x51 || op == 0x59) s.x_flag = (s.X & 0xFFF) != 0x800;
    s.PC = step_pc(address, 1);
    int32_t cycles = execute(op, address);
    ++vcpu_instructions;
    if (cycles < 0) {
      // Drops whatever budget was left: a run of 512 returns 513.
      s.cycles_left = -1;
      return;
    }
    // The last instruction may overrun: 7 cycles with 2 left leave -5, and vcpu_run returns 5 more
    // than asked.
    s.cycles_left -= cycles;
  }
}

int32_t vcpu_run(int32_t cycles) {
  s.cycles_left = cycles;
  vcpu_run_core();
  return cycles - s.cycles_left;
}

// Correct only for runs started with 512 cycles; during a handler call the current instruction's
// cost is not yet included.
int32_t vcpu_slice_elapsed() { return 512 - s.cycles_left; }

uint16_t vcpu_get_pc() { return s.PC; }

void vcpu_snapshot(VcpuSnapshot& out) {
  // X and Y pass through uint16_t so that -1 widens to 0xFFFF, not 0xFFFFFFFF.
  out = {s.PC,          s.A,           s.B,          s.I,           s.J,          s.P,
         uint16_t(s.X), uint16_t(s.Y), s.T,          s.cmp_a,       s.carry_word, s.cmp_old,
         s.cmp_operand, s.history[0],  s.history[1], s.last_result, s.ready_flag, s.halted,
         s.watchdog};
}

void vcpu_snapshot_bytes(const VcpuSnapshot& v, uint8_t out[VCPU_SNAPSHOT_BYTES]) {
  // 19 fields of four bytes make the 76; their order here is the block's layout.
  cpu8_put_u32le(out, {v.PC, v.A, v.B, v.I, v.J, v.P, v.X, v.Y, v.T, v.cmp_a, v.carry_word, v.cmp_old,
                       v.cmp_operand, v.history0, v.history1, v.last_result, v.ready_flag, v.halted,
                       v.watchdog});
}
