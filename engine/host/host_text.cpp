/*
 * Converts between Windows-1252 bytes and UTF-16 units, and writes debug text. Widening handles
 * each byte by itself; narrowing looks one unit ahead, since a letter with its combining accent or
 * a surrogate pair gives a single byte.
 */
#include "host_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// Windows-1252 bytes 0x80-0x9F; the five unassigned bytes keep their C1 values.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte for one unit, or -1. Units below 0x80 and from 0xA0 to 0xFF equal their byte; the rest
// are searched in kHigh, so 0x20AC at index 0 gives 0x80.
int narrow_of(char16_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u) return 0x80 + i;
    return -1;
}

// Precomposed code-page letters as base letter + combining mark.
struct Composition {
    char base;
    char16_t mark;
    unsigned char byte;
};
constexpr Composition kCompose[] = {
    {'A', 0x300, 0xC0}, {'A', 0x301, 0xC1}, {'A', 0x302, 0xC2}, {'A', 0x303, 0xC3},
    {'A', 0x308, 0xC4}, {'A', 0x30A, 0xC5}, {'C', 0x327, 0xC7}, {'E', 0x300, 0xC8},
    {'E', 0x301, 0xC9}, {'E', 0x302, 0xCA}, {'E', 0x308, 0xCB}, {'I', 0x300, 0xCC},
    {'I', 0x301, 0xCD}, {'I', 0x302, 0xCE}, {'I', 0x308, 0xCF}, {'N', 0x303, 0xD1},
    {'O', 0x300, 0xD2}, {'O', 0x301, 0xD3}, {'O', 0x302, 0xD4}, {'O', 0x303, 0xD5},
    {'O', 0x308, 0xD6}, {'U', 0x300, 0xD9}, {'U', 0x301, 0xDA}, {'U', 0x302, 0xDB},
    {'U', 0x308, 0xDC}, {'Y', 0x301, 0xDD}, {'Y', 0x308, 0x9F}, {'S', 0x30C, 0x8A},
    {'Z', 0x30C, 0x8E},
};

// Only capitals are in the table, so a small letter is looked up as its capital and the result
// shifted: 'e' with 0x301 finds 0xC9 and gives 0xC9 + 0x20 = 0xE9.
int compose(char16_t base, char16_t mark) {
    bool lower = base >= 'a' && base <= 'z';
    char16_t upper = lower ? static_cast<char16_t>(base - 32) : base;
    for (const Composition& c : kCompose) {
        if (c.base != upper || c.mark != mark) continue;
        if (!lower) return c.byte;
        if (c.byte >= 0xC0) return c.byte + 0x20;
        switch (c.byte) {  // lower-case forms outside the Latin-1 block
            case 0x8A: return 0x9A;
            case 0x8E: return 0x9E;
            case 0x9F: return 0xFF;
        }
    }
    return -1;
}

}  // namespace

std::size_t HostText::ToWide(char16_t* out, const char* in, std::size_t len) {
    for (std::size_t i = 0; i < len; ++i) {
        // char may be signed; without the cast, bytes from 0x80 up could turn negative and miss
        // the table range.
        auto b = static_cast<unsigned char>(in[i]);
        out[i] = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
    }
    return len;
}

std::size_t HostText::ToNarrow(char* out, std::size_t room, const char16_t* in, std::size_t len) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < len && n < room; ++i) {
        char16_t u = in[i];
        int b;
        // Tried before the unit is converted alone, or the accent would come out as a '?' of its
        // own.
        if (i + 1 < len && (b = compose(u, in[i + 1])) >= 0) {
            ++i;
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < len && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            ++i;  // a surrogate pair is one character
            b = '?';
        } else {
            // A surrogate without its partner lands here too and becomes '?'.
            b = narrow_of(u);
            if (b < 0) b = '?';
        }
        out[n++] = static_cast<char>(b);
    }
    return n;
}

void HostText::DebugWrite(const char* text) {
    if (!text) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}
