/*
 * Checks the owner details a player types, packs them into the bytes the console's EEPROM holds,
 * and reads the name back as text. Each parser fills one field of an OwnerProfile and sets its
 * flag last, so a rejected text leaves both as they were. WriteOwnerProfile then copies the
 * flagged fields to their fixed offsets. The symbol table serves both directions of the name.
 */
#include "OwnerProfile.h"

#include <cstring>

namespace {

// Where the record sits in the console's EEPROM.
constexpr size_t kNameAt = 0x60;
constexpr size_t kBirthdayAt = 0x70;
constexpr size_t kSexAt = 0x74;
constexpr size_t kBloodTypeAt = 0x75;

// The console's name characters beyond digits and letters, by code.
struct Symbol {
    uint8_t code;
    const char* utf8;
};
// Codes 0x01 to 0x24 are missing here because they are computed: digits start at 0x01 and letters
// at 0x0B.
const Symbol kSymbols[] = {
    {0x00, " "}, {0x25, "\xE2\x99\xA5"}, {0x26, "\xE2\x99\xAA"}, {0x27, "+"}, {0x28, "-"}, {0x29, "?"}, {0x2A, "."},
};

// The code of the character at text[*at], moving *at past it; -1 when the
// console has no such character.
int NameCode(const std::string& text, size_t* at) {
    const char c = text[*at];
    int code = -1;
    // '7' becomes 0x08, and both 'C' and 'c' become 0x0D.
    if (c >= '0' && c <= '9') code = 0x01 + (c - '0');
    else if (c >= 'A' && c <= 'Z') code = 0x0B + (c - 'A');
    else if (c >= 'a' && c <= 'z') code = 0x0B + (c - 'a');
    if (code >= 0) {
        ++*at;
        return code;
    }
    for (const Symbol& s : kSymbols) {
        const size_t n = std::strlen(s.utf8);
        // The heart and the note take three bytes each in UTF-8, so whole strings are compared and
        // *at moves by the length of the match.
        if (text.compare(*at, n, s.utf8) == 0) {
            *at += n;
            return s.code;
        }
    }
    return -1;
}

// The UTF-8 character at text[at], whole, for messages.
std::string CharacterAt(const std::string& text, size_t at) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character; taking them along keeps the message
    // from showing half of one.
    size_t end = at + 1;
    while (end < text.size() && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) ++end;
    return text.substr(at, end - at);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Two decimal digits as one BCD byte.
uint8_t Bcd(int value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

// Does not check the text's length: at + count must lie within it, which ParseOwnerBirthday
// ensures by testing for 10 characters first.
bool Digits(const std::string& text, size_t at, size_t count, int* value) {
    *value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        *value = *value * 10 + (text[i] - '0');
    }
    return true;
}

int DaysIn(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year and 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The index of the matching word is the byte stored, so the order of a caller's list is the
// encoding: "ab" comes fifth among the blood types and gives 4. *out is untouched when no word
// matches.
bool PickWord(const std::string& text, const char* const* words, int count, uint8_t* out) {
    const std::string lower = Lower(text);
    for (int i = 0; i < count; ++i)
        if (lower == words[i]) {
            *out = static_cast<uint8_t>(i);
            return true;
        }
    return false;
}

bool Store(uint8_t* eeprom, size_t at, const uint8_t* bytes, size_t count) {
    // Compared before the copy, which overwrites the old bytes.
    const bool changed = std::memcmp(eeprom + at, bytes, count) != 0;
    std::memcpy(eeprom + at, bytes, count);
    return changed;
}

}  // namespace

bool ParseOwnerName(const std::string& text, OwnerProfile* out, std::string* error) {
    // Code 0 is the space, so a shorter name is padded with spaces and replaces the whole of a
    // longer one.
    uint8_t codes[kOwnerNameLength] = {};
    size_t length = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t before = at;
        const int code = NameCode(text, &at);
        if (code < 0) {
            *error = "'" + CharacterAt(text, before) +
                     "' is not in the console's font (it has A-Z, 0-9, space, + - ? . and the heart and note)";
            return false;
        }
        // Counts characters, not bytes: sixteen hearts fit although they are 48 bytes of text.
        if (length == kOwnerNameLength) {
            *error = "longer than the console's 16 characters";
            return false;
        }
        codes[length++] = static_cast<uint8_t>(code);
    }
    std::memcpy(out->name, codes, sizeof codes);
    out->hasName = true;
    return true;
}

bool ParseOwnerBirthday(const std::string& text, OwnerProfile* out, std::string* error) {
    int year = 0, month = 0, day = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !Digits(text, 0, 4, &year) ||
        !Digits(text, 5, 2, &month) || !Digits(text, 8, 2, &day)) {
        *error = "'" + text + "' is not a date written YYYY-MM-DD";
        return false;
    }
    // DaysIn indexes its table by month, so the month's range must be tested before the call.
    if (month < 1 || month > 12 || day < 1 || day > DaysIn(year, month)) {
        *error = "'" + text + "' is not a day of the calendar";
        return false;
    }
    // 1998-07-05 is stored as 0x19, 0x98, 0x07, 0x05.
    out->birthday[0] = Bcd(year / 100);
    out->birthday[1] = Bcd(year % 100);
    out->birthday[2] = Bcd(month);
    out->birthday[3] = Bcd(day);
    out->hasBirthday = true;
    return true;
}

bool ParseOwnerSex(const std::string& text, OwnerProfile* out, std::string* error) {
    static const char* const kWords[] = {"unset", "male", "female"};
    if (!PickWord(text, kWords, 3, &out->sex)) {
        *error = "'" + text + "' is not male, female or unset";
        return false;
    }
    out->hasSex = true;
    return true;
}

bool ParseOwnerBloodType(const std::string& text, OwnerProfile* out, std::string* error) {
    static const char* const kWords[] = {"unset", "a", "b", "o", "ab"};
    if (!PickWord(text, kWords, 5, &out->bloodType)) {
        *error = "'" + text + "' is not A, B, O, AB or unset";
        return false;
    }
    out->hasBloodType = true;
    return true;
}

bool WriteOwnerProfile(const OwnerProfile& profile, uint8_t* eeprom, size_t size) {
    // The blood type is the last byte of the record, so a size above its offset leaves room for
    // every field.
    if (!eeprom || size <= kBloodTypeAt) return false;
    bool changed = false;
    // Store stands to the left of the || so that it runs even when an earlier field has already
    // changed.
    if (profile.hasName) changed = Store(eeprom, kNameAt, profile.name, kOwnerNameLength) || changed;
    if (profile.hasBirthday) changed = Store(eeprom, kBirthdayAt, profile.birthday, 4) || changed;
    if (profile.hasSex) changed = Store(eeprom, kSexAt, &profile.sex, 1) || changed;
    if (profile.hasBloodType) changed = Store(eeprom, kBloodTypeAt, &profile.bloodType, 1) || changed;
    return changed;
}

std::string OwnerNameText(const uint8_t* eeprom, size_t size) {
    std::string name;
    if (!eeprom || size < kNameAt + kOwnerNameLength) return name;
    for (size_t i = 0; i < kOwnerNameLength; ++i) {
        const uint8_t code = eeprom[kNameAt + i];
        if (code >= 0x01 && code <= 0x0A) name += static_cast<char>('0' + code - 0x01);
        else if (code >= 0x0B && code <= 0x24) name += static_cast<char>('A' + code - 0x0B);
        else {
            const char* shown = "#";
            for (const Symbol& s : kSymbols)
                if (s.code == code) shown = s.utf8;
            name += shown;
        }
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}
