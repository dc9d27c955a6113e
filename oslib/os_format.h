#pragma once
// The system library's own formatter and scanner, 8-bit and 16-bit editions.
// Conversions: %d %i %u %x %X %o %s %S %c and %%; anything else is skipped
// without consuming an argument. Every argument is one 32-bit value (or a
// text). Each conversion yields at most 255 characters; output through a
// file or the debug output is cut at 255 characters per call.
//
// The variadic editions take their arguments type-safely: integers and enums
// contribute their low 32 bits, a text conversion of something that is not a
// text of that width prints nothing, and a missing argument reads as 0.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "os_file.h"

struct OsArg {
    enum Kind : std::uint8_t { Int, Text8, Text16, Pointer };
    Kind kind;
    std::uint32_t value;
    const void* text;

    template <class T>
    static OsArg From(T v) {
        static_assert(!std::is_floating_point_v<T>, "the formatter has no floating-point conversion");
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
            return {Pointer, 0, nullptr};
        } else if constexpr (std::is_pointer_v<T>) {
            using P = std::remove_cv_t<std::remove_pointer_t<T>>;
            auto low = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(v));
            if constexpr (std::is_same_v<P, char> || std::is_same_v<P, signed char> ||
                          std::is_same_v<P, unsigned char>)
                return {Text8, low, v};
            else if constexpr (std::is_same_v<P, char16_t>)
                return {Text16, low, v};
            else
                return {Pointer, low, nullptr};
        } else if constexpr (std::is_enum_v<T>) {
            return {Int, static_cast<std::uint32_t>(static_cast<std::underlying_type_t<T>>(v)), nullptr};
        } else {
            static_assert(std::is_integral_v<T>, "format arguments are integers, pointers or texts");
            return {Int, static_cast<std::uint32_t>(v), nullptr};
        }
    }
};

// Scan destinations: numbers are stored in the pointee's own width, texts
// ('c', 's') only into char (8-bit editions) or char16_t (16-bit editions).
struct OsScanArg {
    enum Kind : std::uint8_t { Number, Text8, Text16, Other };
    Kind kind;
    void* ptr;
    void (*store)(void* p, std::uint32_t v, bool is_signed);

    template <class T>
    static void StoreInt(void* p, std::uint32_t v, bool is_signed) {
        *static_cast<T*>(p) = is_signed ? static_cast<T>(static_cast<std::int32_t>(v)) : static_cast<T>(v);
    }

    static OsScanArg From(std::nullptr_t) { return {Other, nullptr, nullptr}; }
    template <class T>
    static OsScanArg From(T* p) {
        static_assert(!std::is_const_v<T>, "scan destinations must be writable");
        using U = std::remove_volatile_t<T>;
        if constexpr (std::is_same_v<U, char> || std::is_same_v<U, signed char> ||
                      std::is_same_v<U, unsigned char>)
            return {Text8, const_cast<U*>(p), &StoreInt<U>};
        else if constexpr (std::is_same_v<U, char16_t>)
            return {Text16, const_cast<U*>(p), &StoreInt<U>};
        else if constexpr (std::is_integral_v<U> && !std::is_same_v<U, bool>)
            return {Number, const_cast<U*>(p), &StoreInt<U>};
        else
            return {Other, nullptr, nullptr};
    }
};

// Argument-list editions: each conversion reads int, or a pointer for texts.
int os_vsprintf(char* out, const char* format, va_list ap);
int os_vfprintf(OsFile* f, const char* format, va_list ap);
int os_debug_vprintf(const char* format, va_list ap);
int os_vswprintf(char16_t* out, const char16_t* format, va_list ap);
int os_vfwprintf(OsFile* f, const char16_t* format, va_list ap);
int os_debug_vwprintf(const char16_t* format, va_list ap);

// Typed-array editions behind the variadic templates below.
int os_sprintf_args(char* out, const char* format, const OsArg* args, std::size_t n);
int os_fprintf_args(OsFile* f, const char* format, const OsArg* args, std::size_t n);
int os_debug_printf_args(const char* format, const OsArg* args, std::size_t n);
int os_swprintf_args(char16_t* out, const char16_t* format, const OsArg* args, std::size_t n);
int os_fwprintf_args(OsFile* f, const char16_t* format, const OsArg* args, std::size_t n);
int os_debug_wprintf_args(const char16_t* format, const OsArg* args, std::size_t n);
int os_fscanf_args(OsFile* f, const char* format, const OsScanArg* args, std::size_t n);
int os_sscanf_args(const char* text, const char* format, const OsScanArg* args, std::size_t n);
int os_fwscanf_args(OsFile* f, const char16_t* format, const OsScanArg* args, std::size_t n);
int os_swscanf_args(const char16_t* text, const char16_t* format, const OsScanArg* args, std::size_t n);

// Formats into a buffer the caller sized; returns the characters written.
template <class... A>
int os_sprintf(char* out, const char* format, A... args) {
    const OsArg list[] = {OsArg::From(args)..., OsArg{}};
    return os_sprintf_args(out, format, list, sizeof...(A));
}
// -1 for an empty result, else the bytes written.
template <class... A>
int os_fprintf(OsFile* f, const char* format, A... args) {
    const OsArg list[] = {OsArg::From(args)..., OsArg{}};
    return os_fprintf_args(f, format, list, sizeof...(A));
}
template <class... A>
int os_debug_printf(const char* format, A... args) {
    const OsArg list[] = {OsArg::From(args)..., OsArg{}};
    return os_debug_printf_args(format, list, sizeof...(A));
}
template <class... A>
int os_swprintf(char16_t* out, const char16_t* format, A... args) {
    const OsArg list[] = {OsArg::From(args)..., OsArg{}};
    return os_swprintf_args(out, format, list, sizeof...(A));
}
template <class... A>
int os_fwprintf(OsFile* f, const char16_t* format, A... args) {
    const OsArg list[] = {OsArg::From(args)..., OsArg{}};
    return os_fwprintf_args(f, format, list, sizeof...(A));
}
// Formats but writes nothing: the wide debug output is silent.
template <class... A>
int os_debug_wprintf(const char16_t* format, A... args) {
    const OsArg list[] = {OsArg::From(args)..., OsArg{}};
    return os_debug_wprintf_args(format, list, sizeof...(A));
}

// Number of fields stored; stops at the first literal that does not match.
template <class... A>
int os_fscanf(OsFile* f, const char* format, A... ptrs) {
    const OsScanArg list[] = {OsScanArg::From(ptrs)..., OsScanArg{}};
    return os_fscanf_args(f, format, list, sizeof...(A));
}
template <class... A>
int os_sscanf(const char* text, const char* format, A... ptrs) {
    const OsScanArg list[] = {OsScanArg::From(ptrs)..., OsScanArg{}};
    return os_sscanf_args(text, format, list, sizeof...(A));
}
template <class... A>
int os_fwscanf(OsFile* f, const char16_t* format, A... ptrs) {
    const OsScanArg list[] = {OsScanArg::From(ptrs)..., OsScanArg{}};
    return os_fwscanf_args(f, format, list, sizeof...(A));
}
template <class... A>
int os_swscanf(const char16_t* text, const char16_t* format, A... ptrs) {
    const OsScanArg list[] = {OsScanArg::From(ptrs)..., OsScanArg{}};
    return os_swscanf_args(text, format, list, sizeof...(A));
}

int os_debug_puts(const char* text);
int os_debug_print(const char* text);
int os_debug_putc(int c);
int os_debug_putws(const char16_t* text);
int os_debug_wprint(const char16_t* text);
int os_debug_putwc(int c);

// Scan from the last character back: non-digits are skipped until the first
// digit, the next non-digit ends it; at most 8 (hex) or 11 (octal) digits.
std::uint32_t os_parse_hex(const char* text);
std::uint32_t os_parse_octal(const char* text);
std::uint32_t os_parse_hex_w(const char16_t* text);
std::uint32_t os_parse_octal_w(const char16_t* text);
