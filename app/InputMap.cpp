#include "InputMap.h"

#include <ini.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AppOptions.h"
#include "Input.h"
#include "host_keys.h"
#include "host_script.h"

namespace {

const char* const kActionNames[kActionCount] = {
    "x1", "x2", "x3", "x4", "a", "b", "start", "y1", "y2", "y3", "y4",
    "pause", "fast_forward", "frame_advance", "fullscreen", "screenshot", "rotate",
};

// A stick pushed this far counts as the matching D-pad direction.
constexpr int kStickThreshold = 16384;

int ActionFromName(const std::string& name) {
    std::string lower;
    for (char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (int i = 0; i < kActionCount; ++i)
        if (lower == kActionNames[i]) return i;
    return -1;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

std::vector<std::string> SplitList(const std::string& value) {
    std::vector<std::string> items;
    size_t pos = 0;
    while (pos <= value.size()) {
        const size_t comma = value.find(',', pos);
        const std::string item = Trim(value.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        if (!item.empty()) items.push_back(item);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return items;
}

// The reader hands inih one line at a time, so the handler knows the line
// it is called for. A line too long for inih's buffer is cut, so that
// inih's own line count stays the file's.
struct Reader {
    const std::string* text;
    size_t pos = 0;
    int line = 0;
    InputMap* map;
    std::vector<std::string>* problems;
};

char* ReadLine(char* out, int size, void* stream) {
    Reader* r = static_cast<Reader*>(stream);
    if (r->pos >= r->text->size() || size < 2) return nullptr;
    size_t n = 0;
    bool ended = false, cut = false;
    while (r->pos < r->text->size()) {
        const char c = (*r->text)[r->pos++];
        if (c == '\n') {
            ended = true;
            break;
        }
        if (n + 2 < static_cast<size_t>(size)) out[n++] = c;
        else cut = true;
    }
    if (ended) out[n++] = '\n';
    out[n] = '\0';
    r->line++;
    if (cut && r->problems)
        r->problems->push_back(std::to_string(r->line) + ": longer than " + std::to_string(size - 2) +
                               " characters; the rest is ignored");
    return out;
}

void Problem(Reader* r, const std::string& why) {
    if (r->problems) r->problems->push_back(std::to_string(r->line) + ": " + why);
}

}  // namespace

struct InputMapLoader {
    static int Handle(void* user, const char* section, const char* name, const char* value) {
        Reader* r = static_cast<Reader*>(user);
        InputMap* m = r->map;
        const std::string sec = section;
        if (!value) {
            Problem(r, std::string("'") + name + "' has no value (expected NAME = VALUE)");
            return 1;
        }
        const bool keyboard = sec == "keyboard", controller = sec == "controller";
        if (!keyboard && !controller) {
            Problem(r, "section [" + sec + "] is not [keyboard] or [controller]");
            return 1;
        }
        const int action = ActionFromName(name);
        if (action < 0) {
            Problem(r, std::string("unknown action '") + name + "'");
            return 1;
        }
        std::vector<uint32_t> keys;
        std::vector<int> buttons;
        for (const std::string& item : SplitList(value)) {
            if (keyboard) {
                const uint32_t vk = VirtualKeyFromName(item);
                if (vk == 0) {
                    Problem(r, "unknown key '" + item + "'");
                    return 1;
                }
                keys.push_back(vk);
            } else {
                const int button = HostScript::PadButtonFromName(item);
                if (button < 0) {
                    Problem(r, "unknown controller button '" + item + "'");
                    return 1;
                }
                buttons.push_back(button);
            }
        }
        if (keyboard) m->keys[action] = keys;
        else m->pad[action] = buttons;
        return 1;
    }
};

InputMap::InputMap() {
    using A = Action;
    auto set = [this](A a, std::vector<uint32_t> k, std::vector<int> p) {
        keys[static_cast<int>(a)] = std::move(k);
        pad[static_cast<int>(a)] = std::move(p);
    };
    const uint32_t letter = HostVk::LetterA;
    // The engine's keys first; X/Z sit like the console's A/B (B on the left).
    set(A::X1, {HostVk::Up}, {PAD_DPUP});
    set(A::X2, {HostVk::Right}, {PAD_DPRIGHT});
    set(A::X3, {HostVk::Down}, {PAD_DPDOWN});
    set(A::X4, {HostVk::Left}, {PAD_DPLEFT});
    set(A::A, {HostVk::Digit0, HostVk::Numpad0, letter + ('X' - 'A')}, {PAD_A});
    set(A::B, {HostVk::Digit0 + 1, HostVk::Numpad0 + 1, letter + ('Z' - 'A')}, {PAD_B});
    set(A::Start, {HostVk::Escape}, {PAD_START});
    // The second pad on W/A/S/D and the right stick; north and west sit
    // where Y1 and Y4 do, which in a vertical game are the X pad's top and
    // left buttons.
    set(A::Y1, {letter + ('W' - 'A')}, {PAD_Y});
    set(A::Y2, {letter + ('D' - 'A')}, {});
    set(A::Y3, {letter + ('S' - 'A')}, {});
    set(A::Y4, {letter + ('A' - 'A')}, {PAD_X});
    set(A::Pause, {letter + ('P' - 'A')}, {PAD_BACK});
    set(A::FastForward, {HostVk::Tab}, {PAD_RIGHTSHOULDER});
    set(A::FrameAdvance, {HostVk::OemPeriod}, {});
    set(A::Fullscreen, {HostVk::F1 + 10}, {});
    set(A::Screenshot, {HostVk::F1 + 11}, {});
    set(A::Rotate, {letter + ('R' - 'A')}, {});
}

void InputMap::Load(const std::string& path, std::vector<std::string>* problems) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, n);
    std::fclose(file);
    LoadText(text, problems);
}

void InputMap::LoadText(const std::string& text, std::vector<std::string>* problems) {
    Reader reader;
    reader.text = &text;
    reader.map = this;
    reader.problems = problems;
    // Lines without '=' reach the handler, which reports them by number.
    const bool noValue = ini_allow_no_value;
    ini_allow_no_value = true;
    const int first = ini_parse_stream(ReadLine, &reader, InputMapLoader::Handle, &reader);
    ini_allow_no_value = noValue;
    // What inih itself refuses (a broken section line) is reported by its
    // number; the handler has not seen it.
    if (first > 0 && problems) {
        bool seen = false;
        const std::string prefix = std::to_string(first) + ": ";
        for (const std::string& p : *problems) seen = seen || p.compare(0, prefix.size(), prefix) == 0;
        if (!seen) problems->push_back(prefix + "not a [section] or NAME = VALUE line");
    }
}

bool InputMap::KeyPressed(const Input& input, Action action) const {
    for (uint32_t vk : keys[static_cast<int>(action)])
        if (input.WasHostKeyPressed(vk)) return true;
    return false;
}

bool InputMap::PadHeld(const Input& input, Action action) const {
    const int a = static_cast<int>(action);
    for (const Input::Pad& p : input.pads) {
        if (!p.connected) continue;
        for (int button : pad[a])
            if (p.buttons & (1u << button)) return true;
        switch (action) {
        case Action::X1: if (p.axes[PAD_AXIS_LEFTY] <= -kStickThreshold) return true; break;
        case Action::X2: if (p.axes[PAD_AXIS_LEFTX] >= kStickThreshold) return true; break;
        case Action::X3: if (p.axes[PAD_AXIS_LEFTY] >= kStickThreshold) return true; break;
        case Action::X4: if (p.axes[PAD_AXIS_LEFTX] <= -kStickThreshold) return true; break;
        case Action::Y1: if (p.axes[PAD_AXIS_RIGHTY] <= -kStickThreshold) return true; break;
        case Action::Y2: if (p.axes[PAD_AXIS_RIGHTX] >= kStickThreshold) return true; break;
        case Action::Y3: if (p.axes[PAD_AXIS_RIGHTY] >= kStickThreshold) return true; break;
        case Action::Y4: if (p.axes[PAD_AXIS_RIGHTX] <= -kStickThreshold) return true; break;
        default: break;
        }
    }
    return false;
}

bool InputMap::Held(const Input& input, Action action) const {
    for (uint32_t vk : keys[static_cast<int>(action)])
        if (input.IsHostKeyHeld(vk)) return true;
    return PadHeld(input, action);
}

bool InputMap::IsBoundKey(uint32_t vk) const {
    for (const auto& list : keys)
        for (uint32_t k : list)
            if (k == vk) return true;
    return false;
}

const char* InputMap::ActionName(Action action) { return kActionNames[static_cast<int>(action)]; }

std::string ConfigFilePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && *config == '/') base = config;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.config";
    else return "";
    return base + "/zebwin/zebwin.ini";
}
