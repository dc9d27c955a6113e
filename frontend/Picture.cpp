#include "Picture.h"

namespace {

inline uint16_t ToRgb565(uint16_t p) {
    // Red and green move up one place together; blue stays.
    return static_cast<uint16_t>(((p << 1) & 0xFFC0) | (p & 0x001F));
}

// Whole blocks of a fixed length, which the compiler turns into vector
// instructions at -O2; a picture is 224 x 144, so the tail is empty.
template <size_t kBlock = 16>
inline void Convert(const uint16_t* __restrict rgb555, uint16_t* __restrict rgb565, size_t count) {
    const size_t whole = count - count % kBlock;
    for (size_t i = 0; i < whole; i += kBlock)
        for (size_t j = 0; j < kBlock; ++j) rgb565[i + j] = ToRgb565(rgb555[i + j]);
    for (size_t i = whole; i < count; ++i) rgb565[i] = ToRgb565(rgb555[i]);
}

#if defined(__x86_64__) || defined(__i386__)
// The same compiled for the wider vectors, used where the processor has them.
__attribute__((target("avx2"))) void ConvertAvx2(const uint16_t* __restrict rgb555, uint16_t* __restrict rgb565,
                                                 size_t count) {
    Convert(rgb555, rgb565, count);
}

// And for the widest, a block as long as one of their vectors.
__attribute__((target("avx512bw"))) void ConvertAvx512(const uint16_t* __restrict rgb555,
                                                       uint16_t* __restrict rgb565, size_t count) {
    Convert<32>(rgb555, rgb565, count);
}
#endif

}  // namespace

void Rgb555ToRgb565(const uint16_t* __restrict rgb555, uint16_t* __restrict rgb565, size_t count) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2"), avx512 = __builtin_cpu_supports("avx512bw");
    if (avx512) return ConvertAvx512(rgb555, rgb565, count);
    if (avx2) return ConvertAvx2(rgb555, rgb565, count);
#endif
    Convert(rgb555, rgb565, count);
}
