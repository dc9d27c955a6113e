// The two serial EEPROMs: the console's own (ports 0xBA-0xBE) and the
// cartridge's (ports 0xC4-0xC8).
#pragma once
#include <cstdint>

// The console EEPROM's factory contents, with a default owner.
void ws_eeprom_init();
bool ws_eeprom_is_port(uint8_t port);
uint8_t ws_eeprom_port_read(uint8_t port);
// After the port byte is stored.
void ws_eeprom_port_write(uint8_t port, uint8_t value);
