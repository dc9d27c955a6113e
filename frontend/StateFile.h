// Save-state files: a small header naming the machine and the cartridge,
// one named section per unit of the machine record, and a CRC-32 of it all.
//
// Layout (integers little-endian):
//   "ZEBSTATE"  u32 version  u32 model  u32 cartridge CRC-32  u32 cartridge size
//   u32 section count, then per section: u8 name length, name, u32 size, bytes
//   u32 CRC-32 of everything before it
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// 2: the Y pad in the keypad record, the LCD picture in the video record.
// 3: the driver's clock, the sound unit's place in the line, the console
// EEPROM's READ time.
// 4: the serial port's own record, timed in the driver's clock.
// 5: the fetch window, the interrupt shadow and the count of register
// writes in the CPU record.
constexpr uint32_t kStateVersion = 5;

struct StateIdentity {
    uint32_t model = 0;      // 0 mono, 1 Color
    uint32_t cartCrc = 0;    // CRC-32 of the whole image
    uint32_t cartSize = 0;
};

struct StateSection {
    const char* name;
    void* data;
    uint32_t size;
};

uint32_t Crc32(const void* data, size_t size);

std::vector<uint8_t> EncodeState(const StateIdentity& identity, const StateSection* sections, int count);

// Fills the sections from a state file only when everything in it fits:
// the checksum, version, model, cartridge and every section's name and
// size. Otherwise nothing is touched and *error says why in a few words.
bool DecodeState(const std::vector<uint8_t>& bytes, const StateIdentity& identity, const StateSection* sections,
                 int count, std::string* error);

