// PCX: the writer's byte layout (escapes, padding, palette scaling, the 24-bit form),
// the reader's decoding and refusals, the round trip, and an outside reader's opinion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "boards68k/board16.h"
#include "core/emu_seams.h"
#include "platform/platform.h"
#include "file_limit.h"
#include "platform_fixture.h"

namespace {

class PcxFileTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    win_init();
    bmp_init();
    road_board_kind = 0;
    road_rgb_layer_valid = 0;
    emu_center_x = emu_center_y = 0;
  }
  void TearDown() override {
    if (bmp_screen) bmp_destroy(bmp_screen);
    road_board_kind = 0;
    road_rgb_layer_valid = 0;
    ScratchDir::TearDown();
  }
  std::vector<uint8_t> bytes(const std::string& name) {
    std::string s = read(name);
    return std::vector<uint8_t>(s.begin(), s.end());
  }
  // A PCX header with the given fields and the picture data after it.
  static std::string pcx(int xmax, int ymax, int line, const std::string& data, int bpp = 8,
                         int planes = 1, int maker = 10) {
    std::string h(128, '\0');
    h[0] = char(maker);
    h[1] = 5;
    h[2] = 1;
    h[3] = char(bpp);
    h[8] = char(xmax & 255);
    h[9] = char(xmax >> 8);
    h[10] = char(ymax & 255);
    h[11] = char(ymax >> 8);
    h[65] = char(planes);
    h[66] = char(line & 255);
    h[67] = char(line >> 8);
    return h + data;
  }
};

TEST_F(PcxFileTest, WriterLayout) {
  Bitmap* b = bmp_create(321, 2);  // odd width: 322 bytes per line, the last one 0
  for (int x = 0; x < 321; ++x) b->rows[0][x] = 5;
  b->rows[0][0] = 200;  // escaped: 193, 200
  b->rows[0][1] = 191;  // as itself
  b->rows[0][2] = 192;  // the smallest escaped value
  b->rows[1][320] = 255;
  PaletteEntry pal[256] = {};
  pal[0] = {63, 32, 1, 0};
  pal[255] = {62, 31, 0, 0};
  win_audio_services = 0;
  ASSERT_EQ(bmp_save_pcx(path("a.pcx").c_str(), b, pal), 0);
  EXPECT_EQ(win_audio_services, 1u);  // before row 0 (and every 32nd row)
  std::vector<uint8_t> f = bytes("a.pcx");
  ASSERT_GE(f.size(), 128u + 769u);
  const std::vector<uint8_t> head = {10, 5, 1, 8, 0, 0, 0, 0, 64, 1, 1, 0};
  EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 12), head);
  EXPECT_EQ(f[65], 1);                    // planes
  EXPECT_EQ(f[66] | f[67] << 8, 322);     // bytes per line
  EXPECT_EQ(f[68] | f[69] << 8, 1);
  for (size_t i = 12; i < 128; ++i) {
    if (i != 65 && i != 66 && i != 67 && i != 68) {
      EXPECT_EQ(f[i], 0) << i;
    }
  }
  const std::vector<uint8_t> row0 = {193, 200, 191, 193, 192, 5, 5};
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 128, f.begin() + 135), row0);
  // Row 0: 322 values, two of them escaped; row 1: 321 zeros but pixel 320 (255,
  // escaped) and the padding 0.
  size_t row1 = 128 + 324;
  EXPECT_EQ(f[row1 + 319], 0);
  EXPECT_EQ(f[row1 + 320], 193);
  EXPECT_EQ(f[row1 + 321], 255);
  EXPECT_EQ(f[row1 + 322], 0);  // the padding byte
  size_t trailer = row1 + 323;
  ASSERT_EQ(f.size(), trailer + 769);
  EXPECT_EQ(f[trailer], 12);
  EXPECT_EQ(f[trailer + 1], 255);  // 63 -> 255
  EXPECT_EQ(f[trailer + 2], 129);  // 32 -> 129
  EXPECT_EQ(f[trailer + 3], 4);    // 1 -> 4
  EXPECT_EQ(f[trailer + 766], 250);  // 62 -> 250
  EXPECT_EQ(f[trailer + 767], 125);  // 31 -> 125
  bmp_destroy(b);

  Bitmap* tall = bmp_create(4, 65);
  win_audio_services = 0;
  bmp_save_pcx(path("t.pcx").c_str(), tall, pal);
  EXPECT_EQ(win_audio_services, 3u);  // rows 0, 32 and 64
  EXPECT_EQ(bmp_save_pcx(path("no/such/folder.pcx").c_str(), tall, pal), -1);
  bmp_destroy(tall);
}

// A disk that fills up during a snapshot leaves neither an empty nor a cut picture.
TEST_F(PcxFileTest, FullDiskLeavesNoPicture) {
  Bitmap* b = bmp_create(320, 224);
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 320; ++x) b->rows[y][x] = uint8_t(200 + (x + y) % 50);  // all escaped
  PaletteEntry palette[256] = {};
  {
    FileSizeLimit full(4096);
    EXPECT_EQ(bmp_save_pcx(path("native-test.pcx").c_str(), b, palette), -1);
  }
  EXPECT_EQ(read("native-test.pcx"), "<missing>");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 0);
  bmp_destroy(b);
}

TEST_F(PcxFileTest, RoundTrip) {
  Bitmap* b = bmp_create(37, 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) b->rows[y][x] = uint8_t(x * 7 + y * 31);
  PaletteEntry pal[256];
  for (int i = 0; i < 256; ++i) pal[i] = {uint8_t(i % 64), uint8_t((i * 3) % 64), uint8_t(63 - i % 64), 0};
  ASSERT_EQ(bmp_save_pcx(path("r.pcx").c_str(), b, pal), 0);
  PaletteEntry back[256] = {};
  Bitmap* r = bmp_load_pcx(path("r.pcx").c_str(), back);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->width, 37);
  ASSERT_EQ(r->height, 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(r->rows[y][x], b->rows[y][x]) << x << "," << y;
  // 6 bits -> 8 bits -> 6 bits gives every value back.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(back[i].r, pal[i].r);
    EXPECT_EQ(back[i].g, pal[i].g);
    EXPECT_EQ(back[i].b, pal[i].b);
  }
  bmp_destroy(b);
  bmp_destroy(r);
}

TEST_F(PcxFileTest, ReaderRuns) {
  // 6 x 3, 8 bytes per line. Row 0: four plain bytes, then a run of 10 twos starting 4
  // before the line end: it fills those 4 (two past the width) and loses 6. Row 1: a run of 0 writes
  // nothing, then 8 nines (the last two past the width, decoded but not stored). Row 2:
  // the file ends; it stays 0.
  std::string data = std::string("\x01\x03\x04\x05", 4) + "\xCA\x02" + "\xC0\x07" + "\xC8\x09";
  write("r.pcx", pcx(5, 2, 8, data));
  PaletteEntry pal[256];
  pal[3] = {1, 2, 3, 0};
  Bitmap* b = bmp_read_pcx(path("r.pcx").c_str(), pal);
  ASSERT_NE(b, nullptr);
  const uint8_t want[3][6] = {{1, 3, 4, 5, 2, 2}, {9, 9, 9, 9, 9, 9}, {0, 0, 0, 0, 0, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(b->rows[y][x], want[y][x]) << x << "," << y;
  // A file shorter than 769 bytes has no palette to read: the caller's stays.
  EXPECT_EQ(pal[3].g, 2);
  bmp_destroy(b);

  // Bytes per line 0: no data decoded; a palette at the end is read.
  std::string tail(768, '\0');
  tail[3] = char(255);
  tail[4] = char(128);
  write("p.pcx", pcx(1, 1, 0, std::string(1, '\x0C') + tail));
  b = bmp_read_pcx(path("p.pcx").c_str(), pal);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->rows[0][0], 0);
  EXPECT_EQ(pal[1].r, 63);
  EXPECT_EQ(pal[1].g, 32);
  EXPECT_EQ(pal[1].b, 0);
  bmp_destroy(b);
}

TEST_F(PcxFileTest, ReaderRefusals) {
  struct {
    const char* why;
    std::string file;
  } refused[] = {
      {"24 bits", pcx(3, 3, 4, "", 24)},
      {"3 planes", pcx(3, 3, 4, "", 8, 3)},
      {"maker", pcx(3, 3, 4, "", 8, 1, 11)},
      {"short header", pcx(3, 3, 4, "").substr(0, 127)},
      {"too wide", pcx(8192, 0, 2, "")},
      {"too high", pcx(0, 8192, 2, "")},
      {"both huge", pcx(65535, 65535, 65535, "")},
  };
  for (auto& c : refused) {
    write("bad.pcx", c.file);
    EXPECT_EQ(bmp_read_pcx(path("bad.pcx").c_str(), nullptr), nullptr) << c.why;
  }
  EXPECT_EQ(bmp_read_pcx(path("missing.pcx").c_str(), nullptr), nullptr);
  write("edge.pcx", pcx(8191, 0, 8192, ""));  // 8192 wide is still taken
  Bitmap* b = bmp_read_pcx(path("edge.pcx").c_str(), nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 8192);
  bmp_destroy(b);
}

TEST_F(PcxFileTest, RgbLayerSnapshotIs24Bit) {
  ASSERT_EQ(win_set_gfx_mode(1, 322, 226, 0, 0), 0);
  emu_center_x = 1;
  emu_center_y = 1;
  for (int i = 0; i < 320 * 224; ++i) road_rgb_layer[i] = 0x00C80A14u;  // 200, 10, 20
  bmp_set_color(3, PaletteEntry{63, 0, 32, 0});
  bmp_putpixel(bmp_screen, 2, 1, 3);
  road_board_kind = 18;
  road_rgb_layer_valid = 1;
  ASSERT_EQ(bmp_save_pcx(path("xy.pcx").c_str(), bmp_screen, bmp_palette), 0);
  std::vector<uint8_t> f = bytes("xy.pcx");
  EXPECT_EQ(f[65], 3);
  EXPECT_EQ(f[66] | f[67] << 8, 322);
  // Row 1: pixel 0 is outside the layer (black), pixel 1 the layer, pixel 2 the
  // palette; red plane line, then green, then blue. Rows are 322 + 322 + 322 values,
  // with each 200 escaped.
  // Row 0 lies above the layer: all black, 966 zeros.
  size_t row1 = 128 + 966;
  const std::vector<uint8_t> red = {0, 193, 200, 193, 255, 193, 200};
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + long(row1), f.begin() + long(row1) + 7), red);
  // No palette trailer: the file ends with the last blue value of the last row.
  size_t expect = 128 + 966;                       // row 0
  for (int y = 1; y < 226; ++y) {
    bool in = y >= 1 && y < 225;
    size_t red_len = in ? 322 + 320 : 322;  // 320 escaped values (200s and one 255)
    expect += red_len + 322 + 322;
  }
  EXPECT_EQ(f.size(), expect);
  // The same bitmap is written indexed when the layer is not valid this frame, and
  // when it is not the screen or the game view.
  road_rgb_layer_valid = 0;
  bmp_save_pcx(path("i.pcx").c_str(), bmp_screen, bmp_palette);
  EXPECT_EQ(bytes("i.pcx")[65], 1);
  road_rgb_layer_valid = 1;
  Bitmap* other = bmp_create(4, 4);
  bmp_save_pcx(path("o.pcx").c_str(), other, bmp_palette);
  EXPECT_EQ(bytes("o.pcx")[65], 1);
  bmp_destroy(other);
  win_shutdown();
}

TEST_F(PcxFileTest, ImageMagickReadsOurFiles) {
  if (std::system("identify -version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ImageMagick's identify is not installed; the outside check is skipped";
  Bitmap* b = bmp_create(321, 17);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 321; ++x) b->rows[y][x] = uint8_t(x + y);
  PaletteEntry pal[256] = {};
  for (int i = 0; i < 256; ++i) pal[i] = {uint8_t(i & 63), 0, uint8_t(i >> 2), 0};
  ASSERT_EQ(bmp_save_pcx(path("im.pcx").c_str(), b, pal), 0);
  bmp_destroy(b);
  std::string cmd = "identify -format '%m %w %h\\n' '" + path("im.pcx") + "' > '" +
                    path("im.txt") + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << read("im.txt");
  EXPECT_EQ(read("im.txt"), "PCX 321 17\n");
  // The pixel at (5, 3) is index 8: red 8 -> 32, blue 2 -> 8.
  cmd = "identify -format '%[pixel:p{5,3}]' '" + path("im.pcx") + "' > '" + path("px.txt") +
        "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << read("px.txt");
  EXPECT_EQ(read("px.txt"), "srgb(32,0,8)");
}

}  // namespace
