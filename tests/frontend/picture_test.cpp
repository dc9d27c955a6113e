#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Picture.h"

// Every 15-bit colour, in runs that end inside a vector block and in one
// long run: red and green move up a place, green's new low bit is clear,
// blue stays, and nothing past the count is written.
TEST(Picture, EveryRgb555ValueBecomesItsRgb565) {
    std::vector<uint16_t> in(0x8000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint16_t(i);
    for (size_t count : {size_t(0x8000), size_t(7), size_t(16 * 14 + 5), size_t(0x8000 - 3)}) {
        std::vector<uint16_t> out(in.size() + 1, 0xBEEF);
        Rgb555ToRgb565(in.data(), out.data(), count);
        int wrong = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint16_t p = in[i];
            const uint16_t want = uint16_t((p >> 10 & 31) << 11 | (p >> 5 & 31) << 6 | (p & 31));
            if (out[i] != want && ++wrong <= 5) ADD_FAILURE() << "value " << p << " of " << count;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(out[count], 0xBEEF) << count;
    }
}
