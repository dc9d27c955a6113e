// Cartridge image, header and the 20-bit memory map.
#pragma once
#include <cstdint>

// The image becomes ws_rom and its header the record's; it stays owned by
// the caller.
void ws_memory_init(uint8_t* image, uint32_t size);
// Banks or the model changed behind the port writes' back (a loaded state).
void ws_memory_map_changed();
void ws_memory_reset();

// The battery memory a header's save-type byte declares; at most one of
// the two sizes is set. EEPROM commands carry address_bits of word address.
struct WsSaveMemory {
    uint32_t sram_bytes;
    uint32_t eeprom_bytes;
    int address_bits;
};
WsSaveMemory ws_save_memory(uint8_t save_type);
void ws_apply_game_fixes();
