#include "Fixed16.h"

Fixed16 operator*(Fixed16 a, Fixed16 b) {
    const uint32_t ma = a.raw < 0 ? 0u - static_cast<uint32_t>(a.raw) : static_cast<uint32_t>(a.raw);
    const uint32_t mb = b.raw < 0 ? 0u - static_cast<uint32_t>(b.raw) : static_cast<uint32_t>(b.raw);
    const uint32_t al = ma & 0xFFFFu, ah = ma >> 16;
    const uint32_t bl = mb & 0xFFFFu, bh = mb >> 16;
    uint32_t m = ((al * bl) >> 16) + al * bh + ah * bl + (((ah * bh) & 0xFFFFu) << 16);
    m &= 0x7FFFFFFFu;
    const bool negative = (a.raw < 0) != (b.raw < 0);
    return Fixed16::FromRaw(negative ? -static_cast<int32_t>(m) : static_cast<int32_t>(m));
}

// Single precision operands, as the engine has always scaled with; callers
// never pass a zero divisor.
Fixed16 operator/(Fixed16 a, Fixed16 b) {
    const float fa = static_cast<float>(a.raw / 65536.0);
    const float fb = static_cast<float>(b.raw / 65536.0);
    double q = static_cast<double>(fa / fb) * 65536.0;
    if (q >= 2147483647.0) q = 2147483647.0;  // keeps the conversion defined
    if (q <= -2147483648.0) q = -2147483648.0;
    return Fixed16::FromRaw(static_cast<int32_t>(q));
}
