// Runs the flag test cartridge on both models and checks each family's
// pass byte and the line it printed on screen 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ws_internal.h"

namespace {

constexpr uint32_t kResults = 0x0400, kFails = 0x0420, kDone = 0x04FE, kMap = 0x0800;
constexpr uint16_t kDoneMark = 0xC0DE;
const char* const kFamilies[] = {"ADC", "SBB", "NEG", "SHIFT", "ROTATE", "MUL", "IMUL", "DIV",
                                 "DIV ERR", "AAM AAD", "DAA DAS", "AAA AAS", "FLAGS", "BOUND", "ODD", "TRAP"};

uint16_t ram16(uint32_t a) { return uint16_t(ws_internal_ram[a] | (ws_internal_ram[a + 1] << 8)); }

// Columns 1-14 of a map row as text.
std::string screen_line(int row) {
  std::string text;
  for (int col = 1; col < 15; ++col) {
    // A character's tile is its ASCII code; tile 0 is the cleared map.
    uint16_t tile = ram16(kMap + uint32_t(row) * 64 + uint32_t(col) * 2) & 0x1FF;
    text += tile == 0 ? ' ' : tile < 0x80 ? char(tile) : '?';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class CpuFlagsCartridge : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(CpuFlagsCartridge, EveryFamilyPasses) {
  ws_set_color_scheme(0);
  ASSERT_EQ(ws_load_file(ZEB_CARTRIDGE_DIR "/cpuflags.ws", GetParam()), 1);
  for (int frame = 0; frame < 10 && ram16(kDone) != kDoneMark; ++frame) ws_run_frame(0);
  ASSERT_EQ(ram16(kDone), kDoneMark) << "the cartridge never finished";
  for (int i = 0; i < int(sizeof kFamilies / sizeof *kFamilies); ++i) {
    std::string name = kFamilies[i];
    EXPECT_EQ(ws_internal_ram[kResults + i], 'P') << name << ": " << int(ws_internal_ram[kFails + i]) << " cases fail";
    EXPECT_EQ(screen_line(i), name + std::string(9 - name.size(), ' ') + "PASS");
  }
  // The text shows on the mono model: the first letter's cell (x 8-15,
  // y 0-7) has ink on paper.
  if (GetParam() != WS_MODEL_MONO) return;
  ws_run_frame(1);
  const uint16_t* fb = ws_frame_buffer();
  int ink = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 8; x < 16; ++x) ink += fb[y * 224 + x] != fb[0];
  EXPECT_GT(ink, 0);
  EXPECT_LT(ink, 64);
}

INSTANTIATE_TEST_SUITE_P(Models, CpuFlagsCartridge, ::testing::Values(WS_MODEL_MONO, WS_MODEL_COLOR),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return std::string(p.param == WS_MODEL_MONO ? "Mono" : "Color");
                         });
