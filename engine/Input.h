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
    KEY_COUNT = 24,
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

    uint8_t keyState[KEY_COUNT];
    uint8_t keyRepeat[KEY_COUNT];
    uint8_t anyKeyDown;
    uint8_t buttonState[kButtonCount];
    int32_t mouseX;
    int32_t mouseY;
};
