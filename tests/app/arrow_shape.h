#pragma once
// The vertical test cartridge's arrow: a head whose widest row is near its
// top, over a narrower shaft, points up. Turned any other way the widest
// row lands in the middle (pointing left or right) or at the bottom.
#include <cstdint>
#include <string>
#include <vector>

// Empty when the non-background pixels of the picture form an arrow
// pointing up; else what is wrong. Pixels 0x00RRGGBB, top row first.
inline std::string CheckArrowPointsUp(const uint32_t* pixels, int width, int height, uint32_t background) {
    std::vector<int> rowWidth(static_cast<size_t>(height), 0);
    int first = -1, last = -1, widest = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            if (pixels[static_cast<size_t>(y) * width + x] != background) rowWidth[y]++;
        if (rowWidth[y] == 0) continue;
        if (first < 0) first = y;
        last = y;
        if (widest < 0 || rowWidth[y] > rowWidth[widest]) widest = y;
    }
    if (first < 0) return "no arrow";
    const int extent = last - first + 1;
    if (widest - first > extent / 3)
        return "widest row " + std::to_string(widest) + " is not in the top third of rows " + std::to_string(first) +
               "-" + std::to_string(last);
    if (rowWidth[first] * 3 > rowWidth[widest] || rowWidth[last] * 3 > rowWidth[widest])
        return "the tip or the shaft is as wide as the head";
    return "";
}
