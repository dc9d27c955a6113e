// NEC V30MZ processor: a register record (part of the machine record),
// lazily stored flags, table dispatch. The CPU reaches the machine only
// through ws_bus.h.
#pragma once
#include <cstdint>

// Register codes of the instruction set.
enum : uint8_t { WS_AX, WS_CX, WS_DX, WS_BX, WS_SP, WS_BP, WS_SI, WS_DI };
enum : uint8_t { WS_ES, WS_CS, WS_SS, WS_DS };

struct ws_cpu_record {
  // Words AX..DI; as bytes: 0 = AL, 1 = AH, 2 = CL, ... (little-endian host).
  union {
    uint16_t w[8];
    uint8_t b[16];
  } regs;
  uint16_t sregs[4];     // ES, CS, SS, DS
  uint16_t ip;
  // Flags are kept as the values that produced them and decoded on demand.
  int32_t sign_val;      // SF: negative
  uint32_t aux_val;      // AF: nonzero
  uint32_t over_val;     // OF: nonzero
  int32_t zero_val;      // ZF: zero
  uint32_t carry_val;    // CF: nonzero
  int32_t parity_val;    // PF: ws_cpu_parity[low byte]
  uint8_t trap_flag;      // bit 0 TF; bits 1-2 the interrupt shadow (ws_cpu_core.h)
  uint8_t int_flag;
  uint8_t dir_flag;
  uint8_t mul_latch;     // CF/OF of the last multiply; some divides copy it
  uint8_t halted;        // after HLT, until the interrupt controller requests
  // A repeated string instruction that ran out of budget goes on in the
  // next run without paying its set-up again; an interrupt restarts it.
  uint8_t rep_resumed;
  // What the run loop tests for maskable interrupts: IF, except during the
  // one instruction after an instruction that set IF or loaded SS.
  uint8_t irq_enable;
  uint16_t branch_ip;    // the last taken branch's target
  // A taken branch loads the aligned 4 bytes at its target; execution past
  // window_end costs one cycle, charged once (then kWsCpuWindowClosed).
  uint32_t window_end;
  // Counts instructions (and interrupt entries); written_at holds the count
  // at each word register's last write by an instruction, so that an
  // address register the instruction before wrote can be told.
  uint32_t stamp;
  uint32_t written_at[8];
};

constexpr uint32_t kWsCpuWindowClosed = 0xFFFFFFFF;

// Decode and execution state; ws_cpu_reset leaves it alone except the
// idle-skip switch.
extern int32_t ws_cpu_cycles;
extern uint8_t ws_cpu_seg_prefix;
extern uint32_t ws_cpu_prefix_base;
extern uint16_t ws_cpu_ea_offset;
extern uint32_t ws_cpu_ea;
extern int32_t ws_cpu_no_idle_skip;

// Tables built by ws_cpu_reset; the byte registers' positions by ModRM
// (a word register's number is the field itself).
extern uint8_t ws_cpu_parity[256];
extern uint8_t ws_modrm_reg_b[256];
extern uint8_t ws_modrm_rm_b[256];

using ws_cpu_handler = void (*)();
using ws_cpu_ea_routine = uint32_t (*)();
extern const ws_cpu_handler ws_cpu_op_table[256];
extern const ws_cpu_ea_routine ws_cpu_ea_table[192];

// Register ids for ws_cpu_get_reg / ws_cpu_set_reg.
enum : int32_t {
  WS_REG_IP = 1, WS_REG_AX, WS_REG_CX, WS_REG_DX, WS_REG_BX, WS_REG_SP,
  WS_REG_BP, WS_REG_SI, WS_REG_DI, WS_REG_FLAGS, WS_REG_ES, WS_REG_CS,
  WS_REG_SS, WS_REG_DS
};

void ws_cpu_reset();
int32_t ws_cpu_run(int32_t budget);          // cycles used
// The memory map's pages moved: code the CPU reads straight from a page
// is looked up again.
void ws_cpu_pages_changed();
void ws_cpu_interrupt(uint32_t vector_address);
uint32_t ws_cpu_get_reg(int32_t id);
void ws_cpu_set_reg(int32_t id, uint32_t value);
// Bits of the flags image that always read 1 (bits 1 and 12-15).
constexpr uint16_t kWsCpuFlagsFixed = 0xF002;

// Entry costs, from the end of the interrupted instruction to the first
// handler instruction, the handler's fetch window included.
constexpr int32_t kWsCpuIrqEntryCycles = 39;
constexpr int32_t kWsCpuTrapEntryCycles = 32;

uint16_t ws_cpu_pack_flags();
void ws_cpu_unpack_flags(uint16_t flags);
