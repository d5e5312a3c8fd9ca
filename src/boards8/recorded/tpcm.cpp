/*
 * Validates a TPCM image against one board's limits and, once it passes, copies it into a heap
 * block that the container owns. The boards differ only in the numbers of their limits, so one
 * check and one loader serve them. The file sits in a vector until it is accepted, so a refusal
 * has nothing to free. The container must be initialised before its first load, because load frees
 * the old image pointer.
 */
#include "boards8/recorded/tpcm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace {

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

TpcmLimits tpcm_turbo_limits() { return {"TURBO", 9, 4000000, 1000000, 0}; }
TpcmLimits tpcm_t3_limits() { return {"T3", 11, 16000000, 0, 1}; }
TpcmLimits tpcm_vic_limits(uint32_t count) { return {"VIC48", count, 16000000, 0, 1}; }
TpcmLimits tpcm_board49_limits(uint32_t count) { return {"BOARD49", count, 16000000, 0, 1}; }
TpcmLimits tpcm_eq50_limits() { return {"EQ50", 3, 1000000, 0, 1, 1}; }

const char* tpcm_check(PcmContainer* c, const uint8_t* data, uint32_t size, const TpcmLimits& l) {
    const uint32_t head = 12 + 8 * l.count;
    // Entries stays 0 until the whole table has passed, so a refusal partway leaves no entry that
    // counts as present.
    c->entries = 0;
    // The container's offset and length arrays have 16 slots, so this test must precede the loop
    // that fills them.
    if (l.count > 16) return "too many entries for this board";
    if (size < head || size > l.max_size) return "bad size";
    if (std::memcmp(data, "TPCM", 4) != 0) return "bad magic";
    if (le32(data + 4) != 22050) return "bad sample rate";
    if (le32(data + 8) != l.count) return "bad entry count";
    for (uint32_t k = 0; k < l.count; k++) {
        const uint32_t off = le32(data + 12 + 8 * k), len = le32(data + 16 + 8 * k);
        if (off < head) return "entry inside the header";
        if (off > size) return "entry past the end of the file";
        if (l.even_offsets && (off & 1)) return "odd entry offset";
        if (len == 0 && !l.empty_ok) return "empty entry";
        if (l.max_length && len > l.max_length) return "entry too long";
        if (len > (size - off) / 2) return "entry past the end of the file";
        c->offset[k] = off;
        c->length[k] = len;
    }
    c->entries = static_cast<int32_t>(l.count);
    return nullptr;
}

void tpcm_load(PcmContainer* c, const char* folder, const char* name, const TpcmLimits& l) {
    pcm_container_free(c);
    // Clearing comes after the free; the other way round the old image pointer would be lost and
    // its memory leaked.
    pcm_container_init(c);
    c->missing = 1;
    char path[512];
    const int n = std::snprintf(path, sizeof path, "%s%s", folder ? folder : "", name);
    // snprintf returns the length it wanted to write, so 512 or more means the path was cut short.
    if (n < 0 || n >= static_cast<int>(sizeof path)) {
        std::fprintf(stderr, "%s samples %s: path too long; playing without them\n", l.tag, name);
        return;
    }
    std::vector<uint8_t> data;
    const int32_t r = file_read_regular(path, l.max_size, data);
    const char* why = r == FILE_READ_OPEN ? "not found" : r == FILE_READ_SIZE ? "bad size" : r ? "cannot read" : nullptr;
    if (!why) why = tpcm_check(c, data.data(), static_cast<uint32_t>(data.size()), l);
    if (why) {
        c->entries = 0;
        std::fprintf(stderr, "%s samples %s refused: %s; playing without them\n", l.tag, path, why);
        return;
    }
    c->image = static_cast<uint8_t*>(std::malloc(data.size()));
    if (!c->image) {
        std::fprintf(stderr, "%s samples %s refused: out of memory; playing without them\n", l.tag, path);
        return;
    }
    std::memcpy(c->image, data.data(), data.size());
    c->size = static_cast<uint32_t>(data.size());
    c->missing = 0;
}
