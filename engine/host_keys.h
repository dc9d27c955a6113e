#pragma once
#include <cstdint>

// Win32 message numbers and virtual-key codes. Both back ends speak them, so
// the window procedure and the key map read like the desktop original.
struct HostMsg {
    static constexpr uint32_t Destroy = 0x0002;
    static constexpr uint32_t SetFocus = 0x0007;
    static constexpr uint32_t KillFocus = 0x0008;
    static constexpr uint32_t Paint = 0x000F;
    static constexpr uint32_t Close = 0x0010;
    static constexpr uint32_t Quit = 0x0012;
    static constexpr uint32_t KeyDown = 0x0100;
    static constexpr uint32_t KeyUp = 0x0101;
    static constexpr uint32_t SysKeyDown = 0x0104;
    static constexpr uint32_t SysKeyUp = 0x0105;
    static constexpr uint32_t MouseMove = 0x0200;
    static constexpr uint32_t LButtonDown = 0x0201;
    static constexpr uint32_t LButtonUp = 0x0202;
    static constexpr uint32_t RButtonDown = 0x0204;
    static constexpr uint32_t RButtonUp = 0x0205;
    static constexpr uint32_t MButtonDown = 0x0207;
    static constexpr uint32_t MButtonUp = 0x0208;
    // wParam: an id for HostUi::DroppedPath.
    static constexpr uint32_t DropFiles = 0x0233;
    // Game controllers, in the application's message range. wParam is the
    // controller's id (stable while it stays plugged in); lParam is the
    // button (PadButton*), or axis << 16 | value as 16 bits for PadAxis.
    static constexpr uint32_t PadAdded = 0x8001;
    static constexpr uint32_t PadRemoved = 0x8002;
    static constexpr uint32_t PadButtonDown = 0x8003;
    static constexpr uint32_t PadButtonUp = 0x8004;
    static constexpr uint32_t PadAxis = 0x8005;
};

// Game controller buttons and axes, numbered as SDL's game-controller API
// numbers them, so the SDL back end passes its values through.
enum : int {
    PAD_A, PAD_B, PAD_X, PAD_Y, PAD_BACK, PAD_GUIDE, PAD_START, PAD_LEFTSTICK, PAD_RIGHTSTICK,
    PAD_LEFTSHOULDER, PAD_RIGHTSHOULDER, PAD_DPUP, PAD_DPDOWN, PAD_DPLEFT, PAD_DPRIGHT,
    PAD_BUTTON_COUNT = 15,
};
enum : int {
    PAD_AXIS_LEFTX, PAD_AXIS_LEFTY, PAD_AXIS_RIGHTX, PAD_AXIS_RIGHTY, PAD_AXIS_TRIGGERLEFT, PAD_AXIS_TRIGGERRIGHT,
    PAD_AXIS_COUNT = 6,
};

inline intptr_t HostMakeAxis(int axis, int value) {
    return intptr_t((uint32_t(axis) << 16) | (uint32_t(value) & 0xFFFFu));
}

struct HostVk {
    static constexpr uint32_t Back = 8;
    static constexpr uint32_t Tab = 9;
    static constexpr uint32_t Return = 13;
    static constexpr uint32_t Shift = 16;
    static constexpr uint32_t Control = 17;
    static constexpr uint32_t Menu = 18;  // Alt
    static constexpr uint32_t Pause = 19;
    static constexpr uint32_t Capital = 20;
    static constexpr uint32_t Escape = 27;
    static constexpr uint32_t Space = 32;
    static constexpr uint32_t Prior = 33;
    static constexpr uint32_t Next = 34;
    static constexpr uint32_t End = 35;
    static constexpr uint32_t Home = 36;
    static constexpr uint32_t Left = 37;
    static constexpr uint32_t Up = 38;
    static constexpr uint32_t Right = 39;
    static constexpr uint32_t Down = 40;
    static constexpr uint32_t Insert = 45;
    static constexpr uint32_t Delete = 46;
    static constexpr uint32_t Digit0 = 48;  // '0'..'9' are 48..57
    static constexpr uint32_t LetterA = 65; // 'A'..'Z' are 65..90
    static constexpr uint32_t Numpad0 = 96; // 96..105
    static constexpr uint32_t Multiply = 106;
    static constexpr uint32_t Add = 107;
    static constexpr uint32_t Subtract = 109;
    static constexpr uint32_t Decimal = 110;
    static constexpr uint32_t Divide = 111;
    static constexpr uint32_t F1 = 112;     // 112..123
    static constexpr uint32_t F10 = 121;
    static constexpr uint32_t NumLock = 144;
    static constexpr uint32_t Scroll = 145;
    static constexpr uint32_t Oem1 = 186;   // ;
    static constexpr uint32_t OemPlus = 187;
    static constexpr uint32_t OemComma = 188;
    static constexpr uint32_t OemMinus = 189;
    static constexpr uint32_t OemPeriod = 190;
    static constexpr uint32_t Oem2 = 191;   // /
    static constexpr uint32_t Oem3 = 192;   // `
    static constexpr uint32_t Oem4 = 219;   // [
    static constexpr uint32_t Oem5 = 220;   // backslash
    static constexpr uint32_t Oem6 = 221;   // ]
    static constexpr uint32_t Oem7 = 222;   // '
    static constexpr uint32_t Other = 0xFF;  // a key with no Win32 counterpart
};

// Mouse messages carry client x, y in the low and high 16 bits of lParam.
inline intptr_t HostMakePoint(int x, int y) {
    return intptr_t((uint32_t(x) & 0xFFFFu) | ((uint32_t(y) & 0xFFFFu) << 16));
}
