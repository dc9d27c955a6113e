/*
 * Turns owner details given as text into the console's byte codes and checks where they land in an
 * EEPROM image. Each parser fills its own part of an OwnerProfile and raises that part's flag, so
 * several parsers can fill one profile in turn. WriteOwnerProfile then stores the flagged parts
 * and returns whether it changed anything. Text that cannot be stored must give a reason and leave
 * the flags down.
 */
#include "OwnerProfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(OwnerProfile, NamesBecomeTheConsolesCodes) {
    struct Case {
        const char* text;
        std::vector<uint8_t> codes;  // the rest of the 16 are 0x00
    };
    // Digits start at 0x01 and letters at 0x0B, so '9' is 0x0A and Z is 0x0B + 25 = 0x24; small
    // letters share the capitals' codes. The heart and the note are three UTF-8 bytes each but
    // take one code. The last row fills all 16 places.
    const Case cases[] = {
        {"ZEB", {0x24, 0x0F, 0x0C}},
        {"zeb", {0x24, 0x0F, 0x0C}},
        {"A0 9z", {0x0B, 0x01, 0x00, 0x0A, 0x24}},
        {"+-?.", {0x27, 0x28, 0x29, 0x2A}},
        {"I\xE2\x99\xA5WS\xE2\x99\xAA", {0x13, 0x25, 0x21, 0x1D, 0x26}},
        {"", {}},
        {"ABCDEFGHIJKLMNOP", {0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                              0x19, 0x1A}},
    };
    for (const Case& c : cases) {
        OwnerProfile p;
        std::string error;
        ASSERT_TRUE(ParseOwnerName(c.text, &p, &error)) << c.text << ": " << error;
        // Holds for the empty text too: an empty name is a name given as blank, not a missing one.
        EXPECT_TRUE(p.hasName);
        std::vector<uint8_t> want = c.codes;
        // The filler 0x00 is also the code of a space, so the stored bytes cannot tell trailing
        // spaces from unused places.
        want.resize(kOwnerNameLength, 0x00);
        EXPECT_EQ(std::vector<uint8_t>(p.name, p.name + kOwnerNameLength), want) << c.text;
    }
}

TEST(OwnerProfile, ValuesTheConsoleCannotHoldAreRefusedWithTheReason) {
    struct Case {
        // The parsers share this signature so that one table can drive them all.
        bool (*parse)(const std::string&, OwnerProfile*, std::string*);
        const char* text;
        const char* why;
    };
    // Seventeen letters are one too many. The refused ë must be quoted as its whole two-byte
    // character, not cut in the middle. 1900 was no leap year, being divisible by 100 but not by
    // 400. The blood type row has the digit 0, not the letter O.
    const Case cases[] = {
        {ParseOwnerName, "ABCDEFGHIJKLMNOPQ", "longer than the console's 16 characters"},
        {ParseOwnerName, "Zo\xC3\xAB", "'\xC3\xAB' is not in the console's font"},
        {ParseOwnerName, "A_B", "'_' is not in the console's font"},
        {ParseOwnerBirthday, "1999-2-03", "'1999-2-03' is not a date written YYYY-MM-DD"},
        {ParseOwnerBirthday, "99-02-03", "is not a date written YYYY-MM-DD"},
        {ParseOwnerBirthday, "1999-13-01", "'1999-13-01' is not a day of the calendar"},
        {ParseOwnerBirthday, "2001-02-29", "is not a day of the calendar"},
        {ParseOwnerBirthday, "1900-02-29", "is not a day of the calendar"},
        {ParseOwnerBirthday, "2000-04-31", "is not a day of the calendar"},
        {ParseOwnerBirthday, "2000-00-10", "is not a day of the calendar"},
        {ParseOwnerSex, "other", "'other' is not male, female or unset"},
        {ParseOwnerBloodType, "0", "'0' is not A, B, O, AB or unset"},
        {ParseOwnerBloodType, "A+", "is not A, B, O, AB or unset"},
    };
    for (const Case& c : cases) {
        OwnerProfile p;
        std::string error;
        EXPECT_FALSE(c.parse(c.text, &p, &error)) << c.text;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << ": " << error;
        EXPECT_FALSE(p.hasName || p.hasBirthday || p.hasSex || p.hasBloodType) << c.text;
    }
}

// Only the fields given are written, in the console's layout at 0x60; the
// rest of the EEPROM stays as it was.
TEST(OwnerProfile, WritesOnlyTheGivenFieldsIntoTheOwnerArea) {
    std::vector<uint8_t> eeprom(128);
    // The start values run from 0x80 to 0xFF, all different and all above the values written
    // below, so a stray write cannot hide behind an equal byte.
    for (size_t i = 0; i < eeprom.size(); ++i) eeprom[i] = static_cast<uint8_t>(0x80 + i);
    const std::vector<uint8_t> before = eeprom;
    OwnerProfile p;
    std::string error;
    ASSERT_TRUE(ParseOwnerBirthday("2004-02-29", &p, &error)) << error;
    ASSERT_TRUE(ParseOwnerBloodType("ab", &p, &error)) << error;
    EXPECT_TRUE(WriteOwnerProfile(p, eeprom.data(), eeprom.size()));
    for (size_t i = 0; i < eeprom.size(); ++i) {
        // The birthday takes 0x70 to 0x73 and the blood type 0x75. The sex at 0x74 was not given,
        // so it stays among the bytes that must not change.
        if (i >= 0x70 && i <= 0x73) continue;
        if (i == 0x75) continue;
        EXPECT_EQ(eeprom[i], before[i]) << std::hex << i;
    }
    // The date is stored with one decimal digit in each half byte: 2004 becomes 0x20 0x04 and the
    // 29th becomes 0x29, not 0x1D.
    EXPECT_EQ(eeprom[0x70], 0x20);
    EXPECT_EQ(eeprom[0x71], 0x04);
    EXPECT_EQ(eeprom[0x72], 0x02);
    EXPECT_EQ(eeprom[0x73], 0x29);
    EXPECT_EQ(eeprom[0x75], 4);
    EXPECT_FALSE(WriteOwnerProfile(p, eeprom.data(), eeprom.size())) << "the same values again change nothing";

    ASSERT_TRUE(ParseOwnerName("Ann \xE2\x99\xA5", &p, &error)) << error;
    ASSERT_TRUE(ParseOwnerSex("Female", &p, &error)) << error;
    // The profile still holds the birthday and blood type already stored, so the change reported
    // here comes from the name and the sex.
    EXPECT_TRUE(WriteOwnerProfile(p, eeprom.data(), eeprom.size()));
    // Read back from codes, the name is in capitals; the space inside it stays while the filler
    // after it is dropped.
    EXPECT_EQ(OwnerNameText(eeprom.data(), eeprom.size()), "ANN \xE2\x99\xA5");
    EXPECT_EQ(eeprom[0x74], 2);
    EXPECT_FALSE(WriteOwnerProfile(p, nullptr, 0));
    // With 0x70 bytes the name would fit, but the birthday starts just past the end.
    EXPECT_FALSE(WriteOwnerProfile(p, eeprom.data(), 0x70)) << "too small to hold the record";
}

}  // namespace
