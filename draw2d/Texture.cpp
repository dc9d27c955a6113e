/*
 * Gives a texture its pixels, owned or borrowed from the caller, and fills rectangles in them.
 * Create and View first drop the previous image through FreeStorage. Owned pixels live in
 * pixelStore, with pixels pointing at an aligned byte inside it; a view sets pixels alone, so
 * FreeStorage has nothing of the caller's to delete.
 */
#include "Texture.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

bool ValidBytesPerPixel(uint8_t bpp) { return bpp == 1 || bpp == 2 || bpp == 4; }

// Moves up by 0 to 3 bytes: an address ending in 5 becomes 8, one ending in 8 stays.
uint8_t* AlignUp4(uint8_t* p) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<uint8_t*>((v + 3u) & ~static_cast<uintptr_t>(3u));
}

}  // namespace

Texture::~Texture() { FreeStorage(); }

void Texture::FreeStorage() {
    delete[] palette;
    palette = nullptr;
    delete[] pixelStore;
    pixelStore = nullptr;
    pixels = nullptr;
    viewOnly = false;
}

// Four spare bytes let the pixel data start on a 4-byte boundary.
int Texture::AllocatePixels(uint64_t bytes) {
    // Where size_t has 32 bits, the largest texture does not fit; this keeps the cast and the
    // added 4 from wrapping.
    if (bytes > SIZE_MAX - 4u) return TEXTURE_ERR_MEMORY;
    pixelStore = new (std::nothrow) uint8_t[static_cast<size_t>(bytes) + 4u];
    if (!pixelStore) return TEXTURE_ERR_MEMORY;
    pixels = AlignUp4(pixelStore);
    return TEXTURE_OK;
}

int Texture::Create(uint16_t a, uint16_t w, uint16_t h, uint8_t bpp) {
    if (!ValidBytesPerPixel(bpp)) return TEXTURE_ERR_ARGUMENT;
    // Freed only after the argument check, so a refused call leaves the old image intact.
    FreeStorage();
    width = w;
    height = h;
    bytesPerPixel = bpp;
    attr = a;
    const int rc = AllocatePixels(static_cast<uint64_t>(w) * h * bpp);
    if (rc != TEXTURE_OK) return rc;
    widthLog2 = static_cast<int16_t>(Log2Exact(w));
    return TEXTURE_OK;
}

int Texture::View(uint16_t a, uint16_t w, uint16_t h, const void* src, uint8_t bpp) {
    if (!ValidBytesPerPixel(bpp) || !src) return TEXTURE_ERR_ARGUMENT;
    FreeStorage();
    width = w;
    height = h;
    bytesPerPixel = bpp;
    attr = a;
    hasColorKey = 0;
    paletteSize = 0;
    pixels = const_cast<void*>(src);  // never written: Fill refuses a view
    // Must follow FreeStorage, which clears the flag.
    viewOnly = true;
    widthLog2 = static_cast<int16_t>(Log2Exact(w));
    return TEXTURE_OK;
}

int Texture::Create(uint16_t a, uint16_t w, uint16_t h, const void* src, uint8_t bpp, const uint32_t* key) {
    const int rc = Create(a, w, h, bpp);
    if (rc != TEXTURE_OK) return rc;
    const size_t bytes = static_cast<size_t>(w) * h * bpp;
    if (bytes) std::memcpy(pixels, src, bytes);
    hasColorKey = key ? 1 : 0;
    if (key) colorKey = *key;
    return TEXTURE_OK;
}

void Texture::Release() {
    FreeStorage();
    paletteSize = 0;
    width = 0;
    height = 0;
    bytesPerPixel = 0;
}

// With wide, value is a 4-byte pattern laid across 1- or 2-byte pixels; otherwise its low bytes
// are one pixel. A null rect means the whole texture.
int Texture::Fill(uint32_t value, const Rect* rect, bool wide) {
    if (viewOnly) return TEXTURE_ERR_ARGUMENT;
    const Rect r = rect ? *rect : Rect{0, 0, width, height};
    if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height || r.right < r.left || r.bottom < r.top)
        return TEXTURE_ERR_ARGUMENT;
    const size_t rw = static_cast<size_t>(r.right - r.left);
    const size_t bpp = bytesPerPixel;
    const bool words = wide && (bpp == 1 || bpp == 2);
    // At 2 bytes per pixel, width 6 gives 12 bytes and passes; width 5 gives 10 and is refused,
    // even with no rows.
    if (words && (rw * bpp) % 4u != 0) return TEXTURE_ERR_ARGUMENT;
    if (rw == 0 || r.bottom == r.top) return TEXTURE_OK;
    if (!pixels) return TEXTURE_ERR_ARGUMENT;

    uint8_t* base = static_cast<uint8_t*>(pixels);
    // Each row starts from its own offset, so a rectangle narrower than the
    // texture by a part of a word cannot drift.
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* p = base + (static_cast<size_t>(y) * width + static_cast<size_t>(r.left)) * bpp;
        if (words) {
            for (size_t i = 0; i < rw * bpp; i += 4) std::memcpy(p + i, &value, 4);
        } else if (bpp == 1) {
            std::memset(p, static_cast<int>(value & 0xFFu), rw);
        } else if (bpp == 2) {
            const uint16_t v = static_cast<uint16_t>(value);
            for (size_t i = 0; i < rw; ++i) std::memcpy(p + i * 2, &v, 2);
        } else {
            for (size_t i = 0; i < rw; ++i) std::memcpy(p + i * 4, &value, 4);
        }
    }
    return TEXTURE_OK;
}

// Returns -1 unless n is a power of two, zero included: 8 gives 3, 6 gives -1.
int Log2Exact(uint32_t n) {
    if (n == 1) return 0;
    // 64 bits let p reach 2^32, so the loop ends for every n.
    uint64_t p = 2;
    int k = 1;
    while (p < n) {
        p <<= 1;
        ++k;
    }
    return p == n ? k : -1;
}

// Zero and powers of two come back unchanged; 5 gives 8.
uint32_t NextPow2(uint32_t n) {
    if (n == 0 || (n & (n - 1)) == 0) return n;
    uint64_t p = 2;
    while (p < n) p <<= 1;
    return static_cast<uint32_t>(p);
}
