// The two serial EEPROMs: the console's own (ports 0xBA-0xBE) and the
// cartridge's (ports 0xC4-0xC8).
#pragma once
#include <cstdint>

// The console EEPROM's factory contents, with a default owner.
void ws_eeprom_init();
// The chips' latches and status as at power on; their bytes stay.
void ws_eeprom_reset();
// Bytes of the console's EEPROM: 128 on mono, 2048 on Color.
uint32_t ws_eeprom_console_size();
bool ws_eeprom_is_port(uint8_t port);
uint8_t ws_eeprom_port_read(uint8_t port);
// After the port byte is stored; every write to a control port acts, the
// same value again included.
void ws_eeprom_port_write(uint8_t port, uint8_t value);
