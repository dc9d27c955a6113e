#pragma once
#include <cstdint>

// Signed 16.16 fixed point. The multiply and divide reproduce the engine's
// exact rounding so that scale steps and clip cuts match pixel for pixel.
struct Fixed16 {
    int32_t raw = 0;

    constexpr Fixed16() = default;
    static constexpr Fixed16 FromRaw(int32_t r) { Fixed16 f; f.raw = r; return f; }
    // The integer n; wraps like the engine's n << 16 for |n| >= 32768.
    static constexpr Fixed16 FromInt(int32_t n) { return FromRaw(static_cast<int32_t>(static_cast<uint32_t>(n) << 16)); }

    constexpr int32_t IntPart() const { return raw >> 16; }

    friend constexpr Fixed16 operator+(Fixed16 a, Fixed16 b) {
        return FromRaw(static_cast<int32_t>(static_cast<uint32_t>(a.raw) + static_cast<uint32_t>(b.raw)));
    }
    friend Fixed16 operator*(Fixed16 a, Fixed16 b);
    friend Fixed16 operator/(Fixed16 a, Fixed16 b);
};
