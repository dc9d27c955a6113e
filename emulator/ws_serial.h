// Serial port (0xB1, 0xB3): one byte at a time on the cable, ten bits at
// 9600 or 38400 baud, timed in CPU cycles. A byte that has left goes to the
// frontend's callback; bytes the frontend queues (ws_serial_arrive, ws.h)
// arrive on their cycle of the next frame.
#pragma once
#include <cstdint>

#include "ws_state.h"

void ws_serial_reset();
// A loaded record: the queue's counters within the queue.
void ws_serial_clamp_record();
// The frontend's end of the cable; none drops what leaves.
void ws_serial_set_output(void (*sent)(void* user, uint8_t byte, uint32_t cycle), void* user);

bool ws_serial_owns_port(uint8_t port);
uint8_t ws_serial_port_read(uint8_t port);
void ws_serial_port_write(uint8_t port, uint8_t value);
// The interrupt sources the port asserts now, as 0xB4 bits: send buffer
// empty (0) and byte received (3), both only while the port is enabled.
uint8_t ws_serial_levels();

// The port's clock is the driver's (ws_driver_clock). The driver stops the
// CPU at the port's next event, so a byte arrives and the send buffer
// empties on its own cycle (give or take the instruction that crosses it);
// UINT64_MAX when nothing is due.
uint64_t ws_serial_next_event();
// Nothing on the wire either way: no event to stop for (the usual case).
inline bool ws_serial_idle() {
    const WsSerialState& s = ws_machine.serial;
    return !s.sending && s.next_in >= s.queued;
}
// Whatever is due by `now` happens, in time order.
void ws_serial_catch_up(uint64_t now);
// After each frame: queued bytes whose cycle the frame did not reach
// arrive now, and the next frame's cycles count from here.
void ws_serial_end_frame();
