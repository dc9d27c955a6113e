// Sound unit: port state and the wave area of internal RAM.
#pragma once
#include <cstdint>

extern int32_t ws_wave_base;   // RAM offset of the 64-byte wave area, -1 when none

void ws_sound_init();
void ws_sound_reset();
void ws_sound_port_write(uint8_t port, uint8_t value);
void ws_sound_ram_write(uint32_t offset, uint8_t value);
