// The G-80 vector board: the vector generator (a known figure drawn exactly, clock
// and segment counts, the edges of the budget, the beam, the turned variant, the
// stepped path against the single-line path), the port map (bit-select inputs,
// spinner, multiplier, sound-board latches, circuit latches), the inputs, and the
// sound boards' processors (speech FIFO, timer, T1).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/exit.h"
#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/g80v.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/soundgen.h"
#include "boards8/dedicated/z80bus.h"
#include "gvnet48/gvnet48.h"
#include "tools/dpacket_kit.h"

namespace {

class G80Vector : public testing::Test {
protected:
    dpk::Bytes packet;

    void SetUp() override {
        boards8_seam_init();
        boardd_init();
    }
    void TearDown() override {
        unsetenv("VLD_VIDEO_REFERENCE48");
        boards8_seam_init();
        boardd_init();
    }
    void load(int variant) {
        packet = dpk::make(28, variant);
        dpk::put(packet, 10, 0, dpk::g80v_sine_prom());
        boardd_board_type = 28;
        boardd_packet = packet.data();
        boardd_packet_size = static_cast<uint32_t>(packet.size());
        boardd_packet_bind();
        boardd_bus_init();
        g80v_init();
        z80f_ld_nn_a_pc = -1;
        z80f_get_elapsed_ticks(1);
        g80v_board.variant = static_cast<uint32_t>(variant);
        g80v_vector.turned = variant == 3;
    }
    static void vmem(uint32_t at, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); i++) boardd_main_image[0xE000 + ((at + i) & 0xFFF)] = bytes[i];
    }
    // Pen at screen column x, line y (counted upwards), whatever the variant.
    static uint16_t pen(int32_t x, int32_t y) {
        if (g80v_vector.turned) return g80v_vector.frame[(1023 - x) * 832 + (831 - y)];
        return g80v_vector.frame[(831 - y) * 1024 + x];
    }
};

}  // namespace

// The figure of the synthetic program: a white square from (400, 300) with sides of
// 200 (up, right, down, left), then a red stroke from (1008, 160) to the right that
// leaves the screen after 16 columns.
TEST_F(G80Vector, KnownFigureIsDrawnExactly) {
    for (int variant : {0, 3}) {
        SCOPED_TRACE(variant);
        load(variant);
        vmem(0, dpk::g80v_figure());
        g80v_draw_vectors();
        EXPECT_EQ(g80v_vector.segments, 5u);
        EXPECT_EQ(g80v_vector.drawclocks, 160 + 4 * (64 + 200) + 160 + 64 + 100);
        // The expected frame, line by line.
        std::vector<uint16_t> want(1024 * 832, 0);
        auto put = [&](int x, int y, uint16_t p) {
            if (variant == 3) want[(1023 - x) * 832 + (831 - y)] = p;
            else want[(831 - y) * 1024 + x] = p;
        };
        for (int i = 0; i <= 200; i++) {
            put(400, 300 + i, 63);
            put(600, 300 + i, 63);
            put(400 + i, 300, 63);
            put(400 + i, 500, 63);
        }
        for (int x = 1008; x <= 1023; x++) put(x, 160, 0x30);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), g80v_vector.frame));
        EXPECT_EQ(g80v_frame_width(), variant == 3 ? 832 : 1024);
        EXPECT_EQ(g80v_frame_height(), variant == 3 ? 1024 : 832);
    }
}

TEST_F(G80Vector, ListAndBudgetEdges) {
    load(0);
    // A first entry with bit 7 set and bit 0 clear: nothing drawn, 160 clocks.
    vmem(0, {0x80, 0x90, 0x03, 0x8C, 0x03, 0x00, 0x01, 0, 0, 128});
    g80v_draw_vectors();
    EXPECT_EQ(g80v_vector.drawclocks, 160u);
    EXPECT_EQ(g80v_vector.segments, 0u);
    // An endless list of one-clock vectors runs the budget out: every vector is
    // shortened to the clocks left minus 64, or 0 with 64 or fewer left.
    load(0);
    vmem(0, {0x81, 0x00, 0x04, 0x00, 0x04, 0x00, 0x01, 0, 0, 128});   // beam at column 512, line 416
    for (uint32_t p = 0x100; p < 0x1000; p += 4) vmem(p, {0x00, 255, 0x00, 0x01});   // dark, 255 steps right
    g80v_draw_vectors();
    EXPECT_EQ(g80v_vector.drawclocks, G80V_DRAW_BUDGET);
    // 112 dark vectors of 64 + 508 clocks (up, down, ... back to the start) leave 228
    // of the 64,292 clocks after the entry: a bright 508-step vector right is cut to
    // 228 - 64 = 164 steps.
    auto spend_down = [&](std::vector<uint8_t> last) {
        load(0);
        vmem(0, {0x81, 0x00, 0x02, 0x00, 0x03, 0x00, 0x01, 0, 0, 255});   // column 0, line 160, scale 255
        uint32_t p = 0x100;
        for (int i = 0; i < 112; i++, p += 4) vmem(p, {0x00, 255, 0x00, static_cast<uint8_t>(i & 1 ? 2 : 0)});
        for (size_t i = 0; i < last.size(); i += 4, p += 4) vmem(p, {last[i], last[i + 1], last[i + 2], last[i + 3]});
        g80v_draw_vectors();
        EXPECT_EQ(g80v_vector.drawclocks, G80V_DRAW_BUDGET);
    };
    spend_down({0xFF, 255, 0x00, 0x01});
    EXPECT_EQ(pen(0, 160), 63);
    EXPECT_EQ(pen(164, 160), 63);
    EXPECT_EQ(pen(165, 160), 0);
    // One more dark vector of 64 + 123 clocks leaves 41: the bright vector has length 0
    // and marks the beam's point only.
    spend_down({0x00, 62, 0x00, 0x01, 0xFF, 255, 0x00, 0x01});
    EXPECT_EQ(g80v_vector.segments, 1u);
    EXPECT_EQ(pen(123, 160), 63);
    EXPECT_EQ(pen(124, 160), 0);
}

TEST_F(G80Vector, OffScreenSymbolDoesNotMoveTheBeam) {
    load(0);
    // Symbol 0 leaves the beam at (100, 100); symbol 1 starts off screen (raw X 0x100)
    // and draws one step right from where the beam was.
    vmem(0, {0x01, 0x64, 0x02, 0xC4, 0x02, 0x00, 0x01, 0, 0, 128});
    vmem(10, {0x81, 0x00, 0x01, 0x00, 0x03, 0x10, 0x01, 0, 0, 128});
    vmem(0x100, {0x80, 0, 0, 0});                     // a dark vector of length 0
    vmem(0x110, {0xFF, 10, 0x00, 0x01});              // white, 10 steps right
    g80v_draw_vectors();
    EXPECT_EQ(g80v_vector.segments, 1u);
    EXPECT_EQ(pen(100, 100), 63);
    EXPECT_EQ(pen(110, 100), 63);
    EXPECT_EQ(pen(111, 100), 0);
}

// The stepped path (VLD_VIDEO_REFERENCE48) draws what the single-line path draws, on
// random symbol lists, on screen or not. Without the switch only the vectors that leave
// the screen are stepped; with it every one is.
TEST_F(G80Vector, SteppedPathEqualsLinePath) {
    std::mt19937 rng(28);
    for (int trial = 0; trial < 6; trial++) {
        SCOPED_TRACE(trial);
        load(trial % 2 ? 3 : 0);
        for (uint32_t a = 0; a < 0x1000; a++) boardd_main_image[0xE000 + a] = static_cast<uint8_t>(rng());
        for (uint32_t e = 0; e < 40; e++) {   // symbols mostly on screen, vectors at 0x400 up
            const uint32_t x = 0x200 + rng() % 1024, y = 0x200 + rng() % 1024, list = 0x400 + 16 * (rng() % 160);
            vmem(10 * e, {static_cast<uint8_t>(rng() % 8 ? 1 : 0), static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8),
                          static_cast<uint8_t>(y), static_cast<uint8_t>(y >> 8), static_cast<uint8_t>(list),
                          static_cast<uint8_t>(list >> 8), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                          static_cast<uint8_t>(rng() & 0x7F)});
        }
        g80v_draw_vectors();
        const std::vector<uint16_t> fast(g80v_vector.frame, g80v_vector.frame + 1024 * 832);
        const uint32_t segments = g80v_vector.segments, clocks = g80v_vector.drawclocks;
        const uint32_t vectors = g80v_vector.vectors;
        EXPECT_GT(g80v_vector.stepped, 0u);
        EXPECT_LT(g80v_vector.stepped, vectors);
        setenv("VLD_VIDEO_REFERENCE48", "", 1);
        g80v_draw_vectors();
        unsetenv("VLD_VIDEO_REFERENCE48");
        EXPECT_EQ(g80v_vector.vectors, vectors);
        EXPECT_EQ(g80v_vector.stepped, vectors);
        EXPECT_GT(segments, 10u);
        EXPECT_EQ(g80v_vector.segments, segments);
        EXPECT_EQ(g80v_vector.drawclocks, clocks);
        ASSERT_TRUE(std::equal(fast.begin(), fast.end(), g80v_vector.frame));
    }
}

TEST_F(G80Vector, PortsMultiplierSpinnerAndBitSelect) {
    load(3);
    // Multiplier: 0x12 x 0x34 = 0x03A8, read low byte first.
    g80v_port_out(0xBD, 0x12);
    g80v_port_out(0xBE, 0x34);
    EXPECT_EQ(g80v_port_in(0xBE), 0xA8u);
    EXPECT_EQ(g80v_port_in(0xBE), 0x03u);
    EXPECT_EQ(g80v_port_in(0xBE), 0x00u);
    // Spinner (variant above 1, control bit 0 clear): +5 then -3.
    g80v_board.dial = 5;
    EXPECT_EQ(g80v_port_in(0xFC), (~(5u << 1 | 0)) & 0xFF);
    g80v_board.dial = -3;
    EXPECT_EQ(g80v_port_in(0xFC), (~(8u << 1 | 1)) & 0xFF);
    EXPECT_EQ(g80v_board.dial, 0);
    EXPECT_EQ(g80v_port_in(0xFC), (~(8u << 1 | 1)) & 0xFF);   // no movement: count kept
    g80v_board.spinner_count = 0x7E;
    g80v_board.dial = 3;
    EXPECT_EQ(g80v_port_in(0xFC), (~(1u << 1)) & 0xFF);       // 7 bits wrap
    g80v_port_out(0xF8, 0x01);
    g80v_board.input_ports[4] = 0x5A;
    EXPECT_EQ(g80v_port_in(0xFC), 0x5Au);                     // control bit 0: port E
    // Bit select: port n picks bits n and n + 4 of A-D; A bit 5 is the vector-busy flag.
    g80v_board.input_ports[0] = 0x21;   // bit 0; bit 5 replaced
    g80v_board.input_ports[1] = 0x10;
    g80v_board.input_ports[2] = 0x02;
    g80v_board.input_ports[3] = 0x80;
    g80v_vector.drawclocks = 0;   // not busy
    EXPECT_EQ(g80v_port_in(0xF8), 0x80u | 0x10u);
    EXPECT_EQ(g80v_port_in(0xF9), 0x08u);
    EXPECT_EQ(g80v_port_in(0xFB), 0x01u);
    g80v_vector.drawclocks = 1000;   // busy while 2 x (cycles since the draw) < 3 x 1000
    boardd_cpus[0].ticks = g80v_vector.draw_ticks + 1499;
    EXPECT_EQ(g80v_port_in(0xF9) & 0x40, 0x40u);
    boardd_cpus[0].ticks = g80v_vector.draw_ticks + 1500;
    EXPECT_EQ(g80v_port_in(0xF9) & 0x40, 0x00u);
    EXPECT_EQ(g80v_port_in(0x00), 0xFFu);
}

TEST_F(G80Vector, SoundBoardLatchAndProgramRam) {
    load(3);
    g80v_setup();
    // Held at start; bit 7 opens the program RAM to the main CPU.
    EXPECT_EQ(g80v_usb.cpu.held, 1);
    g80v_port_out(0x3F, 0x80);
    g80v_write_byte(0xD010, 0x27);
    EXPECT_EQ(boardd_g80v.extra_ram[0x010], 0x27);
    EXPECT_EQ(g80v_read_byte(0xD010), 0x27u);
    g80v_port_out(0x3F, 0x05);   // released before any instruction: reset, then runs
    EXPECT_EQ(g80v_usb.cpu.held, 0);
    g80v_write_byte(0xD011, 0x27);
    EXPECT_EQ(boardd_g80v.extra_ram[0x011], 0x00);   // closed again
    const int32_t debt = g80v_board.extra_debt;
    EXPECT_EQ(g80v_port_in(0x3F), (0x05u & 0x7E) | 0x81u);
    EXPECT_EQ(g80v_board.extra_debt, debt + 200);
    EXPECT_EQ(g80v_board.commands, 2u);
    EXPECT_EQ(g80v_board.circuit_writes, 0u);
}

// Variants 0-2: ports 0x3E/0x3F (and 0x3C/0x3D on variant 2) reach the circuit wrapper
// stamped with the main CPU's cycles (the running slice's included), and the wrapper's
// samples make the board's output.
TEST_F(G80Vector, CircuitLatchesReachTheWrapperAtTheirCpuTime) {
    load(2);
    boardd_board_type = 28;
    gvnet48_install(std::make_unique<gvnet48>(*gvnet48_find_board(2), 22050));
    boardd_netlist_active = 1;
    boardd_cpus[0].ticks = 3867120;   // one second of the main clock
    g80v_port_out(0x3E, 0x11);
    g80v_port_out(0x3F, 0x22);
    g80v_port_out(0x3D, 0x33);
    g80v_port_out(0x3C, 0x44);
    g80v_port_out(0x3B, 0x00);        // the speech gate is no circuit latch
    EXPECT_EQ(g80v_board.effects[0], 0x11);
    EXPECT_EQ(g80v_board.effects[1], 0x22);
    EXPECT_EQ(g80v_port_in(0x3F), 0xFFu);
    gvnet48* w = gvnet48_instance();
    const int32_t want[4][2] = {{0, 0x11}, {1, 0x22}, {3, 0x33}, {2, 0x44}};
    ASSERT_EQ(w->queue.size(), 4u);
    for (int i = 0; i < 4; i++) {
        EXPECT_DOUBLE_EQ(w->queue[i].time, 1.0) << i;
        EXPECT_EQ(w->queue[i].port, want[i][0]) << i;
        EXPECT_EQ(w->queue[i].value, want[i][1]) << i;
    }
    // Variant 0 has no latches at 0x3C/0x3D; variant 3's 0x3F is the sound board's.
    g80v_board.variant = 0;
    g80v_port_out(0x3C, 0x55);
    g80v_board.variant = 3;
    g80v_port_out(0x3E, 0x66);
    EXPECT_EQ(w->queue.size(), 4u);
    EXPECT_EQ(g80v_board.circuit_writes, 4u);
    // 0.5 V at the output: 0.5 x 0.15 (the board's gain) x 22,937.6 = 1,720, / 256 = 6.
    g80v_board.variant = 2;
    w->output = 0.5;
    EXPECT_EQ(boardd_generate_sample(), 6);
    gvnet48_shutdown();
}

// A circuit that cannot be built ends the program at set-up with its message and exit
// code 1: the board has no sound without it.
TEST_F(G80Vector, CircuitThatCannotStartEndsTheProgram) {
    for (int variant = 0; variant <= 2; variant++) {
        load(variant);
        boardd_board_type = 28;
        int asked = -1;
        static int* asked_at = nullptr;
        asked_at = &asked;
        boardd_circuit_start = [](int32_t game, int32_t) {
            *asked_at = game;
            return 0;
        };
        emu_exit_hook = [](int code) { throw code; };
        int code = -1;
        testing::internal::CaptureStderr();
        try {
            g80v_setup();
        } catch (int c) {
            code = c;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        emu_exit_hook = nullptr;
        boardd_circuit_start = gvnet48_init;
        EXPECT_EQ(asked, variant);   // the circuit of the variant's own index
        EXPECT_EQ(code, 1);
        EXPECT_EQ(err, "G80 circuit audio initialization failed\n");
    }
}

TEST_F(G80Vector, SpeechBoardFifoTimerAndCommand) {
    load(1);
    g80v_setup();
    // The speech 8035: MOVX @R0,A sixteen times (the 16th byte is dropped), JT1 to a
    // marker, then STRT CNT with EN TCNTI.
    // 0x00: MOV R1,#16; 0x02: MOVX @R0,A; DJNZ R1,0x02; 0x05: JT1 0x0A; 0x07: JMP 0x07;
    // 0x0A: MOV A,#0x55; 0x0C: JMP 0x0C
    static uint8_t program[0x1000] = {0xB9, 16, 0x90, 0xE9, 0x02, 0x56, 0x0A, 0x04, 0x07, 0x00, 0x23, 0x55, 0x04, 0x0C};
    g80v_speech_cpu.program = program;
    mcs48_run(&g80v_speech_cpu, 120);
    EXPECT_EQ(g80v_speech.fifo_len, 15u);
    EXPECT_EQ(g80v_speech_cpu.a, 0x55);   // JT1 saw the FIFO full
    // Port 0x38: a rising edge of bit 7 sets the command-ready latch; P1 reads the command.
    g80v_port_out(0x38, 0x00);
    EXPECT_EQ(g80v_board.speech_ready, 0);
    g80v_port_out(0x38, 0x93);
    EXPECT_EQ(g80v_board.speech_ready, 1);
    g80v_port_out(0x38, 0x94);
    EXPECT_EQ(g80v_board.speech_ready, 1);
    // A full FIFO turns the event counter's input low: one count on the step after.
    load(2);
    g80v_setup();
    g80v_speech_cpu.timer_mode = 2;
    g80v_speech_cpu.t1_prev = 1;
    for (int i = 0; i < 15; i++) speech_synth_write(&g80v_speech, 0);
    mcs48_timer_step(&g80v_speech_cpu, 3);
    EXPECT_EQ(g80v_speech_cpu.t, 1);
    // T1 clock: frozen while P2 bit 7 is 1.
    g80v_speech_cpu.p2 = 0x80;
    const uint32_t count = g80v_speech_cpu.t1_count;
    mcs48_timer_step(&g80v_speech_cpu, 1000);
    EXPECT_EQ(g80v_speech_cpu.t1_count, count);
}

TEST_F(G80Vector, InputsCoinEdgesAndVariantWiring) {
    load(0);
    // A coin press is seen in port A for exactly two frames, however long it is held.
    for (int frame = 0; frame < 4; frame++) {
        g80v_map_inputs(0, 0, 0x01);
        EXPECT_EQ(g80v_board.input_ports[0] & 0x01, frame < 2 ? 0 : 1) << frame;
    }
    EXPECT_EQ(g80v_board.coins, 1u);
    EXPECT_EQ(boardd_cpus[0].irq_pending, 1u);
    g80v_map_inputs(0x40 | 0x01, 0x01, 0x10);   // P1 right and b1, P2 b1, start 1
    EXPECT_EQ(g80v_board.input_ports[1], 0xFF & ~0x02 & ~0x04 & ~0x08);
    EXPECT_EQ(g80v_board.input_ports[4], boardd_hdr_u8(DPK_PORTS + 4) | 0x01);
    EXPECT_EQ(g80v_board.starts, 1u);
    g80v_map_inputs(0, 0, 0x04);   // system bit 2: NMI
    EXPECT_EQ(boardd_cpus[0].nmi_pending, 1u);
    // Variant 3: the dial moves by 10 a frame and stops at 127.
    load(3);
    for (int frame = 0; frame < 20; frame++) g80v_map_inputs(0x40, 0, 0);
    EXPECT_EQ(g80v_board.dial, 127);
    g80v_map_inputs(0x01 | 0x02, 0, 0x10);
    EXPECT_EQ(g80v_board.input_ports[4], boardd_hdr_u8(DPK_PORTS + 4) | 0x01 | 0x04 | 0x08);
}

// Every control of every panel wiring alone: which port bit it moves, and which way.
TEST_F(G80Vector, InputsPanelWiringOfEachVariant) {
    struct Case {
        int variant;
        int source;       // 0 system, 1 player 1, 2 player 2
        uint8_t control;
        int port;
        uint8_t bit;
        bool high;
    };
    const Case cases[] = {
        {0, 0, 0x10, 1, 0x02, false}, {0, 0, 0x20, 1, 0x20, false}, {0, 1, 0x40, 1, 0x04, false},
        {0, 1, 0x01, 1, 0x08, false}, {0, 1, 0x02, 1, 0x40, false}, {0, 2, 0x80, 1, 0x80, false},
        {0, 2, 0x01, 4, 0x01, true},  {0, 2, 0x02, 4, 0x02, true},  {0, 2, 0x40, 4, 0x04, true},
        {0, 1, 0x80, 0, 0x40, false},
        {1, 0, 0x10, 1, 0x02, false}, {1, 0, 0x20, 1, 0x20, false}, {1, 1, 0x80, 1, 0x04, false},
        {1, 1, 0x40, 1, 0x40, false}, {1, 1, 0x01, 1, 0x08, false}, {1, 1, 0x02, 1, 0x80, false},
        {1, 2, 0x80, 4, 0x40, false}, {1, 2, 0x40, 4, 0x80, false}, {1, 2, 0x01, 4, 0x20, false},
        {1, 2, 0x02, 4, 0x10, true},
        {3, 0, 0x10, 4, 0x01, true},  {3, 0, 0x20, 4, 0x02, true},  {3, 1, 0x01, 4, 0x04, true},
        {3, 1, 0x02, 4, 0x08, true},  {3, 1, 0x04, 4, 0x10, true},  {3, 1, 0x08, 4, 0x20, true},
        {4, 1, 0x01, 4, 0x08, true},  {4, 1, 0x02, 4, 0x04, true},  {4, 1, 0x04, 4, 0x10, true},
        {4, 0, 0x20, 4, 0x02, true},
    };
    for (const Case& c : cases) {
        load(c.variant);
        g80v_map_inputs(0, 0, 0);
        uint8_t before[5];
        std::memcpy(before, g80v_board.input_ports, 5);
        uint8_t in[3] = {0, 0, 0};
        in[c.source] = c.control;
        g80v_map_inputs(in[1], in[2], in[0]);
        for (int port = 0; port < 5; port++) {
            uint8_t expected = before[port];
            if (port == c.port) expected = c.high ? (expected | c.bit) : (expected & ~c.bit);
            EXPECT_EQ(g80v_board.input_ports[port], expected)
                << "variant " << c.variant << " source " << c.source << " control " << int(c.control) << " port " << port;
        }
    }
}
