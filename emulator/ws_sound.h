// Sound unit: port state and the wave area of internal RAM.
#pragma once
#include <cstdint>

void ws_sound_init();
void ws_sound_reset();
void ws_sound_port_write(uint8_t port, uint8_t value);
void ws_sound_ram_write(uint32_t offset, uint8_t value);
