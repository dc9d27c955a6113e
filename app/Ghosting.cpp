/*
 * Mixes a new RGB565 frame into the shown picture in place, so the next call starts from this
 * result.
 */
#include "Ghosting.h"

namespace {

// Half of a and b, rounded toward a.
inline uint32_t HalfTowardNew(uint32_t fresh, uint32_t old) { return (fresh + old + (fresh > old ? 1 : 0)) >> 1; }

}  // namespace

void BlendGhost(const uint16_t* fresh, uint16_t* shown, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t n = fresh[i], s = shown[i];
        // A channel going from 0 to 31 passes 16, 24, 28 and 30.
        const uint32_t r = HalfTowardNew(n >> 11, s >> 11);
        const uint32_t g = HalfTowardNew((n >> 5) & 0x3F, (s >> 5) & 0x3F);
        const uint32_t b = HalfTowardNew(n & 0x1F, s & 0x1F);
        shown[i] = static_cast<uint16_t>(r << 11 | g << 5 | b);
    }
}
