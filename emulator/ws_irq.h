// Interrupt controller (ports 0xB0, 0xB2, 0xB4, 0xB6, 0xB7) and the
// horizontal- and vertical-blank timers (0xA2-0xAB).
#pragma once
#include <cstdint>

#include "ws_ports.h"

void ws_irq_reset();
// An edge event: latched into 0xB4 only while its 0xB2 bit is set.
void ws_irq_raise(WsInterrupt source);
// A level source (ws_serial_levels) changed: latch it if it asserts.
void ws_irq_update();
// Ports 0xA2-0xAB, 0xB0, 0xB2, 0xB4, 0xB6, 0xB7.
bool ws_irq_owns_port(uint8_t port);
uint8_t ws_irq_port_read(uint8_t port);
void ws_irq_port_write(uint8_t port, uint8_t value);
// End of every line: the horizontal-blank timer.
void ws_irq_end_of_line();
// Line 144: vertical blank, its timer and the key interrupt's sample.
void ws_irq_vertical_blank();
