// Arithmetic, logic, shifts and rotates, multiply and divide, decimal
// adjust, flag instructions, the 0F group and the undefined opcodes.
#include "ws_cpu_core.h"

namespace {

template <bool W>
uint32_t inc_value(uint32_t d) {
  uint32_t r = (d + 1) & ws_cpu_mask<W>();
  ws_cpu.over_val = d == ws_cpu_top<W>() - 1;
  ws_cpu.aux_val = (d ^ 1 ^ r) & 0x10;
  ws_cpu_set_szp<W>(r);
  return r;
}

template <bool W>
uint32_t dec_value(uint32_t d) {
  uint32_t r = (d - 1) & ws_cpu_mask<W>();
  ws_cpu.over_val = d == ws_cpu_top<W>();
  ws_cpu.aux_val = (d ^ 1 ^ r) & 0x10;
  ws_cpu_set_szp<W>(r);
  return r;
}

// The ALU operation chosen by a reg field at run time.
template <bool W>
uint32_t alu_by_code(int op, uint32_t d, uint32_t s) {
  switch (op) {
    case WS_ADD: return ws_cpu_alu<W, WS_ADD>(d, s);
    case WS_OR: return ws_cpu_alu<W, WS_OR>(d, s);
    case WS_ADC: return ws_cpu_alu<W, WS_ADC>(d, s);
    case WS_SBB: return ws_cpu_alu<W, WS_SBB>(d, s);
    case WS_AND: return ws_cpu_alu<W, WS_AND>(d, s);
    case WS_SUB: return ws_cpu_alu<W, WS_SUB>(d, s);
    case WS_XOR: return ws_cpu_alu<W, WS_XOR>(d, s);
    default: return ws_cpu_alu<W, WS_CMP>(d, s);
  }
}

template <bool W>
uint16_t fetch_imm() {
  return W ? ws_cpu_fetch16() : ws_cpu_fetch8();
}

template <bool W, bool SIGN_EXTEND>
void group1() {
  uint8_t m = ws_cpu_fetch8();
  uint32_t d = ws_cpu_rm_read<W>(m);
  uint32_t s = SIGN_EXTEND ? uint16_t(int8_t(ws_cpu_fetch8())) : fetch_imm<W>();
  ws_cpu_charge(m, 1, 3);
  int op = (m >> 3) & 7;
  uint32_t r = alu_by_code<W>(op, d, s);
  if (op != WS_CMP) ws_cpu_rm_write<W>(m, uint16_t(r));
}

template <bool W>
void test_e_g() {
  uint8_t m = ws_cpu_fetch8();
  ws_cpu_alu<W, WS_AND>(ws_cpu_rm_read<W>(m), ws_cpu_reg_read<W>(m));
  ws_cpu_charge(m, 1, 2);
}

template <bool W>
void test_acc() {
  ws_cpu_alu<W, WS_AND>(W ? ws_cpu.regs.w[WS_AX] : ws_cpu.regs.b[0], fetch_imm<W>());
  ws_cpu_cycles -= 1;
}

void divide_fault(uint8_t m, int reg_cost, int mem_cost, bool charge) {
  ws_cpu_soft_int(0);
  if (charge) ws_cpu_charge(m, reg_cost, mem_cost);
}

void multiply_divide_byte(int reg, uint8_t m, uint8_t v) {
  uint16_t& ax = ws_cpu.regs.w[WS_AX];
  switch (reg) {
    case 4: {
      ax = uint16_t(ws_cpu.regs.b[0] * v);
      ws_cpu.carry_val = ws_cpu.over_val = (ax & 0xFF00) != 0;
      ws_cpu_charge(m, 3, 4);
      break;
    }
    case 5: {
      int32_t r = int8_t(ws_cpu.regs.b[0]) * int8_t(v);
      ax = uint16_t(r);
      ws_cpu.carry_val = ws_cpu.over_val = r != int8_t(r);
      ws_cpu_charge(m, 3, 4);
      break;
    }
    case 6: {
      if (v == 0) return divide_fault(m, 15, 16, true);
      uint32_t q = ax / v;
      if (q > 0xFF) return divide_fault(m, 0, 0, false);
      ax = uint16_t(((ax % v) << 8) | q);
      ws_cpu_charge(m, 15, 16);
      break;
    }
    default: {
      int32_t divisor = int8_t(v);
      if (divisor == 0) return divide_fault(m, 17, 18, true);
      int32_t dividend = int16_t(ax);
      int32_t q = dividend / divisor;
      // Only quotients above 255 fault; negative ones are stored as they come.
      if (q > 0xFF) return divide_fault(m, 0, 0, false);
      ax = uint16_t(((uint32_t(dividend % divisor) & 0xFF) << 8) | (uint32_t(q) & 0xFF));
      ws_cpu_charge(m, 17, 18);
      break;
    }
  }
}

void multiply_divide_word(int reg, uint8_t m, uint16_t v) {
  uint16_t& ax = ws_cpu.regs.w[WS_AX];
  uint16_t& dx = ws_cpu.regs.w[WS_DX];
  switch (reg) {
    case 4: {
      uint32_t r = uint32_t(ax) * v;
      ax = uint16_t(r);
      dx = uint16_t(r >> 16);
      ws_cpu.carry_val = ws_cpu.over_val = dx != 0;
      ws_cpu_charge(m, 3, 4);
      break;
    }
    case 5: {
      int32_t r = int32_t(int16_t(ax)) * int16_t(v);
      ax = uint16_t(r);
      dx = uint16_t(uint32_t(r) >> 16);
      ws_cpu.carry_val = ws_cpu.over_val = r != int16_t(r);
      ws_cpu_charge(m, 3, 4);
      break;
    }
    case 6: {
      if (v == 0) return divide_fault(m, 23, 24, true);
      uint32_t dividend = (uint32_t(dx) << 16) | ax;
      uint32_t q = dividend / v;
      if (q > 0xFFFF) return divide_fault(m, 0, 0, false);
      dx = uint16_t(dividend % v);
      ax = uint16_t(q);
      ws_cpu_charge(m, 23, 24);
      break;
    }
    default: {
      int64_t divisor = int16_t(v);
      if (divisor == 0) return divide_fault(m, 24, 25, true);
      int64_t dividend = int32_t((uint32_t(dx) << 16) | ax);
      int64_t q = dividend / divisor;
      if (q > 0xFFFF) return divide_fault(m, 0, 0, false);
      dx = uint16_t(dividend % divisor);
      ax = uint16_t(q);
      ws_cpu_charge(m, 24, 25);
      break;
    }
  }
}

template <bool W>
void group3() {
  uint8_t m = ws_cpu_fetch8();
  int reg = (m >> 3) & 7;
  uint32_t d = ws_cpu_rm_read<W>(m);
  switch (reg) {
    case 0:
      ws_cpu_alu<W, WS_AND>(d, fetch_imm<W>());
      ws_cpu_charge(m, 1, 2);
      break;
    case 1:
      break;
    case 2:
      ws_cpu_rm_write<W>(m, uint16_t(~d));
      ws_cpu_charge(m, 1, 3);
      break;
    case 3: {
      uint32_t r = (0 - d) & ws_cpu_mask<W>();
      ws_cpu.carry_val = d != 0;
      ws_cpu_set_szp<W>(r);
      ws_cpu_rm_write<W>(m, uint16_t(r));
      ws_cpu_charge(m, 1, 3);
      break;
    }
    default:
      if (W) multiply_divide_word(reg, m, uint16_t(d));
      else multiply_divide_byte(reg, m, uint8_t(d));
      break;
  }
}

enum ShiftForm { kCountByte, kCountOne, kCountCl };

template <bool W, ShiftForm FORM>
void shift_group() {
  constexpr uint32_t kTop = ws_cpu_top<W>();
  constexpr uint32_t kMask = ws_cpu_mask<W>();
  uint8_t m = ws_cpu_fetch8();
  uint32_t d = ws_cpu_rm_read<W>(m);
  unsigned count;
  if (FORM == kCountByte) {
    count = ws_cpu_fetch8() & 0x1F;
    ws_cpu_charge(m, 3, 5);
  } else if (FORM == kCountOne) {
    count = 1;
    ws_cpu_charge(m, 1, 3);
  } else {
    count = ws_cpu.regs.b[2] & 0x1F;
    ws_cpu_charge(m, 3, 5);
  }
  int reg = (m >> 3) & 7;
  if (count == 0 || reg == 6) return;
  uint32_t r = d;
  switch (reg) {
    case 0:
      for (unsigned i = 0; i < count; ++i) {
        uint32_t out = r & kTop;
        r = ((r << 1) | (out ? 1 : 0)) & kMask;
        ws_cpu.carry_val = out;
      }
      break;
    case 1:
      for (unsigned i = 0; i < count; ++i) {
        uint32_t out = r & 1;
        r = (r >> 1) | (out ? kTop : 0);
        ws_cpu.carry_val = out;
      }
      break;
    case 2:
      for (unsigned i = 0; i < count; ++i) {
        uint32_t out = r & kTop;
        r = ((r << 1) | (ws_cpu_cf() ? 1 : 0)) & kMask;
        ws_cpu.carry_val = out;
      }
      break;
    case 3:
      for (unsigned i = 0; i < count; ++i) {
        uint32_t out = r & 1;
        r = (r >> 1) | (ws_cpu_cf() ? kTop : 0);
        ws_cpu.carry_val = out;
      }
      break;
    case 4: {
      uint32_t wide = d << count;
      ws_cpu.carry_val = wide & ws_cpu_carry<W>();
      r = wide & kMask;
      ws_cpu_set_szp<W>(r);
      ws_cpu.aux_val = 1;
      break;
    }
    case 5:
      ws_cpu.carry_val = (d >> (count - 1)) & 1;
      r = d >> count;
      ws_cpu_set_szp<W>(r);
      ws_cpu.aux_val = 1;
      break;
    default: {
      int32_t sd = W ? int32_t(int16_t(d)) : int32_t(int8_t(d));
      ws_cpu.carry_val = uint32_t(sd >> (count - 1)) & 1;
      r = uint32_t(sd >> count) & kMask;
      ws_cpu_set_szp<W>(r);
      if (W && FORM == kCountOne) ws_cpu.aux_val = 1;
      break;
    }
  }
  if (FORM == kCountOne) {
    if (reg == 0 || reg == 2 || reg == 4) ws_cpu.over_val = (d ^ (d << 1)) & kTop;
    else if (reg == 1 || reg == 3) ws_cpu.over_val = (d ^ r) & kTop;
    else if (reg == 5) ws_cpu.over_val = d & kTop;
    else ws_cpu.over_val = 0;
  }
  if (FORM == kCountCl && reg < 4) ws_cpu_cycles -= int32_t(count);
  ws_cpu_rm_write<W>(m, uint16_t(r));
}

uint8_t& al() { return ws_cpu.regs.b[0]; }
uint8_t& ah() { return ws_cpu.regs.b[1]; }

// DAA and DAS: the second test sees the already adjusted AL.
template <bool SUBTRACT>
void decimal_adjust() {
  if (ws_cpu.aux_val || (al() & 0x0F) > 9) {
    al() = uint8_t(SUBTRACT ? al() - 6 : al() + 6);
    ws_cpu.aux_val = 1;
  }
  if (ws_cpu.carry_val || al() >= 0xA0) {
    al() = uint8_t(SUBTRACT ? al() - 0x60 : al() + 0x60);
    ws_cpu.carry_val = 1;
  }
  ws_cpu_set_szp<false>(al());
  ws_cpu_cycles -= 10;
}

template <bool SUBTRACT>
void ascii_adjust() {
  if (ws_cpu.aux_val || (al() & 0x0F) > 9) {
    al() = uint8_t(SUBTRACT ? al() - 6 : al() + 6);
    ah() = uint8_t(SUBTRACT ? ah() - 1 : ah() + 1);
    ws_cpu.aux_val = ws_cpu.carry_val = 1;
  } else {
    ws_cpu.aux_val = ws_cpu.carry_val = 0;
  }
  al() &= 0x0F;
  ws_cpu_cycles -= 9;
}

uint8_t packed_to_int(uint8_t v) { return uint8_t((v >> 4) * 10 + (v & 0x0F)); }

// ADD4S, SUB4S, CMP4S over (CL + 1) / 2 packed-decimal bytes.
enum DecimalOp { kAdd4s, kSub4s, kCmp4s };

void decimal_string(DecimalOp op) {
  int count = (ws_cpu.regs.b[2] + 1) / 2;
  uint32_t src = ws_cpu_data_base() + ws_cpu.regs.w[WS_SI];
  uint32_t dst = ws_cpu_seg_base(WS_ES) + ws_cpu.regs.w[WS_DI];
  ws_cpu.carry_val = 0;
  ws_cpu.zero_val = 0;
  for (int i = 0; i < count; ++i) {
    int s = packed_to_int(ws_mem_read8(src + i));
    int d = packed_to_int(ws_mem_read8(dst + i));
    int carry = ws_cpu.carry_val ? 1 : 0;
    int r;
    if (op == kAdd4s) {
      r = d + s + carry;
      ws_cpu.carry_val = r > 99;
      r %= 100;
    } else {
      r = d - s - carry;
      ws_cpu.carry_val = r < 0;
      if (r < 0) r += 100;
    }
    // Digits above 9 in the operands can leave r out of 0..99; keep it a byte.
    uint8_t out = uint8_t((uint32_t(r / 10) << 4) | (uint32_t(r % 10) & 0x0F));
    if (op != kCmp4s) ws_mem_write8(dst + i, out);
    if (out != 0) ws_cpu.zero_val = 1;
  }
  ws_cpu_cycles -= 2;
}

template <bool W>
void bit_operation(uint8_t second) {
  uint8_t m = ws_cpu_fetch8();
  uint32_t d = ws_cpu_rm_read<W>(m);
  unsigned bit = second >= 0x18 ? ws_cpu_fetch8() : ws_cpu.regs.b[2];
  bit &= W ? 15 : 7;
  ws_cpu_cycles -= 4;
  switch ((second >> 1) & 3) {
    case 0:
      ws_cpu.zero_val = (d >> bit) & 1;
      ws_cpu.carry_val = ws_cpu.over_val = 0;
      break;
    case 1: ws_cpu_rm_write<W>(m, uint16_t(d & ~(1u << bit))); break;
    case 2: ws_cpu_rm_write<W>(m, uint16_t(d | (1u << bit))); break;
    default: ws_cpu_rm_write<W>(m, uint16_t(d ^ (1u << bit))); break;
  }
}

template <bool RIGHT>
void nibble_rotate() {
  uint8_t m = ws_cpu_fetch8();
  uint8_t v = uint8_t(ws_cpu_rm_read<false>(m));
  uint8_t old_al = al();
  if (RIGHT) {
    al() = uint8_t((old_al & 0xF0) | (v & 0x0F));
    v = uint8_t((old_al << 4) | (v >> 4));
    ws_cpu_charge(m, 19, 13);
  } else {
    al() = uint8_t((old_al & 0xF0) | (v >> 4));
    v = uint8_t((v << 4) | (old_al & 0x0F));
    ws_cpu_charge(m, 15, 9);
  }
  ws_cpu_rm_write<false>(m, v);
}

}  // namespace

template <int OPCODE>
void ws_op_alu() {
  constexpr int kOp = OPCODE >> 3;
  constexpr int kForm = OPCODE & 7;
  constexpr bool W = kForm & 1;
  if (kForm < 4) {
    uint8_t m = ws_cpu_fetch8();
    uint32_t rm = ws_cpu_rm_read<W>(m);
    uint32_t reg = ws_cpu_reg_read<W>(m);
    if (kForm < 2) {
      uint32_t r = ws_cpu_alu<W, kOp>(rm, reg);
      if (kOp != WS_CMP) ws_cpu_rm_write<W>(m, uint16_t(r));
      ws_cpu_charge(m, 1, kOp == WS_CMP ? 2 : 3);
    } else {
      uint32_t r = ws_cpu_alu<W, kOp>(reg, rm);
      if (kOp != WS_CMP) ws_cpu_reg_write<W>(m, uint16_t(r));
      ws_cpu_charge(m, 1, 2);
    }
  } else {
    uint32_t s = fetch_imm<W>();
    if (W) {
      uint32_t r = ws_cpu_alu<W, kOp>(ws_cpu.regs.w[WS_AX], s);
      if (kOp != WS_CMP) ws_cpu.regs.w[WS_AX] = uint16_t(r);
    } else {
      uint32_t r = ws_cpu_alu<W, kOp>(ws_cpu.regs.b[0], s);
      if (kOp != WS_CMP) ws_cpu.regs.b[0] = uint8_t(r);
    }
    ws_cpu_cycles -= 1;
  }
}

#define WS_ALU_ROW(BASE)                                                       \
  template void ws_op_alu<BASE + 0>();                                         \
  template void ws_op_alu<BASE + 1>();                                         \
  template void ws_op_alu<BASE + 2>();                                         \
  template void ws_op_alu<BASE + 3>();                                         \
  template void ws_op_alu<BASE + 4>();                                         \
  template void ws_op_alu<BASE + 5>();
WS_ALU_ROW(0x00)
WS_ALU_ROW(0x08)
WS_ALU_ROW(0x10)
WS_ALU_ROW(0x18)
WS_ALU_ROW(0x20)
WS_ALU_ROW(0x28)
WS_ALU_ROW(0x30)
WS_ALU_ROW(0x38)
#undef WS_ALU_ROW

template <int R>
void ws_op_inc() {
  ws_cpu.regs.w[R] = uint16_t(inc_value<true>(ws_cpu.regs.w[R]));
  ws_cpu_cycles -= 1;
}

template <int R>
void ws_op_dec() {
  ws_cpu.regs.w[R] = uint16_t(dec_value<true>(ws_cpu.regs.w[R]));
  ws_cpu_cycles -= 1;
}

WS_EACH_REG(ws_op_inc)
WS_EACH_REG(ws_op_dec)

void ws_op_grp1_eb() { group1<false, false>(); }
void ws_op_grp1_ew() { group1<true, false>(); }
void ws_op_grp1_ews() { group1<true, true>(); }
void ws_op_test_eb_gb() { test_e_g<false>(); }
void ws_op_test_ew_gw() { test_e_g<true>(); }
void ws_op_test_al_ib() { test_acc<false>(); }
void ws_op_test_ax_iw() { test_acc<true>(); }
void ws_op_grp3_eb() { group3<false>(); }
void ws_op_grp3_ew() { group3<true>(); }

void ws_op_grp4() {
  uint8_t m = ws_cpu_fetch8();
  int reg = (m >> 3) & 7;
  if (reg >= 2) {
    // Undefined members: the operand bytes are consumed and nothing happens.
    if (m < 0xC0) ws_cpu_ea_table[m]();
    return;
  }
  uint32_t d = ws_cpu_rm_read<false>(m);
  ws_cpu_rm_write<false>(m, uint16_t(reg == 0 ? inc_value<false>(d) : dec_value<false>(d)));
  ws_cpu_charge(m, 1, 3);
}

void ws_op_grp5() {
  uint8_t m = ws_cpu_fetch8();
  int reg = (m >> 3) & 7;
  if (reg >= 2) {
    if (reg == 7) {
      if (m < 0xC0) ws_cpu_ea_table[m]();
      return;
    }
    ws_cpu_grp5_flow(reg, m);
    return;
  }
  uint32_t d = ws_cpu_rm_read<true>(m);
  ws_cpu_rm_write<true>(m, uint16_t(reg == 0 ? inc_value<true>(d) : dec_value<true>(d)));
  ws_cpu_charge(m, 1, 3);
}

template <bool IMM16>
static void imul_immediate() {
  uint8_t m = ws_cpu_fetch8();
  int32_t d = int16_t(ws_cpu_rm_read<true>(m));
  int32_t s = IMM16 ? int16_t(ws_cpu_fetch16()) : int8_t(ws_cpu_fetch8());
  int32_t r = d * s;
  ws_cpu_reg_write<true>(m, uint16_t(r));
  ws_cpu.carry_val = ws_cpu.over_val = r < -0x8000 || r > 0x7FFF;
  ws_cpu_charge(m, 3, 4);
}

void ws_op_imul_iw() { imul_immediate<true>(); }
void ws_op_imul_ib() { imul_immediate<false>(); }

void ws_op_shift_eb_ib() { shift_group<false, kCountByte>(); }
void ws_op_shift_ew_ib() { shift_group<true, kCountByte>(); }
void ws_op_shift_eb_1() { shift_group<false, kCountOne>(); }
void ws_op_shift_ew_1() { shift_group<true, kCountOne>(); }
void ws_op_shift_eb_cl() { shift_group<false, kCountCl>(); }
void ws_op_shift_ew_cl() { shift_group<true, kCountCl>(); }

void ws_op_daa() { decimal_adjust<false>(); }
void ws_op_das() { decimal_adjust<true>(); }
void ws_op_aaa() { ascii_adjust<false>(); }
void ws_op_aas() { ascii_adjust<true>(); }

// AAM and AAD fetch their base byte but always work in base 10.
void ws_op_aam() {
  ws_cpu_fetch8();
  uint8_t v = al();
  ah() = uint8_t(v / 10);
  al() = uint8_t(v % 10);
  ws_cpu_set_szp<true>(ws_cpu.regs.w[WS_AX]);
  ws_cpu_cycles -= 17;
}

void ws_op_aad() {
  ws_cpu_fetch8();
  al() = uint8_t(al() + ah() * 10);
  ah() = 0;
  ws_cpu_set_szp<false>(al());
  ws_cpu_cycles -= 6;
}

void ws_op_cmc() {
  ws_cpu.carry_val = ws_cpu.carry_val ? 0 : 1;
  ws_cpu_cycles -= 4;
}

void ws_op_clc() { ws_cpu.carry_val = 0; ws_cpu_cycles -= 4; }
void ws_op_stc() { ws_cpu.carry_val = 1; ws_cpu_cycles -= 4; }
void ws_op_cli() { ws_cpu.int_flag = 0; ws_cpu_cycles -= 4; }
void ws_op_sti() { ws_cpu.int_flag = 1; ws_cpu_cycles -= 4; }
void ws_op_cld() { ws_cpu.dir_flag = 0; ws_cpu_cycles -= 4; }
void ws_op_std() { ws_cpu.dir_flag = 1; ws_cpu_cycles -= 4; }

void ws_op_0f() {
  uint8_t second = ws_cpu_fetch8();
  if (second >= 0x10 && second <= 0x1F) {
    if (second & 1) bit_operation<true>(second);
    else bit_operation<false>(second);
    return;
  }
  switch (second) {
    case 0x20: decimal_string(kAdd4s); break;
    case 0x22: decimal_string(kSub4s); break;
    case 0x26: decimal_string(kCmp4s); break;
    case 0x28: nibble_rotate<false>(); break;
    case 0x2A: nibble_rotate<true>(); break;
    case 0x31: case 0x33: case 0xE0: case 0xF0: case 0xFF: ws_cpu_fetch8(); break;
    case 0x92: ws_cpu_cycles -= 2; break;
    default: break;
  }
}

void ws_op_undefined() { ws_cpu_cycles -= 10; }

// Coprocessor escape: only the ModRM byte is consumed.
void ws_op_esc() {
  ws_cpu_fetch8();
  ws_cpu_cycles -= 3;
}

void ws_op_wait() {}
