// The four calls through which the CPU reaches the rest of the machine.
// The real machine defines them in ws_memory.cpp and ws_io.cpp; CPU unit
// tests link a flat 1 MiB bus and a port array instead.
#pragma once
#include <cstdint>

uint8_t ws_mem_read8(uint32_t address);
void ws_mem_write8(uint32_t address, uint8_t value);
uint8_t ws_port_read(uint32_t port);
void ws_port_write(uint32_t port, uint8_t value);
