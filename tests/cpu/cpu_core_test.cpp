// Reset, run loop, interrupt entry, register ids and effective addresses.
#include "cpu_fixture.h"

TEST_F(CpuTest, ResetStateAndFirstFetchAtTopOfMemory) {
  set_flags(0xFFFF);
  reg(WS_AX) = 0x1234;
  ws_cpu_no_idle_skip = 1;
  ws_cpu_reset();
  EXPECT_EQ(ws_cpu_get_reg(WS_REG_CS), 0xFFFFu);
  EXPECT_EQ(ws_cpu_get_reg(WS_REG_IP), 0u);
  EXPECT_EQ(ws_cpu_get_reg(WS_REG_FLAGS), 0xF002u);  // only the fixed bits
  for (int id : {2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 14, 15, 16, 17, 18})
    EXPECT_EQ(ws_cpu_get_reg(id), 0u) << "id " << id;
  EXPECT_EQ(ws_cpu_no_idle_skip, 0);

  load_at(0xFFFF0, {0xB0, 0x42});  // MOV AL,0x42
  test_bus_logging = true;
  EXPECT_EQ(ws_cpu_run(1), 1);
  ASSERT_FALSE(test_bus_log.empty());
  EXPECT_EQ(test_bus_log[0].address, 0xFFFF0u);
  EXPECT_EQ(reg(WS_AX), 0x0042);
}

TEST_F(CpuTest, RunBudgets) {
  load({0xE4, 0x10, 0xE4, 0x10});  // IN AL,0x10 twice (7 cycles each)
  EXPECT_EQ(ws_cpu_run(0), 0);
  EXPECT_EQ(ws_cpu_run(-5), 0);
  EXPECT_EQ(ws_cpu.ip, kIP);
  EXPECT_EQ(ws_cpu_run(1), 7);  // overshoot of the one instruction that ran
  EXPECT_EQ(ws_cpu.ip, kIP + 2);
  EXPECT_EQ(ws_cpu_cycles, -6);
}

// HLT waits for the interrupt controller's request (IF clear here), every
// run passing whole, then goes on after HLT without taking it.
TEST_F(CpuTest, HltWaitsForARequestAndGoesOnAfterIt) {
  load({0xF4, 0xB0, 0x05, 0xF4, 0xB0, 0x06});  // HLT; MOV AL,5; HLT; MOV AL,6
  EXPECT_EQ(ws_cpu_run(100), 100);
  EXPECT_EQ(ws_cpu.ip, kIP + 1);
  EXPECT_EQ(ws_cpu_run(100), 100);
  EXPECT_EQ(reg(WS_AX), 0);
  ws_irq.request = 1;
  ws_cpu_run(1);
  EXPECT_EQ(reg(WS_AX), 5);
  // A request already there: HLT falls straight through.
  ws_cpu_run(13);
  EXPECT_EQ(reg(WS_AX), 6);
  EXPECT_EQ(ws_cpu.halted, 0);
}

// The controller's request is taken between instructions once IF is set,
// through the vector it names, in 39 cycles; the instruction after STI
// runs first, even in a run of its own.
TEST_F(CpuTest, RunTakesTheControllersRequestWhenIfIsSet) {
  put16(0x26 * 4, 0x0300);
  put16(0x26 * 4 + 2, kCS);
  load_at(phys(kCS, 0x0300), {0xB3, 0x07});  // handler: MOV BL,7
  load({0xB0, 0x05, 0xFB, 0x90, 0x90});      // MOV AL,5; STI; NOP; NOP
  ws_irq.request = 1;
  ws_irq.vector = 0x26;
  EXPECT_EQ(ws_cpu_run(1), 1);  // MOV AL,5 with IF clear: not taken
  EXPECT_EQ(ws_cpu.ip, kIP + 2);
  EXPECT_EQ(ws_cpu_run(1), 4);  // STI
  EXPECT_EQ(ws_cpu_run(1), 1);  // the NOP after it, the request waiting
  EXPECT_EQ(ws_cpu.ip, kIP + 4);
  const int32_t used = ws_cpu_run(1);  // taken, then the handler's first instruction
  EXPECT_EQ(reg(WS_BX) & 0xFF, 7);
  EXPECT_EQ(used, kWsCpuIrqEntryCycles + 1);
  EXPECT_EQ(mem16(stack_top()), kIP + 4);
  EXPECT_EQ(flags() & kIF, 0);

  // Halted with IF set: the request ends the halt and is taken at once.
  SetUp();
  put16(0x26 * 4, 0x0300);
  put16(0x26 * 4 + 2, kCS);
  load_at(phys(kCS, 0x0300), {0xB3, 0x07});
  load({0xFB, 0xF4, 0x90});  // STI; HLT; NOP
  ws_cpu_run(100);
  EXPECT_EQ(ws_cpu.halted, 1);
  ws_irq.request = 1;
  ws_irq.vector = 0x26;
  ws_cpu_run(1);
  EXPECT_EQ(reg(WS_BX) & 0xFF, 7);
  EXPECT_EQ(mem16(stack_top()), kIP + 2);
}

TEST_F(CpuTest, HardwareInterruptWithIfClearIsLost) {
  put16(0x40, 0x1111);
  put16(0x42, 0x2222);
  load({0x90, 0x90});
  ws_cpu_interrupt(0x40);
  EXPECT_EQ(ws_cpu.ip, kIP);
  EXPECT_EQ(reg(WS_SP), kSP);
  ws_cpu_run(2);
  EXPECT_EQ(ws_cpu.sregs[WS_CS], kCS);  // not remembered for later
  EXPECT_EQ(ws_cpu.ip, kIP + 2);
}

TEST_F(CpuTest, HardwareInterruptFrame) {
  put16(0x40, 0x1110);
  put16(0x42, 0x2222);
  set_flags(kIF | kTF | kCF);
  ws_cpu_cycles = 50;
  ws_cpu_interrupt(0x40);
  EXPECT_EQ(ws_cpu_cycles, 50 - kWsCpuIrqEntryCycles);
  EXPECT_EQ(reg(WS_SP), kSP - 6);
  uint32_t s = stack_top();
  EXPECT_EQ(mem16(s), kIP);
  EXPECT_EQ(mem16(s + 2), kCS);
  EXPECT_EQ(mem16(s + 4), kWsCpuFlagsFixed | kIF | kTF | kCF);
  EXPECT_EQ(ws_cpu.ip, 0x1110);
  EXPECT_EQ(ws_cpu.sregs[WS_CS], 0x2222);
  EXPECT_EQ(flags() & (kIF | kTF), 0);
}

TEST_F(CpuTest, RegisterIds) {
  // Bits 3 and 5 read 0, bits 1 and 12-15 read 1.
  ws_cpu_set_reg(WS_REG_FLAGS, 0xFFFF);
  EXPECT_EQ(ws_cpu_get_reg(WS_REG_FLAGS), 0xFFD7u);
  ws_cpu_set_reg(WS_REG_FLAGS, 0x0000);
  EXPECT_EQ(ws_cpu_get_reg(WS_REG_FLAGS), 0xF002u);

  // Ids 1-9 and 11-14 keep the low 16 bits; each lands in its own register.
  const struct { int id; uint16_t* where; } plain[] = {
      {1, &ws_cpu.ip}, {2, &reg(WS_AX)}, {3, &reg(WS_CX)}, {4, &reg(WS_DX)},
      {5, &reg(WS_BX)}, {6, &reg(WS_SP)}, {7, &reg(WS_BP)}, {8, &reg(WS_SI)},
      {9, &reg(WS_DI)}, {11, &ws_cpu.sregs[WS_ES]}, {12, &ws_cpu.sregs[WS_CS]},
      {13, &ws_cpu.sregs[WS_SS]}, {14, &ws_cpu.sregs[WS_DS]}};
  for (const auto& p : plain) {
    ws_cpu_set_reg(p.id, 0xABC00u + uint32_t(p.id));
    EXPECT_EQ(*p.where, 0xBC00 + p.id) << "id " << p.id;
    EXPECT_EQ(ws_cpu_get_reg(p.id), 0xBC00u + uint32_t(p.id)) << "id " << p.id;
  }

  // No register behind ids 15-18 (nothing used them) or outside 1-18.
  ws_cpu_set_reg(15, 0x12345678);
  EXPECT_EQ(ws_cpu_get_reg(15), 0u);
  ws_cpu_set_reg(17, 99);
  EXPECT_EQ(ws_cpu_get_reg(17), 0u);
  EXPECT_EQ(ws_cpu_get_reg(19), 0u);
  EXPECT_EQ(ws_cpu_get_reg(0), 0u);
  ws_cpu_reset();
  ws_cpu_set_reg(19, 99);
  ws_cpu_set_reg(0, 99);
  EXPECT_EQ(ws_cpu_get_reg(WS_REG_IP), 0u);
}

// MOV AL,[ea] for every ModRM memory form; the log shows the data read.
TEST_F(CpuTest, EffectiveAddressForms) {
  reg(WS_BX) = 0x1000;
  reg(WS_SI) = 0x0100;
  reg(WS_DI) = 0x0020;
  reg(WS_BP) = 0x3000;
  const uint16_t d8 = 0xFF80, d16 = 0x1234;  // d8 is 0x80 sign-extended
  const uint16_t base[8] = {0x1100, 0x1020, 0x3100, 0x3020, 0x0100, 0x0020, 0x3000, 0x1000};
  const bool stack[8] = {false, false, true, true, false, false, true, false};
  for (int mod = 0; mod < 3; ++mod) {
    for (int rm = 0; rm < 8; ++rm) {
      ws_cpu.ip = kIP;
      uint8_t m = uint8_t(mod << 6 | rm);
      std::vector<uint8_t> code = {0x8A, m};
      if (mod == 1) code.push_back(0x80);
      if (mod == 2 || (mod == 0 && rm == 6)) code.insert(code.end(), {0x34, 0x12});
      load(code);
      uint16_t off = mod == 0 ? (rm == 6 ? d16 : base[rm]) : uint16_t(base[rm] + (mod == 1 ? d8 : d16));
      bool ss = stack[rm] && !(mod == 0 && rm == 6);
      test_bus_log.clear();
      test_bus_logging = true;
      step();
      test_bus_logging = false;
      SCOPED_TRACE("mod " + std::to_string(mod) + " rm " + std::to_string(rm));
      EXPECT_EQ(ws_cpu.ip, kIP + code.size());
      EXPECT_EQ(ws_cpu_ea_offset, off);
      EXPECT_EQ(test_bus_log.back().address, phys(ss ? kSS : kDS, off));
    }
  }
}

TEST_F(CpuTest, SegmentOverrides) {
  reg(WS_BP) = 0x0010;
  reg(WS_BX) = 0xFFFF;
  reg(WS_SI) = 0x0002;
  const struct { const char* name; std::vector<uint8_t> code; uint32_t address; int cost; } cases[] = {
      // Prefixes are free; two address registers cost 2 more.
      {"[BP+d8] uses SS", {0x8A, 0x46, 0x01}, phys(kSS, 0x11), 1},
      {"DS: [BP+d8] uses DS", {0x3E, 0x8A, 0x46, 0x01}, phys(kDS, 0x11), 1},
      {"direct address uses DS", {0x8A, 0x06, 0x11, 0x00}, phys(kDS, 0x11), 1},
      {"ES: CS: uses the last prefix", {0x26, 0x2E, 0x8A, 0x46, 0x01}, phys(kCS, 0x11), 1},
      {"[BX+SI] wraps at 16 bits", {0x8A, 0x00}, phys(kDS, 0x0001), 3},
      {"SS: on a DS default", {0x36, 0x8A, 0x00}, phys(kSS, 0x0001), 3},
  };
  for (const auto& c : cases) {
    ws_cpu.ip = kIP;
    load(c.code);
    test_bus_log.clear();
    test_bus_logging = true;
    EXPECT_EQ(step(), c.cost) << c.name;
    test_bus_logging = false;
    EXPECT_EQ(test_bus_log.back().address, c.address) << c.name;
    EXPECT_EQ(ws_cpu_seg_prefix, 0) << c.name;
  }
}

TEST_F(CpuTest, FetchAtTheTopOfTheAddressSpaceIsPassedUnchangedAndIpWraps) {
  ws_cpu.sregs[WS_CS] = 0xFFFF;
  ws_cpu.ip = 0xFFFF;
  test_mem[0x10FFEF & 0xFFFFF] = 0x90;
  test_bus_logging = true;
  ws_cpu_no_idle_skip = 1;
  step();
  EXPECT_EQ(test_bus_log[0].address, 0x10FFEFu);
  EXPECT_EQ(ws_cpu.ip, 0x0000);
}

TEST_F(CpuTest, WordOperandHighByteDoesNotWrapInsideTheSegment) {
  reg(WS_BX) = 0xFFFF;
  load({0x8B, 0x07});  // MOV AX,[BX]
  test_bus_logging = true;
  step();
  EXPECT_EQ(test_bus_log[test_bus_log.size() - 2].address, phys(kDS, 0xFFFF));
  EXPECT_EQ(test_bus_log.back().address, phys(kDS, 0xFFFF) + 1);
}

// Whole segments of bytes that never reach a costly instruction: erased
// memory (FF FF is an empty group-5 member), WAIT, one-byte no-ops and
// endless prefixes, which cost nothing and are cut into steps of 16.
TEST_F(CpuTest, DegenerateCodeStillEndsTheRun) {
  for (uint8_t fill : {0xFF, 0x9B, 0x26, 0x3E, 0xF3, 0xF2, 0xF0, 0x64, 0x0F}) {
    SetUp();
    for (uint32_t i = 0; i < 0x10000; ++i) test_mem[phys(kCS, 0) + i] = fill;
    int32_t used = ws_cpu_run(100);
    EXPECT_GE(used, 100) << int(fill);
    EXPECT_LT(used, 100 + 10) << int(fill);  // at most one WAIT's overshoot
  }
}

// A segment prefix chain cut at the nesting cap is a free step of 16
// bytes, so IP counts the steps: a run ends after exactly its budget plus
// 256 of them, however long the run.
TEST_F(CpuTest, FreeStepsEndTheRunAfterTheBudgetPlus256) {
  for (int32_t budget : {1, 100, 255, 256, 300, 1000}) {
    SetUp();
    for (uint32_t i = 0; i < 0x10000; ++i) test_mem[phys(kCS, 0) + i] = 0x26;
    EXPECT_EQ(ws_cpu_run(budget), budget) << budget;
    EXPECT_EQ(ws_cpu.ip, uint16_t(kIP + 16 * (budget + 256))) << budget;
    EXPECT_EQ(ws_cpu_seg_prefix, 0) << budget;
  }
}

TEST_F(CpuTest, LongPrefixChainsStillReachTheirInstruction) {
  std::vector<uint8_t> code(40, 0x2E);
  code.push_back(0x8A);  // MOV AL,[BX] through the last prefix: CS
  code.push_back(0x07);
  code.push_back(0xF4);  // HLT
  load(code);
  reg(WS_BX) = 0x0010;
  test_mem[phys(kCS, 0x0010)] = 0x77;
  test_mem[phys(kDS, 0x0010)] = 0x11;
  ws_cpu_run(1000);
  EXPECT_EQ(reg(WS_AX) & 0xFF, 0x77);
  EXPECT_EQ(ws_cpu.ip, kIP + code.size());
  EXPECT_EQ(ws_cpu_seg_prefix, 0);
}

// PUSHF, LAHF and interrupt frames show bits 1 and 12-15 set and bits 3
// and 5 clear whatever was popped.
TEST_F(CpuTest, FlagsImageHasFixedBits) {
  set_flags(kIF);              // so that POPF opens no interrupt shadow
  put16(stack_top(), 0xFAFF);  // everything but DF and TF
  load({0x9D, 0x9C, 0x9F, 0xB4, 0xFF, 0x9E, 0x9F});  // POPF; PUSHF; LAHF; MOV AH,FF; SAHF; LAHF
  step();
  step();
  EXPECT_EQ(mem16(stack_top()), 0xFAD7);
  step();
  EXPECT_EQ(reg(WS_AX) >> 8, 0xD7);
  set_flags(0);
  step();
  step();
  step();
  EXPECT_EQ(reg(WS_AX) >> 8, 0xD7);  // SAHF keeps bits 1, 3 and 5 fixed
  EXPECT_EQ(flags(), 0xF0D7);
}

namespace {

// A single-step handler at 0600:0010 that counts in DX.
class TrapTest : public CpuTest {
 protected:
  static constexpr uint16_t kHandlerCS = 0x0600, kHandlerIP = 0x0010;
  void SetUp() override {
    CpuTest::SetUp();
    put16(1 * 4, kHandlerIP);
    put16(1 * 4 + 2, kHandlerCS);
    put16(stack_top(), kTF | kCF);
  }
  static void handler(std::initializer_list<uint8_t> code) { load_at(phys(kHandlerCS, kHandlerIP), code); }
};

}  // namespace

TEST_F(TrapTest, EachInstructionThatStartsWithTfSetIsFollowedByInt1) {
  handler({0x42, 0xCF});  // INC DX; IRET
  load({0x9D, 0x90, 0x90});  // POPF (sets TF); NOP; NOP
  EXPECT_EQ(ws_cpu_run(1), 3);  // POPF began with TF clear: no trap yet
  EXPECT_EQ(ws_cpu.ip, kIP + 1);

  EXPECT_EQ(ws_cpu_run(1), 1 + kWsCpuTrapEntryCycles);  // NOP, then the trap
  EXPECT_EQ(ws_cpu.sregs[WS_CS], kHandlerCS);
  EXPECT_EQ(ws_cpu.ip, kHandlerIP);
  EXPECT_EQ(mem16(stack_top()), kIP + 2);
  EXPECT_EQ(mem16(stack_top() + 2), kCS);
  EXPECT_EQ(mem16(stack_top() + 4), kWsCpuFlagsFixed | kTF | kCF);
  EXPECT_EQ(flags() & (kTF | kIF), 0);  // the handler is not stepped

  ws_cpu_run(1);  // INC DX
  ws_cpu_run(1);  // IRET restores TF; it began with TF clear, so no trap
  EXPECT_EQ(ws_cpu.sregs[WS_CS], kCS);
  EXPECT_EQ(ws_cpu.ip, kIP + 2);
  EXPECT_NE(flags() & kTF, 0);

  ws_cpu_run(1);  // the second NOP is stepped too
  EXPECT_EQ(ws_cpu.ip, kHandlerIP);
  EXPECT_EQ(mem16(stack_top()), kIP + 3);
  EXPECT_EQ(reg(WS_DX), 1);
}

TEST_F(TrapTest, HandlerClearingTheStackedTfEndsStepping) {
  // MOV BP,SP; AND BYTE [BP+5],0xFE (TF in the stacked flags); INC DX; IRET
  handler({0x89, 0xE5, 0x80, 0x66, 0x05, 0xFE, 0x42, 0xCF});
  load({0x9D, 0x90, 0x40, 0x40});  // POPF; NOP; INC AX; INC AX
  ws_cpu_run(2000);
  EXPECT_EQ(reg(WS_DX), 1);  // one trap only
  EXPECT_EQ(reg(WS_AX), 2);
  EXPECT_EQ(flags() & kTF, 0);
  EXPECT_EQ(reg(WS_SP), kSP + 2);
}

// Code in plain pages is fetched through a view of the page under IP
// instead of address by address. The same program run with the test bus's
// null pages and with pages over the same memory (slow ROM with waits
// from 0x20000 up, as on the console) must agree after every run, runs of
// a few cycles and runs of the whole program: an immediate split by a page
// edge, far jumps and calls into code with waits, code that rewrites the
// instruction after next, IP wrapping inside the segment in the middle of
// an immediate, a port write.
TEST_F(CpuTest, CodeThroughPagesRunsAsCodeReadByteByByte) {
  struct After {
    int32_t used;
    uint16_t ax, bx, cx, ip, cs;
  };
  auto run = [&](bool pages, bool waits, int32_t slice) {
    SetUp();
    ws_cpu.sregs[WS_CS] = 0x1000;
    ws_cpu.ip = 0x1FF8;
    load({0xB8, 0x34, 0x12,                  // mov ax, 0x1234
          0x05, 0x01, 0x00,                  // add ax, 1
          0xBB, 0x78, 0x56,                  // mov bx, 0x5678: the page edge after the 0x78
          0xEA, 0x00, 0x00, 0x00, 0x30});    // jmp 0x3000:0000
    load_at(0x30000, {0x2E, 0xC6, 0x06, 0x0A, 0x00, 0x40,  // mov byte [cs:0x000A], 0x40
                      0x90, 0x90, 0x90, 0x90,              // nop x4
                      0x48,                                // dec ax, made inc ax above
                      0x9A, 0xFE, 0xFF, 0x00, 0x40,        // call 0x4000:0xFFFE
                      0xE6, 0x10,                          // out 0x10, al
                      0xF4});                              // hlt
    load_at(0x4FFFE, {0xB9, 0x22});  // mov cx, 0x1122: its high byte at 0x4000:0000
    load_at(0x40000, {0x11, 0xCB});  // ..., retf
    if (waits) test_bus_rom_wait[0] = 2, test_bus_rom_wait[1] = 3;
    if (pages) map_pages();
    std::vector<After> trace;
    for (int32_t budget = slice; !ws_cpu.halted && trace.size() < 500; budget = budget % 11 + slice)
      trace.push_back({ws_cpu_run(budget), reg(WS_AX), reg(WS_BX), reg(WS_CX), ws_cpu.ip, ws_cpu.sregs[WS_CS]});
    test_bus_reset();
    return trace;
  };
  const struct {
    int32_t slice;
    bool waits;
  } cases[] = {{2, false}, {2, true}, {400, false}, {400, true}};
  for (const auto& c : cases) {
    const int32_t slice = c.slice;
    const bool waits = c.waits;
    SCOPED_TRACE(std::string(waits ? "with waits" : "without waits") + ", runs of " + std::to_string(slice));
    const std::vector<After> slow = run(false, waits, slice), fast = run(true, waits, slice);
    ASSERT_FALSE(slow.empty());
    EXPECT_EQ(slow.back().ax, 0x1236) << "the rewritten instruction ran";
    EXPECT_EQ(slow.back().bx, 0x5678);
    EXPECT_EQ(slow.back().cx, 0x1122);
    ASSERT_EQ(slow.size(), fast.size());
    for (size_t i = 0; i < slow.size(); ++i) {
      SCOPED_TRACE("run " + std::to_string(i));
      EXPECT_EQ(slow[i].used, fast[i].used);
      EXPECT_EQ(slow[i].ax, fast[i].ax);
      EXPECT_EQ(slow[i].bx, fast[i].bx);
      EXPECT_EQ(slow[i].cx, fast[i].cx);
      EXPECT_EQ(slow[i].ip, fast[i].ip);
      EXPECT_EQ(slow[i].cs, fast[i].cs);
    }
  }
}
