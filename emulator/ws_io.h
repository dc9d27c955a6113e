// I/O ports, DMA and keypad.
#pragma once
#include <cstdint>

extern const uint8_t ws_port_init_values[0x100];

// Power-on: the console EEPROM's factory contents, then a reset.
void ws_io_init();
void ws_io_reset();
// Buttons down in the rows 0xB5 selects: 4 bits per row, row 0x10 lowest.
uint16_t ws_io_selected_keys();
uint8_t ws_port_read_default(uint32_t port);
