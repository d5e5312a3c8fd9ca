// CPU memory directives and CPU slots: RAM banks, private banks, mirrored banks,
// mapram, patches and data loads, saverom, the common area, the CPU switch round
// trip, the memory-map builder and the slow-path bus.
#include <cstring>
#include <string>

#include "core/gcs/gcs_cmd.h"
#include "core/rom/rom_memory.h"
#include "sound/sound_seam.h"
#include "rom_fixture.h"

namespace {

using CpuMemory = RomFolder;

void set_context(uint32_t seed) {
    for (int i = 0; i < 16; i++) m68k_ctx.r[i] = seed * 0x01010101u + static_cast<uint32_t>(i);
    m68k_ctx.pc = 0x1000 + seed;
    m68k_ctx.status_cell = 0x20010841u ^ seed;
    m68k_ctx.int_mask = seed & 7;
    m68k_ctx.inactive_sp = 0xABCD0000u + seed;
}

void expect_context(uint32_t seed) {
    for (int i = 0; i < 16; i++) EXPECT_EQ(m68k_ctx.r[i], seed * 0x01010101u + static_cast<uint32_t>(i)) << i;
    EXPECT_EQ(m68k_ctx.pc, 0x1000 + seed);
    EXPECT_EQ(m68k_ctx.status_cell, 0x20010841u ^ seed);
    EXPECT_EQ(m68k_ctx.int_mask, seed & 7);
    EXPECT_EQ(m68k_ctx.inactive_sp, 0xABCD0000u + seed);
}

}  // namespace

TEST_F(CpuMemory, RamBanksAreWholeBlocks) {
    Captured c = load(".romsize 1\n.defram 0xFF 64\n.defram 0x40 192\n.defram 0x10 65\n");
    ASSERT_EQ(c.code, -1000) << c.err;
    EXPECT_EQ(m68k_bank_ptr[0x41], m68k_bank_ptr[0x40] + 0x10000);
    EXPECT_EQ(m68k_bank_ptr[0x42], m68k_bank_ptr[0x40] + 0x20000);
    EXPECT_EQ(m68k_bank_ptr[0x11], m68k_bank_ptr[0x10] + 0x10000);
    // 65 KB: the second bank is a whole bank of host memory too.
    EXPECT_GE(emu_memory_span(m68k_bank_ptr[0x11]), 0x10000u);
    m68k_write_long(0x42FFFC, 0x11223344);
    EXPECT_EQ(m68k_read_long(0x42FFFC), 0x11223344u);
    EXPECT_EQ(m68k_read_byte(0x42FFFF), 0x44u);
    EXPECT_EQ(m68k_read_word_table[0xFF], m68k_bank_read_word);
    EXPECT_EQ(board16_cpu_count, 1);
}

// A script that maps the same banks again and again, at two sizes: the replaced
// RAM is reused, so memory stays at a few blocks however long the script; RAM that
// another bank or a CPU still shows is kept.
TEST_F(CpuMemory, RepeatedDeframReusesTheReplacedRam) {
    std::string script = ".romsize 1\n";
    for (int i = 0; i < 2000; i++) script += i % 2 ? ".defram 0x10 128\n" : ".defram 0x10 64\n";
    Captured c = load(script);
    ASSERT_EQ(c.code, -1000) << c.err;
    EXPECT_LE(emu_memory_owned_bytes(), 0x10000u + 4 * 0x20000u);  // code + a few RAM blocks
    m68k_write_long(0x11FFFC, 0x01020304);
    EXPECT_EQ(m68k_read_long(0x11FFFC), 0x01020304u);

    // A reused block comes back zeroed; a block mapram shows elsewhere is not reused.
    Captured kept = load(".romsize 1\n.defram 0x10 64\n.defram 0x20 64\n.mapram 0x20 0x10\n.defram 0x10 64\n.defram 0x10 64\n");
    ASSERT_EQ(kept.code, -1000) << kept.err;
    EXPECT_NE(m68k_bank_ptr[0x20], m68k_bank_ptr[0x10]);
    m68k_write_word(0x200000, 0xBEEF);
    EXPECT_EQ(m68k_read_word(0x100000), 0u);
}

TEST_F(CpuMemory, PatchLoaddataAndMapram) {
    put("DATA.BIN", pattern(0x100, 9));
    put("BIG.BIN", pattern(0x4001, 9));
    std::snprintf(gcs_rom_folder, sizeof gcs_rom_folder, "./");
    Captured c = load(".rompath .\n.romsize 1\n.patchcode 0x1000 0x4E\n.defram 0x40 64\n.defram 0x41 64\n"
                      ".loaddata 0x410000 2 DATA.BIN\n");
    ASSERT_EQ(c.code, -1000) << c.err;
    EXPECT_EQ(m68k_read_byte(0x1000), 0x4Eu);
    auto data = pattern(0x100, 9);
    for (uint32_t j = 0; j < 0x100; j++) {
        ASSERT_EQ(m68k_read_byte(0x410000 + 2 * j), data[j]) << j;
        ASSERT_EQ(m68k_read_byte(0x410001 + 2 * j), 0u) << j;
    }
    // mapram: bank 0x41's old memory takes bank 0x40's bytes, then shows 0x40's memory.
    uint8_t* old41 = m68k_bank_ptr[0x41];
    m68k_write_word(0x400010, 0xBEEF);
    std::snprintf(gcs_params.text[0], GCS_PARAM_SIZE, "0x41");
    std::snprintf(gcs_params.text[1], GCS_PARAM_SIZE, "0x40");
    gcs_cmd_mapram();
    EXPECT_EQ(m68k_bank_ptr[0x41], m68k_bank_ptr[0x40]);
    EXPECT_EQ(old41[0x10], 0xBE);
    EXPECT_EQ(old41[0x00], 0x00);  // the data load was overwritten by bank 0x40's zeros

    // 0x8000 defined bytes, 0x4001 bytes at stride 2: one byte too many.
    Captured bounds = load(".rompath .\n.romsize 1\n.defram 0x41 32\n.loaddata 0x410000 2 BIG.BIN\n");
    EXPECT_EQ(bounds.err, report(5, "loaddata", "ROM_BOUNDS"));
}

TEST_F(CpuMemory, MappedRamShowsTheSourceAndNeverRunsPastIt) {
    Captured c = load(".romsize 1\n.defram 0x10 128\n.defmappedram 0x20 64 0x108000\n");
    ASSERT_EQ(c.code, -1000) << c.err;
    m68k_write_word(0x10FFFE, 0x1234);
    EXPECT_EQ(m68k_read_word(0x207FFE), 0x1234u);
    EXPECT_EQ(m68k_bank_ptr[0x20], m68k_bank_ptr[0x10] + 0x8000);
    // 65 KB from 0x108000: the second bank would show 32 KB past the 128 KB block.
    Captured past = load(".romsize 1\n.defram 0x10 128\n.defmappedram 0x20 65 0x108000\n");
    EXPECT_EQ(past.err, report(4, "defmappedram", "UNMAPPED_RANGE"));
}

TEST_F(CpuMemory, SaveromWritesABareNameIn68000Order) {
    gcs_check_mode = 0;
    // Into the folder of the RAM saves, never beside the program.
    mkdir("SAVED", 0755);
    std::snprintf(PathSettings.ram_folder, 80, "SAVED\\");
    Captured c = load(".romsize 1\n.patchcode 0 0x12\n.patchcode 1 0x34\n.saverom 0 1 OUT.BIN\n");
    ASSERT_EQ(c.code, -1000) << c.err;
    EXPECT_TRUE(slurp("OUT.BIN").empty());
    auto out = slurp("SAVED/OUT.BIN");
    ASSERT_EQ(out.size(), 1024u);
    EXPECT_EQ(out[0], 0x12);
    EXPECT_EQ(out[1], 0x34);
    for (const char* bad : {"sub/OUT.BIN", "..", "..\\OUT.BIN", "C:OUT.BIN", "Veldrane.Ini", "x.gcs"}) {
        Captured r = load(std::string(".romsize 1\n.saverom 0 1 ") + bad + "\n");
        EXPECT_EQ(r.err, report(3, "saverom", "PATH_NAME")) << bad;
    }
    gcs_check_mode = 1;
    Captured test = load(".romsize 1\n.saverom 0 1 OUT2.BIN\n");
    EXPECT_EQ(test.err, report(3, "saverom", "TEST_WRITE_DISABLED"));
    EXPECT_TRUE(slurp("OUT2.BIN").empty());
}

TEST_F(CpuMemory, ListsKeepTheirLimits) {
    for (int i = 0; i < 11; i++) {
        std::snprintf(gcs_params.text[0], GCS_PARAM_SIZE, "0x%x", 0x100000 + i);
        std::snprintf(gcs_params.text[1], GCS_PARAM_SIZE, "16");
        gcs_cmd_saveextra();
    }
    EXPECT_EQ(emu_save_extra_count, 10);
    EXPECT_EQ(emu_save_extra[9].address, 0x100009u);
    std::snprintf(gcs_params.text[2], GCS_PARAM_SIZE, "0x55");
    gcs_cmd_dup();
    EXPECT_EQ(emu_dup_count, 3);
    EXPECT_EQ(emu_dup_table[0].value, 0x55);
}

TEST_F(CpuMemory, TwoCpusSwapContextsAndPrivateBanks) {
    Captured c = load(".romsize 2\n.romsize 1\n.defram 0xC0 64 0\n.defram 0xC0 64 1\n.defram 0xFF 64\n"
                      ".commonarea 0xFF0000 16\n");
    ASSERT_EQ(c.code, -1000) << c.err;
    ASSERT_EQ(board16_cpu_count, 2);
    uint8_t* code0 = board16_cpu_slots[0].code;
    uint8_t* code1 = board16_cpu_slots[1].code;
    EXPECT_EQ(board16_cpu_slots[0].code_banks, 2);
    EXPECT_EQ(board16_cpu_slots[1].code_banks, 1);

    EXPECT_EQ(board16_select_cpu(0), 0);
    set_context(1);
    m68k_write_byte(0xC00000, 0x11);
    m68k_write_byte(0xFF0000, 0xAA);  // common area: every CPU finds it
    m68k_write_byte(0xFF0020, 0xCC);  // outside the area: shared bank, not copied
    EXPECT_EQ(m68k_fetch_base[1], code0 + 0x10000);

    EXPECT_EQ(board16_select_cpu(1), 0);
    EXPECT_EQ(m68k_code_base, code1);
    EXPECT_EQ(m68k_bank_ptr[0], code1);
    EXPECT_EQ(m68k_fetch_base[0], code1);
    EXPECT_EQ(m68k_fetch_base[1], m68k_fetch_guard);  // CPU 1 has one code bank
    EXPECT_EQ(m68k_read_word_table[1], m68k_log_denied_read);
    EXPECT_EQ(m68k_read_byte(0xC00000), 0x00u);  // its own bank
    EXPECT_EQ(m68k_read_byte(0xFF0000), 0xAAu);
    set_context(2);
    m68k_write_byte(0xC00000, 0x22);
    m68k_write_byte(0xFF0000, 0xBB);

    EXPECT_EQ(board16_select_cpu(0), 1);
    expect_context(1);
    EXPECT_EQ(m68k_read_byte(0xC00000), 0x11u);
    EXPECT_EQ(m68k_read_byte(0xFF0000), 0xBBu);
    EXPECT_EQ(m68k_read_byte(0xFF0020), 0xCCu);
    EXPECT_EQ(m68k_read_word_table[1], m68k_image_read_word);
    EXPECT_EQ(m68k_bank_ptr[0xFFC0], m68k_bank_ptr[0xC0]);  // mirrored into the upper entries

    EXPECT_EQ(board16_select_cpu(1), 0);
    expect_context(2);
    EXPECT_EQ(m68k_read_byte(0xC00000), 0x22u);
    EXPECT_EQ(board16_select_cpu(5), 1);  // no such CPU: nothing changes
    EXPECT_EQ(board16_current_cpu, 1);
}

TEST_F(CpuMemory, ResetBuildsTheMapAndTheSlowBusFoldsTheTopByte) {
    Captured c = load(".romsize 1\n.patchcode 3 0x08\n.patchcode 6 0x04\n.defram 0xFF 64\n");
    ASSERT_EQ(c.code, -1000) << c.err;
    m68k_init();
    board16_select_cpu(0);
    m68k_reset();
    EXPECT_EQ(m68k_ctx.a[7], 0x00000008u);  // long at 0
    EXPECT_EQ(m68k_ctx.pc, 0x00000400u);    // long at 4
    EXPECT_EQ(m68k_fetch_base[0], m68k_code_base);
    EXPECT_EQ(m68k_fetch_base[0xFF], m68k_fetch_guard);
    // An absolute short address (entry 0xFFFF) reaches bank 0xFF through the bus.
    EXPECT_EQ(m68k_write_word_table[0xFFFF], m68k_slow_write_word);
    m68k_write_word(0xFFFF8000, 0x5A5A);
    EXPECT_EQ(m68k_read_word(0xFF8000), 0x5A5Au);
    EXPECT_EQ(m68k_read_long(0xFFFF8000), 0x5A5A0000u);
}

TEST_F(CpuMemory, BoardBlockOfAMapperBoard) {
    board16_fixed_banks = 1;
    board16_variant = 4;
    board16_mapper_regs[1][3] = 0x77;
    board16_tile_bank = 2;
    uint8_t block[BOARD16_BOARD_BLOCK];
    board16_save_board_block(block);
    EXPECT_EQ(block[0], 250);
    EXPECT_EQ(block[1], 5);
    EXPECT_EQ(block[4 + 16 + 3], 0x77);
    EXPECT_EQ(block[36], 2);
    EXPECT_EQ(block[39], 4);
    block[36] = 5;
    board16_apply_board_block(block);
    EXPECT_EQ(board16_tile_bank, 5);
    block[1] = 6;  // another board variant: refused
    block[36] = 1;
    board16_apply_board_block(block);
    EXPECT_EQ(board16_tile_bank, 5);
}

TEST_F(CpuMemory, ComMethodFourCopiesTheAreaWhenCpuZeroComesIn) {
    Captured c = load(".romsize 1\n.romsize 1\n.defram 0xFF 64\n");
    ASSERT_EQ(c.code, -1000) << c.err;
    uint8_t source[4] = {1, 2, 3, 4};
    uint8_t z80_area[4] = {};
    snd_z80_com_method = 4;
    snd_z80_com_m68k_ptr = source;
    snd_z80_com_z80_ptr = z80_area;
    snd_z80_com_length = 3;
    board16_select_cpu(1);
    EXPECT_EQ(z80_area[0], 0);  // CPU 1 coming in copies nothing
    board16_select_cpu(0);
    EXPECT_EQ(z80_area[0], 1);
    EXPECT_EQ(z80_area[2], 3);
    EXPECT_EQ(z80_area[3], 0);  // only the declared length
    snd_z80_com_method = 0;
    snd_z80_com_m68k_ptr = snd_z80_com_z80_ptr = nullptr;
    snd_z80_com_length = 0;
}
