// G-80 raster: synthetic packets of every kind run for 600 frames, the audio ratio,
// the write-address decoding, the collision rule, the status-read debt, the two
// composition paths, the speech processor's clock and the state dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "boards8/g80/g80.h"
#include "cpu68k/m68k.h"

namespace {

std::vector<uint8_t> packets[7];

void start(int32_t kind) {
  std::vector<uint8_t>& p = packets[kind];
  if (p.empty()) {
    std::ifstream f(std::string(VLD_G80_FIXTURES) + "/g" + std::to_string(kind) + ".pak", std::ios::binary);
    p.assign(std::istreambuf_iterator<char>(f), {});
  }
  ASSERT_EQ(p.size(), 460160u);
  g80_init();
  g80_board_kind = kind;
  g80_packet = p.data();
}

uint32_t counted_frames() { return g80.main_mem[0xC800] | g80.main_mem[0xC801] << 8; }

uint64_t frame_hash() {
  uint64_t h = 1469598103934665603ull;
  for (const auto& row : g80.lines)
    for (uint16_t v : row) h = (h ^ v) * 1099511628211ull;
  return h ^ g80.collision;
}

class G80Kinds : public testing::TestWithParam<int32_t> {};

TEST_P(G80Kinds, SixHundredFramesRunCleanWithTheirSound) {
  const int32_t kind = GetParam();
  start(kind);
  testing::internal::CaptureStderr();
  int32_t nonzero = 0;
  for (int i = 0; i < 600; i++) {
    g80_run_frame(0);
    int8_t buf[400];
    g80_audio_pull(buf, 400, 22050);
    for (int8_t v : buf) nonzero += v != 0;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g80.errors, 0u) << err;
  // The program's set-up takes its first frames before it enables the interrupt.
  EXPECT_NEAR(counted_frames(), 600, 2);
  // 22050 samples per 15720 lines.
  EXPECT_EQ(g80.produced, 600u * 262 * 22050 / 15720);
  EXPECT_EQ(g80.speech_cpu.failed + g80.usb.cpu.failed + g80.upd.cpu.failed, 0) << err;
  switch (kind) {
    case 1: EXPECT_GT(g80.speech_cpu.instructions, 10000u); break;
    case 4: EXPECT_GT(g80.upd.dac_writes, 100000u); break;
    case 5: EXPECT_GT(g80.usb.cpu.instructions, 100000u); break;
    case 6:
      EXPECT_GT(g80.psg_writes, 1000u);
      EXPECT_NEAR(g80.cpu[1].total, 10.0 * 4000000, 4000000 * 0.01);
      break;
    default: break;
  }
  // Kind 3 makes no sound without its recorded sounds; the others all sound.
  if (kind != 3) {
    EXPECT_GT(nonzero, 1000) << "kind " << kind;
  }
}

// Frame hashes over 30 frames with the flips changed along the way.
std::vector<uint64_t> run_hashes(int32_t kind, int32_t scalar) {
  start(kind);
  std::vector<uint64_t> hashes;
  for (int frame = 0; frame < 30; frame++) {
    g80.scalar = scalar;
    g80_run_frame(0);
    hashes.push_back(frame_hash());
    if (frame % 5 == 2) g80.control ^= 0x09;       // character and background flips
    if (frame % 7 == 3) g80.bg_control ^= 0x01;    // kind 3's own flip
  }
  return hashes;
}

TEST_P(G80Kinds, FastAndReferenceCompositionGiveTheSameFrames) {
  const int32_t kind = GetParam();
  const std::vector<uint64_t> fast = run_hashes(kind, 0);
  EXPECT_EQ(fast, run_hashes(kind, 1));
}

INSTANTIATE_TEST_SUITE_P(Kinds, G80Kinds, testing::Values(1, 2, 3, 4, 5, 6));

// The permutations as their table gives them: where bits 3-7 go, the inverted bit.
uint32_t table_permute(uint32_t low, int selector) {
  static const int to[3][5] = {{4, 6, 5, 2, 3}, {6, 2, 4, 5, 3}, {5, 4, 2, 3, 6}};
  static const int invert[3] = {7, 5, 4};
  if (selector == 3) return low;
  uint32_t out = (low & 3) | ((low >> 2) & 1) << 7;
  for (int b = 3; b < 8; b++) out |= ((low >> b) & 1) << to[selector][b - 3];
  return out ^ (1u << invert[selector]);
}

TEST(G80, WriteAddressDecodingOfTheFourChipsAndEverySelector) {
  struct Chip {
    uint32_t number;
    int (*selector)(uint32_t key);
  };
  const Chip chips[] = {
      {62, [](uint32_t k) { return static_cast<int>(k & 3); }},
      {63, [](uint32_t k) { return static_cast<int>((k & 1) | ((k >> 2) & 2)); }},
      {70, [](uint32_t k) { return static_cast<int>("\2\3\0\1"[(k & 1) | ((k >> 2) & 2)]); }},
      {82, [](uint32_t k) { return static_cast<int>("\3\2\1\0"[(k & 1) | ((k >> 3) & 2)]); }},
  };
  for (const Chip& c : chips) {
    bool seen[4] = {};
    for (uint32_t key = 0x1200; key < 0x1220; key++) {
      const int sel = c.selector(key);
      seen[sel] = true;
      for (uint32_t low = 0; low < 256; low++) {
        ASSERT_EQ(g80_decrypt_address(c.number, static_cast<int32_t>(key), 0xC900 | low), 0xC900 | table_permute(low, sel))
            << "chip " << c.number << " key " << key << " low " << low;
      }
    }
    for (bool s : seen) EXPECT_TRUE(s) << c.number;  // all four selectors reached
  }
  // Other chips and an idle key leave the address alone.
  EXPECT_EQ(g80_decrypt_address(64, 0x1201, 0xC9A5), 0xC9A5u);
  EXPECT_EQ(g80_decrypt_address(76, 0x1201, 0xC9A5), 0xC9A5u);
  EXPECT_EQ(g80_decrypt_address(62, -1, 0xC9A5), 0xC9A5u);
}

// Runs one instruction sequence on the main CPU from address at.
void run_main_at(uint32_t at, std::vector<uint8_t> code, int32_t cycles) {
  for (size_t i = 0; i < code.size(); i++) g80.main_mem[at + i] = g80.main_ops[at + i] = code[i];
  g80.cpu[0].context.pc = static_cast<uint16_t>(at);
  g80.cpu[0].context.iff1 = 0;
  g80.cpu[0].carry = 0;
  g80_run_cpu(0, cycles);
}

TEST(G80, OnlyLdNnAIsDecodedAndChip62LeavesAddressClass3Alone) {
  start(1);  // chip 62
  g80_run_frame(0);
  const uint8_t ld_nn_a[] = {0x3E, 0x77, 0x32, 0xF0, 0xC9, 0x18, 0xFE};  // LD A,0x77; LD (0xC9F0),A; JR $
  for (uint32_t at : {0x2000u, 0x2001u, 0x2002u, 0x1FFFu}) {
    std::memset(g80.main_mem + 0xC900, 0, 256);
    run_main_at(at - 2 + 2, std::vector<uint8_t>(ld_nn_a, ld_nn_a + 7), 60);
    const uint32_t opcode_at = at + 2;  // the LD (nn),A opcode
    const uint32_t want = 0xC900 | table_permute(0xF0, static_cast<int>(opcode_at & 3));
    EXPECT_EQ(g80.main_mem[want], 0x77) << std::hex << opcode_at;
    if ((opcode_at & 3) == 3) {
      EXPECT_EQ(g80.main_mem[0xC9F0], 0x77);
    }
  }
  // LD (HL),A is never decoded.
  std::memset(g80.main_mem + 0xC900, 0, 256);
  run_main_at(0x2100, {0x21, 0xF0, 0xC9, 0x3E, 0x55, 0x77, 0x18, 0xFE}, 60);
  EXPECT_EQ(g80.main_mem[0xC9F0], 0x55);
}

TEST(G80, StatusReadOfTheSoundBoardIsOwedByTheNextSlice) {
  start(5);
  g80_run_frame(0);
  const uint32_t total = g80.cpu[0].total;
  run_main_at(0x2000, {0xDB, 0x3F, 0x18, 0xFE}, 41);  // IN A,(0x3F); JR $
  const int32_t carry = g80.cpu[0].carry;
  EXPECT_GT(carry, 200 - 41);  // the slice's own overrun or shortfall, plus the 200
  EXPECT_LT(carry, 200 + 41);
  EXPECT_LT(g80.cpu[0].total - total, 41u + 30);  // the 200 are not counted as run
  // The next slices run nothing until the debt is paid.
  g80_run_cpu(0, 41);
  EXPECT_EQ(g80.cpu[0].carry, carry - 41);
}

TEST(G80, Kind3CollisionOnlyForCodes16To31OverBackgroundWithAColour) {
  for (uint32_t code : {16u, 31u, 15u, 32u}) {
    for (uint8_t colour : {0, 9}) {
      start(3);
      g80_run_frame(0);
      g80.scalar = 1;
      std::memset(g80.main_mem + 0xE000, code, 1024);   // one code everywhere
      std::memset(g80.main_mem + 0xE800, 0xFF, 2048);   // pixel 1 everywhere
      std::memset(g80.main_mem + 0xF800, 0x00, 2048);
      std::memset(g80.palette_ram, colour, 64);
      g80.bg_enable = 0;
      g80.collision = 0;
      g80_render_line(100);
      const bool expect = code >= 16 && code < 32 && colour != 0;
      EXPECT_EQ(g80.collision, expect ? 1 : 0) << code << " " << int(colour);
      // The flag stays until the program clears it through port 0x0B.
      g80_render_line(101);
      if (expect) {
        g80.line = 101;
        g80.render_next = 102;
        g80_port_out(0x0B, 0);
        EXPECT_EQ(g80.collision, 0);
      }
    }
  }
}

TEST(G80, PaletteWordMasksItsIndexTo127) {
  start(4);
  g80_run_frame(0);
  g80.palette_ram[72] = 17;
  EXPECT_EQ(g80_palette_word(72 + 128), g80_palette_word(72));
  EXPECT_EQ(g80_palette_word(72 + 0x7F80), g80_palette_word(72));
}

TEST(G80, SpeechProcessorGets400000CyclesPer3867120AndAQuietDacGivesZeros) {
  start(4);
  g80_run_frame(0);
  G80Upd7751& u = g80.upd;
  u.cpu.p1 = 0x80;
  u.run_flags = 2;  // not running: every cycle only averages the DAC
  u.ring_read = u.ring_write = 0;
  u.dac_phase = u.dac_sum = u.dac_count = 0;
  u.sync_frac = 0;
  uint32_t tick = u.sync_tick;
  uint32_t samples = 0;
  for (uint32_t done = 0; done < 3867120;) {
    const uint32_t step = std::min<uint32_t>(1 + (done % 97), 3867120 - done);  // uneven catch-ups
    tick += step;
    done += step;
    g80_upd7751_run(tick);
    while (u.ring_read != u.ring_write) {
      EXPECT_EQ(u.ring[u.ring_read], 0);
      u.ring_read = (u.ring_read + 1) & 16383;
      samples++;
    }
  }
  EXPECT_EQ(u.sync_frac, 0u);
  EXPECT_EQ(samples, 22050u);  // 400,000 cycles of DAC averaging
}

TEST(G80, Kind6VblankRequestStaysUntilAcknowledgedOthersClearOnAcceptance) {
  for (int32_t kind : {6, 4}) {
    start(kind);
    g80_run_frame(0);
    g80.irq = 1;
    g80.cpu[0].context.iff1 = 1;
    g80.cpu[0].carry = 0;
    g80_run_cpu(0, 41);
    EXPECT_EQ(g80.irq, kind == 6 ? 1 : 0) << kind;
    if (kind == 6) {
      g80_port_out(0x40, 0);
      EXPECT_EQ(g80.irq, 0);
    }
  }
}

TEST(G80, MelodyIsSilentWhileStoppedAndToneBankFadesOut) {
  start(2);
  g80_run_frame(0);
  g80_ppi_write(1, 0x10);  // port B bit 4: stop
  std::memset(g80.voices, 0, sizeof g80.voices);
  for (int i = 0; i < 100; i++) EXPECT_EQ(g80_sample(), 0);
  start(4);
  g80_run_frame(0);
  std::memset(g80.tones, 0, sizeof g80.tones);
  g80.upd.ring_read = g80.upd.ring_write;
  g80.upd.run_flags = 2;
  g80_tone_port_write(0x08);  // note 440 Hz, the harmonics the table enables
  int32_t first = 0, last = 0;
  for (int i = 0; i < 11025; i++) {
    g80.upd.ring_read = g80.upd.ring_write;
    const int32_t v = g80_sample();
    if (i < 200) first = std::max(first, std::abs(v));
    if (i >= 10000) last = std::max(last, std::abs(v));
  }
  EXPECT_GT(first, 1000);
  EXPECT_LT(last, first / 8);
  g80.upd.ring_read = g80.upd.ring_write;
  EXPECT_EQ(g80_sample(), 0);  // every countdown reached 0
}

TEST(G80, ExitReportsAndStateDumpOfTheDocumentedSize) {
  start(5);
  for (int i = 0; i < 2; i++) g80_run_frame(0);
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "vld_g80_dump";
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  setenv("VLD_UI_EVENTS", "1", 1);
  testing::internal::CaptureStderr();
  g80_exit_report();
  g80_sound_report();
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("VLD_UI_EVENTS");
  fs::current_path(old);
  EXPECT_EQ(err.rfind("G80 profile=5 frames=2 ", 0), 0u) << err;
  EXPECT_NE(err.find("\nG80SOUND produced="), std::string::npos) << err;
  EXPECT_EQ(fs::file_size(dir / "GSTATE.BIN"), 65536u * 2 + 128 + 0x1C000 + 4096);
  fs::remove_all(dir);
}

}  // namespace

TEST(G80, ACoinHeldDownGivesOneThreeFramePulse) {
  uint8_t bytes[65536];
  std::memset(bytes, 0xFF, sizeof bytes);
  uint8_t* saved = m68k_bank_ptr[0xC4];
  m68k_bank_ptr[0xC4] = bytes;
  start(2);
  g80_map_inputs();
  bytes[0x1001] = 0xFE;  // coin 1 pressed and held
  std::vector<int> low;
  for (int frame = 0; frame < 6; frame++) {
    g80_map_inputs();
    low.push_back((g80.inputs[1] & 1) ? 0 : 1);
  }
  m68k_bank_ptr[0xC4] = saved;
  EXPECT_EQ(low, (std::vector<int>{1, 1, 1, 0, 0, 0}));
}
