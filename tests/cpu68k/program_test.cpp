// Whole programs assembled at build time from tests/cpu68k/programs/*.s, run from
// reset on the flat test map and checked against results worked out here.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "m68k_test_util.h"

namespace {

using Program = M68kFlat;

bool load_program(const char* stem) {
    std::string path = std::string(VLD_TEST_BINARY_DIR) + "/m68k_programs/" + stem + ".bin";
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i < bytes.size(); i++) m68k_test_ram()[i ^ 1] = bytes[i];
    return true;
}

TEST_F(Program, SortChecksumTrapStop) {
    ASSERT_TRUE(load_program("sort_sum")) << "assembled fixture missing";
    std::vector<int16_t> data = {5, -3, 100, 7, 0, 32767, -32768, 12, 12, 99, -1, 4, 8, 1000, -500, 2};
    std::sort(data.begin(), data.end());
    uint32_t sum = 0;
    for (int16_t v : data) {
        sum += (uint32_t)(uint16_t)v * 3;
        sum = (sum << 5) | (sum >> 27);
    }
    m68k_reset();
    EXPECT_EQ(m68k_ctx.a[7], 0x8000u);
    EXPECT_EQ(m68k_ctx.pc, 0x400u);
    m68k_execute(20000);  // ends waiting in STOP
    for (size_t i = 0; i < data.size(); i++) EXPECT_EQ((int16_t)peek16(0x800 + 2 * i), data[i]) << i;
    EXPECT_EQ(peek32(0x820), sum);
    EXPECT_EQ(peek32(0x824), 42u);
    EXPECT_EQ(m68k_ctx.stopped, 1);
    EXPECT_EQ(m68k_ctx.int_mask, 7u);
    EXPECT_EQ(m68k_ctx.a[7], 0x8000u);
    EXPECT_EQ(m68k_ctx.d[1], sum);  // restored by MOVEM after the TRAP
    EXPECT_EQ(peek16(m68k_ctx.pc), 0x4E72u);
}

}  // namespace
