#pragma once
#include <cstdint>

#include "Rect.h"

// An image in memory: 1, 2 or 4 bytes per pixel, an optional palette and
// colour key. Create operations return 0 or one of the TEXTURE_ERR codes.
enum : int {
    TEXTURE_OK = 0,
    TEXTURE_ERR_OPEN = 3,         // the file cannot be opened
    TEXTURE_ERR_MEMORY = 4,       // an allocation failed
    TEXTURE_ERR_PALETTE_KIND = 6, // palette kind above 5
    TEXTURE_ERR_FILE_SIZE = 8,    // the file size cannot be determined
    // Added here: the file is shorter than its header, palette and pixels
    // announce; the loader never reads past the end.
    TEXTURE_ERR_TRUNCATED = 9,
    // Added here: Create with bytes per pixel other than 1, 2 or 4, or a
    // Fill rectangle the texture cannot hold.
    TEXTURE_ERR_ARGUMENT = 10,
};

class Texture {
public:
    static constexpr uint16_t ATTR_RAW = 0x8000;
    static constexpr uint16_t ATTR_RGB565 = 0x4000;
    static constexpr uint16_t ATTR_PALETTE_KIND = 0x1FFF;

    Texture() = default;
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Create(uint16_t attr, uint16_t width, uint16_t height, uint8_t bytesPerPixel);
    int Create(uint16_t attr, uint16_t width, uint16_t height, const void* src, uint8_t bytesPerPixel,
               const uint32_t* key);
    int CreateFromFile(const char* path);
    // The caller's pixels drawn as they are, without a copy: a picture that
    // changes every frame. They stay the caller's, read only, and must last
    // until the next Create, View or Release.
    int View(uint16_t attr, uint16_t width, uint16_t height, const void* src, uint8_t bytesPerPixel);
    void Release();
    // Returns 0, or TEXTURE_ERR_ARGUMENT for a rectangle outside the texture,
    // with wide a width that is not a whole number of 32-bit words, or on a
    // view.
    int Fill(uint32_t value, const Rect* rect, bool wide);

    uint16_t GetWidth() const { return width; }
    uint16_t GetHeight() const { return height; }
    int16_t GetWidthLog2() const { return widthLog2; }
    uint16_t GetAttr() const { return attr; }
    uint16_t GetPaletteSize() const { return paletteSize; }
    uint8_t GetBytesPerPixel() const { return bytesPerPixel; }
    void* GetPixels() const { return pixels; }
    const void* GetPalette() const { return palette; }
    uint8_t HasColorKey() const { return hasColorKey; }
    uint32_t GetColorKey() const { return colorKey; }

private:
    void FreeStorage();
    int AllocatePixels(uint64_t bytes);

    uint16_t width = 0;
    uint16_t height = 0;
    int16_t widthLog2 = 0;
    uint16_t attr = 0;
    uint16_t paletteSize = 0;
    uint8_t bytesPerPixel = 0;
    uint8_t hasColorKey = 0;
    bool viewOnly = false;
    uint32_t colorKey = 0;
    uint8_t* pixelStore = nullptr;
    void* pixels = nullptr;
    uint16_t* palette = nullptr;
};

int Log2Exact(uint32_t n);
uint32_t NextPow2(uint32_t n);
