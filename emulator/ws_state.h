// Global machine state shared by every unit: there is one machine per
// process and units read each other's state directly.
#pragma once
#include <cstdint>

// Memory (owned by ws_memory.cpp).
extern uint8_t* ws_rom;                    // whole image, header included
extern uint32_t ws_rom_size;
extern uint8_t ws_internal_ram[0x10000];   // physical 0x00000-0x0FFFF
extern uint8_t ws_sram[0x10000];           // physical 0x10000-0x1FFFF
extern uint8_t ws_eeprom[0x20000];         // reached through ports 0xC4-0xC8
extern uint32_t ws_eeprom_mask;
extern uint8_t ws_color_mode;              // 1: WonderSwan Color

// Ports and keypad (owned by ws_io.cpp).
extern uint8_t ws_ports[0x100];
extern uint8_t ws_rotated;
extern uint8_t ws_buttons[7];              // X1, X2, X3, X4, A, B, START

// Driver (owned by ws_driver.cpp).
extern uint8_t ws_current_line;
extern uint32_t ws_cyclesByLine;
extern uint8_t ws_force_color;
extern uint8_t ws_force_mono;
