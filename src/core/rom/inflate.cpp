// Deflate decoder: stored, fixed and dynamic Huffman blocks into the reader's
// 32 KB window, output through zip_write_output.
#include "core/rom/inflate.h"

#include <cstdlib>
#include <cstring>

#include "core/rom/zip.h"

// Next free byte of the window. It carries over from block to block and returns to 0 after each
// full flush, so at the end it is the size of the last partial one.
uint32_t window_pos = 0;
uint32_t bit_buffer = 0;
uint32_t bit_count = 0;

namespace {

// The live bit buffer: up to 64 bits, least significant first. Bits at and above
// bit_count may hold input bytes read ahead but not yet counted; every decision
// checks the counted bits, so those never matter.
uint64_t bits64 = 0;

// The op of a table entry says what it is: 0 to 13 extra bits on top of a length or distance base,
// 15 end of block, 16 a literal, 17 and up a link to a sub-table with op - 16 index bits, 99 no
// valid code. Links need at most 14 bits, so they stay below 99.
constexpr uint8_t OP_EOB = 15;
constexpr uint8_t OP_LITERAL = 16;
constexpr uint8_t OP_INVALID = 99;

// Length codes 257-287 (286 and 287 are invalid) and distance codes 0-31 (30 and
// 31 are invalid).
const uint16_t length_base[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                  35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
// Code 265 is index 8: base 11 and one extra bit, so length 11 or 12. The 99 entries become
// OP_INVALID when copied into a table, which makes their codes fail on use.
const uint8_t length_extra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                  3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};
const uint16_t distance_base[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,  33,
                                    49,   65,   97,   129,  193,  257,   385,   513,   769, 1025, 1537,
                                    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0,   0};
// Code 4 has base 5 and one extra bit, so distance 5 or 6; code 29 reaches 24577 + 8191 = 32768,
// the whole window.
const uint8_t distance_extra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 99, 99};
// The order in which a dynamic block sends the lengths of its code-length codes. A block may stop
// after 4 to 19 of them, and the ones not sent stay 0.
const uint8_t code_length_order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The table of an empty code set: one invalid entry, indexed with 0 bits.
ZipHuffEntry empty_table[1] = {{OP_INVALID, 0, 0}};

// The fixed tables, built on the first fixed block and kept for the process.
ZipHuffEntry* fixed_literal = nullptr;
ZipHuffEntry* fixed_distance = nullptr;
uint32_t fixed_literal_bits = 0;
uint32_t fixed_distance_bits = 0;

uint8_t sub_width[1u << 15];  // sub-table width per first-level index while building

inline uint32_t reverse_bits(uint32_t code, uint32_t length) {
    uint32_t r = 0;
    for (uint32_t i = 0; i < length; i++) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

// Adds input bytes until at least n bits are counted; 0 when the input ends first.
int need_bits(uint32_t n) {
    // Bytes go in above the bits already counted. On a short input the bits found so far stay
    // counted, so a caller may still decode a code shorter than n.
    while (bit_count < n) {
        if (ZipReader.in_next == ZipReader.in_end && !zip_refill()) return 0;
        bits64 |= static_cast<uint64_t>(*ZipReader.in_next++) << bit_count;
        bit_count += 8;
    }
    return 1;
}

inline uint32_t take_bits(uint32_t n) {
    uint32_t v = static_cast<uint32_t>(bits64 & ((1ull << n) - 1));
    bits64 >>= n;
    bit_count -= n;
    return v;
}

// Decodes one symbol with the global bit state; null when the input ends or the
// code is invalid.
const ZipHuffEntry* decode_symbol(const ZipHuffEntry* table, uint32_t lookup) {
    need_bits(lookup);  // a short input is caught by the bit checks below
    const ZipHuffEntry* e = &table[bits64 & ((1u << lookup) - 1)];
    for (;;) {
        if (e->op == OP_INVALID) return nullptr;
        if (!need_bits(e->bits)) return nullptr;
        if (e->op <= OP_LITERAL) {
            take_bits(e->bits);
            return e;
        }
        uint32_t width = e->op - 16u;
        const ZipHuffEntry* sub = table + e->value;
        take_bits(e->bits);
        need_bits(width);
        e = &sub[bits64 & ((1u << width) - 1)];
    }
}

void flush_window(uint32_t count) {
    if (count) zip_write_output(ZipReader.window, count);
}

int stored_block() {
    // A stored block goes on at a byte boundary. Input is counted in whole bytes, so bit_count
    // modulo 8 is just the rest of the current byte: with 13 bits left, 5 are dropped.
    take_bits(bit_count & 7);
    if (!need_bits(32)) return 1;
    uint32_t len = take_bits(16);
    uint32_t nlen = take_bits(16);
    // The length comes with its complement: 0x0005 must be followed by 0xFFFA.
    if ((len ^ 0xFFFF) != nlen) return 1;
    uint8_t* w = ZipReader.window;
    while (len) {
        uint8_t byte;
        // Whole bytes still in the bit buffer come before those in the input buffer. After the
        // alignment bit_count is a multiple of 8, so the direct copy below starts only when it is
        // 0.
        if (bit_count >= 8) {
            byte = static_cast<uint8_t>(take_bits(8));
        } else {
            if (ZipReader.in_next == ZipReader.in_end && !zip_refill()) return 1;
            // Whole runs straight from the input buffer.
            uint32_t n = static_cast<uint32_t>(ZipReader.in_end - ZipReader.in_next);
            if (n > len) n = len;
            if (n > ZIP_WINDOW_SIZE - window_pos) n = ZIP_WINDOW_SIZE - window_pos;
            std::memcpy(w + window_pos, ZipReader.in_next, n);
            ZipReader.in_next += n;
            window_pos += n;
            len -= n;
            if (window_pos == ZIP_WINDOW_SIZE) {
                flush_window(ZIP_WINDOW_SIZE);
                window_pos = 0;
                if (ZipReader.out_overflow) return 1;
            }
            continue;
        }
        w[window_pos++] = byte;
        len--;
        if (window_pos == ZIP_WINDOW_SIZE) {
            flush_window(ZIP_WINDOW_SIZE);
            window_pos = 0;
            if (ZipReader.out_overflow) return 1;
        }
    }
    return 0;
}

int fixed_block() {
    // fixed_literal doubles as the built flag, so it is set only after both tables exist;
    // zip_free_tables clears it and the next fixed block builds them again.
    if (!fixed_literal) {
        uint8_t lengths[288];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        ZipHuffEntry* lt = nullptr;
        uint32_t lbits = 7;
        int r = zip_build_huffman(lengths, 288, 257, length_base, length_extra, &lt, &lbits);
        if (r != 0) {
            zip_free_list(lt);
            return r;
        }
        std::memset(lengths, 5, 30);
        ZipHuffEntry* dt = nullptr;
        uint32_t dbits = 5;
        r = zip_build_huffman(lengths, 30, 0, distance_base, distance_extra, &dt, &dbits);
        // Thirty 5-bit codes leave 2 of 32 unused, so the build reports 1 for an incomplete set;
        // that is expected here, and only 2 and 3 are failures.
        if (r > 1) {
            zip_free_list(lt);
            return r;
        }
        fixed_literal = lt;
        fixed_distance = dt;
        fixed_literal_bits = lbits;
        fixed_distance_bits = dbits;
    }
    return zip_inflate_codes(fixed_literal, fixed_distance, fixed_literal_bits, fixed_distance_bits) ? 1 : 0;
}

int dynamic_block() {
    if (!need_bits(14)) return 1;
    uint32_t nlit = 257 + take_bits(5);
    uint32_t ndist = 1 + take_bits(5);
    uint32_t ncode = 4 + take_bits(4);
    uint8_t lengths[288 + 32];
    std::memset(lengths, 0, sizeof lengths);
    for (uint32_t i = 0; i < ncode; i++) {
        if (!need_bits(3)) return 1;
        lengths[code_length_order[i]] = static_cast<uint8_t>(take_bits(3));
    }
    ZipHuffEntry* ct = nullptr;
    uint32_t cbits = 7;
    int r = zip_build_huffman(lengths, 19, 19, nullptr, nullptr, &ct, &cbits);
    if (r != 0 || cbits == 0) {
        zip_free_list(ct);
        return (r > 1 && cbits != 0) ? r : 1;
    }
    uint32_t total = nlit + ndist;
    uint32_t i = 0;
    uint8_t previous = 0;
    // Literal and distance lengths form one sequence, so a repeat may run from the one group into
    // the other.
    while (i < total) {
        const ZipHuffEntry* e = decode_symbol(ct, cbits);
        if (!e) {
            zip_free_list(ct);
            return 1;
        }
        uint32_t sym = e->value;
        if (sym < 16) {
            lengths[i++] = previous = static_cast<uint8_t>(sym);
            continue;
        }
        uint32_t repeat;
        uint8_t fill;
        // Symbol 16 repeats the last length 3 to 6 times; 17 writes 3 to 10 zeros and 18 writes 11
        // to 138. The zero runs clear previous, so a 16 after them repeats zero.
        if (sym == 16) {
            if (!need_bits(2)) { zip_free_list(ct); return 1; }
            repeat = 3 + take_bits(2);
            fill = previous;
        } else if (sym == 17) {
            if (!need_bits(3)) { zip_free_list(ct); return 1; }
            repeat = 3 + take_bits(3);
            fill = 0;
            previous = 0;
        } else {
            if (!need_bits(7)) { zip_free_list(ct); return 1; }
            repeat = 11 + take_bits(7);
            fill = 0;
            previous = 0;
        }
        if (i + repeat > total) {
            zip_free_list(ct);
            return 1;
        }
        std::memset(lengths + i, fill, repeat);
        i += repeat;
    }
    zip_free_list(ct);

    ZipHuffEntry* lt = nullptr;
    uint32_t lbits = 9;
    r = zip_build_huffman(lengths, nlit, 257, length_base, length_extra, &lt, &lbits);
    if (r == 1 || (r == 0 && lbits == 0)) {
        zip_free_list(lt);
        return 1;
    }
    if (r != 0) {
        zip_free_list(lt);
        return r;
    }
    ZipHuffEntry* dt = nullptr;
    uint32_t dbits = 6;
    r = zip_build_huffman(lengths + nlit, ndist, 0, distance_base, distance_extra, &dt, &dbits);
    // Without distance codes a block can hold literals only, so an empty distance set passes only
    // when nlit is 257, which leaves no length codes. An incomplete distance set (r of 1) is
    // accepted.
    if (dbits == 0 && nlit > 257) {
        zip_free_list(lt);
        zip_free_list(dt);
        return 1;
    }
    if (r > 1) {
        zip_free_list(lt);
        zip_free_list(dt);
        return r;
    }
    r = zip_inflate_codes(lt, dt, lbits, dbits) ? 1 : 0;
    zip_free_list(lt);
    zip_free_list(dt);
    return r;
}

}  // namespace

// Builds a table with one direct level and sub-tables for longer codes. lookup_bits goes in as the
// wanted first-level width and comes out as the one used, 0 for an empty set. Returns 0 when done,
// 1 for an incomplete set whose table is still usable, 2 for more codes than the lengths allow, 3
// when memory runs out. The caller releases the table with zip_free_list. count is at most 288,
// each length at most 15.
int zip_build_huffman(const uint8_t* lengths, uint32_t count, uint32_t simple_count, const uint16_t* bases,
                      const uint8_t* extra_bits, ZipHuffEntry** table, uint32_t* lookup_bits) {
    *table = nullptr;
    uint32_t counts[16] = {0};
    for (uint32_t i = 0; i < count; i++) counts[lengths[i] & 15]++;
    if (counts[0] == count) {
        *table = empty_table;
        *lookup_bits = 0;
        return 0;
    }
    uint32_t shortest = 1, longest = 15;
    while (!counts[shortest]) shortest++;
    while (!counts[longest]) longest--;
    uint32_t root = *lookup_bits;
    if (root < shortest) root = shortest;
    if (root > longest) root = longest;
    *lookup_bits = root;

    // left is the number of codes still free at each length. Thirty codes of length 5 give 32 - 30
    // = 2 there, which doubles per further length and ends above 0: incomplete.
    int32_t left = 1;
    for (uint32_t len = 1; len <= 15; len++) {
        left <<= 1;
        left -= static_cast<int32_t>(counts[len]);
        if (left < 0) return 2;
    }
    int result = (left > 0 && longest != 1) ? 1 : 0;

    // Canonical codes, bit-reversed because Deflate sends codes most significant
    // bit first into a least-significant-first stream.
    uint32_t next_code[16];
    // Each length starts where the shorter one ended, times two. In the fixed set the 24 codes of
    // length 7 start at 0, the 152 of length 8 at (0 + 24) * 2 = 48, and the 112 of length 9 at
    // (48 + 152) * 2 = 400.
    uint32_t code = 0;
    counts[0] = 0;
    for (uint32_t len = 1; len <= 15; len++) {
        code = (code + counts[len - 1]) << 1;
        next_code[len] = code;
    }
    uint16_t reversed[288];
    uint32_t root_size = 1u << root, root_mask = root_size - 1;
    std::memset(sub_width, 0, root_size);
    for (uint32_t s = 0; s < count; s++) {
        uint32_t len = lengths[s];
        if (!len) continue;
        reversed[s] = static_cast<uint16_t>(reverse_bits(next_code[len]++, len));
        if (len > root) {
            uint32_t p = reversed[s] & root_mask;
            if (len - root > sub_width[p]) sub_width[p] = static_cast<uint8_t>(len - root);
        }
    }
    uint32_t total = root_size;
    for (uint32_t p = 0; p < root_size; p++)
        if (sub_width[p]) total += 1u << sub_width[p];
    ZipHuffEntry* t = static_cast<ZipHuffEntry*>(std::malloc(total * sizeof(ZipHuffEntry)));
    if (!t) return 3;
    // Entries no code claims stay invalid, which is how the gaps of an incomplete set are caught
    // while decoding.
    for (uint32_t i = 0; i < total; i++) t[i] = ZipHuffEntry{OP_INVALID, 0, 0};
    uint32_t offset = root_size;
    for (uint32_t p = 0; p < root_size; p++) {
        if (!sub_width[p]) continue;
        t[p] = ZipHuffEntry{static_cast<uint8_t>(16 + sub_width[p]), static_cast<uint8_t>(root),
                            static_cast<uint16_t>(offset)};
        offset += 1u << sub_width[p];
    }
    for (uint32_t s = 0; s < count; s++) {
        uint32_t len = lengths[s];
        if (!len) continue;
        ZipHuffEntry e;
        if (s < simple_count) {
            e = s < 256 ? ZipHuffEntry{OP_LITERAL, 0, static_cast<uint16_t>(s)} : ZipHuffEntry{OP_EOB, 0, 0};
        } else {
            e = ZipHuffEntry{extra_bits[s - simple_count], 0, bases[s - simple_count]};
        }
        uint32_t rev = reversed[s];
        if (len <= root) {
            e.bits = static_cast<uint8_t>(len);
            // A code shorter than the index fills each slot whose low bits match: reversed code 1
            // of length 2 with a 4-bit index goes to 1, 5, 9 and 13.
            for (uint32_t i = rev; i < root_size; i += 1u << len) t[i] = e;
        } else {
            // Example from the fixed set: literal 65 has the 8-bit code 113, reversed 142. With a
            // 7-bit first level it falls in slot 14, and the remaining bit puts it at index 1 of
            // that sub-table.
            uint32_t p = rev & root_mask;
            uint32_t width = sub_width[p];
            uint32_t l = len - root;
            ZipHuffEntry* sub = t + t[p].value;
            e.bits = static_cast<uint8_t>(l);
            for (uint32_t i = rev >> root; i < (1u << width); i += 1u << l) sub[i] = e;
        }
    }
    *table = t;
    return result;
}

void zip_free_list(ZipHuffEntry* table) {
    // empty_table is static and must not reach free; a null table is left alone too.
    if (table && table != empty_table) std::free(table);
}

void zip_free_tables() {
    zip_free_list(fixed_literal);
    zip_free_list(fixed_distance);
    fixed_literal = fixed_distance = nullptr;
}

// Decodes one block's codes into the window and returns 0 at end of block, or 1 for bad or cut-off
// data or an output overflow. The reader state lives in locals during the loop, so each exit has
// to pass through done, where it is written back.
int zip_inflate_codes(const ZipHuffEntry* lt, const ZipHuffEntry* dt, uint32_t lbits, uint32_t dbits) {
    uint64_t b = bits64;
    uint32_t k = bit_count;
    uint32_t pos = window_pos;
    uint8_t* const w = ZipReader.window;
    const uint8_t* in = ZipReader.in_next;
    const uint8_t* end = ZipReader.in_end;
    const uint64_t lmask = (1ull << lbits) - 1, dmask = (1ull << dbits) - 1;
    int result = 1;

// Tops the bit buffer up to at least 56 counted bits, or as far as the input goes.
#define VLD_FILL()                                                   \
    do {                                                             \
        if (end - in >= 8) {                                         \
            uint64_t v_;                                             \
            std::memcpy(&v_, in, 8);                                 \
            b |= v_ << k;                                            \
            in += (63 - k) >> 3;                                     \
            k |= 56;                                                 \
        } else {                                                     \
            while (k < 56) {                                         \
                if (in == end) {                                     \
                    ZipReader.in_next = in;                          \
                    if (!zip_refill()) break;                        \
                    in = ZipReader.in_next;                          \
                    end = ZipReader.in_end;                          \
                    if (end - in >= 8) break;                        \
                }                                                    \
                b |= static_cast<uint64_t>(*in++) << k;              \
                k += 8;                                              \
            }                                                        \
            if (k < 56 && end - in >= 8) {                           \
                uint64_t v_;                                         \
                std::memcpy(&v_, in, 8);                             \
                b |= v_ << k;                                        \
                in += (63 - k) >> 3;                                 \
                k |= 56;                                             \
            }                                                        \
        }                                                            \
    } while (0)

    for (;;) {
        // One fill covers a whole step: 15 + 5 bits for a length and 15 + 13 for a distance make
        // 48, below 56. With k at 10 the eight-byte load moves in on by (63 - 10) >> 3 = 6 bytes,
        // and k becomes 10 | 56 = 58.
        VLD_FILL();
        ZipHuffEntry e = lt[b & lmask];
        while (e.op > OP_LITERAL) {
            if (e.op == OP_INVALID || e.bits > k) goto done;
            b >>= e.bits;
            k -= e.bits;
            e = lt[e.value + (b & ((1u << (e.op - 16)) - 1))];
        }
        if (e.bits > k) goto done;
        b >>= e.bits;
        k -= e.bits;
        if (e.op == OP_LITERAL) {
            w[pos++] = static_cast<uint8_t>(e.value);
            if (pos == ZIP_WINDOW_SIZE) {
                flush_window(ZIP_WINDOW_SIZE);
                pos = 0;
                if (ZipReader.out_overflow) goto done;
            }
            continue;
        }
        if (e.op == OP_EOB) {
            result = 0;
            goto done;
        }
        uint32_t n = e.op;
        if (n > k) goto done;
        uint32_t len = e.value + static_cast<uint32_t>(b & ((1u << n) - 1));
        b >>= n;
        k -= n;

        e = dt[b & dmask];
        while (e.op > OP_LITERAL) {
            if (e.op == OP_INVALID || e.bits > k) goto done;
            b >>= e.bits;
            k -= e.bits;
            e = dt[e.value + (b & ((1u << (e.op - 16)) - 1))];
        }
        if (e.bits > k || e.op >= OP_EOB) goto done;
        b >>= e.bits;
        k -= e.bits;
        n = e.op;
        if (n > k) goto done;
        uint32_t dist = e.value + static_cast<uint32_t>(b & ((1u << n) - 1));
        b >>= n;
        k -= n;

        // Distances wrap round the window: pos 10 and dist 20 give 32758. A distance of the full
        // window gives from equal to pos, which takes the chunked path.
        uint32_t from = (pos - dist) & (ZIP_WINDOW_SIZE - 1);
        if (from < pos && pos + len <= ZIP_WINDOW_SIZE) {
            // The common case: no wrap on either side.
            uint8_t* d = w + pos;
            const uint8_t* s = w + from;
            if (dist >= len) {
                std::memcpy(d, s, len);
            } else if (dist == 1) {
                std::memset(d, *s, len);
            } else {
                // Source and target overlap, so the copy has to run forward byte by byte to repeat
                // what it has just written: dist 2 over ab with len 5 gives ababa.
                for (uint32_t i = 0; i < len; i++) d[i] = s[i];
            }
            pos += len;
            if (pos == ZIP_WINDOW_SIZE) {
                flush_window(ZIP_WINDOW_SIZE);
                pos = 0;
                if (ZipReader.out_overflow) goto done;
            }
            continue;
        }
        // Each chunk stops at the window end of either side. With pos 32760, dist 100 and len 20,
        // 8 bytes are copied from 32660, the window is flushed, and 12 follow from 32668 to 0.
        while (len) {
            uint32_t chunk = len;
            if (chunk > ZIP_WINDOW_SIZE - pos) chunk = ZIP_WINDOW_SIZE - pos;
            if (chunk > ZIP_WINDOW_SIZE - from) chunk = ZIP_WINDOW_SIZE - from;
            if (from >= pos || pos - from >= chunk) {
                std::memmove(w + pos, w + from, chunk);
            } else {
                for (uint32_t i = 0; i < chunk; i++) w[pos + i] = w[from + i];
            }
            pos += chunk;
            from = (from + chunk) & (ZIP_WINDOW_SIZE - 1);
            len -= chunk;
            if (pos == ZIP_WINDOW_SIZE) {
                flush_window(ZIP_WINDOW_SIZE);
                pos = 0;
                if (ZipReader.out_overflow) goto done;
            }
        }
    }
#undef VLD_FILL
done:
    // Drop the read-ahead bits above the counted ones: the byte-wise readers of
    // stored blocks and block headers add bytes at bit_count.
    bits64 = b & ((1ull << k) - 1);
    bit_count = k;
    bit_buffer = static_cast<uint32_t>(b);
    window_pos = pos;
    ZipReader.in_next = in;
    ZipReader.in_end = end;
    return result;
}

// ZipReader needs its window, input and output set before the call. A result of 1 means bad or
// cut-off data or an overflow, 2 a bad block type or code set, 3 no memory.
int zip_inflate() {
    window_pos = 0;
    bit_buffer = 0;
    bit_count = 0;
    bits64 = 0;
    for (;;) {
        if (!need_bits(3)) return 1;
        uint32_t last = take_bits(1);
        uint32_t type = take_bits(2);
        int r;
        switch (type) {
        case 0: r = stored_block(); break;
        case 1: r = fixed_block(); break;
        case 2: r = dynamic_block(); break;
        default: r = 2; break;
        }
        bit_buffer = static_cast<uint32_t>(bits64);
        if (r != 0) return r;
        // The last partial window goes out here and out_overflow is not looked at afterwards, so a
        // caller has to check it besides a result of 0.
        if (last) {
            flush_window(window_pos);
            return 0;
        }
    }
}

int zip_inflate_memory(const uint8_t* in, size_t in_size, uint8_t* out, uint32_t out_size, uint32_t* produced,
                       int* overflow) {
    // Zero-filled, so a distance reaching back before the first output byte copies zeros.
    uint8_t* window = static_cast<uint8_t*>(std::calloc(1, ZIP_WINDOW_SIZE));
    // produced and overflow are left unset when the window cannot be allocated.
    if (!window) return 3;
    zip_reader_init();
    ZipReader.mem_next = in;
    ZipReader.in_left = in_size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(in_size);
    ZipReader.in_next = ZipReader.in_end = ZipReader.in_buffer;
    ZipReader.out_next = out;
    ZipReader.out_left = out_size;
    ZipReader.window = window;
    int r = zip_inflate();
    *produced = out_size - ZipReader.out_left;
    *overflow = ZipReader.out_overflow;
    std::free(window);
    zip_reader_init();
    return r;
}
