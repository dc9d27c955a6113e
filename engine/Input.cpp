/*
 * Folds host key codes into the engine's key set and keeps state bits for each key and mouse
 * button. A down or up message sets an edge bit beside or in place of the held bit. EndFrame has
 * to run after the application has read a frame's state, or a press would look new again in the
 * next one.
 */
#include "Input.h"

#include <cstring>

#include "host_keys.h"

namespace {
// Codes outside the arrays are ignored rather than written past them.
bool ValidKey(int key) { return key >= 0 && key < KEY_COUNT; }
bool ValidButton(int button) { return button >= 0 && button < Input::kButtonCount; }
}  // namespace

int MapHostKey(uint32_t vk) {
    switch (vk) {
    case HostVk::Left: return KEY_LEFT;
    case HostVk::Right: return KEY_RIGHT;
    case HostVk::Up: return KEY_UP;
    case HostVk::Down: return KEY_DOWN;
    case HostVk::Space: return KEY_SPACE;
    case HostVk::Escape: return KEY_ESCAPE;
    case HostVk::Multiply: return KEY_STAR;
    case HostVk::Subtract: return KEY_MINUS;
    default: break;
    }
    // The range is ten codes wide, so Digit0 + 3 gives KEY_0 + 3 = 13.
    if (vk >= HostVk::Digit0 && vk <= HostVk::Digit0 + 9) return KEY_0 + int(vk - HostVk::Digit0);
    if (vk >= HostVk::Numpad0 && vk <= HostVk::Numpad0 + 9) return KEY_0 + int(vk - HostVk::Numpad0);
    // F5 to F8 become 20 to 23; the other function keys fall through to KEY_OK.
    if (vk >= HostVk::F1 + 4 && vk <= HostVk::F1 + 7) return KEY_F5 + int(vk - (HostVk::F1 + 4));
    return KEY_OK;  // Enter and everything unlisted
}

Input::Input() {
    // Clear leaves this flag alone, so it gets its first value here.
    anyKeyDown = 0;
    Clear();
}

void Input::Clear() {
    mouseX = 0;
    mouseY = 0;
    std::memset(keyState, 0, sizeof keyState);
    std::memset(buttonState, 0, sizeof buttonState);
    std::memset(keyRepeat, 0, sizeof keyRepeat);
}

void Input::KeyDown(int key) {
    if (!ValidKey(key)) return;
    if (!(keyState[key] & KEY_STATE_HELD)) {
        keyState[key] = KEY_STATE_HELD | KEY_STATE_PRESSED;
    } else {
        // Auto-repeat: the repeat bit lights on every second repeat message.
        keyState[key] = KEY_STATE_HELD;
        // The first repeat leaves count 1 and state 1; the second gives state 5 and restarts the
        // count.
        if (++keyRepeat[key] >= 2) {
            keyState[key] |= KEY_STATE_REPEAT;
            keyRepeat[key] = 0;
        }
    }
    anyKeyDown = 1;
}

void Input::KeyUp(int key) {
    if (!ValidKey(key)) return;
    // A release without a held press sets no released edge.
    if (keyState[key] & KEY_STATE_HELD) keyState[key] = KEY_STATE_RELEASED;
    anyKeyDown = 0;
    keyRepeat[key] = 0;
}

void Input::MouseDown(int button, int x, int y) {
    if (!ValidButton(button)) return;
    buttonState[button] = (buttonState[button] & KEY_STATE_HELD) ? KEY_STATE_HELD : KEY_STATE_HELD | KEY_STATE_PRESSED;
    mouseX = x;
    mouseY = y;
}

void Input::MouseUp(int button) {
    if (!ValidButton(button)) return;
    if (buttonState[button] & KEY_STATE_HELD) buttonState[button] = KEY_STATE_RELEASED;
}

void Input::MouseMove(int x, int y) {
    mouseX = x;
    mouseY = y;
}

// The repeat bit survives: it lasts until the key's next transition.
void Input::EndFrame() {
    // 0xF5 masks off the values 2 and 8, the pressed and released edges: 3 becomes 1, and 8
    // becomes 0.
    for (uint8_t& s : keyState) s &= 0xF5;
    for (uint8_t& s : buttonState) s &= 0xF5;
}

int Input::IsKeyHeld(int key) const { return ValidKey(key) && (keyState[key] & KEY_STATE_HELD) ? 1 : 0; }
