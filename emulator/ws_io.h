// I/O ports, DMA, keypad and EEPROMs.
#pragma once
#include <cstdint>

void ws_io_init();
void ws_io_reset();
void ws_io_toggle_rotation();
uint8_t ws_port_read_default(uint32_t port);
