// The Deflate decoder: round trips against zlib (test-only oracle) at every level
// and strategy, and hand-assembled streams for the decoder's own decisions.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/rom/inflate.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Passing -15 as the window bits makes zlib write a bare Deflate stream, with no zlib header or
// checksum, which is the form the decoder takes. The buffer is sized from deflateBound, so one
// call with Z_FINISH must reach Z_STREAM_END; the result is then cut to total_out.
Bytes zlib_deflate(const Bytes& data, int level, int strategy) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    Bytes out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<Bytes::value_type*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// What one decoder call gave back. In the tests below, code 0 is a complete decode, 1 is damaged
// or truncated data, and 2 is block type 3 or an over-subscribed code set. The overflow flag is
// separate from the code.
struct Decoded {
    int code;
    int overflow;
    Bytes data;
};

// Decodes with room for `room` bytes (the member's declared size).
Decoded decode(const Bytes& in, uint32_t room) {
    Decoded d;
    // With room 0 the vector still gets one byte, so data() points at real storage, while the
    // decoder is told it may write nothing.
    d.data.assign(room ? room : 1, 0);
    uint32_t produced = 0;
    d.code = zip_inflate_memory(in.data(), in.size(), d.data.data(), room, &produced, &d.overflow);
    d.data.resize(produced);
    return d;
}

// A fixed seed gives the same bytes on every run, so a failing case can be repeated.
Bytes random_bytes(size_t n, uint32_t seed) {
    std::mt19937 g(seed);
    Bytes b(n);
    for (auto& v : b) v = static_cast<uint8_t>(g());
    return b;
}

// Least-significant-bit-first writer of a Deflate stream.
struct Bits {
    Bytes out;
    // Bits not yet written, the oldest lowest. After each put fewer than 8 remain. A value must
    // have no bits set above its width, since they would be ORed into the bits that follow.
    // Example: put(1, 1) then put(2, 2) leaves acc = 1 + (2 << 1) = 5 with count 3.
    uint64_t acc = 0;
    int count = 0;
    void put(uint32_t value, int bits) {
        acc |= static_cast<uint64_t>(value) << count;
        count += bits;
        while (count >= 8) {
            out.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            count -= 8;
        }
    }
    // A Huffman code goes most significant bit first.
    void code(uint32_t c, int len) {
        // Reverses the code so that put, which sends the lowest bit first, emits its top bit
        // first: 0x30 in 8 bits becomes 0x0C. Extra bits and header fields are plain numbers and
        // go straight to put.
        uint32_t r = 0;
        for (int i = 0; i < len; i++) r |= ((c >> i) & 1) << (len - 1 - i);
        put(r, len);
    }
    void align() {
        if (count) put(0, 8 - count);
    }
    Bytes done() {
        align();
        return out;
    }
};

// Gives each symbol its code from the lengths alone, as Deflate does: shorter codes first, equal
// lengths in symbol order. With 224 lengths of 8 and 64 of 9, the 8-bit codes start at 0 and the
// 9-bit ones at 224 << 1 = 448, ending at 511. Lengths must stay within 0 to 15.
std::vector<uint32_t> canonical(const std::vector<int>& lengths) {
    int count[16] = {0};
    for (int l : lengths) count[l]++;
    // Length 0 means the symbol has no code, so these must not push up the first code of length 1.
    count[0] = 0;
    uint32_t next[16], c = 0;
    for (int l = 1; l < 16; l++) next[l] = c = (c + count[l - 1]) << 1;
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); s++)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

// The fixed code of a literal/length symbol.
void fixed_symbol(Bits& b, int sym) {
    if (sym < 144) b.code(0x30 + sym, 8);
    else if (sym < 256) b.code(0x190 + sym - 144, 9);
    else if (sym < 280) b.code(sym - 256, 7);
    else b.code(0xC0 + sym - 280, 8);
}

// A dynamic block header whose code-length code gives the 16 lengths 4 bits each.
void dynamic_header(Bits& b, bool last, const std::vector<int>& lit, const std::vector<int>& dist) {
    b.put(last, 1);
    b.put(2, 2);
    // The 5-bit field holds the count minus 257, so lit needs 257 to 288 entries; dist likewise
    // needs 1 to 32.
    b.put(static_cast<uint32_t>(lit.size() - 257), 5);
    b.put(static_cast<uint32_t>(dist.size() - 1), 5);
    b.put(15, 4);  // all 19 code-length lengths follow
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (int s : order) b.put(s < 16 ? 4 : 0, 3);
    // Sixteen 4-bit codes fill their code space in symbol order, so the code for length l is l
    // itself. Every length is sent singly, without the repeat symbols 16 to 18.
    for (int l : lit) b.code(static_cast<uint32_t>(l), 4);
    for (int l : dist) b.code(static_cast<uint32_t>(l), 4);
}

}  // namespace

TEST(Inflate, RoundTripAgainstZlibAtEveryLevelAndStrategy) {
    Bytes text;
    for (int i = 0; text.size() < 300000; i++) {
        char line[64];
        int n = std::snprintf(line, sizeof line, "sprite %d at x=%d y=%d\n", i % 97, (i * 7) % 320, (i * 13) % 224);
        text.insert(text.end(), line, line + n);
    }
    // Random blocks repeated at distances near the window's 32 KB limit.
    Bytes far = random_bytes(20000, 7);
    Bytes repeats;
    for (int k = 0; k < 8; k++) {
        // Each copy of the 20,000-byte block starts 20000 + 12000 + 100 * k bytes after the one
        // before, so the distances run from 32,000 to 32,600.
        repeats.insert(repeats.end(), far.begin(), far.end());
        Bytes gap = random_bytes(12000 + 100 * k, 100 + k);
        repeats.insert(repeats.end(), gap.begin(), gap.end());
    }
    const std::vector<Bytes> inputs = {random_bytes(100000, 1), text, repeats, Bytes{0x42}, Bytes(70000, 0)};
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (size_t i = 0; i < inputs.size(); i++) {
        for (int level = 0; level <= 9; level++) {
            for (int strategy : strategies) {
                Bytes packed = zlib_deflate(inputs[i], level, strategy);
                Decoded d = decode(packed, static_cast<uint32_t>(inputs[i].size()));
                ASSERT_EQ(d.code, 0) << "input " << i << " level " << level << " strategy " << strategy;
                ASSERT_EQ(d.overflow, 0);
                ASSERT_TRUE(d.data == inputs[i]) << "input " << i << " level " << level << " strategy " << strategy;
            }
        }
    }
}

TEST(Inflate, FixedBlockAndTablesKeptForTheNextMember) {
    // The same stream is decoded twice: whatever the decoder keeps from the first call must not
    // spoil the second.
    for (int round = 0; round < 2; round++) {
        Bits b;
        b.put(1, 1);
        b.put(1, 2);
        for (char c : std::string("abc")) fixed_symbol(b, c);
        fixed_symbol(b, 256);
        Decoded d = decode(b.done(), 3);
        EXPECT_EQ(d.code, 0);
        EXPECT_EQ(std::string(d.data.begin(), d.data.end()), "abc");
    }
}

TEST(Inflate, StoredBlockLengthCheck) {
    Bits empty;
    empty.put(1, 1);
    empty.put(0, 2);
    // The length of a stored block starts on a byte boundary, so the 3 header bits are padded
    // first.
    empty.align();
    empty.put(0, 16);
    empty.put(0xFFFF, 16);
    Decoded d = decode(empty.done(), 0);
    EXPECT_EQ(d.code, 0);
    EXPECT_TRUE(d.data.empty());

    Bits bad;
    bad.put(1, 1);
    bad.put(0, 2);
    bad.align();
    bad.put(5, 16);
    // The second field must be the complement of the first, 0xFFFA for 5. Repeating 5 must be
    // refused although five data bytes follow.
    bad.put(5, 16);
    for (int i = 0; i < 5; i++) bad.put('x', 8);
    EXPECT_EQ(decode(bad.done(), 5).code, 1);
}

TEST(Inflate, DistanceOneLength258RepeatsTheLastByte) {
    Bits b;
    b.put(1, 1);
    b.put(1, 2);
    fixed_symbol(b, 'x');
    fixed_symbol(b, 285);  // length 258, no extra bits
    // Source and target overlap: only one byte exists when the copy starts, so each copied byte
    // must be readable by the next step. 1 + 258 gives the 259 bytes expected.
    b.code(0, 5);          // distance 1
    fixed_symbol(b, 256);
    Decoded d = decode(b.done(), 259);
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(d.data, Bytes(259, 'x'));
}

TEST(Inflate, MatchesAcrossTheWindowEnd) {
    // A stored block fills the window to near its end (or wraps it), then fixed
    // blocks copy at distance 100 across the end and at the full 32,768.
    for (uint32_t head : {32700u, 32770u}) {
        // With 32,700 bytes the first copy crosses offset 32,768 after writing 68 bytes. With
        // 32,770 the writing has already passed it, and the copy's source, starting at 32,670,
        // crosses it instead.
        Bytes data = random_bytes(head, head);
        Bits b;
        b.put(0, 1);
        b.put(0, 2);
        b.align();
        b.put(head, 16);
        b.put(head ^ 0xFFFF, 16);
        for (uint8_t v : data) b.put(v, 8);
        b.put(1, 1);
        b.put(1, 2);
        // Length 258 is spelled here with symbol 284 and all its extra bits set, not with 285, and
        // the decoder must take it.
        fixed_symbol(b, 284);  // length 227 + 5 extra bits: 227 + 31 = 258
        b.put(31, 5);
        b.code(13, 5);  // distance 97 + 5 extra bits: 97 + 3 = 100
        b.put(3, 5);
        fixed_symbol(b, 284);
        b.put(31, 5);
        b.code(29, 5);  // distance 24577 + 13 extra bits: 24577 + 8191 = 32768
        b.put(8191, 13);
        fixed_symbol(b, 256);
        Bytes expect = data;
        for (int i = 0; i < 258; i++) expect.push_back(expect[expect.size() - 100]);
        // The index is worked out anew for each byte, as the decoder's copy moves on. For the
        // shorter head 32,958 bytes exist by now, so the source starts at offset 190 and the full
        // distance is valid.
        for (int i = 0; i < 258; i++) expect.push_back(expect[expect.size() - 32768]);
        Decoded d = decode(b.done(), static_cast<uint32_t>(expect.size()));
        EXPECT_EQ(d.code, 0) << head;
        EXPECT_TRUE(d.data == expect) << head;
    }
}

TEST(Inflate, BlockType3) {
    Bits b;
    b.put(1, 1);
    b.put(3, 2);
    EXPECT_EQ(decode(b.done(), 10).code, 2);
}

TEST(Inflate, DynamicBlockWith288And32Codes) {
    // 224 literal/length codes of 8 bits and 64 of 9 fill the code space; 32
    // distance codes of 5 bits do too.
    std::vector<int> lit(288, 9), dist(32, 5);
    for (int s = 0; s < 224; s++) lit[s] = 8;
    auto lc = canonical(lit);
    auto dc = canonical(dist);
    for (int distance_code : {0, 30, 31}) {
        Bits b;
        dynamic_header(b, true, lit, dist);
        b.code(lc['A'], lit['A']);
        b.code(lc[257], lit[257]);  // length 3
        // Distance code 0 means distance 1, so the length-3 match turns "A" into "AAAA". The
        // header is the same in all three cases, so codes 30 and 31 must be refused when used, not
        // when the tables are built.
        b.code(dc[distance_code], 5);
        b.code(lc[256], lit[256]);
        Decoded d = decode(b.done(), 4);
        if (distance_code == 0) {
            EXPECT_EQ(d.code, 0);
            EXPECT_EQ(std::string(d.data.begin(), d.data.end()), "AAAA");
        } else {
            EXPECT_EQ(d.code, 1) << distance_code;  // distance codes 30 and 31 are invalid
        }
    }
    // Length codes 286 and 287 decode as invalid as well.
    Bits b;
    dynamic_header(b, true, lit, dist);
    b.code(lc['A'], lit['A']);
    b.code(lc[286], lit[286]);
    EXPECT_EQ(decode(b.done(), 4).code, 1);
}

TEST(Inflate, DynamicCodeSetsThatAreEmptyIncompleteOrOversubscribed) {
    // HLIT 0: 255 codes of 8 bits and two of 9 fill 257 codes; no distance code.
    std::vector<int> lit257(257, 8);
    lit257[255] = lit257[256] = 9;
    auto lc = canonical(lit257);
    {
        Bits b;
        // The single distance length is 0, which is allowed here because the block holds only
        // literals and the end symbol.
        dynamic_header(b, true, lit257, std::vector<int>(1, 0));
        b.code(lc['B'], 8);
        b.code(lc[256], 9);
        Decoded d = decode(b.done(), 1);
        EXPECT_EQ(d.code, 0);
        EXPECT_EQ(d.data, Bytes{'B'});
    }
    {
        // HLIT 1 with no distance code at all is refused.
        std::vector<int> lit258(258, 8);
        // The literal/length set itself is complete: 254 codes of 8 bits and 4 of 9 take 508 + 4 =
        // 512 of the 512 nine-bit codes.
        lit258[254] = lit258[255] = lit258[256] = lit258[257] = 9;
        Bits b;
        dynamic_header(b, true, lit258, std::vector<int>(1, 0));
        EXPECT_EQ(decode(b.done(), 1).code, 1);
    }
    {
        // Every literal/length length 0.
        Bits b;
        dynamic_header(b, true, std::vector<int>(257, 0), std::vector<int>(1, 1));
        EXPECT_EQ(decode(b.done(), 1).code, 1);
    }
    {
        // Incomplete literal/length set.
        std::vector<int> lit(257, 9);
        Bits b;
        // 257 codes of 9 bits use only 257 of 512 places.
        dynamic_header(b, true, lit, std::vector<int>(1, 1));
        EXPECT_EQ(decode(b.done(), 1).code, 1);
    }
    {
        // Over-subscribed literal/length set.
        std::vector<int> lit(257, 8);
        Bits b;
        // 8 bits give 256 codes, one fewer than the 257 asked for; this returns 2, where the
        // incomplete set returns 1.
        dynamic_header(b, true, lit, std::vector<int>(1, 1));
        EXPECT_EQ(decode(b.done(), 1).code, 2);
    }
    {
        // A repeat (code 16) past the end of the code lengths.
        Bits b;
        b.put(1, 1);
        b.put(2, 2);
        // Both counts are sent as 0, meaning 257 literal/length lengths and 1 distance length: 258
        // to fill. The runs use symbol 18, and the second already reaches 276.
        b.put(0, 5);
        b.put(0, 5);
        b.put(15, 4);
        static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        for (int s : order) b.put(s == 18 || s == 8 ? 1 : 0, 3);  // two codes: 8 -> 0, 18 -> 1
        for (int i = 0; i < 2; i++) {
            b.code(1, 1);     // 18: 11 + 127 zeros = 138
            b.put(127, 7);
        }
        b.code(1, 1);  // 138 more: 276 + 138 > 258
        b.put(127, 7);
        EXPECT_EQ(decode(b.done(), 1).code, 1);
    }
}

TEST(Inflate, InputEndingInsideABlock) {
    Bytes packed = zlib_deflate(random_bytes(50000, 3), 6, Z_DEFAULT_STRATEGY);
    // The cuts cover no input at all, a single byte, half the stream and all but its last byte.
    // The output room is the full 50,000, so only the input runs short.
    for (size_t cut : {size_t{0}, size_t{1}, packed.size() / 2, packed.size() - 1}) {
        Bytes part(packed.begin(), packed.begin() + static_cast<long>(cut));
        EXPECT_EQ(decode(part, 50000).code, 1) << cut;
    }
}

TEST(Inflate, OutputBeyondTheDeclaredSizeStopsTheDecoder) {
    Bytes data(100000, 'z');
    // The room is one byte less than the data needs. The decoder must raise the overflow flag and
    // report no more bytes than the room it was given.
    Decoded d = decode(zlib_deflate(data, 9, Z_DEFAULT_STRATEGY), 99999);
    EXPECT_EQ(d.overflow, 1);
    EXPECT_LE(d.data.size(), 99999u);
}
