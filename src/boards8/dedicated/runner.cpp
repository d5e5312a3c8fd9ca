#include "boards8/dedicated/runner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "boards8/boards8.h"
#include "boards8/common/frame_transfer.h"
#include "boards8/dedicated/board8080.h"
#include "boards8/dedicated/bus_t1_11.h"
#include "boards8/dedicated/g80v.h"
#include "boards8/dedicated/djboy.h"
#include "boards8/dedicated/vic.h"
#include "boards8/dedicated/eq50.h"
#include "boards8/dedicated/inputs.h"
#include "boards8/dedicated/m68k_board.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/panel.h"
#include "boards8/dedicated/report.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/sound_chips.h"
#include "boards8/dedicated/turbo_family.h"
#include "boards8/dedicated/soundgen.h"
#include "boards8/dedicated/ss50.h"
#include "boards8/dedicated/video.h"
#include "boards8/dedicated/z80bus.h"
#include "core/exit.h"
#include "cpu8/alpha83.h"
#include "core/gcs/gcs.h"
#include "core/state/nvram.h"

uint32_t boardd_line_divisor = 0;
int32_t boardd_setup_done = 0;
int32_t boardd_cpu_reference = 0;
int32_t boardd_slice_keep = 0;
BoarddWitchNvram boardd_witch_nvram;

namespace {

// Per-type schedule state the handlers do not see.
struct RunnerState {
    int32_t steps_remainder[3];   // quantum runner: cycles run beyond earlier quanta
    uint32_t timer;               // types 19 and 25: periodic interrupt accumulator
    uint32_t mcu_accumulator;     // type 24
    uint32_t frame_phase;         // type 26: frame counter modulo 6
} rs;

inline int32_t type() { return boardd_board_type; }
inline bool build2_type(int32_t t) { return t >= 1 && t <= 12; }
inline bool build5_type(int32_t t) { return t == 13 || (t >= 15 && t <= 27); }
inline int32_t opcode_offset(int32_t cpu) {
    return cpu == 0 ? BOARDD_OPCODE_OFFSET : 0;
}

void copy_region(const BoarddRegion& r, uint32_t from, uint8_t* to, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) to[i] = r.at(from + i);
}

// Installs a CPU's context in its build, resets it and reads it back.
void reset_cpu(int32_t cpu) {
    DedicatedCpuSlot& s = boardd_cpus[cpu];
    if (build2_type(type())) {
        z80b_set_context(&s.context);
        z80b_reset();
        z80b_get_context(&s.context);
    } else {
        z80e_set_context(&s.context);
        z80e_reset();
        z80e_get_context(&s.context);
    }
    s.iff2 = 0;
}

void prepare_cpu(int32_t cpu, uint8_t* memory, const BoarddBusLists& lists, uint32_t clock) {
    boardd_wire_cpu(cpu, memory, lists, clock);
    reset_cpu(cpu);
}

// --- build-5 helpers -------------------------------------------------------------

void load_build5(int32_t cpu) {
    DedicatedCpuSlot& s = boardd_cpus[cpu];
    boardd_cpu_index = cpu;
    z80e_set_context(&s.context);
    *z80e_iff2_ptr = s.iff2;
    z80e_opcode_offset = opcode_offset(cpu);
}

// The context copied out field by field when R needs no fixing up: the interpreter has
// just stored the registers one by one, and a copy of the same widths reads them back
// without waiting for those stores as a block copy would.
void save_build5(int32_t cpu) {
    DedicatedCpuSlot& s = boardd_cpus[cpu];
    if (z80e_r_exact) {
        z80e_get_context(&s.context);
    } else {
        const Z80Context& c = z80e_context;
        Z80Context& d = s.context;
        d.int_count = c.int_count;
        d.int_mode = c.int_mode;
        d.iff1 = c.iff1;
        d.halted = c.halted;
        d.af = c.af, d.bc = c.bc, d.de = c.de, d.hl = c.hl;
        d.af2 = c.af2, d.bc2 = c.bc2, d.de2 = c.de2, d.hl2 = c.hl2;
        d.ix = c.ix, d.iy = c.iy, d.sp = c.sp, d.pc = c.pc;
        d.nmi_addr = c.nmi_addr, d.im01_addr = c.im01_addr;
        d.i = c.i, d.r = c.r;
    }
    s.iff2 = *z80e_iff2_ptr;
}

// Runs the loaded CPU for its budget less its debt and carries what it ran beyond
// (or short of) that into the new debt; a budget under the debt only lowers the debt.
// Returns the interpreter's result (an invalid opcode's PC, else Z80_OUT_OF_CYCLES).
template <uint32_t (*Exec)(int32_t), uint32_t (*Elapsed)(uint32_t)>
uint32_t run_against_debt(DedicatedCpuSlot& s, int32_t budget) {
    const int32_t b = budget - s.debt;
    if (b < 1) {
        s.debt = -b;
        return Z80_OUT_OF_CYCLES;
    }
    const uint32_t result = Exec(b);
    const uint32_t ran = Elapsed(1);
    s.ticks += ran;
    s.debt = static_cast<int32_t>(ran) - b;
    return result;
}
constexpr auto run_build2 = run_against_debt<z80b_exec, z80b_get_elapsed_ticks>;
constexpr auto run_build5 = run_against_debt<z80e_exec, z80e_get_elapsed_ticks>;
constexpr auto run_build4 = run_against_debt<z80d_exec, z80d_get_elapsed_ticks>;

// Counts an invalid opcode; the first of the game is also reported with `format`.
void invalid_opcode(uint32_t result, const char* format, int32_t cpu) {
    if (result == Z80_OUT_OF_CYCLES) return;
    if (format && boardd_errors == 0) std::fprintf(stderr, format, static_cast<unsigned>(cpu), result & 0xFFFF);
    boardd_errors++;
}

void accept_nmi_build5(DedicatedCpuSlot& s) {
    z80e_nmi();
    s.debt += 11;
    s.ticks += 11;
}

void accept_irq_build5(DedicatedCpuSlot& s, uint32_t data) {
    z80e_int(data);
    s.debt += 13;
    s.ticks += 13;
}

// One 4-cycle quantum of the loaded CPU: NMI (+11) or interrupt (+13) service when
// its remainder r is at most 3, then a run of what the quantum offers (4 - r, less
// the service) with the remainder carried.
void quantum_step(int32_t cpu) {
    DedicatedCpuSlot& s = boardd_cpus[cpu];
    int32_t& r = rs.steps_remainder[cpu];
    int32_t e = 4;
    if (r <= 3) {
        if (s.nmi_pending) {
            s.nmi_pending = 0;
            z80e_nmi();
            s.ticks += 11;
            e = 4 - 11;
        } else if (s.irq_pending && z80e_context.iff1) {
            z80e_int(0xFF);
            s.ticks += 13;
            e = 4 - 13;
            if (cpu == 1) s.irq_pending = 0;
        }
    }
    if (e - r > 0) {
        const uint32_t result = z80e_exec(e - r);
        const uint32_t ran = z80e_get_elapsed_ticks(1);
        s.ticks += ran;
        if (result != Z80_OUT_OF_CYCLES) boardd_errors++;
        r = static_cast<int32_t>(ran) - (e - r);
    } else {
        r -= e;
    }
}

// --- type 25's schedule ----------------------------------------------------------------
//
// The line is 72 passes of one quantum each for CPU 0, CPU 2 and CPU 1, in that
// order (t25_reference_line). The fast schedule gives the same result with far fewer
// switches: each CPU runs many quanta in one quantum run, and a CPU is brought up to
// date only where another could see the difference.
// - CPU 0 leads: it runs its whole line; before each of its accesses to what CPU 2
//   shares (RAM, latches, which also acknowledge interrupts) CPU 2 runs the passes
//   before CPU 0's current one, and before a sound command both CPU 2 and CPU 1 do.
// - CPU 2 follows CPU 0 (it never gets ahead of it; what CPU 0 did since the last
//   such access touched nothing CPU 2 sees) and leads CPU 1 the same way: before its
//   sound command CPU 1 runs the passes before CPU 2's current one.
// - CPU 1 sees the others only through the command and its NMI; nobody sees it
//   inside the line (its voices are read by the sound step after the line).
// - Interrupts are taken by the quantum step, at the quantum the reference takes them:
//   a quantum run stops where one could be taken; CPU 0's pending interrupt can be
//   acknowledged by CPU 2, which is brought up to date before CPU 0 looks at it.
// - Code CPU 0 fetches from RAM is shared too: jumps landing at or above 0x7FF0 and
//   quanta starting there bring CPU 2 up to date first (calls, returns and restarts go
//   through the stack, which is an access). A quantum offers at most 26 cycles, too
//   few to run on from below 0x7FF0 past 0x7FFF.
constexpr int32_t T25_PASSES = 72;
constexpr uint32_t T25_WATCH = 0x7FF0;

struct T25Schedule {
    int32_t active;    // the fast schedule is running this line
    int32_t done[3];   // passes of the line each CPU has completed
    int32_t end[3];    // the pass at which the CPU's current run ends
    int32_t loaded;    // CPU whose state is in the interpreter, -1 none
} t25s;

// The pass the running CPU is in (its handlers and the watch hook ask).
int32_t t25_pass(int32_t cpu) { return t25s.end[cpu] - 1 - static_cast<int32_t>(z80e_instance.quanta_left); }

void t25_run_to(int32_t cpu, int32_t pass);

// Runs the loaded CPU from its completed passes to `pass`.
void t25_advance(int32_t cpu, int32_t pass) {
    DedicatedCpuSlot& s = boardd_cpus[cpu];
    int32_t& r = rs.steps_remainder[cpu];
    while (t25s.done[cpu] < pass) {
        const int32_t q = t25s.done[cpu];
        if (s.nmi_pending || (s.irq_pending && z80e_context.iff1 && r <= 3)) {
            if (cpu == 0 && !s.nmi_pending) {
                t25_run_to(2, q);   // its writes up to this pass may acknowledge the interrupt
                if (!s.irq_pending) continue;
            }
            t25s.end[cpu] = q + 1;
            quantum_step(cpu);
            t25s.done[cpu] = q + 1;
            continue;
        }
        uint32_t n = static_cast<uint32_t>(pass - q);
        t25s.end[cpu] = pass;
        const uint32_t result = z80e_exec_quanta(&n, 4, &r, s.irq_pending);
        s.ticks += z80e_get_elapsed_ticks(1);
        t25s.done[cpu] = pass - static_cast<int32_t>(n);
        if (result != Z80_OUT_OF_CYCLES) boardd_errors++;
    }
}

// Brings a CPU to the end of pass - 1 (from inside another CPU's run too: that CPU's
// whole interpreter state is kept aside meanwhile).
void t25_run_to(int32_t cpu, int32_t pass) {
    if (t25s.done[cpu] >= pass) return;
    const int32_t outer = t25s.loaded;
    Z80Instance kept;
    if (outer >= 0) std::memcpy(&kept, &z80e_instance, sizeof kept);
    load_build5(cpu);
    t25s.loaded = cpu;
    t25_advance(cpu, pass);
    save_build5(cpu);
    t25s.loaded = outer;
    if (outer >= 0) {
        std::memcpy(&z80e_instance, &kept, sizeof kept);
        boardd_cpu_index = outer;
    }
}

void t25_pc_hook() {
    if (boardd_cpu_index == 0) t25_run_to(2, t25_pass(0));
}

void t25_reference_line() {
    for (int pass = 0; pass < T25_PASSES; pass++) {
        for (int32_t cpu : {0, 2, 1}) boardd_run_z80_steps(cpu);
    }
}

void t25_fast_line() {
    t25s.done[0] = t25s.done[1] = t25s.done[2] = 0;
    t25s.loaded = -1;
    t25s.active = 1;
    z80e_instance.pc_watch = T25_WATCH;
    z80e_instance.pc_hook = t25_pc_hook;
    for (int32_t cpu : {0, 2, 1}) t25_run_to(cpu, T25_PASSES);
    z80e_instance.pc_watch = 0x10000;
    t25s.active = 0;
}

}  // namespace

void boardd_t25_sync(uint32_t address, bool write) {
    if (!t25s.active) return;
    const int32_t cpu = boardd_cpu_index;
    if (write && address == 0xA400) {   // the sound command
        if (cpu == 1) return;
        const int32_t q = t25_pass(cpu);
        if (cpu == 0) t25_run_to(2, q);
        t25_run_to(1, q);
    } else if (cpu == 0) {
        t25_run_to(2, t25_pass(0));
    }
}

namespace {

// --- schedules ---------------------------------------------------------------------

void default_frame() {
    const int32_t t = type();
    DedicatedCpuSlot& main = boardd_cpus[0];
    DedicatedCpuSlot& second = boardd_cpus[1];
    for (int32_t n = 0; n < 264; n++) {
        if (n == 240) {
            switch (t) {
            case 1: main.nmi_pending |= boardd_control[0] != 0; break;
            case 2: main.irq_pending |= boardd_latch_bits[0] != 0; break;
            case 3: case 8: case 9: main.irq_pending = 1; break;
            case 4: case 5: main.nmi_pending |= (boardd_control[0] >> 4) & 1; break;
            case 6: case 7: main.nmi_pending |= boardd_control[0] & 1; break;
            case 10: case 11: main.nmi_pending |= boardd_latch_bits[0] != 0; break;
            default: break;
            }
        } else if (n % 66 == 0 && (t == 3 || t == 10 || t == 11)) {
            second.irq_pending = 1;
        }
        boardd_cpu_step(0, static_cast<int32_t>(boardd_line_budget(main, main.clock * 256, boardd_line_divisor)));
        boardd_cpu_step(1, static_cast<int32_t>(boardd_line_budget(second, second.clock * 256, boardd_line_divisor)));
        boardd_opn_timer_step();
        boardd_sound_step();
    }
}

void single_cpu_frame() {
    const int32_t t = type();
    DedicatedCpuSlot& s = boardd_cpus[0];
    load_build5(0);
    const int32_t lines = t == 19 ? 263 : 264;
    for (int32_t n = 0; n < lines; n++) {
        if (t == 17 && n == 240) {
            if (++boardd_t17.watchdog >= 16) {
                z80e_reset();
                std::memset(boardd_latch_bits, 0, sizeof boardd_latch_bits);
                std::memset(boardd_control, 0, sizeof boardd_control);
                boardd_t17 = BoarddT17State{};
                s.debt = 0;
            } else if (boardd_latch_bits[0] && !boardd_t17.nmi_taken) {
                accept_nmi_build5(s);
                boardd_t17.nmi_taken = 1;
            }
        }
        if (t == 18) {
            if (n == 224) {
                if (++boardd_t18.watchdog >= 16) {
                    z80e_reset();
                    std::memset(boardd_latch_bits, 0, sizeof boardd_latch_bits);
                    s.irq_pending = 0;
                    boardd_t18.watchdog = 0;
                    s.debt = 0;
                } else if (boardd_latch_bits[2]) {
                    s.irq_pending = 1;
                }
                boardd_t18.divider = (boardd_t18.divider + 1) & 63;
                if (boardd_t18.divider == 0 && (boardd_t18.last & 1)) boardd_t18.line_count = (boardd_t18.line_count + 1) & 31;
            }
            if (s.irq_pending && z80e_context.iff1) accept_irq_build5(s, boardd_t18.irq_vector);
        }
        if (t == 19) {
            if (n == 240 && boardd_latch_bits[4] && !boardd_t19.nmi_taken) {
                accept_nmi_build5(s);
                boardd_t19.nmi_taken = 1;
            }
            rs.timer += 120;
            if (rs.timer >= 15625) {
                rs.timer -= 15625;
                s.irq_pending = 1;
            }
            if (s.irq_pending && z80e_context.iff1) {
                accept_irq_build5(s, 0xFF);
                s.irq_pending = 0;
            }
        }
        const int32_t budget =
            t == 17 ? static_cast<int32_t>(boardd_line_budget(s, 768000000u, boardd_line_divisor)) : 192;
        invalid_opcode(run_build5(s, budget), nullptr, 0);
        boardd_sound_step();
    }
    save_build5(0);
}

// Types 21 and 23: the watchdog resets the board, else the NMI while its condition holds.
// The reset clears the CPUs, their pending flags, debts and iff2 words, the control latch
// and the NMI-taken flag, and puts the PPIs back in their reset state (every port an
// input, as at set-up: with a cleared control a fall of port B bit 3 would interrupt
// CPU 1 until the game writes the control again); the sound chips' latches and the rest
// of the board keep their state.
void t21_t23_vblank(uint32_t& watchdog, uint32_t limit, bool condition, uint32_t& taken) {
    if (++watchdog >= limit) {
        reset_cpu(0);
        reset_cpu(1);
        for (int c = 0; c < 2; c++) {
            boardd_cpus[c].nmi_pending = boardd_cpus[c].irq_pending = 0;
            boardd_cpus[c].debt = 0;
            boardd_cpus[c].iff2 = 0;
        }
        boardd_ppi_reset();
        boardd_control[0] = 0;
        taken = 0;
        watchdog = 0;
        return;
    }
    if (condition && !taken) {
        load_build5(0);
        accept_nmi_build5(boardd_cpus[0]);
        save_build5(0);
        taken = 1;
    }
}

void two_cpu_frame() {
    const int32_t t = type();
    DedicatedCpuSlot& main = boardd_cpus[0];
    DedicatedCpuSlot& second = boardd_cpus[1];
    for (int32_t n = 0; n < 264; n++) {
        if (n == 240) {
            switch (t) {
            case 20: main.irq_pending = second.irq_pending = 1; break;
            case 21: t21_t23_vblank(boardd_t21.watchdog, 8, boardd_control[0] != 0, boardd_t21.irq_taken); break;
            case 22:
                if (boardd_latch_bits[0]) {
                    load_build5(0);
                    accept_nmi_build5(main);
                    save_build5(0);
                }
                break;
            case 23: t21_t23_vblank(boardd_t23.watchdog, 182, boardd_latch_bits[1] != 0, boardd_t23.irq_taken); break;
            default: break;
            }
        }
        for (int pass = 0; pass < 4; pass++) {
            switch (t) {
            case 20:
                boardd_run_z80_slice(0, 64);
                boardd_run_z80_slice(1, 48);
                break;
            case 22:
                boardd_run_z80_slice(0, static_cast<int32_t>(boardd_line_budget(main, 3000000, 63360)));
                boardd_run_z80_slice(1, static_cast<int32_t>(boardd_line_budget(second, 1500000, 63360)));
                break;
            default:   // 21, 23
                boardd_run_z80_slice(0, 48);
                boardd_run_z80_slice(1, static_cast<int32_t>(boardd_line_budget(second, 1789772, 64000)));
                break;
            }
        }
        boardd_sound_step();
    }
}

// Type 24: 256 lines of 8 passes; the ALPHA83 (variants above 0) gets one step per 32
// of the 25 it is owed each pass. The watchdog count (cleared by the main CPU's write
// to 0xA0C0) resets the board when it reaches 16 frames.
void t24_frame() {
    BoarddT24State& t = boardd_t24;
    for (int32_t n = 0; n < 256; n++) {
        if (n == 240) {
            t.status++;
            if (t.status == 16) boardd_type24_setup();
            if (boardd_latch_bits[0]) t.irq_line = 1;
        }
        for (int pass = 0; pass < 8; pass++) {
            boardd_cpus[0].irq_pending = t.irq_line;
            boardd_run_z80_slice(0, 25);
            boardd_run_z80_slice(1, 25);
            if (t.variant == 0) continue;
            for (t.mcu_accumulator += 25; t.mcu_accumulator >= 32; t.mcu_accumulator -= 32) {
                alpha83_state.budget++;   // a pattern read leaves it negative: the next step is skipped
                if (alpha83_state.budget > 0) alpha83_run();
            }
        }
        boardd_sound_step();
    }
}

void t25_frame() {
    boardd_cpu_reference = std::getenv("VLD_CPU_REFERENCE48") != nullptr;
    for (int32_t n = 0; n < 264; n++) {
        if (n == 240) boardd_cpus[0].irq_pending = boardd_cpus[2].irq_pending = 1;
        rs.timer += 90;
        if (rs.timer >= 16000) {
            rs.timer -= 16000;
            boardd_cpus[1].irq_pending = 1;
        }
        if (boardd_cpu_reference) t25_reference_line();
        else t25_fast_line();
        boardd_sound_step();
    }
}

void t26_frame() {
    for (int32_t n = 0; n < 256; n++) {
        if (n == 224) boardd_t26.irq_latch[0] = boardd_t26.irq_latch[1] = 1;
        for (int pass = 0; pass < 4; pass++) {
            for (int32_t cpu = 0; cpu < 2; cpu++) {
                boardd_cpus[cpu].irq_pending = boardd_t26.irq_latch[cpu];
                boardd_run_z80_slice(cpu, static_cast<int32_t>(boardd_line_budget(boardd_cpus[cpu], 3000000, 61440)));
            }
        }
        boardd_opn_timer_step();
        boardd_sound_step();
    }
    rs.frame_phase = (rs.frame_phase + 1) % 6;
}

// Boards whose schedule comes with their own hardware: no CPU runs yet; the lines
// still pass for the sound step.
void idle_frame(int32_t lines) {
    for (int32_t n = 0; n < lines; n++) boardd_sound_step();
}

uint32_t divisor_lines(int32_t t) {
    switch (t) {
    case 13: case 24: case 26: case 27: case 28: return 256;
    case 14: case 29: case 30: return 262;
    case 31: return 256;
    case 19: return 263;
    default: return 264;
    }
}

void type_setup(int32_t t) {
    switch (t) {
    case 17: case 18: case 19: reset_cpu(0); boardd_cpus[0].debt = 0; break;
    case 20: case 21: case 22: case 23:
        reset_cpu(0);
        reset_cpu(1);
        break;
    case 24:
        boardd_t24.sound_level = 32;
        if (boardd_hdr_u8(DPK_VARIANT)) boardd_alpha83_start();   // variant 0 has no microcontroller
        boardd_type24_setup();
        break;
    case 25:
        reset_cpu(0);
        reset_cpu(1);
        copy_region(boardd_region[13], 0, boardd_cpu3_image, 0x10000);
        break;
    case 26:
        reset_cpu(0);
        reset_cpu(1);
        for (uint32_t i = 0x800; i < 0x8000; i++)
            boardd_main_image[i] = boardd_opcode_image[i] = boardd_region[13].at(i);
        boardd_t26.bank_copies++;
        boardd_t26.bank_register = 0;
        boardd_load_witch_nvram();
        nvram_register_saver(boardd_save_witch_nvram);
        break;
    case 28: g80v_setup(); break;
    case 12: boardd_turbo_sound_init(); break;
    case 15: case 16: boardd_t3_setup(); break;
    case 27: boardd_djboy_setup(); break;
    case 29: boardd_b49_setup(); break;
    case 30: boardd_st50_setup(); break;
    case 31: boardd_ss50_setup(); break;
    case 32: boardd_eq50_setup(); break;   // its own fixed line divisor
    case 14: boardd_vic_init(); break;
    default: break;
    }
}

}  // namespace

uint32_t boardd_line_budget(DedicatedCpuSlot& cpu, uint32_t clock_x256, uint32_t divisor) {
    if (divisor == 0) return 0;
    cpu.accumulator += clock_x256;
    const uint32_t budget = cpu.accumulator / divisor;
    cpu.accumulator %= divisor;
    return budget;
}

void boardd_type24_setup() {
    for (int32_t c = 0; c < 2; c++) {
        reset_cpu(c);
        boardd_cpus[c].debt = 0;
        boardd_cpus[c].irq_pending = boardd_cpus[c].nmi_pending = 0;
    }
    if (boardd_t24.variant != 0) alpha83_reset();
}

void boardd_cpu_step(int32_t c, int32_t budget) {
    DedicatedCpuSlot& s = boardd_cpus[c];
    if (s.clock == 0 || (c == 1 && type() >= 10 && !boardd_latch_bits[2])) return;
    boardd_cpu_index = c;
    z80b_set_context(&s.context);
    *z80b_iff2_ptr = s.iff2;
    z80b_opcode_offset = opcode_offset(c);
    if (s.nmi_pending) {
        z80b_nmi();
        s.debt += 11;
        s.ticks += 11;
        s.nmi_pending = 0;
    }
    if (s.irq_pending && z80b_context.iff1) {
        z80b_int(0xFF);
        s.debt += 13;
        s.ticks += 13;
        if (!(c == 1 && (type() == 8 || type() == 9))) s.irq_pending = 0;
    }
    invalid_opcode(run_build2(s, budget), "DEDICATED invalid CPU %u opcode PC=%04x\n", c);
    z80b_get_context(&s.context);
    s.iff2 = *z80b_iff2_ptr;
}

uint32_t boardd_run_z80_slice(int32_t cpu, int32_t budget) {
    DedicatedCpuSlot& s = boardd_cpus[cpu];
    load_build5(cpu);
    if (s.irq_pending && z80e_context.iff1) {
        accept_irq_build5(s, 0xFF);
        s.irq_pending = 0;
    }
    invalid_opcode(run_build5(s, budget), nullptr, cpu);
    save_build5(cpu);
    return s.iff2;
}

void boardd_run_z80_steps(int32_t cpu) {
    int32_t& r = rs.steps_remainder[cpu];
    if (!boardd_cpu_reference && r >= 4) {
        r -= 4;
        return;
    }
    load_build5(cpu);
    quantum_step(cpu);
    save_build5(cpu);
}

void boardd_wire_cpu(int32_t cpu, uint8_t* memory, const BoarddBusLists& lists, uint32_t clock) {
    DedicatedCpuSlot& s = boardd_cpus[cpu];
    s = DedicatedCpuSlot{};
    s.context.mem_base = memory;
    s.context.mem_read = lists.read;
    s.context.mem_write = lists.write;
    s.context.port_in = lists.in;
    s.context.port_out = lists.out;
    s.clock = clock;
}

void boardd_run_build4_slice(int32_t budget) {
    invalid_opcode(run_build4(boardd_cpus[0], budget), "VIC48 invalid opcode CPU%u PC=%04x\n", 0);
}

void boardd_run_t3_slice(int32_t cpu, int32_t budget) {
    DedicatedCpuSlot& s = boardd_cpus[cpu];
    const bool keep = boardd_slice_keep && cpu == 0;
    if (!keep) load_build5(cpu);
    boardd_cpu_index = cpu;
    if (s.irq_pending && z80e_context.iff1) {
        accept_irq_build5(s, 0xFF);
        if (cpu == 0) s.irq_pending = 0;
    }
    invalid_opcode(run_build5(s, budget), "T3 invalid CPU%u PC=%04x\n", cpu);
    if (!keep) save_build5(cpu);
}

void boardd_draw_segment_digit(uint16_t* panel, int32_t x, int32_t y, int32_t digit, int32_t pitch, const uint8_t* bcd) {
    // Bars: x0, y0, width, height for segments 0 (top) to 6 (middle).
    static const int8_t bars[7][4] = {{2, 0, 10, 2},  {12, 2, 2, 8},  {12, 12, 2, 8}, {2, 20, 10, 2},
                                      {0, 12, 2, 8},  {0, 2, 2, 8},   {2, 10, 10, 2}};
    const uint8_t b = bcd[digit >> 1];
    const uint8_t mask = boardd_7447_segments[(digit & 1) ? b >> 4 : b & 15];
    for (int seg = 0; seg < 7; seg++) {
        if (!(mask >> seg & 1)) continue;
        for (int r = 0; r < bars[seg][3]; r++)
            for (int c = 0; c < bars[seg][2]; c++) panel[(y + bars[seg][1] + r) * pitch + x + bars[seg][0] + c] = 7;
    }
}

void boardd_load_witch_nvram() {
    BoarddWitchNvram& w = boardd_witch_nvram;
    w.not_loaded = 1;
    std::FILE* f = nvram_open_file("WITCHS.NVR", "rb");
    if (!f) return;
    uint8_t data[257];
    const size_t n = std::fread(data, 1, sizeof data, f);
    std::fclose(f);
    if (n != 256) {
        w.saving_disabled = 1;
        nvram_report_kept("WITCHS.NVR");
        return;
    }
    std::memcpy(w.image, data, 256);
    for (uint32_t i = 0; i < 256; i++)
        boardd_main_image[0xF100 + i] = boardd_opcode_image[0xF100 + i] = boardd_cpu2_image[0xF100 + i] = data[i];
    w.not_loaded = 0;
}

void boardd_save_witch_nvram() {
    BoarddWitchNvram& w = boardd_witch_nvram;
    if (boardd_board_type != 26 || (w.saving_disabled & 1) || (w.not_loaded == 1 && boardd_frames < 313)) return;
    std::memcpy(w.image, boardd_main_image + 0xF100, 256);
    nvram_save_block("WITCHS.NVR", w.image, 256);
}

void boardd_setup() {
    const int32_t t = type();
    boardd_packet_bind();
    z80e_r_exact = (t == 13 || t == 22) ? 1 : 0;
    copy_region(boardd_region[0], 0, boardd_main_image, 0x10000);
    copy_region(boardd_region[1], 0, boardd_opcode_image, 0x10000);
    copy_region(boardd_region[2], 0, boardd_cpu2_image, 0x10000);
    if (t >= 6 && t <= 9) boardd_banks++;
    if ((t == 6 || t == 7) && boardd_region[0].size >= 0xE000) {
        copy_region(boardd_region[0], 0xA000, boardd_main_image + 0xA000, 0x4000);
        copy_region(boardd_region[1], 0xA000, boardd_opcode_image + 0xA000, 0x4000);
    }
    if ((t == 8 || t == 9) && boardd_region[13].size >= 0x4000) {
        copy_region(boardd_region[13], 0, boardd_main_image + 0x8000, 0x4000);
        copy_region(boardd_region[13], 0, boardd_opcode_image + 0x8000, 0x4000);
    }
    boardd_t1_11_init();
    boardd_bus_init();
    const uint32_t clock0 = boardd_hdr_u32(DPK_MAIN_CLOCK), clock1 = boardd_hdr_u32(DPK_SECOND_CLOCK);
    if (build2_type(t)) {
        prepare_cpu(0, boardd_main_image, boardd_bus_lists(0), clock0);
        prepare_cpu(1, boardd_cpu2_image, boardd_bus_lists(1), clock1);
    } else if (build5_type(t)) {
        z80e_read_word = boardd_z80_read_word;
        z80e_write_word = boardd_z80_write_word;
        prepare_cpu(0, boardd_main_image, boardd_byte_map_lists(), clock0);
        prepare_cpu(1, boardd_cpu2_image, boardd_byte_map_lists(), clock1);
        prepare_cpu(2, boardd_cpu3_image, boardd_byte_map_lists(), clock1);
    }
    const double rate = static_cast<double>(boardd_hdr_u32(DPK_RATE_NUM)) / static_cast<double>(boardd_hdr_u32(DPK_RATE_DEN));
    boardd_line_divisor = static_cast<uint32_t>(rate * divisor_lines(t) * 256.0 + 0.5);
    type_setup(t);
    if ((t >= 1 && t <= 11) || t == 17 || (t >= 19 && t <= 27)) boardd_init_sound_chips();
    boardd_video_setup();
    boardd_setup_done = 1;
    emu_register_exit_handler(boardd_exit_report);
}

void boardd_run_frame(int32_t) {
    if (!boardd_packet) return;
    if (!boardd_setup_done) boardd_setup();
    boardd_frames++;
    const int32_t t = type();
    if (t >= 1 && t <= 11) default_frame();
    else if (t >= 17 && t <= 19) single_cpu_frame();
    else if (t >= 20 && t <= 23) two_cpu_frame();
    else if (t == 24) t24_frame();
    else if (t == 25) t25_frame();
    else if (t == 26) t26_frame();
    else if (t == 12) boardd_turbo_frame();
    else if (t == 13) boardd_bitmap_frame();
    else if (t == 15 || t == 16) boardd_t3_frame();
    else if (t == 14) boardd_vic_frame();
    else if (t == 28) g80v_run_frame();
    else if (t == 27) boardd_djboy_frame();   // renders at line 240 itself
    else if (t == 29) boardd_b49_frame();
    else if (t == 30) boardd_st50_frame();
    else if (t == 31) boardd_ss50_frame();
    else if (t == 32) boardd_eq50_frame();
    else idle_frame(static_cast<int32_t>(divisor_lines(t)));
    if (t != 27) boardd_render_video();
}

void boardd_load_cpu(int32_t cpu) { load_build5(cpu); }
void boardd_save_cpu(int32_t cpu) { save_build5(cpu); }

void boardd_runner_init() {
    boardd_line_divisor = 0;
    boardd_setup_done = 0;
    boardd_cpu_reference = 0;
    boardd_slice_keep = 0;
    boardd_witch_nvram = BoarddWitchNvram{};
    rs = RunnerState{};
}
