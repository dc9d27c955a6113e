// A reset CPU on the flat test bus with distinct segments, so that a wrong
// segment choice lands at a visibly wrong address.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "test_bus.h"
#include "ws_bus.h"
#include "ws_cpu.h"
#include "ws_state.h"

// Flag bits of the composed flags word.
enum : uint16_t {
  kCF = 0x001, kPF = 0x004, kAF = 0x010, kZF = 0x040, kSF = 0x080,
  kTF = 0x100, kIF = 0x200, kDF = 0x400, kOF = 0x800
};

class CpuTest : public ::testing::Test {
 protected:
  static constexpr uint16_t kCS = 0x1000, kDS = 0x2000, kSS = 0x3000, kES = 0x4000;
  static constexpr uint16_t kIP = 0x0100, kSP = 0x0200;

  void SetUp() override {
    test_bus_reset();
    ws_cpu_reset();
    ws_irq = WsIrqState{};  // no interrupt request
    ws_cpu.sregs[WS_CS] = kCS;
    ws_cpu.sregs[WS_DS] = kDS;
    ws_cpu.sregs[WS_SS] = kSS;
    ws_cpu.sregs[WS_ES] = kES;
    ws_cpu.ip = kIP;
    ws_cpu.regs.w[WS_SP] = kSP;
  }

  static uint32_t phys(uint16_t seg, uint16_t off) { return (uint32_t(seg) << 4) + off; }

  // Places code at the current CS:IP.
  void load(std::initializer_list<uint8_t> code) { load_at(phys(ws_cpu.sregs[WS_CS], ws_cpu.ip), code); }
  void load(const std::vector<uint8_t>& code) {
    uint32_t a = phys(ws_cpu.sregs[WS_CS], ws_cpu.ip);
    for (uint8_t b : code) test_mem[a++ & 0xFFFFF] = b;
  }
  static void load_at(uint32_t a, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) test_mem[a++ & 0xFFFFF] = b;
  }

  // Executes exactly one instruction (prefixes included) and returns what
  // it charged.
  static int step(int32_t budget = 1000) {
    ws_cpu_cycles = budget;
    ++ws_cpu.stamp;
    uint8_t op = ws_mem_read8(phys(ws_cpu.sregs[WS_CS], ws_cpu.ip));
    ws_cpu.ip = uint16_t(ws_cpu.ip + 1);
    ws_cpu_op_table[op]();
    return budget - ws_cpu_cycles;
  }

  static uint16_t& reg(int r) { return ws_cpu.regs.w[r]; }
  static uint16_t flags() { return ws_cpu_pack_flags(); }
  static void set_flags(uint16_t f) { ws_cpu_unpack_flags(f); }
  static uint16_t mem16(uint32_t a) { return uint16_t(test_mem[a] | (test_mem[a + 1] << 8)); }
  static void put16(uint32_t a, uint16_t v) {
    test_mem[a] = uint8_t(v);
    test_mem[a + 1] = uint8_t(v >> 8);
  }
  static uint32_t stack_top() { return phys(ws_cpu.sregs[WS_SS], ws_cpu.regs.w[WS_SP]); }

  // Pages over the test memory, as the console's memory unit makes them:
  // from 0x20000 up slow ROM pages with test_bus_rom_wait's waits when it
  // has any. The accesses they serve bypass the bus log.
  static void map_pages() {
    const bool waits = test_bus_rom_wait[0] || test_bus_rom_wait[1];
    for (uint32_t p = 0; p < (0x100000 >> WS_PAGE_SHIFT); ++p) {
      uint8_t* page = test_mem + (p << WS_PAGE_SHIFT);
      const bool slow = waits && (p << WS_PAGE_SHIFT) >= 0x20000;
      (slow ? ws_wait_pages : ws_read_pages)[p] = page;
      ws_write_pages[p] = page;
      ws_read_waits[0][p] = uint8_t(slow ? test_bus_rom_wait[0] : 0);
      ws_read_waits[1][p] = uint8_t(slow ? test_bus_rom_wait[1] : 0);
    }
  }
};
