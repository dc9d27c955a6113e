/*
 * Plain signed 32-bit coordinate records; nothing here orders or range-checks the values they
 * hold.
 */
#pragma once
#include <cstdint>

// Right and bottom are exclusive.
struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct Point {
    int32_t x;
    int32_t y;
};

struct Triangle {
    int32_t x0, y0;
    int32_t x1, y1;
    int32_t x2, y2;
};
