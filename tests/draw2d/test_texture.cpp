/*
 * Checks how a texture gets, replaces and drops its pixel storage, how rectangles are filled, and
 * two power-of-two helpers. The array forms of new and delete are replaced for the whole program
 * and lead to AllocateArray and one counter, so a test reads the counter, makes a call and
 * compares. Vectors stay out of the count, since the standard allocator uses the non-array form.
 * Counter and failure threshold are shared globals, which is why a scope guard puts the threshold
 * back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "Texture.h"

// Array allocations of this test program are counted, and can be made to
// fail above a size, to watch Texture's storage.
namespace {
// Rises on a successful array allocation and falls on a non-null delete. Tests compare
// differences, as other code may hold arrays of its own.
long g_liveArrays = 0;
// Size of the latest array request that succeeded; a refused request leaves it alone.
size_t g_lastArrayBytes = 0;
// Inclusive limit: a request of exactly this many bytes already fails. SIZE_MAX lets ordinary
// sizes through.
size_t g_failArraysFrom = SIZE_MAX;

void* AllocateArray(size_t n) {
    if (n >= g_failArraysFrom) return nullptr;
    // malloc(0) may return null, which would look like a failed allocation, so an empty array
    // takes one byte.
    void* p = std::malloc(n ? n : 1);
    if (p) {
        ++g_liveArrays;
        g_lastArrayBytes = n;
    }
    return p;
}
}  // namespace

// The throwing form must not return null, so the simulated failure becomes bad_alloc here, while
// the nothrow form hands the null on.
void* operator new[](size_t n) {
    void* p = AllocateArray(n);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return AllocateArray(n); }
void operator delete[](void* p) noexcept {
    // Deleting null is legal and was never counted, so it must not lower the count.
    if (p) --g_liveArrays;
    std::free(p);
}
// The compiler may pick the sized form for a delete expression; forwarding it keeps the count
// balanced whichever form is called.
void operator delete[](void* p, size_t) noexcept { operator delete[](p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete[](p); }

namespace {

// Holds the failure threshold for one scope. The destructor sets SIZE_MAX, not the previous value,
// so an inner guard would also end an outer one.
struct FailLargeArrays {
    explicit FailLargeArrays(size_t from) { g_failArraysFrom = from; }
    ~FailLargeArrays() { g_failArraysFrom = SIZE_MAX; }
};

TEST(Texture, RecreatingEveryFrameKeepsOneAllocation) {
    std::vector<uint16_t> frame(224 * 144);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint16_t>(i * 7);
    Texture t;
    const long before = g_liveArrays;
    ASSERT_EQ(t.Create(Texture::ATTR_RGB565, 224, 144, frame.data(), 2, nullptr), TEXTURE_OK);
    // 224 * 144 pixels of 2 bytes are 64512, and the storage is 4 bytes larger.
    EXPECT_EQ(g_lastArrayBytes, 64516u);
    EXPECT_EQ(g_liveArrays, before + 1);
    // Same size and format again: the live count must stay one above the start, so no round may
    // leave an extra block behind.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(t.Create(Texture::ATTR_RGB565, 224, 144, frame.data(), 2, nullptr), TEXTURE_OK);
    EXPECT_EQ(g_liveArrays, before + 1);

    EXPECT_EQ(t.GetWidth(), 224);
    EXPECT_EQ(t.GetHeight(), 144);
    EXPECT_EQ(t.GetAttr(), Texture::ATTR_RGB565);
    // 224 is not a power of two, which is reported as -1.
    EXPECT_EQ(t.GetWidthLog2(), -1);
    EXPECT_EQ(t.HasColorKey(), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(t.GetPixels()) % 4, 0u);
    const auto* px = static_cast<const uint16_t*>(t.GetPixels());
    EXPECT_EQ(px[0], frame[0]);
    // The last pixel shows that the copy ran to the end of the frame.
    EXPECT_EQ(px[224 * 144 - 1], frame[224 * 144 - 1]);

    t.Release();
    EXPECT_EQ(g_liveArrays, before);
    EXPECT_EQ(t.GetPixels(), nullptr);
    EXPECT_EQ(t.GetWidth(), 0);
    EXPECT_EQ(t.GetHeight(), 0);
    EXPECT_EQ(t.GetBytesPerPixel(), 0);
}

// A view holds the caller's pixels themselves: no allocation, later changes
// show, Fill refuses to write them; a Create after it owns storage again.
TEST(Texture, ViewDrawsTheCallersPixelsWithoutStorage) {
    std::vector<uint16_t> frame(224 * 144, 0x1234);
    Texture t;
    ASSERT_EQ(t.Create(Texture::ATTR_RGB565, 8, 8, 2), TEXTURE_OK);
    // Includes the 8 x 8 storage just created, so the view must bring the count to one less.
    const long owned = g_liveArrays;
    ASSERT_EQ(t.View(Texture::ATTR_RGB565, 224, 144, frame.data(), 2), TEXTURE_OK);
    EXPECT_EQ(g_liveArrays, owned - 1) << "the old storage is released, none taken";
    EXPECT_EQ(t.GetPixels(), frame.data());
    EXPECT_EQ(t.GetWidth(), 224);
    EXPECT_EQ(t.GetHeight(), 144);
    EXPECT_EQ(t.GetBytesPerPixel(), 2);
    EXPECT_EQ(t.GetAttr(), Texture::ATTR_RGB565);
    frame[5] = 0x4321;
    EXPECT_EQ(static_cast<const uint16_t*>(t.GetPixels())[5], 0x4321);
    EXPECT_EQ(t.Fill(0, nullptr, false), TEXTURE_ERR_ARGUMENT);
    EXPECT_EQ(frame[0], 0x1234);
    // A view takes neither 3 bytes per pixel nor a null pixel pointer.
    EXPECT_EQ(t.View(Texture::ATTR_RGB565, 224, 144, frame.data(), 3), TEXTURE_ERR_ARGUMENT);
    EXPECT_EQ(t.View(Texture::ATTR_RGB565, 224, 144, nullptr, 2), TEXTURE_ERR_ARGUMENT);

    ASSERT_EQ(t.Create(Texture::ATTR_RGB565, 4, 4, 2), TEXTURE_OK);
    EXPECT_EQ(g_liveArrays, owned);
    EXPECT_EQ(t.Fill(0x5555, nullptr, false), TEXTURE_OK);
    EXPECT_EQ(frame[0], 0x1234) << "the former view's pixels are left alone";
    t.Release();
}

TEST(Texture, CreateCopiesKeyAndComputesWidthLog2) {
    const uint32_t key = 0xF81F;
    const uint8_t src[8 * 2] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Texture t;
    ASSERT_EQ(t.Create(0, 8, 2, src, 1, &key), TEXTURE_OK);
    EXPECT_EQ(t.HasColorKey(), 1);
    EXPECT_EQ(t.GetColorKey(), key);
    EXPECT_EQ(t.GetWidthLog2(), 3);
    EXPECT_EQ(static_cast<const uint8_t*>(t.GetPixels())[15], 16);
    // A null key in this overload clears the earlier key; the blank overload tested further down
    // keeps it.
    ASSERT_EQ(t.Create(0, 8, 2, src, 1, nullptr), TEXTURE_OK);
    EXPECT_EQ(t.HasColorKey(), 0);
}

TEST(Texture, CreateRefusesOddBytesPerPixelAndKeepsTheOldTexture) {
    const uint16_t src[4] = {1, 2, 3, 4};
    Texture t;
    ASSERT_EQ(t.Create(Texture::ATTR_RGB565, 2, 2, src, 2, nullptr), TEXTURE_OK);
    // Both overloads must refuse these depths before touching the existing storage, which is
    // checked after the loop.
    for (uint8_t bpp : {0, 3, 5, 8}) {
        EXPECT_EQ(t.Create(Texture::ATTR_RGB565, 2, 2, src, bpp, nullptr), TEXTURE_ERR_ARGUMENT) << int(bpp);
        EXPECT_EQ(t.Create(Texture::ATTR_RGB565, 2, 2, bpp), TEXTURE_ERR_ARGUMENT) << int(bpp);
    }
    ASSERT_NE(t.GetPixels(), nullptr);
    EXPECT_EQ(static_cast<const uint16_t*>(t.GetPixels())[3], 4);
    EXPECT_EQ(t.GetBytesPerPixel(), 2);
}

TEST(Texture, FailedAllocationLeavesNoStorage) {
    Texture t;
    ASSERT_EQ(t.Create(Texture::ATTR_RGB565, 16, 16, 2), TEXTURE_OK);
    const long before = g_liveArrays;
    {
        // The 64 x 64 request needs at least 8192 bytes, far over the limit of 100. The guard ends
        // with the block, before the remaining checks.
        FailLargeArrays fail(100);
        EXPECT_EQ(t.Create(Texture::ATTR_RGB565, 64, 64, 2), TEXTURE_ERR_MEMORY);
    }
    EXPECT_EQ(t.GetPixels(), nullptr);
    // The count taken before included the 16 x 16 storage; one less means the failed Create gave
    // that up too.
    EXPECT_EQ(g_liveArrays, before - 1);
    Rect r{0, 0, 1, 1};
    // The rectangle itself is well formed; Fill refuses because there are no pixels.
    EXPECT_EQ(t.Fill(0, &r, false), TEXTURE_ERR_ARGUMENT);
}

TEST(Texture, BlankCreateKeepsKeyAndAllocatesStorage) {
    const uint32_t key = 7;
    const uint8_t one = 0;
    Texture t;
    ASSERT_EQ(t.Create(0, 1, 1, &one, 1, &key), TEXTURE_OK);
    ASSERT_EQ(t.Create(Texture::ATTR_RAW, 256, 3, 4), TEXTURE_OK);
    // 3072 bytes of pixels plus the same 4 extra bytes, 3076 in all.
    EXPECT_EQ(g_lastArrayBytes, 256u * 3 * 4 + 4);
    EXPECT_EQ(t.HasColorKey(), 1);
    EXPECT_EQ(t.GetColorKey(), key);
    EXPECT_EQ(t.GetWidthLog2(), 8);
    EXPECT_EQ(t.GetBytesPerPixel(), 4);
}

TEST(Texture, Log2ExactAndNextPow2) {
    const struct {
        uint32_t n;
        int log2;
        uint32_t next;
    } cases[] = {
        {0, -1, 0}, {1, 0, 1}, {2, 1, 2}, {3, -1, 4}, {224, -1, 256}, {256, 8, 256}, {320, -1, 512}, {0x80000000u, 31, 0x80000000u},
    };
    // Zero has no logarithm and stays 0 in NextPow2; an exact power is its own next power, up to
    // the top bit.
    for (const auto& c : cases) {
        EXPECT_EQ(Log2Exact(c.n), c.log2) << c.n;
        EXPECT_EQ(NextPow2(c.n), c.next) << c.n;
    }
}

// One Fill call and its expected result. The rect counts only when hasRect is set; otherwise Fill
// gets null, meaning the whole texture.
struct FillCase {
    const char* what;
    uint8_t bpp;
    bool hasRect;
    Rect rect;
    bool wide;
    uint32_t value;
    int rc;
};

// A 6 x 3 texture of each depth, filled over a marker, checked pixel by pixel.
TEST(Texture, FillRectanglesAndRefusals) {
    // Right and bottom are exclusive, so 6 and 3 are the largest allowed. A wide fill below 32
    // bits needs rows of whole 4-byte words: two 16-bit pixels pass, three make 6 bytes and are
    // refused.
    const FillCase cases[] = {
        {"whole 8-bit", 1, false, {}, false, 0x1234ABu, TEXTURE_OK},
        {"whole 16-bit", 2, false, {}, false, 0x1234ABCDu, TEXTURE_OK},
        {"whole 32-bit", 4, false, {}, false, 0x1234ABCDu, TEXTURE_OK},
        {"inner 16-bit", 2, true, {1, 1, 4, 3}, false, 0xBEEFu, TEXTURE_OK},
        {"wide 8-bit, 4 wide", 1, true, {1, 0, 5, 3}, true, 0x5A5A5A5Au, TEXTURE_OK},
        {"wide 16-bit, 2 wide", 2, true, {3, 1, 5, 2}, true, 0x12341234u, TEXTURE_OK},
        {"wide 32-bit acts narrow", 4, true, {0, 0, 3, 1}, true, 0xCAFEF00Du, TEXTURE_OK},
        {"empty", 2, true, {2, 2, 2, 3}, false, 1, TEXTURE_OK},
        {"negative left", 2, true, {-1, 0, 2, 1}, false, 1, TEXTURE_ERR_ARGUMENT},
        {"negative top", 2, true, {0, -1, 2, 1}, false, 1, TEXTURE_ERR_ARGUMENT},
        {"past the right edge", 2, true, {4, 0, 7, 1}, false, 1, TEXTURE_ERR_ARGUMENT},
        {"past the bottom", 1, true, {0, 2, 1, 4}, false, 1, TEXTURE_ERR_ARGUMENT},
        {"wide 8-bit, 3 wide", 1, true, {0, 0, 3, 1}, true, 1, TEXTURE_ERR_ARGUMENT},
        {"wide 16-bit, 3 wide", 2, true, {0, 0, 3, 1}, true, 1, TEXTURE_ERR_ARGUMENT},
        {"inverted", 1, true, {3, 0, 1, 1}, false, 1, TEXTURE_ERR_ARGUMENT},
    };
    for (const auto& c : cases) {
        Texture t;
        ASSERT_EQ(t.Create(0, 6, 3, c.bpp), TEXTURE_OK);
        auto* bytes = static_cast<uint8_t*>(t.GetPixels());
        // The marker exposes writes outside the rectangle, and any write at all when the call is
        // refused.
        std::fill(bytes, bytes + 6 * 3 * c.bpp, 0x77);
        EXPECT_EQ(t.Fill(c.value, c.hasRect ? &c.rect : nullptr, c.wide), c.rc) << c.what;
        const Rect r = c.hasRect ? c.rect : Rect{0, 0, 6, 3};
        const bool filled = c.rc == TEXTURE_OK;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 6; ++x) {
                const bool inside = filled && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                const uint8_t* p = bytes + (y * 6 + x) * c.bpp;
                uint32_t got = 0, want = 0;
                // Assembles the pixel lowest byte first, so one comparison serves the three
                // depths.
                for (int i = 0; i < c.bpp; ++i) got |= static_cast<uint32_t>(p[i]) << (8 * i);
                if (!inside) {
                    for (int i = 0; i < c.bpp; ++i) want |= 0x77u << (8 * i);
                } else if (c.wide && c.bpp < 4) {
                    // The word's bytes, in memory order, from the word boundary.
                    const size_t offset = static_cast<size_t>(p - bytes) - static_cast<size_t>((y * 6 + r.left) * c.bpp);
                    const auto* w = reinterpret_cast<const uint8_t*>(&c.value);
                    for (int i = 0; i < c.bpp; ++i) want |= static_cast<uint32_t>(w[(offset + i) % 4]) << (8 * i);
                } else {
                    // Narrow fills keep the value's low bytes: 0x1234AB gives 0xAB at 8 bits.
                    // Depth 4 is split off because shifting a 32-bit 1 by 32 is undefined.
                    want = c.bpp == 4 ? c.value : c.value & ((1u << (8 * c.bpp)) - 1);
                }
                EXPECT_EQ(got, want) << c.what << " at " << x << "," << y;
            }
        }
    }
}

}  // namespace
