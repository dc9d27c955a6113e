// Data movement: MOV forms, LEA/LES/LDS, XCHG, XLAT, CBW/CWD, LAHF/SAHF, SALC.
#include "ws_cpu_core.h"

namespace {

template <bool W>
[[gnu::always_inline]] inline void mov_e_g_body(uint8_t m) {
  ws_cpu_rm_store<W>(m, ws_cpu_reg_read<W>(m));
  ws_cpu_cycles -= 1;
}

template <bool W>
[[gnu::always_inline]] inline void mov_g_e_body(uint8_t m) {
  ws_cpu_reg_write<W>(m, ws_cpu_rm_read<W>(m));
  ws_cpu_cycles -= 1;
}

// The register forms, most moves, need no host registers saved for the
// memory forms' calls.
template <bool W>
void mov_e_g() {
  ws_cpu_split_forms<mov_e_g_body<W>>(ws_cpu_fetch8());
}

template <bool W>
void mov_g_e() {
  ws_cpu_split_forms<mov_g_e_body<W>>(ws_cpu_fetch8());
}

template <bool W>
void mov_e_imm() {
  uint8_t m = ws_cpu_fetch8();
  if (m < 0xC0) ws_cpu_ea_table[m]();
  uint16_t v = W ? ws_cpu_fetch16() : ws_cpu_fetch8();
  ws_cpu_rm_write<W>(m, v);
  ws_cpu_cycles -= 1;
}

template <bool W>
void xchg_e_g() {
  uint8_t m = ws_cpu_fetch8();
  uint16_t a = ws_cpu_rm_read<W>(m);
  uint16_t b = ws_cpu_reg_read<W>(m);
  ws_cpu_rm_write<W>(m, b);
  ws_cpu_reg_write<W>(m, a);
  ws_cpu_charge(m, 3, 5);
}

// LES/LDS; a register ModRM takes its address from the second table and
// costs 8. Two address registers cost one cycle more than one.
template <int S>
void load_far_pointer() {
  uint8_t m = ws_cpu_fetch8();
  ws_cpu_address(m);
  ws_cpu_reg_write<true>(m, ws_cpu_read16(ws_cpu_ea));
  ws_cpu.sregs[S] = ws_cpu_read16(ws_cpu_ea_plus2());
  ws_cpu_two_register_discount(m);
  ws_cpu_cycles -= m >= 0xC0 ? 8 : 6;
}

}  // namespace

void ws_op_mov_eb_gb() { mov_e_g<false>(); }
void ws_op_mov_ew_gw() { mov_e_g<true>(); }
void ws_op_mov_gb_eb() { mov_g_e<false>(); }
void ws_op_mov_gw_ew() { mov_g_e<true>(); }
void ws_op_mov_eb_ib() { mov_e_imm<false>(); }
void ws_op_mov_ew_iw() { mov_e_imm<true>(); }
void ws_op_xchg_eb_gb() { xchg_e_g<false>(); }
void ws_op_xchg_ew_gw() { xchg_e_g<true>(); }
void ws_op_les() { load_far_pointer<WS_ES>(); }
void ws_op_lds() { load_far_pointer<WS_DS>(); }

// Reg fields 4-7 name the segment register of their low two bits.
void ws_op_mov_ew_sw() {
  uint8_t m = ws_cpu_fetch8();
  ws_cpu_rm_store<true>(m, ws_cpu.sregs[(m >> 3) & 3]);
  ws_cpu_cycles -= 1;
}

// Loading SS opens the interrupt shadow, as POP SS does.
void ws_op_mov_sw_ew() {
  uint8_t m = ws_cpu_fetch8();
  const int seg = (m >> 3) & 3;
  ws_cpu.sregs[seg] = ws_cpu_rm_read<true>(m);
  if (seg == WS_CS) ws_cpu_close_code_view();
  ws_cpu_no_idle_skip = 1;
  ws_cpu_charge(m, 2, 3);
  if (seg == WS_SS) ws_cpu_open_shadow();
}

// A register ModRM stores the sum of the second table's pair. An address
// that is never used does not wait for a register written just before.
void ws_op_lea() {
  uint8_t m = ws_cpu_fetch8();
  ws_cpu_address(m);
  if (m < 0xC0 && (m & 7) >= 4 && (m & 0xC7) != 0x06)
    ws_cpu_cycles += ws_cpu_written_just_before(kOneRegister[(m & 7) - 4]);
  ws_cpu_reg_write<true>(m, ws_cpu_ea_offset);
  ws_cpu_two_register_discount(m);
  ws_cpu_cycles -= 1;
}

template <int R>
void ws_op_mov_rb_ib() {
  // Byte register codes 0-3 are the low halves of AX..BX, 4-7 the high ones.
  ws_cpu.regs.b[(R & 3) * 2 + (R >> 2)] = ws_cpu_fetch8();
  ws_cpu_wrote_word<R & 3>();
  ws_cpu_cycles -= 1;
}

template <int R>
void ws_op_mov_rw_iw() {
  ws_cpu.regs.w[R] = ws_cpu_fetch16();
  ws_cpu_wrote_word<R>();
  ws_cpu_cycles -= 1;
}

template <int R>
void ws_op_xchg_ax() {
  uint16_t t = ws_cpu.regs.w[WS_AX];
  ws_cpu.regs.w[WS_AX] = ws_cpu.regs.w[R];
  ws_cpu.regs.w[R] = t;
  ws_cpu_wrote_word<R>();
  ws_cpu_cycles -= 3;
}

WS_EACH_REG(ws_op_mov_rb_ib)
WS_EACH_REG(ws_op_mov_rw_iw)
WS_EACH_REG(ws_op_xchg_ax)

void ws_op_mov_al_m() {
  uint16_t addr = ws_cpu_fetch16();
  ws_cpu.regs.b[0] = ws_cpu_mem_read8(ws_cpu_data_base() + addr);
  ws_cpu_cycles -= 1;
}

// The direct word forms wrap the high byte's offset inside the segment; an
// odd address costs one more, as for every word access.
void ws_op_mov_ax_m() {
  uint16_t addr = ws_cpu_fetch16();
  uint32_t base = ws_cpu_data_base();
  if (addr != 0xFFFF) {
    ws_cpu.regs.w[WS_AX] = ws_cpu_read16(base + addr);
  } else {
    ws_cpu_cycles -= int32_t((base + addr) & 1);
    ws_cpu.regs.b[0] = ws_cpu_mem_read8(base + addr);
    ws_cpu.regs.b[1] = ws_cpu_mem_read8(base);
  }
  ws_cpu_cycles -= 1;
}

void ws_op_mov_m_al() {
  uint16_t addr = ws_cpu_fetch16();
  ws_mem_write8(ws_cpu_data_base() + addr, ws_cpu.regs.b[0]);
  ws_cpu_cycles -= 1;
}

void ws_op_mov_m_ax() {
  uint16_t addr = ws_cpu_fetch16();
  uint32_t base = ws_cpu_data_base();
  ws_cpu_cycles -= int32_t((base + addr) & 1);
  ws_mem_write8(base + addr, ws_cpu.regs.b[0]);
  ws_mem_write8(base + uint16_t(addr + 1), ws_cpu.regs.b[1]);
  ws_cpu_cycles -= 1;
}

void ws_op_xlat() {
  uint16_t off = uint16_t(ws_cpu.regs.w[WS_BX] + ws_cpu.regs.b[0]);
  ws_cpu.regs.b[0] = ws_cpu_mem_read8(ws_cpu_data_base() + off);
  ws_cpu_cycles -= 5;
}

void ws_op_cbw() {
  ws_cpu.regs.b[1] = (ws_cpu.regs.b[0] & 0x80) ? 0xFF : 0x00;
  ws_cpu_cycles -= 1;
}

void ws_op_cwd() {
  ws_cpu.regs.w[WS_DX] = (ws_cpu.regs.w[WS_AX] & 0x8000) ? 0xFFFF : 0x0000;
  ws_cpu_cycles -= 1;
}

void ws_op_lahf() {
  ws_cpu.regs.b[1] = uint8_t(ws_cpu_pack_flags());
  ws_cpu_cycles -= 2;
}

// SAHF replaces the five arithmetic flags below OF and keeps TF, IF, DF, OF.
void ws_op_sahf() {
  uint16_t keep = ws_cpu_pack_flags() & 0xFF00;
  ws_cpu_unpack_flags(uint16_t(keep | ws_cpu.regs.b[1]));
  ws_cpu_cycles -= 4;
}

void ws_op_salc() {
  ws_cpu.regs.b[0] = ws_cpu_cf() ? 0xFF : 0x00;
  ws_cpu_cycles -= 8;
}
