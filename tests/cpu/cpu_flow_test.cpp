// Stack, control transfer, software interrupts, I/O, idle-loop skip and the
// encodings whose effect is our own choice.
#include "cpu_fixture.h"

TEST_F(CpuTest, PushAndPopSp) {
  load({0x54});  // PUSH SP
  step();
  EXPECT_EQ(reg(WS_SP), kSP - 2);
  EXPECT_EQ(mem16(phys(kSS, kSP - 2)), kSP - 2);

  put16(stack_top(), 0x1234);
  load({0x5C});  // POP SP
  step();
  EXPECT_EQ(reg(WS_SP), 0x1234);
}

TEST_F(CpuTest, PushImmediates) {
  load({0x6A, 0x80, 0x68, 0x34, 0x12});  // PUSH -128 (byte, sign-extended); PUSH 0x1234
  step();
  EXPECT_EQ(mem16(stack_top()), 0xFF80);
  step();
  EXPECT_EQ(mem16(stack_top()), 0x1234);
  EXPECT_EQ(reg(WS_SP), kSP - 4);
}

TEST_F(CpuTest, PushaPopaRestoresEverything) {
  const uint16_t values[8] = {0x1111, 0x2222, 0x3333, 0x4444, kSP, 0x6666, 0x7777, 0x8888};
  for (int r = 0; r < 8; ++r) reg(r) = values[r];
  load({0x60, 0x31, 0xC0, 0x31, 0xDB, 0x31, 0xED, 0x61});  // PUSHA; XOR AX/BX/BP; POPA
  step();
  EXPECT_EQ(reg(WS_SP), kSP - 16);
  EXPECT_EQ(mem16(stack_top() + 6), kSP);  // the SP from before PUSHA
  for (int i = 0; i < 4; ++i) step();
  for (int r = 0; r < 8; ++r) EXPECT_EQ(reg(r), values[r]) << "register " << r;
}

// POP Ew pops the word before it fetches the displacement.
TEST_F(CpuTest, PopEwPopsBeforeFetchingTheDisplacement) {
  put16(stack_top(), 0xBEEF);
  reg(WS_BX) = 0x0040;
  load({0x8F, 0x47, 0x02});  // POP [BX+2]
  test_bus_logging = true;
  EXPECT_EQ(step(), 3);
  ASSERT_GE(test_bus_log.size(), 5u);
  EXPECT_EQ(test_bus_log[2].address, stack_top() - 2);      // popped low byte
  EXPECT_EQ(test_bus_log[4].address, phys(kCS, kIP + 2));   // then the displacement
  EXPECT_EQ(mem16(phys(kDS, 0x42)), 0xBEEF);
  EXPECT_EQ(reg(WS_SP), kSP + 2);
}

TEST_F(CpuTest, EnterBuildsFrames) {
  reg(WS_BP) = 0x0300;
  put16(phys(kSS, 0x02FE), 0xAAAA);  // the word at old BP - 2
  load({0xC8, 0x04, 0x00, 0x00});    // ENTER 4,0
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(mem16(phys(kSS, kSP - 2)), 0x0300);
  EXPECT_EQ(reg(WS_BP), kSP - 2);
  EXPECT_EQ(reg(WS_SP), kSP - 2 - 4);

  SetUp();
  reg(WS_BP) = 0x0300;
  put16(phys(kSS, 0x02FE), 0xAAAA);
  load({0xC8, 0x04, 0x00, 0x02});  // ENTER 4,2
  EXPECT_EQ(step(), 8 + 4);
  EXPECT_EQ(mem16(phys(kSS, kSP - 2)), 0x0300);      // old BP
  EXPECT_EQ(mem16(phys(kSS, kSP - 4)), 0xAAAA);      // copied frame pointer
  EXPECT_EQ(mem16(phys(kSS, kSP - 6)), kSP - 2);     // the new frame
  EXPECT_EQ(reg(WS_BP), kSP - 2);
  EXPECT_EQ(reg(WS_SP), kSP - 6 - 4);

  load({0xC9});  // LEAVE
  EXPECT_EQ(step(), 3);
  EXPECT_EQ(reg(WS_SP), kSP);
  EXPECT_EQ(reg(WS_BP), 0x0300);

  // Level 1 copies no outer pointer but still pushes the new frame pointer.
  SetUp();
  reg(WS_BP) = 0x0300;
  load({0xC8, 0x04, 0x00, 0x01});  // ENTER 4,1
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(mem16(phys(kSS, kSP - 2)), 0x0300);
  EXPECT_EQ(mem16(phys(kSS, kSP - 4)), kSP - 2);
  EXPECT_EQ(reg(WS_BP), kSP - 2);
  EXPECT_EQ(reg(WS_SP), kSP - 4 - 4);

  // A segment prefix moves where the outer frame pointers are read from;
  // the pushes still go to the stack.
  SetUp();
  reg(WS_BP) = 0x0300;
  put16(phys(kSS, 0x02FE), 0xAAAA);
  put16(phys(kDS, 0x02FE), 0xBBBB);
  load({0x3E, 0xC8, 0x04, 0x00, 0x02});  // DS: ENTER 4,2
  EXPECT_EQ(step(), 8 + 4);
  EXPECT_EQ(mem16(phys(kSS, kSP - 4)), 0xBBBB);
  EXPECT_EQ(mem16(phys(kSS, kSP - 6)), kSP - 2);
}

TEST_F(CpuTest, SoftwareInterruptFrameAndIret) {
  put16(0x10 * 4, 0x0400);
  put16(0x10 * 4 + 2, 0x5000);
  set_flags(kTF | kZF);
  load({0xCD, 0x10});  // INT 0x10
  EXPECT_EQ(step(), 41);
  uint32_t s = stack_top();
  EXPECT_EQ(reg(WS_SP), kSP - 6);
  EXPECT_EQ(mem16(s), kIP + 2);
  EXPECT_EQ(mem16(s + 2), kCS);
  EXPECT_EQ(mem16(s + 4), kWsCpuFlagsFixed | kTF | kZF);
  EXPECT_EQ(flags(), kWsCpuFlagsFixed | kZF);
  EXPECT_EQ(ws_cpu.sregs[WS_CS], 0x5000);
  EXPECT_EQ(ws_cpu.ip, 0x0400);

  load({0xCF});  // IRET, first at its branch target: one cycle more
  EXPECT_EQ(step(), 10 + 1);
  EXPECT_EQ(ws_cpu.sregs[WS_CS], kCS);
  EXPECT_EQ(ws_cpu.ip, kIP + 2);
  EXPECT_EQ(flags(), kWsCpuFlagsFixed | kTF | kZF);
  EXPECT_EQ(reg(WS_SP), kSP);
}

TEST_F(CpuTest, Int3AndIntoUseTheirVectors) {
  const struct { std::vector<uint8_t> code; uint16_t flags; uint16_t vector; } cases[] = {
      {{0xCC}, 0, 3}, {{0xCE}, kOF, 4}};
  for (const auto& c : cases) {
    SetUp();
    put16(c.vector * 4, 0x0600 + c.vector);
    put16(c.vector * 4 + 2, 0x0900);
    set_flags(c.flags);
    load(c.code);
    step();
    EXPECT_EQ(ws_cpu.ip, 0x0600 + c.vector) << int(c.code[0]);
    EXPECT_EQ(ws_cpu.sregs[WS_CS], 0x0900) << int(c.code[0]);
    EXPECT_EQ(mem16(stack_top()), kIP + 1) << int(c.code[0]);
  }
}

// Each condition against single flags, worked out from the instruction set
// (T = taken) for 70 JO, 71 JNO, ... 7F JG in opcode order.
TEST_F(CpuTest, ConditionalJumpsReadTheirFlags) {
  const struct { uint16_t flags; const char* taken; } cases[] = {
      {0, "NTNTNTNTNTNTNTNT"},   {kCF, "NTTNNTTNNTNTNTNT"}, {kZF, "NTNTTNTNNTNTNTTN"},
      {kPF, "NTNTNTNTNTTNNTNT"}, {kSF, "NTNTNTNTTNNTTNTN"}, {kOF, "TNNTNTNTNTNTTNTN"},
  };
  for (const auto& c : cases) {
    for (int cc = 0; cc < 16; ++cc) {
      SetUp();
      set_flags(c.flags);
      load({uint8_t(0x70 + cc), 0x10});
      step();
      bool taken = c.taken[cc] == 'T';
      EXPECT_EQ(ws_cpu.ip, taken ? kIP + 2 + 0x10 : kIP + 2) << "flags " << c.flags << " opcode " << 0x70 + cc;
    }
  }
}

// JL and JGE follow the instruction set: SF != OF alone decides.
TEST_F(CpuTest, SignedConditionsIgnoreZfWhereTheyShould) {
  const struct { uint16_t f; bool jl, jge, jle, jg; } cases[] = {
      {0, false, true, false, true},
      {kZF, false, true, true, false},
      {kSF, true, false, true, false},
      {kOF, true, false, true, false},
      {kSF | kOF, false, true, false, true},
      {kZF | kSF, true, false, true, false},
      {kZF | kOF, true, false, true, false},  // e.g. 0x80 + 0x80 in AL
      {kZF | kSF | kOF, false, true, true, false},
  };
  for (const auto& c : cases) {
    const bool expect[4] = {c.jl, c.jge, c.jle, c.jg};
    for (int i = 0; i < 4; ++i) {
      SetUp();
      set_flags(c.f);
      load({uint8_t(0x7C + i), 0x10});
      int cost = step();
      SCOPED_TRACE("flags " + std::to_string(c.f) + " opcode " + std::to_string(0x7C + i));
      EXPECT_EQ(ws_cpu.ip, expect[i] ? kIP + 2 + 0x10 : kIP + 2);
      EXPECT_EQ(cost, expect[i] ? 4 : 1);
    }
  }
}

TEST_F(CpuTest, AddOfTwoMinimaThenJlBranches) {
  load({0xB0, 0x80, 0xB3, 0x80, 0x00, 0xD8, 0x7C, 0x02});  // MOV AL,80; MOV BL,80; ADD AL,BL; JL +2
  for (int i = 0; i < 4; ++i) step();
  EXPECT_EQ(ws_cpu.ip, kIP + 8 + 2);
}

TEST_F(CpuTest, LoopsAndJcxz) {
  const struct { uint8_t op; uint16_t cx; uint16_t f; bool taken; int cost; uint16_t cx_out; } cases[] = {
      {0xE2, 2, 0, true, 5, 1}, {0xE2, 1, 0, false, 2, 0}, {0xE2, 0, 0, true, 5, 0xFFFF},
      {0xE1, 2, kZF, true, 6, 1}, {0xE1, 2, 0, false, 3, 1}, {0xE1, 1, kZF, false, 3, 0},
      {0xE0, 2, 0, true, 6, 1}, {0xE0, 2, kZF, false, 3, 1},
      {0xE3, 0, 0, true, 4, 0}, {0xE3, 1, 0, false, 1, 1},
  };
  for (const auto& c : cases) {
    SetUp();
    reg(WS_CX) = c.cx;
    set_flags(c.f);
    load({c.op, 0xFC});  // back 4
    SCOPED_TRACE(std::to_string(c.op) + " cx " + std::to_string(c.cx));
    EXPECT_EQ(step(), c.cost);
    EXPECT_EQ(ws_cpu.ip, c.taken ? kIP - 2 : kIP + 2);
    EXPECT_EQ(reg(WS_CX), c.cx_out);
  }
}

TEST_F(CpuTest, CallsAndReturns) {
  // Targets at odd addresses cost one cycle more.
  load({0xE8, 0x00, 0x10});  // CALL +0x1000
  EXPECT_EQ(step(), 5 + 1);
  EXPECT_EQ(ws_cpu.ip, kIP + 3 + 0x1000);
  EXPECT_EQ(mem16(stack_top()), kIP + 3);
  load({0xC2, 0x04, 0x00});  // RET 4
  EXPECT_EQ(step(), 6 + 1);
  EXPECT_EQ(ws_cpu.ip, kIP + 3);
  EXPECT_EQ(reg(WS_SP), kSP + 4);

  SetUp();
  load({0x9A, 0x34, 0x12, 0x78, 0x56});  // CALL 5678:1234
  EXPECT_EQ(step(), 9);
  EXPECT_EQ(ws_cpu.sregs[WS_CS], 0x5678);
  EXPECT_EQ(ws_cpu.ip, 0x1234);
  EXPECT_EQ(mem16(stack_top()), kIP + 5);
  EXPECT_EQ(mem16(stack_top() + 2), kCS);
  load({0xCB});  // RETF
  EXPECT_EQ(step(), 8 + 1);
  EXPECT_EQ(ws_cpu.sregs[WS_CS], kCS);
  EXPECT_EQ(ws_cpu.ip, kIP + 5);

  SetUp();
  load({0x9A, 0x34, 0x12, 0x78, 0x56});
  step();
  load({0xCA, 0x06, 0x00});  // RETF 6
  EXPECT_EQ(step(), 9 + 1);
  EXPECT_EQ(ws_cpu.sregs[WS_CS], kCS);
  EXPECT_EQ(ws_cpu.ip, kIP + 5);
  EXPECT_EQ(reg(WS_SP), kSP + 6);

  // CALL BX pushes the address after the instruction; PUSH [BX] the word.
  SetUp();
  reg(WS_BX) = 0x0040;
  put16(phys(kDS, 0x0040), 0xBEEF);
  load({0xFF, 0x37});  // PUSH [BX]
  EXPECT_EQ(step(), 2);
  EXPECT_EQ(mem16(stack_top()), 0xBEEF);
  load({0xFF, 0xD3});  // CALL BX
  EXPECT_EQ(step(), 5);
  EXPECT_EQ(ws_cpu.ip, 0x0040);
  EXPECT_EQ(mem16(stack_top()), kIP + 4);
  EXPECT_EQ(reg(WS_SP), kSP - 4);

  // CALL FAR [BX]: the segment word is at +2 within the 16-bit offset.
  SetUp();
  reg(WS_BX) = 0xFFFE;
  put16(phys(kDS, 0xFFFE), 0x0010);
  put16(phys(kDS, 0x0000), 0x0020);
  load({0xFF, 0x1F});
  EXPECT_EQ(step(), 13);
  EXPECT_EQ(ws_cpu.ip, 0x0010);
  EXPECT_EQ(ws_cpu.sregs[WS_CS], 0x0020);
  EXPECT_EQ(mem16(stack_top()), kIP + 2);

  // CALL FAR [BP] with BP = SP - 4: the return address is pushed over the
  // pointer before it is read, so the call lands on its own return address.
  SetUp();
  reg(WS_BP) = kSP - 4;
  put16(phys(kSS, kSP - 4), 0x0010);
  put16(phys(kSS, kSP - 2), 0x0020);
  load({0xFF, 0x5E, 0x00});  // CALL FAR [BP+0]
  step();
  EXPECT_EQ(ws_cpu.ip, kIP + 3);
  EXPECT_EQ(ws_cpu.sregs[WS_CS], kCS);
  EXPECT_EQ(reg(WS_SP), kSP - 4);
}

// Signed bounds; the fault returns past the BOUND.
TEST_F(CpuTest, BoundChecksSignedAndTakesVector5) {
  put16(5 * 4, 0x0700);
  put16(5 * 4 + 2, 0x0800);
  put16(phys(kDS, 0x0010), 0xFFF0);  // -16
  put16(phys(kDS, 0x0012), 0x0020);  // 32
  const struct { uint16_t v; bool out; } cases[] = {
      {0xFFF0, false}, {0x0020, false}, {0xFFFF, false}, {0x0000, false},
      {0xFFEF, true}, {0x0021, true}, {0x8000, true}, {0x7FFF, true}};
  for (const auto& c : cases) {
    ws_cpu.sregs[WS_CS] = kCS;
    ws_cpu.ip = kIP;
    reg(WS_SP) = kSP;
    reg(WS_AX) = c.v;
    load({0x62, 0x06, 0x10, 0x00});  // BOUND AX,[0x0010]
    EXPECT_EQ(step(), c.out ? 52 : 14) << c.v;
    EXPECT_EQ(ws_cpu.ip, c.out ? 0x0700 : kIP + 4) << c.v;
    if (c.out) {
      EXPECT_EQ(mem16(stack_top()), kIP + 4) << c.v;
    }
  }
}

TEST_F(CpuTest, IoWordsUseTwoConsecutivePorts) {
  reg(WS_DX) = 0x00FE;
  reg(WS_AX) = 0xBBAA;
  load({0xEF});  // OUT DX,AX
  test_bus_logging = true;
  EXPECT_EQ(step(), 5);
  EXPECT_EQ(test_ports[0xFE], 0xAA);
  EXPECT_EQ(test_ports[0xFF], 0xBB);

  test_ports[0xFF] = 0x11;
  test_ports[0x00] = 0x22;
  reg(WS_DX) = 0x00FF;
  load({0xED});  // IN AX,DX
  test_bus_log.clear();
  EXPECT_EQ(step(), 5);
  EXPECT_EQ(reg(WS_AX), 0x2211);
  std::vector<uint32_t> ports;
  for (const BusEvent& e : test_bus_log)
    if (e.kind == 'i') ports.push_back(e.address);
  EXPECT_EQ(ports, (std::vector<uint32_t>{0xFF, 0x100}));  // the bus keeps the low 8 bits

  test_ports[0x42] = 0x5A;
  load({0xE4, 0x42});  // IN AL,0x42
  EXPECT_EQ(step(), 7);
  EXPECT_EQ(reg(WS_AX) & 0xFF, 0x5A);
}

TEST_F(CpuTest, IdleLoopSkip) {
  load({0xEB, 0xFE});  // JMP $
  EXPECT_EQ(ws_cpu_run(1000), 1000);  // 996 mod 12 = 0 ends the slice
  EXPECT_EQ(ws_cpu.ip, kIP);

  step(1005);
  EXPECT_EQ(ws_cpu_cycles, 1001 % 12);
  // The 4 cycles are charged before the remainder is taken: 46 mod 12.
  step(50);
  EXPECT_EQ(ws_cpu_cycles, 10);

  // NOP; JMP back to the NOP.
  SetUp();
  load({0x90, 0xEB, 0xFD});
  EXPECT_EQ(step(1000), 1000 - 999 % 15);

  // NOP followed by something else costs 1.
  SetUp();
  load({0x90, 0xEB, 0xFE});
  EXPECT_EQ(step(1000), 1);
}

TEST_F(CpuTest, IdleSkipIsOffAfterPopSsMovSregOrLock) {
  const struct { const char* name; std::vector<uint8_t> code; } cases[] = {
      {"POP SS", {0x17, 0xEB, 0xFE}},
      {"MOV ES,AX", {0x8E, 0xC0, 0xEB, 0xFE}},
      {"MOV with reg field 6", {0x8E, 0xF0, 0xEB, 0xFE}},
      {"LOCK", {0xF0, 0xEB, 0xFE}},
  };
  for (const auto& c : cases) {
    SetUp();
    put16(stack_top(), kSS);
    load(c.code);
    step();
    EXPECT_EQ(ws_cpu_no_idle_skip, 1) << c.name;
    const int cost = 4 + (ws_cpu.ip & 1);  // a jump to an odd address costs 1 more
    EXPECT_EQ(step(1000), cost) << c.name;
    ws_cpu_cycles = 1000;
    EXPECT_EQ(step(1000), cost) << c.name;  // stays off
  }
  ws_cpu_reset();
  EXPECT_EQ(ws_cpu_no_idle_skip, 0);
}

TEST_F(CpuTest, SegmentRegisterMoves) {
  reg(WS_AX) = 0x1234;
  load({0x8E, 0xD8});  // MOV DS,AX
  EXPECT_EQ(step(), 2);
  EXPECT_EQ(ws_cpu.sregs[WS_DS], 0x1234);
  // Reg fields 4-7 name the segment register of their low two bits.
  load({0x8E, 0xE0});  // reg field 4 -> ES
  EXPECT_EQ(step(), 2);
  EXPECT_EQ(ws_cpu.sregs[WS_ES], 0x1234);
  reg(WS_AX) = 0x4321;
  load({0x8E, 0xF8});  // reg field 7 -> DS
  step();
  EXPECT_EQ(ws_cpu.sregs[WS_DS], 0x4321);
  // MOV Ew,Sw with reg field 4-7 stores the segment register of the low two bits.
  load({0x8C, 0xEB});  // reg field 5 -> CS
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(reg(WS_BX), kCS);
  load({0x8C, 0xD1});  // MOV CX,SS
  step();
  EXPECT_EQ(reg(WS_CX), kSS);
}

// Memory-only encodings with a register ModRM address memory through the
// second table: rm selects a register pair, with SS for a BP base.
TEST_F(CpuTest, RegisterFormsUseTheSecondAddressTable) {
  const uint16_t values[8] = {0x0001, 0x0010, 0x0020, 0x0100, 0x0200, 0x0400, 0x1000, 0x2000};
  const struct { uint16_t offset; bool stack; } table[8] = {
      {0x0100 + 0x0001, false},  // BX + AX
      {0x0100 + 0x0010, false},  // BX + CX
      {0x0400 + 0x0020, true},   // BP + DX
      {0x0400 + 0x0100, true},   // BP + BX
      {0x1000 + 0x0200, false},  // SI + SP
      {0x2000 + 0x0400, false},  // DI + BP
      {0x0400 + 0x1000, true},   // BP + SI
      {0x0100 + 0x2000, false},  // BX + DI
  };
  for (int rm = 0; rm < 8; ++rm) {
    SCOPED_TRACE("rm " + std::to_string(rm));
    const uint16_t off = table[rm].offset;
    const uint32_t at = phys(table[rm].stack ? kSS : kDS, off);
    auto prepare = [&](std::initializer_list<uint8_t> code) {
      SetUp();
      for (int r = 0; r < 8; ++r) reg(r) = values[r];
      put16(at, 0x1234);
      put16(at + 2, 0x5678);
      load(code);
    };
    // LEA CX,rm stores the sum itself; 1 cycle.
    prepare({0x8D, uint8_t(0xC8 | rm)});
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(reg(WS_CX), off);
    // LES / LDS DX,rm load the far pointer there; 8 cycles, and one more
    // per word at an odd address.
    const int odd_words = (off & 1) * 2;
    prepare({0xC4, uint8_t(0xD0 | rm)});
    EXPECT_EQ(step(), 8 + odd_words);
    EXPECT_EQ(reg(WS_DX), 0x1234);
    EXPECT_EQ(ws_cpu.sregs[WS_ES], 0x5678);
    prepare({0xC5, uint8_t(0xD0 | rm)});
    step();
    EXPECT_EQ(ws_cpu.sregs[WS_DS], 0x5678);
    // JMP FAR rm and CALL FAR rm go through the pointer there.
    prepare({0xFF, uint8_t(0xE8 | rm)});
    step();
    EXPECT_EQ(ws_cpu.ip, 0x1234);
    EXPECT_EQ(ws_cpu.sregs[WS_CS], 0x5678);
    prepare({0xFF, uint8_t(0xD8 | rm)});
    step();
    EXPECT_EQ(ws_cpu.ip, 0x1234);
    EXPECT_EQ(ws_cpu.sregs[WS_CS], 0x5678);
    EXPECT_EQ(mem16(stack_top()), kIP + 2);
    // BOUND DI (0x2000) reads its bounds there: 0x1234..0x5678.
    prepare({0x62, uint8_t(0xF8 | rm)});
    EXPECT_EQ(step(), 14 + odd_words);
    EXPECT_EQ(ws_cpu.ip, kIP + 2);
  }
  // A segment prefix applies to the second table too.
  SetUp();
  reg(WS_BX) = 0x0030;
  reg(WS_AX) = 0x0002;
  put16(phys(kES, 0x0032), 0xCAFE);
  load({0x26, 0xC5, 0xD0});  // ES: LDS DX,[BX+AX]
  step();
  EXPECT_EQ(reg(WS_DX), 0xCAFE);
}

TEST_F(CpuTest, LeaAndFarPointerLoads) {
  reg(WS_BX) = 0xFFF0;
  reg(WS_SI) = 0x0020;
  load({0x8D, 0x40, 0x05});  // LEA AX,[BX+SI+5]
  step();
  EXPECT_EQ(reg(WS_AX), 0x0015);

  reg(WS_BX) = 0xFFFE;
  put16(phys(kDS, 0xFFFE), 0x1234);
  put16(phys(kDS, 0x0000), 0x5678);
  load({0xC4, 0x3F});  // LES DI,[BX]
  EXPECT_EQ(step(), 6);
  EXPECT_EQ(reg(WS_DI), 0x1234);
  EXPECT_EQ(ws_cpu.sregs[WS_ES], 0x5678);
}

TEST_F(CpuTest, DirectAddressWordWrapsAndXlat) {
  test_mem[phys(kDS, 0xFFFF)] = 0x34;
  test_mem[phys(kDS, 0x0000)] = 0x12;
  load({0xA1, 0xFF, 0xFF});  // MOV AX,[FFFF]
  step();
  EXPECT_EQ(reg(WS_AX), 0x1234);

  reg(WS_BX) = 0xFFFF;
  reg(WS_AX) = 0x0002;
  test_mem[phys(kES, 0x0001)] = 0x77;
  load({0x26, 0xD7});  // ES: XLAT
  EXPECT_EQ(step(), 5);
  EXPECT_EQ(reg(WS_AX), 0x0077);

  test_mem[phys(kES, 0x0010)] = 0x99;
  load({0x26, 0xA0, 0x10, 0x00});  // MOV AL,ES:[0010]
  step();
  EXPECT_EQ(reg(WS_AX) & 0xFF, 0x99);
}
