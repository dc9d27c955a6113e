/*
 * Implements C-style string, number-parsing and number-formatting functions for 8-bit and 16-bit
 * text from one set of templates. The public functions are mostly thin wrappers that fix the
 * character type and options such as case folding or signedness, so a change in a template reaches
 * both editions. Conversions between the two widths either work unit by unit here or go through
 * HostText. Nothing is kept between calls. Input must be zero-terminated, and output buffers must
 * be large enough, because the writers are given no buffer size.
 */
#include "os_string.h"

#include <cstdint>
#include <limits>

#include "host_text.h"

namespace {

// Going through unsigned char keeps bytes above 0x7F positive: 0xE9 gives 233 even where plain
// char is signed. The overload pair lets the templates read both widths the same way.
unsigned uval(char c) { return static_cast<unsigned char>(c); }
unsigned uval(char16_t c) { return c; }

template <class C>
std::size_t t_len(const C* s) {
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Copies the terminator too, because the test comes after the store. An empty source therefore
// still writes one zero.
template <class C>
C* t_cpy(C* dst, const C* src) {
    std::size_t i = 0;
    do {
        dst[i] = src[i];
    } while (src[i++]);
    return dst;
}

// Unlike the standard strncpy, it does not pad with zeros and it terminates even when the source
// is cut. "abcdef" with n = 3 writes "abc" and a zero, four places; n = 0 writes just the zero.
template <class C>
C* t_ncpy(C* dst, const C* src, std::size_t n) {
    std::size_t i = 0;
    for (; i < n; ++i) {
        dst[i] = src[i];
        if (!src[i]) return dst;
    }
    dst[i] = 0;
    return dst;
}

// Returns the difference of the first unequal pair, not -1 or 1: "a" against "c" gives -2. Callers
// without a length pass SIZE_MAX, so the shared terminator ends the loop. Folding changes A to Z
// only, so accented letters still differ by case.
template <class C>
int t_cmp(const C* a, const C* b, std::size_t n, bool fold) {
    for (std::size_t i = 0; i < n; ++i) {
        int x = static_cast<int>(uval(a[i]));
        int y = static_cast<int>(uval(b[i]));
        if (fold) {
            x = os_tolower(x);
            y = os_tolower(y);
        }
        if (x != y) return x - y;
        // Both units are equal here, so a zero means both texts ended together; reading on would
        // pass their terminators.
        if (!x) return 0;
    }
    return 0;
}

template <class C>
C* t_chr(const C* s, C c) {
    // Searching for the terminator finds nothing here, whereas t_rchr returns its address.
    if (!c) return nullptr;
    for (; *s; ++s)
        if (*s == c) return const_cast<C*>(s);
    return nullptr;
}

template <class C>
C* t_rchr(const C* s, C c) {
    const C* last = nullptr;
    // The test follows the comparison, so the terminator itself is compared and a search for zero
    // succeeds.
    do {
        if (*s == c) last = s;
    } while (*s++);
    return const_cast<C*>(last);
}

template <class C>
C* t_str(const C* s, const C* needle) {
    // An empty text gives null even for an empty needle. In any other text an empty needle matches
    // at the first character.
    if (!*s) return nullptr;
    for (; *s; ++s) {
        std::size_t i = 0;
        while (needle[i] && s[i] == needle[i]) ++i;
        if (!needle[i]) return const_cast<C*>(s);
    }
    return nullptr;
}

template <class C>
bool in_set(C c, const C* set) {
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

// Counts the leading characters whose membership in set equals member. The terminator is tested
// first, so the count stops at the end of s. With an empty set, member = true gives 0 and member =
// false gives the whole length.
template <class C>
std::size_t t_span(const C* s, const C* set, bool member) {
    std::size_t n = 0;
    while (s[n] && in_set(s[n], set) == member) ++n;
    return n;
}

int digit_value(unsigned c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 10);
    // Larger than the highest base, 36, so any other character ends the digit loop in t_strtol.
    return 99;
}

// Shared by the signed and unsigned parsers; the signed result comes back as its 32-bit pattern,
// which the wrappers cast. When no digit is found, end is set to the start of the text, before any
// spaces or sign, so a caller can tell "no number" from a real 0.
template <class C>
std::uint32_t t_strtol(const C* text, C** end, int base, bool is_unsigned) {
    if (base < 0 || base == 1 || base > 36) {
        if (end) *end = const_cast<C*>(text);
        return 0;
    }
    const C* p = text;
    while (os_isspace(static_cast<int>(uval(*p)))) ++p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    // p[1] is read only after p[0] proved to be '0', so an empty text is not read past its
    // terminator.
    bool hex_prefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    // For base 0 the prefix decides: "0x1F" is 31, "017" is 15 and "17" is 17. The leading 0 of an
    // octal number stays in place and counts as a digit, so "0" alone parses.
    if (base == 0) base = hex_prefix ? 16 : p[0] == '0' ? 8 : 10;
    if (base == 16 && hex_prefix) p += 2;
    std::uint64_t value = 0;
    bool overflow = false, any = false;
    for (int d; (d = digit_value(uval(*p))) < base; ++p) {
        any = true;
        // The remaining digits are still consumed after an overflow, so end lands behind the whole
        // number.
        if (overflow) continue;
        // value is at most 0xFFFFFFFF here and the base at most 36, so the 64-bit product cannot
        // wrap before the check.
        std::uint64_t next = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (next > 0xFFFFFFFFu)
            overflow = true;
        else
            value = next;
    }
    if (!any) {
        if (end) *end = const_cast<C*>(text);
        return 0;
    }
    if (end) *end = const_cast<C*>(p);
    // The unsigned form negates modulo 2^32, so "-1" gives 0xFFFFFFFF. On overflow the sign is
    // ignored and the maximum is returned.
    if (is_unsigned) {
        if (overflow) return 0xFFFFFFFFu;
        auto v = static_cast<std::uint32_t>(value);
        return negative ? 0u - v : v;
    }
    // The signed form saturates: "-3000000000" gives 0x80000000, the pattern of the lowest int32,
    // and "3000000000" gives 0x7FFFFFFF.
    if (negative) return overflow || value > 0x80000000u ? 0x80000000u : 0u - static_cast<std::uint32_t>(value);
    return overflow || value > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<std::uint32_t>(value);
}

template <class C>
std::int32_t t_atoi(const C* p) {
    while (os_isspace(static_cast<int>(uval(*p)))) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // Unsigned arithmetic makes an overlong number wrap instead of overflowing a signed type:
    // "4294967297" gives 1. Text without digits gives 0.
    std::uint32_t v = 0;
    for (; os_isdigit(static_cast<int>(uval(*p))); ++p) v = v * 10u + (uval(*p) - '0');
    return static_cast<std::int32_t>(negative ? 0u - v : v);
}

// The 8-bit parser takes an integer without fraction; the 16-bit edition does
// the same (a caller expects "5" to parse as 5 in both).
template <class C>
std::int32_t t_strtof(const C* text, C** end) {
    const C* p = text;
    while (os_isspace(static_cast<int>(uval(*p)))) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    std::uint32_t ip = 0;
    for (; os_isdigit(static_cast<int>(uval(*p))); ++p) ip = ip * 10u + (uval(*p) - '0');
    // Without a point the integer is shifted straight into the upper 16 bits, and parsing stops
    // there: "5e+2" gives 5.0 with end at the 'e'.
    if (*p != '.') {
        if (end) *end = const_cast<C*>(p);
        return static_cast<std::int32_t>((negative ? 0u - ip : ip) << 16);
    }
    ++p;
    double fraction = 0, weight = 0.1;
    for (; os_isdigit(static_cast<int>(uval(*p))); ++p) {
        fraction += (uval(*p) - '0') * weight;
        weight *= 0.1;
    }
    double number = static_cast<double>(static_cast<std::int32_t>(ip)) + fraction;
    if (negative) number = -number;
    if (*p == 'f') {
        ++p;
    } else if (*p == 'e') {
        ++p;
        // The exponent needs an explicit sign. "1.5e+2" is 150, while "1.5e2" gives 0 with end
        // back at the start of the text.
        if (*p != '+' && *p != '-') {
            if (end) *end = const_cast<C*>(text);
            return 0;
        }
        double factor = *p == '+' ? 10.0 : 0.1;
        ++p;
        // Past ~650 steps a double is 0 or infinite anyway; the cap keeps a
        // long exponent from looping for seconds.
        unsigned exponent = 0;
        // The limit also keeps the count at 999999 or less, so it cannot wrap, while further
        // digits are still skipped for end.
        for (; os_isdigit(static_cast<int>(uval(*p))); ++p)
            if (exponent < 100000) exponent = exponent * 10 + (uval(*p) - '0');
        for (unsigned i = 0; i < exponent && i < 1000; ++i) number *= factor;
    }
    if (end) *end = const_cast<C*>(p);
    double scaled = number * 65536.0;
    std::int64_t whole;
    // Converting a double outside the int64 range is undefined in C++, so such values are clamped
    // first.
    if (scaled >= 9.2233720368547758e18)
        whole = std::numeric_limits<std::int64_t>::max();
    else if (scaled <= -9.2233720368547758e18)
        whole = std::numeric_limits<std::int64_t>::min();
    else
        whole = static_cast<std::int64_t>(scaled);
    // Keeps the low 32 bits, so values beyond 16.16 wrap rather than saturate: "40000.0" scales to
    // 2621440000 and reads back as -25536.0. An ordinary "1.5" gives 98304.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

template <class C>
C* t_utoa(std::uint32_t v, C* out, int base, bool minus) {
    C* p = out;
    if (base < 2 || base > 36) {
        *p = 0;
        return out;
    }
    if (minus) *p++ = '-';
    // Base 2 needs the most digits, 32 for a full 32-bit value; the sign and terminator go
    // directly to out.
    C digits[33];
    int n = 0;
    // Digits come out lowest first and are copied back in reverse. The loop runs once even for 0,
    // which gives "0".
    do {
        unsigned d = v % static_cast<unsigned>(base);
        digits[n++] = static_cast<C>(d < 10 ? '0' + d : 'a' + d - 10);
        v /= static_cast<unsigned>(base);
    } while (v);
    while (n) *p++ = digits[--n];
    *p = 0;
    return out;
}

template <class C>
C* t_itoa(std::int32_t v, C* out, int base) {
    // A minus sign appears in base 10 alone; other bases show the 32-bit pattern, so -1 in base 16
    // is "ffffffff". Negating as unsigned also handles the lowest int32.
    bool minus = base == 10 && v < 0;
    auto u = static_cast<std::uint32_t>(v);
    return t_utoa(minus ? 0u - u : u, out, base, minus);
}

}  // namespace

int os_isspace(int c) { return c == ' '; }
int os_isdigit(int c) { return c >= '0' && c <= '9'; }
int os_isupper(int c) { return c >= 'A' && c <= 'Z'; }
int os_islower(int c) { return c >= 'a' && c <= 'z'; }
int os_tolower(int c) { return os_isupper(c) ? c + 32 : c; }

std::size_t os_strlen(const char* s) { return t_len(s); }
char* os_strcpy(char* dst, const char* src) { return t_cpy(dst, src); }
char* os_strncpy(char* dst, const char* src, std::size_t n) { return t_ncpy(dst, src, n); }
char* os_strcat(char* dst, const char* src) {
    t_cpy(dst + t_len(dst), src);
    return dst;
}
// n limits what is appended, not the total: dst needs its current length plus n + 1 places.
char* os_strncat(char* dst, const char* src, std::size_t n) {
    t_ncpy(dst + t_len(dst), src, n);
    return dst;
}
int os_strcmp(const char* a, const char* b) { return t_cmp(a, b, SIZE_MAX, false); }
int os_stricmp(const char* a, const char* b) { return t_cmp(a, b, SIZE_MAX, true); }
int os_strncmp(const char* a, const char* b, std::size_t n) { return t_cmp(a, b, n, false); }
int os_strnicmp(const char* a, const char* b, std::size_t n) { return t_cmp(a, b, n, true); }
char* os_strchr(const char* s, int c) { return t_chr(s, static_cast<char>(c)); }
char* os_strrchr(const char* s, int c) { return t_rchr(s, static_cast<char>(c)); }
char* os_strstr(const char* s, const char* needle) { return t_str(s, needle); }
std::size_t os_strspn(const char* s, const char* set) { return t_span(s, set, true); }
std::size_t os_strcspn(const char* s, const char* set) { return t_span(s, set, false); }
char* os_strpbrk(const char* s, const char* set) {
    s += t_span(s, set, false);
    // The span stopped either on a member of set or on the terminator, and the latter means no
    // match.
    return *s ? const_cast<char*>(s) : nullptr;
}
std::int32_t os_strtol(const char* s, char** end, int base) {
    return static_cast<std::int32_t>(t_strtol(s, end, base, false));
}
std::uint32_t os_strtoul(const char* s, char** end, int base) { return t_strtol(s, end, base, true); }
std::int32_t os_atoi(const char* s) { return t_atoi(s); }
std::int32_t os_strtof(const char* s, char** end) { return t_strtof(s, end); }
// The template argument is spelled out because C cannot be deduced from a bare nullptr.
std::int32_t os_atof(const char* s) { return t_strtof<char>(s, nullptr); }
char* os_itoa(std::int32_t value, char* out, int base) { return t_itoa(value, out, base); }
char* os_ltoa(std::int32_t value, char* out, int base) { return t_itoa(value, out, base); }
char* os_utoa(std::uint32_t value, char* out, int base) { return t_utoa(value, out, base, false); }
// Single-byte code page: the multibyte comparison is the byte comparison.
int os_mbscmp(const char* a, const char* b) { return t_cmp(a, b, SIZE_MAX, false); }

char16_t* os_copy_to_wide(char16_t* out, const char* s) {
    std::size_t i = 0;
    // The step through signed char makes the sign extension independent of whether plain char is
    // signed.
    for (; s[i]; ++i) out[i] = static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(s[i])));
    out[i] = 0;
    return out;
}

char* os_copy_to_narrow(char* out, const char16_t* s) {
    std::size_t i = 0;
    for (; s[i] & 0xFF; ++i) out[i] = static_cast<char>(s[i] & 0xFF);
    out[i] = 0;
    return out;
}

char* os_to_narrow(char* out, const char16_t* s) {
    std::size_t len = t_len(s);
    // The returned count places the terminator, so a conversion that fills all len * 2 bytes needs
    // one more place in out.
    out[HostText::ToNarrow(out, len * 2, s, len)] = 0;
    return out;
}

char16_t* os_to_wide(char16_t* out, const char* s) {
    std::size_t len = t_len(s);
    HostText::ToWide(out, s, len);
    // The terminator goes at the byte length of s, whatever ToWide returns, so out needs len + 1
    // units.
    out[len] = 0;
    return out;
}

std::size_t os_wcslen(const char16_t* s) { return t_len(s); }
char16_t* os_wcscpy(char16_t* dst, const char16_t* src) { return t_cpy(dst, src); }
char16_t* os_wcsncpy(char16_t* dst, const char16_t* src, std::size_t n) { return t_ncpy(dst, src, n); }
char16_t* os_wcscat(char16_t* dst, const char16_t* src) {
    t_cpy(dst + t_len(dst), src);
    return dst;
}
char16_t* os_wcsncat(char16_t* dst, const char16_t* src, std::size_t n) {
    t_ncpy(dst + t_len(dst), src, n);
    return dst;
}
int os_wcscmp(const char16_t* a, const char16_t* b) { return t_cmp(a, b, SIZE_MAX, false); }
int os_wcsicmp(const char16_t* a, const char16_t* b) { return t_cmp(a, b, SIZE_MAX, true); }
int os_wcsncmp(const char16_t* a, const char16_t* b, std::size_t n) { return t_cmp(a, b, n, false); }
int os_wcsnicmp(const char16_t* a, const char16_t* b, std::size_t n) { return t_cmp(a, b, n, true); }
char16_t* os_wcschr(const char16_t* s, char16_t c) { return t_chr(s, c); }
char16_t* os_wcsrchr(const char16_t* s, char16_t c) { return t_rchr(s, c); }
char16_t* os_wcsstr(const char16_t* s, const char16_t* needle) { return t_str(s, needle); }
std::size_t os_wcsspn(const char16_t* s, const char16_t* set) { return t_span(s, set, true); }
std::size_t os_wcscspn(const char16_t* s, const char16_t* set) { return t_span(s, set, false); }
char16_t* os_wcspbrk(const char16_t* s, const char16_t* set) {
    s += t_span(s, set, false);
    return *s ? const_cast<char16_t*>(s) : nullptr;
}
std::int32_t os_wcstol(const char16_t* s, char16_t** end, int base) {
    return static_cast<std::int32_t>(t_strtol(s, end, base, false));
}
std::uint32_t os_wcstoul(const char16_t* s, char16_t** end, int base) { return t_strtol(s, end, base, true); }
std::int32_t os_wcstof(const char16_t* s, char16_t** end) { return t_strtof(s, end); }
std::int32_t os_wtof(const char16_t* s) { return t_strtof<char16_t>(s, nullptr); }
std::int32_t os_watoi(const char16_t* s) { return t_atoi(s); }
char16_t* os_itow(std::int32_t value, char16_t* out, int base) { return t_itoa(value, out, base); }
char16_t* os_ltow(std::int32_t value, char16_t* out, int base) { return t_itoa(value, out, base); }
char16_t* os_utow(std::uint32_t value, char16_t* out, int base) { return t_utoa(value, out, base, false); }
