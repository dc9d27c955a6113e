#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Input;

// What a key or controller button can be bound to: the console's keys as
// printed on it held horizontally, and the player's hot keys.
enum class Action : int {
    X1, X2, X3, X4, A, B, Start, Y1, Y2, Y3, Y4,
    Pause, FastForward, FrameAdvance, Fullscreen, Screenshot, Rotate, Rewind,
    Count
};
constexpr int kActionCount = static_cast<int>(Action::Count);
constexpr int kConsoleActionCount = static_cast<int>(Action::Y4) + 1;

// Keyboard and controller bindings, the defaults overridden by the user's
// zebwin.ini:
//   [keyboard]             [controller]
//   a = X, 0, NUMPAD0      a = a
//   pause = P              fast_forward = rightshoulder
// A listed action takes exactly the keys given (none when the value is
// empty). Left stick pushes count as x1-x4, right stick pushes as y1-y4.
class InputMap {
public:
    InputMap();  // the defaults

    // One line of [keyboard] (or of [controller]): the action takes exactly
    // the listed keys. Empty, or why the line is refused (nothing changes).
    std::string Bind(bool controller, const std::string& name, const char* value);

    bool Held(const Input& input, Action action) const;
    // The key went down since the last engine frame (controller buttons
    // have no edges of their own: see PadHeld).
    bool KeyPressed(const Input& input, Action action) const;
    bool PadHeld(const Input& input, Action action) const;
    // True when the host key is bound to some action.
    bool IsBoundKey(uint32_t vk) const;

    const std::vector<uint32_t>& Keys(Action action) const { return keys[static_cast<int>(action)]; }
    const std::vector<int>& PadButtons(Action action) const { return pad[static_cast<int>(action)]; }

    static const char* ActionName(Action action);

private:
    std::vector<uint32_t> keys[kActionCount];
    std::vector<int> pad[kActionCount];
};

// $XDG_CONFIG_HOME/zebwin/zebwin.ini, with ~/.config when the variable is
// unset or empty; empty when neither it nor HOME is known.
std::string ConfigFilePath();
