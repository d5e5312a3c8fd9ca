// The Mega-Play side of the System C2 sound glue: the second PSG (mixed only on a
// Mega-Play board) and the FM reset that the Mega-Play runner asks for.
#include "sound/snd_fixture.h"

#include "boards68k/megaplay.h"
#include "sound/c2_sound.h"

namespace {

class MpSound : public SndTest {
protected:
    void TearDown() override {
        mp_board_init();
        SndTest::TearDown();
    }
};

TEST_F(MpSound, SecondPsgIsMixedOnlyOnMegaPlay) {
    for (int32_t mp : {0, 1}) {
        c2_sound_init();
        mp_board_kind = mp;
        snd_c2_init();
        snd_mp_psg_write(0x81);  // latch tone 0, low bits 1
        snd_mp_psg_write(0x00);  // upper bits 0: period 1, a toggle every sample
        snd_mp_psg_write(0x90);  // tone 0 at full volume
        EXPECT_EQ(snd_c2.psg[1].regs[0], 1);
        EXPECT_EQ(snd_c2.psg[0].regs[0], 0) << "the main PSG is not touched";
        const uint32_t lead = snd_c2.write;
        for (int line = 0; line < MP_LINES; line++) snd_c2_step();
        int loud = 0;
        for (uint32_t i = lead; i != snd_c2.write; i = (i + 1) % SND_C2_RING) loud += snd_c2.ring[i] != 0;
        if (mp) EXPECT_GT(loud, 300) << "the second PSG's tone is in the ring";
        else EXPECT_EQ(loud, 0) << "off Mega-Play the second PSG is silent";
    }
    mp_board_kind = 0;
}

// The runner's first frame resets the FM; a reset is a no-op while the YM3438 is not set up.
TEST_F(MpSound, RunnerResetsTheFmOnItsFirstFrame) {
    mp_board_kind = 1;
    snd_use_ym3438 = 1;
    ASSERT_EQ(open_sound(), 0);
    ASSERT_EQ(snd_c2.fm_ready, 1);
    mp_board_init();
    snd_c2.irq = 1;
    snd_c2.timer[1] = 5000000;
    mp_run_frame(0);  // no 68000: only the board's sound and Z80s run
    EXPECT_EQ(snd_c2.irq, 0);
    EXPECT_EQ(snd_c2.timer[1], 0);

    snd_c2.fm_ready = 0;
    snd_c2.irq = 1;
    snd_c2.timer[0] = 77;
    snd_c2_reset_fm();
    EXPECT_EQ(snd_c2.irq, 1);
    EXPECT_EQ(snd_c2.timer[0], 77);
    mp_board_kind = 0;
}

}  // namespace
