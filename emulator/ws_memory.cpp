// Stand-in until the memory unit lands.
#include "ws_memory.h"
#include "ws_state.h"

uint8_t* ws_rom = nullptr;
uint32_t ws_rom_size = 0;
uint8_t ws_internal_ram[0x10000];
uint8_t ws_sram[0x10000];
uint8_t ws_eeprom[0x20000];
uint32_t ws_eeprom_mask = 0xFFFFFFFF;
uint8_t ws_color_mode = 0;

int ws_init(const char*) { return 0; }
uint8_t* ws_rom_load(const char*, uint32_t* size) { *size = 0; return nullptr; }
void ws_memory_init(uint8_t*, uint32_t) {}
void ws_memory_reset() {}
void ws_apply_game_fixes() {}
int ws_rom_is_rotated() { return 0; }
uint8_t ws_mem_read8(uint32_t) { return 0xFF; }
void ws_mem_write8(uint32_t, uint8_t) {}
