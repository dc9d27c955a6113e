// Internal to the CPU files: inline services shared by the instruction
// families (fetch, operands, stack, flags) and the handler declarations
// the opcode table refers to.
#pragma once
#include <cstdint>

#include "ws_bus.h"
#include "ws_cpu.h"
#include "ws_state.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "byte registers alias the low and high halves of the words");

// ---- fetch and memory ----------------------------------------------------
// Reads through the pages; slow cartridge ROM, on pages of its own, and
// memory that is not a plain page may add wait cycles.

uint8_t ws_cpu_read8_waiting(uint32_t address);
uint16_t ws_cpu_read16_waiting(uint32_t address);

// Slow ROM is a second look, still inline: most code runs from ROM.
[[gnu::always_inline]] inline uint8_t ws_cpu_mem_read8(uint32_t address) {
  if (address < (WS_PAGE_COUNT << WS_PAGE_SHIFT)) {
    const uint32_t p = address >> WS_PAGE_SHIFT;
    if (const uint8_t* page = ws_read_pages[p]) return page[address & WS_PAGE_MASK];
    if (const uint8_t* page = ws_wait_pages[p]) {
      ws_cpu_cycles -= ws_read_waits[0][p];
      return page[address & WS_PAGE_MASK];
    }
  }
  return ws_cpu_read8_waiting(address);
}

[[gnu::always_inline]] inline uint16_t ws_cpu_mem_read16(uint32_t address) {
  if ((address & WS_PAGE_MASK) != WS_PAGE_MASK && address < (WS_PAGE_COUNT << WS_PAGE_SHIFT)) {
    const uint32_t p = address >> WS_PAGE_SHIFT;
    if (const uint8_t* page = ws_read_pages[p]) return ws_mem_page_word(page, address);
    if (const uint8_t* page = ws_wait_pages[p]) {
      ws_cpu_cycles -= ws_read_waits[1][p];
      return ws_mem_page_word(page, address);
    }
  }
  return ws_cpu_read16_waiting(address);
}

// The code view: the bytes of the code segment that lie in the read page
// (or slow ROM page) under IP, so that a fetch at an IP inside it reads
// bytes[ip - first] without forming the address or looking the page up.
// Fetches at offsets below plain_bytes (a byte) or plain_words (a word)
// wait nothing; below wait_bytes or wait_words they charge the page's
// waits. Closed wherever CS or the pages can change: CS loads, port
// accesses, the memory map's changes, and a run that starts with another
// CS than the view's (CS set from outside); the next fetch opens it again.
struct WsCodeView {
  const uint8_t* bytes;
  uint32_t first;
  uint32_t plain_bytes, plain_words;
  uint32_t wait_bytes, wait_words;
  int32_t wait8, wait16;
  uint16_t cs;
};
extern WsCodeView ws_cpu_code;

inline void ws_cpu_close_code_view() {
  ws_cpu_code.plain_bytes = ws_cpu_code.plain_words = ws_cpu_code.wait_bytes = ws_cpu_code.wait_words = 0;
}

inline void ws_cpu_load_cs(uint16_t cs) {
  ws_cpu.sregs[WS_CS] = cs;
  ws_cpu_close_code_view();
}

// A fetch outside the view: opens the view at IP, then reads as any read.
uint8_t ws_cpu_fetch8_opening();
// A word fetch outside the view (or across its end) reads as any read.
uint16_t ws_cpu_fetch16_outside();

[[gnu::always_inline]] inline uint8_t ws_cpu_fetch8() {
  const uint16_t ip = ws_cpu.ip;
  const uint32_t at = uint32_t(ip) - ws_cpu_code.first;
  if (__builtin_expect(at < ws_cpu_code.plain_bytes, 1)) {
    ws_cpu.ip = uint16_t(ip + 1);
    return ws_cpu_code.bytes[at];
  }
  if (at < ws_cpu_code.wait_bytes) {
    ws_cpu.ip = uint16_t(ip + 1);
    ws_cpu_cycles -= ws_cpu_code.wait8;
    return ws_cpu_code.bytes[at];
  }
  return ws_cpu_fetch8_opening();
}

[[gnu::always_inline]] inline uint16_t ws_cpu_fetch16() {
  const uint16_t ip = ws_cpu.ip;
  const uint32_t at = uint32_t(ip) - ws_cpu_code.first;
  uint16_t v;
  if (__builtin_expect(at < ws_cpu_code.plain_words, 1)) {
    ws_cpu.ip = uint16_t(ip + 2);
    std::memcpy(&v, ws_cpu_code.bytes + at, sizeof v);
    return v;
  }
  if (at < ws_cpu_code.wait_words) {
    ws_cpu.ip = uint16_t(ip + 2);
    ws_cpu_cycles -= ws_cpu_code.wait16;
    std::memcpy(&v, ws_cpu_code.bytes + at, sizeof v);
    return v;
  }
  return ws_cpu_fetch16_outside();
}

// A word at an odd address is split into two byte accesses: one cycle more.
[[gnu::always_inline]] inline uint16_t ws_cpu_read16(uint32_t address) {
  ws_cpu_cycles -= int32_t(address & 1);
  return ws_cpu_mem_read16(address);
}

// Words that do not go straight into one write page, out of line.
void ws_cpu_write16_apart(uint32_t address, uint16_t value);

[[gnu::always_inline]] inline void ws_cpu_write16(uint32_t address, uint16_t value) {
  ws_cpu_cycles -= int32_t(address & 1);
  if ((address & WS_PAGE_MASK) != WS_PAGE_MASK && address < (WS_PAGE_COUNT << WS_PAGE_SHIFT)) {
    if (uint8_t* page = ws_write_pages[address >> WS_PAGE_SHIFT]) {
      std::memcpy(page + (address & WS_PAGE_MASK), &value, sizeof value);
      return;
    }
  }
  ws_cpu_write16_apart(address, value);
}

// The second word of a far pointer: +2 on the low 16 bits only.
inline uint32_t ws_cpu_ea_plus2() {
  return (ws_cpu_ea & 0xF0000) | ((ws_cpu_ea + 2) & 0xFFFF);
}

inline uint32_t ws_cpu_seg_base(int seg) { return uint32_t(ws_cpu.sregs[seg]) << 4; }

inline uint32_t ws_cpu_data_base() {
  return ws_cpu_seg_prefix ? ws_cpu_prefix_base : ws_cpu_seg_base(WS_DS);
}

// ---- registers written just before ----------------------------------------
// An address formed from one register that the instruction before wrote
// waits a cycle for it: every register write by an instruction is noted.

inline void ws_cpu_wrote(int reg) { ws_cpu.written_at[reg] = ws_cpu.stamp; }

// A byte register (AL CL DL BL AH CH DH BH) is part of a word one.
template <bool W>
inline void ws_cpu_wrote_field(int field) { ws_cpu_wrote(W ? field : field & 3); }

// Handlers for one fixed register note only the address registers.
template <int R>
inline void ws_cpu_wrote_word() {
  if (R == WS_BX || R == WS_BP || R == WS_SI || R == WS_DI) ws_cpu_wrote(R);
}

inline int32_t ws_cpu_written_just_before(int reg) { return ws_cpu.written_at[reg] + 1 == ws_cpu.stamp; }

// The register of the one-register address forms, rm 4-7.
constexpr uint8_t kOneRegister[4] = {WS_SI, WS_DI, WS_BP, WS_BX};

// ---- prefix nesting ---------------------------------------------------------
// Prefix handlers run the next opcode's handler themselves. A run of
// prefix bytes (erased or garbage memory) would nest without end, so a
// chain longer than this is cut: the prefix is left unfetched and starts
// the next step instead. Chains this short behave exactly as unbounded ones.
constexpr int kWsCpuMaxPrefixDepth = 16;
extern int ws_cpu_prefix_depth;

inline bool ws_cpu_enter_prefix() {
  if (ws_cpu_prefix_depth >= kWsCpuMaxPrefixDepth) {
    ws_cpu.ip = uint16_t(ws_cpu.ip - 1);
    return false;
  }
  ++ws_cpu_prefix_depth;
  return true;
}

inline void ws_cpu_leave_prefix() { --ws_cpu_prefix_depth; }

// ---- stack ----------------------------------------------------------------

inline void ws_cpu_push(uint16_t value) {
  ws_cpu.regs.w[WS_SP] = uint16_t(ws_cpu.regs.w[WS_SP] - 2);
  ws_cpu_write16(ws_cpu_seg_base(WS_SS) + ws_cpu.regs.w[WS_SP], value);
}

inline uint16_t ws_cpu_pop() {
  uint16_t v = ws_cpu_read16(ws_cpu_seg_base(WS_SS) + ws_cpu.regs.w[WS_SP]);
  ws_cpu.regs.w[WS_SP] = uint16_t(ws_cpu.regs.w[WS_SP] + 2);
  return v;
}

// ---- flags ------------------------------------------------------------------

inline bool ws_cpu_cf() { return ws_cpu.carry_val != 0; }
inline bool ws_cpu_zf() { return ws_cpu.zero_val == 0; }
inline bool ws_cpu_sf() { return ws_cpu.sign_val < 0; }
inline bool ws_cpu_of() { return ws_cpu.over_val != 0; }
inline bool ws_cpu_pf() { return ws_cpu_parity[ws_cpu.parity_val & 0xFF] != 0; }

template <bool W>
[[gnu::always_inline]] inline void ws_cpu_set_szp(uint32_t r) {
  int32_t v = W ? int32_t(int16_t(r)) : int32_t(int8_t(r));
  ws_cpu.sign_val = ws_cpu.zero_val = ws_cpu.parity_val = v;
}

// SF, ZF and PF as given values: the multiply, divide and ASCII-adjust rules.
inline void ws_cpu_set_szp_fixed(bool sf, bool zf, bool pf) {
  ws_cpu.sign_val = sf ? -1 : 0;
  ws_cpu.zero_val = zf ? 0 : 1;
  ws_cpu.parity_val = pf ? 0 : 1;
}

template <bool W> constexpr uint32_t ws_cpu_mask() { return W ? 0xFFFF : 0xFF; }
template <bool W> constexpr uint32_t ws_cpu_top() { return W ? 0x8000 : 0x80; }
template <bool W> constexpr uint32_t ws_cpu_carry() { return W ? 0x10000 : 0x100; }

// ALU operations by the instruction set's 3-bit code; the result is not
// masked, so the caller stores its low bits.
enum : int { WS_ADD, WS_OR, WS_ADC, WS_SBB, WS_AND, WS_SUB, WS_XOR, WS_CMP };

// The incoming carry of ADC/SBB takes part in the sum itself, so AF and
// OF see it (a nibble of 0xF plus 0xF plus carry sets AF).
template <bool W, int OP>
[[gnu::always_inline]] inline uint32_t ws_cpu_alu(uint32_t d, uint32_t s) {
  uint32_t r;
  if (OP == WS_ADD || OP == WS_ADC) {
    r = d + s + (OP == WS_ADC && ws_cpu_cf() ? 1 : 0);
    ws_cpu.carry_val = r & ws_cpu_carry<W>();
    ws_cpu.over_val = (s ^ r) & (d ^ r) & ws_cpu_top<W>();
    ws_cpu.aux_val = (s ^ d ^ r) & 0x10;
  } else if (OP == WS_SUB || OP == WS_SBB || OP == WS_CMP) {
    r = d - s - (OP == WS_SBB && ws_cpu_cf() ? 1 : 0);
    ws_cpu.carry_val = r & ws_cpu_carry<W>();
    ws_cpu.over_val = (d ^ s) & (d ^ r) & ws_cpu_top<W>();
    ws_cpu.aux_val = (d ^ s ^ r) & 0x10;
  } else {
    r = OP == WS_OR ? (d | s) : OP == WS_AND ? (d & s) : (d ^ s);
    ws_cpu.carry_val = ws_cpu.over_val = ws_cpu.aux_val = 0;
  }
  ws_cpu_set_szp<W>(r);
  return r;
}

// ---- ModRM operands --------------------------------------------------------
// A handler fetches the ModRM byte, then calls ws_cpu_rm_read once (which
// computes the effective address for memory forms) and, to store a result,
// ws_cpu_rm_write with the same byte.

template <bool W>
[[gnu::always_inline]] inline uint16_t ws_cpu_rm_read(uint8_t m) {
  if (m >= 0xC0) return W ? ws_cpu.regs.w[m & 7] : ws_cpu.regs.b[ws_modrm_rm_b[m]];
  ws_cpu_ea_table[m]();
  return W ? ws_cpu_read16(ws_cpu_ea) : ws_cpu_mem_read8(ws_cpu_ea);
}

template <bool W>
[[gnu::always_inline]] inline void ws_cpu_rm_write(uint8_t m, uint16_t v) {
  if (m >= 0xC0) {
    if (W) ws_cpu.regs.w[m & 7] = v;
    else ws_cpu.regs.b[ws_modrm_rm_b[m]] = uint8_t(v);
    ws_cpu_wrote_field<W>(m & 7);
  } else if (W) {
    ws_cpu_write16(ws_cpu_ea, v);
  } else {
    ws_mem_write8(ws_cpu_ea, uint8_t(v));
  }
}

// Store to the r/m operand without reading it first.
template <bool W>
[[gnu::always_inline]] inline void ws_cpu_rm_store(uint8_t m, uint16_t v) {
  if (m < 0xC0) ws_cpu_ea_table[m]();
  ws_cpu_rm_write<W>(m, v);
}

template <bool W>
[[gnu::always_inline]] inline uint16_t ws_cpu_reg_read(uint8_t m) {
  return W ? ws_cpu.regs.w[(m >> 3) & 7] : ws_cpu.regs.b[ws_modrm_reg_b[m]];
}

template <bool W>
[[gnu::always_inline]] inline void ws_cpu_reg_write(uint8_t m, uint16_t v) {
  if (W) ws_cpu.regs.w[(m >> 3) & 7] = v;
  else ws_cpu.regs.b[ws_modrm_reg_b[m]] = uint8_t(v);
  ws_cpu_wrote_field<W>((m >> 3) & 7);
}

// Memory-only instructions (LEA, LES, LDS, BOUND, CALL/JMP far) with a
// register ModRM address memory through a second table instead.
uint32_t ws_cpu_ea_register_form(uint8_t m);

// The address of a memory-only operand, whatever its mod field.
inline uint32_t ws_cpu_address(uint8_t m) {
  return m >= 0xC0 ? ws_cpu_ea_register_form(m) : ws_cpu_ea_table[m]();
}

// Fetches the displacement of a ModRM byte that no one uses (the no-op
// forms), without the address's cost.
inline void ws_cpu_skip_displacement(uint8_t m) {
  if (m >= 0xC0) return;
  if ((m & 0xC0) == 0x40) ws_cpu_fetch8();
  else if ((m & 0xC0) == 0x80 || (m & 0xC7) == 0x06) ws_cpu_fetch16();
}

// A base plus an index register costs this much more than one register
// (the address routine charges it) ...
constexpr int kWsCpuTwoRegisterCycles = 2;

// ... except for LEA, LES, LDS and POP [m], which pay one cycle for it.
inline void ws_cpu_two_register_discount(uint8_t m) {
  if (m < 0xC0 && (m & 7) < 4) ws_cpu_cycles += kWsCpuTwoRegisterCycles - 1;
}

// ---- the fetch window ----------------------------------------------------
// A taken branch loads the two aligned words at its target as part of its
// cost (an odd target uses three of the four bytes); the first fetch past
// them costs one cycle. Rather than test every fetch, the cycle is charged
// when it can be seen: at the next control transfer, before a port access,
// when a repeated string instruction starts and when a run ends. Execution
// has gone past the window when bytes up to IP - 1 were fetched and IP - 1
// is at or beyond its end.
inline void ws_cpu_settle_window() {
  if (__builtin_expect(ws_cpu.ip > ws_cpu.window_end, 0)) {
    ws_cpu_cycles -= 1;
    ws_cpu.window_end = kWsCpuWindowClosed;
  }
}

// Every control transfer: the branches through ws_cpu_jump, IRET itself
// (an odd return address costs it nothing more).
inline void ws_cpu_open_window(uint16_t ip) {
  ws_cpu_settle_window();
  ws_cpu.ip = ip;
  ws_cpu.branch_ip = ip;
  ws_cpu.window_end = uint32_t(ip & 0xFFFE) + 4;
}

// Taken branches: a target at an odd address costs one cycle more.
inline void ws_cpu_jump(uint16_t ip, int cost) {
  ws_cpu_open_window(ip);
  ws_cpu_cycles -= cost + (ip & 1);
}

// Interrupt and exception entry by vector number; charges `cost`, the whole
// instruction's figure when an instruction raises it.
void ws_cpu_raise(uint32_t vector, int cost);

// ---- the interrupt shadow ---------------------------------------------------
// After an instruction that sets IF (from 0) or loads SS, one more
// instruction, prefixes included, runs before a maskable interrupt can be
// taken. The opening instruction marks the next one in trap_flag, which the
// run loop reads before every instruction anyway; IF itself is untouched.
constexpr uint8_t kWsCpuShadow = 0x02;       // this or the next instruction runs shadowed
constexpr uint8_t kWsCpuShadowAgain = 0x04;  // the shadowed one opened another: one more

inline void ws_cpu_open_shadow() {
  ws_cpu.irq_enable = 0;
  ws_cpu.trap_flag |= (ws_cpu.trap_flag & kWsCpuShadow) ? kWsCpuShadowAgain : kWsCpuShadow;
}

// POPF and IRET: a shadow when they set IF.
inline void ws_cpu_flags_loaded(uint8_t was_enabled) {
  if (!was_enabled && ws_cpu.int_flag) ws_cpu_open_shadow();
}

// A handler body that takes the ModRM byte, run with the register forms
// inline and the memory forms out of line, so that the register forms (the
// common ones) save no host registers for the address routine's call.
template <void (*BODY)(uint8_t)>
[[gnu::noinline]] void ws_cpu_memory_form(uint8_t m) {
  if (m >= 0xC0) __builtin_unreachable();
  BODY(m);
}

template <void (*BODY)(uint8_t)>
inline void ws_cpu_split_forms(uint8_t m) {
  if (m < 0xC0) return ws_cpu_memory_form<BODY>(m);
  BODY(m);
}

// Register-form cost first, memory-form cost second.
inline void ws_cpu_charge(uint8_t m, int reg_cost, int mem_cost) {
  ws_cpu_cycles -= m >= 0xC0 ? reg_cost : mem_cost;
}

// Explicit instantiation of a handler template for the eight register codes.
#define WS_EACH_REG(T)                                                         \
  template void T<0>();                                                        \
  template void T<1>();                                                        \
  template void T<2>();                                                        \
  template void T<3>();                                                        \
  template void T<4>();                                                        \
  template void T<5>();                                                        \
  template void T<6>();                                                        \
  template void T<7>();

// ---- handlers --------------------------------------------------------------
// Templates are instantiated in the family files for the opcodes the table uses.

// arithmetic and logic (ws_cpu_alu.cpp)
template <int OPCODE> void ws_op_alu();      // 00-3D, forms 0-5 of each row
template <int R> void ws_op_inc();
template <int R> void ws_op_dec();
void ws_op_grp1_eb();
void ws_op_grp1_ew();
void ws_op_grp1_ews();
void ws_op_test_eb_gb();
void ws_op_test_ew_gw();
void ws_op_test_al_ib();
void ws_op_test_ax_iw();
void ws_op_grp3_eb();
void ws_op_grp3_ew();
void ws_op_grp4();
void ws_op_grp5();
void ws_op_imul_iw();
void ws_op_imul_ib();
void ws_op_shift_eb_ib();
void ws_op_shift_ew_ib();
void ws_op_shift_eb_1();
void ws_op_shift_ew_1();
void ws_op_shift_eb_cl();
void ws_op_shift_ew_cl();
void ws_op_daa();
void ws_op_das();
void ws_op_aaa();
void ws_op_aas();
void ws_op_aam();
void ws_op_aad();
void ws_op_cmc();
void ws_op_clc();
void ws_op_stc();
void ws_op_cli();
void ws_op_sti();
void ws_op_cld();
void ws_op_std();
void ws_op_undefined();
void ws_op_nop1();
void ws_op_esc();
void ws_op_wait();

// data movement (ws_cpu_move.cpp)
void ws_op_mov_eb_gb();
void ws_op_mov_ew_gw();
void ws_op_mov_gb_eb();
void ws_op_mov_gw_ew();
void ws_op_mov_ew_sw();
void ws_op_mov_sw_ew();
void ws_op_lea();
void ws_op_les();
void ws_op_lds();
void ws_op_mov_eb_ib();
void ws_op_mov_ew_iw();
template <int R> void ws_op_mov_rb_ib();
template <int R> void ws_op_mov_rw_iw();
void ws_op_xchg_eb_gb();
void ws_op_xchg_ew_gw();
template <int R> void ws_op_xchg_ax();
void ws_op_mov_al_m();
void ws_op_mov_ax_m();
void ws_op_mov_m_al();
void ws_op_mov_m_ax();
void ws_op_xlat();
void ws_op_cbw();
void ws_op_cwd();
void ws_op_lahf();
void ws_op_sahf();
void ws_op_salc();

// stack, control transfer, interrupts, I/O (ws_cpu_flow.cpp)
template <int S> void ws_op_push_seg();
template <int S> void ws_op_pop_seg();
template <int R> void ws_op_push_reg();
template <int R> void ws_op_pop_reg();
void ws_op_push_iw();
void ws_op_push_ib();
void ws_op_pop_ew();
void ws_op_pusha();
void ws_op_popa();
void ws_op_pushf();
void ws_op_popf();
void ws_op_enter();
void ws_op_leave();
template <int CC> void ws_op_jcc();
void ws_op_loopne();
void ws_op_loope();
void ws_op_loop();
void ws_op_jcxz();
void ws_op_jmp_near();
void ws_op_jmp_far();
void ws_op_jmp_short();
void ws_op_nop();
void ws_op_call_near();
void ws_op_call_far();
void ws_op_ret();
void ws_op_ret_iw();
void ws_op_retf();
void ws_op_retf_iw();
void ws_op_int3();
void ws_op_int_ib();
void ws_op_into();
void ws_op_iret();
void ws_op_bound();
void ws_op_in_al_ib();
void ws_op_in_ax_ib();
void ws_op_out_ib_al();
void ws_op_out_ib_ax();
void ws_op_in_al_dx();
void ws_op_in_ax_dx();
void ws_op_out_dx_al();
void ws_op_out_dx_ax();
void ws_op_lock();
void ws_op_hlt();

// segment-override prefixes (ws_cpu.cpp)
template <int S> void ws_op_seg_prefix();

// group 5 members that belong to control transfer and the stack
void ws_cpu_grp5_flow(int reg, uint8_t m);

// strings and repeat prefixes (ws_cpu_string.cpp)
void ws_op_movsb();
void ws_op_movsw();
void ws_op_cmpsb();
void ws_op_cmpsw();
void ws_op_stosb();
void ws_op_stosw();
void ws_op_lodsb();
void ws_op_lodsw();
void ws_op_scasb();
void ws_op_scasw();
void ws_op_insb();
void ws_op_insw();
void ws_op_outsb();
void ws_op_outsw();
void ws_op_repne();
void ws_op_rep();
