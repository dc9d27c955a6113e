/*
 * Places a picture in a window and converts between the two coordinate systems. Fit or FitWhole
 * yields the target rectangle, Nearest draws into it, and ToPicture takes window points back
 * through it. Drawing and pointing agree only when both are given the same rectangle, since
 * nothing is kept between calls.
 */
#include "host_scale.h"

#include <algorithm>
#include <vector>

// For 640x480 in 1000x600, 480000 exceeds 384000, so the height decides: w = 600 * 640 / 480 =
// 800, and the area runs from x 100 to 900. A size of zero or less gives a default HostRect. The
// minimum of 1 keeps an extremely thin picture from vanishing.
HostRect HostScale::Fit(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight) {
    HostRect area;
    if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return area;
    int64_t w = windowWidth, h = windowHeight;
    // Compare the aspects without division: the tighter dimension decides.
    if (int64_t(windowWidth) * pictureHeight <= int64_t(windowHeight) * pictureWidth)
        h = std::max<int64_t>(1, int64_t(windowWidth) * pictureHeight / pictureWidth);
    else
        w = std::max<int64_t>(1, int64_t(windowHeight) * pictureWidth / pictureHeight);
    area.left = int32_t((windowWidth - w) / 2);
    area.top = int32_t((windowHeight - h) / 2);
    area.right = area.left + int32_t(w);
    area.bottom = area.top + int32_t(h);
    return area;
}

HostRect HostScale::FitWhole(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return HostRect{};
    // Whole division gives the scale: 320x240 in 1000x600 fits 3 times across and 2 times down, so
    // k is 2 and the area is 640x480 at 180, 60.
    const int k = std::min(windowWidth / pictureWidth, windowHeight / pictureHeight);
    if (k < 1) return Fit(pictureWidth, pictureHeight, windowWidth, windowHeight);
    HostRect area;
    area.left = (windowWidth - k * pictureWidth) / 2;
    area.top = (windowHeight - k * pictureHeight) / 2;
    area.right = area.left + k * pictureWidth;
    area.bottom = area.top + k * pictureHeight;
    return area;
}

void HostScale::Nearest(const uint32_t* picture, int pictureWidth, int pictureHeight, uint32_t* window,
                        int windowWidth, int windowHeight, int pitch, const HostRect& area) {
    for (int y = 0; y < windowHeight; ++y) std::fill_n(window + size_t(y) * size_t(pitch), windowWidth, 0u);
    int areaW = area.right - area.left, areaH = area.bottom - area.top;
    if (areaW <= 0 || areaH <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return;
    // The source columns are the same for every row, so they are divided out once. A picture 4
    // wide drawn 8 wide gives 0, 0, 1, 1, 2, 2, 3, 3.
    std::vector<int> column(static_cast<size_t>(areaW));
    for (int x = 0; x < areaW; ++x) column[size_t(x)] = int(int64_t(x) * pictureWidth / areaW);
    for (int y = 0; y < areaH; ++y) {
        int wy = area.top + y;
        // The area may reach outside the window; rows and columns out there are skipped.
        if (wy < 0 || wy >= windowHeight) continue;
        const uint32_t* src = picture + size_t(int64_t(y) * pictureHeight / areaH) * size_t(pictureWidth);
        uint32_t* dst = window + size_t(wy) * size_t(pitch);
        for (int x = 0; x < areaW; ++x) {
            int wx = area.left + x;
            if (wx >= 0 && wx < windowWidth) dst[wx] = src[column[size_t(x)]];
        }
    }
}

void HostScale::ToPicture(int windowX, int windowY, const HostRect& area, int pictureWidth, int pictureHeight,
                          int* x, int* y) {
    int areaW = area.right - area.left, areaH = area.bottom - area.top;
    if (areaW <= 0 || areaH <= 0) {
        *x = 0;
        *y = 0;
        return;
    }
    // With an area 800 wide starting at 100 and a picture 640 wide, window x 500 gives 320, and x
    // 900 gives 640, clamped to 639. Points on the black bars thus land on the nearest edge.
    // Picture sizes must be at least 1, because std::clamp needs ordered bounds.
    int64_t px = int64_t(windowX - area.left) * pictureWidth / areaW;
    int64_t py = int64_t(windowY - area.top) * pictureHeight / areaH;
    *x = int(std::clamp<int64_t>(px, 0, pictureWidth - 1));
    *y = int(std::clamp<int64_t>(py, 0, pictureHeight - 1));
}
