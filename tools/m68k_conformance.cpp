// m68k_conformance [FOLDER] [--skips FILE] [--verbose] [--run-skipped]
//
// Runs the public single-step 68000 test suite (one JSON file per instruction group,
// plain or gzipped) against the interpreter on a flat 16 MB big-endian memory map with
// a host-order fetch mirror, one instruction per case. Cycles and bus transactions
// are ignored. Cases that depend on the interpreter's deliberate differences from a
// real 68000 are skipped or have flag bits masked, by the rules of the skip list
// (default: tests/cpu68k/m68k_conformance_skips.tsv in the source tree), each with
// its reason. Prints per file: cases, skipped, passed, failed; exits 1 on any
// failure, 77 when the folder holds no test files.
#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "boards68k/board16.h"
#include "boards68k/fd1094.h"
#include "core/exit.h"
#include "cpu68k/m68k.h"

using json = nlohmann::json;

namespace {

// ---- A small inflate (RFC 1951) for the gzipped files -------------------------------

struct Huffman {
    // Canonical code table: count[n] is the number of codes n bits long, and symbol lists the
    // symbols in use, ordered by code length and then by value. The 320 entries cover the largest
    // alphabet that build is given.
    uint16_t count[16];
    uint16_t symbol[320];
};

// Bits are taken from the low end of each input byte. The string out is both the result and the
// window that back references copy from, so it must keep everything written so far. Bad or short
// input throws std::runtime_error.
struct Inflater {
    const uint8_t* in;
    size_t size, pos = 0;
    uint32_t bitbuf = 0;
    int bitcnt = 0;
    std::string out;

    // Returns the next need bits, first bit read lowest, loading a byte only when the buffer is
    // short. So fewer than 8 bits are left over after each call, which the stored block case in
    // run relies on. With need = 0 nothing is read and the result is 0, as the codes without extra
    // bits require.
    int bits(int need) {
        uint32_t v = bitbuf;
        while (bitcnt < need) {
            if (pos >= size) throw std::runtime_error("truncated deflate stream");
            v |= (uint32_t)in[pos++] << bitcnt;
            bitcnt += 8;
        }
        bitbuf = v >> need;
        bitcnt -= need;
        return (int)(v & ((1u << need) - 1));
    }
    // A counting sort of the symbols by code length; length 0 marks an unused symbol. Lengths {2,
    // 1, 2} give count[1] = 1, count[2] = 2, offsets 0 and 1, and the symbol order 1, 0, 2.
    static void build(Huffman& h, const uint8_t* lengths, int n) {
        std::memset(h.count, 0, sizeof h.count);
        for (int i = 0; i < n; i++) h.count[lengths[i]]++;
        h.count[0] = 0;
        uint16_t offs[16];
        offs[1] = 0;
        for (int len = 1; len < 15; len++) offs[len + 1] = offs[len] + h.count[len];
        for (int i = 0; i < n; i++)
            if (lengths[i]) h.symbol[offs[lengths[i]]++] = (uint16_t)i;
    }
    // Reads a code one bit at a time. At each length, first is the lowest code of that length and
    // index is where its symbols start. With lengths {2, 1, 2}, the bits 1, 0 fail at length 1 (1
    // - 1 is not below 0), then code = 2, first = 2 and index = 1 give symbol[1], which is 0. No
    // match within 15 bits throws.
    int decode(const Huffman& h) {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; len++) {
            code |= bits(1);
            int count = h.count[len];
            if (code - count < first) return h.symbol[index + (code - first)];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        throw std::runtime_error("bad Huffman code");
    }
    // Decodes one block's body up to its end symbol 256. A length or distance is a base plus extra
    // bits: symbol 265 is entry 8, base 11 with 1 extra bit, so length 11 or 12. The extra bits of
    // the length must be read before the distance code, since that is their order in the stream.
    void codes(const Huffman& lit, const Huffman& dist) {
        static const uint16_t lbase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const uint8_t lext[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const uint16_t dbase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                           33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                           1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static const uint8_t dext[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            int sym = decode(lit);
            if (sym < 256) {
                out.push_back((char)sym);
            } else if (sym == 256) {
                return;
            } else {
                sym -= 257;
                // The fixed table gives codes to symbols 286 and 287 too, which stand for no
                // length and would index past lbase.
                if (sym >= 29) throw std::runtime_error("bad length");
                size_t len = lbase[sym] + bits(lext[sym]);
                int ds = decode(dist);
                // A dynamic block can declare up to 32 distance codes, but dbase has 30 entries.
                if (ds >= 30) throw std::runtime_error("bad distance");
                size_t d = dbase[ds] + bits(dext[ds]);
                if (d > out.size()) throw std::runtime_error("distance too far");
                size_t from = out.size() - d;
                // Copies byte by byte because source and destination may overlap: d = 1 with len =
                // 5 repeats the last byte five times. An index is used, not a pointer, since
                // push_back may move the buffer.
                for (size_t i = 0; i < len; i++) out.push_back(out[from + i]);
            }
        }
    }
    // Decodes blocks until one carries the final bit. Each block brings or selects its own tables,
    // while out runs on across blocks, so a distance may reach into an earlier one.
    void run() {
        int last;
        do {
            last = bits(1);
            int type = bits(2);
            if (type == 0) {
                // Stored data starts on a byte boundary. The buffer holds only the rest of the
                // current byte, so dropping it leaves pos at the right place.
                bitbuf = 0;
                bitcnt = 0;
                if (pos + 4 > size) throw std::runtime_error("truncated stored block");
                unsigned len = in[pos] | (in[pos + 1] << 8);
                // Steps over the length and the two bytes of its complement, which are not used.
                pos += 4;
                if (pos + len > size) throw std::runtime_error("truncated stored block");
                out.append((const char*)in + pos, len);
                pos += len;
            } else if (type == 1) {
                // The fixed code tables are the same for every stream, so they are built on first
                // use and kept.
                static Huffman lit, dist;
                static bool ready = false;
                if (!ready) {
                    uint8_t l[288];
                    for (int i = 0; i < 144; i++) l[i] = 8;
                    for (int i = 144; i < 256; i++) l[i] = 9;
                    for (int i = 256; i < 280; i++) l[i] = 7;
                    for (int i = 280; i < 288; i++) l[i] = 8;
                    build(lit, l, 288);
                    uint8_t d[30];
                    // Only 30 of the 32 possible 5-bit codes are assigned; the other two match
                    // nothing in decode and end in its exception.
                    std::fill(d, d + 30, 5);
                    build(dist, d, 30);
                    ready = true;
                }
                codes(lit, dist);
            } else if (type == 2) {
                // The lengths of the code length code arrive in this order, and the stream may
                // leave out the tail. The entries left out stay 0, meaning unused, because lengths
                // starts zeroed.
                static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
                int nlen = bits(5) + 257, ndist = bits(5) + 1, ncode = bits(4) + 4;
                // 320 is the exact maximum: nlen reaches 31 + 257 = 288 and ndist 31 + 1 = 32.
                uint8_t lengths[320] = {};
                for (int i = 0; i < ncode; i++) lengths[order[i]] = (uint8_t)bits(3);
                Huffman lencode;
                // The table must be complete before the loop below, which overwrites lengths with
                // the real literal and distance lengths.
                build(lencode, lengths, 19);
                int i = 0;
                // Literal and distance lengths form one sequence, so a repeat may run across the
                // border between them.
                while (i < nlen + ndist) {
                    int sym = decode(lencode);
                    if (sym < 16) {
                        lengths[i++] = (uint8_t)sym;
                    } else {
                        int len = 0, rep;
                        // 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros and
                        // 18 writes 11 to 138 zeros. Since 16 needs a previous length, it cannot
                        // come first.
                        if (sym == 16) {
                            if (i == 0) throw std::runtime_error("bad repeat");
                            len = lengths[i - 1];
                            rep = 3 + bits(2);
                        } else if (sym == 17) {
                            rep = 3 + bits(3);
                        } else {
                            rep = 11 + bits(7);
                        }
                        if (i + rep > nlen + ndist) throw std::runtime_error("bad lengths");
                        while (rep--) lengths[i++] = (uint8_t)len;
                    }
                }
                Huffman lit, dist;
                build(lit, lengths, nlen);
                build(dist, lengths + nlen, ndist);
                codes(lit, dist);
            } else {
                throw std::runtime_error("bad block type");
            }
        } while (!last);
    }
};

// Steps over the gzip header and inflates what follows. 18 bytes is the least possible: a 10-byte
// header and an 8-byte trailer. The inflater stops after the final block, so the trailer is not
// read. Throws when the signature or method differs or the data is malformed.
std::string gunzip(const std::string& data) {
    const uint8_t* p = (const uint8_t*)data.data();
    if (data.size() < 18 || p[0] != 0x1F || p[1] != 0x8B || p[2] != 8) throw std::runtime_error("not gzip");
    size_t pos = 10;
    uint8_t flags = p[3];
    // The optional header parts follow in a fixed order, so these tests must keep theirs: extra
    // field, file name, comment, header checksum. The extra field starts with its own length, low
    // byte first; a length of 4 moves pos from 10 to 16.
    if (flags & 4) pos += 2 + (p[pos] | (p[pos + 1] << 8));
    if (flags & 8) pos = data.find('\0', pos) + 1;
    if (flags & 16) pos = data.find('\0', pos) + 1;
    if (flags & 2) pos += 2;
    Inflater inf{p + pos, data.size() - pos, 0, 0, 0, {}};
    inf.run();
    return std::move(inf.out);
}

// Returns false, leaving out as it was, when the file cannot be opened. An empty file gives true
// and an empty string.
bool read_file(const std::string& path, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    out.clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return true;
}

// ---- The flat memory map ------------------------------------------------------------

constexpr uint32_t kMem = 0x1000000;
std::vector<uint8_t> mem(kMem + M68K_BANK_PADDING, 0);    // 68000 byte order
// The byte at address a is kept at a ^ 1, so that a little-endian host can load an instruction
// word directly: 4E 71 is stored as 71 4E and loads as 0x4E71.
std::vector<uint8_t> fetch(kMem + M68K_BANK_PADDING, 0);  // host-order words
// Addresses to zero after the current case, which saves clearing both 16 MB images each time. They
// are already cut to 24 bits; duplicates do no harm.
std::vector<uint32_t> touched;

inline uint32_t A(uint32_t a) { return a & 0xFFFFFF; }
// Reads go straight to the interpreter's big-endian bank handlers; writes go through
// them too, after noting the bytes they may touch so the next case starts clean.
void note(uint32_t a, int n) {
    // The mask is applied after the addition, so a long at 0xFFFFFE notes 0xFFFFFE, 0xFFFFFF, 0
    // and 1.
    for (int i = 0; i < n; i++) touched.push_back(A(a + i));
}
uint32_t wb(uint32_t a, uint32_t i, uint32_t v, const uint8_t* f) {
    note(a, 1);
    return m68k_bank_write_byte(a, i, v, f);
}
uint32_t ww(uint32_t a, uint32_t i, uint32_t v, const uint8_t* f) {
    note(a, 2);
    return m68k_bank_write_word(a, i, v, f);
}
uint32_t wl(uint32_t a, uint32_t i, uint32_t v, const uint8_t* f) {
    note(a, 4);
    return m68k_bank_write_long(a, i, v, f);
}

// The tables have an entry for each 64 KB of the 32-bit address space. Using only the low 8 bits
// of the bank number repeats the 16 MB image 256 times, so the top address byte is ignored as on
// the 68000.
void map_flat() {
    m68k_memory_init();
    for (uint32_t i = 0; i < 65536; i++) {
        m68k_bank_ptr[i] = mem.data() + (i & 0xFF) * 0x10000;
        m68k_read_byte_table[i] = m68k_bank_read_byte;
        m68k_read_word_table[i] = m68k_bank_read_word;
        m68k_read_long_table[i] = m68k_bank_read_long;
        m68k_write_byte_table[i] = wb;
        m68k_write_word_table[i] = ww;
        m68k_write_long_table[i] = wl;
    }
    for (uint32_t b = 0; b < 256; b++) m68k_fetch_base[b] = fetch.data() + b * 0x10000;
    m68k_code_base = fetch.data();
}

// ---- Skip rules ---------------------------------------------------------------------

struct Rule {
    // A kind that run_case does not know has no effect.
    std::string kind;              // address-error, privilege, trace-stacked, mask, mask-overflow, opcode, pc-stop
    std::set<std::string> groups;  // file stems ("*" = all)
    uint32_t arg = 0;              // flag mask or opcode pattern
    uint32_t arg2 = 0;             // opcode mask
    std::string reason;
    bool applies(const std::string& g) const { return groups.count("*") || groups.count(g); }
};

// A line holds four tab-separated fields: kind, comma-separated groups, argument and reason. Lines
// with fewer fields are passed over. The argument must begin with a hexadecimal number even for
// kinds that do not use it, because stoul throws otherwise. An unreadable list ends the program
// with code 2, so the suite never runs without its rules.
std::vector<Rule> load_rules(const std::string& path) {
    std::string text;
    if (!read_file(path, text)) {
        std::fprintf(stderr, "cannot read skip list %s\n", path.c_str());
        std::exit(2);
    }
    std::vector<Rule> rules;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        size_t s = 0;
        for (;;) {
            size_t t = line.find('\t', s);
            f.push_back(line.substr(s, t == std::string::npos ? std::string::npos : t - s));
            if (t == std::string::npos) break;
            s = t + 1;
        }
        if (f.size() < 4) continue;
        Rule r;
        r.kind = f[0];
        size_t g = 0;
        // With "MOVE.b,MOVE.w" the comma at 6 moves g to 7; the second name ends at 13, g becomes
        // 14 and the loop stops.
        while (g <= f[1].size()) {
            size_t c = f[1].find(',', g);
            if (c == std::string::npos) c = f[1].size();
            r.groups.insert(f[1].substr(g, c - g));
            g = c + 1;
        }
        // "4E70/FFF8" gives arg = 0x4E70 and arg2 = 0xFFF8. Without a slash the whole field is arg
        // and arg2 stays 0.
        size_t slash = f[2].find('/');
        r.arg = (uint32_t)std::stoul(f[2].substr(0, slash), nullptr, 16);
        if (slash != std::string::npos) r.arg2 = (uint32_t)std::stoul(f[2].substr(slash + 1), nullptr, 16);
        r.reason = f[3];
        rules.push_back(r);
    }
    return rules;
}

// ---- Running one case ---------------------------------------------------------------

struct FileResult {
    // For one file, cases equals skipped + passed + failed. In the grand total, failed also counts
    // files that could not be read or parsed, which add no cases.
    int cases = 0, skipped = 0, passed = 0, failed = 0;
    std::map<std::string, int> skip_reasons;
};

// In the order of m68k_ctx.r. A7 is left out because the suite gives it as ssp and usp, and which
// of them is active depends on the supervisor bit.
const char* kRegs[15] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7",
                         "a0", "a1", "a2", "a3", "a4", "a5", "a6"};

bool verbose = false;
bool run_skipped = false;  // also execute the skipped cases (no comparison): host-safety runs
// Counts over the whole run, not per file: after 40 lines further failures are counted but not
// printed, unless verbose is set.
int failures_printed = 0;

void report_failure(const std::string& file, const json& t, const std::string& what) {
    if (failures_printed < 40 || verbose) {
        std::printf("  FAIL %s \"%s\": %s\n", file.c_str(), t["name"].get<std::string>().c_str(), what.c_str());
        failures_printed++;
    }
}

// Applies the rules, loads the initial state, executes and compares, and counts the case as
// exactly one of skipped, passed or failed. It expects memory to be all zero apart from what the
// case loads, so the caller must run clear_touched after each call.
void run_case(const std::string& group, const json& t, const std::vector<Rule>& rules, FileResult& res) {
    res.cases++;
    const json& in = t["initial"];
    const json& fin = t["final"];
    uint32_t opcode = in["prefetch"][0].get<uint32_t>();
    uint32_t sr0 = in["sr"].get<uint32_t>();

    // Static skips.
    auto skip = [&](const Rule& r) {
        res.skipped++;
        res.skip_reasons[r.reason]++;
        // With --run-skipped the case is still loaded and executed, but nothing is compared and it
        // still counts as skipped.
        if (run_skipped && m68k_dispatch[opcode] != m68k_op_illegal) {
            for (const json& p : in["ram"]) {
                uint32_t a = p[0].get<uint32_t>();
                mem[A(a)] = (uint8_t)p[1].get<uint32_t>();
                fetch[A(a) ^ 1] = mem[A(a)];
                touched.push_back(A(a));
            }
            std::memset(&m68k_ctx, 0, sizeof m68k_ctx);
            for (int i = 0; i < 15; i++) m68k_ctx.r[i] = in[kRegs[i]].get<uint32_t>();
            m68k_ctx.status = (sr0 & 0x2000) ? M68K_STATUS_S : 0;
            m68k_set_sr(sr0);
            m68k_ctx.a[7] = in["ssp"].get<uint32_t>();
            m68k_ctx.inactive_sp = in["usp"].get<uint32_t>();
            m68k_ctx.pc = in["pc"].get<uint32_t>() - 4;
            m68k_execute(1);
        }
    };
    uint32_t flag_mask = 0;
    bool stop_rule = false;
    // The first rule that skips the case ends the search and supplies the reason, so the order of
    // the list decides which reason is counted. Masks from several rules add up.
    for (const Rule& r : rules) {
        if (!r.applies(group)) continue;
        if (r.kind == "address-error") {
            // The case's bus log marks an address error with an "re" or "we" entry.
            for (const json& tr : t["transactions"]) {
                std::string k = tr[0].get<std::string>();
                if (k == "re" || k == "we") return skip(r);
            }
        } else if (r.kind == "privilege") {
            if (!(sr0 & 0x2000)) return skip(r);
        } else if (r.kind == "opcode") {
            // With arg = 0x4E70 and arg2 = 0xFFF8 this matches opcodes 0x4E70 to 0x4E77.
            if ((opcode & r.arg2) == r.arg) return skip(r);
        } else if (r.kind == "mask") {
            flag_mask |= r.arg;
        } else if (r.kind == "mask-overflow") {
            // Bit 1 is the overflow flag: the bits are masked only when the expected result has
            // overflow set.
            if (fin["sr"].get<uint32_t>() & 2) flag_mask |= r.arg;
        } else if (r.kind == "pc-stop") {
            stop_rule = true;
        }
    }
    // Tested after the rules, so that an opcode which a rule skips is not counted as a failure.
    if (m68k_dispatch[opcode] == m68k_op_illegal) {
        res.failed++;
        report_failure(group, t, "opcode has no handler");
        return;
    }

    // Load the initial state.
    for (const json& p : in["ram"]) {
        uint32_t a = p[0].get<uint32_t>(), v = p[1].get<uint32_t>();
        mem[A(a)] = (uint8_t)v;
        fetch[A(a) ^ 1] = (uint8_t)v;
        touched.push_back(A(a));
    }
    // Clears everything the previous case left in the processor state.
    std::memset(&m68k_ctx, 0, sizeof m68k_ctx);
    for (int i = 0; i < 15; i++) m68k_ctx.r[i] = in[kRegs[i]].get<uint32_t>();
    bool s = sr0 & 0x2000;
    // The mode is set to match sr0 before m68k_set_sr, and both stack pointers are stored after
    // it, so whatever that call does to them is overwritten.
    m68k_ctx.status = s ? M68K_STATUS_S : 0;
    m68k_set_sr(sr0);
    m68k_ctx.a[7] = s ? in["ssp"].get<uint32_t>() : in["usp"].get<uint32_t>();
    m68k_ctx.inactive_sp = s ? in["usp"].get<uint32_t>() : in["ssp"].get<uint32_t>();
    // The suite's pc is already past the two prefetched words, while the interpreter's points at
    // the opcode: 0xC00 becomes 0xBFC. The final pc is converted in the same way.
    uint32_t pc0 = in["pc"].get<uint32_t>() - 4;
    m68k_ctx.pc = pc0;

    m68k_execute(1);

    // Compare.
    std::string diff;
    char buf[160];
    // A data register that differs only in bit 15 after the trace bit was set holds a
    // status word (MOVE from SR): the trace rule, like a stacked status word.
    bool trace_reg = false;
    // Only the first difference is kept; once diff is set, the later register checks are passed
    // over.
    for (int i = 0; i < 15 && diff.empty(); i++) {
        uint32_t e = fin[kRegs[i]].get<uint32_t>();
        if (i < 8 && (sr0 & 0x8000) && (m68k_ctx.r[i] ^ e) == 0x8000) {
            // Keeps the case from passing outright; it then needs a trace-stacked rule for its
            // group.
            trace_reg = true;
            continue;
        }
        if (m68k_ctx.r[i] != e) {
            std::snprintf(buf, sizeof buf, "%s %08x expected %08x", kRegs[i], m68k_ctx.r[i], e);
            diff = buf;
        }
    }
    // The instruction may have changed mode, so the active stack pointer is chosen by the final
    // status, not by sr0.
    bool fs = m68k_ctx.status & M68K_STATUS_S;
    uint32_t ssp = fs ? m68k_ctx.a[7] : m68k_ctx.inactive_sp;
    uint32_t usp = fs ? m68k_ctx.inactive_sp : m68k_ctx.a[7];
    if (diff.empty() && ssp != fin["ssp"].get<uint32_t>()) {
        std::snprintf(buf, sizeof buf, "ssp %08x expected %08x", ssp, fin["ssp"].get<uint32_t>());
        diff = buf;
    }
    if (diff.empty() && usp != fin["usp"].get<uint32_t>()) {
        std::snprintf(buf, sizeof buf, "usp %08x expected %08x", usp, fin["usp"].get<uint32_t>());
        diff = buf;
    }
    // A flag_mask of 0x0002 leaves 0x7FFD, so overflow is not compared.
    uint32_t keep = 0x7FFF & ~flag_mask;  // the trace bit is never kept
    uint32_t sr = m68k_get_sr();
    if (diff.empty() && (sr & keep) != (fin["sr"].get<uint32_t>() & keep)) {
        std::snprintf(buf, sizeof buf, "sr %04x expected %04x (compared bits %04x)", sr,
                      fin["sr"].get<uint32_t>(), keep);
        diff = buf;
    }
    uint32_t epc = fin["pc"].get<uint32_t>() - 4;
    // Only in supervisor mode; in user mode STOP takes the privilege exception and pc moves to its
    // handler.
    if (stop_rule && (sr0 & 0x2000)) epc = pc0;  // STOP waits by executing itself again
    if (diff.empty() && m68k_ctx.pc != epc) {
        std::snprintf(buf, sizeof buf, "pc %08x expected %08x", m68k_ctx.pc, epc);
        diff = buf;
    }
    // Memory; a difference of only the trace bit in a stacked status word is the
    // trace rule, not a fault.
    bool trace_only = true;
    std::string mdiff;
    for (const json& p : fin["ram"]) {
        uint32_t a = p[0].get<uint32_t>(), v = p[1].get<uint32_t>();
        touched.push_back(A(a));
        if (mem[A(a)] != v) {
            // Bit 15 of a stacked status word is bit 7 of its high byte, which lies at an even
            // address: found 0x27 against expected 0xA7 differs by 0x80. One mismatch of another
            // form rules out the trace explanation for the whole case.
            if (!((sr0 & 0x8000) && !(a & 1) && (mem[A(a)] ^ v) == 0x80)) trace_only = false;
            if (mdiff.empty()) {
                std::snprintf(buf, sizeof buf, "ram[%06x] %02x expected %02x", a, mem[A(a)], v);
                mdiff = buf;
            }
        }
    }
    bool pass = diff.empty() && mdiff.empty() && !trace_reg;
    // Skips only when the trace bit is the sole difference. trace_only stays true when memory
    // matches, so a case with just trace_reg set also gets here.
    if (diff.empty() && (!mdiff.empty() || trace_reg) && trace_only) {
        for (const Rule& r : rules)
            if (r.kind == "trace-stacked" && r.applies(group)) {
                res.skipped++;
                res.skip_reasons[r.reason]++;
                return;
            }
    }
    if (pass) {
        res.passed++;
    } else {
        res.failed++;
        report_failure(group, t, diff.empty() ? mdiff : diff);
    }
}

// Returns both images to zero using the same a ^ 1 placement as the loading code.
void clear_touched() {
    for (uint32_t a : touched) {
        mem[a] = 0;
        fetch[a ^ 1] = 0;
    }
    touched.clear();
}

// The last "/tools/" is taken, so a folder of that name higher up does not matter. A path compiled
// as "tools/..." has no leading slash to match and gives ".".
std::string source_root() {
    std::string f = __FILE__;  // <root>/tools/m68k_conformance.cpp
    size_t p = f.rfind("/tools/");
    return p == std::string::npos ? std::string(".") : f.substr(0, p);
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = source_root() + "/../shared/testdata/m68000-json";
    std::string skips = source_root() + "/tests/cpu68k/m68k_conformance_skips.tsv";
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--skips" && i + 1 < argc) skips = argv[++i];
        else if (a == "--verbose") verbose = true;
        else if (a == "--run-skipped") run_skipped = true;
        else folder = a;
    }
    std::vector<Rule> rules = load_rules(skips);

    std::vector<std::string> files;
    // A folder that cannot be opened leaves the list empty and ends like an empty one, with code
    // 77.
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            auto ends = [&](const char* s) {
                size_t l = std::strlen(s);
                return n.size() > l && n.compare(n.size() - l, l, s) == 0;
            };
            if (ends(".json.gz") || ends(".json")) files.push_back(n);
        }
        closedir(d);
    }
    // readdir gives no fixed order; sorting keeps reports comparable between runs.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::printf("no 68000 test files in %s: skipped\n", folder.c_str());
        // Test harnesses such as Automake take exit code 77 as "skipped", not as a failure.
        return 77;
    }

    // The suite is a real 68000: 0x4E76 is the published TRAPV (as on Mega-Play),
    // and byte pushes on A7 use the high half of the stack word (stack-byte setting 1).
    board16_init();
    fd1094_enabled = 0;
    mp_board_kind = 1;
    m68k_init();
    m68k_a7_byte_adjust = 1;
    // Comes last so that the flat map replaces any memory tables set up by the calls above.
    map_flat();

    FileResult total;
    std::map<std::string, int> all_reasons;
    std::printf("%-22s %7s %8s %7s %7s\n", "file", "cases", "skipped", "passed", "failed");
    for (const std::string& name : files) {
        std::string raw;
        if (!read_file(folder + "/" + name, raw)) {
            // An unreadable file counts as a failure, so damaged test data cannot end in a
            // successful exit; the remaining files still run.
            std::printf("%-22s cannot read\n", name.c_str());
            total.failed++;
            continue;
        }
        json doc;
        try {
            // Plain files go to the parser unchanged. Inflate errors and JSON errors both end in
            // the catch below.
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0) raw = gunzip(raw);
            doc = json::parse(raw);
        } catch (const std::exception& e) {
            std::printf("%-22s unreadable: %s\n", name.c_str(), e.what());
            total.failed++;
            continue;
        }
        // "ADD.b.json.gz" becomes "ADD.b", the name that the groups in the skip list are matched
        // against.
        std::string group = name.substr(0, name.find(".json"));
        FileResult res;
        for (const json& t : doc) {
            run_case(group, t, rules, res);
            // Needed after skipped and failed cases too, since both may have loaded or written
            // memory.
            clear_touched();
        }
        std::printf("%-22s %7d %8d %7d %7d\n", name.c_str(), res.cases, res.skipped, res.passed, res.failed);
        total.cases += res.cases;
        total.skipped += res.skipped;
        total.passed += res.passed;
        total.failed += res.failed;
        for (auto& [r, n] : res.skip_reasons) all_reasons[r] += n;
    }
    std::printf("%-22s %7d %8d %7d %7d\n", "total", total.cases, total.skipped, total.passed, total.failed);
    for (auto& [r, n] : all_reasons) std::printf("skipped %7d: %s\n", n, r.c_str());
    return total.failed ? 1 : 0;
}
