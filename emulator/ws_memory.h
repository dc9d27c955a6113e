// Cartridge image, header and the 20-bit memory map.
#pragma once
#include <cstdint>

extern uint8_t ws_rom_header[10];   // last 10 bytes of the image; zeros when it has fewer
extern uint32_t ws_eeprom_size;     // cartridge EEPROM bytes from the header's size code

// Loads the image, decides the machine type and starts the ports, sound and
// video units. 0 when the file cannot be opened or is under 10 bytes; the
// machine is then left as it was.
int ws_init(const char* path);
// Whole file in a new[] buffer the caller owns, or nullptr when it cannot be
// opened or is too small to carry the 10-byte header.
uint8_t* ws_rom_load(const char* path, uint32_t* size);
// The image becomes ws_rom; it stays owned by the caller (ws_init keeps the
// one it loaded until the next successful ws_init).
void ws_memory_init(uint8_t* image, uint32_t size);
void ws_memory_reset();
void ws_apply_game_fixes();
int ws_rom_is_rotated();
