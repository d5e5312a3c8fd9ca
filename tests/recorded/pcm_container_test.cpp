// Recorded-sound containers: the whole-file check, loading from a folder, and the two
// families' channel players.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "boards8/recorded/pcm_container.h"

namespace {

// Builds small ZPCM and GPCM sound files in memory, spoils or stores them, and tests what the
// container code makes of them. The tests get their bytes from make, which writes its number
// fields through put32, least significant byte first. The refusal table runs the check alone, the
// load test goes through real files and stderr, and the player tests check a container, lend it
// the bytes and then step its channels. A mix call returns a sum and also moves the channels on,
// so the order of those calls is part of the expected values.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// A valid container: entry k (k < count) holds lengths[k] samples of value 4 * (k + 1) * (i + 1).
std::vector<uint8_t> make(PcmFamily family, uint32_t count, std::vector<uint32_t> lengths) {
  // The table has this fixed size whatever count says, so samples start at byte 16 + 8 * 12 = 112
  // for ZPCM and 16 + 8 * 16 = 144 for GPCM. Entries beyond lengths stay {0, 0}.
  const uint32_t entries = family == PCM_ZAXXON ? 12 : 16;
  std::vector<uint8_t> b(16 + 8 * entries);
  std::memcpy(b.data(), family == PCM_ZAXXON ? "ZPCM" : "GPCM", 4);
  put32(b, 4, 22050);
  put32(b, 8, count);
  put32(b, 12, 1);
  for (uint32_t k = 0; k < lengths.size(); k++) {
    // The offset is the size so far, taken before the samples are appended: with lengths {2, 3} in
    // a ZPCM file, entry 0 starts at 112 and entry 1 at 116.
    put32(b, 16 + 8 * k, static_cast<uint32_t>(b.size()));
    put32(b, 20 + 8 * k, lengths[k]);
    for (uint32_t i = 0; i < lengths[k]; i++) {
      int16_t v = static_cast<int16_t>(4 * (k + 1) * (i + 1));
      b.push_back(static_cast<uint8_t>(v));
      b.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  return b;
}

TEST(PcmContainer, CheckAcceptsValidFilesAndRefusesEachBadField) {
  struct Case {
    const char* name;
    PcmFamily family;
    void (*spoil)(std::vector<uint8_t>&);
    bool ok;
  };
  // Lengths {2, 3} give 122 bytes of ZPCM or 154 of GPCM. Four samples in entry 1 of a GPCM file
  // would end at byte 156, too far even with one trailing byte added. Entries 5 and 11 lie beyond
  // the count of 2, so their refusals show that the whole table is checked.
  const Case cases[] = {
      {"valid ZPCM", PCM_ZAXXON, [](std::vector<uint8_t>&) {}, true},
      {"valid GPCM", PCM_G80, [](std::vector<uint8_t>&) {}, true},
      {"ZPCM ignores its version", PCM_ZAXXON, [](std::vector<uint8_t>& b) { put32(b, 12, 7); }, true},
      {"GPCM version 2", PCM_G80, [](std::vector<uint8_t>& b) { put32(b, 12, 2); }, false},
      {"magic of the other family", PCM_ZAXXON, [](std::vector<uint8_t>& b) { b[0] = 'G'; }, false},
      {"rate 44100", PCM_G80, [](std::vector<uint8_t>& b) { put32(b, 4, 44100); }, false},
      {"count one short", PCM_G80, [](std::vector<uint8_t>& b) { put32(b, 8, 1); }, false},
      {"GPCM entry {0,0}", PCM_G80, [](std::vector<uint8_t>& b) { put32(b, 16 + 8 * 5, 0); }, true},
      {"GPCM entry {16,100} inside the header", PCM_G80,
       [](std::vector<uint8_t>& b) { put32(b, 16 + 8 * 5, 16); put32(b, 20 + 8 * 5, 100); }, false},
      {"ZPCM entry inside the header is allowed", PCM_ZAXXON,
       [](std::vector<uint8_t>& b) { put32(b, 16 + 8 * 11, 100); put32(b, 20 + 8 * 11, 1); }, true},
      {"unused entry past the end", PCM_ZAXXON,
       [](std::vector<uint8_t>& b) { put32(b, 16 + 8 * 11, static_cast<uint32_t>(b.size()) + 1); }, false},
      {"last sample one past the end", PCM_G80,
       [](std::vector<uint8_t>& b) { put32(b, 20 + 8 * 1, 4); }, false},
      {"odd trailing byte cannot hold a sample", PCM_G80,
       [](std::vector<uint8_t>& b) { b.push_back(0); put32(b, 20 + 8 * 1, 4); }, false},
      {"header cut short", PCM_ZAXXON, [](std::vector<uint8_t>& b) { b.resize(111); }, false},
  };
  for (const Case& t : cases) {
    // Entry 1 ends exactly at the end of the file: its last sample is the file's last two bytes.
    std::vector<uint8_t> b = make(t.family, 2, {2, 3});
    t.spoil(b);
    PcmContainer c{};
    // The size is read after the spoiling, because some cases shorten or lengthen the file.
    const char* why = pcm_container_check(&c, b.data(), static_cast<uint32_t>(b.size()), t.family, 2);
    EXPECT_EQ(why == nullptr, t.ok) << t.name << ": " << (why ? why : "accepted");
  }
}

TEST(PcmContainer, LoadRefusesABadFileWithOneLineAndMarksItMissing) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "vld_pcm_load";
  fs::create_directories(dir);
  std::string folder = dir.string() + "/";
  std::vector<uint8_t> good = make(PCM_ZAXXON, 5, {3, 1, 1, 1, 1});
  std::vector<uint8_t> bad = good;
  put32(bad, 4, 11025);
  for (auto& [name, bytes] : {std::pair{"GOOD.PCM", good}, std::pair{"BAD.PCM", bad}}) {
    FILE* f = std::fopen((folder + name).c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  PcmContainer c{};
  pcm_container_init(&c);
  testing::internal::CaptureStderr();
  pcm_container_load(&c, folder.c_str(), "GOOD.PCM", PCM_ZAXXON, 5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(c.missing, 0);
  // Entry 0 holds 4, 8, 12, so index 2 reads 12.
  EXPECT_EQ(pcm_sample(&c, 0, 2), 12);

  testing::internal::CaptureStderr();
  // The container still holds the good file here, so the refusal must also take that image away.
  pcm_container_load(&c, folder.c_str(), "BAD.PCM", PCM_ZAXXON, 5);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("BAD.PCM refused: bad sample rate"), std::string::npos) << err;
  EXPECT_EQ(c.missing, 1);
  EXPECT_EQ(c.image, nullptr);

  testing::internal::CaptureStderr();
  pcm_container_load(&c, folder.c_str(), "NONE.PCM", PCM_G80, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "G80 missing sound " + folder + "NONE.PCM\n");
  EXPECT_EQ(c.missing, 1);
  PcmChannel ch[12] = {};
  // A started channel makes sure that the zero below comes from the missing container and not from
  // idle channels.
  pcm_g80_start(&ch[0], 0, 1);
  uint32_t steps[12] = {256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256};
  EXPECT_EQ(pcm_g80_mix(&c, ch, steps), 0);  // no container: silence
  fs::remove_all(dir);
}

TEST(PcmContainer, ZaxxonChannelsPlayWholeSamplesAndScaleTheLastTwo) {
  std::vector<uint8_t> b = make(PCM_ZAXXON, 12, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0});
  PcmContainer c{};
  ASSERT_EQ(pcm_container_check(&c, b.data(), static_cast<uint32_t>(b.size()), PCM_ZAXXON, 12), nullptr);
  // The vector keeps owning the bytes; the container only points at them, and the pointer is
  // cleared at the end of the test.
  c.image = b.data();
  PcmChannel ch[12] = {};
  pcm_zaxxon_start(&ch[0], 0);  // length 1, once: one sample, then silent
  pcm_zaxxon_start(&ch[10], 1); // looping, volume 814/1000
  pcm_zaxxon_start(&ch[1], 1);  // empty entry: skipped
  // Sample 0 of entry 0 is 4 -> 1; entry 10 gives 44, 88: (44 * 814 / 1000) / 4 = 8.
  EXPECT_EQ(pcm_zaxxon_mix(&c, ch, 814), 1 + 8);
  EXPECT_EQ(ch[0].active, 0);
  // In whole numbers 88 * 814 / 1000 is 71, and 71 / 4 is 17. Channel 0 has ended and adds
  // nothing.
  EXPECT_EQ(pcm_zaxxon_mix(&c, ch, 814), (88 * 814 / 1000) / 4);
  EXPECT_EQ(pcm_zaxxon_mix(&c, ch, 814), 8);  // looped back to sample 0
  c.image = nullptr;
}

TEST(PcmContainer, G80LoopWrapsByTheRemainderSoTheFractionCarriesOn) {
  std::vector<uint8_t> b = make(PCM_G80, 2, {3, 2});
  PcmContainer c{};
  ASSERT_EQ(pcm_container_check(&c, b.data(), static_cast<uint32_t>(b.size()), PCM_G80, 2), nullptr);
  c.image = b.data();
  PcmChannel ch[12] = {};
  // A step counts 1/256 of a sample: 256 moves a channel one sample per mix, 400 a little over one
  // and a half.
  uint32_t steps[12] = {400, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256};
  pcm_g80_start(&ch[0], 0, 1);  // entry 0: 4, 8, 12 -> 1, 2, 3
  pcm_g80_start(&ch[5], 1, 0);  // entry 1 once: 8, 16 -> 2, 4
  std::vector<int32_t> got;
  for (int i = 0; i < 4; i++) got.push_back(pcm_g80_mix(&c, ch, steps));
  // Channel 0 positions 0, 400, 800 (index 3 -> wraps to 800 - 768 = 32 -> index 0), 432.
  EXPECT_EQ(got, (std::vector<int32_t>{1 + 2, 2 + 4, 1, 2}));
  EXPECT_EQ(ch[5].active, 0);
  // The mixed values alone could not tell the remainder from a restart at 0, since positions 432
  // and 400 both read index 1. The end position can: 832 here, 800 after a plain restart. It is
  // past 768 because the wrap waits for the next mix.
  EXPECT_EQ(ch[0].position, 432u + 400u);
  c.image = nullptr;
}

}  // namespace
