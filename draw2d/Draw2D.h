#pragma once
#include <cstddef>
#include <cstdint>

#include "Fixed16.h"
#include "Pixel.h"
#include "Rect.h"
#include "Texture.h"

class Draw2D;

// An inner loop of texture drawing; reads the blit state that the draw
// entry has just written and tests no draw setting per pixel.
using Blitter = void (*)(Draw2D&);

enum : int {
    ORIENT_NORMAL = 0,
    ORIENT_FLIP_V = 1,
    ORIENT_FLIP_H = 2,
    ORIENT_ROT90 = 3,
    ORIENT_ROT180 = 4,
    ORIENT_TRANSPOSE = 5,
};

// Texture draw blend modes. The primitives number 3 and 5 the other way round.
enum : int {
    BLEND_COPY = 0,
    BLEND_ADD = 1,
    BLEND_SUB = 2,
    BLEND_MIX25 = 3,
    BLEND_MIX50 = 4,
    BLEND_MIX75 = 5,
};

// Software renderer into a caller-owned RGB565 buffer.
class Draw2D {
public:
    static constexpr int kBlitterCount = 312;

    Draw2D();
    ~Draw2D();
    Draw2D(const Draw2D&) = delete;
    Draw2D& operator=(const Draw2D&) = delete;

    void SetSize(int w, int h);
    void SetTarget(uint16_t* pixels) { target = pixels; }
    uint16_t* GetTarget() const { return target; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    void Clear(uint8_t r, uint8_t g, uint8_t b);

    void SetTexture(Texture* t);
    void SetColorKeyEnable(uint32_t on) { colorKeyOn = on; }
    void SetColorKey(RGB565 key) { colorKey = key; }
    // Refuse (return false, change nothing) values outside 0..5.
    bool SetBlendMode(int mode);
    bool SetOrientation(int orient);
    // none clears the mask; a texture that is not 1 byte per pixel is refused.
    bool SetMask(Texture* m);
    void SetOrigin(int x, int y) { originX = x; originY = y; }

    void DrawTexture(int x, int y, const Rect* src);
    void DrawTextureScaled(Rect* dst, const Rect* src);
    void SelectBlitter(bool scaled);

    void FillRect(const Rect* r, const RGB565* colour, int mode);
    void FillCircle(const Point* centre, int radius, const RGB565* colour, int mode);
    void FillTriangle(const Triangle* t, const RGB565* colour, int mode);

private:
    bool ResolveSource(const Rect* src, Rect& s) const;
    bool SetSourcePointers(size_t offset);
    void Plot(int64_t px, int64_t py, int mode);
    bool BeginBlended(int mode);
    void EndBlended(int mode);

public:
    // The fields are public: the blitters read them directly.
    int32_t width = 0;
    int32_t height = 0;
    uint16_t* target = nullptr;
    uint8_t* coverage = nullptr;
    Texture* texture = nullptr;
    Texture* mask = nullptr;
    uint32_t colorKeyOn = 0;
    RGB565 colorKey = 0;
    int32_t blendMode = 0;
    int32_t orientation = 0;
    const void* srcRow = nullptr;
    uint16_t* dstRow = nullptr;
    const uint8_t* maskRow = nullptr;
    const uint8_t* indexRow = nullptr;
    int32_t srcLeft = 0, srcTop = 0, srcRight = 0, srcBottom = 0;
    int32_t dstLeft = 0, dstTop = 0, dstRight = 0, dstBottom = 0;
    Fixed16 stepX;
    Fixed16 stepY;
    int32_t originX = 0;
    int32_t originY = 0;
    RGB565 fillColor = 0;
    Blitter blitters[kBlitterCount] = {};
    Blitter blit = nullptr;
};
