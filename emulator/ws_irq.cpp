// Interrupt controller and timers. Requests latch into 0xB4 and stay until
// acknowledged through 0xB6; the CPU reads the resulting line and vector
// from the record before each instruction (ws_cpu.cpp).
#include "ws_irq.h"

#include "ws_io.h"
#include "ws_serial.h"
#include "ws_state.h"

namespace {

constexpr uint8_t bit(WsInterrupt source) { return uint8_t(1u << source); }

// Level sources (the serial port's) latch again for as long as they assert
// and are enabled; then the line and vector follow the latched bits.
void update() {
    ws_irq.status |= ws_ports[WS_PORT_INT_ENABLE] & ws_serial_levels();
    const uint8_t s = ws_irq.status;
    ws_irq.request = s != 0;
    const uint8_t highest = s ? uint8_t(31 - __builtin_clz(s)) : 0;
    ws_irq.vector = uint8_t((ws_ports[WS_PORT_INT_BASE] & 0xF8) + highest);
}

uint16_t port_word(uint8_t port) { return uint16_t(ws_ports[port] | ws_ports[port + 1] << 8); }

// The write-back is what the enable bit gates: a stopped timer sitting at 1
// requests on every tick.
void tick(uint16_t& counter, uint8_t reload_port, uint8_t enable, uint8_t repeat, WsInterrupt source) {
    if (counter == 0) return;
    uint16_t next = uint16_t(counter - 1);
    if (next == 0) {
        ws_irq_raise(source);
        if (repeat) next = port_word(reload_port);
    }
    if (enable) counter = next;
}

}  // namespace

void ws_irq_reset() {
    ws_irq = WsIrqState{};
    update();
}

void ws_irq_update() { update(); }

void ws_irq_raise(WsInterrupt source) {
    ws_irq.status |= ws_ports[WS_PORT_INT_ENABLE] & bit(source);
    update();
}

bool ws_irq_owns_port(uint8_t port) {
    return (port >= WS_PORT_TIMER_CTRL && port <= WS_PORT_VTIMER_COUNT + 1) ||
           port == WS_PORT_INT_BASE || port == WS_PORT_INT_ENABLE || port == WS_PORT_INT_STATUS ||
           port == WS_PORT_INT_ACK || port == 0xB7;
}

uint8_t ws_irq_port_read(uint8_t port) {
    const uint8_t v = ws_ports[port];
    switch (port) {
        case WS_PORT_HTIMER_COUNT: return uint8_t(ws_irq.htimer);
        case WS_PORT_HTIMER_COUNT + 1: return uint8_t(ws_irq.htimer >> 8);
        case WS_PORT_VTIMER_COUNT: return uint8_t(ws_irq.vtimer);
        case WS_PORT_VTIMER_COUNT + 1: return uint8_t(ws_irq.vtimer >> 8);
        case WS_PORT_INT_BASE: return uint8_t((v & 0xF8) | (ws_irq.vector & 7));
        case WS_PORT_INT_STATUS: return ws_irq.status;
        case WS_PORT_INT_ACK: return 0;
        case 0xB7: return v & 0x10;
        case WS_PORT_TIMER_CTRL:
        case WS_PORT_TIMER_CTRL + 1: return v & 0x0F;
        default: return v;
    }
}

void ws_irq_port_write(uint8_t port, uint8_t value) {
    switch (port) {
        case WS_PORT_HTIMER_COUNT:
        case WS_PORT_HTIMER_COUNT + 1:
        case WS_PORT_VTIMER_COUNT:
        case WS_PORT_VTIMER_COUNT + 1:
        case WS_PORT_INT_STATUS: return;
        case WS_PORT_INT_ACK: ws_irq.status &= uint8_t(~value); break;
        default:
            ws_ports[port] = value;
            // Writing a reload also restarts its counter, the same value included.
            if (port == WS_PORT_HTIMER_RELOAD || port == WS_PORT_HTIMER_RELOAD + 1)
                ws_irq.htimer = port_word(WS_PORT_HTIMER_RELOAD);
            else if (port == WS_PORT_VTIMER_RELOAD || port == WS_PORT_VTIMER_RELOAD + 1)
                ws_irq.vtimer = port_word(WS_PORT_VTIMER_RELOAD);
            break;
    }
    update();
}

void ws_irq_end_of_line() {
    const uint8_t c = ws_ports[WS_PORT_TIMER_CTRL];
    tick(ws_irq.htimer, WS_PORT_HTIMER_RELOAD, c & 1, c & 2, WS_INT_HTIMER);
}

void ws_irq_vertical_blank() {
    ws_irq_raise(WS_INT_VBLANK);
    const uint8_t c = ws_ports[WS_PORT_TIMER_CTRL];
    tick(ws_irq.vtimer, WS_PORT_VTIMER_RELOAD, c & 4, c & 8, WS_INT_VTIMER);
    // Keys are sampled once a frame; a key going down requests.
    const uint16_t keys = ws_io_selected_keys();
    if (keys & ~ws_irq.keys) ws_irq_raise(WS_INT_KEY);
    ws_irq.keys = keys;
}
