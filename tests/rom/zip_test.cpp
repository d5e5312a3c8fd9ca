// The ZIP reader over archives written by tests/tools/make_zip_fixtures.py: every
// refusal code, sub-folder and duplicate names, data descriptors, size limits,
// lane loads and the CRC-32.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/rom/zip.h"

namespace {

std::string fixtures() { return std::string(VLD_TEST_BINARY_DIR) + "/zip_fixtures/"; }

struct Case {
    std::string archive, member;
    int code;
    uint32_t size;
    // Eight lower-case hex digits, compared as text, so the leading zeros count.
    std::string crc;
};

// Reads one case per line, its five tab-separated fields in the order of the struct. If the file
// cannot be opened, the first getline fails and the list comes back empty, which SetUp turns into
// a skip. A code or size that is not a number makes stoi or stoul throw.
std::vector<Case> manifest() {
    std::vector<Case> cases;
    std::ifstream f(fixtures() + "manifest.tsv");
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        Case c;
        std::getline(s, c.archive, '\t');
        std::getline(s, c.member, '\t');
        std::string code, size;
        std::getline(s, code, '\t');
        std::getline(s, size, '\t');
        std::getline(s, c.crc, '\t');
        c.code = std::stoi(code);
        c.size = static_cast<uint32_t>(std::stoul(size));
        cases.push_back(c);
    }
    return cases;
}

class Zip : public testing::Test {
protected:
    void SetUp() override {
        zip_reader_init();
        cases = manifest();
        // A skip here also keeps the test body from running, so the tests that name their archives
        // directly never meet a missing folder.
        if (cases.empty()) GTEST_SKIP() << "ZIP fixtures not generated (no Python 3)";
    }
    std::vector<Case> cases;
};

}  // namespace

TEST_F(Zip, EveryFixtureGivesItsCode) {
    for (const Case& c : cases) {
        uint8_t* data = nullptr;
        uint32_t size = 0;
        int r = zip_load_member((fixtures() + c.archive).c_str(), c.member.c_str(), &data, &size);
        EXPECT_EQ(r, c.code) << c.archive << " " << c.member;
        // Both codes must be 0 before the bytes are read: an unexpected refusal goes to the else
        // branch and never reaches crc32 with a null pointer.
        if (c.code == 0 && r == 0) {
            EXPECT_EQ(size, c.size) << c.archive;
            char crc[16];
            std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(crc32(0, data, size)));
            EXPECT_EQ(crc, c.crc) << c.archive;
        } else {
            EXPECT_EQ(data, nullptr) << c.archive;  // nothing handed out on failure
            EXPECT_EQ(size, 0u);
        }
        // The caller owns the buffer; after a refusal this frees null, which does nothing.
        std::free(data);
    }
}

TEST_F(Zip, EmptyOrOverlongNameIsRefused) {
    uint8_t* data;
    uint32_t size;
    EXPECT_EQ(zip_load_member((fixtures() + "stored.zip").c_str(), "", &data, &size), -1);
    EXPECT_EQ(zip_load_member((fixtures() + "stored.zip").c_str(), std::string(256, 'A').c_str(), &data, &size), -1);
}

TEST_F(Zip, LaneLoadWritesEveryStrideByteAndChecksThoseBytes) {
    // roms/game/PR1.BIN: 0x10000 bytes 00 01 .. FF repeated; stored and deflated.
    for (const char* archive : {"subfolder.zip", "descriptor_stored.zip"}) {
        // Twice the member's size: from offset 1 with stride 2, byte j lands at 1 + 2 * j, the
        // last at 0x1FFFF. The 0xEE fill shows any write to the even lane.
        std::vector<uint8_t> region(0x20000, 0xEE);
        uint32_t size = 0;
        int r = zip_load_member_strided((fixtures() + archive).c_str(), "PR1.BIN", region.data() + 1, 2, 0x10000, &size);
        ASSERT_EQ(r, 0) << archive;
        EXPECT_EQ(size, 0x10000u);
        for (uint32_t j = 0; j < 0x10000; j++) {
            ASSERT_EQ(region[1 + 2 * j], j & 0xFF) << archive << " " << j;
            ASSERT_EQ(region[2 * j], 0xEE) << archive << " " << j;  // the other lane untouched
        }
    }
    std::vector<uint8_t> region(0x20000);
    uint32_t size;
    // One byte short of room, a bad stride, no destination.
    EXPECT_EQ(zip_load_member_strided((fixtures() + "subfolder.zip").c_str(), "PR1.BIN", region.data(), 2, 0xFFFF, &size), -1);
    EXPECT_EQ(zip_load_member_strided((fixtures() + "subfolder.zip").c_str(), "PR1.BIN", region.data(), 9, 0x10000, &size), -1);
    EXPECT_EQ(zip_load_member_strided((fixtures() + "subfolder.zip").c_str(), "PR1.BIN", nullptr, 2, 0x10000, &size), -1);
    // The reader's shared state must not keep a pointer into a caller's region after the calls.
    EXPECT_EQ(ZipReader.lane_dest, nullptr);
}

TEST(ZipCrc, MatchesZlibWholeAndStrided) {
    std::vector<uint8_t> data(1000);
    // The factor 31 is odd, so the values run through all 256 bytes before repeating: 7, 38, 69
    // and so on.
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i * 31 + 7);
    EXPECT_EQ(zip_crc32(0, data.data(), data.size()), crc32(0, data.data(), static_cast<uInt>(data.size())));
    std::vector<uint8_t> odd;
    for (size_t i = 1; i < data.size(); i += 2) odd.push_back(data[i]);
    // The length counts the bytes taken, not the span: 500 bytes at stride 2 from index 1 end at 1
    // + 2 * 499 = 999, the last element.
    EXPECT_EQ(zip_crc32(0, data.data() + 1, odd.size(), 2), crc32(0, odd.data(), static_cast<uInt>(odd.size())));
}
