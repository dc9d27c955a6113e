#pragma once
#include <cstdint>

// Per-pixel arithmetic on RGB565 (red 15-11, green 10-5, blue 4-0).
// Every operation is destination = op(destination, source).
using RGB565 = uint16_t;

constexpr RGB565 MakeRgb565(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<RGB565>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

inline RGB565 PixelAddSat(RGB565 d, RGB565 s) {
    uint32_t r = (d & 0xF800u) + (s & 0xF800u);
    uint32_t g = (d & 0x07E0u) + (s & 0x07E0u);
    uint32_t b = (d & 0x001Fu) + (s & 0x001Fu);
    if (r > 0xF800u) r = 0xF800u;
    if (g > 0x07E0u) g = 0x07E0u;
    if (b > 0x001Fu) b = 0x001Fu;
    return static_cast<RGB565>(r | g | b);
}

inline RGB565 PixelSubSat(RGB565 d, RGB565 s) {
    int32_t r = static_cast<int32_t>(d & 0xF800u) - static_cast<int32_t>(s & 0xF800u);
    int32_t g = static_cast<int32_t>(d & 0x07E0u) - static_cast<int32_t>(s & 0x07E0u);
    int32_t b = static_cast<int32_t>(d & 0x001Fu) - static_cast<int32_t>(s & 0x001Fu);
    if (r < 0) r = 0;
    if (g < 0) g = 0;
    if (b < 0) b = 0;
    return static_cast<RGB565>(r | g | b);
}

// The masks drop the bits that a shift moves into the next lower component,
// so the sums never carry across components.
inline RGB565 PixelMix75(RGB565 d, RGB565 s) {
    return static_cast<RGB565>(((d >> 2) & 0x39E7) + ((s >> 1) & 0x7BEF) + ((s >> 2) & 0x39E7));
}

inline RGB565 PixelMix50(RGB565 d, RGB565 s) {
    return static_cast<RGB565>(((d >> 1) & 0x7BEF) + ((s >> 1) & 0x7BEF));
}

inline RGB565 PixelMix25(RGB565 d, RGB565 s) {
    return static_cast<RGB565>(((d >> 1) & 0x7BEF) + ((d >> 2) & 0x39E7) + ((s >> 2) & 0x39E7));
}

// level 0..31; all three components are blended with one multiply by
// spreading them apart so that no partial product reaches its neighbour.
inline RGB565 PixelAlpha(RGB565 d, RGB565 s, uint32_t level) {
    if (level == 0) return d;
    if (level >= 31) return s;
    uint32_t dw = ((d & 0xF800u) << 10) | ((d & 0x07E0u) << 5) | (d & 0x001Fu);
    uint32_t sw = ((s & 0xF800u) << 10) | ((s & 0x07E0u) << 5) | (s & 0x001Fu);
    uint32_t w = (dw << 5) + (sw - dw) * level;
    return static_cast<RGB565>(((w & 0x7C000000u) >> 15) | ((w & 0x1F8000u) >> 10) | ((w & 0x3E0u) >> 5));
}

inline bool PixelIsNotKey(RGB565 s, RGB565 key) { return s != key; }
