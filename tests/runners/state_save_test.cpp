// Save states: layouts and sizes, round trips, refusals and the checks that keep a
// wrong or damaged file from touching the machine.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "boards68k/mcu.h"
#include "core/state/state_save.h"
#include "file_limit.h"
#include "machine.h"

namespace {

// The tests fill the machine from a seed, save it, refill it from another seed and load, so a bank
// the load skipped would still show the second seed. Files are handled as raw bytes, which lets a
// test check offsets and build damaged copies.
class State : public Machine {
protected:
    // A file that cannot be opened gives an empty vector and no error, so check the size before
    // indexing.
    std::vector<uint8_t> read(const char* name) {
        std::ifstream f(path(name), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    // Opening truncates, so each call replaces the whole file; an empty vector leaves a file of
    // zero bytes.
    void write(const char* name, const std::vector<uint8_t>& data) {
        std::ofstream f(path(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    // Little-endian: bytes 34 12 00 00 give 0x1234. The top byte is widened to unsigned first,
    // because 0x80 or more shifted by 24 as an int would reach the sign bit. The caller keeps at +
    // 3 inside the vector.
    static uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
        return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
    }
    // Register i becomes 0x1000 * i + seed, and bank bytes wrap modulo 256, so two different seeds
    // differ in every byte of the three banks filled by the loop. PC, status cell, interrupt mask
    // and inactive SP do not depend on the seed.
    void fill_machine(uint8_t seed) {
        for (int i = 0; i < 16; i++) m68k_ctx.r[i] = 0x1000u * i + seed;
        m68k_ctx.pc = 0x1234;
        m68k_ctx.status_cell = 0x20000001;
        m68k_ctx.int_mask = 3;
        m68k_ctx.inactive_sp = 0xFF8000;
        for (size_t i = 0; i < 0x10000; i++) {
            work[i] = static_cast<uint8_t>(i * 7 + seed);
            vid[i] = static_cast<uint8_t>(i * 3 + seed);
            pal[i] = static_cast<uint8_t>(i + seed);
        }
        txt[5] = seed;
        spr[4095] = seed;
    }
};

}  // namespace

TEST_F(State, OneCpuLayoutAndRoundTrip) {
    emu_save_extra[0] = {0xFF8000, 16};
    emu_save_extra[1] = {0x41FFF8, 16};  // crosses into the next bank
    emu_save_extra_count = 2;
    fill_machine(1);
    snd_current_bgm = 0x81;
    ASSERT_EQ(state_save("noname.saq", "Quicksave"), 0);
    std::vector<uint8_t> f = read("noname.saq");
    // A fixed part of 139404 bytes, the 64 KB of work RAM, the two extra ranges of 16 bytes each,
    // then a tail of 9 bytes.
    ASSERT_EQ(f.size(), 139404u + 65536 + 32 + 9);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f.data())), "Quicksave");
    // The registers follow the 60-byte description, four bytes each.
    EXPECT_EQ(le32(f, 60 + 4 * 3), 0x3001u);   // D3
    EXPECT_EQ(le32(f, 124), 0x1234u);          // PC
    EXPECT_EQ(f[140 + 10], vid[10]);           // tile bank
    EXPECT_EQ(f[139404 + 77], work[77]);       // work RAM
    // The tail starts after the extra ranges: the format word 842, then one byte for the current
    // music number.
    EXPECT_EQ(le32(f, 139404 + 65536 + 32), 842u);
    EXPECT_EQ(f[139404 + 65536 + 36], 0x81);
    EXPECT_EQ(le32(f, 139404 + 65536 + 37), 0xFF8000u);

    std::vector<uint8_t> work0 = work, vid0 = vid;
    M68kContext ctx0 = m68k_ctx;
    fill_machine(9);
    ASSERT_EQ(state_load("noname.saq"), 0);
    EXPECT_EQ(work, work0);
    EXPECT_EQ(vid, vid0);
    EXPECT_EQ(std::memcmp(m68k_ctx.r, ctx0.r, sizeof ctx0.r), 0);
    EXPECT_EQ(m68k_ctx.pc, ctx0.pc);
    EXPECT_EQ(m68k_ctx.status_cell, ctx0.status_cell);
    EXPECT_EQ(m68k_ctx.int_mask, ctx0.int_mask);
    EXPECT_EQ(m68k_ctx.inactive_sp, ctx0.inactive_sp);
}

TEST_F(State, DescriptionOfSixtyCharactersHasNoTerminator) {
    std::string sixty(60, 'D');
    ASSERT_EQ(state_save("s.sa1", (sixty + "XYZ").c_str()), 0);
    std::vector<uint8_t> f = read("s.sa1");
    // Built from iterators because no zero ends the field; a C-string read would run on into the
    // registers.
    EXPECT_EQ(std::string(f.begin(), f.begin() + 60), sixty);
    EXPECT_EQ(f[60], 0);  // D0 of the registers follows at once
}

TEST_F(State, DamagedOrForeignFilesAreRefusedAndChangeNothing) {
    fill_machine(1);
    ASSERT_EQ(state_save("a.saq", "x"), 0);
    std::vector<uint8_t> good = read("a.saq");
    // The machine now holds seed 2 while the file holds seed 1, so a load that copied anything
    // before refusing would show in work RAM or D0.
    fill_machine(2);
    std::vector<uint8_t> work2 = work;
    M68kContext ctx2 = m68k_ctx;
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back(std::vector<uint8_t>(good.begin(), good.end() - 1));  // short
    bad.push_back(good);
    bad.back().push_back(0);                                             // long
    bad.push_back(good);
    // With no extra ranges the format word directly follows work RAM. Flipping bit 0 turns 842
    // into 843 and leaves the length right, so the size check alone cannot catch it.
    bad.back()[139404 + 65536] ^= 1;                                     // format word
    bad.push_back({});                                                   // empty
    for (const auto& b : bad) {
        write("b.saq", b);
        EXPECT_EQ(state_load("b.saq"), -1);
        EXPECT_EQ(work, work2);
        EXPECT_EQ(m68k_ctx.pc, ctx2.pc);
        EXPECT_EQ(m68k_ctx.r[0], ctx2.r[0]);
    }
    EXPECT_EQ(state_load("missing.saq"), -1);
}

TEST_F(State, RefusalsFollowTheFamilyChain) {
    struct Case {
        int32_t* kind;
        const char* text;
    } cases[] = {
        {&boardd_board_type, "DEDICATED BOARD SAVE STATES NOT AVAILABLE"},
        {&g80_board_kind, "G80 SAVE STATES NOT AVAILABLE"},
        {&zaxxon_board_kind, "ZAXXON SAVE STATES NOT AVAILABLE"},
        {&syse_board_kind, "SYSTEM E / SG1000 SAVE STATES NOT AVAILABLE"},
        {&sys1_board_kind, "SYSTEM 1 SAVE STATES NOT AVAILABLE YET"},
        {&mp_board_kind, "MEGA PLAY SAVE STATES NOT AVAILABLE YET"},
        {&s24_board_kind, "SYSTEM24 SAVE STATES NOT AVAILABLE YET"},
        {&c2_board_kind, "C/C2 SAVE STATES NOT AVAILABLE YET"},
        {&road_board_kind, "HANG-ON SAVE STATES NOT AVAILABLE YET"},
        {&s18_board_kind, "S18 SAVE STATES NOT AVAILABLE YET"},
    };
    // Saved while no refusing kind is set, so the file itself is good and the loads below fail
    // because of the kind.
    ASSERT_EQ(state_save("ok.saq", ""), 0);
    for (const Case& c : cases) {
        *c.kind = 1;
        EXPECT_STREQ(state_refusal_text(), c.text);
        EXPECT_EQ(state_save("r.saq", ""), -1);
        EXPECT_EQ(state_load("ok.saq"), -1);
        *c.kind = 0;
    }
    // A refused save must not even create the file.
    EXPECT_FALSE(std::filesystem::exists(path("r.saq")));
    // The chain's order: the first kind set wins.
    g80_board_kind = 1;
    s18_board_kind = 1;
    EXPECT_STREQ(state_refusal_text(), "G80 SAVE STATES NOT AVAILABLE");
}

TEST_F(State, FailedWriteKeepsThePreviousQuicksave) {
    fill_machine(1);
    ASSERT_EQ(state_save("q.saq", "first"), 0);
    std::vector<uint8_t> first = read("q.saq");
    fill_machine(2);
    {
        // The limit lasts until the closing brace, so the read-only folder case below runs without
        // it.
        FileSizeLimit full(first.size() / 2);  // the disk fills up half-way through
        EXPECT_EQ(state_save("q.saq", "second"), -1);
    }
    EXPECT_EQ(read("q.saq"), first);
    // Counts the folder's entries; a partly written temporary file would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // nothing left behind
    if (::geteuid() != 0) {  // a read-only folder (root writes anyway)
        ::chmod(dir.c_str(), 0555);
        // Folder permissions guard the entries, not the contents of q.saq, so a save that
        // overwrote the file in place would succeed here. The refusal shows that saving needs to
        // create an entry in the folder.
        EXPECT_EQ(state_save("q.saq", "third"), -1);
        ::chmod(dir.c_str(), 0755);
        EXPECT_EQ(read("q.saq"), first);
    }
}

TEST_F(State, MapperBoardPartsAndChecks) {
    board16_fixed_banks = 1;
    board16_snapshot_fixed_banks();
    board16_variant = 4;  // B16S applies, variant code 5
    board16_b12_profile = 2;
    board16_mapper_regs[1][3] = 0x77;
    board16_b16_block[0] = 0x99;
    ASSERT_EQ(state_save("m.saq", ""), 0);
    std::vector<uint8_t> f = read("m.saq");
    // No extra ranges are set, so the board parts start right after the 9-byte tail: 64 bytes of
    // B12S, 128 of B16S, then 40 that begin at base + 192.
    size_t base = 139404 + 65536 + 9;
    ASSERT_EQ(f.size(), base + 64 + 128 + 40);
    EXPECT_EQ(std::string(f.begin() + base, f.begin() + base + 6), "B12S01");
    EXPECT_EQ(std::string(f.begin() + base + 64, f.begin() + base + 70), "B16S11");
    EXPECT_EQ(f[base + 64 + 8], 0x99);
    EXPECT_EQ(f[base + 192], 250);
    EXPECT_EQ(f[base + 193], 5);
    // The mapper registers start at byte 4 of the last part, 16 per row, so [1][3] is at 4 + 16 +
    // 3 = 23.
    EXPECT_EQ(f[base + 192 + 4 + 16 + 3], 0x77);
    // This check works on the buffer alone and returns 1 for a match, unlike save and load, where
    // 0 means success.
    EXPECT_EQ(state_check_board_blocks(f.data(), f.size()), 1);

    board16_b16_block[0] = 0;
    ASSERT_EQ(state_load("m.saq"), 0);
    EXPECT_EQ(board16_b16_block[0], 0x99);

    // Another program revision: one byte of code differs.
    code[0x100] ^= 1;
    EXPECT_EQ(state_load("m.saq"), -1);
    // The same XOR restores the byte, so the next check fails on the variant alone.
    code[0x100] ^= 1;
    // Another board variant.
    board16_variant = 5;
    EXPECT_EQ(state_check_board_blocks(f.data(), f.size()), 0);
}

TEST_F(State, System16CNeedsItsWholeWorkRam) {
    std::vector<uint8_t> big(0x40000 + M68K_BANK_PADDING, 0x33);
    // The bank table keeps a bare pointer, so big has to outlive every save and load below. The
    // save takes 0x40000 = 262144 bytes of work RAM here.
    m68k_bank_ptr[0xFF] = big.data();
    board16_snapshot_fixed_banks();
    board16_16c = 1;
    ASSERT_EQ(state_save("c.saq", ""), 0);
    std::vector<uint8_t> f = read("c.saq");
    EXPECT_EQ(f.size(), 139404u + 262144 + 9 + 40);
    // The full file has 139404 + 262144 + 9 + 40 = 401597 bytes; one byte less must fail.
    EXPECT_EQ(state_check_board_blocks(f.data(), 401596), 0);
    EXPECT_EQ(state_load("c.saq"), 0);
    board16_16c = 0;  // the same file in a 16B game of the family
    EXPECT_EQ(state_load("c.saq"), -1);
}

TEST_F(State, Pre16BlockLayout) {
    board16_pre16_kind = 9;
    board16_ppi_control = 0x92;
    board16_pre16_regs[63] = 0x44;
    ASSERT_EQ(state_save("p.saq", ""), 0);
    std::vector<uint8_t> f = read("p.saq");
    ASSERT_EQ(f.size(), 139404u + 65536 + 9 + 512);
    // The block is the last part of the file, so it is found from the end.
    const uint8_t* b = f.data() + f.size() - 512;
    EXPECT_EQ(std::string(b, b + 7), "PRE1001");
    EXPECT_EQ(b[8], 9);
    EXPECT_EQ(b[10], 0x92);
    EXPECT_EQ(b[368 + 63], 0x44);
    board16_pre16_regs[63] = 0;
    ASSERT_EQ(state_load("p.saq"), 0);
    EXPECT_EQ(board16_pre16_regs[63], 0x44);
    board16_pre16_kind = 8;  // the older magic is expected now
    EXPECT_EQ(state_load("p.saq"), -1);
}

TEST_F(State, TwoCpuRecordsAndTheCurrentCpu) {
    use_cpus(2, 0x1000);
    board16_select_cpu(1);
    // CPU 1 is selected, so these values go into the live context and not into its slot; the save
    // has to bring them into slot 1's record.
    fill_machine(3);  // CPU 1's context and the shared banks
    ASSERT_EQ(state_save("t.saq", "two"), 0);
    EXPECT_EQ(board16_current_cpu, 1);
    std::vector<uint8_t> f = read("t.saq");
    // Each CPU has a record of 256 bytes, so slot 1 starts at 60 + 256 = 316. The inactive SP is
    // in the record, and the tail is 5 bytes instead of 9.
    ASSERT_EQ(f.size(), 60u + 512 + 102400 + 65536 + 5);
    EXPECT_EQ(le32(f, 60 + 64), 0x1000u);     // slot 0's PC
    EXPECT_EQ(le32(f, 316 + 64), 0x1234u);    // slot 1's record follows at 316
    EXPECT_EQ(le32(f, 316 + 76), 0xFF8000u);  // its inactive SP
    EXPECT_EQ(le32(f, 316), 3u);              // its D0
    fill_machine(4);
    board16_select_cpu(0);
    ASSERT_EQ(state_load("t.saq"), 0);
    // The load keeps the CPU selected at load time, not CPU 1 that was current at the save. CPU 0
    // is therefore checked in the live context and CPU 1 in its slot.
    EXPECT_EQ(board16_current_cpu, 0);
    EXPECT_EQ(m68k_ctx.pc, 0x1000u);
    EXPECT_EQ(board16_cpu_slots[1].regs[0], 3u);
    EXPECT_EQ(board16_cpu_slots[1].pc, 0x1234u);
    EXPECT_EQ(work[5], static_cast<uint8_t>(5 * 7 + 3));
}

TEST_F(State, MicrocontrollerAndProfilePartsHoldTheirBounds) {
    board16_fixed_banks = 1;
    board16_snapshot_fixed_banks();
    i8751_present = 1;
    i8751_rom[7] = 0x12;
    board16_b12_profile = 1;
    I8751Context.pc = 0x0ABC;
    // The highest remainder that loads; 72000 is refused below.
    I8751Context.cycle_remainder = 71999;
    ASSERT_EQ(state_save("u.saq", ""), 0);
    std::vector<uint8_t> f = read("u.saq");
    size_t base = 139404 + 65536 + 9;
    ASSERT_EQ(f.size(), base + 64 + 336 + 40);
    const uint8_t* m = f.data() + base + 64;
    EXPECT_EQ(std::string(m, m + 6), "M51S01");
    EXPECT_EQ(m[272] | m[273] << 8, 0x0ABC);
    I8751Context.pc = 0;
    ASSERT_EQ(state_load("u.saq"), 0);
    EXPECT_EQ(I8751Context.pc, 0x0ABC);

    i8751_rom[7] ^= 1;  // another microcontroller program
    EXPECT_EQ(state_load("u.saq"), -1);
    i8751_rom[7] ^= 1;

    // The save writes the value as it is; the range is checked on loading.
    board16_b12_block[4] = 6;  // a lever position out of range (byte 12 of B12S)
    ASSERT_EQ(state_save("v.saq", ""), 0);
    EXPECT_EQ(state_load("v.saq"), -1);
    // Back to 5, so that the next refusal comes from the cycle remainder.
    board16_b12_block[4] = 5;
    I8751Context.cycle_remainder = 72000;
    ASSERT_EQ(state_save("w.saq", ""), 0);
    EXPECT_EQ(state_load("w.saq"), -1);
    i8751_present = 0;
}
