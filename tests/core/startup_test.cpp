// Start-up services: the restart vector, the RESET hook, CPU initialisation, the
// mirroring of the 68000 tables and the shutdown statistics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boards68k/board16.h"
#include "core/emu_main.h"
#include "core/config/settings.h"
#include "cpu68k/m68k.h"
#include "platform/platform.h"

namespace {

std::vector<std::string> restart(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return emu_restart_args(static_cast<int>(argv.size()), argv.data());
}

using Args = std::vector<std::string>;

// Bank 0 holds the reset vectors SP = 0x00001000, PC = 0x00000400.
class Board : public testing::Test {
protected:
    void SetUp() override {
        m68k_memory_init();
        board16_init();
        emu_main_init();
        bank.assign(M68K_BANK_SIZE + M68K_BANK_PADDING, 0);
        bank[2] = 0x10;
        bank[6] = 0x04;
        m68k_bank_ptr[0] = bank.data();
        m68k_read_word_table[0] = m68k_bank_read_word;
        m68k_read_long_table[0] = m68k_bank_read_long;
        m68k_ctx.pc = 0x1234;
    }
    void TearDown() override { m68k_memory_init(); }
    std::vector<uint8_t> bank;
};

}  // namespace

TEST(Startup, RestartKeepsEveryArgumentButTheGameName) {
    EXPECT_EQ(restart({"veldrane", "outrun", "-regspeed", "20000"}),
              (Args{"veldrane", "select", "-regspeed", "20000", "-notitle"}));
    EXPECT_EQ(restart({"veldrane", "outrun"}), (Args{"veldrane", "select", "-notitle"}));
    // An option given first is an option, not a game name: it is kept.
    EXPECT_EQ(restart({"veldrane", "-int", "50"}), (Args{"veldrane", "select", "-int", "50", "-notitle"}));
    // A restarted selector that restarts again: "-notitle" once, in any case.
    EXPECT_EQ(restart({"veldrane", "select", "-notitle"}), (Args{"veldrane", "select", "-notitle"}));
    EXPECT_EQ(restart({"veldrane", "outrun", "-NoTitle", "-r", "11025"}),
              (Args{"veldrane", "select", "-NoTitle", "-r", "11025"}));
}

TEST_F(Board, ResetHookActsOnlyForCpu0) {
    board16_cpu_count = 2;
    board16_current_cpu = 1;
    emu_reset_other_cpus();
    EXPECT_EQ(m68k_ctx.pc, 0x1234u);
    EXPECT_EQ(emu_masked_irq_count, 0);

    board16_current_cpu = 0;
    road_board_kind = 8;  // X-board: the running slice ends after this pair
    m68k_ctx.remaining_pairs = 100;
    emu_reset_other_cpus();
    EXPECT_EQ(board16_cpu_slots[1].pc, 0x400u);  // CPU 1 went through m68k_reset
    EXPECT_EQ(m68k_ctx.pc, 0x1234u);             // and CPU 0's context came back
    EXPECT_EQ(board16_current_cpu, 0);
    EXPECT_EQ(m68k_ctx.remaining_pairs, 1);
    EXPECT_EQ(emu_masked_irq_count, 6);
}

TEST_F(Board, InitCpusVisitsEverySlot) {
    emu_init_cpus();  // no slot in use: nothing happens
    EXPECT_EQ(m68k_ctx.pc, 0x1234u);
    board16_cpu_count = 3;
    emu_init_cpus();
    EXPECT_EQ(board16_current_cpu, 2);  // ends with the last CPU selected
    EXPECT_EQ(m68k_ctx.pc, 0x400u);
    EXPECT_EQ(m68k_ctx.a[7], 0x1000u);
}

TEST_F(Board, MirroringIgnoresTheTopAddressByte) {
    m68k_write_word_table[5] = m68k_bank_write_word;
    emu_mirror_memory_map();
    EXPECT_EQ(m68k_bank_ptr[0xAB00], bank.data());
    EXPECT_EQ(m68k_read_long_table[0xFF00], m68k_bank_read_long);
    EXPECT_EQ(m68k_write_word_table[0x0105], m68k_bank_write_word);
    EXPECT_EQ(m68k_write_word_table[0xFF05], m68k_bank_write_word);
    EXPECT_EQ(m68k_read_long_table[0xFF01], m68k_log_denied_read);
    EXPECT_EQ(m68k_read_long(0xAB000004), 0x400u);
}

TEST(Startup, StatisticsDivideByTheOptionRate) {
    emu_main_init();
    settings_init();
    Settings.video_width = 320;
    Settings.video_height = 224;
    emu_frames_done = 120;   // two seconds at 60
    emu_frame_counter = 90;  // 45 drawn per second
    testing::internal::CaptureStdout();
    emu_print_statistics();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Video mode used : "), std::string::npos);
    EXPECT_NE(out.find("Resolution : 320x224\n"), std::string::npos);
    EXPECT_NE(out.find("Average frame rate =  45.00 FPS\n"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 17), "See you later...\n");

    emu_frames_done = 0;  // no frame: no average
    testing::internal::CaptureStdout();
    emu_print_statistics();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Average"), std::string::npos);
}
