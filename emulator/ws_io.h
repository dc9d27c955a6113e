// I/O ports, DMA, keypad and EEPROMs.
#pragma once
#include <cstdint>

// Indexes of ws_buttons.
enum WsButton { WS_BUTTON_X1, WS_BUTTON_X2, WS_BUTTON_X3, WS_BUTTON_X4, WS_BUTTON_A, WS_BUTTON_B, WS_BUTTON_START };

extern const uint8_t ws_port_init_values[0x100];
extern uint8_t ws_internal_eeprom[0x400];   // the console's own EEPROM, ports 0xBA-0xBE

void ws_io_init();
void ws_io_reset();
void ws_io_toggle_rotation();
uint8_t ws_port_read_default(uint32_t port);
