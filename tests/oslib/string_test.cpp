/*
 * Checks number parsing, number printing, searching, comparing, copying and character conversion
 * on char and char16_t strings. Most parsing and printing tables run each row through both
 * editions, widening the ASCII text on the way in or narrowing the result on the way out. Parsers
 * are judged by value and, where they report it, by how many characters they used. Some expected
 * results differ from the standard C functions of similar name, so the rows should not be adjusted
 * to match those.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "os_string.h"

namespace {

// Keeps the low byte of each unit, which loses nothing for the ASCII digits and letters it is used
// on here.
std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += static_cast<char>(c);
    return out;
}

struct StrtolCase {
    const char* text;
    int base;
    std::int32_t value;
    // An offset from the start of the text, so one number serves both editions. It is 0 when no
    // number is found, even if a sign came first, as with "-".
    std::ptrdiff_t end;  // characters used
};

// For "   -0x1A" the end is 3 spaces + 1 sign + 2 prefix characters + 2 digits = 8. Base 0 picks
// the base from the prefix, so "017" is octal 15. A digit outside the base ends the number: "129"
// in base 2 uses only the 1. Bases 1, 37 and -2 give 0 and use nothing.
TEST(Strtol, BasesSignsSpacesAndClamps) {
    const StrtolCase cases[] = {
        {"   -0x1A", 16, -26, 8},
        {"   -0x1A", 0, -26, 8},
        {"\t5", 10, 0, 0},  // a tab is not a space
        {"2147483648", 10, 2147483647, 10},
        {"-2147483648", 10, INT32_MIN, 11},
        {"-2147483649", 10, INT32_MIN, 11},
        {"99999999999x", 10, 2147483647, 11},  // overflow still consumes the digits
        {"-99999999999", 10, INT32_MIN, 12},
        {"4294967295", 10, 2147483647, 10},
        {"017", 0, 15, 3},
        {"0", 0, 0, 1},
        {"0x", 0, 0, 0},  // the prefix without digits is no number
        {"z", 36, 35, 1},
        {"Zz", 36, 35 * 36 + 35, 2},
        {"129", 2, 1, 1},
        {"+42abc", 10, 42, 3},
        {"12", 37, 0, 0},
        {"12", 1, 0, 0},
        {"12", -2, 0, 0},
        {"", 10, 0, 0},
        {"-", 10, 0, 0},
    };
    for (const StrtolCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " base " + std::to_string(c.base));
        char* end = nullptr;
        EXPECT_EQ(os_strtol(c.text, &end, c.base), c.value);
        EXPECT_EQ(end - c.text, c.end);
        std::u16string wide(c.text, c.text + std::string(c.text).size());
        char16_t* wend = nullptr;
        EXPECT_EQ(os_wcstol(wide.c_str(), &wend, c.base), c.value);
        EXPECT_EQ(wend - wide.c_str(), c.end);
    }
    // The end pointer may be null when the caller does not need it.
    EXPECT_EQ(os_strtol("77", nullptr, 8), 63);
}

// A minus sign negates modulo 2^32, so "-1" gives 4294967295. An overflowing number gives the
// maximum and is not negated afterwards: "-100000000" in base 16 stays 4294967295, where negating
// the maximum would give 1.
TEST(Strtoul, OverflowAndNegation) {
    const struct {
        const char* text;
        int base;
        std::uint32_t value;
    } cases[] = {
        {"FFFFFFFF", 16, 4294967295u},
        {"100000000", 16, 4294967295u},
        {"-1", 10, 4294967295u},
        {"-100000000", 16, 4294967295u},
        {"4294967295", 10, 4294967295u},
        {"4294967296", 10, 4294967295u},
        {"0X7f", 16, 127u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(os_strtoul(c.text, nullptr, c.base), c.value) << c.text;
        std::u16string wide(c.text, c.text + std::string(c.text).size());
        EXPECT_EQ(os_wcstoul(wide.c_str(), nullptr, c.base), c.value) << c.text;
    }
}

// Unlike os_strtol, which clamps, the value is kept modulo 2^32: 4294967297 is 2^32 + 1 and gives
// 1, and 2147483648 turns into INT32_MIN.
TEST(Atoi, WrapsWithoutChecks) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"4294967297", 1}, {"  -12x", -12}, {"+7", 7}, {"\t7", 0}, {"", 0}, {"2147483648", INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(os_atoi(c.text), c.value) << c.text;
        std::u16string wide(c.text, c.text + std::string(c.text).size());
        EXPECT_EQ(os_watoi(wide.c_str()), c.value) << c.text;
    }
}

// Results are integers in units of 1/65536: 1.25 * 65536 = 81920 = 0x14000. Digits beyond that
// precision are dropped, so 0.1 gives 6553 and not 6554. An 'f' suffix counts as used, so "2.5f"
// ends at 4, while "2.5x" ends at 3. An exponent without a sign makes the whole text fail, with
// value 0 and end 0.
TEST(Strtof, FixedPointWithFractionExponentAndSuffix) {
    const struct {
        const char* text;
        std::int32_t value;
        std::ptrdiff_t end;
    } cases[] = {
        {"-5", -5 * 65536, 2},
        {"1.25", 0x14000, 4},
        {".5", 0x8000, 2},
        {"-0.5", -0x8000, 4},
        {"1.5e2", 0, 0},  // an exponent needs its sign
        {"1.5e+2", 150 * 65536, 6},
        {"15e+1", 15 * 65536, 2},  // no exponent without a fraction
        {"2.5e-1", 16384, 6},  // 0.25, truncated toward zero
        {"2.5f", 0x28000, 4},
        {"2.5x", 0x28000, 3},
        {"  3", 3 * 65536, 3},
        {"40000", static_cast<std::int32_t>(40000u << 16), 5},  // wraps
        {"0.1", 6553, 3},
        {"1.0e+99999999", -1, 13},  // saturated, not undefined
        {"1.0e-99999999", 0, 13},
        {"abc", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char* end = nullptr;
        EXPECT_EQ(os_strtof(c.text, &end), c.value);
        EXPECT_EQ(end - c.text, c.end);
        std::u16string wide(c.text, c.text + std::string(c.text).size());
        char16_t* wend = nullptr;
        EXPECT_EQ(os_wcstof(wide.c_str(), &wend), c.value);
        EXPECT_EQ(wend - wide.c_str(), c.end);
    }
    // The short forms return the same fixed-point integer, not a floating-point number.
    EXPECT_EQ(os_atof("1.25"), 0x14000);
    EXPECT_EQ(os_wtof(u"-2"), -2 * 65536);
}

// Only base 10 prints a sign. In other bases the 32-bit pattern is printed, so -8 in base 8 is
// 0xFFFFFFF8, "37777777770". A base outside 2 to 36, here 1 and 37, gives an empty string.
TEST(Itoa, BasesSignsAndEditions) {
    const struct {
        std::int32_t value;
        int base;
        const char* text;
    } cases[] = {
        {-1, 16, "ffffffff"}, {-1, 10, "-1"}, {0, 10, "0"}, {255, 2, "11111111"},
        {INT32_MIN, 10, "-2147483648"}, {-8, 8, "37777777770"}, {35, 36, "z"}, {5, 1, ""}, {5, 37, ""},
    };
    for (const auto& c : cases) {
        // Large enough for base 2, where a 32-bit value can need 32 digits and the terminator.
        char out[40];
        EXPECT_STREQ(os_itoa(c.value, out, c.base), c.text);
        EXPECT_STREQ(os_ltoa(c.value, out, c.base), c.text);
        char16_t wout[40];
        EXPECT_EQ(narrow(os_itow(c.value, wout, c.base)), c.text);
        EXPECT_EQ(narrow(os_ltow(c.value, wout, c.base)), c.text);
    }
    char out[40];
    // The unsigned form prints as 4294967295 the bits that os_itoa shows as -1 in base 10.
    EXPECT_STREQ(os_utoa(0xFFFFFFFFu, out, 10), "4294967295");
    char16_t wout[40];
    EXPECT_EQ(narrow(os_utow(0x80000000u, wout, 16)), "80000000");
}

TEST(Search, CharactersNeedlesAndSets) {
    // Kept in a variable because results are compared by address, and two equal literals need not
    // share one.
    const char* abc = "abc";
    // The forward search does not find the terminator, while the backward search below returns its
    // position.
    EXPECT_EQ(os_strchr(abc, 0), nullptr);
    EXPECT_EQ(os_strchr(abc, 'c'), abc + 2);
    EXPECT_EQ(os_strchr(abc, 'x'), nullptr);
    EXPECT_EQ(os_strrchr(abc, 0), abc + 3);
    EXPECT_EQ(os_strrchr(abc, 'a'), abc);
    const char* abca = "abca";
    EXPECT_EQ(os_strrchr(abca, 'a'), abca + 3);
    const char* hello = "hello";
    EXPECT_EQ(os_strstr(hello, "lo"), hello + 3);
    EXPECT_EQ(os_strstr(hello, "xyz"), nullptr);
    EXPECT_EQ(os_strstr(hello, ""), hello);
    // An empty needle matches at the start of "hello" but not in an empty text.
    EXPECT_EQ(os_strstr("", ""), nullptr);
    EXPECT_EQ(os_strstr("ab", "abc"), nullptr);
    EXPECT_EQ(os_strspn("aaa", "a"), 3u);
    EXPECT_EQ(os_strspn("aab", "a"), 2u);
    EXPECT_EQ(os_strcspn("abc", "x"), 3u);
    EXPECT_EQ(os_strcspn("abc", "cb"), 1u);
    EXPECT_EQ(os_strcspn("abc", ""), 3u);
    const char* hi = "a\xE9z";
    EXPECT_EQ(os_strpbrk(hi, "\xE9"), hi + 1);  // high bytes are ordinary members
    EXPECT_EQ(os_strpbrk(hi, "xy"), nullptr);

    const char16_t* w = u"abca";
    EXPECT_EQ(os_wcschr(w, 0), nullptr);
    EXPECT_EQ(os_wcsrchr(w, 0), w + 4);
    EXPECT_EQ(os_wcsrchr(w, u'a'), w + 3);
    EXPECT_EQ(os_wcsstr(w, u"ca"), w + 2);
    EXPECT_EQ(os_wcsstr(u"", u""), nullptr);
    EXPECT_EQ(os_wcsspn(w, u"ab"), 2u);
    EXPECT_EQ(os_wcscspn(w, u"c"), 2u);
    // The first member of the set does not fit in a byte and occurs nowhere in the text; the match
    // at index 2 comes from 'c'.
    EXPECT_EQ(os_wcspbrk(w, u"\u4E00c"), w + 2);
}

// Reduces a result to -1, 0 or 1, for a comparison whose sign alone is checked.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(Compare, UnsignedDifferencesAndAsciiFolding) {
    EXPECT_EQ(os_strcmp("abc", "abc"), 0);
    EXPECT_EQ(os_strcmp("abd", "abc"), 1);
    // The result is the difference of the first unequal characters: the terminator 0 minus 'c'.
    // Callers must not expect just -1 or 1.
    EXPECT_EQ(os_strcmp("ab", "abc"), -'c');
    EXPECT_GT(os_strcmp("\xE9", "a"), 0);  // bytes compare unsigned
    EXPECT_EQ(os_stricmp("HeLLo", "hello"), 0);
    EXPECT_NE(os_stricmp("\xC9", "\xE9"), 0);  // folding is ASCII only
    EXPECT_EQ(os_strncmp("abcx", "abcy", 3), 0);
    EXPECT_EQ(os_strncmp("x", "y", 0), 0);
    EXPECT_EQ(os_strnicmp("ABCx", "abcy", 3), 0);
    // The first three letters match after folding, so the fourth decides: 'x' is below 'y'.
    EXPECT_LT(os_strnicmp("ABCx", "abcy", 4), 0);
    EXPECT_EQ(sign(os_mbscmp("b", "a")), 1);
    EXPECT_EQ(os_mbscmp("same", "same"), 0);
    EXPECT_GT(os_wcscmp(u"\uFFFF", u"a"), 0);
    EXPECT_EQ(os_wcsicmp(u"ABC", u"abc"), 0);
    EXPECT_EQ(os_wcsncmp(u"ab1", u"ab2", 2), 0);
    EXPECT_EQ(os_wcsnicmp(u"AB1", u"ab2", 2), 0);
    EXPECT_EQ(os_tolower('Q'), 'q');
    EXPECT_EQ(os_tolower('['), '[');
    EXPECT_TRUE(os_isspace(' '));
    EXPECT_FALSE(os_isspace('\t'));
    EXPECT_FALSE(os_isspace('\n'));
}

TEST(Copy, BoundedCopiesAndAppends) {
    char buf[16];
    // The filler shows which characters a copy touched.
    std::memset(buf, 'x', sizeof buf);
    os_strncpy(buf, "abcdef", 3);
    EXPECT_STREQ(buf, "abc");  // terminated after n characters
    std::memset(buf, 'x', sizeof buf);
    os_strncpy(buf, "ab", 5);
    EXPECT_STREQ(buf, "ab");
    // The terminator is at index 2. The standard strncpy would have gone on to fill the rest of
    // the 5 characters with zeros.
    EXPECT_EQ(buf[3], 'x');  // stops after the copied terminator
    os_strcpy(buf, "ab");
    os_strcat(buf, "cd");
    os_strncat(buf, "efgh", 2);
    EXPECT_STREQ(buf, "abcdef");
    EXPECT_EQ(os_strlen(buf), 6u);
    // A limit beyond the source is harmless, since the append ends at the source's terminator.
    os_strncat(buf, "g", 9);
    EXPECT_STREQ(buf, "abcdefg");

    char16_t w[16];
    os_wcscpy(w, u"ab");
    os_wcscat(w, u"cd");
    os_wcsncat(w, u"efgh", 1);
    EXPECT_EQ(std::u16string(w), u"abcde");
    os_wcsncpy(w, u"xyz", 2);
    EXPECT_EQ(std::u16string(w), u"xy");
    EXPECT_EQ(os_wcslen(w), 2u);
}

TEST(Conversion, SignExtensionLowBytesAndCodePage) {
    char16_t w[8];
    // This copy uses no code page: the byte 0xE9 is sign-extended to 0xFFE9, unlike the result of
    // os_to_wide further down.
    os_copy_to_wide(w, "a\xE9");
    EXPECT_EQ(w[0], u'a');
    EXPECT_EQ(w[1], 0xFFE9);
    EXPECT_EQ(w[2], 0);

    char n[8];
    // Only low bytes are kept: 0x4141 becomes 'A', and 0x0100 becomes 0, which ends the text
    // before 0x42.
    const char16_t units[] = {0x4141, 0x00E9, 0x0100, 0x42, 0};
    EXPECT_STREQ(os_copy_to_narrow(n, units), "A\xE9");  // ends at the low byte 0

    // Windows-1252: the euro sign is 0x80; what the page lacks becomes '?'.
    os_to_wide(w, "\x80\xE9\x81");
    // The byte 0x81 has no character in this code page and passes through as U+0081.
    EXPECT_EQ(std::u16string(w), std::u16string(u"\u20AC\u00E9\u0081"));
    char out[16];
    EXPECT_STREQ(os_to_narrow(out, u"\u20AC\u00E9\u4E00\u0153"), "\x80\xE9?\x9C");
    // A letter and its combining mark become one byte if the page has the composed character: e
    // with U+0301 gives 0xE9, s with U+030C gives 0x9A.
    EXPECT_STREQ(os_to_narrow(out, u"e\u0301s\u030C\U0001F600"), "\xE9\x9A?");  // composed; one pair, one '?'
    EXPECT_STREQ(os_to_narrow(out, u""), "");
}

}  // namespace
