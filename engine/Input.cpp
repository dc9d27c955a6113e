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
    case HostVk::LetterA + ('M' - 'A'): return KEY_M;
    default: break;
    }
    if (vk >= HostVk::Digit0 && vk <= HostVk::Digit0 + 9) return KEY_0 + int(vk - HostVk::Digit0);
    if (vk >= HostVk::Numpad0 && vk <= HostVk::Numpad0 + 9) return KEY_0 + int(vk - HostVk::Numpad0);
    if (vk >= HostVk::F1 + 4 && vk <= HostVk::F1 + 7) return KEY_F5 + int(vk - (HostVk::F1 + 4));
    return KEY_OK;  // Enter and everything unlisted
}

Input::Input() {
    anyKeyDown = 0;
    std::memset(pads, 0, sizeof pads);
    Clear();
}

void Input::Clear() {
    mouseX = 0;
    mouseY = 0;
    std::memset(keyState, 0, sizeof keyState);
    std::memset(buttonState, 0, sizeof buttonState);
    std::memset(keyRepeat, 0, sizeof keyRepeat);
    std::memset(hostKeyState, 0, sizeof hostKeyState);
    // Controllers stay plugged in; only what they hold is forgotten.
    for (Pad& p : pads) {
        p.buttons = 0;
        std::memset(p.axes, 0, sizeof p.axes);
    }
}

void Input::KeyDown(int key) {
    if (!ValidKey(key)) return;
    if (!(keyState[key] & KEY_STATE_HELD)) {
        keyState[key] = KEY_STATE_HELD | KEY_STATE_PRESSED;
    } else {
        // Auto-repeat: the repeat bit lights on every second repeat message.
        keyState[key] = KEY_STATE_HELD;
        if (++keyRepeat[key] >= 2) {
            keyState[key] |= KEY_STATE_REPEAT;
            keyRepeat[key] = 0;
        }
    }
    anyKeyDown = 1;
}

void Input::KeyUp(int key) {
    if (!ValidKey(key)) return;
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
    for (uint8_t& s : keyState) s &= 0xF5;
    for (uint8_t& s : buttonState) s &= 0xF5;
    for (uint8_t& s : hostKeyState) s &= 0xF5;
}

void Input::HostKeyDown(uint32_t vk) {
    if (vk >= 256) return;
    hostKeyState[vk] = (hostKeyState[vk] & KEY_STATE_HELD) ? KEY_STATE_HELD : KEY_STATE_HELD | KEY_STATE_PRESSED;
}

void Input::HostKeyUp(uint32_t vk) {
    if (vk < 256 && (hostKeyState[vk] & KEY_STATE_HELD)) hostKeyState[vk] = KEY_STATE_RELEASED;
}

const Input::Pad* Input::FindPad(uint32_t id) const {
    for (const Pad& p : pads)
        if (p.connected && p.id == id) return &p;
    return nullptr;
}

void Input::PadAdded(uint32_t id) {
    if (FindPad(id)) return;
    for (Pad& p : pads)
        if (!p.connected) {
            std::memset(&p, 0, sizeof p);
            p.connected = true;
            p.id = id;
            return;
        }
}

void Input::PadRemoved(uint32_t id) {
    Pad* p = const_cast<Pad*>(FindPad(id));
    if (p) std::memset(p, 0, sizeof *p);
}

void Input::PadButton(uint32_t id, int button, bool down) {
    Pad* p = const_cast<Pad*>(FindPad(id));
    if (!p || button < 0 || button >= PAD_BUTTON_COUNT) return;
    if (down) p->buttons |= 1u << button;
    else p->buttons &= ~(1u << button);
}

void Input::PadAxis(uint32_t id, int axis, int value) {
    Pad* p = const_cast<Pad*>(FindPad(id));
    if (!p || axis < 0 || axis >= PAD_AXIS_COUNT) return;
    p->axes[axis] = int16_t(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

int Input::IsKeyHeld(int key) const { return ValidKey(key) && (keyState[key] & KEY_STATE_HELD) ? 1 : 0; }
