/*
 * Checks formatted output and scanning by exact text, return count and, for files, the position
 * left behind. One table drives both the char and the char16_t formatter, with the wide strings
 * made from the narrow ones. Small variadic wrappers build a va_list so that the list-taking
 * functions are reached as well. The file tests run in the temporary working directory of
 * TempDirTest, and files written through os_fopen are closed before they are read back.
 */
#include <cstdarg>
#include <cstdint>
#include <string>

#include "os_format.h"
#include "temp_dir.h"

namespace {

// Turns each char into one char16_t without decoding, so it suits ASCII only: where char is
// signed, the byte 0xE9 would become 0xFFE9.
std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// One row for both editions. The value is passed even when the format uses no argument, as in
// "100%%", where it is only a filler.
struct FormatCase {
    const char* format;
    std::int32_t value;
    // The length of this text is also the expected return value, so a row cannot describe output
    // that contains a zero byte.
    const char* out;
};

// Both editions share these results.
const FormatCase kFormatCases[] = {
    {"%.2x", 5, " 5"},
    {"%.2x", 0x1A3, "1A"},
    {"%5d", 42, "00042"},
    {"%2d", 12345, "12"},
    {"%5i", 42, "42"},
    {"%#x", 255, "0xFF"},
    {"%#X", 255, "0XFF"},
    {"%#o", 8, "010"},
    {"%+d", 7, "+7"},
    {"%+d", -7, "-7"},
    {"%+i", 7, "7"},
    {"%5d", -42, "00-42"},
    {"%5.2d", 7, "00007"},
    {"%.0d", 7, ""},
    {"%6u", 42, "42"},
    {"%u", -1, "4294967295"},
    {"%x", 0, "0"},
    {"%x", -1, "FFFFFFFF"},
    {"%X", 0xabc, "ABC"},
    {"%o", -1, "37777777777"},
    {"%5x", 0x1F, "   1F"},
    {"%-5d", 3, "00003"},  // '-' does not left-align
    {"%d", INT32_MIN, "-2147483648"},
    {"100%%", 0, "100%"},
    {"%ld", 5, "d"},  // 'l' is an unlisted conversion and consumes nothing
    {"%q%d", 9, "9"},
    {"a%", 1, "a"},
    {"%5%", 1, ""},
};

// Widths cut as well as fill: 0x1A3 under "%.2x" has the digits 1A3 and keeps the first two, "1A".
// Under 'd' the fill is zeros placed before the sign, so -42 in width 5 gives "00-42", while 'i'
// ignores both width and '+'.
TEST(Format, ExamplesInBothEditions) {
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(c.format);
        // The formatter is given no buffer size, so the array must hold the longest row, 11
        // characters and the terminator.
        char out[64];
        int n = os_sprintf(out, c.format, c.value);
        EXPECT_EQ(std::string(out), c.out);
        EXPECT_EQ(n, static_cast<int>(std::string(c.out).size()));
        char16_t wout[64];
        n = os_swprintf(wout, widen(c.format).c_str(), c.value);
        EXPECT_EQ(std::u16string(wout), widen(c.out));
        EXPECT_EQ(n, static_cast<int>(std::string(c.out).size()));
    }
}

TEST(Format, TextsAndCharacters) {
    char out[64];
    // The '-' is accepted but the fill still goes on the left: three spaces, then "ab".
    os_sprintf(out, "[%-5s]", "ab");
    EXPECT_STREQ(out, "[   ab]");
    os_sprintf(out, "[%.2s|%3s|%5S]", "abcdef", "abcdef", u"caf\u00E9");
    EXPECT_STREQ(out, "[ab|abc|caf\xE9]");  // 'S' has no fill; widths cut
    os_sprintf(out, "%c%c|%5c|", 0x141, 'b', 'z');
    EXPECT_STREQ(out, "Ab|z|");  // low byte, never adjusted
    os_sprintf(out, "%s|%s", static_cast<const char*>(nullptr), u"wide");
    EXPECT_STREQ(out, "|");  // a missing text and a text of the wrong width print nothing
    EXPECT_EQ(os_sprintf(out, "%d %d", 1), 3);  // a missing argument reads as 0
    EXPECT_STREQ(out, "1 0");
    // The output is a single zero byte, which a string comparison would see as empty, so the count
    // and the byte are checked instead.
    EXPECT_EQ(os_sprintf(out, "%c", 0), 1);  // the zero byte is written and counted
    EXPECT_EQ(out[0], 0);

    char16_t wout[64];
    // In the wide edition %s takes char16_t text and %S takes char text, which is converted: the
    // byte 0x80 comes out as the euro sign. A precision of 0 drops the character, while a width of
    // 3 adds no fill to it.
    os_swprintf(wout, u"[%3c|%.0c|%s|%S|%4s]", u'x', u'y', u"w\u4E00", "\x80", u"ab");
    EXPECT_EQ(std::u16string(wout), u"[x||w\u4E00|\u20AC|  ab]");
}

TEST(Format, SixtyFourBitArgumentsKeepTheirLow32Bits) {
    char out[64];
    // The arguments after the 64-bit ones must still line up: 0x123456789ABC prints as 56789ABC,
    // and "next" is still found by %s.
    os_sprintf(out, "%x %d %s", 0x123456789ABCull, std::int64_t{-1}, "next");
    EXPECT_STREQ(out, "56789ABC -1 next");
    enum class Color : std::uint8_t { Red = 3 };
    // A scoped enum has no implicit conversion to int, so this also shows that such a value is
    // accepted as it stands and printed by its number.
    os_sprintf(out, "%d %u", Color::Red, true);
    EXPECT_STREQ(out, "3 1");
}

TEST(Format, EachConversionHoldsAt255Characters) {
    std::string text(300, 'a');
    std::string out(1024, '#');
    // The limit applies to each conversion and not to the whole output: '<', 255 letters and '>'
    // make 257.
    int n = os_sprintf(&out[0], "<%s>", text.c_str());
    EXPECT_EQ(n, 257);
    // The string was filled with '#', so the zero at index 257 shows that the terminator was
    // written there.
    EXPECT_EQ(out.substr(0, 258), "<" + std::string(255, 'a') + ">" + std::string(1, '\0'));
    n = os_sprintf(&out[0], "%999999d", 1);
    EXPECT_EQ(n, 255);
    EXPECT_EQ(out[255], 0);
    char16_t wout[300];
    EXPECT_EQ(os_swprintf(wout, u"%300x", 1), 255);
}

// Goes through C varargs, so the caller must pass types that fit the format after the default
// promotions. The list is ended only after os_vsprintf has used it.
int va_sprintf(char* out, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = os_vsprintf(out, format, ap);
    va_end(ap);
    return n;
}

int va_swprintf(char16_t* out, const char16_t* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = os_vswprintf(out, format, ap);
    va_end(ap);
    return n;
}

TEST(Format, ArgumentListEditions) {
    char out[64];
    // The count is 1 for "v", 1 for '=', 5 for "00042" and 1 for '!', together 8.
    EXPECT_EQ(va_sprintf(out, "%s=%5d%c", "v", 42, '!'), 8);
    EXPECT_STREQ(out, "v=00042!");
    char16_t wout[64];
    va_swprintf(wout, u"%s/%S/%x", u"w", "n", 255);
    EXPECT_EQ(std::u16string(wout), u"w/n/FF");
}

using FormatFile = TempDirTest;

int va_fprintf(OsFile* f, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = os_vfprintf(f, format, ap);
    va_end(ap);
    return n;
}

TEST_F(FormatFile, FileOutputIsCutAt255AndEmptyOutputWritesNothing) {
    OsFile* f = os_fopen("out", "w");
    ASSERT_NE(f, nullptr);
    // Empty output gives -1 rather than 0, whether the format itself is empty or its only argument
    // is.
    EXPECT_EQ(os_fprintf(f, ""), -1);
    EXPECT_EQ(va_fprintf(f, ""), -1);
    EXPECT_EQ(os_fprintf(f, "%s", ""), -1);
    EXPECT_EQ(os_fprintf(f, "n=%d\n", 5), 4);
    std::string big(200, 'b');
    // Here the limit covers the whole output: 200 + 200 characters are cut to 255, although
    // neither conversion reaches the limit alone. os_sprintf limits each conversion separately.
    EXPECT_EQ(os_fprintf(f, "%s%s", big.c_str(), big.c_str()), 255);
    // The count is in bytes: two char16_t units make 4.
    EXPECT_EQ(os_fwprintf(f, u"%s", u"\u00E9!"), 4);
    EXPECT_EQ(os_fwprintf(f, u""), -1);
    os_fclose(f);
    // The explicit length 4 is needed because the wide units contain zero bytes, which would
    // otherwise end the literal early.
    EXPECT_EQ(Read("out"), "n=5\n" + std::string(255, 'b') + std::string("\xE9\0!\0", 4));
}

TEST_F(FormatFile, DebugOutputGoesToStandardError) {
    // The capture must start before the first call and lasts until GetCapturedStderr, which
    // returns the text collected between them.
    testing::internal::CaptureStderr();
    EXPECT_EQ(os_debug_printf("dbg %d;", 3), 0);
    EXPECT_EQ(os_debug_puts("a"), 0);
    EXPECT_EQ(os_debug_print("b"), 0);
    EXPECT_EQ(os_debug_putc('c'), 1);
    // The wide functions return the same values as the narrow ones but add nothing to the captured
    // text, which ends at 'c'.
    EXPECT_EQ(os_debug_wprintf(u"silent %d", 1), 0);
    EXPECT_EQ(os_debug_putws(u"silent"), 0);
    EXPECT_EQ(os_debug_wprint(u"silent"), 0);
    EXPECT_EQ(os_debug_putwc(u's'), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "dbg 3;abc");
}

TEST(Scan, FromText) {
    int n = 0;
    char s[64] = {};
    EXPECT_EQ(os_sscanf("12,ab", "%d,%s", &n, s), 2);
    EXPECT_EQ(n, 12);
    EXPECT_STREQ(s, "ab");
    EXPECT_EQ(os_sscanf("-7", "%d", &n), 1);
    EXPECT_EQ(n, -7);
    EXPECT_EQ(os_sscanf("x=1", "y=%d", &n), 0);  // literal mismatch
    std::uint32_t u = 0;
    // Each field is read in its own base: "ff" is 255 and octal "17" is 1 * 8 + 7 = 15.
    EXPECT_EQ(os_sscanf("ff 17", "%x %o", &u, &n), 2);
    EXPECT_EQ(u, 0xFFu);
    EXPECT_EQ(n, 15);
    char c[4] = {};
    EXPECT_EQ(os_sscanf("a b", "%c %c", &c[0], &c[2]), 2);  // the next character directly
    EXPECT_EQ(c[0], 'a');
    EXPECT_EQ(c[2], 'b');
    char three[8] = {};
    EXPECT_EQ(os_sscanf("xyzw", "%3c", three), 1);
    EXPECT_STREQ(three, "xyz");
    EXPECT_EQ(os_sscanf("word rest", "%s", s), 1);
    EXPECT_STREQ(s, "word");
    // The empty field is counted too, so a result of 1 does not prove that a number was present.
    EXPECT_EQ(os_sscanf("abc", "%d", &n), 1);  // an empty number field stores 0
    EXPECT_EQ(n, 0);
    EXPECT_EQ(os_sscanf("1.5", "%f", &n), 0);  // unlisted: nothing stored or counted
    std::string longword(100, 'w');
    // Without a width, %s stops after 63 characters, which with the terminator exactly fills the
    // 64 of s.
    EXPECT_EQ(os_sscanf(longword.c_str(), "%s", s), 1);
    EXPECT_EQ(std::string(s), std::string(63, 'w'));
    short small = 0;
    std::int64_t wide = 0;
    // The same %d stores into a 16-bit and a 64-bit variable, so the size written follows the
    // pointer's type, and the sign is kept in both.
    EXPECT_EQ(os_sscanf("-2 -3", "%d %d", &small, &wide), 2);
    EXPECT_EQ(small, -2);
    EXPECT_EQ(wide, -3);
    // The second field still counts although it has nowhere to go.
    EXPECT_EQ(os_sscanf("5 6", "%d %d", &n), 2);  // a missing pointer stores nothing
}

TEST(Scan, WideText) {
    int n = 0;
    char16_t s[64] = {};
    EXPECT_EQ(os_swscanf(u"12,\u00E9b", u"%d,%s", &n, s), 2);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(std::u16string(s), u"\u00E9b");
    std::uint32_t u = 0;
    EXPECT_EQ(os_swscanf(u"1F;", u"%x", &u), 1);
    EXPECT_EQ(u, 0x1Fu);
}

using ScanFile = TempDirTest;

TEST_F(ScanFile, LookAheadAndRewind) {
    Write("neg", "-7");
    OsFile* f = os_fopen("neg", "r");
    ASSERT_NE(f, nullptr);
    // Starts at 99 so that the 0 checked below can only come from the scan. os_sscanf reads the
    // same text as -7.
    int n = 99;
    EXPECT_EQ(os_fscanf(f, "%d", &n), 1);  // no sign in a file: an empty field
    EXPECT_EQ(n, 0);
    EXPECT_EQ(os_ftell(f), 1);  // the '-' was consumed
    os_fclose(f);

    Write("hex", "1F;");
    f = os_fopen("hex", "r");
    ASSERT_NE(f, nullptr);
    std::uint32_t u = 0;
    EXPECT_EQ(os_fscanf(f, "%x", &u), 1);
    EXPECT_EQ(u, 0x1Fu);
    EXPECT_EQ(os_fgetc(f), ';');  // the field's last character is read again
    os_fclose(f);

    Write("pair", "12,ab");
    f = os_fopen("pair", "r");
    ASSERT_NE(f, nullptr);
    char s[64] = {};
    EXPECT_EQ(os_fscanf(f, "%d,%s", &n, s), 2);
    EXPECT_EQ(n, 12);
    EXPECT_STREQ(s, "ab");
    os_fclose(f);

    Write("chars", "xyz");
    f = os_fopen("chars", "r");
    ASSERT_NE(f, nullptr);
    char c[4] = {};
    char two[4] = {};
    EXPECT_EQ(os_fscanf(f, "%c%2c", c, two), 2);
    EXPECT_STREQ(c, "x");
    EXPECT_STREQ(two, "yz");
    EXPECT_EQ(os_fscanf(f, "%c", c), 1);  // the look-ahead step left 'z' to read again
    EXPECT_STREQ(c, "z");
    // s still holds "ab" from the earlier scan, so the empty result shows that a terminator was
    // written even at the end of the file.
    EXPECT_EQ(os_fscanf(f, "%s", s), 1);  // at the end: an empty field, no stray byte
    EXPECT_STREQ(s, "");
    EXPECT_EQ(os_fscanf(f, "z"), 0);
    os_fclose(f);
}

TEST_F(ScanFile, WideFileStepsBackOneUnit) {
    OsFile* f = os_fopen("w", "wb");
    ASSERT_NE(f, nullptr);
    os_fputws(u"42 x", f);
    os_fclose(f);
    f = os_fopen("w", "rb");
    ASSERT_NE(f, nullptr);
    int n = 0;
    char16_t s[8] = {};
    EXPECT_EQ(os_fwscanf(f, u"%d %s", &n, s), 2);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(std::u16string(s), u"x");
    // The four units take 8 bytes. Stepping back one unit of 2 bytes leaves the position at 6,
    // where 'x' starts.
    EXPECT_EQ(os_ftell(f), 6);
    os_fclose(f);
}

// The expected values fit a backward reading: trailing characters that are no digit of the base
// are passed over, then digits are taken up to the next other character. In octal "0x1F" passes F,
// takes 1 and stops at x; in hex "ab;cd" takes cd and stops at ';'.
TEST(ParseFromTheEnd, HexAndOctal) {
    const struct {
        const char* text;
        std::uint32_t hex, octal;
    } cases[] = {
        {"0x1F", 0x1F, 1},
        {"12 ", 0x12, 012},
        {"FFFFFFFFF", 0xFFFFFFFF, 0},
        {"123456789", 0x23456789, 01234567},  // at most 8 hex digits, from the end
        {"777777777777", 0x77777777, 0xFFFFFFFF},  // 11 octal digits, kept in 32 bits
        {"ab;cd", 0xCD, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(os_parse_hex(c.text), c.hex) << c.text;
        EXPECT_EQ(os_parse_octal(c.text), c.octal) << c.text;
        EXPECT_EQ(os_parse_hex_w(widen(c.text).c_str()), c.hex) << c.text;
        EXPECT_EQ(os_parse_octal_w(widen(c.text).c_str()), c.octal) << c.text;
    }
}

}  // namespace
