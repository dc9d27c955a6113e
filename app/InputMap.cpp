/*
 * Turns host keys, controller buttons and stick pushes into actions. Two tables indexed by Action,
 * one of host key codes and one of button numbers, get their defaults from the constructor and are
 * then overwritten one action at a time by Bind, which takes names and lists as text. The query
 * methods only read these tables and the Input passed in, so a new binding counts from the next
 * query. They keep no press history, which is why button edges are left to the caller.
 */
#include "InputMap.h"

#include <cstdlib>
#include <cstring>

#include "AppOptions.h"
#include "Input.h"
#include "host_keys.h"
#include "host_script.h"

namespace {

// Indexed by Action, so the order must follow the enum: ActionFromName returns the position found
// here and Bind uses it as the table index.
const char* const kActionNames[kActionCount] = {
    "x1", "x2", "x3", "x4", "a", "b", "start", "y1", "y2", "y3", "y4",
    "pause", "fast_forward", "frame_advance", "fullscreen", "screenshot", "rotate", "rewind",
};

// A stick pushed this far counts as the matching D-pad direction.
constexpr int kStickThreshold = 16384;

// Only ASCII capitals are folded, so FAST_FORWARD finds fast_forward whatever the locale; -1 means
// no such name.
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

// Blank items are dropped, so "X, ,0" gives X and 0, and an empty value gives an empty list, with
// which Bind unbinds an action.
std::vector<std::string> SplitList(const std::string& value) {
    std::vector<std::string> items;
    size_t pos = 0;
    // pos may equal the size after a trailing comma; substr then yields an empty item, not an
    // exception.
    while (pos <= value.size()) {
        const size_t comma = value.find(',', pos);
        const std::string item = Trim(value.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        if (!item.empty()) items.push_back(item);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return items;
}

}  // namespace

// The whole list is resolved into local vectors first, so one bad name leaves the old binding in
// place. value must not be null, since it is turned into a std::string. A key given here stays
// bound to other actions that list it too.
std::string InputMap::Bind(bool controller, const std::string& name, const char* value) {
    const int action = ActionFromName(name);
    if (action < 0) return "unknown action '" + name + "'";
    std::vector<uint32_t> chosenKeys;
    std::vector<int> chosenButtons;
    for (const std::string& item : SplitList(value)) {
        if (!controller) {
            const uint32_t vk = VirtualKeyFromName(item);
            if (vk == 0) return "unknown key '" + item + "'";
            chosenKeys.push_back(vk);
        } else {
            const int button = HostScript::PadButtonFromName(item);
            if (button < 0) return "unknown controller button '" + item + "'";
            chosenButtons.push_back(button);
        }
    }
    if (controller) pad[action] = chosenButtons;
    else keys[action] = chosenKeys;
    return "";
}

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
    set(A::Rewind, {HostVk::Back}, {PAD_LEFTSHOULDER});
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
        // Button numbers are bit positions in the pad's button mask, so they must stay below 32.
        for (int button : pad[a])
            if (p.buttons & (1u << button)) return true;
        // The sticks count whatever pad[] holds, so clearing the buttons of x1 leaves the stick
        // working. Up and left are negative: a left stick at -20000 on its vertical axis gives X1,
        // at -10000 nothing.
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
    // Only an absolute path counts; a relative one is passed over like an unset one, and HOME is
    // tried.
    if (config && *config == '/') base = config;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.config";
    else return "";
    return base + "/zebwin/zebwin.ini";
}
