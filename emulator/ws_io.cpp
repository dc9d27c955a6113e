// I/O ports, DMA and keypad; the EEPROMs' ports are handed to ws_eeprom.cpp.
#include "ws_io.h"

#include <cstring>

#include "ws_bus.h"
#include "ws_eeprom.h"
#include "ws_memory.h"
#include "ws.h"
#include "ws_ports.h"
#include "ws_sound.h"
#include "ws_state.h"
#include "ws_video.h"

// Power-on port values; row = high nibble of the port number.
const uint8_t ws_port_init_values[0x100] = {
    // +0    +1    +2    +3    +4    +5    +6    +7    +8    +9    +A    +B    +C    +D    +E    +F
    0x00, 0x00, 0x9D, 0xBB, 0x00, 0x00, 0x00, 0x26, 0xFE, 0xDE, 0xF9, 0xFB, 0xDB, 0xD7, 0x7F, 0xF5,  // 0x00
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x9E, 0x9B, 0x00, 0x00, 0x00, 0x00, 0x99, 0xFD, 0xB7, 0xDF,  // 0x10
    0x30, 0x57, 0x75, 0x76, 0x15, 0x73, 0x77, 0x77, 0x20, 0x75, 0x50, 0x36, 0x70, 0x67, 0x50, 0x77,  // 0x20
    0x57, 0x54, 0x75, 0x77, 0x75, 0x17, 0x37, 0x73, 0x50, 0x57, 0x60, 0x77, 0x70, 0x77, 0x10, 0x73,  // 0x30
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 0x40
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 0x50
    0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00,  // 0x60
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 0x70
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x00, 0x00,  // 0x80
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00,  // 0x90
    0x85, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4F, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 0xA0
    0x00, 0xDB, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x42, 0x00, 0x83, 0x00,  // 0xB0
    0x2F, 0x3F, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1,  // 0xC0
    0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1,  // 0xD0
    0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1,  // 0xE0
    0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1,  // 0xF0
};

namespace {

uint8_t keypad(uint8_t v) {
    auto b = [](int button) { return uint8_t(ws_buttons[button] != 0); };
    uint8_t low;
    if (v & 0x40)
        low = ws_rotated ? b(WS_BUTTON_START) << 1
                         : b(WS_BUTTON_B) << 3 | b(WS_BUTTON_A) << 2 | b(WS_BUTTON_START) << 1;
    else if (v & 0x20)
        low = ws_rotated ? b(WS_BUTTON_B) << 2 | b(WS_BUTTON_A)
                         : b(WS_BUTTON_X4) << 3 | b(WS_BUTTON_X3) << 2 | b(WS_BUTTON_X2) << 1 | b(WS_BUTTON_X1);
    else if (v & 0x10)
        low = ws_rotated ? b(WS_BUTTON_X3) << 3 | b(WS_BUTTON_X2) << 2 | b(WS_BUTTON_X1) << 1 | b(WS_BUTTON_X4)
                         : 0;
    else
        return ws_port_read_default(WS_PORT_KEYPAD);
    return uint8_t((v & 0xF0) | low);
}

void run_dma() {
    uint32_t source = uint32_t(ws_ports[WS_PORT_DMA_SRC + 2]) << 16 | uint32_t(ws_ports[WS_PORT_DMA_SRC + 1]) << 8 | ws_ports[WS_PORT_DMA_SRC];
    uint32_t dest = uint32_t(ws_ports[0x43]) << 16 | uint32_t(ws_ports[WS_PORT_DMA_DST + 1]) << 8 | ws_ports[WS_PORT_DMA_DST];
    const uint32_t count = uint32_t(ws_ports[WS_PORT_DMA_LEN + 1]) << 8 | ws_ports[WS_PORT_DMA_LEN];
    for (uint32_t i = 0; i < count; ++i) ws_mem_write8(dest++, ws_mem_read8(source++));
    ws_ports[WS_PORT_DMA_LEN] = 0;
    ws_ports[WS_PORT_DMA_LEN + 1] = 0;
    ws_ports[WS_PORT_DMA_SRC] = uint8_t(source);
    ws_ports[WS_PORT_DMA_SRC + 1] = uint8_t(source >> 8);
    ws_ports[WS_PORT_DMA_DST] = uint8_t(dest);
    ws_ports[WS_PORT_DMA_DST + 1] = uint8_t(dest >> 8);
    ws_ports[WS_PORT_DMA_CTRL] = 0;
}

bool is_sound_port(uint8_t p) { return (p >= 0x4E && p <= 0x51) || (p >= 0x80 && p <= 0x94); }

}  // namespace

// The console's EEPROM starts from its factory contents for every machine
// ws_init sets up; resets keep what the game wrote.
void ws_io_init() {
    ws_eeprom_init();
    ws_io_reset();
    ws_rotated = 0;
}

// Plain copy: the EEPROM data ports must not write their initial values
// into the EEPROMs at every reset, and the video unit's reset already sets
// the shades, palettes and mode.
void ws_io_reset() {
    std::memset(ws_buttons, 0, sizeof ws_buttons);
    std::memcpy(ws_ports, ws_port_init_values, sizeof ws_ports);
    ws_eeprom_reset();
    ws_memory_map_changed();
}

void ws_io_toggle_rotation() { ws_rotated = !ws_rotated; }

uint8_t ws_port_read_default(uint32_t port) {
    const uint8_t p = uint8_t(port);
    const uint8_t v = ws_ports[p];
    if (p != WS_PORT_SYSTEM_CTRL1) return v;
    return ws_color_mode ? uint8_t(v | 0x02) : uint8_t(v & ~0x02);
}

uint8_t ws_port_read(uint32_t port) {
    const uint8_t p = uint8_t(port);
    const uint8_t v = ws_ports[p];
    switch (p) {
        case WS_PORT_VTIMER_COUNT: return 0xFF;
        case WS_PORT_SERIAL_STATUS: return v < 0x80 ? 0x00 : v < 0xC0 ? 0x84 : 0xC4;
        case WS_PORT_KEYPAD: return keypad(v);
        case WS_PORT_IEEP_DATA:
        case WS_PORT_IEEP_DATA + 1:
        case WS_PORT_IEEP_CTRL:
        case WS_PORT_EEP_DATA:
        case WS_PORT_EEP_DATA + 1:
        case WS_PORT_EEP_CTRL: return ws_eeprom_port_read(p);
        case WS_PORT_BANK_ROM_LINEAR: return uint8_t((v & 0x0F) | 0x20);
        case WS_PORT_RTC_CMD: return uint8_t(v | 0x80);
        case WS_PORT_RTC_DATA: return ws_ports[WS_PORT_RTC_CMD] == 0x15 ? 0x00 : uint8_t(v | 0x80);
        default: return ws_port_read_default(p);
    }
}

void ws_port_write(uint32_t port, uint8_t value) {
    // Word OUTs to 0xFF and OUT DX reach here with numbers above 0xFF; like
    // the reads, the port decoder only sees the low 8 bits.
    const uint8_t p = uint8_t(port);
    if (ws_eeprom_is_port(p)) {
        ws_ports[p] = value;
        ws_eeprom_port_write(p, value);
        return;
    }
    if (ws_ports[p] == value) return;
    ws_ports[p] = value;
    switch (p) {
        case WS_PORT_BANK_ROM_LINEAR:
        case WS_PORT_BANK_SRAM:
        case WS_PORT_BANK_ROM0:
        case WS_PORT_BANK_ROM1: ws_memory_map_changed(); break;
        case WS_PORT_DMA_CTRL:
            if (value & 0x80) run_dma();
            break;
        default:
            if (is_sound_port(p)) ws_sound_port_write(p, value);
            break;
    }
    ws_video_port_write(p, value);
}
