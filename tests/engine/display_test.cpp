/*
 * Checks the path from the display's 16-bit target to the 32-bit pixels a headless window shows.
 * Tests write to the target directly, call Start and then Present, and read the result back
 * through HostUi::PresentedPixels. They cover colour conversion, row order, a window of another
 * size and text that lasts for a single present. The host must be initialised before the window
 * and the window before the display; teardown goes the other way.
 */
#include <gtest/gtest.h>

#include "HostDisplay.h"
#include "host_ui.h"

namespace {

// A small window and a display of the same size, headless.
class DisplayTest : public ::testing::Test {
protected:
    static constexpr int kW = 8, kH = 8;

    // Each step needs the one before it, so the fatal assertions stop at the first failure and the
    // test body is skipped.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(HostUi::Init(HostBackend::Headless, &error)) << error;
        window = HostUi::CreateWindow("t", nullptr, 0, 0, kW, kH);
        ASSERT_NE(window, nullptr);
        handle = HostDisplay::Create(window, HostUi::GetDC(window), HostUi::DefaultGuiFont(), kW, kH);
        ASSERT_NE(handle, nullptr);
        target = HostDisplay::GetTarget(handle);
    }
    void TearDown() override {
        // The display was built on the window and its device context, so it goes before the host
        // shuts down.
        HostDisplay::Destroy(handle);
        HostUi::Shutdown();
    }

    // Indexing by kW is right only because the window is as wide as the display here.
    uint32_t Shown(int x, int y) const { return HostUi::PresentedPixels(window, nullptr, nullptr)[y * kW + x]; }
    // Counting over the whole picture also catches pixels lit in the wrong place.
    int CountShown(uint32_t value) const {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) n += Shown(x, y) == value;
        return n;
    }

    HostWindow* window = nullptr;
    HostDisplayHandle* handle = nullptr;
    // Points into the display's own picture, kW pixels per row, and is not freed by the fixture.
    uint16_t* target = nullptr;
};

TEST_F(DisplayTest, TargetStartsBlackAndNothingShowsBeforeStart) {
    for (int i = 0; i < kW * kH; ++i) ASSERT_EQ(target[i], 0) << i;
    target[0] = 0xFFFF;
    // Until Start, a Present is not even counted, and the white pixel stays hidden.
    HostDisplay::Present(handle);
    EXPECT_EQ(HostUi::PresentCount(window), 0u);
    EXPECT_EQ(Shown(0, 0), 0u);
}

// Channels are shifted up with zeros below: 31 becomes 248 and 63 becomes 252, so full white shows
// as 0xF8FCF8. 0x0821 has the lowest bit of each channel set and gives 8, 4, 8.
TEST_F(DisplayTest, ConvertsWithoutReplicatingHighBits) {
    struct Case {
        uint16_t pixel;
        uint8_t blue, green, red;
    } cases[] = {
        {0xFFFF, 248, 252, 248}, {0xF800, 0, 0, 248}, {0x001F, 248, 0, 0}, {0x07E0, 0, 252, 0},
        {0x0821, 8, 4, 8},       {0x0000, 0, 0, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) target[i] = cases[i].pixel;
    HostDisplay::Start(handle);
    HostDisplay::Present(handle);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(cases[i].pixel);
        // Shown pixels hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, with the
        // top byte zero.
        EXPECT_EQ(Shown(int(i), 0), uint32_t(cases[i].red) << 16 | uint32_t(cases[i].green) << 8 | cases[i].blue);
    }
}

// A window of another size than the display: the picture goes through the
// copy instead of straight into the window, the same way up.
TEST(DisplayCopy, AWindowOfAnotherSizeShowsTheSamePictureTopRowFirst) {
    // The window is made 10 x 5, smaller than the display both ways. The picture is cut at the
    // right and bottom, not scaled.
    constexpr int kW = 12, kH = 6;
    std::string error;
    ASSERT_TRUE(HostUi::Init(HostBackend::Headless, &error)) << error;
    HostWindow* window = HostUi::CreateWindow("t", nullptr, 0, 0, kW - 2, kH - 1);
    ASSERT_NE(window, nullptr);
    HostDisplayHandle* handle = HostDisplay::Create(window, HostUi::GetDC(window), nullptr, kW, kH);
    ASSERT_NE(handle, nullptr);
    uint16_t* target = HostDisplay::GetTarget(handle);
    // Puts the row into red and the column into blue, so a pixel names its own origin. Row 2,
    // column 3 is 0x1003 and must show as 0x100018.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) target[y * kW + x] = uint16_t(y << 11 | x);
    HostDisplay::Start(handle);
    HostDisplay::Present(handle);
    int width = 0, height = 0;
    const uint32_t* shown = HostUi::PresentedPixels(window, &width, &height);
    ASSERT_EQ(width, kW - 2);
    ASSERT_EQ(height, kH - 1);
    EXPECT_EQ(HostUi::PresentCount(window), 1u);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(shown[y * width + x], uint32_t(y << 3) << 16 | uint32_t(x << 3)) << x << "," << y;
    HostDisplay::Destroy(handle);
    HostUi::Shutdown();
}

// Every 16-bit value, in rows of 8 blocks of 32 pixels, then 16, 8 and 3:
// every width of vector the processor has takes part, and the leftovers.
TEST(DisplayConversion, EveryPixelValueInEveryColumn) {
    // 283 x 256 is 72448 pixels, more than the 65536 possible values, so the sequence below goes
    // through all of them.
    constexpr int kW = 8 * 32 + 16 + 8 + 3, kH = 256;
    std::string error;
    ASSERT_TRUE(HostUi::Init(HostBackend::Headless, &error)) << error;
    HostWindow* window = HostUi::CreateWindow("t", nullptr, 0, 0, kW, kH);
    ASSERT_NE(window, nullptr);
    HostDisplayHandle* handle = HostDisplay::Create(window, HostUi::GetDC(window), nullptr, kW, kH);
    ASSERT_NE(handle, nullptr);
    uint16_t* target = HostDisplay::GetTarget(handle);
    for (int i = 0; i < kW * kH; ++i) target[i] = uint16_t(i * 7);  // 7 is odd: every value comes up
    HostDisplay::Start(handle);
    HostDisplay::Present(handle);
    const uint32_t* shown = HostUi::PresentedPixels(window, nullptr, nullptr);
    int wrong = 0;
    for (int i = 0; i < kW * kH; ++i) {
        const uint32_t p = target[i];
        // Worked out from the bit fields one pixel at a time, independent of how the display
        // converts. For 0x07E0 the green field is 63, giving 0x00FC00.
        const uint32_t expected = (p >> 11) << 3 << 16 | ((p >> 5) & 63) << 2 << 8 | (p & 31) << 3;
        // Mismatches are all counted but only the first five reported, to keep a broken conversion
        // from flooding the log.
        if (shown[i] != expected && ++wrong <= 5) ADD_FAILURE() << "pixel " << i << " value " << p;
    }
    EXPECT_EQ(wrong, 0);
    HostDisplay::Destroy(handle);
    HostUi::Shutdown();
}

// Red grows with the row, so a flipped picture fails at once: row 2 must show 0x100000, not row
// 5's value.
TEST_F(DisplayTest, FirstTargetRowIsShownAtTheTop) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) target[y * kW + x] = uint16_t(y << 11);
    HostDisplay::Start(handle);
    HostDisplay::Present(handle);
    for (int y = 0; y < kH; ++y) EXPECT_EQ(Shown(3, y), uint32_t(y << 3) << 16) << "row " << y;
}

TEST_F(DisplayTest, TextShowsInExactlyOnePresent) {
    for (int i = 0; i < kW * kH; ++i) target[i] = 0x8410;  // mid grey: 0x808080
    HostDisplay::Start(handle);
    HostDisplay::Present(handle);
    ASSERT_EQ(CountShown(0x808080), kW * kH);
    // Printing is held back until the next Present. Full white can't come from the target, whose
    // brightest colour is 0xF8FCF8, so the count finds text pixels alone.
    HostDisplay::PrintText(handle, "H", 0, 0);
    EXPECT_EQ(CountShown(0xFFFFFF), 0) << "not before the present";
    HostDisplay::Present(handle);
    // 'H': two full columns and a bar, 17 lit pixels, white over grey.
    EXPECT_EQ(CountShown(0xFFFFFF), 17);
    EXPECT_EQ(Shown(0, 0), 0xFFFFFFu);
    EXPECT_EQ(Shown(1, 0), 0x808080u);
    // The target was never touched by the text, so this present shows plain grey again.
    HostDisplay::Present(handle);
    EXPECT_EQ(CountShown(0x808080), kW * kH);
}

TEST_F(DisplayTest, TextColourIsOredAndTheLastRowAndColumnAreClearedToo) {
    HostDisplay::Start(handle);
    // 0x1FF is cut to 0xFF, giving pure red text.
    HostDisplay::SetTextRgb(handle, 0x1FF, 0, 0);  // only the low 8 bits count
    // '|' lights its middle column: x = kW - 1, rows 1..7, the last row included.
    HostDisplay::PrintText(handle, "|", kW - 3, 1);
    target[(kH - 1) * kW + kW - 1] = 0x001F;
    HostDisplay::Present(handle);
    // The text's red is combined with the blue pixel beneath, 0xFF0000 | 0x0000F8, rather than
    // replacing it.
    EXPECT_EQ(Shown(kW - 1, kH - 1), 0xFF00F8u);
    EXPECT_EQ(Shown(kW - 1, 1), 0xFF0000u);
    EXPECT_EQ(Shown(kW - 1, 0), 0u);
    HostDisplay::Present(handle);
    // The corner falls back to the target's blue, which shows that clearing the text reaches the
    // final row and column.
    EXPECT_EQ(Shown(kW - 1, kH - 1), 0x0000F8u);
    EXPECT_EQ(Shown(kW - 1, 1), 0u);
}

// After Stop a changed pixel still reaches the window; Stop does not undo Start for presenting.
TEST_F(DisplayTest, StopKeepsPresenting) {
    HostDisplay::Start(handle);
    HostDisplay::Stop(handle);
    target[0] = 0xF800;
    HostDisplay::Present(handle);
    EXPECT_EQ(Shown(0, 0), 0xF80000u);
}

}  // namespace
