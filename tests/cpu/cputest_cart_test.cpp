// Runs the processor self-test cartridge on the real machine, line by line
// as the application does, and checks the words it leaves in RAM.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ws_internal.h"

namespace {

constexpr uint32_t kResults = 0x0400;
constexpr uint16_t kDoneMark = 0xC0DE;

uint16_t ram16(uint32_t a) { return uint16_t(ws_internal_ram[a] | (ws_internal_ram[a + 1] << 8)); }

// The log is looked up below the working directory; run where none exists.
class ScratchDir {
 public:
  ScratchDir() {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / ("cputest_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path old_, dir_;
};

struct Expected {
  int index;
  uint16_t value;
  const char* how;
};

// Worked out by hand from the cartridge's operands.
const Expected kExpected[] = {
    {0, 0x0000, "0xFFFF + 1, low word"},
    {1, 0x1236, "0x1234 + 1 + carry"},
    {2, 0xFFFF, "0 - 1, low word"},
    {3, 0x0000, "1 - 0 - borrow"},
    {4, 0x75AE, "((0x5A5A & 0x0FF0) | 0x8001) ^ 0xFFFF = 0x8A51 ^ 0xFFFF"},
    {5, 0xF892, "0x7F + 1: OF 0x800, SF 0x80, AF 0x10, fixed bits 0xF002; IF clear"},
    {6, 0x2108, "0x8421 << 3 = 0x42108, low 16 bits"},
    {7, 0xFF00, "0xF000 >> 4 keeping the sign"},
    {8, 0x0003, "0x8001 rotated left once"},
    {9, 0x8001, "0x0002 rotated right through a set carry"},
    {10, 0xD4C0, "300 * 400 = 120000 = 0x1D4C0, AX"},
    {11, 0x0001, "DX of the same"},
    {12, 0xF7CC, "-300 * 7 = -2100 = 0xFFFFF7CC, AX"},
    {13, 0xFFFF, "DX of the same"},
    {14, 0x0041, "65536 / 1000 = 65"},
    {15, 0x0218, "remainder 536"},
    {16, 0xFEF2, "-100 / 7: quotient -14 (F2) in AL, remainder -2 (FE) in AH"},
    {17, 0x0024, "1 + 2 + ... + 8 = 36, copied from the cartridge"},
    {18, 0x0001, "HELPO vs HELLO differ at the 4th of 5 bytes"},
    {19, 0x0002, "'L' is the 3rd of 5 bytes"},
    {20, 0x0503, "DI one past the found byte at 0x0502"},
    {21, 0x0047, "0x19 + 0x28 = 0x41 with AF, adjusted + 6"},
    {22, 0x0909, "99 = 9 tens, 9 units"},
    {23, 0x0029, "20 * 2 + 1 from the INT 0x21 handler"},
    {24, 0xF047, "flags restored by IRET: CF, PF, ZF, fixed bits 0xF002"},
    {25, 0x0000, "pushed IP is the instruction after INT"},
    {26, 0xF000, "pushed CS"},
    {27, 0x0037, "10 + 9 + ... + 1 = 55"},
    {28, 0x2000, "SP back at its reset value after RET"},
    {29, 0x3EE0, "0x1111 + 0x2222 restored by POPA, + 0x0BAD from the ENTER frame"},
    {30, 0x2000, "SP back after LEAVE"},
    {31, 0x55AA, "word out and in through ports 0x12/0x13"},
    {32, 0x0020, "0F is one byte: the OR BX,0x20 after it runs"},
    {33, 0x0001, "one vertical-blank interrupt taken"},
};

}  // namespace

TEST(CpuCartridge, SelfTestResultsMatchHandWorkedValues) {
  ScratchDir scratch;
  ASSERT_EQ(ws_load_file(ZEB_CARTRIDGE_DIR "/cputest.ws", WS_MODEL_AUTO), 1);
  ws_reset();
  std::vector<uint16_t> frame(224 * 144);
  int lines = 0;
  while (ram16(kResults + 0xFE) != kDoneMark && lines < 159 * 4) {
    ws_run_line(frame.data(), 0);
    ++lines;
  }
  ASSERT_EQ(ram16(kResults + 0xFE), kDoneMark) << "the cartridge never finished";
  for (const Expected& e : kExpected)
    EXPECT_EQ(ram16(kResults + 2 * e.index), e.value) << "result " << e.index << ": " << e.how;

  // It ends in a jump to itself, which the idle skip turns into a few
  // passes per slice (the loop is at an odd address: 5 cycles a pass).
  uint32_t ip = ws_cpu_get_reg(WS_REG_IP);
  int32_t used = ws_cpu_run(1000);
  EXPECT_GE(used, 1000);
  EXPECT_LT(used, 1000 + 5);
  EXPECT_EQ(ws_cpu_get_reg(WS_REG_IP), ip);
  EXPECT_EQ(ws_cpu_get_reg(WS_REG_CS), 0xF000u);
}
