// Memory handlers: big-endian banks, the code image, bank-end accesses, the special
// rows, the sound command bank, the loggers' defaults and the sign-extended short
// addresses.
#include "m68k_test_util.h"
#include "sound/sound_seam.h"

namespace {

using Memory = M68kFlat;

// One 64 KB bank of big-endian bytes, with padding behind it. The global tables keep raw pointers
// into mem, so a Bank must outlive each access made through it, and mem must not be resized after
// map().
struct Bank {
    std::vector<uint8_t> mem = std::vector<uint8_t>(0x10000 + M68K_BANK_PADDING, 0);
    void map(uint32_t b, int row = 0) {
        m68k_bank_ptr[b] = mem.data();
        // The order must match the columns of m68k_special_handler_rows: byte, word and long
        // reads, then the same three writes. Row 0 serves as the plain bank; rows 1 and 2 have
        // tests of their own.
        M68kMemHandler* t[6] = {m68k_read_byte_table, m68k_read_word_table, m68k_read_long_table,
                                m68k_write_byte_table, m68k_write_word_table, m68k_write_long_table};
        for (int i = 0; i < 6; i++) t[i][b] = m68k_special_handler_rows[row][i];
    }
};

TEST_F(Memory, BankHandlersAreBigEndian) {
    Bank b;
    b.map(0x20);
    m68k_write_byte(0x200101, 0x34);
    m68k_write_byte(0x200100, 0x12);
    EXPECT_EQ(m68k_read_word(0x200100), 0x1234u);
    m68k_write_long(0x200200, 0xA1B2C3D4);
    EXPECT_EQ(b.mem[0x200], 0xA1);
    EXPECT_EQ(b.mem[0x203], 0xD4);
    EXPECT_EQ(m68k_read_long(0x200200), 0xA1B2C3D4u);
    // Top address byte: entries above 255 are their own (here: still denied).
    EXPECT_EQ(m68k_read_byte(0x01200100) & 0xFF, 0xFFu);
}

TEST_F(Memory, ImageHandlers) {
    poke16(0x2000, 0x1234);
    poke16(0x2002, 0x5678);
    poke16(0xFFFE, 0xAAAA);
    poke16(0x10000, 0xBBBB);
    // Bank 1 answers with a stub value that differs from the 0xBBBB stored in the image, so a long
    // read that simply ran on past 0xFFFF would give 0xAAAABBBB and fail.
    m68k_read_word_table[1] = [](uint32_t, uint32_t, uint32_t, const uint8_t*) -> uint32_t { return 0x4321; };
    EXPECT_EQ(m68k_image_read_long(0xFFFE, 0, 0, nullptr), 0xAAAA4321u);  // low word via bank 1's entry
    EXPECT_EQ(m68k_image_read_long(0x2000, 0, 0, nullptr), 0x12345678u);
    EXPECT_EQ(m68k_image_read_byte(0x2001, 0, 0, nullptr), 0x34u);
    EXPECT_EQ(m68k_image_read_word(0xFF002002, 0xFF00, 0, nullptr), 0x5678u);  // low 24 bits
}

TEST_F(Memory, LongAtBankEndGoesThroughTheNextBank) {
    Bank a, b;
    a.map(0x20);
    b.map(0x21);
    m68k_write_long(0x20FFFE, 0x11223344);
    EXPECT_EQ(a.mem[0xFFFE], 0x11);
    EXPECT_EQ(a.mem[0xFFFF], 0x22);
    EXPECT_EQ(b.mem[0], 0x33);
    EXPECT_EQ(b.mem[1], 0x44);
    EXPECT_EQ(a.mem[0x10000], 0);  // padding untouched
    EXPECT_EQ(m68k_read_long(0x20FFFE), 0x11223344u);
    m68k_write_word(0x20FFFF, 0xAABB);  // odd word at the very end
    EXPECT_EQ(a.mem[0xFFFF], 0xAA);
    EXPECT_EQ(b.mem[0], 0xBB);
    EXPECT_EQ(m68k_read_word(0x20FFFF), 0xAABBu);
    // 0xAA comes from bank 0x20. In bank 0x21, 0xBB has replaced the earlier 0x33, 0x44 is left
    // from the long write, and offset 2 was not written, hence the final 00.
    EXPECT_EQ(m68k_read_long(0x20FFFF), 0xAABB4400u);  // bytes 0x20FFFF-0x210002
}

TEST_F(Memory, MovemCrossesIntoTheNextBanksHandlers) {
    Bank a, b;
    a.map(0x20);
    b.map(0x21);
    // Eight bytes remain in bank 0x20, room for D0 and D1. D2 (0x33333333) then starts at 0x210000
    // and D3 (0x44444444) at 0x210004, so the bank changes within one instruction.
    m68k_ctx.a[0] = 0x20FFF8;
    for (int i = 0; i < 4; i++) m68k_ctx.d[i] = 0x11111111u * (i + 1);
    code({0x48D0, 0x000F});  // MOVEM.L D0-D3,(A0)
    m68k_execute(1);
    EXPECT_EQ(m68k_read_long(0x20FFF8), 0x11111111u);
    EXPECT_EQ(m68k_read_long(0x20FFFC), 0x22222222u);
    EXPECT_EQ(b.mem[0], 0x33);
    EXPECT_EQ(b.mem[4], 0x44);
}

TEST_F(Memory, SpecialRowOne) {
    Bank b;
    b.map(0x30, 1);
    // The 0x1234 is a decoy that the remainder register must hide.
    b.mem[0x8006] = 0x12, b.mem[0x8007] = 0x34;
    b.mem[0x8004] = 0x56, b.mem[0x8005] = 0x78;
    // Divider registers: long at 0x8000 / signed word at 0x8004; remainder at 0x8006.
    b.mem[0x8000] = 0, b.mem[0x8001] = 0, b.mem[0x8002] = 0x00, b.mem[0x8003] = 100;
    b.mem[0x8004] = 0xFF, b.mem[0x8005] = 0xF9;  // -7
    // Division truncates toward zero: -14 * -7 = 98, which leaves a remainder of 2 with the
    // dividend's sign.
    EXPECT_EQ(m68k_read_word(0x308006), 2u);      // 100 % -7, not the bank's word
    EXPECT_EQ(m68k_read_word(0x30800E), 0xFFF2u); // 100 / -7 = -14
    EXPECT_EQ(m68k_read_word(0x308004), 0xFFF9u); // plain bank word
    // Multiplier: product of the signed words at the bank base and base + 2.
    b.mem[0] = 0xFF, b.mem[1] = 0xFE, b.mem[2] = 0x00, b.mem[3] = 0x30;
    // 0xFFFE is -2 and 0x0030 is 48, so the long at base + 4 reads -96, or 0xFFFFFFA0. Unsigned
    // operands would give 0x002FFFA0.
    EXPECT_EQ(m68k_read_long(0x300004), (uint32_t)(-2 * 0x30));
    EXPECT_EQ(m68k_read_long(0x300000), 0xFFFE0030u);
    m68k_write_long(0x304123, 0xCAFEF00D);  // folded to 0x4003
    EXPECT_EQ(b.mem[0x4003], 0xCA);
    EXPECT_EQ(b.mem[0x4006], 0x0D);
    EXPECT_EQ(b.mem[0x4123], 0);
    m68k_write_word(0x308000, 0xBEEF);  // outside the folded window
    EXPECT_EQ(b.mem[0x8000], 0xBE);
}

TEST_F(Memory, SpecialRowTwo) {
    Bank b;
    b.map(0x31, 2);
    // Three different neighbours, so that an offset one too low or one too high shows up as 0xA0
    // or 0xA2 instead of the expected 0xA1.
    b.mem[0x892] = 0xA0, b.mem[0x893] = 0xA1, b.mem[0x894] = 0xA2;
    b.mem[0x81] = 0x77;
    b.mem[5] = 0x04;  // s = 1
    EXPECT_EQ(m68k_read_byte(0x310031), 0xA1u);
    // The values of s match bits 2 to 4 of byte 5: 0x04 >> 2 = 1 and 0x1C >> 2 = 7. With 7 the
    // read gives none of the three bytes above.
    b.mem[5] = 0x1C;  // s = 7
    EXPECT_EQ(m68k_read_byte(0x310031), 0x10u);
    EXPECT_EQ(m68k_read_byte(0x310030), 0xFFu);
    EXPECT_EQ(m68k_read_byte(0x310081), 0u);  // o = 1
    EXPECT_EQ(m68k_read_word(0x310030), 0xFF10u);
}

TEST_F(Memory, SoundCommandBank) {
    Bank b;
    b.map(0x32);
    // Must come after map(), which fills all six tables and would overwrite this entry.
    m68k_write_byte_table[0x32] = m68k_write_byte_soundcmd;
    snd_audio_active = 0;
    m68k_write_byte(0x320003, 0x55);
    m68k_write_byte(0x320007, 0x66);
    EXPECT_EQ(b.mem[3], 0);
    EXPECT_EQ(b.mem[7], 0);
    snd_audio_active = 1;
    m68k_write_byte(0x320003, 0x55);
    m68k_write_byte(0x320007, 0x66);  // goes to the sound board, not the bank
    EXPECT_EQ(b.mem[3], 0x55);
    EXPECT_EQ(b.mem[7], 0);
    snd_audio_active = 0;
}

TEST_F(Memory, DeniedDefaultsAndLogger) {
    m68k_memory_init();
    EXPECT_EQ(m68k_bank_ptr[0x1234], m68k_unmapped_block);
    EXPECT_EQ(m68k_fetch_base[0x80], m68k_fetch_guard);
    EXPECT_EQ(m68k_read_byte(0x500000), 0xFFu);
    m68k_write_word(0x500002, 0x1234);
    EXPECT_STREQ(m68k_access_log.message, "ERROR: W-WRITE ACCESS DENIED");
    EXPECT_EQ(m68k_access_log.address, 0x500002u);
    EXPECT_EQ(m68k_access_log.value, 0x1234u);
    EXPECT_EQ(m68k_access_log.fetch, nullptr);
    m68k_read_long(0x600000);
    EXPECT_STREQ(m68k_access_log.message, "ERROR: READ ACCESS DENIED");
    m68k_log_rom_write(0x10, 0, 0xAB, nullptr);
    EXPECT_STREQ(m68k_access_log.message, "ERROR: THE CPU TRIED TO WRITE INTO ROM");
}

TEST_F(Memory, AbsoluteShortAddressesUseEntryFFFF) {
    // Static because a lambda used as a handler must convert to a plain function pointer and so
    // cannot capture locals.
    static uint32_t seen_addr, seen_index;
    m68k_write_word_table[0xFFFF] = [](uint32_t a, uint32_t i, uint32_t v, const uint8_t*) -> uint32_t {
        seen_addr = a, seen_index = i;
        return v;
    };
    m68k_read_word_table[0xFFFF] = [](uint32_t a, uint32_t, uint32_t, const uint8_t*) -> uint32_t {
        return a == 0xFFFF9000u ? 0x4242 : 0;
    };
    code({0x31C0, 0x8000, 0x3038, 0x9000});  // MOVE.W D0,($8000).W; MOVE.W ($9000).W,D0
    m68k_execute(2);
    // 0x8000 has its top bit set, so sign extension gives 0xFFFF8000, whose upper 16 bits are the
    // table index 0xFFFF.
    EXPECT_EQ(seen_addr, 0xFFFF8000u);
    EXPECT_EQ(seen_index, 0xFFFFu);
    EXPECT_EQ(m68k_ctx.d[0] & 0xFFFF, 0x4242u);
}

TEST_F(Memory, WriteHandlersSeeTheFetchPosition) {
    static const uint8_t* seen;
    m68k_write_long_table[0x40] = [](uint32_t, uint32_t, uint32_t v, const uint8_t* f) -> uint32_t {
        seen = f;
        return v;
    };
    code({0x23C0, 0x0040, 0x0000});  // MOVE.L D0,$400000
    m68k_execute(1);
    // The opcode and two address words take 6 bytes, so with the code at 0x1000 the handler sees
    // the position just after the whole instruction, not that of the opcode.
    EXPECT_EQ(seen - m68k_code_base, 0x1006);
}

}  // namespace
