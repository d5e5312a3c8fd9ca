// The unknown-opcode report of automated runs, the board-state dumps and the access
// trace lines.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "boards68k/board_state.h"
#include "cpu68k/m68k_test_util.h"
#include "frontend/frontend.h"

namespace {

// Runs the unknown-opcode report, the board dumps and the trace lines against known global state,
// then compares the written files byte for byte. The fixture gives each test a fresh temporary
// working directory, because the output files are opened by bare name. The derived fixture adds
// recognisable memory blocks and registers, so an expected file can be rebuilt by joining slices
// in order. Emulator state is global, so it is initialised again on teardown.
class Report : public M68kFlat {
 protected:
  // mkdtemp replaces the X characters in place, so this must be a writable array, and the finished
  // name serves both chdir and the final removal.
  char dir[32] = "/tmp/vld_report_XXXXXX";
  char cwd[4096] = {};
  void SetUp() override {
    M68kFlat::SetUp();
    board_state_init();
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    setenv("VLD_UI_EVENTS", "not looked at", 1);
  }
  void TearDown() override {
    unsetenv("VLD_UI_EVENTS");
    board_state_init();
    board16_init();
    // Return to the saved directory before deleting the temporary one, which is still the working
    // directory until then.
    ASSERT_EQ(chdir(cwd), 0);
    std::system((std::string("rm -rf ") + dir).c_str());
    M68kFlat::TearDown();
  }
  static std::string read(const char* name) {
    std::string out;
    if (FILE* f = fopen(name, "rb")) {
      // The int keeps a 0xFF data byte distinct from EOF; a char could end a binary dump early.
      for (int c; (c = fgetc(f)) != EOF;) out += char(c);
      fclose(f);
    } else {
      out = "<missing>";
    }
    return out;
  }
  static bool exists(const char* name) { return access(name, F_OK) == 0; }
  // Runs the report; returns its error output and checks the exit code.
  static std::string report() {
    // The handler sits inside the capture, so the stderr text is still collected after the exit
    // arrives as an exception.
    testing::internal::CaptureStderr();
    try {
      mon_unknown_opcode();
    } catch (const M68kTestExit& e) {
      EXPECT_EQ(e.code, 3);
    }
    return testing::internal::GetCapturedStderr();
  }
};

uint32_t other_word(uint32_t, uint32_t, uint32_t, const uint8_t*) { return 0x1111; }

TEST_F(Report, ScriptedFormWritesTheLineAndTheDumps) {
  code({0x4E7A, 0x1234, 0xABCD}, 0x1000);
  m68k_read_word_table[0] = other_word;  // the words come from the fetch image, not the bus
  m68k_ctx.pc = 0x1000;
  // Registers get distinct values with differing bytes, such as 0x01020304 for the first and
  // 0x10203040 for the last, which exposes a wrong order of registers or bytes.
  for (int i = 0; i < 16; ++i) m68k_ctx.r[i] = 0x01020304u * uint32_t(i + 1);
  board16_cpu_count = 1;
  board16_cpu_slots[0].code_banks = 2;
  EXPECT_EQ(report(), "Unknown 68000 opcode PC=00001000 words: 4e7a 1234 abcd 0000 0000 0000 0000 0000 "
                      "0000 0000 0000 0000\n");
  std::string cpu = read("BAD_CPU.BIN");
  ASSERT_EQ(cpu.size(), 64u);
  for (int i = 0; i < 16; ++i) {
    // Rebuilds a little-endian word. The uint8_t casts stop sign extension, and the top byte is
    // widened to unsigned before its shift so it cannot overflow int.
    uint32_t v = uint8_t(cpu[4 * i]) | uint8_t(cpu[4 * i + 1]) << 8 | uint8_t(cpu[4 * i + 2]) << 16 |
                 uint32_t(uint8_t(cpu[4 * i + 3])) << 24;
    EXPECT_EQ(v, m68k_ctx.r[i]) << i;
  }
  // The plain code image, two banks, as held (no FD1094).
  EXPECT_EQ(read("BAD_OP.BIN"), std::string(reinterpret_cast<char*>(m68k_code_base), 0x20000));
  EXPECT_FALSE(exists("BRD99999.BIN"));  // no bank mapper: no board dump
}

TEST_F(Report, ScriptedFormWritesTheDecryptedProgramWhenThereIsOne) {
  std::vector<uint8_t> program(0x10000, 0x5A);
  fd1094_decrypted_program = program.data();
  board16_cpu_count = 1;
  board16_cpu_slots[0].code_banks = 1;
  report();
  EXPECT_EQ(read("BAD_OP.BIN"), std::string(0x10000, 0x5A));
}

class BoardDump : public Report {
 protected:
  std::vector<uint8_t> b10, b11, bff, bc4, b14, b20;
  void SetUp() override {
    Report::SetUp();
    // Each block gets its own odd multiplier, so swapped blocks don't compare equal: seed 3 starts
    // 3, 6, 9 and seed 5 starts 5, 10, 15.
    auto fill = [](std::vector<uint8_t>& v, uint8_t seed) {
      v.assign(0x10000, 0);
      for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * seed + seed);
    };
    fill(b10, 3), fill(b11, 5), fill(bff, 7), fill(bc4, 9), fill(b14, 11), fill(b20, 13);
    // The initialiser is positional and its order differs from that of the vectors' declaration.
    BankSnapshot = BankSnapshotRecord{bff.data(), b10.data(), b11.data(), b14.data(), b20.data(), bc4.data()};
    board16_fixed_banks = 1;
    for (int i = 0; i < 32; ++i) board16_mapper_regs[i / 16][i % 16] = uint8_t(0x40 + i);
    board16_tile_bank = 0x77;
    m68k_ctx.pc = 0x00123456;
  }
  // Returns the first n bytes, padded with zeros when the block is shorter: 262144 from a
  // 65536-byte block adds 196608 zeros.
  std::string bytes(const std::vector<uint8_t>& v, size_t n) const {
    return std::string(v.begin(), v.begin() + std::min(n, v.size())) + std::string(n > v.size() ? n - v.size() : 0, '\0');
  }
};

TEST_F(BoardDump, BoardFileLayout) {
  mon_dump_board_state(7);
  std::string brd = read("BRD00007.BIN");
  std::string head;
  for (int i = 0; i < 32; ++i) head += char(0x40 + i);
  head += char(0x77);
  // The explicit length keeps the final zero byte of the little-endian PC, which a plain C string
  // would drop.
  head += std::string("\x56\x34\x12\x00", 4);
  EXPECT_EQ(brd, head + bytes(b10, 65536) + bytes(b11, 4096) + bytes(bff, 16384));
  EXPECT_FALSE(exists("IO18" "00007.BIN"));
  // System 16C: 256 KB of work RAM; the 64 KB block here is followed by zeros.
  board16_16c = 1;
  mon_dump_board_state(99999);
  EXPECT_EQ(read("BRD99999.BIN").size(), 32u + 1 + 4 + 65536 + 4096 + 262144);
  // Offset 37 skips 32 mapper registers, the tile bank byte and the four PC bytes.
  EXPECT_EQ(read("BRD99999.BIN").substr(37 + 65536 + 4096), bytes(bff, 262144));
}

TEST_F(BoardDump, SystemEighteenFiles) {
  s18_board_kind = 1;
  s18_io_state.port_latch[0] = 0xA1;
  s18_io_state.gun[1][5] = 0x11223344;
  s18_io_state.cnt = 0xC0;
  vdp_state.cram[63] = 0xBEEF;
  mon_dump_board_state(42);
  std::string io = read("IO1800042.BIN");
  ASSERT_EQ(io.size(), 8u + 16 + 24 + 24 + 16384);
  EXPECT_EQ(uint8_t(io[0]), 0xA1);
  // Offset 68 is the last 4-byte entry of the second 24-byte gun row, hence index [1][5]; the next
  // block starts at 72.
  EXPECT_EQ(io.substr(8 + 16 + 24 + 20, 4), std::string("\x44\x33\x22\x11", 4));
  EXPECT_EQ(io.substr(72), bytes(bc4, 16384));
  std::string vdp = read("VDP00042.BIN");
  ASSERT_EQ(vdp.size(), 32u + 65536 + 128 + 128 + 1 + 1 + 4096 + 2048);
  // Entry 63 is the last of 64 two-byte colours, so it lies 126 bytes into that block, low byte
  // first.
  EXPECT_EQ(vdp.substr(32 + 65536 + 126, 2), "\xEF\xBE");
  EXPECT_EQ(uint8_t(vdp[32 + 65536 + 256]), 0xC0);
  EXPECT_EQ(vdp.substr(32 + 65536 + 258), bytes(b14, 4096) + bytes(b20, 2048));
}

TEST_F(BoardDump, DecryptedImagesOnlyForFrame120) {
  std::vector<uint8_t> data(FD1089_IMAGE_SIZE, 1), ops(FD1089_IMAGE_SIZE, 2);
  fd1089_enabled = 1;
  fd1089_decrypted_data = data.data();
  fd1089_decrypted_ops = ops.data();
  // Frame 121 goes first, while no earlier dump could have left the files behind.
  mon_dump_board_state(121);
  EXPECT_FALSE(exists("FD_DATA.BIN"));
  mon_dump_board_state(120);
  EXPECT_EQ(read("FD_DATA.BIN"), std::string(FD1089_IMAGE_SIZE, 1));
  EXPECT_EQ(read("FD_OP.BIN"), std::string(FD1089_IMAGE_SIZE, 2));
  fd1089_enabled = 0;
}

TEST_F(BoardDump, NothingWithoutABankMapper) {
  board16_fixed_banks = 0;
  mon_dump_board_state(1);
  EXPECT_FALSE(exists("BRD00001.BIN"));
}

TEST_F(Report, TraceLinesOnlyWhileLoggingIsOn) {
  // The fetch pointer lies 0x1A2 bytes past the code base, and the log shows that difference as
  // the PC.
  m68k_access_log.fetch = m68k_code_base + 0x1A2;
  m68k_access_log.message = "ERROR: READ ACCESS DENIED";
  m68k_access_log.address = 0x00C40000;
  m68k_access_log.value = 0xBEEF;
  mon_trace_pc_address();  // off: nothing, and no file needed
  emu_log_enabled = 1;
  emu_log_file = fopen("veldrane.log", "w+");
  mon_trace_pc_address();
  m68k_access_log.message = "CATCH WRITE:";
  mon_trace_pc_address_value();
  // Closing flushes the buffered lines before the file is read back; clearing the pointer and flag
  // keeps later tests off the closed stream.
  fclose(emu_log_file);
  emu_log_file = nullptr;
  emu_log_enabled = 0;
  EXPECT_EQ(read("veldrane.log"),
            "ERROR: READ ACCESS DENIED (PC:1a2,A:00c40000)\nCATCH WRITE: (PC:1a2,A:00c40000,V:beef)\n");
}

}  // namespace
