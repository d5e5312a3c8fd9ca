// The public single-step Z80 suite (z80-json) on every build present, with masks for
// what the system defines its own way:
// - flag bits 5 and 3 are never compared (the system forces or keeps them);
// - DAA: H is not compared (the system's DAA rule); SLL: only H, N and C are compared;
// - INI/IND/OUTI/OUTD: only Z of F is compared; the whole-block I/O repeats and the
//   opcodes the system leaves invalid (duplicate ED encodings, DD/FD forms naming no
//   index part, indexed SLL and the DD CB forms that copy into a register) are skipped;
// - R is compared on the builds where it is exact (5 with its switch on, 6); on the
//   others LD A,R (pseudo R) is skipped;
// - build 1 runs LDDR, CPIR, CPDR (and LDIR) as whole blocks, so a repeating step is
//   skipped there.
// Every other register, every listed memory byte and every port write is compared. A
// failure is reported per opcode file with its count and the first differing field.
#include <zlib.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "cpuz80/z80_costs.h"
#include "cpuz80/z80_harness.h"

using namespace z80test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const std::string kSuite = std::string(VLD_SHARED_TESTDATA) + "/z80-json";

bool read_gz(const std::string& path, std::string& out) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[1 << 16];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  gzclose(f);
  return true;
}

std::deque<uint8_t> g_port_reads;
std::vector<std::pair<uint32_t, uint32_t>> g_port_writes;
uint32_t port_in(uint32_t p, Z80PortRange*) {
  if (g_port_reads.empty()) return 0xFF;
  uint8_t v = g_port_reads.front();
  g_port_reads.pop_front();
  return v;
}
void port_out(uint32_t p, uint32_t v, Z80PortRange*) { g_port_writes.push_back({p, v & 0xFF}); }

struct Opcode {
  std::vector<int> bytes;  // prefix bytes and opcode (DD CB: DD, CB, op)
};

Opcode parse_name(const std::string& file) {
  Opcode o;
  std::string s = file.substr(0, file.find(".json"));
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ') { ++i; continue; }
    if (s[i] == '_') { i += 2; continue; }
    o.bytes.push_back(std::stoi(s.substr(i, 2), nullptr, 16));
    i += 2;
  }
  return o;
}

// Whether this build implements the instruction, and its base charge on the build.
bool implemented(const Opcode& o, int b, uint32_t& cost) {
  using namespace z80costs;
  bool w = wait_states(b);
  const auto& bs = o.bytes;
  if (bs[0] == 0xCB) { cost = (w ? wait_cb : plain_cb)[bs[1]]; return true; }
  if (bs[0] == 0xED) { cost = (w ? wait_ed : plain_ed)[bs[1]]; return ed_valid(bs[1]); }
  if (bs[0] == 0xDD || bs[0] == 0xFD) {
    if (bs[1] == 0xCB) { cost = (w ? wait_ddcb : plain_ddcb)[bs[2]]; return ddcb_valid(bs[2]); }
    cost = (w ? wait_dd : plain_dd)[bs[1]];
    return dd_valid(bs[1]);
  }
  cost = (w ? wait_main : plain_main)[bs[0]];
  if (bs[0] == 0x18 && b == 6) cost = 16;
  return true;
}

struct FileResult {
  int run = 0, skipped = 0, failed = 0;
  std::string first;
};

void run_file(int b, const Opcode& o, const json& tests, FileResult& res) {
  uint32_t cost = 0;
  if (!implemented(o, b, cost)) { res.skipped += int(tests.size()); return; }
  int op = o.bytes[0], op2 = o.bytes.size() > 1 ? o.bytes[1] : -1;
  bool ed = op == 0xED, cb = op == 0xCB;
  if (ed && (op2 == 0xB2 || op2 == 0xB3 || op2 == 0xBA || op2 == 0xBB)) { res.skipped += int(tests.size()); return; }
  bool exact_r = b == 5 || b == 6;
  if (ed && op2 == 0x5F && !exact_r) { res.skipped += int(tests.size()); return; }
  uint8_t fmask = 0xD7;
  if (op == 0x27) fmask = 0xC7;
  if (cb && op2 >= 0x30 && op2 <= 0x37) fmask = 0x13;
  if (ed && (op2 == 0xA2 || op2 == 0xA3 || op2 == 0xAA || op2 == 0xAB)) fmask = 0x40;
  bool block = ed && (op2 == 0xB0 || op2 == 0xB1 || op2 == 0xB8 || op2 == 0xB9);

  Machine m(b);
  if (b == 5) m.st().r_exact = 1;
  z80_road_iff = 1;  // the real flip-flop behaviour on build 1 too
  Z80PortRange pin[] = {{0, 0xFF, {.in = port_in}, 0}, {0xFFFF, 0, {nullptr}, 0}};
  Z80PortRange pout[] = {{0, 0xFF, {.out = port_out}, 0}, {0xFFFF, 0, {nullptr}, 0}};
  for (const json& t : tests) {
    const json& in = t["initial"];
    const json& fin = t["final"];
    if (b == 1 && block && fin["pc"] == in["pc"]) { ++res.skipped; continue; }
    std::fill(m.image.begin(), m.image.begin() + 0x10000, 0);
    for (const auto& p : in["ram"]) m.image[p[0].get<int>()] = uint8_t(p[1].get<int>());
    if (block) {  // keep the 5 cycles a final step gives back from running a NOP
      uint16_t next = uint16_t(in["pc"].get<int>() + 2);
      bool listed = false;
      for (const auto& p : in["ram"]) listed |= p[0].get<int>() == next;
      if (!listed) m.image[next] = 0x01;
    }
    g_port_reads.clear();
    g_port_writes.clear();
    if (t.contains("ports"))
      for (const auto& p : t["ports"])
        if (p[2] == "r") g_port_reads.push_back(uint8_t(p[1].get<int>()));
    Z80Context c = m.ctx();
    c.mem_read = c.mem_write = nullptr;
    c.port_in = pin;
    c.port_out = pout;
    c.af = uint16_t((in["a"].get<int>() << 8) | in["f"].get<int>());
    c.bc = uint16_t((in["b"].get<int>() << 8) | in["c"].get<int>());
    c.de = uint16_t((in["d"].get<int>() << 8) | in["e"].get<int>());
    c.hl = uint16_t((in["h"].get<int>() << 8) | in["l"].get<int>());
    c.af2 = in["af_"]; c.bc2 = in["bc_"]; c.de2 = in["de_"]; c.hl2 = in["hl_"];
    c.ix = in["ix"]; c.iy = in["iy"]; c.sp = in["sp"]; c.pc = in["pc"];
    c.i = in["i"]; c.r = in["r"];
    c.int_mode = in["im"]; c.iff1 = in["iff1"]; c.halted = 0;
    m.set(c);
    m.st().iff2 = in["iff2"];
    m.run(int32_t(cost));
    c = m.ctx();
    ++res.run;
    std::string diff;
    auto cmp = [&](const char* field, int got, int want) {
      if (diff.empty() && got != want) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s got %x want %x", field, got, want);
        diff = buf;
      }
    };
    cmp("a", c.af >> 8, fin["a"]);
    cmp("f", c.af & fmask, fin["f"].get<int>() & fmask);
    cmp("b", c.bc >> 8, fin["b"]); cmp("c", c.bc & 0xFF, fin["c"]);
    cmp("d", c.de >> 8, fin["d"]); cmp("e", c.de & 0xFF, fin["e"]);
    cmp("h", c.hl >> 8, fin["h"]); cmp("l", c.hl & 0xFF, fin["l"]);
    cmp("af_", c.af2, fin["af_"]); cmp("bc_", c.bc2, fin["bc_"]);
    cmp("de_", c.de2, fin["de_"]); cmp("hl_", c.hl2, fin["hl_"]);
    cmp("ix", c.ix, fin["ix"]); cmp("iy", c.iy, fin["iy"]);
    cmp("sp", c.sp, fin["sp"]); cmp("pc", c.pc, fin["pc"]);
    cmp("i", c.i, fin["i"]);
    if (exact_r) cmp("r", c.r, fin["r"]);
    cmp("im", int(c.int_mode), fin["im"]);
    cmp("iff1", int(c.iff1), fin["iff1"]);
    cmp("iff2", int(m.st().iff2), fin["iff2"]);
    for (const auto& p : fin["ram"]) cmp("ram", m.image[p[0].get<int>()], p[1].get<int>());
    if (t.contains("ports")) {
      size_t wi = 0;
      for (const auto& p : t["ports"]) {
        if (p[2] != "w") continue;
        if (wi >= g_port_writes.size()) { cmp("port write missing", 0, 1); break; }
        cmp("port", int(g_port_writes[wi].first), p[0].get<int>() & 0xFF);
        cmp("port value", int(g_port_writes[wi].second), p[1].get<int>());
        ++wi;
      }
    }
    if (!diff.empty()) {
      if (res.failed == 0) res.first = t["name"].get<std::string>() + ": " + diff;
      ++res.failed;
    }
  }
}

TEST(Z80JsonSuite, SingleStepTestsOnEveryBuild) {
  if (!fs::is_directory(kSuite)) GTEST_SKIP() << "z80-json suite absent at " << kSuite;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(kSuite))
    if (e.path().string().ends_with(".json.gz")) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 1000u);
  std::vector<int> builds = present_builds();
  std::vector<int> total_run(7), total_skipped(7), total_failed(7);
  for (const fs::path& f : files) {
    std::string text;
    ASSERT_TRUE(read_gz(f.string(), text)) << f;
    json tests = json::parse(text);
    Opcode o = parse_name(f.filename().string());
    for (int b : builds) {
      FileResult r;
      run_file(b, o, tests, r);
      total_run[b] += r.run;
      total_skipped[b] += r.skipped;
      total_failed[b] += r.failed;
      if (r.failed)
        ADD_FAILURE() << "build " << b << " " << f.filename().string() << ": " << r.failed
                      << " of " << r.run << " failed; first " << r.first;
    }
  }
  for (int b : builds)
    std::printf("z80-json build %d: %d run, %d failed, %d skipped by design\n", b, total_run[b],
                total_failed[b], total_skipped[b]);
}

}  // namespace
