// G-80 raster picture: the background pixel of kinds 3-6, and one line composed from
// the character layer and the background, pixel by pixel (VLD_GFX_SCALAR) or by
// character cells and background runs; both give the same line and collision flag.
#include "boards8/g80/g80.h"

namespace {

// The character layer's pixel p (0-3) and colour index c at screen column x.
struct CharPixel {
  // code is the character code, which callers need for the colour group and for the collision test
  // of kind 3.
  uint32_t code, p;
};

inline CharPixel char_pixel(int32_t line, int32_t x) {
  const G80Board& g = g80;
  // Flip mirrors the position before the lookup, so map and pattern are both read backwards.
  const uint32_t r = static_cast<uint32_t>(g.flip ? 223 - line : line);
  const uint32_t xc = static_cast<uint32_t>(g.flip ? 255 - x : x);
  const uint32_t code = g.main_mem[0xE000 + (r / 8) * 32 + xc / 8];
  const uint32_t b0 = g.main_mem[0xE800 + code * 8 + (r & 7)];
  const uint32_t b1 = g.main_mem[0xF800 + code * 8 + (r & 7)];
  const uint32_t bit = 7 - (xc & 7);
  return {code, ((b1 >> bit) & 1) * 2 + ((b0 >> bit) & 1)};
}

uint32_t map_size() {
  const uint8_t* p = g80_packet;
  // Little-endian 24-bit size from the packet header; zero means there is no background map.
  return p[12] | p[13] << 8 | p[14] << 16;
}

// Kind 3: the merge of one pixel with the background value u; sets the collision.
inline uint16_t merge3(uint32_t c, uint32_t code, uint32_t u) {
  G80Board& g = g80;
  const uint8_t v = g.palette_ram[c & 0x7F];
  // Characters 16-31 collide where both their colour value and the background are non-zero. This
  // comes before the bg_enable test, so a collision counts even when the background is not shown.
  // The flag is only ever set here.
  if (u && code >= 16 && code < 32 && v) {
    g.collision = 1;
    return static_cast<uint16_t>(c);
  }
  // Transparency depends on the palette value, not the pixel bits. Here a zero bg_enable shows the
  // background, the reverse of kinds 4-6. Adding 64 moves the value into the range
  // g80_palette_word treats as background.
  if (!v && !g.bg_enable) return static_cast<uint16_t>((u | g.bg_colour_base) + 64);
  return static_cast<uint16_t>(c);
}

void render_reference(int32_t line) {
  uint16_t* row = g80.lines[line];
  const int32_t kind = g80_board_kind;
  for (int32_t x = 0; x < 256; x++) {
    const CharPixel cp = char_pixel(line, x);
    // Sixteen consecutive codes share four colours, so characters use indexes 0-63: code 53, pixel
    // 2 gives 3 * 4 + 2 = 14.
    const uint32_t c = (cp.code / 16) * 4 + cp.p;
    if (kind <= 2) {
      row[x] = static_cast<uint16_t>(c);
    } else if (kind == 3) {
      row[x] = merge3(c, cp.code, g80_background_pixel(x, line));
    } else {
      row[x] = static_cast<uint16_t>(cp.p ? c : g80_background_pixel(x, line));
    }
  }
}

// Background values of a whole line of kinds 4-6, copied tile run by tile run.
void background_row_456(uint16_t* out, int32_t line) {
  // Must give the same values as g80_background_pixel, so a change to the scroll or flip
  // arithmetic belongs in both.
  const G80Board& g = g80;
  const uint32_t s = map_size();
  if (!g.bg_enable || !s) {
    for (int32_t x = 0; x < 256; x++) out[x] = 0;
    return;
  }
  const int32_t kind = g80_board_kind;
  const bool flip = g.control & 8;
  // Maps are 32 tiles wide on kind 4 and 128 on the others.
  const uint32_t shift = kind == 4 ? 5 : 7;
  // The height comes from the map size: 4096 tiles at 128 per row are 32 rows, or 256 pixels. The
  // mask height - 8 wraps correctly only for a power of two.
  const uint32_t height = (s >> shift) * 8;
  const uint32_t width_mask = kind == 4 ? 0xF8 : 0x3F8;
  uint32_t y;
  // Kind 5 mirrors after adding the scroll, over 1024 pixels. The other kinds mirror the line
  // first and then add it.
  if (kind == 5) y = static_cast<uint32_t>(g.bg_v + line) ^ (flip ? 0x3FF : 0);
  else y = static_cast<uint32_t>(g.bg_v) + (flip ? (0xDF - static_cast<uint32_t>(line)) & 0xFF : static_cast<uint32_t>(line) & 0xFF);
  const uint32_t row_base = ((y & (height - 8)) >> 3) << shift;
  // Bank and pixel row are fixed for the whole line, so they go into the pointer once. A bank is
  // 256 tiles of 64 bytes.
  const uint8_t* tiles = g80_packet + 0x24080 + g.bg_bank * 16384 + (y & 7) * 8;
  const uint8_t* map = g80_packet + 0x64080;
  int32_t x = 0;
  while (x < 256) {
    // X of the screen column, and the direction X moves as x grows.
    uint32_t xx;
    int32_t dir;
    if (kind == 5) {
      xx = static_cast<uint32_t>(x + g.bg_h) ^ (flip ? 0x3FF : 0);
      dir = flip ? -1 : 1;
    } else {
      xx = (flip ? static_cast<uint32_t>(x ^ 0xFF) : static_cast<uint32_t>(x)) + static_cast<uint32_t>(g.bg_h);
      dir = flip ? -1 : 1;
    }
    const uint32_t tile = map[row_base + ((xx & width_mask) >> 3)];
    const uint8_t* px = tiles + tile * 64;
    const uint32_t base = 64 + 4 * (tile >> 4);
    // Pixels left to the tile's edge in the direction of travel: from column 5 that is 3 forwards
    // (5-7) or 6 backwards (5-0). Later runs start on a tile edge.
    int32_t run = dir > 0 ? 8 - static_cast<int32_t>(xx & 7) : static_cast<int32_t>(xx & 7) + 1;
    if (run > 256 - x) run = 256 - x;
    int32_t col = static_cast<int32_t>(xx & 7);
    for (int32_t i = 0; i < run; i++, col += dir) out[x + i] = static_cast<uint16_t>((base + px[col]) & 0x3FF);
    x += run;
  }
}

// Kind 3's background values of a whole line, tile run by tile run.
void background_row_3(uint16_t* out, int32_t line) {
  const G80Board& g = g80;
  const uint32_t c = g.bg_control;
  const uint32_t f = (c & 1) ? 0xFF : 0;
  // The page is chosen from the unflipped V, while the row and pixel inside it come from the
  // flipped Y.
  const uint32_t V = static_cast<uint32_t>(line + g.bg_v + 22);
  const uint32_t Y = V ^ f;
  // Control bits 6 and 7 choose one of four map sets, each with four pages of 32 by 32 tiles.
  const uint8_t* map = g80_packet + 0x64080 + ((c >> 6) & 3) * 4096 + ((Y >> 3) & 31) * 32;
  const uint8_t* tiles = g80_packet + 0x24080 + (Y & 7) * 8;
  const int32_t dir = f ? -1 : 1;
  int32_t x = 0;
  while (x < 256) {
    const uint32_t X = static_cast<uint32_t>(x + g.bg_h) ^ f;
    uint32_t page, column;
    // Bit 1 stacks the pages vertically instead of side by side, and shifts the columns by two
    // tiles. A shift of 16 leaves X & 7 unchanged, so the runs below still hold.
    if (c & 2) {
      page = (V >> 8) & 3;
      column = ((X + 16) >> 3) & 31;
    } else {
      page = (X >> 8) & 3;
      column = (X >> 3) & 31;
    }
    const uint32_t tile = map[page * 1024 + column] + ((c & 4) ? 256 : 0);
    const uint8_t* px = tiles + tile * 64;
    int32_t run = dir > 0 ? 8 - static_cast<int32_t>(X & 7) : static_cast<int32_t>(X & 7) + 1;
    if (run > 256 - x) run = 256 - x;
    int32_t col = static_cast<int32_t>(X & 7);
    for (int32_t i = 0; i < run; i++, col += dir) out[x + i] = px[col];
    x += run;
  }
}

void render_fast(int32_t line) {
  G80Board& g = g80;
  uint16_t* row = g.lines[line];
  const int32_t kind = g80_board_kind;
  // Left unfilled for kinds below 3, which never read it.
  uint16_t bg[256];
  if (kind >= 4) background_row_456(bg, line);
  else if (kind == 3) background_row_3(bg, line);
  // Characters cell by cell: the cell's code and plane bytes once, eight pixels.
  const uint32_t r = static_cast<uint32_t>(g.flip ? 223 - line : line);
  for (uint32_t cell = 0; cell < 32; cell++) {
    const uint32_t code = g.main_mem[0xE000 + (r / 8) * 32 + cell];
    const uint32_t b0 = g.main_mem[0xE800 + code * 8 + (r & 7)];
    const uint32_t b1 = g.main_mem[0xF800 + code * 8 + (r & 7)];
    const uint32_t colour = (code / 16) * 4;
    for (uint32_t i = 0; i < 8; i++) {
      const uint32_t bit = 7 - i;
      const uint32_t p = ((b1 >> bit) & 1) * 2 + ((b0 >> bit) & 1);
      // Map and pattern are read in normal order and the pixel is stored at the mirrored column.
      // bg is indexed by the screen column, because the background has its own flip.
      const uint32_t x = g.flip ? 255 - (cell * 8 + i) : cell * 8 + i;
      const uint32_t c = colour + p;
      if (kind <= 2) row[x] = static_cast<uint16_t>(c);
      else if (kind == 3) row[x] = merge3(c, code, bg[x]);
      else row[x] = static_cast<uint16_t>(p ? c : bg[x]);
    }
  }
}

}  // namespace

// Kind 3 returns the raw tile pixel, and merge3 adds the colour base. Kinds 4-6 return a finished
// colour index from 64 up, or 0 with the background off.
uint32_t g80_background_pixel(int32_t x, int32_t line) {
  const G80Board& g = g80;
  const int32_t kind = g80_board_kind;
  const uint8_t* map = g80_packet + 0x64080;
  const uint8_t* tiles = g80_packet + 0x24080;
  if (kind == 3) {
    const uint32_t c = g.bg_control;
    const uint32_t f = (c & 1) ? 0xFF : 0;
    const uint32_t X = static_cast<uint32_t>(x + g.bg_h) ^ f;
    const uint32_t V = static_cast<uint32_t>(line + g.bg_v + 22);
    const uint32_t Y = V ^ f;
    uint32_t page, column;
    if (c & 2) {
      page = (V >> 8) & 3;
      column = ((X + 16) >> 3) & 31;
    } else {
      page = (X >> 8) & 3;
      column = (X >> 3) & 31;
    }
    const uint32_t tile = map[((c >> 6) & 3) * 4096 + page * 1024 + ((Y >> 3) & 31) * 32 + column] + ((c & 4) ? 256 : 0);
    return tiles[tile * 64 + (Y & 7) * 8 + (X & 7)];
  }
  if (kind < 4) return 0;
  const uint32_t s = map_size();
  if (!g.bg_enable || !s) return 0;
  const uint32_t shift = kind == 4 ? 5 : 7;
  const uint32_t height = (s >> shift) * 8;
  const bool flip = g.control & 8;
  uint32_t X, Y;
  if (kind == 5) {
    const uint32_t m = flip ? 0x3FF : 0;
    X = static_cast<uint32_t>(x + g.bg_h) ^ m;
    Y = static_cast<uint32_t>(g.bg_v + line) ^ m;
  } else if (flip) {
    X = static_cast<uint32_t>((x ^ 0xFF) + g.bg_h);
    Y = static_cast<uint32_t>(g.bg_v) + ((0xDF - static_cast<uint32_t>(line)) & 0xFF);
  } else {
    X = static_cast<uint32_t>(x + g.bg_h);
    Y = static_cast<uint32_t>(g.bg_v) + (static_cast<uint32_t>(line) & 0xFF);
  }
  const uint32_t column = (X & (kind == 4 ? 0xF8u : 0x3F8u)) >> 3;
  const uint32_t row = (Y & (height - 8)) >> 3;
  // On kind 4, X = 20 and Y = 9 give column 2 and row 1, so map entry 34; the pixel is then at 1 *
  // 8 + 4 = 12 within the tile.
  const uint32_t tile = map[(row << shift) + column];
  const uint32_t pixel = tiles[g.bg_bank * 16384 + tile * 64 + (Y & 7) * 8 + (X & 7)];
  return 64 + 4 * (tile >> 4) + pixel;
}

void g80_render_line(int32_t line) {
  // Lines outside the visible 224 are ignored, which keeps writes inside the picture array.
  if (line < 0 || line >= 224) return;
  if (g80.scalar) render_reference(line);
  else render_fast(line);
}
