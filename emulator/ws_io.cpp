// Stand-in until the I/O unit lands.
#include "ws_io.h"
#include "ws_state.h"

uint8_t ws_ports[0x100];
uint8_t ws_rotated = 0;
uint8_t ws_buttons[7];

void ws_io_init() {}
void ws_io_reset() {}
void ws_io_toggle_rotation() { ws_rotated = !ws_rotated; }
uint8_t ws_port_read_default(uint32_t port) { return ws_ports[port & 0xFF]; }
uint8_t ws_port_read(uint32_t port) { return ws_ports[port & 0xFF]; }
void ws_port_write(uint32_t, uint8_t) {}
