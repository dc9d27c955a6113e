// What a cartridge test folder's test.ini asks for: how to run the
// cartridge and what must hold afterwards. tests/carts/README.md has the
// format.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ws.h"

// Buttons held from frame `first` to frame `last` (counted from 1).
struct CartButtons {
  int first = 0, last = 0;
  uint32_t mask = 0;
};

// Bytes expected from `address` on in internal RAM.
struct CartRamCheck {
  uint32_t address = 0;
  std::vector<uint8_t> bytes;
};

// Characters expected on a screen's map from row, column on; a character's
// tile is its ASCII code.
struct CartTextCheck {
  int screen = 0, row = 0, column = 0;
  std::string text;
};

struct CartPixelCheck {
  int x = 0, y = 0;
  uint16_t rgb555 = 0;
};

struct CartDesc {
  int model = WS_MODEL_AUTO;
  int frames = 0;
  std::vector<CartButtons> buttons;
  std::vector<CartRamCheck> ram;
  std::vector<CartTextCheck> text;
  std::vector<CartPixelCheck> pixels;
  std::string png;   // baseline picture, a file in the test's folder
  bool has_hash = false;
  uint64_t hash = 0;   // the frame's FrameTool::Hash
  // Sound checks come here once the sound unit gives samples: a hash of
  // the samples, or a level per channel, read from an [audio] section.

  // The buttons held during `frame`.
  uint32_t ButtonsAt(int frame) const;
};

// Reads test.ini text. On a fault returns false with a message naming the
// line (or, for what is missing, the section).
bool cart_desc_read(const std::string& text, CartDesc* desc, std::string* error);
