// System 1/2 driver on the synthetic kind-5 packet: interrupt and NMI counts, samples
// per frame, the exit report and state dump, fast and reference tile paths; and the
// bus rules with small fixtures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "boards8/boards8.h"
#include "boards8/system1/sys1.h"
#include "core/exit.h"
#include "packets.h"

namespace {

class System1 : public testing::Test {
protected:
    void SetUp() override {
        packet = load_packet("S1TEST.BIN");
        ASSERT_EQ(packet.size(), 496704u);
        boards8_seam_init();
        sys1_reset_state();
        emu_exit_init();
        released_inputs();
        sys1_board_kind = 5;
        sys1_packet = packet.data();
        unsetenv("VLD_S1_SCALAR");
    }
    void TearDown() override {
        unsetenv("VLD_S1_SCALAR");
        emu_exit_init();
        sys1_reset_state();
        boards8_seam_init();
    }
    uint32_t word(uint32_t image, uint32_t at) { return sys1.mem[image + at] | sys1.mem[image + at + 1] << 8; }
    std::vector<uint8_t> packet;
};

TEST_F(System1, SixHundredFramesInterruptsSamplesAndReport) {
    uint32_t prev = 0;
    for (int f = 0; f < 600; f++) {
        sys1_run_frame(0);
        const uint32_t total = sys1.ring.write + 0;  // ring never pulled: count by index
        const uint32_t made = (total - prev) & (BOARD_RING_SIZE - 1);
        prev = total;
        ASSERT_TRUE(made == 366 || made == 367) << "frame " << f << ": " << made;
    }
    EXPECT_EQ(word(0, 0xC000), 600u);              // one main interrupt a frame
    EXPECT_EQ(word(0x10000, 0x8000), 2400u);        // four sound interrupts a frame
    EXPECT_GT(word(0x10000, 0x8002), 500u);         // sound-latch NMIs
    EXPECT_EQ(sys1.sound_commands, 600u);
    EXPECT_EQ(sys1.cpu[0].errors + sys1.cpu[1].errors, 0u);
    // 260 lines x 14112000 / 10000000 a frame, the phase carried: 600 frames exactly.
    EXPECT_EQ((sys1.ring.write - sys1.ring.read) & (BOARD_RING_SIZE - 1), BOARD_RING_SIZE - 1);

    long long dump_size = 0;
    const std::string err = report_in_temp_dir([] { sys1_report(); }, "S1STATE.BIN", dump_size);
    EXPECT_NE(err.find("SYSTEM1 profile=5 frames=600 "), std::string::npos) << err;
    EXPECT_NE(err.find(" errors=0,0 "), std::string::npos) << err;
    EXPECT_EQ(dump_size, 131072 + 2 * 224 * 256);
}

TEST_F(System1, UnwritableStateDumpSaysSo) {
    sys1_run_frame(0);
    char dir[] = "/tmp/s1roXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(mkdir((std::string(dir) + "/S1STATE.BIN").c_str(), 0755), 0);  // a folder in the way
    ASSERT_EQ(chdir(dir), 0);
    setenv("VLD_UI_EVENTS", "x", 1);
    testing::internal::CaptureStderr();
    sys1_report();
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("VLD_UI_EVENTS");
    ASSERT_EQ(chdir(old), 0);
    rmdir((std::string(dir) + "/S1STATE.BIN").c_str());
    rmdir(dir);
    EXPECT_NE(err.find("cannot write S1STATE.BIN"), std::string::npos) << err;
}

TEST_F(System1, TileCachesAndPlaneDecodingGiveTheSameFrames) {
    std::vector<uint32_t> hashes[2];
    for (int pass = 0; pass < 2; pass++) {
        sys1_reset_state();
        if (pass) setenv("VLD_S1_SCALAR", "1", 1);
        for (int f = 0; f < 40; f++) {
            sys1_run_frame(0);
            hashes[pass].push_back(frame_hash(sys1.frame, sizeof sys1.frame));
        }
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_NE(hashes[0].front(), hashes[0].back());  // the picture moves
    uint32_t distinct = 0;
    for (uint32_t i = 1; i < 224 * 256; i++) distinct += sys1.frame[i] != sys1.frame[0];
    EXPECT_GT(distinct, 1000u);  // not a blank frame
}

TEST_F(System1, InvalidOpcodeReportedOnceAndCounted) {
    packet[64] = 0xED;  // ED 00: invalid, the main CPU stays on it
    packet[65] = 0x00;
    packet[131136] = 0xED;
    packet[131137] = 0x00;
    testing::internal::CaptureStderr();
    sys1_run_frame(0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "S1 invalid opcode CPU0 0000\n");
    EXPECT_EQ(sys1.cpu[0].errors, 260u);
}

TEST_F(System1, BusRules) {
    sys1_init();
    sys1.current_cpu = 1;  // sound RAM mirrors
    sys1_mem_write(0x8900, 0x5A, nullptr);
    for (uint32_t a : {0x8100u, 0x9100u, 0x9900u}) EXPECT_EQ(sys1_mem_read(a, nullptr), 0x5Au);
    sys1.current_cpu = 0;
    sys1.sprite_collision[5] = 1;
    sys1.sprite_summary = 1;
    EXPECT_EQ(sys1_mem_read(0xF805, nullptr), 0xFFu);
    EXPECT_EQ(sys1_mem_read(0xF806, nullptr), 0xFEu);
    sys1_mem_write(0xFC00, 0, nullptr);  // clears the summary only
    EXPECT_EQ(sys1_mem_read(0xF805, nullptr), 0x7Fu);
    sys1_mem_write(0xF805, 0, nullptr);
    EXPECT_EQ(sys1_mem_read(0xF805, nullptr), 0x7Eu);
    sys1_port_out(0x17, 0x80, nullptr);  // mode word: ports A, B cleared, port C 0
    EXPECT_EQ(sys1.system_control, 0u);
    sys1_port_out(0x17, 0xA0, nullptr);  // group A handshake: port C 0x80
    EXPECT_EQ(sys1.system_control, 0x80u);
    sys1.nmi_pending = 0;
    sys1_port_out(0x14, 0x33, nullptr);  // port A write drops bit 7 of port C: the sound NMI
    EXPECT_EQ(sys1.nmi_pending, 1u);
    EXPECT_EQ(sys1.system_control, 0x00u);
    sys1.current_cpu = 1;
    EXPECT_EQ(sys1_mem_read(0xE000, nullptr), 0x33u);  // the command, acknowledged
    EXPECT_EQ(sys1.system_control, 0xC0u);
    sys1.current_cpu = 0;
    // Input rearrangement of kind 5: bits 0 and 2 exchanged, bit 3 forced.
    m68k_bank_ptr[0xC4][0x1003] = 0xF1;
    EXPECT_EQ(sys1_port_in(0x00, nullptr), 0xFCu);
}

// A small kind-24 rig: the command strobe and the port 0 register versus its latch.
TEST_F(System1, MicrocontrollerCommandStrobeAndLatchRead) {
    sys1_board_kind = 24;
    sys1_mcu.board = &sys1_mcu_board;
    mcs51_reset(sys1_mcu);
    sys1.mcu_prev_p2 = 0xFF;
    sys1_port_out(0x18, 0x42, nullptr);                     // main CPU's command
    EXPECT_EQ(sys1_mcu.int0, 1);
    EXPECT_EQ(sys1_mcu.direct[MCS51_TCON] & 2, 2);
    // MOV P2,#FEh (strobe bit 0) ; MOV A,P0 ; ORL P0,#01h
    const uint8_t prog[] = {0x75, 0xA0, 0xFE, 0xE5, 0x80, 0x43, 0x80, 0x01};
    std::memcpy(sys1_mcu.program, prog, sizeof prog);
    sys1_mcu.direct[MCS51_P0] = 0x70;  // the P0 latch the program last wrote
    mcs51_run(sys1_mcu, 3);
    EXPECT_EQ(sys1_mcu.a, 0x42);       // the command byte
    mcs51_run(sys1_mcu, 2);
    EXPECT_EQ(sys1.mcu_port0, 0x71u);  // ORL read the latch, not the command
}

// Kind 26: the microcontroller is bus master. A packet built here: the main CPU
// counts its IM 1 interrupts at C000h; the microcontroller program (hand-assembled,
// listing beside it) sets its port 1, counts INT0 at 30h and counts the main CPU's
// accepted interrupts with timer 0 as an event counter.
std::vector<uint8_t> kind26_packet(uint8_t port1) {
    std::vector<uint8_t> p(693312, 0);
    const uint8_t header[18] = {'S', '2', 'A', '1', 26, 0, 32, 0, 1, 0xFF, 0xFF, 12, 2, 1, 1, 0, 0, 0};
    std::memcpy(p.data(), header, sizeof header);
    const uint8_t main[] = {0x31, 0x00, 0xC8, 0xED, 0x56, 0xFB, 0x18, 0xFE};  // LD SP,C800h; IM 1; EI; JR $
    const uint8_t irq[] = {0xF5, 0x3A, 0x00, 0xC0, 0x3C, 0x32, 0x00, 0xC0, 0xF1, 0xFB, 0xC9};  // count at C000h
    for (uint32_t image : {64u, 131136u}) {  // data and opcodes
        std::memcpy(p.data() + image, main, sizeof main);
        std::memcpy(p.data() + image + 0x38, irq, sizeof irq);
    }
    const uint8_t mcu[] = {
        0x02, 0x00, 0x30,        // 0000 LJMP 0030h
        0x05, 0x30, 0x32,        // 0003 INC 30h ; RETI        (INT0)
    };
    const uint8_t mcu_main[] = {
        0x75, 0x89, 0x05,        // 0030 MOV TMOD,#05h         timer 0: event counter, 16 bits
        0x75, 0x88, 0x11,        // 0033 MOV TCON,#11h         TR0, INT0 edge-triggered
        0x75, 0xA8, 0x81,        // 0036 MOV IE,#81h           EA, EX0
        0x75, 0x90, port1,       // 0039 MOV P1,#port1
        0x80, 0xFE,              // 003C SJMP $
    };
    std::memcpy(p.data() + 689216, mcu, sizeof mcu);
    std::memcpy(p.data() + 689216 + 0x30, mcu_main, sizeof mcu_main);
    return p;
}

TEST_F(System1, Kind26MicrocontrollerInterruptsTheMainCpuAndCountsItsFrames) {
    packet = kind26_packet(0xBE);  // bit 0 low: the main interrupt line held; bit 6 low: runs
    sys1_board_kind = 26;
    sys1_packet = packet.data();
    sys1_run_frame(0);
    sys1_run_frame(0);
    EXPECT_EQ(sys1_mcu.direct[0x30], 2);          // INT0 at line 224 of each frame
    const uint32_t taken = sys1.mem[0xC000];
    EXPECT_GT(taken, 100u);                       // the level keeps the main CPU interrupted
    EXPECT_EQ(sys1_mcu.direct[MCS51_TL0], taken);  // one timer-0 event per accepted interrupt
    EXPECT_EQ(sys1_mcu.illegal, 0u);
}

TEST_F(System1, Kind26PortOneBitSixHoldsTheMainCpu) {
    packet = kind26_packet(0xFF);  // bit 6 high from reset on: held for whole lines
    sys1_board_kind = 26;
    sys1_packet = packet.data();
    sys1_run_frame(0);
    EXPECT_EQ(sys1.cpu[0].ticks, 260u * 256);
    EXPECT_EQ(sys1.cpu[0].context.pc, 0);
    EXPECT_GE(sys1.cpu[1].ticks, 260u * 256);
}

// MOVX as bus master, by port 1 bits 4-3: 0 the main CPU's memory, 1 the program ROM
// banks, 2 the main CPU's ports, 3 nothing. The accesses are the main CPU's even
// while the sound CPU's index is current, which comes back afterwards.
TEST_F(System1, Kind26MovxTargets) {
    packet = kind26_packet(0xFF);
    sys1_board_kind = 26;
    sys1_packet = packet.data();
    packet[65600 + 0x1234] = 0x77;  // program ROM banks
    sys1_init();
    sys1.current_cpu = 1;
    // Listing (loaded at 0100h):
    //   MOV P1,#00h ; MOV DPTR,#C123h ; MOV A,#5Ah ; MOVX @DPTR,A    main memory write
    //   MOV P1,#08h ; MOV DPTR,#1234h ; MOVX A,@DPTR ; MOV 40h,A     ROM bank read
    //   MOV P1,#10h ; MOV P2,#00h ; MOV R0,#10h ; MOV A,#01h ; MOVX @R0,A   port 10h write
    //   MOV R1,#1Ch ; MOVX A,@R1 ; MOV 41h,A                         port 1Ch read (gun x)
    //   MOV P1,#18h ; MOV DPTR,#C123h ; MOVX A,@DPTR ; MOV 42h,A
    //   MOV A,#11h ; MOVX @DPTR,A                                   nothing there
    //   SJMP $
    const uint8_t prog[] = {0x75, 0x90, 0x00, 0x90, 0xC1, 0x23, 0x74, 0x5A, 0xF0,
                            0x75, 0x90, 0x08, 0x90, 0x12, 0x34, 0xE0, 0xF5, 0x40,
                            0x75, 0x90, 0x10, 0x75, 0xA0, 0x00, 0x78, 0x10, 0x74, 0x01, 0xF2,
                            0x79, 0x1C, 0xE3, 0xF5, 0x41,
                            0x75, 0x90, 0x18, 0x90, 0xC1, 0x23, 0xE0, 0xF5, 0x42, 0x74, 0x11, 0xF0,
                            0x80, 0xFE};
    std::memcpy(sys1_mcu.program + 0x100, prog, sizeof prog);
    sys1_mcu.pc = 0x100;
    sys1_mcu.direct[MCS51_IE] = 0;
    const uint8_t sound_before = sys1.mem[0x10000 + 0xC123];
    mcs51_run(sys1_mcu, 80);
    EXPECT_EQ(sys1.mem[0xC123], 0x5A);                 // main image (target 3 left it)
    EXPECT_EQ(sys1.mem[0x20000 + 0xC123], 0x5A);       // and its opcode image
    EXPECT_EQ(sys1.mem[0x10000 + 0xC123], sound_before);
    EXPECT_EQ(sys1_mcu.direct[0x40], 0x77);
    EXPECT_EQ(sys1.gun_latch, 1u);
    EXPECT_EQ(sys1_mcu.direct[0x41], 127);             // gun x at its start position
    EXPECT_EQ(sys1_mcu.direct[0x42], 0xFF);
    EXPECT_EQ(sys1.current_cpu, 1u);
}

}  // namespace
