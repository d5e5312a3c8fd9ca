// System C2 sound glue (PSG, YM3438 timers and interrupt, the ring) and the road, X and Y
// boards' sound board (memory map, FM timers, the PCM chip stepped in sound-CPU cycles).
#include <cstdlib>

#include "snd_fixture.h"

#include "core/gcs/gcs.h"
#include "cpu68k/m68k.h"
#include "sound/c2_sound.h"
#include "sound/c2_upd7759.h"
#include "sound/fm_opn.h"
#include "sound/road_sound.h"

namespace {

class C2Sound : public SndTest {
protected:
    void SetUp() override {
        SndTest::SetUp();
        c2_board_kind = 1;
        snd_use_ym3438 = 1;
        ASSERT_EQ(open_sound(), 0);
        snd_c2_init();
        m68k_memory_init();  // the sound interrupt goes to a 68000 that masks it
        m68k_init();
        m68k_ctx.int_mask = 7;
    }
};

TEST_F(C2Sound, PsgRegisterWrites) {
    SnPsg& p = snd_c2.psg[0];
    snd_c2_write(4, 0x85);  // latch tone 0, low bits 5
    snd_c2_write(4, 0x3F);  // data: the upper six bits
    EXPECT_EQ(p.regs[0], 0x3F5);
    snd_c2_write(4, 0x12);
    EXPECT_EQ(p.regs[0], 0x125) << "the lower four bits stay";
    snd_c2_write(4, 0x9A);  // attenuation of tone 0
    snd_c2_write(4, 0x03);
    EXPECT_EQ(p.regs[1], 3) << "odd registers take four bits";
    p.noise = 0x1234;
    snd_c2_write(4, 0xE4);  // white noise, rate 0
    EXPECT_EQ(p.regs[6], 4);
    EXPECT_EQ(p.noise, 0x8000);
    p.noise = 0x1234;
    snd_c2_write(4, 0x23);  // a data byte after it: register 6 stays, the noise restarts
    EXPECT_EQ(p.regs[6], 4 & 7);
    EXPECT_EQ(p.noise, 0x8000);
}

TEST_F(C2Sound, ToneAndNoisePeriods) {
    // A tone toggles every period x 16 input clocks; noise rate 3 takes tone 2's period.
    SnPsg p{};
    p.regs[4] = 100;
    p.regs[6] = 3;
    p.regs[5] = p.regs[7] = 0;
    int toggles_tone = 0, toggles_noise = 0;
    for (int i = 0; i < 22050; i++) {
        const int32_t tone = p.flip[2], noise = p.flip[3];
        snd_c2_psg_channel(p, 2, 16 * 22050);
        snd_c2_psg_channel(p, 3, 16 * 22050);
        toggles_tone += p.flip[2] != tone;
        toggles_noise += p.flip[3] != noise;
    }
    EXPECT_NEAR(toggles_tone, 3579545.0 / (16 * 100), 2.0);
    EXPECT_NEAR(toggles_noise, toggles_tone, 2.0);
}

TEST_F(C2Sound, ShortTimersExpireOnTheNextScanline) {
    fm_ym3438_write(0, 0, 0x27);
    fm_ym3438_write(0, 1, 0x05);  // timer A running, its flag enabled
    snd_c2_fm_timer_cb(0, 0, 400.0 / 7670453.0);
    EXPECT_EQ(snd_c2.timer[0], 400);
    snd_c2_step();
    EXPECT_EQ(snd_c2.timer[0], 0);
    EXPECT_EQ(fm_ym3438_read_status(0, 0) & 1, 1);
    EXPECT_EQ(snd_c2.irq, 1);
    snd_c2_fm_timer_cb(0, 1, 1000.0 / 7670453.0);
    snd_c2_step();
    EXPECT_EQ(snd_c2.timer[1], 511);
}

TEST_F(C2Sound, TheInterruptReachesThe68000OnlyOnSystemC2) {
    for (int32_t mp : {0, 1}) {
        m68k_memory_init();
        m68k_init();
        m68k_ctx.int_mask = 0;
        mp_board_kind = mp;
        snd_c2.irq = 1;
        snd_c2_step();
        EXPECT_EQ(m68k_ctx.int_mask, mp ? 0u : 2u) << mp;
    }
    mp_board_kind = 0;
}

TEST_F(C2Sound, RingLeadSamplesAndReader) {
    EXPECT_EQ(snd_c2.write, 735u) << "a 1/30 s lead of silence at board set-up";
    EXPECT_EQ(snd_c2.read, 0u);
    snd_c2_set_lead();
    EXPECT_EQ(snd_c2.write, 735u + 882u) << "and 1/30 s beyond the output's first two blocks";
    snd_c2.write = 735;
    snd_c2.psg[0].regs[0] = 1;  // tone 0 loud, toggling every sample
    snd_c2.psg[0].regs[1] = 0;
    for (int line = 0; line < 262; line++) snd_c2_step();
    EXPECT_EQ(snd_c2.produced, 367u) << "22050 / 60 samples a frame, about";
    int8_t out[740];
    snd_c2_ring_read(out, 740);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[735], static_cast<int8_t>(snd_c2.ring[735] >> 8));
    snd_c2.read = snd_c2.write;
    snd_c2_ring_read(out, 1);
    EXPECT_EQ(snd_c2.under, 1u);
}

TEST_F(C2Sound, SpeechJoinsTheMix) {
    std::vector<uint8_t> rom(0x20000, 0);
    rom[5] = 0x00, rom[6] = 0x10;  // sample 0 at 0x21
    rom[0x21] = 0x40;              // 256 codes
    std::fill(rom.begin() + 0x22, rom.begin() + 0x122, 0x77);
    upd7759_attach_rom(rom.data(), static_cast<uint32_t>(rom.size()));
    upd7759_set_enable(1);
    upd7759_start(0);
    int peak = 0;
    for (int line = 0; line < 262 * 4; line++) {
        snd_c2_step();
        peak = std::max(peak, std::abs(static_cast<int>(snd_c2.ring[(snd_c2.write + SND_C2_RING - 1) % SND_C2_RING])));
    }
    EXPECT_GT(peak, 1000);
    EXPECT_GT(upd7759_c2.codes_decoded, 100u);
    upd7759_attach_rom(nullptr, 0);
}

// ---- road, X and Y boards -------------------------------------------------------------------

class RoadSound : public SndTest {
protected:
    std::vector<uint8_t> rom;
    void board(int32_t kind, size_t rom_size = 0x80000) {
        road_board_kind = kind;
        rom.assign(rom_size, 0x80);
        // The sound ROM is a block of the load, as the sound directives leave it.
        auto* block = static_cast<uint8_t*>(std::malloc(rom_size));
        std::memcpy(block, rom.data(), rom_size);
        gcs_own(&snd_rom_data, block);
        snd_rom_size = static_cast<uint32_t>(rom_size);
        snd_use_ym2151 = kind == 3 || kind > 4;
        snd_use_ym2203 = !snd_use_ym2151;
        snd_z80_present = 1;
        snd_subboard_init(0);
    }
    void TearDown() override {
        gcs_release_load();  // the ROM block and any relaid-out image
        snd_rom_data = nullptr;
        SndTest::TearDown();
    }
};

TEST_F(RoadSound, AddressRegisterWritesByKind) {
    board(1);
    road_pcm_write(0x84, 0x12);  // kind 1: offsets without bit 6 only store
    EXPECT_EQ(road_snd.ch[0].position, 0xFFFF00u);
    EXPECT_EQ(road_pcm_read(0x84), 0x12);
    road_pcm_write(0xC4, 0x34);  // channel 8 does move
    EXPECT_EQ((road_snd.ch[8].position >> 8) & 0xFF, 0x34u);
    road_sound_init();
    board(5);
    road_pcm_write(0x84, 0x12);
    EXPECT_EQ((road_snd.ch[0].position >> 8) & 0xFF, 0x12u);
    EXPECT_EQ(road_pcm_read(0x84), 0x12);
    road_pcm_write(0x85, 0x03);
    EXPECT_EQ(road_pcm_read(0x85), 0x03);
}

TEST_F(RoadSound, EndByteFFEndsWhenTheAddressHighByteReachesZero) {
    board(5);
    road_pcm_write(0x86, 0x02);  // play, no loop
    road_pcm_write(0x06, 0xFF);  // end value (0xFF + 1) & 0xFF = 0
    road_pcm_write(0x07, 0x80);  // half a byte per step
    road_pcm_write(0x85, 0xFF);
    road_pcm_write(0x84, 0xF0);  // address 0xFFF0
    segapcm_advance(128 * 64);   // 64 steps: 32 bytes, across 0xFFFF into 0x0000
    EXPECT_EQ(road_snd.regs[0x86] & 1, 1) << "stopped";
    EXPECT_EQ(road_snd.ch[0].position >> 16, 0u);
}

TEST_F(RoadSound, Ym2151TimerAExpiresAfter64Cycles) {
    board(5);
    road_fm_write(0x10, 0xFF);
    road_fm_write(0x11, 0x03);  // TA = 1023
    road_fm_write(0x14, 0x05);  // start A, its flag raises the interrupt
    EXPECT_EQ(road_snd.timer_a, 64);
    snd_road_z80_run(60);
    EXPECT_EQ(road_snd.fm_status & 1, 0);
    snd_road_z80_run(4);
    EXPECT_EQ(road_snd.fm_status & 1, 1);
    road_fm_write(0x14, 0x15);  // clear flag A, keep running
    EXPECT_EQ(road_snd.fm_status & 1, 0);
    EXPECT_GT(road_snd.timer_a, 0);
}

TEST_F(RoadSound, OutputRateSamplesPerFourMillionCycles) {
    for (int32_t kind : {1, 5}) {
        road_sound_init();
        board(kind);
        const uint32_t before = road_snd.samples;
        for (int i = 0; i < 4000000 / 1000; i++) segapcm_advance(1000);
        EXPECT_EQ(road_snd.samples - before, 22050u) << kind;
    }
}

TEST_F(RoadSound, RomRelayoutsCopyOnlyWhatExists) {
    board(3, 0x9000);  // 36 KB: the second 32 KB piece is short
    ASSERT_EQ(snd_rom_size, 0x20000u);
    EXPECT_EQ(snd_rom_data[0x7FFF], 0x80);
    EXPECT_EQ(snd_rom_data[0x10FFF], 0x80);
    EXPECT_EQ(snd_rom_data[0x11000], 0x00);
    road_sound_init();
    board(5, 0x9000);
    ASSERT_EQ(snd_rom_size, 0x80000u);
    EXPECT_EQ(snd_rom_data[0x8000], 0x80) << "piece 0 twice";
    EXPECT_EQ(snd_rom_data[0x10FFF], 0x80);
    EXPECT_EQ(snd_rom_data[0x11000], 0xFF) << "piece 1 is only 4 KB";
    EXPECT_EQ(snd_rom_data[0x18FFF], 0x80);
    EXPECT_EQ(snd_rom_data[0x20000], 0xFF);
}

}  // namespace
