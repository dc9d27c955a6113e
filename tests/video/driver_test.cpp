// Machine driver over the fake machine: the fake CPU reports scripted cycle
// counts and records its budgets; interrupt requests are read from the
// controller's latch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_machine.h"
#include "ws.h"
#include "ws_driver.h"
#include "ws_irq.h"
#include "ws_state.h"
#include "ws_video.h"

namespace {

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset_machine(1);
    ws_ports[0xB0] = 0x20;
    ws_ports[0x03] = 0xFF;  // no line match unless a test asks
    ws_ports[0x16] = 0x9E;  // the console's last line
  }

  int step(int render = 0) { return ws_run_line(frame_.data(), render); }
  void enable(uint8_t mask) { ws_irq_port_write(0xB2, mask); }

  std::vector<uint16_t> frame_ = std::vector<uint16_t>(WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT, 0);
};

TEST_F(Driver, ResetRunsTheUnitsInOrder) {
  ws_current_line = 77;
  ws_machine.driver.overshoot = 90;
  ws_irq.status = 0x40;
  fake::port_write(0x60, 0xE0);
  ws_reset();
  const std::vector<std::string> want = {"memory @77", "io @77", "sound @77", "cpu @0", "reg 6=8192 @0", "reg 14=65024 @0"};
  EXPECT_EQ(fake::calls, want);
  EXPECT_EQ(ws_current_line, 0);
  EXPECT_EQ(ws_video_mode, 0);
  EXPECT_EQ(ws_machine.driver.overshoot, 0);
  EXPECT_EQ(ws_irq.status, 0);
}

// Each line is two halves of its cycles; what the CPU ran past one half is
// taken off the next, and a run longer than whole halves uses them up.
TEST_F(Driver, LinesAreExactCyclesWithTheOvershootCarried) {
  struct Case {
    std::vector<int32_t> results;
    std::vector<int32_t> budgets;
    int32_t overshoot;
  };
  const Case cases[] = {
      {{128, 128, 128, 128}, {128, 128, 128, 128}, 0},
      {{131, 130, 123, 129}, {128, 125, 123, 128}, 1},
      {{128, 1000, 128, 128}, {128, 128}, 616},
      {{500, 12}, {128, 12}, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    fake::run_results.assign(c.results.begin(), c.results.end());
    step();
    step();
    EXPECT_EQ(fake::budgets, c.budgets);
    EXPECT_EQ(ws_machine.driver.overshoot, c.overshoot);
    EXPECT_EQ(ws_current_line, 2);
  }
}

TEST_F(Driver, EveryLineHappensAndRaisesItsEventsWhateverTheCpuUsed) {
  enable(0x10);
  ws_ports[0x03] = 12;
  ws_current_line = 10;
  fake::run_results = {3000};  // about twelve lines' worth in one instruction
  step();
  EXPECT_EQ(ws_current_line, 11);
  EXPECT_EQ(ws_irq.status, 0);
  step();
  EXPECT_EQ(ws_current_line, 12);
  EXPECT_EQ(ws_irq.status, 0x10);
  EXPECT_EQ(fake::budgets.size(), 1u);
}

// A line is drawn as it starts: what the program writes while it runs
// shows from the next line drawn.
TEST_F(Driver, RenderingDrawsOneLinePerCallAsItStarts) {
  fake::port_write(0x60, 0xE0);
  fake::ram_write16(0xFE00 + 2, 0x0F00);
  fake::ram_write16(0xFE00 + 4, 0x00F0);
  ws_ports[0x01] = 1;  // background: red, then green from the program
  fake::on_run = [](int32_t) { ws_ports[0x01] = 2; };
  std::fill(frame_.begin(), frame_.end(), 0x1234);
  ws_current_line = 10;
  step(1);
  for (int l = 9; l <= 11; ++l) EXPECT_EQ(frame_[l * WS_SCREEN_WIDTH + 100], l == 10 ? 0x7800 : 0x1234) << l;
  step(0);
  EXPECT_EQ(frame_[11 * WS_SCREEN_WIDTH + 100], 0x1234);
  step(1);
  EXPECT_EQ(frame_[12 * WS_SCREEN_WIDTH + 100], 0x03C0);
}

TEST_F(Driver, NothingIsDrawnWithoutTheRenderFlag) {
  fake::port_write(0x60, 0x80);
  ws_ports[0x01] = 1;
  fake::ram_write16(0xFE00 + 2, 0x0F00);
  std::fill(frame_.begin(), frame_.end(), 0x1234);
  for (int i = 0; i < WS_LINES_PER_FRAME; ++i) step(0);
  for (uint16_t v : frame_) ASSERT_EQ(v, 0x1234);
  for (int i = 0; i < WS_LINES_PER_FRAME; ++i) step(1);
  for (uint16_t v : frame_) ASSERT_EQ(v, 0x7800);
}

// Line 144 requests the vertical blank; the wrap to line 0 requests nothing
// of its own, whatever port 0xA7 holds.
TEST_F(Driver, VerticalBlankAtLine144AndAQuietWrap) {
  enable(0x60);
  ws_ports[0xA7] = 0x35;
  ws_current_line = 143;
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(ws_current_line, 144);
  EXPECT_EQ(ws_ports[0x02], 144);
  EXPECT_EQ(ws_irq.status, 0x40);
  ws_irq_port_write(0xB6, 0x40);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(step(), 0);
  EXPECT_EQ(ws_current_line, 158);
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(ws_current_line, 0);
  EXPECT_EQ(ws_ports[0x02], 0);
  EXPECT_EQ(ws_irq.status, 0);

  // Not enabled: nothing latches.
  SetUp();
  ws_current_line = 143;
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(ws_irq.status, 0);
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

TEST_F(Driver, LineMatchAtTheStartOfTheLineIncludingLine0) {
  for (uint8_t target : {0x50, 0x00}) {
    SetUp();
    enable(0x10);
    ws_ports[0x03] = target;
    ws_current_line = uint8_t(target == 0 ? 157 : target - 2);
    step();
    EXPECT_EQ(ws_irq.status, 0) << int(target);
    step();
    EXPECT_EQ(ws_ports[0x02], target);
    EXPECT_EQ(ws_irq.status, 0x10) << int(target);
    EXPECT_EQ(ws_irq.vector, 0x20 + 4);
  }
}

TEST_F(Driver, CyclesPerLineIsClampedWhereUsed) {
  struct Case { uint32_t value; int32_t first, second; };
  const Case cases[] = {{256, 128, 128}, {0, 8, 8}, {6, 8, 8}, {static_cast<uint32_t>(-4), 8, 8},
                        {1000000, 32767, 32768}, {101, 50, 51}};
  for (const Case& c : cases) {
    SetUp();
    ws_cyclesByLine = c.value;
    step();
    ASSERT_EQ(fake::budgets.size(), 2u);
    EXPECT_EQ(fake::budgets[0], c.first) << c.value;
    EXPECT_EQ(fake::budgets[1], c.second) << c.value;
    EXPECT_EQ(ws_current_line, 1);
    EXPECT_EQ(ws_cyclesByLine, c.value);
  }
}

// Where the CPU stands, from the budget it has left: on the sound unit's
// scale of 256 a line whatever the CPU's budget, and on the clock. Each
// run here has used 10 cycles of its part.
TEST_F(Driver, CpuPlaceFromTheBudgetLeft) {
  struct Case {
    uint32_t per_line;
    std::vector<uint32_t> sound;  // 4 cycles into the next instruction
    std::vector<uint64_t> clock;
  };
  const Case cases[] = {{256, {14, 142, 14, 142}, {10, 138, 266, 394}},
                        {512, {7, 135, 7, 135}, {10, 266, 522, 778}}};
  for (const Case& c : cases) {
    SetUp();
    ws_cyclesByLine = c.per_line;
    std::vector<uint32_t> sound;
    std::vector<uint64_t> clock;
    fake::on_run = [&](int32_t budget) {
      ws_cpu_cycles = budget - 10;
      sound.push_back(ws_driver_sound_cycle(4));
      clock.push_back(ws_driver_clock());
    };
    step();
    step();
    EXPECT_EQ(sound, c.sound) << c.per_line;
    EXPECT_EQ(clock, c.clock) << c.per_line;
    EXPECT_EQ(ws_driver_sound_cycle(4), 0u) << "between lines: the next line's start";
    EXPECT_EQ(ws_driver_clock(), 2u * c.per_line);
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
