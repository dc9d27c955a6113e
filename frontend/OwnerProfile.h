// The owner's profile the console keeps in its own EEPROM (name, birthday,
// sex, blood type), as games read it: text a player writes turned into the
// console's bytes, and back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kOwnerNameLength = 16;

// Each field is written only when its `has` flag is set; the EEPROM keeps
// what it holds for the others.
struct OwnerProfile {
    bool hasName = false;
    uint8_t name[kOwnerNameLength] = {};  // character codes, 0 = space
    bool hasBirthday = false;
    uint8_t birthday[4] = {};             // BCD: century, year, month, day
    bool hasSex = false;
    uint8_t sex = 0;                      // 0 unset, 1 male, 2 female
    bool hasBloodType = false;
    uint8_t bloodType = 0;                // 0 unset, 1 A, 2 B, 3 O, 4 AB
};

// Each parser takes the player's text (UTF-8) and fills its field and flag;
// false with *error as the reason (no key name) when the console cannot
// hold the value.
// Name: up to 16 of space, 0-9, A-Z (a-z stand for the capitals, the only
// letters the console has), + - ? . and the heart and note (U+2665, U+266A).
bool ParseOwnerName(const std::string& text, OwnerProfile* out, std::string* error);
// Birthday: YYYY-MM-DD, a real date.
bool ParseOwnerBirthday(const std::string& text, OwnerProfile* out, std::string* error);
// Sex: male, female or unset; blood type: A, B, O, AB or unset; any case.
bool ParseOwnerSex(const std::string& text, OwnerProfile* out, std::string* error);
bool ParseOwnerBloodType(const std::string& text, OwnerProfile* out, std::string* error);

// Writes the set fields into the owner area of the console EEPROM's bytes
// (size 128 on mono, 2048 on Color). True when a byte changed.
bool WriteOwnerProfile(const OwnerProfile& profile, uint8_t* eeprom, size_t size);

// The name in the EEPROM as text, trailing spaces dropped; a code the
// console has no character for shows as '#'.
std::string OwnerNameText(const uint8_t* eeprom, size_t size);
