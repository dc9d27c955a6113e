// String instructions and the repeat prefixes: budget test, rewind and
// resume, early ends, and a prefix before a non-string opcode.
#include <string>
#include <vector>

#include "cpu_fixture.h"

namespace {

class StringTest : public CpuTest {
 protected:
  void SetUp() override {
    CpuTest::SetUp();
    reg(WS_SI) = 0x0010;
    reg(WS_DI) = 0x0020;
    for (int i = 0; i < 200; ++i) test_mem[phys(kDS, 0x10) + i] = uint8_t(i + 1);
  }
  static int copied() {
    int n = 0;
    while (n < 200 && test_mem[phys(kES, 0x20) + n] == uint8_t(n + 1)) ++n;
    return n;
  }
};

}  // namespace

TEST_F(StringTest, RepMovsbStopsOnTheBudgetAndResumes) {
  reg(WS_CX) = 100;
  load({0xF3, 0xA4, 0xF4});  // REP MOVSB; HLT
  // 5 set-up, then 7 per byte: 45, 38, ..., 3, -4 after seven bytes.
  EXPECT_EQ(ws_cpu_run(50), 54);
  EXPECT_EQ(ws_cpu.ip, kIP);
  EXPECT_EQ(reg(WS_CX), 93);
  EXPECT_EQ(copied(), 7);

  // An interrupt between slices returns to the prefix.
  put16(0x20, 0x0000);
  put16(0x22, 0x0800);
  test_mem[phys(0x0800, 0)] = 0xCF;  // IRET
  set_flags(kIF);
  ws_cpu_interrupt(0x20);
  EXPECT_EQ(mem16(stack_top()), kIP);

  EXPECT_EQ(ws_cpu_run(1000), 1000);  // IRET, the rest of the copy, HLT
  EXPECT_EQ(reg(WS_CX), 0);
  EXPECT_EQ(copied(), 100);
  EXPECT_EQ(reg(WS_SI), 0x0010 + 100);
  EXPECT_EQ(reg(WS_DI), 0x0020 + 100);
  EXPECT_EQ(ws_cpu.ip, kIP + 3);
}

// A copy longer than a run pays its set-up once, whatever the runs' length
// (the machine runs the CPU in half lines), with or without an override.
TEST_F(StringTest, ALongRepeatPaysItsSetUpOnceAcrossRuns) {
  for (bool override : {false, true}) {
    for (int32_t budget : {800, 128, 64, 7}) {
      SetUp();
      reg(WS_CX) = 100;
      std::vector<uint8_t> code = {0xF3};
      if (override) code.push_back(0x3E);  // DS:
      code.push_back(0xA4);                  // MOVSB
      code.resize(code.size() + 300, 0x90);  // NOPs, one cycle each
      load(code);
      const uint16_t after = uint16_t(kIP + (override ? 3 : 2));
      int64_t used = 0;
      while (ws_cpu.ip < after) used += ws_cpu_run(budget);
      SCOPED_TRACE(std::to_string(budget) + (override ? " with override" : ""));
      EXPECT_EQ(reg(WS_CX), 0);
      EXPECT_EQ(used - (ws_cpu.ip - after), 5 + (override ? 2 : 0) + 100 * 7);
    }
  }
}

// Every repetition stops after the iteration that takes the counter below
// zero and points IP back at its prefix, REPNE on a non-compare form too.
TEST_F(StringTest, WhichRepetitionsStopOnTheBudget) {
  const struct { uint8_t prefix, op, al; bool equal_data, budget; } cases[] = {
      {0xF3, 0x6C, 0, false, true},  {0xF3, 0x6D, 0, false, true},  {0xF3, 0x6E, 0, false, true},
      {0xF3, 0x6F, 0, false, true},  {0xF3, 0xA4, 0, false, true},  {0xF3, 0xA5, 0, false, true},
      {0xF3, 0xAA, 0, false, true},  {0xF3, 0xAB, 0, false, true},  {0xF3, 0xAC, 0, false, true},
      {0xF3, 0xAD, 0, false, true},  {0xF3, 0xA6, 0, true, true},   {0xF3, 0xA7, 0, true, true},
      {0xF3, 0xAE, 0, false, true},  {0xF3, 0xAF, 0, false, true},  {0xF2, 0xA6, 0, false, true},
      {0xF2, 0xA7, 0, false, true},  {0xF2, 0xAE, 0xFF, false, true}, {0xF2, 0xAF, 0xFF, false, true},
      {0xF2, 0x6C, 0, false, true},  {0xF2, 0x6F, 0, false, true},  {0xF2, 0xA5, 0, false, true},
      {0xF2, 0xAB, 0, false, true},  {0xF2, 0xAC, 0, false, true},
  };
  for (const auto& c : cases) {
    SetUp();
    if (c.equal_data)
      for (int i = 0; i < 200; ++i) test_mem[phys(kES, 0x20) + i] = test_mem[phys(kDS, 0x10) + i];
    reg(WS_AX) = c.al;
    reg(WS_CX) = 100;
    load({c.prefix, c.op});
    ws_cpu_run(10);
    SCOPED_TRACE(std::to_string(c.prefix) + " " + std::to_string(c.op));
    EXPECT_EQ(reg(WS_CX), c.budget ? 99 : 0);
    EXPECT_EQ(ws_cpu.ip, c.budget ? kIP : kIP + 2);
  }
}

TEST_F(StringTest, RepWithZeroCountOnlyCostsTheSetUp) {
  reg(WS_CX) = 0;
  load({0xF3, 0xA4});
  EXPECT_EQ(step(), 5);
  EXPECT_EQ(copied(), 0);
  EXPECT_EQ(ws_cpu.ip, kIP + 2);
  EXPECT_EQ(reg(WS_SI), 0x0010);
}

// However many prefixes, and on whichever side of the repeat prefix: the
// last segment prefix is in force, and IP goes back to the first prefix.
TEST_F(StringTest, SegmentPrefixOnEitherSideRewindsToTheFirstPrefix) {
  const std::vector<uint8_t> forms[] = {
      {0x2E, 0xF3, 0xA4}, {0xF3, 0x2E, 0xA4}, {0xF3, 0x26, 0x26, 0x36, 0x3E, 0x26, 0x26, 0x26, 0x2E, 0xA4},
      {0xF0, 0x26, 0xF3, 0x2E, 0x2E, 0x2E, 0xA4}};
  for (const auto& code : forms) {
    SetUp();
    for (int i = 0; i < 8; ++i) test_mem[phys(kCS, 0x10) + i] = uint8_t(0xC0 + i);
    reg(WS_CX) = 100;
    load(code);
    ws_cpu_run(10);
    EXPECT_EQ(ws_cpu.ip, kIP) << int(code[0]);
    EXPECT_EQ(reg(WS_CX), 99) << int(code[0]);
    EXPECT_EQ(test_mem[phys(kES, 0x20)], 0xC0) << "source read through CS";
    EXPECT_EQ(ws_cpu_seg_prefix, 0);
    ws_cpu_run(20);  // resumes with the override again
    EXPECT_EQ(test_mem[phys(kES, 0x21)], 0xC1);
  }
}

TEST_F(StringTest, RepneMovsbRepeatsLikeRep) {
  reg(WS_CX) = 150;
  load({0xF2, 0xA4});
  EXPECT_EQ(ws_cpu_run(10), 5 + 7);
  EXPECT_EQ(copied(), 1);
  EXPECT_EQ(reg(WS_CX), 149);
  EXPECT_EQ(ws_cpu.ip, kIP);
  ws_cpu_run(5000);
  EXPECT_EQ(copied(), 150);
  EXPECT_EQ(reg(WS_CX), 0);
}

TEST_F(StringTest, CompareAndScanEndEarly) {
  const char src[] = "ABCXEFGH";
  const char dst[] = "ABCYEFGH";
  for (int i = 0; i < 8; ++i) {
    test_mem[phys(kDS, 0x10) + i] = uint8_t(src[i]);
    test_mem[phys(kES, 0x20) + i] = uint8_t(dst[i]);
  }
  reg(WS_CX) = 8;
  load({0xF3, 0xA6});  // REPE CMPSB: stops after the X/Y pair
  EXPECT_EQ(step(), 5 + 4 * 10);
  EXPECT_EQ(reg(WS_CX), 4);
  EXPECT_EQ(reg(WS_SI), 0x0014);
  EXPECT_FALSE(flags() & kZF);

  ws_cpu.ip = kIP;
  reg(WS_DI) = 0x0020;
  reg(WS_CX) = 8;
  reg(WS_AX) = 'C';
  load({0xF2, 0xAE});  // REPNE SCASB: stops on the C
  EXPECT_EQ(step(), 5 + 3 * 9);
  EXPECT_EQ(reg(WS_CX), 5);
  EXPECT_EQ(reg(WS_DI), 0x0023);
  EXPECT_TRUE(flags() & kZF);
}

// CMPS subtracts the destination from the source, SCAS from AL: the
// borrow shows which side is which.
TEST_F(StringTest, CompareStepsSubtractTheDestination) {
  const struct { uint8_t op, src, dst, al; bool carry; } cases[] = {
      {0xA6, 1, 2, 0, true}, {0xA6, 2, 1, 0, false}, {0xAE, 0, 2, 1, true}, {0xAE, 0, 1, 2, false},
  };
  for (const auto& c : cases) {
    SetUp();
    test_mem[phys(kDS, 0x10)] = c.src;
    test_mem[phys(kES, 0x20)] = c.dst;
    reg(WS_AX) = c.al;
    load({c.op});
    step();
    EXPECT_EQ((flags() & kCF) != 0, c.carry) << int(c.op) << " " << int(c.src) << " " << int(c.dst);
  }
}

// 64 and 65 are one-byte no-ops here, not repeat prefixes.
TEST_F(StringTest, SixtyFourAndSixtyFiveRepeatNothing) {
  for (uint8_t op : {0x64, 0x65}) {
    SetUp();
    reg(WS_CX) = 5;
    load({op, 0xA4});
    EXPECT_EQ(step(), 1) << int(op);
    EXPECT_EQ(step(), 5) << int(op);
    EXPECT_EQ(reg(WS_CX), 5) << int(op);
    EXPECT_EQ(copied(), 1) << int(op);
  }
}

TEST_F(StringTest, RepeatPrefixBeforeANonStringOpcodeRunsItOnce) {
  reg(WS_CX) = 7;
  load({0xF3, 0x90});
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(reg(WS_CX), 7);
  EXPECT_EQ(ws_cpu.ip, kIP + 2);

  load({0xF3, 0x40});  // INC AX
  step();
  EXPECT_EQ(reg(WS_AX), 1);
  EXPECT_EQ(reg(WS_CX), 7);
}

TEST_F(StringTest, SingleStepsMoveTheIndexesByDirection) {
  const struct { const char* name; uint8_t op; bool down; int dsi, ddi; uint16_t ax_out; } cases[] = {
      {"MOVSW up", 0xA5, false, 2, 2, 0},
      {"MOVSB down", 0xA4, true, -1, -1, 0},
      {"LODSW", 0xAD, false, 2, 0, 0x0201},
      {"LODSB down", 0xAC, true, -1, 0, 0x0001},
      {"STOSW down", 0xAB, true, 0, -2, 0},
      {"SCASB", 0xAE, false, 0, 1, 0},
      {"CMPSW", 0xA7, false, 2, 2, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    set_flags(c.down ? kDF : 0);
    load({c.op});
    step();
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reg(WS_SI), uint16_t(0x0010 + c.dsi));
    EXPECT_EQ(reg(WS_DI), uint16_t(0x0020 + c.ddi));
    EXPECT_EQ(reg(WS_AX), c.ax_out);
  }
  SetUp();
  load({0xA5});
  step();
  EXPECT_EQ(mem16(phys(kES, 0x20)), 0x0201);

  SetUp();
  reg(WS_AX) = 0xBEEF;
  load({0xAB});  // STOSW
  step();
  EXPECT_EQ(mem16(phys(kES, 0x20)), 0xBEEF);
}

TEST_F(StringTest, PortStringWordsWrapTheirHighByteInsideTheSegment) {
  reg(WS_DX) = 0x0030;
  test_ports[0x30] = 0x11;
  test_ports[0x31] = 0x22;
  reg(WS_DI) = 0xFFFF;
  load({0x6D});  // INSW
  EXPECT_EQ(step(), 5);
  EXPECT_EQ(test_mem[phys(kES, 0xFFFF)], 0x11);
  EXPECT_EQ(test_mem[phys(kES, 0x0000)], 0x22);
  EXPECT_EQ(reg(WS_DI), 0x0001);

  reg(WS_SI) = 0xFFFF;
  test_mem[phys(kDS, 0xFFFF)] = 0x33;
  test_mem[phys(kDS, 0x0000)] = 0x44;
  load({0x6F});  // OUTSW
  EXPECT_EQ(step(), 5);
  EXPECT_EQ(test_ports[0x30], 0x33);
  EXPECT_EQ(test_ports[0x31], 0x44);
}

// Repeated moves, stores, compares and scans in plain pages take a shorter
// path than the access-by-access one the null pages of the test bus force.
// The same program run both ways, in short runs, must agree after every
// run: registers, flags, cycles, and memory at the end. The cases cross
// page edges, wrap SI or DI, split words at a page edge, read at odd
// addresses and from memory with waits, end early and run in either
// direction.
TEST_F(StringTest, RepeatsThroughPlainPagesMatchTheAccessByAccessPath) {
  const struct {
    const char* name;
    uint8_t prefix, op;
    bool backward;
    uint16_t si, di;
    bool waits;
  } cases[] = {
      {"movsw across page edges, odd destination", 0xF3, 0xA5, false, 0x1F00, 0x1E01, false},
      {"movsw backward, SI wraps", 0xF3, 0xA5, true, 0x0040, 0x3000, false},
      {"movsb forward, SI wraps", 0xF3, 0xA4, false, 0xFF80, 0x1000, false},
      {"movsw forward, DI wraps, odd source", 0xF3, 0xA5, false, 0x0101, 0xFF40, false},
      {"movsw word split at a page edge", 0xF3, 0xA5, false, 0x1FF1, 0x0000, false},
      {"movsw from memory with waits", 0xF3, 0xA5, false, 0x1F81, 0x0100, true},
      {"stosw odd, across a page edge", 0xF3, 0xAB, false, 0x0000, 0x1F01, false},
      {"stosb backward, DI wraps", 0xF3, 0xAA, true, 0x0000, 0x0020, false},
      {"repe cmpsw until the difference", 0xF3, 0xA7, false, 0x1F00, 0x1F00, false},
      {"repe cmpsw with waits, backward", 0xF3, 0xA7, true, 0x2100, 0x2100, true},
      {"repne cmpsb until the equal pair", 0xF2, 0xA6, false, 0x1F80, 0x1F81, false},
      {"repe scasw, odd, with waits", 0xF3, 0xAF, false, 0x0000, 0x1F01, true},
      {"repne scasb backward", 0xF2, 0xAE, true, 0x0000, 0x0100, false},
  };
  constexpr uint16_t kCount = 300;
  struct After {
    int32_t used;
    uint16_t cx, si, di, ip, flags;
  };
  auto run = [&](const auto& c, bool pages) {
    SetUp();
    for (uint32_t i = 0; i < 0x10000; ++i) {
      test_mem[phys(kDS, 0) + i] = uint8_t(i * 7 + (i >> 8));
      test_mem[phys(kES, 0) + i] = uint8_t(i * 7 + (i >> 8));
    }
    // Compares stop at element 170: REPE at the one byte that differs,
    // REPNE (forward, SI and DI apart) at the one pair that matches.
    const uint16_t stop_bytes = c.op & 1 ? 340 : 170;
    const uint16_t stop_at = uint16_t(c.backward ? c.si - stop_bytes : c.si + stop_bytes);
    if (c.prefix == 0xF2) {
      test_mem[phys(kDS, stop_at)] = test_mem[phys(kES, uint16_t(c.di + stop_bytes))];
    } else {
      test_mem[phys(kES, stop_at)] ^= 0xFF;
    }
    // Scans stop at element 170 too: REPE SCASW after AX's run, REPNE
    // SCASB backward from 0x0100 at the pattern's 0x5A (offset 0x56).
    if (c.op == 0xAF)
      for (int k = 0; k < 170; ++k) put16(phys(kES, uint16_t(c.di + 2 * k)), 0xA55A);
    if (c.waits) test_bus_rom_wait[0] = 2, test_bus_rom_wait[1] = 5;
    if (pages) map_pages();
    reg(WS_SI) = c.si;
    reg(WS_DI) = c.di;
    reg(WS_CX) = kCount;
    reg(WS_AX) = 0xA55A;
    set_flags(c.backward ? kDF : 0);
    load({c.prefix, c.op, 0xF4});
    std::vector<After> trace;
    for (int32_t budget = 13; !ws_cpu.halted && trace.size() < 2000; budget = budget % 97 + 29)
      trace.push_back({ws_cpu_run(budget), reg(WS_CX), reg(WS_SI), reg(WS_DI), ws_cpu.ip, flags()});
    return std::make_pair(trace, std::vector<uint8_t>(test_mem, test_mem + sizeof test_mem));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto slow = run(c, false);
    const auto fast = run(c, true);
    EXPECT_GT(slow.first.size(), 5u) << "the instruction spans several runs";
    ASSERT_EQ(slow.first.size(), fast.first.size());
    for (size_t i = 0; i < slow.first.size(); ++i) {
      SCOPED_TRACE("run " + std::to_string(i));
      const After &a = slow.first[i], &b = fast.first[i];
      EXPECT_EQ(a.used, b.used);
      EXPECT_EQ(a.cx, b.cx);
      EXPECT_EQ(a.si, b.si);
      EXPECT_EQ(a.di, b.di);
      EXPECT_EQ(a.ip, b.ip);
      EXPECT_EQ(a.flags, b.flags);
    }
    EXPECT_TRUE(slow.second == fast.second) << "memory differs";
    if (c.op == 0xA6 || c.op == 0xA7 || c.op == 0xAE || c.op == 0xAF) {
      EXPECT_EQ(slow.first.back().cx, kCount - 171) << "ended early";
    }
  }
  test_bus_reset();
}
