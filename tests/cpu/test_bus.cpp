// The five bus calls of the CPU on a flat 1 MiB memory (addresses wrap at
// 20 bits) and a 256-byte port array (port numbers use their low 8 bits).
#include "test_bus.h"

#include <cstring>

#include "ws_bus.h"
#include "ws_state.h"

uint8_t test_mem[0x100000];
uint8_t test_ports[0x100];
std::vector<BusEvent> test_bus_log;
bool test_bus_logging = false;

void test_bus_reset() {
  std::memset(test_mem, 0, sizeof test_mem);
  std::memset(test_ports, 0, sizeof test_ports);
  test_bus_log.clear();
  test_bus_logging = false;
  ws_color_mode = 0;  // the model the CPU reads (MUL's zero flag): mono
}

static void record(char kind, uint32_t address, uint8_t value) {
  if (test_bus_logging) test_bus_log.push_back({kind, address, value, ws_cpu_cycles});
}

// Every page null: each access reaches the functions below and is logged.
const uint8_t* ws_read_pages[WS_PAGE_COUNT];
uint8_t* ws_write_pages[WS_PAGE_COUNT];

uint8_t ws_mem_read8_slow(uint32_t address) {
  uint8_t v = test_mem[address & 0xFFFFF];
  record('r', address, v);
  return v;
}

// Every access answers in one cycle.
int32_t ws_mem_wait_cycles(uint32_t, int) { return 0; }

void ws_mem_write8_slow(uint32_t address, uint8_t value) {
  test_mem[address & 0xFFFFF] = value;
  record('w', address, value);
}

uint8_t ws_port_read(uint32_t port) {
  uint8_t v = test_ports[port & 0xFF];
  record('i', port, v);
  return v;
}

void ws_port_write(uint32_t port, uint8_t value) {
  test_ports[port & 0xFF] = value;
  record('o', port, value);
}
