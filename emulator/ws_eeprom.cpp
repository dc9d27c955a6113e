// The two serial EEPROMs (93Cx6 parts, 16-bit words) behind their data,
// command and control ports: the console's own and the cartridge's.
#include "ws_eeprom.h"

#include <cstring>

#include "ws_driver.h"
#include "ws_memory.h"
#include "ws_ports.h"
#include "ws_state.h"

namespace {

constexpr uint8_t kReadDone = 0x01;
constexpr uint8_t kReady = 0x02;
constexpr uint8_t kProtectBit = 0x80;
constexpr uint8_t kStartRead = 0x10;
constexpr uint8_t kStartWrite = 0x20;
constexpr uint8_t kStartCommand = 0x40;
// The console EEPROM's protection covers the owner area and above.
constexpr uint32_t kProtectedFrom = 0x60;
// A READ of the console EEPROM shifts its word out for about this many
// cycles before status bit 0 comes back; the word itself is there at once.
constexpr uint64_t kConsoleReadCycles = 256;

constexpr uint32_t kMonoConsoleBytes = 128;
constexpr uint32_t kColorConsoleBytes = 2048;

// One chip as its ports see it.
struct Chip {
    uint8_t data_port;
    uint8_t command_port;
    WsEepromChip& state;
    uint8_t* bytes;
    uint32_t size;
    int address_bits;
    bool console;
};

bool colour_mode() { return ws_color_mode && (ws_ports[WS_PORT_SYSTEM_CTRL2] & 0x80); }

// A Color console out of colour mode takes the mono command format, so
// mono games see its first 128 bytes.
Chip console_chip() {
    const bool wide = colour_mode();
    return {WS_PORT_IEEP_DATA, WS_PORT_IEEP_CMD, ws_machine.eeprom.console, ws_internal_eeprom,
            wide ? kColorConsoleBytes : kMonoConsoleBytes, wide ? 10 : 6, true};
}

Chip cart_chip() {
    return {WS_PORT_EEP_DATA, WS_PORT_EEP_CMD, ws_machine.eeprom.cart, ws_eeprom, ws_eeprom_size,
            ws_save_memory(ws_machine.cart.save_type).address_bits, false};
}

Chip chip_of(uint8_t port) { return port >= WS_PORT_EEP_DATA ? cart_chip() : console_chip(); }

uint16_t port_word(uint8_t port) { return uint16_t(ws_ports[port] | ws_ports[port + 1] << 8); }

bool writable(const Chip& c, uint32_t word) {
    return c.state.write_enabled && !(c.console && c.state.protect && word * 2 >= kProtectedFrom);
}

void store(const Chip& c, uint32_t word, uint16_t value) {
    if (!writable(c, word)) return;
    c.bytes[word * 2] = uint8_t(value);
    c.bytes[word * 2 + 1] = uint8_t(value >> 8);
}

void store_all(const Chip& c, uint16_t value) {
    for (uint32_t w = 0; w < c.size / 2; ++w) store(c, w, value);
}

// Runs the command word in the command port. Every command completes at
// once and the status bits end up as a finished one leaves them, but for
// the console EEPROM's read-done bit: every READ clears it until the word
// would have arrived.
void run_command(const Chip& c, uint8_t start) {
    WsEepromChip& s = c.state;
    const int n = c.address_bits;
    const uint32_t command = port_word(c.command_port);
    // Bandai 2001 quirk kept: bit 0 survives everything but a command
    // without data.
    s.status = uint8_t(kReady | (start == kStartCommand ? 0 : s.status & kReadDone));
    s.read_done_at = 0;
    if (c.console && start == kStartRead) {
        s.status = kReady;
        s.read_done_at = ws_driver_clock() + kConsoleReadCycles;
    }
    if (c.size == 0 || n == 0 || !((command >> (n + 2)) & 1)) {
        if (start == kStartRead) s.read_word = 0xFFFF;
        return;
    }
    const uint32_t address = command & ((1u << n) - 1);
    const uint32_t word = address % (c.size / 2);
    switch ((command >> n) & 3) {
        case 2:  // READ
            s.read_word = uint16_t(c.bytes[word * 2] | c.bytes[word * 2 + 1] << 8);
            if (!s.read_done_at) s.status |= kReadDone;
            break;
        case 1: store(c, word, port_word(c.data_port)); break;  // WRITE
        case 3: store(c, word, 0xFFFF); break;                   // ERASE
        default:
            switch (address >> (n - 2)) {
                case 0: s.write_enabled = 0; break;                       // EWDS
                case 1: store_all(c, port_word(c.data_port)); break;      // WRAL
                case 2: store_all(c, 0xFFFF); break;                      // ERAL
                default: s.write_enabled = 1; break;                      // EWEN
            }
            break;
    }
}

void control(const Chip& c, uint8_t value) {
    WsEepromChip& s = c.state;
    if (value & kProtectBit) {
        if (c.console) {
            s.protect = 1;
        } else {
            // Abort: nothing runs, the read-done bit stays.
            s.status = uint8_t(kReady | (s.status & kReadDone));
            s.read_done_at = 0;
            return;
        }
    }
    const uint8_t start = value & (kStartRead | kStartWrite | kStartCommand);
    if (start == kStartRead || start == kStartWrite || start == kStartCommand)
        run_command(c, start);
    else if (start != 0 || !(value & kProtectBit)) {
        s.status = kReady;
        s.read_done_at = 0;
    }
}

// A READ of the console EEPROM finishes when its status is next looked at.
uint8_t status_now(WsEepromChip& s) {
    if (s.read_done_at && ws_driver_clock() >= s.read_done_at) {
        s.status |= kReadDone;
        s.read_done_at = 0;
    }
    return s.status;
}

void fill(uint32_t first, uint32_t last, uint8_t value) {
    std::memset(ws_internal_eeprom + first, value, last - first + 1);
}

}  // namespace

// A blank chip with an owner record in the console's layout at 0x60: a
// 16-character name (0x00 blank, 0x0B-0x24 the letters A-Z), birth year,
// month and day in BCD, sex and blood type unset, counters at 0, and the
// Color settings byte at 0x83 (speaker volume 3, no splash). Owner "ZEB",
// born 2000-01-01, so games that greet the owner show something readable.
void ws_eeprom_init() {
    fill(0x000, 0x05F, 0xFF);
    fill(0x060, 0x084, 0x00);
    fill(0x085, sizeof ws_internal_eeprom - 1, 0xFF);
    static const uint8_t kName[] = {0x24, 0x0F, 0x0C};
    static const uint8_t kBirthday[] = {0x20, 0x00, 0x01, 0x01};
    std::memcpy(ws_internal_eeprom + 0x60, kName, sizeof kName);
    std::memcpy(ws_internal_eeprom + 0x70, kBirthday, sizeof kBirthday);
    ws_internal_eeprom[0x83] = 0x03;
}

// Power on: a cartridge EEPROM starts write-disabled. The console's starts
// as its boot program leaves it: writable, and protected unless the
// cartridge's header asks otherwise.
void ws_eeprom_reset() {
    WsEepromState& e = ws_machine.eeprom;
    e.cart = WsEepromChip{0xFFFF, kReady, 0, 0, 0};
    e.console = WsEepromChip{0xFFFF, kReady, 1, uint8_t((ws_machine.cart.version & 0x80) ? 0 : 1), 0};
}

uint32_t ws_eeprom_console_size() { return ws_color_mode ? kColorConsoleBytes : kMonoConsoleBytes; }

bool ws_eeprom_is_port(uint8_t port) {
    return (port >= WS_PORT_IEEP_DATA && port <= WS_PORT_IEEP_CTRL) ||
           (port >= WS_PORT_EEP_DATA && port <= WS_PORT_EEP_CTRL);
}

uint8_t ws_eeprom_port_read(uint8_t port) {
    const Chip c = chip_of(port);
    if (port == c.data_port) return uint8_t(c.state.read_word);
    if (port == c.data_port + 1) return uint8_t(c.state.read_word >> 8);
    if (port == WS_PORT_IEEP_CTRL) return uint8_t(status_now(c.state) | (c.state.protect ? kProtectBit : 0));
    if (port == WS_PORT_EEP_CTRL) return status_now(c.state);
    return ws_ports[port];
}

void ws_eeprom_port_write(uint8_t port, uint8_t value) {
    if (port == WS_PORT_IEEP_CTRL || port == WS_PORT_EEP_CTRL) control(chip_of(port), value);
}
