// I/O ports, DMA and keypad; the EEPROMs' ports are handed to ws_eeprom.cpp.
#include "ws_io.h"

#include <cstring>

#include "ws_bus.h"
#include "ws_cpu.h"
#include "ws_driver.h"
#include "ws_eeprom.h"
#include "ws_irq.h"
#include "ws_memory.h"
#include "ws_serial.h"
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
    0x00, 0xDB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x42, 0x00, 0x83, 0x00,  // 0xB0
    0x2F, 0x3F, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1,  // 0xC0
    0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1,  // 0xD0
    0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1,  // 0xE0
    0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1,  // 0xF0
};

namespace {

// What a read returns of each port: the bits it keeps on the mono display
// (a mono console, or a Color in mono mode) and in colour mode, and on which
// consoles the port exists at all. A port a console lacks reads its open
// bus and ignores writes.
enum PortWhere : uint8_t { kNowhere, kEverywhere, kColorConsole, kColorMode };

struct PortRule {
    uint8_t mono, color;
    PortWhere where;
};

struct PortTable {
    PortRule rule[0x100];
};

constexpr PortTable make_port_table() {
    PortTable t{};
    auto set = [&t](int first, int last, uint8_t mono, uint8_t color, PortWhere where) {
        for (int p = first; p <= last; ++p) t.rule[p] = PortRule{mono, color, where};
    };
    // Display
    set(0x00, 0x00, 0x3F, 0x3F, kEverywhere);
    set(0x01, 0x01, 0x07, 0xFF, kEverywhere);
    set(0x02, 0x03, 0xFF, 0xFF, kEverywhere);
    set(0x04, 0x04, 0x1F, 0x3F, kEverywhere);
    set(0x05, 0x05, 0x7F, 0x7F, kEverywhere);
    set(0x06, 0x06, 0xFF, 0xFF, kEverywhere);
    set(0x07, 0x07, 0x77, 0xFF, kEverywhere);
    set(0x08, 0x13, 0xFF, 0xFF, kEverywhere);
    set(0x14, 0x14, 0xF1, 0x03, kEverywhere);
    set(0x15, 0x15, 0x3F, 0x3F, kEverywhere);
    set(0x16, 0x17, 0xFF, 0xFF, kEverywhere);
    set(0x18, 0x18, 0x00, 0x00, kEverywhere);
    set(0x1A, 0x1A, 0xFF, 0xFF, kEverywhere);
    // Driven, but always 0 (0x19 beside it is open bus).
    set(0x1B, 0x1B, 0x00, 0x00, kEverywhere);
    set(0x1C, 0x1F, 0xFF, 0xFF, kEverywhere);
    set(0x20, 0x3F, 0x77, 0x77, kEverywhere);
    // Palettes 4-7 and 12-15 keep no entry 0.
    for (int p = 4; p < 16; p += (p == 7 ? 5 : 1)) set(0x20 + 2 * p, 0x20 + 2 * p, 0x70, 0x70, kEverywhere);
    // General DMA, sound DMA
    set(0x40, 0x40, 0xFE, 0xFE, kColorMode);
    set(0x41, 0x41, 0xFF, 0xFF, kColorMode);
    set(0x42, 0x42, 0x0F, 0x0F, kColorMode);
    set(0x43, 0x43, 0x00, 0x00, kColorMode);
    set(0x44, 0x44, 0xFE, 0xFE, kColorMode);
    set(0x45, 0x45, 0xFF, 0xFF, kColorMode);
    set(0x46, 0x46, 0xFE, 0xFE, kColorMode);
    set(0x47, 0x47, 0xFF, 0xFF, kColorMode);
    set(0x48, 0x48, 0x40, 0x40, kColorMode);
    set(0x4A, 0x4B, 0xFF, 0xFF, kColorMode);
    set(0x4C, 0x4C, 0x0F, 0x0F, kColorMode);
    set(0x4E, 0x4F, 0xFF, 0xFF, kColorMode);
    set(0x50, 0x50, 0x0F, 0x0F, kColorMode);
    set(0x52, 0x52, 0xDF, 0xDF, kColorMode);
    // Colour mode and wait states, power, Hyper Voice
    set(0x60, 0x60, 0xEB, 0xEB, kColorConsole);
    set(0x62, 0x62, 0x00, 0x00, kColorConsole);
    // Hyper Voice's samples drive the output but read 0.
    set(0x64, 0x69, 0x00, 0x00, kColorConsole);
    set(0x6A, 0x6A, 0xFF, 0xFF, kColorConsole);
    set(0x6B, 0x6B, 0x6F, 0x6F, kColorConsole);
    // Sound
    for (int p = 0x80; p <= 0x86; p += 2) {
        set(p, p, 0xFF, 0xFF, kEverywhere);
        set(p + 1, p + 1, 0x07, 0x07, kEverywhere);
    }
    set(0x88, 0x8C, 0xFF, 0xFF, kEverywhere);
    set(0x8D, 0x8D, 0x1F, 0x1F, kEverywhere);
    set(0x8E, 0x8E, 0x17, 0x17, kEverywhere);
    set(0x8F, 0x8F, 0xFF, 0xFF, kEverywhere);
    set(0x90, 0x90, 0xEF, 0xEF, kEverywhere);
    set(0x91, 0x91, 0x8F, 0x8F, kEverywhere);
    set(0x92, 0x92, 0xFF, 0xFF, kEverywhere);
    set(0x93, 0x93, 0x7F, 0x7F, kEverywhere);
    set(0x94, 0x94, 0x0F, 0x0F, kEverywhere);
    set(0x95, 0x96, 0xFF, 0xFF, kEverywhere);
    set(0x97, 0x97, 0x03, 0x03, kEverywhere);
    set(0x98, 0x98, 0xFF, 0xFF, kEverywhere);
    set(0x99, 0x99, 0x03, 0x03, kEverywhere);
    set(0x9A, 0x9A, 0xFF, 0xFF, kEverywhere);
    set(0x9B, 0x9B, 0x07, 0x07, kEverywhere);
    set(0x9E, 0x9E, 0x03, 0x03, kColorConsole);
    // System, timers, interrupts, serial, keypad, console EEPROM; the
    // interrupt and serial units mask their own ports.
    set(0xA0, 0xA0, 0x8D, 0x8D, kEverywhere);
    set(0xA2, 0xAB, 0xFF, 0xFF, kEverywhere);
    set(0xB0, 0xB7, 0xFF, 0xFF, kEverywhere);
    set(0xBA, 0xBE, 0xFF, 0xFF, kEverywhere);
    // Cartridge: the mapper's own rules
    set(0xC0, 0xFF, 0xFF, 0xFF, kEverywhere);
    return t;
}

constexpr PortTable kPorts = make_port_table();

bool color_display() { return ws_color_mode && (ws_ports[WS_PORT_SYSTEM_CTRL2] & 0x80); }

bool port_present(uint8_t p) {
    switch (kPorts.rule[p].where) {
        case kEverywhere: return true;
        case kColorConsole: return ws_color_mode != 0;
        case kColorMode: return color_display();
        default: return false;
    }
}

uint8_t port_mask(uint8_t p) { return color_display() ? kPorts.rule[p].color : kPorts.rule[p].mono; }

// Where the bus access falls inside IN and OUT, in cycles from the start of
// the instruction (its cost is charged after it runs). What programs can
// measure is the write one cycle after the read; the two lie inside the
// 5-cycle DX forms as well as the 7-cycle immediate ones.
constexpr int32_t kPortReadCycle = 3;
constexpr int32_t kPortWriteCycle = 4;

// The sound unit runs behind the CPU; before a program sees or changes it,
// it catches up to the access.
void sync_sound(int32_t access) { ws_sound_sync(ws_driver_sound_cycle(access)); }

// Nothing drives the data lines of a missing port.
uint8_t open_bus() { return ws_color_mode ? 0x00 : 0x90; }

// The keys of one row, bit 0 first.
constexpr uint8_t kKeypadRows[3][4] = {
    {WS_BUTTON_Y1, WS_BUTTON_Y2, WS_BUTTON_Y3, WS_BUTTON_Y4},           // 0x10
    {WS_BUTTON_X1, WS_BUTTON_X2, WS_BUTTON_X3, WS_BUTTON_X4},           // 0x20
    {WS_BUTTON_COUNT, WS_BUTTON_START, WS_BUTTON_A, WS_BUTTON_B},       // 0x40; bit 0 reads 0
};

uint8_t keypad_row(uint8_t row) {
    const uint8_t* keys = kKeypadRows[row == 0x10 ? 0 : row == 0x20 ? 1 : 2];
    uint8_t bits = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (keys[bit] < WS_BUTTON_COUNT && ws_buttons[keys[bit]]) bits |= uint8_t(1 << bit);
    return bits;
}

// Selected rows are ORed.
uint8_t keypad(uint8_t v) {
    uint8_t low = 0;
    for (uint8_t row = 0x10; row <= 0x40; row <<= 1)
        if (v & row) low |= keypad_row(row);
    return uint8_t((v & 0x70) | low);
}

uint32_t dma_word(uint8_t port) { return uint32_t(ws_ports[port + 1]) << 8 | ws_ports[port]; }

// ROM only while it answers in one cycle, and internal RAM; never SRAM.
bool dma_can_read(uint32_t address) {
    const uint32_t bank = address >> 16;
    if (bank == 0) return true;
    if (bank == 1) return false;
    return (ws_ports[WS_PORT_SYSTEM_CTRL1] & 0x08) == 0;
}

// Words into internal RAM. The CPU waits for it: 5 cycles to start and 2
// per word, taken from the running program; a source it may not read
// stops it before it starts, at no cost.
void run_dma() {
    uint32_t source = (uint32_t(ws_ports[WS_PORT_DMA_SRC + 2] & 0x0F) << 16 | dma_word(WS_PORT_DMA_SRC)) & 0xFFFFE;
    uint16_t dest = uint16_t(dma_word(WS_PORT_DMA_DST) & 0xFFFE);
    uint16_t length = uint16_t(dma_word(WS_PORT_DMA_LEN) & 0xFFFE);
    const bool down = ws_ports[WS_PORT_DMA_CTRL] & 0x40;
    if (length && dma_can_read(source)) {
        ws_cpu_cycles -= 5;
        while (length && dma_can_read(source)) {
            ws_mem_write8(dest, ws_mem_read8(source));
            ws_mem_write8(uint16_t(dest + 1), ws_mem_read8(source + 1));
            source = (down ? source - 2 : source + 2) & 0xFFFFF;
            dest = uint16_t(down ? dest - 2 : dest + 2);
            length = uint16_t(length - 2);
            ws_cpu_cycles -= 2;
        }
    }
    ws_ports[WS_PORT_DMA_SRC] = uint8_t(source);
    ws_ports[WS_PORT_DMA_SRC + 1] = uint8_t(source >> 8);
    ws_ports[WS_PORT_DMA_SRC + 2] = uint8_t(source >> 16);
    ws_ports[WS_PORT_DMA_DST] = uint8_t(dest);
    ws_ports[WS_PORT_DMA_DST + 1] = uint8_t(dest >> 8);
    ws_ports[WS_PORT_DMA_LEN] = uint8_t(length);
    ws_ports[WS_PORT_DMA_LEN + 1] = uint8_t(length >> 8);
    ws_ports[WS_PORT_DMA_CTRL] &= 0x7F;
}

}  // namespace

// The console's EEPROM starts from its factory contents for every machine
// ws_load sets up; resets keep what the game wrote.
void ws_io_init() {
    ws_eeprom_init();
    ws_io_reset();
}

// Plain copy: the EEPROM data ports must not write their initial values
// into the EEPROMs at every reset, and the video unit's reset already sets
// the shades, palettes and mode.
void ws_io_reset() {
    std::memset(ws_buttons, 0, sizeof ws_buttons);
    std::memcpy(ws_ports, ws_port_init_values, sizeof ws_ports);
    // The boot ROM sets the cartridge bus from the header's flags: bit 2 a
    // 16-bit ROM bus (flags bit 1 clear), bit 3 a 3-cycle ROM (flags bit 2
    // clear).
    const uint8_t flags = ws_machine.cart.flags;
    ws_ports[WS_PORT_SYSTEM_CTRL1] =
        uint8_t((ws_ports[WS_PORT_SYSTEM_CTRL1] & ~0x0C) | (flags & 0x02 ? 0 : 0x04) | (flags & 0x04 ? 0 : 0x08));
    ws_eeprom_reset();
    ws_memory_map_changed();
}

uint16_t ws_io_selected_keys() {
    const uint8_t select = ws_ports[WS_PORT_KEYPAD];
    uint16_t keys = 0;
    for (int row = 0; row < 3; ++row) {
        const uint8_t one = uint8_t(0x10 << row);
        if (select & one) keys |= uint16_t(keypad_row(one) << (row * 4));
    }
    return keys;
}

uint8_t ws_port_read_default(uint32_t port) {
    const uint8_t p = uint8_t(port);
    if (!port_present(p)) return open_bus();
    const uint8_t v = uint8_t(ws_ports[p] & port_mask(p));
    if (p != WS_PORT_SYSTEM_CTRL1) return v;
    return ws_color_mode ? uint8_t(v | 0x02) : v;
}

uint8_t ws_port_read(uint32_t port) {
    const uint8_t p = uint8_t(port);
    if (ws_irq_owns_port(p)) return ws_irq_port_read(p);
    if (ws_serial_owns_port(p)) return ws_serial_port_read(p);
    if (ws_sound_owns_port(p)) sync_sound(kPortReadCycle);
    const uint8_t v = ws_ports[p];
    switch (p) {
        case WS_PORT_KEYPAD: return keypad(v);
        case WS_PORT_SND_OUTPUT: return ws_sound_output_port();
        case WS_PORT_SND_RANDOM: return uint8_t(ws_sound_noise_state());
        case WS_PORT_SND_RANDOM + 1: return uint8_t(ws_sound_noise_state() >> 8 & 0x7F);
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

// Every write acts, the same value again included.
void ws_port_write(uint32_t port, uint8_t value) {
    // Word OUTs to 0xFF and OUT DX reach here with numbers above 0xFF; like
    // the reads, the port decoder only sees the low 8 bits.
    const uint8_t p = uint8_t(port);
    if (!port_present(p)) return;
    if (ws_irq_owns_port(p)) {
        ws_irq_port_write(p, value);
        return;
    }
    if (ws_serial_owns_port(p)) {
        ws_serial_port_write(p, value);
        return;
    }
    if (ws_eeprom_is_port(p)) {
        ws_ports[p] = value;
        ws_eeprom_port_write(p, value);
        return;
    }
    // The sound unit keeps its ports, the noise register among them.
    if (ws_sound_owns_port(p)) {
        sync_sound(kPortWriteCycle);
        ws_sound_port_write(p, value);
        return;
    }
    switch (p) {
        // The line counter is the hardware's own.
        case WS_PORT_LINE_CUR: return;
        // Bits 0 and 7 stay set once set; bit 1 is the console's. Bits 2-3
        // set the ROM bus, which decides what the pages may hold.
        case WS_PORT_SYSTEM_CTRL1:
            ws_ports[p] = uint8_t((ws_ports[p] & 0x81) | (value & 0x0D));
            ws_memory_map_changed();
            return;
        default: break;
    }
    ws_ports[p] = value;
    switch (p) {
        case WS_PORT_BANK_ROM_LINEAR:
        case WS_PORT_BANK_SRAM:
        case WS_PORT_BANK_ROM0:
        case WS_PORT_BANK_ROM1: ws_memory_map_changed(); break;
        case WS_PORT_DMA_CTRL:
            if (value & 0x80) run_dma();
            break;
        default: break;
    }
    ws_video_port_write(p, value);
}
