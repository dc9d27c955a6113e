/*
 * Checks 16-bit pixel arithmetic and 16.16 fixed-point arithmetic against exact expected values,
 * with no drawing surface involved. Pixel results are compared as whole 5-6-5 words, so a carry or
 * borrow leaking from one component into its neighbour fails the test. Blending by level is
 * checked against a formula worked out per component, the rest against literals. The fixed-point
 * tests compare raw words, which pins truncation and wrapping to the last bit.
 */
#include <gtest/gtest.h>

#include "Fixed16.h"
#include "Pixel.h"

namespace {

struct PixelCase {
    const char* what;
    RGB565 (*op)(RGB565, RGB565);
    RGB565 d, s, expected;
};

TEST(PixelOps, KnownValues) {
    // Operands run destination first, then source. The uneven mixes truncate each part before
    // adding: three quarters of 31 is 15 + 7 = 22, not 23, and of 63 is 31 + 15 = 46, which packs
    // to 0xB5D6.
    const PixelCase cases[] = {
        {"add saturates red", PixelAddSat, 0xF800, 0x0800, 0xF800},
        {"add saturates green", PixelAddSat, 0x07E0, 0x0020, 0x07E0},
        {"add saturates blue only", PixelAddSat, 0x001F, 0x0801, 0x081F},
        {"add without carry", PixelAddSat, 0x0841, 0x0841, 0x1082},
        {"sub floors red at 0", PixelSubSat, 0x0800, 0x1000, 0x0000},
        {"sub per component", PixelSubSat, 0xFFFF, 0x0841, 0xF7BE},
        {"sub floors green only", PixelSubSat, 0x1001, 0x0020, 0x1001 & 0xF81F},
        {"mix50 white over black", PixelMix50, 0xFFFF, 0x0000, 0x7BEF},
        {"mix75 black under white", PixelMix75, 0x0000, 0xFFFF, 0xB5D6},
        {"mix25 black under white", PixelMix25, 0x0000, 0xFFFF, 0x39E7},
        {"mix25 white under black", PixelMix25, 0xFFFF, 0x0000, 0xB5D6},
        {"mix75 white under black", PixelMix75, 0xFFFF, 0x0000, 0x39E7},
    };
    for (const auto& c : cases) EXPECT_EQ(c.op(c.d, c.s), c.expected) << c.what;
}

// Each component separately: the formula (32 - l) * d + l * s, >> 5.
TEST(PixelOps, AlphaMatchesPerComponentFormula) {
    EXPECT_EQ(PixelAlpha(0x0000, 0xFFFF, 16), 0x7BEF);
    const RGB565 samples[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x1234, 0xABCD, 0x8410};
    for (RGB565 d : samples) {
        for (RGB565 s : samples) {
            EXPECT_EQ(PixelAlpha(d, s, 0), d);
            // Level 31 must return the source exactly. The formula would give (1 * 0 + 31 * 31) >>
            // 5 = 30 for full red over black, so the loop below stops at 30.
            EXPECT_EQ(PixelAlpha(d, s, 31), s);
            for (uint32_t l = 1; l < 31; ++l) {
                auto mix = [&](int shift, int bits) {
                    const uint32_t m = (1u << bits) - 1;
                    const uint32_t dc = (d >> shift) & m, sc = (s >> shift) & m;
                    // The weights sum to 32, so the shifted result never exceeds the component's
                    // mask and the three fields can be joined with OR.
                    return (((32 - l) * dc + l * sc) >> 5) << shift;
                };
                const RGB565 expected = static_cast<RGB565>(mix(11, 5) | mix(5, 6) | mix(0, 5));
                EXPECT_EQ(PixelAlpha(d, s, l), expected) << std::hex << d << " " << s << " level " << std::dec << l;
            }
        }
    }
}

TEST(PixelOps, KeyTestComparesAllSixteenBits) {
    EXPECT_FALSE(PixelIsNotKey(0xF81F, 0xF81F));
    // The pairs differ only in the lowest bit here and only in the highest bit below, so a
    // comparison that skips either end fails.
    EXPECT_TRUE(PixelIsNotKey(0xF81E, 0xF81F));
    EXPECT_TRUE(PixelIsNotKey(0x0000, 0x8000));
}

TEST(PixelOps, MakeRgb565DropsLowBits) {
    EXPECT_EQ(MakeRgb565(255, 255, 255), 0xFFFF);
    EXPECT_EQ(MakeRgb565(0, 0, 0), 0x0000);
    EXPECT_EQ(MakeRgb565(255, 0, 0), 0xF800);
    EXPECT_EQ(MakeRgb565(7, 3, 7), 0x0000);
    // 8, 4 and 8 are the smallest inputs that survive the loss of three, two and three low bits;
    // each becomes 1 in its field.
    EXPECT_EQ(MakeRgb565(8, 4, 8), 0x0821);
}

// The multiply test reads a and b as raw words, the divide test as whole integers; expected is raw
// in both.
struct FixedCase {
    int32_t a, b, expected;
};

TEST(Fixed16, MultiplyKeepsThirtyOneBitMagnitudeAndSign) {
    const FixedCase cases[] = {
        {0x18000, 0x20000, 0x30000},                  // 1.5 * 2
        {-0x18000, 0x20000, -0x30000},                // sign of one operand
        {-0x18000, -0x20000, 0x30000},                // two negatives
        {45875, 160 << 16, 45875 * 160},              // the clip cut of a 320 to 224 scale
        {0x8000, 0x8000, 0x4000},                     // 0.5 * 0.5
        {1, 1, 0},                                    // below the last fraction bit
        {0x7FFF0000, 0x20000, 0x7FFE0000},            // high halves wrap, then the top bit is masked
        {0, -0x10000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ((Fixed16::FromRaw(c.a) * Fixed16::FromRaw(c.b)).raw, c.expected) << c.a << " * " << c.b;
    // 45875 is 0.7 rounded down, so the product is 7340000, 32 short of 112 << 16, and the integer
    // part is 111.
    EXPECT_EQ((Fixed16::FromRaw(45875) * Fixed16::FromInt(160)).IntPart(), 111);
}

TEST(Fixed16, DivideTruncatesSinglePrecisionQuotient) {
    // 224 / 320 scales to 45875.2 and 144 / 240 to 39321.6; both drop the fraction, so the second
    // does not round up.
    const FixedCase cases[] = {
        {224, 320, 45875}, {144, 240, 39321}, {3, 2, 98304}, {-3, 2, -98304}, {1, 3, 21845}, {4, 8, 0x8000}, {8, 4, 0x20000},
    };
    for (const auto& c : cases)
        EXPECT_EQ((Fixed16::FromInt(c.a) / Fixed16::FromInt(c.b)).raw, c.expected) << c.a << " / " << c.b;
}

TEST(Fixed16, AddWrapsAndIntegersShift) {
    EXPECT_EQ((Fixed16::FromRaw(0x7FFFFFFF) + Fixed16::FromRaw(1)).raw, INT32_MIN);
    EXPECT_EQ(Fixed16::FromInt(3).raw, 3 << 16);
    // Negating after the shift keeps the expected value from shifting a negative number.
    EXPECT_EQ(Fixed16::FromInt(-2).raw, -(2 << 16));
    EXPECT_EQ(Fixed16().raw, 0);
}

}  // namespace
