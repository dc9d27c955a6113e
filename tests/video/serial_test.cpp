// Serial port through its ports and its clock, over the fake machine: the
// clock is moved by hand, or by the driver on the fake CPU.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "fake_machine.h"
#include "ws.h"
#include "ws_driver.h"
#include "ws_irq.h"
#include "ws_serial.h"
#include "ws_state.h"

namespace {

class Serial : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset_machine(1);
    ws_serial_reset();
    ws_irq_reset();
    sent_.clear();
    ws_serial_set_output(
        [](void* user, uint8_t byte, uint32_t cycle) {
          static_cast<std::vector<std::pair<uint8_t, uint32_t>>*>(user)->push_back({byte, cycle});
        },
        &sent_);
    out(0xB0, 0x20);
  }
  void TearDown() override { ws_serial_set_output(nullptr, nullptr); }

  static void out(uint8_t port, uint8_t value) {
    if (ws_serial_owns_port(port)) ws_serial_port_write(port, value);
    else ws_irq_port_write(port, value);
  }
  static uint8_t in(uint8_t port) {
    return ws_serial_owns_port(port) ? ws_serial_port_read(port) : ws_irq_port_read(port);
  }
  // `cycles` of the driver's clock, stopping at each of the port's events
  // as the driver does.
  static void run(int64_t cycles) {
    const uint64_t end = ws_machine.driver.clock + uint64_t(cycles);
    for (uint64_t next = ws_serial_next_event(); next <= end; next = ws_serial_next_event()) {
      ws_machine.driver.clock = next;
      ws_serial_catch_up(next);
    }
    ws_machine.driver.clock = end;
    ws_serial_catch_up(end);
  }

  std::vector<std::pair<uint8_t, uint32_t>> sent_;
};

// Nothing connected: the send buffer empties a byte-time after a write, and
// while it is empty the enabled request cannot be acknowledged away.
TEST_F(Serial, SendIsALevelRequestTimedInCycles) {
  struct Case {
    uint8_t control;   // 0xB3
    int32_t byte;      // cycles one byte takes
  };
  for (const Case c : {Case{0x80, 3200}, Case{0xC0, 800}}) {
    SetUp();
    out(0xB2, 0x01);
    EXPECT_EQ(in(0xB3), 0x00);
    EXPECT_EQ(in(0xB4), 0) << "off: no request";
    out(0xB3, c.control);
    EXPECT_EQ(in(0xB3), c.control | 0x04);
    EXPECT_EQ(in(0xB4), 0x01);
    out(0xB6, 0x01);
    EXPECT_EQ(in(0xB4), 0x01) << "still asserting";

    run(100);
    out(0xB1, 0x55);
    out(0xB6, 0x01);
    EXPECT_EQ(in(0xB4), 0);
    EXPECT_EQ(in(0xB3), c.control);
    run(c.byte - 1);
    EXPECT_EQ(in(0xB3), c.control) << "one cycle short of a byte-time";
    EXPECT_EQ(in(0xB4), 0);
    run(1);
    EXPECT_EQ(in(0xB3), c.control | 0x04);
    EXPECT_EQ(in(0xB4), 0x01);
    EXPECT_EQ(sent_, (std::vector<std::pair<uint8_t, uint32_t>>{{0x55, 100 + c.byte}}));

    out(0xB2, 0x00);
    EXPECT_EQ(in(0xB4), 0x01) << "disabling keeps the latched bit";
    out(0xB6, 0x01);
    EXPECT_EQ(in(0xB4), 0);
    EXPECT_EQ(in(0xB1), 0x00) << "nothing was received";
  }
}

TEST_F(Serial, WhatIsNotSent) {
  out(0xB1, 0x11);  // port off
  run(5000);
  EXPECT_TRUE(sent_.empty());

  out(0xB3, 0xC0);
  out(0xB1, 0x22);
  run(400);
  out(0xB1, 0x33);  // the first is still going out
  run(400);
  EXPECT_EQ(in(0xB3), 0xC4) << "empty at the first byte's end";
  out(0xB3, 0x40);  // off: a write is dropped...
  out(0xB1, 0x44);
  out(0xB3, 0xC0);
  out(0xB1, 0x55);
  out(0xB3, 0x40);  // ...but a byte already going out still leaves
  run(800);
  EXPECT_EQ(in(0xB3), 0x40);
  EXPECT_EQ(sent_, (std::vector<std::pair<uint8_t, uint32_t>>{{0x22, 5800}, {0x55, 6600}}));
}

TEST_F(Serial, BytesArriveOnTheirCycleAndAnUnreadOneIsOverrun) {
  out(0xB3, 0x80);
  out(0xB2, 0x08);
  ASSERT_EQ(ws_serial_arrive(0xA1, 100), 1);
  ASSERT_EQ(ws_serial_arrive(0xB2, 150), 1);
  ASSERT_EQ(ws_serial_arrive(0xC3, 120), 1);  // never before the one queued ahead of it
  ASSERT_EQ(ws_serial_arrive(0xD4, 400), 1);

  run(99);
  EXPECT_EQ(in(0xB3), 0x84);
  EXPECT_EQ(in(0xB4), 0);
  run(50);
  EXPECT_EQ(in(0xB3), 0x85) << "a byte waits";
  EXPECT_EQ(in(0xB4), 0x08);
  out(0xB6, 0x08);
  EXPECT_EQ(in(0xB4), 0x08) << "still asserting";
  run(1);
  EXPECT_EQ(in(0xB3), 0x87) << "two more came before it was read";
  EXPECT_EQ(in(0xB1), 0xC3) << "the last one received";
  EXPECT_EQ(in(0xB3), 0x86);
  out(0xB6, 0x08);
  EXPECT_EQ(in(0xB4), 0);
  out(0xB3, 0xA0);
  EXPECT_EQ(in(0xB3), 0x84) << "bit 5 clears the overrun and reads 0";

  run(300);
  EXPECT_EQ(in(0xB1), 0xD4);
  EXPECT_EQ(in(0xB3), 0x84) << "read in time: no overrun";
  EXPECT_EQ(in(0xB1), 0xD4) << "reading again gives the same byte";
}

TEST_F(Serial, QueuedBytesTheFrameDidNotReachArriveAtItsEnd) {
  out(0xB3, 0xC0);
  ASSERT_EQ(ws_serial_arrive(0x01, 1000000), 1);
  run(40704);
  EXPECT_EQ(in(0xB3) & 0x01, 0);
  ws_serial_end_frame();
  EXPECT_EQ(in(0xB3) & 0x01, 0x01);
  EXPECT_EQ(in(0xB1), 0x01);

  // Cycles count from the frame's end; what is queued next is for the new frame.
  run(10);
  out(0xB1, 0x77);
  ASSERT_EQ(ws_serial_arrive(0x02, 5), 1);
  run(1000);
  EXPECT_EQ(sent_, (std::vector<std::pair<uint8_t, uint32_t>>{{0x77, 810}}));
  EXPECT_EQ(in(0xB1), 0x02);
}

TEST_F(Serial, APortThatIsOffLosesWhatArrivesAndTheQueueIsBounded) {
  for (int i = 0; i < WS_SERIAL_QUEUE; ++i) ASSERT_EQ(ws_serial_arrive(uint8_t(i), uint32_t(i)), 1) << i;
  EXPECT_EQ(ws_serial_arrive(0xFF, 1000), 0);
  ws_serial_end_frame();
  out(0xB3, 0x80);
  EXPECT_EQ(in(0xB3), 0x84);
  EXPECT_EQ(in(0xB1), 0x00);
  ASSERT_EQ(ws_serial_arrive(0x5A, 0), 1) << "the queue is empty again";
  run(1);
  EXPECT_EQ(in(0xB1), 0x5A);
}

// A loaded record's queue counters are brought inside the queue, so the
// frame's end never reads past it.
TEST_F(Serial, ALoadedRecordsQueueStaysInsideTheQueue) {
  const struct {
    uint16_t queued, next_in, queued_after, next_in_after;
  } cases[] = {
      {0xFFFF, 3, WS_SERIAL_QUEUE, 3},
      {300, 290, WS_SERIAL_QUEUE, WS_SERIAL_QUEUE},
      {2, 9, 2, 2},
      {5, 1, 5, 1},
  };
  for (const auto& c : cases) {
    ws_serial_reset();
    ws_machine.serial.queued = c.queued;
    ws_machine.serial.next_in = c.next_in;
    ws_serial_clamp_record();
    EXPECT_EQ(ws_machine.serial.queued, c.queued_after) << c.queued;
    EXPECT_EQ(ws_machine.serial.next_in, c.next_in_after) << c.queued;
    ws_serial_end_frame();
    EXPECT_EQ(ws_machine.serial.queued, 0);
  }
}

// The driver gives the CPU the same halves of a line unless the port has an
// event inside one: then it stops the CPU there first.
TEST_F(Serial, TheDriverStopsTheCpuWhereABytesArrivesOrLeaves) {
  ws_ports[0x16] = 0x9E;
  ws_ports[0x03] = 0xFF;
  std::vector<uint16_t> frame(WS_SCREEN_WIDTH * WS_SCREEN_HEIGHT);
  out(0xB3, 0xC0);
  ws_run_line(frame.data(), 0);
  EXPECT_EQ(fake::budgets, (std::vector<int32_t>{128, 128}));
  ASSERT_EQ(ws_serial_arrive(0x42, 456), 1);
  fake::budgets.clear();
  ws_run_line(frame.data(), 0);
  EXPECT_EQ(fake::budgets, (std::vector<int32_t>{128, 72, 56}));
  EXPECT_EQ(in(0xB1), 0x42);

  // Written at cycle 600 (the third line's 88th), out 800 cycles later, in
  // the sixth line (cycle 1400 = 5 x 256 + 120).
  ws_machine.driver.clock += 88;
  out(0xB1, 0x99);
  ws_machine.driver.clock -= 88;
  fake::budgets.clear();
  for (int line = 0; line < 3; ++line) ws_run_line(frame.data(), 0);
  EXPECT_EQ(fake::budgets, (std::vector<int32_t>(6, 128)));
  EXPECT_TRUE(sent_.empty());
  fake::budgets.clear();
  ws_run_line(frame.data(), 0);
  EXPECT_EQ(fake::budgets, (std::vector<int32_t>{120, 8, 128}));
  EXPECT_EQ(sent_, (std::vector<std::pair<uint8_t, uint32_t>>{{0x99, 1400}}));
}

}  // namespace
