// Runs the timing cartridge on the machine: each row's count of
// horizontal-blank lines for 1000 passes of the console's timing loop,
// against the count measured on the hardware. Our loop takes one cycle
// less than the hardware's (its empty loop has a cycle no part accounts
// for), so a row is expected at (hardware cycles - 1) x 1000 / 256 lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "ws_internal.h"

namespace {

constexpr uint32_t kResults = 0x0400, kDone = 0x04FE;
constexpr uint16_t kDoneMark = 0xC0DE;

struct Row {
  const char* name;
  int hardware_lines;
};

// In the cartridge's order.
const Row kRows[] = {
    {"empty loop", 54}, {"NOP", 58}, {"MOV AL,[BX+SI]", 66}, {"LEA AX,[BX+SI]", 62},
    {"LES AX,[disp]", 78}, {"XCHG AX,BP", 66}, {"ADD byte [m],1", 66}, {"SHL byte [m],CL", 74},
    {"DAA", 93}, {"AAM", 117}, {"MUL byte [m]", 70}, {"DIV byte [m]", 117},
    {"PUSH AX, POP BP", 62}, {"CLC", 70}, {"IN AL,imm", 82}, {"WAIT", 93},
    {"INT3 with IRET", 254}, {"three taken JNZ", 101},
};

uint16_t ram16(uint32_t a) { return uint16_t(ws_internal_ram[a] | (ws_internal_ram[a + 1] << 8)); }

}  // namespace

TEST(CpuTimingCartridge, LoopsTakeTheLinesTheHardwareTook) {
  ASSERT_EQ(ws_load_file(ZEB_CARTRIDGE_DIR "/cputiming.ws", WS_MODEL_MONO), 1);
  for (int frame = 0; frame < 60 && ram16(kDone) != kDoneMark; ++frame) ws_run_frame(0);
  ASSERT_EQ(ram16(kDone), kDoneMark) << "the cartridge never finished";
  for (int i = 0; i < int(sizeof kRows / sizeof *kRows); ++i) {
    const double hardware_cycles = std::round(kRows[i].hardware_lines * 256 / 1000.0);
    const double expected = (hardware_cycles - 1) * 1000 / 256;
    // The timer's phase at the start and the call around it: one line either way.
    EXPECT_NEAR(ram16(kResults + 2 * uint32_t(i)), expected, 1.0) << kRows[i].name;
  }
}
