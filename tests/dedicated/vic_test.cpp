// The VIC Dual board (type 14): the sample voices of the sound groups, the read-time
// input bits, the port-read combinations, the group writes that reach the analog
// circuit wrapper with their Z80 time stamps, and the music CPU on the shared MCS-48
// core (calls, loops, timer interrupt, an unsupported opcode).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/soundgen.h"
#include "boards8/dedicated/vic.h"
#include "boards8/recorded/tpcm.h"
#include "core/exit.h"
#include "cpuz80/z80.h"
#include "gvnet48/gvnet48.h"
#include "sound/pit8253.h"
#include "tools/dpacket_kit.h"
#include "tools/tpcm_kit.h"

namespace {

class Vic : public testing::Test {
protected:
    dpk::Bytes packet, samples;
    BoarddVicBoard& v = boardd_vic_board;
    void SetUp() override { clear(); }
    void TearDown() override {
        gvnet48_shutdown();
        clear();
    }
    static void clear() {
        boards8_seam_init();
        boardd_init();
        emu_exit_init();
    }
    void board(int variant, const dpk::Bytes& music = {}) {
        packet = dpk::make(14, variant);
        if (!music.empty()) dpk::put(packet, 2, 0, music);
        boardd_board_type = 14;
        boardd_packet = packet.data();
        boardd_packet_size = static_cast<uint32_t>(packet.size());
        testing::internal::CaptureStderr();   // the missing sample file's line
        boardd_setup();
        testing::internal::GetCapturedStderr();
        z80d_elapsed = 0;
    }
    // A loaded sample set of `count` entries of 100 samples.
    void load_samples(uint32_t count) {
        samples = tpcm::make_flat(count, 100);
        ASSERT_EQ(tpcm_check(&v.pcm, samples.data(), static_cast<uint32_t>(samples.size()), tpcm_vic_limits(count)),
                  nullptr);
        v.pcm.image = samples.data();
        v.pcm.size = static_cast<uint32_t>(samples.size());
        v.pcm.missing = 0;
    }
    void release_music() { boardd_vic_trigger_samples(1, 0xFF, 0xFF); }
};

TEST_F(Vic, Map12GroupOneStartsALoopOnAFallAndItsPartnerOnTheRise) {
    board(12);
    load_samples(13);
    boardd_vic_port_out(2, 0xFF);   // no change: nothing starts
    EXPECT_EQ(v.active, 0u);
    boardd_vic_port_out(2, 0xF7);   // bit 3 falls: voice 0 looping
    EXPECT_EQ(v.active, 1u);
    EXPECT_EQ(v.voices[0].loop, 1);
    boardd_vic_port_out(2, 0xFF);   // bit 3 rises: voice 1 once, voice 0 stops
    EXPECT_EQ(v.active, 2u);
    EXPECT_EQ(v.voices[1].loop, 0);
    EXPECT_EQ(v.voices[1].sample, 1);
    EXPECT_EQ(v.triggers, 2u);
    EXPECT_EQ(v.events, 2u);
    // The partner stops even when the start is refused: with 4 samples voice 5 cannot
    // start, but its fall still stops voice 6.
    load_samples(4);
    v.active = 1u << 6;
    boardd_vic_port_out(2, 0xFE);
    EXPECT_EQ(v.active, 0u);
    // The one-shot plays its 100 samples and leaves the mask; the loop keeps going.
    load_samples(13);
    v.active = 0;
    boardd_vic_port_out(2, 0xF7);
    boardd_vic_port_out(2, 0xFF);
    for (int i = 0; i < 100; i++) EXPECT_EQ(boardd_vic_sample(), 0) << "2 / 512 truncates to 0";
    boardd_vic_sample();
    EXPECT_EQ(v.active, 0u);
    EXPECT_EQ(v.sample_activity, 100u);
}

TEST_F(Vic, SampleSetsOfTheOtherMaps) {
    struct Case {
        int variant, count, group;
        uint8_t value;
        uint32_t active;
    } cases[] = {
        {6, 8, 1, 0xFB, 1u << 0},        // bit 2 falls: voice 0
        {8, 8, 0, 0x7F, 1u << 5},        // bit 7: voice 5
        {14, 10, 0, 0xFE, 1u << 9},      // bit 0: voice 9
        {15, 10, 0, 0xEF, 1u << 6},      // bit 4: voice 6 looping
        {19, 12, 1, 0xFD, 1u << 0},      // bit 1: voice 0 playing sample 8
        {19, 12, 0, 0xBF, 1u << 6},      // bit 6: voice 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        board(c.variant);
        load_samples(c.count);
        boardd_vic_port_out(c.group == 0 ? 1 : 2, c.value);
        EXPECT_EQ(v.active, c.active);
    }
    EXPECT_EQ(v.voices[6].sample, 6);
    board(19);
    load_samples(12);
    boardd_vic_port_out(2, 0xFD);
    EXPECT_EQ(v.voices[0].sample, 8);
    boardd_vic_port_out(2, 0xFF);   // its rise stops it
    EXPECT_EQ(v.active, 0u);
}

TEST_F(Vic, ReadTimeBitsLineBlankingAndThe250HzWave) {
    board(3);   // port 1 bit 3 kind 5, port 2 bit 3 kind 7, port 3 bit 3 coin
    boardd_input_ports[1] = boardd_input_ports[2] = boardd_input_ports[3] = 0xF3;
    v.line = 223;
    v.line_offset = 0;
    EXPECT_EQ(boardd_vic_read_input_port(1) & 8, 8u);   // visible, before cycle 96
    v.line_offset = 96;
    EXPECT_EQ(boardd_vic_read_input_port(1) & 8, 0u);
    v.line = 224;
    v.line_offset = 0;
    EXPECT_EQ(boardd_vic_read_input_port(1) & 8, 0u);
    EXPECT_EQ(boardd_vic_read_input_port(3) & 8, 8u);   // no coin
    v.coin_signal = 0;
    EXPECT_EQ(boardd_vic_read_input_port(3) & 8, 0u);
    // One second of the CPU clock: 250 rising edges of the square wave (within 1 %).
    v.line = 0;
    uint32_t rises = 0, previous = boardd_vic_read_input_port(2) & 8;
    for (v.cycles = 0; v.cycles < 1933560; v.cycles++) {
        const uint32_t bit = boardd_vic_read_input_port(2) & 8;
        if (bit && !previous) rises++;
        previous = bit;
    }
    EXPECT_NEAR(rises, 250.0, 2.5);
    // Kind 4 on map 20 and the line count wrapping at 262.
    board(20);
    boardd_input_ports[1] = 0xF3;
    v.line = 261;
    v.line_offset = 114;   // the next line, 0: visible
    EXPECT_EQ(boardd_vic_read_input_port(1) & 8, 8u);
}

TEST_F(Vic, PortReadsCombineTheMapsInputPorts) {
    board(0);
    boardd_input_ports[0] = 0xF0;
    boardd_input_ports[1] = 0x3C;
    v.line = 64;   // line bit 6 (kind 3 on port 1 bit 0) set, coin idle
    const uint32_t port1 = boardd_vic_read_input_port(1);
    EXPECT_EQ(boardd_vic_port_in(0x09), 0xF0u & port1);
    EXPECT_EQ(boardd_vic_port_in(0x08), port1);
    EXPECT_EQ(boardd_vic_port_in(0x00), 0xFFu);
    board(3);
    boardd_input_ports[2] = 0x5A;
    EXPECT_EQ(boardd_vic_port_in(0x06) & 0xF7, 0x52u);   // port & 3 on the other maps
}

TEST_F(Vic, CircuitGroupWritesReachTheWrapperWithTheirCycleTimes) {
    board(0);
    v.variant = 1;   // Frogs: group 1 drives the circuit
    gvnet48_install(std::make_unique<gvnet48>(*gvnet48_find_board(3), 22050));
    boardd_netlist_active = 1;
    v.cycles = 123 * 1000;
    v.line_offset = 96;
    z80d_elapsed = 7;
    boardd_vic_port_out(1, 0x12);   // group 0: not the circuit's
    boardd_vic_port_out(3, 0x5A);   // both groups, group 0 first
    const gvnet48* g = gvnet48_instance();
    ASSERT_EQ(g->queue.size(), 1u);
    EXPECT_DOUBLE_EQ(g->queue.back().time, (123.0 * 1000 + 96 + 7) / 1933560.0);
    EXPECT_EQ(g->queue.back().port, 0);
    EXPECT_EQ(g->queue.back().value, 0x5A);
    // The wrapper's output, x 128, is the board's sample.
    gvnet48_instance()->output = 0.5;
    EXPECT_EQ(boardd_vic_sample(), 64);
    gvnet48_instance()->output = 3.0;
    EXPECT_EQ(boardd_vic_sample(), 127);
    EXPECT_EQ(v.clips, 1u);
}

TEST_F(Vic, MusicCpuCallsLoopsAndCountsTimerInterrupts) {
    const dpk::Bytes program = {
        0x04, 0x10, 0, 0, 0, 0, 0,
        0xD5, 0x1F, 0x93,                   // 007: SEL RB1; INC R7; RETR
        0, 0, 0, 0, 0, 0,
        0xB8, 0x20, 0xBE, 0x05,             // 010: MOV R0,#20h; MOV R6,#5
        0x14, 0x30, 0xEE, 0x14,             // 014: CALL 030; DJNZ R6,014
        0x23, 0x00, 0x62, 0x25, 0x55,       // MOV A,#0; MOV T,A; EN TCNTI; STRT T
        0x04, 0x1D,                         // 01D: JMP 01D
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x10, 0x83,                         // 030: INC @R0; RET
    };
    board(14, program);
    for (int i = 0; i < 100; i++) boardd_vic_music_line();
    EXPECT_EQ(v.music.instructions, 0u) << "held in reset until group 1 bit 4 is set";
    release_music();
    for (int i = 0; i < 1200; i++) boardd_vic_music_line();   // ~18,200 cycles
    EXPECT_EQ(v.music.iram[0x20], 5);
    EXPECT_EQ(v.music.iram[31], 2) << "two overflows of 256 x 32 cycles";
    EXPECT_EQ(v.music.failed, 0);
    // Group 1 bit 4 falling resets it and holds it.
    boardd_vic_trigger_samples(1, 0xEF, 0xFF);
    EXPECT_EQ(v.music.held, 1);
    EXPECT_EQ(v.music.pc, 0);
}

TEST_F(Vic, MusicCpuStopsOnMovdWithOneMessageAndItsTimerRuns) {
    const dpk::Bytes program = {0x23, 0x00, 0x62, 0x55, 0x0C, 0x00};   // MOV A,#0; MOV T,A; STRT T; MOVD A,P4
    board(16, program);
    release_music();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 600; i++) boardd_vic_music_line();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "USB8035 unsupported opcode=0c pc=004\n");
    EXPECT_EQ(v.music.failed, 1);
    // 600 lines give 9,108 cycles; the timer starts after 4 of them.
    EXPECT_EQ(v.music.t, (9108 - 4) / 32 % 256) << "the timer kept counting";
}

TEST_F(Vic, MusicCpuWritesTheSoundChipThroughItsBus) {
    // P1 = register 8, P2 = 0xC0 (select); P1 = 0x0F, P2 = 0x40 (write).
    const dpk::Bytes program = {0x23, 0x08, 0x39, 0x23, 0xC0, 0x3A, 0x23, 0x00, 0x3A,
                                0x23, 0x0F, 0x39, 0x23, 0x40, 0x3A, 0x04, 0x0F};
    board(14, program);
    release_music();
    for (int i = 0; i < 10; i++) boardd_vic_music_line();
    EXPECT_EQ(v.psg_select, 8);
    EXPECT_EQ(v.psg_writes, 1u);
    // Variant 15's 8253 takes port 1 only on a 0-to-1 edge of port 2 bit 7 (the image
    // of the other variants counts the three counters' loads).
    board(15);
    v.p2_control = 0;
    boardd_vic_port_write(0x36, 1);              // counter 0, mode 3
    boardd_vic_port_write(0x60, 2);              // register 3, bit 7 clear: nothing
    EXPECT_EQ(pit8253_effective_mode(0), 0);
    boardd_vic_port_write(0xE0, 2);              // the 0-to-1 edge: the control word
    EXPECT_EQ(pit8253_effective_mode(0), 3);
    boardd_vic_port_write(0x34, 1);              // mode 2
    boardd_vic_port_write(0xE0, 2);              // bit 7 stays set: no edge
    EXPECT_EQ(pit8253_effective_mode(0), 3);
    board(14);
    boardd_vic_pit_write(1, 3, 0x36);   // counter 0, low then high byte
    boardd_vic_pit_write(1, 0, 0x34);
    EXPECT_EQ(boardd_vic_board.pits[1].loaded[0], 0);
    boardd_vic_pit_write(1, 0, 0x12);
    EXPECT_EQ(boardd_vic_board.pits[1].loaded[0], 1);
    EXPECT_EQ(boardd_vic_board.pits[1].count[0], 0x1234);
}

TEST_F(Vic, CoinResetsTheCpuOnceAndMap12QueuesCoinsEveryNinthFrame) {
    board(0);
    boardd_cpus[0].context.pc = 0x1234;
    boardd_map_vic_inputs(0, 0, 0x01);
    EXPECT_EQ(boardd_cpus[0].context.pc, 0);
    EXPECT_EQ(v.coins, 1u);
    EXPECT_EQ(v.coin_countdown, 1101u);
    boardd_map_vic_inputs(0, 0, 0x03);   // coin 2 while coin 1 is held: no second coin
    EXPECT_EQ(v.coins, 1u);
    board(12);
    boardd_map_vic_inputs(0, 0, 0x0B);   // three edges at once
    EXPECT_EQ(v.coins, 1u) << "the first frame takes one";
    EXPECT_EQ(v.pending_coins, 2u);
    for (int f = 0; f < 8; f++) boardd_map_vic_inputs(0, 0, 0x0B);
    EXPECT_EQ(v.coins, 1u);
    boardd_map_vic_inputs(0, 0, 0x0B);
    EXPECT_EQ(v.coins, 2u);
}

}  // namespace

namespace {

// CPU 0's opcode space is its data image's second half: the Z80 reaches it at a fixed
// distance inside one block (a distance between two separate arrays is undefined), and
// what it executes is what the opcode image holds, not the data image.
TEST_F(Vic, OpcodesComeFromTheSecondHalfOfOneBlock) {
    EXPECT_EQ(&boardd_main_image[0], &boardd_cpu0_space[0]);
    EXPECT_EQ(&boardd_opcode_image[0], &boardd_cpu0_space[BOARDD_OPCODE_OFFSET]);
    board(1);
    std::memset(boardd_main_image, 0x76, BOARDD_IMAGE_SIZE);  // data: HALT everywhere
    std::memset(boardd_opcode_image, 0x00, 3);                       // opcodes: NOP, NOP, NOP,
    boardd_opcode_image[3] = 0x76;                                   // then HALT
    boardd_vic_reset_cpu();
    boardd_vic_frame();
    EXPECT_EQ(z80d_opcode_offset, BOARDD_OPCODE_OFFSET);
    EXPECT_EQ(boardd_cpus[0].context.halted, 1u);
    EXPECT_EQ(boardd_cpus[0].context.pc, 4);  // halted after the opcode image's HALT at 3
}

}  // namespace

namespace {

// The variants with a circuit (Frogs 1, Borderline 17 and 20) cannot run without it: a
// circuit that cannot start ends the program at set-up with exit code 1.
TEST_F(Vic, CircuitThatCannotStartEndsTheProgram) {
    for (int variant : {1, 17, 20}) {
        clear();
        boardd_circuit_start = [](int32_t, int32_t) { return 0; };
        emu_exit_hook = [](int code) { throw code; };
        int code = -1;
        packet = dpk::make(14, variant);
        boardd_board_type = 14;
        boardd_packet = packet.data();
        boardd_packet_size = static_cast<uint32_t>(packet.size());
        testing::internal::CaptureStderr();
        try {
            boardd_setup();
        } catch (int c) {
            code = c;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        emu_exit_hook = nullptr;
        boardd_circuit_start = gvnet48_init;
        EXPECT_EQ(code, 1) << variant;
        EXPECT_NE(err.find("VIC circuit audio initialization failed\n"), std::string::npos) << variant;
    }
}

}  // namespace

namespace {

// VLD_VC48_TRACE sets the port handlers' trace flag at set-up, by its presence (an empty
// value counts), and the set-up alone decides: a flag left from before is cleared
// without the variable, and the flag set stays for the run after the variable goes
// (a frame and the port handlers do not look again).
TEST_F(Vic, TraceSwitchSetsTheFlagAtSetUp) {
    v.trace = 1;
    board(2);
    EXPECT_EQ(v.trace, 0u);
    clear();
    setenv("VLD_VC48_TRACE", "", 1);
    board(2);
    unsetenv("VLD_VC48_TRACE");
    EXPECT_EQ(v.trace, 1u);
    boardd_vic_frame();
    boardd_vic_port_out(1, 0x00);
    (void)boardd_vic_port_in(0);
    EXPECT_EQ(v.trace, 1u);
}

}  // namespace
