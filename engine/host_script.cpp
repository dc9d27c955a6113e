/*
 * Builds a list of input events tied to engine frames, from direct calls or from a text script.
 * Each helper encodes its event as a message number with wParam and lParam and hands it to Add,
 * which keeps the list ordered by frame. Parse cuts the text into items and fields, resolves key,
 * button and axis names, and calls the same helpers on a copy that replaces the object only when
 * every item is valid. Dropped paths sit in a list of their own, and their events carry an index
 * into it.
 */
#include "host_script.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "host_keys.h"

namespace {
// Accepts the text only if all of it is a number within the given range. Base 0 lets strtoll read
// 0x10 as 16 and 010 as 8. A number too large for long long comes back as the type's limit, which
// the ranges used here reject. On failure value is left alone.
bool ParseNumber(const std::string& text, long long minValue, long long maxValue, long long* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end != '\0' || v < minValue || v > maxValue) return false;
    *value = v;
    return true;
}

// Keeps empty pieces: "a::b" split at ':' gives "a", "" and "b", and an empty text gives one empty
// piece. Field counts in Parse rely on this.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}
}  // namespace

// upper_bound finds the first event of a later frame, so a new event goes behind those already
// queued for its own frame. Adding frame 3 to 1, 3, 3, 5 puts it just before 5, which keeps call
// order within a frame.
void HostScript::Add(uint32_t frame, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HostScriptEvent event{frame, message, wParam, lParam};
    auto at = std::upper_bound(events.begin(), events.end(), frame,
                               [](uint32_t f, const HostScriptEvent& e) { return f < e.frame; });
    events.insert(at, event);
}

void HostScript::KeyDown(uint32_t frame, uint32_t vk) { Add(frame, HostMsg::KeyDown, vk, 1); }
// The lParam follows Win32: a repeat count of 1 in the low bits, with bits 30 and 31 set to say
// that the key was down and is being released.
void HostScript::KeyUp(uint32_t frame, uint32_t vk) { Add(frame, HostMsg::KeyUp, vk, intptr_t(0xC0000001u)); }
void HostScript::MouseMove(uint32_t frame, int x, int y) { Add(frame, HostMsg::MouseMove, 0, HostMakePoint(x, y)); }
void HostScript::MouseDown(uint32_t frame, int x, int y) {
    // wParam 1 is Win32's MK_LBUTTON, the left button held; the release sends 0.
    Add(frame, HostMsg::LButtonDown, 1, HostMakePoint(x, y));
}
void HostScript::MouseUp(uint32_t frame, int x, int y) { Add(frame, HostMsg::LButtonUp, 0, HostMakePoint(x, y)); }
void HostScript::Close(uint32_t frame) { Add(frame, HostMsg::Close, 0, 0); }
void HostScript::PadAdded(uint32_t frame, uint32_t id) { Add(frame, HostMsg::PadAdded, id, 0); }
void HostScript::PadRemoved(uint32_t frame, uint32_t id) { Add(frame, HostMsg::PadRemoved, id, 0); }
void HostScript::PadButton(uint32_t frame, uint32_t id, int button, bool down) {
    Add(frame, down ? HostMsg::PadButtonDown : HostMsg::PadButtonUp, id, button);
}
// HostMakeAxis keeps the low 16 bits of value, so axis 1 at -32768 becomes 0x18000, and a reader
// must sign-extend the low half.
void HostScript::PadAxis(uint32_t frame, uint32_t id, int axis, int value) {
    Add(frame, HostMsg::PadAxis, id, HostMakeAxis(axis, value));
}
void HostScript::Focus(uint32_t frame, bool focused) {
    Add(frame, focused ? HostMsg::SetFocus : HostMsg::KillFocus, 0, 0);
}
// The path is stored first, so that size() - 1 is its index: the first drop gets wParam 0, the
// second 1. Paths must not be removed or reordered while events refer to them.
void HostScript::Drop(uint32_t frame, const std::string& path) {
    drops.push_back(path);
    Add(frame, HostMsg::DropFiles, drops.size() - 1, 0);
}

namespace {
// The position in the table is the button number, so the order must match the PAD_ enum: "dpup" at
// index 11 is PAD_DPUP. The axis table below follows its enum in the same way.
const char* const kPadButtonNames[PAD_BUTTON_COUNT] = {
    "a",         "b",          "x",            "y",             "back", "guide",  "start",  "leftstick",
    "rightstick", "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright",
};
const char* const kPadAxisNames[PAD_AXIS_COUNT] = {"leftx", "lefty", "rightx", "righty", "lefttrigger",
                                                   "righttrigger"};

// Only the searched name is lowercased, so table entries must be lowercase themselves or they
// never match.
int IndexOf(const char* const* names, int count, const std::string& name) {
    std::string lower;
    for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < count; ++i)
        if (lower == names[i]) return i;
    return -1;
}
}  // namespace

int HostScript::PadButtonFromName(const std::string& name) {
    return IndexOf(kPadButtonNames, PAD_BUTTON_COUNT, name);
}
int HostScript::PadAxisFromName(const std::string& name) { return IndexOf(kPadAxisNames, PAD_AXIS_COUNT, name); }
// A number out of range gives an empty string, not null, so the result can be used as text
// directly.
const char* HostScript::PadButtonName(int button) {
    return button >= 0 && button < PAD_BUTTON_COUNT ? kPadButtonNames[button] : "";
}

// Tries the forms in turn: single letter or digit, named key, function key, numpad key, plain
// number. Letters and digits equal their virtual-key codes, so "5" means the 5 key, code 53; code
// 5 itself has to be written as 0x5. Case does not matter, and vk is left alone when nothing fits.
bool HostScript::ParseKey(const std::string& name, uint32_t* vk) {
    std::string upper;
    for (char c : name) upper += char(std::toupper(static_cast<unsigned char>(c)));
    if (upper.size() == 1 && ((upper[0] >= 'A' && upper[0] <= 'Z') || (upper[0] >= '0' && upper[0] <= '9'))) {
        *vk = uint32_t(upper[0]);
        return true;
    }
    static const struct {
        const char* name;
        uint32_t vk;
    } kNames[] = {
        {"LEFT", HostVk::Left},         {"RIGHT", HostVk::Right},       {"UP", HostVk::Up},
        {"DOWN", HostVk::Down},         {"SPACE", HostVk::Space},       {"ESCAPE", HostVk::Escape},
        {"ESC", HostVk::Escape},        {"RETURN", HostVk::Return},     {"ENTER", HostVk::Return},
        {"SHIFT", HostVk::Shift},       {"CONTROL", HostVk::Control},   {"CTRL", HostVk::Control},
        {"ALT", HostVk::Menu},          {"TAB", HostVk::Tab},           {"BACK", HostVk::Back},
        {"MULTIPLY", HostVk::Multiply}, {"SUBTRACT", HostVk::Subtract}, {"ADD", HostVk::Add},
        {"PERIOD", HostVk::OemPeriod},  {"COMMA", HostVk::OemComma},    {"MINUSKEY", HostVk::OemMinus},
        {"EQUALS", HostVk::OemPlus},    {"SLASH", HostVk::Oem2},        {"BACKSLASH", HostVk::Oem5},
        {"SEMICOLON", HostVk::Oem1},    {"QUOTE", HostVk::Oem7},        {"BACKQUOTE", HostVk::Oem3},
        {"LEFTBRACKET", HostVk::Oem4},  {"RIGHTBRACKET", HostVk::Oem6}, {"HOME", HostVk::Home},
        {"END", HostVk::End},           {"PAGEUP", HostVk::Prior},      {"PAGEDOWN", HostVk::Next},
        {"INSERT", HostVk::Insert},     {"DELETE", HostVk::Delete},     {"PAUSE", HostVk::Pause},
        {"DIVIDE", HostVk::Divide},     {"DECIMAL", HostVk::Decimal},
    };
    for (const auto& entry : kNames) {
        if (upper == entry.name) {
            *vk = entry.vk;
            return true;
        }
    }
    long long n = 0;
    // The size test is for clarity, as a lone "F" was already taken as a letter. "F10" gives 112 +
    // 9 = 121.
    if (upper.size() > 1 && upper[0] == 'F' && ParseNumber(upper.substr(1), 1, 12, &n)) {
        *vk = HostVk::F1 + uint32_t(n - 1);
        return true;
    }
    if (upper.rfind("NUMPAD", 0) == 0 && upper.size() == 7 && upper[6] >= '0' && upper[6] <= '9') {
        *vk = HostVk::Numpad0 + uint32_t(upper[6] - '0');
        return true;
    }
    // Last, so that names and single digits win over numbers. "37" gives the same code as "LEFT".
    if (ParseNumber(name, 1, 254, &n)) {
        *vk = uint32_t(n);
        return true;
    }
    return false;
}

// Events are added to those already present, on a copy, so a bad item late in the text leaves
// neither events nor drop paths behind. A null or blank text succeeds and adds nothing.
bool HostScript::Parse(const char* text, std::string* error) {
    HostScript parsed = *this;
    std::string all = text ? text : "";
    // Commas and all white space become blanks, so one split is enough; runs of them leave empty
    // items, which the loop skips.
    for (char& c : all)
        if (c == ',' || std::isspace(static_cast<unsigned char>(c))) c = ' ';
    for (const std::string& item : Split(all, ' ')) {
        if (item.empty()) continue;
        std::vector<std::string> f = Split(item, ':');
        long long frame = 0, x = 0, y = 0;
        uint32_t vk = 0;
        // An item needs at least a frame and an action, and the frame must fit the 32-bit field of
        // the event.
        bool ok = f.size() >= 2 && ParseNumber(f[0], 0, 0xFFFFFFFFll, &frame);
        if (ok) {
            uint32_t at = uint32_t(frame);
            const std::string& action = f[1];
            bool keyAction = action == "down" || action == "up" || action == "tap";
            bool pointAction = action == "move" || action == "press" || action == "release";
            // Each branch tests the field count exactly, so surplus fields make an item bad
            // instead of being ignored.
            if (keyAction && f.size() == 3 && ParseKey(f[2], &vk)) {
                // A tap takes this line as well as the release below.
                if (action != "up") parsed.KeyDown(at, vk);
                if (action == "up") parsed.KeyUp(at, vk);
                if (action == "tap") parsed.KeyUp(at + 1, vk);
            } else if (pointAction && f.size() == 4 && ParseNumber(f[2], 0, 0xFFFF, &x) &&
                       ParseNumber(f[3], 0, 0xFFFF, &y)) {
                if (action == "move") parsed.MouseMove(at, int(x), int(y));
                if (action == "press") parsed.MouseDown(at, int(x), int(y));
                if (action == "release") parsed.MouseUp(at, int(x), int(y));
            } else if (action == "close" && f.size() == 2) {
                parsed.Close(at);
            } else if (action == "focus" && f.size() == 3 && (f[2] == "in" || f[2] == "out")) {
                parsed.Focus(at, f[2] == "in");
            } else if (action == "drop" && f.size() == 3 && !f[2].empty()) {
                parsed.Drop(at, f[2]);
            } else if (action == "pad" && f.size() >= 4 && ParseNumber(f[2], 0, 0x7FFFFFFF, &x)) {
                // x holds the controller's id here, and y takes the axis value further down;
                // neither is a mouse position.
                const uint32_t id = uint32_t(x);
                const std::string& what = f[3];
                if (what == "add" && f.size() == 4) parsed.PadAdded(at, id);
                else if (what == "remove" && f.size() == 4) parsed.PadRemoved(at, id);
                else if ((what == "down" || what == "up") && f.size() == 5 && PadButtonFromName(f[4]) >= 0)
                    parsed.PadButton(at, id, PadButtonFromName(f[4]), what == "down");
                else if (what == "axis" && f.size() == 6 && PadAxisFromName(f[4]) >= 0 &&
                         ParseNumber(f[5], -32768, 32767, &y))
                    parsed.PadAxis(at, id, PadAxisFromName(f[4]), int(y));
                else ok = false;
            } else {
                ok = false;
            }
        }
        // Parsing stops at the first bad item, and error quotes that item as it was split out.
        if (!ok) {
            if (error) *error = "bad input item '" + item + "'";
            return false;
        }
    }
    *this = parsed;
    return true;
}
