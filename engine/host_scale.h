#pragma once
#include <cstdint>

#include "host_ui.h"

// Fitting the fixed-size picture into a window of any size: the largest
// area of the picture's aspect that fits, centred, sampled nearest-neighbour.
class HostScale {
public:
    static HostRect Fit(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight);
    // The largest whole multiple of the picture that fits, centred; Fit's
    // area when not even one does.
    static HostRect FitWhole(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight);
    // Fills the whole window with black, then the picture into area.
    // pitch is the window row length in 32-bit words.
    static void Nearest(const uint32_t* picture, int pictureWidth, int pictureHeight, uint32_t* window,
                        int windowWidth, int windowHeight, int pitch, const HostRect& area);
    // A window point to picture coordinates, clamped into the picture.
    static void ToPicture(int windowX, int windowY, const HostRect& area, int pictureWidth, int pictureHeight,
                          int* x, int* y);
};
