// The console's timing loops run on the test bus: NOP, NOP, NOP, IN AL,DX,
// the instruction under test and its glue, DEC CX, JNZ back (an even
// address), 1000 times. Each row gives the horizontal-blank lines the loop
// took on the hardware; a line is 256 cycles, so an iteration takes the
// whole number of cycles nearest lines x 256 / 1000.
#include <cmath>
#include <string>

#include "cpu_fixture.h"

namespace {

constexpr uint16_t kHandlerCS = 0x0600;
constexpr uint16_t kData = 0x0040;  // [disp16] operands: two words here
constexpr uint16_t kCodeSeg = 0x1000;  // CpuTest::kCS, for far targets
constexpr uint16_t kDataSeg = 0x2000;  // CpuTest::kDS, for LDS to keep
constexpr uint16_t kLoopCount = 1000;

struct TimingRow {
  const char* name;
  std::vector<uint8_t> body;  // at kIP + 4; branch targets in it are worked out by hand
  int lines;
  uint16_t data0 = 0x0007, data1 = 0x7FFF;
  bool filler = true;  // the NOPs and IN AL,DX in front
};

// Body addresses start at 0x104; targets below are even.
const TimingRow kRows[] = {
    {"empty loop", {}, 54},
    {"DEC CX; JNZ alone", {}, 19, 0x0007, 0x7FFF, false},
    // The hardware's DEC CX; NOP; NOP; JNZ: the same bytes and costs.
    {"NOP; NOP; DEC CX; JNZ", {0x90, 0x90}, 31, 0x0007, 0x7FFF, false},
    {"NOP", {0x90}, 58},
    {"MOV AL,[disp]", {0xA0, 0x40, 0x00}, 58},
    {"MOV AL,[m]", {0x8A, 0x06, 0x40, 0x00}, 58},
    {"MOV [m],AL", {0x88, 0x06, 0x40, 0x00}, 58},
    {"MOV AL,[BX+SI]", {0x8A, 0x00}, 66},
    {"MOV [BX+SI],AX", {0x89, 0x00}, 66},
    {"MOV AX,DS", {0x8C, 0xD8}, 58},
    {"MOV ES,AX", {0x8E, 0xC0}, 62},
    {"MOV ES,[m]", {0x8E, 0x06, 0x40, 0x00}, 66},
    {"LEA AX,[disp]", {0x8D, 0x06, 0x40, 0x00}, 58},
    {"LEA AX,[BX+SI]", {0x8D, 0x00}, 62},
    {"LEA register form", {0x8D, 0xC7}, 58},
    {"LES AX,[disp]", {0xC4, 0x06, 0x40, 0x00}, 78},
    {"LES AX,[BX+SI]", {0xC4, 0x00}, 82},
    {"LES register form", {0xC4, 0xC7}, 86},
    {"LDS register form", {0xC5, 0xC7}, 86, 0x0007, kDataSeg},
    {"LES register form on AX, just written by IN", {0xC4, 0xC0}, 86, 0x0000},
    {"ADD SI,2; MOV AL,[SI]: SI written just before", {0x83, 0xC6, 0x02, 0x8A, 0x04}, 66},
    {"ADD BX,2; MOV AL,[BX+SI]", {0x83, 0xC3, 0x02, 0x8A, 0x00}, 70},
    {"ADD BX,2; LEA AX,[BX+SI]", {0x83, 0xC3, 0x02, 0x8D, 0x00}, 66},
    {"XCHG AX,BP", {0x95}, 66},
    {"XCHG AL,[m]", {0x86, 0x06, 0x40, 0x00}, 74},
    {"XLAT", {0xD7}, 74},
    {"LAHF", {0x9F}, 62},
    {"SAHF", {0x9E}, 70},
    {"PUSHF, POP DI", {0x9C, 0x5F}, 66},
    {"PUSH AX, POPF", {0x50, 0x9D}, 70},
    {"SALC", {0xD6}, 86},
    {"ADD AL,imm", {0x04, 0x01}, 58},
    {"INC AX", {0x40}, 58},
    {"ADD AL,[m]", {0x02, 0x06, 0x40, 0x00}, 62},
    {"CMP [m],AL", {0x38, 0x06, 0x40, 0x00}, 62},
    {"ADD [m],AL", {0x00, 0x06, 0x40, 0x00}, 66},
    {"ADC [BX+SI],AX", {0x11, 0x00}, 74},
    {"ADD byte [m],imm", {0x80, 0x06, 0x40, 0x00, 0x01}, 66},
    {"TEST byte [m],imm", {0xF6, 0x06, 0x40, 0x00, 0x01}, 62},
    {"INC byte [m]", {0xFE, 0x06, 0x40, 0x00}, 66},
    {"NOT byte [m]", {0xF6, 0x16, 0x40, 0x00}, 66},
    {"NEG byte [m]", {0xF6, 0x1E, 0x40, 0x00}, 66},
    {"SHL byte [m],1", {0xD0, 0x26, 0x40, 0x00}, 66},
    {"SHL byte [m],CL", {0xD2, 0x26, 0x40, 0x00}, 74},
    {"ROL byte [m],5", {0xC0, 0x06, 0x40, 0x00, 0x05}, 74},
    {"DAA", {0x27}, 93},
    {"DAS", {0x2F}, 97},
    {"AAA", {0x37}, 90},
    {"AAS", {0x3F}, 90},
    {"AAM", {0xD4, 0x0A}, 117},
    {"AAD", {0xD5, 0x0A}, 78},
    {"MUL byte [m]", {0xF6, 0x26, 0x40, 0x00}, 70},
    {"IMUL word [m]", {0xF7, 0x2E, 0x40, 0x00}, 70},
    {"IMUL AX,AX,3", {0x6B, 0xC0, 0x03}, 66},
    {"IMUL AX,[BX+SI],3", {0x69, 0x00, 0x03, 0x00}, 78},
    {"DIV byte [m]", {0xF6, 0x36, 0x40, 0x00}, 117},
    {"IDIV byte [m]", {0xF6, 0x3E, 0x40, 0x00}, 125},
    {"DIV word [m]", {0xF7, 0x36, 0x40, 0x00}, 148},
    {"IDIV word [m]", {0xF7, 0x3E, 0x40, 0x00}, 152},
    {"PUSH AX, POP DI", {0x50, 0x5F}, 62},
    {"PUSH imm, POP DI", {0x6A, 0x01, 0x5F}, 62},
    {"PUSH DS, POP DI", {0x1E, 0x5F}, 66},
    {"PUSH [m], POP DI", {0xFF, 0x36, 0x40, 0x00, 0x5F}, 66},
    {"PUSH [BX+SI], POP DI", {0xFF, 0x30, 0x5F}, 74},
    {"PUSH AX, POP ES", {0x50, 0x07}, 70},
    {"PUSH AX, POP [m]", {0x50, 0x8F, 0x06, 0x40, 0x00}, 70},
    {"PUSH AX, POP [BX+SI]", {0x50, 0x8F, 0x00}, 74},
    {"PUSHA, ADD SP,16", {0x60, 0x83, 0xC4, 0x10}, 93},
    {"ENTER 4,0", {0xC8, 0x04, 0x00, 0x00}, 86},
    {"BOUND in range", {0x62, 0x1E, 0x40, 0x00}, 109},
    {"BOUND register form", {0x62, 0xC7}, 109, 0x0000, 0x7FFF},
    {"CLC", {0xF8}, 70},
    {"STI", {0xFB}, 70},
    {"IN AL,imm", {0xE4, 0x00}, 82},
    {"OUT imm,AL", {0xE6, 0x00}, 82},
    {"IN AL,DX", {0xEC}, 74},
    {"OUT DX,AL", {0xEE}, 74},
    {"WAIT", {0x9B}, 93},
    {"0F", {0x0F}, 58},
    {"63", {0x63}, 58},
    {"ESC", {0xD8, 0xC0}, 58},
    {"F6 /1", {0xF6, 0xC8}, 58},
    {"FF /7", {0xFF, 0xF8}, 58},
    {"CS: MOV AX,[disp]", {0x2E, 0xA1, 0x40, 0x00}, 58},
    {"LOCK NOP", {0xF0, 0x90}, 58},
    {"REP NOP", {0xF3, 0x90}, 58},
    {"JMP short", {0xEB, 0x00}, 70},
    {"JMP near", {0xE9, 0x01, 0x00, 0x90}, 70},
    {"three taken JNZ", {0x75, 0x00, 0x75, 0x00, 0x75, 0x00}, 101},
    {"JMP far", {0xEA, 0x0A, 0x01, 0x00, 0x10, 0x90}, 82},
    {"JMP [m]", {0xFF, 0x26, 0x40, 0x00}, 78, 0x0108},
    {"JMP far [m]", {0xFF, 0x2E, 0x40, 0x00}, 93, 0x0108, kCodeSeg},
    {"CALL near, POP DI", {0xE8, 0x01, 0x00, 0x90, 0x5F}, 78},
    {"CALL [m], POP DI", {0xFF, 0x16, 0x40, 0x00, 0x5F}, 82, 0x0108},
    {"CALL far, POP DI x2", {0x9A, 0x0A, 0x01, 0x00, 0x10, 0x90, 0x5F, 0x5F}, 101},
    {"CALL far [m], POP DI x2", {0xFF, 0x1E, 0x40, 0x00, 0x5F, 0x5F}, 117, 0x0108, kCodeSeg},
    {"PUSH imm, RET", {0x68, 0x08, 0x01, 0xC3}, 82},
    {"PUSH CS, PUSH imm, RETF", {0x0E, 0x68, 0x0A, 0x01, 0xCB, 0x90}, 97},
    {"PUSHF, PUSH CS, PUSH imm, IRET", {0x9C, 0x0E, 0x68, 0x0A, 0x01, 0xCF}, 113},
    {"MOVSB", {0xA4}, 74},
    {"CMPSB", {0xA6}, 78},
    {"STOSB", {0xAA}, 66},
    {"LODSB", {0xAC}, 66},
    {"SCASB", {0xAE}, 70},
    {"INSB", {0x6C}, 74},
    {"OUTSB", {0x6E}, 74},
    // Exceptions with a bare IRET handler at an even address.
    {"INT3", {0xCC}, 254},
    {"INT imm", {0xCD, 0x21}, 257},
    {"INTO, OF clear", {0xCE}, 78},
    {"MOV AL,7F, ADD AL,1, NOP, INTO", {0xB0, 0x7F, 0x04, 0x01, 0x90, 0xCE}, 281},
    {"BOUND out of range", {0x62, 0x1E, 0x40, 0x00}, 300, 0x0020, 0x7FFF},
    {"AAM 0", {0xD4, 0x00}, 281},
    {"DIV by zero, NOP", {0xF6, 0x36, 0x40, 0x00, 0x90}, 289, 0x0000},
    {"IDIV by zero, NOP", {0xF6, 0x3E, 0x40, 0x00, 0x90}, 300, 0x0000},
};

class TimingTest : public CpuTest {
 protected:
  // Runs the loop at kIP + odd, entered as the loop's own branch enters it,
  // and returns the cycles of one iteration.
  double run_loop(const std::vector<uint8_t>& body, bool loop_insn = false, int odd = 0, bool filler = true) {
    ws_cpu.ip = uint16_t(kIP + odd);
    std::vector<uint8_t> code;
    if (filler) code = {0x90, 0x90, 0x90, 0xEC};
    code.insert(code.end(), body.begin(), body.end());
    if (!loop_insn) code.push_back(0x49);  // DEC CX
    code.push_back(loop_insn ? 0xE2 : 0x75);  // LOOP / JNZ
    code.push_back(uint8_t(-int(code.size()) - 1));
    load(code);
    const uint16_t end = uint16_t(ws_cpu.ip + code.size());
    ws_cpu.branch_ip = ws_cpu.ip;
    ws_cpu.window_end = uint32_t(ws_cpu.ip & 0xFFFE) + 4;
    reg(WS_CX) = kLoopCount;
    int64_t total = 0;
    for (int guard = 0; ws_cpu.ip != end && guard < 200000; ++guard) total += ws_cpu_run(1);
    // The last JNZ or LOOP falls through: 3 cycles less than taken (4 to
    // an odd address).
    return double(total + 3 + odd) / kLoopCount;
  }

  void SetUp() override {
    CpuTest::SetUp();
    reg(WS_BX) = 0x0010;
    reg(WS_SI) = 0x0020;
    reg(WS_DI) = 0x0030;
    reg(WS_DX) = 0x0000;
    for (uint16_t v : {0, 1, 3, 4, 5, 0x21}) {  // every vector used: a bare IRET
      put16(v * 4, uint16_t(0x10 * v));
      put16(v * 4 + 2, kHandlerCS);
      test_mem[phys(kHandlerCS, uint16_t(0x10 * v))] = 0xCF;
    }
  }
};

int hardware_cycles(int lines) { return int(std::lround(lines * 256 / 1000.0)); }

}  // namespace

TEST_F(TimingTest, HardwareLoopsTakeTheirMeasuredLines) {
  for (const TimingRow& row : kRows) {
    SetUp();
    put16(phys(kDS, kData), row.data0);
    put16(phys(kDS, kData + 2), row.data1);
    EXPECT_EQ(run_loop(row.body, false, 0, row.filler), hardware_cycles(row.lines))
        << row.name << " (" << row.lines << " lines)";
  }
}

TEST_F(TimingTest, LoopAndOddTargets) {
  EXPECT_EQ(run_loop({}, true), hardware_cycles(54)) << "LOOP in place of DEC CX; JNZ";
  SetUp();
  EXPECT_EQ(run_loop({}, false, 1), hardware_cycles(58)) << "branch target odd";
}

// PUSH AX (TF set in AH); POPF; NOP; the trap follows the NOP, and the
// handler clears TF in the stacked flags: ADD SP,4; POP BP; AND BP,FEFF;
// PUSH BP; SUB SP,4; IRET (15 cycles).
TEST_F(TimingTest, SingleStepTrapLoop) {
  put16(1 * 4, 0x0100);
  put16(1 * 4 + 2, kHandlerCS);
  load_at(phys(kHandlerCS, 0x0100),
          {0x83, 0xC4, 0x04, 0x5D, 0x81, 0xE5, 0xFF, 0xFE, 0x55, 0x83, 0xEC, 0x04, 0xCF});
  reg(WS_AX) = 0x0100;
  EXPECT_EQ(run_loop({0x50, 0x9D, 0x90}), hardware_cycles(261));
}

// NOP; STI; MOV AL,0 with the controller requesting all along: the request
// is taken after the MOV, and the handler clears IF in the stacked flags:
// ADD SP,4; POP AX; AND AH,FD; PUSH AX; SUB SP,4; IRET (15 cycles).
TEST_F(TimingTest, HardwareInterruptLoop) {
  put16(0x20 * 4, 0x0200);
  put16(0x20 * 4 + 2, kHandlerCS);
  load_at(phys(kHandlerCS, 0x0200),
          {0x83, 0xC4, 0x04, 0x58, 0x80, 0xE4, 0xFD, 0x50, 0x83, 0xEC, 0x04, 0xCF});
  ws_irq.request = 1;
  ws_irq.vector = 0x20;
  EXPECT_EQ(run_loop({0x90, 0xFB, 0xB0, 0x00}), hardware_cycles(293));
}

// The window's cycle is charged by the time a port access can see the
// count: JMP short to an even or odd target, NOPs, then IN AL,imm, whose
// second byte is past the window or not.
TEST_F(CpuTest, FetchWindowCycleIsCountedBeforeAPortAccess) {
  const struct { const char* name; uint8_t jump; int nops; int used_at_in; } cases[] = {
      {"IN inside the window", 0x02, 2, 4 + 2},
      {"IN's operand past it", 0x02, 3, 4 + 3 + 1},
      {"odd target: one byte less", 0x03, 2, 4 + 1 + 2 + 1},
  };
  for (const auto& c : cases) {
    SetUp();
    std::vector<uint8_t> code = {0xEB, c.jump};
    code.resize(code.size() + c.jump, 0xCC);
    code.insert(code.end(), size_t(c.nops), 0x90);
    code.push_back(0xE4);  // IN AL,0x10
    code.push_back(0x10);
    load(code);
    test_bus_logging = true;
    ws_cpu_run(100);
    int used = -1;
    for (const BusEvent& e : test_bus_log)
      if (e.kind == 'i') used = 100 - e.cycles;
    EXPECT_EQ(used, c.used_at_in) << c.name;
  }
}
