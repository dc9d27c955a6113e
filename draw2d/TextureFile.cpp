#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "Texture.h"
#include "os_file.h"

namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kPathBuffer = 256;
// Draw2D reads any index 0..255 as a 2-byte entry, so every palette holds
// at least 256 of them, zero beyond the file's entries.
constexpr size_t kMinPaletteEntries = 256;

uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

size_t RoundUp4(size_t n) { return (n + 3u) & ~static_cast<size_t>(3u); }

size_t PaletteEntrySize(uint32_t kind) { return kind == 0 ? 1 : kind <= 3 ? 2 : 3; }

}  // namespace

// Every byte taken from the file is checked against the bytes actually
// read first: a file shorter than its header, palette and pixels announce
// returns TEXTURE_ERR_TRUNCATED and leaves the texture without storage.
int Texture::CreateFromFile(const char* path) {
    FreeStorage();
    const size_t len = path ? std::strlen(path) : kPathBuffer;
    if (len >= kPathBuffer) return TEXTURE_ERR_OPEN;  // no such name fits the path buffer
    char name[kPathBuffer];
    std::memcpy(name, path, len + 1);

    OsFile* f = FileOpen(name);
    if (!f) return TEXTURE_ERR_OPEN;
    const int32_t size = FileSize(f);
    if (size < 0) {
        FileClose(f);
        return TEXTURE_ERR_FILE_SIZE;
    }
    std::unique_ptr<uint8_t[]> file(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1u]);
    if (!file) {
        FileClose(f);
        return TEXTURE_ERR_MEMORY;
    }
    const size_t got = os_fread(file.get(), 1, static_cast<size_t>(size), f);
    FileClose(f);
    if (got < kHeaderSize) return TEXTURE_ERR_TRUNCATED;

    const uint8_t* h = file.get();
    bytesPerPixel = h[0];
    paletteSize = h[1];
    attr = static_cast<uint16_t>(h[2] | (h[3] << 8));
    width = static_cast<uint16_t>(ReadLe32(h + 4));
    height = static_cast<uint16_t>(ReadLe32(h + 8));
    const int32_t key = static_cast<int32_t>(ReadLe32(h + 12));
    hasColorKey = key >= 0 ? 1 : 0;
    if (key >= 0) colorKey = static_cast<uint32_t>(key);

    size_t pixelOffset = kHeaderSize;
    if (!(attr & (ATTR_RAW | ATTR_RGB565))) {
        const uint32_t kind = attr & ATTR_PALETTE_KIND;
        if (kind > 5) return TEXTURE_ERR_PALETTE_KIND;
        if (paletteSize == 0) paletteSize = 256;
        const size_t p = paletteSize * PaletteEntrySize(kind);
        if (kHeaderSize + p > got) return TEXTURE_ERR_TRUNCATED;
        const size_t entries = std::max(kMinPaletteEntries, RoundUp4(p) / 2);
        palette = new (std::nothrow) uint16_t[entries]();
        if (!palette) return TEXTURE_ERR_MEMORY;
        std::memcpy(palette, h + kHeaderSize, p);
        pixelOffset = kHeaderSize + RoundUp4(p);
        bytesPerPixel = 1;
    }

    const uint64_t n = static_cast<uint64_t>(width) * height * bytesPerPixel;
    if (pixelOffset > got || n > got - pixelOffset) {
        FreeStorage();
        return TEXTURE_ERR_TRUNCATED;
    }
    const int rc = AllocatePixels(n);
    if (rc != TEXTURE_OK) {
        FreeStorage();
        return rc;
    }
    std::memcpy(pixels, h + pixelOffset, static_cast<size_t>(n));
    widthLog2 = static_cast<int16_t>(Log2Exact(width));
    return TEXTURE_OK;
}
