// Sound unit: the console is silent; it keeps the sound ports' read-back
// values and decides which RAM writes land in the wave area.
#include "ws_sound.h"

#include "ws_log.h"
#include "ws_ports.h"
#include "ws_state.h"

void ws_sound_init() {
    ws_log("audio: using audio library\n");
    ws_sound_reset();
}

void ws_sound_reset() { ws_wave_base = -1; }

void ws_sound_port_write(uint8_t port, uint8_t value) {
    if (port == WS_PORT_SND_WAVE_BASE) ws_wave_base = int32_t(value) * 64;
    // Bit 7 of 0x91 is wired high.
    ws_ports[port] = port == WS_PORT_SND_OUTPUT ? uint8_t(value | 0x80) : value;
}

// Only bits 6-15 of the distance are compared: with no base set (-1) the
// area is offsets 0-62 plus 0xFFFF.
void ws_sound_ram_write(uint32_t offset, uint8_t value) {
    if (((offset - uint32_t(ws_wave_base)) & 0xFFC0) == 0) ws_internal_ram[offset & 0xFFFF] = value;
}
