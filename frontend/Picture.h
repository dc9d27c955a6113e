// The console's picture in the pixel format front ends show.
#pragma once
#include <cstddef>
#include <cstdint>

// The machine draws RGB555; screens and the libretro API take RGB565. Green
// gains a low bit of 0, so white is 0xFFDF. The two must not overlap.
void Rgb555ToRgb565(const uint16_t* rgb555, uint16_t* rgb565, size_t count);
