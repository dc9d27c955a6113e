// Arithmetic, logic, shifts and rotates, multiply and divide, decimal
// adjust, flag instructions, groups 4 and 5 and the undefined opcodes.
#include <cstdlib>

#include "ws_cpu_core.h"
#include "ws_state.h"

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

template <bool W>
[[gnu::always_inline]] inline uint16_t fetch_imm() {
  return W ? ws_cpu_fetch16() : ws_cpu_fetch8();
}

// A group whose reg field picks the operation: a handler per operation (the
// body's OP), each with its register and memory forms apart.
template <class GROUP>
void by_reg_field() {
  using Op = void (*)(uint8_t);
  static constexpr Op kOps[8] = {
      ws_cpu_split_forms<GROUP::template body<0>>, ws_cpu_split_forms<GROUP::template body<1>>,
      ws_cpu_split_forms<GROUP::template body<2>>, ws_cpu_split_forms<GROUP::template body<3>>,
      ws_cpu_split_forms<GROUP::template body<4>>, ws_cpu_split_forms<GROUP::template body<5>>,
      ws_cpu_split_forms<GROUP::template body<6>>, ws_cpu_split_forms<GROUP::template body<7>>};
  uint8_t m = ws_cpu_fetch8();
  kOps[(m >> 3) & 7](m);
}

template <bool W, bool SIGN_EXTEND>
struct Group1 {
  template <int OP>
  static void body(uint8_t m) {
    uint32_t d = ws_cpu_rm_read<W>(m);
    uint32_t s = SIGN_EXTEND ? uint16_t(int8_t(ws_cpu_fetch8())) : fetch_imm<W>();
    ws_cpu_charge(m, 1, 3);
    uint32_t r = ws_cpu_alu<W, OP>(d, s);
    if (OP != WS_CMP) ws_cpu_rm_write<W>(m, uint16_t(r));
  }
};

template <bool W>
inline void test_body(uint8_t m) {
  ws_cpu_alu<W, WS_AND>(ws_cpu_rm_read<W>(m), ws_cpu_reg_read<W>(m));
  ws_cpu_charge(m, 1, 2);
}

template <bool W>
void test_e_g() {
  ws_cpu_split_forms<test_body<W>>(ws_cpu_fetch8());
}

template <bool W>
void test_acc() {
  ws_cpu_alu<W, WS_AND>(W ? ws_cpu.regs.w[WS_AX] : ws_cpu.regs.b[0], fetch_imm<W>());
  ws_cpu_cycles -= 1;
}

// Fault costs, the instruction and the entry together.
constexpr int kDivFaultCycles = 48;
constexpr int kIdivFaultCycles = 51;
constexpr int kAamFaultCycles = 47;

// ZF after MUL is the one place where the mono and colour chips differ.
bool mul_zero_flag() { return ws_color_mode != 0; }

void multiply_flags(bool overflow, bool zf) {
  ws_cpu.carry_val = ws_cpu.over_val = overflow;
  ws_cpu.mul_latch = overflow;
  ws_cpu.aux_val = 0;
  ws_cpu_set_szp_fixed(false, zf, false);
}

// CF and OF from the last multiply, AF, PF and SF clear; ZF is left as it
// was on faults (no measurement says what it becomes).
void latch_flags() {
  ws_cpu.carry_val = ws_cpu.over_val = ws_cpu.mul_latch;
  ws_cpu.aux_val = 0;
  ws_cpu_set_szp_fixed(false, ws_cpu_zf(), false);
}

void clear_divide_flags(bool zf) {
  ws_cpu.carry_val = ws_cpu.over_val = ws_cpu.aux_val = 0;
  ws_cpu_set_szp_fixed(false, zf, false);
}

// The result ZF of DIV and of IDIV on words: remainder zero, quotient odd.
bool divide_zero_flag(uint32_t quotient, uint32_t remainder) {
  return remainder == 0 && (quotient & 1);
}

void multiply_divide_byte(int reg, uint8_t m, uint8_t v) {
  uint16_t& ax = ws_cpu.regs.w[WS_AX];
  switch (reg) {
    case 4: {
      ax = uint16_t(ws_cpu.regs.b[0] * v);
      multiply_flags((ax & 0xFF00) != 0, mul_zero_flag());
      ws_cpu_charge(m, 3, 4);
      break;
    }
    case 5: {
      int32_t r = int8_t(ws_cpu.regs.b[0]) * int8_t(v);
      ax = uint16_t(r);
      multiply_flags(r != int8_t(r), true);
      ws_cpu_charge(m, 3, 4);
      break;
    }
    case 6: {
      if (ws_cpu.regs.b[1] >= v) {
        latch_flags();
        return ws_cpu_raise(0, kDivFaultCycles);
      }
      uint32_t q = ax / v, rem = ax % v;
      ax = uint16_t((rem << 8) | q);
      latch_flags();
      ws_cpu_set_szp_fixed(false, divide_zero_flag(q, rem), false);
      ws_cpu_charge(m, 15, 16);
      break;
    }
    default: {
      int32_t divisor = int8_t(v);
      int32_t dividend = int16_t(ax);
      if (divisor == 0 && ax == 0x8000) {
        ax = 0x0081;  // no fault: a quirk of the divider
      } else if (divisor == 0 || std::abs(dividend) >= 128 * std::abs(divisor)) {
        latch_flags();
        return ws_cpu_raise(0, kIdivFaultCycles);
      } else {
        ax = uint16_t(((uint32_t(dividend % divisor) & 0xFF) << 8) |
                      (uint32_t(dividend / divisor) & 0xFF));
      }
      ws_cpu.carry_val = ws_cpu.over_val = ws_cpu.aux_val = 0;
      ws_cpu_set_szp<false>(ws_cpu.regs.b[0]);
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
      multiply_flags(dx != 0, mul_zero_flag());
      ws_cpu_charge(m, 3, 4);
      break;
    }
    case 5: {
      int32_t r = int32_t(int16_t(ax)) * int16_t(v);
      ax = uint16_t(r);
      dx = uint16_t(uint32_t(r) >> 16);
      multiply_flags(r != int16_t(r), true);
      ws_cpu_charge(m, 3, 4);
      break;
    }
    case 6: {
      if (dx >= v) {
        clear_divide_flags(ws_cpu_zf());
        return ws_cpu_raise(0, kDivFaultCycles);
      }
      uint32_t dividend = (uint32_t(dx) << 16) | ax;
      dx = uint16_t(dividend % v);
      ax = uint16_t(dividend / v);
      clear_divide_flags(divide_zero_flag(ax, dx));
      ws_cpu_charge(m, 23, 24);
      break;
    }
    default: {
      int64_t divisor = int16_t(v);
      int64_t dividend = int32_t((uint32_t(dx) << 16) | ax);
      if (divisor == 0 && dx == 0x8000 && ax == 0) {
        ax = 0x8001;  // no fault: a quirk of the divider
        dx = 0;
      } else if (divisor == 0 || std::llabs(dividend) >= 32768 * std::llabs(divisor)) {
        clear_divide_flags(ws_cpu_zf());
        return ws_cpu_raise(0, kIdivFaultCycles);
      } else {
        dx = uint16_t(dividend % divisor);
        ax = uint16_t(dividend / divisor);
      }
      clear_divide_flags(divide_zero_flag(ax, dx));
      ws_cpu_charge(m, 24, 25);
      break;
    }
  }
}

template <bool W>
struct Group3 {
  template <int OP>
  static void body(uint8_t m) {
    if (OP == 1) {
      // A two-byte no-op: no immediate, no operand, no flags.
      ws_cpu_skip_displacement(m);
      ws_cpu_cycles -= 1;
      return;
    }
    uint32_t d = ws_cpu_rm_read<W>(m);
    if (OP == 0) {
      ws_cpu_alu<W, WS_AND>(d, fetch_imm<W>());
      ws_cpu_charge(m, 1, 2);
    } else if (OP == 2) {
      ws_cpu_rm_write<W>(m, uint16_t(~d));
      ws_cpu_charge(m, 1, 3);
    } else if (OP == 3) {
      ws_cpu_rm_write<W>(m, uint16_t(ws_cpu_alu<W, WS_SUB>(0, d)));
      ws_cpu_charge(m, 1, 3);
    } else if (W) {
      multiply_divide_word(OP, m, uint16_t(d));
    } else {
      multiply_divide_byte(OP, m, uint8_t(d));
    }
  }
};

enum ShiftForm { kCountByte, kCountOne, kCountCl };

// One shift or rotate (reg field OP) of d by a masked count, with its flags.
// The count is applied in full; a count of 0 keeps the value and CF but
// still writes OF (and, for the shifts, AF and SZP).
template <bool W, int OP>
inline uint32_t shift_value(uint32_t d, unsigned count) {
  constexpr unsigned kBits = W ? 16 : 8;
  constexpr uint32_t kMask = ws_cpu_mask<W>();
  uint32_t r = d;
  uint32_t cf;
  if (OP == 0) {
    r = ((d << (count % kBits)) | (d >> ((kBits - count % kBits) % kBits))) & kMask;
    cf = count ? (r & 1) : ws_cpu_cf();
  } else if (OP == 1) {
    r = ((d >> (count % kBits)) | (d << ((kBits - count % kBits) % kBits))) & kMask;
    cf = count ? ((r >> (kBits - 1)) & 1) : ws_cpu_cf();
  } else if (OP == 2 || OP == 3) {
    // Through CF: a ring of kBits + 1 bits.
    constexpr uint32_t kRing = (1u << (kBits + 1)) - 1;
    uint32_t ring = d | (uint32_t(ws_cpu_cf()) << kBits);
    unsigned k = count % (kBits + 1);
    if (OP == 3) k = (kBits + 1 - k) % (kBits + 1);
    ring = ((ring << k) | (ring >> ((kBits + 1 - k) % (kBits + 1)))) & kRing;
    r = ring & kMask;
    cf = (ring >> kBits) & 1;
  } else if (OP == 4) {
    if (!count) {
      cf = ws_cpu_cf();
    } else {
      cf = count <= kBits && ((d >> (kBits - count)) & 1);
      r = uint32_t(uint64_t(d) << count) & kMask;
    }
  } else if (OP == 5) {
    if (!count) {
      cf = ws_cpu_cf();
    } else {
      cf = count <= kBits && ((d >> (count - 1)) & 1);
      r = d >> count;
    }
  } else {
    int32_t sd = W ? int32_t(int16_t(d)) : int32_t(int8_t(d));
    if (!count) {
      cf = ws_cpu_cf();
    } else {
      cf = (sd >> (count - 1)) & 1;
      r = uint32_t(sd >> count) & kMask;
    }
  }
  ws_cpu.carry_val = cf;
  const uint32_t msb = (r >> (kBits - 1)) & 1;
  if (OP == 0 || OP == 2 || OP == 4) ws_cpu.over_val = msb ^ cf;
  else ws_cpu.over_val = msb ^ ((r >> (kBits - 2)) & 1);
  if (OP >= 4) {
    ws_cpu.aux_val = 0;
    ws_cpu_set_szp<W>(r);
  }
  return r;
}

// The cost does not depend on the count.
template <bool W, ShiftForm FORM>
struct ShiftGroup {
  template <int OP>
  static void body(uint8_t m) {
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
    // reg 6 does not shift: the operand is cleared and the flags stay.
    ws_cpu_rm_write<W>(m, OP == 6 ? 0 : uint16_t(shift_value<W, OP>(d, count)));
  }
};

uint8_t& al() { return ws_cpu.regs.b[0]; }
uint8_t& ah() { return ws_cpu.regs.b[1]; }

// DAA and DAS test the original AL for both corrections, and take CF and AF
// only from those tests. OF is the overflow of adding (subtracting) the
// correction.
template <bool SUBTRACT>
void decimal_adjust() {
  uint8_t old = al();
  bool hi = ws_cpu_cf() || old > 0x99;
  bool lo = ws_cpu.aux_val != 0 || (old & 0x0F) > 9;
  uint8_t correction = uint8_t((hi ? 0x60 : 0) + (lo ? 0x06 : 0));
  al() = uint8_t(SUBTRACT ? old - correction : old + correction);
  ws_cpu.carry_val = hi;
  ws_cpu.aux_val = lo;
  ws_cpu.over_val = SUBTRACT ? (old & ~al() & 0x80) : (~old & al() & 0x80);
  ws_cpu_set_szp<false>(al());
  ws_cpu_cycles -= SUBTRACT ? 11 : 10;
}

// AAA and AAS leave a fixed flag pattern: CF, AF and ZF say whether AL was
// adjusted, SF the opposite, PF set, OF clear.
template <bool SUBTRACT>
void ascii_adjust() {
  bool adjust = ws_cpu.aux_val != 0 || (al() & 0x0F) > 9;
  if (adjust) {
    al() = uint8_t(SUBTRACT ? al() - 6 : al() + 6);
    ah() = uint8_t(SUBTRACT ? ah() - 1 : ah() + 1);
  }
  al() &= 0x0F;
  ws_cpu.aux_val = ws_cpu.carry_val = adjust;
  ws_cpu.over_val = 0;
  ws_cpu_set_szp_fixed(!adjust, adjust, true);
  ws_cpu_cycles -= 9;
}

// Group 5 on a word, also reached through group 4 (FE) with reg 2-7.
void group5_member(int reg, uint8_t m) {
  if (reg == 7) {
    ws_cpu_skip_displacement(m);
    ws_cpu_cycles -= 1;
    return;
  }
  if (reg >= 2) return ws_cpu_grp5_flow(reg, m);
  uint32_t d = ws_cpu_rm_read<true>(m);
  ws_cpu_rm_write<true>(m, uint16_t(reg == 0 ? inc_value<true>(d) : dec_value<true>(d)));
  ws_cpu_charge(m, 1, 3);
}

// Forms 0-3 of an ALU row: r/m and register, either way round.
template <int OPCODE>
inline void alu_modrm(uint8_t m) {
  constexpr int kOp = OPCODE >> 3;
  constexpr int kForm = OPCODE & 7;
  constexpr bool W = kForm & 1;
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
}

}  // namespace

template <int OPCODE>
void ws_op_alu() {
  constexpr int kOp = OPCODE >> 3;
  constexpr int kForm = OPCODE & 7;
  constexpr bool W = kForm & 1;
  if (kForm < 4) {
    ws_cpu_split_forms<alu_modrm<OPCODE>>(ws_cpu_fetch8());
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
  ws_cpu_wrote_word<R>();
  ws_cpu_cycles -= 1;
}

template <int R>
void ws_op_dec() {
  ws_cpu.regs.w[R] = uint16_t(dec_value<true>(ws_cpu.regs.w[R]));
  ws_cpu_wrote_word<R>();
  ws_cpu_cycles -= 1;
}

WS_EACH_REG(ws_op_inc)
WS_EACH_REG(ws_op_dec)

void ws_op_grp1_eb() { by_reg_field<Group1<false, false>>(); }
void ws_op_grp1_ew() { by_reg_field<Group1<true, false>>(); }
void ws_op_grp1_ews() { by_reg_field<Group1<true, true>>(); }
void ws_op_test_eb_gb() { test_e_g<false>(); }
void ws_op_test_ew_gw() { test_e_g<true>(); }
void ws_op_test_al_ib() { test_acc<false>(); }
void ws_op_test_ax_iw() { test_acc<true>(); }
void ws_op_grp3_eb() { by_reg_field<Group3<false>>(); }
void ws_op_grp3_ew() { by_reg_field<Group3<true>>(); }

void ws_op_grp4() {
  uint8_t m = ws_cpu_fetch8();
  int reg = (m >> 3) & 7;
  if (reg >= 2) return group5_member(reg, m);
  uint32_t d = ws_cpu_rm_read<false>(m);
  ws_cpu_rm_write<false>(m, uint16_t(reg == 0 ? inc_value<false>(d) : dec_value<false>(d)));
  ws_cpu_charge(m, 1, 3);
}

void ws_op_grp5() {
  uint8_t m = ws_cpu_fetch8();
  group5_member((m >> 3) & 7, m);
}

template <bool IMM16>
static void imul_immediate() {
  uint8_t m = ws_cpu_fetch8();
  int32_t d = int16_t(ws_cpu_rm_read<true>(m));
  int32_t s = IMM16 ? int16_t(ws_cpu_fetch16()) : int8_t(ws_cpu_fetch8());
  int32_t r = d * s;
  ws_cpu_reg_write<true>(m, uint16_t(r));
  multiply_flags(r < -0x8000 || r > 0x7FFF, true);
  ws_cpu_charge(m, 3, 4);
}

void ws_op_imul_iw() { imul_immediate<true>(); }
void ws_op_imul_ib() { imul_immediate<false>(); }

void ws_op_shift_eb_ib() { by_reg_field<ShiftGroup<false, kCountByte>>(); }
void ws_op_shift_ew_ib() { by_reg_field<ShiftGroup<true, kCountByte>>(); }
void ws_op_shift_eb_1() { by_reg_field<ShiftGroup<false, kCountOne>>(); }
void ws_op_shift_ew_1() { by_reg_field<ShiftGroup<true, kCountOne>>(); }
void ws_op_shift_eb_cl() { by_reg_field<ShiftGroup<false, kCountCl>>(); }
void ws_op_shift_ew_cl() { by_reg_field<ShiftGroup<true, kCountCl>>(); }

void ws_op_daa() { decimal_adjust<false>(); }
void ws_op_das() { decimal_adjust<true>(); }
void ws_op_aaa() { ascii_adjust<false>(); }
void ws_op_aas() { ascii_adjust<true>(); }

// AAM and AAD work in the base their immediate gives.
void ws_op_aam() {
  uint8_t base = ws_cpu_fetch8();
  if (base == 0) {
    latch_flags();
    ws_cpu_set_szp_fixed(false, al() < 0x40, false);
    return ws_cpu_raise(0, kAamFaultCycles);
  }
  uint8_t v = al();
  ah() = uint8_t(v / base);
  al() = uint8_t(v % base);
  ws_cpu.carry_val = ws_cpu.over_val = ws_cpu.aux_val = 0;
  ws_cpu_set_szp<false>(al());
  ws_cpu_cycles -= 16;
}

// Flags as an ADD of the scaled AH to AL.
void ws_op_aad() {
  uint8_t base = ws_cpu_fetch8();
  al() = uint8_t(ws_cpu_alu<false, WS_ADD>(al(), uint8_t(ah() * base)));
  ah() = 0;
  ws_cpu_cycles -= 6;
}

void ws_op_cmc() {
  ws_cpu.carry_val = ws_cpu.carry_val ? 0 : 1;
  ws_cpu_cycles -= 4;
}

void ws_op_clc() { ws_cpu.carry_val = 0; ws_cpu_cycles -= 4; }
void ws_op_stc() { ws_cpu.carry_val = 1; ws_cpu_cycles -= 4; }
void ws_op_cli() {
  ws_cpu.int_flag = ws_cpu.irq_enable = 0;
  ws_cpu_cycles -= 4;
}
void ws_op_sti() {
  ws_cpu_cycles -= 4;
  if (ws_cpu.int_flag) return;
  ws_cpu.int_flag = 1;
  ws_cpu_open_shadow();
}
void ws_op_cld() { ws_cpu.dir_flag = 0; ws_cpu_cycles -= 4; }
void ws_op_std() { ws_cpu.dir_flag = 1; ws_cpu_cycles -= 4; }

// 0F, 63-67: one-byte no-ops.
void ws_op_nop1() { ws_cpu_cycles -= 1; }

void ws_op_undefined() { ws_cpu_cycles -= 10; }

// D8-DF: the ModRM byte and its displacement are consumed, nothing else.
void ws_op_esc() {
  ws_cpu_skip_displacement(ws_cpu_fetch8());
  ws_cpu_cycles -= 1;
}

// Never waits.
void ws_op_wait() { ws_cpu_cycles -= 10; }
