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
int32_t test_bus_rom_wait[2];

void test_bus_reset() {
  std::memset(test_mem, 0, sizeof test_mem);
  std::memset(test_ports, 0, sizeof test_ports);
  test_bus_log.clear();
  test_bus_logging = false;
  test_bus_rom_wait[0] = test_bus_rom_wait[1] = 0;
  std::memset(ws_read_pages, 0, sizeof ws_read_pages);
  std::memset(ws_write_pages, 0, sizeof ws_write_pages);
  std::memset(ws_wait_pages, 0, sizeof ws_wait_pages);
  std::memset(ws_read_waits, 0, sizeof ws_read_waits);
  ws_color_mode = 0;  // the model the CPU reads (MUL's zero flag): mono
}

static void record(char kind, uint32_t address, uint8_t value) {
  if (test_bus_logging) test_bus_log.push_back({kind, address, value, ws_cpu_cycles});
}

// Every page null: each access reaches the functions below and is logged.
const uint8_t* ws_read_pages[WS_PAGE_COUNT];
uint8_t* ws_write_pages[WS_PAGE_COUNT];
const uint8_t* ws_wait_pages[WS_PAGE_COUNT];
uint8_t ws_read_waits[2][WS_PAGE_COUNT];

uint8_t ws_mem_read8_slow(uint32_t address) {
  uint8_t v = test_mem[address & 0xFFFFF];
  record('r', address, v);
  return v;
}

int32_t ws_mem_wait_cycles(uint32_t address, int word) {
  return (address & 0xFFFFF) >= 0x20000 ? test_bus_rom_wait[word] : 0;
}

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
