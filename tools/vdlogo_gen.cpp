// Writes the front end's logo picture "vdlogo.pcx": a 384 x 80 256-colour PCX drawn
// here from the built-in 8 x 8 font (the program's name in large gold letters with a
// shadow over a striped night-blue band, and a subtitle). The picture's palette gives
// entry 255, the background of every front-end screen, the same night blue; the
// picture itself uses entries 200 and up only, so the front end's fixed colours
// (46-55) and the menus' colour table (0-69) never change how it looks; entry 63 is
// white, for the mouse pointer the selector draws in 0 and 63.
//
// Usage: vdlogo_gen OUTPUT.pcx   (the build writes it beside the program)
#include <cstdio>
#include <cstring>

#include "platform/bitmap.h"

namespace {

constexpr int W = 384, H = 80;
constexpr int BACKGROUND = 255;
constexpr int STRIPE = 200;   // 200..215: blues of the band
constexpr int GOLD = 216;     // 216..239: letter colours, top to bottom
constexpr int SHADOW = 240;
constexpr int SUBTITLE = 241;
constexpr int RULE = 242;

PaletteEntry rgb(int r, int g, int b) {
  return PaletteEntry{uint8_t(r), uint8_t(g), uint8_t(b), 0};
}

// Draws text with every font pixel as an sx x sy block.
void big_text(Bitmap* b, const char* text, int x, int y, int sx, int sy, int colour, bool gradient) {
  for (const char* p = text; *p; ++p, x += 8 * sx) {
    const uint8_t* glyph = bmp_font_glyphs[uint8_t(*p) - 32];
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        if (!(glyph[r] & (0x80 >> c))) continue;
        for (int j = 0; j < sy; ++j) {
          int row = r * sy + j;
          int pen = gradient ? colour + row * 24 / (8 * sy) : colour;
          for (int i = 0; i < sx; ++i) bmp_putpixel(b, x + c * sx + i, y + row, pen);
        }
      }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vdlogo_gen OUTPUT.pcx\n");
    return 1;
  }
  PaletteEntry pal[256] = {};
  pal[BACKGROUND] = rgb(3, 5, 16);
  for (int i = 0; i < 16; ++i) pal[STRIPE + i] = rgb(3 + i / 4, 5 + i / 3, 16 + i);
  for (int i = 0; i < 24; ++i) pal[GOLD + i] = rgb(63, 60 - i, 30 - i);
  pal[SHADOW] = rgb(0, 0, 4);
  pal[SUBTITLE] = rgb(40, 58, 63);
  pal[RULE] = rgb(20, 30, 50);
  pal[63] = rgb(63, 63, 63);  // the white of the mouse pointer on the selector

  Bitmap* b = bmp_create(W, H);
  bmp_clear_to_color(b, BACKGROUND);
  // The band: stripes that brighten toward the middle of the picture.
  for (int y = 4; y < H - 4; ++y) {
    int d = y < H / 2 ? y : H - 1 - y;
    if (y % 2 == 0) bmp_rectfill(b, 0, y, W - 1, y, STRIPE + d * 15 / (H / 2));
  }
  bmp_rect(b, 0, 2, W - 1, H - 3, RULE);
  const char* title = "VELDRANE";
  int tx = (W - 8 * 8 * 5) / 2;
  big_text(b, title, tx + 3, 9, 5, 6, SHADOW, false);
  big_text(b, title, tx, 6, 5, 6, GOLD, true);
  const char* sub = "ARCADE EMULATOR";
  big_text(b, sub, (W - 16 * int(std::strlen(sub))) / 2, 60, 2, 2, SUBTITLE, false);

  int r = bmp_save_pcx(argv[1], b, pal);
  bmp_destroy(b);
  if (r != 0) {
    std::fprintf(stderr, "vdlogo_gen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
