// The microcontroller boards: the 8751 and pre-System 16 slices, the wb3mcu model, the
// pre-System 16 kind, the region bus and the exit reports (see mcu.h).
#include "boards68k/mcu.h"

#include "boards68k/board16.h"
#include "boards68k/fd1094.h"
#include "cpu68k/m68k.h"
#include "sound/snd_commands.h"

#include <cstdio>
#include <cstring>

Mcs51Cpu i8751_cpu;
McuStats mcu_stats;
uint8_t board16_region_type[256];
uint32_t board16_wb3mcu_vblanks = 0;
uint32_t board16_wb3mcu_commands = 0;
int32_t board16_wb3mcu_pending = -1;

namespace {

// The 68000's side of the boards: no wire of the microcontroller is described, so its
// ports read their latches and its external data space is open (the core's defaults).
const Mcs51Board kBoard = {nullptr, nullptr, nullptr, nullptr, nullptr};

bool mcu_ready = false;  // I8751Context holds a started processor

// I8751Context <-> the processor.
void context_to_cpu() {
    const I8751ContextRecord& c = I8751Context;
    Mcs51Cpu& m = i8751_cpu;
    std::memcpy(m.direct, c.direct, sizeof m.direct);
    m.pc = c.pc;
    m.dptr = c.dptr;
    m.a = c.a;
    m.psw = c.psw;
    m.b = c.b;
    m.sp = c.sp;
    m.p2 = c.p2_latch;
    m.in_service = c.in_service;
    m.int0 = c.in_service_extra[0];
    m.int1 = c.in_service_extra[1];
    m.last_op = c.last_opcode;
    m.debt = c.cycle_carry & 0xFF;
    m.illegal = c.illegal_count;
    m.instructions = c.instruction_count;
    m.cycles = c.cycle_total;
    m.rmw = 0;
}

void cpu_to_context() {
    I8751ContextRecord& c = I8751Context;
    const Mcs51Cpu& m = i8751_cpu;
    std::memcpy(c.direct, m.direct, sizeof c.direct);
    c.pc = m.pc;
    c.dptr = m.dptr;
    c.a = m.a;
    c.psw = m.psw;
    c.b = m.b;
    c.sp = m.sp;
    c.p2_latch = m.p2;
    c.p2_extra[0] = c.p2_extra[1] = 0;
    c.in_service = m.in_service;
    c.in_service_extra[0] = m.int0;
    c.in_service_extra[1] = m.int1;
    c.last_opcode = m.last_op;
    c.cycle_carry = m.debt;
    c.illegal_count = m.illegal;
    c.instruction_count = m.instructions;
    c.cycle_total = m.cycles;
}

// The first slice starts the processor from its reset state with the loaded program.
void start_mcu() {
    if (mcu_ready) return;
    std::memcpy(i8751_cpu.program, i8751_rom, sizeof i8751_cpu.program);
    i8751_cpu.board = &kBoard;
    mcs51_reset(i8751_cpu);
    cpu_to_context();
    mcu_ready = true;
}

// The 68000-side lines of one slice (copied in from their owner and back out).
struct Lines {
    uint32_t hold, reset, level, remainder;
};

// One slice: MCU_STEPS steps of the 68000, each followed by the microcontroller's
// machine cycles for that step.
void interleave(int32_t budget, Lines& l) {
    if (budget < 0) budget = 0;
    start_mcu();
    context_to_cpu();
    mcu_stats.slices++;
    I8751Context.step_countdown = MCU_STEPS;
    for (int32_t k = 0; k < MCU_STEPS; k++) {
        const int32_t n = static_cast<int32_t>(int64_t(budget) * (k + 1) / MCU_STEPS - int64_t(budget) * k / MCU_STEPS);
        if (l.reset) {
            m68k_reset();
            l.reset = 0;
            mcu_stats.resets++;
        }
        if (l.hold) {  // the 68000 is off the bus: it neither runs nor takes an interrupt
            mcu_stats.held_steps++;
        } else {
            if (l.level) {
                m68k_interrupt(static_cast<int32_t>(l.level));
                mcu_stats.interrupts++;
            }
            if (n > 0) m68k_execute(n);
        }
        const uint64_t owed = uint64_t(MCU_OWED_PER_STEP) + l.remainder % MCU_REMAINDER_UNIT;
        l.remainder = static_cast<uint32_t>(owed % MCU_REMAINDER_UNIT);
        mcs51_run(i8751_cpu, static_cast<int32_t>(owed / MCU_REMAINDER_UNIT));
        cpu_to_context();
        I8751Context.step_countdown--;
    }
}

uint32_t all_ones(int32_t size) { return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu; }

}  // namespace

// The microcontroller's side of the 68000 that the save states carry.
int32_t board16_pre16_hold = 0;
int32_t board16_pre16_reset_request = 0;
int32_t board16_pre16_irq_level = 0;
uint32_t board16_pre16_cycle_remainder = 0;
uint8_t board16_pre16_control = 0;
uint8_t board16_pre16_latches[8];
uint8_t board16_pre16_regs[64];
I8751ContextRecord I8751Context;

void mcu_init() {
    std::memset(&i8751_cpu, 0, sizeof i8751_cpu);
    mcu_ready = false;
    mcu_stats = McuStats{};
    std::memset(board16_region_type, 0, sizeof board16_region_type);
    board16_wb3mcu_vblanks = board16_wb3mcu_commands = 0;
    board16_wb3mcu_pending = -1;
    board16_pre16_hold = board16_pre16_reset_request = board16_pre16_irq_level = 0;
    board16_pre16_cycle_remainder = 0;
    board16_pre16_control = 0;
    std::memset(board16_pre16_latches, 0, sizeof board16_pre16_latches);
    std::memset(board16_pre16_regs, 0, sizeof board16_pre16_regs);
    I8751Context = I8751ContextRecord{};
}

void i8751_run_slice(int32_t budget) {
    I8751ContextRecord& c = I8751Context;
    Lines l{c.hold, c.reset_request, c.irq_level, c.cycle_remainder};
    interleave(budget, l);
    c.hold = static_cast<uint8_t>(l.hold);
    c.reset_request = static_cast<uint8_t>(l.reset);
    c.irq_level = static_cast<uint8_t>(l.level);
    c.cycle_remainder = l.remainder;
}

void board16_pre16_run_slice(int32_t budget) {
    if (!board16_pre16_mcu) {  // no microcontroller: the 68000 alone
        if (budget > 0) m68k_execute(budget);
        return;
    }
    Lines l{static_cast<uint32_t>(board16_pre16_hold), static_cast<uint32_t>(board16_pre16_reset_request),
            static_cast<uint32_t>(board16_pre16_irq_level), board16_pre16_cycle_remainder};
    interleave(budget, l);
    board16_pre16_hold = static_cast<int32_t>(l.hold);
    board16_pre16_reset_request = static_cast<int32_t>(l.reset);
    board16_pre16_irq_level = static_cast<int32_t>(l.level);
    board16_pre16_cycle_remainder = l.remainder;
    I8751ContextRecord& c = I8751Context;
    c.hold = static_cast<uint8_t>(l.hold);
    c.reset_request = static_cast<uint8_t>(l.reset);
    c.irq_level = static_cast<uint8_t>(l.level);
    c.cycle_remainder = l.remainder;
}

void board16_wb3mcu_post_command(uint8_t code) { board16_wb3mcu_pending = code; }

void board16_wb3mcu_vblank() {
    if (!board16_wb3mcu_enabled) return;
    board16_wb3mcu_vblanks++;
    if (board16_wb3mcu_pending >= 0) {
        snd_write_command(static_cast<uint32_t>(board16_wb3mcu_pending));
        board16_wb3mcu_pending = -1;
        board16_wb3mcu_commands++;
    }
}

// Not emulated: the kind-3 board's timer (its register and rate are not known).
void board16_pre16_timer_tick() {}

// The kinds 0 to 2 load a microcontroller program (the preboard line), so they run
// one. Not emulated: the per-kind FD1089 tables, bank pointers and region types.
void board16_select_pre16_kind(int32_t kind) {
    board16_pre16_kind = kind;
    board16_pre16_mcu = kind >= 0 && kind <= 2 ? 1 : 0;
}

void board16_pre16_build_region_map() {
    for (uint32_t b = 0; b < 256; b++) {
        if (board16_region_type[b] == BOARD16_REGION_NONE) continue;
        m68k_read_byte_table[b] = m68k_region_read_byte;
        m68k_read_word_table[b] = m68k_region_read_word;
        m68k_read_long_table[b] = m68k_region_read_long;
        m68k_write_byte_table[b] = m68k_region_write_byte;
        m68k_write_word_table[b] = m68k_region_write_word;
        m68k_write_long_table[b] = m68k_region_write_long;
    }
}

uint32_t board16_region_read(uint32_t address, int32_t size) {
    const uint32_t bank = (address >> 16) & 0xFF;
    if (board16_region_type[bank] != BOARD16_REGION_MEMORY) return all_ones(size);
    const uint8_t* p = m68k_bank_ptr[bank];
    uint32_t v = 0;
    for (int32_t i = 0; i < size; i++) v = v << 8 | p[(address + static_cast<uint32_t>(i)) & 0xFFFF];
    return v;
}

void board16_region_write(uint32_t address, uint32_t value, int32_t size) {
    const uint32_t bank = (address >> 16) & 0xFF;
    if (board16_region_type[bank] != BOARD16_REGION_MEMORY) return;
    uint8_t* p = m68k_bank_ptr[bank];
    for (int32_t i = 0; i < size; i++)
        p[(address + static_cast<uint32_t>(i)) & 0xFFFF] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

// Not emulated: which key moves which pre-System 16 value (bat, stance, analog pairs)
// is not known, so board16_pre16_input stays at zero.
void board16_pre16_map_input(const uint8_t*) {}

// Not emulated: the scan code a controller button presses on these boards is not
// known, so no button presses a key (0, as for k of 4 or more).
int32_t board16_pre16_analog_input(int32_t) { return 0; }

void mcu_report_fields(char* out, size_t size) {
    const I8751ContextRecord& c = I8751Context;
    std::snprintf(out, size,
                  " PC=%04x instructions=%lu cycles=%lu illegal=%lu slices=%lu interrupts=%lu held=%lu resets=%lu",
                  c.pc, static_cast<unsigned long>(c.instruction_count), static_cast<unsigned long>(c.cycle_total),
                  static_cast<unsigned long>(c.illegal_count), static_cast<unsigned long>(mcu_stats.slices),
                  static_cast<unsigned long>(mcu_stats.interrupts), static_cast<unsigned long>(mcu_stats.held_steps),
                  static_cast<unsigned long>(mcu_stats.resets));
}

void board16_wb3mcu_report() {
    std::fprintf(stderr, "WB3MCU vblanks=%lu commands=%lu pending=%d\n",
                 static_cast<unsigned long>(board16_wb3mcu_vblanks), static_cast<unsigned long>(board16_wb3mcu_commands),
                 board16_wb3mcu_pending);
}

void board16_pre16_report() {
    if (!board16_pre16_mcu) {
        std::fprintf(stderr, "PRE16 kind=%d mcu=0\n", board16_pre16_kind);
        return;
    }
    char fields[MCU_REPORT_FIELDS];
    mcu_report_fields(fields, sizeof fields);
    std::fprintf(stderr, "PRE16 kind=%d mcu=1%s\n", board16_pre16_kind, fields);
}
