// V30MZ core: register record, tables, effective addresses, segment
// prefixes, the run loop, interrupt entry and the register access ids.
#include <cstring>

#include "ws_cpu_core.h"

int32_t ws_cpu_cycles;
uint8_t ws_cpu_seg_prefix;
uint32_t ws_cpu_prefix_base;
uint16_t ws_cpu_ea_offset;
uint32_t ws_cpu_ea;
int32_t ws_cpu_no_idle_skip;
int ws_cpu_prefix_depth;

uint8_t ws_cpu_parity[256];
uint8_t ws_modrm_reg_b[256];
uint8_t ws_modrm_rm_b[256];

namespace {

// Byte register codes AL CL DL BL AH CH DH BH as positions in regs.b.
constexpr uint8_t kBytePos[8] = {0, 2, 4, 6, 1, 3, 5, 7};

template <int MOD, int RM>
uint32_t ea_routine() {
  const uint16_t* r = ws_cpu.regs.w;
  uint16_t off;
  int seg = WS_DS;
  switch (RM) {
    case 0: off = uint16_t(r[WS_BX] + r[WS_SI]); break;
    case 1: off = uint16_t(r[WS_BX] + r[WS_DI]); break;
    case 2: off = uint16_t(r[WS_BP] + r[WS_SI]); seg = WS_SS; break;
    case 3: off = uint16_t(r[WS_BP] + r[WS_DI]); seg = WS_SS; break;
    case 4: off = r[WS_SI]; break;
    case 5: off = r[WS_DI]; break;
    case 6:
      if (MOD == 0) {
        off = 0;
      } else {
        off = r[WS_BP];
        seg = WS_SS;
      }
      break;
    default: off = r[WS_BX]; break;
  }
  if (RM < 4) ws_cpu_cycles -= kWsCpuTwoRegisterCycles;
  else if (MOD != 0 || RM != 6) ws_cpu_cycles -= ws_cpu_written_just_before(kOneRegister[RM - 4]);
  if (MOD == 1) off = uint16_t(off + int8_t(ws_cpu_fetch8()));
  if (MOD == 2 || (MOD == 0 && RM == 6)) off = uint16_t(off + ws_cpu_fetch16());
  ws_cpu_ea_offset = off;
  uint32_t base = ws_cpu_seg_prefix ? ws_cpu_prefix_base : ws_cpu_seg_base(seg);
  ws_cpu_ea = base + off;
  return ws_cpu_ea;
}

// The second table's register pairs by rm: the base of the mod 0 form plus
// the word register numbered rm.
constexpr uint8_t kAltBase[8] = {WS_BX, WS_BX, WS_BP, WS_BP, WS_SI, WS_DI, WS_BP, WS_BX};

}  // namespace

uint32_t ws_cpu_ea_register_form(uint8_t m) {
  int rm = m & 7;
  int base = kAltBase[rm];
  uint16_t off = uint16_t(ws_cpu.regs.w[base] + ws_cpu.regs.w[rm]);
  int seg = base == WS_BP ? WS_SS : WS_DS;
  ws_cpu_ea_offset = off;
  ws_cpu_ea = (ws_cpu_seg_prefix ? ws_cpu_prefix_base : ws_cpu_seg_base(seg)) + off;
  return ws_cpu_ea;
}

WsCodeView ws_cpu_code;

// The view reaches from IP to both ends of its page, but not past either
// end of the segment.
uint8_t ws_cpu_fetch8_opening() {
  const uint16_t ip = ws_cpu.ip;
  const uint32_t address = (uint32_t(ws_cpu.sregs[WS_CS]) << 4) + ip;
  ws_cpu_close_code_view();
  if (address < (WS_PAGE_COUNT << WS_PAGE_SHIFT)) {
    const uint32_t p = address >> WS_PAGE_SHIFT;
    const bool waits = !ws_read_pages[p];
    const uint8_t* page = waits ? ws_wait_pages[p] : ws_read_pages[p];
    if (page) {
      const uint32_t in_page = address & WS_PAGE_MASK;
      const uint32_t before = in_page < ip ? in_page : ip;
      const uint32_t after = WS_PAGE_MASK - in_page < 0xFFFFu - ip ? WS_PAGE_MASK - in_page : 0xFFFFu - ip;
      const uint32_t bytes = before + after + 1;
      ws_cpu_code.bytes = page + (in_page - before);
      ws_cpu_code.first = ip - before;
      (waits ? ws_cpu_code.wait_bytes : ws_cpu_code.plain_bytes) = bytes;
      (waits ? ws_cpu_code.wait_words : ws_cpu_code.plain_words) = bytes - 1;
      ws_cpu_code.wait8 = ws_read_waits[0][p];
      ws_cpu_code.wait16 = ws_read_waits[1][p];
      ws_cpu_code.cs = ws_cpu.sregs[WS_CS];
    }
  }
  ws_cpu.ip = uint16_t(ip + 1);
  return ws_cpu_mem_read8(address);
}

uint16_t ws_cpu_fetch16_outside() {
  const uint16_t ip = ws_cpu.ip;
  // IP wraps inside the segment: only then are the two bytes apart.
  if (ip != 0xFFFF) {
    ws_cpu.ip = uint16_t(ip + 2);
    return ws_cpu_mem_read16((uint32_t(ws_cpu.sregs[WS_CS]) << 4) + ip);
  }
  uint16_t lo = ws_cpu_fetch8();
  return uint16_t(lo | (ws_cpu_fetch8() << 8));
}

void ws_cpu_write16_apart(uint32_t address, uint16_t value) { ws_mem_write16(address, value); }

uint8_t ws_cpu_read8_waiting(uint32_t address) {
  ws_cpu_cycles -= ws_mem_wait_cycles(address, 0);
  return ws_mem_read8_slow(address);
}

uint16_t ws_cpu_read16_waiting(uint32_t address) {
  ws_cpu_cycles -= ws_mem_wait_cycles(address, 1);
  const uint16_t lo = ws_mem_read8(address);
  return uint16_t(lo | ws_mem_read8(address + 1) << 8);
}

#define WS_EA_ROW(MOD)                                                          \
  ea_routine<MOD, 0>, ea_routine<MOD, 1>, ea_routine<MOD, 2>, ea_routine<MOD, 3>, \
      ea_routine<MOD, 4>, ea_routine<MOD, 5>, ea_routine<MOD, 6>, ea_routine<MOD, 7>
#define WS_EA_MOD(MOD)                                                     \
  WS_EA_ROW(MOD), WS_EA_ROW(MOD), WS_EA_ROW(MOD), WS_EA_ROW(MOD), WS_EA_ROW(MOD), \
      WS_EA_ROW(MOD), WS_EA_ROW(MOD), WS_EA_ROW(MOD)

const ws_cpu_ea_routine ws_cpu_ea_table[192] = {WS_EA_MOD(0), WS_EA_MOD(1), WS_EA_MOD(2)};

#undef WS_EA_MOD
#undef WS_EA_ROW

// The prefixed instruction runs inside the prefix's step, so neither the
// budget test nor an interrupt can separate them. Nested prefixes each
// overwrite the base; the outermost one clears the flag. The prefix itself
// costs nothing.
template <int S>
void ws_op_seg_prefix() {
  if (!ws_cpu_enter_prefix()) return;
  ws_cpu_seg_prefix = 1;
  ws_cpu_prefix_base = ws_cpu_seg_base(S);
  ws_cpu_op_table[ws_cpu_fetch8()]();
  ws_cpu_seg_prefix = 0;
  ws_cpu_leave_prefix();
}

// clang-format off
// The opcode table once, for the plain handlers and their chained forms.
#define WS_CPU_OPCODES(OP) \
  /* 0x00 */                                                                                  \
  OP(ws_op_alu<0x00>) OP(ws_op_alu<0x01>) OP(ws_op_alu<0x02>) OP(ws_op_alu<0x03>)             \
  OP(ws_op_alu<0x04>) OP(ws_op_alu<0x05>) OP(ws_op_push_seg<WS_ES>) OP(ws_op_pop_seg<WS_ES>)  \
  OP(ws_op_alu<0x08>) OP(ws_op_alu<0x09>) OP(ws_op_alu<0x0A>) OP(ws_op_alu<0x0B>)             \
  OP(ws_op_alu<0x0C>) OP(ws_op_alu<0x0D>) OP(ws_op_push_seg<WS_CS>) OP(ws_op_nop1)            \
  /* 0x10 */                                                                                  \
  OP(ws_op_alu<0x10>) OP(ws_op_alu<0x11>) OP(ws_op_alu<0x12>) OP(ws_op_alu<0x13>)             \
  OP(ws_op_alu<0x14>) OP(ws_op_alu<0x15>) OP(ws_op_push_seg<WS_SS>) OP(ws_op_pop_seg<WS_SS>)  \
  OP(ws_op_alu<0x18>) OP(ws_op_alu<0x19>) OP(ws_op_alu<0x1A>) OP(ws_op_alu<0x1B>)             \
  OP(ws_op_alu<0x1C>) OP(ws_op_alu<0x1D>) OP(ws_op_push_seg<WS_DS>) OP(ws_op_pop_seg<WS_DS>)  \
  /* 0x20 */                                                                                  \
  OP(ws_op_alu<0x20>) OP(ws_op_alu<0x21>) OP(ws_op_alu<0x22>) OP(ws_op_alu<0x23>)             \
  OP(ws_op_alu<0x24>) OP(ws_op_alu<0x25>) OP(ws_op_seg_prefix<WS_ES>) OP(ws_op_daa)           \
  OP(ws_op_alu<0x28>) OP(ws_op_alu<0x29>) OP(ws_op_alu<0x2A>) OP(ws_op_alu<0x2B>)             \
  OP(ws_op_alu<0x2C>) OP(ws_op_alu<0x2D>) OP(ws_op_seg_prefix<WS_CS>) OP(ws_op_das)           \
  /* 0x30 */                                                                                  \
  OP(ws_op_alu<0x30>) OP(ws_op_alu<0x31>) OP(ws_op_alu<0x32>) OP(ws_op_alu<0x33>)             \
  OP(ws_op_alu<0x34>) OP(ws_op_alu<0x35>) OP(ws_op_seg_prefix<WS_SS>) OP(ws_op_aaa)           \
  OP(ws_op_alu<0x38>) OP(ws_op_alu<0x39>) OP(ws_op_alu<0x3A>) OP(ws_op_alu<0x3B>)             \
  OP(ws_op_alu<0x3C>) OP(ws_op_alu<0x3D>) OP(ws_op_seg_prefix<WS_DS>) OP(ws_op_aas)           \
  /* 0x40 */                                                                                  \
  OP(ws_op_inc<0>) OP(ws_op_inc<1>) OP(ws_op_inc<2>) OP(ws_op_inc<3>)                         \
  OP(ws_op_inc<4>) OP(ws_op_inc<5>) OP(ws_op_inc<6>) OP(ws_op_inc<7>)                         \
  OP(ws_op_dec<0>) OP(ws_op_dec<1>) OP(ws_op_dec<2>) OP(ws_op_dec<3>)                         \
  OP(ws_op_dec<4>) OP(ws_op_dec<5>) OP(ws_op_dec<6>) OP(ws_op_dec<7>)                         \
  /* 0x50 */                                                                                  \
  OP(ws_op_push_reg<0>) OP(ws_op_push_reg<1>) OP(ws_op_push_reg<2>) OP(ws_op_push_reg<3>)     \
  OP(ws_op_push_reg<4>) OP(ws_op_push_reg<5>) OP(ws_op_push_reg<6>) OP(ws_op_push_reg<7>)     \
  OP(ws_op_pop_reg<0>) OP(ws_op_pop_reg<1>) OP(ws_op_pop_reg<2>) OP(ws_op_pop_reg<3>)         \
  OP(ws_op_pop_reg<4>) OP(ws_op_pop_reg<5>) OP(ws_op_pop_reg<6>) OP(ws_op_pop_reg<7>)         \
  /* 0x60 */                                                                                  \
  OP(ws_op_pusha) OP(ws_op_popa) OP(ws_op_bound) OP(ws_op_nop1)                               \
  OP(ws_op_nop1) OP(ws_op_nop1) OP(ws_op_nop1) OP(ws_op_nop1)                                 \
  OP(ws_op_push_iw) OP(ws_op_imul_iw) OP(ws_op_push_ib) OP(ws_op_imul_ib)                     \
  OP(ws_op_insb) OP(ws_op_insw) OP(ws_op_outsb) OP(ws_op_outsw)                               \
  /* 0x70 */                                                                                  \
  OP(ws_op_jcc<0x0>) OP(ws_op_jcc<0x1>) OP(ws_op_jcc<0x2>) OP(ws_op_jcc<0x3>)                 \
  OP(ws_op_jcc<0x4>) OP(ws_op_jcc<0x5>) OP(ws_op_jcc<0x6>) OP(ws_op_jcc<0x7>)                 \
  OP(ws_op_jcc<0x8>) OP(ws_op_jcc<0x9>) OP(ws_op_jcc<0xA>) OP(ws_op_jcc<0xB>)                 \
  OP(ws_op_jcc<0xC>) OP(ws_op_jcc<0xD>) OP(ws_op_jcc<0xE>) OP(ws_op_jcc<0xF>)                 \
  /* 0x80 */                                                                                  \
  OP(ws_op_grp1_eb) OP(ws_op_grp1_ew) OP(ws_op_grp1_eb) OP(ws_op_grp1_ews)                    \
  OP(ws_op_test_eb_gb) OP(ws_op_test_ew_gw) OP(ws_op_xchg_eb_gb) OP(ws_op_xchg_ew_gw)         \
  OP(ws_op_mov_eb_gb) OP(ws_op_mov_ew_gw) OP(ws_op_mov_gb_eb) OP(ws_op_mov_gw_ew)             \
  OP(ws_op_mov_ew_sw) OP(ws_op_lea) OP(ws_op_mov_sw_ew) OP(ws_op_pop_ew)                      \
  /* 0x90 */                                                                                  \
  OP(ws_op_nop) OP(ws_op_xchg_ax<1>) OP(ws_op_xchg_ax<2>) OP(ws_op_xchg_ax<3>)                \
  OP(ws_op_xchg_ax<4>) OP(ws_op_xchg_ax<5>) OP(ws_op_xchg_ax<6>) OP(ws_op_xchg_ax<7>)         \
  OP(ws_op_cbw) OP(ws_op_cwd) OP(ws_op_call_far) OP(ws_op_wait)                               \
  OP(ws_op_pushf) OP(ws_op_popf) OP(ws_op_sahf) OP(ws_op_lahf)                                \
  /* 0xA0 */                                                                                  \
  OP(ws_op_mov_al_m) OP(ws_op_mov_ax_m) OP(ws_op_mov_m_al) OP(ws_op_mov_m_ax)                 \
  OP(ws_op_movsb) OP(ws_op_movsw) OP(ws_op_cmpsb) OP(ws_op_cmpsw)                             \
  OP(ws_op_test_al_ib) OP(ws_op_test_ax_iw) OP(ws_op_stosb) OP(ws_op_stosw)                   \
  OP(ws_op_lodsb) OP(ws_op_lodsw) OP(ws_op_scasb) OP(ws_op_scasw)                             \
  /* 0xB0 */                                                                                  \
  OP(ws_op_mov_rb_ib<0>) OP(ws_op_mov_rb_ib<1>) OP(ws_op_mov_rb_ib<2>) OP(ws_op_mov_rb_ib<3>) \
  OP(ws_op_mov_rb_ib<4>) OP(ws_op_mov_rb_ib<5>) OP(ws_op_mov_rb_ib<6>) OP(ws_op_mov_rb_ib<7>) \
  OP(ws_op_mov_rw_iw<0>) OP(ws_op_mov_rw_iw<1>) OP(ws_op_mov_rw_iw<2>) OP(ws_op_mov_rw_iw<3>) \
  OP(ws_op_mov_rw_iw<4>) OP(ws_op_mov_rw_iw<5>) OP(ws_op_mov_rw_iw<6>) OP(ws_op_mov_rw_iw<7>) \
  /* 0xC0 */                                                                                  \
  OP(ws_op_shift_eb_ib) OP(ws_op_shift_ew_ib) OP(ws_op_ret_iw) OP(ws_op_ret)                  \
  OP(ws_op_les) OP(ws_op_lds) OP(ws_op_mov_eb_ib) OP(ws_op_mov_ew_iw)                         \
  OP(ws_op_enter) OP(ws_op_leave) OP(ws_op_retf_iw) OP(ws_op_retf)                            \
  OP(ws_op_int3) OP(ws_op_int_ib) OP(ws_op_into) OP(ws_op_iret)                               \
  /* 0xD0 */                                                                                  \
  OP(ws_op_shift_eb_1) OP(ws_op_shift_ew_1) OP(ws_op_shift_eb_cl) OP(ws_op_shift_ew_cl)       \
  OP(ws_op_aam) OP(ws_op_aad) OP(ws_op_salc) OP(ws_op_xlat)                                   \
  OP(ws_op_esc) OP(ws_op_esc) OP(ws_op_esc) OP(ws_op_esc)                                     \
  OP(ws_op_esc) OP(ws_op_esc) OP(ws_op_esc) OP(ws_op_esc)                                     \
  /* 0xE0 */                                                                                  \
  OP(ws_op_loopne) OP(ws_op_loope) OP(ws_op_loop) OP(ws_op_jcxz)                              \
  OP(ws_op_in_al_ib) OP(ws_op_in_ax_ib) OP(ws_op_out_ib_al) OP(ws_op_out_ib_ax)               \
  OP(ws_op_call_near) OP(ws_op_jmp_near) OP(ws_op_jmp_far) OP(ws_op_jmp_short)                \
  OP(ws_op_in_al_dx) OP(ws_op_in_ax_dx) OP(ws_op_out_dx_al) OP(ws_op_out_dx_ax)               \
  /* 0xF0 */                                                                                  \
  OP(ws_op_lock) OP(ws_op_undefined) OP(ws_op_repne) OP(ws_op_rep)                            \
  OP(ws_op_hlt) OP(ws_op_cmc) OP(ws_op_grp3_eb) OP(ws_op_grp3_ew)                             \
  OP(ws_op_clc) OP(ws_op_stc) OP(ws_op_cli) OP(ws_op_sti)                                     \
  OP(ws_op_cld) OP(ws_op_std) OP(ws_op_grp4) OP(ws_op_grp5)

#define WS_CPU_PLAIN(H) H,
const ws_cpu_handler ws_cpu_op_table[256] = {WS_CPU_OPCODES(WS_CPU_PLAIN)};
#undef WS_CPU_PLAIN
// clang-format on

uint16_t ws_cpu_pack_flags() {
  const ws_cpu_record& c = ws_cpu;
  return uint16_t(kWsCpuFlagsFixed | (c.carry_val != 0) | (ws_cpu_parity[c.parity_val & 0xFF] << 2) |
                  ((c.aux_val != 0) << 4) | ((c.zero_val == 0) << 6) | ((c.sign_val < 0) << 7) |
                  ((c.trap_flag & 1) << 8) | (c.int_flag << 9) | (c.dir_flag << 10) |
                  ((c.over_val != 0) << 11));
}

void ws_cpu_unpack_flags(uint16_t w) {
  ws_cpu_record& c = ws_cpu;
  c.carry_val = w & 1;
  c.parity_val = (w & 0x04) ? 0 : 1;
  c.aux_val = w & 0x10;
  c.zero_val = (w & 0x40) ? 0 : 1;
  c.sign_val = (w & 0x80) ? -1 : 0;
  c.trap_flag = uint8_t((c.trap_flag & ~1) | ((w >> 8) & 1));
  c.int_flag = (w >> 9) & 1;
  c.irq_enable = c.int_flag;
  c.dir_flag = (w >> 10) & 1;
  c.over_val = w & 0x800;
}

namespace {

// Every interrupt and exception: FLAGS, CS, IP pushed in that order, IF and
// TF cleared (a shadow ends with them), a jump through the vector. It
// counts as an instruction: the handler's first one waits for no register.
void enter_interrupt(uint32_t vector_address, int cost) {
  ws_cpu.rep_resumed = 0;
  ++ws_cpu.stamp;
  ws_cpu_push(ws_cpu_pack_flags());
  ws_cpu.int_flag = ws_cpu.irq_enable = 0;
  ws_cpu.trap_flag = 0;
  uint16_t ip = ws_cpu_read16(vector_address);
  uint16_t cs = ws_cpu_read16(vector_address + 2);
  ws_cpu_push(ws_cpu.sregs[WS_CS]);
  ws_cpu_push(ws_cpu.ip);
  ws_cpu_load_cs(cs);
  ws_cpu_jump(ip, cost);
}

// After an instruction that began with TF set or in a shadow: the shadow
// ends, unless that instruction opened another (it loaded SS), and the
// trap follows a stepped instruction.
[[gnu::noinline]] void after_marked_instruction(uint8_t began) {
  if (began & kWsCpuShadow) {
    if (ws_cpu.trap_flag & kWsCpuShadowAgain) {
      ws_cpu.trap_flag &= uint8_t(~kWsCpuShadowAgain);
    } else {
      ws_cpu.trap_flag &= uint8_t(~kWsCpuShadow);
      ws_cpu.irq_enable = ws_cpu.int_flag;
    }
  }
  if (began & 1) enter_interrupt(1 * 4, kWsCpuTrapEntryCycles);
}

}  // namespace

void ws_cpu_pages_changed() { ws_cpu_close_code_view(); }

void ws_cpu_raise(uint32_t vector, int cost) { enter_interrupt(vector * 4, cost); }

void ws_cpu_interrupt(uint32_t vector_address) {
  if (!ws_cpu.int_flag) return;
  enter_interrupt(vector_address, kWsCpuIrqEntryCycles);
}

namespace {

// The interrupt controller's request, taken with IF set; the vector comes
// from the controller (ws_irq.cpp keeps both in the record).
[[gnu::noinline]] void take_hardware_interrupt() {
  enter_interrupt(uint32_t(ws_irq.vector) * 4, kWsCpuIrqEntryCycles);
}

}  // namespace

void ws_cpu_reset() {
  std::memset(&ws_cpu, 0, sizeof ws_cpu);
  ws_cpu.window_end = kWsCpuWindowClosed;
  for (uint32_t& at : ws_cpu.written_at) at = ws_cpu.stamp - 2;
  ws_cpu_no_idle_skip = 0;
  ws_cpu_prefix_depth = 0;
  ws_cpu_load_cs(0xFFFF);
  for (int i = 0; i < 256; ++i) ws_cpu_parity[i] = (__builtin_popcount(i) & 1) ? 0 : 1;
  ws_cpu.zero_val = 1;
  ws_cpu.parity_val = 1;
  for (int m = 0; m < 256; ++m) {
    ws_modrm_reg_b[m] = kBytePos[(m >> 3) & 7];
    if (m >= 0xC0) ws_modrm_rm_b[m] = kBytePos[m & 7];
  }
}

namespace {

// Each instruction that costs something uses up at least one cycle, so a
// run that has executed this many more instructions than its budget is
// spinning through code that costs nothing (a prefix chain cut short) and
// would never end: it ends as if the budget were used up.
constexpr int64_t kFreeInstructionLimit = 256;

// Unmarked instructions run chained: each handler's wrapper starts the next
// one through its own indirect jump, which the host predicts better
// than the loop's single call. A chain is cut after this many steps so that
// builds without tail calls keep a bounded stack.
constexpr int32_t kChainLength = 256;

// Steps the running chain may still take; the loop counts them off
// steps_left when the chain returns.
int32_t s_chain_left;

extern const ws_cpu_handler kChainedTable[256];

// A chained instruction starts with no interrupt or trap due (or the chain
// would have ended). Only these handlers can make one due: port access (the
// controller's request), IF, TF or a shadow set, and the prefixes, which run
// another instruction. Every other handler leaves the request, IF and TF as
// they were, or clears IF and TF (entering an interrupt), so the chain skips
// the test after it. (Specialised rather than looked up in a list: with the
// sanitizers on, GCC takes no comparison of two function addresses as a
// constant.)
template <ws_cpu_handler H>
constexpr bool kMayMakeInterruptDue = false;
#define WS_CPU_MAY_MAKE_DUE(H) \
  template <>              \
  constexpr bool kMayMakeInterruptDue<H> = true;
WS_CPU_MAY_MAKE_DUE(ws_op_in_al_ib) WS_CPU_MAY_MAKE_DUE(ws_op_in_ax_ib) WS_CPU_MAY_MAKE_DUE(ws_op_out_ib_al)
WS_CPU_MAY_MAKE_DUE(ws_op_out_ib_ax) WS_CPU_MAY_MAKE_DUE(ws_op_in_al_dx) WS_CPU_MAY_MAKE_DUE(ws_op_in_ax_dx)
WS_CPU_MAY_MAKE_DUE(ws_op_out_dx_al) WS_CPU_MAY_MAKE_DUE(ws_op_out_dx_ax) WS_CPU_MAY_MAKE_DUE(ws_op_insb)
WS_CPU_MAY_MAKE_DUE(ws_op_insw) WS_CPU_MAY_MAKE_DUE(ws_op_outsb) WS_CPU_MAY_MAKE_DUE(ws_op_outsw)
WS_CPU_MAY_MAKE_DUE(ws_op_sti) WS_CPU_MAY_MAKE_DUE(ws_op_popf) WS_CPU_MAY_MAKE_DUE(ws_op_sahf)
WS_CPU_MAY_MAKE_DUE(ws_op_iret) WS_CPU_MAY_MAKE_DUE(ws_op_pop_seg<WS_SS>) WS_CPU_MAY_MAKE_DUE(ws_op_mov_sw_ew)
WS_CPU_MAY_MAKE_DUE(ws_op_hlt) WS_CPU_MAY_MAKE_DUE(ws_op_seg_prefix<WS_ES>)
WS_CPU_MAY_MAKE_DUE(ws_op_seg_prefix<WS_CS>) WS_CPU_MAY_MAKE_DUE(ws_op_seg_prefix<WS_SS>)
WS_CPU_MAY_MAKE_DUE(ws_op_seg_prefix<WS_DS>) WS_CPU_MAY_MAKE_DUE(ws_op_lock) WS_CPU_MAY_MAKE_DUE(ws_op_rep)
WS_CPU_MAY_MAKE_DUE(ws_op_repne)
#undef WS_CPU_MAY_MAKE_DUE

// The loop's checks between two instructions, in its order; anything
// unusual goes back to the loop.
template <ws_cpu_handler H>
void chained() {
  H();
  if (--s_chain_left == 0 || ws_cpu_cycles <= 0) return;
  if constexpr (kMayMakeInterruptDue<H>)
    if ((ws_irq.request & ws_cpu.irq_enable) | ws_cpu.trap_flag) return;
  ++ws_cpu.stamp;
  return kChainedTable[ws_cpu_fetch8()]();
}

// clang-format off
#define WS_CPU_CHAINED(H) chained<H>,
const ws_cpu_handler kChainedTable[256] = {WS_CPU_OPCODES(WS_CPU_CHAINED)};
#undef WS_CPU_CHAINED
// clang-format on

}  // namespace

int32_t ws_cpu_run(int32_t budget) {
  ws_cpu_cycles = budget;
  // CS may have been set from outside since the last run (the pages tell
  // the CPU themselves).
  if (ws_cpu_code.cs != ws_cpu.sregs[WS_CS]) ws_cpu_close_code_view();
  // Halted: the whole run passes unless the controller requests.
  if (ws_cpu.halted) {
    if (!ws_irq.request) return budget > 0 ? budget : 0;
    ws_cpu.halted = 0;
  }
  int64_t steps_left = int64_t(budget) + kFreeInstructionLimit;
  while (ws_cpu_cycles > 0) {
    // Hardware interrupts are accepted between instructions.
    if (__builtin_expect(ws_irq.request & ws_cpu.irq_enable, 0)) take_hardware_interrupt();
    // Single step: an instruction that began with TF set is followed by
    // INT 1 (so the POPF that sets TF runs one more instruction first).
    // The same byte marks an instruction that runs in a shadow.
    const uint8_t marks = ws_cpu.trap_flag;
    ++ws_cpu.stamp;
    const uint8_t op = ws_cpu_fetch8();
    if (__builtin_expect(marks, 0)) {
      ws_cpu_op_table[op]();
      after_marked_instruction(marks);
      --steps_left;
    } else {
      const int32_t chain = steps_left < kChainLength ? int32_t(steps_left) : kChainLength;
      s_chain_left = chain;
      kChainedTable[op]();
      steps_left -= chain - s_chain_left;
    }
    if (steps_left == 0) {
      ws_cpu_cycles = 0;
      break;
    }
  }
  ws_cpu_settle_window();
  int64_t used = int64_t(budget) - ws_cpu_cycles;
  return used > INT32_MAX ? INT32_MAX : int32_t(used);
}

#undef WS_CPU_OPCODES

uint32_t ws_cpu_get_reg(int32_t id) {
  if (id == WS_REG_IP) return ws_cpu.ip;
  if (id >= WS_REG_AX && id <= WS_REG_DI) return ws_cpu.regs.w[id - WS_REG_AX];
  if (id == WS_REG_FLAGS) return ws_cpu_pack_flags();
  if (id >= WS_REG_ES && id <= WS_REG_DS) return ws_cpu.sregs[id - WS_REG_ES];
  return 0;
}

void ws_cpu_set_reg(int32_t id, uint32_t value) {
  if (id == WS_REG_IP) ws_cpu.ip = uint16_t(value);
  else if (id >= WS_REG_AX && id <= WS_REG_DI) ws_cpu.regs.w[id - WS_REG_AX] = uint16_t(value);
  else if (id == WS_REG_FLAGS) ws_cpu_unpack_flags(uint16_t(value));
  else if (id >= WS_REG_ES && id <= WS_REG_DS) ws_cpu.sregs[id - WS_REG_ES] = uint16_t(value);
}
