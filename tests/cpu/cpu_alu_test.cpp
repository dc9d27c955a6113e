// Arithmetic, logic, shifts, multiply and divide, decimal adjust and the
// bit and nibble operations of the 0F group.
#include "cpu_fixture.h"

namespace {

constexpr uint16_t kArith = kCF | kPF | kAF | kZF | kSF | kOF;

struct AluCase {
  const char* name;
  std::vector<uint8_t> code;
  uint16_t ax, bx, cx, dx, flags_in;
  uint16_t ax_out, bx_out, dx_out;
  uint16_t flags_out, flags_mask;  // only the bits in the mask are compared
};

// Expected values worked out by hand from the operands; the comment on a
// row gives the step that decides it.
const AluCase kAluCases[] = {
    {"ADD AL,1 at 0x7F", {0x04, 0x01}, 0x007F, 0, 0, 0, 0, 0x0080, 0, 0, kOF | kSF | kAF, kArith},
    {"SUB AL,1 at 0", {0x2C, 0x01}, 0x0000, 0, 0, 0, 0, 0x00FF, 0, 0, kCF | kAF | kSF | kPF, kArith},
    {"ADC AL,FF with CF: carry out of 0x100", {0x14, 0xFF}, 0x0000, 0, 0, 0, kCF, 0x0000, 0, 0, kCF | kZF | kPF, kArith},
    {"SBB AL,0 with CF", {0x1C, 0x00}, 0x0000, 0, 0, 0, kCF, 0x00FF, 0, 0, kCF | kAF | kSF | kPF, kArith},
    {"SBB AL,1 at 0x80 overflows", {0x1C, 0x01}, 0x0080, 0, 0, 0, 0, 0x007F, 0, 0, kOF | kAF, kArith},
    {"CMP AL,5 writes nothing", {0x3C, 0x05}, 0x0005, 0, 0, 0, 0, 0x0005, 0, 0, kZF | kPF, kArith},
    {"ADD AX,-1 (83, sign-extended)", {0x83, 0xC0, 0xFF}, 0x0001, 0, 0, 0, 0, 0x0000, 0, 0, kCF | kZF | kAF | kPF, kArith},
    {"TEST AL,BL writes nothing", {0x84, 0xD8}, 0x000F, 0x00F0, 0, 0, 0, 0x000F, 0x00F0, 0, kZF | kPF, kArith},
    {"XCHG BL,AL", {0x86, 0xC3}, 0x1234, 0x5678, 0, 0, 0, 0x1278, 0x5634, 0, 0, 0},
    {"XOR AL,BL leaves AH", {0x30, 0xD8}, 0x12F0, 0x000F, 0, 0, kCF | kOF, 0x12FF, 0x000F, 0, kSF | kPF, kArith},
    {"INC AX at FFFF keeps CF set", {0x40}, 0xFFFF, 0, 0, 0, kCF, 0x0000, 0, 0, kCF | kZF | kAF | kPF, kArith},
    {"INC AX at FFFF keeps CF clear", {0x40}, 0xFFFF, 0, 0, 0, 0, 0x0000, 0, 0, kZF | kAF | kPF, kArith},
    {"INC AL at 0x7F overflows", {0xFE, 0xC0}, 0x007F, 0, 0, 0, 0, 0x0080, 0, 0, kOF | kSF | kAF, kArith},
    {"DEC AL at 0x80 overflows", {0xFE, 0xC8}, 0x0080, 0, 0, 0, 0, 0x007F, 0, 0, kOF | kAF, kArith},
    {"NEG AL at 0 keeps OF and AF", {0xF6, 0xD8}, 0x0000, 0, 0, 0, kOF | kAF, 0x0000, 0, 0, kOF | kAF | kZF | kPF, kArith},
    {"NEG AL at 1", {0xF6, 0xD8}, 0x0001, 0, 0, 0, 0, 0x00FF, 0, 0, kCF | kSF | kPF, kArith},
    {"NOT AL touches no flag", {0xF6, 0xD0}, 0x000F, 0, 0, 0, kCF, 0x00F0, 0, 0, kCF, kArith},
    // 0xFF << 9: bit 8 is 0, so CF = 0 although bits were shifted out.
    {"SHL AL,CL with CL=9", {0xD2, 0xE0}, 0x00FF, 0, 9, 0, kOF, 0x0000, 0, 0, kOF | kZF | kPF | kAF, kArith},
    {"SHL AL,CL with CL=8 carries bit 0", {0xD2, 0xE0}, 0x0001, 0, 8, 0, 0, 0x0000, 0, 0, kCF | kZF | kPF | kAF, kArith},
    // 17 is below 0x20: the whole word is shifted out and CF (bit 16) is 0.
    {"SHL AX,CL with CL=0x11", {0xD3, 0xE0}, 0x0001, 0, 0x11, 0, 0, 0x0000, 0, 0, kZF | kPF | kAF, kArith},
    {"SHL AL,0x20 is masked to 0", {0xC0, 0xE0, 0x20}, 0x0081, 0, 0, 0, kCF | kOF, 0x0081, 0, 0, kCF | kOF, kArith},
    {"SHR AX,1 sets OF from the old top bit", {0xD1, 0xE8}, 0x8001, 0, 0, 0, 0, 0x4000, 0, 0, kCF | kOF | kAF | kPF, kArith},
    {"SAR AX,1 sets AF", {0xD1, 0xF8}, 0x8001, 0, 0, 0, kOF, 0xC000, 0, 0, kCF | kAF | kSF | kPF, kArith},
    {"SAR AL,1 leaves AF set", {0xD0, 0xF8}, 0x0081, 0, 0, 0, kAF, 0x00C0, 0, 0, kCF | kAF | kSF | kPF, kArith},
    {"SAR AL,1 leaves AF clear", {0xD0, 0xF8}, 0x0081, 0, 0, 0, 0, 0x00C0, 0, 0, kCF | kSF | kPF, kArith},
    {"SAR AL,CL leaves AF and OF", {0xD2, 0xF8}, 0x0080, 0, 3, 0, kOF, 0x00F0, 0, 0, kOF | kSF | kPF, kArith},
    {"ROL AL,1", {0xD0, 0xC0}, 0x0081, 0, 0, 0, 0, 0x0003, 0, 0, kCF | kOF, kCF | kOF},
    // 01 -> 80: the top bit changed, so OF = 1 (the ROL rule would give 0).
    {"ROR AL,1", {0xD0, 0xC8}, 0x0001, 0, 0, 0, 0, 0x0080, 0, 0, kCF | kOF, kCF | kOF},
    {"ROR AX,CL", {0xD3, 0xC8}, 0x0001, 0, 4, 0, 0, 0x1000, 0, 0, 0, kCF},
    // Two steps: 01 -> 80 (CF 1) -> C0 (CF 0); OF untouched by the CL form.
    {"RCR AL,CL through CF", {0xD2, 0xD8}, 0x0001, 0, 2, 0, kCF | kOF, 0x00C0, 0, 0, kOF, kCF | kOF},
    {"RCL AX,1", {0xD1, 0xD0}, 0x4000, 0, 0, 0, kCF, 0x8001, 0, 0, kOF, kCF | kOF},
    {"MUL BL 0x10 x 0x10", {0xF6, 0xE3}, 0x0010, 0x0010, 0, 0, kZF, 0x0100, 0x0010, 0, kCF | kOF | kZF, kCF | kOF | kZF},
    {"MUL BL 0x10 x 0x08 leaves AH clear", {0xF6, 0xE3}, 0x0010, 0x0008, 0, 0, kCF | kOF, 0x0080, 0x0008, 0, 0, kCF | kOF},
    {"IMUL BL -1 x 1", {0xF6, 0xEB}, 0x00FF, 0x0001, 0, 0, kCF | kOF, 0xFFFF, 0x0001, 0, 0, kCF | kOF},
    {"MUL BX", {0xF7, 0xE3}, 0x1234, 0x0100, 0, 0, 0, 0x3400, 0x0100, 0x0012, kCF | kOF, kCF | kOF},
    {"IMUL BX -2 x 3", {0xF7, 0xEB}, 0xFFFE, 0x0003, 0, 0, kCF, 0xFFFA, 0x0003, 0xFFFF, 0, kCF | kOF},
    {"IMUL AX,BX,-2 fits", {0x6B, 0xC3, 0xFE}, 0, 0x4000, 0, 0, 0, 0x8000, 0x4000, 0, 0, kCF | kOF},
    {"IMUL AX,BX,-2 overflows", {0x6B, 0xC3, 0xFE}, 0, 0x4001, 0, 0, 0, 0x7FFE, 0x4001, 0, kCF | kOF, kCF | kOF},
    {"IMUL AX,BX,2 overflows upward", {0x6B, 0xC3, 0x02}, 0, 0x4000, 0, 0, 0, 0x8000, 0x4000, 0, kCF | kOF, kCF | kOF},
    {"IMUL AX,BX,0x0100", {0x69, 0xC3, 0x00, 0x01}, 0, 0x0003, 0, 0, 0, 0x0300, 0x0003, 0, 0, kCF | kOF},
    // 263 / 16 = 16 rest 7.
    {"DIV BL", {0xF6, 0xF3}, 0x0107, 0x0010, 0, 0, 0, 0x0710, 0x0010, 0, 0, 0},
    {"DIV BX", {0xF7, 0xF3}, 0x0000, 0x0010, 0, 0x0001, 0, 0x1000, 0x0010, 0x0000, 0, 0},
    {"IDIV BL 200 / 1 stores 0xC8", {0xF6, 0xFB}, 0x00C8, 0x0001, 0, 0, 0, 0x00C8, 0x0001, 0, 0, 0},
    {"IDIV BL -7 / 2", {0xF6, 0xFB}, 0xFFF9, 0x0002, 0, 0, 0, 0xFFFD, 0x0002, 0, 0, 0},
    {"IDIV BX -7 / 2", {0xF7, 0xFB}, 0xFFF9, 0x0002, 0, 0xFFFF, 0, 0xFFFD, 0x0002, 0xFFFF, 0, 0},
    {"IDIV BX quotient 0x9000 is stored", {0xF7, 0xFB}, 0x9000, 0x0001, 0, 0x0000, 0, 0x9000, 0x0001, 0x0000, 0, 0},
    // 9A + 6 = A0 (AF), then A0 >= A0: + 60 = 00 (CF).
    {"DAA at 0x9A", {0x27}, 0x009A, 0, 0, 0, 0, 0x0000, 0, 0, kCF | kAF | kZF | kPF, kArith & ~kOF},
    // 94 + 6 = 9A (AF set); 9A is below A0, so no + 60 and CF stays clear.
    {"DAA at 0x94 with AF", {0x27}, 0x0094, 0, 0, 0, kAF, 0x009A, 0, 0, kAF | kSF | kPF, kArith & ~kOF},
    {"DAS at 0x0F", {0x2F}, 0x000F, 0, 0, 0, 0, 0x0009, 0, 0, kAF | kPF, kArith & ~kOF},
    {"AAA at 0x0B", {0x37}, 0x000B, 0, 0, 0, 0, 0x0101, 0, 0, kCF | kAF, kCF | kAF},
    {"AAA at 0x05 clears CF", {0x37}, 0x0005, 0, 0, 0, kCF, 0x0005, 0, 0, 0, kCF | kAF},
    {"AAS with AF", {0x3F}, 0x0205, 0, 0, 0, kAF, 0x010F, 0, 0, kCF | kAF, kCF | kAF},
    {"AAM 0x10 still divides by 10", {0xD4, 0x10}, 0x0023, 0, 0, 0, 0, 0x0305, 0, 0, kPF, kSF | kZF | kPF},
    // 100 = 10 tens, 0 units: AL is 0 but AX = 0x0A00 is not, so ZF stays clear.
    {"AAM of 100 sets ZF from the whole AX", {0xD4, 0x0A}, 0x0064, 0, 0, 0, kZF, 0x0A00, 0, 0, kPF, kSF | kZF | kPF},
    {"AAD 0x10 still multiplies by 10", {0xD5, 0x10}, 0x0305, 0, 0, 0, kPF, 0x0023, 0, 0, 0, kSF | kZF | kPF},
    {"TEST1 AL,CL on a clear bit", {0x0F, 0x10, 0xC0}, 0x00FE, 0, 0, 0, kCF | kOF, 0x00FE, 0, 0, kZF, kCF | kOF | kZF},
    {"TEST1 AX,1 on a set bit", {0x0F, 0x19, 0xC0, 0x01}, 0x0002, 0, 0, 0, kZF, 0x0002, 0, 0, 0, kZF},
    {"CLR1 AL,CL masks the bit to 3 bits", {0x0F, 0x12, 0xC0}, 0x00FF, 0, 9, 0, 0, 0x00FD, 0, 0, 0, 0},
    {"SET1 AX,15", {0x0F, 0x1D, 0xC0, 0x0F}, 0x0000, 0, 0, 0, 0, 0x8000, 0, 0, 0, 0},
    {"NOT1 AX,CL masks the bit to 4 bits", {0x0F, 0x17, 0xC0}, 0x0000, 0, 0x13, 0, 0, 0x0008, 0, 0, 0, 0},
    {"ROL4 BL", {0x0F, 0x28, 0xC3}, 0x0012, 0x0034, 0, 0, 0, 0x0013, 0x0042, 0, 0, 0},
    {"ROR4 BL", {0x0F, 0x2A, 0xC3}, 0x0012, 0x0034, 0, 0, 0, 0x0014, 0x0023, 0, 0, 0},
    {"SALC with CF", {0xD6}, 0x1200, 0, 0, 0, kCF, 0x12FF, 0, 0, kCF, kCF},
    {"LAHF", {0x9F}, 0x0000, 0, 0, 0, kCF | kZF | kOF, 0x4100, 0, 0, kCF | kZF | kOF, kArith},
    {"SAHF keeps OF", {0x9E}, 0xD500, 0, 0, 0, kOF, 0xD500, 0, 0, kOF | kSF | kZF | kAF | kPF | kCF, kArith},
    {"CMC", {0xF5}, 0, 0, 0, 0, kCF, 0, 0, 0, 0, kCF},
    {"CLC", {0xF8}, 0, 0, 0, 0, kCF | kIF | kDF, 0, 0, 0, kIF | kDF, kCF | kIF | kDF},
    {"STC", {0xF9}, 0, 0, 0, 0, 0, 0, 0, 0, kCF, kCF | kIF | kDF},
    {"CLI", {0xFA}, 0, 0, 0, 0, kCF | kIF | kDF, 0, 0, 0, kCF | kDF, kCF | kIF | kDF},
    {"STI", {0xFB}, 0, 0, 0, 0, 0, 0, 0, 0, kIF, kCF | kIF | kDF},
    {"CLD", {0xFC}, 0, 0, 0, 0, kCF | kIF | kDF, 0, 0, 0, kCF | kIF, kCF | kIF | kDF},
    {"STD", {0xFD}, 0, 0, 0, 0, 0, 0, 0, 0, kDF, kCF | kIF | kDF},
    {"CBW of 0x80", {0x98}, 0x0080, 0, 0, 0, 0, 0xFF80, 0, 0, 0, 0},
    {"CBW of 0x7F", {0x98}, 0xFF7F, 0, 0, 0, 0, 0x007F, 0, 0, 0, 0},
    {"CWD of 0x8000", {0x99}, 0x8000, 0, 0, 0, 0, 0x8000, 0, 0xFFFF, 0, 0},
    {"CWD of 0x0080", {0x99}, 0x0080, 0, 0, 0xFFFF, 0, 0x0080, 0, 0x0000, 0, 0},
    {"XCHG AX,BX", {0x93}, 0x1111, 0x2222, 0, 0, 0, 0x2222, 0x1111, 0, 0, 0},
    {"MOV AH,Ib", {0xB4, 0x5A}, 0x0011, 0, 0, 0, 0, 0x5A11, 0, 0, 0, 0},
    {"MOV BH,Ib", {0xB7, 0x5A}, 0, 0x0011, 0, 0, 0, 0, 0x5A11, 0, 0, 0},
    {"MOV DL,Ib", {0xB2, 0x5A}, 0, 0, 0, 0x1100, 0, 0, 0, 0x115A, 0, 0},
};

}  // namespace

TEST_F(CpuTest, AluResultsAndFlags) {
  for (const AluCase& c : kAluCases) {
    SetUp();
    load(c.code);
    reg(WS_AX) = c.ax;
    reg(WS_BX) = c.bx;
    reg(WS_CX) = c.cx;
    reg(WS_DX) = c.dx;
    set_flags(c.flags_in);
    step();
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ws_cpu.ip, kIP + c.code.size());
    EXPECT_EQ(reg(WS_AX), c.ax_out);
    EXPECT_EQ(reg(WS_BX), c.bx_out);
    EXPECT_EQ(reg(WS_DX), c.dx_out);
    EXPECT_EQ(flags() & c.flags_mask, c.flags_out);
    EXPECT_EQ(reg(WS_SP), kSP);  // no interrupt was taken
  }
}

TEST_F(CpuTest, AluMemoryOperandIsWrittenBackWhereItWasRead) {
  reg(WS_BX) = 0x0010;
  put16(phys(kDS, 0x0012), 0x00FF);
  load({0x83, 0x47, 0x02, 0x01});  // ADD WORD [BX+2],1
  EXPECT_EQ(step(), 3);
  EXPECT_EQ(mem16(phys(kDS, 0x0012)), 0x0100);
  ws_cpu.ip = kIP;
  load({0x80, 0x7F, 0x02, 0x00});  // CMP BYTE [BX+2],0 writes nothing
  test_bus_logging = true;
  EXPECT_EQ(step(), 3);
  for (const BusEvent& e : test_bus_log) EXPECT_NE(e.kind, 'w');
}

// Divide errors enter vector 0 with the address after the divide.
TEST_F(CpuTest, DivideFaults) {
  const struct { const char* name; std::vector<uint8_t> code; uint16_t ax, dx, bx; int cost; } cases[] = {
      {"DIV BL by zero charges", {0xF6, 0xF3}, 0x0100, 0, 0, 15 + 2},
      {"DIV byte [BX] by zero charges", {0xF6, 0x37}, 0x0100, 0, 0x0040, 16 + 2},
      {"DIV BX by zero charges", {0xF7, 0xF3}, 0x0100, 0, 0, 23 + 2},
      {"IDIV BL by zero charges", {0xF6, 0xFB}, 0x0100, 0, 0, 17 + 2},
      {"IDIV BX by zero charges", {0xF7, 0xFB}, 0x0100, 0, 0, 24 + 2},
      {"DIV BL quotient 256 is free", {0xF6, 0xF3}, 0x0100, 0, 1, 2},
      {"DIV BX quotient 0x10000 is free", {0xF7, 0xF3}, 0x0000, 1, 1, 2},
      {"IDIV BL quotient 256 is free", {0xF6, 0xFB}, 0x0100, 0, 1, 2},
      {"IDIV BX 8000:0000 / -1 is free", {0xF7, 0xFB}, 0x0000, 0x8000, 0xFFFF, 2},
  };
  for (const auto& c : cases) {
    SetUp();
    put16(0x0000, 0x5555);
    put16(0x0002, 0x6666);
    load(c.code);
    reg(WS_AX) = c.ax;
    reg(WS_DX) = c.dx;
    reg(WS_BX) = c.bx;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(step(), c.cost);
    EXPECT_EQ(ws_cpu.ip, 0x5555);
    EXPECT_EQ(ws_cpu.sregs[WS_CS], 0x6666);
    EXPECT_EQ(mem16(stack_top()), kIP + c.code.size());
    EXPECT_EQ(reg(WS_AX), c.ax);  // nothing stored
  }
}

TEST_F(CpuTest, PackedDecimalStrings) {
  // Two-digit bytes, least significant first.
  const struct { const char* name; uint8_t op; uint8_t cl; uint8_t src[3], dst[3], out[3]; uint16_t f; } cases[] = {
      // 01 + 99 = 100: 00 carry 1; 00 + 00 + 1 = 01; the third byte is beyond (3+1)/2.
      {"ADD4S CL=3 does 2 bytes", 0x20, 3, {0x99, 0x00, 0x11}, {0x01, 0x00, 0x22}, {0x00, 0x01, 0x22}, 0},
      {"ADD4S CL=0 does nothing", 0x20, 0, {0x99, 0x00, 0x00}, {0x01, 0x00, 0x00}, {0x01, 0x00, 0x00}, kZF},
      {"ADD4S 50 + 50 ends with carry", 0x20, 1, {0x50, 0, 0}, {0x50, 0, 0}, {0x00, 0, 0}, kCF | kZF},
      // 0100 - 0001: 00 - 01 = 99 borrow 1; 01 - 00 - 1 = 00.
      {"SUB4S borrows", 0x22, 4, {0x01, 0x00, 0x00}, {0x00, 0x01, 0x00}, {0x99, 0x00, 0x00}, 0},
      {"CMP4S stores nothing", 0x26, 4, {0x01, 0x00, 0x00}, {0x00, 0x01, 0x00}, {0x00, 0x01, 0x00}, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    reg(WS_SI) = 0x0010;
    reg(WS_DI) = 0x0020;
    reg(WS_CX) = c.cl;
    for (int i = 0; i < 3; ++i) {
      test_mem[phys(kDS, 0x10) + i] = c.src[i];
      test_mem[phys(kES, 0x20) + i] = c.dst[i];
    }
    set_flags(kCF);
    load({0x0F, c.op});
    SCOPED_TRACE(c.name);
    EXPECT_EQ(step(), 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(test_mem[phys(kES, 0x20) + i], c.out[i]) << i;
    EXPECT_EQ(flags() & (kCF | kZF), c.f);
    EXPECT_EQ(reg(WS_SI), 0x0010);
    EXPECT_EQ(reg(WS_DI), 0x0020);
    EXPECT_EQ(reg(WS_CX), c.cl);
  }
}
