// The System 24 set-up, its NVRAM file and its frame runner.
#include <fstream>

#include "boards68k/system24.h"
#include "core/state/nvram.h"
#include "runners/machine.h"

namespace {

class System24 : public Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        emu_exit_init();
        nvram_game_ran = 1;  // the exit savers are those of a game that has run
    }
    void TearDown() override {
        emu_exit_init();
        Machine::TearDown();
    }
    std::vector<uint8_t> read_file(const char* name) {
        std::ifstream f(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    void write_file(const char* name, const std::vector<uint8_t>& data) {
        std::ofstream f(path(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    // The main CPU's slot, as the script's romsize line leaves it.
    void main_cpu() { emu_cpu_slot_add(code.data(), 1); }
};

std::vector<uint8_t> pattern(uint8_t seed) {
    std::vector<uint8_t> v(0x10000);
    for (size_t i = 0; i < v.size(); i++) v[i] = static_cast<uint8_t>(i * 7 + seed);
    return v;
}

}  // namespace

TEST_F(System24, SetUpAddsTheSubCpuAndLoadsItsNvram) {
    write_file("S2403.NVR", pattern(1));
    main_cpu();
    s24_init_board(3);
    EXPECT_EQ(s24_board_kind, 3);
    EXPECT_EQ(board16_cpu_count, 2);
    EXPECT_EQ(board16_cpu_slots[1].code, board16_cpu_slots[0].code);  // the sub CPU shares the code
    EXPECT_EQ(board16_rte_ack, 1);
    EXPECT_EQ(board16_fixed_banks, 1);
    EXPECT_EQ(std::vector<uint8_t>(s24_nvram, s24_nvram + sizeof s24_nvram), pattern(1));
}

// Exit savers run once; each case is one set-up and one exit.
TEST_F(System24, NvramIsSavedAtExitOnlyWhenChanged) {
    struct Case {
        const char* name;
        bool file_before;  // an NVRAM file from an earlier run
        bool change;       // the game changes the NVRAM
    };
    for (const Case& c : {Case{"unchanged", true, false}, Case{"changed", true, true},
                          Case{"first run, unchanged", false, false}, Case{"first run, changed", false, true}}) {
        SCOPED_TRACE(c.name);
        board16_init();
        emu_exit_init();
        std::filesystem::remove(path("S2410.NVR"));
        if (c.file_before) write_file("S2410.NVR", pattern(5));
        main_cpu();
        s24_init_board(10);
        std::filesystem::remove(path("S2410.NVR"));  // whatever the exit writes is new
        if (c.change) s24_nvram[0x1234] ^= 0xFF;
        emu_run_exit_handlers();
        ASSERT_EQ(std::filesystem::exists(path("S2410.NVR")), c.change);
        if (!c.change) continue;
        std::vector<uint8_t> want = c.file_before ? pattern(5) : std::vector<uint8_t>(0x10000, 0);
        want[0x1234] ^= 0xFF;
        EXPECT_EQ(read_file("S2410.NVR"), want);
    }
}

TEST_F(System24, ReturnToTheSelectorSavesOnceBeforeTheExit) {
    main_cpu();
    s24_init_board(1);
    s24_nvram[0] = 0x42;
    emu_run_exit_handlers();  // the return path runs the savers now
    ASSERT_TRUE(std::filesystem::exists(path("S2401.NVR")));
    std::filesystem::remove(path("S2401.NVR"));
    s24_nvram[0] = 0x43;
    emu_run_exit_handlers();  // and they do not run again at the process end
    EXPECT_FALSE(std::filesystem::exists(path("S2401.NVR")));
}

// Both CPUs count their loops in their own block (A5) of the work RAM and their level-4
// interrupts beside it: each runs the frame's budget and then gets its interrupt, which
// its next slice takes.
TEST_F(System24, RunnerRunsBothCpusThenInterruptsEach) {
    program(0x400, {0x5295, 0x60FC});          // loop: addq.l #1,(a5); bra.s loop
    program(0x500, {0x52AD, 0x0004, 0x4E73});  // level 4: addq.l #1,4(a5); rte
    code_long(0x70, 0x500);
    use_cpus(2, 0x400);
    board16_cpu_slots[0].regs[13] = 0xFF0000;
    board16_cpu_slots[1].regs[13] = 0xFF0100;
    m68k_ctx.a[5] = 0xFF0000;
    s24_board_kind = 10;
    board16_rte_ack = 1;
    auto longword = [&](uint32_t off) {
        return static_cast<uint32_t>(work_word(off)) << 16 | work_word(off + 2);
    };
    s24_run_frame(100);
    EXPECT_EQ(board16_current_cpu, 1);  // the sub CPU stays selected
    for (uint32_t base : {0u, 0x100u}) {
        EXPECT_EQ(longword(base), 50u);     // 100 instructions, half of them the count
        EXPECT_EQ(longword(base + 4), 0u);  // its interrupt waits for the next slice
    }
    s24_run_frame(100);
    for (uint32_t base : {0u, 0x100u}) {
        EXPECT_EQ(longword(base + 4), 1u);
        EXPECT_EQ(longword(base), 99u);  // the handler took two of the 100
    }
}
