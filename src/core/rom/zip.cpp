// ZIP archive reader: end record, central directory search, local header checks,
// stored and Deflate members, lane loads and the CRC-32 check.
#include "core/rom/zip.h"

#include <cstdlib>
#include <cstring>

#include "core/rom/inflate.h"
#include "platform/files.h"
#include "platform/host/host_path.h"

// Extracts one member per call from a ZIP archive, into a new heap buffer or, for a lane load,
// into every stride-th byte of the caller's memory. The path runs from the end record through the
// central directory to the local header, then to the data and its CRC-32. ZipReader is the state
// shared with the decoder: load_open_archive fills it before zip_inflate, which pulls input with
// zip_refill and pushes output with zip_write_output. Because that state is global, one load must
// finish before the next begins.
ZipReaderState ZipReader;

namespace {

constexpr uint32_t EOCD_SIZE = 22;
constexpr uint32_t CENTRAL_SIZE = 46;
constexpr uint32_t LOCAL_SIZE = 30;

inline uint32_t u16(const uint8_t* p) { return p[0] | (p[1] << 8); }
// Assembles little-endian bytes whatever the host order or alignment: 50 4B 01 02 gives
// 0x02014B50. The top byte is cast first so that its shift cannot reach the sign bit of an int.
inline uint32_t u32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// t[0] is the usual byte-at-a-time table; t[s][i] is the effect of byte i once s zero bytes have
// followed it, which lets zip_crc32 combine eight bytes in one step.
struct CrcTables {
    uint32_t t[8][256];
    CrcTables() {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; i++)
            for (int s = 1; s < 8; s++) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};
const CrcTables crc_tables;

// The fields of the central directory header being matched.
struct CentralEntry {
    uint32_t method;
    uint32_t crc;
    uint32_t compressed_size;
    uint32_t size;
    uint32_t local_offset;
};

// Changes ASCII letters only, so matching does not depend on the locale.
void upper_case(char* text, size_t length) {
    for (size_t i = 0; i < length; i++)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

// The cast keeps the value because callers hold offset within archive_size, which itself came from
// a non-negative ftell result.
int seek_to(FILE* f, uint32_t offset) { return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0; }

// Reads len bytes at offset; 1 on success.
int read_at(FILE* f, uint32_t offset, uint8_t* buffer, uint32_t len) {
    if (!seek_to(f, offset)) return 0;
    return std::fread(buffer, 1, len, f) == len;
}

// Finds the wanted member's central directory header (wanted is upper case).
int zip_read_central_entry(FILE* f, const char* wanted, const uint8_t* end_record, CentralEntry* out) {
    uint32_t total = u16(end_record + 10);
    uint32_t dir_size = u32(end_record + 12);
    uint32_t dir_offset = u32(end_record + 16);
    // Comparing dir_size with the space after dir_offset avoids a 32-bit sum that could wrap.
    if (dir_offset > ZipReader.archive_size || dir_size > ZipReader.archive_size - dir_offset || total == 0 ||
        dir_size < CENTRAL_SIZE)
        return -1;
    size_t wanted_length = std::strlen(wanted);
    uint32_t position = dir_offset;
    uint32_t remaining = dir_size;
    uint8_t* h = ZipReader.header_buffer;
    char name[256];
    // Bounded by both the entry count and the directory bytes. position + remaining stays
    // constant, so a header is never sought beyond the directory's end.
    for (uint32_t read = 0;;) {
        if (!read_at(f, position, h, CENTRAL_SIZE)) return -1;
        if (u32(h) != 0x02014B50u) return -1;
        uint32_t name_length = u16(h + 28);
        // At most 254 characters, so the terminator added below stays inside name[256].
        if (name_length < 1 || name_length > 254) return -1;
        uint32_t entry_size = CENTRAL_SIZE + name_length + u16(h + 30) + u16(h + 32);
        if (remaining < entry_size) return -1;
        remaining -= entry_size;
        // Continues from where read_at left the file, directly behind the fixed 46 bytes.
        if (std::fread(name, 1, name_length, f) != name_length) return -1;
        // An embedded zero would make strrchr and strcmp see a shorter name than name_length says.
        if (std::memchr(name, 0, name_length)) return -1;
        name[name_length] = 0;
        upper_case(name, name_length);
        bool match = name_length == wanted_length && std::memcmp(name, wanted, name_length) == 0;
        // A bare name also matches in a subfolder: wanted A.ROM accepts SET/A.ROM. Names of equal
        // length have already been compared in full, and a trailing slash marks a folder entry.
        if (!match && name_length != wanted_length && name[name_length - 1] != '/') {
            const char* last = std::strrchr(name, '/');
            match = last && std::strcmp(last + 1, wanted) == 0;
        }
        // The first match in directory order decides; if its method or version is refused, the
        // search does not go on to a later entry.
        if (match) {
            // Only method 0 or 8, version 2.0 or below, on the first disk.
            if ((u16(h + 10) & 0xFFF7) != 0 || (h[6] > 20) || u16(h + 34) != 0) return -1;
            out->method = u16(h + 10);
            out->crc = u32(h + 16);
            out->compressed_size = u32(h + 20);
            out->size = u32(h + 24);
            out->local_offset = u32(h + 42);
            return 0;
        }
        position += entry_size;
        // 45 bytes or fewer cannot hold another 46-byte header.
        if (++read >= total || remaining <= 45) return -1;
    }
}

// Reads the local header at offset into header_buffer; 0 or -1.
int zip_read_local_header(FILE* f, uint32_t offset) {
    if (offset > ZipReader.archive_size || ZipReader.archive_size - offset < LOCAL_SIZE) return -1;
    // Reads up to a whole block but needs only the 30 fixed bytes. This overwrites header_buffer,
    // so the central directory values must already be in a CentralEntry.
    uint32_t n = ZipReader.archive_size - offset;
    if (n > ZIP_BLOCK) n = ZIP_BLOCK;
    return read_at(f, offset, ZipReader.header_buffer, n) ? 0 : -1;
}

// A stored member without a lane: one read into a buffer of its own.
int zip_read_stored(FILE* f, uint32_t offset, uint32_t size, uint8_t** out) {
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size));
    if (!buffer) return -2;
    if (!read_at(f, offset, buffer, size)) {
        std::free(buffer);
        return -1;
    }
    *out = buffer;
    return 0;
}

// The body of zip_load_member once the archive is open; buffers it allocates are
// recorded in *owned so the caller can release them.
int load_open_archive(FILE* f, const char* wanted, uint8_t** owned, uint32_t* size_out) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(f);
    if (end < 0 || static_cast<unsigned long>(end) > 0xFFFFFFFFul) return -1;
    ZipReader.archive_size = static_cast<uint32_t>(end);

    // Only the last ZIP_BLOCK bytes are searched, so an end record pushed further forward by a
    // long archive comment counts as absent and gives 1.
    uint32_t tail = ZipReader.archive_size < ZIP_BLOCK ? ZipReader.archive_size : ZIP_BLOCK;
    uint8_t* h = ZipReader.header_buffer;
    if (!read_at(f, ZipReader.archive_size - tail, h, tail)) return -1;
    if (ZipReader.archive_size < EOCD_SIZE) return 1;
    int64_t found = -1;
    // Starts where a full 22-byte record still fits and walks backwards, so the signature nearest
    // the end wins. The index is signed to let the loop end below 0.
    for (int64_t p = static_cast<int64_t>(tail) - EOCD_SIZE; p >= 0; p--) {
        if (h[p] == 0x50 && h[p + 1] == 0x4B && h[p + 2] == 0x05 && h[p + 3] == 0x06) {
            found = p;
            break;
        }
    }
    if (found < 0) return 1;
    uint8_t end_record[EOCD_SIZE];
    // Copied out because the directory search reuses header_buffer.
    std::memcpy(end_record, h + found, EOCD_SIZE);
    // Accepts single-disk archives only: both disk numbers are 0 and the entries on this disk
    // equal the non-zero total.
    if (u16(end_record + 4) != 0 || u16(end_record + 6) != 0 || u16(end_record + 8) != u16(end_record + 10) ||
        u16(end_record + 10) == 0)
        return -1;

    CentralEntry c;
    if (zip_read_central_entry(f, wanted, end_record, &c) < 0) return -1;
    if (zip_read_local_header(f, c.local_offset) < 0) return -1;

    uint32_t flags = u16(h + 6);
    uint32_t local_crc = u32(h + 14);
    uint32_t local_csize = u32(h + 18);
    uint32_t local_size = u32(h + 22);
    if (u32(h) != 0x04034B50u) return -1;
    if (u16(h + 8) != c.method) return -1;
    // The mask lets through bits 1 and 2 (Deflate level hints), 3 (sizes follow the data) and 11
    // (UTF-8 names); any other flag, such as bit 0 for encryption, is refused.
    if (flags & 0xF7F1) return -1;
    if (c.compressed_size < 1 || c.compressed_size > ZIP_MAX_MEMBER || c.size < 1 || c.size > ZIP_MAX_MEMBER)
        return -1;
    // With bit 3 set the local CRC and sizes need not be filled in, so the central directory's
    // values stand in for them.
    if (flags & 8) {
        local_crc = c.crc;
        local_csize = c.compressed_size;
        local_size = c.size;
    } else if (local_csize != c.compressed_size || local_size != c.size) {
        return -1;
    }
    if (local_crc != c.crc) return -1;
    if (c.method == 0 && c.compressed_size != c.size) return -1;
    // Tested before the first byte is written; out_left is then set to c.size, which keeps the
    // lane within its capacity.
    if (ZipReader.lane_dest && c.size > ZipReader.lane_capacity) return -1;

    // Uses the local header's own name and extra lengths, which may differ from the central ones.
    // The sum is 64-bit because an offset near 4 GB plus the lengths would wrap.
    uint64_t data_start = static_cast<uint64_t>(c.local_offset) + LOCAL_SIZE + u16(h + 26) + u16(h + 28);
    uint64_t data_length = c.method == 8 ? c.compressed_size : c.size;
    if (data_start > ZipReader.archive_size || data_length > ZipReader.archive_size - data_start) return -1;
    uint32_t data_offset = static_cast<uint32_t>(data_start);
    if (!seek_to(f, data_offset)) return -1;

    uint8_t* result = nullptr;
    if (c.method == 8) {
        ZipReader.archive = f;
        ZipReader.in_left = c.compressed_size;
        // Equal pointers mark the buffer as empty, so input has to come through zip_refill first.
        ZipReader.in_next = ZipReader.in_end = ZipReader.in_buffer;
        ZipReader.out_left = c.size;
        ZipReader.out_overflow = 0;
        // A lane is decoded in place and owned stays null, so a failed load frees nothing of the
        // caller's but may leave part of the lane written.
        if (ZipReader.lane_dest) {
            result = ZipReader.lane_dest;
        } else {
            result = static_cast<uint8_t*>(std::malloc(c.size));
            if (!result) return -2;
            *owned = result;
        }
        ZipReader.out_next = result;
        // zip_load_member frees the window on success and on failure, so the returns below need no
        // cleanup.
        ZipReader.window = static_cast<uint8_t*>(std::calloc(1, ZIP_WINDOW_SIZE));
        if (!ZipReader.window) return -2;
        int r = zip_inflate();
        // The decoder's own code only when the whole output came out; a member cut
        // short is a missing member, not "no archive" (code 1).
        if (ZipReader.out_overflow || ZipReader.out_left != 0) return -1;
        if (r != 0) return r;
    } else if (ZipReader.lane_dest) {
        ZipReader.out_next = ZipReader.lane_dest;
        ZipReader.out_left = c.size;
        ZipReader.out_overflow = 0;
        for (uint32_t left = c.size; left > 0;) {
            uint32_t n = left < ZIP_BLOCK ? left : ZIP_BLOCK;
            if (std::fread(ZipReader.in_buffer, 1, n, f) != n) return -1;
            zip_write_output(ZipReader.in_buffer, n);
            left -= n;
        }
        result = ZipReader.lane_dest;
    } else {
        int r = zip_read_stored(f, data_offset, c.compressed_size, &result);
        if (r != 0) return r;
        *owned = result;
    }

    // The check reads the bytes back from where they were stored, stepping over the other lanes.
    uint32_t stride = ZipReader.lane_dest ? ZipReader.lane_stride : 1;
    if (zip_crc32(0, result, c.size, stride) != c.crc) return -1;
    *size_out = c.size;
    return 0;
}

}  // namespace

void zip_reader_init() {
    ZipReader.archive = nullptr;
    ZipReader.archive_size = 0;
    ZipReader.in_next = ZipReader.in_end = ZipReader.in_buffer;
    ZipReader.in_left = 0;
    ZipReader.out_next = nullptr;
    ZipReader.out_left = 0;
    ZipReader.out_overflow = 0;
    ZipReader.lane_dest = nullptr;
    ZipReader.lane_stride = 0;
    ZipReader.lane_capacity = 0;
    ZipReader.window = nullptr;
    ZipReader.mem_next = nullptr;
}

// Start with crc 0; passing an earlier result continues it over more data, since the inversion on
// entry undoes the one on return.
uint32_t zip_crc32(uint32_t crc, const uint8_t* data, size_t count, uint32_t stride) {
    const auto& t = crc_tables.t;
    crc = ~crc;
    if (stride == 1) {
        while (count >= 8) {
            uint32_t a = crc ^ u32(data);
            // The first byte has seven more behind it in this step and so uses t[7]; the eighth
            // uses t[0]. Strided data and the last 0 to 7 bytes take the single-byte loop.
            uint32_t b = u32(data + 4);
            crc = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
                  t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
            data += 8;
            count -= 8;
        }
    }
    for (size_t i = 0; i < count; i++) crc = (crc >> 8) ^ t[0][(crc ^ data[i * stride]) & 0xFF];
    return ~crc;
}

void zip_write_output(const uint8_t* bytes, uint32_t count) {
    // A block that does not fit is dropped whole: with 100 bytes left, a block of 300 writes
    // nothing and only sets the flag, which load_open_archive turns into -1.
    if (count > ZipReader.out_left) {
        ZipReader.out_overflow = 1;
        return;
    }
    ZipReader.out_left -= count;
    if (ZipReader.lane_dest) {
        uint32_t stride = ZipReader.lane_stride;
        uint8_t* d = ZipReader.out_next;
        // The 32-bit index is wide enough: 32,768 bytes at the largest stride of 8 reach 262,144.
        for (uint32_t k = 0; k < count; k++) d[k * stride] = bytes[k];
        ZipReader.out_next += static_cast<size_t>(count) * stride;
    } else {
        std::memcpy(ZipReader.out_next, bytes, count);
        ZipReader.out_next += count;
    }
}

// Returns 1 with fresh bytes between in_next and in_end, or 0 when the input is used up or a read
// fails. An open archive takes precedence over mem_next.
int zip_refill() {
    if ((!ZipReader.archive && !ZipReader.mem_next) || ZipReader.in_left == 0) return 0;
    uint32_t n = ZipReader.in_left < ZIP_BLOCK ? ZipReader.in_left : ZIP_BLOCK;
    if (ZipReader.archive) {
        if (std::fread(ZipReader.in_buffer, 1, n, ZipReader.archive) != n) {
            // Clearing the count makes later calls return 0 as well, without another read.
            ZipReader.in_left = 0;
            return 0;
        }
    } else {
        std::memcpy(ZipReader.in_buffer, ZipReader.mem_next, n);
        ZipReader.mem_next += n;
    }
    ZipReader.in_left -= n;
    ZipReader.in_next = ZipReader.in_buffer;
    ZipReader.in_end = ZipReader.in_buffer + n;
    return 1;
}

int zip_load_member(const char* archive_path, const char* member_name, uint8_t** data, uint32_t* size) {
    *data = nullptr;
    *size = 0;
    ZipReader.archive = nullptr;
    ZipReader.in_left = 0;
    size_t name_length = std::strlen(member_name);
    // 255 characters and the terminator exactly fill wanted[256].
    if (name_length == 0 || name_length > 255) return -1;
    FILE* f = file_open_regular(archive_path);
    if (!f) return -1;
    char wanted[256];
    std::memcpy(wanted, member_name, name_length + 1);
    upper_case(wanted, name_length);

    uint8_t* owned = nullptr;
    uint32_t member_size = 0;
    int r = load_open_archive(f, wanted, &owned, &member_size);
    std::fclose(f);
    ZipReader.archive = nullptr;
    ZipReader.in_left = 0;
    std::free(ZipReader.window);
    ZipReader.window = nullptr;
    if (r != 0) {
        // owned is null when the failure came before an allocation or during a lane load, and free
        // accepts that.
        std::free(owned);
        return r;
    }
    *data = ZipReader.lane_dest ? ZipReader.lane_dest : owned;
    *size = member_size;
    return 0;
}

int zip_load_member_strided(const char* archive_path, const char* member_name, uint8_t* destination,
                            uint32_t stride, uint32_t capacity, uint32_t* size) {
    *size = 0;
    // A null destination must stop here: lane_dest being non-null is what marks a lane load, so
    // null would turn this into a plain load with its own buffer.
    if (stride < 1 || stride > 8 || !destination) return -1;
    ZipReader.lane_dest = destination;
    ZipReader.lane_stride = stride;
    ZipReader.lane_capacity = capacity;
    uint8_t* data = nullptr;
    int r = zip_load_member(archive_path, member_name, &data, size);
    // Reset on failure too, or the next plain load would write into this lane. data can be ignored
    // because on success it equals destination.
    ZipReader.lane_dest = nullptr;
    ZipReader.lane_stride = 0;
    ZipReader.lane_capacity = 0;
    return r;
}
