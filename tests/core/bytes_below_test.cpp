// The eight-at-a-time byte range check: a byte at the limit is found at every
// position of a word and in the tail, for every limit, and the largest byte allowed
// everywhere passes.
#include <gtest/gtest.h>

#include <vector>

#include "core/bytes_below.h"

TEST(BytesBelow, FindsAByteAtTheLimitAnywhere) {
    for (unsigned limit = 1; limit <= 128; limit *= 2) {
        for (size_t n : {0u, 1u, 7u, 8u, 9u, 16u, 23u}) {
            std::vector<uint8_t> block(n, static_cast<uint8_t>(limit - 1));
            EXPECT_TRUE(bytes_below_pow2(block.data(), n, static_cast<uint8_t>(limit))) << limit << " " << n;
            for (size_t at = 0; at < n; at++) {
                for (unsigned bad : {limit, 255u}) {
                    std::vector<uint8_t> hot = block;
                    hot[at] = static_cast<uint8_t>(bad);
                    EXPECT_FALSE(bytes_below_pow2(hot.data(), n, static_cast<uint8_t>(limit)))
                        << "limit " << limit << " length " << n << " at " << at << " value " << bad;
                }
            }
        }
    }
}
