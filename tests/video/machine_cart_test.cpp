// Our test cartridges that leave their results in RAM or on screen, on
// both consoles, through the boundary: port read-back, sprites moved from
// interrupt handlers. (tests/carts/irqtest checks interrupts and timers.)
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "ws.h"

namespace {

constexpr uint32_t kResults = 0x0400;
constexpr uint16_t kDoneMark = 0xC0DE;

uint16_t ram16(uint32_t a) {
  return uint16_t(ws_machine.memory.internal_ram[a] | ws_machine.memory.internal_ram[a + 1] << 8);
}

// Runs until the cartridge marks its results done; false if it never does.
bool run_to_done(const char* name, int model, int max_frames) {
  const std::string path = std::string(ZEB_CARTRIDGE_DIR) + "/" + name;
  if (!ws_load_file(path.c_str(), model)) return false;
  for (int frame = 0; frame < max_frames; ++frame) {
    if (ram16(kResults + 0xFE) == kDoneMark) return true;
    ws_run_frame(0);
  }
  return ram16(kResults + 0xFE) == kDoneMark;
}

}  // namespace

namespace {

constexpr uint8_t kLeftAlone = 0xEE;

// What each port reads after 0xFF was written to it: on a mono console, on
// a Color in mono mode and in colour mode. 0x90 is a mono console's open bus.
struct ReadBack {
  uint8_t port;
  uint8_t mono, color_mono, color;
};

const ReadBack kReadBack[] = {
    {0x00, 0x3F, 0x3F, 0x3F}, {0x01, 0x07, 0x07, 0xFF}, {0x03, 0xFF, 0xFF, 0xFF}, {0x04, 0x1F, 0x1F, 0x3F},
    {0x05, 0x7F, 0x7F, 0x7F}, {0x07, 0x77, 0x77, 0xFF}, {0x0F, 0xFF, 0xFF, 0xFF}, {0x15, 0x3F, 0x3F, 0x3F},
    {0x18, 0x00, 0x00, 0x00}, {0x19, 0x90, 0x00, 0x00}, {0x1B, 0x00, 0x00, 0x00}, {0x1C, 0xFF, 0xFF, 0xFF},
    {0x20, 0x77, 0x77, 0x77}, {0x28, 0x70, 0x70, 0x70}, {0x29, 0x77, 0x77, 0x77}, {0x30, 0x77, 0x77, 0x77},
    {0x3E, 0x70, 0x70, 0x70}, {0x40, 0x90, 0x00, 0xFE}, {0x42, 0x90, 0x00, 0x0F}, {0x43, 0x90, 0x00, 0x00},
    {0x47, 0x90, 0x00, 0xFF}, {0x49, 0x90, 0x00, 0x00}, {0x4C, 0x90, 0x00, 0x0F}, {0x51, 0x90, 0x00, 0x00},
    {0x52, 0x90, 0x00, 0x5F}, {0x5F, 0x90, 0x00, 0x00}, {0x64, 0x90, 0x00, 0x00}, {0x65, 0x90, 0x00, 0x00},
    {0x66, 0x90, 0x00, 0x00}, {0x67, 0x90, 0x00, 0x00}, {0x68, 0x90, 0x00, 0x00}, {0x69, 0x90, 0x00, 0x00},
    {0x6A, 0x90, 0xFF, 0xFF}, {0x6B, 0x90, 0x6F, 0x6F}, {0x70, 0x90, 0x00, 0x00}, {0x7F, 0x90, 0x00, 0x00},
    {0x80, 0xFF, 0xFF, 0xFF}, {0x81, 0x07, 0x07, 0x07}, {0x8D, 0x1F, 0x1F, 0x1F}, {0x8E, 0x17, 0x17, 0x17},
    {0x90, 0xEF, 0xEF, 0xEF}, {0x91, 0x8F, 0x8F, 0x8F}, {0x94, 0x0F, 0x0F, 0x0F}, {0x9C, 0x90, 0x00, 0x00},
    {0x9E, 0x90, 0x03, 0x03}, {0x9F, 0x90, 0x00, 0x00}, {0xA0, 0x8D, 0x8F, 0x8F}, {0xA1, 0x90, 0x00, 0x00},
    {0xA2, 0x0F, 0x0F, 0x0F}, {0xA3, 0x0F, 0x0F, 0x0F}, {0xA5, 0xFF, 0xFF, 0xFF}, {0xAC, 0x90, 0x00, 0x00},
    {0xB1, 0x00, 0x00, 0x00}, {0xB5, 0x70, 0x70, 0x70}, {0xB6, 0x00, 0x00, 0x00}, {0xB7, 0x10, 0x10, 0x10},
    {0xB8, 0x90, 0x00, 0x00}, {0xBF, 0x90, 0x00, 0x00},
};

TEST(ReadBackCartridge, UnusedBitsAndMissingPortsPerConsoleAndMode) {
  for (int model : {WS_MODEL_MONO, WS_MODEL_COLOR}) {
    ASSERT_TRUE(run_to_done("readback.ws", model, 10)) << model;
    const uint8_t* first = ws_machine.memory.internal_ram + 0x1000;
    const uint8_t* second = ws_machine.memory.internal_ram + 0x1100;
    for (const ReadBack& r : kReadBack) {
      const uint8_t before = model == WS_MODEL_MONO ? r.mono : r.color_mono;
      const uint8_t after = model == WS_MODEL_MONO ? r.mono : r.color;
      EXPECT_EQ(first[r.port], before) << std::hex << "port " << int(r.port) << " model " << model;
      EXPECT_EQ(second[r.port], after) << std::hex << "port " << int(r.port) << " model " << model << ", 0x60 = 0x80";
    }
    EXPECT_EQ(first[0xB0], 0xF8) << "vector base with nothing latched";
    EXPECT_EQ(first[0xB3], 0xC4) << "serial on, nothing being sent";
    EXPECT_EQ(second[0xB3], 0xC0) << "the 0xFF just written to 0xB1 is still going out";
    EXPECT_EQ(first[0x48], kLeftAlone);
    // The 0xFF written to the sound ports starts every channel and the
    // noise: the noise register and the mixer's sums read live, in their
    // bits only.
    for (const auto& [port, bits] : {std::pair<int, int>{0x93, 0x7F}, {0x97, 0x03}, {0x99, 0x03}, {0x9B, 0x07}})
      for (const uint8_t* read : {first, second}) EXPECT_EQ(read[port] & ~bits, 0) << std::hex << "port " << port;
  }
}

}  // namespace

namespace {

constexpr uint16_t kWhite = 0x7BDE, kGrey = 0x4210, kBlack = 0x0000;

// sprites.ws moves 128 sprites from its vertical-blank handler and splits
// the scroll from its line-match handler. A frame shows the sprite table
// as the handler left it one blank earlier (the copy made at line 144),
// and the split scroll of its own frame. On a Color the program asks for
// the mono display.
TEST(SpriteCartridge, EverySpriteWhereTheHandlerPutItFrameAfterFrame) {
  for (int model : {WS_MODEL_MONO, WS_MODEL_COLOR}) {
    const std::string path = std::string(ZEB_CARTRIDGE_DIR) + "/sprites.ws";
    ASSERT_TRUE(ws_load_file(path.c_str(), model));
    ws_set_color_scheme(0);
    for (int round = 0; round < 12; ++round) {
      ws_run_frame(1);
      const int frames = ram16(0x0100);
      ASSERT_EQ(frames, round) << "one vertical blank per frame, the first at the end of the first";
      if (round < 2) continue;
      const uint16_t* f = ws_frame_buffer();
      auto at = [f](int x, int y) { return f[y * WS_SCREEN_WIDTH + x]; };
      int misplaced = 0;
      for (int i = 0; i < 128; ++i) {
        const int x = (i % 16) * 13 + frames - 1, y = (i / 16) * 17 + 4;
        if (at(x, y) != kBlack || at(x + 7, y + 7) != kBlack || at(x - 1, y) == kBlack || at(x + 8, y) == kBlack ||
            at(x, y - 1) == kBlack)
          ++misplaced;
      }
      EXPECT_EQ(misplaced, 0) << "frame " << frames << " model " << model;
      for (int x = 0; x < WS_SCREEN_WIDTH; ++x) {
        ASSERT_EQ(at(x, 70), x % 8 == 0 ? kGrey : kWhite) << "top, x " << x << " frame " << frames;
        ASSERT_EQ(at(x, 85), (x + frames) % 8 == 0 ? kGrey : kWhite) << "split, x " << x << " frame " << frames;
      }
    }
  }
}

}  // namespace
