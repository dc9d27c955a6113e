#include "Picture.h"

namespace {

inline uint16_t ToRgb565(uint16_t p) {
    // Red and green move up one place together; blue stays.
    return static_cast<uint16_t>(((p << 1) & 0xFFC0) | (p & 0x001F));
}

}  // namespace

void Rgb555ToRgb565(const uint16_t* __restrict rgb555, uint16_t* __restrict rgb565, size_t count) {
    // Whole blocks of a fixed length, which the compiler turns into vector
    // instructions at -O2; a picture is 224 x 144, so the tail is empty.
    constexpr size_t kBlock = 16;
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock)
        for (size_t j = 0; j < kBlock; ++j) rgb565[i + j] = ToRgb565(rgb555[i + j]);
    for (; i < count; ++i) rgb565[i] = ToRgb565(rgb555[i]);
}
