// Zaxxon family: synthetic packets run for 600 frames, the audio production ratio,
// the bus handlers' edge cases, the line composition's two paths and the dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "boards8/zaxxon/zaxxon.h"
#include "boards8/zaxxon/zaxxon_sound.h"
#include "cpu68k/m68k.h"

namespace {

std::vector<uint8_t> packet_bytes[7];

// Loads the generated packet of a kind and starts the board from its start state.
void start(int32_t kind) {
  std::vector<uint8_t>& p = packet_bytes[kind];
  if (p.empty()) {
    std::ifstream f(std::string(VLD_ZAXXON_FIXTURES) + "/zx" + std::to_string(kind) + ".pak", std::ios::binary);
    p.assign(std::istreambuf_iterator<char>(f), {});
  }
  ASSERT_EQ(p.size(), 395840u);
  zaxxon_init();
  zaxxon_board_kind = kind;
  zaxxon_packet = p.data();
}

uint64_t frame_hash() {
  uint64_t h = 1469598103934665603ull;
  for (int32_t y = 16; y < 240; y++)
    for (uint16_t v : zaxxon.lines[y]) h = (h ^ v) * 1099511628211ull;
  return h;
}

class ZaxxonKinds : public testing::TestWithParam<int32_t> {};

TEST_P(ZaxxonKinds, SixHundredFramesRunCleanAndMakeTheirSamples) {
  const int32_t kind = GetParam();
  start(kind);
  testing::internal::CaptureStderr();
  int32_t nonzero = 0;
  for (int i = 0; i < 600; i++) {
    zaxxon_run_frame(0);
    int8_t buf[367];
    zaxxon_audio_pull(buf, 367, 22050);
    for (int8_t v : buf) nonzero += v != 0;
  }
  std::string err = testing::internal::GetCapturedStderr();
  // Kinds 1, 2 and 4 sound only through their recorded sounds (absent here); kind 3's
  // tone chips and the sound board of kinds 5 and 6 sound.
  if (kind == 3 || kind >= 5) {
    EXPECT_GT(nonzero, 10000) << "kind " << kind;
  } else {
    EXPECT_EQ(nonzero, 0) << "kind " << kind;
  }
  EXPECT_EQ(zaxxon.errors, 0u) << err;
  EXPECT_EQ(zaxxon.frames, 600u);
  // The program counts its vblank interrupts: one per frame.
  const uint32_t counter_at = kind == 3 ? 0x8000 : 0x6000;
  const uint32_t counted = zaxxon.main_mem[counter_at] | zaxxon.main_mem[counter_at + 1] << 8;
  EXPECT_EQ(counted, 600u);
  // 22050 samples per 3,041,250 main cycles.
  const uint64_t cycles = 600ull * 264 * 192;
  EXPECT_EQ(zaxxon.produced, cycles * 22050 / 3041250);
  EXPECT_NEAR(static_cast<double>(zaxxon.cpu[0].total), static_cast<double>(cycles), 600 * 19.0 + 200 * 600);
  if (kind == 3) {
    EXPECT_NEAR(static_cast<double>(zaxxon.cpu[1].total), 600.0 * 264 * 192 * 4000000 / 3041250, 1000);
    EXPECT_GT(zaxxon.psg_writes, 600u);
    EXPECT_EQ(zaxxon.dma_bytes, 600u * 31 * 5);
  }
  if (kind >= 5) {
    EXPECT_EQ(zaxxon.usb.cpu.failed, 0);
    EXPECT_GT(zaxxon.usb.cpu.instructions, 100000u);
    EXPECT_GT(zaxxon.usb.ext_writes, 1000u);  // nine set-up writes, then one per loop
  }
  // The picture is not one colour.
  uint16_t first = zaxxon.lines[100][0];
  bool varied = false;
  for (int32_t y = 16; y < 240 && !varied; y++)
    for (uint16_t v : zaxxon.lines[y]) varied |= v != first;
  EXPECT_TRUE(varied);
}

// Frame hashes of 40 frames, with both flips and both background settings along the way.
std::vector<uint64_t> run_hashes(int32_t kind, int32_t scalar) {
  start(kind);
  std::vector<uint64_t> hashes;
  for (int frame = 0; frame < 40; frame++) {
    zaxxon_run_frame(0);
    zaxxon.scalar = scalar;
    hashes.push_back(frame_hash());
    if (frame & 1) zaxxon.latch[0] ^= 0x40;
    if (frame % 7 == 3) zaxxon.latch[1] ^= 0x8A;
  }
  return hashes;
}

TEST_P(ZaxxonKinds, FastAndReferenceCompositionGiveTheSameFrames) {
  const int32_t kind = GetParam();
  const std::vector<uint64_t> fast = run_hashes(kind, 0);
  EXPECT_EQ(fast, run_hashes(kind, 1));
  EXPECT_NE(fast[5], fast[30]);  // the frames do change
}

INSTANTIATE_TEST_SUITE_P(Kinds, ZaxxonKinds, testing::Values(1, 2, 3, 4, 5, 6));

TEST(Zaxxon, ExitReportAndStateDumpOfTheDocumentedSize) {
  start(1);
  for (int i = 0; i < 3; i++) zaxxon_run_frame(0);
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "vld_zaxxon_dump";
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  setenv("VLD_UI_EVENTS", "1", 1);
  testing::internal::CaptureStderr();
  zaxxon_exit_report();
  std::string err = testing::internal::GetCapturedStderr();
  unsetenv("VLD_UI_EVENTS");
  fs::current_path(old);
  EXPECT_EQ(err.rfind("ZAXXON profile=1 frames=3 ", 0), 0u) << err;
  EXPECT_NE(err.find(" errors=0 "), std::string::npos);
  // Data and opcode images, video and colour RAM, sprite RAM, two latch words, the
  // scroll and the 224 x 256 16-bit frame buffer.
  EXPECT_EQ(fs::file_size(dir / "ZSTATE.BIN"), 65536u * 2 + 1024 * 2 + 256 + 8 + 4 + 0x1C000);
  // A dump that cannot be created costs one line on the error output.
  fs::remove(dir / "ZSTATE.BIN");
  fs::create_directory(dir / "ZSTATE.BIN");
  fs::current_path(dir);
  setenv("VLD_UI_EVENTS", "1", 1);
  testing::internal::CaptureStderr();
  zaxxon_exit_report();
  err = testing::internal::GetCapturedStderr();
  unsetenv("VLD_UI_EVENTS");
  fs::current_path(old);
  EXPECT_NE(err.find("\ncannot write ZSTATE.BIN\n"), std::string::npos) << err;
  fs::remove_all(dir);
}

TEST(Zaxxon, Kind3MapRepeatsEvery2048RowsOthersDoNot) {
  start(3);
  zaxxon_build_background();
  EXPECT_EQ(0, std::memcmp(zaxxon.background[5], zaxxon.background[5 + 2048], 256));
  EXPECT_NE(0, std::memcmp(zaxxon.background[5], zaxxon.background[5 + 1024], 256));
  start(1);
  zaxxon_build_background();
  EXPECT_NE(0, std::memcmp(zaxxon.background[5], zaxxon.background[5 + 2048], 256));
}

TEST(Zaxxon, Kind3DmaWithCountZeroCopiesOneRecord) {
  start(3);
  // Two records at 0x8100 and 0x8120 selecting entries 2 and 3.
  const uint8_t recs[2][5] = {{2, 10, 11, 12, 13}, {3, 20, 21, 22, 23}};
  for (int r = 0; r < 2; r++)
    for (int i = 0; i < 5; i++) zaxxon_mem_write(0x8100 + 32 * r + i, recs[r][i]);
  zaxxon_mem_write(0xC030, 0x00);
  zaxxon_mem_write(0xC031, 0x81);
  zaxxon_mem_write(0xC032, 0);
  zaxxon_mem_write(0xC033, 1);
  EXPECT_EQ(zaxxon.sprite_ram[8], 10);
  EXPECT_EQ(zaxxon.sprite_ram[11], 13);
  EXPECT_EQ(zaxxon.sprite_ram[12], 0);  // the second record was not copied
  EXPECT_EQ(zaxxon.dma_bytes, 0u);
  zaxxon_mem_write(0xC033, 0);          // only a 1 starts a copy
  zaxxon_mem_write(0xC032, 1);
  zaxxon_mem_write(0xC033, 1);
  EXPECT_EQ(zaxxon.sprite_ram[12], 20);
}

TEST(Zaxxon, LatchWritesClearCoinsAndTheVblankRequest) {
  start(1);
  zaxxon.coin_latch = 7;
  zaxxon_mem_write(0xC001, 1);  // writing 1 leaves the coin latch bit
  EXPECT_EQ(zaxxon.coin_latch, 7);
  zaxxon_mem_write(0xC001, 0);
  EXPECT_EQ(zaxxon.coin_latch, 5);
  zaxxon.vblank_irq = 1;
  zaxxon_mem_write(0xE0F1, 0);  // another bit: the request stays
  EXPECT_EQ(zaxxon.vblank_irq, 1);
  zaxxon_mem_write(0xE0F0, 0);
  EXPECT_EQ(zaxxon.vblank_irq, 0);
  zaxxon_mem_write(0xE0F9, 0xFF);
  zaxxon_mem_write(0xE0F8, 0x34);
  EXPECT_EQ(zaxxon.scroll, 0x734u);
}

TEST(Zaxxon, VblankRequestOnlyWithTheEnableAndItStaysPending) {
  start(1);
  zaxxon_run_frame(0);  // the program enables the request again in every handler
  auto counted = [] { return zaxxon.main_mem[0x6000] | zaxxon.main_mem[0x6001] << 8; };
  const int before = counted();
  zaxxon.latch[1] &= ~1u;  // enable off: no request at line 240
  for (int i = 0; i < 3; i++) zaxxon_run_frame(0);
  EXPECT_EQ(zaxxon.vblank_irq, 0);
  EXPECT_EQ(counted(), before);
  // A request made while interrupts are disabled waits across lines and frames.
  zaxxon.latch[1] |= 1;
  zaxxon.cpu[0].context.iff1 = 0;
  for (int i = 0; i < 2; i++) zaxxon_run_frame(0);
  EXPECT_EQ(zaxxon.vblank_irq, 1);
  EXPECT_EQ(counted(), before);
  zaxxon.cpu[0].context.iff1 = 1;
  zaxxon_run_frame(0);  // the waiting request at once, then this frame's own
  EXPECT_EQ(counted(), before + 2);
}

TEST(Zaxxon, AcceptanceInMode2IsPaidFromTheNextBudget) {
  start(1);
  zaxxon_run_frame(0);
  Z80SliceCpu& c = zaxxon.cpu[0];
  c.context.iff1 = 1;
  c.context.int_mode = 2;
  c.carry = 0;
  const uint32_t total = c.total;
  zaxxon_run_cpu(10, 0, 1);  // 19 acceptance cycles exceed the budget of 10: nothing runs
  EXPECT_EQ(c.carry, 9);
  EXPECT_EQ(c.total, total + 19);
  zaxxon_run_cpu(5, 0, 0);
  EXPECT_EQ(c.carry, 4);
}

TEST(Zaxxon, RingClipsAtTheDocumentedBoundsAndPullRepeatsWhenEmpty) {
  start(1);
  struct Case { int32_t g; int8_t want; uint32_t clips; };
  const Case cases[] = {{32767, 127, 0}, {32768, 127, 1}, {-33023, -128, 0}, {-33024, -128, 1}, {-255, 0, 0}, {512, 2, 0}};
  for (const Case& t : cases) {
    zaxxon.clipped = 0;
    zaxxon_ring_push(t.g);
    int8_t out;
    zaxxon_audio_pull(&out, 1, 22050);
    EXPECT_EQ(out, t.want) << t.g;
    EXPECT_EQ(zaxxon.clipped, t.clips) << t.g;
  }
  int8_t out[3];
  zaxxon_audio_pull(out, 3, 0);  // empty: the last byte again, counted
  EXPECT_EQ(out[2], 2);
  EXPECT_EQ(zaxxon.underrun, 3u);
  // At 44100 Hz every pushed byte is output twice.
  zaxxon_ring_push(256);
  zaxxon_ring_push(768);
  int8_t twice[4];
  zaxxon_audio_pull(twice, 4, 44100);
  EXPECT_EQ(std::vector<int8_t>(twice, twice + 4), (std::vector<int8_t>{1, 1, 3, 3}));
}

TEST(Zaxxon, SamplePpiStartsAndStopsChannelsOnEdges) {
  start(1);
  zaxxon_ppi_write(0, 0xFF);
  zaxxon_ppi_write(0, 0xEF);  // bit 4 falls: sample 0 looping
  EXPECT_EQ(zaxxon.channels[0].active, 1);
  EXPECT_EQ(zaxxon.channels[0].loop, 1);
  EXPECT_EQ(zaxxon.homing_volume, 3 * 157 + 500);
  zaxxon_ppi_write(0, 0xFF);  // rises: stopped
  EXPECT_EQ(zaxxon.channels[0].active, 0);
  zaxxon_ppi_write(1, 0x20);
  zaxxon_ppi_write(3, 0x80);  // mode word: port B bit 5 falls -> sample 5
  EXPECT_EQ(zaxxon.channels[5].active, 1);
  zaxxon_ppi_write(3, 0x07);  // port C bit 3 set, then reset: sample 9
  zaxxon_ppi_write(3, 0x06);
  EXPECT_EQ(zaxxon.channels[9].active, 1);
  EXPECT_EQ(zaxxon.triggers, 3u);
}

TEST(Zaxxon, PaletteWordFromTheColourTable) {
  start(1);
  std::vector<uint8_t> p = packet_bytes[1];
  zaxxon_packet = p.data();
  const uint8_t rgb[3] = {0xA8, 0x5C, 0x18};
  std::memcpy(p.data() + 0x60240 + 4 * 300, rgb, 3);
  // r 1010 1, g 0101 1 1, b 0001 1.
  EXPECT_EQ(zaxxon_palette_word(300), 0xA << 8 | 1 << 4 | 0x5 << 12 | 1 << 5 | 1 << 7 | 0x1 | 1 << 6);
  EXPECT_EQ(zaxxon_palette_word(512), 0);
  zaxxon_packet = packet_bytes[1].data();
}

}  // namespace

// The core's input bank (0xC4) pointed at a buffer of the test; bits active low.
struct InputBank {
  uint8_t bytes[65536];
  uint8_t* saved;
  InputBank() : saved(m68k_bank_ptr[0xC4]) {
    std::memset(bytes, 0xFF, sizeof bytes);
    m68k_bank_ptr[0xC4] = bytes;
  }
  ~InputBank() { m68k_bank_ptr[0xC4] = saved; }
};

TEST(Zaxxon, CoinsLatchOnRisingEdgesOnlyWhileEnabledAndDialsClamp) {
  InputBank bank;
  start(5);
  zaxxon_run_frame(0);
  zaxxon.latch[0] &= ~1u;              // coin 1 disabled
  zaxxon.coin_latch = 0;
  bank.bytes[0x1001] = 0xFE;           // coin 1 pressed
  zaxxon_map_inputs();
  EXPECT_EQ(zaxxon.coin_latch & 1, 0);
  zaxxon.latch[0] |= 1;                // enabled while held: still no latch
  zaxxon_map_inputs();
  EXPECT_EQ(zaxxon.coin_latch & 1, 0);
  bank.bytes[0x1001] = 0xFF;
  zaxxon_map_inputs();
  bank.bytes[0x1001] = 0xFE;           // a new press while enabled
  zaxxon_map_inputs();
  EXPECT_EQ(zaxxon.coin_latch & 1, 1);
  // Dial keys (kind 5: player bits 6 and 7) stop at 127 however long they are held.
  bank.bytes[0x1003] = 0xBF;
  for (int i = 0; i < 100; i++) zaxxon_map_inputs();
  EXPECT_EQ(zaxxon.dial[0], 127);
  EXPECT_EQ(zaxxon_dial_read(0), 127);
  EXPECT_EQ(zaxxon_dial_read(0), 0);
}
