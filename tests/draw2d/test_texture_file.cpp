/*
 * Checks loading a texture from an image file, for plain 16-bit, palette and raw images, and the
 * refusal of damaged or missing files. A test fills in an ImageFile, Encode turns it into bytes,
 * and the fixture's Load writes them to a temporary directory and passes the path to
 * CreateFromFile. The fixture keeps one texture for the whole test, so repeated loads also show
 * that the new image replaces the old one's state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Draw2DTestUtil.h"
#include "Texture.h"

namespace {

using d2test::Encode;
using d2test::ImageFile;
using d2test::TempDir;
using d2test::WriteBytes;

class TextureFile : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so no test runs without its
    // directory.
    void SetUp() override { ASSERT_TRUE(dir.Ok()); }
    // Reuses one file name, so a later call overwrites the earlier image; the result code is
    // CreateFromFile's own.
    int Load(const std::vector<uint8_t>& bytes) {
        const std::string path = dir.File("image.img");
        WriteBytes(path, bytes);
        return tex.CreateFromFile(path.c_str());
    }
    TempDir dir;
    Texture tex;
};

// Counts up from first and wraps after 255, giving neighbouring bytes different values so that a
// shifted copy shows.
std::vector<uint8_t> Sequence(size_t n, uint8_t first) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
    return v;
}

TEST_F(TextureFile, Rgb565ImageWithKey) {
    ImageFile f;
    f.width = 0x10003;  // only the low 16 bits count
    f.height = 2;
    f.key = 0;
    // Three pixels by two rows at 2 bytes each, matching the width after its high bits are
    // dropped.
    f.pixels = Sequence(3 * 2 * 2, 1);
    ASSERT_EQ(Load(Encode(f)), TEXTURE_OK);
    EXPECT_EQ(tex.GetWidth(), 3);
    EXPECT_EQ(tex.GetHeight(), 2);
    EXPECT_EQ(tex.GetAttr(), Texture::ATTR_RGB565);
    EXPECT_EQ(tex.GetBytesPerPixel(), 2);
    EXPECT_EQ(tex.HasColorKey(), 1);  // key 0 is black, not "no key"
    EXPECT_EQ(tex.GetColorKey(), 0u);
    EXPECT_EQ(tex.GetPalette(), nullptr);
    EXPECT_EQ(tex.GetWidthLog2(), -1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tex.GetPixels()) % 4, 0u);
    const auto* px = static_cast<const uint8_t*>(tex.GetPixels());
    EXPECT_EQ(std::vector<uint8_t>(px, px + 12), f.pixels);

    // A negative key in the file means no key, and the key from the previous load must not
    // survive.
    f.key = -1;
    ASSERT_EQ(Load(Encode(f)), TEXTURE_OK);
    EXPECT_EQ(tex.HasColorKey(), 0);
}

// A palette layout and the numbers it must lead to; pixelOffset is counted from the start of the
// file.
struct PaletteCase {
    const char* what;
    uint8_t count;
    uint16_t kind;
    size_t paletteBytes;
    size_t pixelOffset;
};

// The palette's size follows count and kind; the pixels start at the next
// 4-byte boundary after it.
TEST_F(TextureFile, PaletteSizesAndPixelOffsets) {
    // The offsets include a 16-byte header. Three entries of kind 4 take 9 bytes, ending at 25, so
    // the pixels start at 28; 256 entries of kind 1 take 512 and end at 528, already on a
    // boundary.
    const PaletteCase cases[] = {
        {"count 0 means 256, kind 1", 0, 1, 512, 528},
        {"3 entries of kind 4", 3, 4, 9, 28},
        {"5 entries of kind 0", 5, 0, 5, 24},
        {"2 entries of kind 3", 2, 3, 4, 20},
        {"1 entry of kind 5", 1, 5, 3, 20},
    };
    for (const auto& c : cases) {
        ImageFile f;
        f.bytesPerPixel = 4;  // ignored for palette images
        f.paletteCount = c.count;
        f.attr = c.kind;
        f.width = 4;
        f.height = 2;
        f.palette = Sequence(c.paletteBytes, 0x40);
        f.pixels = Sequence(8, 0x90);
        const std::vector<uint8_t> bytes = Encode(f);
        // Checks the encoder's padding first, so that a wrong test file is not mistaken for a
        // loading error.
        ASSERT_EQ(bytes.size(), c.pixelOffset + 8) << c.what;
        ASSERT_EQ(Load(bytes), TEXTURE_OK) << c.what;
        EXPECT_EQ(tex.GetPaletteSize(), c.count ? c.count : 256) << c.what;
        // Palette images have one index byte per pixel, whatever depth the header gives.
        EXPECT_EQ(tex.GetBytesPerPixel(), 1) << c.what;
        EXPECT_EQ(tex.GetWidthLog2(), 2) << c.what;
        const auto* pal = static_cast<const uint8_t*>(tex.GetPalette());
        ASSERT_NE(pal, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(pal, pal + c.paletteBytes), f.palette) << c.what;
        // Entries past the file's stay readable as 2-byte colours and are zero.
        EXPECT_EQ(pal[511], c.paletteBytes > 511 ? f.palette[511] : 0) << c.what;
        const auto* px = static_cast<const uint8_t*>(tex.GetPixels());
        EXPECT_EQ(std::vector<uint8_t>(px, px + 8), f.pixels) << c.what;
    }
}

// A raw image may have 3 bytes per pixel, which Create refuses. The palette count is still
// reported, but no palette is read: the 12 pixel bytes follow at once.
TEST_F(TextureFile, RawImageKeepsItsBytesPerPixel) {
    ImageFile f;
    f.bytesPerPixel = 3;
    f.paletteCount = 9;
    f.attr = Texture::ATTR_RAW;
    f.width = 2;
    f.height = 2;
    f.pixels = Sequence(12, 1);
    ASSERT_EQ(Load(Encode(f)), TEXTURE_OK);
    EXPECT_EQ(tex.GetBytesPerPixel(), 3);
    EXPECT_EQ(tex.GetPaletteSize(), 9);
    EXPECT_EQ(tex.GetPalette(), nullptr);
    EXPECT_EQ(static_cast<const uint8_t*>(tex.GetPixels())[11], 12);
}

struct BadFileCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int rc;
};

// An intact 8 x 2 palette image except for the kind passed in. The palette is 8 bytes for any
// kind, so the file is 16 + 8 + 16 = 40 bytes long.
ImageFile Palette8x2(uint16_t kind) {
    ImageFile f;
    f.bytesPerPixel = 1;
    f.paletteCount = 4;
    f.attr = kind;
    f.width = 8;
    f.height = 2;
    f.palette = Sequence(8, 0);
    f.pixels = Sequence(16, 0);
    return f;
}

// Drops bytes from the end of a copy. The drop must not exceed the size, or the unsigned
// subtraction wraps to a huge length.
std::vector<uint8_t> Cut(std::vector<uint8_t> v, size_t drop) {
    v.resize(v.size() - drop);
    return v;
}

// Each is refused with no pixel storage and no palette left behind.
TEST_F(TextureFile, RefusedFiles) {
    ImageFile rgb;
    rgb.width = 300;
    rgb.height = 200;
    rgb.pixels = Sequence(300 * 200 * 2, 0);
    // The header promises 65535 x 65535 pixels, about 8.6 billion bytes at 2 each, which does not
    // fit 32 bits; a wrapped product could pass for a small size. Only 64 bytes follow.
    ImageFile huge;
    huge.width = 0xFFFF;
    huge.height = 0xFFFF;
    huge.pixels = Sequence(64, 0);
    ImageFile hugePalette = Palette8x2(1);
    hugePalette.width = 0xFFFF;
    hugePalette.height = 0xFFFF;
    // The cuts land in different parts of the file. Dropping 16 + 3 bytes from the 40-byte palette
    // file removes the pixels and leaves 5 of the 8 palette bytes.
    const BadFileCase cases[] = {
        {"kind 7", Encode(Palette8x2(7)), TEXTURE_ERR_PALETTE_KIND},
        {"kind 0x1FFF", Encode(Palette8x2(0x1FFF)), TEXTURE_ERR_PALETTE_KIND},
        {"empty file", {}, TEXTURE_ERR_TRUNCATED},
        {"half a header", Cut(Encode(rgb), Encode(rgb).size() - 8), TEXTURE_ERR_TRUNCATED},
        {"one pixel byte short", Cut(Encode(rgb), 1), TEXTURE_ERR_TRUNCATED},
        {"no pixels at all", Cut(Encode(rgb), rgb.pixels.size()), TEXTURE_ERR_TRUNCATED},
        {"palette cut short", Cut(Encode(Palette8x2(1)), 16 + 3), TEXTURE_ERR_TRUNCATED},
        {"palette pixels short", Cut(Encode(Palette8x2(2)), 1), TEXTURE_ERR_TRUNCATED},
        {"size beyond any file", Encode(huge), TEXTURE_ERR_TRUNCATED},
        {"palette image beyond any file", Encode(hugePalette), TEXTURE_ERR_TRUNCATED},
    };
    for (const auto& c : cases) {
        // Starts from a valid texture, so that the null pixels below prove the failed load dropped
        // it.
        ASSERT_EQ(tex.Create(Texture::ATTR_RGB565, 2, 2, 2), TEXTURE_OK);
        EXPECT_EQ(Load(c.bytes), c.rc) << c.what;
        EXPECT_EQ(tex.GetPixels(), nullptr) << c.what;
        EXPECT_EQ(tex.GetPalette(), nullptr) << c.what;
    }
}

TEST_F(TextureFile, MissingFileAndOverlongPath) {
    ASSERT_EQ(tex.Create(Texture::ATTR_RGB565, 2, 2, 2), TEXTURE_OK);
    EXPECT_EQ(tex.CreateFromFile(dir.File("absent.img").c_str()), TEXTURE_ERR_OPEN);
    // The old pixels go even when the file can't be opened.
    EXPECT_EQ(tex.GetPixels(), nullptr);
    const std::string tooLong = dir.File(std::string(300, 'a'));
    EXPECT_EQ(tex.CreateFromFile(tooLong.c_str()), TEXTURE_ERR_OPEN);
    // A null path is reported as an open error, like a missing file.
    EXPECT_EQ(tex.CreateFromFile(nullptr), TEXTURE_ERR_OPEN);
}

}  // namespace
