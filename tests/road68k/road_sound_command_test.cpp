// The road boards' sound command as every sound-command bank sends it: the byte at
// offset 7 goes through the sound-command path (the music code remembered, the sample
// sets), and a code for the sound CPU reaches the board's latch with its pending flag
// and acknowledge bit, on each family's bus.
#include <gtest/gtest.h>

#include <vector>

#include "boards68k/board16.h"
#include "boards68k/road.h"
#include "core/exit.h"
#include "module_reset.h"
#include "small_machine.h"
#include "sound/snd_commands.h"
#include "sound/sound_seam.h"

namespace {

class RoadSoundCommand : public ::testing::Test, protected SmallMachine {
protected:
    std::vector<uint8_t> sound_bank;

    void board(int32_t kind) {
        reset_machine_modules();
        build_map(0xFF);
        emu_cpu_slot_add(code.data(), 1);
        sound_bank.assign(BANK, 0);
        map(0xFE, sound_bank);
        m68k_write_byte_table[0xFE] = m68k_write_byte_soundcmd;  // the script's sound-command bank
        snd_audio_active = 1;
        road_select_board(kind);
        board16_reset_board();
        board16_select_cpu(0);
    }
    void TearDown() override {
        snd_audio_active = 0;
        road_board_kind = 0;
        m68k_memory_init();
        m68k_code_base = nullptr;
    }
};

}  // namespace

// Hang-On, Out Run, X-board and Y-board: a music code is remembered as the current
// music and latched for the sound CPU, pending until the sound CPU reads it; a code
// whose sample loaded plays from the sample set instead and leaves the latch alone.
TEST_F(RoadSoundCommand, TheCommandGoesThroughTheSoundCommandPathOnEveryFamily) {
    for (int32_t kind : {1, 6, 8, 18}) {
        SCOPED_TRACE(kind);
        board(kind);
        snd_music_codes[0x30] = 1;
        snd_code_ranges[4] = 0x40;  // the voice range, with a sample for 0x41
        snd_code_ranges[5] = 0x4F;
        snd_sample_loaded[0x41] = 1;

        m68k_write_byte(0xFE0007, 0x30);
        EXPECT_EQ(snd_current_bgm, 0x30);
        EXPECT_EQ(snd_command_latch, 0x30);
        EXPECT_EQ(road_sound_pending, 1);
        EXPECT_EQ(road_sound_ack, 0);
        EXPECT_EQ(road_read_sound_command(), 0x30);
        EXPECT_EQ(road_sound_pending, 0);
        EXPECT_EQ(road_sound_ack, 1);

        m68k_write_byte(0xFE0007, 0x41);
        EXPECT_EQ(snd_voice_queue[snd_queue_read], 0x41);
        EXPECT_EQ(snd_command_latch, 0x30);
        EXPECT_EQ(road_sound_pending, 0);
        EXPECT_EQ(road_sound_ack, 1);

        m68k_write_byte(0xFE0007, 0x22);  // a plain code: latched, acknowledge cleared
        EXPECT_EQ(snd_current_bgm, 0x30);
        EXPECT_EQ(snd_command_latch, 0x22);
        EXPECT_EQ(road_sound_pending, 1);
        EXPECT_EQ(road_sound_ack, 0);
        snd_free_samples();
        TearDown();
    }
}
