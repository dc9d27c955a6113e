// Serial port: a one-byte send buffer that empties a byte-time after the
// write, and a one-byte receive register that a read of 0xB1 empties.
#include "ws_serial.h"

#include "ws.h"
#include "ws_driver.h"
#include "ws_irq.h"
#include "ws_ports.h"
#include "ws_state.h"

namespace {

// Ten bits a byte (start, eight data, stop).
constexpr uint64_t kByteCyclesSlow = WS_CPU_HZ / 9600 * 10;   // 3200
constexpr uint64_t kByteCyclesFast = WS_CPU_HZ / 38400 * 10;  // 800

constexpr uint8_t kEnable = 0x80;
constexpr uint8_t kFast = 0x40;
constexpr uint8_t kClearOverrun = 0x20;
constexpr uint8_t kSendEmpty = 0x04;
constexpr uint8_t kOverrun = 0x02;
constexpr uint8_t kReceived = 0x01;

// Not pinned down by the hardware notes: a write while a byte is still
// going out is dropped (the buffer is the shift register), a byte going out
// when the port is turned off still leaves, and a byte that arrives before
// the last was read replaces it (0xB1 reads the last one).
constexpr bool kWriteWhileBusyDropped = true;

constexpr uint64_t kNever = UINT64_MAX;

WsSerialState& port = ws_machine.serial;

void (*s_sent)(void*, uint8_t, uint32_t) = nullptr;
void* s_user = nullptr;

bool enabled() { return ws_ports[WS_PORT_SERIAL_STATUS] & kEnable; }
bool send_empty() { return enabled() && !port.sending; }

uint64_t next_arrival() {
    return port.next_in < port.queued ? port.frame_start + port.in_cycle[port.next_in] : kNever;
}

// Bytes that arrive while the port is off are lost, as on a cable.
void receive(uint8_t byte) {
    if (!enabled()) return;
    if (port.status & kReceived) port.status |= kOverrun;
    port.data = byte;
    port.status |= kReceived;
}

void finish_send() {
    port.sending = 0;
    const uint64_t at = port.send_done > port.frame_start ? port.send_done - port.frame_start : 0;
    if (s_sent) s_sent(s_user, port.out_byte, uint32_t(at < UINT32_MAX ? at : UINT32_MAX));
}

}  // namespace

void ws_serial_catch_up(uint64_t now) {
    if (!port.sending && port.next_in >= port.queued) return;  // the usual case: nothing on the wire
    bool changed = false;
    for (;;) {
        const uint64_t arrival = next_arrival();
        const uint64_t sent = port.sending ? port.send_done : kNever;
        if (sent <= arrival && sent <= now) finish_send();
        else if (arrival < sent && arrival <= now) receive(port.in_byte[port.next_in++]);
        else break;
        changed = true;
    }
    if (changed) ws_irq_update();
}

uint64_t ws_serial_next_event() {
    if (!port.sending && port.next_in >= port.queued) return kNever;
    const uint64_t arrival = next_arrival();
    const uint64_t sent = port.sending ? port.send_done : kNever;
    return arrival < sent ? arrival : sent;
}

void ws_serial_reset() { port = WsSerialState{}; }

void ws_serial_clamp_record() {
    if (port.queued > WS_SERIAL_QUEUE) port.queued = WS_SERIAL_QUEUE;
    if (port.next_in > port.queued) port.next_in = port.queued;
    port.sending &= 1;
}

void ws_serial_set_output(void (*sent)(void*, uint8_t, uint32_t), void* user) {
    s_sent = sent;
    s_user = user;
}

bool ws_serial_owns_port(uint8_t p) { return p == WS_PORT_SERIAL_DATA || p == WS_PORT_SERIAL_STATUS; }

uint8_t ws_serial_port_read(uint8_t p) {
    if (p == WS_PORT_SERIAL_DATA) {
        port.status &= uint8_t(~kReceived);
        ws_irq_update();
        return port.data;
    }
    const uint8_t v = ws_ports[WS_PORT_SERIAL_STATUS];
    return uint8_t((v & (kEnable | kFast)) | (send_empty() ? kSendEmpty : 0) | (port.status & (kOverrun | kReceived)));
}

void ws_serial_port_write(uint8_t p, uint8_t value) {
    if (p == WS_PORT_SERIAL_DATA) {
        if (enabled() && !(port.sending && kWriteWhileBusyDropped)) {
            port.sending = 1;
            port.out_byte = value;
            port.send_done = ws_driver_clock() + ((ws_ports[WS_PORT_SERIAL_STATUS] & kFast) ? kByteCyclesFast : kByteCyclesSlow);
        }
    } else {
        ws_ports[WS_PORT_SERIAL_STATUS] = value;
        if (value & kClearOverrun) port.status &= uint8_t(~kOverrun);
    }
    ws_irq_update();
}

uint8_t ws_serial_levels() {
    if (!enabled()) return 0;
    return uint8_t((send_empty() ? 1u << WS_INT_SERIAL_SEND : 0u) |
                   ((port.status & kReceived) ? 1u << WS_INT_SERIAL_RECV : 0u));
}

void ws_serial_end_frame() {
    const uint64_t now = ws_driver_clock();
    ws_serial_catch_up(now);
    while (port.next_in < port.queued) receive(port.in_byte[port.next_in++]);
    port.queued = 0;
    port.next_in = 0;
    port.frame_start = now;
    ws_irq_update();
}

int ws_serial_arrive(uint8_t byte, uint32_t cycle) {
    if (port.queued >= WS_SERIAL_QUEUE) return 0;
    // In order: a byte never overtakes the one queued before it.
    if (port.queued > 0 && cycle < port.in_cycle[port.queued - 1]) cycle = port.in_cycle[port.queued - 1];
    port.in_cycle[port.queued] = cycle;
    port.in_byte[port.queued] = byte;
    ++port.queued;
    return 1;
}
