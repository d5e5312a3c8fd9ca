// The debug monitor's commands on a flat test machine: argument parsing and its
// messages, the memory-dump markers, tracing and running, interrupts, the help, the
// scroll registers, the disassembly file and the graphic views.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "core/config/settings.h"
#include "core/gcs/gcs_cmd_define.h"
#include "cpu68k/m68k_test_util.h"
#include "frontend/disasm68k.h"
#include "frontend/monitor.h"
#include "platform/host/host_window.h"
#include "platform/platform.h"
#include "video/vid_gfx.h"

namespace {

class Monitor : public M68kFlat {
 protected:
  std::string input_path;
  void SetUp() override {
    M68kFlat::SetUp();
    mon_init();
    settings_init();
    gcs_define_init();
    char tmpl[] = "/tmp/vld_monitor_in_XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    input_path = tmpl;
    // The program: a counting loop at 0x1000; the level-4 vector points at 0x2000.
    code({0x7005, 0x5281, 0x51C8, 0xFFFC, 0x60F6});  // moveq #5,d0; addq.l #1,d1; dbra; bra.s
    poke32(0x70, 0x2000);
    code({0x4E73}, 0x2000);
  }
  void TearDown() override {
    unlink(input_path.c_str());
    M68kFlat::TearDown();
  }
  // Runs the monitor with these input lines; returns what it wrote.
  std::string run(const std::string& lines) {
    FILE* f = fopen(input_path.c_str(), "w");
    fputs(lines.c_str(), f);
    fclose(f);
    EXPECT_NE(freopen(input_path.c_str(), "r", stdin), nullptr);
    testing::internal::CaptureStdout();
    try {
      mon_run();
    } catch (...) {
      testing::internal::GetCapturedStdout();
      throw;
    }
    return testing::internal::GetCapturedStdout();
  }
  // The output of the commands alone (after the entry's register dump and prompt).
  std::string after_entry(const std::string& lines) {
    std::string out = run(lines);
    size_t at = out.find("cpu-");
    return at == std::string::npos ? out : out.substr(at + 4);
  }
  static std::string registers_header() { return "d0="; }
};

TEST_F(Monitor, EntryShowsTheRegistersAndTheInstructionAtThePc) {
  m68k_ctx.d[1] = 0xDEADBEEF;
  m68k_ctx.a[2] = 0x00123456;
  m68k_ctx.x = 1;
  m68k_ctx.flags = M68K_FLAG_N | M68K_FLAG_C;
  m68k_ctx.int_mask = 5;
  EXPECT_EQ(run("q\n"),
            "d0=00000000   d1=DEADBEEF   d2=00000000   d3=00000000\n"
            "d4=00000000   d5=00000000   d6=00000000   d7=00000000   X N Z V C\n"
            "a0=00000000   a1=00000000   a2=00123456   a3=00000000   1 1 0 0 1\n"
            "a4=00000000   a5=00000000   a6=00000000   a7=00008000   intmask=5\n"
            "001000: 7005                     moveq   #$05,d0\n"
            "cpu-");
  EXPECT_EQ(mon_disasm_address, 0x1000u);
}

TEST_F(Monitor, QuitLinesAndEndOfInput) {
  for (const char* quit : {"q\n", "Q\n", "quit\n", "Quit the monitor\n"}) {
    SCOPED_TRACE(quit);
    std::string out = run(std::string(quit) + "x\n");
    EXPECT_EQ(out.find("odometer"), std::string::npos);  // nothing after the quit line
  }
  // Unknown commands and empty lines give only the next prompt.
  EXPECT_EQ(after_entry("\nz\n%\nq\n"), "cpu-cpu-cpu-");
  // The end of the input leaves as q does: the monitor never spins on it.
  EXPECT_EQ(after_entry(""), "");
}

TEST_F(Monitor, HelpText) {
  EXPECT_EQ(after_entry("?\nq\n"),
            "b [address]           Run continuously, break at PC=[address]\n"
            "c number              Switch to CPU#n\n"
            "d [address]           Dump memory, starting at [address]\n"
            "i [number]            Generate hardware interrupt [number]\n"
            "j [address]           Jump directly to [address]\n"
            "q                     Quit debugger\n"
            "r                     Show register dump and next instruction\n"
            "s                     Show scroll registers\n"
            "t [hex number]        Trace through [hex number] instructions\n"
            "u [address]           Unassemble code, starting at [address]\n"
            "v [t]                 Show screen [text] page\n"
            "x                     Show how many instructions have been executed\n"
            "cpu-");
}

TEST_F(Monitor, ArgumentMessages) {
  struct Case {
    const char* line;
    const char* out;
  };
  const Case cases[] = {
      {"b\n", "Need an address\n"},
      {"b zz\n", "Invalid address\n"},
      {"j\n", "Need an address\n"},
      {"J zz\n", "Invalid address\n"},
      {"i\n", "Need an interrupt number\n"},
      {"i zz\n", "Invalid interrupt number\n"},
      {"i 0\n", "Invalid interrupt number\n"},
      {"i 8\n", "Invalid interrupt number\n"},
      {"i 10\n", "Invalid interrupt number\n"},  // hexadecimal 16: refused, not requested
      {"c\n", ""},
      {"c 1\n", ""},                               // no CPU 1 (no CPU slots at all)
      {"c -1\n", ""},
      {"t 0\n", ""},
      {"w\n", "cpu_checker = 00000000\n"},
      {"\xBF\n", ""},                              // the disassembly file needs an address
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(after_entry(std::string(c.line) + "q\n"), std::string(c.out) + "cpu-");
  }
  EXPECT_EQ(m68k_ctx.int_mask, 0u);
}

TEST_F(Monitor, MemoryDumpMarkers) {
  for (uint32_t a = 0x1200; a < 0x1400; ++a) poke8(a, a & 0xFF);
  std::string out = after_entry("d 1234\nq\n");
  EXPECT_EQ(out.substr(0, out.find('\n') + 1),
            "001230:  3031 3233>3435<3637 3839 3A3B 3C3D 3E3F   0123456789:;<=>?\n");
  out = after_entry("d 1230\nq\n");
  EXPECT_EQ(out.substr(0, 16), "001230: >3031<32");
  out = after_entry("d 1235\nq\n");
  EXPECT_EQ(out.substr(0, out.find('\n') + 1),
            "001230:  3031 3233 3435<3637 3839 3A3B 3C3D 3E3F   0123456789:;<=>?\n");
  // Eight rows; a second d goes on 128 bytes later with the markers moved along.
  out = after_entry("d 1234\nd\nq\n");
  size_t second = out.find("cpu-") + 4;
  EXPECT_EQ(std::count(out.begin(), out.begin() + second, '\n'), 8);
  EXPECT_EQ(out.substr(second, 39), "0012B0:  B0B1 B2B3>B4B5<B6B7 B8B9 BABB ");
  EXPECT_EQ(std::count(out.begin() + second, out.end(), '\n'), 8);
  // Each entry starts the dump again at 0.
  EXPECT_EQ(after_entry("d\nq\n").substr(0, 10), "000000: >0");
}

TEST_F(Monitor, TraceRunsInOneCall) {
  uint32_t total = m68k_ctx.instr_total;
  std::string out = after_entry("t 10\nq\n");
  EXPECT_EQ(m68k_ctx.instr_total, total + 0x10);
  EXPECT_EQ(m68k_ctx.d[1], 7u);  // moveq, six rounds of addq and dbra, bra, moveq, addq
  EXPECT_EQ(out.substr(0, 3), "d0=");
  // No argument, or one that does not parse: one instruction.
  total = m68k_ctx.instr_total;
  after_entry("t\nt zz\nq\n");
  EXPECT_EQ(m68k_ctx.instr_total, total + 2);
  EXPECT_EQ(after_entry("x\nq\n"), "CPU odometer = 0x12\ncpu-");
}

TEST_F(Monitor, JumpAndUnassemble) {
  std::string out = after_entry("j 1002\nu\nq\n");
  EXPECT_EQ(m68k_pc, 0x1002u);
  EXPECT_EQ(out.substr(0, out.find("cpu-")),
            "PC set to 001002\n001002: 5281                     add.l   #1,d1\n");
  std::string list = out.substr(out.find("cpu-") + 4);
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 16);
  EXPECT_EQ(list.substr(0, 7), "001002:");  // u without address starts at the PC
  out = after_entry("u 2000\nq\n");
  EXPECT_EQ(out.substr(0, out.find('\n')), "002000: 4E73                     rte");
}

TEST_F(Monitor, InterruptRequestsAndRunToAddress) {
  std::string out = after_entry("i 4\nq\n");
  EXPECT_EQ(out.substr(0, 23), "Interrupt 4 generated\nd");
  EXPECT_EQ(m68k_pc, 0x2000u);
  EXPECT_EQ(m68k_ctx.int_mask, 4u);
  EXPECT_NE(out.find("002000: 4E73"), std::string::npos);
  // b: one instruction at a time until the PC is 0x1000 again (rte, then the loop).
  m68k_ctx.int_mask = 7;  // no further interrupt accepted
  out = after_entry("b 1000\nq\n");
  EXPECT_EQ(m68k_pc, 0x1000u);
  EXPECT_NE(out.find("001000: 7005"), std::string::npos);
}

// A write that raises SIGINT, as Ctrl-C would, while b runs toward an address the
// program never reaches.
uint32_t interrupting_write(uint32_t, uint32_t, uint32_t v, const uint8_t*) {
  raise(SIGINT);
  return v;
}

TEST_F(Monitor, RunToAddressStopsOnCtrlCAndEsc) {
  code({0x33C0, 0x0020, 0x0000, 0x60F8});  // move.w d0,$200000; bra.s back
  m68k_write_word_table[0x20] = interrupting_write;
  after_entry("b 5000\nq\n");
  EXPECT_EQ(m68k_pc & 0xFFFFF0, 0x1000u);
  // Esc in the window: seen at the next pump of the host events.
  host_select_backend(1);
  ASSERT_EQ(win_set_gfx_mode(1, 320, 224, 0, 0), 0);
  m68k_write_word_table[0x20] = m68k_test_write_word;
  HostEvent esc{};
  esc.type = HOST_EVENT_KEY;
  esc.code = 1;
  esc.down = 1;
  host_push_event(esc);
  uint32_t total = m68k_ctx.instr_total;
  after_entry("b 5000\nq\n");
  EXPECT_LT(m68k_ctx.instr_total - total, 0x2000u);
  win_shutdown();
  bmp_destroy(bmp_screen);
  bmp_screen = nullptr;
}

TEST_F(Monitor, PatchAndSynchronisationWord) {
  board16_cpu_count = 1;
  board16_cpu_slots[0].code_banks = 1;
  after_entry("a\nq\n");
  EXPECT_EQ(peek16(0x45A), 0xFFFFu);
  board16_cpu_count = 0;
}

TEST_F(Monitor, ScrollRegisters) {
  uint8_t* txt = m68k_code_base;  // the txt bank: bank 0 of the test memory (68000 order is ^1 there)
  m68k_bank_ptr[0] = txt;
  gcs_def_txt = 0;
  txt[0x0E80] = 0x12;
  txt[0x0E81] = 0x34;
  gcs_def_reghsfg = txt + 0x0E80;
  gcs_def_regvsfg = txt + 0x0E81;  // the low byte: the word starts one byte before
  EXPECT_EQ(after_entry("s\nq\n"),
            "FG Hor [000e80] = 1234\n"
            "FG Ver [000e80] = 1234\n"
            "FG PS  undefined\n"
            "BG Hor undefined\n"
            "BG Ver undefined\n"
            "BG PS  undefined\n"
            "cpu-");
}

TEST_F(Monitor, DisassemblyFile) {
  char tmpl[] = "/tmp/vld_monitor_dump_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(tmpl), 0);
  std::string out = after_entry("\xBF 1000\nq\n");
  EXPECT_EQ(out, "1000 DUMPED\ncpu-");
  EXPECT_EQ(mon_disasm_address, 0x1000u);
  FILE* f = fopen("DUMPED", "r");
  ASSERT_NE(f, nullptr);
  char first[80] = {};
  ASSERT_NE(fgets(first, sizeof first, f), nullptr);
  EXPECT_STREQ(first, "001000: 7005                     moveq   #$05,d0\n");
  int lines = 1;
  while (fgets(first, sizeof first, f)) ++lines;
  fclose(f);
  EXPECT_GT(lines, 0x10000 / 8);  // 64 KB of mostly two-word instructions
  EXPECT_STRNE(first, "");
  ASSERT_EQ(chdir(cwd), 0);
  std::system((std::string("rm -rf ") + tmpl).c_str());
}

TEST_F(Monitor, TilePageDrawsKnownTilesOnly) {
  host_select_backend(1);
  bmp_init();
  std::vector<uint8_t> tiles(32 * 2, 0x11);  // two tiles, every pixel 1
  vid_tile_rom = tiles.data();
  vid_tile_count = 2;
  std::vector<uint8_t> vid(0x10000 + M68K_BANK_PADDING, 0);
  vid[0] = 0x00, vid[1] = 0x01;  // cell (0, 0): tile 1, colour offset 0
  vid[2] = 0x2F, vid[3] = 0xFF;  // cell (0, 1): tile 0xFFF, beyond the graphics
  vid[4] = 0x20, vid[5] = 0x00;  // cell (0, 2): tile 0, colour offset 32
  m68k_bank_ptr[0x40] = vid.data();
  gcs_def_vid = 0x40;
  after_entry("v\nq\n");  // headless: no key can come, the view is left at once
  ASSERT_NE(bmp_screen, nullptr);
  EXPECT_EQ(bmp_screen->width, 1024);
  EXPECT_EQ(bmp_screen->rows[3][3], 1);
  EXPECT_EQ(bmp_screen->rows[3][11], 0);   // the unknown tile is not drawn
  EXPECT_EQ(bmp_screen->rows[3][19], 33);
  EXPECT_EQ(bmp_palette[33].g, 9);
  vid_tile_rom = nullptr;
  vid_tile_count = 0;
  win_shutdown();
  bmp_destroy(bmp_screen);
  bmp_screen = nullptr;
}

TEST_F(Monitor, TracingIntoAnUnimplementedOpcodeOpensTheMonitorAgain) {
  code({0x4E7A}, 0x1000);
  unsetenv("VLD_UI_EVENTS");
  try {
    run("t\nq\n");  // the inner monitor reads the q; leaving it ends the program
    FAIL() << "the program should have ended";
  } catch (const M68kTestExit& e) {
    EXPECT_EQ(e.code, -1);
  }
  EXPECT_EQ(m68k_ctx.instr_total, 0x4E7Au);
}

}  // namespace
