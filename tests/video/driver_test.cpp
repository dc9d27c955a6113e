// Machine driver over the fake machine: the fake CPU reports scripted cycle
// counts and records budgets and interrupt requests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_machine.h"
#include "ws.h"
#include "ws_driver.h"
#include "ws_state.h"
#include "ws_video.h"

namespace {

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset_machine(1);
    ws_ports[0xB6] = 0xFF;
    ws_ports[0xB0] = 0x20;  // vectors at 0x80 + 4n
  }

  int step(int render = 0) { return ws_run_line(frame_.data(), render); }

  std::vector<uint16_t> frame_ = std::vector<uint16_t>(WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT, 0);
};

TEST_F(Driver, ResetRunsTheUnitsInOrder) {
  ws_current_line = 77;
  fake::port_write(0x60, 0xE0);
  ws_reset();
  const std::vector<std::string> want = {"memory @77", "io @77", "sound @77", "cpu @0", "reg 6=8192 @0"};
  EXPECT_EQ(fake::calls, want);
  EXPECT_EQ(ws_current_line, 0);
  EXPECT_EQ(ws_video_mode, 0);
}

TEST_F(Driver, SliceBudgetsTakeTheGeneratorsLowBits) {
  // The generator is the familiar rand() of state 1: 41, 18467, 6334,
  // 26500, 19169, 15724; low three bits 1, 3, 6, 4, 1, 4.
  step();
  step();
  step();
  const std::vector<int32_t> want = {129, 131, 134, 132, 129, 132};
  EXPECT_EQ(fake::budgets, want);
}

TEST_F(Driver, LinesAdvanceByTheCyclesUsed) {
  struct Case { int32_t first, second; int lines; };
  const Case cases[] = {{128, 128, 1}, {100, 100, 1}, {300, 211, 1}, {300, 212, 2}, {300, 700, 3}, {2000, 60, 8}};
  for (const Case& c : cases) {
    SetUp();
    fake::port_write(0x60, 0xE0);
    fake::ram_write16(0xFE00 + 2, 0x0F00);
    ws_ports[0x01] = 1;  // background: red
    ws_current_line = 10;
    fake::run_results = {c.first, c.second};
    std::fill(frame_.begin(), frame_.end(), 0x1234);
    step(1);
    EXPECT_EQ(ws_current_line, 10 + c.lines) << c.first << "+" << c.second;
    EXPECT_EQ(ws_ports[0x02], 10 + c.lines);
    for (int l = 9; l <= 10 + c.lines; ++l) {
      bool drawn = l >= 10 && l < 10 + c.lines;
      EXPECT_EQ(frame_[l * WS_SCREEN_WIDTH + 100], drawn ? 0x7800 : 0x1234) << "line " << l;
    }
  }
}

TEST_F(Driver, NothingIsDrawnWithoutTheRenderFlag) {
  ws_ports[0x01] = 1;
  fake::ram_write16(0xFE00 + 2, 0x0F00);
  std::fill(frame_.begin(), frame_.end(), 0x1234);
  for (int i = 0; i < WS_LINES_PER_FRAME; ++i) step(0);
  for (uint16_t v : frame_) ASSERT_EQ(v, 0x1234);
  for (int i = 0; i < WS_LINES_PER_FRAME; ++i) step(1);
  for (uint16_t v : frame_) ASSERT_EQ(v, 0x7800);
}

TEST_F(Driver, VerticalBlankAndFrameWrap) {
  for (uint8_t guard : {0x00, 0x35}) {
    SetUp();
    ws_ports[0xB2] = 0x60;
    ws_ports[0xA7] = guard;
    ws_current_line = 143;
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(ws_current_line, 144);
    EXPECT_EQ(fake::taken, std::vector<uint32_t>{0x80 + 24});
    EXPECT_EQ(ws_ports[0xB6], 0xBF);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(step(), 0);
    EXPECT_EQ(ws_current_line, 158);
    EXPECT_EQ(fake::taken.size(), 1u);
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(ws_current_line, 0);
    EXPECT_EQ(ws_ports[0x02], 0);
    if (guard == 0x35) {
      EXPECT_EQ(fake::requested.size(), 1u);
    } else {
      EXPECT_EQ(fake::taken, (std::vector<uint32_t>{0x80 + 24, 0x80 + 20}));
      EXPECT_EQ(ws_ports[0xB6], 0x9F);
    }
  }

  // Disabled: the counter still moves, nothing is requested.
  SetUp();
  ws_current_line = 143;
  EXPECT_EQ(step(), 1);
  for (int i = 0; i < 15; ++i) step();
  EXPECT_EQ(ws_current_line, 0);
  EXPECT_TRUE(fake::requested.empty());
}

TEST_F(Driver, WrapDuringAMultiLineStep) {
  ws_ports[0xB2] = 0x60;
  ws_current_line = 142;
  fake::run_results = {600, 424};  // 1024 cycles: four lines, through 144
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(ws_current_line, 146);
  ws_current_line = 157;
  fake::run_results = {600, 424};
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(ws_current_line, 0);
  EXPECT_EQ(fake::taken, (std::vector<uint32_t>{0x80 + 24, 0x80 + 20}));
}

// The program sees the line it runs in on port 0x02, even on the first
// line after a reset, whose port table holds another value there.
TEST_F(Driver, LinePortHoldsTheCurrentLineWhileTheCpuRuns) {
  ws_ports[0x02] = 0x9D;
  ws_current_line = 0;
  step();
  step();
  EXPECT_EQ(fake::line_ports, (std::vector<uint8_t>{0, 0, 1, 1}));
}

TEST_F(Driver, LineMatch) {
  ws_ports[0x03] = 0x50;
  ws_ports[0xB2] = 0x10;
  ws_current_line = 0x4E;
  step();
  EXPECT_TRUE(fake::requested.empty());
  step();
  EXPECT_EQ(ws_ports[0x02], 0x50);
  EXPECT_EQ(fake::taken, std::vector<uint32_t>{0x80 + 16});
  EXPECT_EQ(ws_ports[0xB6], 0xEF);
  step();
  EXPECT_EQ(fake::requested.size(), 1u);
}

TEST_F(Driver, LineTimerEveryReloadCalls) {
  ws_ports[0xA4] = 3;
  ws_ports[0xA5] = 0;
  ws_ports[0xB2] = 0x80;
  std::vector<int> raised_on;
  for (int call = 1; call <= 10; ++call) {
    size_t before = fake::taken.size();
    step();
    if (fake::taken.size() != before) raised_on.push_back(call);
  }
  EXPECT_EQ(raised_on, (std::vector<int>{3, 6, 9}));
  EXPECT_EQ(fake::taken.front(), 0x80u + 28);
  EXPECT_EQ(ws_ports[0xB6], 0x7F);

  // Disabled: the counter is left alone.
  SetUp();
  ws_ports[0xA4] = 3;
  ws_ports[0xA5] = 2;
  step();
  EXPECT_EQ(ws_ports[0xA5], 2);
}

TEST_F(Driver, RequestsWithInterruptsOffAreLostButClearTheirBits) {
  fake::interrupt_flag = false;
  ws_ports[0xB2] = 0xF0;
  ws_ports[0xA4] = 1;
  ws_ports[0x03] = 144;
  ws_current_line = 143;
  step();
  EXPECT_EQ(fake::requested, (std::vector<uint32_t>{0x80 + 24, 0x80 + 28, 0x80 + 16}));
  EXPECT_TRUE(fake::taken.empty());
  EXPECT_EQ(ws_ports[0xB6], 0x2F);
  fake::interrupt_flag = true;
  step();
  EXPECT_EQ(fake::taken, std::vector<uint32_t>{0x80 + 28});
}

TEST_F(Driver, CyclesPerLineIsClampedWhereUsed) {
  struct Case { uint32_t value; int32_t half; };
  const Case cases[] = {{256, 128}, {0, 8}, {6, 8}, {static_cast<uint32_t>(-4), 8}, {1000000, 32767}, {100, 50}};
  for (const Case& c : cases) {
    SetUp();
    ws_cyclesByLine = c.value;
    step();
    ASSERT_EQ(fake::budgets.size(), 2u);
    EXPECT_EQ(fake::budgets[0], c.half + 1) << c.value;
    EXPECT_EQ(fake::budgets[1], c.half + 3) << c.value;
    EXPECT_EQ(ws_current_line, 1);
    EXPECT_EQ(ws_cyclesByLine, c.value);
  }
}

TEST_F(Driver, SetSystem) {
  struct Case { uint8_t before; int selection; uint8_t color; };
  const Case cases[] = {{1, 0, 0}, {0, 1, 1}, {1, 2, 1}, {0, 2, 0}, {0, -1, 0}};
  for (const Case& c : cases) {
    ws_video_init();
    ws_color_mode = c.before;
    ws_set_system(c.selection);
    EXPECT_EQ(ws_color_mode, c.color) << c.selection;
  }
}

}  // namespace
