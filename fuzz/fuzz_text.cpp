// Small inputs from outside: formats, scanned texts and their formats,
// number texts, paths and file modes, host key codes, the command line and
// its input script. The first byte picks the family; the rest is its input. Besides what the sanitizers see, each family checks a few
// properties that must hold for any input.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AppOptions.h"
#include "CommandLine.h"
#include "ConfigFile.h"
#include "HostEntry.h"
#include "Input.h"
#include "InputMap.h"
#include "host_keys.h"
#include "fuzz_support.h"
#include "fuzz_tempfile.h"
#include "os_file.h"
#include "os_format.h"
#include "os_string.h"
#include "host_script.h"

namespace {

constexpr size_t kMaxFormat = 1024;
constexpr size_t kMaxText = 4096;
constexpr size_t kFieldRoom = 64;  // a scanned field holds at most 63 characters

// Every conversion takes at least two format characters and yields at most
// 255; a plain character yields one.
constexpr size_t kOutputPerFormatChar = 128;

template <class C>
std::vector<C> TextOf(const uint8_t* data, size_t size, size_t max) {
    std::vector<C> t;
    for (size_t i = 0; i + sizeof(C) <= size && t.size() < max; i += sizeof(C)) {
        C c;
        std::memcpy(&c, data + i, sizeof(C));
        if (c == 0) break;
        t.push_back(c);
    }
    t.push_back(0);
    return t;
}

template <class C>
size_t Length(const C* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Format arguments: texts come from fixed pools, so every pointer handed
// over is valid whatever the input says.
const std::string kLong8(300, 'x');
const std::u16string kLong16(300, u'y');
const char* const kTexts8[] = {nullptr, "", "ab", "-12", "\xE9\xFF\x80", kLong8.c_str()};
const char16_t* const kTexts16[] = {nullptr, u"", u"ab", u"\u00E9\u4E2D\uFFFF", kLong16.c_str()};
template <class T, size_t N>
constexpr size_t Count(T (&)[N]) { return N; }

OsArg MakeArg(uint8_t kind, uint32_t value) {
    switch (kind % 4) {
        case 0: return OsArg{OsArg::Int, value, nullptr};
        case 1: return OsArg{OsArg::Text8, value, kTexts8[value % Count(kTexts8)]};
        case 2: return OsArg{OsArg::Text16, value, kTexts16[value % Count(kTexts16)]};
        default: return OsArg{OsArg::Pointer, value, nullptr};
    }
}

template <class C>
int FormatArgs(C* out, const C* format, const OsArg* args, size_t n) {
    if constexpr (sizeof(C) == 1)
        return os_sprintf_args(out, format, args, n);
    else
        return os_swprintf_args(out, format, args, n);
}

// Typed argument array: kinds and values straight from the input, so a
// conversion may meet an argument of the wrong kind or none at all.
template <class C>
void FuzzFormatArgs(FuzzInput& in) {
    constexpr size_t kArgs = 8;
    OsArg args[kArgs];
    for (OsArg& a : args) {
        const uint8_t kind = in.Byte();
        a = MakeArg(kind, in.Dword());
    }
    const size_t count = in.Byte() % (kArgs + 1);
    size_t n = 0;
    const uint8_t* rest = in.Rest(&n);
    const std::vector<C> format = TextOf<C>(rest, n, kMaxFormat);
    std::vector<C> out(kOutputPerFormatChar * (format.size() - 1) + 1);
    const int written = FormatArgs(out.data(), format.data(), args, count);
    FUZZ_CHECK(written >= 0 && size_t(written) < out.size());
    FUZZ_CHECK(out[size_t(written)] == 0);
}

// A C argument list cannot be built at run time, so the format is fitted to
// a fixed list instead: each argument-taking conversion whose kind differs
// from its slot's is changed to one of that kind, and the format ends before
// a conversion that would run past the list.
enum Slot { kNumber, kNarrow, kWide };
constexpr Slot kSlots[] = {kNumber, kNarrow, kNumber, kWide, kNumber, kNarrow,
                           kNumber, kWide,   kNumber, kNumber, kNarrow, kWide};
constexpr size_t kSlotCount = sizeof kSlots / sizeof kSlots[0];

template <class C>
int SlotOf(unsigned c) {
    switch (c) {
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c': return kNumber;
        case 's': return sizeof(C) == 1 ? kNarrow : kWide;
        case 'S': return sizeof(C) == 1 ? kWide : kNarrow;
        default: return -1;
    }
}

template <class C>
C ConversionFor(Slot slot, unsigned original) {
    static const char kNumbers[] = "diuxXoc";
    if (slot == kNumber) return C(kNumbers[original % 7]);
    return C((slot == kNarrow) == (sizeof(C) == 1) ? 's' : 'S');
}

template <class C>
bool IsDigit(C c) { return c >= '0' && c <= '9'; }

template <class C>
void FitFormat(std::vector<C>& f) {
    size_t i = 0, slot = 0;
    while (f[i]) {
        if (f[i] != '%') { ++i; continue; }
        const size_t start = i++;
        if (f[i] == '%') { ++i; continue; }
        if (f[i] == '#' || f[i] == '+' || f[i] == '-' || f[i] == '0' || f[i] == ' ') ++i;
        while (IsDigit(f[i])) ++i;
        if (f[i] == '.') {
            ++i;
            while (IsDigit(f[i])) ++i;
        }
        if (!f[i]) break;
        const int kind = SlotOf<C>(f[i]);
        if (kind >= 0) {
            if (slot == kSlotCount) {
                f[start] = 0;
                break;
            }
            if (kind != kSlots[slot]) f[i] = ConversionFor<C>(kSlots[slot], f[i]);
            ++slot;
        }
        ++i;
    }
}

template <class C>
int VFormat(C* out, const C* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n;
    if constexpr (sizeof(C) == 1)
        n = os_vsprintf(out, format, ap);
    else
        n = os_vswprintf(out, format, ap);
    va_end(ap);
    return n;
}

// The argument-list edition must agree with the typed-array edition.
template <class C>
void FuzzFormatVa(FuzzInput& in) {
    uint32_t v[kSlotCount];
    for (uint32_t& x : v) x = in.Dword();
    size_t n = 0;
    const uint8_t* rest = in.Rest(&n);
    std::vector<C> format = TextOf<C>(rest, n, kMaxFormat);
    FitFormat(format);

    const char* t8[kSlotCount];
    const char16_t* t16[kSlotCount];
    OsArg args[kSlotCount];
    for (size_t i = 0; i < kSlotCount; ++i) {
        t8[i] = kTexts8[v[i] % Count(kTexts8)];
        t16[i] = kTexts16[v[i] % Count(kTexts16)];
        args[i] = kSlots[i] == kNumber   ? OsArg{OsArg::Int, v[i], nullptr}
                  : kSlots[i] == kNarrow ? OsArg{OsArg::Text8, 0, t8[i]}
                                         : OsArg{OsArg::Text16, 0, t16[i]};
    }
    const size_t room = kOutputPerFormatChar * (format.size() - 1) + 1;
    std::vector<C> viaList(room), viaArray(room);
    const int a = VFormat(viaList.data(), format.data(), int(v[0]), t8[1], int(v[2]), t16[3], int(v[4]), t8[5],
                          int(v[6]), t16[7], int(v[8]), int(v[9]), t8[10], t16[11]);
    const int b = FormatArgs(viaArray.data(), format.data(), args, kSlotCount);
    FUZZ_CHECK(a == b && a >= 0 && size_t(a) < room);
    FUZZ_CHECK(std::memcmp(viaList.data(), viaArray.data(), (size_t(a) + 1) * sizeof(C)) == 0);
}

// Scan destinations of every kind, each on the heap at its exact size so
// that a write past a field's room is seen.
struct ScanTargets {
    std::unique_ptr<int32_t> i32{new int32_t(0)};
    std::unique_ptr<int16_t> i16{new int16_t(0)};
    std::unique_ptr<uint32_t> u32{new uint32_t(0)};
    std::unique_ptr<char[]> text8[2] = {std::unique_ptr<char[]>(new char[kFieldRoom]),
                                        std::unique_ptr<char[]>(new char[kFieldRoom])};
    std::unique_ptr<char16_t[]> text16[2] = {std::unique_ptr<char16_t[]>(new char16_t[kFieldRoom]),
                                             std::unique_ptr<char16_t[]>(new char16_t[kFieldRoom])};

    OsScanArg Make(uint8_t kind) {
        switch (kind % 8) {
            case 0: return OsScanArg::From(i32.get());
            case 1: return OsScanArg::From(i16.get());
            case 2: return OsScanArg::From(u32.get());
            case 3: return OsScanArg::From(text8[0].get());
            case 4: return OsScanArg::From(text8[1].get());
            case 5: return OsScanArg::From(text16[0].get());
            case 6: return OsScanArg::From(text16[1].get());
            default: return OsScanArg::From(nullptr);
        }
    }
};

FuzzTempDir g_dir;

// Source text, then the format after the first zero character.
template <class C>
void FuzzScan(FuzzInput& in, bool fromFile) {
    constexpr size_t kArgs = 8;
    ScanTargets targets;
    OsScanArg args[kArgs];
    for (OsScanArg& a : args) a = targets.Make(in.Byte());
    const size_t count = in.Byte() % (kArgs + 1);
    size_t n = 0;
    const uint8_t* rest = in.Rest(&n);
    const std::vector<C> text = TextOf<C>(rest, n, kMaxText);
    const size_t used = (text.size()) * sizeof(C);
    const std::vector<C> format = TextOf<C>(rest + (used < n ? used : n), used < n ? n - used : 0, kMaxFormat);

    int stored;
    if (fromFile) {
        FUZZ_CHECK(g_dir.Write("scan.txt", reinterpret_cast<const uint8_t*>(text.data()), (text.size() - 1) * sizeof(C)));
        OsFile* f = os_fopen(g_dir.Path("scan.txt").c_str(), "rb");
        FUZZ_CHECK(f != nullptr);
        if constexpr (sizeof(C) == 1)
            stored = os_fscanf_args(f, format.data(), args, count);
        else
            stored = os_fwscanf_args(f, format.data(), args, count);
        os_fclose(f);
    } else {
        if constexpr (sizeof(C) == 1)
            stored = os_sscanf_args(text.data(), format.data(), args, count);
        else
            stored = os_swscanf_args(text.data(), format.data(), args, count);
    }
    // One field per conversion at most, and a conversion takes two characters.
    FUZZ_CHECK(stored >= 0 && size_t(stored) <= format.size() / 2);
}

// Number texts with any base, through one template over both editions.
int32_t StrToL(const char* s, char** end, int base) { return os_strtol(s, end, base); }
int32_t StrToL(const char16_t* s, char16_t** end, int base) { return os_wcstol(s, end, base); }
uint32_t StrToUL(const char* s, char** end, int base) { return os_strtoul(s, end, base); }
uint32_t StrToUL(const char16_t* s, char16_t** end, int base) { return os_wcstoul(s, end, base); }
int32_t StrToF(const char* s, char** end) { return os_strtof(s, end); }
int32_t StrToF(const char16_t* s, char16_t** end) { return os_wcstof(s, end); }
void OtherParsers(const char* s) {
    os_atoi(s);
    os_atof(s);
    os_parse_hex(s);
    os_parse_octal(s);
}
void OtherParsers(const char16_t* s) {
    os_watoi(s);
    os_wtof(s);
    os_parse_hex_w(s);
    os_parse_octal_w(s);
}

template <class C>
void FuzzNumbers(FuzzInput& in) {
    const int base = int8_t(in.Byte());
    size_t n = 0;
    const uint8_t* rest = in.Rest(&n);
    const std::vector<C> t = TextOf<C>(rest, n, kMaxText);
    const C* s = t.data();
    const C* limit = s + t.size() - 1;
    C* end = nullptr;

    const int32_t l = StrToL(s, &end, base);
    FUZZ_CHECK(end >= s && end <= limit);
    FUZZ_CHECK(end != s || l == 0);
    const uint32_t u = StrToUL(s, &end, base);
    FUZZ_CHECK(end >= s && end <= limit);
    FUZZ_CHECK(end != s || u == 0);
    StrToF(s, &end);
    FUZZ_CHECK(end >= s && end <= limit);
    StrToL(s, nullptr, base);
    StrToF(s, nullptr);
    OtherParsers(s);
}

// Number to text and back, in every base.
void FuzzRoundTrip(FuzzInput& in) {
    const uint32_t v = in.Dword();
    const int base = 2 + in.Byte() % 35;
    // 32 binary digits and the terminator; a sign only in base 10.
    std::unique_ptr<char[]> text(new char[34]);
    std::unique_ptr<char16_t[]> wide(new char16_t[34]);
    char* end = nullptr;
    char16_t* wend = nullptr;

    os_itoa(int32_t(v), text.get(), 10);
    FUZZ_CHECK(os_strtol(text.get(), &end, 10) == int32_t(v) && *end == 0);
    FUZZ_CHECK(os_atoi(text.get()) == int32_t(v));
    os_utoa(v, text.get(), base);
    FUZZ_CHECK(os_strtoul(text.get(), &end, base) == v && *end == 0);
    os_utow(v, wide.get(), base);
    FUZZ_CHECK(os_wcstoul(wide.get(), &wend, base) == v && *wend == 0);
    os_utoa(v, text.get(), 16);
    FUZZ_CHECK(os_parse_hex(text.get()) == v);
    os_utoa(v, text.get(), 8);
    FUZZ_CHECK(os_parse_octal(text.get()) == v);
    const int32_t whole = int16_t(v);
    os_itoa(whole, text.get(), 10);
    FUZZ_CHECK(os_strtof(text.get(), &end) == int32_t(uint32_t(whole) << 16) && *end == 0);
}

// Paths: the directory part, a search in a directory of our own, and file
// modes on our own file only (a fuzzed path could name anything).
void FuzzPaths(FuzzInput& in) {
    static const uint8_t kByte = 0;
    static const bool made = g_dir.Write("found.txt", &kByte, 1);
    FUZZ_CHECK(made);
    const std::string own = g_dir.Path("found.txt");
    const uint8_t which = in.Byte();
    size_t n = 0;
    const uint8_t* rest = in.Rest(&n);
    const std::vector<char> t = TextOf<char>(rest, n, 255);
    switch (which % 4) {
        case 0: {
            std::unique_ptr<char[]> result(new char[256]);
            os_dir_part(result.get(), t.data());
            const size_t len = std::strlen(result.get());
            FUZZ_CHECK(len <= t.size() - 1 && std::memcmp(result.get(), t.data(), len) == 0);
            FUZZ_CHECK(len == 0 || result[len - 1] == '\\');
            break;
        }
        case 1: {
            std::unique_ptr<char[]> result(new char[256]);
            if (os_find_file(g_dir.Dir().c_str(), t.data(), result.get())) FUZZ_CHECK(std::strlen(result.get()) <= 255);
            break;
        }
        case 2: {
            const std::vector<char> mode = TextOf<char>(rest, n, 8);
            if (OsFile* f = os_fopen(own.c_str(), mode.data())) {
                char c = 'z';
                os_write(&c, 1, f);
                os_read(&c, 1, f);
                os_feof(f);
                os_fclose(f);
            }
            break;
        }
        default: {
            const std::vector<char16_t> mode = TextOf<char16_t>(rest, n, 8);
            std::vector<char16_t> path;
            for (const char* p = own.c_str(); *p; ++p) path.push_back(char16_t(*p));
            path.push_back(0);
            if (OsFile* f = os_wfopen(path.data(), mode.data())) os_fclose(f);
            break;
        }
    }
}

// Code-page conversions and the searches, on texts of any bytes.
void FuzzStrings(FuzzInput& in) {
    const uint8_t split = in.Byte();
    size_t n = 0;
    const uint8_t* rest = in.Rest(&n);
    const std::vector<char> a = TextOf<char>(rest, n, kMaxText);
    const size_t la = a.size() - 1;
    const size_t cut = la ? split % (la + 1) : 0;
    const std::string needle(a.data() + cut, a.data() + la);
    const std::vector<char16_t> w = TextOf<char16_t>(rest, n, kMaxText);
    const size_t lw = w.size() - 1;

    std::unique_ptr<char16_t[]> wide(new char16_t[2 * la + 1]);
    os_to_wide(wide.get(), a.data());
    std::unique_ptr<char[]> narrow(new char[2 * lw + 1]);
    os_to_narrow(narrow.get(), w.data());
    std::unique_ptr<char16_t[]> copyWide(new char16_t[la + 1]);
    os_copy_to_wide(copyWide.get(), a.data());
    std::unique_ptr<char[]> copyNarrow(new char[lw + 1]);
    os_copy_to_narrow(copyNarrow.get(), w.data());

    const char* found = os_strstr(a.data(), needle.c_str());
    FUZZ_CHECK(!found || (found >= a.data() && found <= a.data() + la &&
                          std::strncmp(found, needle.c_str(), needle.size()) == 0));
    FUZZ_CHECK(os_strspn(a.data(), needle.c_str()) <= la);
    FUZZ_CHECK(os_strcspn(a.data(), needle.c_str()) <= la);
    const char* any = os_strpbrk(a.data(), needle.c_str());
    FUZZ_CHECK(!any || (any >= a.data() && any < a.data() + la));
    const int ab = os_stricmp(a.data(), needle.c_str()), ba = os_stricmp(needle.c_str(), a.data());
    FUZZ_CHECK((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0));
    std::unique_ptr<char[]> copy(new char[cut + 1]);
    os_strncpy(copy.get(), a.data(), cut);
    FUZZ_CHECK(std::strlen(copy.get()) <= cut);
}

// Host key codes through the key map into the input state, with frame ends
// and mouse buttons in between.
void FuzzHostKeys(FuzzInput& in) {
    Input input;
    while (in.Left() >= 5) {
        const uint32_t vk = in.Dword();
        const uint8_t action = in.Byte();
        const int key = MapHostKey(vk);
        FUZZ_CHECK(key >= 1 && key < KEY_COUNT);
        const int button = (action >> 3) % Input::kButtonCount;
        switch (action & 7) {
            case 0: case 1: input.KeyDown(key); break;
            case 2: input.KeyUp(key); break;
            case 3: input.EndFrame(); break;
            case 4: input.MouseDown(button, int32_t(vk), int32_t(vk >> 16)); break;
            case 5: input.MouseUp(button); break;
            default: input.Clear(); break;
        }
        // Up, held, just pressed, repeating, just released: nothing else.
        for (int k = 0; k < KEY_COUNT; ++k) {
            const uint8_t st = input.keyState[k];
            FUZZ_CHECK(st == 0 || st == 1 || st == 3 || st == 5 || st == 8);
            FUZZ_CHECK(input.IsKeyHeld(k) == (st & KEY_STATE_HELD));
        }
    }
}

// The program's command line, words split at zero bytes: the engine's and
// the emulator's options with their input and key scripts.
void FuzzCommandLine(FuzzInput& in) {
    constexpr size_t kMaxWords = 16;
    size_t n = 0;
    const uint8_t* rest = in.Rest(&n);
    std::vector<std::string> words{"zebwin"};
    std::string word;
    for (size_t i = 0; i < n && words.size() < kMaxWords; ++i) {
        if (rest[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += char(rest[i]);
        }
    }
    if (words.size() < kMaxWords) words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());

    // As the program's entry reads it.
    CommandLine commandLine;
    HostOptions host;
    AppOptions app;
    host.Register(&commandLine);
    app.Register(&commandLine);
    std::string error;
    if (commandLine.Parse(int(argv.size()), argv.data(), &error) && CheckPositional(commandLine.positional, &error)) {
        commandLine.Help("zebwin", "[cartridge]");
        HostInstance instance;
        // The options accepted each script piece; together they must parse too.
        FUZZ_CHECK(host.Apply(&instance, &error));
        app.Apply(&instance);
    } else {
        FUZZ_CHECK(!error.empty());
    }
    HostScript direct;
    direct.Parse(word.c_str(), &error);
    std::vector<ScriptedKey> keys;
    ParseKeyScript(word, &keys, &error);
}

// zebwin.ini: every problem names a line of the text, and whatever the
// file says, the map stays usable and the settings hold known values.
void FuzzKeyMap(FuzzInput& in) {
    size_t n = 0;
    const uint8_t* rest = in.Rest(&n);
    const std::string text(reinterpret_cast<const char*>(rest), n);
    InputMap map;
    IniSettings settings;
    std::vector<std::string> problems;
    LoadConfigText(text, &map, &settings, &problems);
    FUZZ_CHECK(settings.model >= -1 && settings.model <= 2);
    const long lines = long(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const std::string& p : problems) {
        const long line = std::strtol(p.c_str(), nullptr, 10);
        FUZZ_CHECK(line >= 1 && line <= lines);
    }
    Input input;
    input.HostKeyDown(uint32_t(n & 0xFF));
    input.PadAdded(1);
    input.PadButton(1, int(n % PAD_BUTTON_COUNT), true);
    for (int a = 0; a < kActionCount; ++a) map.Held(input, static_cast<Action>(a));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    switch (in.Byte() % 16) {
        case 0: FuzzFormatArgs<char>(in); break;
        case 1: FuzzFormatArgs<char16_t>(in); break;
        case 2: FuzzFormatVa<char>(in); break;
        case 3: FuzzFormatVa<char16_t>(in); break;
        case 4: FuzzScan<char>(in, false); break;
        case 5: FuzzScan<char16_t>(in, false); break;
        case 6: FuzzScan<char>(in, true); break;
        case 7: FuzzScan<char16_t>(in, true); break;
        case 8: FuzzNumbers<char>(in); break;
        case 9: FuzzNumbers<char16_t>(in); break;
        case 10: FuzzRoundTrip(in); break;
        case 11: FuzzPaths(in); break;
        case 12: FuzzStrings(in); break;
        case 13: FuzzHostKeys(in); break;
        case 15: FuzzKeyMap(in); break;
        default: FuzzCommandLine(in); break;
    }
    return 0;
}
