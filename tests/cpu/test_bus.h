// Flat test bus for the CPU: 1 MiB of memory and 256 ports, with an
// optional log of every access in order.
#pragma once
#include <cstdint>
#include <vector>

struct BusEvent {
  char kind;        // 'r' read, 'w' write, 'i' port in, 'o' port out
  uint32_t address; // as the CPU passed it
  uint8_t value;
  int32_t cycles;   // ws_cpu_cycles then: what is left of the run
};

extern uint8_t test_mem[0x100000];
extern uint8_t test_ports[0x100];
extern std::vector<BusEvent> test_bus_log;
extern bool test_bus_logging;
// The waits of a CPU read of a byte [0] or a word [1] at 0x20000 and up,
// where the console has cartridge ROM; none after a reset.
extern int32_t test_bus_rom_wait[2];

// Also leaves every page null again.
void test_bus_reset();
