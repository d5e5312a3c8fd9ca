// Bitmaps: creation, clipping, block and scaled copies, text, palette and PCX files.
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/exit.h"
#include "platform/platform.h"
#include "platform_fixture.h"

namespace {

class BitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bmp_init();
    win_reference = 0;
  }
  void TearDown() override { win_reference = 0; }
  // The pixels of a row as a string of hex digits (one digit per pixel, values < 16).
  static std::string row(const Bitmap* b, int32_t y) {
    std::string s;
    for (int32_t x = 0; x < b->width; ++x) s += "0123456789abcdef"[b->rows[y][x] & 15];
    return s;
  }
  static Bitmap* numbered(int32_t w, int32_t h) {  // pixel = (x + y * w) & 255
    Bitmap* b = bmp_create(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) b->rows[y][x] = uint8_t(x + y * w);
    return b;
  }
};

TEST_F(BitmapTest, CreateAndSubBitmapShareRows) {
  Bitmap* b = bmp_create(16, 8);
  EXPECT_EQ(b->owns_pixels, 1);
  for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(b->rows[y], b->pixels + y * 16);
  EXPECT_EQ(row(b, 7), "0000000000000000");
  Bitmap* s = bmp_create_sub(b, 4, 2, 8, 3);
  EXPECT_EQ(s->owns_pixels, 0);
  EXPECT_EQ(s->pixels, nullptr);
  bmp_clear_to_color(s, 0x105);  // only the low 8 bits are written
  EXPECT_EQ(row(b, 1), "0000000000000000");
  EXPECT_EQ(row(b, 2), "0000555555550000");
  EXPECT_EQ(row(b, 4), "0000555555550000");
  EXPECT_EQ(row(b, 5), "0000000000000000");
  Bitmap* empty = bmp_create_sub(b, 0, 0, 4, 0);
  EXPECT_EQ(empty->height, 0);
  bmp_destroy(empty);
  bmp_destroy(s);
  bmp_clear(b);
  EXPECT_EQ(row(b, 2), "0000000000000000");
  bmp_destroy(b);
  bmp_destroy(nullptr);
}

TEST_F(BitmapTest, BadSizesEndTheProgramWithCode2) {
  emu_exit_hook = [](int code) { throw code; };
  for (auto wh : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 1}}) {
    try {
      bmp_create(wh.first, wh.second);
      ADD_FAILURE() << "created " << wh.first << "x" << wh.second;
    } catch (int code) {
      EXPECT_EQ(code, 2);
    }
  }
  emu_exit_hook = nullptr;
}

TEST_F(BitmapTest, PixelsAndRectanglesClip) {
  Bitmap* b = bmp_create(8, 4);
  bmp_putpixel(b, -1, 0, 9);
  bmp_putpixel(b, 8, 0, 9);
  bmp_putpixel(b, 0, 4, 9);
  bmp_putpixel(b, 7, 3, 9);
  EXPECT_EQ(row(b, 3), "00000009");
  bmp_rectfill(b, 3, 1, 1, 2, 5);  // x1 > x2: nothing
  EXPECT_EQ(row(b, 1), "00000000");
  bmp_rectfill(b, -5, 1, 3, 1, 5);  // columns 0 to 3
  EXPECT_EQ(row(b, 1), "55550000");
  bmp_rectfill(b, 6, -3, 20, 0, 7);
  EXPECT_EQ(row(b, 0), "00000077");
  bmp_clear(b);
  bmp_rect(b, 1, 0, 5, 2, 3);
  EXPECT_EQ(row(b, 0), "03333300");
  EXPECT_EQ(row(b, 1), "03000300");
  EXPECT_EQ(row(b, 2), "03333300");
  bmp_clear(b);
  bmp_rect(b, 2, 2, 2, 2, 4);  // one pixel
  EXPECT_EQ(row(b, 2), "00400000");
  bmp_clear(b);
  bmp_rect(b, 5, 1, 2, 2, 4);  // x2 < x1: only the vertical edges
  EXPECT_EQ(row(b, 1), "00400400");
  bmp_destroy(b);
}

class BlitPaths : public BitmapTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    BitmapTest::SetUp();
    win_reference = GetParam();
  }
};

TEST_P(BlitPaths, ClipsOnBothSides) {
  Bitmap* src = numbered(12, 2);
  Bitmap* dst = bmp_create(12, 3);
  bmp_blit(src, dst, -2, 0, 0, 0, 10, 1);  // 8 pixels from source column 0 to column 2
  EXPECT_EQ(row(dst, 0), "000123456700");
  bmp_clear(dst);
  bmp_blit(src, dst, 8, 0, 10, 1, 10, 5);  // cut by the destination's right and the source's bottom
  EXPECT_EQ(row(dst, 1), "0000000000" "89");
  EXPECT_EQ(row(dst, 2), "0000000000" "45");  // row 1 of the source: 20, 21 -> 4, 5
  bmp_clear(dst);
  bmp_blit(src, dst, 0, 0, 3, -1, 4, 2);  // negative destination row skips the source row too
  EXPECT_EQ(row(dst, 0), "000cdef00000");
  bmp_blit(src, dst, 0, 0, 0, 0, 0, 2);  // empty block
  bmp_blit(src, dst, 0, 0, 12, 0, 4, 2);  // fully outside
  EXPECT_EQ(row(dst, 0), "000cdef00000");
  bmp_destroy(src);
  bmp_destroy(dst);
}

TEST_P(BlitPaths, StretchRepeatsPixels) {
  Bitmap* src = numbered(320, 224);
  for (int scale : {2, 3}) {
    Bitmap* dst = bmp_create(320 * scale, 224 * scale);
    bmp_stretch_blit(src, dst, 0, 0, 320, 224, 0, 0, 320 * scale, 224 * scale);
    bool ok = true;
    for (int32_t y = 0; y < dst->height && ok; ++y)
      for (int32_t x = 0; x < dst->width && ok; ++x)
        ok = dst->rows[y][x] == src->rows[y / scale][x / scale];
    EXPECT_TRUE(ok) << "scale " << scale;
    bmp_destroy(dst);
  }
  // Clipped destination: source column = j * sw / dw for the visible j only.
  Bitmap* small = numbered(4, 1);
  Bitmap* dst = bmp_create(6, 2);
  bmp_stretch_blit(small, dst, 0, 0, 4, 1, -3, 0, 8, 2);
  EXPECT_EQ(row(dst, 0), "122330");
  EXPECT_EQ(row(dst, 1), "122330");
  bmp_stretch_blit(small, dst, 0, 0, 4, 1, 0, 0, 0, 2);  // zero size: nothing
  EXPECT_EQ(row(dst, 0), "122330");
  // Equal sizes copy like a blit, clipped on both sides.
  bmp_clear(dst);
  bmp_stretch_blit(small, dst, -1, 0, 4, 1, 0, 0, 4, 1);  // a negative start moves both
  EXPECT_EQ(row(dst, 0), "001200");
  bmp_destroy(small);
  bmp_destroy(dst);
  bmp_destroy(src);
}

INSTANTIATE_TEST_SUITE_P(FastAndReference, BlitPaths, ::testing::Values(0, 1));

TEST_F(BitmapTest, StretchTableFollowsChangingSizes) {
  Bitmap* src = numbered(8, 1);
  Bitmap* a = bmp_create(16, 1);
  Bitmap* b = bmp_create(4, 1);
  bmp_stretch_blit(src, a, 0, 0, 8, 1, 0, 0, 16, 1);
  bmp_stretch_blit(src, b, 0, 0, 8, 1, 0, 0, 4, 1);  // a different width rebuilds the table
  EXPECT_EQ(row(a, 0), "0011223344556677");
  EXPECT_EQ(row(b, 0), "0246");
  bmp_release_stretch_table();
  bmp_stretch_blit(src, b, 0, 0, 8, 1, 0, 0, 4, 1);
  EXPECT_EQ(row(b, 0), "0246");
  bmp_destroy(src);
  bmp_destroy(a);
  bmp_destroy(b);
}

TEST_F(BitmapTest, OverlappingBlitCopiesInReadingOrder) {
  Bitmap* b = numbered(8, 1);
  bmp_blit(b, b, 0, 0, 1, 0, 6, 1);  // forward overlap smears the first pixel
  EXPECT_EQ(row(b, 0), "00000007");
  Bitmap* c = numbered(8, 1);
  bmp_blit(c, c, 2, 0, 0, 0, 6, 1);  // backward overlap moves the row left
  EXPECT_EQ(row(c, 0), "23456767");
  bmp_destroy(b);
  bmp_destroy(c);
}

TEST_F(BitmapTest, TextDrawsTheBuiltInFont) {
  Bitmap* b = bmp_create(24, 10);
  bmp_clear_to_color(b, 9);
  bmp_textout(b, bmp_font, "A", 0, 0, 1);  // transparent: only set pixels change
  int set = 0, kept = 0;
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      bool bit = bmp_font_glyphs['A' - 32][y] & (0x80 >> x);
      EXPECT_EQ(b->rows[y][x], bit ? 1 : 9);
      (bit ? set : kept)++;
    }
  EXPECT_GT(set, 10);
  bmp_text_mode(0);  // opaque: all 64 pixels of the cell
  bmp_textout(b, bmp_font, "A", 0, 0, 1);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_NE(b->rows[y][x], 9);
  EXPECT_EQ(b->rows[8][0], 9);
  // A control code is drawn as "?"; the cell of the second character starts at x = 8.
  bmp_clear(b);
  bmp_textout(b, bmp_font, "?", 8, 0, 2);
  std::string question;
  for (int32_t y = 0; y < 8; ++y) question += row(b, y);
  bmp_clear(b);
  bmp_textout(b, bmp_font, "\n", 8, 0, 2);  // bg 0 draws the same cell as above
  std::string control;
  for (int32_t y = 0; y < 8; ++y) control += row(b, y);
  EXPECT_EQ(control, question);
  EXPECT_EQ(bmp_text_length(bmp_font, "abc"), 24);
  bmp_text_mode(-1);
  // Centred text starts 4 pixels per character left of x; clipping at the edges.
  bmp_clear(b);
  bmp_textout_centre(b, bmp_font, "II", 8, 0, 3);
  bmp_textout(b, bmp_font, "I", -3, 0, 4);
  EXPECT_EQ(b->rows[0][0], 4);  // the I's top bar (columns 2..4) cut at column 3
  bmp_textprintf(b, bmp_font, 20, 6, 5, "%d", 7);  // cut on the right and bottom
  bmp_destroy(b);
}

TEST_F(BitmapTest, FontLayout) {
  for (int c = 32; c < 256; ++c) {
    const uint8_t* g = bmp_font_glyphs[c - 32];
    EXPECT_EQ(g[7], 0) << c;  // bottom row blank
    for (int r = 0; r < 8; ++r) EXPECT_EQ(g[r] & 1, 0) << c;  // right column blank
  }
  for (int c = 128; c <= 160; ++c)
    EXPECT_EQ(memcmp(bmp_font_glyphs[c - 32], bmp_font_glyphs[127 - 32], 8), 0);
  // Printable characters other than the space have ink, and no two letters match.
  for (int c = 33; c < 256; ++c) {
    if (c >= 127 && c <= 160) continue;
    if (c == 173) continue;  // soft hyphen
    int ink = 0;
    for (int r = 0; r < 8; ++r) ink |= bmp_font_glyphs[c - 32][r];
    EXPECT_NE(ink, 0) << c;
  }
  for (int a = 'A'; a <= 'z'; ++a)
    for (int b = a + 1; b <= 'z'; ++b)
      EXPECT_NE(memcmp(bmp_font_glyphs[a - 32], bmp_font_glyphs[b - 32], 8), 0) << char(a) << char(b);
  // A Latin-1 letter differs from its base letter.
  EXPECT_NE(memcmp(bmp_font_glyphs[0xE9 - 32], bmp_font_glyphs['e' - 32], 8), 0);
}

TEST_F(BitmapTest, PaletteCalls) {
  PaletteEntry red{63, 0, 0, 0};
  bmp_set_color(5, red);
  bmp_set_color(256, PaletteEntry{1, 1, 1, 0});
  bmp_set_color(-1, PaletteEntry{1, 1, 1, 0});
  PaletteEntry out[256];
  bmp_get_palette(out);
  EXPECT_EQ(out[5].r, 63);
  for (int i = 0; i < 256; ++i) {
    if (i == 5) continue;
    EXPECT_EQ(out[i].r + out[i].g + out[i].b, 0) << i;
  }
  out[7] = PaletteEntry{1, 2, 3, 0};
  bmp_set_palette(out);
  EXPECT_EQ(bmp_palette[7].b, 3);
  bmp_black_palette();
  EXPECT_EQ(bmp_palette[5].r, 0);
  EXPECT_EQ(bmp_component8(0), 0u);
  EXPECT_EQ(bmp_component8(1), 4u);
  EXPECT_EQ(bmp_component8(31), 125u);
  EXPECT_EQ(bmp_component8(62), 250u);
  EXPECT_EQ(bmp_component8(63), 255u);
}

class PcxTest : public ScratchDir {};

TEST_F(PcxTest, WriterEscapesPadsAndConvertsThePalette) {
  Bitmap* b = bmp_create(321, 2);
  b->rows[0][0] = 200;
  b->rows[0][1] = 191;
  b->rows[1][320] = 7;
  PaletteEntry pal[256] = {};
  pal[0] = PaletteEntry{63, 32, 1, 0};
  ASSERT_EQ(bmp_save_pcx(path("SNAP.PCX").c_str(), b, pal), 0);
  std::string f = read("SNAP.PCX");
  // header + 2 rows of 322 bytes + one escape pair + 769 bytes of palette
  ASSERT_EQ(f.size(), 128u + 2 * 322 + 1 + 769);
  EXPECT_EQ(uint8_t(f[0]), 10);
  EXPECT_EQ(uint8_t(f[3]), 8);
  EXPECT_EQ(uint8_t(f[8]) | uint8_t(f[9]) << 8, 320);
  EXPECT_EQ(uint8_t(f[10]), 1);
  EXPECT_EQ(uint8_t(f[65]), 1);
  EXPECT_EQ(uint8_t(f[66]) | uint8_t(f[67]) << 8, 322);
  EXPECT_EQ(uint8_t(f[128]), 193);
  EXPECT_EQ(uint8_t(f[129]), 200);
  EXPECT_EQ(uint8_t(f[130]), 191);
  EXPECT_EQ(uint8_t(f[128 + 323 + 320]), 7);  // last pixel of row 1, then the pad byte 0
  EXPECT_EQ(uint8_t(f[128 + 323 + 321]), 0);
  size_t pal_at = f.size() - 769;
  EXPECT_EQ(uint8_t(f[pal_at]), 12);
  EXPECT_EQ(uint8_t(f[pal_at + 1]), 255);
  EXPECT_EQ(uint8_t(f[pal_at + 2]), 129);
  EXPECT_EQ(uint8_t(f[pal_at + 3]), 4);

  PaletteEntry back[256] = {};
  Bitmap* r = bmp_read_pcx(path("snap.pcx").c_str(), back);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->width, 321);
  EXPECT_EQ(r->height, 2);
  for (int32_t y = 0; y < 2; ++y) EXPECT_EQ(memcmp(r->rows[y], b->rows[y], 321), 0);
  EXPECT_EQ(back[0].r, 63);
  EXPECT_EQ(back[0].g, 32);
  EXPECT_EQ(back[0].b, 1);
  bmp_destroy(r);
  EXPECT_EQ(bmp_save_pcx(path("no/such/X.PCX").c_str(), b, pal), -1);
  bmp_destroy(b);
}

TEST_F(PcxTest, ReaderRefusesOtherKindsAndDropsOverlongRuns) {
  std::string h(128, '\0');
  h[0] = 10;
  h[2] = 1;
  h[3] = 8;
  h[8] = 5;  // 6 x 2
  h[10] = 1;
  h[65] = 1;
  h[66] = 6;
  // Row 0: 2 literal bytes then a run of 10 of which only 4 fit; row 1: a run of 0,
  // then 6 bytes of 9 by a run of 6; the file ends there.
  write("ok.pcx", h + std::string("\x01\x02\xCA\x05\xC0\x03\xC6\x09", 8));
  Bitmap* b = bmp_read_pcx(path("ok.pcx").c_str(), nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b->rows[0]), 6), std::string("\x01\x02\x05\x05\x05\x05", 6));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b->rows[1]), 6), std::string(6, '\x09'));
  bmp_destroy(b);
  std::string planes = h;
  planes[65] = 3;
  write("rgb.pcx", planes);
  EXPECT_EQ(bmp_read_pcx(path("rgb.pcx").c_str(), nullptr), nullptr);
  std::string depth = h;
  depth[3] = 24;
  write("deep.pcx", depth);
  EXPECT_EQ(bmp_read_pcx(path("deep.pcx").c_str(), nullptr), nullptr);
  write("short.pcx", h.substr(0, 100));
  EXPECT_EQ(bmp_load_pcx(path("short.pcx").c_str(), nullptr), nullptr);
  EXPECT_EQ(bmp_load_pcx(path("none.pcx").c_str(), nullptr), nullptr);
}

}  // namespace
