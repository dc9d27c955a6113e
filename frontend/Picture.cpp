#include "Picture.h"

void Rgb555ToRgb565(const uint16_t* rgb555, uint16_t* rgb565, size_t count) {
    // Red and green move up one place together; blue stays.
    for (size_t i = 0; i < count; ++i)
        rgb565[i] = static_cast<uint16_t>(((rgb555[i] << 1) & 0xFFC0) | (rgb555[i] & 0x001F));
}
