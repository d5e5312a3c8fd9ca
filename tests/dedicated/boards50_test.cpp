// The boards without a Z80 (types 29-32): the BOARD49 READY wait and its cell cache,
// the BOARD49 tone, the ST50 motor speed and sight, the SS50 vector levels and its
// sound lines into the analog-circuit wrapper, the EQ50 byte map and the 8155 timer;
// the ST50 green saturation and a dump that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "video/vid_present8.h"
#include "platform/bitmap.h"
#include "video/video.h"
#include "boards8/boards8.h"
#include "board_fixture.h"
#include "boards8/dedicated/board8080.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/eq50.h"
#include "boards8/dedicated/m68k_board.h"
#include "boards8/dedicated/report.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/soundgen.h"
#include "boards8/dedicated/ss50.h"
#include "boards8/dedicated/video.h"
#include "core/emu_seams.h"
#include "core/exit.h"
#include "cpu8/i8080.h"
#include "gvnet48/gvnet48.h"
#include "tools/dpacket_kit.h"

namespace {

class Boards50 : public DedicatedBoardTest {
protected:
    void TearDown() override {
        gvnet48_shutdown();
        DedicatedBoardTest::TearDown();
    }
    void board(int type, int variant = 0) {
        packet = dpk::make(type, variant);
        start();
    }
};

TEST_F(Boards50, Board49VideoWriteHoldsThe8080OnlyDuringTheVisibleLines) {
    board(29);
    for (uint32_t line : {0u, 223u, 224u, 261u}) {
        boardd_i8080_stop = 0;
        boardd_b49.line = line;
        boardd_i8080_write(0x8400, 0x12);
        EXPECT_EQ(boardd_i8080_stop, line <= 223 ? 1 : 0) << "line " << line;
        EXPECT_EQ(boardd_main_image[0x8000], 0x12);   // the write lands either way (0x8400 mirrors 0x8000)
    }
    EXPECT_EQ(boardd_b49.ready_waits, 2u);
}

TEST_F(Boards50, Board49UnchangedScreenReusesEveryCell) {
    board(29);
    // A program that parks the 8080 (JMP 0) leaves video RAM alone.
    const uint8_t jmp0[3] = {0xC3, 0x00, 0x00};
    std::memcpy(boardd_main_image, jmp0, 3);
    boardd_b49_frame();
    const uint32_t rendered = boardd_b49.rendered, reused = boardd_b49.reused;
    EXPECT_EQ(rendered + reused, 224u * 32u);
    boardd_b49_frame();
    EXPECT_EQ(boardd_b49.rendered, rendered);
    EXPECT_EQ(boardd_b49.reused - reused, 7168u);
    // A changed code redraws the eight lines of its character row only.
    boardd_main_image[0x8000 + 5] = 1;
    for (uint32_t i = 0; i < 8; i++) dpk::region(packet, 3)[64 + i * 8 + 3] = 1;   // character 1: column 3 lit
    boardd_b49_frame();
    EXPECT_EQ(boardd_b49.rendered - rendered, 8u);
    EXPECT_EQ(boardd_frame[0 * BOARDD_FRAME_WIDTH + 5 * 8 + 3], 1);
}

TEST_F(Boards50, Board49ToneFrequencyAndHeldLevel) {
    board(29);
    // Tone byte 0: a 93,681.5 / 256 / 2 Hz square wave through the high-pass.
    boardd_b49.tone = 0;
    int crossings = 0;
    int8_t previous = boardd_b49_sample();
    for (int i = 0; i < 22050; i++) {
        const int8_t s = boardd_b49_sample();
        crossings += (previous < 0) != (s < 0);
        previous = s;
    }
    EXPECT_NEAR(crossings / 2.0, 93681.5 / 512.0, 2.0);
    // Byte 255 stops the counter: the level holds and the high-pass decays to 0.
    boardd_b49.tone = 0xFF;
    for (int i = 0; i < 200; i++) boardd_b49_sample();
    EXPECT_EQ(boardd_b49_sample(), 0);
    // Variant 4 has no tone.
    board(29, 4);
    boardd_b49.tone = 0;
    for (int i = 0; i < 100; i++) ASSERT_EQ(boardd_b49_sample(), 0);
}

TEST_F(Boards50, St50SpeedCountsRunsOfOnesAroundTheByte) {
    board(30);
    const struct {
        uint8_t v;
        uint32_t speed;
    } cases[] = {{0x00, 0}, {0xFF, 0}, {0x55, 9}, {0x01, 2}, {0x0F, 2}, {0x81, 2}, {0x33, 4}};
    for (const auto& c : cases) {
        boardd_i8080_write(0x6030, c.v);
        EXPECT_EQ(boardd_st50.speed, c.speed) << std::hex << int(c.v);
    }
}

TEST_F(Boards50, St50SightClampsWithTheMotorAndCentresWithout) {
    board(30);
    BoarddSt50State& t = boardd_st50;
    t.latch[1][6] = 1;
    t.aim_x = -32;
    t.aim_y = 32;
    for (int f = 0; f < 10; f++) boardd_st50_frame();
    EXPECT_EQ(t.x, 127);
    EXPECT_EQ(t.y, 127);
    t.latch[1][6] = 0;
    boardd_st50_frame();
    EXPECT_EQ(t.x, 126);
    EXPECT_EQ(t.y, 126);
}

TEST_F(Boards50, Ss50PointLevelsAndLineWalk) {
    board(31);
    vcpu_draw_line(5, 5, 5, 5, 8);
    EXPECT_EQ(boardd_ss50_cells[(767 - 5) * 1024 + 5], 255);
    vcpu_draw_line(7, 5, 7, 5, 1);
    EXPECT_EQ(boardd_ss50_cells[(767 - 5) * 1024 + 7], 63);
    // Cells only grow; latch 6 halves the level of lines; off-screen points are skipped.
    vcpu_write_latch(6, 1);
    vcpu_draw_line(0, 5, 10, 5, 0);
    EXPECT_EQ(boardd_ss50_cells[(767 - 5) * 1024 + 5], 255);
    EXPECT_EQ(boardd_ss50_cells[(767 - 5) * 1024 + 6], 128);
    vcpu_draw_line(-3, 767, 1030, 767, 0);
    EXPECT_EQ(boardd_ss50_cells[1023], 128);
    EXPECT_EQ(boardd_ss50.segments, 4u);
}

TEST_F(Boards50, Ss50SoundLinesReachTheCircuitWithCycleStamps) {
    board(31);
    BoarddSs50State& s = boardd_ss50;
    ASSERT_EQ(boardd_netlist_active, 1);
    gvnet48* g = gvnet48_instance();
    ASSERT_NE(g, nullptr);
    s.cycles = 5120;
    vcpu_write_latch(2, 1);
    vcpu_write_latch(2, 1);   // a repeat sends nothing
    ASSERT_EQ(s.sound_events, 1u);
    ASSERT_EQ(g->queue.size(), 1u);
    EXPECT_EQ(s.event[0].value, 0x04);
    EXPECT_EQ(g->queue[0].value, 0x04);
    EXPECT_EQ(g->queue[0].port, 0);
    EXPECT_EQ(g->last_cycles, s.event[0].cycle);
    EXPECT_GE(s.event[0].cycle, 5120u);
    EXPECT_DOUBLE_EQ(g->queue[0].time, s.event[0].cycle / 4980750.0);   // seconds at the vector CPU's clock
    // The coin latch: a repeat does not clear the coin, a change does.
    s.coin = 1;
    vcpu_write_latch(5, 0);
    EXPECT_EQ(s.coin, 1);
    vcpu_write_latch(5, 1);
    EXPECT_EQ(s.coin, 0);
    EXPECT_EQ(g->queue.size(), 1u);   // latches 5-7 are not sound lines
}

// The synthetic program (its two vectors, all five sound lines toggled every frame).
void ss50_program(dpk::Bytes& packet) {
    const dpk::Bytes program = dpk::read_file(std::string(VLD_DEDICATED_PROGRAMS) + "/ss50_main.bin");
    ASSERT_FALSE(program.empty()) << "ss50_main.bin not generated";
    dpk::put_program(packet, 0, program);
}

// What the board hears is the circuit fed with its recorded line changes at their cycle
// stamps, sample for sample: the board adds no write, drops none and moves none in time.
TEST_F(Boards50, Ss50SamplesEqualTheCircuitFedItsRecordedLines) {
    packet = dpk::make(31, 0);
    ss50_program(packet);
    start();
    ASSERT_EQ(boardd_netlist_active, 1);
    for (int f = 0; f < 12; f++) boardd_run_frame(0);
    const BoarddAudio& a = boardd_audio;
    const BoarddSs50State s = boardd_ss50;
    ASSERT_GE(s.sound_events, 50u);
    ASSERT_LE(s.sound_events, SS50_SOUND_EVENTS);
    ASSERT_EQ(gvnet48_instance()->late, 0u);
    std::vector<int8_t> heard;
    for (uint32_t i = 0; i < a.produced; i++) heard.push_back(a.ring.data[(1102 + i) & (BOARD_RING_SIZE - 1)]);

    ASSERT_EQ(gvnet48_init(5, 22050), 1);   // a fresh circuit, all the writes queued first
    for (uint32_t e = 0; e < s.sound_events; e++) gvnet48_write(s.event[e].cycle, 0, s.event[e].value);
    int differ = 0;
    std::set<int8_t> levels;
    for (int8_t h : heard) {
        levels.insert(h);
        differ += boardd_generate_sample() != h;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(levels.size(), 8u);   // the circuit is heard, not silence
}

// A frame clears every cell the vectors of the frame before raised, on or partly off the
// screen, and nothing else is left over: the frame after equals a frame drawn from clean.
TEST_F(Boards50, Ss50FrameStartsFromClearedCells) {
    boardd_circuit_start = [](int32_t, int32_t) { return 0; };
    packet = dpk::make(31, 0);
    ss50_program(packet);
    start();
    boardd_circuit_start = gvnet48_init;
    boardd_run_frame(0);
    const std::vector<uint16_t> clean(boardd_ss50_cells, boardd_ss50_cells + SS50_WIDTH * SS50_HEIGHT);
    vcpu_draw_line(0, 767, 1023, 767, 0);      // the top row
    vcpu_draw_line(-50, 700, 2000, 900, 0);    // leaves the screen at the top
    vcpu_draw_line(900, -40, 1000, 3, 0);      // enters from below
    vcpu_draw_line(512, 384, 512, 384, 8);     // a point
    vcpu_draw_line(-5, 2000, -5, 2100, 0);     // wholly off the screen
    boardd_run_frame(0);
    EXPECT_TRUE(std::equal(clean.begin(), clean.end(), boardd_ss50_cells));
}

TEST_F(Boards50, Ss50RingStartsWithSilenceQueuedAndTheCircuitFillsIt) {
    board(31);
    const BoarddAudio& a = boardd_audio;
    EXPECT_EQ((a.ring.write - a.ring.read) & (BOARD_RING_SIZE - 1), 1102u);
    boardd_run_frame(0);
    // 22,050 / (4,980,750 / 131,072) samples a frame.
    EXPECT_NEAR(static_cast<double>(a.produced), 22050.0 * 131072.0 / 4980750.0, 1.0);
}

TEST_F(Boards50, Ss50WithoutItsCircuitRunsSilent) {
    boardd_circuit_start = [](int32_t, int32_t) { return 0; };
    testing::internal::CaptureStderr();
    board(31);
    const std::string err = testing::internal::GetCapturedStderr();
    boardd_circuit_start = gvnet48_init;
    EXPECT_EQ(err.find("initialization failed"), std::string::npos);
    EXPECT_EQ(boardd_netlist_active, 0);
    vcpu_write_latch(0, 1);   // the sound lines are still recorded
    EXPECT_EQ(boardd_ss50.sound_events, 1u);
    boardd_run_frame(0);
    const BoarddAudio& a = boardd_audio;
    EXPECT_GT(a.produced, 500u);
    for (uint32_t i = 1102; i < 1102 + a.produced; i++) ASSERT_EQ(a.ring.data[i & (BOARD_RING_SIZE - 1)], 0);
}

TEST_F(Boards50, Eq50ByteMapLongReadAndHandshake) {
    board(32);
    boardd_eq50.ram_b[0] = 0x12;
    boardd_eq50.ram_b[1] = 0x34;
    EXPECT_EQ(boardd_m68k_read(0x80000, 4), 0xFF12FF34u);
    boardd_m68k_write(0x80003, 0x56, 1);
    boardd_m68k_write(0x80002, 0x78, 1);   // even bytes are not there
    EXPECT_EQ(boardd_eq50.ram_b[1], 0x56);
    boardd_m68k_write(0x100000, 0x5555, 2);
    EXPECT_EQ(boardd_m68k_read(0x100000, 2), 0u);   // the microcontroller's handshake
    boardd_m68k_write(0x100000, 0x1234, 2);
    EXPECT_EQ(boardd_m68k_read(0x100000, 2), 0x1234u);
}

TEST_F(Boards50, Eq50TimerZeroLengthCountsTwoAndReloadsInContinuousMode) {
    board(32);
    BoarddEq50State& e = boardd_eq50;
    boardd_i8155_port_out(0xE4, 0);
    boardd_i8155_port_out(0xE5, 0x40);   // continuous mode, length 0
    boardd_i8155_port_out(0xE0, 0xC0);   // start
    EXPECT_EQ(e.timer_count, 2u);
    boardd_i8155_timer_step(1);
    EXPECT_EQ(e.traps, 0u);
    boardd_i8155_timer_step(5);          // 1 + 5 cycles: three terminal counts
    EXPECT_EQ(e.traps, 3u);
    EXPECT_NE(boardd_i8155_port_in(0xE0) & 0x40, 0);
    EXPECT_EQ(boardd_i8155_port_in(0xE0) & 0x40, 0);   // the read clears it
    // Stop after terminal count (command 10): one trap, then the timer stands.
    boardd_i8155_port_out(0xE0, 0x40);
    boardd_i8155_port_out(0xE0, 0xC0);
    boardd_i8155_port_out(0xE0, 0x80);
    boardd_i8155_timer_step(100);
    EXPECT_EQ(e.traps, 4u);
    EXPECT_EQ(e.timer_running, 0u);
}

TEST_F(Boards50, St50GreenOfBothBitsSaturates) {
    packet = dpk::make(30);
    uint8_t* prom = dpk::region(packet, 10);
    prom[0] = 0x0A;   // green bit and the extra green bit: 255 + 52 is held at 255
    prom[1] = 0x08;   // the extra green bit alone
    prom[2] = 0x07;
    start();
    boardd_build_colours();
    EXPECT_EQ(boardd_colours[0], 0x00FF00u);
    EXPECT_EQ(boardd_colours[1], 0x003400u);
    EXPECT_EQ(boardd_colours[2], 0xFFFFFFu);
    EXPECT_EQ(boardd_colours[1021], 0xFF4020u);   // the panel's lit segments
}

// A dump whose file cannot be created (here a folder holds its name) gives one line on
// the error output; the report goes on.
TEST_F(Boards50, DumpThatCannotBeWrittenSaysSoOnce) {
    char folder[] = "/tmp/vld_dump_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string blocked = std::string(folder) + "/STATE50.BIN";
    ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    setenv("VLD_UI_EVENTS", "events.txt", 1);
    board(30);
    testing::internal::CaptureStderr();
    boardd_report_board50();
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("VLD_UI_EVENTS");
    ASSERT_EQ(chdir(previous), 0);
    rmdir(blocked.c_str());
    rmdir(folder);
    EXPECT_EQ(err, "ST50 irq=0 xy=0,0 beam=0 speed=0 motor=0 draws=0\ncannot write STATE50.BIN\n");
}

}  // namespace


namespace {

// BOARD49 and SS50 present their cells straight into host colours; their reference
// switches take the general path of the frame transfer. Both show the same colours,
// and each path is the one taken: the direct step draws the frame without the switch
// and not with it.
TEST_F(Boards50, DirectPresentationShowsTheColoursOfTheGeneralPath) {
    struct Case { int type; const char* reference; int32_t w, h; };
    for (const Case& c : {Case{29, "VLD_REFERENCE49", 256, 224}, Case{31, "VLD_VIDEO_REFERENCE50", 1024, 768}}) {
        SCOPED_TRACE(c.type);
        boardd_circuit_start = [](int32_t, int32_t) { return 0; };
        board(c.type);
        boardd_circuit_start = gvnet48_init;
        boardd_build_colours();
        uint32_t seed = 29;
        for (int32_t y = 0; y < c.h; y++)
            for (int32_t x = 0; x < c.w; x++) {
                seed = seed * 1103515245u + 12345u;
                const uint16_t v = static_cast<uint16_t>((seed >> 16) & (c.type == 29 ? 1 : 255));
                if (c.type == 29) boardd_frame[y * BOARDD_FRAME_WIDTH + x] = v;
                else boardd_ss50_cells[y * SS50_WIDTH + x] = v;
            }
        uint32_t& direct = c.type == 29 ? boardd_b49.direct_frames : boardd_ss50.direct_frames;
        std::vector<uint32_t> seen[2];
        for (int reference = 0; reference < 2; reference++) {
            if (reference) setenv(c.reference, "", 1);
            vid_present8_init();
            const uint32_t before = direct;
            vid_render_dedicated();
            unsetenv(c.reference);
            EXPECT_EQ(direct - before, reference ? 0u : 1u) << "reference " << reference;
            const Bitmap* b = vid_dedicated_bitmap();
            ASSERT_NE(b, nullptr);
            ASSERT_EQ(b->width, c.w);
            ASSERT_EQ(b->height, c.h);
            for (int32_t y = 0; y < c.h; y++)
                for (int32_t x = 0; x < c.w; x++) {
                    const PaletteEntry& e = bmp_palette[b->rows[y][x]];
                    seen[reference].push_back(uint32_t(e.r) << 16 | uint32_t(e.g) << 8 | e.b);
                }
        }
        EXPECT_EQ(seen[0], seen[1]);
        EXPECT_GT(std::set<uint32_t>(seen[0].begin(), seen[0].end()).size(), 1u);  // not one flat colour
        vid_present8_init();
    }
}

}  // namespace
