// Deflate decoding speed on a 16 MB archive member: uncompressed megabytes per
// host second through the same path a member read takes (4 KB input blocks, the
// 32 KB window, the output sink), with and without the member's CRC-32 check.
// Target: at least 150 MB/s.
//
// The member is made here: a 16 MB ROM-like image (code-like words, tables, text,
// runs and noise) compressed by a small LZ77 encoder with dynamic Huffman blocks,
// so the decoder sees the block kind archives mostly hold.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "core/rom/inflate.h"
#include "core/rom/zip.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The fixed seed makes the image the same on every run, so results compare across runs. The image
// is built from sections of 256 to 4351 bytes, each of one random kind; k restarts at 0 in each,
// so sections of the same patterned kind repeat each other.
Bytes rom_like_image(size_t size) {
    Bytes b(size);
    uint32_t x = 12345;
    auto rnd = [&] { return x = x * 1103515245u + 12345u, x >> 16; };
    size_t i = 0;
    while (i < size) {
        uint32_t kind = rnd() % 4, len = 256 + rnd() % 4096;
        for (uint32_t k = 0; k < len && i < size; k++, i++) {
            switch (kind) {
            // The text is 44 characters long, so k % 44 never reaches the terminating zero.
            case 0: b[i] = static_cast<uint8_t>(k & 1 ? 0x4E : (0x70 + (k >> 3) % 8)); break;  // opcode-like
            case 1: b[i] = static_cast<uint8_t>((k * 7) ^ (k >> 4)); break;                      // tables
            case 2: b[i] = "the quick brown fox jumps over the lazy dog "[k % 44]; break;       // text
            default: b[i] = static_cast<uint8_t>(rnd() % 3 ? 0 : rnd()); break;                 // sparse noise
            }
        }
    }
    return b;
}

// Packs bits lowest first. Between calls acc holds the n pending bits, fewer than 8; whole bytes
// move to out at once.
struct BitOut {
    Bytes out;
    uint64_t acc = 0;
    int n = 0;
    // v must have no bits set above `bits`, since they would be ORed into the next field. Example:
    // put(1, 1) then put(2, 2) leaves acc = 5, n = 3.
    void put(uint32_t v, int bits) {
        acc |= static_cast<uint64_t>(v) << n;
        n += bits;
        while (n >= 8) out.push_back(static_cast<uint8_t>(acc)), acc >>= 8, n -= 8;
    }
    // Deflate sends Huffman codes from their top bit, unlike its other fields, so the code is
    // reversed first: 110 with len 3 goes to put as 011.
    void code(uint32_t c, int len) {
        uint32_t r = 0;
        for (int i = 0; i < len; i++) r |= ((c >> i) & 1) << (len - 1 - i);
        put(r, len);
    }
};

// Huffman code lengths of at most `limit` bits (frequencies halved until they fit).
std::vector<int> code_lengths(std::vector<uint32_t> freq, int limit) {
    size_t n = freq.size();
    std::vector<int> len(n, 0);
    for (;;) {
        std::vector<std::pair<uint64_t, int>> nodes;  // (weight, id)
        // Leaves use ids 0 to n-1 and merged nodes count up from n; at most n-1 merges happen, so
        // 2n entries are enough.
        std::vector<int> parent(2 * n, -1);
        for (size_t s = 0; s < n; s++)
            if (freq[s]) nodes.push_back({freq[s], static_cast<int>(s)});
        // A lone symbol would be its own root with length 0, which means unused. A partner (symbol
        // 0, or 1 if the lone symbol is 0) gives both length 1.
        if (nodes.size() == 1) nodes.push_back({1, static_cast<int>(nodes[0].second == 0 ? 1 : 0)});
        int next = static_cast<int>(n);
        std::vector<std::pair<uint64_t, int>> heap = nodes;
        // The reversed comparison puts the lightest node at the front of the heap.
        auto cmp = [](auto& a, auto& b) { return a.first > b.first; };
        std::make_heap(heap.begin(), heap.end(), cmp);
        while (heap.size() > 1) {
            std::pop_heap(heap.begin(), heap.end(), cmp);
            auto a = heap.back();
            heap.pop_back();
            std::pop_heap(heap.begin(), heap.end(), cmp);
            auto b = heap.back();
            heap.pop_back();
            parent[a.second] = parent[b.second] = next;
            heap.push_back({a.first + b.first, next++});
            std::push_heap(heap.begin(), heap.end(), cmp);
        }
        int longest = 0;
        std::fill(len.begin(), len.end(), 0);
        // nodes still holds only the leaves, as merging worked on a copy; a symbol's length is its
        // number of steps up to the root.
        for (auto& [w, s] : nodes) {
            int d = 0;
            for (int p = s; parent[p] >= 0; p = parent[p]) d++;
            len[s] = d;
            longest = std::max(longest, d);
        }
        if (longest <= limit) return len;
        // Rounding up keeps a used symbol at 1 or more, so it never loses its code. Repeated
        // halving evens the weights and flattens the tree, which ends the loop.
        for (auto& f : freq)
            if (f) f = (f + 1) / 2;
    }
}

// Assigns codes in order of length, then symbol, so a decoder can rebuild them from the lengths
// alone. Lengths {2, 1, 3, 3} give codes 10, 0, 110, 111. No length may exceed 15.
std::vector<uint32_t> canonical(const std::vector<int>& len) {
    int count[16] = {0};
    for (int l : len) count[l]++;
    // Unused symbols must not shift the first code of length 1.
    count[0] = 0;
    uint32_t next[16], c = 0;
    for (int l = 1; l < 16; l++) next[l] = c = (c + count[l - 1]) << 1;
    std::vector<uint32_t> codes(len.size());
    for (size_t s = 0; s < len.size(); s++)
        if (len[s]) codes[s] = next[len[s]]++;
    return codes;
}

const uint16_t kLenBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t kDistBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct Symbol {
    uint16_t lit_or_len;  // < 256 literal, else match length
    uint16_t dist;        // 0 for a literal
};

void write_block(BitOut& b, const std::vector<Symbol>& syms, bool last) {
    std::vector<uint32_t> lf(286, 0), df(30, 0);
    // Picks the last base not above the value. Length 20 gives c = 12 (base 19), sent as symbol
    // 269 plus the value 1 in two extra bits.
    auto len_code = [](uint32_t l) { int c = 0; while (c < 28 && kLenBase[c + 1] <= l) c++; return c; };
    auto dist_code = [](uint32_t d) { int c = 0; while (c < 29 && kDistBase[c + 1] <= d) c++; return c; };
    for (const Symbol& s : syms) {
        if (!s.dist) lf[s.lit_or_len]++;
        else lf[257 + len_code(s.lit_or_len)]++, df[dist_code(s.dist)]++;
    }
    // The end-of-block symbol occurs exactly once per block and needs a code too.
    lf[256] = 1;
    // With no matches, code_lengths would have no symbol to build a distance code from.
    if (std::accumulate(df.begin(), df.end(), 0u) == 0) df[0] = 1;
    auto ll = code_lengths(lf, 15), dl = code_lengths(df, 15);
    auto lc = canonical(ll), dc = canonical(dl);
    std::vector<uint32_t> cf(19, 0);
    for (int l : ll) cf[l]++;
    for (int l : dl) cf[l]++;
    // The limit is 7 because each of these lengths is sent in a 3-bit field.
    auto cl = code_lengths(cf, 7);
    auto cc = canonical(cl);
    // Block header in the format's fixed order: last flag, type 2 (dynamic Huffman), then the
    // three table sizes, each less its minimum.
    b.put(last, 1);
    b.put(2, 2);
    b.put(286 - 257, 5);
    b.put(30 - 1, 5);
    b.put(19 - 4, 4);
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (int s : order) b.put(static_cast<uint32_t>(cl[s]), 3);
    // Each length is sent singly; the repeat codes 16 to 18 stay unused and get length 0.
    for (int l : ll) b.code(cc[l], cl[l]);
    for (int l : dl) b.code(cc[l], cl[l]);
    for (const Symbol& s : syms) {
        if (!s.dist) {
            b.code(lc[s.lit_or_len], ll[s.lit_or_len]);
            continue;
        }
        int c = len_code(s.lit_or_len), d = dist_code(s.dist);
        b.code(lc[257 + c], ll[257 + c]);
        b.put(s.lit_or_len - kLenBase[c], kLenExtra[c]);
        b.code(dc[d], dl[d]);
        b.put(s.dist - kDistBase[d], kDistExtra[d]);
    }
    b.code(lc[256], ll[256]);
}

// Greedy LZ77 over a hash of three bytes, one dynamic block per 64 K symbols.
Bytes deflate_dynamic(const Bytes& in) {
    BitOut b;
    // Latest position seen for each hash, -1 for none. It carries over between blocks, as a match
    // may reach back into an earlier one.
    std::vector<int64_t> head(1 << 16, -1);
    std::vector<Symbol> syms;
    size_t i = 0;
    while (i < in.size()) {
        uint32_t best = 0, best_dist = 0;
        if (i + 3 <= in.size()) {
            uint32_t h = ((in[i] << 10) ^ (in[i + 1] << 5) ^ in[i + 2]) & 0xFFFF;
            int64_t cand = head[h];
            head[h] = static_cast<int64_t>(i);
            // The hash only proposes a candidate; the byte comparison below decides, so a
            // collision cannot cause a wrong match. Distances stop at the 32 KB window.
            if (cand >= 0 && i - static_cast<size_t>(cand) <= 32768) {
                size_t limit = std::min<size_t>(258, in.size() - i);
                // The candidate may run past i into the match itself: a run of zeros matches at
                // distance 1.
                uint32_t l = 0;
                while (l < limit && in[static_cast<size_t>(cand) + l] == in[i + l]) l++;
                if (l >= 3) best = l, best_dist = static_cast<uint32_t>(i - static_cast<size_t>(cand));
            }
        }
        if (best) {
            syms.push_back({static_cast<uint16_t>(best), static_cast<uint16_t>(best_dist)});
            // Positions inside the match are not entered in head, so only symbol starts become
            // candidates.
            i += best;
        } else {
            syms.push_back({in[i], 0});
            i++;
        }
        if (syms.size() == 65536) {
            write_block(b, syms, false);
            syms.clear();
        }
    }
    // Written even when syms is empty, because the stream needs a block with the last flag.
    write_block(b, syms, true);
    // Seven zero bits push out a partly filled final byte; if none is pending, they add nothing to
    // out.
    b.put(0, 7);
    return b.out;
}

// image must stay declared before packed, whose initialiser reads it.
struct Member {
    Bytes image, packed;
    Member() : image(rom_like_image(ZIP_MAX_MEMBER)), packed(deflate_dynamic(image)) {}
};
const Member& member() {
    static Member m;
    return m;
}

// Fetching the member before the loop keeps its one-time construction out of the timing.
void run(benchmark::State& state, bool with_crc) {
    const Member& m = member();
    Bytes out(m.image.size());
    for (auto _ : state) {
        uint32_t produced = 0;
        int overflow = 0;
        int r = zip_inflate_memory(m.packed.data(), m.packed.size(), out.data(), static_cast<uint32_t>(out.size()),
                                   &produced, &overflow);
        uint32_t crc = with_crc ? zip_crc32(0, out.data(), produced) : 0;
        benchmark::DoNotOptimize(crc);
        if (r != 0 || produced != m.image.size()) state.SkipWithError("decoding failed");
    }
    // The full comparison stays outside the timed loop and checks the last iteration's output.
    if (out != m.image) state.SkipWithError("output differs from the image");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(m.image.size()));
    state.counters["ratio"] = static_cast<double>(m.image.size()) / static_cast<double>(m.packed.size());
}

void BM_Inflate16MBMember(benchmark::State& state) { run(state, false); }
void BM_Inflate16MBMemberWithCrc(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_Inflate16MBMember)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate16MBMemberWithCrc)->Unit(benchmark::kMillisecond);
