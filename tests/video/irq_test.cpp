// Interrupt controller and timers through their ports, over the fake machine.
#include <gtest/gtest.h>

#include <vector>

#include "fake_machine.h"
#include "ws_irq.h"
#include "ws_state.h"

namespace {

// Drives the controller through its port functions directly, without the fake's port_write. SetUp
// puts the vector base at 0x20, so bit n requests vector 0x20 + n. Tests that loop over cases call
// SetUp again by hand to start each from a clean machine.
class Irq : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset_machine(1);
    out(0xB0, 0x20);
  }
  static void out(uint8_t port, uint8_t value) { ws_irq_port_write(port, value); }
  static uint8_t in(uint8_t port) { return ws_irq_port_read(port); }
  static uint16_t in16(uint8_t port) { return uint16_t(in(port) | in(port + 1) << 8); }
};

TEST_F(Irq, AnEventLatchesOnlyWhileEnabledAndStaysUntilAcknowledged) {
  ws_irq_raise(WS_INT_VBLANK);
  out(0xB2, 0x40);
  EXPECT_EQ(in(0xB4), 0) << "a lost edge does not come back when enabled";
  ws_irq_raise(WS_INT_VBLANK);
  out(0xB2, 0x00);
  EXPECT_EQ(in(0xB4), 0x40) << "disabling does not clear";
  EXPECT_EQ(ws_irq.request, 1);
  out(0xB4, 0x00);
  EXPECT_EQ(in(0xB4), 0x40) << "0xB4 ignores writes";
  // Acknowledging clears just the bits written as 1, so 0x10 leaves bit 6 latched.
  out(0xB6, 0x10);
  EXPECT_EQ(in(0xB4), 0x40);
  out(0xB6, 0x40);
  EXPECT_EQ(in(0xB4), 0);
  EXPECT_EQ(ws_irq.request, 0);
  EXPECT_EQ(in(0xB6), 0);

  // The same acknowledge written twice acknowledges twice.
  out(0xB2, 0x40);
  ws_irq_raise(WS_INT_VBLANK);
  out(0xB6, 0x40);
  ws_irq_raise(WS_INT_VBLANK);
  out(0xB6, 0x40);
  EXPECT_EQ(in(0xB4), 0);
}

TEST_F(Irq, HighestLatchedBitPicksTheVector) {
  out(0xB2, 0xFF);
  EXPECT_EQ(in(0xB0), 0x20);
  ws_irq_raise(WS_INT_LINE_MATCH);
  ws_irq_raise(WS_INT_HTIMER);
  ws_irq_raise(WS_INT_VBLANK);
  // Three bits are latched, 4, 6 and 7; the highest gives 0x20 + 7. Once bit 7 is acknowledged,
  // bit 6 takes over without being raised again.
  EXPECT_EQ(ws_irq.vector, 0x27);
  EXPECT_EQ(in(0xB0), 0x27);
  out(0xB6, 0x80);
  EXPECT_EQ(ws_irq.vector, 0x26);
  // 0x4B keeps 0x48, and bit 6 is still latched, giving 0x4E. With nothing latched the port reads
  // the bare base.
  out(0xB0, 0x4B);  // the low three bits of the base are not kept
  EXPECT_EQ(ws_irq.vector, 0x4E);
  EXPECT_EQ(in(0xB0), 0x4E);
  out(0xB6, 0xFF);
  EXPECT_EQ(in(0xB0), 0x48);
}

struct TimerCase {
  const char* what;
  uint8_t control;      // 0xA2, low two bits (the horizontal timer)
  uint16_t reload;
  std::vector<int> requests;   // ticks that latch bit 7, of the first 10
  uint16_t counter;     // after 10 ticks
};

// The request comes on the tick that takes the counter from 1 to 0. With repeat and reload 3 it
// goes 2, 1, 0 and is loaded with 3 again at once, so ticks 3, 6 and 9 request and tick 10 leaves
// 2. One-shot stays at 0 and requests no more.
TEST_F(Irq, HorizontalTimerTicksOncePerLine) {
  const TimerCase cases[] = {
      {"one-shot", 0x01, 3, {3}, 0},
      {"repeat", 0x03, 3, {3, 6, 9}, 2},
      {"repeat every tick", 0x03, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1},
      {"reload 0 never runs", 0x03, 0, {}, 0},
      {"stopped", 0x00, 3, {}, 3},
      {"stopped at 1 requests every tick", 0x00, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1},
      {"16-bit reload", 0x01, 0x0102, {}, 0x0102 - 10},
  };
  for (const TimerCase& c : cases) {
    SetUp();
    out(0xB2, 0x80);
    out(0xA2, c.control);
    out(0xA4, uint8_t(c.reload));
    out(0xA5, uint8_t(c.reload >> 8));
    EXPECT_EQ(in16(0xA8), c.reload) << c.what << ": writing the reload loads the counter";
    std::vector<int> requests;
    for (int tick = 1; tick <= 10; ++tick) {
      ws_irq_end_of_line();
      if (in(0xB4) & 0x80) requests.push_back(tick);
      // Without this the latch would hold bit 7 from the first request on, and each later tick
      // would be counted too.
      out(0xB6, 0x80);
    }
    EXPECT_EQ(requests, c.requests) << c.what;
    EXPECT_EQ(in16(0xA8), c.counter) << c.what;
    EXPECT_EQ(in16(0xA4), c.reload) << c.what;
  }
}

TEST_F(Irq, StoppingFreezesTheCounterAndRewritingTheReloadRestartsIt) {
  out(0xA4, 5);
  out(0xA2, 0x01);
  ws_irq_end_of_line();
  ws_irq_end_of_line();
  EXPECT_EQ(in16(0xA8), 3);
  out(0xA2, 0x00);
  for (int i = 0; i < 5; ++i) ws_irq_end_of_line();
  EXPECT_EQ(in16(0xA8), 3);
  out(0xA2, 0x01);
  ws_irq_end_of_line();
  EXPECT_EQ(in16(0xA8), 2);
  // Writing the low byte alone is enough to load the counter, here from 2 back to 5, while the
  // timer runs.
  out(0xA4, 5);
  EXPECT_EQ(in16(0xA8), 5);
  out(0xA8, 9);  // the counter ports ignore writes
  EXPECT_EQ(in16(0xA8), 5);
  EXPECT_EQ(in(0xA2), 0x01);
  out(0xA2, 0xFF);
  EXPECT_EQ(in(0xA2), 0x0F);
}

// Bits 2 and 3 of 0xA2 do for this timer what bits 0 and 1 do for the horizontal one. The end of a
// line leaves its counter at 2; the first blank takes it to 1 and latches bit 6 alone, the second
// ends the count, adds bit 5 and reloads 2. Bit 6, being higher, still picks the vector.
TEST_F(Irq, VerticalTimerTicksAtTheVerticalBlank) {
  out(0xB2, 0x60);
  out(0xA6, 2);
  out(0xA2, 0x0C);
  ws_irq_end_of_line();
  EXPECT_EQ(in16(0xAA), 2);
  ws_irq_vertical_blank();
  EXPECT_EQ(in16(0xAA), 1);
  EXPECT_EQ(in(0xB4), 0x40);
  ws_irq_vertical_blank();
  EXPECT_EQ(in16(0xAA), 2);
  EXPECT_EQ(in(0xB4), 0x60);
  EXPECT_EQ(ws_irq.vector, 0x26);
}

// Each blank compares the keys with those of the blank before. Going from 0x001 to 0x011 requests
// because bit 4 is new, though bit 0 is still held. Only bit 1 is enabled, so the blank's own
// request does not show in 0xB4.
TEST_F(Irq, KeyGoingDownAtTheFrameSampleRequests) {
  out(0xB2, 0x02);
  fake::keys = 0x001;
  ws_irq_vertical_blank();
  EXPECT_EQ(in(0xB4), 0x02);
  out(0xB6, 0x02);
  ws_irq_vertical_blank();
  EXPECT_EQ(in(0xB4), 0) << "held, not pressed again";
  fake::keys = 0x011;
  ws_irq_vertical_blank();
  EXPECT_EQ(in(0xB4), 0x02);
}

}  // namespace
