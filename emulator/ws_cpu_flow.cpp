// Stack, jumps, calls and returns, software interrupts, I/O, LOCK, HLT and
// the idle-loop skip of NOP and JMP short.
#include "ws_cpu_core.h"


// ---- stack ----------------------------------------------------------------

template <int S>
void ws_op_push_seg() {
  ws_cpu_push(ws_cpu.sregs[S]);
  ws_cpu_cycles -= 2;
}

// A program that changes its stack segment is not parked by the idle skip,
// and sets SP with the next instruction before an interrupt can push.
template <int S>
void ws_op_pop_seg() {
  ws_cpu.sregs[S] = ws_cpu_pop();
  ws_cpu_cycles -= 3;
  if (S == WS_SS) {
    ws_cpu_no_idle_skip = 1;
    ws_cpu_open_shadow();
  }
}

template void ws_op_push_seg<WS_ES>();
template void ws_op_push_seg<WS_CS>();
template void ws_op_push_seg<WS_SS>();
template void ws_op_push_seg<WS_DS>();
template void ws_op_pop_seg<WS_ES>();
template void ws_op_pop_seg<WS_SS>();
template void ws_op_pop_seg<WS_DS>();

template <int R>
void ws_op_push_reg() {
  // PUSH SP stores the already lowered SP.
  uint16_t v = R == WS_SP ? uint16_t(ws_cpu.regs.w[WS_SP] - 2) : ws_cpu.regs.w[R];
  ws_cpu_push(v);
  ws_cpu_cycles -= 1;
}

template <int R>
void ws_op_pop_reg() {
  uint16_t v = ws_cpu_pop();
  ws_cpu.regs.w[R] = v;
  ws_cpu_wrote_word<R>();
  ws_cpu_cycles -= 1;
}

WS_EACH_REG(ws_op_push_reg)
WS_EACH_REG(ws_op_pop_reg)

void ws_op_push_iw() {
  ws_cpu_push(ws_cpu_fetch16());
  ws_cpu_cycles -= 1;
}

void ws_op_push_ib() {
  ws_cpu_push(uint16_t(int8_t(ws_cpu_fetch8())));
  ws_cpu_cycles -= 1;
}

// The pop happens before the address is worked out, so [SP]-relative
// destinations see the raised SP.
void ws_op_pop_ew() {
  uint8_t m = ws_cpu_fetch8();
  uint16_t v = ws_cpu_pop();
  ws_cpu_rm_store<true>(m, v);
  ws_cpu_two_register_discount(m);
  ws_cpu_charge(m, 1, 3);
}

void ws_op_pusha() {
  uint16_t* r = ws_cpu.regs.w;
  uint16_t sp = r[WS_SP];
  ws_cpu_push(r[WS_AX]);
  ws_cpu_push(r[WS_CX]);
  ws_cpu_push(r[WS_DX]);
  ws_cpu_push(r[WS_BX]);
  ws_cpu_push(sp);
  ws_cpu_push(r[WS_BP]);
  ws_cpu_push(r[WS_SI]);
  ws_cpu_push(r[WS_DI]);
  ws_cpu_cycles -= 9;
}

void ws_op_popa() {
  uint16_t* r = ws_cpu.regs.w;
  r[WS_DI] = ws_cpu_pop();
  r[WS_SI] = ws_cpu_pop();
  r[WS_BP] = ws_cpu_pop();
  r[WS_SP] = uint16_t(r[WS_SP] + 2);
  r[WS_BX] = ws_cpu_pop();
  r[WS_DX] = ws_cpu_pop();
  r[WS_CX] = ws_cpu_pop();
  r[WS_AX] = ws_cpu_pop();
  ws_cpu_wrote(WS_BX);
  ws_cpu_wrote(WS_BP);
  ws_cpu_wrote(WS_SI);
  ws_cpu_wrote(WS_DI);
  ws_cpu_cycles -= 9;
}

void ws_op_pushf() {
  ws_cpu_push(ws_cpu_pack_flags());
  ws_cpu_cycles -= 2;
}

void ws_op_popf() {
  const uint8_t was_enabled = ws_cpu.int_flag;
  ws_cpu_unpack_flags(ws_cpu_pop());
  ws_cpu_cycles -= 3;
  ws_cpu_flags_loaded(was_enabled);
}

// Level 0 costs 8; each copied frame pointer is taken to add 4.
void ws_op_enter() {
  uint16_t size = ws_cpu_fetch16();
  uint8_t level = ws_cpu_fetch8();
  uint16_t* r = ws_cpu.regs.w;
  ws_cpu_cycles -= 8;
  ws_cpu_push(r[WS_BP]);
  uint16_t frame = r[WS_SP];
  if (level > 0) {
    uint32_t base = ws_cpu_seg_prefix ? ws_cpu_prefix_base : ws_cpu_seg_base(WS_SS);
    for (int i = 1; i < level; ++i) {
      ws_cpu_push(ws_cpu_read16(base + uint16_t(r[WS_BP] - 2 * i)));
      ws_cpu_cycles -= 4;
    }
    ws_cpu_push(frame);
  }
  r[WS_BP] = frame;
  ws_cpu_wrote(WS_BP);
  r[WS_SP] = uint16_t(r[WS_SP] - size);
}

void ws_op_leave() {
  ws_cpu.regs.w[WS_SP] = ws_cpu.regs.w[WS_BP];
  ws_cpu.regs.w[WS_BP] = ws_cpu_pop();
  ws_cpu_wrote(WS_BP);
  ws_cpu_cycles -= 3;
}

// ---- jumps -------------------------------------------------------------------

namespace {

inline void jump_short_if(bool taken, int taken_cost, int not_taken_cost) {
  int8_t disp = int8_t(ws_cpu_fetch8());
  if (taken) {
    ws_cpu_jump(uint16_t(ws_cpu.ip + disp), taken_cost);
  } else {
    ws_cpu_cycles -= not_taken_cost;
  }
}

// Condition codes of 70-7F, in opcode order.
template <int CC>
inline bool condition() {
  switch (CC >> 1) {
    case 0: return ws_cpu_of() != (CC & 1);
    case 1: return ws_cpu_cf() != (CC & 1);
    case 2: return ws_cpu_zf() != (CC & 1);
    case 3: return (ws_cpu_cf() || ws_cpu_zf()) != (CC & 1);
    case 4: return ws_cpu_sf() != (CC & 1);
    case 5: return ws_cpu_pf() != (CC & 1);
    case 6: return (ws_cpu_sf() != ws_cpu_of()) != (CC & 1);
    default: return (ws_cpu_zf() || ws_cpu_sf() != ws_cpu_of()) != (CC & 1);
  }
}

}  // namespace

template <int CC>
void ws_op_jcc() {
  jump_short_if(condition<CC>(), 4, 1);
}

template void ws_op_jcc<0x0>();
template void ws_op_jcc<0x1>();
template void ws_op_jcc<0x2>();
template void ws_op_jcc<0x3>();
template void ws_op_jcc<0x4>();
template void ws_op_jcc<0x5>();
template void ws_op_jcc<0x6>();
template void ws_op_jcc<0x7>();
template void ws_op_jcc<0x8>();
template void ws_op_jcc<0x9>();
template void ws_op_jcc<0xA>();
template void ws_op_jcc<0xB>();
template void ws_op_jcc<0xC>();
template void ws_op_jcc<0xD>();
template void ws_op_jcc<0xE>();
template void ws_op_jcc<0xF>();

void ws_op_loopne() {
  uint16_t cx = --ws_cpu.regs.w[WS_CX];
  jump_short_if(cx != 0 && !ws_cpu_zf(), 6, 3);
}

void ws_op_loope() {
  uint16_t cx = --ws_cpu.regs.w[WS_CX];
  jump_short_if(cx != 0 && ws_cpu_zf(), 6, 3);
}

void ws_op_loop() {
  uint16_t cx = --ws_cpu.regs.w[WS_CX];
  jump_short_if(cx != 0, 5, 2);
}

void ws_op_jcxz() { jump_short_if(ws_cpu.regs.w[WS_CX] == 0, 4, 1); }

void ws_op_jmp_near() {
  uint16_t disp = ws_cpu_fetch16();
  ws_cpu_jump(uint16_t(ws_cpu.ip + disp), 4);
}

void ws_op_jmp_far() {
  uint16_t ip = ws_cpu_fetch16();
  ws_cpu_load_cs(ws_cpu_fetch16());
  ws_cpu_jump(ip, 7);
}

// A jump to itself is a wait for an interrupt: give up all but a
// remainder of the slice at once.
void ws_op_jmp_short() {
  int8_t disp = int8_t(ws_cpu_fetch8());
  ws_cpu_jump(uint16_t(ws_cpu.ip + disp), 4);
  if (disp == -2 && ws_cpu_no_idle_skip == 0 && ws_cpu_cycles > 0) ws_cpu_cycles %= 12;
}

// The same for a NOP followed by a short jump back to it (EB FD).
void ws_op_nop() {
  ws_cpu_cycles -= 1;
  if (ws_cpu_no_idle_skip == 0 && ws_cpu_cycles > 0) {
    uint32_t cs = ws_cpu_seg_base(WS_CS);
    if (ws_mem_read8(cs + ws_cpu.ip) == 0xEB &&
        ws_mem_read8(cs + uint16_t(ws_cpu.ip + 1)) == 0xFD)
      ws_cpu_cycles %= 15;
  }
}

// ---- calls and returns ---------------------------------------------------------

void ws_op_call_near() {
  uint16_t disp = ws_cpu_fetch16();
  ws_cpu_push(ws_cpu.ip);
  ws_cpu_jump(uint16_t(ws_cpu.ip + disp), 5);
}

// The far calls cost a jump far and two pushes, like the near call a jump
// and one.
constexpr int kCallFarCycles = 9;
constexpr int kCallFarIndirectCycles = 13;

void ws_op_call_far() {
  uint16_t ip = ws_cpu_fetch16();
  uint16_t cs = ws_cpu_fetch16();
  ws_cpu_push(ws_cpu.sregs[WS_CS]);
  ws_cpu_push(ws_cpu.ip);
  ws_cpu_load_cs(cs);
  ws_cpu_jump(ip, kCallFarCycles);
}

void ws_op_ret() { ws_cpu_jump(ws_cpu_pop(), 6); }

void ws_op_ret_iw() {
  uint16_t n = ws_cpu_fetch16();
  ws_cpu_jump(ws_cpu_pop(), 6);
  ws_cpu.regs.w[WS_SP] = uint16_t(ws_cpu.regs.w[WS_SP] + n);
}

void ws_op_retf() {
  uint16_t ip = ws_cpu_pop();
  ws_cpu_load_cs(ws_cpu_pop());
  ws_cpu_jump(ip, 8);
}

void ws_op_retf_iw() {
  uint16_t n = ws_cpu_fetch16();
  uint16_t ip = ws_cpu_pop();
  ws_cpu_load_cs(ws_cpu_pop());
  ws_cpu.regs.w[WS_SP] = uint16_t(ws_cpu.regs.w[WS_SP] + n);
  ws_cpu_jump(ip, 9);
}

// Group 5 reg 2-6. The far forms with a register ModRM read their pointer
// through the second address table. CALL far pushes the return address
// before it reads the pointer, so a pointer in those stack words is
// overwritten first.
void ws_cpu_grp5_flow(int reg, uint8_t m) {
  if (reg == 3 || reg == 5) {
    ws_cpu_address(m);
    if (reg == 3) {
      ws_cpu_push(ws_cpu.sregs[WS_CS]);
      ws_cpu_push(ws_cpu.ip);
    }
    uint16_t ip = ws_cpu_read16(ws_cpu_ea);
    ws_cpu_load_cs(ws_cpu_read16(ws_cpu_ea_plus2()));
    ws_cpu_jump(ip, reg == 3 ? kCallFarIndirectCycles : 10);
    return;
  }
  uint16_t v = ws_cpu_rm_read<true>(m);
  if (reg == 2) {
    ws_cpu_push(ws_cpu.ip);
    ws_cpu_jump(v, m >= 0xC0 ? 5 : 6);
  } else if (reg == 4) {
    ws_cpu_jump(v, m >= 0xC0 ? 4 : 6);
  } else {
    ws_cpu_push(v);
    ws_cpu_charge(m, 1, 2);
  }
}

// ---- interrupts ------------------------------------------------------------------

// Interrupt instructions charge the whole figure, entry included.
void ws_op_int3() { ws_cpu_raise(3, 40); }

void ws_op_int_ib() { ws_cpu_raise(ws_cpu_fetch8(), 41); }

void ws_op_into() {
  if (ws_cpu_of()) ws_cpu_raise(4, 44);
  else ws_cpu_cycles -= 6;
}

// IRET costs one cycle more as the first instruction at a branch target (a
// handler that only returns), and nothing more for an odd return address.
void ws_op_iret() {
  const uint8_t was_enabled = ws_cpu.int_flag;
  const bool at_target = uint16_t(ws_cpu.ip - 1) == ws_cpu.branch_ip;
  const uint16_t ip = ws_cpu_pop();
  const uint16_t cs = ws_cpu_pop();
  ws_cpu_unpack_flags(ws_cpu_pop());
  ws_cpu_open_window(ip);
  ws_cpu_load_cs(cs);
  ws_cpu_cycles -= 10 + at_target;
  ws_cpu_flags_loaded(was_enabled);
}

// Signed bounds; a register ModRM reads them through the second address
// table. The fault returns after the instruction.
void ws_op_bound() {
  uint8_t m = ws_cpu_fetch8();
  ws_cpu_address(m);
  int16_t lower = int16_t(ws_cpu_read16(ws_cpu_ea));
  int16_t upper = int16_t(ws_cpu_read16(ws_cpu_ea_plus2()));
  int16_t v = int16_t(ws_cpu_reg_read<true>(m));
  if (v < lower || v > upper) ws_cpu_raise(5, 52);
  else ws_cpu_cycles -= 14;
}

// ---- I/O ---------------------------------------------------------------------------

namespace {

// The immediate-port forms cost 7, the DX forms 5. The units behind the
// ports see the cycle count, so it is made whole first.
inline void port_in(uint32_t port, bool word, int cost) {
  ws_cpu_settle_window();
  ws_cpu.regs.b[0] = ws_port_read(port);
  if (word) ws_cpu.regs.b[1] = ws_port_read(port + 1);
  ws_cpu_close_code_view();
  ws_cpu_cycles -= cost;
}

inline void port_out(uint32_t port, bool word, int cost) {
  ws_cpu_settle_window();
  ws_port_write(port, ws_cpu.regs.b[0]);
  if (word) ws_port_write(port + 1, ws_cpu.regs.b[1]);
  ws_cpu_close_code_view();  // a bank port changes the pages
  ws_cpu_cycles -= cost;
}

}  // namespace

void ws_op_in_al_ib() { port_in(ws_cpu_fetch8(), false, 7); }
void ws_op_in_ax_ib() { port_in(ws_cpu_fetch8(), true, 7); }
void ws_op_out_ib_al() { port_out(ws_cpu_fetch8(), false, 7); }
void ws_op_out_ib_ax() { port_out(ws_cpu_fetch8(), true, 7); }
void ws_op_in_al_dx() { port_in(ws_cpu.regs.w[WS_DX], false, 5); }
void ws_op_in_ax_dx() { port_in(ws_cpu.regs.w[WS_DX], true, 5); }
void ws_op_out_dx_al() { port_out(ws_cpu.regs.w[WS_DX], false, 5); }
void ws_op_out_dx_ax() { port_out(ws_cpu.regs.w[WS_DX], true, 5); }

// ---- LOCK and HLT --------------------------------------------------------------------

// A prefix like the others, and free like them.
void ws_op_lock() {
  if (!ws_cpu_enter_prefix()) return;
  ws_cpu_no_idle_skip = 1;
  ws_cpu_op_table[ws_cpu_fetch8()]();
  ws_cpu_leave_prefix();
}

// Waits for the interrupt controller's request: the rest of the run passes
// halted (ws_cpu_run). A request already there, IF clear, falls through.
void ws_op_hlt() {
  if (ws_irq.request) {
    ws_cpu_cycles -= 12;
    return;
  }
  ws_cpu.halted = 1;
  ws_cpu_cycles = 0;
}

