// Row primitives of the 8-bit families' presentation: block moves and 4 x 4
// transposes of 16-bit pens, row reversal and the pen-to-slot lookup.
//
// Public calls: vid_transpose4x4_u16, vid_reverse_row_u16, vid_lookup_row_u16_u8,
// vid_system1_tile_row, vid_palette_word, vid_bits_to_two_colors, vid_copy_char_row,
// vid_planar_indexes, vid_planar_pattern_row, vid_bits8_to_u16, vid_bits8_over_u16.
// Not emulated here: anything board specific; the callers choose what moves where.
#pragma once

#include <cstdint>

// Reads four source rows of four pens (row k at src + k x src_pitch bytes) and writes
// source column i as destination row i, the rows going upward from dst (row i at
// dst - i x dst_pitch bytes), each row holding source rows 0, 1, 2, 3 of that column.
// Either pitch may be negative.
void vid_transpose4x4_u16(uint16_t* dst, const uint16_t* src, int32_t src_pitch, int32_t dst_pitch);

// dst[j] = src[count - 1 - j]; count is a multiple of 8.
void vid_reverse_row_u16(uint16_t* dst, const uint16_t* src, int32_t count);

// dst[i] = table[src[i]].
void vid_lookup_row_u16_u8(uint8_t* dst, const uint8_t* table, const uint16_t* src, int32_t count);

// The 32 tile words of one System 1/2 tile-map row (little-endian) into 256 entries:
// pixel value (bits 0-2) OR tile-word bits 5-12 moved to bits 3-10. Tile code c =
// word bits 0-10 with bit 15 as bit 11; its 8 pixels of pixel_row come from
// pixels[offsets[c] + 8 x pixel_row]. Flipped: tiles in reverse order, each tile's
// pixels right to left.
void vid_system1_tile_row(uint16_t* out, const uint8_t* map_row, const uint8_t* pixels, const uint32_t* offsets,
                          uint32_t pixel_row, bool flip);

// Packs 5-bit red, 6-bit green and 5-bit blue into the palette word of the 8-bit
// families (the layout pal_map_color reads).
uint32_t vid_palette_word(uint32_t r5, uint32_t g6, uint32_t b5);

// count pixels of a bit row, bit 7 - first first, each zero or one by its bit.
void vid_bits_to_two_colors(uint8_t* out, uint8_t bits, uint8_t zero, uint8_t one, int32_t first, int32_t count);

// The eight 4-bit pixel indexes of one row of a planar tile (plane k gives index bit
// k; bit 7 of each plane is the leftmost pixel), byte i of the result the pixel at
// column i; with hflip the row reversed.
uint64_t vid_planar_indexes(const uint8_t* planes, bool hflip);

// count pixels (up to 8) of one 315-5124-type tile row from its four plane bytes,
// starting at column first of the row as shown (after the flip): the colour byte from
// the 16-entry colour RAM half, opaque = index not 0, priority = index not 0 and the
// tile's priority bit set.
void vid_planar_pattern_row(uint8_t* colour, uint8_t* opaque, uint8_t* priority, const uint8_t* planes,
                            uint32_t first, uint32_t count, bool hflip, const uint8_t* cram_half, bool tile_priority);

// Copies count byte pixels into 16-bit pens, reading src, src + step, ... (step +1
// or -1): each pixel p becomes (p + base) AND 0x3FF. Mode 0 writes every pixel; mode
// 2 writes a pixel only when the low 4 bits of lookup[pen] are not 0; any other mode
// skips pixels equal to transparent.
void vid_copy_char_row(uint16_t* dst, const uint8_t* src, int32_t count, int32_t step, uint32_t base,
                       uint32_t transparent, const int32_t* lookup, int32_t mode);

// Eight pens of a one-bit pattern, bit 7 first: a set bit writes set_pen, a clear
// bit clear_pen (to_u16) or the pen at the same index of background (over_u16).
void vid_bits8_to_u16(uint16_t* dst, uint8_t pattern, uint16_t set_pen, uint16_t clear_pen);
void vid_bits8_over_u16(uint16_t* dst, uint8_t pattern, uint16_t set_pen, const uint16_t* background);
