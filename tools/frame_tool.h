// Runs a cartridge headless for whole frames and turns the last picture
// into a hash and a PNG: shared by the frame tool and the picture tests.
#pragma once
#include <cstdint>
#include <vector>

class FrameTool {
 public:
  // Loads the cartridge, resets the machine as the application does and
  // runs `frames` frames, drawing each. Empty on a load failure.
  static std::vector<uint16_t> Run(const char* path, int frames);
  // FNV-1a over the pixels, low byte first.
  static uint64_t Hash(const std::vector<uint16_t>& frame);
  // Writes the 224 x 144 RGB555 picture as an 8-bit RGB PNG; true on success.
  static bool WritePng(const char* path, const std::vector<uint16_t>& frame);
  // Reads back a 224 x 144 PNG as RGB555 (the top 5 bits of each 8-bit
  // channel, which undoes WritePng). Empty when it cannot be read or has
  // another size.
  static std::vector<uint16_t> ReadPng(const char* path);
};
