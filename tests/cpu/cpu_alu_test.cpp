// Arithmetic, logic, shifts, multiply and divide, decimal adjust.
#include "cpu_fixture.h"
#include "ws_state.h"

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
    // 0 + FF + 1: the carry-in completes the low nibble's carry, so AF = 1.
    {"ADC AL,FF with CF: carry out of 0x100", {0x14, 0xFF}, 0x0000, 0, 0, 0, kCF, 0x0000, 0, 0, kCF | kZF | kPF | kAF, kArith},
    // 7F + 0 + 1 = 80: the carry-in alone overflows.
    {"ADC AL,0 at 0x7F with CF overflows", {0x14, 0x00}, 0x007F, 0, 0, 0, kCF, 0x0080, 0, 0, kOF | kSF | kAF, kArith},
    {"SBB AL,0 with CF", {0x1C, 0x00}, 0x0000, 0, 0, 0, kCF, 0x00FF, 0, 0, kCF | kAF | kSF | kPF, kArith},
    {"SBB AL,1 at 0x80 overflows", {0x1C, 0x01}, 0x0080, 0, 0, 0, 0, 0x007F, 0, 0, kOF | kAF, kArith},
    // 80 - 0 - 1 = 7F: the borrow-in alone overflows and borrows from bit 4.
    {"SBB AL,0 at 0x80 with CF overflows", {0x1C, 0x00}, 0x0080, 0, 0, 0, kCF, 0x007F, 0, 0, kOF | kAF, kArith},
    // 10 - F - 1 = 0: nibble 0 - F - 1 borrows.
    {"SBB AX,0x000F with CF", {0x1D, 0x0F, 0x00}, 0x0010, 0, 0, 0, kCF, 0x0000, 0, 0, kAF | kZF | kPF, kArith},
    {"CMP AL,5 writes nothing", {0x3C, 0x05}, 0x0005, 0, 0, 0, 0, 0x0005, 0, 0, kZF | kPF, kArith},
    {"ADD AX,-1 (83, sign-extended)", {0x83, 0xC0, 0xFF}, 0x0001, 0, 0, 0, 0, 0x0000, 0, 0, kCF | kZF | kAF | kPF, kArith},
    {"TEST AL,BL writes nothing", {0x84, 0xD8}, 0x000F, 0x00F0, 0, 0, 0, 0x000F, 0x00F0, 0, kZF | kPF, kArith},
    {"XCHG BL,AL", {0x86, 0xC3}, 0x1234, 0x5678, 0, 0, 0, 0x1278, 0x5634, 0, 0, 0},
    {"XOR AL,BL leaves AH", {0x30, 0xD8}, 0x12F0, 0x000F, 0, 0, kCF | kOF, 0x12FF, 0x000F, 0, kSF | kPF, kArith},
    {"INC AX at FFFF keeps CF set", {0x40}, 0xFFFF, 0, 0, 0, kCF, 0x0000, 0, 0, kCF | kZF | kAF | kPF, kArith},
    {"INC AX at FFFF keeps CF clear", {0x40}, 0xFFFF, 0, 0, 0, 0, 0x0000, 0, 0, kZF | kAF | kPF, kArith},
    {"INC AL at 0x7F overflows", {0xFE, 0xC0}, 0x007F, 0, 0, 0, 0, 0x0080, 0, 0, kOF | kSF | kAF, kArith},
    {"DEC AL at 0x80 overflows", {0xFE, 0xC8}, 0x0080, 0, 0, 0, 0, 0x007F, 0, 0, kOF | kAF, kArith},
    // NEG is SUB 0 - x in every flag.
    {"NEG AL at 0 clears OF and AF", {0xF6, 0xD8}, 0x0000, 0, 0, 0, kOF | kAF, 0x0000, 0, 0, kZF | kPF, kArith},
    {"NEG AL at 1 borrows from bit 4", {0xF6, 0xD8}, 0x0001, 0, 0, 0, 0, 0x00FF, 0, 0, kCF | kAF | kSF | kPF, kArith},
    {"NEG AL at 0x80 overflows", {0xF6, 0xD8}, 0x0080, 0, 0, 0, 0, 0x0080, 0, 0, kCF | kOF | kSF, kArith},
    {"NEG AX at 0x0010", {0xF7, 0xD8}, 0x0010, 0, 0, 0, 0, 0xFFF0, 0, 0, kCF | kSF | kPF, kArith},
    {"NOT AL touches no flag", {0xF6, 0xD0}, 0x000F, 0, 0, 0, kCF, 0x00F0, 0, 0, kCF, kArith},
    // Shifts: AF always 0; OF = CF ^ MSB for SHL, MSB ^ bit n-2 for SHR/SAR,
    // written for every count.
    {"SHL AL,CL with CL=9 shifts everything out", {0xD2, 0xE0}, 0x00FF, 0, 9, 0, kOF | kAF, 0x0000, 0, 0, kZF | kPF, kArith},
    {"SHL AL,CL with CL=8 carries bit 0", {0xD2, 0xE0}, 0x0001, 0, 8, 0, 0, 0x0000, 0, 0, kCF | kOF | kZF | kPF, kArith},
    {"SHL AX,CL with CL=0x11", {0xD3, 0xE0}, 0x0001, 0, 0x11, 0, kCF, 0x0000, 0, 0, kZF | kPF, kArith},
    // Count 0x20 masks to 0: 81 and CF stay, OF = 1 ^ 1, SZP of 81.
    {"SHL AL,0x20 still writes OF, AF, SZP", {0xC0, 0xE0, 0x20}, 0x0081, 0, 0, 0, kCF | kOF | kAF | kZF, 0x0081, 0, 0, kCF | kSF | kPF, kArith},
    {"SHL AL,CL=0x20 at 0x80", {0xD2, 0xE0}, 0x0080, 0, 0x20, 0, kZF | kPF, 0x0080, 0, 0, kOF | kSF, kArith},
    {"SHL AX,1 at 0x4000", {0xD1, 0xE0}, 0x4000, 0, 0, 0, kAF, 0x8000, 0, 0, kOF | kSF | kPF, kArith},
    {"SHR AX,1 sets OF from the old top bit", {0xD1, 0xE8}, 0x8001, 0, 0, 0, kAF, 0x4000, 0, 0, kCF | kOF | kPF, kArith},
    {"SHR AL,CL=2 at 0x80", {0xD2, 0xE8}, 0x0080, 0, 2, 0, kOF, 0x0020, 0, 0, 0, kArith},
    {"SHR AL,CL=9 at 0xFF", {0xD2, 0xE8}, 0x00FF, 0, 9, 0, kCF, 0x0000, 0, 0, kZF | kPF, kArith},
    {"SAR AX,1 clears AF and OF", {0xD1, 0xF8}, 0x8001, 0, 0, 0, kOF | kAF, 0xC000, 0, 0, kCF | kSF | kPF, kArith},
    {"SAR AL,1 clears AF", {0xD0, 0xF8}, 0x0081, 0, 0, 0, kAF, 0x00C0, 0, 0, kCF | kSF | kPF, kArith},
    {"SAR AL,CL=3 clears OF", {0xD2, 0xF8}, 0x0080, 0, 3, 0, kOF, 0x00F0, 0, 0, kSF | kPF, kArith},
    {"SAR AL,CL=9 fills CF with the sign", {0xD2, 0xF8}, 0x0080, 0, 9, 0, 0, 0x00FF, 0, 0, kCF | kSF | kPF, kArith},
    // Count 0 on SAR: OF = bit 7 ^ bit 6 of the kept 0x40.
    {"SAR AL,0 writes OF from the kept value", {0xC0, 0xF8, 0x00}, 0x0040, 0, 0, 0, kCF | kAF, 0x0040, 0, 0, kCF | kOF, kArith},
    // Rotates touch only CF and OF.
    {"ROL AL,1", {0xD0, 0xC0}, 0x0081, 0, 0, 0, 0, 0x0003, 0, 0, kCF | kOF, kArith},
    {"ROR AL,1", {0xD0, 0xC8}, 0x0001, 0, 0, 0, 0, 0x0080, 0, 0, kCF | kOF, kCF | kOF},
    {"ROR AX,CL", {0xD3, 0xC8}, 0x0001, 0, 4, 0, kOF, 0x1000, 0, 0, 0, kCF | kOF},
    {"ROR AL,CL=0 at 0x40 sets OF", {0xD2, 0xC8}, 0x0040, 0, 0, 0, kZF | kAF, 0x0040, 0, 0, kZF | kAF | kOF, kArith},
    {"ROL AL,CL=8 copies bit 0 to CF", {0xD2, 0xC0}, 0x0081, 0, 8, 0, 0, 0x0081, 0, 0, kCF, kArith},
    {"ROL AX,CL=0x13 turns by 3", {0xD3, 0xC0}, 0xE001, 0, 0x13, 0, 0, 0x000F, 0, 0, kCF | kOF, kArith},
    // Two steps: 01 -> 80 (CF 1) -> C0 (CF 0); OF = bit 7 ^ bit 6 = 0.
    {"RCR AL,CL through CF", {0xD2, 0xD8}, 0x0001, 0, 2, 0, kCF | kOF, 0x00C0, 0, 0, 0, kCF | kOF},
    {"RCL AX,1", {0xD1, 0xD0}, 0x4000, 0, 0, 0, kCF, 0x8001, 0, 0, kOF, kCF | kOF},
    {"RCL AL,CL=9 gives the input back", {0xD2, 0xD0}, 0x0035, 0, 9, 0, kCF, 0x0035, 0, 0, kCF | kOF, kCF | kOF},
    // Group 2 reg 6 clears the operand and no flag (AH kept).
    {"C0 /6 clears AL", {0xC0, 0xF0, 0x03}, 0x1234, 0, 0, 0, kCF | kZF, 0x1200, 0, 0, kCF | kZF, kArith},
    {"C1 /6 clears AX", {0xC1, 0xF0, 0x01}, 0x1234, 0, 0, 0, 0, 0x0000, 0, 0, 0, kArith},
    {"D3 /6 clears AX", {0xD3, 0xF0}, 0x1234, 0, 5, 0, kSF, 0x0000, 0, 0, kSF, kArith},
    // MUL/IMUL: AF, PF, SF clear; ZF 0 after MUL on the mono chip, 1 after IMUL.
    {"MUL BL 0x10 x 0x10", {0xF6, 0xE3}, 0x0010, 0x0010, 0, 0, kZF | kSF | kPF | kAF, 0x0100, 0x0010, 0, kCF | kOF, kArith},
    {"MUL BL 0x10 x 0x08 leaves AH clear", {0xF6, 0xE3}, 0x0010, 0x0008, 0, 0, kCF | kOF | kZF, 0x0080, 0x0008, 0, 0, kArith},
    {"IMUL BL -1 x 1", {0xF6, 0xEB}, 0x00FF, 0x0001, 0, 0, kCF | kOF | kSF | kPF, 0xFFFF, 0x0001, 0, kZF, kArith},
    {"MUL BX", {0xF7, 0xE3}, 0x1234, 0x0100, 0, 0, kZF, 0x3400, 0x0100, 0x0012, kCF | kOF, kArith},
    {"IMUL BX -2 x 3", {0xF7, 0xEB}, 0xFFFE, 0x0003, 0, 0, kCF, 0xFFFA, 0x0003, 0xFFFF, kZF, kArith},
    {"IMUL AX,BX,-2 fits", {0x6B, 0xC3, 0xFE}, 0, 0x4000, 0, 0, 0, 0x8000, 0x4000, 0, kZF, kArith},
    {"IMUL AX,BX,-2 overflows", {0x6B, 0xC3, 0xFE}, 0, 0x4001, 0, 0, 0, 0x7FFE, 0x4001, 0, kCF | kOF | kZF, kArith},
    {"IMUL AX,BX,2 overflows upward", {0x6B, 0xC3, 0x02}, 0, 0x4000, 0, 0, 0, 0x8000, 0x4000, 0, kCF | kOF | kZF, kArith},
    {"IMUL AX,BX,0x0100", {0x69, 0xC3, 0x00, 0x01}, 0, 0x0003, 0, 0, kSF, 0x0300, 0x0003, 0, kZF, kArith},
    // DIV: AF PF SF clear, CF OF from the multiply latch (0 after reset),
    // ZF = remainder 0 and quotient odd. 263 / 16 = 16 rest 7.
    {"DIV BL", {0xF6, 0xF3}, 0x0107, 0x0010, 0, 0, kArith, 0x0710, 0x0010, 0, 0, kArith},
    {"DIV BL 0x21 / 3 sets ZF", {0xF6, 0xF3}, 0x0021, 0x0003, 0, 0, 0, 0x000B, 0x0003, 0, kZF, kArith},
    {"DIV BX", {0xF7, 0xF3}, 0x0000, 0x0010, 0, 0x0001, kArith, 0x1000, 0x0010, 0x0000, 0, kArith},
    {"DIV BX 0x10010 / 0x10 sets ZF", {0xF7, 0xF3}, 0x0010, 0x0010, 0, 0x0001, 0, 0x1001, 0x0010, 0x0000, kZF, kArith},
    // IDIV byte: PZS of the quotient; -7 / 2 = -3 rest -1.
    {"IDIV BL -7 / 2", {0xF6, 0xFB}, 0xFFF9, 0x0002, 0, 0, kArith, 0xFFFD, 0x0002, 0, kSF, kArith},
    {"IDIV BL -254 / 2 = -127", {0xF6, 0xFB}, 0xFF02, 0x0002, 0, 0, 0, 0x0081, 0x0002, 0, kSF | kPF, kArith},
    {"IDIV BL 0x8000 / 0 gives 0x0081", {0xF6, 0xFB}, 0x8000, 0x0000, 0, 0, kZF | kCF, 0x0081, 0x0000, 0, kSF | kPF, kArith},
    // IDIV word: the DIV zero rule on DX and AX.
    {"IDIV BX -7 / 2", {0xF7, 0xFB}, 0xFFF9, 0x0002, 0, 0xFFFF, kArith, 0xFFFD, 0x0002, 0xFFFF, 0, kArith},
    {"IDIV BX 0x7FFF / 1", {0xF7, 0xFB}, 0x7FFF, 0x0001, 0, 0x0000, 0, 0x7FFF, 0x0001, 0x0000, kZF, kArith},
    {"IDIV BX 0x80000000 / 0 gives 0x8001", {0xF7, 0xFB}, 0x0000, 0x0000, 0, 0x8000, kSF, 0x8001, 0x0000, 0x0000, kZF, kArith},
    // DAA/DAS test the original AL; OF as the add/subtract of the correction.
    // 9A: both corrections, 9A + 66 = 00 carry.
    {"DAA at 0x9A", {0x27}, 0x009A, 0, 0, 0, 0, 0x0000, 0, 0, kCF | kAF | kZF | kPF, kArith},
    {"DAA at 0x94 with AF", {0x27}, 0x0094, 0, 0, 0, kAF, 0x009A, 0, 0, kAF | kSF | kPF, kArith},
    {"DAA at 0x7A overflows into 0x80", {0x27}, 0x007A, 0, 0, 0, 0, 0x0080, 0, 0, kOF | kAF | kSF, kArith},
    {"DAS at 0x0F", {0x2F}, 0x000F, 0, 0, 0, 0, 0x0009, 0, 0, kAF | kPF, kArith},
    // 03 - 06 = FD borrows, yet CF comes only from the tests: 0.
    {"DAS at 0x03 with AF", {0x2F}, 0x0003, 0, 0, 0, kAF, 0x00FD, 0, 0, kAF | kSF, kArith},
    {"DAS at 0x80 with CF overflows", {0x2F}, 0x0080, 0, 0, 0, kCF, 0x0020, 0, 0, kCF | kOF, kArith},
    // AAA/AAS: adjusted -> CF AF ZF PF set; not -> SF PF set.
    {"AAA at 0x0B", {0x37}, 0x000B, 0, 0, 0, kSF | kOF, 0x0101, 0, 0, kCF | kAF | kZF | kPF, kArith},
    {"AAA at 0x05 clears CF", {0x37}, 0x0005, 0, 0, 0, kCF | kZF, 0x0005, 0, 0, kSF | kPF, kArith},
    {"AAA at 0xFF carries no more than 1 into AH", {0x37}, 0x00FF, 0, 0, 0, 0, 0x0105, 0, 0, kCF | kAF | kZF | kPF, kArith},
    {"AAS with AF", {0x3F}, 0x0205, 0, 0, 0, kAF, 0x010F, 0, 0, kCF | kAF | kZF | kPF, kArith},
    // AAM divides by its immediate; PZS from AL.
    {"AAM 0x10 divides by 16", {0xD4, 0x10}, 0x0023, 0, 0, 0, kCF | kOF | kAF, 0x0203, 0, 0, kPF, kArith},
    {"AAM sets ZF from AL alone", {0xD4, 0x0A}, 0x0064, 0, 0, 0, 0, 0x0A00, 0, 0, kZF | kPF, kArith},
    // AAD: flags of the ADD of AH x imm (low byte) and AL.
    {"AAD 0x10 multiplies by 16", {0xD5, 0x10}, 0x0305, 0, 0, 0, kZF, 0x0035, 0, 0, kPF, kArith},
    {"AAD 10 of 0x0909: 5A + 09 sets AF", {0xD5, 0x0A}, 0x0909, 0, 0, 0, 0, 0x0063, 0, 0, kAF | kPF, kArith},
    {"AAD 0x10 of 0x0F80: F0 + 80 carries and overflows", {0xD5, 0x10}, 0x0F80, 0, 0, 0, 0, 0x0070, 0, 0, kCF | kOF, kArith},
    {"SALC with CF", {0xD6}, 0x1200, 0, 0, 0, kCF, 0x12FF, 0, 0, kCF, kCF},
    {"LAHF sets bit 1", {0x9F}, 0x0000, 0, 0, 0, kCF | kZF | kOF, 0x4300, 0, 0, kCF | kZF | kOF, kArith},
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

// Divide errors enter vector 0 with the address after the divide; the
// charge covers the instruction and the entry.
TEST_F(CpuTest, DivideFaults) {
  const struct { const char* name; std::vector<uint8_t> code; uint16_t ax, dx, bx; int cost; } cases[] = {
      {"DIV BL by zero", {0xF6, 0xF3}, 0x0100, 0, 0, 48},
      {"DIV byte [BX] by zero", {0xF6, 0x37}, 0x0100, 0, 0x0040, 48},
      {"DIV BX by zero", {0xF7, 0xF3}, 0x0100, 0, 0, 48},
      {"IDIV BL by zero", {0xF6, 0xFB}, 0x0100, 0, 0, 51},
      {"IDIV BX by zero", {0xF7, 0xFB}, 0x0100, 0, 0, 51},
      {"DIV BL with AH = divisor", {0xF6, 0xF3}, 0x0100, 0, 1, 48},
      {"DIV BX with DX = divisor", {0xF7, 0xF3}, 0x0000, 1, 1, 48},
      {"IDIV BL 200 / 1", {0xF6, 0xFB}, 0x00C8, 0, 1, 51},
      {"IDIV BL -256 / 2: quotient -128", {0xF6, 0xFB}, 0xFF00, 0, 2, 51},
      {"IDIV BX 0x9000 / 1", {0xF7, 0xFB}, 0x9000, 0, 1, 51},
      {"IDIV BX 8000:0000 / -1", {0xF7, 0xFB}, 0x0000, 0x8000, 0xFFFF, 51},
      {"AAM 0", {0xD4, 0x00}, 0x0123, 0, 0, 47},
  };
  for (const auto& c : cases) {
    SetUp();
    put16(0x0000, 0x5554);
    put16(0x0002, 0x6666);
    load(c.code);
    reg(WS_AX) = c.ax;
    reg(WS_DX) = c.dx;
    reg(WS_BX) = c.bx;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(step(), c.cost);
    EXPECT_EQ(ws_cpu.ip, 0x5554);
    EXPECT_EQ(ws_cpu.sregs[WS_CS], 0x6666);
    EXPECT_EQ(mem16(stack_top()), kIP + c.code.size());
    EXPECT_EQ(reg(WS_AX), c.ax);  // nothing stored
    EXPECT_EQ(reg(WS_DX), c.dx);
  }
}

// The last multiply's CF/OF reach DIV byte (always) and the byte faults;
// word divisions clear them.
TEST_F(CpuTest, MultiplyLatchReachesDivisions) {
  const struct { const char* name; std::vector<uint8_t> code; uint16_t ax, bx; bool mul_overflow; uint16_t flags_out; } cases[] = {
      {"DIV BL after an overflowing MUL", {0xF6, 0xF3}, 0x0010, 0x0003, true, kCF | kOF},
      {"DIV BL after a MUL that fits", {0xF6, 0xF3}, 0x0010, 0x0003, false, 0},
      {"DIV BL by zero after an overflowing MUL", {0xF6, 0xF3}, 0x0010, 0, true, kCF | kOF},
      {"IDIV BL by zero after an overflowing MUL", {0xF6, 0xFB}, 0x0010, 0, true, kCF | kOF},
      {"IDIV BL that fits clears CF OF", {0xF6, 0xFB}, 0x0010, 0x0003, true, kPF},
      {"DIV BX clears CF OF", {0xF7, 0xF3}, 0x0010, 0x0003, true, 0},
      // AAM 0 keeps AX; ZF says AL is below 0x40.
      {"AAM 0 with AL 0x3F", {0xD4, 0x00}, 0x003F, 0, true, kCF | kOF | kZF},
      {"AAM 0 with AL 0x40", {0xD4, 0x00}, 0x0040, 0, false, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    // MUL CL first: 0x20 x 0x10 overflows into AH, 0x02 x 0x10 does not.
    std::vector<uint8_t> code = {0xF6, 0xE1};
    code.insert(code.end(), c.code.begin(), c.code.end());
    load(code);
    reg(WS_AX) = c.mul_overflow ? 0x20 : 0x02;
    reg(WS_CX) = 0x10;
    step();
    reg(WS_AX) = c.ax;
    reg(WS_DX) = 0;
    reg(WS_BX) = c.bx;
    set_flags(kSF | kPF | kAF);
    step();
    SCOPED_TRACE(c.name);
    // ZF only where the rule gives it (AAM 0).
    uint16_t mask = uint16_t((kArith & ~kZF) | (c.code[0] == 0xD4 ? kZF : 0));
    EXPECT_EQ(flags() & mask, c.flags_out);
  }
}

TEST_F(CpuTest, MulZeroFlagFollowsTheModel) {
  for (uint8_t color : {0, 1}) {
    for (bool word : {false, true}) {
      SetUp();
      ws_color_mode = color;
      load({uint8_t(word ? 0xF7 : 0xF6), 0xE3});  // MUL BL / MUL BX
      reg(WS_AX) = 0;
      reg(WS_BX) = 5;
      step();
      EXPECT_EQ((flags() & kZF) != 0, color == 1) << "colour " << int(color) << " word " << word;
    }
  }
}
