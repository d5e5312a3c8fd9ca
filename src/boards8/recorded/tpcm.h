// Recorded-sample containers of the dedicated boards ("TPCM"): the Turbo, T3 and VIC
// Dual sample sets. A file is a 12-byte header (magic "TPCM", u32 rate 22050, u32
// entry count) and a table of exactly that many {u32 offset, u32 length} entries,
// then signed 16-bit little-endian samples; an entry's offset counts bytes from the
// start of the file and its length samples. Entries may share data.
//
// Each loader has its own limits (TpcmLimits): the entry count it expects, the
// largest file, the longest entry and whether offsets must be even. Every entry must
// start after the table and end inside the file. The whole file is read and checked
// before use; a file that is missing or fails any check is refused whole with one
// line on the error output, and the board plays on without those sounds.
//
// Public calls: tpcm_check (a file image in memory), tpcm_load (samples folder +
// name), tpcm_turbo_limits, tpcm_t3_limits, tpcm_vic_limits, tpcm_board49_limits,
// tpcm_eq50_limits. The container record is
// the recorded-sound module's PcmContainer (pcm_container.h); pcm_sample reads it.
#pragma once

#include <cstdint>

#include "boards8/recorded/pcm_container.h"

struct TpcmLimits {
    const char* tag;         // board name of the messages
    uint32_t count;          // entries the file must hold (at most 16)
    uint32_t max_size;       // bytes
    uint32_t max_length;     // samples of one entry (0: only the file limits it)
    uint8_t even_offsets;    // 1: an odd offset refuses the file
    uint8_t empty_ok = 0;    // 1: an entry of length 0 is accepted (it plays nothing)
};

TpcmLimits tpcm_turbo_limits();               // TURBO.PCM: 9 entries, 4,000,000 bytes, 1,000,000 samples
TpcmLimits tpcm_t3_limits();                  // SUBROC3D.PCM / BUCKROG.PCM: 11 entries, 16,000,000 bytes, even
TpcmLimits tpcm_vic_limits(uint32_t count);   // the VIC Dual sets: count entries, 16,000,000 bytes, even
TpcmLimits tpcm_board49_limits(uint32_t count);   // B49DEPTH.PCM (5) / B49BOOM.PCM (1): 16,000,000 bytes, even
TpcmLimits tpcm_eq50_limits();                // EQ50BONG.PCM: 3 entries, 1,000,000 bytes, even, empty entries allowed

// Checks a whole file image. Returns null when it is usable, else a short reason;
// copies the entry count, offsets and lengths into c (not the image).
const char* tpcm_check(PcmContainer* c, const uint8_t* data, uint32_t size, const TpcmLimits& limits);
// Reads folder + name whole (a path of 512 characters or more counts as missing),
// checks it and keeps it in c (missing 0); otherwise c has no image (missing 1) and
// one line on the error output says why.
void tpcm_load(PcmContainer* c, const char* folder, const char* name, const TpcmLimits& limits);
