// Deflate decoder (RFC 1951) for the members of ZIP archives.
//
// What it models: the decoding of one compressed member. Input is pulled from the
// ZIP reader (zip_refill over ZipReader.in_buffer, 4 KB at a time), the last 32 KB
// of output is kept in the reader's window, and output leaves the window through
// zip_write_output in blocks of at most 32,768 bytes (core/zip.h).
//
// Huffman tables are trees of lookup tables: a first-level table indexed by the
// next `lookup bits` input bits, and sub-tables for longer codes. Each entry holds
// an op (0-13 extra bits of a length or distance, 15 end of block, 16 literal,
// 17-32 link to a sub-table of op-16 further bits, 99 invalid), the bits it
// consumes at its level, and a value (literal, base length or distance, or the
// index of the sub-table in the tree's one allocation).
//
// Public calls: zip_inflate, zip_inflate_codes, zip_build_huffman, zip_free_list,
// zip_free_tables, zip_inflate_memory (a whole stream held in memory; tests,
// fuzzing and the benchmark).
//
// Result codes of zip_inflate: 0 success; 1 input ran out, invalid code, stored
// length check failed, repeat past the code lengths, or an incomplete code set
// where none is accepted; 2 block type 3 or an over-subscribed code set; 3 no
// memory for a table.
//
// Not emulated: nothing is left out. The window is cleared when the reader
// allocates it, so a distance reaching before the first output byte copies zeros
// (the member then fails its CRC-32) instead of stale memory. Decoding stops as
// soon as the reader reports more output than the member declared.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t ZIP_WINDOW_SIZE = 32768;

// One entry of a Huffman lookup table.
struct ZipHuffEntry {
    uint8_t op;      // extra bits 0-13, 15 end of block, 16 literal, 17-32 link, 99 invalid
    uint8_t bits;    // code bits consumed at this level
    uint16_t value;  // literal, base, or sub-table index within the tree
};

// Decoder state (valid during one zip_inflate call).
extern uint32_t window_pos;  // next write position in the window
extern uint32_t bit_buffer;  // unconsumed bits, least significant first (low 32 of the live buffer)
extern uint32_t bit_count;   // valid bits in the buffer

// Decodes the whole Deflate stream of the current member.
int zip_inflate();

// Decodes one Huffman block; 0 at its end-of-block code, 1 on any failure.
int zip_inflate_codes(const ZipHuffEntry* literal_table, const ZipHuffEntry* distance_table,
                      uint32_t literal_bits, uint32_t distance_bits);

// Builds a table tree from count code lengths. lookup_bits is the wished first-level
// width in, the one used out (0 for an empty code set, whose table decodes nothing).
int zip_build_huffman(const uint8_t* lengths, uint32_t count, uint32_t simple_count, const uint16_t* bases,
                      const uint8_t* extra_bits, ZipHuffEntry** table, uint32_t* lookup_bits);

void zip_free_list(ZipHuffEntry* table);
void zip_free_tables();  // releases the cached fixed tables (no caller in a run)

// Decodes the Deflate stream in[0..in_size) into out, which expects exactly out_size
// bytes. Returns the decoder's code; *produced receives the bytes written;
// *overflow is set when the stream produced more than out_size bytes.
int zip_inflate_memory(const uint8_t* in, size_t in_size, uint8_t* out, uint32_t out_size, uint32_t* produced,
                       int* overflow);
