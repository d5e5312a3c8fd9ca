// The dedicated-board frame runner: budgets, debts, interrupt delivery, watchdogs,
// the slice runners, the seven-segment digits and the WITCH NVRAM.
#include <gtest/gtest.h>

#include "board_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include <algorithm>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/z80bus.h"
#include "core/config/settings.h"
#include "core/emu_seams.h"
#include "core/exit.h"
#include "core/state/nvram.h"
#include "core/gcs/gcs.h"
#include "cpu8/alpha83.h"
#include "tools/dpacket_kit.h"

namespace {

class DedicatedRunner : public DedicatedBoardTest {
protected:
    // A packet of the type whose main CPU runs `main` (and the second CPU `second`),
    // set up as the runner's first frame would.
    void board(int type, const dpk::Bytes& main, const dpk::Bytes& second = {}, int variant = 0) {
        packet = dpk::make(type, variant);
        dpk::put_program(packet, 0, main);
        if (!second.empty()) dpk::put_program(packet, 1, second);
        start();
    }
};

// A program that only spins: JR $.
const dpk::Bytes kSpin = {0x18, 0xFE};
// IM 1, EI, then spin; its handler at 0x38 re-enables and returns.
dpk::Bytes interruptible() {
    dpk::Bytes p(0x3A, 0);
    const uint8_t start[] = {0xED, 0x56, 0xFB, 0x18, 0xFE};
    std::copy(start, start + 5, p.begin());
    p[0x38] = 0xFB;
    p[0x39] = 0xC9;
    return p;
}

}  // namespace

TEST_F(DedicatedRunner, LineBudgetsSumToTheClockOverOneSecond) {
    DedicatedCpuSlot stub{};
    const uint32_t divisor = 60 * 264 * 256;
    uint64_t total = 0;
    for (int line = 0; line < 60 * 264; line++) total += boardd_line_budget(stub, 3072000u * 256, divisor);
    EXPECT_EQ(total, 3072000u);
    EXPECT_EQ(stub.accumulator, 0u);

    // The runner's divisor: rate x lines x 256, rounded, from the packet.
    board(3, kSpin);
    EXPECT_EQ(boardd_line_divisor, 60u * 264 * 256);
    boardd_init();
    board(13, kSpin);
    EXPECT_EQ(boardd_line_divisor, 4000000u);   // 15625 / 256 x 256 lines x 256
}

TEST_F(DedicatedRunner, DebtAboveTheBudgetSkipsTheSlice) {
    board(1, kSpin);
    DedicatedCpuSlot& cpu = boardd_cpus[0];
    cpu.debt = 100;
    boardd_cpu_step(0, 60);
    EXPECT_EQ(cpu.ticks, 0u);
    EXPECT_EQ(cpu.debt, 40);
    boardd_cpu_step(0, 60);   // 20 cycles are owed; what ran beyond (or short of) them carries
    EXPECT_GT(cpu.ticks, 0u);
    EXPECT_EQ(cpu.debt, static_cast<int32_t>(cpu.ticks) - 20);
}

TEST_F(DedicatedRunner, InterruptAcceptanceCosts) {
    board(1, interruptible());
    DedicatedCpuSlot& cpu = boardd_cpus[0];
    boardd_cpu_step(0, 100);   // IM 1, EI
    const uint32_t ticks = cpu.ticks;
    const int32_t debt = cpu.debt;
    cpu.nmi_pending = 1;
    boardd_cpu_step(0, 11 + debt);   // the NMI's 11 cycles use the whole budget
    EXPECT_EQ(cpu.ticks - ticks, 11u);
    EXPECT_EQ(cpu.context.pc, 0x0066);
    EXPECT_EQ(cpu.nmi_pending, 0u);

    board(1, interruptible());
    boardd_cpu_step(0, 100);
    const uint32_t t0 = boardd_cpus[0].ticks;
    boardd_cpus[0].irq_pending = 1;
    boardd_cpu_step(0, 13 + boardd_cpus[0].debt);
    EXPECT_EQ(boardd_cpus[0].ticks - t0, 13u);
    EXPECT_EQ(boardd_cpus[0].context.pc, 0x0038);
    EXPECT_EQ(boardd_cpus[0].irq_pending, 0u);
}

TEST_F(DedicatedRunner, SecondCpuIrqOfTypes8And9StaysAsserted) {
    for (int type : {8, 3}) {
        SCOPED_TRACE(type);
        board(type, kSpin, interruptible());
        DedicatedCpuSlot& cpu = boardd_cpus[1];
        boardd_cpu_step(1, 100);
        cpu.irq_pending = 1;
        boardd_cpu_step(1, 200);
        EXPECT_EQ(cpu.irq_pending, type == 8 ? 1u : 0u);
        boardd_init();
    }
}

TEST_F(DedicatedRunner, SecondCpuOfTypes10And11WaitsForItsResetLatch) {
    board(10, kSpin, interruptible());
    boardd_cpus[1].irq_pending = 1;
    boardd_run_frame(0);
    EXPECT_EQ(boardd_cpus[1].ticks, 0u);        // Q2 clear: held in reset
    EXPECT_EQ(boardd_cpus[1].irq_pending, 1u);  // its interrupts stay pending
    boardd_latch_bits[2] = 1;
    boardd_run_frame(0);
    EXPECT_GT(boardd_cpus[1].ticks, 3000000u / 60 - 1000);
}

TEST_F(DedicatedRunner, Type17ResetsAfterSixteenFramesWithoutWatchdogService) {
    // INC (0x8000) once, then spin: the count shows every start of the program.
    board(17, {0x21, 0x00, 0x80, 0x34, 0x18, 0xFE});
    for (int f = 0; f < 15; f++) boardd_run_frame(0);
    EXPECT_EQ(boardd_main_image[0x8000], 1);
    EXPECT_EQ(boardd_t17.watchdog, 15u);
    boardd_run_frame(0);
    EXPECT_EQ(boardd_t17.watchdog, 0u);
    boardd_run_frame(0);
    EXPECT_EQ(boardd_main_image[0x8000], 2);
    // Serviced (a read of 0xB800 every loop) it never resets.
    boardd_init();
    board(17, {0x21, 0x00, 0x80, 0x34, 0x3A, 0x00, 0xB8, 0x18, 0xFB});
    for (int f = 0; f < 40; f++) boardd_run_frame(0);
    EXPECT_EQ(boardd_main_image[0x8000], 1);
}

// Types 21 and 23: an unserviced watchdog resets the board at 8 and 182 frames. The reset
// clears the CPUs, their pending flags, debts and iff2 words, the control latch and the
// NMI-taken flag, and puts the PPIs back in their reset state (both controls 0x9B, port C
// of the first 0x80); the sound chips' register latches and the other boards' state stay.
// Everything the reset clears is set just before the frame whose line 240 resets; the
// spinning programs with interrupts off leave the pending flags as they are.
TEST_F(DedicatedRunner, Types21And23WatchdogResetClearsOnlyTheBoardsOwnState) {
    const uint8_t reset_ppi[8] = {0, 0, 0x80, 0x9B, 0, 0, 0, 0x9B};
    for (auto [type, frames] : {std::pair{21, 8u}, std::pair{23, 182u}}) {
        SCOPED_TRACE(type);
        boardd_init();
        board(type, kSpin, kSpin);
        boardd_ay_latch[0] = 0x0C;
        boardd_mailbox_to_cpu2[0] = 0x5A;
        boardd_flip_x = 1;
        for (uint32_t f = 1; f < frames; f++) boardd_run_frame(0);
        uint32_t& watchdog = type == 21 ? boardd_t21.watchdog : boardd_t23.watchdog;
        uint32_t& taken = type == 21 ? boardd_t21.irq_taken : boardd_t23.irq_taken;
        ASSERT_EQ(watchdog, frames - 1);
        std::memset(boardd_ppi, 0x33, sizeof boardd_ppi);
        boardd_control[0] = 1;
        taken = 1;
        for (int c = 0; c < 2; c++) {
            boardd_cpus[c].nmi_pending = boardd_cpus[c].irq_pending = 1;
            boardd_cpus[c].debt = 1000000;   // a whole frame's budget does not pay it off
            boardd_cpus[c].iff2 = 1;
        }
        boardd_run_frame(0);
        EXPECT_EQ(watchdog, 0u);
        EXPECT_EQ(std::vector<uint8_t>(boardd_ppi, boardd_ppi + 8), std::vector<uint8_t>(reset_ppi, reset_ppi + 8));
        EXPECT_EQ(boardd_control[0], 0);
        EXPECT_EQ(taken, 0u);
        for (int c = 0; c < 2; c++) {
            EXPECT_EQ(boardd_cpus[c].nmi_pending, 0u) << "CPU " << c;
            EXPECT_EQ(boardd_cpus[c].irq_pending, 0u) << "CPU " << c;
            EXPECT_EQ(boardd_cpus[c].iff2, 0u) << "CPU " << c;
            EXPECT_LT(boardd_cpus[c].debt, 48) << "CPU " << c;   // only the overrun of the lines after the reset
        }
        EXPECT_EQ(boardd_ay_latch[0], 0x0C);
        EXPECT_EQ(boardd_mailbox_to_cpu2[0], 0x5A);
        EXPECT_EQ(boardd_flip_x, 1);
    }
    // On type 21 the reset state makes port B of the second PPI an input again: a fall of
    // its bit 3 written after the reset does not interrupt CPU 1.
    boardd_init();
    board(21, kSpin, kSpin);
    boardd_t21_write_byte(0xA003, 0x80);   // the game's control: every port an output
    for (int f = 0; f < 8; f++) boardd_run_frame(0);
    ASSERT_EQ(boardd_t21.watchdog, 0u);
    boardd_t21_write_byte(0xA001, 0x08);
    boardd_t21_write_byte(0xA001, 0x00);
    EXPECT_EQ(boardd_cpus[1].irq_pending, 0u);
}

// Type 24: the ALPHA83 (variants above 0) gets 25/32 of a step per pass, 1,600 steps a
// frame; the watchdog count resets both Z80s and the microcontroller at 16 frames
// unless the main CPU clears it with a write to 0xA0C0.
TEST_F(DedicatedRunner, Type24MicrocontrollerStepsAndWatchdog) {
    for (int variant : {0, 1}) {
        boardd_init();
        board(24, kSpin, kSpin, variant);
        boardd_run_frame(0);
        EXPECT_EQ(alpha83_state.instructions, variant ? 1600u : 0u) << variant;
    }
    // INC (0x8000) once, then spin: the count shows every start of the program.
    boardd_init();
    board(24, {0x21, 0x00, 0x80, 0x34, 0x18, 0xFE}, kSpin, 1);
    for (int f = 0; f < 15; f++) boardd_run_frame(0);
    alpha83_state.ram[0x42] = 9;
    EXPECT_EQ(boardd_main_image[0x8000], 1);
    EXPECT_EQ(boardd_t24.status, 15u);
    boardd_run_frame(0);
    EXPECT_EQ(boardd_main_image[0x8000], 2);
    EXPECT_EQ(alpha83_state.ram[0x42], 0);   // the microcontroller was reset too
    // Serviced (a write to 0xA0C0 every loop) it never resets.
    boardd_init();
    board(24, {0x21, 0x00, 0x80, 0x34, 0x32, 0xC0, 0xA0, 0x18, 0xFB}, kSpin, 1);
    for (int f = 0; f < 40; f++) boardd_run_frame(0);
    EXPECT_EQ(boardd_main_image[0x8000], 1);
    EXPECT_LE(boardd_t24.status, 1u);
}

TEST_F(DedicatedRunner, FirstInvalidOpcodeIsPrintedOnceAndEveryOneCounted) {
    board(1, {0xED, 0xFF});   // an invalid ED opcode at 0
    testing::internal::CaptureStderr();
    boardd_cpu_step(0, 100);
    boardd_cpu_step(0, 100);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "DEDICATED invalid CPU 0 opcode PC=0000\n");
    EXPECT_EQ(boardd_errors, 2u);
}

TEST_F(DedicatedRunner, SliceRunnersCarryDebtsAndChargeInterrupts) {
    board(20, interruptible(), interruptible());
    boardd_run_z80_slice(0, 40);   // IM 1, EI, spinning
    DedicatedCpuSlot& cpu = boardd_cpus[0];
    const uint32_t ticks = cpu.ticks;
    const int32_t debt = cpu.debt;
    cpu.irq_pending = 1;
    boardd_run_z80_slice(0, 64);
    EXPECT_EQ(cpu.irq_pending, 0u);
    const int32_t ran = static_cast<int32_t>(cpu.ticks - ticks) - 13;   // the interrupt's 13, then the run
    EXPECT_EQ(cpu.debt, ran + debt + 13 - 64);
    // A debt above the budget runs nothing and lowers the debt by the budget.
    cpu.debt = 200;
    const uint32_t before = cpu.ticks;
    boardd_run_z80_slice(0, 64);
    EXPECT_EQ(cpu.ticks, before);
    EXPECT_EQ(cpu.debt, 136);
}

TEST_F(DedicatedRunner, StepRunnerQuantaAndRemainders) {
    board(25, interruptible(), interruptible());
    boardd_cpu_reference = 0;
    for (int i = 0; i < 8; i++) boardd_run_z80_steps(1);   // IM 1, EI
    DedicatedCpuSlot& cpu = boardd_cpus[1];
    // Bring the remainder to 0 by waiting out whole quanta.
    for (int i = 0; i < 8; i++) boardd_run_z80_steps(1);
    cpu.nmi_pending = 1;
    const uint32_t ticks = cpu.ticks;
    boardd_run_z80_steps(1);   // remainder r <= 3: NMI taken, nothing runs
    EXPECT_EQ(cpu.ticks - ticks, 11u);
    EXPECT_EQ(cpu.context.pc, 0x0066);
    EXPECT_EQ(cpu.nmi_pending, 0u);
    // CPU 0's pending interrupt is taken again and again until acknowledged: its
    // handler counts at 0xC000 (shared RAM).
    boardd_init();
    dpk::Bytes counting = interruptible();
    counting.resize(0x40);
    const uint8_t handler[] = {0x21, 0x00, 0xC0, 0x34, 0xFB, 0xC9};   // LD HL,0xC000; INC (HL); EI; RET
    std::copy(handler, handler + 6, counting.begin() + 0x38);
    board(25, counting);
    boardd_main_image[0xC000] = 0;
    for (int i = 0; i < 8; i++) boardd_run_z80_steps(0);
    boardd_cpus[0].irq_pending = 1;
    for (int i = 0; i < 60; i++) boardd_run_z80_steps(0);
    EXPECT_EQ(boardd_cpus[0].irq_pending, 1u);
    EXPECT_GE(boardd_main_image[0xC000], 2);
}

TEST_F(DedicatedRunner, SevenSegmentDigits) {
    std::vector<uint16_t> panel(32 * 32, 0);
    const uint8_t bcd[2] = {0x8F, 0x10};   // digit 0 = 0xF, digit 1 = 8, digit 2 = 0, digit 3 = 1
    boardd_draw_segment_digit(panel.data(), 0, 0, 0, 32, bcd);
    EXPECT_EQ(std::count(panel.begin(), panel.end(), 7), 0);
    boardd_draw_segment_digit(panel.data(), 2, 3, 1, 32, bcd);
    EXPECT_EQ(std::count(panel.begin(), panel.end(), 7), 3 * 20 + 4 * 16);
    EXPECT_EQ(panel[3 * 32 + 2 + 2], 7);         // top bar, column 2
    EXPECT_EQ(panel[3 * 32 + 2 + 0], 0);         // the corner is not lit
    EXPECT_EQ(panel[(3 + 13) * 32 + 2 + 0], 7);  // lower left bar
    std::fill(panel.begin(), panel.end(), 0);
    boardd_draw_segment_digit(panel.data(), 0, 0, 3, 32, bcd);   // 1: the two right bars
    EXPECT_EQ(std::count(panel.begin(), panel.end(), 7), 2 * 16);
}

TEST_F(DedicatedRunner, WitchNvramSizesAndAtomicSave) {
    // Named from the current folder: the 80-byte save-folder field must not depend on
    // how long the path of the build folder is.
    const std::string folder =
        std::filesystem::relative(std::string(VLD_TEST_BINARY_DIR) + "/witch_nvram").string() + "/";
    ASSERT_LT(folder.size(), sizeof PathSettings.save_folder);
    mkdir(folder.c_str(), 0755);
    std::snprintf(PathSettings.save_folder, sizeof PathSettings.save_folder, "%s", folder.c_str());
    const std::string file = folder + "WITCHS.NVR";
    for (size_t size : {255u, 256u, 257u}) {
        SCOPED_TRACE(size);
        boardd_init();
        {
            std::ofstream f(file, std::ios::binary);
            for (size_t i = 0; i < size; i++) f.put(static_cast<char>(i + 1));
        }
        std::memset(boardd_main_image + 0xF100, 0xEE, 256);
        testing::internal::CaptureStderr();
        boardd_board_type = 26;
        boardd_load_witch_nvram();
        const std::string err = testing::internal::GetCapturedStderr();
        if (size == 256) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(boardd_witch_nvram.not_loaded, 0u);
            EXPECT_EQ(boardd_main_image[0xF100], 1);
            EXPECT_EQ(boardd_opcode_image[0xF1FF], 0);   // byte 256 of the file: (255 + 1) & 0xFF
            EXPECT_EQ(boardd_cpu2_image[0xF180], 0x81);
        } else {
            EXPECT_EQ(err, "WITCHS.NVR invalid size: preserved, saving disabled\n");
            EXPECT_EQ(boardd_witch_nvram.saving_disabled, 1u);
            EXPECT_EQ(boardd_main_image[0xF100], 0xEE);   // the NVRAM starts fresh
        }
        boardd_frames = 400;
        nvram_game_ran = 1;
        std::memset(boardd_main_image + 0xF100, 0x5A, 256);
        boardd_save_witch_nvram();
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        const auto length = static_cast<size_t>(in.tellg());
        EXPECT_EQ(length, size);   // refused files stay as they were
        if (size == 256) {
            in.seekg(0);
            EXPECT_EQ(in.get(), 0x5A);
        }
    }
    // A fresh machine (no file) saves only after 313 frames.
    std::remove(file.c_str());
    boardd_init();
    boardd_board_type = 26;
    boardd_load_witch_nvram();
    nvram_game_ran = 1;
    boardd_frames = 312;
    boardd_save_witch_nvram();
    struct stat st;
    EXPECT_NE(stat(file.c_str(), &st), 0);
    boardd_frames = 313;
    boardd_save_witch_nvram();
    EXPECT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 256);
}

// A FIFO at the NVRAM's place is refused at once, not waited on: the machine starts
// with a fresh NVRAM and keeps saving. A writer holds the FIFO open, so an open that
// blocks returns here and shows up as a handle instead of a hang.
TEST_F(DedicatedRunner, WitchNvramFifoIsRefusedWithoutWaiting) {
    char folder[] = "/tmp/vld_nvfifo_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::snprintf(PathSettings.save_folder, sizeof PathSettings.save_folder, "%s/", folder);
    const std::string file = std::string(folder) + "/WITCHS.NVR";
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    const int writer = open(file.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    std::FILE* f = nvram_open_file("WITCHS.NVR", "rb");
    if (f) std::fclose(f);
    EXPECT_EQ(f, nullptr);
    if (!f) {
        boardd_init();
        boardd_board_type = 26;
        boardd_load_witch_nvram();
        EXPECT_EQ(boardd_witch_nvram.not_loaded, 1u);
        EXPECT_EQ(boardd_witch_nvram.saving_disabled, 0u);
    }
    close(writer);
    std::remove(file.c_str());
    rmdir(folder);
}

// The quantum runner's reference mode (VLD_CPU_REFERENCE48) loads and saves a CPU in
// every quantum; the board ends each frame in the same state as the fast mode.
TEST_F(DedicatedRunner, StepRunnerReferenceModeGivesTheSameMachine) {
    // Main and third CPU: count in shared RAM with interrupts on; second CPU: spin.
    dpk::Bytes counting = interruptible();
    counting.resize(0x40);
    const uint8_t loop[] = {0xED, 0x56, 0xFB, 0x21, 0x00, 0xC0, 0x34, 0x18, 0xFD};   // IM 1; EI; INC (0xC000) forever
    std::copy(loop, loop + sizeof loop, counting.begin());
    std::vector<uint8_t> images[2];
    uint32_t ticks[2][3];
    for (int reference = 0; reference < 2; reference++) {
        if (reference) setenv("VLD_CPU_REFERENCE48", "1", 1);
        boardd_init();
        board(25, counting, interruptible());
        dpk::put(packet, 13, 0, counting);   // the third CPU runs the same program
        std::copy(counting.begin(), counting.end(), boardd_cpu3_image);
        for (int f = 0; f < 3; f++) boardd_run_frame(0);
        images[reference].assign(boardd_main_image, boardd_main_image + 0x10000);
        for (int c = 0; c < 3; c++) ticks[reference][c] = boardd_cpus[c].ticks;
        unsetenv("VLD_CPU_REFERENCE48");
    }
    EXPECT_EQ(images[0], images[1]);
    for (int c = 0; c < 3; c++) EXPECT_EQ(ticks[0][c], ticks[1][c]) << c;
    EXPECT_GT(images[0][0xC000], 0);
}

TEST_F(DedicatedRunner, T3SliceReportsOnlyTheFirstInvalidPc) {
    board(16, {0xED, 0xFF});
    testing::internal::CaptureStderr();
    boardd_run_t3_slice(0, 40);
    boardd_run_t3_slice(0, 40);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "T3 invalid CPU0 PC=0000\n");
    EXPECT_EQ(boardd_errors, 2u);
}
