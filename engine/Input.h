#pragma once
#include <cstdint>

// Engine key codes; 0 is never produced by the key map.
enum : int {
    KEY_LEFT = 1,
    KEY_RIGHT = 2,
    KEY_UP = 3,
    KEY_DOWN = 4,
    KEY_SPACE = 5,
    KEY_ESCAPE = 6,
    KEY_STAR = 7,
    KEY_MINUS = 8,
    KEY_OK = 9,
    KEY_0 = 10,
    KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8,
    KEY_9 = 19,
    KEY_F5 = 20,  // the save-state keys
    KEY_F6, KEY_F7,
    KEY_F8 = 23,
    KEY_M = 24,   // mute
    KEY_COUNT = 25,
};

// State bits of a key or mouse button.
enum : uint8_t {
    KEY_STATE_HELD = 1,
    KEY_STATE_PRESSED = 2,
    KEY_STATE_REPEAT = 4,
    KEY_STATE_RELEASED = 8,
};

// A Win32 virtual-key code to an engine key code; every key not in the
// table is KEY_OK.
int MapHostKey(uint32_t virtualKey);

// Keys and pointer as the application sees them in one frame. Transitions
// arrive between frames; EndFrame drops the one-frame edge bits.
class Input {
public:
    static constexpr int kButtonCount = 3;

    Input();
    void Clear();
    void KeyDown(int key);
    void KeyUp(int key);
    void MouseDown(int button, int x, int y);
    void MouseUp(int button);
    void MouseMove(int x, int y);
    void EndFrame();
    int IsKeyHeld(int key) const;

    // Every host key by its virtual-key code, system keys (Alt and Alt
    // combinations) included, with the same state bits as the engine keys:
    // for applications that let the user choose keys.
    void HostKeyDown(uint32_t vk);
    void HostKeyUp(uint32_t vk);
    bool IsHostKeyHeld(uint32_t vk) const { return vk < 256 && (hostKeyState[vk] & KEY_STATE_HELD); }
    bool WasHostKeyPressed(uint32_t vk) const { return vk < 256 && (hostKeyState[vk] & KEY_STATE_PRESSED); }

    // Game controllers, by the host's id; several may be plugged in at
    // once. A controller that goes away takes its held buttons with it.
    struct Pad {
        bool connected;
        uint32_t id;
        uint32_t buttons;  // bit per PAD_* button
        int16_t axes[6];   // PAD_AXIS_*: sticks -32768..32767, triggers 0..32767
    };
    static constexpr int kPadCount = 8;
    void PadAdded(uint32_t id);
    void PadRemoved(uint32_t id);
    void PadButton(uint32_t id, int button, bool down);
    void PadAxis(uint32_t id, int axis, int value);
    // The slot of a connected controller, or none.
    const Pad* FindPad(uint32_t id) const;

    uint8_t keyState[KEY_COUNT];
    uint8_t keyRepeat[KEY_COUNT];
    uint8_t anyKeyDown;
    uint8_t buttonState[kButtonCount];
    int32_t mouseX;
    int32_t mouseY;
    uint8_t hostKeyState[256];
    Pad pads[kPadCount];
};
