// System E driver on the synthetic kind-2 packet, and the display-processor and port
// rules with small fixtures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "boards8/boards8.h"
#include "boards8/systeme/syse.h"
#include "core/exit.h"
#include "packets.h"
#include "platform/platform.h"

namespace {

class SystemE : public testing::Test {
protected:
    void SetUp() override {
        packet = load_packet("SETEST.BIN");
        ASSERT_EQ(packet.size(), 655424u);
        boards8_seam_init();
        syse_reset_state();
        emu_exit_init();
        released_inputs();
        syse_board_kind = 2;
        syse_packet = packet.data();
        win_gfx_simd = win_vdp_fast44 = 1;
    }
    void TearDown() override {
        win_gfx_simd = win_vdp_fast44 = 1;
        emu_exit_init();
        syse_reset_state();
        boards8_seam_init();
    }
    std::vector<uint8_t> packet;
};

TEST_F(SystemE, SixHundredFramesInterruptsSamplesAndDump) {
    uint32_t prev = 0, at100 = 0;
    for (int f = 0; f < 600; f++) {
        if (f == 100) at100 = syse.mem[0xC000] | syse.mem[0xC001] << 8;
        syse_run_frame(0);
        const uint32_t made = (syse.ring.write - prev) & (BOARD_RING_SIZE - 1);
        prev = syse.ring.write;
        ASSERT_TRUE(made == 367 || made == 368) << "frame " << f << ": " << made;
    }
    // The set-up's 16 KB block copy takes the first frames; from then on one frame
    // interrupt a frame.
    EXPECT_EQ((syse.mem[0xC000] | syse.mem[0xC001] << 8) - at100, 500u);
    EXPECT_EQ(syse.errors, 0u);
    EXPECT_EQ(syse.vdp[1].regs[1], 0x60);
    EXPECT_GT(syse.video_writes, 16384u - 1);
    EXPECT_GT(syse.psg_writes, 590u * 6);

    long long dump_size = 0;
    const std::string err = report_in_temp_dir([] { syse_report(); }, "ESTATE.BIN", dump_size);
    EXPECT_NE(err.find("SYSTEME profile=2 frames=600 "), std::string::npos) << err;
    EXPECT_NE(err.find(" errors=0 "), std::string::npos) << err;
    EXPECT_EQ(dump_size, 65536 + 2 * 32852 + 49152);
}

TEST_F(SystemE, FastAndReferenceRenderingGiveTheSameFrames) {
    std::vector<uint32_t> hashes[2];
    for (int pass = 0; pass < 2; pass++) {
        syse_reset_state();
        win_gfx_simd = win_vdp_fast44 = pass ? 0 : 1;
        for (int f = 0; f < 30; f++) {
            syse_run_frame(0);
            hashes[pass].push_back(frame_hash(syse.frame, sizeof syse.frame));
        }
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_NE(hashes[0][5], hashes[0][25]);  // it scrolls
    uint32_t distinct = 0;
    for (uint32_t i = 1; i < sizeof syse.frame; i++) distinct += syse.frame[i] != syse.frame[0];
    EXPECT_GT(distinct, 1000u);
}

TEST_F(SystemE, LineCounterPortAndControlPairs) {
    syse_init();
    syse.line = 218;
    EXPECT_EQ(syse_port_in(0x7E, nullptr), 218u);
    syse.line = 219;
    EXPECT_EQ(syse_port_in(0x7E, nullptr), 213u);
    syse_port_out(0xBF, 0x12, nullptr);
    syse_port_out(0xBF, 0x81, nullptr);
    EXPECT_EQ(syse.vdp[1].regs[1], 0x12);
    EXPECT_EQ(syse.vdp[1].read_buffer, 0u);  // code 2 leaves the read buffer
    syse.vdp[1].vram[0x0123] = 0x77;
    syse_port_out(0xBF, 0x23, nullptr);
    syse_port_out(0xBF, 0x01, nullptr);  // code 0: the buffer fills at once
    EXPECT_EQ(syse.vdp[1].read_buffer, 0x77u);
    syse_port_out(0xBF, 0x05, nullptr);
    syse_port_out(0xBF, 0xC0, nullptr);  // colour RAM write advances the address
    syse_port_out(0xBE, 0xFF, nullptr);
    EXPECT_EQ(syse.vdp[1].cram[5], 0x3F);
    EXPECT_EQ(syse.vdp[1].address, 6u);
    syse_port_out(0xF7, 0x05, nullptr);  // bank 5 into both images
    EXPECT_EQ(std::memcmp(syse.mem + 0x8000, packet.data() + 0x10040 + 5 * 0x4000, 0x4000), 0);
    EXPECT_EQ(std::memcmp(syse.mem + 0x18000, packet.data() + 0x60040 + 5 * 0x4000, 0x4000), 0);

    syse_board_kind = 9;  // SG-1000 class: register number AND 7
    syse_vdp_write(0, 1, 0x12);
    syse_vdp_write(0, 1, 0x89);
    EXPECT_EQ(syse.vdp[0].regs[1], 0x12);
}

// Sprite fixtures on one 315-5124 line: the ninth sprite, a hidden pixel that still
// collides, y = 255 starting on line 0.
TEST_F(SystemE, NinthSpriteAndHiddenCollision) {
    syse_init();
    SysEVdp& d = syse.vdp[0];
    d.regs[1] = 0x40;          // display on, 8 x 8
    d.regs[5] = 0x7E;          // attribute table 0x3F00
    d.regs[2] = 0x0E;
    for (int i = 0; i < 4; i++) d.vram[i] = 0xFF;  // tile 0 row 0: every pixel index 15
    for (int s = 0; s < 10; s++) {
        d.vram[0x3F00 + s] = 255;              // first line 0
        d.vram[0x3F80 + 2 * s] = static_cast<uint8_t>(20 * s);
        d.vram[0x3F81 + 2 * s] = 0;
    }
    d.vram[0x3F00 + 10] = 208;
    d.cram[31] = 0x2A;
    syse_vdp_render_line(0, 0);
    EXPECT_EQ(d.status & 0x40, 0x40);            // overflow
    syse.vdp[1] = SysEVdp{};
    syse_render_line(0);                          // B is off: A shows
    EXPECT_EQ(syse.frame[20 * 7], 0x2A);          // sprite 7 drawn
    EXPECT_NE(syse.frame[20 * 8 + 1], 0x2A);      // sprite 8 (the ninth) not
    // A priority background pixel hides a sprite but the position is taken.
    d.status = 0;
    d.vram[0x3F80 + 2] = 0;                       // sprite 1 over sprite 0
    d.vram[0x3800] = 1;                           // tile 1 at column 0, priority
    d.vram[0x3801] = 0x10;
    for (int i = 0; i < 4; i++) d.vram[32 + i] = 0x80;
    syse_vdp_render_line(0, 0);
    EXPECT_EQ(d.status & 0x20, 0x20);
}

// TMS9918 sprites: the fifth on a line stops the scan and names itself; the early
// clock bit moves a sprite 32 pixels left.
TEST_F(SystemE, TmsFifthSpriteAndEarlyClock) {
    syse_board_kind = 9;
    syse_init();
    SysEVdp& d = syse.vdp[0];
    d.regs[1] = 0x40;
    d.regs[5] = 0x20;          // attribute table 0x1000
    d.regs[6] = 0x00;
    d.regs[7] = 0x04;
    d.regs[3] = 0x10;          // colour table 0x400: all 0, the background shows the backdrop
    d.vram[0] = 0xFF;          // pattern 0 row 0
    for (int s = 0; s < 6; s++) {
        d.vram[0x1000 + 4 * s] = 255;   // line 0
        d.vram[0x1001 + 4 * s] = static_cast<uint8_t>(40 * s);
        d.vram[0x1003 + 4 * s] = 0x0F;
    }
    d.vram[0x1003] = 0x8F;     // sprite 0 early clock at x = 0
    d.vram[0x1001] = 0;
    d.vram[0x1000 + 24] = 208;
    d.status = 0;
    syse_render_line(0);
    EXPECT_EQ(d.status & 0x5F, 0x40 + 4);
    EXPECT_EQ(syse.frame[0], 64 + 4);        // sprite 0 is left of the screen
    EXPECT_EQ(syse.frame[40], 64 + 15);      // sprite 1
    EXPECT_EQ(syse.frame[160], 64 + 4);      // sprite 4, the fifth, not drawn
    EXPECT_EQ(syse_palette_word(64) , syse_palette_word(65));  // colours 0 and 1 both black
}

// Random display-processor states, System E (two 315-5124s overlaid) and the SG-1000
// class (the TMS9918 in all four modes): the fast and the plain rendering give the
// same frame and the same status bytes.
TEST_F(SystemE, RandomStatesRenderAlikeOnBothPaths) {
    uint32_t seed = 777;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16 & 0xFF; };
    for (uint32_t trial = 0; trial < 16; trial++) {
        syse_reset_state();
        syse_board_kind = trial & 1 ? 9 : 2;
        syse_init();
        for (SysEVdp& d : syse.vdp) {
            for (auto& b : d.vram) b = static_cast<uint8_t>(next() & next());
            for (auto& b : d.cram) b = static_cast<uint8_t>(next() & 0x3F);
            for (auto& r : d.regs) r = static_cast<uint8_t>(next());
            d.regs[1] |= 0x40;                                 // display on
            if (trial & 2) d.regs[1] &= ~0x10;                 // TMS: leave text mode now and then
            d.page = trial & 4 ? 0x4000 : 0;
            for (uint32_t s = 0; s < 64; s += 1 + next() % 5)  // sprites gathered on a few lines
                d.vram[d.page + ((d.regs[5] & 0x7E) * 128u + s) % 0x4000] = static_cast<uint8_t>(next() % 40);
        }
        syse.reg9[0] = next();
        syse.reg9[1] = next();
        static SysEState start;
        start = syse;
        std::vector<uint8_t> frames[2];
        std::vector<uint32_t> status[2];
        for (int fast = 0; fast < 2; fast++) {
            syse = start;
            win_gfx_simd = win_vdp_fast44 = fast;
            for (int32_t n = 0; n < 192; n++) syse_render_line(n);
            frames[fast].assign(syse.frame, syse.frame + sizeof syse.frame);
            status[fast] = {syse.vdp[0].status, syse.vdp[1].status};
        }
        ASSERT_EQ(frames[0], frames[1]) << "trial " << trial;
        ASSERT_EQ(status[0], status[1]) << "trial " << trial;
    }
}

// 315-5124 background fixture: tile t (0-15) is all pixel index t; the name table
// puts tile (row x 3 + column) mod 16 at each cell, so a pixel's colour names its cell.
TEST_F(SystemE, BackgroundScrollLocksAndWrap) {
    syse_init();
    SysEVdp& d = syse.vdp[0];
    d.regs[1] = 0x40;
    d.regs[2] = 0x0E;  // names at 3800h
    for (uint32_t t = 0; t < 16; t++)
        for (uint32_t r = 0; r < 8; r++)
            for (uint32_t k = 0; k < 4; k++) d.vram[t * 32 + 4 * r + k] = (t >> k) & 1 ? 0xFF : 0x00;
    for (uint32_t row = 0; row < 28; row++)
        for (uint32_t col = 0; col < 32; col++) d.vram[0x3800 + row * 64 + col * 2] = (row * 3 + col) % 16;
    d.vram[0x3F00] = 208;  // no sprites
    for (uint32_t i = 0; i < 32; i++) d.cram[i] = static_cast<uint8_t>(i * 3 + 1);
    auto cell = [&](uint32_t row, uint32_t col) { return d.cram[(row * 3 + col) % 16]; };
    auto pixel = [&](int32_t n, int32_t x, uint32_t reg9) {
        syse.reg9[0] = reg9;
        syse.vdp[1] = SysEVdp{};  // B off: A shows
        syse_render_line(n);
        return syse.frame[256 * n + x];
    };
    for (int fast = 0; fast < 2; fast++) {
        win_gfx_simd = win_vdp_fast44 = fast;
        d.regs[8] = 8;
        d.regs[0] = 0;
        EXPECT_EQ(pixel(5, 0, 0), cell(0, 31));   // scrolled 8 to the right
        d.regs[0] = 0x40;                         // lines 0-15 keep still
        EXPECT_EQ(pixel(5, 0, 0), cell(0, 0));
        EXPECT_EQ(pixel(16, 0, 0), cell(2, 31));
        d.regs[0] = 0x80;                         // columns 192-255 do not scroll vertically
        d.regs[8] = 0;
        EXPECT_EQ(pixel(0, 100, 16), cell(2, 12));
        EXPECT_EQ(pixel(0, 200, 16), cell(0, 25));
        d.regs[0] = 0;
        EXPECT_EQ(pixel(0, 100, 230), cell(0, 12));  // 230 wraps within 28 rows: row 6 / 8
        EXPECT_EQ(pixel(10, 100, 230), cell(2, 12));
    }
}

}  // namespace
