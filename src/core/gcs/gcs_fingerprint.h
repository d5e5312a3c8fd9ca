// The load fingerprint of the test mode: one FNV-1a hash over every region a
// script load filled, in a fixed order and in the byte order each is held in.
//
// gcs_fingerprint_image hashes a GcsLoadImage (pure; tests build one by hand);
// gcs_collect_load_image fills one from the machine's globals after a load.
//
// The tile ROM region is the whole block scrsize allocated (decoded tiles, flags
// and copy). The 8-bit boards' data packets are no region of it: a packet's
// contents are checked by the packet check when it loads, and a changed packet
// byte leaves the fingerprint as it was (the directive fingerprint check shows it).
// Neither are the Hang-On zoom table and the road data of the road boards, nor a
// Hang-On FD1089 key (hangboard does not set fd1089_enabled).
#pragma once

#include <cstddef>
#include <cstdint>

struct GcsLoadImage {
    const uint8_t* s24_disk;  // System 24 disk image (only on a System 24 board)
    size_t s24_disk_size;
    const uint8_t* s24_rom;   // System 24 ROM image, words as the handler stores them
    size_t s24_rom_size;
    uint32_t (*road_hash)(uint32_t);  // Y-board: continues the hash over its CPU code and road data
    const uint8_t* code;      // 68000 code memory (host-order words)
    size_t code_size;         // code banks x 65536
    const uint8_t* tile_rom;
    size_t tile_rom_size;
    const uint8_t* sprite_rom;
    size_t sprite_rom_size;
    const uint8_t* z80_ram;   // the sound Z80's 64 KB, when the board has one
    const uint8_t* z80_data;  // Z80 sound data region (z80data / s18sound)
    size_t z80_data_size;
    const uint8_t* speech;    // speech and sample data
    size_t speech_size;
    const uint8_t* fd1094_key;    // 8192 bytes, when FD1094 is enabled
    const uint8_t* fd1089_key;    // 8192 bytes, when FD1089 is enabled
    const uint8_t* upd7751_firmware;  // 1024 bytes, when the uPD7751 speaks
    const uint8_t* i8751_rom;     // 4096 bytes, when an 8751 is present
    const uint32_t* bank_extent;  // 256 entries (validator state of the execution pass)
    uint8_t* const* bank_ptr;     // 256 host pointers of the 68000 banks
};

uint32_t gcs_fingerprint_image(const GcsLoadImage& image);
void gcs_collect_load_image(GcsLoadImage* image);
