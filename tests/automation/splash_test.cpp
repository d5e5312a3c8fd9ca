// The splash: picture files, how it ends (time-out, key, click, controller, close), its
// presentation and capture, the text drawn on it; the bitmap-file reader and writer.
#include <sys/stat.h>

#include <cstring>

#include "automation_fixture.h"
#include "platform/bmp_file.h"
#include "platform/host/host_font.h"

namespace {

uint32_t le32(const std::string& s, size_t at) {
  return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

class SplashTest : public AutomationTest {
 protected:
  std::string err;
  void SetUp() override {
    AutomationTest::SetUp();
    setenv("VLD_UI_LOG", path("ui.log").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VLD_UI_LOG");
    unsetenv("VLD_PAD_TEST");
    AutomationTest::TearDown();
  }
  // A w x h picture: a blue-green gradient, so scaling shows.
  void make_picture(int32_t w, int32_t h) {
    mkdir("ART", 0755);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = uint32_t(x * 255 / w) << 8 | 0x40;
    ASSERT_EQ(bmp_file_write24("ART/30YEARS.BMP", px.data(), w, h), 0);
  }
  int32_t run() {
    testing::internal::CaptureStderr();
    int32_t r = win_splash();
    err = testing::internal::GetCapturedStderr();
    return r;
  }
  uint32_t duration() const {
    unsigned long ms = 0;
    int reason = 0;
    EXPECT_EQ(sscanf(err.c_str(), "ANNIVERSARY30 duration_ms=%lu reason=%d", &ms, &reason), 2) << err;
    EXPECT_EQ(reason, win_splash_reason);
    return uint32_t(ms);
  }
};

TEST_F(SplashTest, MissingPictureShowsNothing) {
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(err, "");
  EXPECT_FALSE(exists("ui.log"));
  mkdir("ART", 0755);
  write("ART/30YEARS.BMP", "BM not a picture");
  EXPECT_EQ(run(), 0);
}

TEST_F(SplashTest, WithoutInputItEndsAfterSevenAndAHalfSeconds) {
  make_picture(64, 40);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(win_splash_reason, 0);
  EXPECT_GE(duration(), 7500u);
  EXPECT_LT(duration(), 7510u);
  EXPECT_EQ(read("ui.log"), "ANNIVERSARY30_BEGIN noname\nANNIVERSARY30_END noname\n");
  EXPECT_EQ(win_splash_active, 0);
}

// How the splash ends, driven by scripted events on the fake clock: reason and the
// duration window it ends in.
TEST_F(SplashTest, EndReasons) {
  struct Case {
    const char* name;
    const char* script;
    int32_t reason;
    uint32_t min_ms, max_ms;
  };
  const Case cases[] = {
      // A key typed during the first 200 ms is kept and ends the splash just after.
      {"early key", "50 T 7680\n", 1, 200, 203},
      // A key held down ends it, and the splash waits for its release.
      {"held key", "300 K 30 1\n450 K 30 0\n", 1, 450, 453},
      // A button held from before the splash does not count; releasing and pressing does.
      {"click", "0 P 10 10 1\n400 P 10 10 0\n600 P 10 10 1\n650 P 10 10 0\n", 2, 650, 653},
      // A click with no hold time: its press and release reach one poll.
      {"quick click", "300 P 10 10 1\n300 P 10 10 0\n", 2, 300, 303},
      {"controller", "300 J 0 0 4096\n500 J 0 0 0\n", 3, 500, 503},
      {"quit request", "900 Q\n", 0, 900, 902},
  };
  make_picture(32, 20);
  setenv("VLD_PAD_TEST", "1", 1);
  Settings.joystick_mode = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    inp_script_init();
    load(c.script);
    inp_script_start_tick = host_ticks_ms();
    emu_quit = 0;
    memset(inp_key_state, 0, sizeof inp_key_state);
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(win_splash_reason, c.reason);
    uint32_t d = duration();
    EXPECT_GE(d, c.min_ms);
    EXPECT_LE(d, c.max_ms);
    EXPECT_EQ(inp_last_key, 0);  // the ending key does not reach the next screen
  }
}

TEST_F(SplashTest, ClosingTheWindowEndsItAtOnce) {
  make_picture(32, 20);
  HostEvent close{};
  close.type = HOST_EVENT_QUIT;
  host_push_event(close);
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(win_splash_reason, 0);
  EXPECT_LE(duration(), 2u);
  EXPECT_EQ(emu_quit, 1);
}

TEST_F(SplashTest, CaptureWritesWhatTheWindowShowsAsA24BitBitmap) {
  make_picture(64, 40);
  load("100 C shot.pcx\n150 Q\n");  // the splash is written as a bitmap whatever the extension
  ASSERT_EQ(run(), 1);
  std::string bmp = read("shot.pcx");
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  const uint32_t stride = 960 * 3;
  EXPECT_EQ(le32(bmp, 2), 54 + stride * 720);
  EXPECT_EQ(le32(bmp, 10), 54u);
  EXPECT_EQ(le32(bmp, 14), 40u);
  EXPECT_EQ(le32(bmp, 18), 960u);
  EXPECT_EQ(le32(bmp, 22), 720u);
  EXPECT_EQ(le32(bmp, 26), 24u << 16 | 1);
  EXPECT_EQ(le32(bmp, 34), stride * 720);
  ASSERT_EQ(bmp.size(), 54 + size_t(stride) * 720);
  // 64 x 40 fits 960 x 600 at y 60: the bottom 60 rows (first in the file) are black,
  // the picture starts right above them, its right edge is green.
  auto pixel = [&](int32_t x, int32_t y_from_bottom) {
    size_t at = 54 + size_t(y_from_bottom) * stride + size_t(x) * 3;
    return uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint8_t(bmp[at]);
  };
  EXPECT_EQ(pixel(500, 0), 0u);
  EXPECT_EQ(pixel(500, 59), 0u);
  EXPECT_EQ(pixel(0, 60) & 0xFF, 0x40u);
  EXPECT_GT(pixel(959, 60) >> 8 & 0xFF, 0xF0u);
  EXPECT_EQ(pixel(500, 660), 0u);
}

TEST_F(SplashTest, ResizingRecomposesAtTheNewSize) {
  make_picture(64, 40);
  host_headless_resize(1000, 500);
  load("100 C shot.bmp\n150 Q\n");
  ASSERT_EQ(run(), 1);
  std::string bmp = read("shot.bmp");
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(le32(bmp, 18), 1000u);
  EXPECT_EQ(le32(bmp, 22), 500u);
  // 800 x 500 at x 100: black bands left and right.
  size_t row = 54 + 250 * size_t(3000);
  EXPECT_EQ(bmp.substr(row + 99 * 3, 3), std::string(3, '\0'));
  EXPECT_NE(bmp.substr(row + 100 * 3, 3), std::string(3, '\0'));
  EXPECT_EQ(bmp.substr(row + 900 * 3, 3), std::string(3, '\0'));
}

TEST_F(SplashTest, TextLinesAreDrawnInTheirBands) {
  // The picture at the window's size is shown pixel for pixel; the headless back end
  // draws with the built-in font, so the colours of the lines show unmixed in places.
  make_picture(960, 720);
  load("10 C shot.bmp\n20 Q\n");
  ASSERT_EQ(run(), 1);
  std::string bmp = read("shot.bmp");
  ASSERT_EQ(bmp.size(), 54 + size_t(960) * 3 * 720);
  auto rows_with = [&](uint32_t colour, int32_t* first, int32_t* last) {
    *first = -1;
    *last = -1;
    for (int32_t y = 0; y < 720; ++y)
      for (int32_t x = 0; x < 960; ++x) {
        size_t at = 54 + size_t(719 - y) * 2880 + size_t(x) * 3;
        uint32_t c = uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint8_t(bmp[at]);
        if (c != colour) continue;
        if (*first < 0) *first = y;
        *last = y;
        EXPECT_GE(x, 96);  // within 1/10 .. 9/10 of the width
        EXPECT_LT(x, 864);
      }
  };
  int32_t first, last;
  rows_with(0xEECB8F, &first, &last);  // "30 years": band 445-575 of 1000
  EXPECT_GE(first, 720 * 445 / 1000);
  EXPECT_LT(last, 720 * 575 / 1000);
  EXPECT_GT(last - first, 40);         // glyphs about 104/1000 of the height tall
  rows_with(0xD5E3F4, &first, &last);  // "T H E": band 150-198
  EXPECT_GE(first, 108);
  EXPECT_LT(last, 143);
}

TEST(SystemFonts, RenderAntialiasedMasksWhenAvailable) {
  host_text_allow_headless(1);
  if (!host_text_available()) {
    host_text_allow_headless(0);
    GTEST_SKIP() << "SDL2_ttf or the DejaVu fonts are not installed";
  }
  HostTextMask regular, bold, serif;
  ASSERT_EQ(host_text_render("30 years", 0, 0, 40, &regular), 0);
  ASSERT_EQ(host_text_render("30 years", 0, 1, 40, &bold), 0);
  ASSERT_EQ(host_text_render("30 years", 1, 0, 40, &serif), 0);
  host_text_allow_headless(0);
  for (const HostTextMask* m : {&regular, &bold, &serif}) {
    EXPECT_GE(m->h, 40);  // the em plus the font's leading
    EXPECT_LE(m->h, 60);
    size_t full = 0, partial = 0;
    for (uint8_t a : m->alpha) full += a == 255, partial += a > 0 && a < 255;
    EXPECT_GT(full, 0u);
    EXPECT_GT(partial, 0u);  // antialiased edges
  }
  EXPECT_GT(bold.w, regular.w);
  HostTextMask none;
  EXPECT_EQ(host_text_render("x", 0, 0, 40, &none), -1);  // headless again: no system fonts
}

// The bitmap-file reader on hand-made files.
TEST(BmpFile, ReaderFormsAndRefusals) {
  auto header = [](int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t offset, size_t size) {
    std::vector<uint8_t> f(size, 0);
    auto put = [&](size_t at, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) f[at + i] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put(2, uint32_t(size), 4);
    put(10, offset, 4);
    put(14, 40, 4);
    put(18, uint32_t(w), 4);
    put(22, uint32_t(h), 4);
    put(26, 1, 2);
    put(28, bits, 2);
    put(30, compression, 4);
    return f;
  };
  // 8 bits, 2 x 2 bottom-up, two colours.
  std::vector<uint8_t> p8 = header(2, 2, 8, 0, 54 + 8, 54 + 8 + 8);
  p8[46] = 2;
  p8[54] = 0x30, p8[55] = 0x20, p8[56] = 0x10;  // colour 0: 0x102030
  p8[58] = 0xFF;                                 // colour 1: blue
  p8[62] = 1, p8[63] = 0;                        // bottom row: 1 0
  p8[66] = 0, p8[67] = 1;                        // top row: 0 1
  RgbPicture pic;
  ASSERT_EQ(bmp_file_decode(p8.data(), p8.size(), &pic), 0);
  EXPECT_EQ(pic.pixels, (std::vector<uint32_t>{0x102030, 0x0000FF, 0x0000FF, 0x102030}));
  // 32 bits top-down (negative height).
  std::vector<uint8_t> p32 = header(1, -2, 32, 0, 54, 54 + 8);
  p32[54] = 1, p32[55] = 2, p32[56] = 3;
  p32[58] = 4, p32[59] = 5, p32[60] = 6;
  ASSERT_EQ(bmp_file_decode(p32.data(), p32.size(), &pic), 0);
  EXPECT_EQ(pic.pixels, (std::vector<uint32_t>{0x030201, 0x060504}));
  // Refused: pixels beyond the file, run-length compression, 16 bits, no size.
  std::vector<uint8_t> short24 = header(4, 4, 24, 0, 54, 54 + 40);
  EXPECT_EQ(bmp_file_decode(short24.data(), short24.size(), &pic), -1);
  std::vector<uint8_t> rle = header(2, 2, 8, 1, 54 + 1024, 54 + 1024 + 16);
  EXPECT_EQ(bmp_file_decode(rle.data(), rle.size(), &pic), -1);
  std::vector<uint8_t> p16 = header(2, 2, 16, 0, 54, 54 + 8);
  EXPECT_EQ(bmp_file_decode(p16.data(), p16.size(), &pic), -1);
  std::vector<uint8_t> empty = header(0, 2, 24, 0, 54, 64);
  EXPECT_EQ(bmp_file_decode(empty.data(), empty.size(), &pic), -1);
  EXPECT_EQ(bmp_file_decode(p8.data(), 30, &pic), -1);
}

}  // namespace
