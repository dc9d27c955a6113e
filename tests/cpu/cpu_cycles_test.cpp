// The cost of every opcode form, register and memory operand alike.
#include "cpu_fixture.h"

namespace {

struct CostRow {
  std::vector<uint8_t> code;
  int cost;
  uint16_t flags = 0;
};

// ModRM instructions appear twice: register operand CL/CX (rm 1) and
// memory operand [BX] (rm 7). tail: bytes after ModRM and displacement.
void add_modrm(std::vector<CostRow>& rows, std::vector<uint8_t> opcode, int reg,
               std::vector<uint8_t> tail, int reg_cost, int mem_cost) {
  for (int mem = 0; mem < 2; ++mem) {
    CostRow r;
    r.code = opcode;
    r.code.push_back(uint8_t(mem ? (reg << 3 | 7) : (0xC0 | reg << 3 | 1)));
    r.code.insert(r.code.end(), tail.begin(), tail.end());
    r.cost = mem ? mem_cost : reg_cost;
    rows.push_back(r);
  }
}

std::vector<CostRow> cost_rows() {
  std::vector<CostRow> rows;
  auto one = [&rows](std::vector<uint8_t> code, int cost, uint16_t f = 0) { rows.push_back({code, cost, f}); };
  auto both = [&rows](std::vector<uint8_t> op, int reg, std::vector<uint8_t> tail, int rc, int mc) {
    add_modrm(rows, op, reg, tail, rc, mc);
  };

  // ADD OR ADC SBB AND SUB XOR CMP, six forms each.
  for (int op = 0; op < 8; ++op) {
    uint8_t b = uint8_t(op << 3);
    both({b}, 2, {}, 1, op == 7 ? 2 : 3);
    both({uint8_t(b + 1)}, 2, {}, 1, op == 7 ? 2 : 3);
    both({uint8_t(b + 2)}, 2, {}, 1, 2);
    both({uint8_t(b + 3)}, 2, {}, 1, 2);
    one({uint8_t(b + 4), 0x01}, 1);
    one({uint8_t(b + 5), 0x01, 0x00}, 1);
  }
  for (uint8_t seg : {0x06, 0x0E, 0x16, 0x1E}) one({seg}, 2);
  for (uint8_t seg : {0x07, 0x17, 0x1F}) one({seg}, 3);
  for (uint8_t prefix : {0x26, 0x2E, 0x36, 0x3E}) one({prefix, 0x40}, 1);  // prefixes are free
  one({0x27}, 10); one({0x2F}, 11); one({0x37}, 9); one({0x3F}, 9);
  for (int op = 0x40; op <= 0x5F; ++op) one({uint8_t(op)}, 1);
  one({0x60}, 9); one({0x61}, 9);
  // BOUND AX (2) in 2..255 at [BX]; the register form reads its bounds at
  // BX + CX = 0x13, which hold 0..0, so it faults (and the two words at an
  // odd address cost 1 each).
  both({0x62}, 0, {}, 52 + 2, 14);
  for (uint8_t op : {0x0F, 0x63, 0x64, 0x65, 0x66, 0x67}) one({op}, 1);
  one({0xF1}, 10);
  one({0x68, 0x34, 0x12}, 1);
  both({0x69}, 0, {0x02, 0x00}, 3, 4);
  one({0x6A, 0x80}, 1);
  both({0x6B}, 0, {0x02}, 3, 4);
  one({0x6C}, 5); one({0x6D}, 5); one({0x6E}, 5); one({0x6F}, 5);
  for (int cc = 0; cc < 16; ++cc) one({uint8_t(0x70 + cc), 0x02}, cc & 1 ? 4 : 1);
  // All flags set: SF = OF, so JL is not taken and JGE is.
  const int all_set[16] = {4, 1, 4, 1, 4, 1, 4, 1, 4, 1, 4, 1, 1, 4, 4, 1};
  for (int cc = 0; cc < 16; ++cc)
    one({uint8_t(0x70 + cc), 0x02}, all_set[cc], kOF | kCF | kZF | kSF | kPF);
  for (int reg = 0; reg < 8; ++reg) {
    both({0x80}, reg, {0x01}, 1, 3);
    both({0x81}, reg, {0x01, 0x00}, 1, 3);
    both({0x82}, reg, {0x01}, 1, 3);
    both({0x83}, reg, {0x01}, 1, 3);
  }
  both({0x84}, 2, {}, 1, 2); both({0x85}, 2, {}, 1, 2);
  both({0x86}, 2, {}, 3, 5); both({0x87}, 2, {}, 3, 5);
  for (uint8_t op : {0x88, 0x89, 0x8A, 0x8B}) both({op}, 2, {}, 1, 1);
  both({0x8C}, 0, {}, 1, 1);
  both({0x8D}, 0, {}, 1, 1);
  both({0x8E}, 0, {}, 2, 3);
  both({0x8F}, 0, {}, 1, 3);
  one({0x90}, 1);
  for (int op = 0x91; op <= 0x97; ++op) one({uint8_t(op)}, 3);
  one({0x98}, 1); one({0x99}, 1);
  one({0x9A, 0x00, 0x00, 0x00, 0x10}, 9);
  one({0x9B}, 10); one({0x9C}, 2); one({0x9D}, 3); one({0x9E}, 4); one({0x9F}, 2);
  one({0xA0, 0x10, 0x00}, 1); one({0xA1, 0x10, 0x00}, 1);
  one({0xA2, 0x10, 0x00}, 1); one({0xA3, 0x10, 0x00}, 1);
  one({0xA4}, 5); one({0xA5}, 5); one({0xA6}, 6); one({0xA7}, 6);
  one({0xA8, 0x01}, 1); one({0xA9, 0x01, 0x00}, 1);
  one({0xAA}, 3); one({0xAB}, 3); one({0xAC}, 3); one({0xAD}, 3); one({0xAE}, 4); one({0xAF}, 4);
  for (int op = 0xB0; op <= 0xB7; ++op) one({uint8_t(op), 0x01}, 1);
  for (int op = 0xB8; op <= 0xBF; ++op) one({uint8_t(op), 0x01, 0x00}, 1);
  for (int reg = 0; reg < 8; ++reg) {
    both({0xC0}, reg, {0x01}, 3, 5);
    both({0xC1}, reg, {0x01}, 3, 5);
    both({0xD0}, reg, {}, 1, 3);
    both({0xD1}, reg, {}, 1, 3);
    both({0xD2}, reg, {}, 3, 5);  // whatever the count (CL = 3)
    both({0xD3}, reg, {}, 3, 5);
  }
  one({0xC2, 0x02, 0x00}, 6); one({0xC3}, 6);
  both({0xC4}, 0, {}, 8 + 2, 6); both({0xC5}, 0, {}, 8 + 2, 6);  // register form: 0x13, odd
  both({0xC6}, 0, {0x01}, 1, 1); both({0xC7}, 0, {0x01, 0x00}, 1, 1);
  one({0xC8, 0x04, 0x00, 0x00}, 8);
  one({0xC8, 0x04, 0x00, 0x01}, 8);
  one({0xC8, 0x04, 0x00, 0x03}, 8 + 2 * 4);
  one({0xC9}, 3); one({0xCA, 0x02, 0x00}, 9); one({0xCB}, 8);
  // Interrupts charge instruction and entry together (vectors are 0, even).
  one({0xCC}, 40); one({0xCD, 0x21}, 41);
  one({0xCE}, 6); one({0xCE}, 44, kOF);
  one({0xCF}, 10);
  one({0xD4, 0x0A}, 16); one({0xD5, 0x0A}, 6); one({0xD6}, 8); one({0xD7}, 5);
  for (int op = 0xD8; op <= 0xDF; ++op) one({uint8_t(op), 0x07}, 1);
  one({0xE0, 0x02}, 6); one({0xE0, 0x02}, 3, kZF);
  one({0xE1, 0x02}, 3); one({0xE1, 0x02}, 6, kZF);
  one({0xE2, 0x02}, 5); one({0xE3, 0x02}, 1);
  one({0xE4, 0x10}, 7); one({0xE5, 0x10}, 7); one({0xE6, 0x10}, 7); one({0xE7, 0x10}, 7);
  one({0xE8, 0x01, 0x00}, 5); one({0xE9, 0x01, 0x00}, 4);  // to kIP + 4, even
  one({0xEA, 0x00, 0x00, 0x00, 0x10}, 7); one({0xEB, 0x00}, 4);
  one({0xEB, 0x01}, 4 + 1);  // to an odd address
  one({0xEC}, 5); one({0xED}, 5); one({0xEE}, 5); one({0xEF}, 5);
  one({0xF0, 0x90}, 1);  // LOCK is a free prefix
  one({0xF5}, 4);
  for (int op = 0xF8; op <= 0xFD; ++op) one({uint8_t(op)}, 4);
  const int div_byte[2][2] = {{15, 16}, {17, 18}}, div_word[2][2] = {{23, 24}, {24, 25}};
  for (uint8_t op : {0xF6, 0xF7}) {
    both({op}, 0, op == 0xF6 ? std::vector<uint8_t>{0x01} : std::vector<uint8_t>{0x01, 0x00}, 1, 2);
    both({op}, 1, {}, 1, 1);
    both({op}, 2, {}, 1, 3);
    both({op}, 3, {}, 1, 3);
    both({op}, 4, {}, 3, 4);
    both({op}, 5, {}, 3, 4);
    const auto& d = op == 0xF6 ? div_byte : div_word;
    both({op}, 6, {}, d[0][0], d[0][1]);
    both({op}, 7, {}, d[1][0], d[1][1]);
  }
  // Group 5, and group 4 with reg 2-7 acting as group 5. The register
  // forms of CALL/JMP near go to CX = 3, an odd address (+1); the far forms
  // read BX + CX (0x13: 0000:0000, two words at an odd address, +2) and
  // [BX] (00FF:0002).
  const int grp5[8][2] = {{1, 3}, {1, 3}, {5 + 1, 6}, {13 + 2, 13}, {4 + 1, 6}, {10 + 2, 10}, {1, 2}, {1, 1}};
  for (int reg = 0; reg < 8; ++reg) both({0xFF}, reg, {}, grp5[reg][0], grp5[reg][1]);
  both({0xFE}, 0, {}, 1, 3);
  both({0xFE}, 1, {}, 1, 3);
  for (int reg = 2; reg < 8; ++reg) both({0xFE}, reg, {}, grp5[reg][0], grp5[reg][1]);
  // Two address registers: +2, or +1 for LEA, LES, LDS and POP.
  one({0x8A, 0x00}, 1 + 2); one({0x8A, 0x43, 0x01}, 1 + 2); one({0x8A, 0x44, 0x01}, 1);
  one({0x00, 0x00}, 3 + 2); one({0xFF, 0x30}, 2 + 2);
  one({0x69, 0x00, 0x01, 0x00}, 4 + 2);
  one({0x8D, 0x00}, 1 + 1); one({0xC4, 0x00}, 6 + 1); one({0x8F, 0x00}, 3 + 1);
  // Repeat prefixes with CX = 3; source and destination hold zeros and AL = 2.
  one({0xF3, 0x6C}, 5 + 3 * 6); one({0xF3, 0x6D}, 5 + 3 * 6);
  one({0xF3, 0x6E}, 5 + 3 * 6); one({0xF3, 0x6F}, 5 + 3 * 6);
  one({0xF3, 0xA4}, 5 + 3 * 7); one({0xF3, 0xA5}, 5 + 3 * 7);
  one({0xF3, 0xAA}, 5 + 3 * 6); one({0xF3, 0xAB}, 5 + 3 * 6);
  one({0xF3, 0xAC}, 5 + 3 * 6); one({0xF3, 0xAD}, 5 + 3 * 6);
  one({0xF3, 0xA6}, 5 + 3 * 10); one({0xF3, 0xA7}, 5 + 3 * 10);  // all equal
  one({0xF3, 0xAE}, 5 + 1 * 9); one({0xF3, 0xAF}, 5 + 1 * 9);    // first differs
  one({0xF2, 0xA6}, 5 + 1 * 10); one({0xF2, 0xA7}, 5 + 1 * 10);  // first equal
  one({0xF2, 0xAE}, 5 + 3 * 9); one({0xF2, 0xAF}, 5 + 3 * 9);
  // REPNE costs what REP does.
  one({0xF2, 0x6C}, 5 + 3 * 6); one({0xF2, 0x6E}, 5 + 3 * 6);
  one({0xF2, 0xA4}, 5 + 3 * 7); one({0xF2, 0xAA}, 5 + 3 * 6); one({0xF2, 0xAC}, 5 + 3 * 6);
  one({0xF3, 0x2E, 0xA4}, 2 + 5 + 3 * 7);
  one({0x2E, 0xF3, 0xA4}, 5 + 3 * 7);
  return rows;
}

}  // namespace

TEST_F(CpuTest, CycleCostOfEveryOpcodeForm) {
  for (const CostRow& row : cost_rows()) {
    SetUp();
    reg(WS_AX) = 0x0002;
    reg(WS_CX) = 0x0003;
    reg(WS_BX) = 0x0010;
    reg(WS_SI) = 0x0040;
    reg(WS_DI) = 0x0060;
    reg(WS_BP) = 0x0100;
    load_at(phys(kDS, 0x0010), {0x02, 0x00, 0xFF, 0x00});  // [BX]: 2, bounds 2..255
    set_flags(row.flags);
    load(row.code);
    std::string text;
    for (uint8_t b : row.code) text += " " + std::to_string(b);
    EXPECT_EQ(step(), row.cost) << "bytes" << text << " flags " << row.flags;
  }
}

TEST_F(CpuTest, HltCostsTheRestOfTheSlice) {
  load({0xF4});
  EXPECT_EQ(step(37), 37);
  EXPECT_EQ(ws_cpu_cycles, 0);
}

// Forms that fetch less (or more) than their ModRM byte suggests; a wrong
// length would run the rest of the program out of step.
TEST_F(CpuTest, InstructionLengthsOfTheUnusualForms) {
  const struct { const char* name; std::vector<uint8_t> code; size_t length; } cases[] = {
      {"ESC register form is two bytes", {0xD8, 0xC0, 0x34, 0x12}, 2},
      {"ESC skips a displacement", {0xD8, 0x06, 0x34, 0x12}, 4},
      {"ESC skips a byte displacement", {0xDF, 0x47, 0x34, 0x12}, 3},
      {"group 4 reg 6 pushes a word", {0xFE, 0x36, 0x34, 0x12}, 4},
      {"group 5 reg 7 still fetches its displacement", {0xFF, 0x7F, 0x10}, 3},
      {"group 3 reg 1 fetches no immediate", {0xF6, 0x0F, 0x01}, 2},
      {"group 3 reg 1 register form", {0xF7, 0xC8, 0x01}, 2},
      {"group 3 TEST word fetches a word", {0xF7, 0x47, 0x02, 0x01, 0x00}, 5},
      {"shift reg 6 still fetches its count", {0xC1, 0xF7, 0x01}, 3},
      {"0F is one byte", {0x0F, 0x31, 0x40}, 1},
      {"undefined 63 is one byte", {0x63, 0x40}, 1},
      {"64 is no prefix", {0x64, 0xA4}, 1},
      {"MOV Eb,Ib immediate after disp16", {0xC6, 0x87, 0x00, 0x01, 0x5A}, 5},
  };
  for (const auto& c : cases) {
    SetUp();
    reg(WS_BX) = 0x0010;
    load(c.code);
    step();
    EXPECT_EQ(ws_cpu.ip, kIP + c.length) << c.name;
  }
  EXPECT_EQ(test_mem[phys(kDS, 0x0110)], 0x5A);  // the last case stored its immediate
}

// A word at an odd address takes two bus cycles: one more per word.
TEST_F(CpuTest, WordsAtOddAddressesCostOneMore) {
  const struct { const char* name; std::vector<uint8_t> code; uint16_t bx, sp; int cost; } cases[] = {
      {"MOV AX,[BX] even", {0x8B, 0x07}, 0x0010, kSP, 1},
      {"MOV AX,[BX] odd", {0x8B, 0x07}, 0x0011, kSP, 2},
      {"MOV AL,[BX] odd", {0x8A, 0x07}, 0x0011, kSP, 1},
      {"ADD [BX],AX odd: read and write", {0x01, 0x07}, 0x0011, kSP, 3 + 2},
      {"MOV AX,[0011]", {0xA1, 0x11, 0x00}, 0, kSP, 2},
      {"MOV [0011],AX", {0xA3, 0x11, 0x00}, 0, kSP, 2},
      {"PUSH AX, SP odd", {0x50}, 0, kSP + 1, 2},
      {"POP AX, SP odd", {0x58}, 0, kSP + 1, 2},
      {"LES AX,[BX] odd: two words", {0xC4, 0x07}, 0x0011, kSP, 6 + 2},
  };
  for (const auto& c : cases) {
    SetUp();
    reg(WS_BX) = c.bx;
    reg(WS_SP) = c.sp;
    load(c.code);
    EXPECT_EQ(step(), c.cost) << c.name;
  }
}

// A one-register address waits a cycle when the instruction just before
// wrote its register, whichever way it wrote it; LEA, two-register
// addresses and a register written earlier do not wait.
TEST_F(CpuTest, AddressRegisterWrittenJustBefore) {
  const struct { const char* name; std::vector<uint8_t> before, reader; int cost; } cases[] = {
      {"INC SI; MOV AL,[SI]", {0x46}, {0x8A, 0x04}, 1 + 1},
      {"ADD SI,2; MOV AL,[SI]", {0x83, 0xC6, 0x02}, {0x8A, 0x04}, 1 + 1},
      {"ADD SI,AX; MOV AL,[SI]", {0x01, 0xC6}, {0x8A, 0x04}, 1 + 1},
      {"MOV SI,AX; MOV AL,[SI]", {0x8B, 0xF0}, {0x8A, 0x04}, 1 + 1},
      {"MOV SI,imm; MOV AL,[SI]", {0xBE, 0x10, 0x00}, {0x8A, 0x04}, 1 + 1},
      {"POP SI; MOV AL,[SI]", {0x5E}, {0x8A, 0x04}, 1 + 1},
      {"XCHG AX,SI; MOV AL,[SI]", {0x96}, {0x8A, 0x04}, 1 + 1},
      {"SHL SI,1; MOV AL,[SI]", {0xD1, 0xE6}, {0x8A, 0x04}, 1 + 1},
      {"LEA SI,[BX]; MOV AL,[SI]", {0x8D, 0x37}, {0x8A, 0x04}, 1 + 1},
      {"LODSB; MOV AL,[SI]", {0xAC}, {0x8A, 0x04}, 1 + 1},
      {"MOVSB; MOV AL,[DI]", {0xA4}, {0x8A, 0x05}, 1 + 1},
      {"MOV BL,imm; MOV AL,[BX]", {0xB3, 0x10}, {0x8A, 0x07}, 1 + 1},
      {"MOV BH,AL; MOV AL,[BX]", {0x88, 0xC7}, {0x8A, 0x07}, 1 + 1},
      {"MOV BP,SP; MOV AL,[BP+0]", {0x8B, 0xEC}, {0x8A, 0x46, 0x00}, 1 + 1},
      {"POPA; MOV AL,[BX]", {0x61}, {0x8A, 0x07}, 1 + 1},
      {"ADD SI,2; MOV [SI],AL", {0x83, 0xC6, 0x02}, {0x88, 0x04}, 1 + 1},
      {"ADD BX,2; INC byte [BX]", {0x83, 0xC3, 0x02}, {0xFE, 0x07}, 3 + 1},
      {"STOSB; MOV AL,[SI]: SI not written", {0xAA}, {0x8A, 0x04}, 1},
      {"CMP SI,AX; MOV AL,[SI]: compared, not written", {0x39, 0xC6}, {0x8A, 0x04}, 1},
      {"MOV AX,SI; MOV AL,[SI]: read, not written", {0x8B, 0xC6}, {0x8A, 0x04}, 1},
      {"INC DI; MOV AL,[SI]", {0x47}, {0x8A, 0x04}, 1},
      {"ADD SI,2; MOV AL,[disp]", {0x83, 0xC6, 0x02}, {0x8A, 0x06, 0x10, 0x00}, 1},
      {"ADD SI,2; MOV AL,[BX+SI]: two registers", {0x83, 0xC6, 0x02}, {0x8A, 0x00}, 1 + 2},
      {"ADD SI,2; LEA AX,[SI]: no access", {0x83, 0xC6, 0x02}, {0x8D, 0x04}, 1},
      {"ADD SI,2; LEA AX,[BX+SI]", {0x83, 0xC6, 0x02}, {0x8D, 0x00}, 1 + 1},
  };
  for (const auto& c : cases) {
    SetUp();
    reg(WS_BX) = 0x0010;
    reg(WS_SI) = 0x0020;
    reg(WS_DI) = 0x0030;
    load(c.before);
    step();
    load(c.reader);
    EXPECT_EQ(step(), c.cost) << c.name;
  }
  // A register written before the instruction before does not wait.
  SetUp();
  load({0x46, 0x90, 0x8A, 0x04});  // INC SI; NOP; MOV AL,[SI]
  step();
  step();
  EXPECT_EQ(step(), 1);
}

// An interrupt entry stands between an instruction and the handler's
// first: that one does not wait for what the interrupted one wrote.
TEST_F(CpuTest, AddressAfterAnInterruptEntryDoesNotWait) {
  put16(0x40, 0x0200);
  put16(0x42, kCS);
  load_at(phys(kCS, 0x0200), {0x8A, 0x04});  // handler: MOV AL,[SI]
  load({0x46});                              // INC SI
  set_flags(kIF);
  step();
  ws_cpu_interrupt(0x40);
  EXPECT_EQ(step(), 1);
}
