// ZIP archive reader: finds one member of a PKWARE ZIP archive by name, reads it
// whole into a new buffer or spreads it over an interleaved ROM region, and checks
// its CRC-32.
//
// What it models: single-volume archives whose members are stored (method 0) or
// compressed with Deflate (method 8, core/inflate.h), with or without data
// descriptors; a member is found by its full name or by the last component of a
// name in sub-folders, compared in upper case (ASCII letters only). Nothing is
// cached between calls: every call opens the archive, searches its end record
// in the last 4096 bytes, walks the central directory and closes the archive.
//
// Public calls: zip_load_member, zip_load_member_strided, zip_crc32; the decoder's
// input source and output sink zip_refill and zip_write_output; zip_reader_init.
//
// Result codes: 0 success; 1 no end-of-central-directory record in the last 4096
// bytes (not an archive); -1 member missing, refused (encrypted, other method,
// version above 2.0, multi-volume), inconsistent, failing its CRC-32, too long
// for a lane, or any read or seek failure; -2 out of memory; or the decoder's own
// non-zero code when Deflate decoding fails after producing the whole output.
//
// Not emulated: ZIP64, encryption, split archives and every method other than 0
// and 8 are refused. No member may be larger than 16,777,216 bytes, and no
// allocation is made beyond the member's declared size and the 32 KB window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr uint32_t ZIP_MAX_MEMBER = 0x1000000;  // 16,777,216 bytes
constexpr uint32_t ZIP_BLOCK = 4096;

// The state of the one read in progress.
struct ZipReaderState {
    FILE* archive;                    // open archive during a Deflate read; null otherwise
    uint32_t archive_size;            // archive length in bytes
    uint8_t header_buffer[ZIP_BLOCK]; // tail during the end-record search, then headers
    uint8_t in_buffer[ZIP_BLOCK];     // compressed input
    const uint8_t* in_next;           // next unconsumed input byte
    const uint8_t* in_end;            // end of the input in in_buffer
    uint32_t in_left;                 // compressed bytes not yet read from the source
    uint8_t* out_next;                // where the next output byte goes
    uint32_t out_left;                // output bytes still expected
    uint8_t out_overflow;             // more output arrived than expected
    uint8_t* lane_dest;               // interleaved destination of a lane load; null otherwise
    uint32_t lane_stride;             // 1 to 8
    uint32_t lane_capacity;           // bytes the lane may hold
    uint8_t* window;                  // the 32 KB Deflate window during a Deflate read
    const uint8_t* mem_next;          // in-memory input source (zip_inflate_memory); null otherwise
};
extern ZipReaderState ZipReader;

int zip_load_member(const char* archive_path, const char* member_name, uint8_t** data, uint32_t* size);
int zip_load_member_strided(const char* archive_path, const char* member_name, uint8_t* destination,
                            uint32_t stride, uint32_t capacity, uint32_t* size);

// The decoder's output sink and input source.
void zip_write_output(const uint8_t* bytes, uint32_t count);
int zip_refill();  // 1 when new input is in in_buffer, 0 at its end

// CRC-32 of the ZIP format (reflected polynomial 0xEDB88320): continues crc over
// the bytes (start with 0), one byte every stride bytes.
uint32_t zip_crc32(uint32_t crc, const uint8_t* data, size_t count, uint32_t stride = 1);

// Clears the reader's state (tests).
void zip_reader_init();
