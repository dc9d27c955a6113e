// The two serial EEPROMs behind their data, command and control ports.
#include "ws_eeprom.h"

#include <cstring>

#include "ws_ports.h"
#include "ws_state.h"

namespace {

void fill(uint32_t first, uint32_t last, uint8_t value) {
    std::memset(ws_internal_eeprom + first, value, last - first + 1);
}

template <size_t N>
void put(uint32_t first, const uint8_t (&bytes)[N]) {
    std::memcpy(ws_internal_eeprom + first, bytes, N);
}

void pattern(uint32_t first, uint32_t last, uint8_t even, uint8_t odd) {
    for (uint32_t i = first; i <= last; i += 2) {
        ws_internal_eeprom[i] = even;
        ws_internal_eeprom[i + 1] = odd;
    }
}

uint32_t internal_eeprom_word() {
    return uint32_t(ws_ports[WS_PORT_IEEP_CMD + 1]) << 8 | ws_ports[WS_PORT_IEEP_CMD];
}
uint32_t cart_eeprom_word() { return uint32_t(ws_ports[WS_PORT_EEP_CMD + 1]) << 8 | ws_ports[WS_PORT_EEP_CMD]; }

uint32_t internal_index() { return (internal_eeprom_word() * 2) & (sizeof ws_internal_eeprom - 1); }
// Word addresses are 16 bits, so every index stays inside the array whatever
// mask the header gave.
uint32_t cart_index() { return (cart_eeprom_word() * 2) & ws_eeprom_mask & (sizeof ws_eeprom - 2); }

// Both EEPROM command ports report "done" for the command just issued.
uint8_t eeprom_status(uint8_t v) {
    if (v & 0x20) return v | 0x02;
    if (v & 0x10) return v | 0x01;
    return v | 0x03;
}

}  // namespace

// The console's factory contents, with an owner record at 0x360-0x37F in
// the console's own layout: a 16-character name (0x00 blank, 0x0B-0x24 the
// letters A-Z), birth year, month and day in BCD, then sex and blood type
// (0 = not given) and bookkeeping bytes left at 0. Owner "ZEB", born
// 2000-01-01, so games that greet the owner show something readable.
void ws_eeprom_init() {
    fill(0x000, 0x005, 0xFF);
    ws_internal_eeprom[0x006] = 0xC0;
    ws_internal_eeprom[0x007] = 0xFF;
    fill(0x008, 0x019, 0x00);
    ws_internal_eeprom[0x01A] = 0x7F;
    ws_internal_eeprom[0x01B] = 0x00;
    fill(0x01C, 0x029, 0xFF);
    fill(0x02A, 0x04D, 0x00);
    fill(0x04E, 0x05F, 0xFF);
    put(0x060, {0x00, 0xFC, 0xFF, 0x01});
    pattern(0x064, 0x06F, 0xFF, 0xFD);
    fill(0x070, 0x17F, 0xFF);
    put(0x180, {0x00, 0x00, 0x03, 0x03, 0x00, 0x00, 0x00, 0x40, 0x80});
    fill(0x189, 0x1AF, 0x00);
    put(0x1B0, {0x87, 0x05, 0x8C, 0x09, 0x05, 0x0C, 0x8B, 0x0C, 0x90, 0x00, 0x00, 0x02, 0x00, 0x4C, 0xA5, 0x00});
    put(0x1C0, {0x80, 0x00, 0x00, 0x00});
    pattern(0x1C4, 0x1FF, 0xFF, 0x7F);
    fill(0x200, 0x2FF, 0xFF);
    put(0x300, {0x00, 0x00, 0x06, 0x06, 0x06, 0x06, 0x06, 0x00, 0x00, 0x00,
                0x00, 0x00, 0x01, 0x80, 0x0F, 0x00, 0x01, 0x01, 0x01, 0x0F});
    fill(0x314, 0x35F, 0x00);
    fill(0x360, 0x37F, 0x00);
    put(0x360, {0x24, 0x0F, 0x0C});            // "ZEB", the rest blank
    put(0x370, {0x20, 0x00, 0x01, 0x01});      // 2000-01-01
    fill(0x380, 0x3FF, 0xFF);
}

bool ws_eeprom_is_port(uint8_t port) {
    return (port >= WS_PORT_IEEP_DATA && port <= WS_PORT_IEEP_CTRL) ||
           (port >= WS_PORT_EEP_DATA && port <= WS_PORT_EEP_CTRL);
}

uint8_t ws_eeprom_port_read(uint8_t port) {
    const uint8_t v = ws_ports[port];
    switch (port) {
        case WS_PORT_IEEP_DATA: return ws_internal_eeprom[internal_index()];
        case WS_PORT_IEEP_DATA + 1: return ws_internal_eeprom[internal_index() + 1];
        case WS_PORT_IEEP_CTRL:
        case WS_PORT_EEP_CTRL: return eeprom_status(v);
        case WS_PORT_EEP_DATA: return ws_eeprom[cart_index()];
        case WS_PORT_EEP_DATA + 1: return ws_eeprom[cart_index() + 1];
        default: return v;
    }
}

void ws_eeprom_port_write(uint8_t port, uint8_t value) {
    switch (port) {
        case WS_PORT_IEEP_DATA: ws_internal_eeprom[internal_index()] = value; break;
        case WS_PORT_IEEP_DATA + 1: ws_internal_eeprom[internal_index() + 1] = value; break;
        case WS_PORT_EEP_DATA: ws_eeprom[cart_index()] = value; break;
        case WS_PORT_EEP_DATA + 1: ws_eeprom[cart_index() + 1] = value; break;
        default: break;
    }
}
