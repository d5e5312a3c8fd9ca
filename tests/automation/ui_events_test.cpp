// Scripted input events: the script reader, the player's clock and order, and what each
// event kind does (keys, mouse, captures, dumps, quit).
#include <cstring>

#include "automation_fixture.h"

namespace {

struct ParseCase {
  const char* line;
  int32_t ok;
  uint32_t time;
  char kind;
  int32_t a, b, c;
  const char* path;
};

TEST(UiEventParse, LinesAndValues) {
  const ParseCase cases[] = {
      {"1000 K 6 1\n", 1, 1000, 'K', 6, 1, 0, ""},
      {"  5\tT 1536", 1, 5, 'T', 1536, 0, 0, ""},
      {"100K 5 1", 1, 100, 'K', 5, 1, 0, ""},             // no blank needed before the kind
      {"7 J 1 -2 3 4", 1, 7, 'J', 1, -2, 3, ""},          // three values, the fourth ignored
      {"7 M 4", 1, 7, 'M', 4, 0, 0, ""},                  // missing values stay 0
      {"7 W x 3", 1, 7, 'W', 0, 0, 0, ""},                // a value that does not parse ends them
      {"8 A 5 -32768", 1, 8, 'A', 5, -32768, 0, ""},
      {"9 C shot.pcx extra", 1, 9, 'C', 0, 0, 0, "shot.pcx"},
      {"9 C", 1, 9, 'C', 0, 0, 0, ""},
      {"3 Z 1 2", 1, 3, 'Z', 0, 0, 0, ""},                // other kinds take no values
      {"0 Q", 1, 0, 'Q', 0, 0, 0, ""},
      {"4294967295 S", 1, 4294967295u, 'S', 0, 0, 0, ""},
      {"-1 R", 1, 4294967295u, 'R', 0, 0, 0, ""},         // a sign wraps as an unsigned read does
      {"5 K 99999999999 2", 1, 5, 'K', 1215752191, 2, 0, ""},  // beyond 32 bits: the low 32 bits
      {"x 5 K", 0, 0, 0, 0, 0, 0, ""},
      {"# 5 K 1 1", 0, 0, 0, 0, 0, 0, ""},
      {"12", 0, 0, 0, 0, 0, 0, ""},
      {"12 \n", 0, 0, 0, 0, 0, 0, ""},
      {"", 0, 0, 0, 0, 0, 0, ""},
  };
  for (const ParseCase& t : cases) {
    SCOPED_TRACE(t.line);
    UiEvent ev{};
    ASSERT_EQ(inp_script_parse_line(t.line, &ev), t.ok);
    if (!t.ok) continue;
    EXPECT_EQ(ev.time, t.time);
    EXPECT_EQ(ev.kind, t.kind);
    EXPECT_EQ(ev.a, t.a);
    EXPECT_EQ(ev.b, t.b);
    EXPECT_EQ(ev.c, t.c);
    EXPECT_STREQ(ev.path, t.path);
  }
}

TEST(UiEventParse, CapturePathKeepsNinetyFiveCharacters) {
  std::string line = "1 C " + std::string(120, 'p');
  UiEvent ev{};
  ASSERT_EQ(inp_script_parse_line(line.c_str(), &ev), 1);
  EXPECT_EQ(std::string(ev.path), std::string(95, 'p'));
}

using UiEventLoad = AutomationTest;

TEST_F(UiEventLoad, StopsAfterTheTwoHundredFiftySixthEvent) {
  std::string text;
  for (int i = 1; i <= 257; ++i) text += std::to_string(i) + " T " + std::to_string(i) + "\n";
  load(text);
  EXPECT_EQ(inp_script_count, 256);
  EXPECT_EQ(inp_script_events[255].a, 256);
}

TEST_F(UiEventLoad, LongLinesAreReadInPiecesOf159Characters) {
  // The first piece is a capture with a long name; the rest of the line, read as a
  // line of its own, is a quit event.
  std::string text = "1 C " + std::string(155, 'a') + "77 Q\n2 T 5\n";
  load(text);
  ASSERT_EQ(inp_script_count, 3);
  EXPECT_EQ(std::string(inp_script_events[0].path), std::string(95, 'a'));
  EXPECT_EQ(inp_script_events[1].time, 77u);
  EXPECT_EQ(inp_script_events[1].kind, 'Q');
  EXPECT_EQ(inp_script_events[2].kind, 'T');
}

TEST_F(UiEventLoad, MissingFileMeansNoScript) {
  EXPECT_EQ(inp_script_load_file("nothing-here.txt"), 0);
  at_ms(5000);
  EXPECT_EQ(emu_quit, 0);
}

using UiEventPlay = AutomationTest;

TEST_F(UiEventPlay, KeyHeldBetweenTwoEvents) {
  load("1000 K 6 1\n1100 K 6 0\n");
  at_ms(999);
  EXPECT_EQ(inp_key_state[6], 0);
  EXPECT_EQ(inp_last_key, 0);
  at_ms(1000);
  EXPECT_EQ(inp_key_state[6], 1);
  EXPECT_EQ(inp_last_key, 1536);
  at_ms(1099);
  EXPECT_EQ(inp_key_state[6], 1);
  at_ms(1100);
  EXPECT_EQ(inp_key_state[6], 0);
  EXPECT_EQ(inp_last_key, 1536);  // a release leaves the last key alone
}

TEST_F(UiEventPlay, KeyCodesOutsideOneTo127DoNothing) {
  load("0 K 0 1\n0 K 128 1\n0 K -3 1\n");
  at_ms(0);
  EXPECT_EQ(inp_script_pos, 3);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(inp_key_state[k], 0) << k;
  EXPECT_EQ(inp_last_key, 0);
}

TEST_F(UiEventPlay, QuitAtTimeZeroEndsTheRunAtTheFirstPump) {
  load("0 Q\n");
  EXPECT_EQ(emu_quit, 0);
  win_pump_messages();
  EXPECT_EQ(emu_quit, 1);
  EXPECT_EQ(inp_key_state[1], 1);
  EXPECT_EQ(inp_last_key, 256);
}

TEST_F(UiEventPlay, AnEarlierEventListedLaterWaitsForTheOneBeforeIt) {
  load("900 T 1\n500 T 2\n");
  at_ms(600);
  EXPECT_EQ(inp_script_pos, 0);
  EXPECT_EQ(inp_last_key, 0);
  at_ms(900);
  EXPECT_EQ(inp_script_pos, 2);
  EXPECT_EQ(inp_last_key, 2);  // both fired, in table order
}

TEST_F(UiEventPlay, ScrollLockTogglesTheCaptureOnItsScriptedPressesOnly) {
  setenv("VLD_MOUSE_TRACE", path("mouse.csv").c_str(), 1);
  inp_mouse_init();
  load("10 K 70 1\n20 K 70 1\n30 K 70 0\n40 K 70 1\n");
  int32_t toggles_after[4];
  for (int i = 0; i < 4; ++i) {
    at_ms(10 * (i + 1));
    std::string t = read("mouse.csv");
    int32_t n = 0;
    for (size_t p = 0; (p = t.find("manual,", p)) != std::string::npos; ++p) ++n;
    toggles_after[i] = n;
  }
  EXPECT_EQ(toggles_after[0], 1);
  EXPECT_EQ(toggles_after[1], 1);
  EXPECT_EQ(toggles_after[2], 1);
  EXPECT_EQ(toggles_after[3], 2);
  EXPECT_EQ(inp_key_state[70], 0);  // the key table is never written for code 70
}

TEST_F(UiEventPlay, MouseWheelPointerAndTypedKeys) {
  load("0 M 5 -3 15\n0 W -2\n0 W 5\n0 P 40 50 2\n0 T 7777\n");
  at_ms(0);
  int32_t dx = 0, dy = 0, buttons = 0;
  inp_mouse_poll(&dx, &dy, &buttons);
  EXPECT_EQ(dx, 5);
  EXPECT_EQ(dy, -3);
  EXPECT_EQ(buttons, 7);  // buttons & 7
  EXPECT_EQ(inp_mouse_wheel(), 3);
  int32_t x = 0, y = 0, b = 0;
  EXPECT_EQ(inp_mouse_frame_pos(&x, &y, &b), 1);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(inp_last_key, 7777);
}

TEST_F(UiEventPlay, PadEventsNeedTheVirtualPadSwitch) {
  Settings.joystick_mode = 1;
  load("0 J 1000 -1000 4096\n");
  at_ms(0);
  EXPECT_EQ(inp_any_controller_input(), 0);
  inp_script_init();
  setenv("VLD_PAD_TEST", "1", 1);
  load("0 J 1000 -1000 4096\n");
  at_ms(0);
  EXPECT_EQ(inp_any_controller_input(), 1);
  unsetenv("VLD_PAD_TEST");
}

TEST_F(UiEventPlay, CaptureWritesTheScreenAsPcxUnderItsNameTakenLiterally) {
  bmp_clear_to_color(bmp_screen, 9);
  bmp_palette[9] = PaletteEntry{63, 0, 0, 0};
  load("0 C %s%n%x.pcx\n");
  at_ms(0);
  std::string pcx = read("%s%n%x.pcx");
  ASSERT_GT(pcx.size(), 128u + 769u);
  EXPECT_EQ(uint8_t(pcx[0]), 0x0A);
  EXPECT_EQ(uint8_t(pcx[8]) | uint8_t(pcx[9]) << 8, 319);   // x max
  EXPECT_EQ(uint8_t(pcx[10]) | uint8_t(pcx[11]) << 8, 223); // y max
  EXPECT_EQ(uint8_t(pcx[pcx.size() - 768 + 27]), 255);     // palette entry 9, red
}

// The dumps of frame-clocked runs: numbered by the frame count, taken before that
// frame runs, and skipped for banks that have no memory of their own.
class UiEventDumps : public AutomationTest {
 protected:
  std::vector<uint8_t> bank14 = std::vector<uint8_t>(0x10000), bank20 = std::vector<uint8_t>(0x10000),
                       bankff = std::vector<uint8_t>(0x10000);
  void SetUp() override {
    AutomationTest::SetUp();
    for (size_t i = 0; i < bank14.size(); ++i) {
      bank14[i] = uint8_t(i * 3);
      bank20[i] = uint8_t(i * 5 + 1);
      bankff[i] = uint8_t(i ^ 0x5A);
    }
    m68k_bank_ptr[0x14] = bank14.data();
    m68k_bank_ptr[0x20] = bank20.data();
    m68k_bank_ptr[0xFF] = bankff.data();
    win_frame_events = 1;
  }
};

TEST_F(UiEventDumps, SpriteAndPaletteDumpsBeforeTheSixtiethFrame) {
  load("60 S\n60 R\n");
  for (int i = 0; i < 59; ++i) win_frame_tick();
  EXPECT_FALSE(exists("SPR00059.BIN"));
  EXPECT_FALSE(exists("SPR00060.BIN"));
  win_frame_tick();
  EXPECT_EQ(read("SPR00060.BIN"), std::string(bank20.begin(), bank20.begin() + 2048));
  EXPECT_EQ(read("PAL00060.BIN"), std::string(bank14.begin(), bank14.begin() + 4096));
  EXPECT_EQ(read("RAM0060.BIN"), std::string(bankff.begin(), bankff.end()));
}

TEST_F(UiEventDumps, BanksWithoutMemoryWriteNoFile) {
  std::vector<uint8_t> unmapped(0x10000 + M68K_BANK_PADDING, 0xFF);
  uint8_t* saved = m68k_unmapped_block;
  m68k_unmapped_block = unmapped.data();
  m68k_bank_ptr[0x14] = nullptr;
  m68k_bank_ptr[0x20] = m68k_unmapped_block;
  m68k_bank_ptr[0xFF] = m68k_unmapped_block;
  load("1 S\n1 R\n");
  win_frame_tick();
  m68k_unmapped_block = saved;
  EXPECT_EQ(inp_script_pos, 2);
  EXPECT_FALSE(exists("SPR00001.BIN"));
  EXPECT_FALSE(exists("PAL00001.BIN"));
  EXPECT_FALSE(exists("RAM0001.BIN"));
}

// While the front end waits for input and no frame runs (the selector, a menu), the
// frame-timed events go by the frame periods waited, counted on from the frames run;
// the next frame puts them back on the frames run, and the dumps keep that number.
TEST_F(UiEventDumps, WaitsForInputCountFramePeriodsFromTheFramesRun) {
  load("3 T 1\n5 S\n6 T 2\n");
  win_frame_tick();
  win_frame_tick();
  auto wait_frames = [](int n) {
    for (int i = 0; i < n * 17; ++i) inp_script_idle(1);  // 17 ms: a little over a 60 Hz period
  };
  wait_frames(1);
  EXPECT_EQ(inp_last_key, 1);  // frame 2 + one period waited
  EXPECT_EQ(inp_script_pos, 1);
  win_frame_tick();  // frame 3: the wait's periods are gone
  wait_frames(1);
  EXPECT_EQ(inp_script_pos, 1);
  wait_frames(1);
  EXPECT_EQ(inp_script_pos, 2);  // 3 + 2 periods
  EXPECT_TRUE(exists("SPR00003.BIN"));
  win_frame_tick();
  win_frame_tick();
  EXPECT_EQ(inp_last_key, 1);
  win_frame_tick();
  EXPECT_EQ(inp_last_key, 2);  // frame 6
}

TEST_F(UiEventDumps, FrameModeIgnoresTheMillisecondClock) {
  load("2 T 9\n");
  at_ms(5000);
  EXPECT_EQ(inp_last_key, 0);
  win_frame_tick();
  EXPECT_EQ(inp_last_key, 0);
  win_frame_tick();
  EXPECT_EQ(inp_last_key, 9);
}

}  // namespace
