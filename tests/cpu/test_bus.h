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

void test_bus_reset();
