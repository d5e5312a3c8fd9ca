// Sound CPU of the 68000 boards: commands taken by slices, the overshoot carry, the System 18
// FM timers, the port map of each sub-board type and the bounded ROM windows.
#include <fstream>
#include <iterator>

#include "snd_fixture.h"
#include "sound/fm_opn.h"
#include "sound/upd7759_speech.h"

namespace {

// A file that cannot be opened gives an empty vector and no error, so callers have to check for
// that. The directory comes from a macro set by the build.
std::vector<uint8_t> program(const char* stem) {
    std::ifstream f(std::string(VLD_SOUND_PROGRAMS) + "/" + stem + ".bin", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

class SndZ80 : public SndTest {
protected:
    // Copies at most 0x8000 bytes to the start of the sound RAM, marks the CPU as present and then
    // sets up the sub-board of the given type. The assertion leaves just this helper when the
    // program is missing; the calling test carries on.
    void load(const char* stem, int32_t type = 0) {
        std::vector<uint8_t> p = program(stem);
        ASSERT_FALSE(p.empty()) << stem;
        std::memcpy(snd_z80_ram, p.data(), std::min<size_t>(p.size(), 0x8000));
        snd_z80_present = 1;
        snd_subboard_init(type);
    }
    // A memory read through the sound CPU's lists, as the interpreter makes it.
    static uint8_t read(uint32_t a) {
        // The first entry that covers the address wins. An entry whose low address ends in 0xFFFF
        // closes the list, and an address that no entry covers is read straight from RAM.
        for (Z80MemRange* e = z80_context.mem_read; e && (e->low & 0xFFFF) != 0xFFFF; e++)
            if (a >= e->low && a <= e->high) return static_cast<uint8_t>(e->read(a, e));
        return snd_z80_ram[a];
    }
};

TEST_F(SndZ80, ACommandWaitsForTheFirstSliceAfterEi) {
    load("ei_delay");  // EI after about 290 cycles
    // The command is signalled while interrupts are still off, so it has to stay pending across
    // slices instead of being lost.
    snd_z80_signal_command();
    int first_enabled_call = -1;
    for (int call = 0; call < 6; call++) {
        // iff1 is sampled before the slice runs. The command is therefore expected in the first
        // slice that begins with interrupts on, not in the one that executes EI, and the count
        // must then stay at 1.
        if (first_enabled_call < 0 && z80_context.iff1) first_enabled_call = call;
        snd_z80_run(128);
        EXPECT_EQ(snd_command_accepted, first_enabled_call >= 0 ? 1u : 0u) << "call " << call;
    }
    EXPECT_EQ(first_enabled_call, 2) << "interrupts come on during the second slice";
    EXPECT_EQ(snd_command_pending, 0);
    EXPECT_EQ(snd_z80_ram[0x8000], 1) << "the handler ran once";
    EXPECT_EQ(snd_command_writes, 1u);
}

TEST_F(SndZ80, OvershootIsTakenFromTheNextRun) {
    load("nop_field");
    // The carry is paid off first: 100 - 20 leaves 80 cycles, and a NOP takes 4. In the second run
    // 130 - 128 leaves 2 for the slice after it, and the program counter does not move.
    snd_z80_carry = 20;
    snd_z80_run(100);
    EXPECT_EQ(z80_context.pc, 20) << "80 cycles: twenty NOPs";
    EXPECT_EQ(snd_z80_carry, 0);
    snd_z80_carry = 130;  // covers a whole slice: nothing runs for it
    snd_z80_run(128);
    EXPECT_EQ(z80_context.pc, 20);
    EXPECT_EQ(snd_z80_carry, 2);
}

TEST_F(SndZ80, System18TimerOfOneEightThousandthExpiresAfter1000Cycles) {
    s18_board_kind = 1;
    snd_use_ym3438 = 1;
    snd_subboard = 1;
    ASSERT_EQ(open_sound(), 0);
    load("nop_field", 1);
    fm_ym3438_write(0, 0, 0x27);
    fm_ym3438_write(0, 1, 0x05);  // timer A runs; its flag raises the line
    // The period is given in seconds and stored in CPU cycles: 1/8000 s becomes 1000, which means
    // 8,000,000 cycles a second. Running 996 leaves 4, so the line must still be low until the
    // last 4 have run.
    snd_s18_fm_timer_cb(0, 0, 1.0 / 8000.0);
    EXPECT_EQ(snd_s18_timers[0], 1000);
    snd_s18_z80_run(996);
    EXPECT_EQ(snd_s18_timers[0], 4);
    EXPECT_EQ(snd_s18_fm_line, 0);
    snd_s18_z80_run(4);
    EXPECT_EQ(snd_s18_timers[0], 0);
    EXPECT_EQ(fm_ym3438_read_status(0, 0) & 1, 1);
    EXPECT_EQ(snd_s18_fm_line, 1);
    // Chip 1, timer 1 lands in slot 3, two slots per chip. A period of zero leaves the slot at 0,
    // so no countdown runs.
    snd_s18_fm_timer_cb(1, 1, 0.0);
    EXPECT_EQ(snd_s18_timers[3], 0);
}

TEST_F(SndZ80, TypeOneKeyOnRegisterGoesToTheNextChip) {
    void* four[4] = {snd_mix_buffers[0], snd_mix_buffers[1], snd_mix_buffers[2], snd_mix_buffers[3]};
    ASSERT_EQ(fm_opn_init(4, 2000000, 22050, 8, 8192, four), 0);
    snd_subboard_init(1);
    snd_z80_type1_out(0x80, 0x28, nullptr);
    // 0x16 without bit 2 is 0x12: channel 2 with the key bit of the first slot. That is why slot 0
    // of channel 2 is examined on both chips.
    snd_z80_type1_out(0x81, 0x16, nullptr);  // key on, bit 2 set: chip 1, value 0x12
    EXPECT_NE(fm_opn_chips[1].ch[2].slot[0].eg_phase, FM_EG_OFF);
    EXPECT_EQ(fm_opn_chips[0].ch[2].slot[0].eg_phase, FM_EG_OFF);
    // 0x45 << 13 is 0x8A000; the mask drops the part from bits 6-7 and leaves 0xA000, and the high
    // banks add 0x20000, giving 0x2A000.
    snd_z80_type1_out(0xA0, 0x45, nullptr);  // bits 6-7 = 1: high banks
    EXPECT_EQ(snd_bank, ((0x45u << 13) & 0x3E000) + 0x20000);
    fm_opn_shutdown();
}

// With a countdown of 2, three reads still see the flags and the fourth sees 0.
TEST_F(SndZ80, FmStatusKeepsItsFlagsForTheCountdown) {
    snd_subboard_init(0);
    snd_fm_status = 3;
    snd_fm_status_count = 2;
    const uint32_t reads[] = {3, 3, 3, 0};
    for (uint32_t r : reads) EXPECT_EQ(snd_z80_port_in(1, nullptr), r);
}

// Whole port ranges answer alike: 0xC0 to 0xFF give the command latch and 0x80 to 0xBF the speech
// state, where 0x80 means idle. The two lower ports tried here read as 0.
TEST_F(SndZ80, PortFoldingWithTheStreamedUpd7759) {
    snd_upd7759_streamed = 1;
    snd_subboard_init(0);
    snd_command_latch = 0x77;
    struct {
        uint32_t port, value;
    } cases[] = {{0xC0, 0x77}, {0xFF, 0x77}, {0x80, 0x80}, {0xBF, 0x80}, {0x41, 0}, {0x02, 0}};
    for (auto c : cases) EXPECT_EQ(snd_z80_port_in(c.port, nullptr), c.value) << std::hex << c.port;
    snd_z80_port_out(0x7F, 0x03, nullptr);  // the control port: bank 0xC000
    EXPECT_EQ(snd_bank, 0xC000u);
}

// The offset is not limited to the size: bank 0x1C gives 0x18000 with a size of 0x8000. Code that
// uses the offset must do its own range check.
TEST_F(SndZ80, SamplePortOffsets) {
    struct {
        uint32_t size, bank, offset;
    } cases[] = {
        {0x8000, 0x01, 0x4000}, {0x8000, 0x05, 0xC000}, {0x8000, 0x1C, 0x18000},
        {0x8000, 0x2C, 0x10000}, {0x8000, 0x0C, 0}, {0x10000, 0x13, 0xC000},
    };
    for (auto c : cases) {
        snd_speech_size = c.size;
        snd_bank = c.bank;
        EXPECT_EQ(snd_upd7759_port_offset(), c.offset) << std::hex << c.size << " " << c.bank;
    }
}

TEST_F(SndZ80, SamplePortAlternatesNmiAndStart) {
    snd_subboard_init(0);
    // The program counter starts away from 0x66, the Z80's NMI address, so that a jump there is
    // visible. The stack pointer is set because an NMI pushes the return address.
    z80_context.pc = 0x200;
    z80_context.sp = 0xF000;
    snd_z80_port_out(0x80, 1, nullptr);
    EXPECT_EQ(z80_context.pc, 0x66) << "the first write asks for the sample";
    z80_context.pc = 0x200;
    snd_z80_port_out(0x80, 1, nullptr);
    EXPECT_EQ(z80_context.pc, 0x200) << "the second starts it";
    snd_z80_port_out(0x80, 1, nullptr);
    EXPECT_EQ(z80_context.pc, 0x66);
    EXPECT_EQ(snd_z80_ram[0x8123], 0x01) << "type 0 page bytes";
}

TEST_F(SndZ80, RomWindowsEndWithTheRom) {
    // The sizes put the end of each ROM inside its window. 0xAFFF is the last of 0x1000 bytes from
    // 0xA000, and 0xBFFF the last of 0x4000 bytes from 0x8000; one step further must read 0xFF.
    std::vector<uint8_t> rom(0x1000, 0x42), speech(0x4000, 0x24);
    snd_rom_data = rom.data();
    snd_rom_size = static_cast<uint32_t>(rom.size());
    snd_speech_data = speech.data();
    snd_speech_size = static_cast<uint32_t>(speech.size());
    snd_command_latch = 0x31;
    struct Case {
        const char* name;
        int32_t s18, streamed, type;
        uint32_t bank, address;
        uint8_t value;
    } cases[] = {
        {"System 18 bank window", 1, 0, 1, 0, 0xAFFF, 0x42},
        {"System 18 window past the ROM", 1, 0, 1, 0x2000, 0xA000, 0xFF},
        {"other type 1 boards: the page's high byte", 0, 0, 1, 0, 0xB3FF, 0xB3},
        {"speech window", 0, 1, 0, 0, 0xBFFF, 0x24},
        {"speech window past the ROM", 0, 1, 0, 0, 0xC000, 0xFF},
        {"command latch", 0, 1, 0, 0, 0xE800, 0x31},
        {"nothing else", 0, 1, 0, 0, 0xE801, 0xFF},
    };
    for (const Case& c : cases) {
        // The board flags are set before the sub-board is initialised so that they hold while it
        // is set up, and the bank afterwards so that the initialisation cannot replace it.
        s18_board_kind = c.s18;
        snd_upd7759_streamed = static_cast<uint8_t>(c.streamed);
        snd_subboard_init(c.type);
        snd_bank = c.bank;
        EXPECT_EQ(read(c.address), c.value) << c.name;
    }
    // Both vectors end with this test, so the global pointers are cleared before they would
    // dangle.
    snd_rom_data = nullptr;
    snd_speech_data = nullptr;
}

}  // namespace
