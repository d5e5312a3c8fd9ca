// Zaxxon family picture: the background picture built once from the packet's maps,
// and the composition of one line (background, sprites, characters) by the plain
// per-pixel steps (VLD_Z_SCALAR) or by whole rows and cells; both give the same line.
#include <cstring>

#include "boards8/zaxxon/zaxxon.h"

namespace {

struct LineSetup {
  int32_t d;            // 0 or 255: the flip applied to columns and to the line
  int32_t e;            // (line XOR d) AND 0xFF: the character row
  bool bg_on;
  uint32_t bg_row;      // row of the background picture
  uint32_t bg_offset;   // column offset into it
  uint32_t bg_base;
  uint32_t char_base;
};

LineSetup setup_line(int32_t line) {
  const ZaxxonBoard& z = zaxxon;
  const int32_t kind = zaxxon_board_kind;
  const uint32_t a = z.latch[0], b = z.latch[1];
  LineSetup s;
  s.d = (((a >> 6) & 1) || kind == 6) ? 0 : 255;
  const int32_t ld = line ^ s.d;
  s.e = ld & 0xFF;
  s.bg_on = kind == 3 ? (a >> 5) & 1 : (b >> 7) & 1;
  s.bg_row = static_cast<uint32_t>(ld - 2 * static_cast<int32_t>(z.scroll)) & 0xFFF;
  s.bg_offset = kind <= 4 ? static_cast<uint32_t>(319 - ld / 2) & 0xFF : 0;
  s.bg_base = kind == 3 ? 128 * ((b >> 3) & 1) + 256 * ((b >> 7) & 1) : 128 * ((b >> 6) & 1);
  s.char_base = kind == 3 ? 256 * ((b >> 7) & 1) : 128 * ((b >> 1) & 1);
  return s;
}

// Colour of the character cell at video RAM index i with code `code`.
uint32_t char_colour(uint32_t i, uint32_t code, int32_t e, uint32_t column) {
  const int32_t kind = zaxxon_board_kind;
  if (kind == 3) return zaxxon.color_ram[i] & 0x1F;
  const uint8_t* table = zaxxon_packet + 0x60140;
  if (kind == 5) return table[code] & 15;
  return table[(static_cast<uint32_t>(e) & 0xE0) + column] & 15;
}

// Kind 6 draws its characters below the sprites, the other kinds above.
template <typename Characters>
void sprites_and_characters(uint16_t* row, int32_t line, int32_t d, Characters characters) {
  if (zaxxon_board_kind == 6) {
    characters();
    zaxxon_draw_sprites(row, line, d);
  } else {
    zaxxon_draw_sprites(row, line, d);
    characters();
  }
}

void compose_reference(uint16_t* row, int32_t line, const LineSetup& s) {
  const ZaxxonBoard& z = zaxxon;
  const uint8_t* chars = zaxxon_packet + 0x24040;
  for (int32_t x = 0; x < 256; x++) {
    const uint32_t xd = static_cast<uint32_t>(x ^ s.d);
    row[x] = s.bg_on ? static_cast<uint16_t>(s.bg_base + z.background[s.bg_row][(s.bg_offset + xd) & 0xFF])
                     : ZAXXON_BLANK;
  }
  auto characters = [&] {
    for (int32_t x = 0; x < 256; x++) {
      const uint32_t xd = static_cast<uint32_t>(x ^ s.d);
      const uint32_t i = (static_cast<uint32_t>(s.e) / 8) * 32 + xd / 8;
      const uint32_t code = z.video_ram[i];
      const uint8_t p = chars[code * 64 + (s.e & 7) * 8 + (xd & 7)];
      if (p) row[x] = static_cast<uint16_t>(s.char_base + char_colour(i, code, s.e, xd / 8) * 8 + p);
    }
  };
  sprites_and_characters(row, line, s.d, characters);
}

// The background by runs of the picture row, the characters by whole cells.
void compose_fast(uint16_t* row, int32_t line, const LineSetup& s) {
  const ZaxxonBoard& z = zaxxon;
  if (!s.bg_on) {
    for (int32_t x = 0; x < 256; x++) row[x] = ZAXXON_BLANK;
  } else {
    const uint8_t* src = z.background[s.bg_row];
    const uint16_t base = static_cast<uint16_t>(s.bg_base);
    if (s.d == 0) {
      for (uint32_t x = 0; x < 256; x++) row[x] = static_cast<uint16_t>(base + src[(s.bg_offset + x) & 0xFF]);
    } else {
      for (uint32_t x = 0; x < 256; x++) row[x] = static_cast<uint16_t>(base + src[(s.bg_offset + 255 - x) & 0xFF]);
    }
  }
  auto characters = [&] {
    const uint8_t* chars = zaxxon_packet + 0x24040 + (s.e & 7) * 8;
    const uint32_t cell_row = (static_cast<uint32_t>(s.e) / 8) * 32;
    for (uint32_t column = 0; column < 32; column++) {
      const uint32_t i = cell_row + column;
      const uint32_t code = z.video_ram[i];
      const uint8_t* px = chars + code * 64;
      const uint16_t colour = static_cast<uint16_t>(s.char_base + char_colour(i, code, s.e, column) * 8);
      // Content column c of the cell lands on screen column (column * 8 + c) XOR d.
      for (uint32_t c = 0; c < 8; c++) {
        if (px[c]) row[(column * 8 + c) ^ static_cast<uint32_t>(s.d)] = static_cast<uint16_t>(colour + px[c]);
      }
    }
  };
  sprites_and_characters(row, line, s.d, characters);
}

}  // namespace

void zaxxon_build_background() {
  ZaxxonBoard& z = zaxxon;
  const bool kind3 = zaxxon_board_kind == 3;
  const uint8_t* codes = zaxxon_packet + 0x58040;
  const uint8_t* attrs = zaxxon_packet + (kind3 ? 0x5A040 : 0x5C040);
  const uint8_t* tiles = zaxxon_packet + 0x28040;
  const uint32_t map_mask = kind3 ? 8191 : 16383;
  for (uint32_t y = 0; y < 4096; y++) {
    for (uint32_t x = 0; x < 256; x++) {
      const uint32_t m = ((y / 8) * 32 + x / 8) & map_mask;
      const uint8_t a = attrs[m];
      const uint32_t tile = (a & 3u) * 256 + codes[m];
      z.background[y][x] = static_cast<uint8_t>((a >> 4) * 8 + tiles[tile * 64 + (y & 7) * 8 + (x & 7)]);
    }
  }
}

void zaxxon_draw_sprites(uint16_t* row, int32_t line, int32_t d) {
  const ZaxxonBoard& z = zaxxon;
  const uint32_t code_mask = static_cast<uint32_t>(zaxxon_packet[8]) - 1;
  const uint16_t bank = (zaxxon_board_kind == 3 && ((z.latch[1] >> 7) & 1)) ? 256 : 0;
  const uint8_t* pixels = zaxxon_packet + 0x38040;
  for (int32_t n = 31; n >= 0; n--) {
    const uint8_t* rec = z.sprite_ram + 4 * n;
    const uint32_t start = z.sprite_start[d == 255 ? rec[0] : 256 + rec[0]];
    const uint32_t r = static_cast<uint32_t>(line - static_cast<int32_t>(start)) & 0xFF;
    if (r >= 32) continue;
    const uint32_t code = rec[1] & code_mask;
    const bool hflip = rec[2] & 0x40, vflip = rec[2] & 0x80;
    const uint8_t* src = pixels + code * 1024 + (vflip ? 31 - r : r) * 32;
    const uint16_t colour = static_cast<uint16_t>(bank + (rec[2] & 0x1F) * 8);
    for (uint32_t i = 0; i < 32; i++) {
      const uint8_t p = src[hflip ? 31 - i : i];
      if (p) row[(rec[3] + i) & 0xFF] = static_cast<uint16_t>(colour + p);
    }
  }
}

void zaxxon_compose_line(int32_t line) {
  const LineSetup s = setup_line(line);
  uint16_t* row = zaxxon.lines[line];
  if (zaxxon.scalar) compose_reference(row, line, s);
  else compose_fast(row, line, s);
}
