// Type 25's fast schedule against its reference (VLD_CPU_REFERENCE48: every CPU
// loaded, run and saved in every quantum of every pass). The three programs touch
// every way the CPUs see each other: both game CPUs count in shared RAM and log what
// they read of the other's counter, the third CPU rewrites an operand of code the main
// CPU runs from RAM, acknowledges the main CPU's interrupt now and then and halts for
// its own, and both game CPUs send sound commands whose NMI handler logs them on the
// sound CPU, which also writes its voices and takes its timer interrupt.
#include <gtest/gtest.h>

#include "board_fixture.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/z80bus.h"
#include "tools/dpacket_kit.h"

namespace {

// A program image with code placed at chosen addresses.
struct Code {
    dpk::Bytes b;
    void org(uint32_t a) {
        if (b.size() < a) b.resize(a, 0);
    }
    void emit(std::initializer_list<int> bytes) {
        for (int v : bytes) b.push_back(static_cast<uint8_t>(v));
    }
    uint32_t here() const { return static_cast<uint32_t>(b.size()); }
};
int lo(uint32_t v) { return v & 0xFF; }
int hi(uint32_t v) { return (v >> 8) & 0xFF; }

// The main CPU (0): IM 1, EI, counts at 0xC000, logs 0xC001 (the third CPU's count)
// from 0xC300 on, and every 64 rounds sends the log index as sound command, waits
// without touching the bus, enables interrupts and runs the code at 0xC100 (whose
// operand the third CPU keeps rewriting) that sums it and jumps back. Its interrupt
// handler counts at 0xC014 (a word), never acknowledges and returns with interrupts
// off.
dpk::Bytes main_program(bool storm) {
    Code c;
    c.emit({0xC3, 0x70, 0x00});
    c.org(0x38);
    c.emit({0xE5, 0x2A, 0x14, 0xC0, 0x23, 0x22, 0x14, 0xC0, 0xE1, 0xC9});   // PUSH HL; INC word (0xC014); POP HL; RET
    c.org(0x70);
    c.emit({0x31, 0xF0, 0xC7, 0xED, 0x56, 0xFB, 0x21, 0x00, 0xC0, 0x11, 0x00, 0xC3});   // LD SP; IM 1; EI; LD HL; LD DE
    const uint32_t loop = c.here();
    c.emit({0x34, 0x3A, 0x01, 0xC0, 0x12, 0x1C, 0x7B});                      // INC (HL); LD A,(C001); LD (DE),A; INC E; LD A,E
    if (storm) c.emit({0x32, 0x00, 0xA4});                                    // LD (A400),A every round
    c.emit({0xE6, 0x3F, 0xC2, lo(loop), hi(loop), 0x7B, 0x32, 0x00, 0xA4});  // AND 3F; JP NZ,loop; LD A,E; LD (A400),A
    c.emit({0x06, 0x14, 0x10, 0xFE, 0xFB, 0xC3, 0x00, 0xC1});                // LD B,20; DJNZ $ (no access); EI; JP C100
    return c.b;
}
constexpr uint32_t kMainLoop = 0x7C;   // (the storm variant's loop starts there too)

// The third CPU (2): IM 1, EI; writes "LD A,n; add it into 0xC020; LD HL,0xC000; JP
// main loop" at 0xC100 (a sum of every n the main CPU ran); then counts at 0xC001,
// puts the sum of both counts into that n, acknowledges the main CPU's interrupt every
// 4 counts, sends a command every 64 and halts at count 0xF0 of every 256. Its handler
// acknowledges itself and counts at 0xC012.
dpk::Bytes third_program() {
    Code c;
    c.emit({0xC3, 0x70, 0x00});
    c.org(0x38);
    c.emit({0xF5, 0xAF, 0x32, 0x03, 0xA0, 0x3A, 0x12, 0xC0, 0x3C, 0x32, 0x12, 0xC0, 0xF1, 0xFB, 0xC9});
    c.org(0x70);
    c.emit({0x31, 0xF0, 0xC6, 0xED, 0x56, 0xFB, 0x21, 0x00, 0xC1});
    for (int v : {0x3E, 0x00, 0x21, 0x20, 0xC0, 0x86, 0x77, 0x21, 0x00, 0xC0, 0xC3, lo(kMainLoop), hi(kMainLoop)})
        c.emit({0x36, v, 0x23});   // LD (HL),v; INC HL
    c.emit({0x21, 0x01, 0xC0});
    const uint32_t loop = c.here();
    c.emit({0x34, 0x7E, 0x47, 0x3A, 0x00, 0xC0, 0x80, 0x32, 0x01, 0xC1});   // INC (HL); LD A,(HL); LD B,A; LD A,(C000); ADD A,B; LD (C101),A
    c.emit({0x78, 0xE6, 0x03, 0x20, 0x04, 0xAF, 0x32, 0x02, 0xA0});   // LD A,B; AND 3; JR NZ,+4; XOR A; LD (A002),A
    c.emit({0x78, 0xE6, 0x3F, 0x20, 0x03, 0x32, 0x00, 0xA4});         // LD A,B; AND 3F; JR NZ,+3; LD (A400),A
    c.emit({0x78, 0xFE, 0xF0, 0x20, 0x01, 0x76});                     // LD A,B; CP F0; JR NZ,+1; HALT
    const int back = static_cast<int>(loop) - static_cast<int>(c.here() + 2);
    c.emit({0x18, back & 0xFF});
    return c.b;
}

// The sound CPU (1): NMI on; its NMI handler logs the command from 0xC400 on and
// writes it to a voice register; its timer handler counts at 0xC020; the main loop
// copies the command into another voice register.
dpk::Bytes sound_program() {
    Code c;
    c.emit({0xC3, 0x70, 0x00});
    c.org(0x38);
    c.emit({0xF5, 0x3A, 0x20, 0xC0, 0x3C, 0x32, 0x20, 0xC0, 0xF1, 0xFB, 0xC9});
    c.org(0x66);
    c.emit({0xF5, 0xE5, 0x3A, 0x00, 0x60, 0x2A, 0x30, 0xC0, 0x77, 0x2C, 0x22, 0x30, 0xC0, 0x32, 0x09, 0x80,
            0xE1, 0xF1, 0xED, 0x45});   // PUSH AF,HL; A=(6000); HL=(C030); (HL)=A; INC L; (C030)=HL; (8009)=A; POP; RETN
    c.org(0x90);
    c.emit({0x31, 0xF0, 0xC7, 0xED, 0x56, 0x21, 0x00, 0xC4, 0x22, 0x30, 0xC0, 0x3E, 0x01, 0x32, 0x01, 0x40, 0xFB});
    const uint32_t loop = c.here();
    c.emit({0x3A, 0x00, 0x60, 0x32, 0x11, 0x80, 0x18, (static_cast<int>(loop) - static_cast<int>(loop + 8)) & 0xFF});
    c.b[1] = 0x90;
    return c.b;
}

struct Machine {
    std::vector<uint8_t> main, sound, third;
    DedicatedCpuSlot cpus[3];
    BoarddT25State t25;
    uint8_t latches[8];
    uint32_t errors;
};

class FlowerSchedule : public DedicatedBoardTest {
protected:
    Machine run(bool reference, int frames, bool storm) {
        if (reference) setenv("VLD_CPU_REFERENCE48", "1", 1);
        reset_all();
        packet = dpk::make(25, 0);
        dpk::put_program(packet, 0, main_program(storm));
        dpk::put_program(packet, 1, sound_program());
        dpk::put(packet, 13, 0, third_program());
        start();
        for (int f = 0; f < frames; f++) boardd_run_frame(0);
        unsetenv("VLD_CPU_REFERENCE48");
        Machine m;
        m.main.assign(boardd_main_image, boardd_main_image + 0x10000);
        m.sound.assign(boardd_cpu2_image, boardd_cpu2_image + 0x10000);
        m.third.assign(boardd_cpu3_image, boardd_cpu3_image + 0x10000);
        std::memcpy(m.cpus, boardd_cpus, sizeof m.cpus);
        m.t25 = boardd_t25;
        std::memcpy(m.latches, boardd_latch_bits, 8);
        m.errors = boardd_errors;
        return m;
    }
};

TEST_F(FlowerSchedule, FastScheduleEqualsTheReference) {
    const Machine fast = run(false, 8, false), ref = run(true, 8, false);
    // The programs did what they are for.
    EXPECT_GT(ref.main[0xC014] | ref.main[0xC015] << 8, 1);   // main CPU interrupts
    EXPECT_GT(ref.main[0xC012], 1);             // third CPU interrupts
    EXPECT_NE(ref.main[0xC020], 0);             // the code in RAM ran with rewritten operands
    EXPECT_GT(ref.sound[0xC020], 0);            // sound timer interrupts
    EXPECT_GT(ref.sound[0xC030], 0x10);         // logged commands
    EXPECT_GT(ref.t25.commands, 50u);
    EXPECT_EQ(ref.errors, 0u);
    // And the fast schedule did exactly the same.
    EXPECT_TRUE(fast.main == ref.main);
    EXPECT_TRUE(fast.sound == ref.sound);
    EXPECT_TRUE(fast.third == ref.third);
    for (int c = 0; c < 3; c++) {
        SCOPED_TRACE(c);
        EXPECT_EQ(0, std::memcmp(&fast.cpus[c].context.int_count, &ref.cpus[c].context.int_count,
                                 sizeof(Z80Context) - offsetof(Z80Context, int_count)));
        EXPECT_EQ(fast.cpus[c].iff2, ref.cpus[c].iff2);
        EXPECT_EQ(fast.cpus[c].ticks, ref.cpus[c].ticks);
        EXPECT_EQ(fast.cpus[c].irq_pending, ref.cpus[c].irq_pending);
        EXPECT_EQ(fast.cpus[c].nmi_pending, ref.cpus[c].nmi_pending);
    }
    EXPECT_EQ(0, std::memcmp(&fast.t25, &ref.t25, sizeof fast.t25));
    EXPECT_EQ(0, std::memcmp(fast.latches, ref.latches, 8));
    EXPECT_EQ(fast.errors, ref.errors);
}

}  // namespace

namespace {
// A sound command every round of the main CPU: NMIs pile up on the sound CPU faster
// than its handler returns.
TEST_F(FlowerSchedule, CommandStormEqualsTheReference) {
    const Machine fast = run(false, 6, true), ref = run(true, 6, true);
    EXPECT_TRUE(fast.sound == ref.sound);
    for (int c = 0; c < 3; c++) {
        EXPECT_EQ(fast.cpus[c].ticks, ref.cpus[c].ticks) << c;
        EXPECT_EQ(fast.cpus[c].context.pc, ref.cpus[c].context.pc) << c;
    }
    EXPECT_EQ(0, std::memcmp(&fast.t25, &ref.t25, sizeof fast.t25));
}
}  // namespace
