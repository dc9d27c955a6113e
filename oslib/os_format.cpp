/*
 * Expands printf-like format strings into 8-bit or 16-bit text, and reads fields back out of a
 * file or a text by a similar format. On the way out, the printing entry points wrap their
 * arguments in a source, format takes a value from it for each conversion it knows, and adjust
 * pads or cuts the converted text into a bounded Sink; the result stays in the caller's buffer or
 * goes on to a file or the debug output. On the way in, scan walks the format, asks a FileInput or
 * TextInput for literals and raw fields, and converts and stores the fields itself. Both character
 * widths share the same templates, and nothing is kept here between calls.
 */
#include "os_format.h"

#include <cstring>

#include "host_text.h"
#include "os_string.h"

namespace {

constexpr std::size_t kConvMax = 255;   // one converted text
constexpr std::size_t kOutBuffer = 256;  // file and debug output, terminator included
constexpr std::size_t kFieldMax = 63;    // one scanned field

// Plain char may be signed, so a byte such as 0xE9 would widen to a negative number; by way of
// unsigned char it becomes 233, which the digit tests and comparisons rely on.
unsigned uval(char c) { return static_cast<unsigned char>(c); }
unsigned uval(char16_t c) { return c; }

// Argument sources: a C argument list, or the typed array of the templates.
class VaSource {
public:
    // Works on its own copy of the list, so the caller's ap is not advanced; the destructor ends
    // that copy, which is why the object itself must not be copied.
    explicit VaSource(va_list ap) { va_copy(ap_, ap); }
    ~VaSource() { va_end(ap_); }
    VaSource(const VaSource&) = delete;
    VaSource& operator=(const VaSource&) = delete;
    std::uint32_t Int() { return static_cast<std::uint32_t>(va_arg(ap_, int)); }
    const char* Text8() { return va_arg(ap_, const char*); }
    const char16_t* Text16() { return va_arg(ap_, const char16_t*); }

private:
    va_list ap_;
};

class ArraySource {
public:
    ArraySource(const OsArg* args, std::size_t n) : args_(args), n_(n) {}
    // The kind is not looked at: a text or pointer argument yields its low 32 bits.
    std::uint32_t Int() { return i_ < n_ ? args_[i_++].value : 0; }
    const char* Text8() { return static_cast<const char*>(Text(OsArg::Text8)); }
    const char16_t* Text16() { return static_cast<const char16_t*>(Text(OsArg::Text16)); }

private:
    const void* Text(OsArg::Kind kind) {
        if (i_ >= n_) return nullptr;
        const OsArg& a = args_[i_++];
        // The index has already moved on, so a mismatched argument prints as an empty text and the
        // later conversions still meet their own arguments.
        return a.kind == kind ? a.text : nullptr;
    }
    const OsArg* args_;
    std::size_t n_;
    std::size_t i_ = 0;
};

// Output with a hard limit; characters past it are dropped.
template <class C>
struct Sink {
    C* out;
    std::size_t cap;
    std::size_t n = 0;
    void Put(C c) {
        if (n < cap) out[n++] = c;
    }
};

// The bound is tested before the character, so a text with no terminator within max is not read
// beyond it.
template <class C>
std::size_t text_len(const C* s, std::size_t max) {
    std::size_t n = 0;
    while (n < max && s[n]) ++n;
    return n;
}

// The digits arrive lowest first in tmp and are reversed into work, without a terminator. The
// do-while lets 0 yield one digit. Letters are upper case, so %x and %X both print 255 as FF.
template <class C>
std::size_t digits(std::uint32_t v, unsigned base, C* work) {
    C tmp[33];
    std::size_t n = 0;
    do {
        unsigned d = v % base;
        tmp[n++] = static_cast<C>(d < 10 ? '0' + d : 'A' + d - 10);
        v /= base;
    } while (v);
    for (std::size_t i = 0; i < n; ++i) work[i] = tmp[n - 1 - i];
    return n;
}

// Moves the caller's f past the digits. Callers check first that it stands on a digit.
template <class C>
std::int32_t read_number(const C*& f) {
    std::int32_t v;
    if constexpr (sizeof(C) == 1)
        v = os_atoi(f);
    else
        v = os_watoi(f);
    while (os_isdigit(static_cast<int>(uval(*f)))) ++f;
    return v;
}

// The two has_ members set a given 0 apart from nothing given: "%.0s" cuts the text to nothing,
// "%s" prints it whole. The 64-bit numbers keep width minus precision from overflowing.
struct Conversion {
    unsigned flag = 0;
    bool has_width = false, has_prec = false;
    std::int64_t width = 0, prec = 0;
};

// Fill by conversion, width fill, prefix, precision fill, then the text cut
// by precision (or by width when there is no precision).
template <class C>
void adjust(Sink<C>& sink, const C* t, std::size_t len, const Conversion& s, unsigned conv) {
    // A second Sink laid over the free part of the first ends one conversion after 255 characters,
    // however large its width; only its count is carried back at the end.
    Sink<C> local{sink.out + sink.n, sink.cap - sink.n < kConvMax ? sink.cap - sink.n : kConvMax};
    // 'd' pads with zeros even without a '0' flag: "%5d" of 42 gives 00042. Conversions with fill
    // 0, such as 'i', 'u' and 'S', are not padded, but a width can still shorten them.
    unsigned fill = conv == 'd' ? '0'
                    : (conv == 'x' || conv == 'X' || conv == 'o' || conv == 's') ? ' '
                                                                                   : 0;
    const auto l = static_cast<std::int64_t>(len);
    // With both numbers given, this fill makes room for the precision, not the text: "%6.4d" of 7
    // gets 6 - 4 = 2 zeros here, 4 - 1 = 3 after the prefix, then the digit. The test on local.n
    // ends the loop once the space is used up, instead of counting down a huge width.
    if (s.has_width && fill)
        for (std::int64_t k = s.width - (s.has_prec ? s.prec : l); k > 0 && local.n < local.cap; --k)
            local.Put(static_cast<C>(fill));
    // The prefix is not counted in the width: "%#6x" of 0xAB gives four spaces, 0x and AB, eight
    // characters in all.
    if (s.flag == '#' && (conv == 'x' || conv == 'X' || conv == 'o')) {
        local.Put('0');
        if (conv != 'o') local.Put(static_cast<C>(conv));
    } else if (s.flag == '+' && conv == 'd' && (len == 0 || t[0] != '-')) {
        local.Put('+');
    }
    if (s.has_prec && fill)
        for (std::int64_t k = s.prec - l; k > 0 && local.n < local.cap; --k) local.Put(static_cast<C>(fill));
    // "%.2s" of "abcd" prints ab, and "%3d" of 12345 prints 123: here a width is an upper limit
    // too.
    std::int64_t cut = s.has_prec ? (s.prec < l ? s.prec : l) : s.has_width ? (s.width < l ? s.width : l) : l;
    for (std::int64_t i = 0; i < cut; ++i) local.Put(t[i]);
    sink.n += local.n;
}

template <class C, class Src>
std::size_t format(C* out, std::size_t cap, const C* f, Src& src) {
    Sink<C> sink{out, cap};
    C work[kConvMax + 1];
    while (C c = *f++) {
        if (c != '%') {
            sink.Put(c);
            continue;
        }
        if (*f == '%') {
            sink.Put('%');
            ++f;
            continue;
        }
        Conversion s;
        // At most one flag is read. Only '#' and '+' matter to adjust; the others are passed over
        // so that the width behind them is found. In "%+#x" the '#' is taken as an unlisted
        // conversion and the x is printed as text.
        if (*f == '#' || *f == '+' || *f == '-' || *f == '0' || *f == ' ') s.flag = uval(*f++);
        if (os_isdigit(static_cast<int>(uval(*f)))) {
            s.has_width = true;
            s.width = read_number(f);
        }
        if (*f == '.') {
            ++f;
            if (os_isdigit(static_cast<int>(uval(*f)))) {
                s.has_prec = true;
                s.prec = read_number(f);
            }
        }
        const unsigned conv = uval(*f);
        if (!conv) break;  // a format cut short after '%' ends here
        ++f;
        std::size_t len = 0;
        switch (conv) {
            case 'd':
            case 'i':
            case 'u': {
                std::uint32_t v = src.Int();
                bool minus = conv != 'u' && static_cast<std::int32_t>(v) < 0;
                if (minus) work[len++] = '-';
                // Negating as unsigned also works for the lowest value: 0x80000000 stays
                // 2147483648, with the minus already written.
                len += digits(minus ? 0u - v : v, 10, work + len);
                break;
            }
            case 'x':
            case 'X': len = digits(src.Int(), 16, work); break;
            case 'o': len = digits(src.Int(), 8, work); break;
            case 's':
            case 'S':
                // 's' means a text of this edition's own width, 'S' one of the other width, which
                // is converted. A null or mismatched text leaves len at 0 but still reaches
                // adjust, so "%5s" then prints five spaces.
                if ((conv == 's') == (sizeof(C) == 1)) {
                    if (const char* t = src.Text8()) {
                        len = text_len(t, kConvMax);
                        if constexpr (sizeof(C) == 1)
                            std::memcpy(work, t, len);
                        else
                            HostText::ToWide(work, t, len);
                    }
                } else if (const char16_t* t = src.Text16()) {
                    len = text_len(t, kConvMax);
                    // ToNarrow reports how much it wrote, held to the 255 characters work has room
                    // for, and that replaces len; the ToWide branch keeps len as it is.
                    if constexpr (sizeof(C) == 1)
                        len = HostText::ToNarrow(work, kConvMax, t, len);
                    else
                        std::memcpy(work, t, len * sizeof(char16_t));
                }
                break;
            case 'c':
                if constexpr (sizeof(C) == 1) {
                    // The continue belongs to the loop over the format and passes adjust by. A
                    // zero is written and counted like any other character.
                    sink.Put(static_cast<char>(src.Int()));  // unadjusted
                    continue;
                } else {
                    work[len++] = static_cast<C>(src.Int());
                }
                break;
            // Length letters are unlisted as well: "%ld" drops the l and prints the d as text.
            default: continue;  // unlisted: nothing written, nothing consumed
        }
        adjust(sink, work, len, s, conv);
    }
    // n is at most cap, so the terminator lands at out[cap] at the latest; the buffer needs cap +
    // 1 elements.
    out[sink.n] = 0;
    return sink.n;
}

template <class Src>
int vfprintf_with(OsFile* f, const char* format, Src& src) {
    char buf[kOutBuffer];
    // The parameter named format hides the function, hence the leading ::.
    std::size_t len = ::format(buf, sizeof buf - 1, format, src);
    if (len == 0) return -1;
    return static_cast<int>(os_write(buf, len, f));
}

template <class Src>
int vfwprintf_with(OsFile* f, const char16_t* format, Src& src) {
    char16_t buf[kOutBuffer];
    std::size_t len = ::format(buf, kOutBuffer - 1, format, src);
    if (len == 0) return -1;
    // The count passed and returned is in bytes: three characters written in full give 6.
    return static_cast<int>(os_fwrite(buf, len * 2, 1, f));
}

template <class Src>
int debug_with(const char* format, Src& src) {
    char buf[kOutBuffer];
    ::format(buf, sizeof buf - 1, format, src);
    HostText::DebugWrite(buf);
    return 0;
}

// The arguments are read and the text is built as in the other editions, then dropped.
template <class Src>
int debug_w_with(const char16_t* format, Src& src) {
    char16_t buf[kOutBuffer];
    ::format(buf, kOutBuffer - 1, format, src);
    return 0;
}

}  // namespace

int os_vsprintf(char* out, const char* format, va_list ap) {
    VaSource src(ap);
    // SIZE_MAX - 1 amounts to no limit on the total, so out must have room for the whole result
    // and its terminator.
    return static_cast<int>(::format(out, SIZE_MAX - 1, format, src));
}
int os_vfprintf(OsFile* f, const char* format, va_list ap) {
    VaSource src(ap);
    return vfprintf_with(f, format, src);
}
int os_debug_vprintf(const char* format, va_list ap) {
    VaSource src(ap);
    return debug_with(format, src);
}
int os_vswprintf(char16_t* out, const char16_t* format, va_list ap) {
    VaSource src(ap);
    return static_cast<int>(::format(out, SIZE_MAX - 1, format, src));
}
int os_vfwprintf(OsFile* f, const char16_t* format, va_list ap) {
    VaSource src(ap);
    return vfwprintf_with(f, format, src);
}
int os_debug_vwprintf(const char16_t* format, va_list ap) {
    VaSource src(ap);
    return debug_w_with(format, src);
}

int os_sprintf_args(char* out, const char* format, const OsArg* args, std::size_t n) {
    ArraySource src(args, n);
    return static_cast<int>(::format(out, SIZE_MAX - 1, format, src));
}
int os_fprintf_args(OsFile* f, const char* format, const OsArg* args, std::size_t n) {
    ArraySource src(args, n);
    return vfprintf_with(f, format, src);
}
int os_debug_printf_args(const char* format, const OsArg* args, std::size_t n) {
    ArraySource src(args, n);
    return debug_with(format, src);
}
int os_swprintf_args(char16_t* out, const char16_t* format, const OsArg* args, std::size_t n) {
    ArraySource src(args, n);
    return static_cast<int>(::format(out, SIZE_MAX - 1, format, src));
}
int os_fwprintf_args(OsFile* f, const char16_t* format, const OsArg* args, std::size_t n) {
    ArraySource src(args, n);
    return vfwprintf_with(f, format, src);
}
int os_debug_wprintf_args(const char16_t* format, const OsArg* args, std::size_t n) {
    ArraySource src(args, n);
    return debug_w_with(format, src);
}

int os_debug_puts(const char* text) {
    HostText::DebugWrite(text);
    return 0;
}
int os_debug_print(const char* text) { return os_debug_puts(text); }
int os_debug_putc(int c) {
    const char text[2] = {static_cast<char>(c), 0};
    HostText::DebugWrite(text);
    return 1;
}
// The wide versions return what their 8-bit counterparts do, without any output.
int os_debug_putws(const char16_t*) { return 0; }
int os_debug_wprint(const char16_t*) { return 0; }
int os_debug_putwc(int) { return 1; }

namespace {

// Each further digit is worth more, so it is shifted by 4 or 3 bits for every digit already taken.
// "0x1F" gives F = 15, then 1 << 4 = 16, together 31; the x ends the number. A text without digits
// gives 0.
template <class C>
std::uint32_t parse_back(const C* text, unsigned base, int max_digits) {
    std::size_t i = text_len(text, SIZE_MAX);
    std::uint32_t value = 0;
    int taken = 0;
    unsigned shift = base == 16 ? 4 : 3;
    // max_digits keeps the shift below 32, where it would be undefined: at most 4 * 7 = 28 for hex
    // and 3 * 10 = 30 for octal. Of an eleventh octal digit only the low two bits fit.
    while (i > 0 && taken < max_digits) {
        unsigned c = uval(text[--i]);
        unsigned d = c >= '0' && c <= '9' ? c - '0'
                     : c >= 'A' && c <= 'F' ? c - 'A' + 10
                     : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                            : 99;
        if (d >= base) {
            if (taken) break;
            continue;
        }
        value |= d << (shift * static_cast<unsigned>(taken));
        ++taken;
    }
    return value;
}

}  // namespace

std::uint32_t os_parse_hex(const char* text) { return parse_back(text, 16, 8); }
std::uint32_t os_parse_octal(const char* text) { return parse_back(text, 8, 11); }
std::uint32_t os_parse_hex_w(const char16_t* text) { return parse_back(text, 16, 8); }
std::uint32_t os_parse_octal_w(const char16_t* text) { return parse_back(text, 8, 11); }

namespace {

bool is_blank(unsigned c) { return c == ' ' || c == '\t' || c == '\n'; }

// File input reads one character ahead and steps back after a field.
template <class C>
class FileInput {
public:
    explicit FileInput(OsFile* f) : f_(f) {}

    // The character is consumed even when it does not match; scan gives up at that point.
    bool Literal(unsigned want) {
        if (os_feof(f_)) return false;  // nothing left can match
        return Get() == want;
    }

    std::size_t Field(unsigned conv, bool has_width, std::int64_t width, unsigned delim, C* buf) {
        std::size_t limit = kFieldMax;
        // Only 'c' heeds the width. Other conversions run until Accept refuses a character or 63
        // are taken.
        if (conv == 'c' && has_width && width < static_cast<std::int64_t>(kFieldMax))
            limit = width > 0 ? static_cast<std::size_t>(width) : 0;
        // At the end of the file nothing is read: the failed read would
        // otherwise be stored as a character.
        if (limit == 0 || os_feof(f_)) return 0;
        unsigned c = Get();
        if (conv == 'c' && !has_width) {
            buf[0] = static_cast<C>(c);
            return 1;
        }
        std::size_t n = 0;
        // c has been read but not yet taken. On "12 34" a %d reads the blank to find its end, and
        // the position then goes back from 3 to 2, leaving the blank for the next literal.
        while (n < limit && Accept(conv, delim, c)) {
            buf[n++] = static_cast<C>(c);
            if (os_feof(f_)) break;
            c = Get();
        }
        if (n > 0) {
            os_fpos_t pos;
            os_fgetpos(f_, &pos);
            // Positions are in bytes, so one char16_t is a step of two.
            pos -= static_cast<os_fpos_t>(sizeof(C));
            os_fsetpos(f_, &pos);
        }
        return n;
    }

private:
    static bool Accept(unsigned conv, unsigned delim, unsigned c) {
        switch (conv) {
            case 'c': return true;
            case 's': return c != delim && !is_blank(c);
            case 'd':
            case 'i': return c >= '0' && c <= '9';
            // 'u', 'o' and 'x' take whatever comes before the delimiter, digits or not. "%x;" on
            // "0x1F;" collects 0x1F, which to_hex reads as 31.
            default: return c != delim;
        }
    }
    unsigned Get() {
        // os_fgetc returns a signed byte, so 0xE9 arrives as -23 and the cast restores 233. A
        // failed read's -1 turns into 255, just like a real byte, so the end has to be tested with
        // os_feof beforehand.
        if constexpr (sizeof(C) == 1)
            return static_cast<unsigned char>(os_fgetc(f_));
        else
            return static_cast<unsigned>(os_fgetwc(f_));
    }
    OsFile* f_;
};

// p_ carries over from call to call, so each field starts where the last one stopped. A character
// is inspected before it is taken, so no step back is needed, and the terminator is never passed.
template <class C>
class TextInput {
public:
    explicit TextInput(const C* text) : p_(text) {}

    bool Literal(unsigned want) {
        if (!*p_) return false;
        return uval(*p_++) == want;
    }

    // '%c' takes the next characters directly, as a caller expects from a text.
    std::size_t Field(unsigned conv, bool has_width, std::int64_t width, unsigned delim, C* buf) {
        std::size_t n = 0;
        if (conv == 'c') {
            std::size_t limit = !has_width ? 1 : width < static_cast<std::int64_t>(kFieldMax)
                                                     ? static_cast<std::size_t>(width > 0 ? width : 0)
                                                     : kFieldMax;
            while (n < limit && *p_) buf[n++] = *p_++;
            return n;
        }
        // The minus counts towards the 63 characters, which leaves scan's buffer one element for
        // the terminator.
        if ((conv == 'd' || conv == 'i') && *p_ == '-') buf[n++] = *p_++;
        while (n < kFieldMax && *p_) {
            unsigned c = uval(*p_);
            bool take = conv == 'd' || conv == 'i' ? c >= '0' && c <= '9'
                        : conv == 's'              ? c != delim && !is_blank(c)
                                                   : c != delim;
            if (!take) break;
            buf[n++] = *p_++;
        }
        return n;
    }

private:
    const C* p_;
};

template <class C>
std::int32_t to_int(const C* field) {
    // A plain if would have to compile both calls for either character type; if constexpr drops
    // the one that does not fit.
    if constexpr (sizeof(C) == 1)
        return os_atoi(field);
    else
        return os_watoi(field);
}

template <class C>
std::uint32_t to_hex(const C* field) {
    if constexpr (sizeof(C) == 1)
        return os_parse_hex(field);
    else
        return os_parse_hex_w(field);
}

template <class C>
std::uint32_t to_octal(const C* field) {
    if constexpr (sizeof(C) == 1)
        return os_parse_octal(field);
    else
        return os_parse_octal_w(field);
}

template <class C, class In>
int scan(In& in, const C* f, const OsScanArg* args, std::size_t nargs) {
    constexpr OsScanArg::Kind text_kind = sizeof(C) == 1 ? OsScanArg::Text8 : OsScanArg::Text16;
    int count = 0;
    std::size_t next = 0;
    while (unsigned c = uval(*f)) {
        ++f;
        if (c != '%' || *f == '%') {
            if (c == '%') ++f;
            // A blank in the format is a literal like any other and must match exactly; blanks in
            // the input are not skipped before a field either.
            if (!in.Literal(c)) return count;
            continue;
        }
        while (is_blank(uval(*f))) ++f;
        if (*f == 'l' || *f == 'L' || *f == 'h') ++f;
        Conversion s;
        if (os_isdigit(static_cast<int>(uval(*f)))) {
            s.has_width = true;
            s.width = read_number(f);
        }
        const unsigned conv = uval(*f);
        if (!conv) break;
        ++f;
        C field[kFieldMax + 1];
        // The format character after the conversion serves as delimiter. With "%s,%d" on "abc,12"
        // the text stops at the comma, the literal then consumes it, and 12 is left for the
        // number.
        std::size_t len = in.Field(conv, s.has_width, s.width, uval(*f), field);
        field[len] = 0;
        // With too few destinations arg is null; the field is still read from the input, and a
        // listed conversion still counts.
        const OsScanArg* arg = next < nargs ? &args[next] : nullptr;
        ++next;
        std::uint32_t value;
        bool is_signed = false;
        switch (conv) {
            case 'c':
            case 's':
                // The terminator is copied too, even for 'c', so the destination needs one element
                // more than the field, at most 64.
                if (arg && arg->kind == text_kind) std::memcpy(arg->ptr, field, (len + 1) * sizeof(C));
                ++count;
                continue;
            case 'd':
            case 'i':
            case 'u':
                value = static_cast<std::uint32_t>(to_int(field));
                is_signed = conv != 'u';
                break;
            case 'o': value = to_octal(field); break;
            case 'x': value = to_hex(field); break;
            // 'X' is among the unlisted letters here. Nothing is stored or counted, though the
            // field has been read and its destination passed over.
            default: continue;
        }
        // A char pointer is of a text kind but carries a store function, so "%d" into it stores
        // the number's low byte.
        if (arg && arg->store && arg->kind != OsScanArg::Other) arg->store(arg->ptr, value, is_signed);
        ++count;
    }
    return count;
}

}  // namespace

int os_fscanf_args(OsFile* f, const char* format, const OsScanArg* args, std::size_t n) {
    FileInput<char> in(f);
    return scan(in, format, args, n);
}
int os_sscanf_args(const char* text, const char* format, const OsScanArg* args, std::size_t n) {
    TextInput<char> in(text);
    return scan(in, format, args, n);
}
int os_fwscanf_args(OsFile* f, const char16_t* format, const OsScanArg* args, std::size_t n) {
    FileInput<char16_t> in(f);
    return scan(in, format, args, n);
}
int os_swscanf_args(const char16_t* text, const char16_t* format, const OsScanArg* args, std::size_t n) {
    TextInput<char16_t> in(text);
    return scan(in, format, args, n);
}
