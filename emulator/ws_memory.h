// Cartridge image, header and the 20-bit memory map.
#pragma once
#include <cstdint>

int ws_init(const char* path);                          // 1 on success, 0 on failure
uint8_t* ws_rom_load(const char* path, uint32_t* size);  // whole file, or nullptr
void ws_memory_init(uint8_t* image, uint32_t size);
void ws_memory_reset();
void ws_apply_game_fixes();
int ws_rom_is_rotated();
