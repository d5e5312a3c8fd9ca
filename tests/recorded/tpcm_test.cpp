// The dedicated boards' sample containers ("TPCM"): each loader's rejection table,
// how the three loaders' limits differ, and loading from a folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "boards8/recorded/tpcm.h"
#include "tools/tpcm_kit.h"

namespace {

using tpcm::Bytes;

// Runs sample files built in memory through one shared check under three sets of limits, and
// compares the reason it returns, where null means accepted. Most tests hand run a table of cases
// that each change one thing in a good file, so the expected reason belongs to that change. The
// remaining tests set the limits against each other on the same bytes and load files from a
// temporary folder, where a refusal must also clear what the container held before.
const char* check(const Bytes& b, const TpcmLimits& l) {
    PcmContainer c{};
    return tpcm_check(&c, b.data(), static_cast<uint32_t>(b.size()), l);
}

struct Case {
    const char* name;
    // Builds the file only when the case runs. Many of these lambdas refer to the test's local
    // good file, so the table must be run while that file still exists.
    std::function<Bytes()> file;
    const char* why;   // null: accepted
};

void run(const TpcmLimits& l, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const char* why = check(c.file(), l);
        // The reason is printed only when this expectation fails, and then it is not null.
        if (!c.why) EXPECT_EQ(why, nullptr) << c.name << ": " << why;
        else EXPECT_STREQ(why ? why : "(accepted)", c.why) << c.name;
    }
}

// The file with one of its fields changed.
Bytes with(Bytes b, uint32_t at, uint32_t v) {
    // The copy is changed, so the caller's good file can serve the next case.
    tpcm::put32(b, at, v);
    return b;
}

}  // namespace

TEST(Tpcm, TurboLoaderRefusesEachBadFileWhole) {
    const Bytes good = tpcm::make_flat(9, 4);
    // Nine entries put the end of the table at 12 + 8 * 9 = 84, so 83 bytes is one too few and
    // offset 80 falls inside the table. In entry k the offset is at 12 + 8 * k and the length at
    // 16 + 8 * k.
    run(tpcm_turbo_limits(), {
        {"nine entries", [&] { return good; }, nullptr},
        {"eight entries", [] { return tpcm::make_flat(8, 4); }, "bad entry count"},
        {"ten entries", [] { return tpcm::make_flat(10, 4); }, "bad entry count"},
        {"rate 22051", [&] { return with(good, 4, 22051); }, "bad sample rate"},
        {"83 bytes", [&] { return Bytes(good.begin(), good.begin() + 83); }, "bad size"},
        {"magic", [&] { Bytes b = good; b[0] = 'Z'; return b; }, "bad magic"},
        {"data past the end", [&] { return with(good, 16 + 8 * 8, 5); }, "entry past the end of the file"},
        {"offset past the end", [&] { return with(good, 12 + 8 * 8, 1000); }, "entry past the end of the file"},
        {"offset in the table", [&] { return with(good, 12, 80); }, "entry inside the header"},
        {"empty entry", [&] { return with(good, 16, 0); }, "empty entry"},
    });
}

TEST(Tpcm, T3LoaderRefuses100ByteAndOddFiles) {
    const Bytes good = tpcm::make_flat(11, 2);
    Bytes hundred(100, 0);   // header and table only: every entry is empty
    std::copy(good.begin(), good.begin() + 12, hundred.begin());
    // Offset 100 is just past the table, 12 + 8 * 11, and equals the file size, so the zero length
    // is what gets refused.
    for (uint32_t k = 0; k < 11; k++) tpcm::put32(hundred, 12 + 8 * k, 100);
    run(tpcm_t3_limits(), {
        {"eleven entries", [&] { return good; }, nullptr},
        {"exactly 100 bytes", [&] { return hundred; }, "empty entry"},
        {"99 bytes", [&] { return Bytes(hundred.begin(), hundred.end() - 1); }, "bad size"},
        {"odd offset", [&] { return with(good, 12, 101); }, "odd entry offset"},
        {"nine entries", [] { return tpcm::make_flat(9, 2); }, "bad entry count"},
    });
}

TEST(Tpcm, VicLoaderTakesTheSetsCountAndRefusesAnOddOffset) {
    const Bytes good = tpcm::make_flat(13, 2);
    // The table ends at 12 + 8 * 13 = 116. Offset 117 is within the file and wrong only by being
    // odd; 108 is even but inside the table.
    run(tpcm_vic_limits(13), {
        {"thirteen entries", [&] { return good; }, nullptr},
        {"odd offset", [&] { return with(good, 12 + 8 * 3, 12 + 8 * 13 + 1); }, "odd entry offset"},
        {"twelve entries", [] { return tpcm::make_flat(12, 2); }, "bad entry count"},
        {"offset inside the table", [&] { return with(good, 12, 12 + 8 * 12); }, "entry inside the header"},
    });
}

TEST(Tpcm, TheLoadersLimitsDiffer) {
    // An odd offset: the Turbo loader accepts it, the T3 and VIC loaders do not.
    Bytes odd = tpcm::make_flat(9, 4);
    odd.push_back(0);
    // The extra byte makes the file 157 bytes long, so the offset is 155, and one sample from
    // there ends exactly at the end of the file.
    tpcm::put32(odd, 12, static_cast<uint32_t>(odd.size()) - 2);
    tpcm::put32(odd, 16, 1);
    EXPECT_EQ(check(odd, tpcm_turbo_limits()), nullptr);
    EXPECT_STREQ(check(odd, tpcm_vic_limits(9)), "odd entry offset");
    // A 1,000,001-sample entry: too long for Turbo only.
    std::vector<std::vector<int16_t>> one(9, std::vector<int16_t>(1, 1));
    // The file is about 2 MB, so Turbo's limit on the length of an entry refuses it, not the one
    // on file size.
    one[0].assign(1000001, 1);
    const Bytes long_entry = tpcm::make(one);
    EXPECT_STREQ(check(long_entry, tpcm_turbo_limits()), "entry too long");
    EXPECT_EQ(check(long_entry, tpcm_vic_limits(9)), nullptr);
    // A file over 4,000,000 bytes: past Turbo's size, within T3's.
    std::vector<std::vector<int16_t>> big(11, std::vector<int16_t>(1, 1));
    big[0].assign(2100000, 1);
    EXPECT_EQ(check(tpcm::make(big), tpcm_t3_limits()), nullptr);
    // Nine entries fit Turbo's count. Entry 0 is also too long for Turbo, yet the answer is the
    // size, which shows that the size is tested first.
    big.resize(9);
    EXPECT_STREQ(check(tpcm::make(big), tpcm_turbo_limits()), "bad size");
}

TEST(Tpcm, LoadKeepsAGoodFileAndRefusesAMissingOrBadOne) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vld_tpcm_test";
    std::filesystem::create_directories(dir);
    const std::string folder = dir.string() + "/";
    const Bytes good = tpcm::make_flat(9, 4);
    std::FILE* f = std::fopen((folder + "TURBO.PCM").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(good.data(), 1, good.size(), f);
    std::fclose(f);
    PcmContainer c{};
    tpcm_load(&c, folder.c_str(), "TURBO.PCM", tpcm_turbo_limits());
    ASSERT_NE(c.image, nullptr);
    EXPECT_EQ(c.missing, 0);
    // Entry 8 of the flat file holds the value 9 in its samples; 8 and 3 are the last valid
    // indexes.
    EXPECT_EQ(pcm_sample(&c, 8, 3), 9);
    testing::internal::CaptureStderr();
    // The same file is read again under T3's limits. Its 156 bytes are enough for T3's 100-byte
    // header and table, so the nine entries are the reason for the refusal.
    tpcm_load(&c, folder.c_str(), "TURBO.PCM", tpcm_t3_limits());
    const std::string refused = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.image, nullptr);
    EXPECT_EQ(c.missing, 1);
    EXPECT_NE(refused.find("refused: bad entry count"), std::string::npos) << refused;
    testing::internal::CaptureStderr();
    tpcm_load(&c, folder.c_str(), "NONE.PCM", tpcm_turbo_limits());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not found"), std::string::npos);
    EXPECT_EQ(c.missing, 1);
    std::filesystem::remove_all(dir);
}
