// The DJBOY board (type 27): its microcontroller running assembled firmware through
// the board's handshake, CPU 2's reset line, the sprite list with its 9-bit chained
// positions, and the sample voices' ports and nibble clock.
#include <gtest/gtest.h>

#include "board_fixture.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/djboy.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/video.h"
#include "core/exit.h"
#include "tools/dpacket_kit.h"

namespace {

class Djboy : public DedicatedBoardTest {
protected:
    void board(const dpk::Bytes& firmware = {}) {
        packet = dpk::make(27);
        dpk::put(packet, 13, 0x20000, firmware);
        dpk::fill(packet, 6, [](uint32_t i) { return (i / 256) % 15 + 1; });   // tile k: pixels k % 15 + 1
        start();
    }
    static uint8_t* sprite(uint32_t e) { return boardd_cpu3_image + DJBOY_SPRITE_RAM + 8 * e; }
    static void set_sprite(uint32_t e, uint8_t flags, uint8_t x, uint8_t y, uint32_t tile, uint8_t attr = 0) {
        uint8_t* s = sprite(e);
        s[0] = flags;
        s[1] = x;
        s[2] = y;
        s[3] = static_cast<uint8_t>(tile);
        s[4] = static_cast<uint8_t>(((tile >> 8) & 0x3F) | attr);
    }
    static uint16_t layer(int x, int y) { return boardd_djboy_video.sprite_layer[boardd_djboy_video.bank][256 * y + x]; }
};

dpk::Bytes firmware(const char* name) {
    std::ifstream in(std::string(VLD_DEDICATED_PROGRAMS) + "/" + name, std::ios::binary);
    return dpk::Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(Djboy, FirmwareMeasuresTimersAndPrioritiesThenAnswersCommands) {
    const dpk::Bytes fw = firmware("djboy_mcu.bin");
    if (fw.empty()) GTEST_SKIP() << "djboy_mcu.bin not assembled (as31 missing)";
    board(fw);
    Mcs51Cpu& mcu = boardd_djboy_mcu;
    for (int i = 0; i < 200 && mcu.direct[0x2B] != 0xA5; i++) mcs51_run(mcu, 50);
    ASSERT_EQ(mcu.direct[0x2B], 0xA5);
    const uint8_t* r = mcu.direct;
    // Each timer overflows inside the first polling JNB and runs on for that JNB's
    // second cycle and the two of the next one, until CLR TR0 stops it.
    EXPECT_EQ(r[0x20], 0x00);   // mode 0: 0x1FFE wraps the 13 bits to 0, then 3
    EXPECT_EQ(r[0x21], 0x03);
    EXPECT_EQ(r[0x22], 0x00);   // mode 1: 0xFFFE wraps the 16 bits
    EXPECT_EQ(r[0x23], 0x03);
    EXPECT_EQ(r[0x24], 0x83);   // mode 2: reloaded with TH0 = 0x80
    // Mode 3, both halves overflowing together: fixed order, then timer 1 at high priority.
    EXPECT_EQ(std::vector<uint8_t>(r + 0x40, r + 0x44), (std::vector<uint8_t>{0x0B, 0x1B, 0x1B, 0x0B}));
    EXPECT_EQ(r[0x25], 0x23);   // 75 + 48 = 123 in BCD, carry out
    EXPECT_EQ(r[0x26], 0x01);
    EXPECT_EQ(r[0x27], 0x01);   // 0xFF x 0xFF = 0xFE01
    EXPECT_EQ(r[0x28], 0xFE);
    EXPECT_EQ(r[0x29], 15);     // 251 / 16
    EXPECT_EQ(r[0x2A], 11);

    // CPU 2 sends commands; the firmware answers through P1 and the P0 handshake.
    boardd_input_ports[3] = 0xFE;   // inverted: bit 0 set -> P3 bit 4; bit 4 clear -> P3 bit 5 clear
    boardd_input_ports[4] = 0xEF;   // inverted: bit 0 clear -> P3 bit 6 clear; bit 4 set -> P3 bit 7
    boardd_cpu_index = 2;
    EXPECT_EQ(boardd_djboy_port_in(0x0C), 4u);   // no reply waiting, no command pending
    const uint8_t commands[2][2] = {{0x27, 0x46}, {0x55, 0x74}};
    for (const auto& c : commands) {
        boardd_djboy_port_out(4, c[0]);
        EXPECT_EQ(boardd_djboy_port_in(0x0C), 12u);
        mcs51_run(mcu, 60);
        EXPECT_EQ(boardd_djboy_port_in(0x0C), 0u);   // reply waiting, command taken
        EXPECT_EQ(boardd_djboy_port_in(4), c[1]);
        EXPECT_EQ(boardd_djboy_port_in(0x0C), 4u);
    }
    EXPECT_EQ(r[0x2C], 0x90);   // inside the interrupt: command pending (bit 2 low), input bits
    EXPECT_EQ(boardd_djboy.replies, 2u);
}

TEST_F(Djboy, P3Bit1HoldsCpu2InResetAndResetsItOnce) {
    board();
    boardd_cpus[2].context.pc = 0x1234;
    boardd_cpus[2].debt = 9;
    boardd_djboy_mcu_sfr_write(MCS51_P3, 0xFD);
    EXPECT_EQ(boardd_cpus[2].context.pc, 0u);
    EXPECT_EQ(boardd_cpus[2].debt, 0);
    boardd_cpus[2].context.pc = 0x1234;
    boardd_djboy_mcu_sfr_write(MCS51_P3, 0xFD);   // already held: no second reset
    EXPECT_EQ(boardd_cpus[2].context.pc, 0x1234u);
    EXPECT_EQ(boardd_djboy.cpu2_resets, 1u);
    const uint32_t ticks = boardd_cpus[2].ticks;
    boardd_djboy_z80_slice(2, 100);   // held: nothing runs
    EXPECT_EQ(boardd_cpus[2].ticks, ticks);
    boardd_djboy_mcu_sfr_write(MCS51_P3, 0xFF);
    EXPECT_EQ(boardd_djboy.cpu2_held, 0u);
}

TEST_F(Djboy, SpriteChainsWrapAtNineBitsAndClipAtMinus15) {
    board();
    set_sprite(0, 0x00, 0x20, 0x30, 1);
    set_sprite(1, 0x05, 0xF0, 0x00, 2);   // chained: 0x020 + 0x1F0 = 0x210 -> 0x010; y 0x30 + 0
    set_sprite(2, 0x01, 0xF0, 0x80, 3);   // x 0x1F0 = -16: skipped
    set_sprite(3, 0x01, 0xF1, 0xA0, 4, 0x80);   // x -15, flipped: only column 15 shows, its source column 0
    for (bool rows : {true, false}) {
        std::memset(boardd_djboy_video.sprite_layer, 0, sizeof boardd_djboy_video.sprite_layer);
        boardd_djboy_draw_sprites(rows);
        SCOPED_TRACE(rows ? "rows" : "pixels");
        EXPECT_EQ(layer(0x20, 0x30), 0x100 + 2);
        EXPECT_EQ(layer(0x10, 0x30), 0x100 + 3);
        EXPECT_EQ(layer(0x1F, 0x3F), 0x100 + 3);
        EXPECT_EQ(layer(0x0F, 0x30), 0);
        for (int y = 0x80; y < 0x90; y++) EXPECT_EQ(layer(0, y), 0);
        EXPECT_EQ(layer(0, 0xA0), 0x100 + 5);
        EXPECT_EQ(layer(1, 0xA0), 0);
    }
    // Random lists over tiles with transparent pixels: the row writer and the pixel
    // path agree, flipped and clipped sprites included.
    dpk::fill(packet, 6, [](uint32_t i) { return (i * 2654435761u >> 24) % 3 ? i * 7 + (i >> 8) : 0; });
    std::mt19937 rng(27);
    for (uint32_t i = 0; i < 512 * 8; i++) boardd_cpu3_image[DJBOY_SPRITE_RAM + i] = static_cast<uint8_t>(rng());
    std::vector<uint16_t> fast(256 * 256), plain(256 * 256);
    for (bool rows : {true, false}) {
        std::memset(boardd_djboy_video.sprite_layer, 0, sizeof boardd_djboy_video.sprite_layer);
        boardd_djboy_draw_sprites(rows);
        std::memcpy((rows ? fast : plain).data(), boardd_djboy_video.sprite_layer[boardd_djboy_video.bank], 2 * 256 * 256);
    }
    EXPECT_EQ(fast, plain);
}

// The shown sprite layer goes over the frame where its cells are not 0, clipped to
// windows whose edges fall inside the 8-cell groups.
TEST_F(Djboy, SpriteLayerOverlaysTheWindow) {
    board();
    std::mt19937 rng(5);
    for (uint16_t& c : boardd_djboy_video.sprite_layer[boardd_djboy_video.bank & 1])
        c = (rng() & 3) ? 0 : static_cast<uint16_t>(rng() & 0xFFF);
    for (const BoarddWindow w : {BoarddWindow{0, 16, 255, 239}, BoarddWindow{3, 20, 250, 200}}) {
        boardd_window = w;
        for (uint16_t& p : boardd_frame) p = 0x7777;
        boardd_djboy_overlay_sprites(16, 239);
        for (int32_t y = w.y0; y <= w.y1; y++)
            for (int32_t x = w.x0; x <= w.x1; x++) {
                const uint16_t c = boardd_djboy_video.sprite_layer[boardd_djboy_video.bank & 1][256 * y + x];
                ASSERT_EQ(boardd_frame[(y - w.y0) * BOARDD_FRAME_WIDTH + x - w.x0], c ? (c & 0x3FF) : 0x7777) << x << "," << y;
            }
        EXPECT_EQ(boardd_frame[(w.y1 - w.y0 + 1) * BOARDD_FRAME_WIDTH], 0x7777);   // the row below the window
    }
}

TEST_F(Djboy, VoicePortsStartStopAndTheNibbleClock) {
    board();
    uint8_t* table = dpk::region(packet, 11);
    const uint8_t entry[8] = {0x00, 0x01, 0x00, 0x00, 0x40, 0x00};   // sample 5: bytes 0x100-0x4000
    std::memcpy(table + 8 * 5, entry, 6);
    std::memset(table + 0x100, 0x77, 0x100);
    boardd_cpu_index = 1;
    boardd_djboy_port_out(6, 0x85);
    boardd_djboy_port_out(6, 0x11);
    EXPECT_EQ(boardd_djboy.voice[0].active, 1u);
    EXPECT_EQ(boardd_djboy.voice[0].gain, 181);
    EXPECT_EQ(boardd_djboy.voice[0].position, 0x200u);
    EXPECT_EQ(boardd_djboy.voice[0].end, 0x8002u);
    EXPECT_EQ(boardd_djboy_port_in(6), 0xF1u);
    boardd_djboy_port_out(6, 0x85);
    boardd_djboy_port_out(6, 0xFF);   // voices 0 (already playing) to 3, volume index 15: silent
    EXPECT_EQ(boardd_djboy.voice[0].gain, 181);
    EXPECT_EQ(boardd_djboy.voice[3].gain, 0);
    EXPECT_EQ(boardd_djboy.triggers, 4u);
    boardd_djboy_port_out(6, 0x48);   // no sample selected: stops voices 0 and 3
    EXPECT_EQ(boardd_djboy_port_in(6), 0xF6u);

    // One second of samples moves a voice floor(1,500,000 x 22050 / 3,638,250) = 9090 nibbles.
    const uint32_t start = boardd_djboy.voice[1].position;
    for (int i = 0; i < 22050; i++) boardd_djboy_generate();
    EXPECT_EQ(boardd_djboy.voice[1].position - start, 9090u);
    // At its end a voice stops but keeps its last decoder value.
    boardd_djboy.voice[1].end = boardd_djboy.voice[1].position + 1;
    for (int i = 0; i < 10; i++) boardd_djboy_generate();
    EXPECT_EQ(boardd_djboy.voice[1].active, 0u);
    EXPECT_NE(boardd_djboy.voice[1].adpcm.signal, 0);
}

TEST_F(Djboy, FrameShareOfTheZ80sAndTheMicrocontroller) {
    board();   // every CPU runs NOPs
    boardd_run_frame(0);
    // 256 lines x 16 sub-steps: 12,000,000 and 1,000,000 per sub-step into 471,040.
    const uint32_t z80 = 256 * 16 * 12000000ull / 471040, mcu = 256 * 16 * 1000000ull / 471040;
    for (int cpu = 0; cpu < 3; cpu++) EXPECT_NEAR(boardd_cpus[cpu].ticks, z80, 4) << cpu;
    EXPECT_NEAR(boardd_djboy_mcu.cycles, mcu, 2);
    EXPECT_EQ(boardd_djboy.vector, 0xFD);   // line 240's interrupt data byte
    EXPECT_EQ(boardd_djboy_video.bank, 1u);
    EXPECT_EQ(boardd_errors, 0u);
}
