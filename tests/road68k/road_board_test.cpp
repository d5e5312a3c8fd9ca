// The road boards, X-board and Y-board: the family maps (each CPU sees its own code;
// the board's input and sound-command banks reach the family's bus), the bus (what it
// stores, drops and serves), the sound command (latch, pending flag, acknowledge bit,
// the sound CPU run ahead at once) and kind 17's shared sound RAM.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "boards68k/board16.h"
#include "boards68k/road.h"
#include "core/exit.h"
#include "module_reset.h"
#include "small_machine.h"
#include "sound/road_sound.h"
#include "sound/snd_commands.h"
#include "sound/snd_setup.h"
#include "sound/snd_z80.h"
#include "sound/sound_seam.h"

namespace {

class RoadBoard : public ::testing::Test, protected SmallMachine {
protected:
    std::vector<uint8_t> code0, code1, sound_bank;

    void SetUp() override {
        emu_exit_hook = [](int c) { throw c; };
        reset_machine_modules();
        build_map(0xFF);
        // CPU 0: two code banks, CPU 1: one; the first word of each bank tells them apart.
        code0.assign(2 * M68K_BANK_SIZE + M68K_BANK_PADDING, 0xFF);
        code1.assign(M68K_BANK_SIZE + M68K_BANK_PADDING, 0xFF);
        word(code0, 0, 0xA000);
        word(code0, M68K_BANK_SIZE, 0xA001);
        word(code1, 0, 0xB000);
        emu_cpu_slot_add(code0.data(), 2);
        emu_cpu_slot_add(code1.data(), 1);
        // The script's sound-command bank.
        sound_bank.assign(BANK, 0);
        map(0xFE, sound_bank);
        m68k_write_byte_table[0xFE] = m68k_write_byte_soundcmd;
        m68k_code_base = code1.data();  // as the second romsize leaves it
        snd_audio_active = 1;
    }
    void TearDown() override {
        snd_audio_active = 0;
        snd_z80_present = 0;
        road_board_kind = 0;
        gcs_release_load();  // a relaid-out sound ROM
        snd_rom_data = nullptr;
        emu_exit_hook = nullptr;
        m68k_memory_init();
        m68k_code_base = nullptr;
    }
    static void word(std::vector<uint8_t>& image, size_t at, uint16_t w) { std::memcpy(image.data() + at, &w, 2); }
    void board(int32_t kind) {
        road_select_board(kind);
        board16_reset_board();
        board16_current_cpu = 1;  // the last CPU the script declared
        board16_select_cpu(0);
    }
};

}  // namespace

// Each family: the running CPU's code banks show its own code and fetch from it, a
// bank only the other CPU's code covers is denied, and the input and sound-command
// banks reach that family's bridges.
TEST_F(RoadBoard, EachCpuSeesItsOwnCodeAndTheFamilyBusServesTheIoBanks) {
    struct Case {
        int32_t kind;
        M68kMemHandler read_byte, write_byte;
    } cases[] = {
        {1, m68k_hangboard_io_read_byte, m68k_hangboard_io_write_byte},
        {6, m68k_outboard_io_read_byte, m68k_outboard_io_write_byte},
        {8, m68k_xboard_io_read_byte, m68k_xboard_io_write_byte},
        {18, m68k_yboard_io_read_byte, m68k_yboard_io_write_byte},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SetUp();
        board(c.kind);
        EXPECT_EQ(board16_rte_ack, 1);
        EXPECT_EQ(m68k_read_word(0x000000), 0xA000u);
        EXPECT_EQ(m68k_read_word(0x010000), 0xA001u);
        EXPECT_EQ(m68k_read_word(0xFF010000), 0xA001u);  // the top byte is ignored
        EXPECT_EQ(m68k_fetch_base[1], code0.data() + M68K_BANK_SIZE);
        for (uint32_t b : {0xC4u, 0xFEu}) {
            EXPECT_EQ(m68k_read_byte_table[b], c.read_byte) << b;
            EXPECT_EQ(m68k_write_byte_table[b], c.write_byte) << b;
        }
        EXPECT_EQ(m68k_read_byte_table[0xFF], m68k_bank_read_byte);  // work RAM stays plain
        board16_select_cpu(1);
        EXPECT_EQ(m68k_read_word(0x000000), 0xB000u);
        EXPECT_EQ(m68k_fetch_base[0], code1.data());
        EXPECT_EQ(m68k_read_word_table[1], m68k_log_denied_read);
        EXPECT_EQ(m68k_fetch_base[1], m68k_fetch_guard);
        EXPECT_EQ(m68k_write_byte_table[0xFE], c.write_byte);  // learnt once, kept on every switch
        board16_select_cpu(0);
        EXPECT_EQ(m68k_read_word(0x010000), 0xA001u);
        TearDown();
    }
}

// The input bank serves what the input mapping writes there, stores byte and word
// writes and drops long ones; a sound-command bank stores every byte but the command.
TEST_F(RoadBoard, TheBusStoresAndDropsAsTheBanksWere) {
    board(8);
    io[0x2003] = 0xA5;  // as the input mapping writes a DIP-switch byte
    EXPECT_EQ(m68k_read_byte(0xC42003), 0xA5u);
    EXPECT_EQ(m68k_read_word(0xC42002), 0xFFA5u);
    m68k_write_word(0xC40010, 0x1234);
    m68k_write_long(0xC40020, 0x55667788);
    EXPECT_EQ(m68k_read_word(0xC40010), 0x1234u);
    EXPECT_EQ(m68k_read_long(0xC40020), 0xFFFFFFFFu);
    m68k_write_byte(0xFE0006, 0x33);
    m68k_write_long(0xFE0010, 0x01020304);
    EXPECT_EQ(sound_bank[6], 0x33);
    EXPECT_EQ(m68k_read_long(0xFE0010), 0x01020304u);
    EXPECT_EQ(sound_bank[7], 0x00);  // the command is not stored
    snd_audio_active = 0;            // audio off: every byte write to the bank is dropped
    m68k_write_byte(0xFE0006, 0x44);
    EXPECT_EQ(sound_bank[6], 0x33);
}

// The command: latched, pending, unacknowledged until the sound CPU reads it; a write
// runs the sound CPU 128 cycles at once, so a sound program polling the command port
// has it before the frame's sound slices begin. Audio off drops it.
TEST_F(RoadBoard, SoundCommandReachesThePollingSoundCpuAtOnce) {
    // in a,(0x40) / ld (0xF901),a / jr back: the last command read, in the sound RAM.
    const uint8_t poll[] = {0xDB, 0x40, 0x32, 0x01, 0xF9, 0x18, 0xF9};
    std::memcpy(snd_z80_ram, poll, sizeof poll);
    road_board_kind = 6;
    snd_use_ym2151 = 1;
    snd_z80_present = 1;
    snd_subboard_init(0);
    board(6);
    m68k_write_byte(0xFE0007, 0x21);
    EXPECT_EQ(snd_command_latch, 0x21);
    EXPECT_EQ(road_snd.run_ahead, 128u);
    EXPECT_EQ(snd_z80_ram[0xF901], 0x21);
    EXPECT_EQ(road_sound_ack, 1);  // the sound CPU read it
    EXPECT_EQ(road_sound_pending, 0);
    EXPECT_GE(road_snd.commands, 1u);

    snd_z80_present = 0;  // the latch alone: pending until read
    m68k_write_byte(0xFE0007, 0x22);
    EXPECT_EQ(road_sound_pending, 1);
    EXPECT_EQ(road_sound_ack, 0);
    EXPECT_EQ(road_read_sound_command(), 0x22);
    EXPECT_EQ(road_sound_pending, 0);
    EXPECT_EQ(road_sound_ack, 1);

    snd_audio_active = 0;
    m68k_write_byte(0xFE0007, 0x23);
    EXPECT_EQ(snd_command_latch, 0x22);
}

// Kind 17, as its sound CPU's program sees it: the 2 KB shared RAM at 0xA000-0xA7FF,
// RAM of its own at 0x8000-0x9FFF, writes below 0x8000 and beyond the shared RAM
// dropped, 0xFF from every other address it reads (the ports 0xC000/0xC001 among them).
// The main CPU has no path into the shared RAM, so the mailbox flag stays 0 however the
// sound CPU itself writes that RAM, and a sound CPU with interrupts on is never
// interrupted.
TEST_F(RoadBoard, Kind17SoundCpuSeesItsSharedRamAndGetsNoMailboxInterrupt) {
    const uint8_t program[] = {
        0xED, 0x56, 0xFB,  // im 1; ei
        0x3E, 0x11,        // ld a,0x11
        0x32, 0x00, 0xA0,  // ld (0xA000),a   first byte of the shared RAM
        0x32, 0xFF, 0xA7,  // ld (0xA7FF),a   its last byte
        0x32, 0x00, 0xA8,  // ld (0xA800),a   beyond it: dropped
        0x32, 0x00, 0x80,  // ld (0x8000),a   the CPU's own RAM
        0x32, 0x00, 0x01,  // ld (0x0100),a   below 0x8000: dropped
        0x3A, 0x00, 0xC0,  // ld a,(0xC000)
        0x32, 0x01, 0xA0,  // ld (0xA001),a
        0x3A, 0x01, 0xC0,  // ld a,(0xC001)
        0x32, 0x02, 0xA0,  // ld (0xA002),a
        0x3A, 0x00, 0xA8,  // ld a,(0xA800)
        0x32, 0x03, 0xA0,  // ld (0xA003),a
        0x18, 0xFE,        // jr $
    };
    const uint8_t handler[] = {0x21, 0x04, 0xA0, 0x34, 0xFB, 0xED, 0x4D};  // ld hl,0xA004; inc (hl); ei; reti
    std::memcpy(snd_z80_ram, program, sizeof program);
    std::memcpy(snd_z80_ram + 0x38, handler, sizeof handler);
    snd_z80_ram[0x0100] = 0x5A;
    road_board_kind = 17;
    snd_z80_present = 1;
    snd_subboard_init(0);
    board(17);
    for (int slice = 0; slice < 4; slice++) snd_road_z80_run(1000);  // as a frame's slices run it
    EXPECT_EQ(road_sound_shared_ram[0x000], 0x11);
    EXPECT_EQ(road_sound_shared_ram[0x7FF], 0x11);
    EXPECT_EQ(snd_z80_ram[0xA800], 0x00);
    EXPECT_EQ(snd_z80_ram[0x8000], 0x11);
    EXPECT_EQ(snd_z80_ram[0x0100], 0x5A);
    EXPECT_EQ(road_sound_shared_ram[1], 0xFF);  // 0xC000
    EXPECT_EQ(road_sound_shared_ram[2], 0xFF);  // 0xC001
    EXPECT_EQ(road_sound_shared_ram[3], 0xFF);  // 0xA800
    EXPECT_EQ(road_sound_mailbox_flag(), 0);
    EXPECT_EQ(z80_context.iff1, 1u);
    EXPECT_EQ(road_sound_shared_ram[4], 0);  // the handler never ran
    EXPECT_EQ(z80_context.pc, sizeof program - 2);
}
