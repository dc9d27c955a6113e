// Stand-in until the sound unit lands.
#include "ws_sound.h"

int32_t ws_wave_base = -1;

void ws_sound_init() {}
void ws_sound_reset() {}
void ws_sound_port_write(uint8_t, uint8_t) {}
void ws_sound_ram_write(uint32_t, uint8_t) {}
