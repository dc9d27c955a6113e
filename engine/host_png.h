#pragma once
#include <cstdint>
#include <string>
#include <vector>

// 8-bit RGB PNG files for 0x00RRGGBB pictures, top row first.
class HostPng {
public:
    static bool Write(const char* path, const uint32_t* pixels, int width, int height, std::string* error);
    // Reads any PNG libpng understands, converted to 8-bit RGB.
    static bool Read(const char* path, std::vector<uint32_t>* pixels, int* width, int* height, std::string* error);
};
